// UTF-8 decoding and encoding, and the letter case of the family's texts. One table for the
// runtime's string functions and the embedded engine's collation, UPPER, LOWER and LIKE, so
// that the program and its database fold the same letters.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace vb::utf8 {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes the character at s[i] (i < s.size()) and moves i past it. A byte that does not
// start a valid sequence (overlong, surrogate, beyond U+10FFFF, cut short) is U+FFFD and i
// moves by that one byte, so malformed text never stalls and never loses its length.
inline char32_t Next(std::string_view s, std::size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    ++i;
    return b;
  }
  int len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if (b >= 0xC2 && b <= 0xDF) { len = 2; cp = b & 0x1F; min = 0x80; }
  else if (b >= 0xE0 && b <= 0xEF) { len = 3; cp = b & 0x0F; min = 0x800; }
  else if (b >= 0xF0 && b <= 0xF4) { len = 4; cp = b & 0x07; min = 0x10000; }
  if (len == 0 || s.size() - i < static_cast<std::size_t>(len)) {
    ++i;
    return kReplacement;
  }
  for (int k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += static_cast<std::size_t>(len);
  return cp;
}

std::u32string Decode(std::string_view s);
std::string Encode(std::u32string_view s);
void Append(std::string& out, char32_t c);

// Upper/lower case of ASCII, Latin-1 and the other Windows-1252 letters (š œ ž ÿ); every
// other character is its own case.
inline char32_t Upper(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 32;
  if (c < 0xE0) return c;
  if (c <= 0xFE && c != 0xF7) return c - 32;  // à..þ except ÷
  switch (c) {
    case 0xFF: return 0x178;   // ÿ
    case 0x161: return 0x160;  // š
    case 0x153: return 0x152;  // œ
    case 0x17E: return 0x17D;  // ž
    default: return c;
  }
}

inline char32_t Lower(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  if (c < 0xC0) return c;
  if (c <= 0xDE && c != 0xD7) return c + 32;  // À..Þ except ×
  switch (c) {
    case 0x178: return 0xFF;
    case 0x160: return 0x161;
    case 0x152: return 0x153;
    case 0x17D: return 0x17E;
    default: return c;
  }
}

}  // namespace vb::utf8
