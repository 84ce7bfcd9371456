#include "common/BusquedasArticulos.h"

#include <cmath>

#include "common/Configuracion.h"
#include "common/Sesion.h"
#include "db/DB_Dll.h"
#include "outside/helpers/FuncionesGenerales.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Strings.h"

namespace {

helpers::FuncionesGenerales& Fg() {
  static helpers::FuncionesGenerales fg;
  return fg;
}

// A typed code aligned to 25 for the inside of a quoted literal.
std::string A25(const std::string& s) { return db::QuoteInner(Fg().AlinearDerecha(s, 25)); }

bool EnFila(ado::Recordset& rs) { return rs.State() == ado::adStateOpen && !rs.BOF() && !rs.Eof(); }

}  // namespace

bool BuscarArticulo(std::string& codigo, std::unique_ptr<ado::Recordset>& registro, bool soloLectura,
                    bool& porCodigoBarra, std::string& descripcion, const std::string& cuentaProveedor,
                    std::string& unidadBase, const std::string& idLista, double& cantidad, vb::Currency& importe,
                    std::string& lote, const std::string& tipoComprobante, int16_t& avisoUnidad) {
  if (vb::Trim(codigo).empty()) return false;
  helpers::FuncionesGenerales& fg = Fg();
  const Configuracion& cfg = gCfg();
  const RolPrograma& rol = gRolPrograma();

  // Divisor of the label's quantity or amount (a value outside 0 to 4 divides by 1).
  double F = 1;
  {
    double d = vb::Val(vb::Trim(gDecimalesBalanza()));
    if (d >= 0 && d <= 4 && d == std::floor(d)) F = std::pow(10.0, d);
  }
  unidadBase.clear();
  std::unique_ptr<ado::Recordset> rs = std::move(registro);
  if (!rs) rs = std::make_unique<ado::Recordset>();
  if (vb::Len(codigo) <= 3) porCodigoBarra = false;

  // Quantity prefix: 3*12345.
  long estrella = vb::InStr(codigo, "*");
  if (estrella > 0 && vb::Len(codigo) >= 3 && !rol.mantenimientoArticulos) {
    cantidad = fg.ValorMoneda(vb::Left(codigo, estrella - 1)).toDouble();
    if (cantidad != 0) codigo = vb::Trim(vb::Mid(codigo, estrella + 1));
  }
  // Lot form: 15A12345 or A12345.
  if ((cfg.AsignacionAutomaticaDeLoteING || cfg.AsignacionAutomaticaDeLoteINGOP) && !rol.mantenimientoArticulos) {
    long p = vb::InStr(codigo, "A");
    if (vb::Len(codigo) >= 3 && p >= 1) {
      std::string antes = vb::Left(codigo, p - 1), despues = vb::Mid(codigo, p + 1);
      if (vb::IsNumeric(antes) && vb::IsNumeric(despues)) {
        lote = vb::Trim(antes);
        codigo = vb::Trim(despues);
      } else if (p == 1 && vb::IsNumeric(despues)) {
        lote.clear();
        codigo = vb::Trim(despues);
      }
    }
  }
  // Scale-label candidate.
  long o = 2;
  double s = 1;
  {
    const std::string t = vb::Trim(codigo);
    const long n = vb::Len(codigo), nt = vb::Len(t);
    bool candidato = vb::IsNumeric(codigo) &&
                     ((n == 13 && vb::Left(codigo, 1) == "2") || (n == 14 && vb::Left(codigo, 2) == "-2") ||
                      (nt == 12 && vb::Left(t, 1) == "0") || (nt == 13 && vb::Left(t, 2) == "-0") ||
                      (nt == 13 && vb::Left(t, 1) == "0"));
    if (candidato) {
      if (vb::Len(vb::Trim(codigo)) == 13 && vb::Left(vb::Trim(codigo), 1) == "-") {
        codigo = vb::Mid(vb::Trim(codigo), 2);
        o = 1;
        s = -1;
      }
      if (vb::Len(vb::Trim(codigo)) == 13 && vb::Left(vb::Trim(codigo), 1) == "0") {
        o = 2;
        s = 1;
      }
      if (vb::Len(vb::Trim(codigo)) == 14 && vb::Left(vb::Trim(codigo), 1) == "-") {
        codigo = vb::Mid(vb::Trim(codigo), 2);
        o = 2;
        s = -1;
      }
      if (vb::Len(codigo) == 12) o = 1;
      const std::string mascara = vb::UCase(vb::Trim(gMascaraBalanza()));
      if (!mascara.empty()) {
        const std::string c = codigo;
        auto V = [&](long p, long len) { return fg.ValorMoneda(vb::Mid(c, p, len)).toDouble(); };
        auto importeDe = [&](double v) { importe = vb::Currency::fromDouble(v); };
        if (mascara == "0CCCCCTTTTT") {
          codigo = vb::Mid(c, o + 1, 5);
          importeDe(V(o + 6, 5) / F);
          cantidad = s;
          importeDe(importe.toDouble() * s);
        } else if (mascara == "CCCCCTTTTTT") {
          codigo = vb::Mid(c, o, 5);
          importeDe(vb::Len(c) == 12 ? V(o + 5, 6) / F : V(o + 6, 5) / F);
          cantidad = s;
          importeDe(importe.toDouble() * s);
        } else if (mascara == "CCCC0TTTTTT") {
          codigo = vb::Mid(c, o, 4);
          cantidad = s;
        } else if (mascara == "CCCCCCTTTTT") {
          codigo = vb::Mid(c, o, 6);
          importeDe(V(o + 6, 5) / F);
          cantidad = s;
        } else if (mascara == "CCCCC0PPPPP") {
          codigo = vb::Mid(c, o, 4);
        } else if (mascara == "CCCCC0QQQQQ") {
          codigo = vb::Mid(c, o, 5);
        } else if (mascara == "CCCCCCPPPPP") {
          codigo = vb::Mid(c, o, 6);
          cantidad = V(o + 6, 5) / 1000 * s;
        } else if (mascara == "CCCCCTTTTT") {
          codigo = vb::Mid(c, o + 1, 5);
          importeDe(V(o + 6, 5) / F);
          cantidad = s;
        } else if (mascara == "CCCCTTTTT") {
          codigo = vb::Mid(c, o + 2, 4);
          importeDe(V(o + 6, 5) / F);
          cantidad = s;
        } else if (mascara == "CCCCCCQQQQQ") {
          codigo = vb::Mid(c, o, 6);
          cantidad = V(o + 6, 5) / F * s;
        } else if (mascara == "00CCCCPPPPP") {
          codigo = vb::Mid(c, o + 2, 4);
          cantidad = V(o + 6, 5) / 1000 * s;
        } else if (mascara == "00CCCCQQQQQ") {
          codigo = vb::Mid(c, o + 2, 4);
          cantidad = V(o + 6, 5) / F * s;
        } else if (mascara == "0CCCCCPPPPP") {
          codigo = vb::Mid(c, o + 1, 5);
          cantidad = V(o + 6, 5) / 1000 * s;
        } else if (mascara == "0CCCCCQQQQQ") {
          codigo = vb::Mid(c, o + 1, 5);
          cantidad = V(o + 6, 5) / F * s;
        } else if (mascara == "CCCCCPPPPPP") {
          codigo = vb::Mid(c, o + 1, 5);
          cantidad = V(o + 6, 5) / 1000 * s;
        }
      }
    }
  }

  const int ct = soloLectura ? 0 : 2;
  const int lt = soloLectura ? 1 : 3;
  auto abrir = [&](const std::string& sql) {
    ConexionDB().AbrirRecordset(sql, *rs, nullptr, ct, lt, -1, true);
    if (EnFila(*rs)) unidadBase = fg.TextoDeCampo(rs->Fields("UdBase"));
    return EnFila(*rs);
  };
  auto idDeFila = [&] { return fg.TextoDeCampo(rs->Fields("IdArticulo")); };

  const std::string cod25 = A25(codigo) + "'";
  const std::string unidadAlterna = "SELECT *,IDUNIDAD AS UDBASE , ISNULL(";
  const std::string consultas[] = {
      porCodigoBarra ? "SELECT *,IDUNIDAD AS UDBASE FROM V_MA_ARTICULOS WHERE codigobarra =  '" + cod25
                     : "SELECT *,IDUNIDAD AS UDBASE  FROM V_MA_ARTICULOS WHERE IDARTICULO = '" + cod25,
      "SELECT *,IDUNIDAD AS UDBASE  FROM V_MA_ARTICULOS WHERE codigobarra =  '" + cod25,
      unidadAlterna + "UD_TTE,IDUNIDAD) AS IDUNIDAD FROM V_MA_ARTICULOS WHERE CODIGOBARRADUN = '" + cod25,
      unidadAlterna + "UMCB1,IDUNIDAD) AS IDUNIDAD FROM V_MA_ARTICULOS WHERE CODIGOBARRA1 = '" + cod25,
      unidadAlterna + "UMCB2,IDUNIDAD) AS IDUNIDAD FROM V_MA_ARTICULOS WHERE CODIGOBARRA2 = '" + cod25,
      unidadAlterna + "UMCB3,IDUNIDAD) AS IDUNIDAD FROM V_MA_ARTICULOS WHERE CODIGOBARRA3 = '" + cod25,
      unidadAlterna + "UMCB4,IDUNIDAD) AS IDUNIDAD FROM V_MA_ARTICULOS WHERE CODIGOBARRA4 = '" + cod25,
      "SELECT *,IDUNIDAD AS UDBASE  FROM V_MA_ARTICULOS WHERE IDARTICULO = '" + cod25,
  };
  bool resultado = false;
  for (const std::string& q : consultas) {
    if (abrir(q)) {
      codigo = idDeFila();
      resultado = true;
      break;
    }
  }
  if (!resultado && !vb::Trim(cuentaProveedor).empty()) {
    const std::string porProveedor = "SELECT *,IDUNIDAD AS UDBASE  FROM V_MA_ARTICULOS WHERE CodigoArtProveedor = '";
    const std::string cuenta = "' and CuentaProveedor = '" + db::QuoteInner(vb::Trim(cuentaProveedor)) + "'";
    bool encontrado = false;
    bool porLista = false;
    if (!vb::Trim(idLista).empty()) {
      if (abrir("SELECT IDARTICULO,IDARTICULOPROVEEDOR,idunidad as UdBase FROM V_MA_PRECIOS WHERE IDARTICULOPROVEEDOR = '" +
                A25(codigo) + "' and IDLISTA = '" + db::QuoteInner(fg.AlinearDerecha(vb::Trim(idLista), 4)) +
                "' AND TIPOLISTA = 'C'")) {
        codigo = idDeFila();
        encontrado = abrir("SELECT *,IDUNIDAD AS UDBASE  FROM V_MA_ARTICULOS WHERE idarticulo = '" + A25(codigo) + "'");
        porLista = true;
      }
    }
    if (!porLista) encontrado = abrir(porProveedor + A25(codigo) + cuenta);
    if (encontrado) {
      resultado = true;
      codigo = idDeFila();
    } else if (vb::InStr(codigo, ".") > 0) {
      resultado = abrir(porProveedor + db::QuoteInner(vb::Trim(codigo)) + cuenta);
    }
  }
  registro = std::move(rs);
  if (EnFila(*registro)) descripcion = fg.TextoDeCampo(registro->Fields("Descripcion"));
  if (rol.ventas && cfg.RazonSocialPorUneg && resultado) {
    const std::string tc = vb::UCase(vb::Trim(tipoComprobante));
    if (tc != "FP" && tc != "NCFP" && tc != "NP" && EnFila(*registro) &&
        !vb::EqualsText(fg.TextoDeCampo(registro->Fields("idTipo")), gUnidadNegocio())) {
      if (avisoUnidad == 0) {
        ui::dialogs().MsgBox("Este articulo pertenece a una unidad de negocio distinta a la seleccionada", ui::vbOKOnly,
                             "Velomar");
        resultado = false;
      } else if (avisoUnidad == 1) {
        avisoUnidad = 2;
      }
    }
  }
  if (vb::EqualsText(vb::Trim(gMascaraBalanza()), "0CCCCCQQQQQ") &&
      vb::Trim(unidadBase) != vb::Trim(cfg.UNIDADDEMEDIDA_KG)) {
    cantidad = s;
  }
  return resultado;
}

bool BuscarCuenta(std::string& codigo, std::unique_ptr<ado::Recordset>& registro, bool soloLectura,
                  bool& porCodigoOpcional) {
  std::unique_ptr<ado::Recordset> rs = std::move(registro);
  if (!rs) rs = std::make_unique<ado::Recordset>();
  const int ct = soloLectura ? 0 : 2;
  const int lt = soloLectura ? 1 : 3;
  auto abrir = [&](bool opcional) {
    ConexionDB().AbrirRecordset(std::string("SELECT * FROM MA_CUENTAS  with(nolock)  WHERE ") +
                                    (opcional ? "CodigoOpcional" : "Codigo") + " =  " + db::Quote(codigo),
                                *rs, nullptr, ct, lt, -1, true);
    return EnFila(*rs);
  };
  bool resultado = false;
  if (abrir(porCodigoOpcional)) {
    resultado = true;
    codigo = Fg().TextoDeCampo(rs->Fields("Codigo"));
  } else if (porCodigoOpcional) {
    resultado = abrir(false);
  } else if (abrir(true)) {
    resultado = true;
    porCodigoOpcional = true;
    codigo = Fg().TextoDeCampo(rs->Fields("Codigo"));
  }
  registro = std::move(rs);
  return resultado;
}

bool EsAlicuotaIva(float tasa) {
  const vb::Currency buscada = vb::Currency::fromDouble(static_cast<double>(tasa));
  for (const char* clave : {"PIVA", "PIVAREC", "PIVADIF", "PIVADIF1", "PIVADIF2"}) {
    const std::string valor = vb::Trim(Cfg(clave));
    // A setting that is not there enables no rate (not even 0).
    if (valor.empty()) continue;
    if (Fg().ValorMoneda(valor) == buscada) return true;
  }
  return false;
}
