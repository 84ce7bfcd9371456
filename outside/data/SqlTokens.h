// T-SQL text read into tokens, once, the same way for every part of the program that must
// understand it: where a literal, a comment or a name ends is decided here and nowhere else.
// The tokens cover the text exactly, in order (blanks included), so a reader can cut or
// rebuild the text from their positions.
#pragma once
#include <cstddef>
#include <cstdint>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace ado::sql {

enum class TokenKind {
  Blank,         // blanks, tabs, line ends
  LineComment,   // -- up to the line end (the line end is not part of it)
  BlockComment,  // /* ... */
  Word,          // letters of Windows-1252, digits, _ @ # $ (not starting with a digit)
  Number,        // digits, a point, an exponent; 0x... as well
  Literal,       // '...' with '' for an apostrophe, N'...' included
  BracketName,   // [...] with ]] for a bracket
  QuotedName,    // "..." with "" for a quote
  Open,          // (
  Close,         // )
  Punct,         // anything else: one character, or one of <> <= >= != !< !> ||
};

struct Token {
  TokenKind kind = TokenKind::Blank;
  size_t begin = 0;
  size_t end = 0;  // one past the last byte
  // Parentheses around the token; an Open and its Close both have the depth outside them.
  int depth = 0;
  // False for a literal, comment or name the text ends inside.
  bool closed = true;
  // A literal written N'...'.
  bool national = false;
};

std::vector<Token> Tokenize(std::string_view sql);

// The bytes of the character at s[i] when it may stand in a word (a letter of any script,
// a digit, _ @ # $; letters beyond ASCII read as UTF-8), else 0.
size_t WordCharLength(std::string_view s, size_t i);

namespace scan {

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The code point of the UTF-8 sequence at s[i] and its length; a byte that starts no valid
// sequence reads as itself, one byte long.
inline char32_t Decode(std::string_view s, size_t i, size_t& len) {
  const auto b = static_cast<unsigned char>(s[i]);
  len = 1;
  if (b < 0x80) return b;
  size_t n = b >= 0xF0 && b < 0xF5 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
  if (n == 0 || i + n > s.size()) return b;
  char32_t cp = b & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
  for (size_t k = 1; k < n; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return b;
    cp = (cp << 6) | (c & 0x3F);
  }
  len = n;
  return cp;
}

inline size_t ScanQuoted(std::string_view s, size_t i, char close, bool& closed) {
  ++i;
  while (i < s.size()) {
    if (s[i] == close) {
      if (i + 1 < s.size() && s[i + 1] == close) {
        i += 2;
        continue;
      }
      closed = true;
      return i + 1;
    }
    ++i;
  }
  closed = false;
  return i;
}

}  // namespace scan

// The tokens of `s` handed to `visit` one by one, in order: Tokenize without the vector, for
// readers of long texts that keep only some of them.
template <class Emit>
void ScanTokens(std::string_view s, Emit&& visit) {
  using namespace scan;
  int depth = 0;
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    Token t;
    t.begin = i;
    t.depth = depth;
    if (IsBlank(c)) {
      while (i < s.size() && IsBlank(s[i])) ++i;
      t.kind = TokenKind::Blank;
    } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      while (i < s.size() && s[i] != '\n' && s[i] != '\r') ++i;
      t.kind = TokenKind::LineComment;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      const size_t e = s.find("*/", i + 2);
      t.closed = e != std::string_view::npos;
      i = t.closed ? e + 2 : s.size();
      t.kind = TokenKind::BlockComment;
    } else if (c == '\'') {
      i = ScanQuoted(s, i, '\'', t.closed);
      t.kind = TokenKind::Literal;
    } else if ((c == 'N' || c == 'n') && i + 1 < s.size() && s[i + 1] == '\'') {
      i = ScanQuoted(s, i + 1, '\'', t.closed);
      t.kind = TokenKind::Literal;
      t.national = true;
    } else if (c == '[') {
      i = ScanQuoted(s, i, ']', t.closed);
      t.kind = TokenKind::BracketName;
    } else if (c == '"') {
      i = ScanQuoted(s, i, '"', t.closed);
      t.kind = TokenKind::QuotedName;
    } else if (IsDigit(c) || (c == '.' && i + 1 < s.size() && IsDigit(s[i + 1]))) {
      if (c == '0' && i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        i += 2;
        while (i < s.size() && IsHex(s[i])) ++i;
      } else {
        while (i < s.size() && (IsDigit(s[i]) || s[i] == '.')) ++i;
        if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
          size_t k = i + 1;
          if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
          if (k < s.size() && IsDigit(s[k])) {
            i = k;
            while (i < s.size() && IsDigit(s[i])) ++i;
          }
        }
      }
      t.kind = TokenKind::Number;
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '@' || c == '#' ||
               (static_cast<unsigned char>(c) >= 0x80 && WordCharLength(s, i) > 0)) {
      for (size_t n; i < s.size();) {
        const char w = s[i];
        if ((w >= 'a' && w <= 'z') || (w >= 'A' && w <= 'Z') || (w >= '0' && w <= '9') || w == '_') ++i;
        else if ((n = WordCharLength(s, i)) > 0) i += n;
        else break;
      }
      t.kind = TokenKind::Word;
    } else if (c == '(') {
      ++i;
      ++depth;
      t.kind = TokenKind::Open;
    } else if (c == ')') {
      ++i;
      if (depth > 0) --depth;
      t.depth = depth;
      t.kind = TokenKind::Close;
    } else {
      static constexpr std::string_view kTwo[] = {"<>", "<=", ">=", "!=", "!<", "!>", "||"};
      size_t n = 1;
      if (static_cast<unsigned char>(c) >= 0x80) {
        Decode(s, i, n);  // a whole character, never half of one
      } else if (c == '<' || c == '>' || c == '!' || c == '|') {
        for (std::string_view op : kTwo)
          if (s.substr(i, 2) == op) n = 2;
      }
      i += n;
      t.kind = TokenKind::Punct;
    }
    t.end = i;
    visit(t);
  }
}


// The literals, comments and names of `s` alone, as Tokenize reads them, handed to `visit` in
// order (their depth is not kept): code is skipped at the speed of a plain search, for readers
// that only need to know what is no code.
namespace scan {
inline bool WordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '@' ||
         c == '#' || c == '$' || static_cast<unsigned char>(c) >= 0x80;
}
}  // namespace scan

template <class Emit>
void ScanOpaque(std::string_view s, Emit&& visit) {
  // In code, ' [ " -- and /* always open a token of their own: no word, number or sign holds
  // them. Only N' needs the token it stands in: it is a national literal when the N starts one.
  static constexpr auto kSpecial = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : std::string_view("'[\"-/Nn")) t[c] = true;
    return t;
  }();
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && !kSpecial[static_cast<unsigned char>(s[i])]) ++i;
    if (i >= s.size()) break;
    const char c = s[i];
    Token t;
    t.begin = i;
    if (c == '\'') {
      i = scan::ScanQuoted(s, i, '\'', t.closed);
      t.kind = TokenKind::Literal;
    } else if (c == '[') {
      i = scan::ScanQuoted(s, i, ']', t.closed);
      t.kind = TokenKind::BracketName;
    } else if (c == '"') {
      i = scan::ScanQuoted(s, i, '"', t.closed);
      t.kind = TokenKind::QuotedName;
    } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      while (i < s.size() && s[i] != '\n' && s[i] != '\r') ++i;
      t.kind = TokenKind::LineComment;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      const size_t e = s.find("*/", i + 2);
      t.closed = e != std::string_view::npos;
      i = t.closed ? e + 2 : s.size();
      t.kind = TokenKind::BlockComment;
    } else if ((c == 'N' || c == 'n') && i + 1 < s.size() && s[i + 1] == '\'') {
      // Read the run of word characters it ends as Tokenize would: from its start.
      // A number holds points and an exponent's sign ("1e-0xN'": the x starts a word), so the
      // run goes back over them too, to a byte no token of it can hold.
      size_t r = i;
      while (r > 0 && (scan::WordByte(s[r - 1]) || s[r - 1] == '.' ||
                       ((s[r - 1] == '-' || s[r - 1] == '+') && r > 1 && (s[r - 2] == 'e' || s[r - 2] == 'E'))))
        --r;
      bool national = r == i;
      if (!national) {
        ScanTokens(s.substr(r, i + 2 - r), [&](const Token& x) {
          if (x.kind == TokenKind::Literal && x.begin == i - r) national = x.national;
        });
      }
      if (!national) {
        ++i;
        continue;
      }
      i = scan::ScanQuoted(s, i + 1, '\'', t.closed);
      t.kind = TokenKind::Literal;
      t.national = true;
    } else {
      ++i;
      continue;
    }
    t.end = i;
    visit(t);
  }
}


inline std::string_view TextOf(std::string_view sql, const Token& t) {
  return sql.substr(t.begin, t.end - t.begin);
}
// A blank or a comment: what stands between the tokens that mean something.
inline bool IsGap(const Token& t) {
  return t.kind == TokenKind::Blank || t.kind == TokenKind::LineComment || t.kind == TokenKind::BlockComment;
}
// A word equal to `upper` (capitals, ASCII), letter case ignored.
bool IsWord(std::string_view sql, const Token& t, std::string_view upper);
// The index of the next (previous) token that is no gap, from i excluded; npos when none.
size_t NextCode(const std::vector<Token>& v, size_t i);
size_t PrevCode(const std::vector<Token>& v, size_t i);
// The first `first` `second` pair of words (ORDER BY, GROUP BY: blanks or comments between)
// outside every parenthesis, from token `from`: the index of its first word, or npos.
size_t FindClause(std::string_view sql, const std::vector<Token>& v, std::string_view first, std::string_view second,
                  size_t from = 0);
// A name's text without its brackets or quotes (doubled closers read once); a word as it is.
std::string NameText(std::string_view sql, const Token& t);

}  // namespace ado::sql
