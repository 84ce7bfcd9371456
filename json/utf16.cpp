/*
 * Converts between UTF-8 and UTF-16 by hand, with one encoder (PutUtf8) shared by both output
 * paths. ToUtf16 decodes byte by byte and writes U+FFFD for each byte that does not start a valid
 * sequence, then moves on by one byte, so each stray continuation byte after it becomes its own
 * U+FFFD. ToUtf8 and ToValidUtf8 both go through Utf8 and differ only in how an unpaired surrogate
 * half is written: as its own three-byte form, or as U+FFFD.
 */
#include "json/utf16.h"

namespace json {

namespace {

// The UTF-8 byte count is chosen by range; for example U+00E9 gives 0xC0|0x03 = C3, then 0x80|0x29
// = A9.
void PutUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

std::u16string ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out += static_cast<char16_t>(b);
      ++i;
      continue;
    }
    int len = 0;
    char32_t c = 0;
    char32_t min = 0;
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2, c = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3, c = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4, c = b & 0x07, min = 0x10000;
    }
    // The whole sequence must lie inside the input; a lead byte at the end with too few bytes
    // after it fails here instead of reading past the end.
    bool ok = len > 0 && i + len <= n;
    for (int k = 1; ok && k < len; ++k) {
      const unsigned char t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) ok = false;
      else c = (c << 6) | (t & 0x3F);
    }
    // The check c < min rejects overlong forms: E0 80 80 decodes to 0, below 0x800, and becomes
    // U+FFFD.
    if (!ok || c < min || c > 0x10FFFF) {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    // The pair is split from the value above 0x10000; for example U+1F600 leaves 0xF600, giving a
    // high half of D800+0x3D = D83D and a low half of DC00+0x200 = DE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);  // a surrogate half written alone comes back as itself
    }
    i += len;
  }
  return out;
}

namespace {

std::string Utf8(std::u16string_view s, bool keepLoneHalves) {
  std::string out;
  out.reserve(s.size());
  const size_t n = s.size();
  for (size_t i = 0; i < n; ++i) {
    const char16_t u = s[i];
    // Only a high half followed directly by a low half is joined; a low half first, or a high half
    // at the end, falls through to the lone-half branches.
    if (IsHigh(u) && i + 1 < n && IsLow(s[i + 1])) {
      const char32_t c = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      PutUtf8(out, c);
      ++i;
    } else if (!keepLoneHalves && (IsHigh(u) || IsLow(u))) {
      PutUtf8(out, 0xFFFD);
    } else {
      PutUtf8(out, u);
    }
  }
  return out;
}

}  // namespace

std::string ToUtf8(std::u16string_view s) { return Utf8(s, true); }

std::string ToValidUtf8(std::u16string_view s) { return Utf8(s, false); }

}  // namespace json
