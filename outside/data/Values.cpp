// Type classification and value conversions shared by the providers.
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "outside/data/Driver.h"

namespace ado::detail {

namespace {
// Defined size given to text and binary columns declared with no length or with "(MAX)", and to
// the long text and binary types.
constexpr long kLongSize = 2147483647;

// Only space, tab, CR and LF count as blanks here; other control characters stay inside the
// trimmed view.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Returns a view into the caller's buffer, so the result is valid only while the text it was cut
// from lives.
std::string_view TrimView(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Overwrites all four type fields; precision and scale default to 0, so a call that omits them
// clears whatever the column held before.
void Set(Column& c, int type, long size, int precision = 0, int scale = 0) {
  c.type = type;
  c.definedSize = size;
  c.precision = precision;
  c.scale = scale;
}

// Counts days from 1970-01-01 in the proleptic Gregorian calendar, taking each year as starting in
// March so the leap day falls at its end; eras of 400 years (146097 days) make negative years
// floor correctly. Example: (1970,1,1) gives 0 and (1970,3,1) gives 59.
int64_t DaysFromCivil(int y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil: shifts the count to a March-based era, finds the year of the era, the
// day of the year and the month counted from March, then moves January and February into the
// following civil year.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

// Day count of the serial-date epoch; DateFromParts subtracts it and DateToParts adds it back, so
// serial 0 is this day.
const int64_t kEpochDays = DaysFromCivil(1899, 12, 30);

// Gregorian leap rule: divisible by 4 and not by 100, or by 400; m must already be 1 to 12 because
// it indexes the table.
int DaysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return kDays[m - 1];
}

// A plain number text ("-12.50e3") as its significant digits and the place of the point
// (value = 0.digits * 10^point); false when the text is no such number.
struct Digits {
  bool negative = false;
  bool integerSyntax = false;  // no point, no exponent
  std::string digits;          // no leading or trailing zeros; empty for zero
  long point = 0;
};

// Reads an optional sign, digits with at most one point, and an optional exponent that needs at
// least one digit; any other trailing character, or no digit at all, gives false. Example
// "-12.50e3": digits "1250" with two before the point and exponent 3; dropping the trailing zero
// leaves "125" and point 2 + 3 = 5, that is 0.125 × 10^5 = 12500. For "0.0045" the three leading
// zeros go and point becomes 1 - 3 = -2.
bool SignificantDigits(std::string_view text, Digits& out) {
  const std::string_view t = TrimView(text);
  out = Digits{};
  size_t i = 0;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) out.negative = t[i++] == '-';
  long intLen = 0;
  bool dot = false, any = false, hasExp = false;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c >= '0' && c <= '9') {
      out.digits += c;
      if (!dot) ++intLen;
      any = true;
    } else if (c == '.' && !dot) {
      dot = true;
    } else {
      break;
    }
  }
  if (!any) return false;
  long exponent = 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    hasExp = true;
    ++i;
    bool eneg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) eneg = t[i++] == '-';
    const size_t start = i;
    // Digits after the exponent passes 100000 are still consumed but no longer added, which keeps
    // the exponent bounded in a long.
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
      if (exponent < 100000) exponent = exponent * 10 + (t[i] - '0');
    if (i == start) return false;
    if (eneg) exponent = -exponent;
  }
  if (i != t.size()) return false;
  out.integerSyntax = !dot && !hasExp;
  // An all-zero number returns here with empty digits and point 0; the sign read earlier stays,
  // but SameNumber ignores it for zero.
  const size_t lead = out.digits.find_first_not_of('0');
  if (lead == std::string::npos) {
    out.digits.clear();
    return true;
  }
  out.digits.erase(0, lead);
  intLen -= static_cast<long>(lead);
  while (out.digits.back() == '0') out.digits.pop_back();
  out.point = intLen + exponent;
  return true;
}

// Zero matches only zero, whatever the signs; other numbers must agree in sign, digits and point,
// so "1.50" and "15e-1" compare equal (digits "15", point 1).
bool SameNumber(const Digits& a, const Digits& b) {
  if (a.digits.empty() || b.digits.empty()) return a.digits.empty() && b.digits.empty();
  return a.negative == b.negative && a.digits == b.digits && a.point == b.point;
}

// The shortest text that reads back as the same double.
std::string ShortestText(double d) {
  // to_chars without a format writes the shortest text that reads back as the same double; 40
  // bytes hold any double in that form.
  char buf[40];
  const auto r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

}  // namespace

// The double the engine itself makes of a number text: its reading may be a unit off in the
// last binary digit. A private in-memory connection of the thread's own asks it.
bool EngineReading(const std::string& text, double& out) {
  // One connection and prepared statement per thread, opened on first use and closed at thread
  // exit; if opening or preparing fails, st stays null and every call returns false.
  struct Lector {
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    Lector() {
      if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) == SQLITE_OK)
        sqlite3_prepare_v2(db, "SELECT CAST(?1 AS REAL)", -1, &st, nullptr);
    }
    ~Lector() {
      sqlite3_finalize(st);
      sqlite3_close(db);
    }
  };
  thread_local Lector lector;
  if (!lector.st) return false;
  sqlite3_reset(lector.st);
  // SQLITE_STATIC binds without copying, so text must stay alive until the step; the bindings are
  // cleared and the statement reset before returning, so no pointer to it outlives the call.
  const bool ok = sqlite3_bind_text(lector.st, 1, text.data(), static_cast<int>(text.size()), SQLITE_STATIC) ==
                      SQLITE_OK &&
                  sqlite3_step(lector.st) == SQLITE_ROW;
  if (ok) out = sqlite3_column_double(lector.st, 0);
  sqlite3_clear_bindings(lector.st);
  sqlite3_reset(lector.st);
  return ok;
}

namespace {

// True when the fifteen-digit text of `v` stands for `v`: it reads back as `v`, or as a next
// double that the engine's own reading of that text turns into `v`.
bool FifteenDigitsHold(double v, const std::string& t15) {
  // A parse that lands exactly on v passes; one that lands a unit in the last place above or below
  // v passes only when the engine, reading the same text, gives v itself; anything farther fails.
  double p = 0;
  if (!ParseDouble(t15, p)) return false;
  if (p == v) return true;
  if (p != std::nextafter(v, HUGE_VAL) && p != std::nextafter(v, -HUGE_VAL)) return false;
  double motor = 0;
  return EngineReading(t15, motor) && motor == v;
}

// True when v has at most `scale` decimals exactly (its binary fraction ends within them).
bool ExactAtScale(double v, int scale) {
  // Scales above 28 are refused, since no decimal holds them.
  if (scale < 0 || scale > 28) return false;
  int e = 0;
  // frexp gives f in [0.5, 1) with |v| = f × 2^e; scaling f by 2^53 makes m the whole 53-bit
  // mantissa.
  const double f = std::frexp(std::fabs(v), &e);
  const auto m = static_cast<uint64_t>(std::ldexp(f, 53));
  const int shift = 53 - e;  // v = m / 2^shift
  // shift <= 0 means v is a whole number, exact at any scale.
  if (shift <= 0) return true;
  // Example: v = 0.25 gives m = 2^52, shift 54 and 52 trailing zeros, so 2^2 must divide 10^scale:
  // true from scale 2 on. For zero, m is 0 and the 64 zeros make the test pass.
  const int zeros = m == 0 ? 64 : __builtin_ctzll(m);
  // m / 2^shift has at most `scale` decimals when 2^(shift - zeros) divides 10^scale.
  return shift - zeros <= scale;
}

// The exact decimal text of a double (at most 1074 decimals; amounts have a few).
std::string ExactText(double v) {
  char buf[1100];
  // Fixed notation with sixty decimals; trailing zeros and then a bare point are cut, so 2.5 comes
  // back as "2.5" and 3.0 as "3".
  std::snprintf(buf, sizeof buf, "%.60f", v);
  std::string t(buf);
  while (!t.empty() && t.back() == '0') t.pop_back();
  if (!t.empty() && t.back() == '.') t.pop_back();
  return t;
}

// Rounds a decimal half to even to at most `scale` decimals.
vb::Decimal RoundToScale(vb::Decimal d, int scale) {
  // A negative target scale, or a value already at or below it, is returned unchanged; the scale
  // is never raised here.
  if (scale < 0 || d.scale <= scale) return d;
  unsigned __int128 div = 1;
  for (int s = d.scale; s > scale; --s) div *= 10;
  unsigned __int128 q = d.magnitude / div;
  const unsigned __int128 r = d.magnitude % div;
  // Ties go to the even quotient: 1.25 to one decimal gives 12 remainder 5 with q even, so 1.2;
  // 1.35 gives 13 remainder 5 and becomes 1.4. A result of zero also loses its sign.
  if (r * 2 > div || (r * 2 == div && (q & 1))) ++q;
  d.magnitude = q;
  d.scale = scale;
  if (d.magnitude == 0) d.negative = false;
  return d;
}

// Below this the fifteen-digit text of a real still reaches a column's decimals.
double EverydayLimit(int scale) {
  static constexpr double kPow10[] = {1,   1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  // Fifteen significant digits less the column's decimals leave this many integer digits: scale 4
  // gives 1e11 and scale 2 gives 1e13; scales past 15 clamp to a limit of 1 and negative ones to
  // 1e15.
  return kPow10[15 - std::clamp(scale, 0, 15)];
}

// The decimal a stored real stands for, in a column of `scale` decimals, from where its
// fifteen-digit text no longer carries that many decimals. A number written with up to fifteen
// significant digits is read back by its fifteen-digit text; one written with more (the
// embedded engine keeps only those that are their double's shortest text) by its shortest
// text, rounded to the column's decimals.
bool LargeRealToDecimal(double v, int scale, vb::Decimal& out) {
  // Three readings, and the first that applies wins: the fifteen-digit text when it maps back to
  // v, the exact binary value when it already fits in scale decimals, or else the shortest text
  // rounded half to even to scale. A text that does not parse as a decimal gives false.
  const std::string t15 = DoubleText(v);
  if (FifteenDigitsHold(v, t15)) {
    if (!ParseDecimalText(t15, out)) return false;
  } else if (ExactAtScale(v, scale)) {
    // A real that is itself an amount of the column (arithmetic of halves and quarters).
    if (!ParseDecimalText(ExactText(v), out)) return false;
  } else {
    if (!ParseDecimalText(ShortestText(v), out)) return false;
    out = RoundToScale(out, scale);
  }
  // DecimalWithScale only appends zeros, up to 28 decimals and the 96-bit limit, so a reading with
  // fewer decimals than the column is padded to its scale.
  out = DecimalWithScale(out, scale);
  return true;
}

}  // namespace

bool ClassifyDeclaredType(const std::string& declType, Column& col) {
  // Case and surrounding blanks are ignored; an empty or blank declared type returns false and
  // leaves col untouched, while any other text is classified and returns true.
  std::string t = vb::ascii::Upper(vb::ascii::TrimSpace(declType));
  if (t.empty()) return false;
  // Arguments: "(18,2)", "(50)", "(MAX)".
  long a1 = -1, a2 = -1;
  bool isMax = false;
  std::string base = t;
  // The base name is the text before "("; a missing ")" takes the rest as arguments. "(18,2)"
  // yields a1 18 and a2 2, "(50)" yields a1 50, "(MAX)" sets isMax, and an argument that is not an
  // integer leaves -1.
  if (auto p = t.find('('); p != std::string::npos) {
    base = vb::ascii::TrimSpace(t.substr(0, p));
    auto q = t.find(')', p);
    std::string args = t.substr(p + 1, q == std::string::npos ? std::string::npos : q - p - 1);
    auto comma = args.find(',');
    std::string s1 = vb::ascii::TrimSpace(args.substr(0, comma));
    if (s1 == "MAX") isMax = true;
    int64_t v;
    if (ParseInt64(s1, v)) a1 = static_cast<long>(v);
    if (comma != std::string::npos && ParseInt64(args.substr(comma + 1), v)) a2 = static_cast<long>(v);
  }
  // "int identity", "unsigned int": the words that name the type.
  auto has = [&](const char* w) { return base == w; };
  auto starts = [&](const char* w) {
    size_t n = std::strlen(w);
    return base.size() >= n && base.compare(0, n, w) == 0 && (base.size() == n || base[n] == ' ');
  };
  // "(MAX)" gives kLongSize and a positive first argument gives that length; otherwise -1, which
  // each text and binary branch replaces with its own default: 1 for the fixed CHAR and BINARY
  // types, kLongSize for the varying ones.
  const long textSize = isMax ? kLongSize : (a1 > 0 ? a1 : -1);
  if (has("BIT") || has("BOOL") || has("BOOLEAN") || has("LOGICAL") || has("YESNO")) {
    Set(col, adBoolean, 2);
  } else if (starts("TINYINT")) {
    Set(col, adUnsignedTinyInt, 1, 3);
  } else if (starts("SMALLINT")) {
    Set(col, adSmallInt, 2, 5);
  } else if (starts("BIGINT")) {
    Set(col, adBigInt, 8, 19);
  } else if (starts("INT") || starts("INTEGER") || starts("MEDIUMINT") || has("LONG") ||
             starts("COUNTER") || starts("AUTOINCREMENT")) {
    Set(col, adInteger, 4, 10);
  } else if (has("MONEY") || has("SMALLMONEY") || has("CURRENCY")) {
    // Currency keeps four decimals; SMALLMONEY reports precision 10 and the other two report 19.
    Set(col, adCurrency, 8, has("SMALLMONEY") ? 10 : 19, 4);
  } else if (starts("DECIMAL") || starts("NUMERIC") || starts("NUMBER") || starts("DEC")) {
    // Precision defaults to 18 and scale to 0 when the declaration omits them, so "DECIMAL(10)" is
    // ten digits with no decimals.
    int p = a1 > 0 ? static_cast<int>(a1) : 18;
    int s = a2 >= 0 ? static_cast<int>(a2) : 0;
    Set(col, adNumeric, 19, p, s);
  } else if (has("REAL") || starts("FLOAT") || starts("DOUBLE") || has("SINGLE") || has("BINARY_DOUBLE") ||
             has("BINARY_FLOAT")) {
    Set(col, adDouble, 8, 15);
  } else if (has("DATETIME") || has("SMALLDATETIME") || starts("DATETIME2") || starts("TIMESTAMP") ||
             starts("DATETIMEOFFSET")) {
    // Each of these date-time types is reported with precision 23 and scale 3, whatever fraction
    // its declaration gives.
    Set(col, adDBTimeStamp, 16, 23, 3);
  } else if (has("DATE")) {
    Set(col, adDBDate, 6, 10);
  } else if (starts("TIME")) {
    Set(col, adDBTime, 6, 8);
  } else if (has("NCHAR") || has("NATIONAL CHARACTER") || has("NATIONAL CHAR")) {
    Set(col, adWChar, textSize > 0 ? textSize : 1);
  } else if (has("CHAR") || has("CHARACTER")) {
    Set(col, adChar, textSize > 0 ? textSize : 1);
  } else if (has("NVARCHAR") || has("NVARCHAR2") || has("NATIONAL CHARACTER VARYING") || has("NATIONAL VARCHAR")) {
    Set(col, adVarWChar, textSize > 0 ? textSize : kLongSize);
  } else if (has("VARCHAR") || has("VARCHAR2") || has("CHARACTER VARYING") || has("VARYING CHARACTER") ||
             has("TEXT") || has("CLOB") || has("STRING") || has("SYSNAME") || has("MEMO") ||
             has("LONGCHAR") || has("LONGVARCHAR") || has("UNIQUEIDENTIFIER") || has("XML")) {
    Set(col, adVarChar, textSize > 0 ? textSize : kLongSize);
  } else if (has("NTEXT") || has("NCLOB")) {
    Set(col, adLongVarWChar, kLongSize);
  } else if (has("BLOB") || has("IMAGE") || has("LONGBINARY") || has("LONGVARBINARY") || has("LONG RAW")) {
    Set(col, adLongVarBinary, kLongSize);
  } else if (has("VARBINARY") || has("RAW")) {
    Set(col, adVarBinary, textSize > 0 ? textSize : kLongSize);
  } else if (has("BINARY")) {
    Set(col, adBinary, textSize > 0 ? textSize : 1);
  } else {
    // SQLite's affinity rules for anything else.
    if (t.find("INT") != std::string::npos) Set(col, adInteger, 4, 10);
    else if (t.find("CHAR") != std::string::npos || t.find("CLOB") != std::string::npos ||
             t.find("TEXT") != std::string::npos)
      Set(col, adVarChar, textSize > 0 ? textSize : kLongSize);
    else if (t.find("BLOB") != std::string::npos) Set(col, adLongVarBinary, kLongSize);
    else if (t.find("REAL") != std::string::npos || t.find("FLOA") != std::string::npos ||
             t.find("DOUB") != std::string::npos)
      Set(col, adDouble, 8, 15);
    else
      Set(col, adNumeric, 19, a1 > 0 ? static_cast<int>(a1) : 18, a2 > 0 ? static_cast<int>(a2) : 0);
  }
  return true;
}

void ClassifyByValue(const vb::Variant& v, Column& col) {
  // The Variant's alternative index picks the type; index 7 is read as a vb::Decimal to take its
  // scale, and any index not listed becomes a varying text column of 8000.
  switch (v.storage().index()) {
    case 2: Set(col, adBoolean, 2); break;
    case 3: Set(col, adSmallInt, 2, 5); break;
    case 4: Set(col, adInteger, 4, 10); break;
    case 5: Set(col, adDouble, 8, 15); break;
    case 6: Set(col, adCurrency, 8, 19, 4); break;
    case 7: Set(col, adNumeric, 19, 28, v.get<vb::Decimal>()->scale); break;
    case 8: Set(col, adDBTimeStamp, 16, 23, 3); break;
    case 12: Set(col, adLongVarBinary, kLongSize); break;
    default: Set(col, adVarChar, 8000); break;
  }
}

bool ParseInt64(std::string_view text, int64_t& out) {
  auto t = TrimView(text);
  // std::from_chars accepts a leading minus but no plus, so one plus is stripped first; an
  // out-of-range value sets an error code and trailing characters leave ptr short, and either
  // gives false.
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  if (t.empty()) return false;
  auto r = std::from_chars(t.data(), t.data() + t.size(), out);
  return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

bool ParseDouble(std::string_view text, double& out) {
  std::string t = vb::ascii::TrimSpace(text);
  if (t.empty()) return false;
  char* end = nullptr;
  // strtod reads the trimmed copy; trailing characters, infinities, NaN and an overflow to
  // infinity all give false.
  out = std::strtod(t.c_str(), &end);
  return end == t.c_str() + t.size() && std::isfinite(out);
}

std::string DoubleText(double d) {
  char buf[40];
  // %.15g keeps fifteen significant digits and switches to exponent form for large or small
  // magnitudes: 0.1 + 0.2 prints "0.3" and 1e20 prints "1e+20".
  std::snprintf(buf, sizeof buf, "%.15g", d);
  return buf;
}

vb::Variant IntegerVariant(int64_t v) {
  // Values outside the 32-bit range become doubles, which hold every integer only up to 2^53 in
  // magnitude.
  if (v >= INT32_MIN && v <= INT32_MAX) return vb::Variant(static_cast<int32_t>(v));
  return vb::Variant(static_cast<double>(v));
}

bool ParseDecimalText(std::string_view text, vb::Decimal& out) {
  auto t = TrimView(text);
  vb::Decimal d;
  size_t i = 0;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) d.negative = t[i++] == '-';
  bool digits = false, point = false;
  int exp = 0;
  for (; i < t.size(); ++i) {
    char c = t[i];
    if (c >= '0' && c <= '9') {
      digits = true;
      // Once another digit could pass 2^96 - 1, an integer digit makes the text fail, while
      // fraction digits are dropped without rounding.
      if (d.magnitude > (((unsigned __int128)1 << 96) - 1) / 10) {
        // Further digits no longer fit: drop fraction digits, refuse integer ones.
        if (!point) return false;
        continue;
      }
      d.magnitude = d.magnitude * 10 + static_cast<unsigned>(c - '0');
      if (point) ++d.scale;
    } else if (c == '.' && !point) {
      point = true;
    } else if ((c == 'e' || c == 'E') && digits) {
      int64_t e;
      // The exponent is the rest of the text read as an integer within ±28; it ends the scan, so
      // nothing may follow it.
      if (!ParseInt64(t.substr(i + 1), e) || e > 28 || e < -28) return false;
      exp = static_cast<int>(e);
      i = t.size();
      break;
    } else {
      return false;
    }
  }
  if (!digits) return false;
  // A positive exponent lowers the scale and a negative one raises it: "1.5e2" is 15 at scale 1,
  // then scale -1, then 150 at scale 0. Scales past 28 lose their last digits by truncation.
  d.scale -= exp;
  while (d.scale < 0) {
    d.magnitude *= 10;
    ++d.scale;
  }
  while (d.scale > 28) {
    d.magnitude /= 10;
    --d.scale;
  }
  // "-0.00" parses to a zero with no sign.
  if (d.magnitude == 0) d.negative = false;
  out = d;
  return true;
}

// Builds the digits least significant first; a magnitude of 0 still yields "0".
std::string DecimalText(const vb::Decimal& d) {
  std::string digits;
  unsigned __int128 m = d.magnitude;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
    m /= 10;
  } while (m != 0);
  while (static_cast<int>(digits.size()) <= d.scale) digits.insert(digits.begin(), '0');
  if (d.scale > 0) digits.insert(digits.end() - d.scale, '.');
  if (d.negative && d.magnitude != 0) digits.insert(digits.begin(), '-');
  return digits;
}

vb::Decimal DecimalWithScale(vb::Decimal d, int scale) {
  // Only raises the scale by appending zeros, stopping at 28 or when another factor of ten could
  // pass 2^96, so the result may keep a lower scale than asked. Example: 1.5 (15 at scale 1) to
  // scale 4 gives 15000, "1.5000".
  while (d.scale < scale && d.scale < 28 && d.magnitude < ((unsigned __int128)1 << 96) / 10) {
    d.magnitude *= 10;
    ++d.scale;
  }
  return d;
}

bool ParseCurrencyText(std::string_view text, vb::Currency& out) {
  vb::Decimal d;
  if (!ParseDecimalText(text, d)) return false;
  unsigned __int128 m = d.magnitude;
  int s = d.scale;
  // Brings the value to four or five decimals: fewer than four are padded, and digits past the
  // fifth are folded into sticky so the final tie test knows whether anything non-zero was
  // dropped.
  while (s < 4) {
    m *= 10;
    ++s;
  }
  bool sticky = false;
  while (s > 5) {
    sticky = sticky || (m % 10) != 0;
    m /= 10;
    --s;
  }
  // Example "1.234567": the 7 is dropped into sticky, leaving 123456 at scale 5, and remainder 6
  // rounds up to 1.2346. "0.00015" is a tie on odd 1 and becomes 0.0002; "0.00005" is a tie on
  // even 0 and stays 0.
  if (s == 5) {  // halves to even
    unsigned __int128 q = m / 10, r = m % 10;
    if (r > 5 || (r == 5 && (sticky || (q & 1)))) ++q;
    m = q;
    s = 4;
  }
  if (m > static_cast<unsigned __int128>(INT64_MAX)) return false;
  out.scaled = d.negative ? -static_cast<int64_t>(m) : static_cast<int64_t>(m);
  return true;
}

// Always uses '.' as the decimal separator.
std::string CurrencyText(vb::Currency c) { return c.toText('.'); }

vb::Date DateFromParts(int y, int m, int d, int hh, int mi, int ss) {
  // The whole part counts days from the epoch and the time is a fraction of a day. Before the
  // epoch the fraction is subtracted, so the serial's magnitude carries the time: the day before
  // the epoch at noon is -1.5, not -0.5.
  int64_t days = DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) - kEpochDays;
  double frac = (hh * 3600.0 + mi * 60.0 + ss) / 86400.0;
  vb::Date out;
  out.serial = days >= 0 ? static_cast<double>(days) + frac : static_cast<double>(days) - frac;
  return out;
}

void DateToParts(vb::Date date, int& y, int& m, int& d, int& hh, int& mi, int& ss) {
  // Splits the serial into whole days and the absolute fraction, matching DateFromParts; rounding
  // to the nearest second can reach 86400, which is carried as one more day away from zero.
  double whole = std::trunc(date.serial);
  double frac = std::fabs(date.serial - whole);
  long secs = std::lround(frac * 86400.0);
  if (secs >= 86400) {
    secs -= 86400;
    whole += date.serial >= 0 ? 1 : -1;
  }
  CivilFromDays(static_cast<int64_t>(whole) + kEpochDays, y, m, d);
  hh = static_cast<int>(secs / 3600);
  mi = static_cast<int>(secs / 60 % 60);
  ss = static_cast<int>(secs % 60);
}

std::string DateText(vb::Date date) {
  int y, m, d, hh, mi, ss;
  DateToParts(date, y, m, d, hh, mi, ss);
  char buf[40];
  // ISO form with a 'T' and whole seconds; no fraction or zone is written.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", y, m, d, hh, mi, ss);
  return buf;
}

bool ParseIsoDate(std::string_view text, vb::Date& out) {
  auto t = TrimView(text);
  // num reads exactly len digits at pos and fails when the text is too short or a character is not
  // a digit.
  auto num = [&](size_t pos, size_t len, int& v) {
    if (pos + len > t.size()) return false;
    v = 0;
    for (size_t i = pos; i < pos + len; ++i) {
      if (t[i] < '0' || t[i] > '9') return false;
      v = v * 10 + (t[i] - '0');
    }
    return true;
  };
  int y, m, d, hh = 0, mi = 0, ss = 0;
  size_t p = 0;
  // Accepts "YYYY-MM-DD" or "YYYYMMDD"; the compact form must end there or be followed by a blank
  // or 'T'.
  if (t.size() >= 10 && num(0, 4, y) && t[4] == '-' && num(5, 2, m) && t[7] == '-' && num(8, 2, d)) {
    p = 10;
  } else if (t.size() >= 8 && num(0, 4, y) && num(4, 2, m) && num(6, 2, d) &&
             (t.size() == 8 || t[8] == ' ' || t[8] == 'T')) {
    p = 8;
  } else {
    return false;
  }
  // A day the month does not have is no date: it would roll over into the next month.
  if (y < 1 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return false;
  // Optional time after a blank or 'T': "HH:MM", then optional ":SS", then optional fraction
  // digits that are skipped, not rounded, then an optional 'Z', with nothing after it. Hours above
  // 23 and minutes or seconds above 59 fail.
  if (p < t.size()) {
    if (t[p] != ' ' && t[p] != 'T') return false;
    ++p;
    // The p + 2 check keeps t[p + 2] inside the text.
    if (!num(p, 2, hh) || p + 2 >= t.size() || t[p + 2] != ':' || !num(p + 3, 2, mi)) return false;
    p += 5;
    if (p < t.size() && t[p] == ':') {
      if (!num(p + 1, 2, ss)) return false;
      p += 3;
      if (p < t.size() && t[p] == '.') {
        ++p;
        while (p < t.size() && t[p] >= '0' && t[p] <= '9') ++p;
      }
    }
    if (p < t.size() && t[p] == 'Z') ++p;
    if (p != t.size() || hh > 23 || mi > 59 || ss > 59) return false;
  }
  out = DateFromParts(y, m, d, hh, mi, ss);
  return true;
}

vb::Variant FromInteger(int64_t v, const Column& col) {
  switch (col.type) {
    case adBoolean: return vb::Variant(v != 0);
    case adSmallInt:
      if (v >= INT16_MIN && v <= INT16_MAX) return vb::Variant(static_cast<int16_t>(v));
      return IntegerVariant(v);
    case adCurrency: {
      int64_t scaled;
      // Currency stores the value times 10^4; when that product overflows int64, the value falls
      // back to a double.
      if (__builtin_mul_overflow(v, int64_t{10000}, &scaled)) return vb::Variant(static_cast<double>(v));
      return vb::Variant(vb::Currency{scaled});
    }
    case adNumeric:
    case adDecimal: {
      vb::Decimal d;
      d.negative = v < 0;
      // Negating v + 1 and adding 1 gets the magnitude of INT64_MIN without overflowing int64.
      d.magnitude = v < 0 ? static_cast<unsigned __int128>(-(v + 1)) + 1 : static_cast<unsigned __int128>(v);
      return vb::Variant(DecimalWithScale(d, col.scale));
    }
    case adDouble:
    case adSingle: return vb::Variant(static_cast<double>(v));
    case adChar: case adVarChar: case adLongVarChar: case adWChar: case adVarWChar: case adLongVarWChar:
      return vb::Variant(std::to_string(v));
    // Other integer columns get an int32 when it fits, else a double.
    default: return IntegerVariant(v);
  }
}

vb::Variant FromReal(double v, const Column& col) {
  switch (col.type) {
    case adBoolean: return vb::Variant(v != 0.0);
    case adCurrency: {
      // Below 1e11, multiplying by 10^4 and rounding with llround (halves away from zero) gives
      // the amount.
      if (std::fabs(v) < EverydayLimit(4)) return vb::Variant(vb::Currency{std::llround(v * 10000.0)});
      // Beyond, v * 10^4 is no longer exact in a double.
      vb::Decimal d;
      if (!std::isfinite(v) || !LargeRealToDecimal(v, 4, d) || d.scale != 4 ||
          d.magnitude > static_cast<unsigned __int128>(INT64_MAX))
        return vb::Variant(v);
      const auto m = static_cast<int64_t>(d.magnitude);
      return vb::Variant(vb::Currency{d.negative ? -m : m});
    }
    case adNumeric:
    case adDecimal: {
      // Non-finite values skip to the text path below, whose parse fails for them, so the double
      // is returned unchanged.
      if (std::isfinite(v) && std::fabs(v) >= EverydayLimit(col.scale)) {
        // v * 10^scale would no longer be exact in a double.
        vb::Decimal d;
        if (LargeRealToDecimal(v, col.scale, d)) return vb::Variant(d);
        return vb::Variant(v);
      }
      // Most stored amounts are exact at the column's scale: no text round trip then.
      static constexpr double kPow10[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};
      // Example: 12.34 at scale 2 gives nearbyint of about 1234, and 1234 / 100 gives back v, so
      // the decimal is 1234 at scale 2. For 0.125 at scale 2, nearbyint(12.5) is 12 (ties to even)
      // and 0.12 is not v, so the fifteen-digit text below yields 0.125 at scale 3.
      if (col.scale >= 0 && col.scale <= 10 && std::fabs(v) < 1e15) {
        const double p = kPow10[col.scale];
        const double m = std::nearbyint(v * p);
        if (m / p == v) {
          vb::Decimal d;
          d.negative = m < 0;
          d.magnitude = static_cast<unsigned __int128>(static_cast<uint64_t>(std::fabs(m)));
          d.scale = col.scale;
          if (d.magnitude == 0) d.negative = false;
          return vb::Variant(d);
        }
      }
      vb::Decimal d;
      // DecimalWithScale never lowers the scale, so a value with more decimals than the column
      // keeps them.
      if (ParseDecimalText(DoubleText(v), d)) return vb::Variant(DecimalWithScale(d, col.scale));
      return vb::Variant(v);
    }
    case adChar: case adVarChar: case adLongVarChar: case adWChar: case adVarWChar: case adLongVarWChar:
      return vb::Variant(DoubleText(v));
    default: return vb::Variant(v);
  }
}

// Each typed branch tries its parses and, when none fits, breaks to return the text itself, so an
// unreadable value arrives as a string rather than failing.
vb::Variant FromText(std::string&& text, const Column& col) {
  switch (col.type) {
    case adChar: case adVarChar: case adLongVarChar: case adWChar: case adVarWChar: case adLongVarWChar:
      break;
    case adBoolean: {
      int64_t i;
      // Integers come first, so "0" maps to false and "-1" to true; after that, ignoring case and
      // blanks, TRUE or VERDADERO and FALSE or FALSO.
      if (ParseInt64(text, i)) return vb::Variant(i != 0);
      std::string u = vb::ascii::Upper(vb::ascii::TrimSpace(text));
      if (u == "TRUE" || u == "VERDADERO") return vb::Variant(true);
      if (u == "FALSE" || u == "FALSO") return vb::Variant(false);
      break;
    }
    case adSmallInt: case adInteger: case adTinyInt: case adUnsignedTinyInt: case adBigInt: {
      int64_t i;
      if (ParseInt64(text, i)) return FromInteger(i, col);
      double d;
      // Non-integer numeric text becomes a double, without rounding.
      if (ParseDouble(text, d)) return vb::Variant(d);
      break;
    }
    case adDouble: case adSingle: {
      double d;
      if (ParseDouble(text, d)) return vb::Variant(d);
      break;
    }
    case adCurrency: {
      vb::Currency c;
      if (ParseCurrencyText(text, c)) return vb::Variant(c);
      break;
    }
    case adNumeric: case adDecimal: {
      vb::Decimal d;
      if (ParseDecimalText(text, d)) return vb::Variant(DecimalWithScale(d, col.scale));
      break;
    }
    case adDBTimeStamp: case adDBDate: case adDate: {
      vb::Date d;
      if (ParseIsoDate(text, d)) return vb::Variant(d);
      break;
    }
    case adDBTime: {
      vb::Date d;
      // The epoch day is prefixed, so "13:45" or "13:45:30" becomes a serial with 0 whole days.
      if (ParseIsoDate("1899-12-30 " + vb::ascii::TrimSpace(text), d)) return vb::Variant(d);
      break;
    }
    default: break;
  }
  return vb::Variant(std::move(text));
}

// Returns true and sets out when the value can be put in the column's type, and false otherwise;
// null and empty become Null for every column, and objects are always refused.
bool CoerceToColumn(const vb::Variant& in, const Column& col, vb::Variant& out) {
  const auto& s = in.storage();
  if (in.isNull() || in.isEmpty()) {
    out = vb::Variant::null();
    return true;
  }
  if (in.isObject()) return false;
  // Numbers as int64/double for the conversions below.
  auto asText = [&]() -> std::optional<std::string> {
    if (auto p = in.get<std::string>()) return *p;
    if (auto p = in.get<bool>()) return std::string(*p ? "1" : "0");
    if (auto p = in.get<int16_t>()) return std::to_string(*p);
    if (auto p = in.get<int32_t>()) return std::to_string(*p);
    if (auto p = in.get<double>()) return DoubleText(*p);
    if (auto p = in.get<vb::Currency>()) return CurrencyText(*p);
    if (auto p = in.get<vb::Decimal>()) return DecimalText(*p);
    if (auto p = in.get<vb::Date>()) return DateText(*p);
    return std::nullopt;
  };
  switch (col.type) {
    case adBoolean:
      if (auto p = in.get<bool>()) { out = *p; return true; }
      if (auto t = asText()) {
        // FromText returns the text itself when it does not read as a boolean, so only a bool
        // result counts; otherwise any numeric text is true when it is non-zero.
        vb::Variant v = FromText(std::string(*t), col);
        if (v.get<bool>()) { out = v; return true; }
        double d;
        if (ParseDouble(*t, d)) { out = vb::Variant(d != 0.0); return true; }
      }
      return false;
    case adSmallInt: case adInteger: case adTinyInt: case adUnsignedTinyInt: case adBigInt: {
      // True becomes -1 and false 0; dates are refused rather than turned into their serial.
      if (auto p = in.get<bool>()) { out = vb::Variant(static_cast<int32_t>(*p ? -1 : 0)); return true; }
      if (in.isDate()) return false;
      auto t = asText();
      if (!t) return false;
      int64_t i;
      if (ParseInt64(*t, i)) { out = FromInteger(i, col); return true; }
      double d;
      if (!ParseDouble(*t, d)) return false;
      // Example: "2.5" gives 2 and "3.5" gives 4; the 9.2e18 bound keeps the cast within int64.
      double r = std::nearbyint(d);  // halves to even under the default rounding mode
      if (std::fabs(r) > 9.2e18) return false;
      out = FromInteger(static_cast<int64_t>(r), col);
      return true;
    }
    case adDouble: case adSingle: {
      if (auto p = in.get<double>()) { out = *p; return true; }
      if (in.isDate()) { out = in.get<vb::Date>()->serial; return true; }
      auto t = asText();
      double d;
      if (!t || !ParseDouble(*t, d)) return false;
      out = d;
      return true;
    }
    case adCurrency: {
      if (auto p = in.get<vb::Currency>()) { out = *p; return true; }
      if (auto p = in.get<double>()) {
        // The limit sits just under INT64_MAX / 10^4, about 9.22e14; the negated test also refuses
        // NaN.
        if (!(std::fabs(*p) < 9.2e14)) return false;
        if (std::fabs(*p) < EverydayLimit(4)) {
          out = vb::Variant(vb::Currency{std::llround(*p * 10000.0)});
          return true;
        }
        // *p * 10^4 would not be exact: the conversion that keeps every decimal.
        try {
          out = vb::Variant(vb::Currency::fromDouble(*p));
        } catch (...) {
          return false;
        }
        return true;
      }
      auto t = asText();
      vb::Currency c;
      // Dates are refused, as for decimals below; every other value goes through its text.
      if (!t || in.isDate() || !ParseCurrencyText(*t, c)) return false;
      out = c;
      return true;
    }
    case adNumeric: case adDecimal: {
      if (auto p = in.get<vb::Decimal>()) { out = *p; return true; }
      auto t = asText();
      vb::Decimal d;
      if (!t || in.isDate() || !ParseDecimalText(*t, d)) return false;
      // The decimal keeps the scale of its text; it is not padded to the column's scale as
      // FromText does.
      out = d;
      return true;
    }
    case adDBTimeStamp: case adDBDate: case adDBTime: case adDate: {
      if (auto p = in.get<vb::Date>()) { out = *p; return true; }
      // A double is taken as a serial; strings try ISO first, then the runtime's own reading,
      // where any exception means false; other alternatives, numbers included, are refused.
      if (auto p = in.get<double>()) { out = vb::Date{*p}; return true; }
      if (auto p = in.get<std::string>()) {
        vb::Date d;
        if (ParseIsoDate(*p, d)) { out = d; return true; }
        try {
          out = in.toDate();  // the regional forms the runtime reads
          return true;
        } catch (...) {
          return false;
        }
      }
      return false;
    }
    case adBinary: case adVarBinary: case adLongVarBinary:
      if (auto p = in.get<vb::Bytes>()) { out = *p; return true; }
      // A string is stored as its raw bytes.
      if (auto p = in.get<std::string>()) { out = vb::Bytes(p->begin(), p->end()); return true; }
      return false;
    default: {
      // Every other column takes the value as text: bytes are refused, strings pass unchanged and
      // other scalars use their text form.
      if (in.get<vb::Bytes>()) return false;
      if (auto p = in.get<std::string>()) {
        out = *p;
      } else if (auto p = in.get<vb::Date>()) {
        out = DateText(*p);
      } else {
        auto t = asText();
        if (!t) return false;
        out = *t;
      }
      return true;
    }
  }
  (void)s;
}

void RefuseNul(std::string_view sql, std::string source) {
  // Text with a NUL byte is refused before it reaches the engine, as a syntax error with SQLState
  // 42000 and the given source.
  if (HoldsNul(sql)) throw DriverError(MakeError(adErrSyntax, kSentenciaConNulo, std::move(source), "42000", 0));
}

// Returns false when the literal is a number the engine would not keep exactly; d gets the parsed
// double, or 0 when the answer comes earlier. Text that is not a number, an integer that fits
// int64, and zero all pass.
bool SqliteKeepsNumber(std::string_view literal, double& d) {
  Digits n;
  d = 0;
  if (!SignificantDigits(literal, n)) return true;  // no number: not ours to judge
  if (n.integerSyntax) {
    int64_t i;
    if (ParseInt64(literal, i)) return true;
  }
  if (n.digits.empty()) return true;
  // Text with more than fifteen significant digits fails outright, as does text strtod cannot read
  // to a finite value. Example: "0.1" has digit "1" and point 0, and its double's shortest text
  // "0.1" matches, so it passes; "1234567890.1234567" has seventeen digits and fails.
  if (n.digits.size() > 15 || !ParseDouble(literal, d)) return false;
  // Fifteen digits or fewer, unless the double lies outside its normal range (an overflow, an
  // underflow, a subnormal that lost digits).
  Digits shortest;
  return SignificantDigits(ShortestText(d), shortest) && SameNumber(n, shortest);
}

// On true, expression is SQL that makes exactly the double of literal. False means either that no
// such expression is needed or that the literal does not name one double exactly.
bool ExactDoubleExpression(std::string_view literal, std::string& expression) {
  Digits n, shortest;
  double d = 0;
  // Zero, subnormals, infinities and text that is not a number get no expression.
  if (!SignificantDigits(literal, n) || n.digits.empty() || !ParseDouble(literal, d) || !std::isnormal(d))
    return false;
  // A double the engine also makes of its fifteen-digit text is read back as that text.
  if (FifteenDigitsHold(d, DoubleText(d))) return false;
  // The scientific form: the plain one writes a large whole double's every digit.
  // Its shortest text, or (a whole double) its exact digits.
  char buf[40];
  const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  const bool propio =
      SignificantDigits(std::string_view(buf, static_cast<size_t>(r.ptr - buf)), shortest) && SameNumber(n, shortest);
  // The literal must equal the double's shortest scientific text (propio) or, for a whole double,
  // its exact digits; otherwise it names a value the double only approximates.
  if (!propio && !(d == std::trunc(d) && SignificantDigits(ExactText(d), shortest) && SameNumber(n, shortest)))
    return false;
  // An amount column (up to six decimals, currency too) must read it back as the number written,
  // rounded to its decimals, as a server stores it; where another reading of the same double
  // wins (an exact quarter, say), the number is refused. Amount columns keep up to nineteen
  // digits (a currency value's). (A number beyond a decimal's range is no amount.)
  vb::Decimal escrito;
  const bool decimal = ParseDecimalText(literal, escrito);
  // Runs only when the literal parsed as a decimal: for each scale from 0 to 6 that keeps enteras
  // plus the scale within nineteen, FromReal must read d back as the literal rounded half to even,
  // and at scale 4 below 9e14 the currency reading must agree too. Any mismatch refuses the
  // literal.
  const long enteras = std::max(0L, n.point);
  for (int escala = 0; escala <= 6 && decimal && enteras + escala <= 19; ++escala) {
    Column col;
    col.type = adDecimal;
    col.precision = 38;
    col.scale = escala;
    const std::string esperado = DecimalWithScale(RoundToScale(escrito, escala), escala).toText();
    const vb::Variant leido = FromReal(d, col);
    const vb::Decimal* dec = leido.get<vb::Decimal>();
    if (!dec || DecimalWithScale(RoundToScale(*dec, escala), escala).toText() != esperado) return false;
    if (escala == 4 && std::fabs(d) < 9e14) {  // within a currency value's range
      col.type = adCurrency;
      const vb::Variant moneda = FromReal(d, col);
      const vb::Currency* c = moneda.get<vb::Currency>();
      if (!c || DecimalWithScale(vb::Decimal::fromText(c->toText()), 4).toText() != esperado) return false;
    }
  }
  expression = ExactSteps(d);
  return true;
}

// Builds "(CAST(m AS REAL)", with d's sign on m, followed by multiplications or divisions by
// powers of two and a closing parenthesis. Example 0.75: frexp gives 0.75 and e 0, so m is 3 ×
// 2^51 with e -53; shifting out 51 zero bits leaves m 3 and e -2, giving "(CAST(3 AS REAL)/4)".
// Large exponents are split into steps of at most 2^62: e 100 becomes *2^62 then *2^38.
std::string ExactSteps(double d) {
  // d = m * 2^e with m a whole number of at most 53 bits: the engine converts m exactly and each
  // step by a power of two (62 bits at most, a whole literal) is exact while the result is normal.
  int e = 0;
  int64_t m = static_cast<int64_t>(std::ldexp(std::frexp(std::fabs(d), &e), 53));
  e -= 53;
  // Trailing zero bits come off only while e is negative, so a whole d below 2^53 ends as the
  // plain integer: 4 gives "(CAST(4 AS REAL))".
  while (e < 0 && (m & 1) == 0) {
    m >>= 1;
    ++e;
  }
  std::string expression = "(CAST(" + std::string(d < 0 ? "-" : "") + std::to_string(m) + " AS REAL)";
  for (int resto = std::abs(e); resto > 0;) {
    const int paso = std::min(resto, 62);
    expression += (e < 0 ? "/" : "*") + std::to_string(int64_t{1} << paso);
    resto -= paso;
  }
  expression += ")";
  return expression;
}

// Refusal for a literal with more digits than the engine keeps exactly; the source is "SQLite" and
// the SQLState 22003.
Error NumberNotKeptError(std::string_view literal) {
  return MakeError(adErrSyntax,
                   "El número " + std::string(literal) +
                       " tiene más cifras de las que la base de datos guarda exactas (hasta 15 cifras "
                       "significativas): la sentencia no se ejecutó",
                   "SQLite", "22003", 8115);
}

// Fills every field of the Error from the arguments, with nothing looked up.
Error MakeError(long number, std::string description, std::string source, std::string sqlState,
                long native) {
  Error e;
  e.Number = number;
  e.Description = std::move(description);
  e.Source = std::move(source);
  e.SQLState = std::move(sqlState);
  e.NativeError = native;
  return e;
}

// Class 23 maps to integrity errors, 42S02 to a missing table ahead of the general 42 class, HYT00
// and HYT01 to timeouts, class 42 and 37000 to syntax errors; every other state is a provider
// failure.
long NumberForSqlState(const std::string& st) {
  if (st == "23000" || st.rfind("23", 0) == 0) return adErrIntegrity;
  if (st == "42S02") return adErrNoSuchTable;
  if (st == "HYT00" || st == "HYT01") return adErrTimeout;
  if (st.rfind("42", 0) == 0 || st == "37000") return adErrSyntax;
  if (st == "22001") return adErrProviderFailed;
  return adErrProviderFailed;
}

}  // namespace ado::detail

namespace ado::detail {
namespace {
// A column with only name, type and size set; the other fields keep their defaults.
Column Named(const char* name, int type, long size) {
  Column c;
  c.name = name;
  c.type = type;
  c.definedSize = size;
  return c;
}
// In the schema results, text columns are varying wide text of 128, integers are adInteger of 4
// and flags are adBoolean of 2.
Column Text(const char* name) { return Named(name, adVarWChar, 128); }
Column I4(const char* name) { return Named(name, adInteger, 4); }
Column Bool(const char* name) { return Named(name, adBoolean, 2); }
}  // namespace

// The five columns of the tables schema result, in their order.
std::vector<Column> SchemaTablesLayout() {
  return {Text("TABLE_CATALOG"), Text("TABLE_SCHEMA"), Text("TABLE_NAME"), Text("TABLE_TYPE"),
          Text("DESCRIPTION")};
}

// The twelve columns of the columns schema result in their order; data type, lengths, precision
// and scale are all reported as 4-byte integers.
std::vector<Column> SchemaColumnsLayout() {
  return {Text("TABLE_CATALOG"),  Text("TABLE_SCHEMA"),   Text("TABLE_NAME"),
          Text("COLUMN_NAME"),    I4("ORDINAL_POSITION"), Bool("COLUMN_HASDEFAULT"),
          Text("COLUMN_DEFAULT"), Bool("IS_NULLABLE"),    I4("DATA_TYPE"),
          I4("CHARACTER_MAXIMUM_LENGTH"), I4("NUMERIC_PRECISION"), I4("NUMERIC_SCALE")};
}

}  // namespace ado::detail
