#include "outside/data/SqlTokens.h"

namespace ado::sql {

namespace {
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

}  // namespace


size_t WordCharLength(std::string_view s, size_t i) {
  if (i >= s.size()) return 0;
  const char c = s[i];
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || scan::IsDigit(c) || c == '_' || c == '@' || c == '#' || c == '$')
    return 1;
  if (static_cast<unsigned char>(c) < 0x80) return 0;
  size_t len = 1;
  const char32_t cp = scan::Decode(s, i, len);
  if (len == 1) return 1;  // no valid sequence: a byte of another code page, kept in the word
  return IsLetterBeyondAscii(cp) ? len : 0;
}

std::vector<Token> Tokenize(std::string_view s) {
  std::vector<Token> out;
  out.reserve(s.size() / 4 + 1);
  ScanTokens(s, [&](const Token& t) { out.push_back(t); });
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
