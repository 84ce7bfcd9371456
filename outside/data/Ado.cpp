// Connection, Recordset, Field and Errors over the providers of Driver.h.
#include "outside/data/Ado.h"
#include "outside/data/SqlTokens.h"

#include <algorithm>
#include <cctype>

#include "outside/data/Driver.h"

namespace ado {

namespace {
using detail::Column;
using detail::DriverError;

// Source names carried by every raised vb::VbError; recordset errors default to kRecordsetSource,
// while connection methods pass kConnectionSource explicitly.
constexpr const char* kRecordsetSource = "ADODB.Recordset";
constexpr const char* kConnectionSource = "ADODB.Connection";
// Error numbers raised by this file; AdoText gives each its description, and any number without a
// case there gets the generic data-access text.
constexpr long kErrBofEof = 3021;
constexpr long kErrNotFound = 3265;
constexpr long kErrWrongType = 3421;
constexpr long kErrMultipleStep = -2147217887;
constexpr long kErrFetchBackward = -2147217884;
constexpr long kErrNoTransaction = -2147168242;
constexpr long kErrNestedTransaction = -2147168237;
constexpr long kErrSubscript = 9;

// Every error leaves this module as a vb::VbError carrying number, description and source, so
// callers catch a single type; [[noreturn]] lets it end paths that would otherwise need a value.
[[noreturn]] void Raise(long number, const std::string& text, const char* source) {
  throw vb::VbError(number, text, source);
}

// Any number without a case, including provider codes passed through, falls to the default message
// rather than raising.
std::string AdoText(long number) {
  switch (number) {
    case adErrOperationNotAllowed: return "No se permite realizar la operación en este contexto.";
    case adErrObjectClosed: return "No se permite realizar la operación si el objeto está cerrado.";
    case adErrObjectOpen: return "No se permite realizar la operación si el objeto está abierto.";
    case adErrInvalidConnection:
      return "La conexión no se puede usar para realizar esta operación. Está cerrada o no es válida en este "
             "contexto.";
    case adErrNoBaseTable:
      return "El conjunto de registros actual no admite actualizaciones. Puede tratarse de una limitación del "
             "proveedor o del tipo de bloqueo seleccionado.";
    case kErrBofEof:
      return "BOF o EOF es True, o el registro actual se eliminó. La operación solicitada requiere un registro "
             "actual.";
    case kErrNotFound: return "No se encontró el elemento en la colección que corresponde al nombre o al ordinal pedido.";
    case kErrWrongType:
      return "La aplicación usa un valor de tipo incorrecto para la operación actual.";
    case kErrMultipleStep: return "Error en la operación de varios pasos. Compruebe los valores de estado.";
    case kErrFetchBackward: return "El conjunto de registros no admite recorrerse hacia atrás.";
    case kErrNoTransaction: return "No hay ninguna transacción activa.";
    case kErrNestedTransaction: return "Sólo puede haber una transacción activa en esta sesión.";
    case adErrRowNotFound: return "No se encuentra la fila para actualizarla. Algunos valores han cambiado desde la última lectura.";
    default: return "Error de acceso a datos.";
  }
}

// Pairs a number with its AdoText description so call sites give only the number, and the source
// where it is not the recordset.
[[noreturn]] void RaiseAdo(long number, const char* source = kRecordsetSource) {
  Raise(number, AdoText(number), source);
}

// Tokens of a SELECT, enough to tell a single-table selection: words, names, symbols (blanks
// and comments left out), as the program's one reader of T-SQL reads them.
struct Token {
  // A literal is stored as the single text "'", so words inside quoted strings can never match a
  // keyword.
  std::string text;  // names without their quotes
  // word marks an unquoted word and name a bracketed or quoted name; a token with neither is a
  // symbol such as ".", "," or "(".
  bool word = false;
  bool name = false;  // a quoted name
  // Parenthesis nesting as the scanner reports it; SingleTable reads clauses only at depth 0, so
  // subqueries never decide the shape.
  int depth = 0;
};

// Feeds ado::sql::ScanTokens and keeps only what shapes a statement: blanks and comments dropped,
// literals collapsed, bracketed and quoted names reduced to their inner text, every other token
// kept as its raw text.
std::vector<Token> Tokenize(const std::string& s) {
  using ado::sql::TokenKind;
  std::vector<Token> out;
  ado::sql::ScanTokens(s, [&](const ado::sql::Token& t) {
    switch (t.kind) {
      case TokenKind::Blank:
      case TokenKind::LineComment:
      case TokenKind::BlockComment: return;
      case TokenKind::Literal: out.push_back({"'", false, false, t.depth}); return;
      case TokenKind::BracketName:
      case TokenKind::QuotedName: out.push_back({ado::sql::NameText(s, t), false, true, t.depth}); return;
      case TokenKind::Word: out.push_back({std::string(ado::sql::TextOf(s, t)), true, false, t.depth}); return;
      default: out.push_back({std::string(ado::sql::TextOf(s, t)), false, false, t.depth}); return;
    }
  });
  return out;
}

// Only unquoted words match, compared case-insensitively, so a column written [FROM] is never
// taken for the keyword.
bool Is(const Token& t, const char* w) { return t.word && vb::ascii::Equals(t.text, w); }

// The table of "SELECT ... FROM <table> [alias] [WITH (...)] [WHERE|ORDER BY ...]", as its
// name parts (owner, table); empty when the selection joins, unites or is not a SELECT.
std::vector<std::string> SingleTable(const std::string& sql) {
  auto toks = Tokenize(sql);
  // The first kept token must be SELECT; a statement opening with WITH, EXEC or anything else is
  // never single-table.
  if (toks.empty() || !Is(toks[0], "SELECT")) return {};
  size_t from = 0;
  // First pass over the top level: any set operator, JOIN or INTO rejects the statement at once,
  // wherever it sits relative to FROM.
  for (size_t i = 0; i < toks.size(); ++i) {
    if (toks[i].depth != 0) continue;
    if (Is(toks[i], "UNION") || Is(toks[i], "EXCEPT") || Is(toks[i], "INTERSECT") || Is(toks[i], "JOIN") ||
        Is(toks[i], "INTO"))
      return {};
    // Keeps the first top-level FROM; index 0 holds SELECT, so 0 can double as "no FROM seen".
    if (Is(toks[i], "FROM") && from == 0) from = i;
  }
  if (from == 0) return {};
  std::vector<std::string> parts;
  size_t i = from + 1;
  // Collects a dotted chain of words or names: "FROM dbo.T x" gives {"dbo","T"}, and i stops on x,
  // one past the last part.
  while (i < toks.size() && (toks[i].word || toks[i].name)) {
    parts.push_back(toks[i].text);
    // The dot must be a bare symbol, so a quoted name whose text is "." does not continue the
    // chain.
    if (i + 1 < toks.size() && toks[i + 1].text == "." && !toks[i + 1].word && !toks[i + 1].name) {
      i += 2;
      continue;
    }
    ++i;
    break;
  }
  if (parts.empty()) return {};
  // What may follow: an alias, table hints, then the clauses of a single-table selection.
  if (i < toks.size() && (toks[i].name || (toks[i].word && !Is(toks[i], "WITH") && !Is(toks[i], "WHERE") &&
                                            !Is(toks[i], "ORDER") && !Is(toks[i], "GROUP") &&
                                            !Is(toks[i], "HAVING") && !Is(toks[i], "LIMIT")))) {
    // Skips the alias, "AS x" as two tokens and a bare "x" as one; the keyword test above keeps
    // WHERE, ORDER and the like from being taken for an alias.
    if (Is(toks[i], "AS")) ++i;
    ++i;
  }
  // Table hints: after WITH, tokens are skipped up to the ")" the scanner reports at depth 0, then
  // one past it.
  if (i < toks.size() && Is(toks[i], "WITH")) {
    ++i;
    if (i < toks.size() && toks[i].text == "(") {
      while (i < toks.size() && !(toks[i].text == ")" && toks[i].depth == 0)) ++i;
      ++i;
    }
  }
  // A top-level comma after the table means a comma-style join of several tables.
  if (i < toks.size() && toks[i].depth == 0 && toks[i].text == ",") return {};
  // Whatever else follows must open a WHERE, ORDER, LIMIT, OPTION or FOR clause or be ";"; any
  // other top-level token, GROUP and HAVING among them, rejects the statement.
  if (i < toks.size() && toks[i].depth == 0 && !(Is(toks[i], "WHERE") || Is(toks[i], "ORDER") ||
                                                  Is(toks[i], "LIMIT") || toks[i].text == ";" ||
                                                  Is(toks[i], "OPTION") || Is(toks[i], "FOR")))
    return {};
  // DISTINCT and aggregates give rows that are no table's rows.
  for (size_t k = 1; k < from; ++k) {
    if (toks[k].depth != 0) continue;
    // DISTINCT rows are not table rows, so they cannot be updated one by one.
    if (Is(toks[k], "DISTINCT")) return {};
    // An aggregate name counts only when "(" follows it directly: "SELECT COUNT(*) FROM T" is
    // rejected, while a column named Count is kept.
    if (k + 1 < from && toks[k + 1].text == "(" &&
        (Is(toks[k], "COUNT") || Is(toks[k], "SUM") || Is(toks[k], "MIN") || Is(toks[k], "MAX") ||
         Is(toks[k], "AVG") || Is(toks[k], "COUNT_BIG") || Is(toks[k], "GROUP_CONCAT")))
      return {};
  }
  // Catches GROUP BY or HAVING further on, as in "... WHERE x = 1 GROUP BY y", since the check
  // above only looked at the token right after the table.
  for (size_t k = i; k < toks.size(); ++k)
    if (toks[k].depth == 0 && (Is(toks[k], "GROUP") || Is(toks[k], "HAVING"))) return {};
  return parts;
}

// Heuristic used by Open: after trimming, a source with no whitespace, "(", "'", ";" or "=" is
// taken as a bare table name; "Orders" and "dbo.Orders" pass, "Orders o" does not.
bool LooksLikeTableName(const std::string& s) {
  std::string t = vb::ascii::TrimSpace(s);
  if (t.empty()) return false;
  for (char c : t)
    if (std::isspace(static_cast<unsigned char>(c)) || c == '(' || c == '\'' || c == ';' || c == '=') return false;
  return true;
}

// Binary columns are left out of the WHERE that Update builds from every value read.
bool IsBinary(int type) { return type == adBinary || type == adVarBinary || type == adLongVarBinary; }
}  // namespace

// ---------------------------------------------------------------- Errors

const Error& Errors::Item(long index) const {
  // Indexes are 0-based; a negative index or one at or past Count raises kErrSubscript instead of
  // reading past the vector.
  if (index < 0 || index >= Count()) Raise(kErrSubscript, "El subíndice está fuera del intervalo", "Velomar");
  return items_[static_cast<size_t>(index)];
}

// ---------------------------------------------------------------- Recordset::Impl

struct Recordset::Impl {
  std::shared_ptr<detail::Driver> driver;  // before the cursor: outlives it
  // Not owned: used to raise errors into the connection's Errors and, from Update, to read its
  // timeout.
  Connection* cn = nullptr;
  bool open = false;
  // True only for server-side, forward-only, read-only opens; then cursor and cur carry the data
  // and rows stays empty.
  bool streaming = false;
  std::vector<Field> fields;
  std::vector<Column> cols;
  // Client-side: every row; pos is the 0-based current row.
  std::vector<std::vector<vb::Variant>> rows;
  // pos is kept in range even while bof or eof is set; on an empty rowset both flags are true.
  long pos = 0;
  bool bof = true, eof = true;
  // Streaming: the current row only.
  std::unique_ptr<detail::Cursor> cursor;
  std::vector<vb::Variant> cur;
  // Pointers into cur handed to cursor->fetch; they must be re-aimed whenever cur is reassigned or
  // swapped, as streamFirst and MoveLast do.
  std::vector<vb::Variant*> slots;
  // 1-based number of the current streamed row, 0 before any row was fetched; AbsolutePosition
  // returns it.
  long streamPos = 0;
  // -1 means the count was asked and failed; RecordCount reports any negative value as -1.
  mutable long count = -2;  // -2: not asked yet
  // Kept so MoveFirst can run the selection again and RecordCount can count it.
  std::string sql;
  std::vector<vb::Variant> params;
  int timeout = 30;
  // connected() compares it with the driver's current generation; a mismatch makes later server
  // reads and edits raise adErrInvalidConnection.
  uint64_t generation = 0;  // of the driver when opened
  // Editing.
  int editMode = adEditNone;
  // Position saved by AddNew and restored by CancelUpdate if the new row is abandoned.
  long posBeforeAdd = 0;
  bool bofBeforeAdd = true, eofBeforeAdd = true;
  // Filled by Open only when SingleTable found one table and the columns' base tables agree;
  // AddNew, SetValue and Update refuse otherwise.
  std::vector<std::string> table;  // name parts of the base table; empty: not updatable
  bool updatable = false;

  // The connection this was read from is still the one open (not closed or destroyed since).
  bool connected() const { return driver && driver->generation() == generation; }
  void requireConnection() const {
    if (!connected()) RaiseAdo(adErrInvalidConnection);
  }

  // The column index is not range-checked here; callers pass an index of fields.
  const vb::Variant& cell(long i) const {
    if (!open) RaiseAdo(adErrObjectClosed);
    if (bof || eof) RaiseAdo(kErrBofEof);
    return streaming ? cur[static_cast<size_t>(i)] : rows[static_cast<size_t>(pos)][static_cast<size_t>(i)];
  }

  void reset() {
    // The cursor goes first so it is released while the driver it came from is still held.
    cursor.reset();
    driver.reset();
    cn = nullptr;
    open = streaming = false;
    fields.clear();
    cols.clear();
    rows.clear();
    cur.clear();
    slots.clear();
    pos = streamPos = 0;
    count = -2;
    bof = eof = true;
    editMode = adEditNone;
    table.clear();
    updatable = false;
    params.clear();
  }

  // Rebuilds fields from the driver's columns, tying each Field to its owner and position so
  // Field::Value can read through cell(index_); references into the old vector become invalid.
  void setColumns(Recordset* owner, const std::vector<Column>& c) {
    cols = c;
    fields.clear();
    fields.resize(cols.size());
    for (size_t i = 0; i < cols.size(); ++i) {
      Field& f = fields[i];
      f.Name = cols[i].name;
      f.Type = cols[i].type;
      f.DefinedSize = cols[i].definedSize;
      f.Precision = cols[i].precision;
      f.NumericScale = cols[i].scale;
      f.Nullable = cols[i].nullable;
      f.owner_ = owner;
      f.index_ = static_cast<long>(i);
      f.baseColumn_ = cols[i].baseColumn;
    }
  }

  std::string quotedTable() const {
    std::string out;
    // Works on a copy so impl.table keeps every part; Update still needs the last part to look up
    // the primary key.
    auto parts = table;
    // The embedded engine has no owners: "dbo.T" is T there.
    if (driver->provider() == Provider::Sqlite && parts.size() > 1) parts.erase(parts.begin(), parts.end() - 1);
    // Example: {"dbo","T"} on Sqlite keeps only T, giving the driver's quoting of T alone; other
    // providers get both parts joined with ".".
    for (const auto& p : parts) {
      if (!out.empty()) out += ".";
      out += driver->quoteIdentifier(p);
    }
    return out;
  }

  // Reads every row of the cursor's current rowset.
  void readAll(detail::Cursor& c) {
    // Each pass makes a fresh row and aims ptrs at it; fetch fills the values through the
    // pointers, and when it returns false the unfilled row is dropped.
    std::vector<vb::Variant*> ptrs(cols.size());
    for (;;) {
      std::vector<vb::Variant> row(cols.size());
      for (size_t i = 0; i < row.size(); ++i) ptrs[i] = &row[i];
      if (!c.fetch(ptrs.data())) break;
      rows.push_back(std::move(row));
    }
    pos = 0;
    // An empty rowset leaves both flags set, so Eof is true right after open.
    bof = eof = rows.empty();
  }

  void streamFirst() {
    // cur is reassigned, so slots are rebuilt to its new storage before the first fetch.
    cur.assign(cols.size(), vb::Variant());
    slots.resize(cols.size());
    for (size_t i = 0; i < cur.size(); ++i) slots[i] = &cur[i];
    bool got = cursor->fetch(slots.data());
    // With no row both flags are true and streamPos stays 0.
    streamPos = got ? 1 : 0;
    bof = eof = !got;
  }
};

// ---------------------------------------------------------------- Field

const vb::Variant& Field::Value() const {
  // A Field with no owner, such as one built by a caller for DefinirFuncion, keeps its own value;
  // during AddNew and for changed fields the pending value wins, else the current row is read,
  // raising when closed or at BOF/EOF.
  if (!owner_) return value_;
  const auto& impl = *owner_->impl_;
  if (impl.editMode == adEditAdd || dirty_) return value_;
  return impl.cell(index_);
}

// Checks run in order: open, updatable, column traced to a base column, value convertible to the
// column's type, Null allowed; each failure raises before anything is changed.
void Field::SetValue(const vb::Variant& v) {
  if (!owner_) {
    value_ = v;
    return;
  }
  auto& impl = *owner_->impl_;
  if (!impl.open) RaiseAdo(adErrObjectClosed);
  if (!impl.updatable) RaiseAdo(adErrNoBaseTable);
  if (baseColumn_.empty()) RaiseAdo(kErrMultipleStep);
  vb::Variant converted;
  if (!detail::CoerceToColumn(v, impl.cols[static_cast<size_t>(index_)], converted)) RaiseAdo(kErrWrongType);
  if (!Nullable && converted.isNull()) RaiseAdo(kErrMultipleStep);
  // The first change to an existing row starts an edit and needs a current row; under AddNew no
  // row is needed.
  if (impl.editMode == adEditNone) {
    if (impl.bof || impl.eof) RaiseAdo(kErrBofEof);
    impl.editMode = adEditInProgress;
  }
  // Only the first change remembers the value as read, so Update can still find the row by it
  // after several changes.
  if (!dirty_ && impl.editMode == adEditInProgress) original_ = impl.cell(index_);
  value_ = std::move(converted);
  dirty_ = true;
}

// ---------------------------------------------------------------- Recordset

Recordset::Recordset() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is a complete type, as the unique_ptr member requires.
Recordset::~Recordset() = default;

void Recordset::Open(const std::string& source, Connection& cn, int cursorType, int lockType, int options,
                     const std::vector<vb::Variant>& params) {
  if (impl_->open) RaiseAdo(adErrObjectOpen);
  if (!cn.open_) RaiseAdo(adErrInvalidConnection);
  // Unspecified arguments keep whatever CursorType and LockType were set before the call.
  if (cursorType != adOpenUnspecified) CursorType = cursorType;
  if (lockType != adLockUnspecified) LockType = lockType;
  // The recordset's own location wins when set to client or server; any other value defers to the
  // connection's.
  int location = CursorLocation == adUseClient || CursorLocation == adUseServer ? CursorLocation : cn.CursorLocation;
  Source = source;
  std::string sql = source;
  constexpr int adCmdText = 1, adCmdTable = 2, adCmdUnknown = 8, adCmdTableDirect = 512;
  // A value of -1 means no options were given, so it never counts as a table request.
  const bool tableName = options != -1 && (options & (adCmdTable | adCmdTableDirect)) != 0;
  // Options -1 or "unknown": a lone name is taken as a table, as ADO does.
  const bool guess = options == -1 || (options & (adCmdText | adCmdTable | adCmdTableDirect)) == 0 ||
                     (options & adCmdUnknown) != 0;
  // Example: "Orders" with options -1 becomes "SELECT * FROM Orders"; text starting with SELECT or
  // EXEC, or holding a blank or "=", is sent as written.
  const std::string head = vb::ascii::Upper(vb::ascii::TrimSpace(source));
  if (tableName || (guess && LooksLikeTableName(source) && !head.starts_with("SELECT") && !head.starts_with("EXEC")))
    sql = "SELECT * FROM " + vb::ascii::TrimSpace(source);
  // The text sent may be rewritten for the engine; SingleTable later reads this rewritten text,
  // not Source.
  sql = cn.engineText(sql, options);

  cn.errors_.Clear();
  // Runs before execution and can itself raise, for example when the DefaultDatabase switch fails.
  cn.applyIsolation();
  auto& impl = *impl_;
  // Clears anything left by a previous open before the new state is filled in.
  impl.reset();
  impl.driver = cn.driver_;
  impl.generation = cn.driver_->generation();
  impl.cn = &cn;
  impl.sql = sql;
  impl.params = params;
  impl.timeout = cn.CommandTimeout;
  // Only this combination streams; every other open reads all rows client-side.
  const bool stream = location == adUseServer && CursorType == adOpenForwardOnly && LockType == adLockReadOnly;
  try {
    // When the driver reports no concurrent cursors, the count is taken now, before the streaming
    // cursor is opened.
    if (stream && !impl.driver->concurrentCursors()) impl.count = impl.driver->countRows(sql, params, cn.CommandTimeout);
    auto cursor = impl.driver->execute(sql, params, cn.CommandTimeout);
    bool found = false;
    // Skips leading results without columns, such as counts of earlier statements in the batch, to
    // the first rowset.
    while (cursor->nextResult()) {
      if (cursor->hasColumns()) {
        found = true;
        break;
      }
    }
    if (!found) {
      impl.reset();
      return;  // a statement without rows leaves the recordset closed, as ADO does
    }
    // Field metadata comes from the first rowset only; later rowsets are not exposed.
    impl.setColumns(this, cursor->columns());
    if (stream) {
      impl.streaming = true;
      impl.cursor = std::move(cursor);
      impl.streamFirst();
    } else {
      impl.readAll(*cursor);
      // The rest of the batch still runs, so that its errors are seen.
      while (cursor->nextResult()) {
        if (cursor->hasColumns()) {
          // Drains each later rowset into a throwaway row so the driver reaches the following
          // statements.
          std::vector<vb::Variant> sink(cursor->columns().size());
          std::vector<vb::Variant*> ptrs;
          for (auto& v : sink) ptrs.push_back(&v);
          while (cursor->fetch(ptrs.data())) {
          }
        }
      }
    }
  } catch (const DriverError& e) {
    // Any driver failure leaves the recordset closed; cn.raise records the errors in the
    // connection's Errors and throws the first.
    impl.reset();
    cn.raise(e.errors());
  }
  // Set only once execution succeeded, so every throw above leaves the recordset closed.
  impl.open = true;
  CursorLocation = location;
  // Client-side reads are reported as static whatever cursor type was asked for.
  if (!stream && location == adUseClient) CursorType = adOpenStatic;

  // Updatable when the selection reads one table and every column names it.
  if (LockType != adLockReadOnly && !stream) {
    auto parts = SingleTable(sql);
    if (!parts.empty()) {
      std::string metaTable;
      bool consistent = true;
      // Columns with no reported base table are skipped; two different base tables make the
      // selection not updatable.
      for (auto& c : impl.cols) {
        if (c.baseTable.empty()) continue;
        if (metaTable.empty()) metaTable = c.baseTable;
        else if (!vb::ascii::Equals(metaTable, c.baseTable)) consistent = false;
      }
      if (consistent) {
        // The base table from metadata replaces only the last name part, so an owner written in
        // the SELECT is kept.
        if (!metaTable.empty()) parts.back() = metaTable;
        impl.table = parts;
        impl.updatable = true;
        // Without column metadata (some ODBC drivers), plain names are taken as the table's.
        if (metaTable.empty())
          for (size_t i = 0; i < impl.cols.size(); ++i)
            if (impl.fields[i].baseColumn_.empty()) impl.fields[i].baseColumn_ = impl.cols[i].baseColumn = impl.cols[i].name;
      }
    }
  }
}

// A pending edit must be ended with Update or CancelUpdate first; Close does not discard it.
void Recordset::Close() {
  auto& impl = *impl_;
  if (!impl.open) RaiseAdo(adErrObjectClosed);
  if (impl.editMode != adEditNone) RaiseAdo(adErrOperationNotAllowed);
  impl.reset();
}

int Recordset::State() const { return impl_->open ? adStateOpen : adStateClosed; }

bool Recordset::BOF() const {
  if (!impl_->open) RaiseAdo(adErrObjectClosed);
  return impl_->bof;
}

bool Recordset::Eof() const {
  if (!impl_->open) RaiseAdo(adErrObjectClosed);
  return impl_->eof;
}

// A pending edit is saved first through Update, whose failure propagates and leaves the position
// unchanged.
void Recordset::MoveFirst() {
  auto& impl = *impl_;
  if (!impl.open) RaiseAdo(adErrObjectClosed);
  if (impl.editMode != adEditNone) Update();
  if (impl.streaming) {
    // Already on the first streamed row: nothing to re-run.
    if (impl.streamPos == 1) return;
    impl.requireConnection();
    // Forward-only: ADO runs the selection again.
    try {
      impl.cursor.reset();
      auto cursor = impl.driver->execute(impl.sql, impl.params, impl.timeout);
      while (cursor->nextResult() && !cursor->hasColumns()) {
      }
      impl.cursor = std::move(cursor);
      impl.streamFirst();
    } catch (const DriverError& e) {
      // The old cursor is already released, so a failed re-run leaves no current row.
      impl.bof = impl.eof = true;
      impl.cn->raise(e.errors());
    }
    return;
  }
  if (impl.rows.empty()) RaiseAdo(kErrBofEof);
  impl.pos = 0;
  impl.bof = impl.eof = false;
}

// Client example: with 3 rows at pos 2, the move gives pos 3 and eof; from BOF it lands on row 0.
void Recordset::MoveNext() {
  auto& impl = *impl_;
  if (!impl.open) RaiseAdo(adErrObjectClosed);
  if (impl.editMode != adEditNone) Update();
  // At EOF the move raises instead of staying put.
  if (impl.eof) RaiseAdo(kErrBofEof);
  if (impl.streaming) {
    impl.requireConnection();
    bool got;
    try {
      // fetch overwrites cur through slots, so the values of the previous row are gone after this.
      got = impl.cursor->fetch(impl.slots.data());
    } catch (const DriverError& e) {
      impl.eof = true;
      impl.cn->raise(e.errors());
    }
    if (got) {
      ++impl.streamPos;
    } else {
      impl.eof = true;
      if (impl.count == -2) impl.count = impl.streamPos;  // every row seen: the count is known
    }
    impl.bof = false;
    return;
  }
  if (impl.bof) {
    impl.bof = false;
    impl.pos = 0;
  } else {
    ++impl.pos;
  }
  impl.eof = impl.pos >= static_cast<long>(impl.rows.size());
}

// Streaming raises before any pending edit is saved; client-side, from EOF it lands on the last
// row and from row 0 it goes to BOF with pos clamped to 0.
void Recordset::MovePrevious() {
  auto& impl = *impl_;
  if (!impl.open) RaiseAdo(adErrObjectClosed);
  if (impl.streaming) RaiseAdo(kErrFetchBackward);
  if (impl.editMode != adEditNone) Update();
  if (impl.bof) RaiseAdo(kErrBofEof);
  if (impl.eof) {
    impl.eof = false;
    impl.pos = static_cast<long>(impl.rows.size()) - 1;
  } else {
    --impl.pos;
  }
  impl.bof = impl.pos < 0;
  if (impl.bof) impl.pos = 0;
  // With no rows pos would be -1; both flags are set so cell never indexes an empty vector.
  if (impl.rows.empty()) impl.bof = impl.eof = true;
}

void Recordset::MoveLast() {
  auto& impl = *impl_;
  if (!impl.open) RaiseAdo(adErrObjectClosed);
  if (impl.editMode != adEditNone) Update();
  // Streaming reads ahead into next and swaps, so cur always holds the last row fetched with
  // success.
  if (impl.streaming) {
    if (impl.eof) RaiseAdo(kErrBofEof);
    impl.requireConnection();
    std::vector<vb::Variant> next(impl.cur.size());
    std::vector<vb::Variant*> ptrs(next.size());
    for (size_t i = 0; i < next.size(); ++i) ptrs[i] = &next[i];
    try {
      while (impl.cursor->fetch(ptrs.data())) {
        impl.cur.swap(next);
        // After the swap next owns the former cur buffer and cur the filled one, so ptrs and slots
        // are re-aimed at their new buffers.
        for (size_t i = 0; i < next.size(); ++i) {
          ptrs[i] = &next[i];
          impl.slots[i] = &impl.cur[i];
        }
        // Example: on row 2 of 5, three fetches succeed, streamPos ends at 5 and eof stays false
        // on the last row.
        ++impl.streamPos;
      }
    } catch (const DriverError& e) {
      impl.cn->raise(e.errors());
    }
    if (impl.count == -2) impl.count = impl.streamPos;
    return;
  }
  if (impl.rows.empty()) RaiseAdo(kErrBofEof);
  impl.pos = static_cast<long>(impl.rows.size()) - 1;
  impl.bof = impl.eof = false;
}

// Client-side this is the row count held; streaming asks the driver once and remembers the answer,
// a failure as -1. Without a connection it returns -1 and the count stays unasked.
long Recordset::RecordCount() const {
  auto& impl = *impl_;
  if (!impl.open) RaiseAdo(adErrObjectClosed);
  if (!impl.streaming) return static_cast<long>(impl.rows.size());
  if (impl.count == -2 && impl.connected()) {
    try {
      impl.count = impl.driver->countRows(impl.sql, impl.params, impl.timeout);
    } catch (const DriverError&) {
      impl.count = -1;
    }
  }
  return impl.count < 0 ? -1 : impl.count;
}

// 1-based, so the first row is 1; -1 whenever there is no current row.
long Recordset::AbsolutePosition() const {
  auto& impl = *impl_;
  if (!impl.open) RaiseAdo(adErrObjectClosed);
  if (impl.bof || impl.eof) return -1;
  return impl.streaming ? impl.streamPos : impl.pos + 1;
}

// Does not check open: a closed recordset has no fields after reset, so it returns 0.
long Recordset::FieldCount() const { return static_cast<long>(impl_->fields.size()); }

Field& Recordset::Fields(long index) {
  if (index < 0 || index >= FieldCount()) RaiseAdo(kErrNotFound);
  return impl_->fields[static_cast<size_t>(index)];
}

// Case-insensitive, first match wins; "[Name]" is retried once without its brackets, and "[]" is
// too short to be stripped.
Field& Recordset::Fields(std::string_view name) {
  for (auto& f : impl_->fields)
    if (vb::ascii::Equals(f.Name, name)) return f;
  // "[NAME]" names the same field.
  if (name.size() > 2 && name.front() == '[' && name.back() == ']') return Fields(name.substr(1, name.size() - 2));
  RaiseAdo(kErrNotFound);
}

// Unlike Fields, no bracket stripping and no raise: a missing name gives false.
bool Recordset::HasField(std::string_view name) const {
  for (const auto& f : impl_->fields)
    if (vb::ascii::Equals(f.Name, name)) return true;
  return false;
}

// A pending edit is saved first; every field is set to Null, not Empty, so Value shows Null for
// columns the caller never sets.
void Recordset::AddNew() {
  auto& impl = *impl_;
  if (!impl.open) RaiseAdo(adErrObjectClosed);
  if (!impl.updatable) RaiseAdo(adErrNoBaseTable);
  if (impl.editMode != adEditNone) Update();
  impl.posBeforeAdd = impl.pos;
  impl.bofBeforeAdd = impl.bof;
  impl.eofBeforeAdd = impl.eof;
  for (auto& f : impl.fields) {
    f.value_ = vb::Variant::null();
    f.original_ = vb::Variant();
    f.dirty_ = false;
  }
  impl.editMode = adEditAdd;
}

// Builds a parameterized INSERT or UPDATE from the dirty fields, runs it on the connection, then
// mirrors the change into the client rows; without a pending edit it returns at once.
void Recordset::Update() {
  auto& impl = *impl_;
  if (!impl.open) RaiseAdo(adErrObjectClosed);
  if (impl.editMode == adEditNone) return;
  if (!impl.updatable) RaiseAdo(adErrNoBaseTable);
  impl.requireConnection();
  Connection& cn = *impl.cn;
  auto& drv = *impl.driver;
  const std::string table = impl.quotedTable();
  std::vector<vb::Variant> params;
  std::string sql;
  if (impl.editMode == adEditAdd) {
    std::string names, marks;
    for (auto& f : impl.fields) {
      // Example: with A set and B not, the text is "INSERT INTO t (A) VALUES (?)"; with nothing
      // set it becomes DEFAULT VALUES.
      if (!f.dirty_ || f.baseColumn_.empty()) continue;
      if (!names.empty()) {
        names += ", ";
        marks += ", ";
      }
      names += drv.quoteIdentifier(f.baseColumn_);
      marks += "?";
      params.push_back(f.value_);
    }
    sql = names.empty() ? "INSERT INTO " + table + " DEFAULT VALUES"
                        : "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")";
  } else {
    std::string sets;
    for (auto& f : impl.fields) {
      // Fields changed on an existing row always have a base column, since SetValue refused the
      // others.
      if (!f.dirty_) continue;
      if (!sets.empty()) sets += ", ";
      sets += drv.quoteIdentifier(f.baseColumn_) + " = ?";
      params.push_back(f.value_);
    }
    // An edit in progress with no changed field ends without any statement.
    if (sets.empty()) {
      impl.editMode = adEditNone;
      return;
    }
    // The row is found by its key when the selection holds it, else by every value read.
    std::vector<std::string> key = drv.primaryKey(impl.table.back());
    // Every key column must be in the selection; a single missing one clears where and sends the
    // row to the fallback below.
    std::vector<size_t> where;
    for (const auto& k : key) {
      bool found = false;
      for (size_t i = 0; i < impl.fields.size(); ++i)
        if (vb::ascii::Equals(impl.fields[i].baseColumn_, k)) {
          where.push_back(i);
          found = true;
          break;
        }
      if (!found) {
        where.clear();
        break;
      }
    }
    if (key.empty() || where.empty()) {
      where.clear();
      // Fallback: every column with a base column that is not binary and whose DefinedSize is
      // under 8000.
      for (size_t i = 0; i < impl.fields.size(); ++i)
        if (!impl.fields[i].baseColumn_.empty() && !IsBinary(impl.fields[i].Type) &&
            impl.fields[i].DefinedSize < 8000)
          where.push_back(i);
    }
    std::string cond;
    for (size_t i : where) {
      const Field& f = impl.fields[i];
      // Changed fields match on the value first read, the others on the current row; Null becomes
      // IS NULL with no parameter, so orig A=5 and B Null give "A = ? AND B IS NULL" with one
      // value.
      const vb::Variant& orig = f.dirty_ ? f.original_ : impl.cell(static_cast<long>(i));
      if (!cond.empty()) cond += " AND ";
      if (orig.isNull()) {
        cond += drv.quoteIdentifier(f.baseColumn_) + " IS NULL";
      } else {
        cond += drv.quoteIdentifier(f.baseColumn_) + " = ?";
        params.push_back(orig);
      }
    }
    // The SET values are pushed before the WHERE values, matching the order of the "?" marks in
    // the text.
    sql = "UPDATE " + table + " SET " + sets + (cond.empty() ? "" : " WHERE " + cond);
  }

  cn.errors_.Clear();
  long affected = -1;
  try {
    auto cursor = drv.execute(sql, params, cn.CommandTimeout, false);
    // affected keeps the last non-negative count any result reported; it stays -1 when none did.
    while (cursor->nextResult())
      if (cursor->rowsAffected() >= 0) affected = cursor->rowsAffected();
  } catch (const DriverError& e) {
    cn.raise(e.errors());  // the edit stays pending: the caller may correct it or cancel it
  }
  // Only edits of existing rows are checked: 0 rows means the row changed or vanished since it was
  // read; the error is both recorded and raised, and the edit stays pending. A count of -1 passes.
  if (impl.editMode == adEditInProgress && affected == 0) {
    cn.errors_.Add(detail::MakeError(adErrRowNotFound, AdoText(adErrRowNotFound), kRecordsetSource));
    RaiseAdo(adErrRowNotFound);
  }

  std::vector<vb::Variant> row(impl.fields.size());
  if (impl.editMode == adEditAdd) {
    // The new client row takes the pending values, including the Null that AddNew gave to unset
    // fields.
    for (size_t i = 0; i < row.size(); ++i) row[i] = impl.fields[i].value_;
    // An identity key the engine assigned.
    std::vector<std::string> key = drv.primaryKey(impl.table.back());
    if (key.size() == 1) {
      for (size_t i = 0; i < row.size(); ++i) {
        const Field& f = impl.fields[i];
        // Only a single-column key not set by the caller and of an integer-like type takes the
        // engine's last insert id; if reading it fails the value stays Null.
        if (vb::ascii::Equals(f.baseColumn_, key[0]) && !f.dirty_ &&
            (f.Type == adInteger || f.Type == adBigInt || f.Type == adSmallInt || f.Type == adNumeric)) {
          try {
            row[i] = detail::FromInteger(drv.lastInsertId(), impl.cols[i]);
          } catch (const DriverError&) {
          }
        }
      }
    }
    // The new row goes to the end of the client rows and becomes current, whatever position it was
    // added from.
    impl.rows.push_back(std::move(row));
    impl.pos = static_cast<long>(impl.rows.size()) - 1;
    impl.bof = impl.eof = false;
  } else {
    // Only changed values are written back into the current row; the rest keep what was read.
    auto& target = impl.rows[static_cast<size_t>(impl.pos)];
    for (size_t i = 0; i < target.size(); ++i)
      if (impl.fields[i].dirty_) target[i] = impl.fields[i].value_;
  }
  // Pending values are cleared only after success, so Value reads the stored row again.
  for (auto& f : impl.fields) {
    f.dirty_ = false;
    f.value_ = vb::Variant();
    f.original_ = vb::Variant();
  }
  impl.editMode = adEditNone;
}

// Position is restored only after AddNew; changed values of an existing row are just dropped.
// Needs neither a connection nor an updatable recordset.
void Recordset::CancelUpdate() {
  auto& impl = *impl_;
  if (!impl.open) RaiseAdo(adErrObjectClosed);
  if (impl.editMode == adEditAdd) {
    impl.pos = impl.posBeforeAdd;
    impl.bof = impl.bofBeforeAdd;
    impl.eof = impl.eofBeforeAdd;
  }
  for (auto& f : impl.fields) {
    f.dirty_ = false;
    f.value_ = vb::Variant();
    f.original_ = vb::Variant();
  }
  impl.editMode = adEditNone;
}

int Recordset::EditMode() const { return impl_->editMode; }

// rows below 0 means all; each row is read through cell and followed by MoveNext, so with 2 asked
// of 5 rows from row 1 it returns 2 and row 3 becomes current.
std::vector<std::vector<vb::Variant>> Recordset::GetRows(long rows) {
  auto& impl = *impl_;
  if (!impl.open) RaiseAdo(adErrObjectClosed);
  if (impl.editMode != adEditNone) Update();
  // From BOF with rows present it starts at the first row; streaming this re-runs the selection.
  if (impl.bof && !impl.eof) MoveFirst();
  if (impl.eof) RaiseAdo(kErrBofEof);
  std::vector<std::vector<vb::Variant>> out;
  while (!impl.eof && (rows < 0 || static_cast<long>(out.size()) < rows)) {
    std::vector<vb::Variant> row(impl.fields.size());
    for (size_t i = 0; i < row.size(); ++i) row[i] = impl.cell(static_cast<long>(i));
    out.push_back(std::move(row));
    MoveNext();
  }
  return out;
}

// Streams the remaining rows to the callback without copying them into Variants; returns false,
// moving nothing, unless the recordset is open, streaming, not editing, not at EOF and still
// connected.
bool Recordset::RecorrerCrudo(const std::function<void(const FilaCruda&)>& fila) {
  auto& impl = *impl_;
  if (!impl.open || !impl.streaming || impl.editMode != adEditNone || impl.eof || !impl.connected()) return false;
  // The pointer is taken once and passed again after each advance; false here also leaves the
  // position untouched.
  const FilaCruda* cruda = impl.cursor ? impl.cursor->raw() : nullptr;
  if (!cruda) return false;
  for (;;) {
    fila(*cruda);
    bool got;
    try {
      // A failure marks EOF and raises through the connection, leaving the rows seen so far
      // consumed.
      got = impl.cursor->advance();
    } catch (const DriverError& e) {
      impl.eof = true;
      impl.cn->raise(e.errors());
    }
    impl.bof = false;
    if (!got) break;
    ++impl.streamPos;
  }
  impl.eof = true;
  // Reaching the end makes the count known, as in MoveNext.
  if (impl.count == -2) impl.count = impl.streamPos;
  return true;
}

// ---------------------------------------------------------------- Connection

namespace {
// A function-local static shared by every connection; empty until SetDriverFactory installs one.
DriverFactory& InstalledFactory() {
  static DriverFactory factory;
  return factory;
}
}  // namespace

// Read only in Connection::Open, so connections already open keep their driver.
void SetDriverFactory(DriverFactory factory) { InstalledFactory() = std::move(factory); }

Connection::Connection() = default;

// Errors from Close, including a failed rollback path, are swallowed because a destructor must not
// throw.
Connection::~Connection() {
  if (open_) {
    try {
      Close();
    } catch (...) {
    }
  }
}

// Every error is appended to Errors, timeouts set the flag, and one timeout is counted per call
// however many errors carry it; the first error is thrown, and an empty list throws
// adErrProviderFailed.
void Connection::raise(const std::vector<Error>& errors) {
  for (const auto& e : errors) {
    errors_.Add(e);
    if (e.Number == adErrTimeout) timedOut_ = true;
  }
  if (std::any_of(errors.begin(), errors.end(), [](const Error& e) { return e.Number == adErrTimeout; })) ++timeOuts_;
  if (errors.empty()) RaiseAdo(adErrProviderFailed, kConnectionSource);
  throw vb::VbError(errors.front().Number, errors.front().Description, errors.front().Source);
}

void Connection::applyIsolation() {
  // The lock wait follows CommandTimeout on every call, so changing CommandTimeout takes effect on
  // the next statement.
  if (open_) driver_->setLockWait(CommandTimeout);
  if (open_ && DefaultDatabase != appliedDatabase_ && !vb::ascii::TrimSpace(DefaultDatabase).empty() &&
      driver_->provider() == Provider::SqlServer) {
    // Bracket quoting doubles each "]": "a]b" becomes "[a]]b]".
    std::string name = "[";
    for (char c : vb::ascii::TrimSpace(DefaultDatabase)) {
      name += c;
      if (c == ']') name += ']';
    }
    name += "]";
    try {
      auto cursor = driver_->execute("USE " + name, {}, CommandTimeout, false);
      while (cursor->nextResult()) {
      }
    } catch (const DriverError& e) {
      // The property is put back before raising, so the failing name is not tried again on the
      // next call.
      DefaultDatabase = appliedDatabase_;
      raise(e.errors());
    }
    appliedDatabase_ = DefaultDatabase;
  }
  // Isolation is not changed inside a transaction; a change made meanwhile is applied on the first
  // call after it ends.
  if (!open_ || transactionLevel_ > 0 || IsolationLevel == appliedIsolation_) return;
  try {
    driver_->setIsolation(IsolationLevel);
  } catch (const DriverError&) {
    // Accepted and ignored where the engine cannot change it.
  }
  // Recorded even when the engine refused it, so the attempt is not repeated on every call.
  appliedIsolation_ = IsolationLevel;
}

void Connection::Open(const std::string& connectionString, const std::string& user, const std::string& password) {
  if (open_) RaiseAdo(adErrObjectOpen, kConnectionSource);
  errors_.Clear();
  timedOut_ = false;
  // An empty argument falls back to the ConnectionString property.
  const std::string cs = connectionString.empty() ? ConnectionString : connectionString;
  ConnectionTarget target;
  try {
    target = ParseConnectionString(cs, user, password);
  } catch (const vb::VbError& e) {
    // Parse errors are recorded in Errors as well as rethrown, so callers that read Errors see
    // them.
    errors_.Add(detail::MakeError(e.number(), e.description(), kConnectionSource));
    throw;
  }
  std::shared_ptr<detail::Driver> drv;
  // An installed factory may return null for a provider; the built-in Sqlite or ODBC driver is
  // used then.
  if (InstalledFactory()) drv = InstalledFactory()(target.provider);
  if (!drv && target.provider == Provider::Sqlite) drv = detail::MakeSqliteDriver();
  else if (!drv) drv = detail::MakeOdbcDriver(target.provider);
  try {
    drv->setLockWait(CommandTimeout);
    drv->open(target, password, ConnectionTimeout);
  } catch (const DriverError& e) {
    raise(e.errors());
  }
  // Stored only after a successful open; a failure leaves the connection closed.
  driver_ = std::move(drv);
  open_ = true;
  transactionLevel_ = 0;
  // Set to 0 so the applyIsolation call below applies IsolationLevel unless it is 0 too.
  appliedIsolation_ = 0;
  // The property keeps the string without its password.
  ConnectionString = StripPassword(cs);
  DefaultDatabase = target.database.empty() ? driver_->databaseName() : target.database;
  // Marked as already applied, so opening never sends a USE for the database just connected to.
  appliedDatabase_ = DefaultDatabase;
  applyIsolation();
}

void Connection::Close() {
  if (!open_) RaiseAdo(adErrObjectClosed, kConnectionSource);
  // An open transaction is rolled back first; its errors are dropped so the close still happens.
  if (transactionLevel_ > 0) {
    try {
      driver_->rollback();
    } catch (const DriverError&) {
    }
  }
  driver_->close();
  open_ = false;
  transactionLevel_ = 0;
}

int Connection::State() const { return open_ ? adStateOpen : adStateClosed; }

int ExactDigits(Provider p) { return p == Provider::Sqlite ? 15 : 0; }

// Passes only each argument's name, type, size, precision and scale; returns false when closed and
// raises driver errors through the connection.
bool Connection::DefinirFuncion(const std::string& nombre, const std::vector<Field>& argumentos, FuncionMotor cuerpo) {
  if (!open_ || !driver_) return false;
  std::vector<detail::Column> cols;
  for (const Field& f : argumentos) {
    detail::Column c;
    c.name = f.Name;
    c.type = f.Type;
    c.definedSize = f.DefinedSize;
    c.precision = f.Precision;
    c.scale = f.NumericScale;
    cols.push_back(std::move(c));
  }
  try {
    return driver_->defineFunction(nombre, std::move(cols), std::move(cuerpo));
  } catch (const detail::DriverError& e) {
    raise(e.errors());
  }
}

std::optional<int64_t> Connection::VersionDeDatos() {
  if (!open_ || !driver_) return std::nullopt;
  return driver_->dataVersion();
}

// Provider::None whenever closed, even if a driver is still held.
Provider Connection::provider() const { return open_ && driver_ ? driver_->provider() : Provider::None; }

std::string Connection::engineText(const std::string& sql, int options) const {
  // Rewrites only for Oracle, when a dialect function is set and the caller did not pass
  // adCmdEngineText; -1 counts as no options.
  const bool own = options != -1 && (options & adCmdEngineText) != 0;
  if (own || !OracleDialect || provider() != Provider::Oracle) return sql;
  return OracleDialect(sql);
}

// Reads the whole batch: the first rowset becomes a client-side static recordset, later rowsets
// are drained, counts are summed, and every error is collected and raised only after the last
// result.
std::unique_ptr<Recordset> Connection::Execute(const std::string& text, long* recordsAffected,
                                               const std::vector<vb::Variant>& params, int options) {
  if (!open_) RaiseAdo(adErrInvalidConnection, kConnectionSource);
  const std::string sql = engineText(text, options);
  errors_.Clear();
  applyIsolation();
  auto rs = std::make_unique<Recordset>();
  long total = -1;
  std::vector<Error> failures;
  std::unique_ptr<detail::Cursor> cursor;
  try {
    cursor = driver_->execute(sql, params, CommandTimeout);
  } catch (const DriverError& e) {
    raise(e.errors());
  }
  // Every result is read, so that an error in any statement of the batch is seen.
  for (int guard = 0; guard < 100000; ++guard) {
    try {
      if (!cursor->nextResult()) break;
      if (cursor->hasColumns()) {
        // Only the first rowset is kept; the returned recordset is never updatable since its table
        // stays empty.
        if (!rs->impl_->open) {
          auto& impl = *rs->impl_;
          impl.driver = driver_;
          impl.generation = driver_->generation();
          impl.cn = this;
          impl.sql = sql;
          impl.setColumns(rs.get(), cursor->columns());
          impl.readAll(*cursor);
          impl.open = true;
          rs->CursorLocation = adUseClient;
          rs->CursorType = adOpenStatic;
          rs->Source = sql;
        } else {
          std::vector<vb::Variant> sink(cursor->columns().size());
          std::vector<vb::Variant*> ptrs;
          for (auto& v : sink) ptrs.push_back(&v);
          while (cursor->fetch(ptrs.data())) {
          }
        }
      } else if (cursor->rowsAffected() >= 0) {
        // total starts at -1 and becomes a sum once any result reports: counts 2 and 3 give 5.
        total = (total < 0 ? 0 : total) + cursor->rowsAffected();
      }
    } catch (const DriverError& e) {
      // A failing result does not stop the loop; the batch continues with the next result.
      failures.insert(failures.end(), e.errors().begin(), e.errors().end());
    }
  }
  // Written before any raise, so the caller sees the counts even when the batch fails.
  if (recordsAffected) *recordsAffected = total;
  if (!failures.empty()) raise(failures);
  // When no rowset came back the recordset is returned closed.
  return rs;
}

// One level only; isolation is applied while the level is still 0, so a pending change takes
// effect for this transaction.
long Connection::BeginTrans() {
  if (!open_) RaiseAdo(adErrInvalidConnection, kConnectionSource);
  if (transactionLevel_ > 0) RaiseAdo(kErrNestedTransaction, kConnectionSource);
  applyIsolation();
  try {
    driver_->begin(IsolationLevel);
  } catch (const DriverError& e) {
    // Errors is cleared only on failure, leaving just the driver's errors from this call.
    errors_.Clear();
    raise(e.errors());
  }
  transactionLevel_ = 1;
  return transactionLevel_;
}

void Connection::CommitTrans() {
  if (!open_) RaiseAdo(adErrInvalidConnection, kConnectionSource);
  if (transactionLevel_ == 0) RaiseAdo(kErrNoTransaction, kConnectionSource);
  try {
    // A failed commit keeps the level at 1, so RollbackTrans can still be called.
    driver_->commit();
  } catch (const DriverError& e) {
    errors_.Clear();
    raise(e.errors());  // still inside the transaction: the caller rolls it back
  }
  transactionLevel_ = 0;
}

void Connection::RollbackTrans() {
  if (!open_) RaiseAdo(adErrInvalidConnection, kConnectionSource);
  if (transactionLevel_ == 0) RaiseAdo(kErrNoTransaction, kConnectionSource);
  // Cleared before the rollback runs, so even a failed rollback leaves no transaction recorded.
  transactionLevel_ = 0;
  try {
    driver_->rollback();
  } catch (const DriverError& e) {
    errors_.Clear();
    raise(e.errors());
  }
}

int Connection::TransactionLevel() const { return transactionLevel_; }

// Asks the driver only outside an explicit transaction; otherwise false.
bool Connection::StatementTransactionOpen() {
  if (!open_ || transactionLevel_ > 0) return false;
  return driver_->statementTransactionOpen();
}

Errors& Connection::errors() { return errors_; }

std::unique_ptr<Recordset> Connection::OpenSchema(int schema, const std::vector<vb::Variant>& criteria) {
  if (!open_) RaiseAdo(adErrInvalidConnection, kConnectionSource);
  errors_.Clear();
  // Criteria are 0-based; a missing, Null or Empty entry gives "", and only entries 2 and 3 are
  // passed to the driver.
  auto restriction = [&](size_t i) -> std::string {
    if (i >= criteria.size() || criteria[i].isNull() || criteria[i].isEmpty()) return "";
    return criteria[i].text();
  };
  detail::SchemaTable t;
  try {
    // Only tables and columns are supported; any other schema raises adErrNoBaseTable, which the
    // DriverError handler does not catch.
    if (schema == adSchemaTables) t = driver_->tables(restriction(2), restriction(3));
    else if (schema == adSchemaColumns) t = driver_->columns(restriction(2), restriction(3));
    else RaiseAdo(adErrNoBaseTable, kConnectionSource);
  } catch (const DriverError& e) {
    raise(e.errors());
  }
  auto rs = std::make_unique<Recordset>();
  auto& impl = *rs->impl_;
  impl.driver = driver_;
  impl.generation = driver_->generation();
  impl.cn = this;
  // Rows are filled in place of a statement, so sql stays empty and the recordset is read-only.
  impl.setColumns(rs.get(), t.columns);
  impl.rows = std::move(t.rows);
  impl.pos = 0;
  impl.bof = impl.eof = impl.rows.empty();
  impl.open = true;
  rs->CursorLocation = adUseClient;
  rs->CursorType = adOpenStatic;
  return rs;
}

int64_t Connection::LastInsertId() {
  if (!open_) RaiseAdo(adErrInvalidConnection, kConnectionSource);
  try {
    // Errors is cleared only when the driver fails, so the raised errors are the only ones left.
    return driver_->lastInsertId();
  } catch (const DriverError& e) {
    errors_.Clear();
    raise(e.errors());
  }
}

}  // namespace ado
