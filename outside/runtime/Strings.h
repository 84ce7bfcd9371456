// VB string functions with VB semantics, on UTF-8 text (positions count characters).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vb {

long Len(std::string_view s);                                // characters
std::string Left(std::string_view s, long n);                // never fails past the end
std::string Right(std::string_view s, long n);
std::string Mid(std::string_view s, long start, long length = -1);  // 1-based; -1 = to the end
// 1-based position of `find` in `s` from `start`, 0 when absent. textCompare ignores case.
long InStr(long start, std::string_view s, std::string_view find, bool textCompare = true);
inline long InStr(std::string_view s, std::string_view find, bool textCompare = true) {
  return InStr(1, s, find, textCompare);
}
long InStrRev(std::string_view s, std::string_view find, bool textCompare = true);
// Replaces every occurrence; textCompare ignores case when matching.
std::string Replace(std::string_view s, std::string_view find, std::string_view with,
                    bool textCompare = true);
std::string UCase(std::string_view s);  // folds Spanish letters (á -> Á, ñ -> Ñ, ...)
std::string LCase(std::string_view s);
std::string Trim(std::string_view s);   // blanks only, as VB
std::string LTrim(std::string_view s);
std::string RTrim(std::string_view s);
std::string Space(long n);
std::string String(long n, char32_t c);
std::string Chr(int code);              // Windows-1252 code to UTF-8
int Asc(std::string_view s);            // Windows-1252 code of the first character
std::vector<std::string> Split(std::string_view s, std::string_view sep);
// Case-insensitive comparison (ASCII and Latin-1 letters), as Option Compare Text.
bool EqualsText(std::string_view a, std::string_view b);
int CompareText(std::string_view a, std::string_view b);
// Replaces every occurrence of the exact bytes. The text is never decoded, so bytes that are
// no UTF-8 pass through as they are (Replace with textCompare=false turns them into U+FFFD).
std::string ReplaceBytes(std::string_view s, std::string_view find, std::string_view with);
// The text with the value of every "pwd=" / "password=" (any case, any prefix such as
// "UserPassword" or "@Password") replaced by "****": up to ";" or the line's end, or the whole
// "{...}" / "\"...\"" quoted value; then every registered secret value, wherever it stands
// (a database message may quote the password). Secrets never reach a message, a log or an
// error row.
std::string HideSecrets(std::string_view text);
// The secret values HideSecrets masks: the session registers its passwords when it connects
// and forgets them when it closes. Values under 3 characters are not kept: masking them would
// garble every text.
void RegisterSecret(std::string_view value);
void ForgetSecrets();
// Format of a number with a VB pattern ("0", "0.00", "#,##0.00", "00000") under Regional.
std::string FormatNumber(double v, std::string_view pattern);
// The same for a currency value, from its exact digits (a double would lose them above 2^53).
struct Currency;
std::string FormatNumber(Currency c, std::string_view pattern);
// VB Format of a date with a VB pattern ("dd/mm/yyyy", "hh:mm:ss", "dd/mm/yy hh:mm", "yyyymmdd").
struct Date;
std::string FormatDate(const Date& d, std::string_view pattern);
// The same text appended to `out`.
void AppendFormatDate(std::string& out, const Date& d, std::string_view pattern);
// VB Format of any value: dates with FormatDate, numbers (and numeric texts) with FormatNumber,
// other texts unchanged; Null and Empty give "". Named formats "Fixed", "Standard", "Percent",
// "General Number", "Short Date", "Long Time", "Short Time", "General Date" are understood.
class Variant;
std::string Format(const Variant& v, std::string_view pattern = "");

// Letter case of ASCII only, positions in bytes: for SQL keywords, object names and connection
// keys, whatever bytes the text holds. The functions above also fold the Windows-1252 letters
// and count characters.
namespace ascii {

char Upper(char c);
std::string Upper(std::string_view s);
char Lower(char c);
std::string Lower(std::string_view s);
bool Equals(std::string_view a, std::string_view b);                      // case ignored
bool StartsWith(std::string_view s, std::string_view prefix);             // case ignored
std::size_t Find(std::string_view s, std::string_view find, std::size_t from = 0);  // case ignored; npos
bool Contains(std::string_view s, std::string_view find);                 // case ignored
// Every occurrence, left to right, not overlapping; case ignored.
std::string Replace(std::string_view s, std::string_view find, std::string_view with);
std::string TrimSpace(std::string_view s);  // blanks, tabs, CR and LF (Trim takes blanks only)
// Every ASCII white space: form feeds and vertical tabs too, which SQL text counts as space.
std::string TrimAllSpace(std::string_view s);

}  // namespace ascii

}  // namespace vb
