// Table lookups, next codes, schema checks and column creation of the database class.
#include "db/DB_Dll.h"
#include "outside/helpers/FuncionesGenerales.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Strings.h"

namespace {

// Turns a field value into text through one FuncionesGenerales instance, built on first use and
// shared by every lookup in this file.
std::string Texto(const vb::Variant& v) {
  static const helpers::FuncionesGenerales fg;
  return fg.TextoDeCampo(v);
}

// The number of a text, written back with "." as the decimal point.
std::string NumberText(const std::string& v) { return db::SqlNumber(vb::Val(vb::Trim(v))); }

// A date value as an ISO literal; a text that is no date is quoted as it is.
std::string DateLiteral(const std::string& value) {
  // Blanks around the value are dropped before any check, so " 'x' " is taken as the already
  // quoted 'x'.
  std::string v = vb::Trim(value);
  // A value wrapped in '#' on both ends loses them before the other checks, so "#x#" is tested as
  // "x".
  if (v.size() >= 2 && v.front() == '#' && v.back() == '#') v = v.substr(1, v.size() - 2);
  // Text that is already single-quoted passes through unchanged, so a literal the caller wrote is
  // not quoted a second time.
  if (v.size() >= 2 && v.front() == '\'' && v.back() == '\'') return v;
  // A failed conversion throws and falls through to the plain quoted form, so an odd value never
  // stops the lookup.
  try {
    if (vb::IsDate(v)) return db::Quote(db::SqlDate(vb::Variant(v).toDate()));
  } catch (...) {
  }
  // Anything that is not a date, such as "abc", comes back quoted as written: 'abc'.
  return db::Quote(v);
}

// Decides whether the caller's condition already brings its own WHERE. "activo=1" gets " WHERE "
// in front of it; "WHERE activo=1", or a text holding " WHERE " anywhere, is joined with a single
// space.
bool HasWhere(const std::string& cond) {
  return vb::ascii::Contains(cond, " WHERE ") || vb::ascii::Equals(vb::Trim(cond).substr(0, 6), "WHERE ");
}

// Puts gContextoError on a line of its own above the error text when it is set. The answer from
// the box is returned to vb::RunSteps as the handler's result.
int AvisoOperador(const DB_Dll& db, const vb::VbError& e) {
  const std::string contexto = db.gContextoError.empty() ? "" : db.gContextoError + "\r\n";
  return ui::dialogs().MsgBox(contexto + e.description(), 18, "Aviso al Operador");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Existence checks

bool DB_Dll::ExisteEnTablaImpl(bool st, const std::string& Tabla, const std::string& ValorBuscado,
                               const std::string& Campo, ado::Recordset* Lrcs, std::optional<int> Tipodato,
                               const std::string& Condicion, bool SoloLectura) {
  // The result stays false when a step fails and the error handler returns.
  bool result = false;
  std::string sql;
  // The ST variant reads through the main connection from ConexionDB(); the other variant uses
  // this instance's own connection.
  DB_Dll& owner = st ? ConexionDB() : *this;
  vb::RunSteps(
      {
          [&] {
            // A non-empty condition replaces the field comparison, so Campo, ValorBuscado and
            // Tipodato are ignored. Only the variant that is not ST limits the query to TOP 1.
            if (!Condicion.empty()) {
              std::string J = HasWhere(Condicion) ? " " : " WHERE ";
              std::string head = st ? "SELECT * FROM " : "SELECT TOP 1 * FROM ";
              sql = head + Tabla + (st ? " with(nolock)  " : " with(nolock) ") + J + Condicion;
              return;
            }
            // With no type given, t is -1 and the value is appended as it stands by the last
            // branch below.
            int t = Tipodato.value_or(-1);
            if (!st) {
              // For type 8 the plain variant trims both the column (LTRIM/RTRIM) and the value, so
              // " A1 " finds "A1".
              if (t == 8) {
                sql = "SELECT TOP 1  * FROM " + Tabla + " with(nolock)  WHERE LTRIM(RTRIM(" + Campo + ")) =" +
                      db::Quote(vb::Trim(ValorBuscado));
                return;
              }
              sql = "SELECT TOP 1 * FROM " + Tabla + " with(nolock)  WHERE " + Campo;
            } else {
              // The ST variant compares type 8 without trimming, so stored blanks must match
              // exactly.
              sql = "SELECT * FROM " + Tabla + " with(nolock)   WHERE " + Campo;
              if (t == 8) {
                sql += " =" + db::Quote(ValorBuscado);
                return;
              }
            }
            // Type 7 inserts the trimmed value without quotes, types 3, 5 and 4 go through
            // NumberText ("1,5" becomes 1.5), and any other type is appended as given, so the
            // caller must pass a ready SQL literal.
            if (t == 7) sql += " = " + vb::Trim(ValorBuscado) + " ";
            else if (t == 3 || t == 5 || t == 4) sql += " = " + NumberText(ValorBuscado);
            else sql += " = " + ValorBuscado;
          },
          [&] {
            // Synonyms are resolved only on the plain variant; the ST text goes straight to
            // ORACLE_Dicc.
            if (!st) sql = SS_TSinonimos(sql);
          },
          [&] {
            // On Oracle every member of the family reads through the translation.
            std::string x = owner.ORACLE_Dicc(sql);
            // The hook sees the final text, after the Oracle translation.
            if (dbHooks().beforeOpen) dbHooks().beforeOpen(owner, x);
            // With no recordset given, a temporary forward-only one is opened only to ask whether
            // a first row exists, and it is closed again.
            if (!Lrcs) {
              ado::Recordset rs;
              rs.Open(x, owner.gCnn, ado::adOpenForwardOnly, ado::adLockReadOnly, ado::EngineText());
              result = !rs.BOF();
              rs.Close();
            } else {
              // The caller's recordset is closed if it is open and then reopened on the query. It
              // is left open on the found row for the caller to read.
              if (Lrcs->State() != ado::adStateClosed) Lrcs->Close();
              // SoloLectura overrides the cursor and lock types that the recordset carries;
              // otherwise they are kept.
              int ct = SoloLectura ? ado::adOpenForwardOnly : Lrcs->CursorType;
              int lt = SoloLectura ? ado::adLockReadOnly : Lrcs->LockType;
              Lrcs->Open(x, owner.gCnn, ct, lt, ado::EngineText());
              result = !Lrcs->BOF();
            }
          },
      },
      [this](const vb::VbError& e) { return AvisoOperador(*this, e); });
  return result;
}

// Same check, run on the main connection and without synonyms.
bool DB_Dll::ExisteEnTablaST(const std::string& Tabla, const std::string& ValorBuscado, const std::string& Campo,
                             ado::Recordset* Lrcs, std::optional<int> Tipodato, const std::string& Condicion,
                             bool SoloLectura) {
  return ExisteEnTablaImpl(true, Tabla, ValorBuscado, Campo, Lrcs, Tipodato, Condicion, SoloLectura);
}

// Same check, run on this instance's connection with synonyms resolved.
bool DB_Dll::ExisteEnTabla(const std::string& Tabla, const std::string& ValorBuscado, const std::string& Campo,
                           ado::Recordset* Lrcs, std::optional<int> Tipodato, const std::string& Condicion,
                           bool SoloLectura) {
  return ExisteEnTablaImpl(false, Tabla, ValorBuscado, Campo, Lrcs, Tipodato, Condicion, SoloLectura);
}

vb::Variant DB_Dll::DatosTabla(const std::string& Tabla, const std::string& ValorBuscado,
                               const std::string& CampoDevuelto, const std::string& Campo,
                               std::optional<int> Tipodato, const std::string& Condicion, bool UsaTrim,
                               bool IgnoraError) {
  // An empty Variant comes back when the connection is neither flagged open nor actually open; no
  // query is sent.
  vb::Variant result;
  if (!gOpenFlag && gCnn.State() == ado::adStateClosed) return result;
  std::string sql;
  ado::Recordset rs;
  bool done = false;
  vb::RunSteps(
      {
          [&] {
            // Always takes one row with a WHERE on Campo; Condicion, when not blank, is joined
            // with AND.
            sql = "SELECT TOP 1 * FROM " + Tabla + " with(nolock)  WHERE ";
            int t = Tipodato.value_or(-1);
            // UsaTrim only matters for type 8. Type 7 goes through DateLiteral, so a value such as
            // "#x#" or an already quoted text is handled there.
            if (t == 8 && UsaTrim) sql += "LTRIM(RTRIM(" + Campo + ")) =" + db::Quote(vb::Trim(ValorBuscado)) + " ";
            else if (t == 8) sql += Campo + " =" + db::Quote(ValorBuscado) + " ";
            else if (t == 7) sql += Campo + " = " + DateLiteral(ValorBuscado) + " ";
            else if (t == 3 || t == 5 || t == 4) sql += Campo + " = " + NumberText(ValorBuscado);
            else sql += Campo + " = " + ValorBuscado;
            if (!vb::Trim(Condicion).empty()) sql += " AND " + Condicion;
          },
          [&] { AbrirRecordset(sql, rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true); },
          [&] {
            // When the open failed and the handler returned, the recordset is still closed and the
            // result keeps what it held.
            if (!gOpenFlag || rs.State() == ado::adStateClosed) {
              done = true;
              return;
            }
            // When no row matches, the result is an empty string rather than an empty Variant, so
            // callers can tell "no match" apart from "not connected".
            result = rs.BOF() ? vb::Variant(std::string()) : vb::Variant(Texto(rs.Fields(CampoDevuelto).Value()));
          },
      },
      [&](const vb::VbError& e) -> int {
        // With IgnoraError no dialog is shown: the result becomes an empty string and 0 is handed
        // back to vb::RunSteps.
        if (IgnoraError) {
          result = std::string();
          return 0;
        }
        return AvisoOperador(*this, e);
      });
  (void)done;
  // Errors while closing are swallowed, so the value that was read is still returned.
  try {
    CierraRecordset(rs);
  } catch (...) {
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// Largest and smallest values

vb::Variant DB_Dll::BuscaMaximoImpl(const std::string& QueTabla, const std::string& QueCampo,
                                    std::optional<int> Tipo, std::optional<std::string>& Condicion) {
  // When appended to the condition, this rules out article ids whose first non-blank character is
  // '0'.
  static const std::string clause = "substring(ltrim(idarticulo),1,1)<>'0'";
  // At most two passes actually happen. Once the clause is in Condicion, the test below fails and
  // the pass returns. The bound of 16 only limits the loop.
  for (int pass = 0; pass < 16; ++pass) {
    std::string sql = "SELECT MAX(" + QueCampo + ") AS MAYOR FROM " + QueTabla;
    // Condicion is trimmed before use; a blank or absent condition adds no WHERE.
    if (Condicion && !vb::Trim(*Condicion).empty()) sql += " WHERE " + vb::Trim(*Condicion);
    ado::Recordset rs;
    rs.Open(sql, gCnn, ado::adOpenForwardOnly, ado::adLockReadOnly, -1);
    // A recordset with no row gives an empty Variant.
    if (rs.BOF() && rs.Eof()) {
      rs.Close();
      return {};
    }
    std::string mayor = Texto(rs.Fields("MAYOR").Value());
    rs.Close();
    // Only for V_MA_ARTICULOS, and only when the largest value starts with '0': the clause is
    // added and the query runs again. For example, "tipo=1" becomes "tipo=1 and
    // substring(...)<>'0'", and an empty condition becomes " substring(...)<>'0'". Condicion is
    // changed in place.
    if (vb::ascii::Equals(vb::Trim(QueTabla), "V_MA_ARTICULOS") && vb::Trim(mayor).rfind('0', 0) == 0 &&
        !(Condicion && vb::ascii::Contains(*Condicion, clause))) {
      // Ids that begin with a zero (bar-code-like) never count as the largest article code.
      if (!Condicion || Condicion->empty()) Condicion = " " + clause;
      else Condicion = *Condicion + " and " + clause;
      continue;
    }
    // Type 7 returns the largest value as text; any other type, or none, returns vb::Val of it, so
    // "00123" becomes 123.
    if (Tipo && *Tipo == 7) return mayor;
    return vb::Val(mayor);
  }
  return {};
}

// The changed condition stays local to this overload.
vb::Variant DB_Dll::BuscaMaximo(const std::string& QueTabla, const std::string& QueCampo, std::optional<int> Tipo,
                                std::optional<std::string> Condicion) {
  return BuscaMaximoImpl(QueTabla, QueCampo, Tipo, Condicion);
}

// The caller's Condicion receives the condition as it was finally used, including the clause added
// for articles.
vb::Variant DB_Dll::BuscaMaximo(const std::string& QueTabla, const std::string& QueCampo, int Tipo,
                                std::string& Condicion) {
  std::optional<std::string> c = Condicion;
  vb::Variant r = BuscaMaximoImpl(QueTabla, QueCampo, Tipo, c);
  // An absent condition comes back as "".
  Condicion = c.value_or("");
  return r;
}

// Tipo is ignored: the smallest value always comes back as a number through vb::Val. This query
// reads with(nolock), unlike the one in BuscaMaximo.
vb::Variant DB_Dll::BuscaMinimo(const std::string& QueTabla, const std::string& QueCampo, std::optional<int> Tipo,
                                std::optional<std::string> Condicion) {
  (void)Tipo;
  std::string sql = "SELECT MIN(" + QueCampo + ") AS MENOR FROM " + QueTabla + "  with(nolock) ";
  if (Condicion && !vb::Trim(*Condicion).empty()) sql += " WHERE " + vb::Trim(*Condicion);
  ado::Recordset rs;
  rs.Open(sql, gCnn, ado::adOpenForwardOnly, ado::adLockReadOnly, -1);
  vb::Variant r;
  if (!(rs.BOF() && rs.Eof())) r = vb::Val(Texto(rs.Fields("MENOR").Value()));
  rs.Close();
  return r;
}

// MAX without the article rule of BuscaMaximo. Condicion is tested trimmed but appended untrimmed,
// and the result is always numeric.
vb::Variant DB_Dll::BuscaUltimoCodigo(const std::string& QueTabla, const std::string& QueCampo,
                                      const vb::Variant& Tipo, const std::string& Condicion) {
  (void)Tipo;
  std::string sql = "SELECT MAX(" + QueCampo + ") AS MAYOR FROM " + QueTabla;
  if (!vb::Trim(Condicion).empty()) sql += " WHERE " + Condicion;
  ado::Recordset rs;
  rs.Open(sql, gCnn, ado::adOpenForwardOnly, ado::adLockReadOnly, -1);
  vb::Variant r;
  if (!(rs.BOF() && rs.Eof())) r = vb::Val(Texto(rs.Fields("MAYOR").Value()));
  rs.Close();
  return r;
}

// ---------------------------------------------------------------------------------------------
// Schema checks and column creation

void DB_Dll::AddField(const std::string& tabla, const std::string& campo, const std::string& tipo, bool permiteNulos,
                      std::optional<vb::Variant> valorDefault) {
  std::string sql;
  vb::RunSteps(
      {
          [&] {
            // Nullability is always written out, so the column gets Null or Not Null explicitly.
            std::string nulos = permiteNulos ? " Null " : " Not Null ";
            std::string def;
            if (valorDefault) {
              const vb::Variant& v = *valorDefault;
              // A string default is inserted as written, so the caller supplies its quotes. Any
              // other value is rendered through SQLValue.
              std::string valor = v.isString() ? *v.get<std::string>() : SQLValue(v, "").text();
              // The constraint is named after the table and column: table "ventas" with column
              // "total" gives DF_ventas_total.
              def = " CONSTRAINT DF_" + vb::Trim(tabla) + "_" + vb::Trim(campo) + " DEFAULT (" + valor + ")";
            }
            // Oracle has no dbo owner: the table is the login's own.
            std::string owner = EsOracle() ? "" : "dbo.";
            // Any failure goes to the main connection's error dialog, labelled errAddField.
            sql = "ALTER TABLE " + owner + tabla + " ADD " + campo + " " + tipo + nulos + def;
          },
          [&] { EjecutaConsultaSQL(sql); },
      },
      [&](const vb::VbError& e) { return ConexionDB().TratamientoErrores(e, std::nullopt, std::string("errAddField")); });
}

// Walks the provider's table list row by row and stops at the first TABLE_NAME that matches the
// trimmed name by vb::ascii::Equals. False when the list cannot be opened.
bool DB_Dll::ExisteTablaDB(const std::string& tabla) {
  bool result = false;
  std::unique_ptr<ado::Recordset> rs;
  vb::RunSteps(
      {
          [&] { rs = gCnn.OpenSchema(ado::adSchemaTables); },
          [&] {
            std::string buscada = vb::Trim(tabla);
            // A null or closed schema recordset ends the loop at once, leaving false.
            while (rs && rs->State() != ado::adStateClosed && !rs->Eof()) {
              if (vb::ascii::Equals(vb::Trim(rs->Fields("TABLE_NAME").Value().text()), buscada)) {
                result = true;
                break;
              }
              rs->MoveNext();
            }
          },
      },
      [&](const vb::VbError& e) { return TratamientoErrores(e, std::nullopt, std::string("VerificaCampos")); });
  return result;
}

// Asks the provider for the columns of one table and scans them for the trimmed column name.
bool DB_Dll::ExisteCampoDB(const std::string& tabla, const std::string& campo) {
  bool result = false;
  std::unique_ptr<ado::Recordset> rs;
  vb::RunSteps(
      {
          [&] {
            vb::Variant catalogo;
            // When the connection is closed the provider counts as None, so no catalog or case
            // rule is applied.
            ado::Provider p = gCnn.State() != ado::adStateClosed ? gCnn.provider() : ado::Provider::None;
            std::string t = vb::Trim(tabla);
            // SQL Server is limited to the catalog gDBName. Oracle stores unquoted names in upper
            // case, so the table name is raised to match.
            if (p == ado::Provider::SqlServer) catalogo = gDBName;
            if (p == ado::Provider::Oracle) t = vb::ascii::Upper(t);
            // The restrictions are catalog, schema, table and column, in that order; only catalog
            // and table are filled.
            rs = gCnn.OpenSchema(ado::adSchemaColumns, {catalogo, vb::Variant(), vb::Variant(t), vb::Variant()});
          },
          [&] {
            std::string buscada = vb::Trim(campo);
            std::string t = vb::Trim(tabla);
            while (rs && rs->State() != ado::adStateClosed && !rs->Eof()) {
              // A row without a TABLE_NAME field counts as belonging to the table, and only the
              // column name decides.
              bool sameTable = !rs->HasField("TABLE_NAME") || vb::ascii::Equals(vb::Trim(rs->Fields("TABLE_NAME").Value().text()), t);
              if (sameTable && vb::ascii::Equals(vb::Trim(rs->Fields("COLUMN_NAME").Value().text()), buscada)) {
                result = true;
                break;
              }
              rs->MoveNext();
            }
          },
      },
      [&](const vb::VbError& e) { return TratamientoErrores(e, std::nullopt, std::string("VerificaCampos")); });
  return result;
}

// Returns true in every case. A column is added only when the table exists, the column is missing
// and agregar is set.
bool DB_Dll::VerCampoDB(const std::string& tabla, const std::string& campo, bool agregar, const std::string& tipo,
                        bool permiteNulos, std::optional<vb::Variant> valorDefault) {
  if (ExisteTablaDB(tabla) && !ExisteCampoDB(tabla, campo) && agregar) {
    AddField(tabla, campo, tipo, permiteNulos, valorDefault);
    // Checks again after AddField, since AddField reports its own failure through the dialog and
    // the column may still be absent.
    if (!ExisteCampoDB(tabla, campo)) {
      // The refusal is silent for the caller; the log keeps it.
      std::string why = gCnn.errors().Count() > 0 ? gCnn.errors().Item(0).Description : "";
      EscribirLineaLog(" - VerCampoDB",
                       "No se pudo agregar la columna " + vb::Trim(campo) + " a la tabla " + vb::Trim(tabla) +
                           (why.empty() ? "" : ": " + why),
                       "");
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// What an Oracle server takes

bool db::EsFalloDeSerializacion(const vb::VbError& e, const ado::Errors& errores) {
  // A serialization failure is recognised by "ORA-08177", either in the thrown description or in
  // any error the provider recorded.
  auto es = [](const std::string& texto) { return vb::ascii::Contains(texto, "ORA-08177"); };
  if (es(e.description())) return true;
  for (const auto& x : errores.items())
    if (es(x.Description)) return true;
  return false;
}

// Runs the whole transaction again while the failure is ORA-08177; any other error is rethrown
// unchanged. On the attempt numbered intentos, the error keeps its number and source but gets an
// explanatory text. With intentos of 1 or less, the first serialization failure throws.
void db::ReintentarSiNoSerializa(DB_Dll& db, const std::function<void()>& transaccion, int intentos) {
  for (int intento = 1;; ++intento) {
    try {
      transaccion();
      return;
    } catch (const vb::VbError& e) {
      if (!EsFalloDeSerializacion(e, db.gCnn.errors())) throw;
      if (intento >= intentos)
        throw vb::VbError(e.number(),
                          "Oracle no pudo serializar la transacción (ORA-08177): otro usuario modificó a la vez "
                          "las mismas filas. Se intentó " + std::to_string(intentos) +
                              " veces sin éxito; vuelva a intentarlo.",
                          e.source());
    }
  }
}

// Returns the major version, or 0 when the server is not Oracle, the connection is closed, no row
// comes back, or anything throws.
int db::VersionOracle(DB_Dll& db) {
  if (!db.EsOracle() || db.gCnn.State() == ado::adStateClosed) return 0;
  try {
    ado::Recordset rs;
    rs.CursorLocation = ado::adUseClient;  // one statement, no count before it
    rs.Open("SELECT VERSION FROM PRODUCT_COMPONENT_VERSION WHERE PRODUCT LIKE 'Oracle%'", db.gCnn,
            ado::adOpenForwardOnly, ado::adLockReadOnly, ado::EngineText());
    int v = 0;
    if (rs.State() != ado::adStateClosed && !rs.Eof()) v = static_cast<int>(vb::Val(Texto(rs.Fields(0L).Value())));
    if (rs.State() != ado::adStateClosed) rs.Close();
    return v;
  } catch (...) {
    return 0;
  }
}

// An unknown version (0) is treated as able to mark rows. A version below 18, such as 12, fills
// mensaje, shows a critical box and returns false.
bool db::OracleAdmiteMarcado(DB_Dll& db, std::string& mensaje) {
  const int v = VersionOracle(db);
  if (v == 0 || v >= 18) return true;
  mensaje = "El servidor es Oracle " + std::to_string(v) +
            ": marcar las filas transmitidas necesita Oracle 18c o posterior; no se generó la transmisión.";
  ui::dialogs().MsgBox(mensaje, ui::vbCritical, "Aviso al operador");
  return false;
}
