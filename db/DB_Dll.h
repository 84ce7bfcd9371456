// The database class of the program: one connection and the parameters it was opened with,
// the statement and recordset runners, the restricted-table synonyms, the Oracle translation,
// lookups and next codes, SQL literals, schema checks and the database error dialog.
//
// Public variables first (callers set them before opening and read them afterwards), then the
// public operations in their fixed order. Errors of statements never reach the caller: callers
// read gCnn.errors() right after the call.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/LiteralesSql.h"
#include "outside/data/Ado.h"
#include "outside/helpers/DialogoArchivos.h"
#include "outside/runtime/Variant.h"
#include "outside/runtime/VbError.h"

class DB_Dll;

// What the connection dialog is filled with and hands back.
struct ConnectionRequest {
  std::string Servidor;
  std::string DBName;
  std::string Usuario;
  std::string PassWord;
  std::string Puerto;      // "" when not given
  int Plataforma = 0;      // 0 SQL Server, 1 Oracle
};

// Hooks through which the class reaches what lies above it (session, windows, process end).
struct DbHooks {
  // The connection dialog. Returns true when accepted. The program's start registers its form
  // here (RegistrarDialogoConexion); without one the request counts as cancelled.
  std::function<bool(ConnectionRequest&)> connectionDialog;
  // Setting SS_CONFIDENCIALIDAD of the session; false when not installed.
  std::function<bool()> confidencialidad;
  // VB End: ends the program at once. Default: std::exit(code). Tests install their own.
  std::function<void(int)> terminate;
  // The program's executable name (App.EXEName), shown in the connection-error box.
  std::string exeName = "velomar";
  // Test seams: called right before gCnn is opened / a recordset is opened / a statement is
  // executed; may throw a VbError (and add provider errors to the connection) to simulate
  // failures of the server.
  std::function<void(DB_Dll&)> beforeConnect;
  std::function<void(DB_Dll&, const std::string& sql)> beforeOpen;
  std::function<void(DB_Dll&, const std::string& sql)> beforeExecute;
};
DbHooks& dbHooks();

// The session's main instance (ConexionDB). The session installs its own; until then a
// process-wide instance created on first use.
DB_Dll& ConexionDB();
void SetConexionDB(std::shared_ptr<DB_Dll> main);  // nullptr: back to the default instance
std::shared_ptr<DB_Dll> ConexionDBShared();
// The end of a session: drops the main instance (installed or default), the confidentiality
// setting and the program's name. Test seams, the terminator and the dialog stay.
void OlvidarSesionDB();

class DB_Dll {
 public:
  DB_Dll();
  ~DB_Dll();
  DB_Dll(const DB_Dll&) = delete;
  DB_Dll& operator=(const DB_Dll&) = delete;

  // ---- Public variables, in declaration order ----
  helpers::DialogoArchivos CmdDlg;  // file chooser of OpenLocalADODB
  bool gOpenFlag = false;          // True after a successful open
  vb::Variant gIgnoraPassWord;     // read as Boolean by OpenLocalADODB
  ado::Connection gCnn;            // the instance's connection
  std::unique_ptr<ado::Recordset> glrcs;  // unused
  vb::Variant gCursorLocation;     // unused
  std::string gProveedor;          // "" is taken as "SQLOLEDB"
  std::string gDsn;                // unused
  std::string gServidor;           // "#" anywhere marks Oracle in the built string
  std::string gDBName;             // database, Oracle data source, or database file
  std::string gUsuario;
  bool gEsAdmin = false;
  std::string gUserPassWord;
  std::string gConnString;         // the connection string in use (holds the password: never log it)
  std::string gExtended;           // appended to the SQL Server and file connection strings
  std::string gLogErr;             // error log path; "" = KZERR.LOG in the program folder
  bool ParametrosSQL = false;      // unused
  long gKZTimeOut = 0;             // unused
  // Added: the port typed in the connection dialog ("" = the server's default).
  std::string gPuerto;
  // Added: a caller's own Spanish line for what failed (a lookup's query), put in front of an
  // error shown while it is set: the engine's words alone tell the operator nothing.
  std::string gContextoError;

  // ---- Public operations, in their fixed order ----
  // 1, 2
  vb::Variant BuscaMaximo(const std::string& QueTabla, const std::string& QueCampo,
                          std::optional<int> Tipo = std::nullopt,
                          std::optional<std::string> Condicion = std::nullopt);
  // Same, the caller's Condicion receiving the extended condition of the article rule.
  vb::Variant BuscaMaximo(const std::string& QueTabla, const std::string& QueCampo, int Tipo,
                          std::string& Condicion);
  vb::Variant BuscaMinimo(const std::string& QueTabla, const std::string& QueCampo,
                          std::optional<int> Tipo = std::nullopt,
                          std::optional<std::string> Condicion = std::nullopt);
  // 3, 4, 5
  void OpenServerADODB(bool PideParametrosSQL, long lCursor, const std::string& ConnString,
                       bool ValidaAdmin, bool MuestraError);
  void ReintentaConectar();
  void OpenLocalADODB(const std::string& ConnString, const std::string& CadenaID,
                      const std::string& CadenaPWD);
  // 6, 7, 8
  bool ExisteEnTablaST(const std::string& Tabla, const std::string& ValorBuscado,
                       const std::string& Campo, ado::Recordset* Lrcs = nullptr,
                       std::optional<int> Tipodato = std::nullopt,
                       const std::string& Condicion = "", bool SoloLectura = true);
  bool ExisteEnTabla(const std::string& Tabla, const std::string& ValorBuscado,
                     const std::string& Campo, ado::Recordset* Lrcs = nullptr,
                     std::optional<int> Tipodato = std::nullopt,
                     const std::string& Condicion = "", bool SoloLectura = true);
  vb::Variant DatosTabla(const std::string& Tabla, const std::string& ValorBuscado,
                         const std::string& CampoDevuelto, const std::string& Campo,
                         std::optional<int> Tipodato, const std::string& Condicion,
                         bool UsaTrim, bool IgnoraError);
  // 9 .. 14: ADO type-code predicates
  bool adodate(const vb::Variant& Qtype) const;
  std::string ADOComilla(const vb::Variant& Qtype) const;
  bool ADOText(const vb::Variant& Qtype) const;
  bool ADONumeric(const vb::Variant& Qtype) const;
  bool ADOCurrency(const vb::Variant& Qtype) const;
  bool ADOBoolean(const vb::Variant& Qtype) const;
  // 15, 16, 17
  void CierraRecordset(ado::Recordset& LrcsTemp);
  void CierraRecordset(std::unique_ptr<ado::Recordset>& LrcsTemp);  // null: nothing to close
  void QConsulta(const std::string& TB = "", const std::string& Rsp = "", const std::string& Cl1 = "",
                 const std::string& Cl2 = "", const std::string& CmpDisplay = "",
                 const std::string& SQLWHERE = "");
  void QGridConsulta(const std::string& Sentencia = "", const std::string& CampoDevuelto1 = "",
                     const std::string& gCnnString = "", const std::string& CampoDevuelto2 = "",
                     const std::string& CampoDevuelto3 = "");
  // 18 .. 23: name helpers (VB error 5 on the invalid inputs)
  std::string stSTF(std::string& rsName, bool rnPart) const;
  std::string AddBrackets(const std::string& rObjName) const;
  std::string StripConnect(const std::string& rsTblName) const;
  std::string StripBrackets(const std::string& rsObjName) const;
  std::string StripOwner(std::string& rsTblName) const;
  std::string StripFileName(const std::string& rsFileName) const;
  // 24, 25, 26, 27
  // Runs a statement or script. Never raises: read gCnn.errors() afterwards. The text may be
  // rewritten in place (marker removed, synonyms). Lrcs, when given, receives the recordset.
  void EjecutaConsultaSQL(std::string& SentenciaSQL, long& RecordsAffected,
                          std::unique_ptr<ado::Recordset>* Lrcs = nullptr);
  void EjecutaConsultaSQL(const std::string& SentenciaSQL, long& RecordsAffected,
                          std::unique_ptr<ado::Recordset>* Lrcs = nullptr);
  void EjecutaConsultaSQL(const std::string& SentenciaSQL);  // count not wanted
  void EjecutaConsultaRSQL(std::string& SentenciaSQL, long& RecordsAffected,
                           std::unique_ptr<ado::Recordset>* Lrcs = nullptr);
  // Opens Lrcs (closing it first). The text is left rewritten by the synonym step.
  void AbrirRecordset(std::string& SentenciaSQL, ado::Recordset& Lrcs,
                      ado::Connection* Conexionactiva = nullptr, int CursorType = 0,
                      int LockType = 1, int Options = -1, bool ConvOracle = true);
  void AbrirRecordset(const std::string& SentenciaSQL, ado::Recordset& Lrcs,
                      ado::Connection* Conexionactiva = nullptr, int CursorType = 0,
                      int LockType = 1, int Options = -1, bool ConvOracle = true);
  std::string ORACLE_Dicc(const std::string& Valor) const;
  // 28
  vb::Variant BuscaUltimoCodigo(const std::string& QueTabla, const std::string& QueCampo,
                                const vb::Variant& Tipo, const std::string& Condicion);
  // 29, 30, 31
  std::string pJETOLEDB40() const { return "Microsoft.Jet.OLEDB.4.0"; }
  std::string pJETOLEDB35() const { return "Microsoft.Jet.OLEDB.3.51"; }
  std::string pSQLOLEDB() const { return "SQLOLEDB"; }
  // 32: SQL literal of a value: Tipo "@" number, "'" quoted text (apostrophes doubled), else as is.
  vb::Variant SQLValue(const vb::Variant& Valor, const std::string& Tipo) const;
  // 33 .. 36
  void AddField(const std::string& tabla, const std::string& campo, const std::string& tipo,
                bool permiteNulos, std::optional<vb::Variant> valorDefault = std::nullopt);
  bool ExisteTablaDB(const std::string& tabla);
  bool ExisteCampoDB(const std::string& tabla, const std::string& campo);
  bool VerCampoDB(const std::string& tabla, const std::string& campo, bool agregar,
                  const std::string& tipo, bool permiteNulos,
                  std::optional<vb::Variant> valorDefault = std::nullopt);
  // 37
  std::string SS_TSinonimos(const std::string& sql) const;
  // 38: property over gLogErr
  vb::Variant ArchivoErrores() const;
  void ArchivoErrores(const vb::Variant& vNewValue);
  // 39: shows the error (default style 18) and appends a line to the error log.
  int TratamientoErrores(const vb::VbError& CodErr, std::optional<int> Botones = std::nullopt,
                         std::optional<std::string> Rutina = std::nullopt);

  // ---- Added helpers ----
  // The connection string OpenServerADODB builds from the variables.
  std::string BuildConnString() const;
  // A connection string with its password values replaced by "****", for messages.
  static std::string Redacted(const std::string& connString);
  // True when this instance talks to Oracle (decided by the provider, never by the text).
  bool EsOracle() const;
  // The error log path TratamientoErrores writes to.
  std::string RutaLogErrores() const;

 private:
  std::string DescartaSentenciaCondicional(std::string& Sentencia);
  // Returns the rows of a lone SELECT or EXEC (null otherwise).
  std::unique_ptr<ado::Recordset> EjecutaScriptOracle(std::string& script, long& affected);
  bool ExisteEnTablaImpl(bool st, const std::string& Tabla, const std::string& ValorBuscado,
                         const std::string& Campo, ado::Recordset* Lrcs, std::optional<int> Tipodato,
                         const std::string& Condicion, bool SoloLectura);
  void EjecutaConsultaImpl(std::string& SentenciaSQL, long& RecordsAffected,
                           std::unique_ptr<ado::Recordset>* Lrcs, bool reportar);
  bool PedirParametros();
  // Right before each open: the password joins the secrets every message hides.
  void AntesDeConectar();
  vb::Variant BuscaMaximoImpl(const std::string& QueTabla, const std::string& QueCampo,
                              std::optional<int> Tipo, std::optional<std::string>& Condicion);
  // The text with this instance's and the main instance's passwords and any Pwd= value hidden.
  std::string SinSecretos(const std::string& text) const;
  void EscribirLineaLog(const std::string& rutina, const std::string& mensaje, const std::string& palabra);
};

namespace db {

// Text rules, exposed for the tests and for other layers.
// The script runner's statements (Oracle): split outside quoted literals at the keywords.
struct ScriptTarget {
  virtual ~ScriptTarget() = default;
  virtual void BeginTrans() = 0;
  virtual void CommitTrans() = 0;
  virtual void RollbackTrans() = 0;
  virtual void Execute(const std::string& sql, long& affected) = 0;
  // The guard of "IF [NOT] EXISTS (select) statement": does the select return a row?
  virtual bool Exists(const std::string& select) = 0;
};
// Runs an Oracle script on `target`: normalises, splits outside literals, translates each
// statement with `translate`, honours IF [NOT] EXISTS guards. `affected` is reset and then
// added to. Returns how many statements the script held (0: no keyword in it).
int RunOracleScript(std::string& script, long& affected, ScriptTarget& target,
                     const std::function<std::string(const std::string&)>& translate);
// The Oracle translation itself (the connection test left out).
std::string TranslateToOracle(const std::string& sql);
// Oracle refused a serializable transaction because another user committed rows it had read
// (ORA-08177, "can't serialize access"): nothing of it was committed.
bool EsFalloDeSerializacion(const vb::VbError& e, const ado::Errors& errores);
// Runs `transaccion` (one transaction, committed at its end or rolled back when it throws) and,
// while Oracle refuses it with ORA-08177, runs it again, `intentos` times in all; then raises
// a Spanish message. Any other failure goes to the caller at once.
void ReintentarSiNoSerializa(DB_Dll& db, const std::function<void()>& transaccion, int intentos = 3);
// The Oracle server's major version (18 for 18c); 0 when the connection is no Oracle one or the
// server does not tell.
int VersionOracle(DB_Dll& db);
// Marking what a transmission sends keeps the exported keys in a private temporary table,
// which Oracle has from 18c on. Returns false, with `mensaje` set to one Spanish line and that
// line shown, when the server is an older Oracle; true otherwise.
bool OracleAdmiteMarcado(DB_Dll& db, std::string& mensaje);
// The restricted-table rewrite itself.
std::string SynonymRewrite(const std::string& sql, bool esAdmin, bool confidencialidad);
// A value of an ADO-style connection string, brace-quoted when it would otherwise change the
// string (a ";" in a password must add no attribute).
std::string ConnValue(const std::string& value);
// A number as SQL text: the shortest digits that read back as the same double, "." as decimal
// point, no thousands separators, an exponent ("1e+48", "1.5e-16") only beyond ordinary
// magnitudes. Infinities and NaN are VB's overflow (error 6): no engine stores them.
std::string SqlNumber(double v);
// An amount as SQL text, every one of its four decimals exact (no Double on the way).
std::string SqlCurrency(vb::Currency c);
// A date as SQL text, always "YYYY-MM-DDTHH:MM:SS" (no quotes): SQL Server reads only this form
// the same for datetime columns under every language; a date alone ("YYYY-MM-DD") it does not.
std::string SqlDate(const vb::Date& d);

}  // namespace db
