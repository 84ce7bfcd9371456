/*
 * Quotes SQL literals, escapes LIKE patterns, and splits SQL text into code, literal, comment and
 * name segments so that other code can search or rewrite only the code outside literals. Pieces
 * drives a token scanner and is the core of everything else here. The segment, mask and map
 * functions call it with `kinds` false, where comments and names count as code, or true, where
 * they stay apart from code.
 */
#include "db/LiteralesSql.h"

#include "outside/data/SqlTokens.h"
#include "outside/runtime/Strings.h"

namespace db {

std::string Quote(std::string_view text) { return "'" + QuoteInner(text) + "'"; }

// Each apostrophe is doubled: O'Brien becomes O''Brien, and Quote then gives 'O''Brien'.
std::string QuoteInner(std::string_view text) { return vb::ReplaceBytes(text, "'", "''"); }

std::string EscapeLike(std::string_view text, bool oracle) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Each %, _ and ! gets a '!' in front so that a LIKE with '!' as escape matches it literally;
    // "[" is escaped only off Oracle, which has no bracket wildcard. For example, "5%_a" becomes
    // "5!%!_a".
    if (c == '%' || c == '_' || c == '!' || (c == '[' && !oracle)) out += '!';
    out += c;
  }
  return out;
}

}  // namespace db

namespace db::sql {

namespace {
// Segments of the text; with `kinds` false comments and names are part of the code around them.
std::vector<Segment> Pieces(std::string_view s, bool kinds, bool* unterminated) {
  using ado::sql::TokenKind;
  std::vector<Segment> out;
  if (unterminated) *unterminated = false;
  // Empty ranges are dropped, and neighbouring code pieces merge into one segment. Callers
  // therefore never see two code segments in a row.
  auto add = [&](size_t begin, size_t end, Segment::Kind kind, bool national = false, bool closed = true) {
    if (begin == end) return;
    if (!kinds && kind != Segment::Kind::Literal) kind = Segment::Kind::Code;
    if (kind == Segment::Kind::Code && !out.empty() && out.back().kind == Segment::Kind::Code) {
      out.back().end = end;
      return;
    }
    out.push_back({begin, end, kind == Segment::Kind::Literal && closed, kind, national, closed});
  };
  size_t code = 0;  // where the code since the last segment begins
  ado::sql::ScanOpaque(s, [&](const ado::sql::Token& t) {
    add(code, t.begin, Segment::Kind::Code);
    switch (t.kind) {
      case TokenKind::Literal: {
        // For a national literal (N'...'), the N goes with the code and the literal begins at the
        // quote.
        const size_t quote = t.national ? t.begin + 1 : t.begin;
        add(t.begin, quote, Segment::Kind::Code);
        add(quote, t.end, Segment::Kind::Literal, t.national, t.closed);
        // An unclosed literal still forms a segment, but the caller learns of it through the flag.
        if (!t.closed && unterminated) *unterminated = true;
        break;
      }
      case TokenKind::LineComment:
      case TokenKind::BlockComment: add(t.begin, t.end, Segment::Kind::Comment, false, t.closed); break;
      default: add(t.begin, t.end, Segment::Kind::Name, false, t.closed); break;
    }
    code = t.end;
  });
  // Any text after the last token is trailing code.
  add(code, s.size(), Segment::Kind::Code);
  return out;
}
}  // namespace

std::vector<Segment> Segments(std::string_view s, bool* unterminated) { return Pieces(s, false, unterminated); }
std::vector<Segment> PlainSegments(std::string_view s) { return Pieces(s, true, nullptr); }

namespace {
std::string Mask(std::string_view s, bool plain) {
  std::string m(s);
  // Masked bytes become \x01 in place, so offsets match the input and a search cannot match inside
  // a literal.
  for (const auto& seg : Pieces(s, plain, nullptr))
    if (seg.kind == Segment::Kind::Literal || (plain && seg.kind != Segment::Kind::Code))
      for (size_t k = seg.begin; k < seg.end; ++k) m[k] = '\x01';
  return m;
}

std::string Map(std::string_view s, const std::function<std::string(std::string_view)>& f, bool plain) {
  std::string out;
  out.reserve(s.size());
  std::string code;  // a stretch handed to f at once
  auto flush = [&] {
    if (!code.empty()) out.append(f(code));
    code.clear();
  };
  // Code segments pile up and go to `f` in one call per stretch. Skipped parts are copied
  // unchanged, so the output length may differ only where `f` changes it.
  for (const auto& seg : Pieces(s, plain, nullptr)) {
    std::string_view part = s.substr(seg.begin, seg.end - seg.begin);
    if (seg.kind == Segment::Kind::Literal || (plain && seg.kind != Segment::Kind::Code)) {
      flush();
      out.append(part);
    } else {
      code.append(part);
    }
  }
  flush();
  return out;
}
}  // namespace

std::string CodeMask(std::string_view s) { return Mask(s, false); }
std::string PlainCodeMask(std::string_view s) { return Mask(s, true); }

std::string MapCode(std::string_view s, const std::function<std::string(std::string_view)>& f) {
  return Map(s, f, false);
}

std::string MapPlainCode(std::string_view s, const std::function<std::string(std::string_view)>& f) {
  return Map(s, f, true);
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
    // A hit counts only at word boundaries, so ID matches in "ID =" but not in "IDX". Otherwise
    // the search resumes one byte further on.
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
