// The SQL Server comparison rules and functions on a SQLite connection: the collation
// that ignores letter case and trailing blanks, a LIKE with the same case rule and
// SQL Server's character classes, and the functions the program's SQL calls.
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "outside/data/SqliteDialect.h"
#include "outside/data/SqliteCodePoints.h"

namespace ado::sqlite {
namespace {

using codepoints::Next;
// Comparisons ignore case through the small letter.
using vb::utf8::Lower;

// Drops only trailing spaces (byte 0x20), never leading ones or other whitespace, so 'ab  ' and
// 'ab' compare equal and LEN('ab  ') is 2.
std::string_view TrimTrailingBlanks(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Primary weight: letters without their accents, ñ right after n, other characters after
// every letter. Accents only break ties (secondary level), as in SQL Server's Spanish order.
std::uint32_t Primary(char32_t c) {
  // Folds first, so capital accented letters land on the same cases as small ones. ASCII weights
  // are multiplied by 4 to leave gaps between letters: ñ gets 'n'*4+1 = 441, between n (440) and o
  // (444), and characters not listed start at 0x1000, above every ASCII weight (at most 127*4 =
  // 508).
  c = Lower(c);
  if (c < 0x80) return static_cast<std::uint32_t>(c) * 4;
  char base = 0;
  switch (c) {
    case 0xE0: case 0xE1: case 0xE2: case 0xE3: case 0xE4: case 0xE5: case 0xE6: base = 'a'; break;
    case 0xE7: base = 'c'; break;
    case 0xE8: case 0xE9: case 0xEA: case 0xEB: base = 'e'; break;
    case 0xEC: case 0xED: case 0xEE: case 0xEF: base = 'i'; break;
    case 0xF1: return 'n' * 4 + 1;
    case 0xF2: case 0xF3: case 0xF4: case 0xF5: case 0xF6: case 0xF8: base = 'o'; break;
    case 0xF9: case 0xFA: case 0xFB: case 0xFC: base = 'u'; break;
    case 0xFD: case 0xFF: base = 'y'; break;
    case 0xF0: base = 'd'; break;
    case 0xDF: base = 's'; break;
    default: break;
  }
  if (base != 0) return static_cast<std::uint32_t>(base) * 4;
  return 0x1000 + static_cast<std::uint32_t>(c);
}

// Three-way result (-1, 0, 1) after trimming trailing blanks. Bytes are compared case-folded while
// both are ASCII; otherwise code points are compared by Primary weight, and only when every weight
// ties and some character was non-ASCII does a second pass decide by the folded code points.
// Example: 'café' vs 'CAFE' tie at the first level, then é (0xE9) beats e (0x65), so 'café' sorts
// after.
int CompareCi(std::string_view a, std::string_view b) {
  a = TrimTrailingBlanks(a);
  b = TrimTrailingBlanks(b);
  // Identical bytes weigh the same: skip them (right-aligned codes share long prefixes),
  // backing up to the start of a character cut in the middle.
  std::size_t i = 0;
  const std::size_t common = std::min(a.size(), b.size());
  while (i < common && a[i] == b[i]) ++i;
  auto continuation = [](std::string_view s, std::size_t k) {
    return k < s.size() && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80;
  };
  while (i > 0 && (continuation(a, i) || continuation(b, i))) --i;
  std::size_t j = i;
  // First level: base letters.
  bool ascii = true;
  while (i < a.size() && j < b.size()) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[j]);
    // Fast path for two ASCII bytes; lowering with +32 keeps the same order as Primary, whose
    // ASCII weights are the folded code times 4.
    if ((ca | cb) < 0x80) {
      const int la = (ca >= 'A' && ca <= 'Z') ? ca + 32 : ca;
      const int lb = (cb >= 'A' && cb <= 'Z') ? cb + 32 : cb;
      if (la != lb) return la < lb ? -1 : 1;
      ++i;
      ++j;
      continue;
    }
    // Both strings must advance by decoded characters here, since one side may be one byte and the
    // other two for the same weight (e vs é).
    ascii = false;
    const std::uint32_t pa = Primary(Next(a, i));
    const std::uint32_t pb = Primary(Next(b, j));
    if (pa != pb) return pa < pb ? -1 : 1;
  }
  // A string that is a strict prefix of the other at the first level sorts first, whatever its
  // accents.
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  if (ascii) return 0;
  // Second level: the letters themselves, case folded (accents count).
  i = j = 0;
  while (i < a.size() && j < b.size()) {
    const char32_t fa = Lower(Next(a, i));
    const char32_t fb = Lower(Next(b, j));
    if (fa != fb) return fa < fb ? -1 : 1;
  }
  return 0;
}

// Collation callback in the form SQLite expects; the first argument is the user data pointer, null
// at registration and unused.
int CollationCompare(void*, int na, const void* pa, int nb, const void* pb) {
  return CompareCi(std::string_view(static_cast<const char*>(pa), static_cast<std::size_t>(na)),
                   std::string_view(static_cast<const char*>(pb), static_cast<std::size_t>(nb)));
}

// sqlite3_value_text is called before sqlite3_value_bytes so the byte count is that of the UTF-8
// text just produced; a NULL value becomes an empty view.
std::string_view TextArg(sqlite3_value* v) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
  if (p == nullptr) return {};
  return std::string_view(p, static_cast<std::size_t>(sqlite3_value_bytes(v)));
}

bool AnyNull(int argc, sqlite3_value** argv) {
  for (int k = 0; k < argc; ++k) {
    if (sqlite3_value_type(argv[k]) == SQLITE_NULL) return true;
  }
  return false;
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, needed because s is usually a temporary destroyed
// when the caller returns.
void ResultText(sqlite3_context* ctx, const std::string& s) {
  sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// Byte offset of the n-th code point (or the end).
std::size_t OffsetOfChar(std::string_view s, sqlite3_int64 n) {
  // n beyond the number of characters yields s.size(), so callers slicing with it get the whole
  // string.
  std::size_t i = 0;
  while (n > 0 && i < s.size()) {
    Next(s, i);
    --n;
  }
  return i;
}

sqlite3_int64 CharCount(std::string_view s) {
  sqlite3_int64 n = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    Next(s, i);
    ++n;
  }
  return n;
}

bool TooLong(sqlite3_context* ctx, sqlite3_int64 bytes) {
  // Passing -1 to sqlite3_limit only reads the connection's current maximum string length; the
  // result is reported as SQLite's "too big" error rather than being built.
  const int limit = sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1);
  if (bytes > limit) {
    sqlite3_result_error_toobig(ctx);
    return true;
  }
  return false;
}

void FnGetDate(sqlite3_context* ctx, int, sqlite3_value**) {
  // Local wall-clock time to the second, as 'YYYY-MM-DDTHH:MM:SS', the same shape ParseDate reads
  // and Format writes.
  std::time_t now = std::time(nullptr);
  std::tm tmv{};
  localtime_r(&now, &tmv);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tmv);
  sqlite3_result_text(ctx, buf, -1, SQLITE_TRANSIENT);
}

// LEN counts characters without the trailing blanks.
void FnLen(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  // Only trailing blanks are dropped; leading ones count, so LEN('  a') is 3.
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  sqlite3_result_int64(ctx, CharCount(TrimTrailingBlanks(TextArg(argv[0]))));
}

// CHARINDEX(find, search [, start]): 1-based position, 0 when absent; case ignored.
void FnCharIndex(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  std::u32string find, search;
  {
    const auto f = TextArg(argv[0]);
    // Both texts are folded to code points, so positions count characters, not bytes.
    for (std::size_t i = 0; i < f.size();) find.push_back(Lower(Next(f, i)));
    const auto s = TextArg(argv[1]);
    for (std::size_t i = 0; i < s.size();) search.push_back(Lower(Next(s, i)));
  }
  // A start below 1 is read as 1, and a start past the end of the search text gives 0 without
  // searching. Example: CHARINDEX('b', 'abcb', 3) searches from index 2, finds index 3 and returns
  // 4.
  sqlite3_int64 start = argc > 2 ? sqlite3_value_int64(argv[2]) : 1;
  if (start < 1) start = 1;
  // An empty search string returns 0, not a match at the start.
  if (find.empty()) return sqlite3_result_int64(ctx, 0);
  if (static_cast<std::size_t>(start - 1) >= search.size()) return sqlite3_result_int64(ctx, 0);
  const auto pos = search.find(find, static_cast<std::size_t>(start - 1));
  sqlite3_result_int64(ctx, pos == std::u32string::npos ? 0 : static_cast<sqlite3_int64>(pos) + 1);
}

void FnLeft(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  const sqlite3_int64 n = sqlite3_value_int64(argv[1]);
  // A negative length is an error, while a length past the end returns the whole string.
  if (n < 0) return sqlite3_result_error(ctx, "Invalid length parameter passed to the left function.", -1);
  const auto s = TextArg(argv[0]);
  ResultText(ctx, std::string(s.substr(0, OffsetOfChar(s, n))));
}

void FnRight(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  const sqlite3_int64 n = sqlite3_value_int64(argv[1]);
  if (n < 0) return sqlite3_result_error(ctx, "Invalid length parameter passed to the right function.", -1);
  const auto s = TextArg(argv[0]);
  const sqlite3_int64 total = CharCount(s);
  // Example: RIGHT('hello', 2) has total 5, skips 3 characters and returns 'lo'; n at or above the
  // length returns the whole string.
  const sqlite3_int64 skip = total > n ? total - n : 0;
  ResultText(ctx, std::string(s.substr(OffsetOfChar(s, skip))));
}

void FnSpace(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  const sqlite3_int64 n = sqlite3_value_int64(argv[0]);
  // A negative count gives NULL rather than an error; the length limit is checked before any
  // memory is allocated.
  if (n < 0) return sqlite3_result_null(ctx);
  if (TooLong(ctx, n)) return;
  ResultText(ctx, std::string(static_cast<std::size_t>(n), ' '));
}

void FnReplicate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  const sqlite3_int64 n = sqlite3_value_int64(argv[1]);
  if (n < 0) return sqlite3_result_null(ctx);
  const auto s = TextArg(argv[0]);
  // The limit is checked against the full result size before building it, with n times the byte
  // length of the text.
  if (TooLong(ctx, n * static_cast<sqlite3_int64>(s.size()))) return;
  std::string out;
  out.reserve(static_cast<std::size_t>(n) * s.size());
  for (sqlite3_int64 k = 0; k < n; ++k) out.append(s);
  ResultText(ctx, out);
}

// REPLACE finds its text as the collation compares: letter case ignored.
void FnReplace(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  const auto s = TextArg(argv[0]);
  const auto f = TextArg(argv[1]);
  const auto r = TextArg(argv[2]);
  // An empty search text returns the first argument unchanged, type included.
  if (f.empty()) return sqlite3_result_value(ctx, argv[0]);
  std::u32string find;
  for (std::size_t i = 0; i < f.size();) find.push_back(Lower(Next(f, i)));
  std::u32string folded;
  // Matching runs on folded code points while copying uses these byte offsets into the original,
  // so untouched text keeps its case and replacements go in as given. Example: REPLACE('aAb', 'a',
  // 'x') gives 'xxb'.
  std::vector<std::size_t> offsets;  // byte offset of each character of s, and the end
  for (std::size_t i = 0; i < s.size();) {
    offsets.push_back(i);
    folded.push_back(Lower(Next(s, i)));
  }
  offsets.push_back(s.size());
  std::string out;
  std::size_t c = 0;
  while (c < folded.size()) {
    // Matches are found left to right without overlap: the search resumes after the whole match.
    const auto hit = folded.find(find, c);
    if (hit == std::u32string::npos) break;
    out.append(s.substr(offsets[c], offsets[hit] - offsets[c]));
    out.append(r);
    c = hit + find.size();
    // Checked after each replacement so a huge result stops early instead of being built in full.
    if (TooLong(ctx, static_cast<sqlite3_int64>(out.size()))) return;
  }
  // c is at most folded.size(), whose offset is the end of s, so the tail is empty when the last
  // match reached the end.
  out.append(s.substr(offsets[c]));
  ResultText(ctx, out);
}

template <bool kUpper>
void FnCase(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  const auto s = TextArg(argv[0]);
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t at = i;
    const char32_t c = Next(s, i);
    const char32_t cased = kUpper ? vb::utf8::Upper(c) : vb::utf8::Lower(c);
    // What has no other case goes out byte for byte, malformed bytes included.
    if (cased == c) out.append(s.substr(at, i - at));
    else vb::utf8::Append(out, cased);
  }
  ResultText(ctx, out);
}

// SQL Server's LIKE: % and _, [set], [^set], [a-z], an optional escape character; letter
// case ignored as by the collation. The pattern is read into elements that each match one
// character, except %; matching backtracks to the last % only, so it takes time
// proportional to pattern times text, whatever the pattern (typed filters end up here).
struct LikeElement {
  // Any stands for %, One for _, Char for one literal character and Set for a bracket expression;
  // Any never matches by itself, because LikeMatch handles it by backtracking.
  enum Kind { Any, One, Char, Set } kind;
  char32_t c = 0;
  bool negate = false;
  std::vector<std::pair<char32_t, char32_t>> ranges;
  bool Matches(char32_t x) const {
    switch (kind) {
      case One: return true;
      case Char: return x == c;
      case Set: {
        bool hit = false;
        // Ranges are inclusive code-point ranges; a set that matches nothing but is negated
        // matches every character.
        for (const auto& [lo, hi] : ranges) hit = hit || (x >= lo && x <= hi);
        return hit != negate;
      }
      case Any: break;
    }
    return false;
  }
};

// p and esc arrive already folded to small letters, so a range such as [A-Z] is stored as [a-z]
// and compares against folded text.
std::vector<LikeElement> ParseLike(const std::u32string& p, char32_t esc) {
  std::vector<LikeElement> out;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const char32_t c = p[i];
    // The escape makes the next character a literal even if it is %, _ or [. An escape as the last
    // character is read as an ordinary character by the branches below.
    if (esc != 0 && c == esc && i + 1 < p.size()) {
      out.push_back({LikeElement::Char, p[++i], false, {}});
    } else if (c == U'%') {
      // Consecutive % signs collapse into one element, so '%%' costs no more backtracking than
      // '%'.
      if (out.empty() || out.back().kind != LikeElement::Any) out.push_back({LikeElement::Any, 0, false, {}});
    } else if (c == U'_') {
      out.push_back({LikeElement::One, 0, false, {}});
    } else if (c == U'[' && p.find(U']', i + 2) != std::u32string::npos) {
      const std::size_t close = p.find(U']', i + 2);
      LikeElement set{LikeElement::Set, 0, false, {}};
      std::size_t k = i + 1;
      if (p[k] == U'^') {
        set.negate = true;
        ++k;
      }
      for (; k < close; ++k) {
        // A range needs both ends before the closing ], so in '[a-]' both 'a' and '-' are single
        // members.
        if (k + 2 < close && p[k + 1] == U'-') {
          set.ranges.emplace_back(p[k], p[k + 2]);
          k += 2;
        } else {
          set.ranges.emplace_back(p[k], p[k]);
        }
      }
      out.push_back(std::move(set));
      i = close;
    } else {
      out.push_back({LikeElement::Char, c, false, {}});
    }
  }
  return out;
}

bool LikeMatch(const std::vector<LikeElement>& p, const std::u32string& s) {
  std::size_t pi = 0, si = 0;
  std::size_t starP = std::string::npos, starS = 0;
  // Example: 'a%c' against 'abcc'. 'a' matches; % records starP = 1, starS = 1; 'b' fails against
  // 'c', so the match retries from si = 2; 'c' matches, then the last 'c' has no element left and
  // the match retries again from si = 3; it matches and the pattern ends with the text.
  while (si < s.size()) {
    if (pi < p.size() && p[pi].kind == LikeElement::Any) {
      starP = pi++;
      starS = si;
    } else if (pi < p.size() && p[pi].Matches(s[si])) {
      ++pi;
      ++si;
    } else if (starP != std::string::npos) {
      pi = starP + 1;
      si = ++starS;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi].kind == LikeElement::Any) ++pi;
  return pi == p.size();
}

// SQLite calls like with the pattern first and the subject second (X LIKE Y becomes like(Y, X)),
// and with the escape third when ESCAPE is written. Registering it replaces SQLite's own LIKE on
// this connection.
void FnLike(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  std::u32string pattern, subject;
  const auto p = TextArg(argv[0]);
  for (std::size_t i = 0; i < p.size();) pattern.push_back(Lower(Next(p, i)));
  const auto s = TextArg(argv[1]);
  for (std::size_t i = 0; i < s.size();) subject.push_back(Lower(Next(s, i)));
  char32_t esc = 0;
  if (argc > 2) {
    const auto e = TextArg(argv[2]);
    std::size_t i = 0;
    // The escape must decode to exactly one code point; an empty text or one with more characters
    // is an error.
    if (e.empty() || (Next(e, i), i != e.size())) {
      return sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
    }
    i = 0;
    esc = Lower(Next(e, i));
  }
  const int limit = sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1);
  // The pattern's byte length is checked against the connection's LIKE pattern limit before it is
  // parsed.
  if (static_cast<sqlite3_int64>(p.size()) > limit) {
    return sqlite3_result_error(ctx, "LIKE or GLOB pattern too complex", -1);
  }
  sqlite3_result_int(ctx, LikeMatch(ParseLike(pattern, esc), subject) ? 1 : 0);
}

// ---- dates: ISO 8601 text, 'YYYY-MM-DD[ T]HH:MM[:SS[.fff]]' ----

struct DateTime {
  // Plain calendar fields with no time zone; sep remembers whether the input used a space or 'T'
  // so Format writes the same one back.
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char sep = 'T';
  bool hasTime = false;
};

// Reads exactly n decimal digits at position at; on any failure out is left unchanged and false is
// returned.
bool Digits(std::string_view t, std::size_t at, std::size_t n, int& out) {
  if (at + n > t.size()) return false;
  int v = 0;
  for (std::size_t k = at; k < at + n; ++k) {
    if (t[k] < '0' || t[k] > '9') return false;
    v = v * 10 + (t[k] - '0');
  }
  out = v;
  return true;
}

bool ParseDate(std::string_view t, DateTime& dt) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  // Leading spaces are skipped and the date must be 'YYYY-MM-DD' with fixed widths. The size check
  // comes before t[4] is read, since Digits only guarantees the first 4 bytes.
  if (!Digits(t, 0, 4, dt.y) || t.size() < 10 || t[4] != '-' || !Digits(t, 5, 2, dt.mo) ||
      t[7] != '-' || !Digits(t, 8, 2, dt.d)) {
    return false;
  }
  // The day is only checked to be 1..31, not against the month's length.
  if (dt.mo < 1 || dt.mo > 12 || dt.d < 1 || dt.d > 31) return false;
  // The time is optional and needs at least HH:MM; seconds are read if present, and anything after
  // them (fractions, other text) is ignored.
  if (t.size() >= 16 && (t[10] == ' ' || t[10] == 'T') && Digits(t, 11, 2, dt.h) && t[13] == ':' &&
      Digits(t, 14, 2, dt.mi)) {
    dt.sep = t[10];
    dt.hasTime = true;
    if (t.size() >= 19 && t[16] == ':') Digits(t, 17, 2, dt.s);
  }
  return true;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
sqlite3_int64 DaysFromCivil(sqlite3_int64 y, int m, int d) {
  // Counts years from March so the leap day ends the year. Example: 1970-01-01 gives y = 1969, era
  // 4, yoe 369, doy 306, doe 135080, and 4*146097 + 135080 - 719468 = 0; 2000-03-01 gives 11017.
  y -= m <= 2;
  const sqlite3_int64 era = (y >= 0 ? y : y - 399) / 400;
  const sqlite3_int64 yoe = y - era * 400;
  const sqlite3_int64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const sqlite3_int64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(sqlite3_int64 z, int& y, int& m, int& d) {
  // Inverse of DaysFromCivil: CivilFromDays(0) gives 1970-01-01 and CivilFromDays(11017) gives
  // 2000-03-01.
  z += 719468;
  const sqlite3_int64 era = (z >= 0 ? z : z - 146096) / 146097;
  const sqlite3_int64 doe = z - era * 146097;
  const sqlite3_int64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const sqlite3_int64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const sqlite3_int64 mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

int DaysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian leap rule; m must be 1..12 because it indexes kDays.
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return kDays[m - 1];
}

// Seconds since 1970-01-01 00:00:00 with the fields read as they are, with no zone; used to shift
// by days or smaller units and to compare across boundaries.
sqlite3_int64 Seconds(const DateTime& dt) {
  return DaysFromCivil(dt.y, dt.mo, dt.d) * 86400 + dt.h * 3600 + dt.mi * 60 + dt.s;
}

// The time is always written, as 00:00:00 for date-only input, and fractions of a second are not
// kept.
std::string Format(const DateTime& dt) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d%c%02d:%02d:%02d", dt.y, dt.mo, dt.d, dt.sep, dt.h,
                dt.mi, dt.s);
  return buf;
}

enum class Part { Year, Quarter, Month, DayOfYear, Day, Week, Weekday, Hour, Minute, Second, Bad };

// Names are matched after ASCII lowering, so 'YEAR', 'Yy' and 'year' are the same part; anything
// else is Bad and makes the caller report an error.
Part PartOf(std::string_view name) {
  std::string n;
  for (char c : name) n.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
  if (n == "year" || n == "yy" || n == "yyyy") return Part::Year;
  if (n == "quarter" || n == "qq" || n == "q") return Part::Quarter;
  if (n == "month" || n == "mm" || n == "m") return Part::Month;
  if (n == "dayofyear" || n == "dy" || n == "y") return Part::DayOfYear;
  if (n == "day" || n == "dd" || n == "d") return Part::Day;
  if (n == "week" || n == "wk" || n == "ww") return Part::Week;
  if (n == "weekday" || n == "dw" || n == "w") return Part::Weekday;
  if (n == "hour" || n == "hh") return Part::Hour;
  if (n == "minute" || n == "mi" || n == "n") return Part::Minute;
  if (n == "second" || n == "ss" || n == "s") return Part::Second;
  return Part::Bad;
}

void FnDateAdd(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  const Part part = PartOf(TextArg(argv[0]));
  const sqlite3_int64 n = sqlite3_value_int64(argv[1]);
  DateTime dt;
  if (!ParseDate(TextArg(argv[2]), dt)) return sqlite3_result_null(ctx);
  // Month arithmetic clamps the day to the target month. Example: 2024-01-31 plus 1 month gives
  // total 2024*12 + 1, so February 2024, and the day becomes min(31, 29) = 29.
  auto addMonths = [&](sqlite3_int64 months) {
    sqlite3_int64 total = dt.y * 12LL + (dt.mo - 1) + months;
    dt.y = static_cast<int>(total / 12);
    dt.mo = static_cast<int>(total % 12) + 1;
    dt.d = std::min(dt.d, DaysInMonth(dt.y, dt.mo));
  };
  sqlite3_int64 secs = 0;
  switch (part) {
    case Part::Year: addMonths(n * 12); break;
    case Part::Quarter: addMonths(n * 3); break;
    case Part::Month: addMonths(n); break;
    // Day, day-of-year and weekday all add whole days, keeping the time of day.
    case Part::DayOfYear: case Part::Day: case Part::Weekday: secs = n * 86400; break;
    case Part::Week: secs = n * 7 * 86400; break;
    case Part::Hour: secs = n * 3600; break;
    case Part::Minute: secs = n * 60; break;
    case Part::Second: secs = n; break;
    case Part::Bad: return sqlite3_result_error(ctx, "dateadd: unknown date part", -1);
  }
  if (secs != 0) {
    sqlite3_int64 t = Seconds(dt) + secs;
    // Floors the division so rest stays within 0..86399 for times before 1970.
    sqlite3_int64 days = t >= 0 ? t / 86400 : (t - 86399) / 86400;
    sqlite3_int64 rest = t - days * 86400;
    CivilFromDays(days, dt.y, dt.mo, dt.d);
    dt.h = static_cast<int>(rest / 3600);
    dt.mi = static_cast<int>(rest % 3600 / 60);
    dt.s = static_cast<int>(rest % 60);
  }
  ResultText(ctx, Format(dt));
}

// Rounds toward negative infinity for a positive b. Example: FloorDiv(-1, 86400) is -1, where
// plain division would give 0.
sqlite3_int64 FloorDiv(sqlite3_int64 a, sqlite3_int64 b) { return a >= 0 ? a / b : (a - b + 1) / b; }

// DATEDIFF counts the boundaries of the part crossed between the two dates.
void FnDateDiff(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  const Part part = PartOf(TextArg(argv[0]));
  DateTime a, b;
  if (!ParseDate(TextArg(argv[1]), a) || !ParseDate(TextArg(argv[2]), b)) return sqlite3_result_null(ctx);
  const sqlite3_int64 sa = Seconds(a), sb = Seconds(b);
  sqlite3_int64 r = 0;
  switch (part) {
    // Only the part's boundaries count: 2023-12-31 to 2024-01-01 is 1 year and 1 month apart, and
    // the result is negative when the second date is earlier.
    case Part::Year: r = b.y - a.y; break;
    case Part::Quarter: r = (b.y * 4LL + (b.mo - 1) / 3) - (a.y * 4LL + (a.mo - 1) / 3); break;
    case Part::Month: r = (b.y * 12LL + b.mo) - (a.y * 12LL + a.mo); break;
    case Part::DayOfYear: case Part::Day: case Part::Weekday:
      r = FloorDiv(sb, 86400) - FloorDiv(sa, 86400);
      break;
    case Part::Week:  // weeks start on Sunday; 1970-01-04 was a Sunday
      // Day 3 after the epoch is that Sunday, so subtracting 3 makes each week index change on
      // Sundays.
      r = FloorDiv(FloorDiv(sb, 86400) - 3, 7) - FloorDiv(FloorDiv(sa, 86400) - 3, 7);
      break;
    case Part::Hour: r = FloorDiv(sb, 3600) - FloorDiv(sa, 3600); break;
    case Part::Minute: r = FloorDiv(sb, 60) - FloorDiv(sa, 60); break;
    case Part::Second: r = sb - sa; break;
    case Part::Bad: return sqlite3_result_error(ctx, "datediff: unknown date part", -1);
  }
  sqlite3_result_int64(ctx, r);
}

void FnDatePart(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  const Part part = PartOf(TextArg(argv[0]));
  DateTime dt;
  if (!ParseDate(TextArg(argv[1]), dt)) return sqlite3_result_null(ctx);
  // Day 0 (1970-01-01) was a Thursday, so (days + 4) mod 7 gives 0 for Sunday, and the second mod
  // keeps it non-negative before 1970.
  const sqlite3_int64 days = DaysFromCivil(dt.y, dt.mo, dt.d);
  sqlite3_int64 r = 0;
  switch (part) {
    case Part::Year: r = dt.y; break;
    case Part::Quarter: r = (dt.mo - 1) / 3 + 1; break;
    case Part::Month: r = dt.mo; break;
    case Part::DayOfYear: r = days - DaysFromCivil(dt.y, 1, 1) + 1; break;
    case Part::Day: r = dt.d; break;
    case Part::Week: {
      const sqlite3_int64 jan1 = DaysFromCivil(dt.y, 1, 1);
      const sqlite3_int64 jan1Dow = (((jan1 + 4) % 7) + 7) % 7;  // 0 = Sunday
      // Week 1 is the week of January 1, and weeks begin on Sunday. Example: with January 1 on a
      // Saturday (dow 6), January 1 is week 1 and Sunday January 2 is week 2.
      r = (days - jan1 + jan1Dow) / 7 + 1;
      break;
    }
    case Part::Weekday: r = (((days + 4) % 7) + 7) % 7 + 1; break;  // Sunday = 1
    case Part::Hour: r = dt.h; break;
    case Part::Minute: r = dt.mi; break;
    case Part::Second: r = dt.s; break;
    case Part::Bad: return sqlite3_result_error(ctx, "datepart: unknown date part", -1);
  }
  sqlite3_result_int64(ctx, r);
}

template <Part kPart>
void FnDateField(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  DateTime dt;
  if (!ParseDate(TextArg(argv[0]), dt)) return sqlite3_result_null(ctx);
  // Year and Month pick their fields, and any other part gives the day.
  sqlite3_result_int(ctx, kPart == Part::Year ? dt.y : kPart == Part::Month ? dt.mo : dt.d);
}

}  // namespace

void RegisterSqlServerCompat(sqlite3* db) {
  // Every text column declared with this collation uses CompareCi for comparison, ordering and
  // indexes.
  sqlite3_create_collation_v2(db, kCollation, SQLITE_UTF8, nullptr, &CollationCompare, nullptr);

  // One row per registration: SQLite tells functions apart by name and argument count, so
  // charindex and like take one row each for 2 and 3 arguments.
  struct Fn {
    const char* name;
    int args;
    bool deterministic;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
  };
  // Names that SQLite already defines (replace, upper, lower, like) are replaced on this
  // connection for the given argument counts.
  static const Fn kFunctions[] = {
      {"getdate", 0, false, &FnGetDate},
      {"len", 1, true, &FnLen},
      {"charindex", 2, true, &FnCharIndex},
      {"charindex", 3, true, &FnCharIndex},
      {"sqlserver_left", 2, true, &FnLeft},
      {"sqlserver_right", 2, true, &FnRight},
      {"space", 1, true, &FnSpace},
      {"replicate", 2, true, &FnReplicate},
      {"replace", 3, true, &FnReplace},
      {"upper", 1, true, &FnCase<true>},
      {"lower", 1, true, &FnCase<false>},
      {"like", 2, true, &FnLike},
      {"like", 3, true, &FnLike},
      {"dateadd", 3, true, &FnDateAdd},
      {"datediff", 3, true, &FnDateDiff},
      {"datepart", 2, true, &FnDatePart},
      {"year", 1, true, &FnDateField<Part::Year>},
      {"month", 1, true, &FnDateField<Part::Month>},
      {"day", 1, true, &FnDateField<Part::Day>},
  };
  for (const Fn& f : kFunctions) {
    int flags = SQLITE_UTF8;
    // getdate is registered without the deterministic flag because it returns a new value on each
    // call; the flag lets SQLite treat the other functions as pure, for example in indexed
    // expressions.
    if (f.deterministic) flags |= SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(db, f.name, f.args, flags, nullptr, f.fn, nullptr, nullptr, nullptr);
  }
}

}  // namespace ado::sqlite
