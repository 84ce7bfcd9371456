// SQL Server text on the embedded engine: translation at execution time (quote-aware,
// never inside literals), and the SQL Server functions and comparison rules registered
// on each SQLite connection.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace ado::sqlite {

// Name of the collation that ignores letter case and trailing blanks, as SQL Server's
// default collation does; every text column of the embedded schema is declared with it.
inline constexpr const char* kCollation = "SQLSERVER_CI";

// Translates one SQL Server statement or batch (CR/LF-separated statements, BEGIN TRAN,
// SET NOCOUNT, IF NOT EXISTS guards, ...) into the SQLite statements to run, in order.
// `numbers` maps a number literal's text to the text the engine is given instead.
std::vector<std::string> TranslateBatch(std::string_view sqlServerText,
                                        const std::map<std::string, std::string>* numbers = nullptr);

// The number literals of a text (outside quotes, comments and names) the engine would read
// as a double: those with a point or an exponent, and integers too long for 64 bits.
std::vector<std::string> RealLiterals(std::string_view text);

// Registers the collation and the SQL Server functions (getdate, len, charindex, left,
// right, space, replicate, ...) on a connection.
void RegisterSqlServerCompat(sqlite3* db);

}  // namespace ado::sqlite
