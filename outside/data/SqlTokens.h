// T-SQL text read into tokens, once, the same way for every part of the program that must
// understand it: where a literal, a comment or a name ends is decided here and nowhere else.
// The tokens cover the text exactly, in order (blanks included), so a reader can cut or
// rebuild the text from their positions.
#pragma once
#include <cstddef>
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
// A name's text without its brackets or quotes (doubled closers read once); a word as it is.
std::string NameText(std::string_view sql, const Token& t);

}  // namespace ado::sql
