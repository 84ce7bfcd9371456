// SQL Server text to SQLite statements. The text is cut into tokens first, so nothing
// inside '...' literals, "..." or [...] names and comments is ever rewritten; the batch is
// split into statements on statement keywords at the top level (and at ; and GO lines),
// and each statement is rewritten token by token.
//
// Rewritten: table hints (WITH (NOLOCK), T (NOLOCK)); TOP n / TOP (n) to LIMIT at the end
// of the same query (TOP 100 PERCENT dropped); dbo. owners; DELETE T to DELETE FROM T;
// UPDATE ... FROM with the updated table in its FROM; ISNULL to IFNULL; CONVERT and CAST to
// dates; LEFT/RIGHT (join words to SQLite) to functions of other names; DATEADD/DATEDIFF/
// DATEPART date parts quoted; @@IDENTITY, SCOPE_IDENTITY(), @@ROWCOUNT; '+' between texts
// to '||'; !< and !>; N'..' literals; BEGIN/COMMIT/ROLLBACK/SAVE TRAN; session SET options
// and PRINT dropped; IF [ELSE] guards and BEGIN ... END blocks; CREATE TABLE/INDEX and
// ALTER TABLE ADD column definitions (collation, IDENTITY, storage clauses); ALTER VIEW;
// TRUNCATE TABLE; SELECT ... INTO; #temporary tables. Text literals and bound parameters
// compared with an expression get the SQL Server-like collation. Anything else goes to SQLite
// as written, which reports it.
#include "outside/data/SqliteDialect.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "outside/data/SqlTokens.h"
#include "outside/runtime/Strings.h"

namespace ado::sqlite {
namespace {

enum class Tk { Space, Comment, Word, Number, String, QIdent, Bracket, Punct };

struct Token {
  Tk kind;
  std::string text;
};

using Tokens = std::vector<Token>;
constexpr std::size_t npos = static_cast<std::size_t>(-1);

// ---------------------------------------------------------------- tokens

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The program's one reading of T-SQL text, kept as token texts this translation rewrites.
Tokens Tokenize(std::string_view s) {
  using ado::sql::TokenKind;
  Tokens out;
  ado::sql::ScanTokens(s, [&](const ado::sql::Token& t) {
    const std::string_view text = ado::sql::TextOf(s, t);
    switch (t.kind) {
      case TokenKind::Blank: out.push_back({Tk::Space, std::string(text)}); break;
      case TokenKind::LineComment:
      case TokenKind::BlockComment: out.push_back({Tk::Comment, std::string(text)}); break;
      case TokenKind::Word: out.push_back({Tk::Word, std::string(text)}); break;
      case TokenKind::Number: out.push_back({Tk::Number, std::string(text)}); break;
      // N'...' is a Unicode literal on SQL Server; SQLite text is Unicode already.
      case TokenKind::Literal: out.push_back({Tk::String, std::string(t.national ? text.substr(1) : text)}); break;
      case TokenKind::QuotedName: out.push_back({Tk::QIdent, std::string(text)}); break;
      case TokenKind::BracketName: out.push_back({Tk::Bracket, std::string(text)}); break;
      default: out.push_back({Tk::Punct, std::string(text)}); break;
    }
  });
  return out;
}

bool IsSig(const Token& t) { return t.kind != Tk::Space && t.kind != Tk::Comment; }
// Letter case ignored; upper is given in capitals.
bool SameWord(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t k = 0; k < text.size(); ++k) {
    char c = text[k];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c != upper[k]) return false;
  }
  return true;
}

bool IsWord(const Token& t, std::string_view upper) { return t.kind == Tk::Word && SameWord(t.text, upper); }
bool IsPunct(const Token& t, std::string_view p) {
  return t.kind == Tk::Punct && t.text.size() == p.size() && t.text[0] == p[0] && (p.size() == 1 || t.text[1] == p[1]);
}

std::string Render(const Tokens& v, std::size_t b = 0, std::size_t e = npos) {
  std::string r;
  e = std::min(e, v.size());
  for (std::size_t k = b; k < e; ++k) r += v[k].text;
  return r;
}

Token Space() { return {Tk::Space, " "}; }

std::size_t NextSig(const Tokens& v, std::size_t i) {
  for (std::size_t k = (i == npos ? 0 : i + 1); k < v.size(); ++k) {
    if (IsSig(v[k])) return k;
  }
  return npos;
}

std::size_t PrevSig(const Tokens& v, std::size_t i) {
  for (std::size_t k = std::min(i, v.size()); k-- > 0;) {
    if (IsSig(v[k])) return k;
  }
  return npos;
}

std::size_t FirstSig(const Tokens& v) { return NextSig(v, npos); }

// Index of the parenthesis matching v[i] == "(", or npos.
std::size_t MatchForward(const Tokens& v, std::size_t i) {
  int depth = 0;
  for (std::size_t k = i; k < v.size(); ++k) {
    if (IsPunct(v[k], "(")) ++depth;
    else if (IsPunct(v[k], ")") && --depth == 0) return k;
  }
  return npos;
}

std::size_t MatchBackward(const Tokens& v, std::size_t j) {
  int depth = 0;
  for (std::size_t k = j + 1; k-- > 0;) {
    if (IsPunct(v[k], ")")) ++depth;
    else if (IsPunct(v[k], "(") && --depth == 0) return k;
  }
  return npos;
}

// Index of the END closing the CASE at v[i], or npos.
std::size_t MatchCaseForward(const Tokens& v, std::size_t i) {
  int depth = 0;
  for (std::size_t k = i; k < v.size(); ++k) {
    if (IsWord(v[k], "CASE")) ++depth;
    else if (IsWord(v[k], "END") && --depth == 0) return k;
  }
  return npos;
}

std::size_t MatchCaseBackward(const Tokens& v, std::size_t j) {
  int depth = 0;
  for (std::size_t k = j + 1; k-- > 0;) {
    if (IsWord(v[k], "END")) ++depth;
    else if (IsWord(v[k], "CASE") && --depth == 0) return k;
  }
  return npos;
}

Tokens Slice(const Tokens& v, std::size_t b, std::size_t e) {
  e = std::min(e, v.size());
  if (b >= e) return {};
  return Tokens(v.begin() + static_cast<std::ptrdiff_t>(b), v.begin() + static_cast<std::ptrdiff_t>(e));
}

void Append(Tokens& out, const Tokens& more) { out.insert(out.end(), more.begin(), more.end()); }
void Append(Tokens& out, std::string_view text) { Append(out, Tokenize(text)); }

// Replaces v[b, e) by the given tokens.
void Splice(Tokens& v, std::size_t b, std::size_t e, const Tokens& with) {
  v.erase(v.begin() + static_cast<std::ptrdiff_t>(b), v.begin() + static_cast<std::ptrdiff_t>(e));
  v.insert(v.begin() + static_cast<std::ptrdiff_t>(b), with.begin(), with.end());
}

// Name without its brackets or quotes, upper-cased.
std::string BareName(const Token& t) {
  if ((t.kind == Tk::Bracket || t.kind == Tk::QIdent) && t.text.size() >= 2) {
    return vb::ascii::Upper(t.text.substr(1, t.text.size() - 2));
  }
  return vb::ascii::Upper(t.text);
}

bool IsNameToken(const Token& t) { return t.kind == Tk::Word || t.kind == Tk::Bracket || t.kind == Tk::QIdent; }

// Ranges of the arguments of a call whose "(" is at open and ")" at close.
std::vector<std::pair<std::size_t, std::size_t>> SplitArgs(const Tokens& v, std::size_t open, std::size_t close) {
  std::vector<std::pair<std::size_t, std::size_t>> args;
  int depth = 0;
  std::size_t start = open + 1;
  for (std::size_t k = open + 1; k < close; ++k) {
    if (IsPunct(v[k], "(")) ++depth;
    else if (IsPunct(v[k], ")")) --depth;
    else if (depth == 0 && IsPunct(v[k], ",")) {
      args.emplace_back(start, k);
      start = k + 1;
    }
  }
  args.emplace_back(start, close);
  return args;
}

// Splits v[b, e) at commas outside parentheses.
std::vector<Tokens> SplitTopCommas(const Tokens& v, std::size_t b, std::size_t e) {
  std::vector<Tokens> parts(1);
  int depth = 0;
  for (std::size_t k = b; k < e; ++k) {
    if (IsPunct(v[k], "(")) ++depth;
    else if (IsPunct(v[k], ")")) --depth;
    if (depth == 0 && IsPunct(v[k], ",")) {
      parts.emplace_back();
      continue;
    }
    parts.back().push_back(v[k]);
  }
  return parts;
}

bool HasSig(const Tokens& v) { return FirstSig(v) != npos; }

const std::set<std::string>& Keywords() {
  static const std::set<std::string> k = {
      "SELECT", "FROM", "WHERE", "AND", "OR", "NOT", "IN", "EXISTS", "ON", "AS", "VALUES", "INTO",
      "JOIN", "INNER", "LEFT", "RIGHT", "OUTER", "CROSS", "FULL", "BY", "ORDER", "GROUP", "HAVING",
      "WHEN", "THEN", "ELSE", "CASE", "END", "SET", "IS", "NULL", "LIKE", "BETWEEN", "UNION", "ALL",
      "ANY", "SOME", "DISTINCT", "TOP", "IF", "RETURN", "INSERT", "UPDATE", "DELETE", "WITH",
      "ESCAPE", "COLLATE", "ASC", "DESC", "LIMIT", "EXCEPT", "INTERSECT", "OVER", "USING"};
  return k;
}

bool IsKeyword(const Token& t) { return t.kind == Tk::Word && Keywords().count(vb::ascii::Upper(t.text)) > 0; }

// ------------------------------------------------------- operand spans

// Start index of the operand whose last significant token is at j.
std::size_t OperandBack(const Tokens& v, std::size_t j) {
  std::size_t s = j;
  if (IsPunct(v[j], ")")) {
    s = MatchBackward(v, j);
    if (s == npos) return j;
    const std::size_t f = PrevSig(v, s);
    if (f != npos && IsNameToken(v[f]) && !IsKeyword(v[f])) s = f;  // a call
  } else if (IsWord(v[j], "END")) {
    const std::size_t c = MatchCaseBackward(v, j);
    return c == npos ? j : c;
  }
  // Qualified names: a.b.c
  while (true) {
    const std::size_t dot = PrevSig(v, s);
    if (dot == npos || !IsPunct(v[dot], ".")) break;
    const std::size_t name = PrevSig(v, dot);
    if (name == npos || !IsNameToken(v[name])) break;
    s = name;
  }
  return s;
}

// End index (exclusive) of the operand whose first significant token is at i.
std::size_t OperandForward(const Tokens& v, std::size_t i) {
  if (i == npos || i >= v.size()) return i;
  if (IsPunct(v[i], "(")) {
    const std::size_t m = MatchForward(v, i);
    return m == npos ? v.size() : m + 1;
  }
  if (IsWord(v[i], "CASE")) {
    const std::size_t m = MatchCaseForward(v, i);
    return m == npos ? v.size() : m + 1;
  }
  if (IsPunct(v[i], "-") || IsPunct(v[i], "+")) {
    const std::size_t n = NextSig(v, i);
    return n == npos ? i + 1 : OperandForward(v, n);
  }
  std::size_t e = i + 1;
  if (IsNameToken(v[i])) {
    std::size_t k = i;
    while (true) {
      const std::size_t dot = NextSig(v, k);
      if (dot == npos || !IsPunct(v[dot], ".")) break;
      const std::size_t name = NextSig(v, dot);
      if (name == npos || !(IsNameToken(v[name]) || IsPunct(v[name], "*"))) break;
      k = name;
    }
    e = k + 1;
    const std::size_t open = NextSig(v, k);
    if (!IsKeyword(v[i]) && open != npos && IsPunct(v[open], "(")) {
      const std::size_t m = MatchForward(v, open);
      e = m == npos ? v.size() : m + 1;
    }
  }
  return e;
}

// A plain column reference (a name, maybe qualified), as opposed to an expression.
bool IsBareColumn(const Tokens& v, std::size_t b, std::size_t e) {
  bool any = false;
  for (std::size_t k = b; k < e; ++k) {
    if (!IsSig(v[k])) continue;
    if (IsPunct(v[k], ".")) continue;
    if (!IsNameToken(v[k]) || IsKeyword(v[k])) return false;
    if (v[k].kind == Tk::Word && v[k].text[0] == '@') return false;
    any = true;
  }
  return any;
}

bool IsTextType(const std::string& upperType) {
  static const std::set<std::string> k = {"CHAR", "VARCHAR", "NCHAR", "NVARCHAR", "TEXT", "NTEXT",
                                          "SYSNAME", "CHARACTER"};
  return k.count(upperType) > 0;
}

// Does the operand v[b, e) yield text?
bool IsStringy(const Tokens& v, std::size_t b, std::size_t e) {
  const std::size_t f = NextSig(v, b == 0 ? npos : b - 1);
  if (f == npos || f >= e) return false;
  const Token& t = v[f];
  if (t.kind == Tk::String) return true;
  if (IsPunct(t, "(") || IsWord(t, "CASE")) {
    // A group: text at its own level, or a concatenation already found there.
    const std::size_t m = IsPunct(t, "(") ? MatchForward(v, f) : MatchCaseForward(v, f);
    if (m != npos) e = std::min(e, m + 1);
    int depth = 0;
    for (std::size_t k = f; k < e; ++k) {
      if (IsPunct(v[k], "(")) ++depth;
      else if (IsPunct(v[k], ")")) --depth;
      else if (depth <= 1 && (v[k].kind == Tk::String || IsPunct(v[k], "||"))) {
        if (IsWord(t, "CASE")) {
          const std::size_t p = PrevSig(v, k);
          if (p != npos && (IsWord(v[p], "THEN") || IsWord(v[p], "ELSE"))) return true;
          continue;
        }
        return true;
      }
    }
    return false;
  }
  if (t.kind == Tk::Word) {
    static const std::set<std::string> kText = {
        "LTRIM", "RTRIM", "TRIM", "UPPER", "LOWER", "LEFT", "RIGHT", "SUBSTRING", "SUBSTR",
        "REPLACE", "REPLICATE", "SPACE", "STR", "CHAR", "NCHAR", "CONCAT", "QUOTENAME", "STUFF",
        "REVERSE", "STRFTIME", "PRINTF", "FORMAT"};
    static const std::set<std::string> kPassThrough = {"ISNULL", "IFNULL", "COALESCE", "NULLIF"};
    const std::string u = vb::ascii::Upper(t.text);
    const std::size_t open = NextSig(v, f);
    if (open == npos || open >= e || !IsPunct(v[open], "(")) return false;
    if (kText.count(u)) return true;
    const std::size_t close = MatchForward(v, open);
    if (close == npos) return false;
    if (kPassThrough.count(u)) {
      for (auto [ab, ae] : SplitArgs(v, open, close)) {
        const std::size_t s = NextSig(v, ab - 1);
        if (s != npos && s < ae && IsStringy(v, s, OperandForward(v, s))) return true;
      }
      return false;
    }
    if (u == "CAST") {
      for (std::size_t k = open; k < close; ++k) {
        if (IsWord(v[k], "AS")) {
          const std::size_t ty = NextSig(v, k);
          return ty != npos && IsTextType(BareName(v[ty]));
        }
      }
    }
  }
  return false;
}

// ------------------------------------------------------- batch-level cleanup

const std::set<std::string>& HintWords() {
  static const std::set<std::string> k = {
      "NOLOCK", "READUNCOMMITTED", "UPDLOCK", "ROWLOCK", "HOLDLOCK", "PAGLOCK", "TABLOCK",
      "TABLOCKX", "XLOCK", "NOWAIT", "READPAST", "READCOMMITTED", "READCOMMITTEDLOCK",
      "REPEATABLEREAD", "SERIALIZABLE", "NOEXPAND", "FORCESEEK", "FORCESCAN", "SNAPSHOT",
      "KEEPIDENTITY", "KEEPDEFAULTS", "IGNORE_CONSTRAINTS", "IGNORE_TRIGGERS", "FASTFIRSTROW"};
  return k;
}

// True when v(open, close) holds table hints only: NOLOCK, INDEX(ix), INDEX = ix, commas.
bool IsHintList(const Tokens& v, std::size_t open, std::size_t close) {
  bool any = false;
  for (std::size_t k = open + 1; k < close; ++k) {
    const Token& t = v[k];
    if (!IsSig(t) || IsPunct(t, ",")) continue;
    if (t.kind == Tk::Word && HintWords().count(vb::ascii::Upper(t.text))) {
      any = true;
      continue;
    }
    if (IsWord(t, "INDEX")) {
      const std::size_t n = NextSig(v, k);
      if (n != npos && IsPunct(v[n], "(")) {
        const std::size_t m = MatchForward(v, n);
        if (m == npos || m > close) return false;
        k = m;
      } else if (n != npos && IsPunct(v[n], "=")) {
        k = NextSig(v, n);
        if (k == npos || k >= close) return false;
      } else {
        return false;
      }
      any = true;
      continue;
    }
    return false;
  }
  return any;
}

// Drops "dbo." owners and table hints: WITH (NOLOCK), with(nolock), T (NOLOCK).
void CleanBatch(Tokens& v) {
  for (std::size_t k = 0; k < v.size(); ++k) {
    const Token& t = v[k];
    if ((t.kind == Tk::Word || t.kind == Tk::Bracket) && BareName(t) == "DBO" && k + 1 < v.size() &&
        IsPunct(v[k + 1], ".") && !(k > 0 && IsPunct(v[k - 1], "."))) {
      v.erase(v.begin() + static_cast<std::ptrdiff_t>(k), v.begin() + static_cast<std::ptrdiff_t>(k + 2));
      --k;
      continue;
    }
    if (IsWord(t, "WITH")) {
      const std::size_t open = NextSig(v, k);
      if (open != npos && IsPunct(v[open], "(")) {
        const std::size_t close = MatchForward(v, open);
        if (close != npos && IsHintList(v, open, close)) {
          Splice(v, k, close + 1, {Space()});
          continue;
        }
      }
    }
    if (IsPunct(t, "(") && k > 0 && v[k - 1].kind == Tk::Space) {
      const std::size_t prev = PrevSig(v, k);
      if (prev != npos && IsNameToken(v[prev]) && !IsKeyword(v[prev])) {
        const std::size_t close = MatchForward(v, k);
        if (close != npos && IsHintList(v, k, close)) {
          bool onlyNolock = true;  // the old form carries single hint words only
          for (std::size_t q = k + 1; q < close; ++q) {
            if (IsWord(v[q], "INDEX")) onlyNolock = false;
          }
          if (onlyNolock) {
            Splice(v, k, close + 1, {Space()});
            continue;
          }
        }
      }
    }
  }
}

// ------------------------------------------------------- statement splitting

bool IsStartKeyword(const std::string& u) {
  static const std::set<std::string> k = {
      "SELECT", "INSERT", "UPDATE", "DELETE", "CREATE", "DROP", "ALTER", "BEGIN", "COMMIT",
      "ROLLBACK", "SAVE", "IF", "SET", "DECLARE", "EXEC", "EXECUTE", "GRANT", "REVOKE",
      "TRUNCATE", "PRINT", "USE", "MERGE", "WHILE", "RETURN"};
  return k.count(u) > 0;
}

bool FollowedByTran(const Tokens& v, std::size_t i) {
  const std::size_t n = NextSig(v, i);
  if (n == npos) return false;
  const std::string u = vb::ascii::Upper(v[n].text);
  return v[n].kind == Tk::Word && (u == "TRAN" || u == "TRANSACTION" || u == "DISTRIBUTED");
}

bool LineBreakBefore(const Tokens& v, std::size_t i) {
  if (i == 0) return true;
  const Token& p = v[i - 1];
  return p.kind == Tk::Space && p.text.find_first_of("\r\n") != std::string::npos;
}

// "GO" alone on its line (optionally with a count). Returns the index after it, or npos.
std::size_t GoLineEnd(const Tokens& v, std::size_t i) {
  if (!IsWord(v[i], "GO") || !LineBreakBefore(v, i)) return npos;
  std::size_t k = i + 1;
  if (k < v.size() && v[k].kind == Tk::Space && v[k].text.find_first_of("\r\n") == std::string::npos) ++k;
  if (k < v.size() && v[k].kind == Tk::Number) ++k;
  if (k == v.size()) return k;
  if (v[k].kind == Tk::Comment) return k;
  if (v[k].kind == Tk::Space && v[k].text.find_first_of("\r\n") != std::string::npos) return k;
  return npos;
}

struct SplitState {
  std::string head, eff;
  bool seenSet = false, seenBody = false;
  int ifPhase = 0;  // 1: reading the condition, 2: reading the guarded statement
};

bool Continues(const SplitState& st, const std::string& u, const Tokens& cur) {
  const std::size_t p = PrevSig(cur, cur.size());
  if (p != npos) {
    if (IsPunct(cur[p], ",")) return true;
    static const std::set<std::string> kJoiners = {
        "ON", "FOR", "OF", "AFTER", "INSTEAD", "UNION", "ALL", "EXCEPT", "INTERSECT", "AS", "NOT",
        "EXISTS", "THEN", "ELSE", "TABLE", "VIEW", "INDEX", "PROCEDURE", "PROC", "FUNCTION",
        "TRIGGER"};
    if (cur[p].kind == Tk::Word && kJoiners.count(vb::ascii::Upper(cur[p].text))) return true;
  }
  // WITH cte AS (...) followed by the statement that reads it.
  if (st.eff == "WITH" && (u == "SELECT" || u == "INSERT" || u == "UPDATE" || u == "DELETE")) return true;
  if (u == "SELECT" || u == "EXEC" || u == "EXECUTE") return st.eff == "INSERT" && !st.seenBody;
  if (u == "SET") return (st.eff == "UPDATE" && !st.seenSet) || st.eff == "ALTER";
  if (u == "DROP") return st.eff == "ALTER";
  return false;
}

std::vector<Tokens> Split(const Tokens& v) {
  std::vector<Tokens> out;
  Tokens cur;
  SplitState st;
  int depth = 0, caseDepth = 0, ifBlock = 0, bareBlock = 0;
  auto flush = [&] {
    if (HasSig(cur)) out.push_back(cur);
    cur.clear();
    st = SplitState{};
    caseDepth = 0;
    depth = 0;
  };
  for (std::size_t i = 0; i < v.size(); ++i) {
    const Token& t = v[i];
    if (!IsSig(t)) {
      cur.push_back(t);
      continue;
    }
    if (IsPunct(t, "(")) ++depth;
    else if (IsPunct(t, ")")) depth = std::max(0, depth - 1);
    const std::string u = t.kind == Tk::Word ? vb::ascii::Upper(t.text) : std::string();
    if (u == "CASE") {
      ++caseDepth;
    } else if (u == "END") {
      if (caseDepth > 0) {
        --caseDepth;
      } else if (ifBlock > 0) {
        cur.push_back(t);
        if (--ifBlock == 0) {
          const std::size_t n = NextSig(v, i);
          if (n == npos || !IsWord(v[n], "ELSE")) flush();  // else the IF goes on with its ELSE
        }
        continue;
      } else if (bareBlock > 0) {
        --bareBlock;
        flush();
        continue;
      }
    }
    if (ifBlock > 0) {
      if (u == "BEGIN" && !FollowedByTran(v, i)) ++ifBlock;
      cur.push_back(t);
      continue;
    }
    if (depth == 0) {
      if (IsPunct(t, ";")) {
        flush();
        continue;
      }
      const std::size_t goEnd = GoLineEnd(v, i);
      if (goEnd != npos) {
        flush();
        i = goEnd - 1;
        continue;
      }
      const std::size_t prev = PrevSig(cur, cur.size());
      if (!u.empty() && IsStartKeyword(u) && st.head == "IF" && prev != npos && IsWord(cur[prev], "ELSE")) {
        // The ELSE branch of an IF: a block, another IF, or one statement.
        if (u == "BEGIN" && !FollowedByTran(v, i)) ifBlock = 1;
        st.eff = u;
        st.ifPhase = u == "IF" ? 1 : 2;
        st.seenSet = st.seenBody = false;
        cur.push_back(t);
        continue;
      }
      if (!u.empty() && IsStartKeyword(u)) {
        if (!HasSig(cur)) {
          if (u == "BEGIN" && !FollowedByTran(v, i)) {
            ++bareBlock;  // a bare BEGIN ... END block: its statements stand on their own
            continue;
          }
          st.head = st.eff = u;
          if (u == "IF") st.ifPhase = 1;
        } else if (st.ifPhase == 1) {
          st.ifPhase = u == "IF" ? 1 : 2;  // IF a IF b ...: the inner IF's condition follows
          st.eff = u;
          if (u == "BEGIN" && !FollowedByTran(v, i)) ifBlock = 1;
        } else if (Continues(st, u, cur)) {
          if (st.eff == "WITH") st.eff = u;
        } else {
          flush();
          if (u == "BEGIN" && !FollowedByTran(v, i)) {
            ++bareBlock;
            continue;
          }
          st.head = st.eff = u;
          if (u == "IF") st.ifPhase = 1;
        }
      }
      if (u == "WITH" && !HasSig(cur)) st.head = st.eff = u;  // a common table expression
      if (u == "SET" && st.eff == "UPDATE") st.seenSet = true;
      if ((u == "VALUES" || u == "SELECT" || u == "EXEC" || u == "EXECUTE") && st.eff == "INSERT") st.seenBody = true;
    }
    cur.push_back(t);
  }
  flush();
  return out;
}

// ------------------------------------------------------- expression rewrites

const char* DateStyleFormat(long style) {
  switch (style) {
    case 1: return "%m/%d/%y";
    case 101: return "%m/%d/%Y";
    case 2: return "%y.%m.%d";
    case 102: return "%Y.%m.%d";
    case 3: return "%d/%m/%y";
    case 103: return "%d/%m/%Y";
    case 4: return "%d.%m.%y";
    case 104: return "%d.%m.%Y";
    case 5: return "%d-%m-%y";
    case 105: return "%d-%m-%Y";
    case 8: case 108: case 24: return "%H:%M:%S";
    case 10: return "%m-%d-%y";
    case 110: return "%m-%d-%Y";
    case 11: return "%y/%m/%d";
    case 111: return "%Y/%m/%d";
    case 12: return "%y%m%d";
    case 112: return "%Y%m%d";
    case 20: case 120: return "%Y-%m-%d %H:%M:%S";
    case 21: case 121: return "%Y-%m-%d %H:%M:%f";
    case 23: return "%Y-%m-%d";
    case 126: case 127: return "%Y-%m-%dT%H:%M:%f";
    default: return nullptr;
  }
}

// CONVERT(type, expr [, style]) to CAST or strftime.
bool RewriteConvert(Tokens& v, std::size_t k) {
  const std::size_t open = NextSig(v, k);
  if (open == npos || !IsPunct(v[open], "(")) return false;
  const std::size_t close = MatchForward(v, open);
  if (close == npos) return false;
  const auto args = SplitArgs(v, open, close);
  if (args.size() < 2) return false;
  const std::size_t ty = NextSig(v, args[0].first - 1);
  if (ty == npos || ty >= args[0].second) return false;
  const std::string type = BareName(v[ty]);
  std::string length;  // the (n) of varchar(n)
  const std::size_t lp = NextSig(v, ty);
  if (lp != npos && lp < args[0].second && IsPunct(v[lp], "(")) {
    const std::size_t n = NextSig(v, lp);
    if (n != npos && v[n].kind == Tk::Number) length = v[n].text;
  }
  const Tokens expr = Slice(v, args[1].first, args[1].second);
  long style = -1;
  bool styled = false;
  if (args.size() > 2) {
    const std::size_t s = NextSig(v, args[2].first - 1);
    if (s != npos && v[s].kind == Tk::Number) {
      style = std::strtol(v[s].text.c_str(), nullptr, 10);
      styled = true;
    }
  }
  Tokens with;
  static const std::set<std::string> kInt = {"INT", "INTEGER", "BIGINT", "SMALLINT", "TINYINT", "BIT"};
  static const std::set<std::string> kNum = {"DECIMAL", "NUMERIC", "MONEY", "SMALLMONEY"};
  static const std::set<std::string> kReal = {"FLOAT", "REAL"};
  static const std::set<std::string> kDate = {"DATETIME", "SMALLDATETIME", "DATETIME2", "DATE"};
  auto cast = [&](std::string_view as) {
    Append(with, "CAST(");
    Append(with, expr);
    Append(with, std::string(" AS ") + std::string(as) + ")");
  };
  if (kInt.count(type)) {
    cast("INTEGER");
  } else if (kNum.count(type)) {
    cast("NUMERIC");
  } else if (kReal.count(type)) {
    cast("REAL");
  } else if (IsTextType(type)) {
    const char* fmt = styled ? DateStyleFormat(style) : nullptr;
    if (!length.empty()) Append(with, "substr(");
    if (fmt != nullptr) {
      Append(with, std::string("strftime('") + fmt + "', ");
      Append(with, expr);
      Append(with, ")");
    } else {
      cast("TEXT");
    }
    if (!length.empty()) Append(with, ", 1, " + length + ")");
  } else if (kDate.count(type)) {
    // Text in a stated day-month-year style becomes ISO; ISO text stays as it is.
    const std::string e = "(" + Render(expr) + ")";
    const std::string time = "||CASE WHEN length(trim(" + e + "))>10 THEN 'T'||ltrim(substr(" + e + ",11)) ELSE '' END";
    if (styled && (style == 103 || style == 104 || style == 105)) {
      Append(with, "(substr(" + e + ",7,4)||'-'||substr(" + e + ",4,2)||'-'||substr(" + e + ",1,2)" + time + ")");
    } else if (styled && (style == 101 || style == 110)) {
      Append(with, "(substr(" + e + ",7,4)||'-'||substr(" + e + ",1,2)||'-'||substr(" + e + ",4,2)" + time + ")");
    } else if (styled && style == 112) {
      Append(with, "(substr(" + e + ",1,4)||'-'||substr(" + e + ",5,2)||'-'||substr(" + e + ",7,2))");
    } else if (type == "DATE") {
      Append(with, "(date" + e + " || 'T00:00:00')");  // dates are stored with their time part
    } else {
      Append(with, e);
    }
  } else {
    Append(with, "CAST(");
    Append(with, expr);
    Append(with, " AS ");
    Append(with, Slice(v, args[0].first, args[0].second));
    Append(with, ")");
  }
  Splice(v, k, close + 1, with);
  return true;
}

// CAST(x AS DATETIME) would give SQLite a number (the year); dates stay ISO text.
void RewriteCastToDate(Tokens& v, std::size_t k, std::size_t open) {
  const std::size_t close = MatchForward(v, open);
  if (close == npos) return;
  std::size_t as = npos;
  int depth = 0;
  for (std::size_t q = open + 1; q < close; ++q) {
    if (IsPunct(v[q], "(")) ++depth;
    else if (IsPunct(v[q], ")")) --depth;
    else if (depth == 0 && IsWord(v[q], "AS")) as = q;
  }
  if (as == npos) return;
  const std::size_t ty = NextSig(v, as);
  if (ty == npos || ty >= close) return;
  const std::string type = BareName(v[ty]);
  if (type != "DATETIME" && type != "SMALLDATETIME" && type != "DATETIME2" && type != "DATE") return;
  Tokens with = Tokenize(type == "DATE" ? "(date(" : "(");
  Append(with, Slice(v, open + 1, as));
  Append(with, type == "DATE" ? ") || 'T00:00:00')" : ")");
  Splice(v, k, close + 1, with);
}

void RewriteFunctions(Tokens& v) {
  for (std::size_t k = 0; k < v.size(); ++k) {
    if (v[k].kind != Tk::Word) continue;
    const std::string u = vb::ascii::Upper(v[k].text);
    const std::size_t open = NextSig(v, k);
    const bool call = open != npos && IsPunct(v[open], "(");
    if (u == "@@IDENTITY") {
      v[k].text = "last_insert_rowid()";
    } else if (u == "@@ROWCOUNT") {
      v[k].text = "changes()";
    } else if (!call) {
      continue;
    } else if (u == "ISNULL") {
      v[k].text = "IFNULL";
    } else if (u == "SCOPE_IDENTITY" || u == "IDENT_CURRENT") {
      const std::size_t close = MatchForward(v, open);
      if (close != npos) Splice(v, k, close + 1, Tokenize("last_insert_rowid()"));
    } else if (u == "CONVERT") {
      RewriteConvert(v, k);
    } else if (u == "CAST") {
      RewriteCastToDate(v, k, open);
    } else if (u == "DATEADD" || u == "DATEDIFF" || u == "DATEPART") {
      const std::size_t part = NextSig(v, open);
      if (part != npos && v[part].kind == Tk::Word) v[part] = {Tk::String, "'" + v[part].text + "'"};
    } else if (u == "LEFT" || u == "RIGHT") {
      // LEFT and RIGHT are join words to SQLite's parser; the functions go by other names.
      v[k].text = u == "LEFT" ? "sqlserver_left" : "sqlserver_right";
    }
  }
  // varchar(MAX) and the like: SQLite takes no MAX length.
  for (std::size_t k = 0; k + 1 < v.size(); ++k) {
    if (!IsPunct(v[k], "(")) continue;
    const std::size_t m = NextSig(v, k);
    if (m == npos || !IsWord(v[m], "MAX")) continue;
    const std::size_t c = NextSig(v, m);
    const std::size_t p = PrevSig(v, k);
    if (c == npos || !IsPunct(v[c], ")") || p == npos || v[p].kind != Tk::Word) continue;
    const std::string type = vb::ascii::Upper(v[p].text);
    if (IsTextType(type) || type == "VARBINARY" || type == "BINARY") {
      Splice(v, k, c + 1, {});
    }
  }
}

// SELECT [DISTINCT] TOP n ... -> SELECT [DISTINCT] ... LIMIT n, at the end of the same query.
void RewriteTop(Tokens& v) {
  for (std::size_t k = 0; k < v.size(); ++k) {
    if (!IsWord(v[k], "SELECT")) continue;
    std::size_t j = NextSig(v, k);
    if (j != npos && (IsWord(v[j], "DISTINCT") || IsWord(v[j], "ALL"))) j = NextSig(v, j);
    if (j == npos || !IsWord(v[j], "TOP")) continue;
    const std::size_t n = NextSig(v, j);
    if (n == npos) continue;
    Tokens count;
    std::size_t after;
    if (IsPunct(v[n], "(")) {
      const std::size_t m = MatchForward(v, n);
      if (m == npos) continue;
      count = Slice(v, n, m + 1);
      after = m + 1;
    } else if (v[n].kind == Tk::Number || (v[n].kind == Tk::Word && v[n].text[0] == '@')) {
      count = {v[n]};
      after = n + 1;
    } else {
      continue;
    }
    const std::size_t pc = NextSig(v, after - 1);
    if (pc != npos && IsWord(v[pc], "WITH")) continue;  // WITH TIES: not supported
    if (pc != npos && IsWord(v[pc], "PERCENT")) {
      const std::string amount = vb::ascii::TrimAllSpace(Render(count));
      if (amount == "100" || amount == "(100)") Splice(v, j, pc + 1, {Space()});
      continue;  // other percentages are left for SQLite to refuse
    }
    // End of this query level: the ")" that closes it, or the end of the statement; a
    // UNION, EXCEPT or INTERSECT when this SELECT is one member of a compound.
    auto compound = [&](std::size_t q) {
      return IsWord(v[q], "UNION") || IsWord(v[q], "EXCEPT") || IsWord(v[q], "INTERSECT");
    };
    std::size_t end = v.size();
    bool member = false;
    int depth = 0;
    for (std::size_t q = after; q < v.size(); ++q) {
      if (IsPunct(v[q], "(")) ++depth;
      else if (IsPunct(v[q], ")") && depth-- == 0) {
        end = q;
        break;
      } else if (depth == 0 && compound(q)) {
        end = q;
        member = true;
        break;
      }
    }
    depth = 0;
    for (std::size_t q = k; q-- > 0 && !member;) {
      if (IsPunct(v[q], ")")) ++depth;
      else if (IsPunct(v[q], "(") && depth-- == 0) break;
      else if (depth == 0 && compound(q)) member = true;
    }
    // Keep trailing blanks after the LIMIT clause.
    std::size_t at = end;
    while (at > after && !IsSig(v[at - 1])) --at;
    Tokens limit = {Space(), {Tk::Word, "LIMIT"}, Space()};
    Append(limit, count);
    if (member) limit.push_back({Tk::Punct, ")"});  // SQLite limits a compound's member only as a subquery
    v.insert(v.begin() + static_cast<std::ptrdiff_t>(at), limit.begin(), limit.end());
    Splice(v, j, after, {Space()});
    if (member) {
      const Tokens open = Tokenize("SELECT * FROM (");
      v.insert(v.begin() + static_cast<std::ptrdiff_t>(k), open.begin(), open.end());
      k += open.size();
    }
  }
}

// '+' joining text becomes '||'. Operands chained by + are one chain; a chain in which one
// operand is text concatenates throughout, as SQL Server does once a side is a string.
void RewriteConcat(Tokens& v) {
  for (int pass = 0; pass < 8; ++pass) {
    bool changed = false;
    struct Op {
      std::size_t at, ls, rs, re;
    };
    std::vector<std::vector<Op>> chains;
    for (std::size_t k = 0; k < v.size(); ++k) {
      if (!(IsPunct(v[k], "+") || IsPunct(v[k], "||"))) continue;
      const std::size_t l = PrevSig(v, k);
      if (l == npos) continue;
      if ((v[l].kind == Tk::Punct && !IsPunct(v[l], ")") && !IsPunct(v[l], "?")) ||
          (IsKeyword(v[l]) && !IsWord(v[l], "END") &&
                                                              !IsWord(v[l], "NULL"))) {
        continue;  // unary plus
      }
      const std::size_t r = NextSig(v, k);
      if (r == npos) continue;
      Op op{k, OperandBack(v, l), r, OperandForward(v, r)};
      if (!chains.empty() && chains.back().back().rs == op.ls) chains.back().push_back(op);
      else chains.push_back({op});
    }
    for (const auto& chain : chains) {
      bool text = false;
      for (const Op& op : chain) {
        if (IsPunct(v[op.at], "||")) text = true;
      }
      if (!text) text = IsStringy(v, chain.front().ls, chain.front().rs);
      for (const Op& op : chain) {
        if (!text) text = IsStringy(v, op.rs, op.re);
      }
      if (!text) continue;
      for (const Op& op : chain) {
        if (IsPunct(v[op.at], "+")) {
          v[op.at].text = "||";
          changed = true;
        }
      }
    }
    if (!changed) break;
  }
}

// A text literal compared with an expression (LTRIM(col) = 'x') gets the collation, which
// the expression has lost; compared with a column, the column's collation applies anyway.
void RewriteLiteralCollation(Tokens& v) {
  static const std::set<std::string> kCmp = {"=", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>"};
  for (std::size_t k = 0; k < v.size(); ++k) {
    if (v[k].kind != Tk::Punct || !kCmp.count(v[k].text)) continue;
    const std::size_t l = PrevSig(v, k);
    const std::size_t r = NextSig(v, k);
    if (l == npos || r == npos) continue;
    const std::size_t ls = OperandBack(v, l);
    const std::size_t re = OperandForward(v, r);
    // A bound parameter is a literal too.
    auto literalLike = [&](std::size_t q) { return v[q].kind == Tk::String || IsPunct(v[q], "?"); };
    std::size_t literal = npos;
    if (literalLike(r) && !IsBareColumn(v, ls, l + 1)) literal = r;
    else if (literalLike(l) && ls == l && !IsBareColumn(v, r, re)) literal = l;
    if (literal == npos) continue;
    const std::size_t after = NextSig(v, literal);
    if (after != npos && IsWord(v[after], "COLLATE")) continue;
    const Tokens c = {Space(), {Tk::Word, "COLLATE"}, Space(), {Tk::Word, kCollation}};
    v.insert(v.begin() + static_cast<std::ptrdiff_t>(literal + 1), c.begin(), c.end());
  }
}

void RewriteExpressions(Tokens& v) {
  for (Token& t : v) {
    if (IsPunct(t, "!<")) t.text = ">=";
    else if (IsPunct(t, "!>")) t.text = "<=";
  }
  RewriteFunctions(v);
  RewriteTop(v);
  RewriteConcat(v);
  RewriteLiteralCollation(v);
}

// ------------------------------------------------------- statement rewrites

// Column definition of CREATE TABLE / ALTER TABLE ADD: text columns get the SQL Server-like
// collation, IDENTITY primary keys become SQLite's auto-increment keys.
Tokens FixColumnDef(Tokens def) {
  const std::size_t name = FirstSig(def);
  if (name == npos) return def;
  const std::size_t ty = NextSig(def, name);
  if (ty == npos || !IsNameToken(def[ty])) return def;
  std::size_t typeEnd = ty + 1;
  const std::size_t lp = NextSig(def, ty);
  if (lp != npos && IsPunct(def[lp], "(")) {
    const std::size_t m = MatchForward(def, lp);
    if (m != npos) typeEnd = m + 1;
  }
  bool identity = false, primary = false, collate = false;
  for (std::size_t k = typeEnd; k < def.size(); ++k) {
    if (IsWord(def[k], "IDENTITY")) {
      identity = true;
      std::size_t end = k + 1;
      const std::size_t p = NextSig(def, k);
      if (p != npos && IsPunct(def[p], "(")) {
        const std::size_t m = MatchForward(def, p);
        if (m != npos) end = m + 1;
      }
      Splice(def, k, end, {Space()});
    } else if (IsWord(def[k], "CLUSTERED") || IsWord(def[k], "NONCLUSTERED")) {
      def[k] = Space();
    } else if (IsWord(def[k], "PRIMARY")) {
      primary = true;
    } else if (IsWord(def[k], "COLLATE")) {
      collate = true;
      const std::size_t n = NextSig(def, k);
      if (n != npos) {
        const std::string c = BareName(def[n]);
        def[n] = {Tk::Word, c.find("_CS") != std::string::npos || c.find("BIN") != std::string::npos
                                ? "BINARY" : kCollation};
      }
    } else if (IsWord(def[k], "DEFAULT")) {
      // DEFAULT getdate() needs parentheses on SQLite.
      const std::size_t f = NextSig(def, k);
      const std::size_t p = f == npos ? npos : NextSig(def, f);
      if (f != npos && def[f].kind == Tk::Word && !IsKeyword(def[f]) && p != npos && IsPunct(def[p], "(")) {
        const std::size_t m = MatchForward(def, p);
        if (m != npos) {
          def.insert(def.begin() + static_cast<std::ptrdiff_t>(m + 1), {Tk::Punct, ")"});
          def.insert(def.begin() + static_cast<std::ptrdiff_t>(f), {Tk::Punct, "("});
        }
      }
    }
  }
  if (identity) {
    // Exactly INTEGER: with a PRIMARY KEY, inline or as the table's constraint on this one
    // column, SQLite numbers the rows itself.
    Splice(def, ty, typeEnd, {{Tk::Word, "INTEGER"}});
    for (std::size_t k = 0; primary && k < def.size(); ++k) {
      if (!IsWord(def[k], "KEY")) continue;
      std::size_t at = k + 1;
      const std::size_t d = NextSig(def, k);
      if (d != npos && (IsWord(def[d], "ASC") || IsWord(def[d], "DESC"))) at = d + 1;
      def.insert(def.begin() + static_cast<std::ptrdiff_t>(at), {{Tk::Space, " "}, {Tk::Word, "AUTOINCREMENT"}});
      break;
    }
  } else if (IsTextType(BareName(def[ty])) && !collate) {
    const Tokens c = {Space(), {Tk::Word, "COLLATE"}, Space(), {Tk::Word, kCollation}};
    def.insert(def.begin() + static_cast<std::ptrdiff_t>(typeEnd), c.begin(), c.end());
  }
  return def;
}

// Table constraints lose the storage options SQLite does not know.
Tokens FixTableConstraint(Tokens def) {
  for (std::size_t k = 0; k < def.size(); ++k) {
    if (IsWord(def[k], "CLUSTERED") || IsWord(def[k], "NONCLUSTERED")) {
      def[k] = Space();
    } else if (IsWord(def[k], "WITH")) {
      const std::size_t p = NextSig(def, k);
      if (p != npos && IsPunct(def[p], "(")) {
        const std::size_t m = MatchForward(def, p);
        if (m != npos) Splice(def, k, m + 1, {Space()});
      }
    } else if (IsWord(def[k], "ON")) {
      const std::size_t n = NextSig(def, k);
      if (n != npos && !IsWord(def[n], "DELETE") && !IsWord(def[n], "UPDATE") && !IsWord(def[n], "CONFLICT")) {
        Splice(def, k, n + 1, {Space()});
      }
    }
  }
  return def;
}

bool IsConstraintStart(const Tokens& part) {
  const std::size_t f = FirstSig(part);
  if (f == npos) return false;
  static const std::set<std::string> k = {"CONSTRAINT", "PRIMARY", "UNIQUE", "FOREIGN", "CHECK", "INDEX"};
  return part[f].kind == Tk::Word && k.count(vb::ascii::Upper(part[f].text));
}

// CREATE TABLE t (...) ON [PRIMARY]
void FixCreateTable(Tokens& v) {
  std::size_t open = npos;
  for (std::size_t k = 0; k < v.size(); ++k) {
    if (IsPunct(v[k], "(")) {
      open = k;
      break;
    }
    if (IsWord(v[k], "AS")) return;  // CREATE TABLE ... AS SELECT
  }
  if (open == npos) return;
  const std::size_t close = MatchForward(v, open);
  if (close == npos) return;
  Tokens body;
  bool first = true;
  for (Tokens& part : SplitTopCommas(v, open + 1, close)) {
    if (!first) body.push_back({Tk::Punct, ","});
    first = false;
    Append(body, IsConstraintStart(part) ? FixTableConstraint(part) : FixColumnDef(part));
  }
  Tokens fixed = Slice(v, 0, open + 1);
  Append(fixed, body);
  fixed.push_back({Tk::Punct, ")"});
  v = fixed;  // storage clauses after the list (ON [PRIMARY], TEXTIMAGE_ON) are dropped
}

// CREATE [UNIQUE] [NON]CLUSTERED INDEX i ON t (cols) [INCLUDE (...)] [WITH (...)] [ON fg]
void FixCreateIndex(Tokens& v) {
  for (auto& t : v) {
    if (IsWord(t, "CLUSTERED") || IsWord(t, "NONCLUSTERED")) t = Space();
  }
  for (std::size_t k = 0; k < v.size(); ++k) {
    if (!IsPunct(v[k], "(")) continue;
    const std::size_t m = MatchForward(v, k);
    if (m == npos) return;
    std::size_t where = npos;
    for (std::size_t q = m + 1; q < v.size(); ++q) {
      if (IsWord(v[q], "WHERE")) {
        where = q;
        break;
      }
    }
    Tokens fixed = Slice(v, 0, m + 1);
    if (where != npos) {
      fixed.push_back(Space());
      Append(fixed, Slice(v, where, v.size()));
    }
    v = fixed;
    return;
  }
}

// Without leading and trailing blanks and comments, so text can be added at either end
// (a line comment at the end would swallow it).
Tokens TrimTokens(const Tokens& v) {
  const std::size_t b = FirstSig(v);
  if (b == npos) return {};
  return Slice(v, b, PrevSig(v, v.size()) + 1);
}

// Position of the first word u at parenthesis depth 0 from index b, or npos.
std::size_t FindTop(const Tokens& v, std::string_view u, std::size_t b = 0) {
  int depth = 0;
  for (std::size_t k = b; k < v.size(); ++k) {
    if (IsPunct(v[k], "(")) ++depth;
    else if (IsPunct(v[k], ")")) --depth;
    else if (depth == 0 && IsWord(v[k], u)) return k;
  }
  return npos;
}

// End (exclusive) of a possibly qualified name starting at i.
std::size_t NameEnd(const Tokens& v, std::size_t i) {
  std::size_t k = i;
  while (true) {
    const std::size_t dot = NextSig(v, k);
    if (dot == npos || !IsPunct(v[dot], ".")) break;
    const std::size_t n = NextSig(v, dot);
    if (n == npos || !IsNameToken(v[n])) break;
    k = n;
  }
  return k + 1;
}

std::string LastNamePart(const Tokens& v, std::size_t b, std::size_t e) {
  const std::size_t last = PrevSig(v, e);
  return last == npos || last < b ? std::string() : BareName(v[last]);
}

// DELETE T WHERE -> DELETE FROM T WHERE; DELETE T FROM T WHERE -> DELETE FROM T WHERE.
void FixDelete(Tokens& v) {
  const std::size_t d = FirstSig(v);
  const std::size_t t = NextSig(v, d);
  if (t == npos || IsWord(v[t], "FROM") || IsWord(v[t], "TOP") || !IsNameToken(v[t])) return;
  const std::size_t te = NameEnd(v, t);
  const std::size_t from = FindTop(v, "FROM", te);
  if (from != npos) {
    const std::size_t src = NextSig(v, from);
    if (src == npos) return;
    const std::size_t se = NameEnd(v, src);
    const std::size_t after = NextSig(v, se - 1);
    if (LastNamePart(v, t, te) == LastNamePart(v, src, se) && (after == npos || IsWord(v[after], "WHERE"))) {
      Splice(v, t, from, {});
    }
    return;
  }
  v.insert(v.begin() + static_cast<std::ptrdiff_t>(t), {{Tk::Word, "FROM"}, {Tk::Space, " "}});
}

// "T", "T a" or "T AS a" at v[b]: the name's range and the alias (npos when none).
struct TableRef {
  std::size_t b = npos, e = npos, alias = npos, end = npos;  // end: after the alias
};

TableRef ReadTableRef(const Tokens& v, std::size_t b) {
  TableRef r;
  if (b == npos || !IsNameToken(v[b])) return r;
  r.b = b;
  r.e = NameEnd(v, b);
  r.end = r.e;
  std::size_t n = NextSig(v, r.e - 1);
  if (n != npos && IsWord(v[n], "AS")) n = NextSig(v, n);
  if (n != npos && IsNameToken(v[n]) && !IsKeyword(v[n])) {
    static const std::set<std::string> kNotAlias = {"INNER", "JOIN", "LEFT", "RIGHT", "FULL", "CROSS", "OUTER", "WHERE",
                                                    "ORDER", "GROUP", "OPTION"};
    if (!kNotAlias.count(BareName(v[n]))) {
      r.alias = n;
      r.end = n + 1;
    }
  }
  return r;
}

// UPDATE T SET ... FROM T WHERE ...        -> UPDATE T SET ... WHERE ...
// UPDATE T SET ... FROM T [a] JOIN U ON c -> UPDATE T [AS a] SET ... FROM U WHERE (c) [AND ...]
// UPDATE a SET ... FROM T a, U WHERE ...   -> UPDATE T AS a SET ... FROM U WHERE ...
// SQLite names the updated table once, and only outside its FROM; its SET columns go
// without a table name.
void FixUpdate(Tokens& v) {
  const std::size_t u = FirstSig(v);
  const std::size_t t = NextSig(v, u);
  if (t == npos || !IsNameToken(v[t])) return;
  const std::size_t te = NameEnd(v, t);
  const std::size_t set = FindTop(v, "SET", te);
  if (set == npos) return;
  // SET a.X = ... -> SET X = ...
  {
    const std::size_t f = FindTop(v, "FROM", set);
    const std::size_t setEnd = f != npos ? f : FindTop(v, "WHERE", set);
    int depth = 0;
    for (std::size_t k = set + 1; k < std::min(setEnd, v.size()); ++k) {
      if (IsPunct(v[k], "(")) ++depth;
      else if (IsPunct(v[k], ")")) --depth;
      if (depth != 0 || !IsNameToken(v[k])) continue;
      const std::size_t p = PrevSig(v, k);
      if (!(IsWord(v[p], "SET") || IsPunct(v[p], ","))) continue;
      const std::size_t ne = NameEnd(v, k);
      const std::size_t eq = NextSig(v, ne - 1);
      if (ne - 1 > k && eq != npos && IsPunct(v[eq], "=")) Splice(v, k, ne - 1, {});
    }
  }
  const std::size_t from = FindTop(v, "FROM", set);
  if (from == npos) return;
  const std::size_t fromEnd = [&] {
    const std::size_t w = FindTop(v, "WHERE", from);
    return w == npos ? v.size() : w;
  }();
  const TableRef first = ReadTableRef(v, NextSig(v, from));
  if (first.b == npos) return;
  const std::string target = LastNamePart(v, t, te);
  const bool byName = LastNamePart(v, first.b, first.e) == target;
  const bool byAlias = first.alias != npos && BareName(v[first.alias]) == target;
  if (!byName && !byAlias) return;  // the FROM joins other tables only: SQLite takes it as it is
  const std::size_t next = NextSig(v, first.end - 1);
  Tokens head = Slice(v, 0, t);  // UPDATE
  Append(head, Slice(v, first.b, first.e));
  if (first.alias != npos) {
    Append(head, " AS ");
    head.push_back(v[first.alias]);
  }
  head.push_back(Space());
  const Tokens assignments = Slice(v, set, from);
  const Tokens where = Slice(v, fromEnd, v.size());  // "WHERE ..." or nothing
  if (next == npos || next >= fromEnd) {
    // FROM names the target alone.
    Tokens r = head;
    Append(r, assignments);
    Append(r, where);
    v = r;
    return;
  }
  Tokens rest;       // the other tables
  Tokens joinCond;   // the first join's condition, now a filter
  if (IsPunct(v[next], ",")) {
    rest = Slice(v, next + 1, fromEnd);
  } else {
    std::size_t j = next;
    if (IsWord(v[j], "INNER")) j = NextSig(v, j);
    if (j == npos || !IsWord(v[j], "JOIN")) return;  // outer and cross joins: not rewritten
    const TableRef second = ReadTableRef(v, NextSig(v, j));
    if (second.b == npos) return;
    const std::size_t on = NextSig(v, second.end - 1);
    if (on == npos || on >= fromEnd || !IsWord(v[on], "ON")) return;
    // The condition runs to the next join of this FROM.
    std::size_t condEnd = fromEnd;
    int depth = 0;
    for (std::size_t k = on + 1; k < fromEnd; ++k) {
      if (IsPunct(v[k], "(")) ++depth;
      else if (IsPunct(v[k], ")")) --depth;
      else if (depth == 0 && (IsWord(v[k], "JOIN") || IsWord(v[k], "INNER") || IsWord(v[k], "LEFT") ||
                              IsWord(v[k], "RIGHT") || IsWord(v[k], "FULL") || IsWord(v[k], "CROSS"))) {
        condEnd = k;
        break;
      }
    }
    rest = Slice(v, second.b, second.end);
    rest.push_back(Space());
    Append(rest, Slice(v, condEnd, fromEnd));
    joinCond = TrimTokens(Slice(v, on + 1, condEnd));
  }
  Tokens r = head;
  Append(r, assignments);
  Append(r, "FROM ");
  Append(r, TrimTokens(rest));
  if (!joinCond.empty()) {
    Append(r, " WHERE (");
    Append(r, joinCond);
    Append(r, ")");
    const std::size_t w = FirstSig(where);
    if (w != npos) {
      Append(r, " AND (");
      Append(r, TrimTokens(Slice(where, w + 1, where.size())));
      Append(r, ")");
    }
  } else {
    r.push_back(Space());
    Append(r, where);
  }
  v = r;
}

std::vector<Tokens> FixAlterTable(const Tokens& v) {
  // ALTER TABLE t ADD c1 def, c2 def -> one ALTER per column.
  const std::size_t a = FirstSig(v);
  const std::size_t tb = NextSig(v, a);
  if (tb == npos || !IsWord(v[tb], "TABLE")) return {v};
  const std::size_t t = NextSig(v, tb);
  if (t == npos) return {v};
  const std::size_t te = NameEnd(v, t);
  const std::size_t add = NextSig(v, te - 1);
  if (add == npos || !IsWord(v[add], "ADD")) return {v};
  std::size_t first = NextSig(v, add);
  if (first != npos && IsWord(v[first], "COLUMN")) first = NextSig(v, first);
  if (first == npos) return {v};
  const std::vector<Tokens> parts = SplitTopCommas(v, first, v.size());
  std::vector<Tokens> out;
  for (const Tokens& part : parts) {
    if (IsConstraintStart(part)) return {v};  // added constraints: not supported by SQLite
    Tokens stmt = Slice(v, 0, add + 1);
    stmt.push_back(Space());
    Append(stmt, FixColumnDef(part));
    out.push_back(stmt);
  }
  return out;
}

// ALTER VIEW v AS ... -> DROP VIEW IF EXISTS v; CREATE VIEW v AS ...
std::vector<Tokens> FixAlterView(const Tokens& v) {
  const std::size_t a = FirstSig(v);
  const std::size_t vw = NextSig(v, a);
  const std::size_t n = vw == npos ? npos : NextSig(v, vw);
  if (n == npos) return {v};
  const std::size_t ne = NameEnd(v, n);
  Tokens drop = Tokenize("DROP VIEW IF EXISTS ");
  Append(drop, Slice(v, n, ne));
  Tokens create = v;
  create[a] = {Tk::Word, "CREATE"};
  return {drop, create};
}

std::string SecondWord(const Tokens& v) {
  const std::size_t f = FirstSig(v);
  const std::size_t s = f == npos ? npos : NextSig(v, f);
  return s == npos || v[s].kind != Tk::Word ? std::string() : vb::ascii::Upper(v[s].text);
}

// IF [NOT] EXISTS (q) stmt: the guard becomes part of the statement.
// The statement s runs only where guard holds. DML gets the guard in its WHERE; CREATE and
// DROP get IF [NOT] EXISTS when objectTest is the IF's own NOT EXISTS / EXISTS condition
// (taken to test that object); other statements run unguarded.
enum class ObjectTest { None, NotExists, Exists };

Tokens ApplyGuard(Tokens s, Tokens guard, ObjectTest objectTest) {
  s = TrimTokens(s);
  guard = TrimTokens(guard);
  const std::size_t h = FirstSig(s);
  if (h == npos) return s;
  const std::string head = vb::ascii::Upper(s[h].text);
  const bool notExists = objectTest == ObjectTest::NotExists;
  const bool exists = objectTest == ObjectTest::Exists;
  auto guarded = [&](std::string_view before) {
    Tokens g = Tokenize(before);
    g.push_back({Tk::Punct, "("});
    Append(g, guard);
    g.push_back({Tk::Punct, ")"});
    return g;
  };
  if (head == "INSERT") {
    const std::size_t values = FindTop(s, "VALUES");
    const std::size_t select = FindTop(s, "SELECT");
    if (values != npos && (select == npos || values < select)) {
      const std::size_t row = NextSig(s, values);
      const std::size_t rowEnd = row == npos ? npos : MatchForward(s, row);
      const std::size_t more = rowEnd == npos ? npos : NextSig(s, rowEnd);
      if (row != npos && rowEnd != npos && more == npos) {
        Tokens out = Slice(s, 0, values);
        Append(out, "SELECT ");
        Append(out, Slice(s, row + 1, rowEnd));
        Append(out, guarded(" WHERE "));
        return out;
      }
      Tokens out = Slice(s, 0, values);
      Append(out, "SELECT * FROM (");
      Append(out, Slice(s, values, s.size()));
      Append(out, ")");
      Append(out, guarded(" WHERE "));
      return out;
    }
    if (select != npos) {
      Tokens out = Slice(s, 0, select);
      Append(out, "SELECT * FROM (");
      Append(out, Slice(s, select, s.size()));
      Append(out, ")");
      Append(out, guarded(" WHERE "));
      return out;
    }
    return s;
  }
  if (head == "UPDATE" || head == "DELETE") {
    const std::size_t where = FindTop(s, "WHERE");
    if (where == npos) {
      Append(s, guarded(" WHERE "));
      return s;
    }
    Tokens out = Slice(s, 0, where + 1);
    Append(out, " (");
    Append(out, Slice(s, where + 1, s.size()));
    Append(out, ")");
    Append(out, guarded(" AND "));
    return out;
  }
  if (head == "SELECT") {
    Tokens out = Tokenize("SELECT * FROM (");
    Append(out, s);
    Append(out, ")");
    Append(out, guarded(" WHERE "));
    return out;
  }
  if ((head == "CREATE" && notExists) || (head == "DROP" && exists)) {
    static const std::set<std::string> kObjects = {"TABLE", "VIEW", "INDEX", "TRIGGER"};
    for (std::size_t k = h; k < s.size(); ++k) {
      if (s[k].kind == Tk::Word && kObjects.count(vb::ascii::Upper(s[k].text))) {
        const Tokens ine = Tokenize(head == "CREATE" ? " IF NOT EXISTS" : " IF EXISTS");
        s.insert(s.begin() + static_cast<std::ptrdiff_t>(k + 1), ine.begin(), ine.end());
        break;
      }
    }
    return s;
  }
  return s;  // other guarded statements run unguarded
}

struct Context {
  std::set<std::string> savepoints;
  int ifCount = 0;
};

void Emit(Tokens v, std::vector<std::string>& out);

void TranslateStatement(Tokens v, std::vector<std::string>& out, Context& ctx);

ObjectTest ObjectTestOf(const Tokens& cond) {
  const std::size_t c0 = FirstSig(cond);
  if (c0 == npos) return ObjectTest::None;
  if (IsWord(cond[c0], "EXISTS")) return ObjectTest::Exists;
  const std::size_t c1 = NextSig(cond, c0);
  if (IsWord(cond[c0], "NOT") && c1 != npos && IsWord(cond[c1], "EXISTS")) return ObjectTest::NotExists;
  return ObjectTest::None;
}

// Index of the END closing the BEGIN block at v[b] (CASE ... END and BEGIN TRAN aside).
std::size_t BlockEnd(const Tokens& v, std::size_t b) {
  int blocks = 0, cases = 0;
  for (std::size_t k = b; k < v.size(); ++k) {
    if (IsWord(v[k], "CASE")) ++cases;
    else if (IsWord(v[k], "BEGIN") && !FollowedByTran(v, k)) ++blocks;
    else if (IsWord(v[k], "END")) {
      if (cases > 0) --cases;
      else if (--blocks == 0) return k;
    }
  }
  return npos;
}

// One branch of an IF: a BEGIN ... END block or a single statement, from v[b]. Gives its
// statements and the index after it.
std::vector<Tokens> Branch(const Tokens& v, std::size_t b, std::size_t& after) {
  if (IsWord(v[b], "IF")) {  // an ELSE further on belongs to this inner IF
    after = v.size();
    return {Slice(v, b, v.size())};
  }
  if (IsWord(v[b], "BEGIN") && !FollowedByTran(v, b)) {
    const std::size_t end = BlockEnd(v, b);
    after = end == npos ? v.size() : end + 1;
    return Split(Slice(v, b + 1, end == npos ? v.size() : end));
  }
  // A single statement runs up to an ELSE of its own level.
  int depth = 0, cases = 0;
  after = v.size();
  for (std::size_t k = b; k < v.size(); ++k) {
    if (IsPunct(v[k], "(")) ++depth;
    else if (IsPunct(v[k], ")")) --depth;
    else if (IsWord(v[k], "CASE")) ++cases;
    else if (IsWord(v[k], "END") && cases > 0) --cases;
    else if (depth == 0 && cases == 0 && IsWord(v[k], "ELSE")) {
      after = k;
      break;
    }
  }
  return Split(Slice(v, b, after));
}

Tokens Parenthesised(const Tokens& v) {
  Tokens r = {{Tk::Punct, "("}};
  Append(r, TrimTokens(v));
  r.push_back({Tk::Punct, ")"});
  return r;
}

// IF cond stmt | IF cond BEGIN ... END [ELSE stmt | ELSE BEGIN ... END]. A lone statement
// carries the condition itself. Otherwise the condition is evaluated once, before any
// branch statement runs (a branch may change what it reads), into a flag of a temporary
// table that each statement of the branches tests. outer: the guard of an enclosing branch.
void TranslateIf(const Tokens& v, std::vector<std::string>& out, Context& ctx, const Tokens& outer) {
  const std::size_t f = FirstSig(v);
  std::size_t g = npos;
  int depth = 0;
  for (std::size_t k = f + 1; k < v.size(); ++k) {
    if (IsPunct(v[k], "(")) ++depth;
    else if (IsPunct(v[k], ")")) --depth;
    else if (depth == 0 && v[k].kind == Tk::Word && IsStartKeyword(vb::ascii::Upper(v[k].text))) {
      g = k;
      break;
    }
  }
  if (g == npos) {
    out.push_back(vb::ascii::TrimAllSpace(Render(v)));  // not a form we know: SQLite reports it
    return;
  }
  const Tokens cond = TrimTokens(Slice(v, f + 1, g));
  std::size_t after = v.size();
  const std::vector<Tokens> thenPart = Branch(v, g, after);
  std::vector<Tokens> elsePart;
  const std::size_t e = NextSig(v, after == 0 ? npos : after - 1);
  if (e != npos && IsWord(v[e], "ELSE")) {
    const std::size_t b = NextSig(v, e);
    std::size_t ignored = 0;
    if (b != npos) elsePart = Branch(v, b, ignored);
  }
  auto emit = [&](const Tokens& s, const Tokens& guard, ObjectTest test) {
    const std::size_t h = FirstSig(s);
    if (h != npos && IsWord(s[h], "IF")) return TranslateIf(s, out, ctx, guard);
    TranslateStatement(ApplyGuard(s, guard, test), out, ctx);
  };
  auto both = [&](const Tokens& a) {
    if (outer.empty()) return TrimTokens(a);
    Tokens r = Parenthesised(outer);
    Append(r, " AND ");
    Append(r, Parenthesised(a));
    return r;
  };
  if (elsePart.empty() && thenPart.size() == 1) {
    emit(thenPart[0], both(cond), outer.empty() ? ObjectTestOf(cond) : ObjectTest::None);
    return;
  }
  const std::string id = std::to_string(++ctx.ifCount);
  Emit(Tokenize("CREATE TEMP TABLE IF NOT EXISTS sqlserver_if (id INTEGER PRIMARY KEY, ok INTEGER)"), out);
  Tokens flag = Tokenize("INSERT OR REPLACE INTO temp.sqlserver_if (id, ok) SELECT " + id + ", CASE ");
  if (!outer.empty()) {
    Append(flag, "WHEN NOT ");
    Append(flag, Parenthesised(outer));
    Append(flag, " THEN 2 ");
  }
  Append(flag, "WHEN ");
  Append(flag, Parenthesised(cond));
  Append(flag, " THEN 1 ELSE 0 END");
  Emit(flag, out);
  const Tokens isThen = Tokenize("(SELECT ok FROM temp.sqlserver_if WHERE id = " + id + ") = 1");
  const Tokens isElse = Tokenize("(SELECT ok FROM temp.sqlserver_if WHERE id = " + id + ") = 0");
  for (const Tokens& s : thenPart) emit(s, isThen, outer.empty() ? ObjectTestOf(cond) : ObjectTest::None);
  for (const Tokens& s : elsePart) emit(s, isElse, ObjectTest::None);
}

void Emit(Tokens v, std::vector<std::string>& out) {
  RewriteExpressions(v);
  std::string s = vb::ascii::TrimAllSpace(Render(v));
  if (!s.empty()) out.push_back(std::move(s));
}

// SQL Server's session temporary tables (#T) live in SQLite's temp schema, which an
// unqualified name reaches first; SQLite wants the name quoted.
void QuoteTempNames(Tokens& v) {
  for (Token& t : v)
    if (t.kind == Tk::Word && t.text.size() > 1 && t.text[0] == '#') t = {Tk::QIdent, "\"" + t.text + "\""};
}

bool IsTempName(const Token& t) { return t.kind == Tk::QIdent && t.text.size() > 2 && t.text[1] == '#'; }

// SELECT cols INTO T FROM ... -> CREATE [TEMP] TABLE T AS SELECT cols FROM ...
void FixSelectInto(Tokens& v) {
  const std::size_t f = FirstSig(v);
  const std::size_t into = FindTop(v, "INTO", f);
  if (into == npos) return;
  const std::size_t name = NextSig(v, into);
  if (name == npos || !IsNameToken(v[name])) return;
  const std::size_t ne = NameEnd(v, name);
  Tokens r = Tokenize(IsTempName(v[name]) ? "CREATE TEMP TABLE " : "CREATE TABLE ");
  Append(r, Slice(v, name, ne));
  Append(r, " AS ");
  Append(r, Slice(v, f, into));
  Append(r, Slice(v, ne, v.size()));
  v = r;
}

void TranslateStatement(Tokens v, std::vector<std::string>& out, Context& ctx) {
  const std::size_t f = FirstSig(v);
  if (f == npos) return;
  QuoteTempNames(v);
  const std::string head = v[f].kind == Tk::Word ? vb::ascii::Upper(v[f].text) : std::string();
  const std::string second = SecondWord(v);
  const bool tranWord = second == "TRAN" || second == "TRANSACTION" || second == "WORK";
  if (head == "BEGIN") {
    out.push_back("BEGIN");
    return;
  }
  if (head == "COMMIT") {
    out.push_back("COMMIT");
    return;
  }
  if (head == "SAVE" && tranWord) {
    const std::size_t n = NextSig(v, NextSig(v, f));
    if (n != npos) {
      ctx.savepoints.insert(BareName(v[n]));
      out.push_back("SAVEPOINT " + v[n].text);
    }
    return;
  }
  if (head == "ROLLBACK") {
    const std::size_t n = tranWord ? NextSig(v, NextSig(v, f)) : npos;
    if (n != npos && ctx.savepoints.count(BareName(v[n]))) out.push_back("ROLLBACK TO " + v[n].text);
    else out.push_back("ROLLBACK");
    return;
  }
  if (head == "SET") {
    static const std::set<std::string> kSessionOptions = {
        "NOCOUNT", "ANSI_NULLS", "ANSI_PADDING", "ANSI_WARNINGS", "ANSI_NULL_DFLT_ON",
        "QUOTED_IDENTIFIER", "ARITHABORT", "CONCAT_NULL_YIELDS_NULL", "XACT_ABORT", "DATEFORMAT",
        "DATEFIRST", "LANGUAGE", "TRANSACTION", "LOCK_TIMEOUT", "DEADLOCK_PRIORITY",
        "NUMERIC_ROUNDABORT", "IMPLICIT_TRANSACTIONS", "TEXTSIZE"};
    if (kSessionOptions.count(second)) return;  // connection options without a SQLite meaning
  }
  if (head == "PRINT") return;
  if (head == "IF") return TranslateIf(v, out, ctx, {});
  if (head == "DELETE") FixDelete(v);
  if (head == "UPDATE") FixUpdate(v);
  if (head == "TRUNCATE" && second == "TABLE") {
    const std::size_t t = NextSig(v, NextSig(v, f));
    Tokens d = Tokenize("DELETE FROM ");
    Append(d, Slice(v, t, v.size()));
    v = d;
  }
  if (head == "ALTER" && second == "TABLE") {
    for (Tokens& s : FixAlterTable(v)) Emit(s, out);
    return;
  }
  if (head == "ALTER" && second == "VIEW") {
    for (Tokens& s : FixAlterView(v)) Emit(s, out);
    return;
  }
  if (head == "SELECT") FixSelectInto(v);
  if (head == "CREATE" && second == "TABLE") {
    FixCreateTable(v);
    const std::size_t table = NextSig(v, FirstSig(v));
    const std::size_t name = NextSig(v, table);
    if (name != npos && IsTempName(v[name])) Splice(v, table, table, Tokenize("TEMP "));
  }
  if (head == "CREATE" && (second == "INDEX" || second == "UNIQUE" || second == "CLUSTERED" ||
                           second == "NONCLUSTERED")) {
    FixCreateIndex(v);
  }
  Emit(v, out);
}

}  // namespace

std::vector<std::string> TranslateBatch(std::string_view sqlServerText,
                                        const std::map<std::string, std::string>* numbers) {
  Tokens tokens = Tokenize(sqlServerText);
  if (numbers && !numbers->empty()) {
    for (Token& t : tokens) {
      if (t.kind != Tk::Number) continue;
      const auto it = numbers->find(t.text);
      if (it != numbers->end()) t.text = it->second;
    }
  }
  CleanBatch(tokens);
  std::vector<std::string> out;
  Context ctx;
  for (Tokens& stmt : Split(tokens)) TranslateStatement(std::move(stmt), out, ctx);
  return out;
}

std::vector<std::string> RealLiterals(std::string_view text) {
  std::vector<std::string> out;
  // Most statements hold no such number (a digit next to a point or an exponent, or a run of
  // more than 18 digits): no token list for them.
  bool quizas = false;
  size_t run = 0;
  for (size_t i = 0; i < text.size() && !quizas; ++i) {
    const char c = text[i];
    run = IsDigit(c) ? run + 1 : 0;
    const char sig = i + 1 < text.size() ? text[i + 1] : '\0';
    quizas = run > 18 || (run > 0 && (sig == '.' || sig == 'e' || sig == 'E')) || (c == '.' && IsDigit(sig));
  }
  if (!quizas) return out;
  for (const Token& t : Tokenize(text)) {
    if (t.kind != Tk::Number || t.text.size() < 2 || t.text[1] == 'x' || t.text[1] == 'X') continue;
    if (t.text.find_first_of(".eE") != std::string::npos || t.text.size() > 18) out.push_back(t.text);
  }
  return out;
}

}  // namespace ado::sqlite
