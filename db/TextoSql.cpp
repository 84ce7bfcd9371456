/*
 * Splits SQL text into code and apostrophe-literal segments and builds rewrites on that split: a
 * same-length mask that hides literals, a mapper that applies a function to code only, and ASCII
 * case-insensitive find, compare and replace. Segments is the base; CodeMask and MapCode each
 * re-split the text on every call. ContainsWordOutsideLiterals searches the mask, and
 * ReplaceOutsideLiterals runs ReplaceCI through MapCode. Case folding changes only a–z, so bytes
 * beyond ASCII compare exactly.
 */
#include "db/TextoSql.h"

namespace db::txt {

// Example: "a='it''s' b" gives code [0,2), literal [2,9) and code [9,11); the doubled apostrophe
// stays inside the literal.
std::vector<Segment> Segments(std::string_view s, bool* unterminated) {
  std::vector<Segment> out;
  if (unterminated) *unterminated = false;
  size_t i = 0;
  size_t codeStart = 0;
  while (i < s.size()) {
    if (s[i] != '\'') {
      ++i;
      continue;
    }
    if (i > codeStart) out.push_back({codeStart, i, false});
    size_t j = i + 1;
    bool closed = false;
    while (j < s.size()) {
      if (s[j] == '\'') {
        // A doubled apostrophe is one escaped apostrophe: both are skipped so the literal goes on.
        if (j + 1 < s.size() && s[j + 1] == '\'') {
          j += 2;
          continue;
        }
        closed = true;
        break;
      }
      ++j;
    }
    // With no closing apostrophe, the rest of the text becomes one segment marked literal, so
    // CodeMask masks it and MapCode copies it untouched.
    if (!closed) {
      if (unterminated) *unterminated = true;
      out.push_back({i, s.size(), true});
      return out;
    }
    out.push_back({i, j + 1, true});
    i = j + 1;
    codeStart = i;
  }
  if (codeStart < s.size()) out.push_back({codeStart, s.size(), false});
  return out;
}

// Keeping the length lets a position found in the mask index the original text.
std::string CodeMask(std::string_view s) {
  std::string m(s);
  for (const auto& seg : Segments(s))
    if (seg.literal)
      for (size_t k = seg.begin; k < seg.end; ++k) m[k] = '\x01';
  return m;
}

std::string MapCode(std::string_view s, const std::function<std::string(std::string_view)>& f) {
  std::string out;
  out.reserve(s.size());
  for (const auto& seg : Segments(s)) {
    std::string_view part = s.substr(seg.begin, seg.end - seg.begin);
    if (seg.literal)
      out.append(part);
    else
      out.append(f(part));
  }
  return out;
}

char Up(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Upper(std::string_view s) {
  std::string u(s);
  for (auto& c : u) c = Up(c);
  return u;
}

bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// An empty or longer `find` is never found.
size_t FindCI(std::string_view s, std::string_view find, size_t from) {
  if (find.empty() || find.size() > s.size()) return std::string_view::npos;
  for (size_t i = from; i + find.size() <= s.size(); ++i) {
    size_t k = 0;
    while (k < find.size() && Up(s[i + k]) == Up(find[k])) ++k;
    if (k == find.size()) return i;
  }
  return std::string_view::npos;
}

bool ContainsCI(std::string_view s, std::string_view find) {
  return FindCI(s, find) != std::string_view::npos;
}

bool EqualsCI(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Up(a[i]) != Up(b[i])) return false;
  return true;
}

// Non-overlapping, left to right: "aaa" with "aa" replaced by "b" gives "ba". An empty `find`
// returns the text unchanged rather than looping.
std::string ReplaceCI(std::string_view s, std::string_view find, std::string_view with) {
  if (find.empty()) return std::string(s);
  std::string out;
  size_t pos = 0;
  while (true) {
    size_t f = FindCI(s, find, pos);
    if (f == std::string_view::npos) break;
    out.append(s.substr(pos, f - pos));
    out.append(with);
    pos = f + find.size();
  }
  out.append(s.substr(pos));
  return out;
}

std::string Replace(std::string_view s, std::string_view find, std::string_view with) {
  if (find.empty()) return std::string(s);
  std::string out;
  size_t pos = 0;
  while (true) {
    size_t f = s.find(find, pos);
    if (f == std::string_view::npos) break;
    out.append(s.substr(pos, f - pos));
    out.append(with);
    pos = f + find.size();
  }
  out.append(s.substr(pos));
  return out;
}

// Masked characters are '\x01', not word characters, so a literal right next to the word counts as
// a boundary. Restarting at f + 1 lets a later match be tried after one that sits inside a longer
// word.
bool ContainsWordOutsideLiterals(std::string_view s, std::string_view word) {
  std::string m = CodeMask(s);
  size_t pos = 0;
  while (true) {
    size_t f = FindCI(m, word, pos);
    if (f == std::string::npos) return false;
    bool before = f == 0 || !IsWordChar(m[f - 1]);
    size_t e = f + word.size();
    bool after = e >= m.size() || !IsWordChar(m[e]);
    if (before && after) return true;
    pos = f + 1;
  }
}

std::string ReplaceOutsideLiterals(std::string_view s, std::string_view find, std::string_view with) {
  return MapCode(s, [&](std::string_view code) { return ReplaceCI(code, find, with); });
}

// Only spaces are trimmed; tabs and line breaks stay.
std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

}  // namespace db::txt
