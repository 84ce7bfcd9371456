// The embedded provider: SQLite through its C API, running SQL Server text after translation.
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <list>
#include <map>
#include <unordered_map>

#include "outside/data/Driver.h"
#include "outside/data/LectorSqlite.h"
#include "outside/data/SqliteDialect.h"

namespace ado::detail {

namespace {
constexpr const char* kSource = "SQLite";
constexpr long kTruncationNumber = -2147217833;  // what SQL Server's 8152 comes as
// What an operator can act on, where the engine only says "database is locked".
constexpr const char* kLocked = "La base de datos está bloqueada por otro proceso";

// SQLite's busy handler in milliseconds; 0 (no limit) waits as long as it can count.
int BusyMilliseconds(int seconds) {
  // Any value whose product with 1000 would pass INT_MAX (above 2147483 seconds) gets INT_MAX
  // instead of overflowing, as do zero and negatives: 30 gives 30000, 0 or -5 gives INT_MAX.
  if (seconds <= 0 || seconds > INT_MAX / 1000) return INT_MAX;
  return seconds * 1000;
}

bool Contains(const std::string& s, const char* w) { return s.find(w) != std::string::npos; }

// The byte length SQLite's prepare is given for a std::string's text: its whole length and
// the terminator the string always has after it (so SQLite need not copy it); the engine reads
// no further, and never stops short of it, as no statement that holds a NUL gets this far.
int WithTerminator(size_t length) {
  // The INT_MAX check keeps the +1 from overflowing the int that prepare takes; a 10-byte
  // statement yields 11.
  if (length >= static_cast<size_t>(INT_MAX))
    throw DriverError(MakeError(adErrProviderFailed, "La sentencia es demasiado larga", kSource, "54000", 0));
  return static_cast<int>(length) + 1;
}

// Turns an extended result code and the engine's message into an ADO error. The message is
// lowercased once so every text test below ignores case.
Error ErrorFor(int ext, const std::string& msg) {
  const int primary = ext & 0xff;
  const std::string low = [&] {
    std::string l = msg;
    for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return l;
  }();
  // A message that mentions truncation wins over the code: it becomes the truncation error
  // (SQLSTATE 22001) whatever the primary code. Among constraint codes, primary key and unique map
  // to duplicate key, not-null to its own native number, and every other constraint kind, check
  // and foreign key included, to nativeReference.
  if (primary == SQLITE_CONSTRAINT || Contains(low, "truncat")) {
    if (Contains(low, "truncat")) return MakeError(kTruncationNumber, msg, kSource, "22001", nativeTruncation);
    switch (ext) {
      case SQLITE_CONSTRAINT_PRIMARYKEY:
      case SQLITE_CONSTRAINT_UNIQUE:
        return MakeError(adErrIntegrity, msg, kSource, "23000", nativeDuplicateKey);
      case SQLITE_CONSTRAINT_NOTNULL:
        return MakeError(adErrIntegrity, msg, kSource, "23000", nativeNotNull);
      default:
        return MakeError(adErrIntegrity, msg, kSource, "23000", nativeReference);
    }
  }
  switch (primary) {
    // SQLITE_INTERRUPT is what a statement ends with when OnProgress returns nonzero past the
    // CommandTimeout deadline, so it is reported as a timeout and not as a failure.
    case SQLITE_INTERRUPT:
      return MakeError(adErrTimeout, "Tiempo de espera agotado", kSource, "HYT00", 0);
    case SQLITE_BUSY:
      return MakeError(adErrTimeout, std::string(kLocked) + " (" + msg + ")", kSource, "HYT00", 1222);
    case SQLITE_LOCKED:
      return MakeError(adErrTimeout, msg, kSource, "HYT00", 1222);
    // Plain SQLITE_ERROR carries no finer code, so the message text picks the native number and
    // SQLSTATE; anything unmatched stays a generic syntax error.
    case SQLITE_ERROR:
      if (Contains(low, "no such table")) return MakeError(adErrNoSuchTable, msg, kSource, "42S02", 208);
      if (Contains(low, "no such column")) return MakeError(adErrSyntax, msg, kSource, "42S22", 207);
      if (Contains(low, "no such function")) return MakeError(adErrSyntax, msg, kSource, "42000", 195);
      if (Contains(low, "syntax error") || Contains(low, "incomplete input"))
        return MakeError(adErrSyntax, msg, kSource, "42000", 102);
      if (Contains(low, "already exists")) return MakeError(adErrSyntax, msg, kSource, "42S01", 2714);
      return MakeError(adErrSyntax, msg, kSource, "42000", 0);
    default:
      return MakeError(adErrProviderFailed, msg, kSource, "HY000", 0);
  }
}

// The connection's extended code is used only when its primary part matches rc. Otherwise it
// describes some other call, and rc itself is used: rc SQLITE_BUSY with a stale
// SQLITE_CONSTRAINT_UNIQUE (primary 19) on the handle gives 5. With no handle, the text comes from
// sqlite3_errstr.
[[noreturn]] void Throw(sqlite3* db, int rc) {
  int ext = db ? sqlite3_extended_errcode(db) : rc;
  if ((ext & 0xff) != (rc & 0xff)) ext = rc;
  throw DriverError(ErrorFor(ext, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
}

// Wraps the name in double quotes and doubles each quote inside it, so a"b becomes "a""b".
std::string QuoteIdent(const std::string& n) {
  std::string out = "\"";
  for (char c : n) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

// Drops trailing semicolons and whitespace so a statement can sit inside countRows' subquery:
// "SELECT 1;\n" becomes "SELECT 1".
std::string StripTrailing(std::string s) {
  while (!s.empty() && (s.back() == ';' || s.back() == ' ' || s.back() == '\n' || s.back() == '\r' ||
                        s.back() == '\t'))
    s.pop_back();
  return s;
}

class SqliteDriver;

// INSERT, UPDATE, DELETE (also after a WITH): the statements whose changes ADO counts.
bool IsDml(const char* sql) {
  // A null text is not DML.
  if (!sql) return false;
  const char* p = sql;
  for (;;) {
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    if (p[0] == '-' && p[1] == '-') {
      while (*p && *p != '\n') ++p;
    } else if (p[0] == '/' && p[1] == '*') {
      // An unterminated block comment consumes the rest of the text, leaving an empty word and a
      // false result.
      const char* e = std::strstr(p + 2, "*/");
      p = e ? e + 2 : p + std::strlen(p);
    } else {
      break;
    }
  }
  std::string w;
  while (std::isalpha(static_cast<unsigned char>(*p))) w += static_cast<char>(std::toupper(static_cast<unsigned char>(*p++)));
  // REPLACE counts too, and so does any WITH, whatever statement follows it.
  return w == "INSERT" || w == "UPDATE" || w == "DELETE" || w == "REPLACE" || w == "WITH";
}

// Deadline for the running statement (CommandTimeout), checked by the progress handler.
struct Deadline {
  std::chrono::steady_clock::time_point at;
};

// SQLite calls this every so many virtual-machine steps while a statement runs; returning 1
// interrupts the statement with SQLITE_INTERRUPT.
int OnProgress(void* p) {
  auto* d = static_cast<Deadline*>(p);
  return std::chrono::steady_clock::now() > d->at ? 1 : 0;
}

// Installs the progress handler for one statement's run and removes it on scope exit. Without the
// removal, a later statement on the same connection could be interrupted by a stale deadline. With
// zero or negative seconds nothing is armed and the statement may run unbounded.
class ArmedDeadline {
 public:
  ArmedDeadline(sqlite3* db, Deadline& d, int seconds) : db_(db) {
    if (seconds > 0) {
      d.at = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
      // The deadline is only checked every 10000 steps, so a statement can run slightly past it
      // before it is interrupted.
      sqlite3_progress_handler(db_, 10000, &OnProgress, &d);
      armed_ = true;
    }
  }
  ~ArmedDeadline() {
    if (armed_) sqlite3_progress_handler(db_, 0, nullptr, nullptr);
  }

 private:
  sqlite3* db_;
  bool armed_ = false;
};

// Refuses a number the engine would not give back as written; `d` receives its double.
void CheckKept(const std::string& literal, double* d = nullptr) {
  // Throws NumberNotKeptError when SqliteKeepsNumber says the engine would not return the literal
  // as written; otherwise writes the parsed double when asked.
  double v = 0;
  if (!SqliteKeepsNumber(literal, v)) throw DriverError(NumberNotKeptError(literal));
  if (d) *d = v;
}

// Binds one Variant by its storage alternative. Storage indexes 0 and 1 become NULL, and the
// indexes with no case, 10, 11 and any above 12, raise a 07006 error. Every bind's return code
// goes through Throw.
void Bind(sqlite3* db, sqlite3_stmt* st, int index, const vb::Variant& v) {
  int rc = SQLITE_OK;
  const auto& s = v.storage();
  switch (s.index()) {
    case 0: case 1: rc = sqlite3_bind_null(st, index); break;
    case 2: rc = sqlite3_bind_int(st, index, *v.get<bool>() ? 1 : 0); break;
    case 3: rc = sqlite3_bind_int(st, index, *v.get<int16_t>()); break;
    case 4: rc = sqlite3_bind_int(st, index, *v.get<int32_t>()); break;
    case 5: rc = sqlite3_bind_double(st, index, *v.get<double>()); break;
    case 6: {
      auto c = *v.get<vb::Currency>();
      // Currency is scaled by 10000, so a whole amount binds as an integer: scaled 125000 binds
      // 12. Scaled 125050 has a fraction and takes the double path.
      if (c.scaled % 10000 == 0) {
        rc = sqlite3_bind_int64(st, index, c.scaled / 10000);
      } else {
        // The nearest double of the exact text, bound as such: the engine reads no text.
        double d = 0;
        CheckKept(CurrencyText(c), &d);
        rc = sqlite3_bind_double(st, index, d);
      }
      break;
    }
    // A copy of the decimal loses its trailing zeros first: magnitude 12300 at scale 3 becomes 123
    // at scale 1. A value that reaches scale 0 and fits int64 is whole; from 10^15 up it binds as
    // an integer, below that as the original text t. Fractional values, and whole ones that
    // ParseInt64 rejects, are checked with CheckKept and bound as text.
    case 7: {
      const vb::Decimal& dec = *v.get<vb::Decimal>();
      std::string t = DecimalText(dec);
      double d = 0;
      int64_t entero = 0;
      vb::Decimal sinCeros = dec;
      while (sinCeros.scale > 0 && sinCeros.magnitude % 10 == 0) {
        sinCeros.magnitude /= 10;
        --sinCeros.scale;
      }
      if (sinCeros.scale == 0 && ParseInt64(DecimalText(sinCeros), entero)) {
        // A whole number the text's zeros would turn into a double.
        if (sinCeros.magnitude >= 1000000000000000ull) rc = sqlite3_bind_int64(st, index, entero);
        else rc = sqlite3_bind_text(st, index, t.c_str(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
      } else {
        CheckKept(t, &d);
        rc = sqlite3_bind_text(st, index, t.c_str(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
      }
      break;
    }
    case 8: {
      // Dates go to the engine as the text DateText makes.
      std::string t = DateText(*v.get<vb::Date>());
      rc = sqlite3_bind_text(st, index, t.c_str(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
      break;
    }
    case 9: {
      const auto& t = *v.get<std::string>();
      // SQLITE_TRANSIENT makes SQLite copy the bytes, so the Variant need not outlive the
      // statement.
      rc = sqlite3_bind_text(st, index, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
      break;
    }
    case 12: {
      const auto& b = *v.get<vb::Bytes>();
      rc = sqlite3_bind_blob(st, index, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
      break;
    }
    default:
      throw DriverError(MakeError(adErrProviderFailed, "Tipo de parámetro no admitido", kSource, "07006", 0));
  }
  if (rc != SQLITE_OK) Throw(db, rc);
}

// Fills cols and byValue for every result column. A column with no declared type, such as an
// expression, or with one ClassifyDeclaredType rejects, is marked byValue and provisionally set to
// adVarChar of 8000; ClassifyByFirstRow refines it later. Only columns that come straight from a
// table get a base table, base column and, when the table metadata lookup succeeds, nullability.
void Describe(sqlite3* db, sqlite3_stmt* st, std::vector<Column>& cols, std::vector<bool>& byValue) {
  int n = sqlite3_column_count(st);
  cols.assign(static_cast<size_t>(n), Column{});
  byValue.assign(static_cast<size_t>(n), false);
  for (int i = 0; i < n; ++i) {
    Column& c = cols[static_cast<size_t>(i)];
    const char* name = sqlite3_column_name(st, i);
    c.name = name ? name : "";
    const char* decl = sqlite3_column_decltype(st, i);
    if (!decl || !ClassifyDeclaredType(decl, c)) {
      byValue[static_cast<size_t>(i)] = true;
      c.type = adVarChar;
      c.definedSize = 8000;
    }
    const char* table = sqlite3_column_table_name(st, i);
    const char* origin = sqlite3_column_origin_name(st, i);
    // Table and origin names are null for expressions and computed columns, which keep the Column
    // defaults.
    if (table && origin) {
      c.baseTable = table;
      c.baseColumn = origin;
      int notNull = 0, pk = 0, autoinc = 0;
      if (sqlite3_table_column_metadata(db, sqlite3_column_database_name(st, i), table, origin, nullptr,
                                        nullptr, &notNull, &pk, &autoinc) == SQLITE_OK)
        c.nullable = notNull == 0;
    }
  }
}

// A column the declaration says nothing of takes the type of its first row's value.
void ClassifyByFirstRow(sqlite3_stmt* st, const std::vector<bool>& byValue, std::vector<Column>& cols) {
  // Must run while the statement stands on its first row. An integer value makes the column
  // adInteger even when the value needs more than 32 bits. A NULL or text first value leaves the
  // provisional adVarChar.
  for (size_t i = 0; i < cols.size(); ++i) {
    if (!byValue[i]) continue;
    switch (sqlite3_column_type(st, static_cast<int>(i))) {
      case SQLITE_INTEGER: cols[i].type = adInteger; cols[i].definedSize = 4; cols[i].precision = 10; break;
      case SQLITE_FLOAT: cols[i].type = adDouble; cols[i].definedSize = 8; cols[i].precision = 15; break;
      case SQLITE_BLOB: cols[i].type = adLongVarBinary; cols[i].definedSize = 2147483647; break;
      default: break;
    }
  }
}

// A value of a row (a result column, or a function's argument), read as the column's type.
template <class Fuente>
inline void ReadFrom(const Fuente& f, const Column& c, vb::Variant& out) {
  // The value's storage class decides first, and the column type only shapes the conversion.
  // text() and blob() are asked before bytes(), so the byte count matches the form the pointer
  // holds.
  switch (f.type()) {
    case SQLITE_NULL: out = vb::Variant::null(); break;
    case SQLITE_INTEGER: out = FromInteger(f.int64(), c); break;
    case SQLITE_FLOAT: out = FromReal(f.real(), c); break;
    case SQLITE_BLOB: {
      auto* p = static_cast<const uint8_t*>(f.blob());
      int n = f.bytes();
      out = vb::Bytes(p, p + n);
      break;
    }
    default: {
      auto* p = reinterpret_cast<const char*>(f.text());
      int n = f.bytes();
      // Text-typed columns keep the engine's UTF-8 as is; other types parse the text with FromText
      // against the column.
      switch (c.type) {
        case adChar: case adVarChar: case adLongVarChar: case adWChar: case adVarWChar: case adLongVarWChar:
          // A streamed row reuses its slots: the text goes into the string the slot holds.
          out.assignText(std::string_view(p, static_cast<size_t>(n)));
          break;
        default:
          out = FromText(std::string(p, static_cast<size_t>(n)), c);
      }
    }
  }
}

// Adapts one column of the statement's current row to the source interface that ReadFrom,
// ClaseCruda, TextoCrudo and CrudoDe use. Argumento does the same for a function argument.
// Pointers they return stay valid only until the row moves.
struct ColumnaDeFila {
  sqlite3_stmt* st;
  int i;
  int type() const { return sqlite3_column_type(st, i); }
  sqlite3_int64 int64() const { return sqlite3_column_int64(st, i); }
  double real() const { return sqlite3_column_double(st, i); }
  const void* blob() const { return sqlite3_column_blob(st, i); }
  const unsigned char* text() const { return sqlite3_column_text(st, i); }
  int bytes() const { return sqlite3_column_bytes(st, i); }
};

struct Argumento {
  sqlite3_value* v;
  int type() const { return sqlite3_value_type(v); }
  sqlite3_int64 int64() const { return sqlite3_value_int64(v); }
  double real() const { return sqlite3_value_double(v); }
  const void* blob() const { return sqlite3_value_blob(v); }
  const unsigned char* text() const { return sqlite3_value_text(v); }
  int bytes() const { return sqlite3_value_bytes(v); }
};

// Reads column i of the current row into out, converted for the column c.
inline void ReadValue(sqlite3_stmt* st, int i, const Column& c, vb::Variant& out) { ReadFrom(ColumnaDeFila{st, i}, c, out); }

// A program function a statement calls: its arguments read as columns of the given types,
// each when the body first asks for it.
struct FuncionDefinida {
  // One Column per argument, giving the type each argument is read as.
  std::vector<Column> args;
  Connection::FuncionMotor body;
};

// How the engine holds a value, from a column of the current row or a function's argument.
template <class Fuente>
ValorCrudo::Clase ClaseCruda(const Fuente& f) {
  // SQLITE_TEXT falls to the default and is classed as text.
  switch (f.type()) {
    case SQLITE_NULL: return ValorCrudo::Clase::Nulo;
    case SQLITE_INTEGER: return ValorCrudo::Clase::Entero;
    case SQLITE_FLOAT: return ValorCrudo::Clase::Real;
    case SQLITE_BLOB: return ValorCrudo::Clase::Binario;
    default: return ValorCrudo::Clase::Texto;
  }
}

template <class Fuente>
std::string_view TextoCrudo(const Fuente& f) {
  // A null text pointer, as for a NULL value, gives an empty view. The view points into engine
  // memory and lasts only until the row or call moves on.
  auto* t = reinterpret_cast<const char*>(f.text());
  return t ? std::string_view(t, static_cast<size_t>(f.bytes())) : std::string_view();
}

template <class Fuente>
void CrudoDe(const Fuente& f, ValorCrudo& out) {
  // out is reset first so fields from a previous value do not remain. Only the field for the
  // value's class is set, and bytes views engine memory without a copy.
  out = ValorCrudo{};
  out.clase = ClaseCruda(f);
  switch (out.clase) {
    case ValorCrudo::Clase::Nulo: break;
    case ValorCrudo::Clase::Entero: out.entero = f.int64(); break;
    case ValorCrudo::Clase::Real: out.real = f.real(); break;
    case ValorCrudo::Clase::Binario:
      // A null blob pointer leaves bytes empty.
      if (const void* b = f.blob()) out.bytes = std::string_view(static_cast<const char*>(b), static_cast<size_t>(f.bytes()));
      break;
    case ValorCrudo::Clase::Texto: out.bytes = TextoCrudo(f);
  }
}

// Lives for a single call of a program function and holds references to the registered column list
// and SQLite's argv, neither owned.
class ArgumentosDeLlamada final : public Connection::ArgumentosFuncion {
 public:
  // The values are made when first asked for: a body that reads the engine's own view of its
  // arguments allocates nothing.
  ArgumentosDeLlamada(const std::vector<Column>& cols, sqlite3_value** argv) : cols_(cols), argv_(argv) {}
  size_t size() const override { return cols_.size(); }
  // Always succeeds: the engine's raw view of an argument is always available.
  bool Crudo(size_t i, ValorCrudo& out) const override {
    CrudoDe(Argumento{argv_[i]}, out);
    return true;
  }
  const vb::Variant& operator[](size_t i) const override {
    // Storage is made on the first indexed read. leidos_ marks each argument already converted, so
    // repeated reads of one argument in a call convert it once.
    if (valores_.empty()) {
      valores_.resize(cols_.size());
      leidos_.assign(cols_.size(), false);
    }
    if (!leidos_[i]) {
      ReadFrom(Argumento{argv_[i]}, cols_[i], valores_[i]);
      leidos_[i] = true;
    }
    return valores_[i];
  }

 private:
  const std::vector<Column>& cols_;
  sqlite3_value** argv_;
  mutable std::vector<vb::Variant> valores_;
  mutable std::vector<bool> leidos_;
};

// The SQLite entry point for every function defineFunction registers; its user data is that
// function's FuncionDefinida. Exceptions must not cross back into SQLite's C code, so each becomes
// sqlite3_result_error and fails the calling statement with its message. An empty optional result
// becomes SQL NULL.
void LlamarFuncion(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  auto* f = static_cast<FuncionDefinida*>(sqlite3_user_data(ctx));
  if (static_cast<size_t>(argc) != f->args.size()) {
    sqlite3_result_error(ctx, "wrong number of arguments", -1);
    return;
  }
  try {
    const std::optional<int64_t> r = f->body(ArgumentosDeLlamada(f->args, argv));
    if (r) sqlite3_result_int64(ctx, *r);
    else sqlite3_result_null(ctx);
  } catch (const std::exception& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  } catch (...) {
    sqlite3_result_error(ctx, "error en una función del programa", -1);
  }
}

// Owns one connection, the translation cache, an LRU cache of prepared statements keyed by
// translated text, and the deadline shared by its cursors. close() bumps generation_, so cursors
// made before it see their connection is gone even after a reopen.
class SqliteDriver final : public Driver {
 public:
  ~SqliteDriver() override { close(); }
  Provider provider() const override { return Provider::Sqlite; }

  // Paths other than ":memory:" or a "file:" URI must name an existing regular file: the open
  // flags have no create flag, so no database is ever made here. NOMUTEX means SQLite does not
  // serialize calls on this handle.
  void open(const ConnectionTarget& target, const std::string&, int) override {
    close();
    const std::string& path = target.sqlitePath;
    bool memory = path == ":memory:" || path.rfind("file:", 0) == 0;
    struct stat sb {};
    if (!memory && (::stat(path.c_str(), &sb) != 0 || !S_ISREG(sb.st_mode)))
      throw DriverError(MakeError(adErrProviderFailed, "No se encuentra la base de datos " + path, kSource,
                                  "08001", 0));
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      // A failed open can still hand back a handle; its message is read before the handle is
      // closed.
      std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
      sqlite3_close(db);
      throw DriverError(MakeError(adErrProviderFailed,
                                  "No se puede abrir la base de datos " + path + ": " + msg, kSource, "08001", rc));
    }
    db_ = db;
    sqlite3_extended_result_codes(db_, 1);
    // Resetting busyApplied_ makes setLockWait apply the busy timeout to the new handle even when
    // the seconds are unchanged.
    busyApplied_ = -1;
    setLockWait(lockWaitSeconds_);
    // A file that is not a database fails here rather than at the first statement.
    char* err = nullptr;
    rc = sqlite3_exec(db_, "PRAGMA foreign_keys=ON; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
      std::string msg = err ? err : sqlite3_errstr(rc);
      sqlite3_free(err);
      close();
      if ((rc & 0xff) == SQLITE_BUSY)
        throw DriverError(MakeError(adErrTimeout, std::string(kLocked) + ": " + path, kSource, "HYT00", 1222));
      throw DriverError(MakeError(adErrProviderFailed,
                                  "No se puede abrir la base de datos " + path + ": " + msg, kSource, "08001", rc));
    }
    // The SQL Server compatibility functions are registered only once the file is known to be a
    // usable database.
    ado::sqlite::RegisterSqlServerCompat(db_);
  }

  // Read without waiting: a database another connection is writing gives none.
  std::optional<int64_t> dataVersion() override {
    if (!db_) return std::nullopt;
    sqlite3_busy_timeout(db_, 0);
    sqlite3_stmt* st = nullptr;
    std::optional<int64_t> v;
    if (sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_busy_timeout(db_, BusyMilliseconds(lockWaitSeconds_));
    return v;
  }

  // The value is always remembered, so it reaches a later open. It is pushed to the engine only
  // when a handle exists and the value differs from the last one applied, which spares a call on
  // every statement.
  void setLockWait(int seconds) override {
    lockWaitSeconds_ = seconds;
    if (db_ && busyApplied_ != seconds) {
      sqlite3_busy_timeout(db_, BusyMilliseconds(seconds));
      busyApplied_ = seconds;
    }
  }

  void close() override {
    // Cached statements are finalized before the close, as are the translation cache and the LRU
    // order.
    for (auto& [text, cached] : statements_) sqlite3_finalize(cached.stmt);
    statements_.clear();
    recent_.clear();
    translations_.clear();
    if (db_) {
      sqlite3_close_v2(db_);  // statements a recordset still holds keep it alive until finalized
      db_ = nullptr;
      // Cursors compare this counter with the value they captured and refuse to step a statement
      // from a closed or reopened connection.
      ++generation_;
    }
  }

  // Statements run again and again (the same text with other parameters) are prepared once.
  sqlite3_stmt* takeCached(const std::string& text) {
    // A statement handed out leaves the cache, so two cursors never share it; a second cursor
    // running the same text prepares its own.
    auto it = statements_.find(text);
    if (it == statements_.end()) return nullptr;
    sqlite3_stmt* st = it->second.stmt;
    recent_.erase(it->second.age);
    statements_.erase(it);
    return st;
  }
  // A full cache gives up its least recently used statement, so the texts of a long run
  // (a table's marking batches) stay cached after start-up's many one-off reads.
  void giveBack(const std::string& text, sqlite3_stmt* st) {
    if (!st) return;
    // The statement is finalized instead of cached when the driver is closed, when it belongs to
    // an earlier handle after a reopen, or when the same text was already given back by another
    // cursor.
    if (!db_ || sqlite3_db_handle(st) != db_ || statements_.count(text)) {
      sqlite3_finalize(st);
      return;
    }
    // recent_.back() is the least recently given back, so the 65th distinct text finalizes that
    // statement to make room.
    if (statements_.size() >= kStatementCache) {
      auto oldest = statements_.find(recent_.back());
      sqlite3_finalize(oldest->second.stmt);
      statements_.erase(oldest);
      recent_.pop_back();
    }
    // Reset and cleared bindings mean the next takeCached gets a statement ready to run, with no
    // leftover parameter values.
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    recent_.push_front(text);
    statements_.emplace(text, Cached{st, recent_.begin()});
  }
  // The result is a reference into translations_, valid until the next clear; execute and
  // countRows both copy it. Literal checks run only on a cache miss, so a cached text has already
  // passed them.
  const std::vector<std::string>& translate(const std::string& sql) {
    auto it = translations_.find(sql);
    if (it != translations_.end()) return it->second;
    // Before anything runs (and never cached): a number the engine would store as another is
    // refused, unless it is a double written whole, which is given as exact steps instead.
    std::map<std::string, std::string> exactos;
    // Each real literal of the source is tested. A kept one gets exact steps only when it is
    // normal and the engine's own reading differs from its double. One not kept must have an exact
    // double expression, or the whole batch is refused before anything runs.
    for (const std::string& literal : ado::sqlite::RealLiterals(sql)) {
      double v = 0, motor = 0;
      if (SqliteKeepsNumber(literal, v)) {
        // Kept, but the engine's own reading may be a unit off: the double itself then.
        if (std::isnormal(v) && EngineReading(literal, motor) && motor != v) exactos.emplace(literal, ExactSteps(v));
        continue;
      }
      std::string expresion;
      if (!ExactDoubleExpression(literal, expresion)) throw DriverError(NumberNotKeptError(literal));
      exactos.emplace(literal, std::move(expresion));
    }
    // At 512 entries the cache is emptied whole, not trimmed.
    if (translations_.size() >= kTranslationCache) translations_.clear();
    return translations_.emplace(sql, ado::sqlite::TranslateBatch(sql, &exactos)).first->second;
  }

  sqlite3* db() const { return db_; }
  Deadline& deadline() { return deadline_; }

  // An empty body removes the function by registering null callbacks under that name and arity.
  // Otherwise SQLite owns the FuncionDefinida and deletes it through the destructor callback when
  // the function is replaced or the connection closes. Returns false without an open connection.
  bool defineFunction(const std::string& name, std::vector<Column> args, Connection::FuncionMotor body) override {
    if (!db_) return false;
    int rc;
    const int n = static_cast<int>(args.size());
    if (!body) {
      rc = sqlite3_create_function_v2(db_, name.c_str(), n, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
    } else {
      auto* f = new FuncionDefinida{std::move(args), std::move(body)};
      rc = sqlite3_create_function_v2(db_, name.c_str(), n, SQLITE_UTF8, f, &LlamarFuncion, nullptr, nullptr,
                                      [](void* p) { delete static_cast<FuncionDefinida*>(p); });
    }
    if (rc != SQLITE_OK) Throw(db_, rc);
    return true;
  }

  std::unique_ptr<Cursor> execute(const std::string& sql, const std::vector<vb::Variant>& params,
                                  int timeoutSeconds, bool translate) override;

  // Counts the rows of the first translated part that prepares once wrapped as SELECT COUNT(*)
  // FROM (...). The newline before the closing parenthesis keeps a trailing -- comment from hiding
  // it. Parts that do not prepare, such as non-SELECTs, are skipped. Bind or step failures and the
  // no-part case give -1.
  long countRows(const std::string& sql, const std::vector<vb::Variant>& params, int timeoutSeconds) override {
    RefuseNul(sql, kSource);
    setLockWait(timeoutSeconds);
    const std::vector<std::string> parts = translate(sql);
    for (const auto& part : parts) {
      std::string text = "SELECT COUNT(*) FROM (" + StripTrailing(part) + "\n)";
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db_, text.c_str(), WithTerminator(text.size()), &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        continue;
      }
      long result = -1;
      try {
        int n = sqlite3_bind_parameter_count(st);
        // Binds only as many parameters as both the statement and params have.
        for (int i = 0; i < n && static_cast<size_t>(i) < params.size(); ++i) Bind(db_, st, i + 1, params[i]);
        ArmedDeadline armed(db_, deadline_, timeoutSeconds);
        if (sqlite3_step(st) == SQLITE_ROW) result = static_cast<long>(sqlite3_column_int64(st, 0));
      } catch (const DriverError&) {
        result = -1;
      }
      sqlite3_finalize(st);
      return result;
    }
    return -1;
  }

  // Several cursors may be open on one connection at once.
  bool concurrentCursors() const override { return true; }

  // The error text sqlite3_exec allocates is freed here, because Throw reads the message from the
  // connection instead.
  void run(const char* sql) {
    char* err = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
    sqlite3_free(err);
    if (rc != SQLITE_OK) Throw(db_, rc);
  }
  // Serializable takes the write lock at once: nobody commits between what the transaction
  // reads and what it writes.
  void begin(int isolation) override { run(isolation == adXactSerializable ? "BEGIN IMMEDIATE" : "BEGIN"); }
  void commit() override { run("COMMIT"); }
  // The autocommit flag is off only inside a transaction, so ROLLBACK is sent only when one is
  // open.
  void rollback() override {
    if (!sqlite3_get_autocommit(db_)) run("ROLLBACK");
  }
  void setIsolation(int) override {}  // one writer at a time: nothing to relax
  // True while a transaction begun here or by a statement is still open.
  bool statementTransactionOpen() override { return !sqlite3_get_autocommit(db_); }
  // The rowid of the most recent successful insert on this connection.
  int64_t lastInsertId() override { return sqlite3_last_insert_rowid(db_); }
  std::string databaseName() override {
    const char* f = sqlite3_db_filename(db_, "main");
    // An in-memory or temporary database has no file name, and is reported as ":memory:".
    return f && *f ? f : ":memory:";
  }
  std::string quoteIdentifier(const std::string& name) const override { return QuoteIdent(name); }

  std::vector<std::string> primaryKey(const std::string& table) override {
    std::vector<std::pair<int, std::string>> keys;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT name, pk FROM pragma_table_info(?) WHERE pk > 0", -1, &st, nullptr) ==
        SQLITE_OK) {
      sqlite3_bind_text(st, 1, table.data(), static_cast<int>(table.size()), SQLITE_TRANSIENT);
      while (sqlite3_step(st) == SQLITE_ROW)
        keys.emplace_back(sqlite3_column_int(st, 1), reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
    std::sort(keys.begin(), keys.end());
    std::vector<std::string> out;
    for (auto& k : keys) out.push_back(k.second);
    return out;
  }

  // Lists tables and views and leaves out names beginning with sqlite_; the ESCAPE is needed
  // because _ is a LIKE wildcard. Filtering by name and by kind ("TABLE" or "VIEW" after upper) is
  // done here with an ASCII case-insensitive compare. The statement is finalized before any error
  // is raised.
  SchemaTable tables(const std::string& table, const std::string& type) override {
    SchemaTable t;
    t.columns = SchemaTablesLayout();
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_,
                                "SELECT name, upper(type) FROM sqlite_master WHERE type IN ('table','view') "
                                "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY upper(type), name",
                                -1, &st, nullptr);
    if (rc != SQLITE_OK) Throw(db_, rc);
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      std::string kind = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
      if (!table.empty() && !vb::ascii::Equals(name, table)) continue;
      if (!type.empty() && !vb::ascii::Equals(kind, type)) continue;
      t.rows.push_back({vb::Variant::null(), vb::Variant::null(), vb::Variant(name), vb::Variant(kind),
                        vb::Variant::null()});
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) Throw(db_, rc);
    return t;
  }

  SchemaTable columns(const std::string& table, const std::string& column) override {
    SchemaTable t;
    t.columns = SchemaColumnsLayout();
    SchemaTable tabs = tables(table, "");
    for (const auto& row : tabs.rows) {
      const std::string name = *row[2].get<std::string>();
      sqlite3_stmt* st = nullptr;
      int rc = sqlite3_prepare_v2(db_, "SELECT cid, name, type, \"notnull\", dflt_value FROM pragma_table_info(?)",
                                  -1, &st, nullptr);
      if (rc != SQLITE_OK) Throw(db_, rc);
      sqlite3_bind_text(st, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
      while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        std::string col = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        if (!column.empty() && !vb::ascii::Equals(col, column)) continue;
        const char* decl = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        Column c;
        if (!decl || !ClassifyDeclaredType(decl, c)) {
          c.type = adVarChar;
          c.definedSize = 8000;
        }
        // Size is reported only for text types, and precision and scale only for numeric ones; the
        // rest are NULL.
        bool text = c.type == adChar || c.type == adVarChar || c.type == adWChar || c.type == adVarWChar ||
                    c.type == adLongVarChar || c.type == adLongVarWChar;
        bool numeric = c.type == adNumeric || c.type == adCurrency || c.type == adInteger ||
                       c.type == adSmallInt || c.type == adBigInt || c.type == adDouble ||
                       c.type == adUnsignedTinyInt;
        vb::Variant dflt = sqlite3_column_type(st, 4) == SQLITE_NULL
                               ? vb::Variant::null()
                               : vb::Variant(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 4))));
        t.rows.push_back({vb::Variant::null(), vb::Variant::null(), vb::Variant(name), vb::Variant(col),
                          vb::Variant(static_cast<int32_t>(sqlite3_column_int(st, 0) + 1)),
                          vb::Variant(!dflt.isNull()), dflt, vb::Variant(sqlite3_column_int(st, 3) == 0),
                          vb::Variant(static_cast<int32_t>(c.type)),
                          text ? vb::Variant(static_cast<int32_t>(c.definedSize)) : vb::Variant::null(),
                          numeric ? vb::Variant(static_cast<int32_t>(c.precision)) : vb::Variant::null(),
                          numeric ? vb::Variant(static_cast<int32_t>(c.scale)) : vb::Variant::null()});
      }
      sqlite3_finalize(st);
      if (rc != SQLITE_DONE) Throw(db_, rc);
    }
    return t;
  }

 private:

  static constexpr size_t kStatementCache = 64;
  static constexpr size_t kTranslationCache = 512;
  sqlite3* db_ = nullptr;
  // Lock wait used until setLockWait is called; busyApplied_ of -1 means none has been applied to
  // the current handle.
  int lockWaitSeconds_ = 30;
  int busyApplied_ = -1;
  // One deadline serves every cursor of this driver; each ArmedDeadline rewrites it.
  Deadline deadline_;
  struct Cached {
    sqlite3_stmt* stmt;
    // The text's position in recent_, so takeCached can unlink it without a search.
    std::list<std::string>::iterator age;
  };
  std::unordered_map<std::string, Cached> statements_;
  std::list<std::string> recent_;  // most recently given back first
  // Translated batches keyed by the exact source text.
  std::unordered_map<std::string, std::vector<std::string>> translations_;
};

// Runs one batch of translated texts, and any text may hold several statements, which are prepared
// one at a time through tail_. Parameters are consumed in order across every statement of the
// batch. Each nextResult advances to the next statement that yields rows or a change count.
class SqliteCursor final : public Cursor {
 public:
  SqliteCursor(SqliteDriver& drv, std::vector<std::string> texts, std::vector<vb::Variant> params, int timeout)
      : drv_(drv), texts_(std::move(texts)), params_(std::move(params)), timeout_(timeout),
        generation_(drv.generation()) {}
  ~SqliteCursor() override { release(); }

  // The previous statement is released first. Per-result state is cleared, and the deadline covers
  // the whole search, including the first step of a row-returning statement. Returns true at a
  // row-returning statement, even one with no rows, or once a non-row statement has completed, and
  // false when every text is used.
  bool nextResult() override {
    sqlite3* db = drv_.db();
    release();
    if (!db || drv_.generation() != generation_) throw DriverError(MakeError(adErrInvalidConnection, "La conexión está cerrada", kSource, "08003", 0));
    pending_ = false;
    hasColumns_ = false;
    affected_ = -1;
    cols_.clear();
    ArmedDeadline armed(db, drv_.deadline(), timeout_);
    for (;;) {
      int rc = SQLITE_OK;
      // A fresh text is taken once the current one is done. A cache hit means the text is a single
      // statement, so tail_ is cleared and the next pass moves to the following text.
      if (!tail_ || tail_ >= end_) {
        if (next_ >= texts_.size()) return false;
        const std::string& text = texts_[next_++];
        tail_ = text.c_str();
        end_ = tail_ + text.size();
        if ((st_ = drv_.takeCached(text))) {
          cacheKey_ = &text;
          tail_ = nullptr;
        }
      }
      if (!st_) {
        const char* start = tail_;
        const char* rest = nullptr;
        // Prepares the statement at tail_ up to the end of its text; rest receives the position
        // just past that statement.
        rc = sqlite3_prepare_v3(db, tail_, WithTerminator(static_cast<size_t>(end_ - tail_)), SQLITE_PREPARE_PERSISTENT,
                                &st_, &rest);
        tail_ = rest;
        // A whole text that is one statement goes back to the cache when done.
        if (rc == SQLITE_OK && st_ && start == texts_[next_ - 1].c_str() && OnlyBlanks(rest)) {
          cacheKey_ = &texts_[next_ - 1];
          tail_ = nullptr;
        }
      }
      if (rc != SQLITE_OK) {
        tail_ = nullptr;
        next_ = texts_.size();  // the batch stops at its first failing statement
        Throw(db, rc);
      }
      // Success with no statement means only blanks or a comment were left.
      if (!st_) continue;  // blanks or a comment
      int n = sqlite3_bind_parameter_count(st_);
      // If the first statement took one parameter, the second's two markers take params_[1] and
      // params_[2]; running out raises 07002.
      for (int i = 1; i <= n; ++i) {
        if (param_ >= params_.size())
          throw DriverError(MakeError(adErrProviderFailed, "Faltan valores para los parámetros de la sentencia",
                                      kSource, "07002", 0));
        Bind(db, st_, i, params_[param_++]);
      }
      // A row-returning statement is described, then stepped once so byValue columns can take
      // their first row's type; that row stays pending for fetch.
      if (sqlite3_column_count(st_) > 0) {
        hasColumns_ = true;
        std::vector<bool> byValue;
        Describe(db, st_, cols_, byValue);
        rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) {
          pending_ = true;
          ClassifyByFirstRow(st_, byValue, cols_);
        } else if (rc != SQLITE_DONE) {
          fail(rc);
        }
        return true;
      }
      // A statement without columns is stepped until done.
      rc = sqlite3_step(st_);
      while (rc == SQLITE_ROW) rc = sqlite3_step(st_);
      if (rc != SQLITE_DONE) fail(rc);
      // sqlite3_changes holds the rows changed by the most recent INSERT, UPDATE or DELETE, so
      // only DML reports it and other statements leave -1.
      if (IsDml(sqlite3_sql(st_))) affected_ = sqlite3_changes(db);
      return true;
    }
  }

  bool hasColumns() const override { return hasColumns_; }
  const std::vector<Column>& columns() const override { return cols_; }
  long rowsAffected() const override { return affected_; }

  // The first call after nextResult delivers the row already stepped there. slots must hold one
  // Variant per column.
  bool fetch(vb::Variant* const* slots) override {
    if (!st_ || !hasColumns_) return false;
    if (drv_.generation() != generation_)
      throw DriverError(MakeError(adErrObjectClosed, "La conexión está cerrada", kSource, "08003", 0));
    if (pending_) {
      pending_ = false;
    } else {
      int rc = sqlite3_step(st_);
      if (rc == SQLITE_DONE) return false;
      if (rc != SQLITE_ROW) fail(rc);
    }
    const int n = static_cast<int>(cols_.size());
    for (int i = 0; i < n; ++i) ReadValue(st_, i, cols_[static_cast<size_t>(i)], *slots[i]);
    return true;
  }

  // The raw row view is offered only while a statement with columns is current and no stepped row
  // is still pending.
  const FilaCruda* raw() const override { return st_ && hasColumns_ && !pending_ ? &fila_ : nullptr; }

  // Steps to the next row without converting any value; the caller reads it through raw().
  bool advance() override {
    if (!st_ || !hasColumns_) return false;
    if (drv_.generation() != generation_)
      throw DriverError(MakeError(adErrObjectClosed, "La conexión está cerrada", kSource, "08003", 0));
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_DONE) return false;
    if (rc != SQLITE_ROW) fail(rc);
    return true;
  }

 private:
  // A cacheable statement goes back to the driver, which decides whether to keep it; any other is
  // finalized.
  void release() {
    if (!st_) return;
    if (cacheKey_) drv_.giveBack(*cacheKey_, st_);
    else sqlite3_finalize(st_);
    st_ = nullptr;
    cacheKey_ = nullptr;
  }

  // A null rest counts as blank, and semicolons do too. Comments do not: "SELECT 1 -- x" leaves "
  // -- x" and is not cached.
  static bool OnlyBlanks(const char* p) {
    if (!p) return true;
    for (; *p; ++p)
      if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n' && *p != ';') return false;
    return true;
  }

  // Stops the rest of the batch and takes the code and message before the reset, then raises the
  // mapped error.
  [[noreturn]] void fail(int rc) {
    next_ = texts_.size();
    tail_ = nullptr;
    int ext = sqlite3_extended_errcode(drv_.db());
    std::string msg = sqlite3_errmsg(drv_.db());
    sqlite3_reset(st_);
    throw DriverError(ErrorFor((ext & 0xff) == (rc & 0xff) ? ext : rc, msg));
  }

  SqliteDriver& drv_;
  std::vector<std::string> texts_;
  std::vector<vb::Variant> params_;
  int timeout_;
  // The driver's generation when this cursor was made.
  uint64_t generation_;
  // Index of the next text in texts_.
  size_t next_ = 0;
  // Index of the next parameter, counted across the whole batch.
  size_t param_ = 0;
  // Where the next statement starts in the current text, or null when that text is finished or ran
  // from the cache.
  const char* tail_ = nullptr;
  const char* end_ = nullptr;  // the end of the text tail_ is in
  sqlite3_stmt* st_ = nullptr;
  const std::string* cacheKey_ = nullptr;  // the text st_ was prepared from, when cacheable
  // True while the first row, stepped by nextResult, has not been delivered.
  bool pending_ = false;
  bool hasColumns_ = false;
  long affected_ = -1;
  std::vector<Column> cols_;

  // The row the statement stands on, read where the engine keeps it.
  struct Fila final : FilaCruda {
    // Reads through c.st_ on every call, so it follows whatever statement the cursor currently
    // holds.
    const SqliteCursor& c;
    explicit Fila(const SqliteCursor& cursor) : c(cursor) {}
    Clase ClaseDe(int i) const override { return ClaseCruda(ColumnaDeFila{c.st_, i}); }
    int64_t Entero(int i) const override { return sqlite3_column_int64(c.st_, i); }
    double Real(int i) const override { return sqlite3_column_double(c.st_, i); }
    std::string_view Texto(int i) const override { return TextoCrudo(ColumnaDeFila{c.st_, i}); }
    void Valor(int i, vb::Variant& out) const override {
      ReadValue(c.st_, i, c.cols_[static_cast<size_t>(i)], out);
    }
  };
  Fila fila_{*this};
};

// Nothing is prepared here: the texts and parameters are copied into the cursor, and its first
// nextResult runs them. The command timeout serves both as the busy wait and as the statement
// deadline. Without translation the text runs as given.
std::unique_ptr<Cursor> SqliteDriver::execute(const std::string& sql, const std::vector<vb::Variant>& params,
                                              int timeoutSeconds, bool translate) {
  if (!db_) throw DriverError(MakeError(adErrInvalidConnection, "La conexión está cerrada", kSource, "08003", 0));
  RefuseNul(sql, kSource);
  setLockWait(timeoutSeconds);
  std::vector<std::string> texts = translate ? this->translate(sql) : std::vector<std::string>{sql};
  return std::make_unique<SqliteCursor>(*this, std::move(texts), params, timeoutSeconds);
}

}  // namespace

// The only way out of this file to a SQLite driver.
std::unique_ptr<Driver> MakeSqliteDriver() { return std::make_unique<SqliteDriver>(); }

}  // namespace ado::detail

namespace ado {

// The reader's own connection, opened read-only, with at most one open statement and its column
// descriptions.
struct LectorSqlite::Impl {
  sqlite3* db = nullptr;
  sqlite3_stmt* st = nullptr;
  std::vector<detail::Column> cols;
  bool pendiente = false;  // the first row was stepped to classify the columns

  // Maps the error as Throw does, but raises it as a vb::VbError carrying the same number,
  // description and source.
  [[noreturn]] void Fallar(int rc) {
    const int ext = db ? sqlite3_extended_errcode(db) : rc;
    const Error e =
        detail::ErrorFor((ext & 0xff) == (rc & 0xff) ? ext : rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    throw vb::VbError(e.Number, e.Description, e.Source);
  }
  // Can be called any number of times; it also drops a pending row.
  void Finalizar() {
    if (st) sqlite3_finalize(st);
    st = nullptr;
    pendiente = false;
  }
  ~Impl() {
    Finalizar();
    if (db) sqlite3_close_v2(db);
  }
};

// The main database file of an open SQLite connection. The result is empty for other providers,
// for a closed connection, and when the engine reports no file name.
std::string LectorSqlite::RutaDe(const Connection& cn) {
  auto* d = dynamic_cast<detail::SqliteDriver*>(cn.driver());
  if (cn.State() != adStateOpen || !d || !d->db()) return "";
  const char* ruta = sqlite3_db_filename(d->db(), "main");
  return ruta ? ruta : "";
}

// If the open fails, Fallar throws, and unwinding destroys p_, whose destructor closes any handle
// sqlite3_open_v2 left. The busy wait uses the same conversion as the driver, and the
// compatibility functions are registered so translated text can run.
LectorSqlite::LectorSqlite(const std::string& ruta, int esperaSegundos) : p_(std::make_unique<Impl>()) {
  const int rc = sqlite3_open_v2(ruta.c_str(), &p_->db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) p_->Fallar(rc);
  sqlite3_extended_result_codes(p_->db, 1);
  sqlite3_busy_timeout(p_->db, detail::BusyMilliseconds(esperaSegundos));
  ado::sqlite::RegisterSqlServerCompat(p_->db);
}

LectorSqlite::~LectorSqlite() = default;

// The text is translated and must give exactly one statement. The first row is stepped at once so
// undeclared columns take its types. With no row the statement is finalized, so Siguiente returns
// false but the column list stays.
void LectorSqlite::Abrir(const std::string& sqlServer) {
  Cerrar();
  const std::vector<std::string> partes = ado::sqlite::TranslateBatch(sqlServer);
  if (partes.size() != 1)
    throw vb::VbError(adErrProviderFailed, "La selección debe ser una sola sentencia", "SQLite");
  const std::string& texto = partes.front();
  int rc = sqlite3_prepare_v2(p_->db, texto.c_str(), detail::WithTerminator(texto.size()), &p_->st, nullptr);
  if (rc != SQLITE_OK) p_->Fallar(rc);
  std::vector<bool> porValor;
  detail::Describe(p_->db, p_->st, p_->cols, porValor);
  rc = sqlite3_step(p_->st);
  if (rc == SQLITE_ROW) {
    p_->pendiente = true;
    detail::ClassifyByFirstRow(p_->st, porValor, p_->cols);
  } else if (rc != SQLITE_DONE) {
    p_->Fallar(rc);
  } else {
    p_->Finalizar();  // no row: only the columns are kept
  }
  columnas_.clear();
  for (const auto& c : p_->cols) columnas_.push_back({c.name, c.type, c.definedSize, c.precision, c.scale});
}

// The first call returns the row Abrir already stepped. At the end the statement is finalized, so
// later calls return false without stepping.
bool LectorSqlite::Siguiente() {
  if (!p_->st) return false;
  if (p_->pendiente) {
    p_->pendiente = false;
    return true;
  }
  const int rc = sqlite3_step(p_->st);
  if (rc == SQLITE_ROW) return true;
  if (rc != SQLITE_DONE) p_->Fallar(rc);
  p_->Finalizar();
  return false;
}

void LectorSqlite::Cerrar() { p_->Finalizar(); }

// The open selection is closed first. The journal mode is compared without regard to case; any
// failure reads as not WAL.
bool LectorSqlite::EnWal() {
  Cerrar();
  sqlite3_stmt* st = nullptr;
  bool wal = false;
  if (sqlite3_prepare_v2(p_->db, "PRAGMA journal_mode", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
    const auto* modo = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    wal = modo && sqlite3_stricmp(modo, "wal") == 0;
  }
  sqlite3_finalize(st);
  return wal;
}

// Estimates the row count as the largest rowid: rows 1 to 10 with three deleted still give 10, and
// an empty table's NULL gives 0. A busy or locked database, at prepare or at step, gives
// kBloqueada; any other failure gives -1.
long LectorSqlite::FilasAproximadas(const std::string& tabla) {
  Cerrar();
  const std::string texto = "SELECT MAX(_ROWID_) FROM " + detail::QuoteIdent(tabla);
  sqlite3_stmt* st = nullptr;
  long n = -1;
  int rc = sqlite3_prepare_v2(p_->db, texto.c_str(), -1, &st, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) n = sqlite3_column_type(st, 0) == SQLITE_NULL ? 0 : static_cast<long>(sqlite3_column_int64(st, 0));
  if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) n = kBloqueada;
  sqlite3_finalize(st);
  return n;
}

// These accessors read the current row and need a prior Siguiente that returned true.
LectorSqlite::Clase LectorSqlite::ClaseDe(int i) const { return detail::ClaseCruda(detail::ColumnaDeFila{p_->st, i}); }

int64_t LectorSqlite::Entero(int i) const { return sqlite3_column_int64(p_->st, i); }

std::string_view LectorSqlite::Texto(int i) const { return detail::TextoCrudo(detail::ColumnaDeFila{p_->st, i}); }

void LectorSqlite::Valor(int i, vb::Variant& out) const {
  detail::ReadValue(p_->st, i, p_->cols[static_cast<size_t>(i)], out);
}

// Fills out with the engine's raw view of column i; text and blob bytes point into engine memory
// and are not copied.
void LectorSqlite::Crudo(int i, ValorCrudo& out) const { detail::CrudoDe(detail::ColumnaDeFila{p_->st, i}, out); }

}  // namespace ado
