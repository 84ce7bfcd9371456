// The Windows code page of the family's files (Windows-1252) to and from UTF-8.
#pragma once
#include <string>
#include <string_view>

namespace sys {

// UTF-8 -> Windows-1252 ("?" for a character without a code, one "?" per character, so an
// emoji is one "?") and back. The code page's five unassigned bytes 0x81, 0x8D, 0x8F, 0x90 and
// 0x9D read as U+0081, U+008D, ... and write back as the same byte, so any byte survives.
std::string ToCp1252(std::string_view utf8);
std::string FromCp1252(std::string_view bytes);

}  // namespace sys
