// Paths: program folder, per-user temporary folder, the unattended export folder,
// and file names found regardless of letter case (as on Windows).
#pragma once
#include <string>
#include <string_view>

namespace sys {

// VELOMAR_HOME when set, else the executable's folder. No trailing separator.
std::string ProgramFolder();
void SetProgramFolder(const std::string& folder);  // tests and EnlaceExterno.AsignarCarpeta; "" drops it
// Per-user temporary folder, created 0700. No trailing separator.
std::string TempFolder();
// The error log KZERR.LOG of the temporary folder: the folder the Windows-style "temp" (or
// "TEMP") variable names when it is set and private to us (ours, not a link, nobody else may
// write in it), else TempFolder(). Every writer of that log appends through ErrorLog.h.
std::string ErrorLogPath();
// VELOMAR_ENVIAR when set, else <program folder>/ENVIAR. No trailing separator.
std::string EnviarFolder();
// Windows path text to ours: "\" -> "/"; "C:\ENVIAR" maps to EnviarFolder().
std::string NormalizePath(std::string_view path);
// The existing file or folder whose name matches `path` ignoring letter case in every
// component; `path` itself (normalised) when nothing matches.
std::string ResolvePath(std::string_view path);
bool FileExists(std::string_view path);    // a regular file, found regardless of case
bool FolderExists(std::string_view path);
// Joins a folder and a name with one "/".
std::string JoinPath(std::string_view folder, std::string_view name);

// Writes `bytes` as the whole of the file `path`: into a new file of its own beside it (made
// with O_EXCL, so never through a link), flushed to the disk, then renamed over `path`. A link
// standing at `path` is replaced, not followed; when any step fails `path` is as it was and
// the new file is gone. Returns 0, or the errno of the step that failed.
int ReplaceFile(const std::string& path, std::string_view bytes, unsigned mode = 0644);
// A Spanish text for a system error number, for messages ("disco lleno", ...).
std::string SystemErrorText(int errnum);

}  // namespace sys
