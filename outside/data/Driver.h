// Internal interface between the ADO-shaped objects and the engines (SQLite, ODBC).
#pragma once
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "outside/data/Ado.h"
#include "outside/runtime/Strings.h"

namespace ado::detail {

// One column of a result, already classified as an ADO type.
struct Column {
  std::string name;
  int type = adVarChar;
  long definedSize = 0;
  int precision = 0;
  int scale = 0;
  bool nullable = true;
  std::string baseTable;   // empty when the column is an expression or unknown
  std::string baseColumn;
};

// Thrown by the drivers; carries the error records as ADO reports them.
class DriverError : public std::exception {
 public:
  explicit DriverError(std::vector<Error> errors) : errors_(std::move(errors)) {}
  explicit DriverError(Error e) { errors_.push_back(std::move(e)); }
  const std::vector<Error>& errors() const { return errors_; }
  const char* what() const noexcept override {
    return errors_.empty() ? "database error" : errors_.front().Description.c_str();
  }

 private:
  std::vector<Error> errors_;
};

// The results of one executed statement or batch, read in order.
class Cursor {
 public:
  virtual ~Cursor() = default;
  // Moves to the next result (the first one on the first call); false when none is left.
  // A result that fails throws DriverError.
  virtual bool nextResult() = 0;
  // The current result has columns (a rowset).
  virtual bool hasColumns() const = 0;
  virtual const std::vector<Column>& columns() const = 0;
  // Rows changed by the current result; -1 when it changed none (a rowset, DDL).
  virtual long rowsAffected() const = 0;
  // Reads the next row of the current rowset into slots[0..columns-1]; false at its end.
  virtual bool fetch(vb::Variant* const* slots) = 0;
  // The row the last fetch or advance moved to, as the engine holds it; nullptr when the engine
  // offers none (then advance is never called).
  virtual const FilaCruda* raw() const { return nullptr; }
  // Moves to the next row of the current rowset without reading it into slots; false at its end.
  virtual bool advance() { return false; }
};

struct SchemaTable {
  std::vector<Column> columns;
  std::vector<std::vector<vb::Variant>> rows;
};

// The columns of ADO's schema rowsets, the same on every provider.
std::vector<Column> SchemaTablesLayout();   // adSchemaTables
std::vector<Column> SchemaColumnsLayout();  // adSchemaColumns

class Driver {
 public:
  virtual ~Driver() = default;
  virtual Provider provider() const = 0;
  // Throws DriverError when the database cannot be opened.
  virtual void open(const ConnectionTarget& target, const std::string& password,
                    int loginTimeoutSeconds) = 0;
  virtual void close() = 0;
  // How long a statement waits for a lock that another connection holds: the command
  // time-out (0: no limit). Set before open too, for the open's own first reads.
  virtual void setLockWait(int seconds) { (void)seconds; }
  // Runs a statement or batch written in SQL Server's dialect (translated where the engine
  // needs it). translate=false runs the text as it is (statements the layer builds itself).
  virtual std::unique_ptr<Cursor> execute(const std::string& sql,
                                          const std::vector<vb::Variant>& params,
                                          int timeoutSeconds, bool translate = true) = 0;
  // Rows a selection returns, without reading them; -1 when the engine cannot tell.
  virtual long countRows(const std::string& sql, const std::vector<vb::Variant>& params,
                         int timeoutSeconds) = 0;
  // Whether another statement may run while a cursor of this connection is still being read.
  virtual bool concurrentCursors() const = 0;
  virtual void begin(int isolationLevel) = 0;
  virtual void commit() = 0;
  virtual void rollback() = 0;
  virtual void setIsolation(int isolationLevel) = 0;
  // Whether a transaction that a statement opened (BEGIN TRANSACTION) is still open; false
  // when the engine cannot tell.
  virtual bool statementTransactionOpen() { return false; }
  virtual int64_t lastInsertId() = 0;
  virtual std::string databaseName() = 0;
  virtual std::string quoteIdentifier(const std::string& name) const = 0;
  // Primary key columns of a table, in key order (empty when none or unknown).
  virtual std::vector<std::string> primaryKey(const std::string& table) = 0;
  // ADO schema rowsets. Restrictions are empty strings when not given.
  virtual SchemaTable tables(const std::string& table, const std::string& type) = 0;
  virtual SchemaTable columns(const std::string& table, const std::string& column) = 0;

  // A scalar function of the engine's SQL (Connection::DefinirFuncion); false when the engine
  // has none.
  virtual bool defineFunction(const std::string& name, std::vector<Column> args, Connection::FuncionMotor body) {
    (void)name; (void)args; (void)body;
    return false;
  }

  // The engine's count of what other connections committed to the database (Connection::
  // VersionDeDatos); nullopt when the engine keeps none.
  virtual std::optional<int64_t> dataVersion() { return std::nullopt; }

  // Changes when the connection closes: cursors and recordsets of an earlier opening see it.
  uint64_t generation() const { return generation_; }

 protected:
  uint64_t generation_ = 0;
};

std::unique_ptr<Driver> MakeSqliteDriver();
std::unique_ptr<Driver> MakeOdbcDriver(Provider provider);

// ---- shared helpers (Values.cpp) ----

// Classifies a declared SQL type ("DECIMAL(18,2)", "nvarchar", "int identity") as an ADO column.
// Returns false when the name says nothing (then the values decide).
bool ClassifyDeclaredType(const std::string& declType, Column& col);
// The ADO type that a value of this Variant suggests, for expression columns.
void ClassifyByValue(const vb::Variant& v, Column& col);

// Text <-> value conversions that do not depend on the regional settings.
bool ParseDecimalText(std::string_view text, vb::Decimal& out);
std::string DecimalText(const vb::Decimal& d);
vb::Decimal DecimalWithScale(vb::Decimal d, int scale);  // adds trailing zeros up to scale
bool ParseCurrencyText(std::string_view text, vb::Currency& out);
std::string CurrencyText(vb::Currency c);
bool ParseIsoDate(std::string_view text, vb::Date& out);
vb::Date DateFromParts(int y, int m, int d, int hh, int mi, int ss);
void DateToParts(vb::Date date, int& y, int& m, int& d, int& hh, int& mi, int& ss);
std::string DateText(vb::Date d);  // "YYYY-MM-DDTHH:MM:SS", as the program writes dates in SQL
bool ParseInt64(std::string_view text, int64_t& out);  // blanks around allowed
bool ParseDouble(std::string_view text, double& out);
std::string DoubleText(double d);
vb::Variant IntegerVariant(int64_t v);  // Long when it fits, else Double

// Whether the embedded engine gives a number literal back as written when it stores it in a
// numeric column: it keeps integers that fit 64 bits, and of anything else a double, read back
// by its fifteen-digit text. `d` receives the double.
bool SqliteKeepsNumber(std::string_view literal, double& d);
// The Spanish refusal of such a number, for the errors collection.
Error NumberNotKeptError(std::string_view literal);
// For a literal the engine would not give back as written that is still a double's own
// shortest text (a double written whole, 16 or 17 digits): an expression of exact integer
// steps the engine evaluates to that very double, since its reading of such a text may be a
// unit off. False for anything else (more digits than a double has, a subnormal).
bool ExactDoubleExpression(std::string_view literal, std::string& expression);
// That expression for a normal double.
std::string ExactSteps(double d);
// The double the embedded engine makes of a number text, which may be a unit off.
bool EngineReading(const std::string& text, double& out);

// Value read from the engine (integer, real, text) converted to what the column's ADO type holds.
vb::Variant FromInteger(int64_t v, const Column& col);
vb::Variant FromReal(double v, const Column& col);
vb::Variant FromText(std::string&& text, const Column& col);

// Converts a value assigned to a field into the column's type; false when it cannot hold it.
bool CoerceToColumn(const vb::Variant& in, const Column& col, vb::Variant& out);

// Throws kSentenciaConNulo (ADO's syntax error, no native number) when `sql` holds a NUL.
void RefuseNul(std::string_view sql, std::string source);

// ADO error records.
Error MakeError(long number, std::string description, std::string source,
                std::string sqlState = "", long native = 0);
// ADO number for an ODBC SQLSTATE.
long NumberForSqlState(const std::string& sqlState);

// The engine behind an ODBC connection, as its driver names it.
enum class Dbms { SqlServer, Oracle, Sqlite, Other };
// Gives an error of another engine SQL Server's native number (and the ADO number that goes
// with it): ORA-00001 -> 2627, ORA-02291 -> 547, ORA-01400 -> 515, ORA-12899 -> 8152, ...
void MapNative(Dbms dbms, Error& e);

// The statement that counts a selection's rows on the server without reading them. Where the
// select list cannot change the count it gives way to a constant, so a join that repeats column
// names can be counted; otherwise the selection is wrapped as it is. ORDER BY goes unless a TOP
// needs it.
std::string CountStatement(const std::string& selection);

}  // namespace ado::detail
