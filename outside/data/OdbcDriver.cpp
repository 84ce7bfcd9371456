// The server provider: ODBC through unixODBC (SQL Server through FreeTDS, Oracle's driver,
// or any driver named in the string). SQL runs as written.
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <deque>

#include "outside/data/Driver.h"

namespace ado::detail {

namespace {
// The Number given to every truncation, whether it comes from SQLSTATE 22001, from a native
// truncation number, or from an engine's own error mapped in MapNative; the other errors take
// theirs from NumberForSqlState.
constexpr long kTruncationNumber = -2147217833;

// SQL_SUCCESS_WITH_INFO counts as success, so a call that only left warnings goes on; callers read
// the records only when this is false.
bool Ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

}  // namespace

// SQL Server's native numbers for what other engines report in their own words.
void MapNative(Dbms dbms, Error& e) {
  // Oracle reports numbers, so its branch maps native numbers; the embedded engine is matched by
  // words in its message, and every other engine keeps the driver's values.
  if (dbms == Dbms::Oracle) {
    switch (e.NativeError) {
      case 1: e.NativeError = nativeDuplicateKey; break;
      case 2290: case 2291: case 2292: e.NativeError = nativeReference; break;
      case 1400: case 1407: e.NativeError = nativeNotNull; break;
      case 12899: case 1401: e.NativeError = nativeTruncation; e.Number = kTruncationNumber; break;
      // A missing table takes native number 208 and adErrNoSuchTable, the same pair the
      // embedded-engine branch gives "no such table".
      case 942: e.NativeError = 208; e.Number = adErrNoSuchTable; break;
      default: break;
    }
    // Only after the switch do the three integrity kinds share adErrIntegrity; a truncation or a
    // missing table keeps the Number set in its own case.
    if (e.NativeError == nativeDuplicateKey || e.NativeError == nativeReference || e.NativeError == nativeNotNull)
      e.Number = adErrIntegrity;
  } else if (dbms == Dbms::Sqlite) {
    // The message is lowercased once so each test below ignores case; the first test that matches
    // decides, so a message holding two of these phrases gets the earlier kind.
    std::string m = vb::ascii::Lower(e.Description);
    auto has = [&](const char* w) { return m.find(w) != std::string::npos; };
    if (has("unique constraint") || has("primary key must be unique") || has("not unique")) {
      e.Number = adErrIntegrity; e.NativeError = nativeDuplicateKey; e.SQLState = "23000";
    } else if (has("not null constraint") || has("may not be null")) {
      e.Number = adErrIntegrity; e.NativeError = nativeNotNull; e.SQLState = "23000";
    } else if (has("foreign key constraint") || has("check constraint")) {
      e.Number = adErrIntegrity; e.NativeError = nativeReference; e.SQLState = "23000";
    } else if (has("truncat")) {
      e.Number = kTruncationNumber; e.NativeError = nativeTruncation; e.SQLState = "22001";
    } else if (has("no such table")) {
      e.Number = adErrNoSuchTable; e.NativeError = 208; e.SQLState = "42S02";
    } else if (has("no such column")) {
      e.Number = adErrSyntax; e.NativeError = 207; e.SQLState = "42S22";
    } else if (has("syntax error") || has("incomplete input")) {
      e.Number = adErrSyntax; e.NativeError = 102; e.SQLState = "42000";
    } else if (has("interrupt")) {
      e.Number = adErrTimeout; e.SQLState = "HYT00";
    } else if (has("database is locked") || has("database table is locked")) {
      // Its busy wait is over: a time-out, as the embedded engine reports it.
      e.Number = adErrTimeout; e.NativeError = 1222; e.SQLState = "HYT00";
    }
  }
}

namespace {

// The error records of a handle; warnings and informational messages are left out.
std::vector<Error> Diagnostics(SQLSMALLINT type, SQLHANDLE h, Dbms dbms) {
  std::vector<Error> out;
  // Records are numbered from 1, and SQLGetDiagRec fails (SQL_NO_DATA) one past the last, which
  // ends the loop.
  for (SQLSMALLINT i = 1;; ++i) {
    SQLCHAR state[6] = {0};
    SQLINTEGER native = 0;
    SQLCHAR msg[2048];
    SQLSMALLINT len = 0;
    SQLRETURN rc = SQLGetDiagRec(type, h, i, state, &native, msg, sizeof msg, &len);
    if (!Ok(rc)) break;
    std::string st(reinterpret_cast<char*>(state));
    // The rfind at position 0 is a prefix test, so every SQLSTATE of class 01 is left out.
    if (st.rfind("01", 0) == 0) continue;  // warnings: "changed database context" and the like
    Error e;
    e.SQLState = st;
    e.NativeError = native;
    // len is the full length of the message even when the driver cut it to fit, so it is held to
    // the 2047 bytes the buffer can hold before its NUL, and a negative len counts as 0.
    e.Description = std::string(reinterpret_cast<char*>(msg), std::min<size_t>(static_cast<size_t>(std::max<SQLSMALLINT>(len, 0)), sizeof msg - 1));
    e.Source = "ODBC";
    // The native numbers checked on the next line outrank the SQLSTATE, and MapNative, run last,
    // may overwrite both.
    e.Number = st == "22001" ? kTruncationNumber : NumberForSqlState(st);
    if (native == nativeTruncation || native == nativeTruncation2019) e.Number = kTruncationNumber;
    MapNative(dbms, e);
    out.push_back(std::move(e));
  }
  // At least one record is always returned, so callers such as nextResult can read errs.front()
  // without checking for an empty list.
  if (out.empty())
    out.push_back(MakeError(adErrProviderFailed, "Error no especificado del controlador ODBC", "ODBC", "HY000", 0));
  return out;
}

// An empty string when the call fails; open falls back on this to choose the engine and the quote
// character.
std::string GetInfoText(SQLHDBC dbc, SQLUSMALLINT what) {
  char buf[512] = {0};
  SQLSMALLINT len = 0;
  if (!Ok(SQLGetInfo(dbc, what, buf, sizeof buf, &len))) return "";
  return buf;
}

// A word or a mark of a statement outside literals, quoted names and comments, with the depth
// of parentheses it stands at.
struct SqlToken {
  // at and end are byte offsets into the statement, end one past the last byte; word is false for
  // marks and for tokens that begin with a digit.
  size_t at, end;
  int depth;
  bool word;
};

std::vector<SqlToken> SqlTokens(const std::string& s) {
  std::vector<SqlToken> out;
  // Bytes of 0x80 and above count as word bytes, so a name written in multibyte UTF-8 stays one
  // token.
  auto wordChar = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '@' || c == '#' || c == '$' ||
           static_cast<unsigned char>(c) >= 0x80;
  };
  int depth = 0;
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    size_t e = i + 1;
    // A quoted literal, a quoted name or a bracketed name yields no token; for 'it''s' the first
    // scan stops at the doubled quote, the next round opens at its partner and closes at the last
    // quote, and an unclosed quote skips to the end.
    if (c == '\'' || c == '"' || c == '[') {
      // A doubled quote closes and reopens: the next round skips the rest.
      e = s.find(c == '[' ? ']' : c, i + 1);
      i = e == std::string::npos ? s.size() : e + 1;
      continue;
    }
    // A line comment runs to the newline; a block comment without its closing mark swallows the
    // rest of the text.
    if (c == '-' && s.compare(i, 2, "--") == 0) {
      e = s.find('\n', i);
      i = e == std::string::npos ? s.size() : e + 1;
      continue;
    }
    if (c == '/' && s.compare(i, 2, "/*") == 0) {
      e = s.find("*/", i + 2);
      i = e == std::string::npos ? s.size() : e + 2;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    if (wordChar(c)) {
      while (e < s.size() && (wordChar(s[e]) || (std::isdigit(static_cast<unsigned char>(c)) && s[e] == '.'))) ++e;
      out.push_back({i, e, depth, !std::isdigit(static_cast<unsigned char>(c))});
    } else {
      // A closing parenthesis drops the depth before it is recorded and an opening one raises it
      // after, so both marks of a pair stand at the outer depth: in "f(x)", f, ( and ) are at 0
      // and x is at 1.
      if (c == ')') --depth;
      out.push_back({i, e, depth, false});
      if (c == '(') ++depth;
    }
    i = e;
  }
  return out;
}

// Uppercased so keyword comparisons ignore case.
std::string TokenWord(const std::string& s, const SqlToken& t) { return vb::ascii::Upper(s.substr(t.at, t.end - t.at)); }

// "SELECT ... ORDER BY x" without its ORDER BY (a derived table refuses it on SQL Server),
// unless a TOP makes the order part of the selection.
std::string WithoutOrderBy(const std::string& s) {
  // Only words at depth 0 count, so an ORDER BY inside a subquery stays where it is.
  const std::vector<SqlToken> t = SqlTokens(s);
  size_t orderAt = std::string::npos;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i].depth != 0 || !t[i].word) continue;
    const std::string w = TokenWord(s, t[i]);
    // A TOP at depth 0, before or after the ORDER BY, keeps the whole text unchanged.
    if (w == "TOP") return s;
    if (w == "ORDER" && orderAt == std::string::npos && i + 1 < t.size() && t[i + 1].word &&
        TokenWord(s, t[i + 1]) == "BY")
      orderAt = t[i].at;
  }
  // The text is cut at the first ORDER followed by BY, so "SELECT a FROM t ORDER BY a" becomes
  // "SELECT a FROM t ".
  return orderAt == std::string::npos ? s : s.substr(0, orderAt);
}

}  // namespace

// Builds the COUNT(*) that countRows runs with the same parameters as the selection, so the count
// of ? markers must stay the same as in the selection.
std::string CountStatement(const std::string& selection) {
  std::string s = selection;
  while (!s.empty() && (s.back() == ';' || std::isspace(static_cast<unsigned char>(s.back())))) s.pop_back();
  s = WithoutOrderBy(s);
  // The newline before the closing parenthesis keeps a trailing "--" comment in the inner text
  // from hiding it.
  auto wrap = [](const std::string& inner) { return "SELECT COUNT(*) FROM (" + inner + "\n) velomar_count"; };
  const std::vector<SqlToken> t = SqlTokens(s);
  // A statement that does not start with SELECT (an EXEC, or a WITH) is wrapped whole, select list
  // and all.
  if (t.empty() || !t[0].word || TokenWord(s, t[0]) != "SELECT") return wrap(s);
  // Words after which the rows depend on the select list, or that a derived table refuses.
  static const char* const kKeep[] = {"DISTINCT", "TOP",       "INTO",   "GROUP", "HAVING", "UNION",
                                      "INTERSECT", "EXCEPT",   "FOR",    "OPTION", "COMPUTE"};
  // An aggregate in the select list makes one row of the whole table.
  static const char* const kAggregates[] = {"COUNT", "COUNT_BIG", "SUM",   "AVG",        "MIN",
                                            "MAX",   "STDEV",     "STDEVP", "VAR",       "VARP",
                                            "GROUPING", "GROUPING_ID", "CHECKSUM_AGG", "STRING_AGG",
                                            "APPROX_COUNT_DISTINCT"};
  size_t from = std::string::npos;
  for (size_t i = 1; i < t.size(); ++i) {
    const char c = s[t[i].at];
    // Until FROM is found the tokens belong to the select list; the two tests below run there at
    // any depth, before the depth test.
    if (from == std::string::npos) {
      // A parameter or a variable in the select list would leave the statement with it.
      if (c == '?' || c == '@') return wrap(s);
      // An aggregate name counts only when a '(' follows it, so a column that happens to be called
      // MAX stays a column.
      if (t[i].word && i + 1 < t.size() && s[t[i + 1].at] == '(' &&
          std::find(std::begin(kAggregates), std::end(kAggregates), TokenWord(s, t[i])) != std::end(kAggregates))
        return wrap(s);
    }
    // Everything below looks only at depth 0, so a keyword inside a subquery or a function call
    // does not change the choice.
    if (t[i].depth != 0) continue;
    // A ';' at depth 0 after trimming means more than one statement, and the whole text is wrapped
    // as written.
    if (c == ';') return wrap(s);
    if (!t[i].word) continue;
    const std::string w = TokenWord(s, t[i]);
    // Any listed word at depth 0, before or after FROM, keeps the full selection, since the rows
    // it yields depend on the select list.
    if (std::find(std::begin(kKeep), std::end(kKeep), w) != std::end(kKeep)) return wrap(s);
    // Only the first FROM at depth 0 marks where the select list ends.
    if (w == "FROM" && from == std::string::npos) from = t[i].at;
  }
  if (from == std::string::npos) return wrap(s);
  // A constant column: a join's repeated column names never reach the derived table.
  return wrap("SELECT 1 AS n " + s.substr(from));
}

namespace {

// The storage behind one bound parameter: SQLBindParameter keeps pointers to these fields and to
// text's bytes, so each must stay in place until the statement has run.
struct ParamBuffer {
  std::string text;
  int64_t i64 = 0;
  double dbl = 0;
  unsigned char bit = 0;
  SQL_TIMESTAMP_STRUCT ts{};
  SQLLEN ind = 0;
};

class OdbcDriver;

// One statement handle and the copies of the SQL and parameters it needs; it runs on the first
// nextResult, and the driver's generation, read when the cursor is made, tells whether the handle
// still exists.
class OdbcCursor final : public Cursor {
 public:
  OdbcCursor(OdbcDriver& drv, SQLHSTMT st, Dbms dbms, std::string sql, std::vector<vb::Variant> params);
  ~OdbcCursor() override {
    // close() raises the driver's generation, so after a close or a reopen the generation no
    // longer matches and the handle is not touched.
    if (st_ && alive()) {  // a closed connection freed its statements already
      SQLFreeStmt(st_, SQL_CLOSE);
      SQLFreeHandle(SQL_HANDLE_STMT, st_);
    }
  }

  // The first call binds and executes; each later call moves to the statement's next result with
  // SQLMoreResults; every call clears what the previous result described.
  bool nextResult() override {
    if (!alive()) throw DriverError(MakeError(adErrObjectClosed, "La conexión está cerrada", "ODBC", "08003", 0));
    hasColumns_ = false;
    affected_ = -1;
    cols_.clear();
    if (finished_) return false;
    SQLRETURN rc;
    if (!started_) {
      started_ = true;
      bind();
      // The whole text by its length: a driver that stopped at a NUL would run part of it.
      rc = SQLExecDirect(st_, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql_.data())),
                         static_cast<SQLINTEGER>(sql_.size()));
      // This result has no rows and affected_ 0; finished_ stays clear, so the next call asks
      // SQLMoreResults for the rest of the batch.
      if (rc == SQL_NO_DATA) {  // a searched UPDATE or DELETE that touched no row
        affected_ = 0;
        if (!moreAfterNoData()) finished_ = true;
        return true;
      }
    } else {
      rc = SQLMoreResults(st_);
      if (rc == SQL_NO_DATA) {
        finished_ = true;
        return false;
      }
    }
    if (rc == SQL_ERROR) {
      auto errs = Diagnostics(SQL_HANDLE_STMT, st_, dbms_);
      // A failing statement leaves the cursor usable, so the next call can go past it to the rest
      // of the batch; a function-sequence error (HY010), a lost link (08S01) or more than 1000
      // failures ends the cursor instead, which bounds a caller's loop.
      if (++failures_ > 1000 || errs.front().SQLState == "HY010" || errs.front().SQLState == "08S01") finished_ = true;
      throw DriverError(std::move(errs));
    }
    // Any other code that is not success ends the cursor before throwing.
    if (!Ok(rc)) {
      finished_ = true;
      throw DriverError(Diagnostics(SQL_HANDLE_STMT, st_, dbms_));
    }
    SQLSMALLINT n = 0;
    SQLNumResultCols(st_, &n);
    // Columns mean a rowset; otherwise the row count is taken, and it stays -1 when the driver
    // reports none.
    if (n > 0) {
      hasColumns_ = true;
      describe(n);
    } else {
      SQLLEN count = -1;
      SQLRowCount(st_, &count);
      affected_ = static_cast<long>(count);
    }
    return true;
  }

  bool hasColumns() const override { return hasColumns_; }
  const std::vector<Column>& columns() const override { return cols_; }
  long rowsAffected() const override { return affected_; }

  // slots holds one Variant pointer per entry of columns(), in the same order.
  bool fetch(vb::Variant* const* slots) override {
    if (!hasColumns_) return false;
    if (!alive()) throw DriverError(MakeError(adErrObjectClosed, "La conexión está cerrada", "ODBC", "08003", 0));
    SQLRETURN rc = SQLFetch(st_);
    if (rc == SQL_NO_DATA) return false;
    if (!Ok(rc)) throw DriverError(Diagnostics(SQL_HANDLE_STMT, st_, dbms_));
    // Columns are read from 1 upward, the order in which SQLGetData reads a row's columns.
    for (size_t i = 0; i < cols_.size(); ++i) read(static_cast<SQLUSMALLINT>(i + 1), cols_[i], *slots[i]);
    return true;
  }

 private:
  // Always true, so a result with no data never ends the cursor by itself.
  bool moreAfterNoData() {
    // A batch may go on after a statement that touched no row.
    return true;
  }

  // Binds each parameter as an input in position order; resize runs once, before any reference is
  // taken, so no buffer moves afterwards.
  void bind() {
    buffers_.resize(params_.size());
    for (size_t i = 0; i < params_.size(); ++i) {
      const vb::Variant& v = params_[i];
      ParamBuffer& b = buffers_[i];
      SQLSMALLINT ctype = SQL_C_CHAR, stype = SQL_VARCHAR, digits = 0;
      SQLULEN size = 1;
      SQLPOINTER ptr = nullptr;
      SQLLEN buflen = 0;
      // The cases go by the Variant's storage index: 0 and 1 are sent as NULL, and any index not
      // listed is refused with SQLSTATE 07006.
      switch (v.storage().index()) {
        case 0: case 1:
          b.ind = SQL_NULL_DATA;
          // Even a NULL parameter gets a pointer to real storage; the SQL_NULL_DATA indicator
          // tells the driver there is no value.
          ptr = &b.bit;
          break;
        case 2:
          // A Boolean goes as the integer 1 or 0.
          b.i64 = *v.get<bool>() ? 1 : 0;
          ctype = SQL_C_SBIGINT; stype = SQL_INTEGER; size = 10; ptr = &b.i64;
          break;
        case 3: case 4:
          // Index 3 holds an int16_t and index 4 an int32_t; both widen into the same 64-bit
          // buffer.
          b.i64 = v.get<int16_t>() ? *v.get<int16_t>() : *v.get<int32_t>();
          ctype = SQL_C_SBIGINT; stype = SQL_INTEGER; size = 10; ptr = &b.i64;
          break;
        case 5:
          b.dbl = *v.get<double>();
          ctype = SQL_C_DOUBLE; stype = SQL_DOUBLE; size = 15; ptr = &b.dbl;
          break;
        // Currency and Decimal both go as text typed SQL_DECIMAL; ctype stays SQL_C_CHAR.
        case 6: case 7: {
          vb::Decimal d;
          if (auto c = v.get<vb::Currency>()) {
            b.text = CurrencyText(*c);
          } else {
            b.text = DecimalText(*v.get<vb::Decimal>());
          }
          ParseDecimalText(b.text, d);
          // The scale is the one ParseDecimalText reads back from the same text just written.
          digits = static_cast<SQLSMALLINT>(d.scale);
          size_t nd = 0;
          for (char c : b.text) nd += std::isdigit(static_cast<unsigned char>(c)) ? 1 : 0;
          // Size is the count of digits in the text and at least scale + 1: for -123.45 with scale
          // 2 that is max(5, 3) = 5.
          size = std::max<size_t>(nd, static_cast<size_t>(digits) + 1);
          stype = SQL_DECIMAL; ptr = b.text.data(); buflen = static_cast<SQLLEN>(b.text.size());
          b.ind = buflen;
          break;
        }
        case 8:
          // The Date is sent as text, its length in both buflen and the indicator.
          if (dbms_ == Dbms::Sqlite) {  // stored as the program's ISO text there
            b.text = DateText(*v.get<vb::Date>());
            stype = SQL_VARCHAR; size = b.text.size(); ptr = b.text.data();
            buflen = static_cast<SQLLEN>(b.text.size()); b.ind = buflen;
          } else {  // a timestamp: no server reads it under its language's date format
            int y, m, d, hh, mi, ss;
            DateToParts(*v.get<vb::Date>(), y, m, d, hh, mi, ss);
            b.ts.year = static_cast<SQLSMALLINT>(y);
            b.ts.month = static_cast<SQLUSMALLINT>(m);
            b.ts.day = static_cast<SQLUSMALLINT>(d);
            b.ts.hour = static_cast<SQLUSMALLINT>(hh);
            b.ts.minute = static_cast<SQLUSMALLINT>(mi);
            b.ts.second = static_cast<SQLUSMALLINT>(ss);
            // The fraction is always 0, so a time below one second is not sent.
            b.ts.fraction = 0;
            ctype = SQL_C_TYPE_TIMESTAMP; stype = SQL_TYPE_TIMESTAMP; size = 23; digits = 3;
            ptr = &b.ts; buflen = sizeof b.ts; b.ind = 0;
          }
          break;
        case 9:
          b.text = *v.get<std::string>();
          // The size is at least 1 even for an empty string, whose indicator is 0; over 8000 bytes
          // it is sent as a long type.
          size = std::max<size_t>(1, b.text.size());
          stype = b.text.size() > 8000 ? SQL_LONGVARCHAR : SQL_VARCHAR;
          ptr = b.text.data(); buflen = static_cast<SQLLEN>(b.text.size()); b.ind = buflen;
          break;
        case 12: {
          const auto& bytes = *v.get<vb::Bytes>();
          // The bytes are copied into text so they live in the cursor's own buffer, not in the
          // Variant.
          b.text.assign(bytes.begin(), bytes.end());
          ctype = SQL_C_BINARY;
          stype = b.text.size() > 8000 ? SQL_LONGVARBINARY : SQL_VARBINARY;
          size = std::max<size_t>(1, b.text.size());
          ptr = b.text.data(); buflen = static_cast<SQLLEN>(b.text.size()); b.ind = buflen;
          break;
        }
        default:
          throw DriverError(MakeError(adErrProviderFailed, "Tipo de parámetro no admitido", "ODBC", "07006", 0));
      }
      // The indicator's address lies in the same ParamBuffer, so it stays valid for as long as the
      // value does.
      SQLRETURN rc = SQLBindParameter(st_, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, ctype, stype, size,
                                      digits, ptr, buflen, &b.ind);
      if (!Ok(rc)) {
        // After a failed bind the cursor is finished, so a further nextResult returns false
        // without running anything.
        finished_ = true;
        throw DriverError(Diagnostics(SQL_HANDLE_STMT, st_, dbms_));
      }
    }
  }

  // Fills cols_ from the driver's description, then lets the declared type name refine the type
  // the SQL type gave.
  void describe(SQLSMALLINT n) {
    cols_.resize(static_cast<size_t>(n));
    for (SQLSMALLINT i = 1; i <= n; ++i) {
      Column& c = cols_[static_cast<size_t>(i - 1)];
      SQLCHAR name[512] = {0};
      SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = SQL_NULLABLE_UNKNOWN;
      SQLULEN size = 0;
      SQLDescribeCol(st_, static_cast<SQLUSMALLINT>(i), name, sizeof name, &nameLen, &type, &size, &digits, &nullable);
      c.name = reinterpret_cast<char*>(name);
      c.nullable = nullable != SQL_NO_NULLS;
      char typeName[256] = {0};
      SQLSMALLINT tl = 0;
      SQLColAttribute(st_, static_cast<SQLUSMALLINT>(i), SQL_DESC_TYPE_NAME, typeName, sizeof typeName, &tl, nullptr);
      char table[256] = {0}, base[256] = {0};
      SQLColAttribute(st_, static_cast<SQLUSMALLINT>(i), SQL_DESC_BASE_TABLE_NAME, table, sizeof table, &tl, nullptr);
      SQLColAttribute(st_, static_cast<SQLUSMALLINT>(i), SQL_DESC_BASE_COLUMN_NAME, base, sizeof base, &tl, nullptr);
      c.baseTable = table;
      // A base column is given only when a base table is known, and it falls back to the result's
      // name when the driver gives no base column name.
      c.baseColumn = *table ? std::string(*base ? base : c.name) : std::string();
      // A size of 0 or one beyond the long range becomes 2147483647, the size given to the long
      // types below.
      const long sz = size > 2147483647 || size == 0 ? 2147483647 : static_cast<long>(size);
      switch (type) {
        case SQL_BIT: c.type = adBoolean; c.definedSize = 2; break;
        case SQL_TINYINT: c.type = adUnsignedTinyInt; c.definedSize = 1; c.precision = 3; break;
        case SQL_SMALLINT: c.type = adSmallInt; c.definedSize = 2; c.precision = 5; break;
        case SQL_INTEGER: c.type = adInteger; c.definedSize = 4; c.precision = 10; break;
        case SQL_BIGINT: c.type = adBigInt; c.definedSize = 8; c.precision = 19; break;
        case SQL_REAL: c.type = adSingle; c.definedSize = 4; c.precision = 7; break;
        case SQL_FLOAT: case SQL_DOUBLE: c.type = adDouble; c.definedSize = 8; c.precision = 15; break;
        case SQL_DECIMAL: case SQL_NUMERIC:
          // Every decimal gets a defined size of 19; precision and scale come from the driver's
          // size and digits.
          c.type = adNumeric; c.definedSize = 19; c.precision = static_cast<int>(size); c.scale = digits; break;
        case SQL_TYPE_TIMESTAMP: case SQL_DATETIME:
          c.type = adDBTimeStamp; c.definedSize = 16; c.precision = 23; c.scale = 3; break;
        case SQL_TYPE_DATE: c.type = adDBDate; c.definedSize = 6; c.precision = 10; break;
        case SQL_TYPE_TIME: c.type = adDBTime; c.definedSize = 6; c.precision = 8; break;
        case SQL_CHAR: c.type = adChar; c.definedSize = sz; break;
        case SQL_WCHAR: c.type = adWChar; c.definedSize = sz; break;
        case SQL_VARCHAR: c.type = adVarChar; c.definedSize = sz; break;
        case SQL_WVARCHAR: c.type = adVarWChar; c.definedSize = sz; break;
        case SQL_LONGVARCHAR: c.type = adLongVarChar; c.definedSize = 2147483647; break;
        case SQL_WLONGVARCHAR: c.type = adLongVarWChar; c.definedSize = 2147483647; break;
        case SQL_BINARY: c.type = adBinary; c.definedSize = sz; break;
        case SQL_VARBINARY: c.type = adVarBinary; c.definedSize = sz; break;
        case SQL_LONGVARBINARY: c.type = adLongVarBinary; c.definedSize = 2147483647; break;
        case SQL_GUID: c.type = 72; c.definedSize = 16; break;
        // Any SQL type not listed is read and described as variable text.
        default: c.type = adVarChar; c.definedSize = sz; break;
      }
      // The type's own name says more where the SQL type is generic (money is a decimal to ODBC;
      // a driver over the embedded engine reports declared names as text).
      Column byName;
      // Over the embedded engine the type from the declared name always wins, whatever SQL type
      // the driver reported.
      if (dbms_ == Dbms::Sqlite && *typeName && ClassifyDeclaredType(typeName, byName)) {
        // The embedded engine's driver reports declared names; classify them as that provider does.
        const bool text = byName.type == adChar || byName.type == adVarChar || byName.type == adWChar ||
                          byName.type == adVarWChar;
        // The reported size is kept only for text the driver reported as a character type with a
        // size of 1 to 65535: a VARCHAR of size 50 keeps 50, anything else takes the size the name
        // gives.
        const bool sized = text && (type == SQL_CHAR || type == SQL_VARCHAR || type == SQL_WCHAR ||
                                    type == SQL_WVARCHAR) && sz > 0 && sz < 65536;
        c.definedSize = sized ? sz : byName.definedSize;
        // For a numeric type the driver's size is used as precision when it is above zero;
        // otherwise the name's precision.
        c.precision = byName.type == adNumeric && size > 0 ? static_cast<int>(size) : byName.precision;
        c.scale = byName.type == adNumeric ? digits : byName.scale;
        c.type = byName.type;
      } else if (*typeName && ClassifyDeclaredType(typeName, byName)) {
        const bool generic = c.type == adVarChar || c.type == adLongVarChar || c.type == adChar ||
                             c.type == adVarWChar || c.type == adWChar || c.type == adLongVarWChar;
        if (byName.type == adCurrency || byName.type == adBoolean ||
            (generic && byName.type != adVarChar && byName.type != adChar && byName.type != adWChar &&
             byName.type != adVarWChar && byName.type != adLongVarWChar)) {
          int keepPrecision = c.type == adNumeric ? c.precision : byName.precision;
          c.type = byName.type;
          c.definedSize = byName.definedSize;
          c.precision = keepPrecision;
          c.scale = byName.scale;
        }
        // A name that classifies as a tiny integer narrows a column the driver reported as
        // integer.
        if (c.type == adInteger && byName.type == adUnsignedTinyInt) c.type = adUnsignedTinyInt;
      }
    }
  }

  // Integer and floating types come as binary values and bytes come in chunks; when one of these
  // reads fails with SQL_ERROR, the column is read again as text below, the path every other type
  // takes.
  void read(SQLUSMALLINT col, const Column& c, vb::Variant& out) {
    SQLLEN ind = 0;
    SQLRETURN rc;
    switch (c.type) {
      case adBoolean: case adSmallInt: case adInteger: case adBigInt: case adUnsignedTinyInt: case adTinyInt: {
        int64_t v = 0;
        rc = SQLGetData(st_, col, SQL_C_SBIGINT, &v, sizeof v, &ind);
        if (rc == SQL_ERROR) break;
        out = ind == SQL_NULL_DATA ? vb::Variant::null() : FromInteger(v, c);
        return;
      }
      case adDouble: case adSingle: {
        double v = 0;
        rc = SQLGetData(st_, col, SQL_C_DOUBLE, &v, sizeof v, &ind);
        if (rc == SQL_ERROR) break;
        out = ind == SQL_NULL_DATA ? vb::Variant::null() : vb::Variant(v);
        return;
      }
      case adBinary: case adVarBinary: case adLongVarBinary: {
        vb::Bytes bytes;
        bool isNull = false;
        if (!readLong(col, SQL_C_BINARY, bytes, isNull)) break;
        out = isNull ? vb::Variant::null() : vb::Variant(std::move(bytes));
        return;
      }
      default: break;
    }
    vb::Bytes text;
    bool isNull = false;
    // Only the text read throws; FromText then converts the text by the column's type.
    if (!readLong(col, SQL_C_CHAR, text, isNull)) throw DriverError(Diagnostics(SQL_HANDLE_STMT, st_, dbms_));
    if (isNull) {
      out = vb::Variant::null();
      return;
    }
    out = FromText(std::string(text.begin(), text.end()), c);
  }

  // Reads a column in chunks until the driver ends it; returns false on failure, and isNull stays
  // false unless the column is NULL.
  bool readLong(SQLUSMALLINT col, SQLSMALLINT ctype, vb::Bytes& out, bool& isNull) {
    char buf[4096];
    for (;;) {
      SQLLEN ind = 0;
      SQLRETURN rc = SQLGetData(st_, col, ctype, buf, sizeof buf, &ind);
      // SQL_NO_DATA comes after the last chunk was already taken, so what is in out is complete.
      if (rc == SQL_NO_DATA) return true;
      if (!Ok(rc)) return false;
      if (ind == SQL_NULL_DATA) {
        isNull = true;
        return true;
      }
      // For text the driver puts a NUL in the last byte, so a chunk holds at most 4095 bytes;
      // SQL_NO_TOTAL or a total over room means the chunk is full.
      size_t room = ctype == SQL_C_CHAR ? sizeof buf - 1 : sizeof buf;
      size_t got = (ind == SQL_NO_TOTAL || static_cast<size_t>(ind) > room) ? room : static_cast<size_t>(ind);
      out.insert(out.end(), buf, buf + got);
      // SQL_SUCCESS_WITH_INFO means more is left: a 10000-byte text comes as 4095, 4095 and then
      // 1810 bytes with SQL_SUCCESS.
      if (rc == SQL_SUCCESS) return true;
    }
  }

  // Defined after OdbcDriver, whose generation() it compares.
  bool alive() const;

  OdbcDriver& drv_;
  // The driver's generation when this cursor was made; alive() compares it with the current one.
  uint64_t generation_;
  SQLHSTMT st_;
  Dbms dbms_;
  std::string sql_;
  std::vector<vb::Variant> params_;
  // A deque of buffers whose size is set once in bind(), before any address is handed to the
  // driver.
  std::deque<ParamBuffer> buffers_;
  bool started_ = false, finished_ = false, hasColumns_ = false;
  // Counts failed results in one batch; above 1000 the cursor ends.
  int failures_ = 0;
  // -1 stands for no count: a rowset, or a driver that reported none.
  long affected_ = -1;
  std::vector<Column> cols_;
};

// One ODBC environment and connection; statements come from newStatement and are run by
// OdbcCursor, and the catalog calls free their own statements before returning.
class OdbcDriver final : public Driver {
 public:
  explicit OdbcDriver(Provider p) : provider_(p) {}
  ~OdbcDriver() override { close(); }
  Provider provider() const override { return provider_; }

  // close() comes first, so a reopen frees the old handles and raises the generation that older
  // cursors check.
  void open(const ConnectionTarget& target, const std::string&, int loginTimeout) override {
    close();
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
    // The login time-out is set only when positive, so 0 leaves the driver's own default.
    if (loginTimeout > 0)
      SQLSetConnectAttr(dbc_, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeout)), 0);
    SQLCHAR out[1024];
    SQLSMALLINT outLen = 0;
    SQLRETURN rc = SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(target.odbcString.c_str())),
                                    SQL_NTS, out, sizeof out, &outLen, SQL_DRIVER_NOPROMPT);
    if (!Ok(rc)) {
      // The engine is not known yet, so Dbms::Other leaves MapNative without effect.
      auto errs = Diagnostics(SQL_HANDLE_DBC, dbc_, Dbms::Other);
      for (auto& e : errs) {
        // Every record becomes adErrProviderFailed, whatever the driver gave.
        e.Number = adErrProviderFailed;
        // Messages name the server and user, never the password.
        e.Description = "No se pudo conectar" + (target.server.empty() ? std::string() : " al servidor " + target.server) +
                        ": " + e.Description;
      }
      // Handles are freed before throwing, so a failed open leaves nothing connected.
      close();
      throw DriverError(std::move(errs));
    }
    connected_ = true;
    // The engine is taken from the name the DBMS reports; the provider chosen decides only when
    // that name matches none.
    std::string name = vb::ascii::Lower(GetInfoText(dbc_, SQL_DBMS_NAME));
    if (name.find("sql server") != std::string::npos || name.find("sybase") != std::string::npos) dbms_ = Dbms::SqlServer;
    else if (name.find("oracle") != std::string::npos) dbms_ = Dbms::Oracle;
    else if (name.find("sqlite") != std::string::npos) dbms_ = Dbms::Sqlite;
    else dbms_ = provider_ == Provider::SqlServer ? Dbms::SqlServer : provider_ == Provider::Oracle ? Dbms::Oracle : Dbms::Other;
    quote_ = GetInfoText(dbc_, SQL_IDENTIFIER_QUOTE_CHAR);
    // A space, or nothing, from the driver means no quote character, so the double quote is used.
    if (quote_ == " " || quote_.empty()) quote_ = "\"";
  }

  // Safe to call again: each handle is freed once and then nulled, and the connection is freed
  // before its environment.
  void close() override {
    if (dbc_) {
      if (connected_) SQLDisconnect(dbc_);
      SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
      dbc_ = nullptr;
      // Raising the generation marks every cursor of this connection as dead, since its statements
      // went with the connection.
      ++generation_;
    }
    if (env_) {
      SQLFreeHandle(SQL_HANDLE_ENV, env_);
      env_ = nullptr;
    }
    connected_ = false;
  }

  // Fails with 08003 when not connected; a time-out of 0 or less leaves the driver's default.
  SQLHSTMT newStatement(int timeoutSeconds) {
    if (!connected_)
      throw DriverError(MakeError(adErrInvalidConnection, "La conexión está cerrada", "ODBC", "08003", 0));
    SQLHSTMT st = nullptr;
    if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st))) throw DriverError(Diagnostics(SQL_HANDLE_DBC, dbc_, dbms_));
    if (timeoutSeconds > 0)
      SQLSetStmtAttr(st, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeoutSeconds)), 0);
    return st;
  }

  std::unique_ptr<Cursor> execute(const std::string& sql, const std::vector<vb::Variant>& params, int timeoutSeconds,
                                  bool) override {
    // SQL or string parameters holding a NUL are refused before anything is allocated.
    RefuseNul(sql, "ODBC");
    for (const auto& p : params)
      if (const auto* t = p.get<std::string>(); t && HoldsNul(*t))
        throw DriverError(MakeError(adErrSyntax, kValorConNulo, "ODBC", "22018", 0));
    // The text's length has to fit the SQLINTEGER that SQLExecDirect receives.
    if (sql.size() >= static_cast<size_t>(INT32_MAX))
      throw DriverError(MakeError(adErrProviderFailed, "La sentencia es demasiado larga", "ODBC", "54000", 0));
    SQLHSTMT st = newStatement(timeoutSeconds);
    // The cursor takes its own copies of the SQL and parameters, which its bound buffers then
    // point into.
    return std::make_unique<OdbcCursor>(*this, st, dbms_, sql, params);
  }

  // Any DriverError, an empty result or a value of another type gives -1; the cursor is freed when
  // the function returns.
  long countRows(const std::string& sql, const std::vector<vb::Variant>& params, int timeoutSeconds) override {
    try {
      auto c = execute(CountStatement(sql), params, timeoutSeconds, false);
      if (!c->nextResult() || !c->hasColumns()) return -1;
      vb::Variant v;
      vb::Variant* slot = &v;
      if (!c->fetch(&slot)) return -1;
      if (auto p = v.get<int32_t>()) return *p;
      if (auto p = v.get<double>()) return static_cast<long>(*p);
      if (auto p = v.get<vb::Decimal>()) return static_cast<long>(p->toDouble());
      return -1;
    } catch (const DriverError&) {
      return -1;
    }
  }

  bool concurrentCursors() const override { return false; }

  // The isolation is set before autocommit goes off, which starts the transaction.
  void begin(int isolation) override {
    setIsolation(isolation);
    check(SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0));
  }
  // Both go through end(), which turns autocommit back on whether or not the transaction ended
  // cleanly.
  void commit() override { end(SQL_COMMIT); }
  void rollback() override { end(SQL_ROLLBACK); }

  void setIsolation(int level) override {
    SQLULEN v;
    // Levels that are not listed return without any change.
    switch (level) {
      case adXactReadUncommitted: v = SQL_TXN_READ_UNCOMMITTED; break;
      case adXactReadCommitted: v = SQL_TXN_READ_COMMITTED; break;
      case 65536: v = SQL_TXN_REPEATABLE_READ; break;
      case adXactSerializable: v = SQL_TXN_SERIALIZABLE; break;
      default: return;
    }
    // Drivers without isolation levels refuse it: accepted and ignored, as ADO does.
    SQLSetConnectAttr(dbc_, SQL_ATTR_TXN_ISOLATION, reinterpret_cast<SQLPOINTER>(v), 0);
  }

  // Oracle's driver commits each statement outside the layer's own transactions: a statement
  // cannot leave one open there.
  bool statementTransactionOpen() override {
    // Only SQL Server is asked for its open transaction count; other engines report none.
    const char* q = dbms_ == Dbms::SqlServer ? "SELECT @@TRANCOUNT" : nullptr;
    if (!q) return false;
    // A failing query, or a count that is not an int32_t, reads as no transaction.
    try {
      auto c = execute(q, {}, 0, false);
      if (!c->nextResult() || !c->hasColumns()) return false;
      vb::Variant v;
      vb::Variant* slot = &v;
      if (!c->fetch(&slot)) return false;
      if (auto p = v.get<int32_t>()) return *p > 0;
      return false;
    } catch (const DriverError&) {
      return false;
    }
  }

  // Unlike countRows, errors from running the query reach the caller here; an engine without a
  // query, an empty result or another type gives 0.
  int64_t lastInsertId() override {
    const char* q = dbms_ == Dbms::SqlServer ? "SELECT CAST(@@IDENTITY AS BIGINT)"
                    : dbms_ == Dbms::Sqlite  ? "SELECT last_insert_rowid()"
                                             : nullptr;
    if (!q) return 0;
    auto c = execute(q, {}, 0, false);
    if (!c->nextResult() || !c->hasColumns()) return 0;
    vb::Variant v;
    vb::Variant* slot = &v;
    if (!c->fetch(&slot)) return 0;
    if (auto p = v.get<int32_t>()) return *p;
    if (auto p = v.get<double>()) return static_cast<int64_t>(*p);
    return 0;
  }

  std::string databaseName() override { return GetInfoText(dbc_, SQL_DATABASE_NAME); }

  // On SQL Server a ']' in the name is doubled: a]b becomes [a]]b].
  std::string quoteIdentifier(const std::string& name) const override {
    if (dbms_ == Dbms::SqlServer) {
      std::string out = "[";
      for (char c : name) {
        out += c;
        if (c == ']') out += ']';
      }
      return out + "]";
    }
    // Other engines use the driver's quote character, and only its first byte is doubled: my"col
    // becomes "my""col".
    std::string out = quote_;
    for (char c : name) {
      out += c;
      if (c == quote_[0]) out += c;
    }
    return out + quote_;
  }

  // Columns 4 and 5 of SQLPrimaryKeys are the column name and its position in the key; sorting the
  // pairs puts names in key order.
  std::vector<std::string> primaryKey(const std::string& table) override {
    std::vector<std::pair<int, std::string>> keys;
    SQLHSTMT st = newStatement(0);
    // Oracle keeps unquoted names in uppercase, so the name is uppercased to match.
    std::string t = dbms_ == Dbms::Oracle ? vb::ascii::Upper(table) : table;
    if (Ok(SQLPrimaryKeys(st, nullptr, 0, nullptr, 0, reinterpret_cast<SQLCHAR*>(t.data()), SQL_NTS))) {
      while (Ok(SQLFetch(st))) keys.emplace_back(static_cast<int>(intAt(st, 5)), textAt(st, 4));
    }
    // The statement is freed whether or not the call worked; a failed call gives an empty list.
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    std::sort(keys.begin(), keys.end());
    std::vector<std::string> out;
    for (auto& k : keys) out.push_back(k.second);
    return out;
  }

  SchemaTable tables(const std::string& table, const std::string& type) override {
    SchemaTable t;
    t.columns = SchemaTablesLayout();
    SQLHSTMT st = newStatement(0);
    SQLCHAR types[] = "TABLE,VIEW";
    // Every table and view is fetched and filtered here, so the name and type compare without case
    // and with spaces trimmed.
    SQLRETURN rc = SQLTables(st, nullptr, 0, nullptr, 0, nullptr, 0, types, SQL_NTS);
    if (!Ok(rc)) {
      auto errs = Diagnostics(SQL_HANDLE_STMT, st, dbms_);
      SQLFreeHandle(SQL_HANDLE_STMT, st);
      throw DriverError(std::move(errs));
    }
    while (Ok(SQLFetch(st))) {
      std::string name = textAt(st, 3), kind = vb::ascii::Upper(textAt(st, 4));
      // Tables named with the engine's SQLITE_ prefix are skipped.
      if (dbms_ == Dbms::Sqlite && vb::ascii::Upper(name).rfind("SQLITE_", 0) == 0) continue;  // the engine's own
      if (!table.empty() && !vb::ascii::Equals(vb::ascii::TrimSpace(name), vb::ascii::TrimSpace(table))) continue;
      if (!type.empty() && !vb::ascii::Equals(kind, type)) continue;
      // Catalog, schema and remarks are NULL when the driver gives none.
      t.rows.push_back({nullOrText(st, 1), nullOrText(st, 2), vb::Variant(name), vb::Variant(kind), nullOrText(st, 5)});
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return t;
  }

  SchemaTable columns(const std::string& table, const std::string& column) override {
    SchemaTable t;
    t.columns = SchemaColumnsLayout();
    SQLHSTMT st = newStatement(0);
    // The table goes as a search pattern, so rows are filtered again by exact name below; an empty
    // name passes a null pattern and so matches every table.
    std::string pattern = dbms_ == Dbms::Oracle ? vb::ascii::Upper(table) : table;
    SQLRETURN rc = SQLColumns(st, nullptr, 0, nullptr, 0,
                              pattern.empty() ? nullptr : reinterpret_cast<SQLCHAR*>(pattern.data()),
                              pattern.empty() ? 0 : SQL_NTS, nullptr, 0);
    if (!Ok(rc)) {
      auto errs = Diagnostics(SQL_HANDLE_STMT, st, dbms_);
      SQLFreeHandle(SQL_HANDLE_STMT, st);
      throw DriverError(std::move(errs));
    }
    int ordinal = 0;
    std::string lastTable;
    while (Ok(SQLFetch(st))) {
      std::string tname = textAt(st, 3), cname = textAt(st, 4);
      // The ordinal restarts whenever the table name changes, so it relies on rows arriving
      // grouped by table.
      if (tname != lastTable) {
        lastTable = tname;
        ordinal = 0;
      }
      // The ordinal is counted before the filters, so a column picked by name keeps its real
      // position.
      ++ordinal;
      if (!table.empty() && !vb::ascii::Equals(vb::ascii::TrimSpace(tname), vb::ascii::TrimSpace(table))) continue;
      if (!column.empty() && !vb::ascii::Equals(vb::ascii::TrimSpace(cname), vb::ascii::TrimSpace(column))) continue;
      Column c;
      std::string typeName = textAt(st, 6);
      long size = static_cast<long>(intAt(st, 7));
      // The type comes from the declared name alone, text when it cannot be classified; a text
      // type takes COLUMN_SIZE as its size when that is positive.
      if (!ClassifyDeclaredType(typeName, c)) c.type = adVarChar;
      bool text = c.type == adChar || c.type == adVarChar || c.type == adWChar || c.type == adVarWChar;
      if (text && size > 0) c.definedSize = size;
      vb::Variant dflt = nullOrText(st, 13);
      // A default exists when column 13 is not NULL; text columns give a size and no precision or
      // scale, the others the reverse.
      t.rows.push_back({nullOrText(st, 1), nullOrText(st, 2), vb::Variant(tname), vb::Variant(cname),
                        vb::Variant(static_cast<int32_t>(ordinal)), vb::Variant(!dflt.isNull()), dflt,
                        vb::Variant(intAt(st, 11) != SQL_NO_NULLS), vb::Variant(static_cast<int32_t>(c.type)),
                        text ? vb::Variant(static_cast<int32_t>(c.definedSize)) : vb::Variant::null(),
                        text ? vb::Variant::null() : vb::Variant(static_cast<int32_t>(c.precision)),
                        text ? vb::Variant::null() : vb::Variant(static_cast<int32_t>(c.scale))});
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return t;
  }

 private:
  // Up to 1023 bytes; a failed read or a NULL gives "".
  static std::string textAt(SQLHSTMT st, SQLUSMALLINT col) {
    char buf[1024] = {0};
    SQLLEN ind = 0;
    if (!Ok(SQLGetData(st, col, SQL_C_CHAR, buf, sizeof buf, &ind)) || ind == SQL_NULL_DATA) return "";
    return buf;
  }
  // As textAt, but a failed read or a NULL gives a NULL Variant.
  static vb::Variant nullOrText(SQLHSTMT st, SQLUSMALLINT col) {
    char buf[1024] = {0};
    SQLLEN ind = 0;
    if (!Ok(SQLGetData(st, col, SQL_C_CHAR, buf, sizeof buf, &ind)) || ind == SQL_NULL_DATA) return vb::Variant::null();
    return vb::Variant(std::string(buf));
  }
  // A failed read or a NULL gives 0.
  static long long intAt(SQLHSTMT st, SQLUSMALLINT col) {
    SQLBIGINT v = 0;
    SQLLEN ind = 0;
    if (!Ok(SQLGetData(st, col, SQL_C_SBIGINT, &v, sizeof v, &ind)) || ind == SQL_NULL_DATA) return 0;
    return v;
  }
  void check(SQLRETURN rc) {
    if (!Ok(rc)) throw DriverError(Diagnostics(SQL_HANDLE_DBC, dbc_, dbms_));
  }
  void end(SQLSMALLINT how) {
    SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, dbc_, how);
    std::vector<Error> errs;
    // The diagnostics are read before the autocommit call, since that next call on the handle
    // would clear them.
    if (!Ok(rc)) errs = Diagnostics(SQL_HANDLE_DBC, dbc_, dbms_);
    SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    if (!errs.empty()) throw DriverError(std::move(errs));
  }

  Provider provider_;
  SQLHENV env_ = nullptr;
  SQLHDBC dbc_ = nullptr;
  bool connected_ = false;
  Dbms dbms_ = Dbms::Other;
  std::string quote_ = "\"";
};

// The driver's generation is copied when the cursor is made, so a close afterwards makes alive()
// false.
OdbcCursor::OdbcCursor(OdbcDriver& drv, SQLHSTMT st, Dbms dbms, std::string sql, std::vector<vb::Variant> params)
    : drv_(drv), generation_(drv.generation()), st_(st), dbms_(dbms), sql_(std::move(sql)),
      params_(std::move(params)) {}

bool OdbcCursor::alive() const { return drv_.generation() == generation_; }

}  // namespace

// Each call gives a new, unconnected driver; open() must come before any statement.
std::unique_ptr<Driver> MakeOdbcDriver(Provider provider) { return std::make_unique<OdbcDriver>(provider); }

}  // namespace ado::detail
