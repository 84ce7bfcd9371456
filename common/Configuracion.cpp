/*
 * Reads program settings from two sources. One is a key/value configuration table: Cfg reads it on
 * the main connection, CfgKZ reads it on the statistics connection, and GrabaCfgKZ writes it
 * there. The other is environment variables or the INI file, with built-in defaults (Ajuste).
 * CargarConfiguracion fills the session's Configuracion from rows that pair a table key with a
 * member and a conversion rule. Each row is read in its own error scope, so a failing key is
 * logged and the rest still load. It also reads the user's business unit and fills defaults for a
 * few fields.
 */
#include "common/Configuracion.h"

#include <cmath>
#include <cstdlib>
#include <functional>

#include "common/Errores.h"
#include "common/Formato.h"
#include "common/Sesion.h"
#include "db/DB_Dll.h"
#include "outside/data/Ado.h"
#include "outside/helpers/FuncionesGenerales.h"
#include "outside/helpers/Helpers.h"
#include "outside/runtime/Strings.h"

namespace {

std::string Entorno(const char* nombre) {
  const char* v = std::getenv(nombre);
  return v ? std::string(v) : std::string();
}

// A setting: the environment first, then section "VELOMAR" of CN000pr.INI, then the default.
std::string Ajuste(const char* variable, const char* claveIni, const std::string& porDefecto) {
  // A variable that is set but empty falls through to the INI file.
  std::string v = Entorno(variable);
  if (!v.empty()) return v;
  try {
    v = gIni().LeerIni("CN000pr.INI", "VELOMAR", claveIni, "");
  } catch (...) {
    // A failing INI read is recorded and then treated as empty, so the default applies.
    RegistrarExcepcion("Ajuste");
    v.clear();
  }
  return v.empty() ? porDefecto : v;
}

std::string TablaConfiguracion() {
  std::string& t = gTablaConfiguracion();
  // Stores the default in the session, so every later read uses the same table name.
  if (vb::Trim(t).empty()) t = "TA_CONFIGURACION";
  return t;
}

std::string LeerClave(DB_Dll& cn, bool comprobarAbierta, const std::string& clave, std::string& aux,
                      const char* rutina) {
  // Cfg gives "" while the main connection is not open; CfgKZ does not check its connection.
  if (comprobarAbierta && !cn.gOpenFlag) return "";
  std::string resultado;
  std::string sql;
  ado::Recordset rs;
  std::string valor, valorAux;
  bool tieneFila = false;
  int respuesta = 0;
  bool completo = vb::RunSteps(
      {
          [&] { TablaConfiguracion(); },
          [&] {
            // Keys are program constants; the apostrophe is doubled all the same.
            sql = "SELECT VALOR, valoraux FROM " + gTablaConfiguracion() + " with(nolock)  WHERE CLAVE = " +
                  db::Quote(vb::Trim(clave));
          },
          [&] {
            std::string k = vb::Trim(clave);
            // For these two keys the whole statement is upper-cased.
            if (vb::EqualsText(k, "[FECHA HASTA]") || vb::EqualsText(k, "[FECHA DESDE]")) sql = vb::UCase(sql);
          },
          [&] { cn.AbrirRecordset(sql, rs, &cn.gCnn, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true); },
          [&] {
            // A recordset that did not open becomes error 91 and goes to the same handler as any
            // other error.
            if (rs.State() != ado::adStateOpen) throw vb::VbError::of(91);
            tieneFila = !(rs.BOF() && rs.Eof());
            if (!tieneFila) {
              // A key with no row gives a single blank, not "", and an empty aux.
              resultado = " ";
              aux = "";
            } else {
              resultado = gFunciones().TextoDeCampo(rs.Fields("Valor"));
              aux = gFunciones().TextoDeCampo(rs.Fields("ValorAux"));
            }
          },
          [&] { cn.CierraRecordset(rs); },
          [&] {
            // THEME with no row or a blank value becomes "1".
            if (vb::EqualsText(clave, "THEME") && vb::Trim(resultado).empty()) resultado = "1";
          },
      },
      [&](const vb::VbError& e) {
        // Ignore goes on with the next step; any other answer (retry included) gives up.
        int r = AvisarError(e, std::nullopt, std::string(rutina));
        return r == 5 ? 5 : 3;
      },
      &respuesta);
  // When the handler gave up, the recordset is closed quietly and the result is "", whatever had
  // already been read.
  if (!completo) {
    try {
      if (rs.State() == ado::adStateOpen) rs.Close();
    } catch (...) {
    }
    return "";
  }
  return resultado;
}

}  // namespace

std::string Cfg(const std::string& clave, std::string& aux) {
  return LeerClave(ConexionDB(), true, clave, aux, "Cfg");
}

// Drops ValorAux for callers that need only Valor.
std::string Cfg(const std::string& clave) {
  std::string aux;
  return Cfg(clave, aux);
}

// Same table name and query as Cfg, on the statistics connection and without the open check.
std::string CfgKZ(const std::string& clave, std::string& aux) {
  return LeerClave(ConexionEstadisticas(), false, clave, aux, "CfgKZ");
}

std::string CfgKZ(const std::string& clave) {
  std::string aux;
  return CfgKZ(clave, aux);
}

void GrabaCfgKZ(const std::string& clave, const vb::Variant& valor, const std::string& valorAux,
                bool politicaNegocio, const std::string& grupo, bool recortar) {
  DB_Dll& cn = ConexionEstadisticas();
  ado::Recordset rs;
  bool abierto = false;
  // The key is stored upper-cased and trimmed; it is searched the same way, so a second start
  // finds the row it wrote instead of adding another.
  std::string claveNormal = vb::UCase(vb::Trim(clave));
  std::vector<vb::Step> pasos = {
      [&] {
        TablaConfiguracion();
        std::string sql = "SELECT * FROM " + gTablaConfiguracion() + " with(nolock)  WHERE CLAVE = " +
                          db::Quote(claveNormal);
        // Opened dynamic/optimistic so the row can be edited in place.
        rs.Open(sql, cn.gCnn, ado::adOpenDynamic, ado::adLockOptimistic);
        abierto = true;
      },
      [&] {
        // A failed open leaves `abierto` false, so every later step does nothing. Each error is
        // logged and skipped.
        if (!abierto) return;
        // No row adds one; otherwise only the first matching row is edited.
        if (rs.BOF() && rs.Eof()) rs.AddNew();
        else rs.MoveFirst();
      },
      [&] { if (abierto) rs.Fields("Grupo").SetValue(vb::Variant(grupo)); },
      [&] { if (abierto) rs.Fields("Clave").SetValue(vb::Variant(claveNormal)); },
      [&] {
        if (!abierto) return;
        std::string t = gFunciones().TextoDeCampo(valor);
        rs.Fields("Valor").SetValue(vb::Variant(recortar ? vb::Trim(t) : t));
      },
      // A bit column: 1/0, never a locale's "True"/"Verdadero".
      [&] { if (abierto) rs.Fields("PoliticaNegocio").SetValue(vb::Variant(static_cast<int32_t>(politicaNegocio ? 1 : 0))); },
      [&] { if (abierto && !valorAux.empty()) rs.Fields("ValorAux").SetValue(vb::Variant(vb::Trim(valorAux))); },
      [&] { if (abierto) rs.Update(); },
  };
  vb::RunSteps(pasos, [](const vb::VbError& e) {
    RegistrarEnLog("GrabaCfgKZ", "(" + std::to_string(e.number()) + ") " + e.description());
    return 5;
  });
  try {
    if (rs.State() == ado::adStateOpen) {
      // An update left pending by a failed step is cancelled before closing, so none of its
      // changes are kept.
      if (rs.EditMode() != ado::adEditNone) rs.CancelUpdate();
      rs.Close();
    }
  } catch (...) {
  }
}

namespace {

// Si is true only for "SI" (any case, untrimmed), SiRecortado does the same after trimming, NoNo
// is true unless blank or "NO", and NoNoVacioSi is true unless "NO", so blank counts as true. A
// missing key's " " therefore gives false, false, false, true. Numeric and text members are
// converted by their type, not by these values.
enum class Regla { Si, SiRecortado, NoNo, NoNoVacioSi, Texto, Recortado, Entero, Moneda, Color };

int16_t EnteroDe(const std::string& v) {
  // Rounds half to even: "2.5" gives 2 and "3.5" gives 4. Values outside int16 raise error 6, so
  // the row's handler logs it and the member keeps its value.
  double d = vb::RoundHalfEven(vb::Val(vb::Trim(v)));
  if (d < -32768 || d > 32767) throw vb::VbError::of(6);
  return static_cast<int16_t>(d);
}

int32_t ColorDe(const std::string& v) {
  // Parsed as a currency amount and limited to the int32 range.
  double d = vb::RoundHalfEven(gFunciones().ValorMoneda(v).toDouble());
  if (d < -2147483648.0 || d > 2147483647.0) throw vb::VbError::of(6);
  return static_cast<int32_t>(d);
}

struct Fila {
  const char* clave;
  Regla regla;
  std::function<void(Configuracion&, const std::string&)> poner;
};

template <class T>
std::function<void(Configuracion&, const std::string&)> Campo(T Configuracion::*m, Regla r) {
  return [m, r](Configuracion& c, const std::string& v) {
    if constexpr (std::is_same_v<T, bool>) {
      switch (r) {
        case Regla::Si: c.*m = vb::EqualsText(v, "SI"); break;
        case Regla::SiRecortado: c.*m = vb::EqualsText(vb::Trim(v), "SI"); break;
        case Regla::NoNo: c.*m = !(vb::Trim(v).empty() || vb::EqualsText(v, "NO")); break;
        case Regla::NoNoVacioSi: c.*m = !vb::EqualsText(vb::Trim(v), "NO"); break;
        default: throw vb::VbError::of(13);
      }
    } else if constexpr (std::is_same_v<T, std::string>) {
      c.*m = r == Regla::Recortado ? vb::Trim(v) : v;
    } else if constexpr (std::is_same_v<T, int16_t>) {
      c.*m = EnteroDe(v);
    } else if constexpr (std::is_same_v<T, int32_t>) {
      c.*m = ColorDe(v);
    } else if constexpr (std::is_same_v<T, vb::Currency>) {
      c.*m = gFunciones().ValorMoneda(vb::Trim(v));
    }
  };
}

// Pairs the table key with the Configuracion member and its rule.
#define FILA(clave, miembro, regla) Fila{clave, regla, Campo(&Configuracion::miembro, regla)}

}  // namespace

namespace {

// An amount holds four decimals: a price shown with more is no more exact, and a setting of a
// hundred million zeros would take seconds and gigabytes per price. A larger setting shows
// four; one that is no number of decimals (a word, a negative) counts as unset.
void AcotarCantidadDecimales(std::string& valor) {
  const std::string t = vb::Trim(valor);
  if (t.empty()) return;
  // Examples: "2" is kept. "-1", "dos" or a blank-led word become " ", the same value a missing
  // key gives. Anything above kMaximoDecimalesMoneda becomes that number. "0" is kept because it
  // really starts with a zero.
  const double n = vb::Val(t);
  std::string nuevo;
  if (n > kMaximoDecimalesMoneda) nuevo = std::to_string(kMaximoDecimalesMoneda);
  else if (n < 0 || (n == 0 && t[0] != '0')) nuevo = " ";
  else return;
  RegistrarEnLog("CargarConfiguracion", "CantidadDecimales \"" + vb::Left(t, 40) +
                                            "\" no es un número de decimales que un importe pueda tener (0 a " +
                                            std::to_string(kMaximoDecimalesMoneda) + "): se usa " +
                                            (nuevo == " " ? std::string("el valor por defecto") : nuevo) + ".");
  valor = nuevo;
}

}  // namespace

void CargarConfiguracion(const std::string& carpetaPrograma) {
  Sesion& s = SesionActual();
  Configuracion& c = s.cfg;
  // Logs the failing key with the error and returns 5, so only that row is skipped.
  auto fallo = [](const char* paso) {
    return [paso](const vb::VbError& e) {
      RegistrarEnLog("CargarConfiguracion", std::string(paso) + ": (" + std::to_string(e.number()) + ") " +
                                                e.description());
      return 5;
    };
  };
  auto leer = [&](const Fila& f) {
    vb::RunSteps({[&] {
                   std::string aux;
                   std::string v = Cfg(f.clave, aux);
                   // Only MostrarStockenConsultas goes through TextoDeCampo before its rule is
                   // applied.
                   if (f.regla == Regla::Si && std::string(f.clave) == "MostrarStockenConsultas")
                     v = gFunciones().TextoDeCampo(vb::Variant(v));
                   f.poner(c, v);
                 }},
                 fallo(f.clave));
  };
  auto leerFilas = [&](std::initializer_list<Fila> filas) {
    for (const Fila& f : filas) leer(f);
  };

  // Set before the first read, so every read of this load uses this table.
  s.gTablaConfiguracion = "ta_configuracion";
  leerFilas({FILA("MostrarStockenConsultas", MostrarStockenConsultas, Regla::Si),
             FILA("TituloClientes", TituloClientes, Regla::Recortado),
             FILA("TituloProveedores", TituloProveedores, Regla::Recortado)});
  s.RutaDocumentosTareas = carpetaPrograma + "KZDOCTareas.vqx";
  leerFilas({FILA("EXIGECLAVECONSULTALIKEARTICULOS", EXIGECLAVECONSULTALIKEARTICULOS, Regla::Si),
             FILA("UsaConsultaLike", UsaConsultaLike, Regla::Si),
             FILA("CantidadDecimales", gCantidadDecimales, Regla::Texto),
             FILA("SS_CONFIDENCIALIDAD", gConfidencialidad, Regla::Si)});
  // Bounded right after it is read, before anything else in the load.
  AcotarCantidadDecimales(c.gCantidadDecimales);
  // The sales programs' rule on CantidadDecimalesVentas never applies to this program.
  leerFilas({FILA("UsaMultilesMonedas", UsaMultilesMonedas, Regla::Si),
             FILA("UsaFacturaProforma", UsaFacturaProforma, Regla::Si),
             FILA("USACCOSTO", USACCOSTO, Regla::Si),
             FILA("USA_STK_STOCK_UDKG", USA_STK_STOCK_UDKG, Regla::Si)});

  vb::RunSteps({[&] {
                 DB_Dll& cn = ConexionDB();
                 // With the main connection closed, no user row is read and the business unit
                 // falls back below.
                 if (!cn.gOpenFlag) return;
                 ado::Recordset rs;
                 std::string sql = "Select * from ta_usuarios  with(nolock)  where Nombre = " +
                                   db::Quote(s.gUsuarioLogeado);
                 cn.AbrirRecordset(sql, rs, &cn.gCnn, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
                 // A user with no row leaves the business unit empty and the proforma flag as read
                 // from the table.
                 if (rs.State() == ado::adStateOpen && !rs.BOF() && !rs.Eof()) {
                   s.gUnidadNegocio = gFunciones().TextoDeCampo(rs.Fields("UNegocio"));
                   if (c.UsaFacturaProforma) {
                     // A Null flag says nothing: no proforma.
                     const vb::Variant& v = rs["verproforma"];
                     c.UsaFacturaProforma = (v.isNull() || v.isEmpty()) ? false : v.toBool();
                   }
                 }
                 cn.CierraRecordset(rs);
               }},
               fallo("ta_usuarios"));
  // An empty unit, from no row, a closed connection or an empty field, takes the padded default "
  // 1".
  if (s.gUnidadNegocio.empty()) s.gUnidadNegocio = "   1";

  leerFilas({FILA("UNIDADDEMEDIDA_M3", UNIDADDEMEDIDA_M3, Regla::Recortado),
             FILA("UNIDADDEMEDIDA_BL", UNIDADDEMEDIDA_BL, Regla::Recortado),
             FILA("UNIDADDEMEDIDA_KG", UNIDADDEMEDIDA_KG, Regla::Recortado),
             FILA("PERIODO", PERIODO, Regla::Entero),
             FILA("RazonSocialPorUneg", RazonSocialPorUneg, Regla::SiRecortado),
             FILA("VALIDACODIGOBARRA", VALIDACODIGOBARRA, Regla::SiRecortado),
             FILA("CFondo", CFondo, Regla::Color),
             FILA("CLetra", CLetra, Regla::Color)});
  // A zero background colour, including a missing or blank key, takes a fixed default.
  if (c.CFondo == 0) c.CFondo = 16776960;
  leerFilas({FILA("ModuloOrdenDeTrabajo", ModuloOrdenDeTrabajo, Regla::NoNoVacioSi),
             FILA("V_ModificaCPrecio", V_ModificaCPrecio, Regla::NoNo),
             FILA("C_ModificaCPrecio", C_ModificaCPrecio, Regla::NoNo),
             FILA("MADERERA", MADERERA, Regla::NoNo),
             FILA("MAD_TIRAS", MAD_TIRAS, Regla::Recortado),
             FILA("MAD_P2", MAD_P2, Regla::Recortado),
             FILA("MAD_ML", MAD_ML, Regla::Recortado),
             FILA("MAD_M2", MAD_M2, Regla::Recortado),
             FILA("MAD_HOJAS", MAD_HOJAS, Regla::Recortado),
             FILA("MAD_ML_P2", MAD_ML_P2, Regla::Recortado),
             FILA("MAD_M2_P2", MAD_M2_P2, Regla::Recortado),
             FILA("MAD_ML_M2", MAD_ML_M2, Regla::Recortado),
             FILA("CuentaCtroDist", CuentaCtroDist, Regla::Recortado),
             FILA("MaxDto", MaxDto, Regla::Moneda),
             FILA("MaxDtoProforma", MaxDtoProforma, Regla::Moneda),
             FILA("PideClave_StockNeg", PideClave_StockNeg, Regla::NoNo),
             FILA("PideClave_MarkUpBase", PideClave_MarkUpBase, Regla::NoNo),
             FILA("PideClave_LimiteCredito", PideClave_LimiteCredito, Regla::NoNo),
             FILA("SS_BloqueoActivo", SS_BloqueoActivo, Regla::Si),
             FILA("UTILIZARFECHADIA", gUsaFechaDia, Regla::Si),
             FILA("AsignacionAutomaticaDeLoteING", AsignacionAutomaticaDeLoteING, Regla::Si),
             FILA("AsignacionAutomaticaDeLoteINGOP", AsignacionAutomaticaDeLoteINGOP, Regla::Si)});

  vb::RunSteps({[&] {
                 // A zero or missing CONDIVAEMPRESA falls back to CONDIVA, and then to 1. An
                 // out-of-range value aborts the step and leaves the member unchanged.
                 int16_t v = EnteroDe(Cfg("CONDIVAEMPRESA"));
                 if (v == 0) v = EnteroDe(Cfg("CONDIVA"));
                 if (v == 0) v = 1;
                 c.CONDIVAEMPRESA = v;
               }},
               fallo("CONDIVAEMPRESA"));
  vb::RunSteps({[&] {
                 std::string v = Cfg("Top_Default");
                 // A missing or blank key gives "1000"; any other value is kept untrimmed.
                 c.Top_Default = vb::Trim(v).empty() ? "1000" : v;
               }},
               fallo("Top_Default"));
}

std::string ClaveEstadisticas() {
  return Ajuste("VELOMAR_ESTADISTICAS_CLAVE", "EstadisticasClave", "QX_RENDIMIENTOS");
}

std::string UsuarioEstadisticas(const std::string& nombreBase) {
  // The default is the database name the caller passes.
  return Ajuste("VELOMAR_ESTADISTICAS_USUARIO", "EstadisticasUsuario", nombreBase);
}

std::string UsuarioSupervisor() {
  return Ajuste("VELOMAR_USUARIO_SUPERVISOR", "UsuarioSupervisor", "SUPERVISOR");
}

std::string DriverSqlServer() {
  // The default is the FreeTDS driver name from the ADO layer.
  return Ajuste("VELOMAR_SQLSERVER_ODBC_DRIVER", "DriverSqlServer", ado::kFreeTdsDriver);
}
