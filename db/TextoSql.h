// Small text tools of the database class: SQL text split into code and quoted literals, so
// that rewrites never touch what lies between apostrophes; ASCII case-insensitive search.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace db::txt {

struct Segment {
  size_t begin = 0;
  size_t end = 0;        // one past the last character
  bool literal = false;  // an apostrophe literal, quotes included ('' inside = one apostrophe)
};

// Code and literal segments, in order. An apostrophe without a partner opens a literal that
// runs to the end of the text; *unterminated is then set.
std::vector<Segment> Segments(std::string_view s, bool* unterminated = nullptr);
// The text with every literal's characters (quotes included) replaced by '\x01', same length.
std::string CodeMask(std::string_view s);
// Applies f to every code segment; literals are copied unchanged.
std::string MapCode(std::string_view s, const std::function<std::string(std::string_view)>& f);

char Up(char c);
std::string Upper(std::string_view s);
bool IsWordChar(char c);
// VB Replace with text compare: every occurrence, left to right, not overlapping.
std::string ReplaceCI(std::string_view s, std::string_view find, std::string_view with);
size_t FindCI(std::string_view s, std::string_view find, size_t from = 0);
bool ContainsCI(std::string_view s, std::string_view find);
bool EqualsCI(std::string_view a, std::string_view b);
// `word` as a whole word (no letter, digit or "_" on either side), outside literals.
bool ContainsWordOutsideLiterals(std::string_view s, std::string_view word);
// Replaces outside literals only.
std::string ReplaceOutsideLiterals(std::string_view s, std::string_view find, std::string_view with);
std::string Trim(std::string_view s);  // blanks only, as VB
std::string Replace(std::string_view s, std::string_view find, std::string_view with);  // exact

}  // namespace db::txt
