/*
 * Implements the runtime's VB-style values: Currency as an int64 count of ten-thousandths, Decimal
 * as a magnitude of at most 96 bits with a scale and a sign, Date as a day serial counted from
 * 1899-12-30 with the time as a fraction, and the Variant that holds any of them. Conversions
 * between text, Decimal, Currency and Double meet in NumText (a sign, a digit string and a point
 * position), so exact values never pass through a double. ScaledMagnitude rounds those values half
 * to even. Text read or written for people follows sys::Regional's separators and date and time
 * patterns, while Decimal's own texts and Val always use '.'. Failures raise VbError: 13 for text
 * that is no value, 6 for values out of range. Dictionary keeps its insertion order beside a key
 * index, and Collection counts from 1.
 */
#include "outside/runtime/Variant.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

#include "outside/runtime/Cp1252.h"
#include "outside/runtime/Regional.h"
#include "outside/runtime/Strings.h"
#include "outside/runtime/VbError.h"

namespace vb {

using u128 = unsigned __int128;

namespace {

// The largest Decimal magnitude, 2^96 - 1; DecimalFromNum lowers the scale until the rounded
// magnitude is no larger.
constexpr u128 kDecimalMax = (static_cast<u128>(1) << 96) - 1;

// ---------------------------------------------------------------------------------------
// Numbers as text

// A number read from a text: its digits without the point, where the point goes, the sign.
struct NumText {
  // Zero has empty digits, but the sign may still be set (as for "-0"), so the code tests digits
  // before trusting negative.
  bool negative = false;
  std::string digits;  // significant digits, no leading zeros ("" is zero)
  long pointPos = 0;   // value = 0.digits * 10^pointPos
};

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// Joins the digits, places the point after the integer digits shifted by the exponent, then strips
// zeros at both ends: "0012" + "500" with exponent 0 gives "0012500" at point 4, then "12500" at
// 2, then "125", that is 0.125 × 10^2 = 12.5.
void Normalize(NumText& n, std::string intDigits, std::string fracDigits, long exponent) {
  std::string all = intDigits + fracDigits;
  long point = static_cast<long>(intDigits.size()) + exponent;
  size_t lead = 0;
  while (lead < all.size() && all[lead] == '0') ++lead;
  all.erase(0, lead);
  point -= static_cast<long>(lead);
  while (!all.empty() && all.back() == '0') all.pop_back();
  n.digits = all;
  // Every zero gets pointPos 0, so zeros compare equal in operator==.
  n.pointPos = all.empty() ? 0 : point;
}

// Reads a whole text as a number: blanks around, a sign, digits with the thousands separator
// (groups of three after the first), the decimal separator, an exponent; "&H"/"&O" integers.
// The thousands separator must sit between groups of three digits: "12.5" under a "." thousands
// separator is not a number, rather than silently 125.
std::optional<NumText> ParseNumber(std::string_view s, char decimal, char thousands) {
  // Only spaces and tabs are trimmed at the ends; blanks elsewhere fail the text, except just
  // after the sign.
  size_t b = 0, e = s.size();
  while (b < e && IsSpace(s[b])) ++b;
  while (e > b && IsSpace(s[e - 1])) --e;
  s = s.substr(b, e - b);
  if (s.empty()) return std::nullopt;
  NumText n;
  size_t i = 0;
  if (s[i] == '+' || s[i] == '-') {
    n.negative = s[i] == '-';
    ++i;
    while (i < s.size() && IsSpace(s[i])) ++i;
  }
  // &H and &O are unsigned hex or octal that must use up the rest of the text; the value goes back
  // through decimal text, so it is normalized like any other number.
  if (i + 1 < s.size() && s[i] == '&' && (s[i + 1] == 'H' || s[i + 1] == 'h' || s[i + 1] == 'O' || s[i + 1] == 'o')) {
    const int base = (s[i + 1] == 'H' || s[i + 1] == 'h') ? 16 : 8;
    uint64_t v = 0;
    const auto r = std::from_chars(s.data() + i + 2, s.data() + s.size(), v, base);
    // Fails on no digits after the prefix, on any trailing character, or on a value over 64 bits,
    // which from_chars reports as out of range.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || r.ptr == s.data() + i + 2) return std::nullopt;
    Normalize(n, std::to_string(v), "", 0);
    return n;
  }
  std::string intDigits, fracDigits;
  bool anyDigit = false;
  int groupLen = -1;  // digits since the last thousands separator; -1 before any
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      intDigits += c;
      anyDigit = true;
      if (groupLen >= 0) ++groupLen;
    } else if (thousands != '\0' && c == thousands && c != decimal && anyDigit) {
      // Reached only after a digit and when the character differs from the decimal separator. Each
      // separator closes a group, and every group after the first needs exactly three digits: with
      // '.' for thousands, "1.234.567" passes and "1.23.456" fails here.
      if (groupLen >= 0 && groupLen != 3) return std::nullopt;
      groupLen = 0;
    } else {
      break;
    }
  }
  // The last group is checked here, after the loop: "12.5" leaves groupLen at 1 and fails.
  if (groupLen >= 0 && groupLen != 3) return std::nullopt;
  if (i < s.size() && s[i] == decimal) {
    ++i;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      fracDigits += s[i];
      anyDigit = true;
    }
  }
  // A sign or separator with no digit, such as "-" or ",", is not a number.
  if (!anyDigit) return std::nullopt;
  long exponent = 0;
  // The exponent letter may be E or D, in either case; a letter with no digits fails.
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    ++i;
    bool eneg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      eneg = s[i] == '-';
      ++i;
    }
    const size_t start = i;
    long ev = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
      if (ev < 100000) ev = ev * 10 + (s[i] - '0');
    if (i == start) return std::nullopt;
    exponent = eneg ? -ev : ev;
  }
  // Anything left over, such as a currency sign or a second point, fails the whole text.
  if (i != s.size()) return std::nullopt;
  Normalize(n, intDigits, fracDigits, exponent);
  return n;
}

double ToDouble(const NumText& n) {
  if (n.digits.empty()) return 0.0;
  // A C-locale text lets from_chars round the exact decimal once: digits "125" with pointPos 2 are
  // read as 0.125e2 = 12.5.
  std::string text = "0." + n.digits + "e" + std::to_string(n.pointPos);
  double v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    // from_chars leaves v alone on out-of-range: tell overflow from underflow by the exponent.
    if (n.pointPos > 0) throw VbError::of(6);
    // A value too small to represent becomes 0 rather than an error.
    v = 0.0;
  }
  return n.negative ? -v : v;
}

// The number times 10^scale, rounded half to even, as a magnitude; false when it exceeds `limit`.
bool ScaledMagnitude(const NumText& n, int scale, u128 limit, u128& out) {
  out = 0;
  if (n.digits.empty()) return true;
  // Example: 12.5 is digits "125" with pointPos 2; at scale 0, intLen is 2, so intPart is "12" and
  // rest is "5".
  const long intLen = n.pointPos + scale;  // digits left of the point after scaling
  // An unsigned 128-bit value holds at most 39 digits, so a longer integer part can fit no limit.
  if (intLen > 39) return false;
  if (intLen < 0) return true;  // below 0.1 after scaling: rounds to 0
  std::string intPart, rest;
  // When the scaled point lies past the digits, zeros are appended: digits "15" with pointPos 1 at
  // scale 4 give intLen 5 and intPart "15000".
  if (static_cast<size_t>(intLen) >= n.digits.size()) {
    intPart = n.digits + std::string(static_cast<size_t>(intLen) - n.digits.size(), '0');
  } else {
    intPart = n.digits.substr(0, static_cast<size_t>(intLen));
    rest = n.digits.substr(static_cast<size_t>(intLen));
  }
  u128 v = 0;
  for (char c : intPart) {
    const u128 next = v * 10 + static_cast<unsigned>(c - '0');
    // Both checks stop the accumulation before v * 10 + 9 could wrap past the 128-bit maximum.
    if (next / 10 != v && v != 0) return false;
    if (v > (std::numeric_limits<u128>::max() - 9) / 10) return false;
    v = next;
  }
  if (!rest.empty()) {
    const char first = rest[0];
    const bool tail = rest.find_first_not_of('0', 1) != std::string::npos;
    // Half to even: more than half rounds up, and an exact half only when v is odd. "12" with rest
    // "5" stays 12, "13" with "5" becomes 14, and "12" with "51" becomes 13.
    if (first > '5' || (first == '5' && (tail || (v & 1)))) ++v;
  }
  // The limit is checked after rounding, so a value that rounds up past it also fails.
  if (v > limit) return false;
  out = v;
  return true;
}

NumText FromDoubleText(double d) {
  // 15 significant digits, as VB takes a Double to Decimal or Currency text.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific, 14);
  // to_chars output for a finite double always parses, so the optional is read without a check;
  // callers reject infinities and NaN before calling.
  return *ParseNumber(std::string_view(buf, static_cast<size_t>(r.ptr - buf)), '.', '\0');
}

// The decimal digits of `v`, written backwards to end at `end`; returns where they start.
char* DigitsBefore(char* end, u128 v) {
  char* p = end;
  if (v == 0) *--p = '0';
  // Divides in 128 bits only while the value exceeds 64 bits, then finishes with 64-bit divisions.
  while (v > UINT64_MAX) {
    *--p = static_cast<char>('0' + static_cast<int>(v % 10));
    v /= 10;
  }
  for (uint64_t w = static_cast<uint64_t>(v); w; w /= 10) *--p = static_cast<char>('0' + static_cast<int>(w % 10));
  return p;
}

std::string U128Text(u128 v) {
  char buf[48];
  char* e = buf + sizeof buf;
  return std::string(DigitsBefore(e, v), e);
}

// A scaled integer as text: no trailing zeros after the separator, no separator for a whole
// number. Exports write one for every amount: appended, no temporaries.
void AppendScaled(std::string& out, bool negative, u128 magnitude, int scale, char decimalSep) {
  char buf[48];
  char* e = buf + sizeof buf;
  const char* p = DigitsBefore(e, magnitude);
  const size_t n = static_cast<size_t>(e - p);
  // A zero magnitude gets no minus sign, so a negative zero prints as "0".
  if (negative && magnitude != 0) out.push_back('-');
  if (scale <= 0) {
    out.append(p, n);
    return;
  }
  const size_t s = static_cast<size_t>(scale);
  // Integer part: "12345" at scale 4 writes "1"; "500", shorter than the scale, writes "0".
  if (n <= s) out.push_back('0');
  else out.append(p, n - s);
  // The fraction: zeros up to the scale, then the last digits, trailing zeros dropped.
  const char* cola = n > s ? p + (n - s) : p;
  // Starts from the digits after the point; trailing zeros are then dropped from them.
  size_t largo = n > s ? s : n;
  while (largo > 0 && cola[largo - 1] == '0') --largo;
  // No fraction digits left means a whole number: "10000" at scale 4 prints as "1".
  if (largo == 0) return;
  out.push_back(decimalSep);
  // A magnitude shorter than the scale needs leading zeros: "500" at scale 4 becomes 0.05 (one
  // zero, then "5" once "00" is stripped).
  if (n < s) out.append(s - n, '0');
  out.append(cola, largo);
}

std::string ScaledText(bool negative, u128 magnitude, int scale, char decimalSep) {
  std::string s;
  AppendScaled(s, negative, magnitude, scale, decimalSep);
  return s;
}

// ---------------------------------------------------------------------------------------
// Dates

long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // Shifts the year to start in March, so the leap day falls at its end, and splits time into
  // 400-year eras of 146097 days. Only differences from kEpoch are used, so the fixed offset
  // cancels.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Inverse of DaysFromCivil, using the same March-based eras: CivilFromDays(DaysFromCivil(y, m, d))
// gives back y, m and d.
void CivilFromDays(long long z, int& y, int& m, int& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long yy = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

// The day that Date serial 0 stands for; Date's day numbers count from it.
const long long kEpoch = DaysFromCivil(1899, 12, 30);

// Gregorian leap years: February of 2024 and of 2000 has 29 days, that of 1900 has 28.
int DaysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  // m must be in 1..12; ParseDateText checks the month before calling this.
  return kDays[m - 1];
}

// Splits "12/05/2026" into its numbers; `widths` receives each number's digit count.
bool Numbers(std::string_view s, std::vector<int>& nums, std::vector<int>& widths, std::string_view seps) {
  nums.clear();
  widths.clear();
  size_t i = 0;
  while (i < s.size()) {
    size_t j = i;
    // At most six digits per number: a seventh digit is no separator, so longer numbers fail.
    int v = 0;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9' && j - i < 6) v = v * 10 + (s[j++] - '0');
    if (j == i) return false;
    nums.push_back(v);
    widths.push_back(static_cast<int>(j - i));
    if (j == s.size()) break;
    // Any character outside seps fails, and so does a separator at the end, as in "12/05/".
    if (seps.find(s[j]) == std::string_view::npos) return false;
    i = j + 1;
    if (i == s.size()) return false;
  }
  return !nums.empty();
}

// Reads "hh:mm" or "hh:mm:ss", with an optional AM or PM suffix compared by EqualsText, the
// regional separator, and fractions of a second dropped.
bool ParseTimePart(std::string_view t, int& hh, int& mi, int& ss) {
  std::string_view s = t;
  bool pm = false, am = false;
  auto endsWith = [&](std::string_view suf) {
    if (s.size() < suf.size()) return false;
    return EqualsText(s.substr(s.size() - suf.size()), suf);
  };
  if (endsWith("PM") || endsWith("AM")) {
    pm = endsWith("PM");
    am = !pm;
    s = s.substr(0, s.size() - 2);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  }
  // Fractions of a second, as database servers write them ("18:30:00.123"), are dropped.
  if (const size_t colon = s.rfind(':'); colon != std::string_view::npos) {
    const size_t dot = s.find('.', colon);
    if (dot != std::string_view::npos && dot + 1 < s.size() &&
        s.find_first_not_of("0123456789", dot + 1) == std::string_view::npos)
      s = s.substr(0, dot);
  }
  std::vector<int> n, w;
  // The regional time separator is the first non-letter in timeFormat, or ':' when it has none.
  const char sep = [] {
    for (char c : sys::Regional::current().timeFormat)
      if (!std::isalpha(static_cast<unsigned char>(c))) return c;
    return ':';
  }();
  const char seps[] = {':', sep, '.', '\0'};
  // With a regional separator other than ':', that separator and '.' are accepted besides ':';
  // otherwise only ':' is.
  if (!Numbers(s, n, w, std::string_view(seps, sep == ':' ? 1 : 3)) || n.size() < 2 || n.size() > 3) return false;
  hh = n[0];
  mi = n[1];
  ss = n.size() == 3 ? n[2] : 0;
  // With AM or PM the hour must be 1..12: 12 AM becomes 0, 12 PM stays 12, and 1 PM becomes 13.
  if (am || pm) {
    if (hh < 1 || hh > 12) return false;
    if (pm && hh != 12) hh += 12;
    if (am && hh == 12) hh = 0;
  }
  // Without a suffix the hour must be 0..23; minutes and seconds must be 0..59 either way.
  return hh <= 23 && mi <= 59 && ss <= 59;
}

std::optional<Date> ParseDateText(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && IsSpace(text[b])) ++b;
  while (e > b && IsSpace(text[e - 1])) --e;
  std::string_view s = text.substr(b, e - b);
  if (s.empty()) return std::nullopt;
  // Time alone.
  int hh = 0, mi = 0, ss = 0;
  const bool hasColon = s.find(':') != std::string_view::npos;
  // A colon with no space, T, slash or dash is a time alone, stored as a fraction of a day with no
  // date: "18:00" is 0.75.
  if (hasColon && s.find(' ') == std::string_view::npos && s.find('T') == std::string_view::npos &&
      s.find('/') == std::string_view::npos && s.find('-') == std::string_view::npos) {
    if (!ParseTimePart(s, hh, mi, ss)) return std::nullopt;
    return Date{(hh * 3600 + mi * 60 + ss) / 86400.0};
  }
  std::string_view datePart = s, timePart;
  size_t cut = s.find(' ');
  // ISO texts join date and time with a T at index 10, as in "2026-05-12T18:30".
  if (cut == std::string_view::npos && s.size() > 10 && s[10] == 'T') cut = 10;
  if (cut != std::string_view::npos) {
    datePart = s.substr(0, cut);
    timePart = s.substr(cut + 1);
    while (!timePart.empty() && timePart.front() == ' ') timePart.remove_prefix(1);
    if (!ParseTimePart(timePart, hh, mi, ss)) return std::nullopt;
  }
  const sys::Regional& reg = sys::Regional::current();
  char dsep = '/';
  for (char c : reg.shortDate)
    if (!std::isalpha(static_cast<unsigned char>(c))) { dsep = c; break; }
  const char seps[] = {dsep, '/', '-', '.', '\0'};
  std::vector<int> n, w;
  // Accepted date separators are the regional one plus '/', '-' and '.'; a date needs exactly
  // three numbers.
  if (!Numbers(datePart, n, w, std::string_view(seps, 4)) || n.size() != 3) return std::nullopt;
  int y, m, d;
  if (w[0] == 4) {  // ISO order
    // A four-digit first number means year first, whatever the regional order.
    y = n[0]; m = n[1]; d = n[2];
  } else {
    // The order of the regional short date.
    const std::string& p = reg.shortDate;
    const size_t pd = p.find_first_of("dD"), pm = p.find('M'), py = p.find_first_of("yY");
    int order[3] = {0, 1, 2};  // index into n for d, m, y
    if (pd != std::string::npos && pm != std::string::npos && py != std::string::npos) {
      const size_t pos[3] = {pd, pm, py};
      // Each part's rank among the three pattern positions is its index in n: with "M/d/yyyy", M
      // is at 0, d at 2 and y at 4, so m = n[0], d = n[1] and y = n[2]. A pattern missing one of
      // them keeps day, month, year.
      for (int k = 0; k < 3; ++k) {
        int rank = 0;
        for (int j = 0; j < 3; ++j) if (pos[j] < pos[k]) ++rank;
        order[k] = rank;
      }
    }
    d = n[static_cast<size_t>(order[0])];
    m = n[static_cast<size_t>(order[1])];
    y = n[static_cast<size_t>(order[2])];
    // One- and two-digit years are completed: below 30 go to the 2000s, the rest to the 1900s, so
    // "05" is 2005 and "45" is 1945.
    if (w[static_cast<size_t>(order[2])] <= 2) y += y < 30 ? 2000 : 1900;
  }
  // Years still below 100 are rejected. The month is checked before DaysInMonth, which needs
  // 1..12.
  if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return std::nullopt;
  return Date::fromParts(y, m, d, hh, mi, ss);
}

// Writes the short date, then a space and the time only when there is a time; a value whose
// hasDate() is false shows only the time.
void AppendDateText(std::string& out, const Date& d) {
  const sys::Regional& reg = sys::Regional::current();
  if (!d.hasDate()) return AppendFormatDate(out, d, reg.timeFormat);
  AppendFormatDate(out, d, reg.shortDate);
  if (!d.hasTime()) return;
  out.push_back(' ');
  AppendFormatDate(out, d, reg.timeFormat);
}

void AppendDoubleText(std::string& out, double v) {
  if (std::isnan(v)) {
    out += "NaN";
    return;
  }
  if (std::isinf(v)) {
    out += v > 0 ? "Infinity" : "-Infinity";
    return;
  }
  char buf[64];
  // Fifteen significant digits, shortest form: 0.1 + 0.2 prints as 0.3, and 1e20 prints as "1E+20"
  // after the replacement below.
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
  const std::string_view t(buf, static_cast<size_t>(r.ptr - buf));
  if (t == "-0") {
    out.push_back('0');
    return;
  }
  const char dec = sys::Regional::current().decimal;
  // Only the decimal point is localized; no thousands separators are written.
  for (char c : t) out.push_back(c == '.' ? dec : (c == 'e' ? 'E' : c));
}

// A negative value may reach 2^63, which maps to INT64_MIN without negating a value that does not
// fit in int64.
int64_t CheckedInt64(u128 magnitude, bool negative) {
  const u128 limit = negative ? (static_cast<u128>(1) << 63) : (static_cast<u128>(1) << 63) - 1;
  if (magnitude > limit) throw VbError::of(6);
  if (negative) return magnitude == (static_cast<u128>(1) << 63) ? std::numeric_limits<int64_t>::min()
                                                                : -static_cast<int64_t>(magnitude);
  return static_cast<int64_t>(magnitude);
}

// Scales by 10^4 and rounds half to even: 1.00005 becomes 10000 and 1.00015 becomes 10002. The
// limit 2^63 admits INT64_MIN, and CheckedInt64 rejects it on the positive side.
Currency CurrencyFromNum(const NumText& n) {
  u128 mag = 0;
  if (!ScaledMagnitude(n, 4, static_cast<u128>(1) << 63, mag)) throw VbError::of(6);
  return Currency{CheckedInt64(mag, n.negative)};
}

NumText CurrencyNum(Currency c) {
  NumText n;
  const bool neg = c.scaled < 0;
  // -(scaled + 1) + 1 takes the magnitude without negating INT64_MIN, whose negation does not fit
  // in int64.
  const u128 mag = neg ? static_cast<u128>(-(c.scaled + 1)) + 1 : static_cast<u128>(c.scaled);
  std::string digits = U128Text(mag);
  // Exponent -4 puts the point four digits from the right: scaled 12345 reads as 1.2345.
  Normalize(n, digits, "", -4);
  n.negative = neg;
  return n;
}

NumText DecimalNum(const Decimal& d) {
  NumText n;
  Normalize(n, U128Text(d.magnitude), "", -d.scale);
  n.negative = d.negative;
  return n;
}

// Decimal of a number: as many decimals as it has (at most 28), fewer when the digits
// do not fit 96 bits; error 6 when even the integer part does not fit.
enum class DecStatus { Ok, Overflow };
DecStatus DecimalFromNum(const NumText& n, Decimal& out) {
  out = Decimal{};
  if (n.digits.empty()) return DecStatus::Ok;
  // frac is the number of decimals written: "1.25" (digits "125", pointPos 1) gives 2. A whole
  // number such as 1500 (digits "15", pointPos 4) gives a negative value, clamped to 0.
  long frac = static_cast<long>(n.digits.size()) - n.pointPos;
  int scale = static_cast<int>(std::clamp<long>(frac, 0, 28));
  // Each scale that overflows 96 bits drops one decimal and rounds again; the value fails only
  // when scale 0 still overflows.
  for (;; --scale) {
    u128 mag = 0;
    if (ScaledMagnitude(n, scale, kDecimalMax, mag)) {
      // Rounding at a lower scale can leave trailing zeros: "0." followed by thirty nines rounds
      // at scale 28 to 10^28, which the loop below strips to 1 at scale 0.
      out.magnitude = mag;
      out.scale = scale;
      out.negative = n.negative && mag != 0;
      // Keep the shortest scale for the same value.
      while (out.scale > 0 && out.magnitude % 10 == 0) {
        out.magnitude /= 10;
        --out.scale;
      }
      return DecStatus::Ok;
    }
    if (scale == 0) return DecStatus::Overflow;
  }
}

double RoundToInteger(double d) { return std::nearbyint(d); }  // default mode: halves to even

}  // namespace

// ---------------------------------------------------------------------------------------
// Currency

double Currency::toDouble() const {
  // Below 2^53 the integer is exact and one division rounds once; above, the integer itself
  // would be rounded first: the exact text is read instead.
  constexpr int64_t kExacto = int64_t{1} << 53;
  if (scaled > -kExacto && scaled < kExacto) return static_cast<double>(scaled) / 10000.0;
  return ToDouble(CurrencyNum(*this));
}

Currency Currency::fromDouble(double d) {
  if (!std::isfinite(d)) throw VbError::of(6);
  // Below 10^10 fifteen significant digits still reach the fifth decimal: an amount is read
  // from that text, so a typed tie stays a tie (1.00015 goes to 1.0002, as it always did).
  if (std::fabs(d) < 1e10) return CurrencyFromNum(FromDoubleText(d));
  // Above, fifteen digits would drop decimals: the double's own value, rounded half to even at
  // the fourth decimal, exactly (d = m * 2^e, with m below 2^53).
  int e = 0;
  // frexp gives a fraction in [0.5, 1); scaling it by 2^53 yields the integer mantissa m exactly,
  // and |d| = m × 2^e once e is lowered by 53.
  const double frac = std::frexp(std::fabs(d), &e);
  const u128 m = static_cast<u128>(static_cast<uint64_t>(std::ldexp(frac, 53)));
  e -= 53;
  if (e >= 0) throw VbError::of(6);  // 2^53 and more: far beyond the range
  // m × 10000 stays below 2^67, so the product and the shifts fit in 128 bits; shift is at least 1
  // because e is negative.
  const u128 n = m * 10000;
  const int shift = -e;
  u128 q = n >> shift;
  const u128 r = n - (q << shift);
  const u128 half = static_cast<u128>(1) << (shift - 1);
  // Division by 2^shift with the remainder compared to half: above half rounds up, and an exact
  // half only when q is odd.
  if (r > half || (r == half && (q & 1))) ++q;
  // The sign is applied after rounding, so halves round to even the same way on both sides of
  // zero.
  return Currency{CheckedInt64(q, d < 0)};
}

Currency operator+(Currency a, Currency b) {
  int64_t r;
  // An overflowing int64 sum raises error 6 instead of wrapping.
  if (__builtin_add_overflow(a.scaled, b.scaled, &r)) throw VbError::of(6);
  return Currency{r};
}

Currency operator-(Currency a, Currency b) {
  int64_t r;
  if (__builtin_sub_overflow(a.scaled, b.scaled, &r)) throw VbError::of(6);
  return Currency{r};
}

namespace {
// q = n / d rounded half to even, for d > 0.
__int128 DivHalfEven(__int128 n, __int128 d) {
  __int128 q = n / d;
  __int128 r = n % d;
  if (r < 0) r = -r;
  const __int128 twice = 2 * r;
  // Truncation rounds toward zero, so the correction steps away from zero: -25/10 gives q -2 and
  // remainder 5, a tie with even q, so it stays -2; -35/10 gives an odd -3, which becomes -4.
  if (twice > d || (twice == d && (q & 1))) q += (n < 0) ? -1 : 1;
  return q;
}

Currency FromWide(__int128 v) {
  if (v > std::numeric_limits<int64_t>::max() || v < std::numeric_limits<int64_t>::min()) throw VbError::of(6);
  return Currency{static_cast<int64_t>(v)};
}
}  // namespace

Currency operator*(Currency a, Currency b) {
  // Each operand carries 10^4, so the 128-bit product carries 10^8, and one half-even division
  // restores the scale: 1.5 × 1.5 is 15000 × 15000 = 225000000, then 22500, that is 2.25; 0.0001 ×
  // 0.5 is a tie at 0.5 and rounds to 0.
  const __int128 p = static_cast<__int128>(a.scaled) * b.scaled;
  return FromWide(DivHalfEven(p, 10000));
}

Currency operator/(Currency a, Currency b) {
  if (b.scaled == 0) throw VbError::of(11);
  // The dividend is scaled by 10^4 so the quotient keeps four decimals; both signs move onto it
  // because DivHalfEven needs a positive divisor.
  __int128 n = static_cast<__int128>(a.scaled) * 10000;
  __int128 d = b.scaled;
  if (d < 0) {
    n = -n;
    d = -d;
  }
  return FromWide(DivHalfEven(n, d));
}

// ---------------------------------------------------------------------------------------
// Decimal

namespace {
// Decimal texts come from data (JSON, databases): plain numbers only, no blanks or "&H".
std::optional<NumText> PlainNumber(std::string_view text) {
  if (text.empty() || IsSpace(text.front()) || IsSpace(text.back()) ||
      text.find('&') != std::string_view::npos)
    return std::nullopt;
  // Always '.' for the decimal point and no thousands separator, whatever the regional settings.
  return ParseNumber(text, '.', '\0');
}
}  // namespace

// Returns nothing both for bad text and for a value too large; fromText tells these apart with
// error 13 and error 6.
std::optional<Decimal> Decimal::parse(std::string_view text) {
  const auto n = PlainNumber(text);
  if (!n) return std::nullopt;
  Decimal d;
  if (DecimalFromNum(*n, d) != DecStatus::Ok) return std::nullopt;
  return d;
}

Decimal Decimal::fromText(std::string_view text) {
  const auto n = PlainNumber(text);
  if (!n) throw VbError::of(13);
  Decimal d;
  if (DecimalFromNum(*n, d) != DecStatus::Ok) throw VbError::of(6);
  return d;
}

std::string Currency::toText(char decimalSep) const {
  const bool neg = scaled < 0;
  const u128 mag = neg ? static_cast<u128>(-(scaled + 1)) + 1 : static_cast<u128>(scaled);
  return ScaledText(neg, mag, 4, decimalSep);
}

std::string Decimal::toText(char decimalSep) const {
  return ScaledText(negative, magnitude, scale, decimalSep);
}

double Decimal::toDouble() const { return ToDouble(DecimalNum(*this)); }

bool operator==(const Decimal& a, const Decimal& b) {
  const NumText x = DecimalNum(a), y = DecimalNum(b);
  if (x.digits.empty() && y.digits.empty()) return true;
  return x.negative == y.negative && x.digits == y.digits && x.pointPos == y.pointPos;
}

// ---------------------------------------------------------------------------------------
// Date

Date Date::fromParts(int y, int m, int d, int hh, int mi, int ss) {
  // Months outside 1..12 carry into the year, as DateSerial does.
  long long mm = static_cast<long long>(m) - 1;
  // Floor division of the zero-based month: m 13 gives the next year's January, and m 0 the
  // previous year's December.
  long long yy = y + (mm >= 0 ? mm / 12 : (mm - 11) / 12);
  mm = ((mm % 12) + 12) % 12;
  // Days past the month's end carry through the day count, and hours, minutes and seconds past
  // their ranges through the totals: day 32 of January is February 1.
  const long long days = DaysFromCivil(yy, static_cast<unsigned>(mm + 1), 1) + (d - 1) - kEpoch;
  long long total = days * 86400 + static_cast<long long>(hh) * 3600 + static_cast<long long>(mi) * 60 + ss;
  // The day is the floor of the total seconds, so times before the epoch still get a time of day
  // from 0 to 86399 seconds.
  long long day = total >= 0 ? total / 86400 : -((-total + 86399) / 86400);
  const long long sec = total - day * 86400;
  const double frac = static_cast<double>(sec) / 86400.0;
  // Before the epoch the time is subtracted: 23:00 on the day before the epoch is day -1 with
  // 0.9583 of a day, a serial of about -1.958.
  return Date{day >= 0 ? static_cast<double>(day) + frac : static_cast<double>(day) - frac};
}

Date Date::now() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  // localtime_r, the POSIX reentrant form, fills tm with local time; tm_year counts from 1900 and
  // tm_mon from 0.
  localtime_r(&t, &tm);
  return fromParts(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

void Date::toParts(int& y, int& m, int& d, int& hh, int& mi, int& ss) const {
  double whole = std::trunc(serial);
  long long day = static_cast<long long>(whole);
  // The time is the absolute value of the fraction, matching fromParts for negative serials,
  // rounded to the nearest second.
  long long secs = std::llround(std::fabs(serial - whole) * 86400.0);
  // A fraction that rounds to a full day moves to the next day at 00:00:00: 0.999999 of a day
  // rounds to 86400 seconds.
  if (secs >= 86400) {
    secs -= 86400;
    day += 1;
  }
  CivilFromDays(day + kEpoch, y, m, d);
  hh = static_cast<int>(secs / 3600);
  mi = static_cast<int>((secs / 60) % 60);
  ss = static_cast<int>(secs % 60);
}

// Decided on the rounded seconds, so a fraction below half a second counts as no time.
bool Date::hasTime() const {
  int y, m, d, hh, mi, ss;
  toParts(y, m, d, hh, mi, ss);
  return hh != 0 || mi != 0 || ss != 0;
}

std::string Date::toIso() const {
  int y, m, d, hh, mi, ss;
  toParts(y, m, d, hh, mi, ss);
  char buf[48];
  // Writes the date alone when the time is midnight.
  if (hasTime())
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", y, m, d, hh, mi, ss);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return buf;
}

// ---------------------------------------------------------------------------------------
// Variant

Variant::Variant(int64_t i) {
  // Values that fit in 32 bits stay Long; larger ones become Double, which holds integers exactly
  // only up to 2^53.
  if (i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max())
    v_ = static_cast<int32_t>(i);
  else
    v_ = static_cast<double>(i);
}

int Variant::varType() const {
  // The cases follow the order of Storage's alternatives; reordering them changes every type
  // reported here and in isNumeric.
  switch (v_.index()) {
    case 0: return vbEmpty;
    case 1: return vbNull;
    case 2: return vbBoolean;
    case 3: return vbInteger;
    case 4: return vbLong;
    case 5: return vbDouble;
    case 6: return vbCurrency;
    case 7: return vbDecimal;
    case 8: return vbDate;
    case 9: return vbString;
    case 10: case 11: return vbObject;
    case 12: return vbArray | vbByte;
    default: return vbVariant;
  }
}

bool Variant::isNumeric() const {
  switch (v_.index()) {
    // Empty and Boolean count as numeric; Null, Date, objects and byte arrays do not.
    case 0: case 2: case 3: case 4: case 5: case 6: case 7: return true;
    case 9: return IsNumeric(std::get<std::string>(v_));
    default: return false;
  }
}

namespace {
// Text as people type it, with the regional decimal and thousands separators; text that is no
// number raises error 13.
NumText RegionalNumber(const std::string& s) {
  const sys::Regional& r = sys::Regional::current();
  auto n = ParseNumber(s, r.decimal, r.thousands);
  if (!n) throw VbError::of(13);
  return *n;
}
}  // namespace

std::string Variant::toString() const {
  if (const auto* s = std::get_if<std::string>(&v_)) return *s;
  std::string out;
  appendTo(out);
  return out;
}

// Empty appends nothing and Null raises 94. Numbers use the regional decimal separator without
// grouping, Booleans the English words, and objects raise 13.
void Variant::appendTo(std::string& out) const {
  struct V {
    std::string& out;
    void operator()(std::monostate) const {}
    void operator()(Null) const { throw VbError::of(94); }
    void operator()(bool b) const { out += b ? "True" : "False"; }
    void operator()(int16_t i) const { Entero(i); }
    void operator()(int32_t i) const { Entero(i); }
    void operator()(double d) const { AppendDoubleText(out, d); }
    void operator()(Currency c) const {
      const bool neg = c.scaled < 0;
      const u128 mag = neg ? static_cast<u128>(-(c.scaled + 1)) + 1 : static_cast<u128>(c.scaled);
      AppendScaled(out, neg, mag, 4, sys::Regional::current().decimal);
    }
    void operator()(const Decimal& d) const {
      AppendScaled(out, d.negative, d.magnitude, d.scale, sys::Regional::current().decimal);
    }
    void operator()(Date d) const { AppendDateText(out, d); }
    void operator()(const std::string& s) const { out += s; }
    void operator()(const DictionaryRef&) const { throw VbError::of(13); }
    void operator()(const CollectionRef&) const { throw VbError::of(13); }
    // The stored bytes pass through sys::FromCp1252 as one string.
    void operator()(const Bytes& b) const {
      out += sys::FromCp1252(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
    }
    void Entero(int32_t i) const {
      char buf[16];
      const auto r = std::to_chars(buf, buf + sizeof buf, i);
      out.append(buf, r.ptr);
    }
  };
  std::visit(V{out}, v_);
}

// Reuses the current string's buffer when the value already holds text.
void Variant::assignText(std::string_view s) {
  if (auto* t = std::get_if<std::string>(&v_)) t->assign(s.data(), s.size());
  else v_ = std::string(s);
}

// Unlike toString, Null gives an empty text instead of error 94.
std::string Variant::text() const { return isNull() ? std::string() : toString(); }

double Variant::toDouble() const {
  struct V {
    double operator()(std::monostate) const { return 0; }
    double operator()(Null) const { throw VbError::of(94); }
    // True converts to -1 and False to 0.
    double operator()(bool b) const { return b ? -1 : 0; }
    double operator()(int16_t i) const { return i; }
    double operator()(int32_t i) const { return i; }
    double operator()(double d) const { return d; }
    double operator()(Currency c) const { return c.toDouble(); }
    double operator()(const Decimal& d) const { return d.toDouble(); }
    double operator()(Date d) const { return d.serial; }
    double operator()(const std::string& s) const { return ToDouble(RegionalNumber(s)); }
    double operator()(const DictionaryRef&) const { throw VbError::of(13); }
    double operator()(const CollectionRef&) const { throw VbError::of(13); }
    double operator()(const Bytes&) const { throw VbError::of(13); }
  };
  return std::visit(V{}, v_);
}

namespace {
// Exact integer value (halves to even) of numbers that are not Doubles.
std::optional<__int128> ExactInteger(const Variant::Storage& v) {
  // Currency 2.5 is 25000 / 10000, a tie, so it rounds to the even 2; 3.5 gives 4.
  if (auto c = std::get_if<Currency>(&v)) return DivHalfEven(c->scaled, 10000);
  NumText n;
  if (auto d = std::get_if<Decimal>(&v)) n = DecimalNum(*d);
  else if (auto s = std::get_if<std::string>(&v)) n = RegionalNumber(*s);
  else return std::nullopt;
  u128 mag = 0;
  // Magnitudes above 2^100 raise error 6 here; any value that large is out of range for both toInt
  // and toLong anyway.
  if (!ScaledMagnitude(n, 0, (static_cast<u128>(1) << 100), mag)) throw VbError::of(6);
  const __int128 m = static_cast<__int128>(mag);
  return n.negative ? -m : m;
}
}  // namespace

int16_t Variant::toInt() const {
  if (auto e = ExactInteger(v_)) {
    if (*e < -32768 || *e > 32767) throw VbError::of(6);
    return static_cast<int16_t>(*e);
  }
  const double r = RoundToInteger(toDouble());
  // The negated range test also rejects NaN, because every comparison with NaN is false.
  if (!(r >= -32768.0 && r <= 32767.0)) throw VbError::of(6);
  return static_cast<int16_t>(r);
}

int32_t Variant::toLong() const {
  if (auto e = ExactInteger(v_)) {
    if (*e < std::numeric_limits<int32_t>::min() || *e > std::numeric_limits<int32_t>::max()) throw VbError::of(6);
    return static_cast<int32_t>(*e);
  }
  const double r = RoundToInteger(toDouble());
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) throw VbError::of(6);
  return static_cast<int32_t>(r);
}

bool Variant::toBool() const {
  if (auto s = get<std::string>()) {
    // Trimmed text is first matched against the English and Spanish Boolean words through
    // EqualsText; any other text must be a regional number, or error 13 is raised.
    const std::string t = Trim(*s);
    if (EqualsText(t, "True") || EqualsText(t, "Verdadero")) return true;
    if (EqualsText(t, "False") || EqualsText(t, "Falso")) return false;
    return toDouble() != 0.0;
  }
  if (auto b = get<bool>()) return *b;
  // Decimal and Currency are tested exactly, with no conversion to Double.
  if (auto d = get<Decimal>()) return d->magnitude != 0;
  if (auto c = get<Currency>()) return c->scaled != 0;
  return toDouble() != 0.0;
}

Currency Variant::toCurrency() const {
  if (auto c = get<Currency>()) return *c;
  if (auto s = get<std::string>()) return CurrencyFromNum(RegionalNumber(*s));
  if (auto d = get<Decimal>()) return CurrencyFromNum(DecimalNum(*d));
  // Integers scale by 10000 exactly; a 32-bit value times 10^4 stays far inside int64.
  if (auto i = get<int16_t>()) return Currency{static_cast<int64_t>(*i) * 10000};
  if (auto i = get<int32_t>()) return Currency{static_cast<int64_t>(*i) * 10000};
  if (auto b = get<bool>()) return Currency{*b ? -10000 : 0};
  return Currency::fromDouble(toDouble());
}

Decimal Variant::toDecimal() const {
  if (auto d = get<Decimal>()) return *d;
  // The absolute value is taken in a wider type: std::abs promotes int16_t to int, and llabs
  // covers INT32_MIN, so the most negative values keep their digits.
  NumText n;
  if (auto s = get<std::string>()) n = RegionalNumber(*s);
  else if (auto c = get<Currency>()) n = CurrencyNum(*c);
  else if (auto i = get<int16_t>()) Normalize(n, std::to_string(std::abs(*i)), "", 0), n.negative = *i < 0;
  else if (auto l = get<int32_t>()) Normalize(n, std::to_string(std::llabs(*l)), "", 0), n.negative = *l < 0;
  else {
    const double d = toDouble();
    if (!std::isfinite(d)) throw VbError::of(6);
    // A Double becomes its 15-significant-digit text, so 0.1 becomes Decimal 0.1 and not its full
    // binary expansion.
    n = FromDoubleText(d);
  }
  Decimal out;
  if (DecimalFromNum(n, out) != DecStatus::Ok) throw VbError::of(6);
  return out;
}

Date Variant::toDate() const {
  if (auto d = get<Date>()) return *d;
  if (auto s = get<std::string>()) {
    auto d = ParseDateText(*s);
    if (!d) throw VbError::of(13);
    return *d;
  }
  const double serial = toDouble();
  // Serials outside the accepted range raise error 6; the negated test also rejects NaN.
  if (!(serial >= -657434.0 && serial < 2958466.0)) throw VbError::of(6);
  return Date{serial};
}

DictionaryRef Variant::toDictionary() const {
  // A reference of the right type that tests false raises error 91; any other type raises 13.
  if (auto d = get<DictionaryRef>(); d && *d) return *d;
  if (isDictionary()) throw VbError::of(91);
  throw VbError::of(13);
}

CollectionRef Variant::toCollection() const {
  if (auto c = get<CollectionRef>(); c && *c) return *c;
  if (isCollection()) throw VbError::of(91);
  throw VbError::of(13);
}

// ---------------------------------------------------------------------------------------
// Free conversions

double Val(std::string_view text) {
  // Blanks, tabs and line feeds are skipped anywhere, as VB's Val does.
  std::string s;
  // Blanks are removed everywhere before reading, so "1 2 3" is 123.
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') s += c;
  if (s.size() >= 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h' || s[1] == 'O' || s[1] == 'o')) {
    const int base = (s[1] == 'H' || s[1] == 'h') ? 16 : 8;
    uint64_t v = 0;
    const auto r = std::from_chars(s.data() + 2, s.data() + s.size(), v, base);
    // No digits after the prefix reads as 0; reading stops at the first character that is no digit
    // of the base.
    if (r.ptr == s.data() + 2) return 0;
    // VB reads up to 16-bit hex literals as Integer: &HFFFF is -1.
    if (v <= 0xFFFF) return static_cast<int16_t>(static_cast<uint16_t>(v));
    // Values up to 32 bits wrap to a signed Long, so &HFFFFFFFF is -1; larger values become
    // Double.
    if (v <= 0xFFFFFFFFull) return static_cast<int32_t>(static_cast<uint32_t>(v));
    return static_cast<double>(v);
  }
  // Always '.' for the decimal point. Reading stops at the first character that does not fit and
  // ignores the rest: "12abc" is 12 and "1.5e3x" is 1500.
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  std::string ip, fp;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ip += s[i++];
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') fp += s[i++];
  }
  // Text with no digits gives 0, not an error.
  if (ip.empty() && fp.empty()) return 0;
  long exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    size_t j = i + 1;
    bool eneg = false;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) eneg = s[j++] == '-';
    long ev = 0;
    const size_t start = j;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') {
      if (ev < 100000) ev = ev * 10 + (s[j] - '0');
      ++j;
    }
    // An exponent letter without digits is ignored: "1e" is 1.
    if (j > start) exponent = eneg ? -ev : ev;
  }
  NumText n;
  Normalize(n, ip, fp, exponent);
  n.negative = neg;
  return ToDouble(n);
}

bool IsNumeric(std::string_view text) {
  const sys::Regional& r = sys::Regional::current();
  // Uses the same regional separators as RegionalNumber, but a failed parse returns false instead
  // of raising.
  return ParseNumber(text, r.decimal, r.thousands).has_value();
}

bool IsDate(std::string_view text) { return ParseDateText(text).has_value(); }

double RoundHalfEven(double v, int digits) {
  // A negative digit count raises error 5.
  if (digits < 0) throw VbError::of(5);
  // Infinities, NaN and more than 22 digits come back unchanged.
  if (!std::isfinite(v) || digits > 22) return v;
  // Work on the 15-digit decimal text so 0.125 and 2.5 are true halves and 1.005 is not 1.00.
  NumText n = FromDoubleText(v);
  u128 mag = 0;
  // Example: 2.5 at 0 digits gives intPart "2" and rest "5", even, so 2; 0.135 at 2 digits becomes
  // 13.5 and rounds to 14, giving 0.14. A scaled value too large to hold comes back unchanged.
  if (!ScaledMagnitude(n, digits, std::numeric_limits<u128>::max() / 10, mag)) return v;
  NumText r;
  Normalize(r, U128Text(mag), "", -digits);
  r.negative = n.negative;
  return ToDouble(r);
}

// ---------------------------------------------------------------------------------------
// Dictionary and Collection

Variant& Dictionary::operator[](const std::string& key) {
  // A missing key is appended with an Empty value, so even reading through [] creates the entry;
  // Item and Exists look without adding.
  auto it = index_.find(key);
  if (it != index_.end()) return items_[it->second].second;
  // The index records the position before emplace_back appends the item, so the two stay in step.
  index_.emplace(key, items_.size());
  items_.emplace_back(key, Variant());
  return items_.back().second;
}

const Variant& Dictionary::Item(const std::string& key) const {
  // A missing key returns this shared Empty and adds nothing.
  static const Variant kEmpty;
  auto it = index_.find(key);
  return it == index_.end() ? kEmpty : items_[it->second].second;
}

void Dictionary::Add(const std::string& key, Variant v) {
  // A key already present raises error 457; Add never replaces a value.
  if (index_.count(key)) throw VbError::of(457);
  index_.emplace(key, items_.size());
  items_.emplace_back(key, std::move(v));
}

bool Dictionary::Exists(const std::string& key) const { return index_.count(key) != 0; }

void Dictionary::Remove(const std::string& key) {
  auto it = index_.find(key);
  // Removing a missing key raises error 32811.
  if (it == index_.end()) throw VbError::of(32811);
  const size_t pos = it->second;
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(pos));
  index_.erase(it);
  // Items after the removed one move down by one, so every stored position above it is
  // decremented; each removal passes over the whole index.
  for (auto& [k, i] : index_)
    if (i > pos) --i;
}

void Dictionary::RemoveAll() {
  items_.clear();
  index_.clear();
}

std::vector<std::string> Dictionary::Keys() const {
  std::vector<std::string> k;
  k.reserve(items_.size());
  for (const auto& e : items_) k.push_back(e.first);
  return k;
}

std::vector<Variant> Dictionary::Items() const {
  std::vector<Variant> v;
  v.reserve(items_.size());
  for (const auto& e : items_) v.push_back(e.second);
  return v;
}

Variant& Collection::Item(long index) {
  // Positions count from 1; 0 or anything past Count() raises error 9.
  if (index < 1 || index > Count()) throw VbError::of(9);
  return items_[static_cast<size_t>(index - 1)];
}

const Variant& Collection::Item(long index) const {
  if (index < 1 || index > Count()) throw VbError::of(9);
  return items_[static_cast<size_t>(index - 1)];
}

void Collection::Remove(long index) {
  if (index < 1 || index > Count()) throw VbError::of(9);
  items_.erase(items_.begin() + (index - 1));
}

}  // namespace vb
