// SQL Server text translated for Oracle, and Oracle scripts run statement by statement: pure
// functions of their arguments; nothing here touches a connection except through ScriptTarget.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "db/DB_Dll.h"
#include "outside/data/SqlTokens.h"
#include "outside/runtime/Strings.h"

using namespace db::sql;

namespace db {

namespace {

int ContarPartes(std::string_view s) {
  int n = 0;
  bool in = false;
  for (char c : s) {
    bool sep = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (!sep && !in) ++n;
    in = !sep;
  }
  return n;
}

// Parenthesis depth at each position of a masked text (literals already masked out).
std::vector<int> Depths(std::string_view mask) {
  std::vector<int> d(mask.size() + 1, 0);
  int depth = 0;
  for (size_t i = 0; i < mask.size(); ++i) {
    d[i] = depth;
    if (mask[i] == '(') ++depth;
    else if (mask[i] == ')' && depth > 0) --depth;
  }
  d[mask.size()] = depth;
  return d;
}

// First occurrence of `word` (whole word, CI) at depth 0 of the masked text, from `from`.
size_t FindWordDepth0(std::string_view mask, const std::vector<int>& depth, std::string_view word,
                      size_t from = 0) {
  size_t pos = from;
  while (true) {
    size_t f = vb::ascii::Find(mask, word, pos);
    if (f == std::string_view::npos) return f;
    bool before = f == 0 || !IsWordChar(mask[f - 1]);
    size_t e = f + word.size();
    bool after = e >= mask.size() || !IsWordChar(mask[e]) || !IsWordChar(word.back());
    if (before && after && depth[f] == 0) return f;
    pos = f + 1;
  }
}

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The patterns below are read by hand, left to right and without going back, so a statement of
// any length costs time in proportion to it and no stack: a backtracking matcher recursed once
// per character and ended the program on long texts. Character classes are ASCII's.
constexpr size_t kNone = std::string_view::npos;

// The translation reads the same text again rule after rule, and most rules change nothing:
// the last readings are kept, so a text is cut into segments once while it stays the same.
struct Reading {
  std::string text;
  std::vector<Segment> plain;
  std::string mask;
};

const Reading& Read(std::string_view s) {
  thread_local Reading cache[2];
  thread_local int next = 0;
  for (const Reading& r : cache)
    if (r.text.size() == s.size() && r.text == s) return r;
  Reading& r = cache[next];
  next = 1 - next;
  r.text.assign(s);
  r.plain = PlainSegments(s);
  r.mask.assign(s);
  for (const auto& seg : r.plain)
    if (seg.kind != Segment::Kind::Code) std::fill(r.mask.begin() + seg.begin, r.mask.begin() + seg.end, '\x01');
  return r;
}

// Literals, comments and names masked: the code a rule may read.
std::string Mask(std::string_view s) { return Read(s).mask; }

// Code and (whole or open) literal segments: comments and names count as code.
std::vector<Segment> LiteralSegments(std::string_view s) {
  std::vector<Segment> out;
  for (const auto& seg : Read(s).plain) {
    if (seg.kind != Segment::Kind::Literal && !out.empty() && out.back().kind == Segment::Kind::Code) {
      out.back().end = seg.end;
      continue;
    }
    Segment c = seg;
    if (c.kind != Segment::Kind::Literal) c.kind = Segment::Kind::Code;
    out.push_back(c);
  }
  return out;
}

// f on code alone; literals, comments and names copied.
template <class F>
std::string MapPlain(const std::string& s, F f) {
  const std::vector<Segment> segs = Read(s).plain;
  std::string out;
  out.reserve(s.size());
  for (const auto& seg : segs) {
    const std::string_view part = std::string_view(s).substr(seg.begin, seg.end - seg.begin);
    if (seg.kind == Segment::Kind::Code) out += f(part);
    else out += part;
  }
  return out;
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool Digit(char c) { return c >= '0' && c <= '9'; }
bool AsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// A letter (of Windows-1252 beyond ASCII too: a byte of its UTF-8 form), a digit or "_".
bool Alnum(char c) { return AsciiLetter(c) || Digit(c) || c == '_' || static_cast<unsigned char>(c) >= 0x80; }
// The bytes of the letter at s[i] (any letter of Windows-1252, as the SQL reader takes it), or 0.
size_t LetterLength(std::string_view s, size_t i) {
  if (i >= s.size() || Digit(s[i])) return 0;
  if (AsciiLetter(s[i])) return 1;
  return static_cast<unsigned char>(s[i]) >= 0x80 ? ado::sql::WordCharLength(s, i) : 0;
}

size_t SkipBlanks(std::string_view s, size_t i) {
  while (i < s.size() && Blank(s[i])) ++i;
  return i;
}

// `w` at position i, letter case ignored.
bool WordAt(std::string_view s, size_t i, std::string_view w) {
  if (i > s.size() || s.size() - i < w.size()) return false;
  for (size_t k = 0; k < w.size(); ++k)
    if (vb::ascii::Upper(s[i + k]) != vb::ascii::Upper(w[k])) return false;
  return true;
}

// `w` at position i with no letter, digit or "_" right before it.
bool WordStartAt(std::string_view s, size_t i, std::string_view w) {
  return (i == 0 || !Alnum(s[i - 1])) && WordAt(s, i, w);
}

// A name: a first character that `first` accepts, then letters, digits, "_" and the characters
// of `more`. Returns its end, or kNone.
size_t NameEnd(std::string_view s, size_t i, std::string_view first, std::string_view more) {
  if (i >= s.size()) return kNone;
  if (const size_t n = LetterLength(s, i); n > 0) i += n;
  else if (first.find(s[i]) != kNone) ++i;
  else return kNone;
  while (i < s.size()) {
    if (const size_t n = LetterLength(s, i); n > 0) i += n;
    else if (Digit(s[i]) || s[i] == '_' || more.find(s[i]) != kNone) ++i;
    else break;
  }
  return i;
}

// A name with an optional owner or alias before a point ("K", "x.K"); its end, or kNone (also
// for a point that no name follows). Callers check what comes after it.
size_t QualifiedEnd(std::string_view s, size_t i, std::string_view first, std::string_view more) {
  size_t e = NameEnd(s, i, first, more);
  if (e == kNone || e >= s.size() || s[e] != '.') return e;
  return NameEnd(s, e + 1, first, more);
}

// Two characters that, once code between them is taken out, would read as one token: two
// literals as one holding an apostrophe, a name's closer doubled into a name going on, "/" "*"
// or "-" "-" as a comment swallowing the rest.
bool Touching(char a, char b) {
  return (a == b && (a == '\'' || a == ']' || a == '"' || a == '-')) || (a == '/' && b == '*');
}

// a then b, with a blank between where they would touch.
std::string JoinApart(std::string a, std::string_view b) {
  if (!a.empty() && !b.empty() && Touching(a.back(), b.front())) a += ' ';
  a.append(b);
  return a;
}

// TOP n of the statement at depth 0 of `s`. Returns s unchanged when it cannot translate.
std::string TopAtDepth0(const std::string& s) {
  std::string mask = Mask(s);
  auto depth = Depths(mask);
  size_t t = FindWordDepth0(mask, depth, "TOP");
  if (t == std::string::npos) return s;
  std::string A = s.substr(0, t);
  std::string B = vb::Trim(s.substr(t + 3));
  size_t blank = B.find(' ');
  if (blank == std::string::npos) return s;
  std::string N = B.substr(0, blank);
  std::string R = B.substr(blank + 1);
  if (!AllDigits(N)) return s;
  {
    std::string r = vb::Trim(R);
    if (r.size() >= 7 && vb::ascii::Equals(r.substr(0, 7), "PERCENT") && (r.size() == 7 || !IsWordChar(r[7]))) {
      // TOP 100 PERCENT only keeps an ORDER BY legal inside a view: it limits nothing.
      if (N == "100") return JoinApart(A, vb::Trim(r.substr(7)));
      return s;
    }
  }
  bool ordered = FindWordDepth0(mask, depth, "ORDER BY") != std::string::npos ||
                 FindWordDepth0(mask, depth, "GROUP BY") != std::string::npos;
  size_t where = FindWordDepth0(mask, depth, "WHERE");
  bool orInWhere = where != std::string::npos &&
                   FindWordDepth0(mask, depth, "OR", where) != std::string::npos;
  if (ordered || orInWhere) {
    // Sort (or group, or filter) first, then limit the rows.
    std::string amask = mask.substr(0, t);
    auto adepth = Depths(amask);
    size_t sel = std::string::npos, p = 0;
    while ((p = FindWordDepth0(amask, adepth, "SELECT", p)) != std::string::npos) sel = p++;
    if (sel == std::string::npos) return s;
    return s.substr(0, sel) + "SELECT * FROM (" + JoinApart(s.substr(sel, t - sel), R) + ") WHERE ROWNUM <= " + N;
  }
  std::string C = where == std::string::npos ? " WHERE ROWNUM <= " + N : " AND ROWNUM <= " + N;
  return A + " " + R + " " + C + " " + "" + " " + "";
}

// A scalar subquery SELECT TOP 1 c FROM ... ORDER BY c DESC is the largest c: written as MAX(c)
// the subquery keeps its correlation one level deep, where every Oracle version resolves it
// (the ROWNUM form would nest it inside an inline view, two levels below the outer row).
// Empty or all NULL, both give NULL. Only where the subquery stands for one value.
// SELECT TOP 1 c FROM body ORDER BY c2 DESC, the whole text (trailing blanks allowed): the
// positions of c, body and c2 in `m`.
struct TopOneForm {
  size_t column = 0, columnEnd = 0, body = 0, bodyEnd = 0, order = 0, orderEnd = 0;
};

bool MatchTopOne(std::string_view m, TopOneForm& f) {
  size_t i = SkipBlanks(m, 0);
  auto word = [&](std::string_view w) {
    if (!WordAt(m, i, w)) return false;
    i += w.size();
    return true;
  };
  auto blanks = [&] {
    size_t j = SkipBlanks(m, i);
    if (j == i) return false;
    i = j;
    return true;
  };
  if (!word("SELECT") || !blanks() || !word("TOP") || !blanks() || !word("1") || !blanks()) return false;
  f.column = i;
  if ((f.columnEnd = QualifiedEnd(m, i, "_", "$#")) == kNone) return false;
  i = f.columnEnd;
  if (!blanks() || !word("FROM")) return false;
  const size_t fromEnd = i;
  // The tail, read from the end: blanks ORDER blanks BY blanks c2 blanks DESC blanks.
  size_t e = m.size();
  while (e > 0 && Blank(m[e - 1])) --e;
  auto blanksBefore = [&](size_t& k) {
    size_t j = k;
    while (j > 0 && Blank(m[j - 1])) --j;
    if (j == k) return false;
    k = j;
    return true;
  };
  if (e < 4 || !WordAt(m, e - 4, "DESC")) return false;
  size_t k = e - 4;
  if (!blanksBefore(k)) return false;
  f.orderEnd = k;
  while (k > 0 && !Blank(m[k - 1])) --k;
  f.order = k;
  if (QualifiedEnd(m, f.order, "_", "$#") != f.orderEnd) return false;
  if (!blanksBefore(k) || k < 2 || !WordAt(m, k - 2, "BY")) return false;
  k -= 2;
  if (!blanksBefore(k) || k < 5 || !WordAt(m, k - 5, "ORDER")) return false;
  const size_t orderWord = k - 5;
  size_t run = orderWord;
  if (!blanksBefore(run) || run < fromEnd) return false;
  if (run == fromEnd) {
    // FROM and ORDER share one run of blanks: each needs one of its own; the body is empty.
    if (orderWord - run < 2) return false;
    f.body = f.bodyEnd = orderWord - 1;
    return true;
  }
  if (!Blank(m[fromEnd])) return false;
  f.body = SkipBlanks(m, fromEnd);
  f.bodyEnd = run;
  return true;
}

// A scalar subquery SELECT TOP 1 c FROM ... ORDER BY c DESC is the largest c: written as MAX(c)
// the subquery keeps its correlation one level deep, where every Oracle version resolves it
// (the ROWNUM form would nest it inside an inline view, two levels below the outer row).
// Empty or all NULL, both give NULL. Only where the subquery stands for one value.
std::string TopOneAsMax(const std::string& before, const std::string& inner) {
  std::string mask = Mask(inner);
  TopOneForm m;
  if (!MatchTopOne(mask, m)) return "";
  auto last = [](const std::string& c) { size_t d = c.rfind('.'); return d == std::string::npos ? c : c.substr(d + 1); };
  const std::string c = mask.substr(m.column, m.columnEnd - m.column), o = mask.substr(m.order, m.orderEnd - m.order);
  bool same = vb::ascii::Equals(c, o) ||
              ((c.find('.') == std::string::npos || o.find('.') == std::string::npos) && vb::ascii::Equals(last(c), last(o)));
  if (!same) return "";
  std::string body = mask.substr(m.body, m.bodyEnd - m.body);
  auto bdepth = Depths(body);
  for (const char* w : {"GROUP BY", "UNION", "INTERSECT", "EXCEPT", "MINUS"})
    if (FindWordDepth0(body, bdepth, w) != std::string::npos) return "";
  // A derived table would lose its column name; EXISTS would always hold.
  std::string b = vb::ascii::Upper(vb::ascii::TrimAllSpace(Mask(before)));
  for (const char* w : {"FROM", "JOIN", "EXISTS", "APPLY"}) {
    std::string_view k(w);
    if (b.size() >= k.size() && b.compare(b.size() - k.size(), k.size(), k) == 0 &&
        (b.size() == k.size() || !IsWordChar(b[b.size() - k.size() - 1])))
      return "";
  }
  return "SELECT MAX(" + inner.substr(m.column, m.columnEnd - m.column) + ") FROM " + inner.substr(m.body, m.bodyEnd - m.body);
}

// UPDATE t SET ... FROM t WHERE ...: a FROM that names the updated table alone adds nothing,
// and Oracle refuses it. Any other FROM (a join, an alias) is left as it is.
std::string RuleUpdateFrom(const std::string& s) {
  std::string mask = Mask(s);
  // UPDATE name SET, and one blank after SET.
  size_t h = SkipBlanks(mask, 0);
  if (!WordAt(mask, h, "UPDATE") || SkipBlanks(mask, h + 6) == h + 6) return s;
  const size_t nameStart = SkipBlanks(mask, h + 6);
  const size_t nameEnd = QualifiedEnd(mask, nameStart, "_#@", "$#@");
  if (nameEnd == kNone) return s;
  const std::string updated = mask.substr(nameStart, nameEnd - nameStart);
  h = SkipBlanks(mask, nameEnd);
  if (h == nameEnd || !WordAt(mask, h, "SET") || h + 3 >= mask.size() || !Blank(mask[h + 3])) return s;
  auto depth = Depths(mask);
  size_t from = FindWordDepth0(mask, depth, "FROM", h + 4);
  if (from == std::string::npos) return s;
  auto blank = [&](size_t i) { return i < mask.size() && std::isspace(static_cast<unsigned char>(mask[i])); };
  size_t p = from + 4;
  while (blank(p)) ++p;
  size_t q = p;
  while (q < mask.size() && (IsWordChar(mask[q]) || mask[q] == '.' || mask[q] == '$' || mask[q] == '#' || mask[q] == '@')) ++q;
  if (q == p || !vb::ascii::Equals(mask.substr(p, q - p), updated)) return s;
  size_t r = q;
  while (blank(r)) ++r;
  if (r < mask.size() && FindWordDepth0(mask, depth, "WHERE", r) != r) return s;
  size_t b = from;
  while (b > 0 && blank(b - 1)) --b;
  return s.substr(0, b) + s.substr(q);
}

std::string RuleTop(std::string s) {
  size_t from = 0;
  for (int guard = 0; guard < 64; ++guard) {
    std::string mask = Mask(s);
    size_t t = std::string::npos, p = from;
    while ((p = vb::ascii::Find(mask, "TOP", p)) != std::string::npos) {
      bool before = p == 0 || !IsWordChar(mask[p - 1]);
      bool after = p + 3 < mask.size() && mask[p + 3] == ' ';
      if (before && after) { t = p; break; }
      ++p;
    }
    if (t == std::string::npos) break;
    auto depth = Depths(mask);
    std::string next;
    if (depth[t] == 0) {
      next = TopAtDepth0(s);
    } else {
      // The innermost parenthesis around the TOP holds its subquery.
      size_t open = t;
      int d = 0;
      while (open > 0) {
        --open;
        if (mask[open] == ')') ++d;
        else if (mask[open] == '(') { if (d == 0) break; --d; }
      }
      size_t close = open + 1;
      d = 0;
      while (close < mask.size()) {
        if (mask[close] == '(') ++d;
        else if (mask[close] == ')') { if (d == 0) break; --d; }
        ++close;
      }
      std::string inner = s.substr(open + 1, close - open - 1);
      std::string asMax = TopOneAsMax(s.substr(0, open), inner);
      next = s.substr(0, open + 1) + (asMax.empty() ? TopAtDepth0(inner) : asMax) + s.substr(close);
    }
    if (next == s) from = t + 3;
    else { s = next; from = 0; }
  }
  return s;
}

// A table hint's word, at i and followed by a blank, "," or ")": its end, or kNone.
size_t HintEnd(std::string_view c, size_t i) {
  static const std::string_view words[] = {"nolock",  "updlock",         "holdlock", "rowlock",
                                           "readpast", "readuncommitted", "tablock",  "tablockx",
                                           "xlock",   "paglock",         "nowait"};
  for (std::string_view w : words) {
    const size_t e = i + w.size();
    if (WordAt(c, i, w) && e < c.size() && (Blank(c[e]) || c[e] == ',' || c[e] == ')')) return e;
  }
  return kNone;
}

// with ( hint [, hint]... ) from i, where "with" stands: its end, or kNone.
size_t HintsEnd(std::string_view c, size_t i) {
  if (!WordAt(c, i, "with")) return kNone;
  size_t p = SkipBlanks(c, i + 4);
  if (p >= c.size() || c[p] != '(') return kNone;
  p = HintEnd(c, SkipBlanks(c, p + 1));
  if (p == kNone) return kNone;
  for (;;) {
    const size_t comma = SkipBlanks(c, p);
    if (comma >= c.size() || c[comma] != ',') break;
    const size_t next = HintEnd(c, SkipBlanks(c, comma + 1));
    if (next == kNone) break;
    p = next;
  }
  p = SkipBlanks(c, p);
  return p < c.size() && c[p] == ')' ? p + 1 : kNone;
}

// MapPlainCode for rules that delete code: code deleted whole between two literals leaves a blank,
// so that 'a'dbo.'b' never becomes 'a''b', one literal holding an apostrophe.
std::string MapCodeKeepingLiteralsApart(const std::string& s, std::string (*f)(std::string_view)) {
  const std::vector<Segment> segs = Read(s).plain;
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < segs.size(); ++i) {
    std::string_view part = std::string_view(s).substr(segs[i].begin, segs[i].end - segs[i].begin);
    std::string c(part);
    if (segs[i].kind == Segment::Kind::Code) {
      c = f(part);
      if (c.empty() && i > 0 && i + 1 < segs.size()) c = " ";
    }
    // Where code was taken out at a segment's edge, what now meets must not read as one token.
    if (!out.empty() && !c.empty() && Touching(out.back(), c.front())) {
      const bool same = segs[i].begin > 0 && s[segs[i].begin - 1] == out.back() && part.front() == c.front();
      if (!same) out += ' ';
    }
    out += c;
  }
  return out;
}

std::string StripHints(const std::string& s) {
  return MapCodeKeepingLiteralsApart(s, [](std::string_view code) {
    std::string out;
    out.reserve(code.size());
    bool cut = false;
    for (size_t i = 0; i < code.size();) {
      const size_t e = HintsEnd(code, i);
      if (e != kNone) {
        i = e;
        cut = true;
        continue;
      }
      if (cut && !out.empty() && Touching(out.back(), code[i])) out += ' ';
      cut = false;
      out += code[i++];
    }
    return out;
  });
}

// Every `word` that starts a word and whose call form `call` accepts (returning its end, or
// kNone) is replaced by `with`.
template <class Call>
std::string ReplaceCalls(std::string_view code, std::string_view word, std::string_view with, Call call) {
  std::string out;
  out.reserve(code.size());
  bool cut = false;
  for (size_t i = 0; i < code.size();) {
    const size_t e = WordStartAt(code, i, word) ? call(code, i + word.size()) : kNone;
    if (e != kNone) {
      out += with;
      i = e;
      cut = with.empty();
    } else {
      if (cut && !out.empty() && Touching(out.back(), code[i])) out += ' ';
      cut = false;
      out += code[i++];
    }
  }
  return out;
}

// The owner dbo does not exist on Oracle, and getDate() is SYSDATE there.
std::string OracleNames(const std::string& s) {
  return MapCodeKeepingLiteralsApart(s, [](std::string_view code) {
    std::string c = ReplaceCalls(code, "dbo.", "", [](std::string_view, size_t e) { return e; });
    return ReplaceCalls(c, "getdate", "SYSDATE", [](std::string_view t, size_t e) {
      e = SkipBlanks(t, e);
      if (e >= t.size() || t[e] != '(') return kNone;
      e = SkipBlanks(t, e + 1);
      return e < t.size() && t[e] == ')' ? e + 1 : kNone;
    });
  });
}

// LEN( as a function wherever it stands ("(Len(", ",len ("), never inside a longer name.
std::string LenAsLength(std::string_view code) {
  return ReplaceCalls(code, "LEN", "LENGTH(", [](std::string_view t, size_t e) {
    e = SkipBlanks(t, e);
    return e < t.size() && t[e] == '(' ? e + 1 : kNone;
  });
}

// LEN( as LENGTH( in code, and every [name] as the "name" Oracle reads: a name is never
// rewritten, whatever it holds.
std::string LenAndBrackets(const std::string& s) {
  std::string out;
  out.reserve(s.size() + 8);
  for (const auto& seg : std::vector<Segment>(Read(s).plain)) {
    const std::string_view part = std::string_view(s).substr(seg.begin, seg.end - seg.begin);
    if (seg.kind == Segment::Kind::Code) {
      out += LenAsLength(part);
    } else if (seg.kind == Segment::Kind::Name && part.front() == '[') {
      const bool closed = part.size() >= 2 && part.back() == ']';
      out += '"';
      for (size_t k = 1; k < part.size() - (closed ? 1 : 0); ++k) {
        if (part[k] == ']') ++k;  // "]]" is one bracket
        if (part[k] == '"') out += '"';
        out += part[k];
      }
      if (closed) out += '"';
    } else {
      out += part;
    }
  }
  return out;
}

std::string Pad2(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

bool ValidDate(int y, int m, int d) {
  if (y < 1 || m < 1 || m > 12 || d < 1) return false;
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int max = days[m - 1];
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) max = 29;
  return d <= max;
}

// The longest literal that can hold a date: ISO 8601 with a time and seven decimals of a second,
// the most SQL Server reads. A longer text is no date, whatever it starts with.
constexpr size_t kLongestDate = 27;

// A run of digits from i, of `min` to `max` of them and no more: its value, and i moved past it.
bool Digits(std::string_view s, size_t& i, size_t min, size_t max, int& value) {
  size_t e = i;
  while (e < s.size() && Digit(s[e])) ++e;
  if (e - i < min || e - i > max) return false;
  value = 0;
  for (size_t k = i; k < e; ++k) value = value * 10 + (s[k] - '0');
  i = e;
  return true;
}

bool CharAt(std::string_view s, size_t& i, std::string_view accepted) {
  if (i >= s.size() || accepted.find(s[i]) == kNone) return false;
  ++i;
  return true;
}

struct DateParts {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
  bool time = false;
};

// d/m/yyyy or d-m-yyyy, day first, with an optional " h:mm" or " h:mm:ss".
bool ReadDayFirst(std::string_view s, DateParts& p) {
  size_t i = 0;
  if (!Digits(s, i, 1, 2, p.d) || !CharAt(s, i, "/-") || !Digits(s, i, 1, 2, p.mo) || !CharAt(s, i, "/-") ||
      !Digits(s, i, 4, 4, p.y))
    return false;
  if (i == s.size()) return true;
  p.time = true;
  if (!CharAt(s, i, " ") || !Digits(s, i, 1, 2, p.h) || !CharAt(s, i, ":") || !Digits(s, i, 2, 2, p.mi)) return false;
  if (i < s.size() && (!CharAt(s, i, ":") || !Digits(s, i, 2, 2, p.sec))) return false;
  return i == s.size();
}

// yyyy-mm-dd, with an optional "Thh:mm", seconds and up to seven decimals ("T" or a blank).
bool ReadIso(std::string_view s, DateParts& p) {
  size_t i = 0;
  if (!Digits(s, i, 4, 4, p.y) || !CharAt(s, i, "-") || !Digits(s, i, 2, 2, p.mo) || !CharAt(s, i, "-") ||
      !Digits(s, i, 2, 2, p.d))
    return false;
  if (i == s.size()) return true;
  p.time = true;
  if (!CharAt(s, i, "T ") || !Digits(s, i, 2, 2, p.h) || !CharAt(s, i, ":") || !Digits(s, i, 2, 2, p.mi)) return false;
  if (i < s.size() && s[i] == ':' && (++i, !Digits(s, i, 2, 2, p.sec))) return false;
  int fraction = 0;
  if (i < s.size() && s[i] == '.' && (++i, !Digits(s, i, 1, 7, fraction))) return false;
  return i == s.size();
}

// A literal that holds a whole date, written as Oracle's TO_DATE; "" when it is no date.
// Accepted: d/m/yyyy and d-m-yyyy (day first, with an optional time) and ISO 8601.
std::string DateLiteral(std::string_view inner) {
  if (inner.size() > kLongestDate) return "";
  DateParts p;
  auto timeText = [&] { return Pad2(p.h) + ":" + Pad2(p.mi) + ":" + Pad2(p.sec); };
  auto timeOk = [&] { return p.h < 24 && p.mi < 60 && p.sec < 60; };
  if (ReadDayFirst(inner, p)) {
    if (!ValidDate(p.y, p.mo, p.d) || !timeOk()) return "";
    std::string date = Pad2(p.d) + "/" + Pad2(p.mo) + "/" + std::to_string(p.y);
    if (p.time) return "TO_DATE('" + date + " " + timeText() + "','DD/MM/YYYY HH24:MI:SS')";
    return "TO_DATE('" + date + "','DD/MM/YYYY')";
  }
  p = DateParts{};
  if (ReadIso(inner, p)) {
    if (!ValidDate(p.y, p.mo, p.d) || !timeOk()) return "";
    std::string date = std::to_string(p.y) + "-" + Pad2(p.mo) + "-" + Pad2(p.d);
    if (p.time) return "TO_DATE('" + date + " " + timeText() + "','YYYY-MM-DD HH24:MI:SS')";
    return "TO_DATE('" + date + "','YYYY-MM-DD')";
  }
  return "";
}

std::string RuleDates(const std::string& s) {
  std::string out;
  for (const auto& seg : LiteralSegments(s)) {
    std::string_view part = std::string_view(s).substr(seg.begin, seg.end - seg.begin);
    if (!seg.literal || part.size() < 2 || part.size() > kLongestDate + 2) {
      out += part;
      continue;
    }
    std::string inner = vb::ReplaceBytes(part.substr(1, part.size() - 2), "''", "'");
    size_t k = out.size();
    while (k > 0 && out[k - 1] == ' ') --k;
    bool wrapped = k >= 8 && WordAt(out, k - 8, "TO_DATE(");
    std::string d = wrapped ? "" : DateLiteral(inner);
    if (d.empty()) {
      out += part;
      continue;
    }
    if (seg.national) out.pop_back();  // the N belongs to the literal TO_DATE takes
    out += d;
  }
  return out;
}

// CHARINDEX(needle, haystack[, start]) -> InStr(haystack, needle[, start]).
std::string RuleCharindex(std::string s) {
  size_t from = 0;  // what lies before a replaced call stays as it was
  for (int guard = 0; guard < 256; ++guard) {
    std::string mask = Mask(s);
    size_t p = from, f = std::string::npos;
    while ((p = vb::ascii::Find(mask, "CHARINDEX", p)) != std::string::npos) {
      if ((p == 0 || !IsWordChar(mask[p - 1])) && (p + 9 >= mask.size() || !IsWordChar(mask[p + 9]))) {
        f = p;
        break;
      }
      ++p;
    }
    if (f == std::string::npos) break;
    from = f;
    size_t q = f + 9;
    while (q < mask.size() && mask[q] == ' ') ++q;
    if (q >= mask.size() || mask[q] != '(') {
      s = s.substr(0, f) + "InStr" + s.substr(f + 9);
      continue;
    }
    std::vector<std::string> args;
    int d = 0;
    size_t start = q + 1, e = q + 1;
    for (; e < mask.size(); ++e) {
      char c = mask[e];
      if (c == '(') ++d;
      else if (c == ')') {
        if (d == 0) break;
        --d;
      } else if (c == ',' && d == 0) {
        args.push_back(vb::Trim(s.substr(start, e - start)));
        start = e + 1;
      }
    }
    if (e >= mask.size()) {  // no closing parenthesis: rename only
      s = s.substr(0, f) + "InStr" + s.substr(f + 9);
      continue;
    }
    args.push_back(vb::Trim(s.substr(start, e - start)));
    std::string call;
    if (args.size() == 2 || args.size() == 3) {
      call = "InStr(" + args[1] + "," + args[0] + (args.size() == 3 ? "," + args[2] : "") + ")";
      s = s.substr(0, f) + call + s.substr(e + 1);
    } else {
      s = s.substr(0, f) + "InStr" + s.substr(f + 9);
    }
  }
  return s;
}

// A part of a column's name: a name or a double-quoted identifier; its end, or kNone.
size_t NamePartEnd(std::string_view s, size_t i) {
  if (i < s.size() && s[i] == '"') {
    const size_t close = s.find('"', i + 1);
    return close == kNone ? kNone : close + 1;
  }
  return NameEnd(s, i, "_", "$#");
}

// What follows an empty text compared first: blanks, "=", "<>" or "!=", blanks and a column
// (parts joined by points). Returns the end of the column (kNone when that is not what
// follows), with whether the operator is "=" and where the column starts.
size_t ComparedName(std::string_view s, bool& equals, size_t& name) {
  size_t i = SkipBlanks(s, 0);
  if (i < s.size() && s[i] == '=') {
    equals = true;
    ++i;
  } else if (WordAt(s, i, "<>") || WordAt(s, i, "!=")) {
    equals = false;
    i += 2;
  } else {
    return kNone;
  }
  name = SkipBlanks(s, i);
  size_t end = NamePartEnd(s, name);
  while (end != kNone && end < s.size() && s[end] == '.') {
    const size_t more = NamePartEnd(s, end + 1);
    if (more == kNone) break;
    end = more;
  }
  return end;
}

// After the first WHERE, a comparison with the empty text ('' or N'', on either side) tests for
// NULL: Oracle stores an empty text as NULL, so "= ''" would never hold and "<> ''" never either.
// "<=", ">=" and the like are left alone.
std::string RuleEmptyText(const std::string& s) {
  std::string mask = Mask(s);
  size_t w = vb::ascii::Find(mask, "WHERE ");
  if (w == std::string::npos) return s;
  std::string out;
  const auto segs = LiteralSegments(s);
  size_t skip = 0;  // characters of the next code segment already consumed
  for (size_t i = 0; i < segs.size(); ++i) {
    const auto& seg = segs[i];
    std::string part = s.substr(seg.begin + skip, seg.end - seg.begin - skip);
    skip = 0;
    if (!(seg.literal && part == "''" && seg.begin > w)) {
      out += part;
      continue;
    }
    const bool national = !out.empty() && (out.back() == 'N' || out.back() == 'n') &&
                          (out.size() == 1 || !IsWordChar(out[out.size() - 2]));
    size_t k = out.size() - (national ? 1 : 0);
    while (k > 0 && out[k - 1] == ' ') --k;
    if (k >= 2 && (out.compare(k - 2, 2, "<>") == 0 || out.compare(k - 2, 2, "!=") == 0)) {
      out.resize(k - 2);
      out += " IS NOT NULL ";
      continue;
    }
    if (k >= 1 && out[k - 1] == '=' && (k < 2 || (out[k - 2] != '<' && out[k - 2] != '>' && out[k - 2] != '!'))) {
      out.resize(k - 1);
      out += " IS NULL ";
      continue;
    }
    // The empty text first: '' = X becomes X IS NULL.
    if (i + 1 < segs.size() && !segs[i + 1].literal) {
      const std::string_view next = std::string_view(s).substr(segs[i + 1].begin, segs[i + 1].end - segs[i + 1].begin);
      bool equals = false;
      size_t name = 0;
      const size_t end = ComparedName(next, equals, name);
      // A "name" that a literal follows at once is the N of a national literal: no column.
      const bool literalFollows = end == next.size() && i + 2 < segs.size();
      if (end != kNone && !literalFollows) {
        if (national) out.pop_back();
        out.append(next.substr(name, end - name));
        out += equals ? " IS NULL " : " IS NOT NULL ";
        skip = end;
        continue;
      }
    }
    out += part;
  }
  return out;
}

// CONVERT(NVARCHAR, X, 103), once turned into TO_CHAR( X, 103), gets Oracle's format.
std::string RuleStyle103(std::string s) {
  std::string mask = Mask(s);
  std::vector<size_t> hits;
  size_t paren = std::string::npos;  // the last "(" before p
  for (size_t p = 0; p < mask.size(); ++p) {
    if (mask[p] == '(') paren = p;
    if (mask.compare(p, 3, "103") != 0) continue;
    bool digitBefore = p > 0 && Digit(mask[p - 1]);
    bool digitAfter = p + 3 < mask.size() && Digit(mask[p + 3]);
    if (!digitBefore && !digitAfter && paren != std::string::npos && paren >= 7 && WordAt(mask, paren - 7, "TO_CHAR("))
      hits.push_back(p);
    p += 2;
  }
  if (hits.empty()) return s;
  // One pass: replacing in place moved the rest of the text once per style. A literal right
  // before or after the style gets a blank between, as two literals never touch.
  std::string out;
  out.reserve(s.size() + hits.size() * 11);
  size_t from = 0;
  for (size_t h : hits) {
    out.append(s, from, h - from);
    if (h > 0 && s[h - 1] == '\'') out += ' ';
    out += "'DD/MM/YYYY'";
    if (h + 3 < mask.size() && mask[h + 3] == '\x01') out += ' ';
    from = h + 3;
  }
  out.append(s, from);
  return out;
}

std::string ReplaceWordCI(std::string_view s, std::string_view find, std::string_view with) {
  std::string out;
  size_t pos = 0;
  while (true) {
    size_t f = vb::ascii::Find(s, find, pos);
    while (f != std::string_view::npos) {
      bool before = f == 0 || !IsWordChar(s[f - 1]);
      bool after = f + find.size() >= s.size() || !IsWordChar(s[f + find.size()]);
      if (before && after) break;
      f = vb::ascii::Find(s, find, f + 1);
    }
    if (f == std::string_view::npos) break;
    out.append(s.substr(pos, f - pos));
    out.append(with);
    pos = f + find.size();
  }
  out.append(s.substr(pos));
  return out;
}

// Line comments out first: the script's lines are joined into one, where a line comment would
// run on over the statements after it.
std::string WithoutLineComments(const std::string& script) {
  std::string out;
  size_t from = 0;
  for (const auto& seg : Read(script).plain) {
    if (seg.kind != Segment::Kind::Comment || script.compare(seg.begin, 2, "--") != 0) continue;
    out.append(script, from, seg.begin - from);
    from = seg.end;
  }
  if (from == 0) return script;
  out.append(script, from);
  return out;
}

std::string NormaliseScript(const std::string& script) {
  return MapCodeKeepingLiteralsApart(WithoutLineComments(script), [](std::string_view code) {
    std::string c = vb::ascii::Replace(code, "SET NOCOUNT ON", "");
    c = vb::ascii::Replace(c, "SET NOCOUNT OFF", "");
    for (auto& ch : c)
      if (ch == '\r' || ch == '\n' || ch == '\t') ch = ' ';
    c = ReplaceWordCI(c, "GO", " ");
    for (const char* w : {"BEGIN TRANSACTION", "BEGIN TRANS", "BEGIN TRAN"})
      c = ReplaceWordCI(c, w, "SET TRANSACTION");
    for (const char* w : {"COMMIT TRANSACTION", "COMMIT TRANS", "COMMIT TRAN"}) c = ReplaceWordCI(c, w, "COMMIT");
    for (const char* w : {"ROLLBACK TRANSACTION", "ROLLBACK TRANS", "ROLLBACK TRAN"})
      c = ReplaceWordCI(c, w, "ROLLBACK");
    return c;
  });
}

bool IsConditional(std::string_view stmt) {
  std::string mask = Mask(stmt);
  return vb::ascii::Contains(mask, "SET NOCOUNT") || vb::ascii::Contains(mask, "IF NOT EXIST");
}

}  // namespace

std::string TranslateToOracle(const std::string& valor) {
  if (ContarPartes(valor) < 2) return vb::ascii::Equals(valor, "LEN") ? "LENGTH" : valor;
  // An apostrophe without a partner is the caller's error. A text that ends inside a literal,
  // comment or name otherwise reaches Oracle as it is, which refuses it: a rule would only
  // add text inside it.
  {
    const auto& plain = Read(valor).plain;
    if (!plain.empty() && !plain.back().closed) {
      if (std::count(valor.begin(), valor.end(), '\'') % 2 != 0) throw vb::VbError::of(5);
      return valor;
    }
  }
  std::string s = StripHints(valor);
  s = OracleNames(s);
  s = RuleUpdateFrom(s);
  s = RuleTop(s);
  s = LenAndBrackets(s);
  s = RuleDates(s);
  s = RuleCharindex(s);
  s = MapPlain(s, [](std::string_view code) {
    std::string c = vb::ascii::Replace(code, "CONVERT(NVARCHAR,", "TO_CHAR(");
    return vb::ascii::Replace(c, "CONVERT(INT,", "TO_NUMBER(");
  });
  s = RuleEmptyText(s);
  s = RuleStyle103(s);
  s = MapPlain(s, [](std::string_view code) {
    std::string c = vb::ascii::Replace(code, "SUBSTRING(", "SUBSTR(");
    return vb::ascii::Replace(c, "ISNULL(", "NVL(");
  });
  // A SELECT without a table reads Oracle's DUAL.
  std::string mask = Mask(s);
  auto depth = Depths(mask);
  if (vb::ascii::Equals(vb::Trim(s).substr(0, 7), "SELECT ") && FindWordDepth0(mask, depth, "FROM") == std::string::npos)
    s += " FROM DUAL";
  return s;
}

int RunOracleScript(std::string& script, long& affected, ScriptTarget& target,
                    const std::function<std::string(const std::string&)>& translate) {
  affected = 0;
  // The provider would refuse only the statement that holds it, after the ones before it ran.
  if (ado::HoldsNul(script)) throw vb::VbError(ado::adErrSyntax, ado::kSentenciaConNulo, "Oracle");
  std::string s = NormaliseScript(script);
  static const char* const keywords[] = {"INSERT ", "DELETE ", "UPDATE ", "CREATE ", "DROP ", "ALTER ",
                                         "SET TRANSACTION", "COMMIT", "ROLLBACK", "IF NOT EXIST",
                                         "IF EXIST", "GRANT "};
  std::string mask = Mask(s);
  std::vector<size_t> starts;
  for (const char* kw : keywords) {
    std::string_view k(kw);
    for (size_t p = 0; (p = vb::ascii::Find(mask, k, p)) != std::string::npos; ++p) {
      bool before = p == 0 || !IsWordChar(mask[p - 1]);
      bool guard = k.size() >= 5 && k.substr(k.size() - 5) == "EXIST";  // EXIST or EXISTS
      bool after = k.back() == ' ' || guard || p + k.size() >= mask.size() ||
                   !IsWordChar(mask[p + k.size()]);
      if (before && after) starts.push_back(p);
    }
  }
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  if (starts.empty()) {
    script = s;
    return 0;
  }
  bool skipNext = false;
  size_t current = 0;
  // A statement that fails leaves the script holding it and what follows (copied then only: a
  // copy per statement would cost the square of a long script's length).
  try {
    for (size_t i = 0; i < starts.size(); ++i) {
      size_t b = starts[i];
      current = b;
      size_t e = i + 1 < starts.size() ? starts[i + 1] : s.size();
      std::string stmt = vb::Trim(s.substr(b, e - b));
      std::string u = vb::ascii::Upper(stmt);
      if (u == "SET TRANSACTION") { skipNext = false; target.BeginTrans(); continue; }
      if (u == "COMMIT") { skipNext = false; target.CommitTrans(); continue; }
      if (u == "ROLLBACK") { skipNext = false; target.RollbackTrans(); continue; }
      bool notForm = u.rfind("IF NOT EXIST", 0) == 0;
      if (notForm || u.rfind("IF EXIST", 0) == 0) {
        // The guard decides whether the next statement runs.
        std::string m = Mask(stmt);
        size_t open = m.find('(');
        size_t close = std::string::npos;
        int d = 0;
        for (size_t k = open == std::string::npos ? m.size() : open; k < m.size(); ++k) {
          if (m[k] == '(') ++d;
          else if (m[k] == ')' && --d == 0) { close = k; break; }
        }
        if (open == std::string::npos || close == std::string::npos) {
          skipNext = false;
          continue;
        }
        bool exists = target.Exists(translate(vb::Trim(stmt.substr(open + 1, close - open - 1))));
        skipNext = notForm ? exists : !exists;
        continue;
      }
      if (skipNext) {
        skipNext = false;
        continue;
      }
      std::string x = translate(stmt);
      if (IsConditional(x) || vb::Trim(x).empty()) continue;
      long a = 0;
      target.Execute(x, a);
      affected += a;
    }
  } catch (...) {
    script = s.substr(current);
    throw;
  }
  script.clear();
  return static_cast<int>(starts.size());
}

}  // namespace db

std::string DB_Dll::ORACLE_Dicc(const std::string& Valor) const {
  if (!EsOracle()) return Valor;
  return db::TranslateToOracle(Valor);
}

std::string DB_Dll::DescartaSentenciaCondicional(std::string& Sentencia) {
  if (db::IsConditional(Sentencia)) Sentencia.clear();
  return Sentencia;
}
