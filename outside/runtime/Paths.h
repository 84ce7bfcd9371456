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

}  // namespace sys
