// Private to the SQLite dialect: the code points of a text for the SQL Server-like collation,
// LIKE and CHARINDEX, on the runtime's decoder, with every malformed byte a code point of its own.
#pragma once
#include <cstddef>
#include <string_view>

#include "outside/runtime/Utf8.h"

namespace ado::sqlite::codepoints {

// Past every code point: where a malformed byte weighs.
constexpr char32_t kMalformed = 0x110000;

// Decodes the character at s[i] and advances i. A byte that does not begin a valid sequence
// is a character of its own, kMalformed + the byte, so two different malformed texts never
// compare equal and the case functions can hand the byte back as it was.
inline char32_t Next(std::string_view s, std::size_t& i) {
  const std::size_t at = i;
  const char32_t c = vb::utf8::Next(s, i);
  if (c == vb::utf8::kReplacement && i - at == 1) return kMalformed + static_cast<unsigned char>(s[at]);
  return c;
}

}  // namespace ado::sqlite::codepoints
