// The SQL Server comparison rules and functions registered on a SQLite connection.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <ctime>
#include <string>

#include "outside/data/SqliteDialect.h"
#include "tests/support/ParesMayusculas.h"

namespace {

// A fresh in-memory database for each test, with the compatibility layer registered before the
// table is made; NOMBRE is UNIQUE under SQLSERVER_CI, so its index compares values with that
// collation.
class Compat : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    ado::sqlite::RegisterSqlServerCompat(db_);
    Exec("CREATE TABLE T (ID INTEGER PRIMARY KEY, NOMBRE VARCHAR(30) COLLATE SQLSERVER_CI UNIQUE)");
  }
  void TearDown() override { sqlite3_close(db_); }

  // A failed ASSERT_EQ inside this void helper returns only from the helper, not from the test, so
  // later steps still run.
  void Exec(const std::string& sql) {
    char* err = nullptr;
    ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "") << " in " << sql;
  }

  // First column of the first row as text ("NULL" for a Null), or "ERROR: ...".
  std::string Scalar(const std::string& sql) {
    // Errors come back as text starting with "ERROR: " instead of failing, so a test can assert
    // that a statement is rejected; only the first row's first column is read.
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      return std::string("ERROR: ") + sqlite3_errmsg(db_);
    }
    std::string r = "NO ROW";
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
      const auto* t = sqlite3_column_text(st, 0);
      r = t ? reinterpret_cast<const char*>(t) : "NULL";
    } else if (rc != SQLITE_DONE) {
      r = std::string("ERROR: ") + sqlite3_errmsg(db_);
    }
    sqlite3_finalize(st);
    return r;
  }

  sqlite3* db_ = nullptr;
};

TEST_F(Compat, CollationIgnoresCaseAndTrailingBlanks) {
  Exec("INSERT INTO T (ID, NOMBRE) VALUES (1, 'juan'), (2, 'Ñandú S.A.'), (3, '  12')");
  // 'JUAN ' finds 'juan' because case and trailing blanks are both ignored.
  EXPECT_EQ(Scalar("SELECT ID FROM T WHERE NOMBRE = 'JUAN '"), "1");
  EXPECT_EQ(Scalar("SELECT ID FROM T WHERE NOMBRE = 'ñANDÚ s.a.'"), "2");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T WHERE NOMBRE = 'nandu s.a.'"), "0");  // accents count
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T WHERE NOMBRE = '12'"), "0");          // leading blanks count
  // Trailing blanks are ignored on both sides while the two leading ones must match, so this finds
  // row 3.
  EXPECT_EQ(Scalar("SELECT ID FROM T WHERE NOMBRE = '  12   '"), "3");
}

TEST_F(Compat, UniqueKeyFollowsTheCollation) {
  Exec("INSERT INTO T (ID, NOMBRE) VALUES (1, 'juan')");
  // The unique index uses the column's collation, so 'JUAN  ' collides with 'juan' and the insert
  // fails with the extended code for a unique violation.
  EXPECT_NE(sqlite3_exec(db_, "INSERT INTO T (ID, NOMBRE) VALUES (2, 'JUAN  ')", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(sqlite3_extended_errcode(db_), SQLITE_CONSTRAINT_UNIQUE);
}

TEST_F(Compat, OrderTakesAccentedLettersAsTheirBaseLetterAndEnyeAfterN) {
  Exec("INSERT INTO T (ID, NOMBRE) VALUES (1, 'oso'), (2, 'ñu'), (3, 'nube'), (4, 'Éter'), (5, 'ezra'), (6, 'Zeta'), "
       "(7, 'etna')");
  // Accented letters sort as their base letter and case is ignored: Éter sorts as eter, ahead of
  // etna at the third letter, ñu falls between nube and oso, and Zeta comes last.
  EXPECT_EQ(Scalar("SELECT group_concat(NOMBRE, ',') FROM (SELECT NOMBRE FROM T ORDER BY NOMBRE)"),
            "Éter,etna,ezra,nube,ñu,oso,Zeta");
}

// The collation must be a consistent order (indexes depend on it): antisymmetric, and
// unchanged by a common prefix, whatever the bytes, malformed UTF-8 included.
TEST_F(Compat, CollationIsAConsistentOrder) {
  // The expression gives 1, 0 or -1, so one statement reports the collation's full three-way
  // result.
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db_, "SELECT (?1 > ?2 COLLATE SQLSERVER_CI) - (?1 < ?2 COLLATE SQLSERVER_CI)", -1, &st, nullptr),
            SQLITE_OK);
  // SQLITE_TRANSIENT has SQLite copy each bound text, and the reset lets the same prepared
  // statement run again for the next pair.
  auto cmp = [&](const std::string& a, const std::string& b) {
    sqlite3_bind_text(st, 1, a.data(), static_cast<int>(a.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
    const int r = sqlite3_column_int(st, 0);
    sqlite3_reset(st);
    return r;
  };
  // Letters with and without accents, blanks, digits and raw bytes; joined at random they can make
  // or break multi-byte sequences, which the collation must still order consistently.
  const char* const pieces[] = {"a", "A", "e", "é", "É", "n", "ñ", "Ñ", "z", " ", "1", "\xC3", "\xA9", "\xE2\x82\xAC", "_", "ü"};
  const std::string prefixes[] = {"", "é", "ñandú ", "   12", "\xE2\x82\xAC"};
  unsigned seed = 12345;
  // A fixed seed and a linear congruential step giving 15-bit values, so the same 3000 pairs come
  // up on every run and a failure can be reproduced.
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int round = 0; round < 3000; ++round) {
    std::string a, b;
    for (unsigned k = next() % 5; k > 0; --k) a += pieces[next() % std::size(pieces)];
    // b begins with a random prefix of a, possibly all or none of it, so equal strings and one
    // string being a prefix of the other come up often.
    b = a.substr(0, next() % (a.size() + 1));
    for (unsigned k = next() % 4; k > 0; --k) b += pieces[next() % std::size(pieces)];
    const int r = cmp(a, b);
    ASSERT_EQ(cmp(b, a), -r) << a << " | " << b;
    // The same prefix added to both sides must leave the result unchanged; the prefixes include
    // blanks and multi-byte characters.
    for (const std::string& p : prefixes) ASSERT_EQ(cmp(p + a, p + b), r) << p << " + " << a << " | " << b;
  }
  sqlite3_finalize(st);
}

// Case is folded for Latin letters but accents count, brackets give character classes and ranges,
// [%] matches a literal percent sign, and a Null pattern gives Null.
TEST_F(Compat, LikeIgnoresCaseOfLatinLettersAndKnowsCharacterClasses) {
  EXPECT_EQ(Scalar("SELECT 'ÑANDÚ' LIKE 'ñand%'"), "1");
  EXPECT_EQ(Scalar("SELECT 'Ñandú' LIKE '%DÚ'"), "1");
  EXPECT_EQ(Scalar("SELECT 'nandu' LIKE 'ñandu'"), "0");
  EXPECT_EQ(Scalar("SELECT 'A7' LIKE '[a-c][0-9]'"), "1");
  EXPECT_EQ(Scalar("SELECT 'D7' LIKE '[^a-c]_'"), "1");
  EXPECT_EQ(Scalar("SELECT '50%' LIKE '50[%]'"), "1");
  EXPECT_EQ(Scalar("SELECT '50x' LIKE '50[%]'"), "0");
  EXPECT_EQ(Scalar("SELECT 'a_b' LIKE 'a!_b' ESCAPE '!'"), "1");
  EXPECT_EQ(Scalar("SELECT 'axb' LIKE 'a!_b' ESCAPE '!'"), "0");
  EXPECT_EQ(Scalar("SELECT 'x' LIKE NULL"), "NULL");
  // '%ab_' must hold at the end of the text: 'abcabd' matches, while 'abcab' has nothing after its
  // last ab.
  EXPECT_EQ(Scalar("SELECT 'abcabd' LIKE '%ab_' || '' AND 'abcab' NOT LIKE '%ab_'"), "1");
  EXPECT_EQ(Scalar("SELECT '' LIKE '%' AND '' NOT LIKE '_' AND 'a%b' LIKE 'a[%]b' AND 'ab' LIKE 'a%%b'"), "1");
  // A typed filter full of % stays fast: 2,000 characters against 40 wildcards.
  EXPECT_EQ(Scalar("SELECT replicate('a', 2000) LIKE replicate('%a', 40) || '%b'"), "0");
}

// Every Windows-1252 letter with a case pair: the collation, LIKE, CHARINDEX, UPPER and LOWER
// all fold it, both ways, as the family's server does.
TEST_F(Compat, EveryWindows1252LetterFoldsBothWays) {
  // For each pair the collation compares equal both ways (11), LIKE matches four ways (1111),
  // CHARINDEX finds either case as the third character after 'ab' (33), and UPPER and LOWER map
  // both spellings to one.
  for (const auto& [capital, small] : soporte::ParesMayusculas()) {
    SCOPED_TRACE(capital + small);
    const std::string c = "'x" + capital + "y'";
    const std::string s = "'X" + small + "Y'";
    EXPECT_EQ(Scalar("SELECT (" + c + " = " + s + " COLLATE SQLSERVER_CI) || (" + s + " = " + c +
                     " COLLATE SQLSERVER_CI)"),
              "11");
    EXPECT_EQ(Scalar("SELECT (" + c + " LIKE " + s + ") || (" + s + " LIKE " + c + ") || ('" + small +
                     "' LIKE '[" + capital + "]') || ('" + capital + "' LIKE '%" + small + "')"),
              "1111");
    EXPECT_EQ(Scalar("SELECT charindex('" + capital + "', 'ab" + small + "') || charindex('" + small + "', 'ab" +
                     capital + "')"),
              "33");
    EXPECT_EQ(Scalar("SELECT upper(" + s + ") || '|' || upper(" + c + ")"), "X" + capital + "Y|X" + capital + "Y");
    EXPECT_EQ(Scalar("SELECT lower(" + c + ") || '|' || lower(" + s + ")"), "x" + small + "y|x" + small + "y");
  }
  // Then the same folding through the table's collation and its unique index, with letters outside
  // the Latin-1 range of the code page.
  Exec("INSERT INTO T (ID, NOMBRE) VALUES (1, 'škoda'), (2, 'Œuvre'), (3, 'ÿ')");
  EXPECT_EQ(Scalar("SELECT ID FROM T WHERE NOMBRE = 'ŠKODA'"), "1");
  EXPECT_EQ(Scalar("SELECT ID FROM T WHERE NOMBRE = 'œUVRE '"), "2");
  EXPECT_EQ(Scalar("SELECT ID FROM T WHERE NOMBRE = 'Ÿ'"), "3");
  EXPECT_EQ(Scalar("SELECT upper('škoda') || lower('ŽAŸ')"), "ŠKODAžaÿ");
  EXPECT_NE(sqlite3_exec(db_, "INSERT INTO T (ID, NOMBRE) VALUES (4, 'ŠKODA')", nullptr, nullptr, nullptr), SQLITE_OK);
}

// Characters without a case pair come back as they were, malformed bytes included, and two
// different malformed bytes stay different.
TEST_F(Compat, CaseFunctionsLeaveOtherCharactersAlone) {
  EXPECT_EQ(Scalar("SELECT upper('ß×÷µ€ª') || lower('ß×÷µ€ª')"), "ß×÷µ€ªß×÷µ€ª");
  // Bytes that form no character pass through UPPER and LOWER unchanged, while the ASCII letters
  // around them still change case.
  EXPECT_EQ(Scalar("SELECT upper('a\xE9" "b') || lower('A\xC3')"), "A\xE9" "Ba\xC3");
  // Two different stray bytes stay unequal even under the case-folding collation, while equal ones
  // match: 01.
  EXPECT_EQ(Scalar("SELECT ('a\xE9' = 'A\xE8' COLLATE SQLSERVER_CI) || ('a\xE9' = 'A\xE9' COLLATE SQLSERVER_CI)"), "01");
}

TEST_F(Compat, LenCountsCharactersWithoutTrailingBlanks) {
  // Trailing blanks are dropped and characters, not bytes, are counted: '  ñá' keeps its two
  // leading blanks and gives 4, and a number is measured as its text, 12345 giving 5.
  EXPECT_EQ(Scalar("SELECT len('abc   ')"), "3");
  EXPECT_EQ(Scalar("SELECT len('  ñá')"), "4");
  EXPECT_EQ(Scalar("SELECT len('')"), "0");
  EXPECT_EQ(Scalar("SELECT len(NULL)"), "NULL");
  EXPECT_EQ(Scalar("SELECT len(12345)"), "5");
}

TEST_F(Compat, CharIndexIsOneBasedCaseInsensitiveAndTakesAStart) {
  EXPECT_EQ(Scalar("SELECT charindex('B', 'abcabc')"), "2");
  // The start position is 1-based: from the third character of 'abcabc' the next b is at 5; a
  // start past the end gives 0.
  EXPECT_EQ(Scalar("SELECT charindex('b', 'abcabc', 3)"), "5");
  EXPECT_EQ(Scalar("SELECT charindex('z', 'abc')"), "0");
  EXPECT_EQ(Scalar("SELECT charindex('ú', 'ÑANDÚ')"), "5");
  EXPECT_EQ(Scalar("SELECT charindex('a', 'abc', 10)"), "0");
  EXPECT_EQ(Scalar("SELECT charindex(NULL, 'abc')"), "NULL");
}

TEST_F(Compat, StringFunctions) {
  EXPECT_EQ(Scalar("SELECT sqlserver_left('ñandú', 2) || '|' || sqlserver_right('ñandú', 2)"), "ña|dú");
  EXPECT_EQ(Scalar("SELECT sqlserver_left('abc', 10) || sqlserver_right('abc', 0) || '|'"), "abc|");
  EXPECT_EQ(Scalar("SELECT '[' || space(3) || ']'"), "[   ]");
  EXPECT_EQ(Scalar("SELECT replicate('0', 4) || replicate('ab', 2)"), "0000abab");
  EXPECT_EQ(Scalar("SELECT upper('ñandú s.a.') || lower('ÁÉ')"), "ÑANDÚ S.A.áé");
  EXPECT_EQ(Scalar("SELECT ltrim(rtrim('  a  ')) || '|'"), "a|");
  EXPECT_EQ(Scalar("SELECT replace('Ñandú y ñandú', 'ÑAND', 'kand')"), "kandú y kandú");
  // An empty search string leaves the text as it was, and an empty replacement deletes each match.
  EXPECT_EQ(Scalar("SELECT replace('abc', '', 'x') || replace('aaa', 'a', '') || '|'"), "abc|");
  // A negative length must raise an error, checked by the "ERROR" prefix that Scalar returns.
  EXPECT_EQ(Scalar("SELECT sqlserver_left('abc', -1)").rfind("ERROR", 0), 0u);
}

// Local time in the ISO form the program stores dates in, so the two compare.
TEST_F(Compat, GetDateIsTheLocalTimeInIsoForm) {
  // The year read before and after the statement: a run over New Year's midnight has either.
  auto year = [] {
    std::time_t now = std::time(nullptr);
    std::tm tmv{};
    localtime_r(&now, &tmv);
    char y[8];
    std::strftime(y, sizeof y, "%Y", &tmv);
    return std::string(y);
  };
  const std::string before = year();
  const std::string d = Scalar("SELECT getdate()");
  const std::string after = year();
  // Nineteen characters: a four-digit year, then date and time separated by 'T', not a blank.
  ASSERT_EQ(d.size(), 19u) << d;
  EXPECT_TRUE(d.substr(0, 4) == before || d.substr(0, 4) == after) << d;
  EXPECT_EQ(d[4], '-');
  EXPECT_EQ(d[10], 'T');
  EXPECT_EQ(d[13], ':');
}

TEST_F(Compat, DateFunctions) {
  // DATEADD keeps the separator of its input, moves month ends to the last day of the target month
  // (31 January plus one month in 2024 gives 29 February), and gives a date-only input a T00:00:00
  // time.
  EXPECT_EQ(Scalar("SELECT dateadd('day', 1, '2024-02-28T10:00:00')"), "2024-02-29T10:00:00");
  EXPECT_EQ(Scalar("SELECT dateadd('month', 1, '2024-01-31 00:00:00')"), "2024-02-29 00:00:00");
  EXPECT_EQ(Scalar("SELECT dateadd('yy', -1, '2024-02-29')"), "2023-02-28T00:00:00");
  // DATEDIFF counts boundaries crossed, not elapsed time: two minutes across midnight is 1 day,
  // and 31 January to 1 March is 2 months.
  EXPECT_EQ(Scalar("SELECT datediff('day', '2024-12-31 23:59:00', '2025-01-01 00:01:00')"), "1");
  EXPECT_EQ(Scalar("SELECT datediff('month', '2024-01-31', '2024-03-01')"), "2");
  EXPECT_EQ(Scalar("SELECT datepart('dw', '2026-12-12')"), "7");  // a Saturday
  EXPECT_EQ(Scalar("SELECT year('2026-12-12') || month('2026-12-12') || day('2026-12-12')"), "20261212");
  EXPECT_EQ(Scalar("SELECT strftime('%d/%m/%Y', '2026-12-12T18:30:00')"), "12/12/2026");
}

// SQL Server text translated and run: the results SQL Server would give.
TEST_F(Compat, TranslatedStatementsBehaveAsOnSqlServer) {
  // Each translated statement that starts with SELECT is read for its first value and any other is
  // executed; the result of the last SELECT is returned, or an empty string when the batch has
  // none.
  auto run = [&](const std::string& sqlServer) {
    std::string last;
    for (const std::string& s : ado::sqlite::TranslateBatch(sqlServer)) {
      if (s.rfind("SELECT", 0) == 0) last = Scalar(s);
      else Exec(s);
    }
    return last;
  };
  run("INSERT INTO T (ID, NOMBRE) VALUES (1, '  JUAN')");
  // The row holds '  JUAN'; LTRIM(RTRIM(...)) strips the blanks and the COLLATE the translator
  // adds folds the case, so 'juan' finds ID 1.
  EXPECT_EQ(run("SELECT TOP 1  * FROM T with(nolock)  WHERE LTRIM(RTRIM(NOMBRE)) ='juan' "), "1");
  EXPECT_EQ(run("SELECT 'Sr. ' + LTRIM(NOMBRE) + ' (' + CONVERT(varchar, ID) + ')' FROM T"), "Sr. JUAN (1)");
  const std::string guarded = "IF NOT EXISTS (SELECT * FROM T WHERE NOMBRE = 'ANA') INSERT INTO T (ID, NOMBRE) VALUES (2, 'ANA')";
  // Run twice, the guarded insert adds ANA only once, so the table holds 2 rows.
  run(guarded);
  run(guarded);
  EXPECT_EQ(run("SELECT COUNT(*) FROM T"), "2");
  run("UPDATE T SET NOMBRE = 'ANA M' FROM T WHERE ID = 2");
  EXPECT_EQ(run("SELECT NOMBRE FROM T WHERE ID = 2"), "ANA M");
  // BEGIN and the DELETE run in one call and the ROLLBACK in another; the connection stays inside
  // the transaction between calls, so the row comes back.
  run("BEGIN TRANSACTION \r\r\rDELETE T WHERE ID = 2\r");
  run("ROLLBACK TRANSACTION");
  EXPECT_EQ(run("SELECT COUNT(*) FROM T"), "2");
  EXPECT_EQ(run("SELECT CONVERT(DATETIME, '31/12/2026 10:30:00', 103)"), "2026-12-31T10:30:00");
  EXPECT_EQ(run("SELECT CONVERT(DATETIME, '31/12/2026', 103)"), "2026-12-31");
  EXPECT_EQ(run("SELECT CONVERT(DATETIME, '12/31/2026 08:00', 101)"), "2026-12-31T08:00");
  // varchar(10) cuts the style-103 text to its date part, dropping the time.
  EXPECT_EQ(run("SELECT CONVERT(varchar(10), '2026-12-31T10:30:00', 103)"), "31/12/2026");
  EXPECT_EQ(run("SELECT ISNULL(NULL, 'x') + LEFT('abc', 2) + RIGHT('abc', 1) + SPACE(1) + REPLICATE('-', 2)"), "xabc --");
  // LEN ignores the two trailing blanks, 3, and CHARINDEX finds C at 3 regardless of case,
  // totalling 6.
  EXPECT_EQ(run("SELECT LEN('abc  ') + CHARINDEX('C', 'abc')"), "6");
  EXPECT_EQ(run("SELECT DATEDIFF(day, '2026-12-01', DATEADD(month, 1, '2026-12-01'))"), "31");
  // IF with blocks and ELSE: the condition holds for the whole branch, as evaluated before it.
  const std::string ensure =
      "IF NOT EXISTS (SELECT * FROM T WHERE ID = 5)\r\nBEGIN\r\n"
      "  INSERT INTO T (ID, NOMBRE) VALUES (5, 'cinco')\r\n  INSERT INTO T (ID, NOMBRE) VALUES (6, 'seis')\r\n"
      "END\r\nELSE\r\nBEGIN\r\n  UPDATE T SET NOMBRE = NOMBRE + '!' WHERE ID IN (5, 6)\r\nEND\r\n";
  // The first run finds no ID 5 and inserts both rows; the second takes the ELSE branch and
  // appends '!' to both, since the condition is fixed before either branch's statements run.
  run(ensure);
  EXPECT_EQ(run("SELECT group_concat(NOMBRE, ',') FROM (SELECT NOMBRE FROM T WHERE ID >= 5 ORDER BY ID)"), "cinco,seis");
  run(ensure);
  EXPECT_EQ(run("SELECT group_concat(NOMBRE, ',') FROM (SELECT NOMBRE FROM T WHERE ID >= 5 ORDER BY ID)"), "cinco!,seis!");
  const std::string chain =
      "IF (SELECT COUNT(*) FROM T) > 10 UPDATE T SET NOMBRE = 'muchos' WHERE ID = 1\n"
      "ELSE IF (SELECT COUNT(*) FROM T) > 3 UPDATE T SET NOMBRE = 'varios' WHERE ID = 1\n"
      "ELSE UPDATE T SET NOMBRE = 'pocos' WHERE ID = 1\n";
  // T now holds IDs 1, 2, 5 and 6, so the count of 4 fails the test for more than 10 and passes
  // the one for more than 3, and only the middle branch runs.
  run(chain);
  EXPECT_EQ(run("SELECT NOMBRE FROM T WHERE ID = 1"), "varios");
  run("IF EXISTS (SELECT * FROM T WHERE ID = 1) BEGIN IF NOT EXISTS (SELECT * FROM T WHERE ID = 7) "
      "INSERT INTO T (ID, NOMBRE) VALUES (7, 'siete') ELSE DELETE T WHERE ID = 7 END");
  EXPECT_EQ(run("SELECT NOMBRE FROM T WHERE ID = 7"), "siete");
  // The outer condition is false, so neither inner branch runs and IDs 6 and 7 both remain.
  run("IF 1 = 0 BEGIN IF 1 = 1 DELETE T WHERE ID = 7 ELSE DELETE T WHERE ID = 6 END");
  EXPECT_EQ(run("SELECT COUNT(*) FROM T WHERE ID IN (6, 7)"), "2");
  // UPDATE ... FROM a join on the updated table.
  Exec("CREATE TABLE U (ID INTEGER, EXTRA VARCHAR(10) COLLATE SQLSERVER_CI)");
  Exec("INSERT INTO U VALUES (5, 'x'), (6, 'y')");
  // EXTRA is compared under SQLSERVER_CI, so 'y' counts as equal to 'Y' and only ID 5 is updated.
  run("UPDATE t SET t.NOMBRE = u.EXTRA + '-' + t.NOMBRE FROM T t INNER JOIN U u ON u.ID = t.ID WHERE u.EXTRA <> 'Y'");
  EXPECT_EQ(run("SELECT group_concat(NOMBRE, ',') FROM (SELECT NOMBRE FROM T WHERE ID IN (5, 6) ORDER BY ID)"), "x-cinco!,seis!");
  // Each UNION member keeps its own TOP: 1 row from T and 2 from U give 3.
  EXPECT_EQ(run("SELECT COUNT(*) FROM (SELECT TOP 1 ID FROM T ORDER BY ID UNION ALL SELECT TOP 2 ID FROM U) X"), "3");
  // A script-made table numbers its IDENTITY rows.
  run("CREATE TABLE dbo.X ([ID] [int] IDENTITY(1,1) NOT NULL, [N] [nvarchar](20) NULL,\r\n"
      " CONSTRAINT [PK_X] PRIMARY KEY CLUSTERED ([ID] ASC) ON [PRIMARY]) ON [PRIMARY]\r\nGO\r\n"
      "INSERT INTO X (N) VALUES (N'uno')\r\nINSERT INTO X (N) VALUES (N'dos')\r\n");
  // The IDENTITY column numbers the rows 1 and 2, and the translated nvarchar column carries
  // SQLSERVER_CI, so 'DOS' finds the row stored as 'dos'.
  EXPECT_EQ(run("SELECT MAX(ID) FROM X WHERE N = 'DOS'"), "2");
}

}  // namespace
