#include "db/LiteralesSql.h"

#include "outside/runtime/Strings.h"

namespace db {

std::string Quote(std::string_view text) { return "'" + QuoteInner(text) + "'"; }

std::string QuoteInner(std::string_view text) { return vb::ReplaceBytes(text, "'", "''"); }

std::string EscapeLike(std::string_view text, bool oracle) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '%' || c == '_' || c == '!' || (c == '[' && !oracle)) out += '!';
    out += c;
  }
  return out;
}

}  // namespace db

namespace db::sql {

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
        if (j + 1 < s.size() && s[j + 1] == '\'') {
          j += 2;
          continue;
        }
        closed = true;
        break;
      }
      ++j;
    }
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

bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

bool ContainsWordOutsideLiterals(std::string_view s, std::string_view word) {
  std::string m = CodeMask(s);
  size_t pos = 0;
  while (true) {
    size_t f = vb::ascii::Find(m, word, pos);
    if (f == std::string::npos) return false;
    bool before = f == 0 || !IsWordChar(m[f - 1]);
    size_t e = f + word.size();
    bool after = e >= m.size() || !IsWordChar(m[e]);
    if (before && after) return true;
    pos = f + 1;
  }
}

std::string ReplaceOutsideLiterals(std::string_view s, std::string_view find, std::string_view with) {
  return MapCode(s, [&](std::string_view code) { return vb::ascii::Replace(code, find, with); });
}

}  // namespace db::sql
