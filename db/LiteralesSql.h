// SQL string literals: written from any text, and SQL text split into code and literals so
// that rewrites never touch what lies between apostrophes.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace db {

// 'text' with every apostrophe doubled: a SQL string literal.
std::string Quote(std::string_view text);
// The text with every apostrophe doubled and no apostrophes around: the inside of a literal the
// caller opens and closes itself (a LIKE pattern between its wildcards).
std::string QuoteInner(std::string_view text);

// Typed text inside a LIKE pattern matches only itself: "%", "_" and the escape character "!",
// and "[" where it opens a set (SQL Server and the embedded engine; on Oracle "[" is plain text
// and may not follow an escape), each get "!" in front. Apostrophes are left to QuoteInner. A
// pattern that holds an escape needs kLikeEscapeClause after its literal.
std::string EscapeLike(std::string_view text, bool oracle);
inline constexpr char kLikeEscapeClause[] = " ESCAPE '!'";

}  // namespace db

namespace db::sql {

struct Segment {
  enum class Kind { Code, Literal, Comment, Name };
  size_t begin = 0;
  size_t end = 0;        // one past the last character
  bool literal = false;  // a closed apostrophe literal, quotes included ('' inside = one apostrophe)
  Kind kind = Kind::Code;  // Literal also for one the text ends inside
  bool national = false;  // a literal written N'...': the N ends the code before it
  bool closed = true;     // false for a literal, comment or name the text ends inside
};

// Code and literal segments, in order, as the SQL tokenizer reads the text (an apostrophe inside
// a comment or a [...] or "..." name opens no literal; comments and names are code here). An
// apostrophe without a partner opens a literal that runs to the end of the text (kind Literal,
// `literal` false: no whole literal); *unterminated is then set.
std::vector<Segment> Segments(std::string_view s, bool* unterminated = nullptr);
// The same with comments and names as segments of their own.
std::vector<Segment> PlainSegments(std::string_view s);
// The text with every literal's characters (quotes included, an open one too) replaced by
// '\x01', same length.
std::string CodeMask(std::string_view s);
// The same with comments and [...] and "..." names masked too: only code a rule may read.
std::string PlainCodeMask(std::string_view s);
// Applies f to every stretch outside literals (comments and names included); literals are
// copied unchanged.
std::string MapCode(std::string_view s, const std::function<std::string(std::string_view)>& f);
// Applies f to code alone: literals, comments and names are copied unchanged.
std::string MapPlainCode(std::string_view s, const std::function<std::string(std::string_view)>& f);

// A character of a SQL word: ASCII letter, digit, "_" or any byte beyond ASCII.
bool IsWordChar(char c);
// `word` as a whole word (no word character on either side), outside literals; case ignored.
bool ContainsWordOutsideLiterals(std::string_view s, std::string_view word);
// Replaces outside literals only; case ignored.
std::string ReplaceOutsideLiterals(std::string_view s, std::string_view find, std::string_view with);

}  // namespace db::sql
