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

// The position of the first byte that is not ASCII (npos when there is none): up to there a
// UTF-8 text is already Windows-1252, which spares the decoding of most lines.
size_t FirstNonAscii(std::string_view s);
// Appends `utf8` converted to Windows-1252; `desde` (a character boundary, usually
// FirstNonAscii) marks the ASCII prefix copied as it is.
void AppendCp1252(std::string& out, std::string_view utf8, size_t desde);

}  // namespace sys
