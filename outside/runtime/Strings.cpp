/*
 * Implements VB-style string, formatting and masking functions over UTF-8 std::string. Functions
 * that count characters decode to UTF-32, so positions count code points, 1-based, and text
 * comparisons fold both sides with utf8::Upper. Format sends a Variant to FormatNumber or
 * FormatDate, and both read separators and patterns from Regional::current(). A registry of secret
 * values plus a scan for password keys masks texts; the ascii helpers work byte by byte and leave
 * non-ASCII bytes alone.
 */
#include "outside/runtime/Strings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "outside/runtime/Cp1252.h"
#include "outside/runtime/Regional.h"
#include "outside/runtime/Utf8.h"
#include "outside/runtime/Variant.h"
#include "outside/runtime/VbError.h"

namespace vb {

using utf8::Decode;
using utf8::Encode;

namespace {

// Maps each code point to exactly one, so the folded text has the same length and a position found
// in it is valid in the original.
std::u32string Fold(std::u32string s) {
  for (char32_t& c : s) c = utf8::Upper(c);
  return s;
}

// Only the space character counts, so tabs and line breaks survive LTrim, RTrim and Trim.
bool IsBlank(char c) { return c == ' '; }

// Position (0-based) of `find` in `s` from `from`, npos when absent.
size_t FindPoints(const std::u32string& s, const std::u32string& find, size_t from) {
  // A `from` equal to the size is allowed and then finds only an empty needle.
  if (from > s.size()) return std::u32string::npos;
  return s.find(find, from);
}

}  // namespace

// Counts code points, not bytes: Len("año") is 3.
long Len(std::string_view s) { return static_cast<long>(Decode(s).size()); }

// n counts code points, and an n past the end returns the whole text: Left("año", 2) is "añ".
std::string Left(std::string_view s, long n) {
  if (n < 0) throw VbError::of(5);
  const std::u32string u = Decode(s);
  if (static_cast<size_t>(n) >= u.size()) return Encode(u);
  return Encode(std::u32string_view(u).substr(0, static_cast<size_t>(n)));
}

std::string Right(std::string_view s, long n) {
  if (n < 0) throw VbError::of(5);
  const std::u32string u = Decode(s);
  if (static_cast<size_t>(n) >= u.size()) return Encode(u);
  // Right("año", 1) takes from index 3-1=2 and gives "o".
  return Encode(std::u32string_view(u).substr(u.size() - static_cast<size_t>(n)));
}

std::string Mid(std::string_view s, long start, long length) {
  // A length of -1 means up to the end; a start past the end gives "" rather than an error.
  // Mid("abcdef", 2, 3) takes three points from index 1, giving "bcd".
  if (start < 1 || length < -1) throw VbError::of(5);
  const std::u32string u = Decode(s);
  const size_t from = static_cast<size_t>(start - 1);
  if (from >= u.size()) return "";
  if (length == -1) return Encode(std::u32string_view(u).substr(from));
  return Encode(std::u32string_view(u).substr(from, static_cast<size_t>(length)));
}

long InStr(long start, std::string_view s, std::string_view find, bool textCompare) {
  if (start < 1) throw VbError::of(5);
  std::u32string hay = Decode(s);
  std::u32string needle = Decode(find);
  // Checked before the empty-needle case, so InStr(4, "abc", "") is 0 while InStr(3, "abc", "") is
  // 3.
  if (static_cast<size_t>(start) > hay.size()) return 0;
  if (needle.empty()) return start;
  if (textCompare) {
    hay = Fold(std::move(hay));
    needle = Fold(std::move(needle));
  }
  const size_t p = FindPoints(hay, needle, static_cast<size_t>(start - 1));
  return p == std::u32string::npos ? 0 : static_cast<long>(p + 1);
}

long InStrRev(std::string_view s, std::string_view find, bool textCompare) {
  std::u32string hay = Decode(s);
  std::u32string needle = Decode(find);
  // An empty needle gives the text's length, for example 3 for "abc".
  if (needle.empty()) return static_cast<long>(hay.size());
  if (textCompare) {
    hay = Fold(std::move(hay));
    needle = Fold(std::move(needle));
  }
  const size_t p = hay.rfind(needle);
  return p == std::u32string::npos ? 0 : static_cast<long>(p + 1);
}

std::string Replace(std::string_view s, std::string_view find, std::string_view with, bool textCompare) {
  if (find.empty()) return std::string(s);
  const std::u32string hay = Decode(s);
  const std::u32string needle = Decode(find);
  const std::u32string repl = Decode(with);
  const std::u32string hayKey = textCompare ? Fold(hay) : hay;
  const std::u32string needleKey = textCompare ? Fold(needle) : needle;
  std::u32string out;
  size_t pos = 0;
  for (;;) {
    // Matches are looked up in the folded keys, but the copied text comes from hay, so the parts
    // left alone keep their case; equal lengths keep the indexes aligned.
    const size_t p = hayKey.find(needleKey, pos);
    if (p == std::u32string::npos) break;
    out.append(hay, pos, p - pos);
    out.append(repl);
    // Resuming after the whole match keeps matches from overlapping: Replace("aaa", "aa", "b")
    // gives "ba".
    pos = p + needle.size();
  }
  out.append(hay, pos, std::u32string::npos);
  return Encode(out);
}

std::string UCase(std::string_view s) {
  std::u32string u = Decode(s);
  // Each code point maps on its own through utf8::Upper, with no change in their count.
  for (char32_t& c : u) c = utf8::Upper(c);
  return Encode(u);
}

std::string LCase(std::string_view s) {
  std::u32string u = Decode(s);
  for (char32_t& c : u) c = utf8::Lower(c);
  return Encode(u);
}

std::string LTrim(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && IsBlank(s[b])) ++b;
  return std::string(s.substr(b));
}

std::string RTrim(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && IsBlank(s[e - 1])) --e;
  return std::string(s.substr(0, e));
}

std::string Trim(std::string_view s) { return LTrim(RTrim(s)); }

std::string Space(long n) {
  if (n < 0) throw VbError::of(5);
  return std::string(static_cast<size_t>(n), ' ');
}

std::string String(long n, char32_t c) {
  if (n < 0) throw VbError::of(5);
  std::string one;
  // c is encoded once and then repeated, so String(3, U'ñ') gives six bytes.
  utf8::Append(one, c);
  std::string out;
  out.reserve(one.size() * static_cast<size_t>(n));
  for (long i = 0; i < n; ++i) out += one;
  return out;
}

std::string Chr(int code) {
  if (code < 0 || code > 255) throw VbError::of(5);
  // The code is read as one Windows-1252 byte and returned as UTF-8, so codes above 127 can take
  // more than one byte.
  return sys::FromCp1252(std::string(1, static_cast<char>(code)));
}

int Asc(std::string_view s) {
  if (s.empty()) throw VbError::of(5);
  const std::u32string u = Decode(s);
  // Only the first code point is converted; one that Windows-1252 cannot hold yields no bytes, and
  // the function then returns 63.
  const std::string bytes = sys::ToCp1252(Encode(std::u32string_view(u).substr(0, 1)));
  return bytes.empty() ? 63 : static_cast<unsigned char>(bytes[0]);
}

std::vector<std::string> Split(std::string_view s, std::string_view sep) {
  std::vector<std::string> parts;
  // A non-empty text always gives at least one part, and neighbouring separators give empty parts:
  // Split("a;;b", ";") is {"a", "", "b"}, and Split("a;", ";") is {"a", ""}.
  if (s.empty()) return parts;  // VB: an empty text gives an empty array
  if (sep.empty()) {
    parts.emplace_back(s);
    return parts;
  }
  size_t start = 0;
  for (;;) {
    const size_t p = s.find(sep, start);
    if (p == std::string_view::npos) {
      parts.emplace_back(s.substr(start));
      return parts;
    }
    parts.emplace_back(s.substr(start, p - start));
    start = p + sep.size();
  }
}

bool EqualsText(std::string_view a, std::string_view b) { return CompareText(a, b) == 0; }

// Compares folded code points by their values, with no locale collation, and clamps the result to
// -1, 0 or 1.
int CompareText(std::string_view a, std::string_view b) {
  const std::u32string x = Fold(Decode(a));
  const std::u32string y = Fold(Decode(b));
  const int c = x.compare(y);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// ---------------------------------------------------------------------------------------
// Format of numbers

namespace {

// Decimal digits of |v| rounded half away from zero at `decimals` places, taking the value
// first to 15 significant digits as VB does, so 2.675 formats as 2.68 and not 2.67.
// Returns the integer digits and the fraction digits.
void DecimalDigits(double v, int decimals, std::string& intDigits, std::string& fracDigits) {
  // to_chars, not printf: the C library's number format follows the locale Qt switches on.
  char buf[64];
  // Scientific form with 14 decimals gives 15 significant digits: 2.675, held as a double just
  // below it, prints as 2.67500000000000e+00.
  const auto r = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(v), std::chars_format::scientific, 14);
  *r.ptr = '\0';
  // buf: d.dddddddddddddde[+-]xx
  std::string digits;
  // The leading digit, then the 14 digits after it, skipping the '.' at buf[1].
  digits += buf[0];
  digits.append(buf + 2, 14);
  // The exponent counts from the leading digit, so the point falls after exp+1 digits: 1.23e+02
  // gives pointPos 3.
  int exp = std::atoi(std::strchr(buf, 'e') + 1);
  // value = 0.digits * 10^(exp+1)
  int pointPos = exp + 1;  // digits before the point
  // Zero is taken as the single digit "0" with the point after it.
  if (v == 0.0) {
    digits = "0";
    pointPos = 1;
  }
  // Build a plain digit string with the point at `pointPos`.
  std::string ip, fp;
  // Below one the fraction is padded in front with zeros: 1.5e-03 gives pointPos -2, so fp is "00"
  // followed by the digits.
  if (pointPos <= 0) {
    ip = "0";
    fp = std::string(static_cast<size_t>(-pointPos), '0') + digits;
  } else if (static_cast<size_t>(pointPos) >= digits.size()) {
    ip = digits + std::string(static_cast<size_t>(pointPos) - digits.size(), '0');
  } else {
    ip = digits.substr(0, static_cast<size_t>(pointPos));
    fp = digits.substr(static_cast<size_t>(pointPos));
  }
  // Round half away from zero at `decimals` places.
  bool roundUp = false;
  // Only the first dropped digit decides: fp "675" at 2 decimals keeps "67" and rounds up because
  // that digit is '5'.
  if (fp.size() > static_cast<size_t>(decimals)) {
    roundUp = fp[static_cast<size_t>(decimals)] >= '5';
    fp.resize(static_cast<size_t>(decimals));
  }
  // Pads a short fraction to exactly `decimals` digits; with 0 decimals fp stays empty.
  fp.append(static_cast<size_t>(decimals) - fp.size(), '0');
  // The carry runs right to left through the fraction and the integer digits together: 9.995 at 2
  // decimals turns "999" into "1000", so ip is "10" and fp is "00".
  if (roundUp) {
    std::string all = ip + fp;
    int i = static_cast<int>(all.size()) - 1;
    while (i >= 0) {
      if (all[static_cast<size_t>(i)] == '9') {
        all[static_cast<size_t>(i)] = '0';
        --i;
      } else {
        ++all[static_cast<size_t>(i)];
        break;
      }
    }
    if (i < 0) all.insert(all.begin(), '1');
    ip = all.substr(0, all.size() - fp.size());
    fp = all.substr(all.size() - fp.size());
  }
  // Leading zeros are stripped, so ip is empty for values below one; FormatWith pads it back up to
  // the pattern's count of '0'.
  size_t nz = ip.find_first_not_of('0');
  ip = nz == std::string::npos ? "" : ip.substr(nz);
  intDigits = ip;
  fracDigits = fp;
}

// One ';' section of a number pattern after parsing. Placeholders are counted, not kept, so any
// literal that follows the digits, even between placeholders, joins the suffix.
struct NumberSection {
  std::string prefix;      // literal text before the first placeholder
  std::string suffix;      // literal text after the last placeholder
  int minInt = 0;          // '0' placeholders before the point
  // The number of fraction placeholders up to and including the last '0', so ".#0" gives 2.
  int minFrac = 0;         // '0' placeholders after the point
  int maxFrac = 0;         // '0' and '#' after the point
  bool hasPoint = false;
  bool grouping = false;
  bool percent = false;
};

// Example: "$#,##0.00 USD" gives prefix "$", grouping on, minInt 1, minFrac and maxFrac 2, and
// suffix " USD". Once a literal follows a placeholder, every later literal goes to the suffix.
NumberSection ParseSection(std::string_view p) {
  NumberSection s;
  bool inNumber = false, afterNumber = false, afterPoint = false;
  for (size_t i = 0; i < p.size(); ++i) {
    const char c = p[i];
    std::string lit;
    bool isLiteral = false;
    if (c == '"') {
      const size_t e = p.find('"', i + 1);
      lit = std::string(p.substr(i + 1, (e == std::string_view::npos ? p.size() : e) - i - 1));
      i = e == std::string_view::npos ? p.size() : e;
      isLiteral = true;
    } else if (c == '\\' && i + 1 < p.size()) {
      lit = std::string(1, p[++i]);
      isLiteral = true;
    } else if (c == '0' || c == '#') {
      inNumber = true;
      if (afterPoint) {
        ++s.maxFrac;
        if (c == '0') s.minFrac = s.maxFrac;
      } else if (c == '0') {
        ++s.minInt;
      }
      continue;
    } else if (c == '.' && !afterPoint && !afterNumber) {
      inNumber = true;
      afterPoint = true;
      s.hasPoint = true;
      continue;
    } else if (c == ',' && inNumber && !afterPoint) {
      s.grouping = true;
      continue;
    } else if (c == '%') {
      s.percent = true;
      lit = "%";
      isLiteral = true;
    } else {
      lit = std::string(1, c);
      isLiteral = true;
    }
    if (isLiteral) {
      if (inNumber) afterNumber = true;
      if (afterNumber) s.suffix += lit; else s.prefix += lit;
      if (afterNumber) inNumber = false;
    }
  }
  return s;
}

// Puts a separator every three digits counted from the right: "1234567" gives "1.234.567" with the
// default '.'.
std::string Group(const std::string& digits, char sep) {
  std::string out;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    out += digits[i];
    const size_t left = n - i - 1;
    if (left > 0 && left % 3 == 0) out += sep;
  }
  return out;
}

}  // namespace

namespace {

// A number laid out with a pattern. `digits` gives the integer and fraction digits of the
// magnitude (times 100 for a percent) at `maxFrac` decimals; false when it is not finite.
template <class Digits, class General>
std::string FormatWith(bool negative, bool zero, std::string_view pattern, Digits&& digits, General&& general) {
  const sys::Regional& reg = sys::Regional::current();
  // Named formats become plain patterns first; "General Number" becomes empty so that the general
  // text is used.
  if (EqualsText(pattern, "Fixed")) pattern = "0.00";
  else if (EqualsText(pattern, "Standard")) pattern = "#,##0.00";
  else if (EqualsText(pattern, "Percent")) pattern = "0.00%";
  else if (EqualsText(pattern, "General Number")) pattern = "";
  std::vector<std::string> sections;
  {
    size_t start = 0;
    bool quoted = false;
    // Splits on ';' outside double quotes; reaching the end closes the last section, so even an
    // empty pattern gives one empty section and sections[0] always exists.
    for (size_t i = 0; i <= pattern.size(); ++i) {
      if (i < pattern.size() && pattern[i] == '"') quoted = !quoted;
      if (i == pattern.size() || (pattern[i] == ';' && !quoted)) {
        sections.emplace_back(pattern.substr(start, i - start));
        start = i + 1;
      }
    }
  }
  std::string chosen = sections[0];
  bool signInSection = false;
  // A negative section writes its own sign text, so no '-' is added later; when it is empty, the
  // first section is used with a '-'.
  if (negative && sections.size() >= 2 && !sections[1].empty()) {
    chosen = sections[1];
    signInSection = true;
  }
  // Tested after the negative section, so for a zero value the zero section wins.
  if (zero && sections.size() >= 3 && !sections[2].empty()) chosen = sections[2];
  // No pattern: the general number text.
  if (chosen.empty() && pattern.empty()) return general();
  const NumberSection s = ParseSection(chosen);
  std::string ip, fp;
  // digits() fills ip and fp at maxFrac decimals; it returns false only for a non-finite value,
  // and the caller then supplies the text.
  if (!digits(s.percent, s.maxFrac, ip, fp)) return std::string();
  while (static_cast<int>(fp.size()) > s.minFrac && !fp.empty() && fp.back() == '0') fp.pop_back();
  // After fp is trimmed to minFrac, ip is padded to minInt: "00.0#" of 3.1 gives fp "1" and ip
  // "03", so the text is "03,1".
  if (static_cast<int>(ip.size()) < s.minInt) ip.insert(0, static_cast<size_t>(s.minInt) - ip.size(), '0');
  // Computed before grouping; a value that rounds to all zeros loses its '-', so -0.001 with
  // "0.00" gives "0,00".
  const bool allZero = ip.find_first_not_of('0') == std::string::npos &&
                       fp.find_first_not_of('0') == std::string::npos;
  if (s.grouping) ip = Group(ip, reg.thousands);
  std::string out = s.prefix;
  // The sign goes in front of the prefix, so "$0" of -5 gives "-$5".
  if (negative && !signInSection && !allZero) out.insert(0, "-");
  out += ip;
  if (s.hasPoint) {
    // VB keeps the separator even when no decimal digit is left ("#.##" of 5 is "5,").
    out += reg.decimal;
    out += fp;
  }
  out += s.suffix;
  return out;
}

}  // namespace

std::string FormatNumber(double v, std::string_view pattern) {
  // Non-finite values skip the pattern entirely.
  if (!std::isfinite(v)) return v != v ? "NaN" : (v > 0 ? "Infinity" : "-Infinity");
  // Set by the digits callback when scaling by 100 reaches infinity; that text then replaces the
  // laid-out one.
  std::string infinito;
  std::string out = FormatWith(
      v < 0, v == 0, pattern,
      [&](bool percent, int maxFrac, std::string& ip, std::string& fp) {
        // The percent scaling happens before rounding: 0.125 with "0.0%" becomes 12.5 and then
        // "12,5%".
        const double x = percent ? v * 100.0 : v;
        if (!std::isfinite(x)) {
          infinito = x > 0 ? "Infinity" : "-Infinity";
          return false;
        }
        DecimalDigits(x, maxFrac, ip, fp);
        return true;
      },
      [&] { return Variant(v).toString(); });
  return infinito.empty() ? out : infinito;
}

// Builds the digits from the scaled integer, which holds the value at four decimals as the scale
// below uses, with no trip through a double.
std::string FormatNumber(Currency c, std::string_view pattern) {
  const bool negative = c.scaled < 0;
  using u128 = unsigned __int128;
  // Negates scaled+1, which always fits, and adds 1 in 128 bits, so even the most negative value
  // gets its magnitude.
  const u128 mag = negative ? static_cast<u128>(-(c.scaled + 1)) + 1 : static_cast<u128>(c.scaled);
  return FormatWith(
      negative, c.scaled == 0, pattern,
      [&](bool percent, int maxFrac, std::string& ip, std::string& fp) {
        // The exact digits at four decimals (two for a percent), rounded half away from zero
        // when the pattern shows fewer, as the double's text is.
        const int scale = percent ? 2 : 4;
        u128 m = mag;
        int have = scale;
        if (have > maxFrac) {
          u128 div = 1;
          for (; have > maxFrac; --have) div *= 10;
          // Integer rounding half away from zero on the magnitude: scaled 26750 (2.6750) at 2
          // decimals divides by 100, giving 267 with remainder 50; since 50*2 >= 100, the result
          // is 268.
          m = m / div + (m % div * 2 >= div ? 1 : 0);
        }
        std::string all;
        for (u128 w = m; w; w /= 10) all.insert(all.begin(), static_cast<char>('0' + static_cast<int>(w % 10)));
        // Padded so that at least one integer digit stands before the fraction: m 5 with have 2
        // gives "005", ip "0" and fp "05".
        if (static_cast<int>(all.size()) < have + 1) all.insert(0, static_cast<size_t>(have + 1) - all.size(), '0');
        ip = all.substr(0, all.size() - static_cast<size_t>(have));
        fp = all.substr(all.size() - static_cast<size_t>(have));
        // A maxFrac above the kept scale is padded with zeros: "0.000000" adds two zeros after the
        // four exact decimals.
        fp.append(static_cast<size_t>(maxFrac - have), '0');
        const size_t nz = ip.find_first_not_of('0');
        ip = nz == std::string::npos ? "" : ip.substr(nz);
        return true;
      },
      [&] { return Variant(c).toString(); });
}

// ---------------------------------------------------------------------------------------
// Format of dates

namespace {

// The first non-letter of the short-date pattern, so "dd/MM/yyyy" gives '/' and "dd.MM.yyyy" gives
// '.'; a pattern with no such character falls back to '/'.
char DateSeparator(const sys::Regional& r) {
  for (char c : r.shortDate)
    if (!std::isalpha(static_cast<unsigned char>(c))) return c;
  return '/';
}

char TimeSeparator(const sys::Regional& r) {
  for (char c : r.timeFormat)
    if (!std::isalpha(static_cast<unsigned char>(c))) return c;
  return ':';
}

// Indexed 0..6 from Sunday, matching the weekday arithmetic below.
const char* const kDayNames[] = {"domingo", "lunes", "martes", "miércoles", "jueves", "viernes", "sábado"};
const char* const kMonthNames[] = {"enero", "febrero", "marzo", "abril", "mayo", "junio", "julio",
                                   "agosto", "septiembre", "octubre", "noviembre", "diciembre"};

// A date pattern cut into its tokens once: exports format the same two patterns for every
// date they write. A token is a letter run ('n' for minutes, told apart from months here) or
// literal text.
struct PatronFecha {
  // A letter of 0 marks literal text held in `literal`; otherwise count is the length of the run,
  // and literal is used only by the AM/PM token.
  struct Tok {
    char letter;
    size_t count;
    std::string literal;
  };
  std::string pattern;
  char dateSep = 0, timeSep = 0;
  std::vector<Tok> toks;
  bool twelveHour = false;
};

// Runs are matched ignoring case and stored in lower case, so "MM" and "mm" both start as months.
// '/' and ':' become the regional separators at this point, which is why the cache also compares
// them.
PatronFecha CompilarPatron(std::string_view pattern, char dateSep, char timeSep) {
  PatronFecha p;
  p.pattern.assign(pattern);
  p.dateSep = dateSep;
  p.timeSep = timeSep;
  auto& toks = p.toks;
  for (size_t i = 0; i < pattern.size();) {
    const char c = pattern[i];
    const char lc = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c == '"') {
      const size_t e = pattern.find('"', i + 1);
      const size_t end = e == std::string_view::npos ? pattern.size() : e;
      toks.push_back({0, 0, std::string(pattern.substr(i + 1, end - i - 1))});
      i = end + 1;
    } else if (c == '\\' && i + 1 < pattern.size()) {
      toks.push_back({0, 0, std::string(1, pattern[i + 1])});
      i += 2;
    } else if ((lc == 'a' || lc == 'A') && (pattern.substr(i, 5) == "AM/PM" || pattern.substr(i, 5) == "am/pm")) {
      toks.push_back({'p', 5, std::string(pattern.substr(i, 5))});
      i += 5;
    } else if (lc == 'd' || lc == 'm' || lc == 'y' || lc == 'h' || lc == 'n' || lc == 's' || lc == 'w' || lc == 'q') {
      size_t j = i;
      while (j < pattern.size() && std::tolower(static_cast<unsigned char>(pattern[j])) == lc) ++j;
      toks.push_back({lc, j - i, {}});
      i = j;
    } else if (c == '/') {
      toks.push_back({0, 0, std::string(1, dateSep)});
      ++i;
    } else if (c == ':') {
      toks.push_back({0, 0, std::string(1, timeSep)});
      ++i;
    } else {
      toks.push_back({0, 0, std::string(1, c)});
      ++i;
    }
  }
  // One AM/PM token anywhere puts every hour token on the 12-hour clock.
  for (const auto& t : toks)
    if (t.letter == 'p') p.twelveHour = true;

  // "m" right after an hour, or right before seconds, means minutes.
  auto prevLetter = [&](size_t i) -> char {
    while (i-- > 0)
      if (toks[i].letter) return toks[i].letter;
    return 0;
  };
  auto nextLetter = [&](size_t i) -> char {
    for (++i; i < toks.size(); ++i)
      if (toks[i].letter) return toks[i].letter;
    return 0;
  };
  std::vector<size_t> minutos;
  // A run of one or two 'm' after an hour or before seconds becomes minutes: the mm of "hh:mm" is
  // minutes, while the mm of "dd/mm" stays a month.
  for (size_t i = 0; i < toks.size(); ++i)
    if (toks[i].letter == 'm' && toks[i].count <= 2 && (prevLetter(i) == 'h' || nextLetter(i) == 's'))
      minutos.push_back(i);
  for (size_t i : minutos) toks[i].letter = 'n';
  return p;
}

// The compiled pattern, from a few kept per thread (the short date and the time, mostly).
const PatronFecha& Patron(std::string_view pattern, const sys::Regional& reg) {
  // Holds up to eight compiled patterns per thread and drops the oldest first; the returned
  // reference is valid only until this thread compiles another pattern.
  thread_local std::vector<PatronFecha> vistos;
  const char ds = DateSeparator(reg), ts = TimeSeparator(reg);
  for (const auto& p : vistos)
    if (p.pattern == pattern && p.dateSep == ds && p.timeSep == ts) return p;
  if (vistos.size() >= 8) vistos.erase(vistos.begin());
  vistos.push_back(CompilarPatron(pattern, ds, ts));
  return vistos.back();
}

void AppendNumber(std::string& out, int v) {
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// Two digits at least; called for every date an export writes, so no formatted print.
void AppendTwo(std::string& out, int v) {
  // Writes 0..99 as exactly two digits, and other values as plain digits.
  if (v >= 0 && v < 100) {
    out.push_back(static_cast<char>('0' + v / 10));
    out.push_back(static_cast<char>('0' + v % 10));
  } else {
    AppendNumber(out, v);
  }
}

}  // namespace

std::string FormatDate(const Date& d, std::string_view pattern) {
  std::string out;
  AppendFormatDate(out, d, pattern);
  return out;
}

void AppendFormatDate(std::string& out, const Date& d, std::string_view pattern) {
  if (pattern.empty()) {
    // An empty pattern takes the Variant's own date text.
    out += Variant(d).toString();
    return;
  }
  const PatronFecha& p = Patron(pattern, sys::Regional::current());
  int y, mo, da, hh, mi, ss;
  d.toParts(y, mo, da, hh, mi, ss);
  for (const PatronFecha::Tok& t : p.toks) {
    switch (t.letter) {
      case 0: out += t.literal; break;
      case 'd':
        if (t.count == 1) AppendNumber(out, da);
        else if (t.count == 2) AppendTwo(out, da);
        else {
          // weekday of the serial: 1899-12-30 was a Saturday
          long long days = static_cast<long long>(std::floor(d.serial));
          // Example: days 0 gives (0+7+6)%7 = 6, sábado, and days 1 gives 0, domingo; the added 7
          // keeps negative serials in range.
          int wd = static_cast<int>(((days % 7) + 7 + 6) % 7);
          std::string name = kDayNames[wd];
          // "ddd" takes the first three code points ("mié", "sáb"), and four or more letters give
          // the full name.
          out += t.count == 3 ? Left(name, 3) : name;
        }
        break;
      // For "mmm" and "mmmm", mo indexes the Spanish month names starting from 1.
      case 'm':
        if (t.count == 1) AppendNumber(out, mo);
        else if (t.count == 2) AppendTwo(out, mo);
        else if (t.count == 3) out += Left(kMonthNames[mo - 1], 3);
        else out += kMonthNames[mo - 1];
        break;
      case 'y':
        if (t.count <= 2) {
          // A "y" or "yy" run gives the last two digits: 2026 gives 26.
          AppendTwo(out, y % 100);
        } else {
          // Always four digits: 0026 read as 26 would pass for 1926 or 2026.
          if (y >= 0 && y < 1000) out.append(y < 10 ? 3 : y < 100 ? 2 : 1, '0');
          AppendNumber(out, y);
        }
        break;
      case 'h': {
        int h = hh;
        // On the 12-hour clock 0 becomes 12, 13 becomes 1 and 12 stays 12.
        if (p.twelveHour) { h = hh % 12; if (h == 0) h = 12; }
        if (t.count == 1) AppendNumber(out, h);
        else AppendTwo(out, h);
        break;
      }
      case 'n':
        if (t.count == 1) AppendNumber(out, mi);
        else AppendTwo(out, mi);
        break;
      case 's':
        if (t.count == 1) AppendNumber(out, ss);
        else AppendTwo(out, ss);
        break;
      case 'p': {
        // The case of the token's first letter chooses "AM" or "am"; hours from 12 to 23 are PM.
        const bool upper = t.literal[0] == 'A';
        out += hh < 12 ? (upper ? "AM" : "am") : (upper ? "PM" : "pm");
        break;
      }
      case 'w': {
        long long days = static_cast<long long>(std::floor(d.serial));
        // Weekday number counting Sunday as 1, so a Saturday serial gives 7.
        AppendNumber(out, static_cast<int>(((days % 7) + 7 + 6) % 7 + 1));
        break;
      }
      // Quarter: months 1-3 give 1 and months 10-12 give 4.
      case 'q': AppendNumber(out, (mo - 1) / 3 + 1); break;
      default: break;
    }
  }
}

std::string Format(const Variant& v, std::string_view pattern) {
  if (v.isNull() || v.isEmpty()) return "";
  const sys::Regional& reg = sys::Regional::current();
  std::string datePattern(pattern);
  // Only the date branches use datePattern; numbers receive `pattern` as given.
  if (EqualsText(pattern, "Short Date")) datePattern = reg.shortDate;
  else if (EqualsText(pattern, "Long Time")) datePattern = reg.timeFormat;
  else if (EqualsText(pattern, "Short Time")) datePattern = "hh:mm";
  else if (EqualsText(pattern, "General Date")) datePattern = "";
  if (const Date* d = v.get<Date>()) return datePattern.empty() ? v.toString() : FormatDate(*d, datePattern);
  if (v.isString()) {
    const std::string& s = *v.get<std::string>();
    if (pattern.empty()) return s;
    // Tested before dates, so a string that reads as a number is formatted as a number.
    if (IsNumeric(s)) return FormatNumber(v.toDouble(), pattern);
    if (IsDate(s)) return FormatDate(v.toDate(), datePattern);
    return s;
  }
  // With a pattern, a Boolean is formatted through its double value.
  if (v.get<bool>()) return pattern.empty() ? v.toString() : FormatNumber(v.toDouble(), pattern);
  if (v.isNumeric()) return pattern.empty() ? v.toString() : FormatNumber(v.toDouble(), pattern);
  return v.toString();
}

}  // namespace vb

namespace vb {

namespace {

std::mutex& SecretsMutex() {
  static std::mutex m;
  return m;
}

// Longest first, so a secret that holds a shorter one is masked whole.
std::vector<std::string>& Secrets() {
  static std::vector<std::string> s;
  return s;
}

// Declared ahead so that HideSecrets can call it; its body is further down in this file.
std::string HideSecretPatterns(std::string_view text);

}  // namespace

void RegisterSecret(std::string_view value) {
  // Values under three bytes are not registered, and a duplicate is skipped.
  if (value.size() < 3) return;
  std::lock_guard<std::mutex> lock(SecretsMutex());
  std::vector<std::string>& s = Secrets();
  if (std::find(s.begin(), s.end(), value) != s.end()) return;
  s.emplace_back(value);
  // Longest first: with "abc" and "abcdef" both registered, "abcdef" is masked whole instead of
  // becoming "****def". stable_sort keeps registration order among values of equal length.
  std::stable_sort(s.begin(), s.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

void ForgetSecrets() {
  std::lock_guard<std::mutex> lock(SecretsMutex());
  Secrets().clear();
}

std::string HideSecrets(std::string_view text) {
  // Masks key=value patterns first, then every registered value wherever it appears.
  std::string out = HideSecretPatterns(text);
  std::lock_guard<std::mutex> lock(SecretsMutex());
  for (const std::string& secret : Secrets()) {
    // The search resumes after the inserted "****", so the mask itself is never searched again.
    for (size_t at = out.find(secret); at != std::string::npos; at = out.find(secret, at + 4))
      out.replace(at, secret.size(), "****");
  }
  return out;
}

namespace {

// Finds "password" or "pwd" in any case, followed by optional blanks and '=', and replaces the
// value with "****". The value runs up to ';' or a line break, or is a whole {...} or "..." in
// which a doubled closing character stays inside: "Pwd = {a;b};User=u" gives "Pwd = ****;User=u".
std::string HideSecretPatterns(std::string_view text) {
  auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  auto keyAt = [&](size_t i, std::string_view key) {
    if (i + key.size() > text.size()) return false;
    for (size_t k = 0; k < key.size(); ++k)
      if (lower(text[i + k]) != key[k]) return false;
    return true;
  };
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    // Keys match at any position, even inside a longer word, so "mypassword=1" has its 1 masked.
    size_t keyLen = keyAt(i, "password") ? 8 : keyAt(i, "pwd") ? 3 : 0;
    if (keyLen == 0) {
      out += text[i++];
      continue;
    }
    size_t j = i + keyLen;
    while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
    // A key with no '=' after it is copied as it is, and the scan resumes right after it, so
    // "pwdx=1" is not masked.
    if (j >= text.size() || text[j] != '=') {
      out.append(text.substr(i, keyLen));
      i += keyLen;
      continue;
    }
    ++j;
    while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
    // The key, the blanks and the '=' are kept as written; only the value becomes "****".
    out.append(text.substr(i, j - i));
    out += "****";
    if (j < text.size() && (text[j] == '{' || text[j] == '"')) {
      const char close = text[j] == '{' ? '}' : '"';
      ++j;
      while (j < text.size()) {
        if (text[j] == close) {
          if (j + 1 < text.size() && text[j + 1] == close) {
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        ++j;
      }
    } else {
      while (j < text.size() && text[j] != ';' && text[j] != '\r' && text[j] != '\n') ++j;
    }
    i = j;
  }
  return out;
}

}  // namespace

}  // namespace vb

namespace vb {

namespace {

// Every occurrence that `at(s, from)` finds, left to right, not overlapping.
template <class Finder>
std::string ReplaceFound(std::string_view s, std::string_view find, std::string_view with, Finder at) {
  // An empty find returns the text unchanged, which also keeps the loop below from finding the
  // same position again and again.
  if (find.empty()) return std::string(s);
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t f = at(s, pos);
    if (f == std::string_view::npos) break;
    out.append(s.substr(pos, f - pos));
    out.append(with);
    // Resumes after the match: ReplaceBytes("aaaa", "aa", "b") gives "bb".
    pos = f + find.size();
  }
  out.append(s.substr(pos));
  return out;
}

// `s` without the characters `space` accepts at either end.
template <class IsSpace>
std::string TrimWhere(std::string_view s, IsSpace space) {
  std::size_t b = 0, e = s.size();
  while (b < e && space(s[b])) ++b;
  while (e > b && space(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

}  // namespace

std::string ReplaceBytes(std::string_view s, std::string_view find, std::string_view with) {
  return ReplaceFound(s, find, with, [&](std::string_view t, std::size_t from) { return t.find(find, from); });
}

namespace ascii {

// Changes only A-Z and a-z, so bytes of multi-byte UTF-8 characters pass through untouched.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = Upper(c);
  return u;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lower(std::string_view s) {
  std::string l(s);
  for (char& c : l) c = Lower(c);
  return l;
}

// Compares byte by byte after ASCII upper-casing, so "ñ" and "Ñ" are different.
bool Equals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && Equals(s.substr(0, prefix.size()), prefix);
}

// An empty find, or one longer than the text, gives npos; otherwise each start from `from` onward
// is tried in turn.
std::size_t Find(std::string_view s, std::string_view find, std::size_t from) {
  if (find.empty() || find.size() > s.size()) return std::string_view::npos;
  for (std::size_t i = from; i + find.size() <= s.size(); ++i) {
    std::size_t k = 0;
    while (k < find.size() && Upper(s[i + k]) == Upper(find[k])) ++k;
    if (k == find.size()) return i;
  }
  return std::string_view::npos;
}

bool Contains(std::string_view s, std::string_view find) { return Find(s, find) != std::string_view::npos; }

std::string Replace(std::string_view s, std::string_view find, std::string_view with) {
  return ReplaceFound(s, find, with, [&](std::string_view t, std::size_t from) { return Find(t, find, from); });
}

std::string TrimSpace(std::string_view s) {
  // Trims blank, tab, CR and LF; TrimAllSpace also trims form feed and vertical tab.
  return TrimWhere(s, [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

std::string TrimAllSpace(std::string_view s) {
  return TrimWhere(s, [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; });
}

}  // namespace ascii

}  // namespace vb
