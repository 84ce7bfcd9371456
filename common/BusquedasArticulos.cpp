/*
 * Turns a code typed on a data-entry form into an article or account row. BuscarArticulo rewrites
 * the code in a fixed order. First it strips a quantity prefix before "*", then a lot prefix
 * around "A". Then, when the code has the shape of a scale label and the session's mask names a
 * rule, it splits the label into article code, quantity and amount. It then runs a fixed sequence
 * of V_MA_ARTICULOS queries and, failing those, supplier-code queries. The open recordset is
 * handed back through `registro`. BuscarCuenta does the same for MA_CUENTAS codes, and
 * EsAlicuotaIva compares a rate with five rate settings.
 */
#include "common/BusquedasArticulos.h"

#include <cmath>

#include "common/Configuracion.h"
#include "common/Sesion.h"
#include "db/DB_Dll.h"
#include "outside/helpers/FuncionesGenerales.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Strings.h"

namespace {

// One helper instance, built on first use, serves every function here.
helpers::FuncionesGenerales& Fg() {
  static helpers::FuncionesGenerales fg;
  return fg;
}

// A typed code aligned to 25 for the inside of a quoted literal.
std::string CodigoEnLiteral(const std::string& s) { return db::QuoteInner(Fg().AlinearDerecha(s, 25)); }

// Only an open recordset standing on a row counts as found, so an empty result and a query that
// did not open are both "not found".
bool EnFila(ado::Recordset& rs) { return rs.State() == ado::adStateOpen && !rs.BOF() && !rs.Eof(); }

// The forms of a code that may be a scale label: its length (of the trimmed code or of the code
// as typed) and how it begins.
struct FormaEtiqueta {
  // Length the code must have: of the trimmed code when `recortado`, else of the code as typed.
  long largo;
  bool recortado;
  const char* prefijo;
};
// A code is a label candidate when any one form matches. For example, "2" followed by twelve
// digits as typed, or "0" followed by eleven digits once trimmed.
constexpr FormaEtiqueta kFormasEtiqueta[] = {
    {13, false, "2"}, {14, false, "-2"}, {12, true, "0"}, {13, true, "-0"}, {13, true, "0"},
};

// What a label's digits after the article code mean.
enum class Lectura {
  Nada,             // nothing is read
  Signo,            // the quantity is the label's sign
  Importe,          // the amount; the quantity is the sign
  ImporteConSigno,  // the amount times the sign; the quantity is the sign
  Cantidad,         // the quantity times the sign
};

// One scale-label layout. Positions count from the label's start o (1 or 2).
struct ReglaBalanza {
  // Compared with the upper-cased, trimmed gMascaraBalanza().
  const char* mascara;
  long desdeCodigo, largoCodigo;  // the article code
  Lectura lectura;
  bool porMil;                    // the value is in thousandths; otherwise the decimals setting divides
  long desdeValor = 6, largoValor = 5;
  long desdeValor12 = 0, largoValor12 = 0;  // another place on a 12-character label (0: the same)
};
// Only the first rule whose mask equals the setting applies, and a mask not listed leaves the code
// as typed. For example, mask "0CCCCCTTTTT" on "2012345001505" with o=2 takes the code from
// position 3 ("12345") and the amount from 5 characters at position 8 ("00150").
constexpr ReglaBalanza kReglasBalanza[] = {
    {"0CCCCCTTTTT", 1, 5, Lectura::ImporteConSigno, false},
    {"CCCCCTTTTTT", 0, 5, Lectura::ImporteConSigno, false, 6, 5, 5, 6},
    {"CCCC0TTTTTT", 0, 4, Lectura::Signo, false},
    {"CCCCCCTTTTT", 0, 6, Lectura::Importe, false},
    {"CCCCC0PPPPP", 0, 4, Lectura::Nada, false},
    {"CCCCC0QQQQQ", 0, 5, Lectura::Nada, false},
    {"CCCCCCPPPPP", 0, 6, Lectura::Cantidad, true},
    {"CCCCCTTTTT", 1, 5, Lectura::Importe, false},
    {"CCCCTTTTT", 2, 4, Lectura::Importe, false},
    {"CCCCCCQQQQQ", 0, 6, Lectura::Cantidad, false},
    {"00CCCCPPPPP", 2, 4, Lectura::Cantidad, true},
    {"00CCCCQQQQQ", 2, 4, Lectura::Cantidad, false},
    {"0CCCCCPPPPP", 1, 5, Lectura::Cantidad, true},
    {"0CCCCCQQQQQ", 1, 5, Lectura::Cantidad, false},
    {"CCCCCPPPPPP", 1, 5, Lectura::Cantidad, true},
};

// Takes a label apart by its rule: `codigo` becomes the article code; the quantity and the
// amount are set as the rule says. `o` is where the label starts, `s` its sign, `F` the
// divisor of the decimals setting.
void LeerEtiqueta(const ReglaBalanza& r, long o, double s, double F, std::string& codigo, double& cantidad,
                  vb::Currency& importe) {
  // Copy of the whole label: `codigo` is overwritten with the article code before the value is
  // read from the label.
  const std::string c = codigo;
  codigo = vb::Mid(c, o + r.desdeCodigo, r.largoCodigo);
  if (r.lectura == Lectura::Nada) return;
  if (r.lectura == Lectura::Signo) {
    cantidad = s;
    return;
  }
  // On a 12-character label, a rule with desdeValor12 reads elsewhere. "CCCCCTTTTTT" reads 6
  // characters from o+5 instead of 5 from o+6.
  const bool otroLugar = r.desdeValor12 != 0 && vb::Len(c) == 12;
  const double valor = Fg().ValorMoneda(vb::Mid(c, o + (otroLugar ? r.desdeValor12 : r.desdeValor),
                                                otroLugar ? r.largoValor12 : r.largoValor))
                           .toDouble() /
                       (r.porMil ? 1000 : F);
  if (r.lectura == Lectura::Cantidad) {
    cantidad = valor * s;
    return;
  }
  // Amount rules always set the quantity to the sign (1 or -1); only ImporteConSigno also negates
  // the amount.
  importe = vb::Currency::fromDouble(valor);
  cantidad = s;
  if (r.lectura == Lectura::ImporteConSigno) importe = vb::Currency::fromDouble(importe.toDouble() * s);
}

}  // namespace

bool BuscarArticulo(std::string& codigo, std::unique_ptr<ado::Recordset>& registro, bool soloLectura,
                    bool& porCodigoBarra, std::string& descripcion, const std::string& cuentaProveedor,
                    std::string& unidadBase, const std::string& idLista, double& cantidad, vb::Currency& importe,
                    std::string& lote, const std::string& tipoComprobante, int16_t& avisoUnidad) {
  // A blank code finds nothing and leaves every output untouched.
  if (vb::Trim(codigo).empty()) return false;
  helpers::FuncionesGenerales& fg = Fg();
  const Configuracion& cfg = gCfg();
  const RolPrograma& rol = gRolPrograma();

  // Divisor of the label's quantity or amount (a value outside 0 to 4 divides by 1).
  double F = 1;
  {
    // Only whole values 0 to 4 count: "2" gives F=100, while "5" or "1.5" keep F=1.
    double d = vb::Val(vb::Trim(gDecimalesBalanza()));
    if (d >= 0 && d <= 4 && d == std::floor(d)) F = std::pow(10.0, d);
  }
  unidadBase.clear();
  // Reuses the caller's recordset or makes one; either way it goes back through `registro`, even
  // when nothing is found.
  std::unique_ptr<ado::Recordset> rs = std::move(registro);
  if (!rs) rs = std::make_unique<ado::Recordset>();
  // Codes of three characters or fewer never try the bar-code query first.
  if (vb::Len(codigo) <= 3) porCodigoBarra = false;

  // Quantity prefix: 3*12345.
  long estrella = vb::InStr(codigo, "*");
  if (estrella > 0 && vb::Len(codigo) >= 3 && !rol.mantenimientoArticulos) {
    // "3*12345" gives quantity 3 and code "12345". A prefix that reads as 0 keeps the code whole,
    // star included. The maintenance role skips this step.
    cantidad = fg.ValorMoneda(vb::Left(codigo, estrella - 1)).toDouble();
    if (cantidad != 0) codigo = vb::Trim(vb::Mid(codigo, estrella + 1));
  }
  // Lot form: 15A12345 or A12345.
  if ((cfg.AsignacionAutomaticaDeLoteING || cfg.AsignacionAutomaticaDeLoteINGOP) && !rol.mantenimientoArticulos) {
    // Only the first "A" splits. "15A12345" gives lot "15" and code "12345"; "A12345" clears the
    // lot and leaves "12345".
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
    bool candidato = false;
    for (const FormaEtiqueta& f : kFormasEtiqueta) {
      const std::string& c = f.recortado ? t : codigo;
      if (vb::Len(c) == f.largo && vb::Left(c, vb::Len(f.prefijo)) == f.prefijo) candidato = true;
    }
    // The whole code must also be numeric before its sign and start are worked out.
    if (candidato && vb::IsNumeric(codigo)) {
      // A trimmed "-" plus 12 characters loses its sign and gets s=-1. The remaining 12 characters
      // then start at o=1.
      if (vb::Len(vb::Trim(codigo)) == 13 && vb::Left(vb::Trim(codigo), 1) == "-") {
        codigo = vb::Mid(vb::Trim(codigo), 2);
        o = 1;
        s = -1;
      }
      if (vb::Len(vb::Trim(codigo)) == 13 && vb::Left(vb::Trim(codigo), 1) == "0") {
        o = 2;
        s = 1;
      }
      // A 14-character "-" label keeps o=2 after losing its sign, since its remaining 13
      // characters start like a "0" label.
      if (vb::Len(vb::Trim(codigo)) == 14 && vb::Left(vb::Trim(codigo), 1) == "-") {
        codigo = vb::Mid(vb::Trim(codigo), 2);
        o = 2;
        s = -1;
      }
      if (vb::Len(codigo) == 12) o = 1;
      const std::string mascara = vb::UCase(vb::Trim(gMascaraBalanza()));
      for (const ReglaBalanza& r : kReglasBalanza) {
        if (mascara != r.mascara) continue;
        LeerEtiqueta(r, o, s, F, codigo, cantidad, importe);
        break;
      }
    }
  }

  // With `soloLectura` the ADO values are forward-only/read-only (0/1); otherwise they are
  // dynamic/optimistic (2/3).
  const int ct = soloLectura ? 0 : 2;
  const int lt = soloLectura ? 1 : 3;
  // Every lookup reuses the one recordset. unidadBase comes from the last query that found a row.
  auto abrir = [&](const std::string& sql) {
    ConexionDB().AbrirRecordset(sql, *rs, nullptr, ct, lt, -1, true);
    if (EnFila(*rs)) unidadBase = fg.TextoDeCampo(rs->Fields("UdBase"));
    return EnFila(*rs);
  };
  auto idDeFila = [&] { return fg.TextoDeCampo(rs->Fields("IdArticulo")); };

  // The code right-aligned to 25, quotes doubled, plus the closing quote each query needs.
  const std::string cod25 = CodigoEnLiteral(codigo) + "'";
  const std::string unidadAlterna = "SELECT *,IDUNIDAD AS UDBASE , ISNULL(";
  // Tried in order, first row wins. The order is id or bar code (per porCodigoBarra), bar code,
  // DUN bar code, then four alternate bar codes, then id. The alternate queries replace IDUNIDAD
  // with that code's own unit when it is not null; UDBASE keeps the view's unit.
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
      // The caller gets the real IdArticulo whatever form was typed.
      codigo = idDeFila();
      resultado = true;
      break;
    }
  }
  // Supplier codes are tried only when nothing matched and a supplier account is given.
  if (!resultado && !vb::Trim(cuentaProveedor).empty()) {
    const std::string porProveedor = "SELECT *,IDUNIDAD AS UDBASE  FROM V_MA_ARTICULOS WHERE CodigoArtProveedor = '";
    const std::string cuenta = "' and CuentaProveedor = '" + db::QuoteInner(vb::Trim(cuentaProveedor)) + "'";
    bool encontrado = false;
    bool porLista = false;
    // With a price list, the supplier code is looked up in that list's purchase prices ('C', list
    // id aligned to 4), and the article is reloaded by its id. A hit in the list skips the
    // supplier-code query even if the reload finds nothing.
    if (!vb::Trim(idLista).empty()) {
      if (abrir("SELECT IDARTICULO,IDARTICULOPROVEEDOR,idunidad as UdBase FROM V_MA_PRECIOS WHERE IDARTICULOPROVEEDOR = '" +
                CodigoEnLiteral(codigo) + "' and IDLISTA = '" + db::QuoteInner(fg.AlinearDerecha(vb::Trim(idLista), 4)) +
                "' AND TIPOLISTA = 'C'")) {
        codigo = idDeFila();
        encontrado =
            abrir("SELECT *,IDUNIDAD AS UDBASE  FROM V_MA_ARTICULOS WHERE idarticulo = '" + CodigoEnLiteral(codigo) + "'");
        porLista = true;
      }
    }
    if (!porLista) encontrado = abrir(porProveedor + CodigoEnLiteral(codigo) + cuenta);
    if (encontrado) {
      resultado = true;
      codigo = idDeFila();
    } else if (vb::InStr(codigo, ".") > 0) {
      resultado = abrir(porProveedor + db::QuoteInner(vb::Trim(codigo)) + cuenta);
    }
  }
  registro = std::move(rs);
  if (EnFila(*registro)) descripcion = fg.TextoDeCampo(registro->Fields("Descripcion"));
  // An article of another business unit is rejected when avisoUnidad is 0 (with a message), except
  // for FP, NCFP and NP. When avisoUnidad is 1 it is accepted and the flag becomes 2, and any
  // other value accepts it silently.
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
  // Under this mask, an article whose base unit is not the kilogram unit takes the sign (1 or -1)
  // as quantity, dropping the label's value.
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
  // With the flag set, CodigoOpcional is tried first and then Codigo. Without it, the order is
  // Codigo then CodigoOpcional, and an optional-code match sets the flag. Only a first-query match
  // rewrites `codigo` to the row's Codigo.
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
  // The float goes to double and then to Currency, so the comparison is on Currency values, as
  // ValorMoneda gives for each setting.
  const vb::Currency buscada = vb::Currency::fromDouble(static_cast<double>(tasa));
  for (const char* clave : {"PIVA", "PIVAREC", "PIVADIF", "PIVADIF1", "PIVADIF2"}) {
    // Each rate is a separate Cfg read on the main connection.
    const std::string valor = vb::Trim(Cfg(clave));
    // A setting that is not there enables no rate (not even 0).
    if (valor.empty()) continue;
    if (Fg().ValorMoneda(valor) == buscada) return true;
  }
  return false;
}
