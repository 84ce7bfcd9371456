// The error log KZERR.LOG: every writer appends through here, so that the file is opened the
// same safe way whoever writes it.
#pragma once
#include <string>
#include <string_view>

namespace sys {

// Appends one line to the log at `path` (UTF-8 in; Windows-1252 with CR LF out; line breaks
// inside become blanks; passwords hidden). The file is opened without following a link,
// created 0600 (tightened to 0600 when an older one is looser), and refused when it is not a
// plain file of ours. False when the line was not written.
bool AppendLogLine(const std::string& path, std::string_view line);

// The same into ErrorLogPath(); when that file is refused or cannot be written, into the
// KZERR.LOG of the private temporary folder.
void AppendErrorLog(std::string_view line);

// Appends "date time Rutina: r Mensaje m Respondió : w" the same way, each text on one line.
// A log that cannot be written loses the line, never the caller's work.
void AppendErrorLog(const std::string& rutina, const std::string& mensaje, const std::string& palabra = "");

}  // namespace sys
