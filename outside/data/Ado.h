// Data-access objects with ADO's shape: Connection, Recordset, Field, Errors.
// Two providers behind them: SQLite (embedded, default) and ODBC (SQL Server, Oracle).
// The program writes SQL Server SQL; the SQLite provider translates it at execution time.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "outside/runtime/Variant.h"
#include "outside/runtime/VbError.h"

namespace ado {

enum CursorTypeEnum : int { adOpenUnspecified = -1, adOpenForwardOnly = 0, adOpenKeyset = 1,
                            adOpenDynamic = 2, adOpenStatic = 3 };
enum LockTypeEnum : int { adLockUnspecified = -1, adLockReadOnly = 1, adLockPessimistic = 2,
                          adLockOptimistic = 3, adLockBatchOptimistic = 4 };
enum CursorLocationEnum : int { adUseServer = 2, adUseClient = 3 };
enum ObjectStateEnum : int { adStateClosed = 0, adStateOpen = 1 };
enum EditModeEnum : int { adEditNone = 0, adEditInProgress = 1, adEditAdd = 2 };
enum IsolationLevelEnum : int { adXactReadUncommitted = 256, adXactReadCommitted = 4096, adXactSerializable = 1048576 };
enum SchemaEnum : int { adSchemaColumns = 4, adSchemaTables = 20 };
enum DataTypeEnum : int {
  adEmpty = 0, adSmallInt = 2, adInteger = 3, adSingle = 4, adDouble = 5, adCurrency = 6,
  adDate = 7, adBoolean = 11, adVariant = 12, adDecimal = 14, adTinyInt = 16,
  adUnsignedTinyInt = 17, adBigInt = 20, adBinary = 128, adChar = 129, adWChar = 130,
  adNumeric = 131, adDBDate = 133, adDBTime = 134, adDBTimeStamp = 135, adVarChar = 200,
  adLongVarChar = 201, adVarWChar = 202, adLongVarWChar = 203, adVarBinary = 204,
  adLongVarBinary = 205
};

// A type whose values are texts, of any length or width.
inline bool EsTipoTexto(int tipo) {
  switch (tipo) {
    case adChar: case adVarChar: case adLongVarChar: case adWChar: case adVarWChar: case adLongVarWChar:
      return true;
    default:
      return false;
  }
}

// ADO error numbers the program tests.
enum AdoErrorNumber : long {
  adErrOperationNotAllowed = 3219, adErrObjectClosed = 3704, adErrObjectOpen = 3705,
  adErrInvalidConnection = 3709, adErrNoBaseTable = 3251,
  adErrProviderFailed = -2147467259,   // E_FAIL, lost connection among others
  adErrSyntax = -2147217900,
  adErrNoSuchTable = -2147217865,
  adErrIntegrity = -2147217873,
  adErrTimeout = -2147217871,
  adErrRowNotFound = -2147217864
};

// SQL Server native numbers, reported on every engine.
enum NativeError : long { nativeDuplicateKey = 2627, nativeReference = 547, nativeNotNull = 515,
                          nativeTruncation = 8152, nativeTruncation2019 = 2628 };

// Odbc: any other ODBC driver named in the string (MSDASQL); its SQL runs as written.
enum class Provider { None, SqlServer, Oracle, Sqlite, Odbc };
// Significant digits an engine keeps of a number that is not whole: the embedded engine stores
// such a number as a double (15 digits, and refuses a statement that needs more); 0 for the
// servers, which keep every digit of a currency value.
int ExactDigits(Provider p);

// Ours, not ADO's: an option of Execute and Recordset::Open saying that the text is already
// written in the engine's own dialect, so an Oracle connection sends it as it is.
constexpr int adCmdEngineText = 0x10000;
// `options` (-1 or ADO's bits) with adCmdEngineText added.
inline int EngineText(int options = -1) { return (options == -1 ? 0 : options) | adCmdEngineText; }

// What a statement holding a NUL character is refused with, whole and before any of it runs:
// an engine reads a statement only up to its first NUL and would run what comes before it.
inline constexpr char kSentenciaConNulo[] =
    "La sentencia contiene un carácter nulo (código 0), que la base de datos no admite: no se ejecutó";
// The same for a text value given as a parameter, where the engine's driver cannot be trusted
// to keep it whole (ODBC drivers that read C strings cut it).
inline constexpr char kValorConNulo[] =
    "Un valor contiene un carácter nulo (código 0), que la base de datos no admite: no se ejecutó";
inline bool HoldsNul(std::string_view sql) { return sql.find('\0') != std::string_view::npos; }

// Both of SQL Server's truncation numbers (8152, and 2628 from SQL Server 2019 on).
inline bool IsTruncationNative(long native) {
  return native == nativeTruncation || native == nativeTruncation2019;
}

struct Error {
  long Number = 0;
  std::string Description;
  std::string Source;
  std::string SQLState;
  long NativeError = 0;
};

class Errors {
 public:
  long Count() const { return static_cast<long>(items_.size()); }
  const Error& Item(long index) const;  // 0-based, as ADO; error 9 outside
  void Clear() { items_.clear(); }
  void Add(Error e) { items_.push_back(std::move(e)); }
  const std::vector<Error>& items() const { return items_; }

 private:
  std::vector<Error> items_;
};

class Recordset;
// A value exactly as the embedded engine holds it: its class and its integer, real or bytes
// (text or binary). The bytes live until the engine moves on.
struct ValorCrudo {
  enum class Clase { Nulo, Entero, Real, Texto, Binario } clase = Clase::Nulo;
  int64_t entero = 0;
  double real = 0;
  std::string_view bytes;
};
class Connection;
namespace detail { class Driver; class Cursor; }

class Field {
 public:
  std::string Name;
  int Type = adEmpty;          // ADO type number
  long DefinedSize = 0;        // characters for text, bytes otherwise
  int Precision = 0;
  int NumericScale = 0;
  bool Nullable = true;
  // The current row's value (3021 at BOF/EOF, as ADO), or the value being edited.
  const vb::Variant& Value() const;
  // Starts an edit of the current row when none is pending; 3251 on a read-only recordset;
  // 3421 when the column cannot hold v.
  void SetValue(const vb::Variant& v);
  const vb::Variant& OriginalValue() const { return dirty_ ? original_ : Value(); }

 private:
  friend class Recordset;
  vb::Variant value_;
  vb::Variant original_;
  bool dirty_ = false;
  Recordset* owner_ = nullptr;
  long index_ = 0;
  std::string baseColumn_;  // empty: an expression, not writable
};

// ADO-style connection strings parsed and mapped to a provider.
struct ConnectionTarget {
  Provider provider = Provider::None;
  std::string odbcString;  // ODBC: the driver string (values brace-quoted)
  std::string sqlitePath;  // SQLite: the database file (or ":memory:")
  std::string server, database, user;  // as read, for messages (never the password)
};
// The ODBC driver that reaches SQL Server, by its name in unixODBC's odbcinst.ini: FreeTDS
// unless the program names another (a blank name is FreeTDS). Strings parsed afterwards use it.
inline constexpr const char* kFreeTdsDriver = "FreeTDS";
void SetSqlServerOdbcDriver(const std::string& name);
std::string SqlServerOdbcDriver();
// Raises VbError 3709 with a Spanish description when the string names no known provider.
ConnectionTarget ParseConnectionString(const std::string& adoString, const std::string& user = "",
                                       const std::string& password = "");
// A value for an ADO-style connection string, brace-quoted when the reader would otherwise
// change it (";", braces, quotes, white space it trims at the ends); read back, it is `value`.
std::string QuoteConnectionValue(const std::string& value);
// The string without its password keys, as ADO shows ConnectionString once open.
std::string StripPassword(const std::string& adoString);

// Test seam: makes the engine of every connection opened from now on (nullptr from it, or no
// factory: the real one). Lets a test stand in for a server it cannot reach.
using DriverFactory = std::function<std::shared_ptr<detail::Driver>(Provider)>;
void SetDriverFactory(DriverFactory factory);

class Connection {
 public:
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Properties (set before Open where ADO requires it).
  std::string ConnectionString;
  int CommandTimeout = 30;
  int ConnectionTimeout = 15;
  int CursorLocation = adUseServer;
  int IsolationLevel = adXactReadCommitted;
  std::string DefaultDatabase;  // set on an open SQL Server connection: its next statement runs there
  // The program writes SQL Server's dialect: on an Oracle connection Execute and Recordset::Open
  // pass every text through this translation (the database layer installs it), unless the
  // text is marked adCmdEngineText. Empty: texts go as written.
  std::function<std::string(const std::string&)> OracleDialect;

  // 3705 when already open. A SQLite file that does not exist is an error, never created.
  void Open(const std::string& connectionString = "", const std::string& user = "",
            const std::string& password = "");
  void Close();  // 3704 when closed
  int State() const;
  Provider provider() const;

  // Runs a statement or batch; every result is read. Errors() is cleared first. On failure the
  // errors are in Errors() and a VbError with the first error's number is raised.
  // Returns the recordset of the first result that has columns (or a closed one).
  std::unique_ptr<Recordset> Execute(const std::string& sql, long* recordsAffected = nullptr,
                                     const std::vector<vb::Variant>& params = {}, int options = -1);
  long BeginTrans();
  void CommitTrans();
  void RollbackTrans();
  int TransactionLevel() const;
  // Whether a statement (a script's BEGIN TRANSACTION) left a transaction open outside
  // BeginTrans; false when the engine cannot tell.
  bool StatementTransactionOpen();
  Errors& errors();
  // adSchemaTables (TABLE_NAME, TABLE_TYPE "TABLE"/"VIEW"), adSchemaColumns (TABLE_NAME,
  // COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, ...). criteria as ADO's restrictions array.
  std::unique_ptr<Recordset> OpenSchema(int schema, const std::vector<vb::Variant>& criteria = {});
  // Id of the row this connection inserted last (IDENTITY / rowid).
  int64_t LastInsertId();
  // Whether anything on this connection ended on its time-out (a lock another process held past
  // CommandTimeout) since it was opened.
  bool TimedOut() const { return timedOut_; }
  // How many statements on this connection ended on their time-out, ever (a run compares it
  // with what it was when the run began).
  long TimeOuts() const { return timeOuts_; }

  // A function the statements of this connection may call, computed by the program: each
  // argument is read as a recordset reads a column of that type (Type, DefinedSize, Precision,
  // NumericScale of `argumentos`), when the body first asks for it; the result is a 64-bit
  // integer or Null (nullopt). Only the embedded engine takes one: false elsewhere. The body
  // must not use this connection; what it throws fails the statement. An empty body removes
  // the function of that many arguments.
  class ArgumentosFuncion {
   public:
    virtual ~ArgumentosFuncion() = default;
    virtual size_t size() const = 0;
    virtual const vb::Variant& operator[](size_t i) const = 0;
    // The argument as the engine holds it; false where the engine gives no such view.
    virtual bool Crudo(size_t, ValorCrudo&) const { return false; }
  };
  using FuncionMotor = std::function<std::optional<int64_t>(const ArgumentosFuncion& valores)>;
  bool DefinirFuncion(const std::string& nombre, const std::vector<Field>& argumentos, FuncionMotor cuerpo);

  // The engine's count of the commits other connections made to the database, read without
  // waiting for a lock: two equal readings mean nobody else committed in between. nullopt
  // where the engine keeps none, or the database is being written elsewhere.
  std::optional<int64_t> VersionDeDatos();

  detail::Driver* driver() const { return driver_.get(); }

 private:
  // Shared with the recordsets still reading from it.
  std::shared_ptr<detail::Driver> driver_;
  Errors errors_;
  bool open_ = false;
  int transactionLevel_ = 0;
  int appliedIsolation_ = 0;
  std::string appliedDatabase_;
  bool timedOut_ = false;
  long timeOuts_ = 0;
  // Settings changed on the open connection take effect at its next statement.
  void applyIsolation();
  [[noreturn]] void raise(const std::vector<Error>& errors);
  // The text the engine gets: translated on Oracle unless marked as the engine's own.
  std::string engineText(const std::string& sql, int options) const;
  friend class Recordset;
};

// The current row of a rowset where the engine keeps it, read without a value object per field.
// Valid until the row moves.
class FilaCruda {
 public:
  using Clase = ValorCrudo::Clase;
  virtual ~FilaCruda() = default;
  virtual Clase ClaseDe(int i) const = 0;
  // The value of column i when ClaseDe gives Entero, Real or Texto.
  virtual int64_t Entero(int i) const = 0;
  virtual double Real(int i) const = 0;
  virtual std::string_view Texto(int i) const = 0;
  // The value as the field holds it on the general road.
  virtual void Valor(int i, vb::Variant& out) const = 0;
};

class Recordset {
 public:
  Recordset();
  ~Recordset();
  Recordset(const Recordset&) = delete;
  Recordset& operator=(const Recordset&) = delete;

  int CursorType = adOpenForwardOnly;
  int LockType = adLockReadOnly;
  int CursorLocation = 0;  // 0: the connection's at Open; holds the one in use once open
  std::string Source;

  // Client-side cursors (and anything but forward-only read-only) read all rows at open.
  // Forward-only read-only on a server-side location streams rows; RecordCount is still known.
  void Open(const std::string& source, Connection& cn, int cursorType = adOpenUnspecified,
            int lockType = adLockUnspecified, int options = -1,
            const std::vector<vb::Variant>& params = {});
  void Close();  // 3219 with a pending edit
  int State() const;
  bool BOF() const;
  bool Eof() const;  // ADO's EOF (EOF itself is a C macro)
  void MoveFirst();
  void MoveNext();
  void MovePrevious();
  void MoveLast();
  long RecordCount() const;
  long AbsolutePosition() const;  // 1-based; -1 when BOF/EOF

  long FieldCount() const;
  Field& Fields(long index);                 // 0-based; error 3265 outside
  Field& Fields(std::string_view name);      // case-insensitive, first match; 3265 when absent
  bool HasField(std::string_view name) const;
  const vb::Variant& operator[](std::string_view name) { return Fields(name).Value(); }

  void AddNew();
  void Update();   // INSERT (after AddNew) or UPDATE of the base table; needs a single-table source
  void CancelUpdate();
  int EditMode() const;
  // Rows x columns from the current row on (all rows when rows < 0).
  std::vector<std::vector<vb::Variant>> GetRows(long rows = -1);
  // Reads the rest of a streamed rowset whose engine offers its rows as it holds them (the
  // embedded one), the current row first, handing each to `fila`; the recordset is then at its
  // end. The fields are not moved meanwhile. False, reading nothing, where the rows come another
  // way (client-side, another engine, an edit pending, at the end already).
  bool RecorrerCrudo(const std::function<void(const FilaCruda&)>& fila);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  friend class Field;
  friend class Connection;
};

}  // namespace ado
