// SQL Server text translated for Oracle, and Oracle scripts run statement by statement: pure
// functions of their arguments; nothing here touches a connection except through ScriptTarget.
#include <algorithm>
#include <cctype>
#include <regex>
#include <string>
#include <vector>

#include "db/DB_Dll.h"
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

// TOP n of the statement at depth 0 of `s`. Returns s unchanged when it cannot translate.
std::string TopAtDepth0(const std::string& s) {
  std::string mask = CodeMask(s);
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
      if (N == "100") return A + vb::Trim(r.substr(7));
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
    return s.substr(0, sel) + "SELECT * FROM (" + s.substr(sel, t - sel) + R + ") WHERE ROWNUM <= " + N;
  }
  std::string C = where == std::string::npos ? " WHERE ROWNUM <= " + N : " AND ROWNUM <= " + N;
  return A + " " + R + " " + C + " " + "" + " " + "";
}

// A scalar subquery SELECT TOP 1 c FROM ... ORDER BY c DESC is the largest c: written as MAX(c)
// the subquery keeps its correlation one level deep, where every Oracle version resolves it
// (the ROWNUM form would nest it inside an inline view, two levels below the outer row).
// Empty or all NULL, both give NULL. Only where the subquery stands for one value.
std::string TopOneAsMax(const std::string& before, const std::string& inner) {
  std::string mask = CodeMask(inner);
  static const std::regex form(
      R"(^\s*SELECT\s+TOP\s+1\s+([A-Za-z_][\w$#]*(?:\.[A-Za-z_][\w$#]*)?)\s+FROM\s+([\s\S]*?)\s+ORDER\s+BY\s+([A-Za-z_][\w$#]*(?:\.[A-Za-z_][\w$#]*)?)\s+DESC\s*$)",
      std::regex::icase);
  std::smatch m;
  if (!std::regex_match(mask, m, form)) return "";
  auto last = [](const std::string& c) { size_t d = c.rfind('.'); return d == std::string::npos ? c : c.substr(d + 1); };
  const std::string c = m[1].str(), o = m[3].str();
  bool same = vb::ascii::Equals(c, o) ||
              ((c.find('.') == std::string::npos || o.find('.') == std::string::npos) && vb::ascii::Equals(last(c), last(o)));
  if (!same) return "";
  std::string body = mask.substr(static_cast<size_t>(m.position(2)), static_cast<size_t>(m.length(2)));
  auto bdepth = Depths(body);
  for (const char* w : {"GROUP BY", "UNION", "INTERSECT", "EXCEPT", "MINUS"})
    if (FindWordDepth0(body, bdepth, w) != std::string::npos) return "";
  // A derived table would lose its column name; EXISTS would always hold.
  std::string b = vb::ascii::Upper(vb::ascii::TrimAllSpace(CodeMask(before)));
  for (const char* w : {"FROM", "JOIN", "EXISTS", "APPLY"}) {
    std::string_view k(w);
    if (b.size() >= k.size() && b.compare(b.size() - k.size(), k.size(), k) == 0 &&
        (b.size() == k.size() || !IsWordChar(b[b.size() - k.size() - 1])))
      return "";
  }
  return "SELECT MAX(" + inner.substr(static_cast<size_t>(m.position(1)), static_cast<size_t>(m.length(1))) + ") FROM " +
         inner.substr(static_cast<size_t>(m.position(2)), static_cast<size_t>(m.length(2)));
}

// UPDATE t SET ... FROM t WHERE ...: a FROM that names the updated table alone adds nothing,
// and Oracle refuses it. Any other FROM (a join, an alias) is left as it is.
std::string RuleUpdateFrom(const std::string& s) {
  std::string mask = CodeMask(s);
  static const std::regex head(R"(^\s*UPDATE\s+([A-Za-z_#@][\w$#@]*(?:\.[A-Za-z_#@][\w$#@]*)?)\s+SET\s)",
                               std::regex::icase);
  std::smatch m;
  if (!std::regex_search(mask, m, head)) return s;
  auto depth = Depths(mask);
  size_t from = FindWordDepth0(mask, depth, "FROM", static_cast<size_t>(m.length(0)));
  if (from == std::string::npos) return s;
  auto blank = [&](size_t i) { return i < mask.size() && std::isspace(static_cast<unsigned char>(mask[i])); };
  size_t p = from + 4;
  while (blank(p)) ++p;
  size_t q = p;
  while (q < mask.size() && (IsWordChar(mask[q]) || mask[q] == '.' || mask[q] == '$' || mask[q] == '#' || mask[q] == '@')) ++q;
  if (q == p || !vb::ascii::Equals(mask.substr(p, q - p), m[1].str())) return s;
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
    std::string mask = CodeMask(s);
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

std::string StripHints(const std::string& s) {
  static const std::regex hint(
      R"(with\s*\(\s*(nolock|updlock|holdlock|rowlock|readpast|readuncommitted|tablock|tablockx|xlock|paglock|nowait)(\s*,\s*(nolock|updlock|holdlock|rowlock|readpast|readuncommitted|tablock|tablockx|xlock|paglock|nowait))*\s*\))",
      std::regex::icase);
  return MapCode(s, [](std::string_view code) { return std::regex_replace(std::string(code), hint, ""); });
}

// The owner dbo does not exist on Oracle, and getDate() is SYSDATE there.
std::string OracleNames(const std::string& s) {
  static const std::regex owner(R"(\bdbo\.)", std::regex::icase);
  static const std::regex now(R"(\bgetdate\s*\(\s*\))", std::regex::icase);
  return MapCode(s, [](std::string_view code) {
    std::string c = std::regex_replace(std::string(code), owner, "");
    return std::regex_replace(c, now, "SYSDATE");
  });
}

std::string Pad2(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

bool ValidDate(int y, int m, int d) {
  if (y < 1 || m < 1 || m > 12 || d < 1) return false;
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int max = days[m - 1];
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) max = 29;
  return d <= max;
}

// A literal that holds a whole date, written as Oracle's TO_DATE; "" when it is no date.
// Accepted: d/m/yyyy and d-m-yyyy (day first, with an optional time) and ISO 8601.
std::string DateLiteral(const std::string& inner) {
  static const std::regex dmy(R"((\d{1,2})[/-](\d{1,2})[/-](\d{4})(?: (\d{1,2}):(\d{2})(?::(\d{2}))?)?)");
  static const std::regex iso(R"((\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2}))?(?:\.\d+)?)?)");
  std::smatch m;
  auto num = [&](int i) { return m[i].matched ? std::stoi(m[i].str()) : 0; };
  auto timeText = [&]() {
    return Pad2(num(4)) + ":" + Pad2(num(5)) + ":" + Pad2(num(6));
  };
  auto timeOk = [&]() { return num(4) < 24 && num(5) < 60 && num(6) < 60; };
  if (std::regex_match(inner, m, dmy)) {
    int d = num(1), mo = num(2), y = num(3);
    if (!ValidDate(y, mo, d) || !timeOk()) return "";
    std::string date = Pad2(d) + "/" + Pad2(mo) + "/" + std::to_string(y);
    if (m[4].matched)
      return "TO_DATE('" + date + " " + timeText() + "','DD/MM/YYYY HH24:MI:SS')";
    return "TO_DATE('" + date + "','DD/MM/YYYY')";
  }
  if (std::regex_match(inner, m, iso)) {
    int y = num(1), mo = num(2), d = num(3);
    if (!ValidDate(y, mo, d) || !timeOk()) return "";
    std::string date = std::to_string(y) + "-" + Pad2(mo) + "-" + Pad2(d);
    if (m[4].matched)
      return "TO_DATE('" + date + " " + timeText() + "','YYYY-MM-DD HH24:MI:SS')";
    return "TO_DATE('" + date + "','YYYY-MM-DD')";
  }
  return "";
}

std::string RuleDates(const std::string& s) {
  std::string out;
  for (const auto& seg : Segments(s)) {
    std::string part = s.substr(seg.begin, seg.end - seg.begin);
    if (!seg.literal || part.size() < 2) {
      out += part;
      continue;
    }
    std::string inner = vb::ReplaceBytes(part.substr(1, part.size() - 2), "''", "'");
    std::string before = out;
    while (!before.empty() && before.back() == ' ') before.pop_back();
    bool wrapped = before.size() >= 8 && vb::ascii::Equals(before.substr(before.size() - 8), "TO_DATE(");
    std::string d = wrapped ? "" : DateLiteral(inner);
    out += d.empty() ? part : d;
  }
  return out;
}

// CHARINDEX(needle, haystack[, start]) -> InStr(haystack, needle[, start]).
std::string RuleCharindex(std::string s) {
  for (int guard = 0; guard < 256; ++guard) {
    std::string mask = CodeMask(s);
    size_t p = 0, f = std::string::npos;
    while ((p = vb::ascii::Find(mask, "CHARINDEX", p)) != std::string::npos) {
      if ((p == 0 || !IsWordChar(mask[p - 1])) && (p + 9 >= mask.size() || !IsWordChar(mask[p + 9]))) {
        f = p;
        break;
      }
      ++p;
    }
    if (f == std::string::npos) break;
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

// After the first WHERE, a comparison with the empty text ('' or N'', on either side) tests for
// NULL: Oracle stores an empty text as NULL, so "= ''" would never hold and "<> ''" never either.
// "<=", ">=" and the like are left alone.
std::string RuleEmptyText(const std::string& s) {
  std::string mask = CodeMask(s);
  size_t w = vb::ascii::Find(mask, "WHERE ");
  if (w == std::string::npos) return s;
  static const std::regex after(R"(^(\s*)(=|<>|!=)\s*((?:[A-Za-z_][\w$#]*|"[^"]*")(?:\.(?:[A-Za-z_][\w$#]*|"[^"]*"))*))");
  std::string out;
  const auto segs = Segments(s);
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
    std::smatch m;
    if (i + 1 < segs.size() && !segs[i + 1].literal) {
      const std::string next = s.substr(segs[i + 1].begin, segs[i + 1].end - segs[i + 1].begin);
      if (std::regex_search(next, m, after)) {
        if (national) out.pop_back();
        out += m[3].str() + (m[2].str() == "=" ? " IS NULL " : " IS NOT NULL ");
        skip = static_cast<size_t>(m.length(0));
        continue;
      }
    }
    out += part;
  }
  return out;
}

// CONVERT(NVARCHAR, X, 103), once turned into TO_CHAR( X, 103), gets Oracle's format.
std::string RuleStyle103(std::string s) {
  std::string mask = CodeMask(s);
  std::vector<size_t> hits;
  for (size_t p = 0; (p = mask.find("103", p)) != std::string::npos; p += 3) {
    bool digitBefore = p > 0 && std::isdigit(static_cast<unsigned char>(mask[p - 1]));
    bool digitAfter = p + 3 < mask.size() && std::isdigit(static_cast<unsigned char>(mask[p + 3]));
    if (digitBefore || digitAfter) continue;
    size_t paren = mask.rfind('(', p);
    if (paren == std::string::npos || paren < 7) continue;
    if (vb::ascii::Equals(mask.substr(paren - 7, 8), "TO_CHAR(")) hits.push_back(p);
  }
  for (auto it = hits.rbegin(); it != hits.rend(); ++it) s.replace(*it, 3, "'DD/MM/YYYY'");
  return s;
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

std::string NormaliseScript(const std::string& script) {
  return MapCode(script, [](std::string_view code) {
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
  std::string mask = CodeMask(stmt);
  return vb::ascii::Contains(mask, "SET NOCOUNT") || vb::ascii::Contains(mask, "IF NOT EXIST");
}

}  // namespace

std::string TranslateToOracle(const std::string& valor) {
  if (ContarPartes(valor) < 2) return vb::ascii::Equals(valor, "LEN") ? "LENGTH" : valor;
  bool unterminated = false;
  Segments(valor, &unterminated);
  if (unterminated) throw vb::VbError::of(5);
  std::string s = StripHints(valor);
  s = OracleNames(s);
  s = RuleUpdateFrom(s);
  s = RuleTop(s);
  s = MapCode(s, [](std::string_view code) {
    std::string c(code);
    // LEN( as a function wherever it stands ("(Len(", ",len ("), never inside a longer name.
    static const std::regex len(R"(\bLEN\s*\()", std::regex::icase);
    c = std::regex_replace(c, len, "LENGTH(");
    c = vb::ReplaceBytes(c, "[", "\"");
    c = vb::ReplaceBytes(c, "]", "\"");
    return c;
  });
  s = RuleDates(s);
  s = RuleCharindex(s);
  s = MapCode(s, [](std::string_view code) {
    std::string c = vb::ascii::Replace(code, "CONVERT(NVARCHAR,", "TO_CHAR(");
    return vb::ascii::Replace(c, "CONVERT(INT,", "TO_NUMBER(");
  });
  s = RuleEmptyText(s);
  s = RuleStyle103(s);
  s = MapCode(s, [](std::string_view code) {
    std::string c = vb::ascii::Replace(code, "SUBSTRING(", "SUBSTR(");
    return vb::ascii::Replace(c, "ISNULL(", "NVL(");
  });
  // A SELECT without a table reads Oracle's DUAL.
  std::string mask = CodeMask(s);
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
  std::string mask = CodeMask(s);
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
  for (size_t i = 0; i < starts.size(); ++i) {
    size_t b = starts[i];
    size_t e = i + 1 < starts.size() ? starts[i + 1] : s.size();
    std::string stmt = vb::Trim(s.substr(b, e - b));
    script = s.substr(b);
    std::string u = vb::ascii::Upper(stmt);
    if (u == "SET TRANSACTION") { skipNext = false; target.BeginTrans(); continue; }
    if (u == "COMMIT") { skipNext = false; target.CommitTrans(); continue; }
    if (u == "ROLLBACK") { skipNext = false; target.RollbackTrans(); continue; }
    bool notForm = u.rfind("IF NOT EXIST", 0) == 0;
    if (notForm || u.rfind("IF EXIST", 0) == 0) {
      // The guard decides whether the next statement runs.
      std::string m = CodeMask(stmt);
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
