// UTF-8 <-> UTF-16 for the JSON reader and the text builder.
// The reader works on UTF-16 code units (positions, \u escapes and lone surrogate halves
// count and behave as on the original platform); the rest of the program holds UTF-8.
// ToUtf8 keeps a lone surrogate half through the round trip: it is written as its own
// three-byte sequence (the generalized form of UTF-8) and read back as the same code unit.
// A byte that does not start a valid sequence becomes U+FFFD.
#pragma once
#include <string>
#include <string_view>

namespace json {

std::u16string ToUtf16(std::string_view utf8);
std::string ToUtf8(std::u16string_view utf16);
// The same, but a lone surrogate half becomes U+FFFD: always valid UTF-8, for text handed to
// the rest of the program, where it is stored and shown.
std::string ToValidUtf8(std::u16string_view utf16);

}  // namespace json
