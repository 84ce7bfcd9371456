#include "outside/data/SqlTokens.h"

namespace ado::sql {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The code point of the UTF-8 sequence at s[i] and its length; a byte that starts no valid
// sequence reads as itself, one byte long.
char32_t Decode(std::string_view s, size_t i, size_t& len) {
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

// Letters of Windows-1252 beyond ASCII, and letters of other scripts; its punctuation and
// symbols (NBSP, ¿ ¡ « » ° × ÷, quotes, dashes, €, ...) are no part of a word.
bool IsLetterBeyondAscii(char32_t cp) {
  if (cp < 0xA0) return false;  // control characters
  if (cp < 0xC0) return cp == 0xAA || cp == 0xB5 || cp == 0xBA;
  if (cp < 0x100) return cp != 0xD7 && cp != 0xF7;
  if (cp == 0x2C6 || cp == 0x2DC) return false;  // the modifier circumflex and tilde
  if (cp >= 0x2000 && cp < 0x2C00) return false;  // punctuation, currency, symbols, arrows
  if (cp >= 0x3000 && cp < 0x3040) return false;
  if (cp == 0xFEFF || cp >= 0x1F000) return false;
  return true;
}

size_t ScanQuoted(std::string_view s, size_t i, char close, bool& closed) {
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

}  // namespace

size_t WordCharLength(std::string_view s, size_t i) {
  if (i >= s.size()) return 0;
  const char c = s[i];
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '_' || c == '@' || c == '#' || c == '$')
    return 1;
  if (static_cast<unsigned char>(c) < 0x80) return 0;
  size_t len = 1;
  const char32_t cp = Decode(s, i, len);
  if (len == 1) return 1;  // no valid sequence: a byte of another code page, kept in the word
  return IsLetterBeyondAscii(cp) ? len : 0;
}

std::vector<Token> Tokenize(std::string_view s) {
  std::vector<Token> out;
  out.reserve(s.size() / 4 + 1);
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
    } else if (c != '$' && WordCharLength(s, i) > 0) {
      for (size_t n; (n = WordCharLength(s, i)) > 0;) i += n;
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
      } else {
        for (std::string_view op : kTwo)
          if (s.substr(i, 2) == op) n = 2;
      }
      i += n;
      t.kind = TokenKind::Punct;
    }
    t.end = i;
    out.push_back(t);
  }
  return out;
}

bool IsWord(std::string_view sql, const Token& t, std::string_view upper) {
  if (t.kind != TokenKind::Word || t.end - t.begin != upper.size()) return false;
  for (size_t k = 0; k < upper.size(); ++k) {
    char c = sql[t.begin + k];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upper[k]) return false;
  }
  return true;
}

size_t NextCode(const std::vector<Token>& v, size_t i) {
  for (size_t k = i + 1; k < v.size(); ++k)
    if (!IsGap(v[k])) return k;
  return std::string_view::npos;
}

size_t PrevCode(const std::vector<Token>& v, size_t i) {
  for (size_t k = i; k-- > 0;)
    if (!IsGap(v[k])) return k;
  return std::string_view::npos;
}

std::string NameText(std::string_view sql, const Token& t) {
  const std::string_view x = TextOf(sql, t);
  if (t.kind != TokenKind::BracketName && t.kind != TokenKind::QuotedName) return std::string(x);
  const char close = t.kind == TokenKind::BracketName ? ']' : '"';
  std::string out;
  const size_t last = t.closed ? x.size() - 1 : x.size();
  for (size_t k = 1; k < last; ++k) {
    out += x[k];
    if (x[k] == close) ++k;
  }
  return out;
}

}  // namespace ado::sql
