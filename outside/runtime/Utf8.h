// UTF-8 decoding and encoding, and the letter folding Option Compare Text uses.
// Internal to the runtime library.
#pragma once
#include <string>
#include <string_view>

namespace vb::detail {

// Decodes UTF-8 into code points. A byte that does not start a valid sequence becomes
// U+FFFD (one per bad byte), so malformed text never throws and never loses its length.
std::u32string Decode(std::string_view s);
std::string Encode(std::u32string_view s);
void Append(std::string& out, char32_t c);

// Upper/lower case of ASCII, Latin-1 and the Windows-1252 letters (š œ ž ÿ).
char32_t Upper(char32_t c);
char32_t Lower(char32_t c);

}  // namespace vb::detail
