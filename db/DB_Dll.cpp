// The database class: opening, reconnecting, statements, recordsets and the error dialog.
#include "db/DB_Dll.h"

#include <cstdlib>
#include <mutex>

#include "outside/helpers/FuncionesGenerales.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/ErrorLog.h"
#include "outside/runtime/Strings.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/Regional.h"
#include "outside/runtime/TextFile.h"

using namespace db::sql;

namespace {

// Error number treated below as a failed connection: ReintentaConectar stays silent on it, and
// EjecutaConsultaRSQL shows no box for it.
constexpr long kEFail = -2147467259;
// A lone CR separates the lines of the connection error box; CRLF adds the blank lines.
const char* const CR = "\r";
const char* const CRLF = "\r\n";

// The connection installed by SetConexionDB. When set, it takes precedence over the default one.
std::shared_ptr<DB_Dll>& InstalledMain() {
  static std::shared_ptr<DB_Dll> main;
  return main;
}

// Created on first use by ConexionDBShared when nothing is installed.
std::shared_ptr<DB_Dll>& DefaultMain() {
  static std::shared_ptr<DB_Dll> def;
  return def;
}

// A Qt-style date/time pattern ("dd/MM/yyyy", "HH:mm:ss") applied to a date.
std::string FormatPattern(const vb::Date& d, const std::string& pattern) {
  // Each run of one letter is one field; the run length picks the width. With "dd/MM/yyyy", day 5
  // gives "05" and "/" is copied. 'h' is read like 'H', so hours are 24-hour with no AM/PM marker.
  int y, mo, da, h, mi, s;
  d.toParts(y, mo, da, h, mi, s);
  // Pads with zeros on the left and never truncates, so pad(123, 2) stays "123".
  auto pad = [](int v, size_t w) {
    std::string t = std::to_string(v);
    return t.size() < w ? std::string(w - t.size(), '0') + t : t;
  };
  std::string out;
  for (size_t i = 0; i < pattern.size();) {
    char c = pattern[i];
    size_t n = 1;
    while (i + n < pattern.size() && pattern[i + n] == c) ++n;
    switch (c) {
      case 'd': out += pad(da, n >= 2 ? 2 : 1); break;
      case 'M': out += pad(mo, n >= 2 ? 2 : 1); break;
      // Four or more 'y' give the full year; any shorter run gives its last two digits.
      case 'y': out += n >= 4 ? pad(y, 4) : pad(y % 100, 2); break;
      case 'H': case 'h': out += pad(h, n >= 2 ? 2 : 1); break;
      case 'm': out += pad(mi, n >= 2 ? 2 : 1); break;
      case 's': out += pad(s, n >= 2 ? 2 : 1); break;
      default: out += std::string(n, c); break;
    }
    i += n;
  }
  return out;
}

// Keeps each log entry on a single line by turning CR and LF into spaces.
std::string OneLine(std::string s) {
  for (auto& c : s)
    if (c == '\r' || c == '\n') c = ' ';
  return s;
}

std::string CsValue(const std::string& v) { return ado::QuoteConnectionValue(v); }

// Trims the path and compares the .MDB or .ACCDB ending case-insensitively after raising it to
// upper case.
bool IsAccessFile(const std::string& path) {
  std::string u = vb::ascii::Upper(vb::Trim(path));
  auto ends = [&](const char* e) {
    std::string x(e);
    return u.size() >= x.size() && u.compare(u.size() - x.size(), x.size(), x) == 0;
  };
  return ends(".MDB") || ends(".ACCDB");
}

}  // namespace

std::string db::ConnValue(const std::string& value) { return CsValue(value); }

// One set of hooks for the whole program, created on first use.
DbHooks& dbHooks() {
  static DbHooks hooks;
  return hooks;
}

// Never dereferences null: ConexionDBShared creates a default instance when none is installed.
DB_Dll& ConexionDB() { return *ConexionDBShared(); }

void SetConexionDB(std::shared_ptr<DB_Dll> main) { InstalledMain() = std::move(main); }

std::shared_ptr<DB_Dll> ConexionDBShared() {
  if (InstalledMain()) return InstalledMain();
  if (!DefaultMain()) DefaultMain() = std::make_shared<DB_Dll>();
  return DefaultMain();
}

// Drops both the installed and the default connection, so the next ConexionDB() builds a fresh
// instance. Also clears confidencialidad and restores the default exeName.
void OlvidarSesionDB() {
  InstalledMain().reset();
  DefaultMain().reset();
  dbHooks().confidencialidad = nullptr;
  dbHooks().exeName = DbHooks{}.exeName;
}

DB_Dll::DB_Dll() {
  // What reaches an Oracle connection without passing ORACLE_Dicc is translated there.
  gCnn.OracleDialect = [](const std::string& sql) { return db::TranslateToOracle(sql); };
}
DB_Dll::~DB_Dll() {
  try {
    if (gCnn.State() != ado::adStateClosed) gCnn.Close();
  } catch (...) {
  }
}

// ---------------------------------------------------------------------------------------------
// Connection strings

std::string DB_Dll::BuildConnString() const {
  // A '#' anywhere in gServidor selects the Oracle form. There gDBName is the data source, the
  // server text is not used, and gExtended is not appended.
  if (gServidor.find('#') != std::string::npos)
    return "Provider=OraOLEDB.Oracle.1;Data Source=" + CsValue(gDBName) + ";User Id=" + CsValue(gUsuario) +
           ";Password=" + CsValue(gUserPassWord) + ";";
  // A server named "sqlite" (blanks and case aside) opens gDBName as a file, with gExtended after
  // it.
  if (vb::ascii::Equals(vb::Trim(gServidor), "sqlite"))
    return "PROVIDER=SQLITE;Data Source=" + CsValue(gDBName) + ";" + gExtended;
  std::string s = "PROVIDER=" + pSQLOLEDB() + ";" + "Server=" + CsValue(gServidor) + ";" + "Database =" +
                  CsValue(gDBName) + ";" + "UId=" + CsValue(gUsuario) + ";" + "Pwd=" + CsValue(gUserPassWord) + ";";
  // The port is added only when it is not blank, for example "Port=1433;".
  if (!vb::Trim(gPuerto).empty()) s += "Port=" + CsValue(vb::Trim(gPuerto)) + ";";
  return s + gExtended;
}

std::string DB_Dll::Redacted(const std::string& connString) { return vb::HideSecrets(connString); }

// The open connection's provider decides; if asking it throws, the connection string is read
// instead.
bool DB_Dll::EsOracle() const {
  try {
    if (gCnn.State() != ado::adStateClosed) return gCnn.provider() == ado::Provider::Oracle;
  } catch (...) {
  }
  // Not open: the provider key of the string in use decides.
  size_t i = 0;
  // Scans the semicolon-separated parts for the first key named Provider.
  // "Provider=OraOLEDB.Oracle.1;..." gives true, a key of SQLOLEDB gives false, and so does a
  // string with no Provider key.
  const std::string& s = gConnString;
  while (i < s.size()) {
    size_t semi = s.find(';', i);
    std::string part = s.substr(i, semi == std::string::npos ? std::string::npos : semi - i);
    size_t eq = part.find('=');
    if (eq != std::string::npos && vb::ascii::Equals(vb::Trim(part.substr(0, eq)), "Provider")) {
      std::string v = vb::ascii::Upper(vb::Trim(part.substr(eq + 1)));
      return v.rfind("ORAOLEDB", 0) == 0 || v.rfind("MSDAORA", 0) == 0;
    }
    if (semi == std::string::npos) break;
    i = semi + 1;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Opening

bool DB_Dll::PedirParametros() {
  // The dialog starts from the values in use; Plataforma starts at 0 and the dialog sets it.
  ConnectionRequest req;
  req.DBName = gDBName;
  req.Servidor = gServidor;
  req.Usuario = gUsuario;
  req.PassWord = gUserPassWord;
  req.Puerto = gPuerto;
  req.Plataforma = 0;
  bool ok = false;
  try {
    // With no dialog hook installed this is a cancel. A hook that throws is also a cancel, and its
    // text is logged with the secrets hidden.
    ok = dbHooks().connectionDialog && dbHooks().connectionDialog(req);
  } catch (...) {
    ok = false;
    EscribirLineaLog("PedirParametros", SinSecretos(vb::AsVbError(std::current_exception()).description()), "");
  }
  if (!ok) {
    gOpenFlag = false;
    return false;
  }
  // The answers replace the stored values only after the dialog was accepted.
  gOpenFlag = true;
  gDBName = req.DBName;
  gServidor = req.Servidor;
  gUsuario = req.Usuario;
  gUserPassWord = req.PassWord;
  gPuerto = req.Puerto;
  // A positive Plataforma means Oracle. The '#' marker is added once, so "orcl" becomes "#orcl",
  // and BuildConnString then picks the Oracle form.
  if (req.Plataforma > 0) {
    gProveedor = "OraOLEDB.Oracle.1";
    if (gServidor.find('#') == std::string::npos) gServidor = "#" + gServidor;
  } else {
    gProveedor = "SQLOLEDB";
  }
  return true;
}

// Registers the password for masking before each open, so any text an open failure produces can
// have it hidden.
void DB_Dll::AntesDeConectar() {
  vb::RegisterSecret(gUserPassWord);
  if (dbHooks().beforeConnect) dbHooks().beforeConnect(*this);
}

void DB_Dll::OpenServerADODB(bool PideParametrosSQL, long lCursor, const std::string& ConnString,
                             bool ValidaAdmin, bool MuestraError) {
  // The flag is raised first; every failing path below lowers it again.
  gOpenFlag = true;
  if (gProveedor.empty()) gProveedor = "SQLOLEDB";
  // A blank ConnString means the string is built from the stored fields.
  gConnString = vb::Trim(ConnString).empty() ? BuildConnString() : ConnString;
  if (PideParametrosSQL) {
    // A cancelled dialog returns with gOpenFlag false and nothing opened.
    if (!PedirParametros()) return;
    gConnString = BuildConnString();
  }

  // An "object already open" error is handled once by closing the connection and trying again. A
  // second such error takes the normal error path.
  bool retried = false;
  while (true) {
    try {
      gCnn.CursorLocation = static_cast<int>(lCursor);
      AntesDeConectar();
      gCnn.Open(gConnString, "", "");
      break;
    } catch (...) {
      vb::VbError e = vb::AsVbError(std::current_exception());
      if (e.number() == ado::adErrObjectOpen && !retried) {
        retried = true;
        try {
          gCnn.Close();
        } catch (...) {
        }
        continue;
      }
      // Without MuestraError, a failure only lowers the flag and shows nothing.
      if (!MuestraError) {
        gOpenFlag = false;
        return;
      }
      // When the provider recorded an error, the operator sees its details. Yes clears the errors,
      // asks for the parameters again, rebuilds the string and tries once more. No lowers the
      // flag.
      if (gCnn.errors().Count() > 0) {
        const ado::Error& pe = gCnn.errors().Item(0);
        DB_Dll& main = ConexionDB();
        std::string text = " Estado de Sql: " + pe.SQLState + CR + "Numero de Error: " + std::to_string(pe.Number) +
                           CR + "Descripcion: " + SinSecretos(pe.Description) + CR +
                           "Codigo Nativo: " + std::to_string(pe.NativeError) + CR + CRLF +
                           "Nombre de Proceso: " + dbHooks().exeName + CR + CRLF + CRLF +
                           "1. Verifique el Usuario, contraseña y base de datos" + CRLF +
                           "2. Verifique el nombre del servidor, quizas necesite agregarle el nombre de la "
                           "instancia, por ejemplo : " +
                           main.gServidor + "\\BORVEX" + CRLF + "3. Verifique si el inicio de sesion para el usuario " +
                           main.gUsuario + " existe" + CRLF + CRLF + CRLF + " - Desea Intentarlo Nuevamente??? ";
        // The server and user shown in the hints come from the main connection, not from this
        // instance.
        int ans = ui::dialogs().MsgBox(text, ui::vbYesNo + ui::vbCritical, " Error de Conexion a Base de Datos");
        if (ans == vb::vbYes) {
          gCnn.errors().Clear();
          if (!PedirParametros()) return;
          gConnString = BuildConnString();
          continue;
        }
        gOpenFlag = false;
        return;
      }
      // A failure without provider details gets a plain box with the secrets hidden.
      ui::dialogs().MsgBox(SinSecretos(e.description()), ui::vbOKOnly, "");
      gOpenFlag = false;
      return;
    }
  }

  // Without the admin check, the user is taken as administrator.
  if (!ValidaAdmin) {
    gEsAdmin = true;
    return;
  }
  // Errors after the open are not connection errors: the connection is closed before reporting.
  try {
    // A blank database name skips the check and leaves gEsAdmin as it was. The same happens when
    // TA_USUARIOS does not exist.
    if (!vb::Trim(gDBName).empty()) {
      gCnn.DefaultDatabase = gDBName;
      if (ConexionDB().ExisteTablaDB("TA_USUARIOS")) {
        // When errors are not shown, the user is taken as administrator without reading
        // ta_usuarios.
        if (!MuestraError) {
          gEsAdmin = true;
        } else {
          // Reads the Administrador column of the row whose trimmed nombre equals gUsuario. Only a
          // value of 1 makes an administrator; a missing row gives "" and so false.
          vb::Variant v = DatosTabla("ta_usuarios", gUsuario, "Administrador", "nombre", 8, "", true, false);
          gEsAdmin = vb::Val(v.text()) == 1;
        }
      }
    }
  } catch (...) {
    // A failure here closes the connection and lowers the flag, so the caller does not see a
    // half-checked open connection.
    vb::VbError e = vb::AsVbError(std::current_exception());
    try {
      gCnn.Close();
    } catch (...) {
    }
    gOpenFlag = false;
    if (MuestraError) ui::dialogs().MsgBox(SinSecretos(e.description()), ui::vbOKOnly + ui::vbCritical, "");
  }
}

void DB_Dll::ReintentaConectar() {
  gOpenFlag = false;
  // Timeout, isolation level and default database are saved here and restored at the end, whether
  // the reconnection worked or not.
  const int timeout = gCnn.CommandTimeout;
  const int isolation = gCnn.IsolationLevel;
  const std::string defaultDb = gCnn.DefaultDatabase;
  // The connection's own string is preferred; the last built string is used when the connection
  // holds none.
  std::string cs = gCnn.ConnectionString.empty() ? gConnString : gCnn.ConnectionString;
  // The string a connection keeps once open holds no password: this instance's own credentials apply.
  vb::RunSteps(
      {
          [&] { gCnn.CommandTimeout = 5; },
          [&] {
            try {
              gCnn.Close();
            } catch (const vb::VbError& e) {
              // A connection that is already closed is no obstacle; any other close error stops
              // the steps.
              if (e.number() != ado::adErrObjectClosed) throw;
            }
          },
          [&] {
            AntesDeConectar();
            // User and password are passed apart from the string, since the kept string lacks the
            // password.
            gCnn.Open(cs, gUsuario, gUserPassWord);
          },
          [&] { gOpenFlag = true; },
      },
      [&](const vb::VbError& e) -> int {
        gOpenFlag = false;
        // A kEFail error fails quietly with 0. Other errors go to the error dialog.
        if (e.number() == kEFail) return 0;
        return TratamientoErrores(e, std::nullopt, std::string("AbrirRecordset"));
      });
  // Restored whether or not the reconnection worked.
  gCnn.CommandTimeout = timeout;
  gCnn.IsolationLevel = isolation;
  gCnn.DefaultDatabase = defaultDb;
}

void DB_Dll::OpenLocalADODB(const std::string& ConnString, const std::string& CadenaID,
                            const std::string& CadenaPWD) {
  // Asks the operator for a database file. A cancel or an empty name returns false and leaves
  // gDBName as it was.
  auto elegir = [&]() -> bool {
    CmdDlg.Titulo = "Buscar Base de Datos";
    CmdDlg.Filtro = "Base de Datos |*.db;*.sqlite;*.sqlite3|Base de Datos de Microsoft Access |*.MDB";
    CmdDlg.MostrarAbrir();
    if (CmdDlg.Cancelado || CmdDlg.NombreArchivo.empty()) return false;
    gDBName = CmdDlg.NombreArchivo;
    return true;
  };
  // Builds a SQLite string from gDBName, with gExtended appended.
  auto construir = [&]() {
    std::string s = "PROVIDER=SQLITE;Data Source =" + CsValue(gDBName) + ";";
    (void)CadenaID;
    (void)CadenaPWD;  // the embedded engine has no user or password
    return s + gExtended;
  };
  gOpenFlag = false;
  // With neither a name nor a string, the operator picks a file; a cancel leaves gOpenFlag false.
  if (vb::Trim(gDBName).empty() && vb::Trim(ConnString).empty() && !elegir()) return;
  std::string cs = vb::Trim(ConnString).empty() ? construir() : ConnString;
  // Attempts 0 to 3, so at most four opens are tried before the error is shown.
  const int maxRetries = 3;
  for (int attempt = 0;; ++attempt) {
    std::string file = gDBName;
    // With a string given, or after a retry, the file to check comes from the parsed string. If
    // parsing fails, gDBName is kept.
    if (!vb::Trim(ConnString).empty() || attempt > 0) {
      try {
        file = ado::ParseConnectionString(cs).sqlitePath;
      } catch (...) {
      }
    }
    // Access files are refused with a notice before any open is attempted.
    if (IsAccessFile(file)) {
      ui::dialogs().MsgBox("La base de datos de Microsoft Access " + file +
                               " no se puede abrir en este sistema. Conviertala a una base de datos SQLite.",
                           ui::vbOKOnly + ui::vbExclamation, "Aviso al Operador");
      return;
    }
    try {
      // A missing file raises 3024, which takes the same path as the provider's own file errors.
      if (!sys::FileExists(file)) throw vb::VbError(3024, "No se encuentra el archivo " + file, "DB_Dll");
      AntesDeConectar();
      gCnn.Open(cs, "", "");
      gConnString = cs;
      gOpenFlag = true;
      return;
    } catch (...) {
      vb::VbError e = vb::AsVbError(std::current_exception());
      std::string state = gCnn.errors().Count() > 0 ? gCnn.errors().Item(0).SQLState : "";
      // These numbers or states let the operator pick another file and rebuild the string.
      bool fileError = e.number() == 3024 || state == "3024" || state == "3051" || state == "3044";
      if (attempt < maxRetries && fileError) {
        if (!elegir()) return;
        cs = construir();
        continue;
      }
      // State "3031" leads to a password. A true gIgnoraPassWord reuses gUserPassWord; otherwise
      // the operator is asked, and a cancel ends the open.
      if (attempt < maxRetries && state == "3031") {
        std::string pwd;
        if (gIgnoraPassWord.isEmpty() || gIgnoraPassWord.isNull() ? false : gIgnoraPassWord.toBool()) {
          pwd = gUserPassWord;
        } else {
          bool cancelled = false;
          pwd = ui::dialogs().InputBox("ingrese el password:", "Password Access", "", true, &cancelled);
          if (cancelled) return;
        }
        // The password is added as a Jet OLEDB key after the rebuilt SQLite string.
        cs = construir() + " Jet OLEDB:Database Password=" + CsValue(pwd) + ";";
        continue;
      }
      // Any other failure, or one left after the retries, is shown once with the secrets hidden,
      // and gOpenFlag stays false.
      ui::dialogs().MsgBox(std::to_string(e.number()) + "  " + SinSecretos(e.description()), ui::vbOKOnly, "");
      return;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Statements and recordsets

void DB_Dll::CierraRecordset(ado::Recordset& LrcsTemp) {
  // Closes only an open recordset. For an operation the recordset does not allow, a pending edit
  // is cancelled and the close is tried again; failures of either step are ignored and 0 is
  // returned. Any other error goes to the dialog.
  vb::RunSteps({[&] {
                 if (LrcsTemp.State() != ado::adStateClosed) LrcsTemp.Close();
               }},
               [&](const vb::VbError& e) -> int {
                 if (e.number() == ado::adErrOperationNotAllowed) {
                   try {
                     LrcsTemp.CancelUpdate();
                   } catch (...) {
                   }
                   try {
                     if (LrcsTemp.State() != ado::adStateClosed) LrcsTemp.Close();
                   } catch (...) {
                   }
                   return 0;
                 }
                 return TratamientoErrores(e, std::nullopt, std::string("CierraRecordset"));
               });
}

void DB_Dll::CierraRecordset(std::unique_ptr<ado::Recordset>& LrcsTemp) {
  if (LrcsTemp) CierraRecordset(*LrcsTemp);
}

void DB_Dll::QConsulta(const std::string&, const std::string&, const std::string&, const std::string&,
                       const std::string&, const std::string&) {}

void DB_Dll::QGridConsulta(const std::string&, const std::string&, const std::string&, const std::string&,
                           const std::string&) {}

namespace {

// The marker and synonym step of the statement runner. Keywords count as whole words outside
// literals, so columns such as CREATED_AT or DELETED do not decide it.
std::string MarkerStep(const DB_Dll& db, const std::string& sql) {
  // DROP, CREATE and DELETE count only as whole words outside literals. The @Admin_ marker is
  // looked for in CodeMask of the text. Only a statement with both DROP and CREATE, no DELETE and
  // no marker goes through SS_TSinonimos; every other statement only has "@Admin_" removed outside
  // literals, so "SELECT @Admin_x" becomes "SELECT x".
  bool drop = ContainsWordOutsideLiterals(sql, "DROP");
  bool create = ContainsWordOutsideLiterals(sql, "CREATE");
  bool marker = vb::ascii::Contains(CodeMask(sql), "@Admin_");
  if (!(drop && create)) return ReplaceOutsideLiterals(sql, "@Admin_", "");
  if (ContainsWordOutsideLiterals(sql, "DELETE")) return ReplaceOutsideLiterals(sql, "@Admin_", "");
  if (marker) return ReplaceOutsideLiterals(sql, "@Admin_", "");
  return db.SS_TSinonimos(sql);
}

// Lets the Oracle script runner use this connection: its transactions, each statement through the
// beforeExecute hook, and existence probes.
class ConnectionTarget final : public db::ScriptTarget {
 public:
  ConnectionTarget(DB_Dll& db, ado::Connection& cn) : db_(db), cn_(cn) {}
  void BeginTrans() override { cn_.BeginTrans(); }
  void CommitTrans() override { cn_.CommitTrans(); }
  void RollbackTrans() override { cn_.RollbackTrans(); }
  void Execute(const std::string& sql, long& affected) override {
    if (dbHooks().beforeExecute) dbHooks().beforeExecute(db_, sql);
    cn_.Execute(sql, &affected, {}, ado::EngineText());
  }
  // True when the probe query returns at least one row.
  bool Exists(const std::string& select) override {
    ado::Recordset rs;
    rs.Open(select, cn_, ado::adOpenForwardOnly, ado::adLockReadOnly, ado::EngineText());
    bool found = !rs.Eof();
    rs.Close();
    return found;
  }

 private:
  DB_Dll& db_;
  ado::Connection& cn_;
};

}  // namespace

std::unique_ptr<ado::Recordset> DB_Dll::EjecutaScriptOracle(std::string& script, long& affected) {
  ConnectionTarget target(*this, gCnn);
  int statements = db::RunOracleScript(script, affected, target,
                                       [this](const std::string& s) { return ORACLE_Dicc(s); });
  std::unique_ptr<ado::Recordset> rs;
  // When the runner took no statement and the script is not blank, the script runs as one
  // translated statement and its rows are returned. The script is cleared afterwards.
  if (statements == 0 && !vb::Trim(script).empty()) {
    // A lone SELECT or EXEC runs as it is, and its rows come back.
    std::string x = ORACLE_Dicc(vb::Trim(script));
    if (dbHooks().beforeExecute) dbHooks().beforeExecute(*this, x);
    rs = gCnn.Execute(x, &affected, {}, ado::EngineText());
    script.clear();
  }
  // A lone provider error numbered 265929 is cleared, so callers that check errors() do not see it
  // as a failure.
  if (gCnn.errors().Count() == 1 && gCnn.errors().Item(0).Number == 265929) gCnn.errors().Clear();
  return rs;
}

void DB_Dll::EjecutaConsultaImpl(std::string& SentenciaSQL, long& RecordsAffected,
                                 std::unique_ptr<ado::Recordset>* Lrcs, bool reportar) {
  // Clears the count and the provider errors, so after the call errors() holds only what this
  // statement produced.
  RecordsAffected = 0;
  gCnn.errors().Clear();
  try {
    // The statement is rewritten in place; the overloads that take a reference give the rewritten
    // text back.
    SentenciaSQL = MarkerStep(*this, SentenciaSQL);
    std::unique_ptr<ado::Recordset> rs;
    // Oracle text goes through the script runner, which splits and translates it. Other engines
    // get the text as it stands.
    if (EsOracle()) {
      std::string script = SentenciaSQL;
      rs = EjecutaScriptOracle(script, RecordsAffected);
    } else {
      if (dbHooks().beforeExecute) dbHooks().beforeExecute(*this, SentenciaSQL);
      rs = gCnn.Execute(SentenciaSQL, &RecordsAffected);
    }
    // The recordset is handed over only when the caller asked for one; otherwise it is released
    // here.
    if (Lrcs) *Lrcs = std::move(rs);
  } catch (...) {
    vb::VbError e = vb::AsVbError(std::current_exception());
    // A failure the provider did not record is recorded here, so callers never see success.
    if (gCnn.errors().Count() == 0) {
      ado::Error item;
      item.Number = e.number();
      item.Description = SinSecretos(e.description());
      item.Source = e.source();
      gCnn.errors().Add(item);
    }
    // Only the reporting variant shows a box. It shows none for the listed error numbers or for
    // statements containing "TRANS"; for those, the errors are left in errors() for the caller.
    if (reportar) {
      long n = e.number();
      if (n != kEFail && n != ado::adErrIntegrity && n != ado::adErrNoSuchTable && n != ado::adErrSyntax &&
          !vb::ascii::Contains(SentenciaSQL, "TRANS"))
        ui::dialogs().MsgBox(SinSecretos(e.description()), ui::vbOKOnly + ui::vbCritical, "Aviso al operador!!!");
    }
  }
}

// Never shows a box; the caller checks gCnn.errors() and receives the rewritten statement.
void DB_Dll::EjecutaConsultaSQL(std::string& SentenciaSQL, long& RecordsAffected,
                                std::unique_ptr<ado::Recordset>* Lrcs) {
  EjecutaConsultaImpl(SentenciaSQL, RecordsAffected, Lrcs, false);
}

// Works on a copy, so the caller's text is not changed.
void DB_Dll::EjecutaConsultaSQL(const std::string& SentenciaSQL, long& RecordsAffected,
                                std::unique_ptr<ado::Recordset>* Lrcs) {
  std::string s = SentenciaSQL;
  EjecutaConsultaImpl(s, RecordsAffected, Lrcs, false);
}

// Runs a statement when neither the count nor the rows are needed.
void DB_Dll::EjecutaConsultaSQL(const std::string& SentenciaSQL) {
  std::string s = SentenciaSQL;
  long n = 0;
  EjecutaConsultaImpl(s, n, nullptr, false);
}

// Same as EjecutaConsultaSQL, but shows a box for errors other than the ones excluded in
// EjecutaConsultaImpl.
void DB_Dll::EjecutaConsultaRSQL(std::string& SentenciaSQL, long& RecordsAffected,
                                 std::unique_ptr<ado::Recordset>* Lrcs) {
  EjecutaConsultaImpl(SentenciaSQL, RecordsAffected, Lrcs, true);
}

void DB_Dll::AbrirRecordset(const std::string& SentenciaSQL, ado::Recordset& Lrcs, ado::Connection* Conexionactiva,
                            int CursorType, int LockType, int Options, bool ConvOracle) {
  std::string s = SentenciaSQL;
  AbrirRecordset(s, Lrcs, Conexionactiva, CursorType, LockType, Options, ConvOracle);
}

// Closes the recordset, resolves synonyms in SentenciaSQL in place, translates the text for Oracle
// when asked, then opens the recordset.
void DB_Dll::AbrirRecordset(std::string& SentenciaSQL, ado::Recordset& Lrcs, ado::Connection* Conexionactiva,
                            int CursorType, int LockType, int Options, bool ConvOracle) {
  const int maxAutoReopens = 1;
  int autoReopens = 0;
  std::string text;
  bool propio = false;  // the text is Oracle's own: translated here, or the caller's as written
  // The connection passed in is used when given; otherwise this instance's own. Reconnection
  // always acts on the own connection.
  ado::Connection* cn = Conexionactiva ? Conexionactiva : &gCnn;

  // After a successful reconnection the open runs again while the automatic re-executions last;
  // then the error goes to the dialog.
  auto tras_reconexion = [&](const vb::VbError& e) -> int {
    if (autoReopens < maxAutoReopens) {
      ++autoReopens;
      return vb::vbRetry;
    }
    return TratamientoErrores(e, std::nullopt, std::string("AbrirRecordset"));
  };

  vb::RunSteps(
      {
          [&] { CierraRecordset(Lrcs); },
          [&] { SentenciaSQL = SS_TSinonimos(SentenciaSQL); },
          [&] {
            // The text counts as the engine's own when it was translated here, or when ConvOracle
            // is false. Only an untranslated text with ConvOracle set on a non-Oracle server gets
            // Options unchanged.
            const bool traducir = ConvOracle && EsOracle();
            text = traducir ? ORACLE_Dicc(SentenciaSQL) : SentenciaSQL;
            propio = traducir || !ConvOracle;
          },
          [&] {
            if (dbHooks().beforeOpen) dbHooks().beforeOpen(*this, text);
            Lrcs.Open(text, *cn, CursorType, LockType, propio ? ado::EngineText(Options) : Options);
          },
      },
      [&](const vb::VbError& e) -> int {
        long n = e.number();
        // A failed connection with provider errors recorded leads to a reconnection. The first
        // attempt is silent. After that the operator is asked each time; No calls the terminate
        // hook, or ends the process with exit code 0.
        if ((n == kEFail || n == ado::adErrInvalidConnection) && cn->errors().Count() > 0) {
          ReintentaConectar();
          if (gOpenFlag) return tras_reconexion(e);
          while (true) {
            ReintentaConectar();
            if (gOpenFlag) return tras_reconexion(e);
            DB_Dll& main = ConexionDB();
            std::string msg = std::string(CRLF) + CRLF + CRLF + "Se perdio la conexion con la base de datos " +
                              main.gDBName + CRLF + " Servidor " + main.gServidor + CRLF + CRLF +
                              "Elija SI para reintentar conectarse" + CRLF + "Elija NO para cerrar la aplicacion" +
                              CRLF + CRLF + CRLF;
            int ans = ui::dialogs().MsgBox(msg, ui::vbYesNo + ui::vbCritical, "AVISO AL OPERADOR");
            if (ans != vb::vbYes) {
              if (dbHooks().terminate) dbHooks().terminate(0);
              else std::exit(0);
              // Reached only when the terminate hook returns.
              return 0;  // a terminator that returns (tests): leave
            }
          }
        }
        // Any other error goes to the error dialog with "AbrirRecordset".
        return TratamientoErrores(e, std::nullopt, std::string("AbrirRecordset"));
      });
}

// ---------------------------------------------------------------------------------------------
// Error dialog and log

vb::Variant DB_Dll::ArchivoErrores() const { return gLogErr; }

// Stores the variant's text as the log path.
void DB_Dll::ArchivoErrores(const vb::Variant& vNewValue) { gLogErr = vNewValue.text(); }

// A path set by the caller is normalized and used; otherwise the log is KZERR.LOG in the program
// folder.
std::string DB_Dll::RutaLogErrores() const {
  if (!gLogErr.empty()) return sys::NormalizePath(gLogErr);
  return sys::JoinPath(sys::ProgramFolder(), "KZERR.LOG");
}

// Masks both this instance's password and the main connection's, each only when it has at least 3
// characters, so "abc" becomes "****". vb::HideSecrets then runs on the result.
std::string DB_Dll::SinSecretos(const std::string& text) const {
  std::string s = text;
  const std::string* secrets[] = {&gUserPassWord, &ConexionDB().gUserPassWord};
  for (const std::string* secret : secrets) {
    if (secret->size() >= 3) s = vb::ReplaceBytes(s, *secret, "****");
  }
  return vb::HideSecrets(s);
}

// Writes one line: "<short date> <time> Rutina: <r> Mensaje <m> Respondió : <answer>", in the
// regional formats, with the secrets hidden and line breaks flattened.
void DB_Dll::EscribirLineaLog(const std::string& rutina, const std::string& mensaje, const std::string& palabra) {
  const sys::Regional& r = sys::Regional::current();
  vb::Date now = vb::Date::now();
  std::string line = FormatPattern(now, r.shortDate) + " " + FormatPattern(now, r.timeFormat) + " Rutina: " +
                     vb::Trim(rutina) + " Mensaje " + vb::Trim(mensaje) + " Respondió : " + palabra;
  line = OneLine(SinSecretos(line));
  // Falls back to KZERR.LOG in the temp folder, and only when no log path was set; a failure there
  // is ignored.
  if (sys::AppendLogLine(RutaLogErrores(), line)) return;
  // The program folder is often read-only here (or holds a file that is not ours): the
  // per-user folder keeps the line.
  if (gLogErr.empty()) {
    try {
      sys::AppendLogLine(sys::JoinPath(sys::TempFolder(), "KZERR.LOG"), line);
    } catch (...) {
    }
  }
}

// Error number 0 shows nothing and returns 0. Otherwise the box uses Botones, or 18 when it is not
// given, and the answer is returned and logged as a word.
int DB_Dll::TratamientoErrores(const vb::VbError& CodErr, std::optional<int> Botones,
                               std::optional<std::string> Rutina) {
  if (CodErr.number() == 0) return 0;
  int answer = 0;
  try {
    std::string mensaje = "Ha ocurrido el Siguiente Error (" + std::to_string(CodErr.number()) + ") " +
                          vb::Trim(SinSecretos(CodErr.description()));
    // The context line, when set, goes above the error text.
    if (!gContextoError.empty()) mensaje = gContextoError + CRLF + mensaje;
    std::string rutina = Rutina ? " - " + *Rutina : "";
    std::string titulo = CodErr.source() + rutina + " Aviso al operador!!! - 5 ";
    answer = ui::dialogs().MsgBox(mensaje, Botones.value_or(18), titulo);
    std::string palabra;
    switch (answer) {
      case 4: palabra = "Reintentar"; break;
      case 5: palabra = "Ignorar"; break;
      case 3: palabra = "Abortar"; break;
      case 2: palabra = "Cancelar"; break;
      case 6: palabra = "Sí"; break;
      case 7: palabra = "No"; break;
      default: break;
    }
    // The routine is logged with its " - " prefix as it appears in the title.
    EscribirLineaLog(rutina, mensaje, palabra);
  } catch (...) {
    // The box or its log line failed: the answer stays 0, the failure gets a line if it can.
    try {
      EscribirLineaLog("TratamientoErrores", vb::AsVbError(std::current_exception()).description(), "");
    } catch (...) {
    }
  }
  // Returns 0 when the box or the log line threw.
  return answer;
}
