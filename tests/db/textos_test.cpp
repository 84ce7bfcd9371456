// The text rules of the database class: synonyms, Oracle translation, script runner, SQL
// literals, type predicates, name helpers and connection strings.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <random>

#include "db/DB_Dll.h"
#include "outside/data/Ado.h"
#include "tests/db/DbTestUtil.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Restricted-table synonyms

struct SynCase {
  // When true, the expected outputs keep the restricted tables under their plain names and only
  // drop the @Admin_ marker.
  bool admin;
  // When false (with admin false), the table expects no SS_ prefix at all.
  bool conf;
  std::string in;
  std::string out;
};

class SynonymTest : public ::testing::TestWithParam<SynCase> {};

TEST_P(SynonymTest, RewritesRestrictedTables) {
  const auto& c = GetParam();
  // The rewrite is expected to match table names in any letter case and to write the prefixed name
  // in upper case.
  EXPECT_EQ(db::SynonymRewrite(c.in, c.admin, c.conf), c.out);
  // Applying it twice gives the result of once (the marker, once removed, is gone).
  std::string upper = c.in;
  // The cast to unsigned char keeps bytes above 127 from reaching toupper as negative values,
  // which is undefined behaviour.
  for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // Idempotence is checked only when the input has no marker. Removing the marker leaves a plain
  // restricted name that a second pass would prefix. For example, "SELECT MA_CUENTAS.CODIGO FROM
  // @Admin_MA_CUENTAS" with admin false gives "... FROM MA_CUENTAS", and a second pass would turn
  // that into SS_MA_CUENTAS.
  if (upper.find("@ADMIN_") == std::string::npos) {
    EXPECT_EQ(db::SynonymRewrite(c.out, c.admin, c.conf), c.out);
  }
}

// The table pins where a name is prefixed: after FROM, JOIN, "(" and "{", and in a select list
// after a comma. A name after a comma in the FROM list, after a line break, or at the very end of
// the text is expected unchanged. AC_CUENTASDIARIO_CCOSTO maps to a differently spelled synonym,
// and ARTICULOS is not restricted. Quoted literals keep both names and markers.
INSTANTIATE_TEST_SUITE_P(
    Table, SynonymTest,
    ::testing::Values(
        SynCase{true, true, "SELECT * FROM MA_CUENTAS WHERE X=1", "SELECT * FROM MA_CUENTAS WHERE X=1"},
        SynCase{true, true, "SELECT * FROM @Admin_MA_CUENTAS WHERE X=1", "SELECT * FROM MA_CUENTAS WHERE X=1"},
        SynCase{false, true, "SELECT * FROM MA_CUENTAS WHERE X=1", "SELECT * FROM SS_MA_CUENTAS WHERE X=1"},
        SynCase{false, true, "SELECT MA_CUENTAS.CODIGO FROM @Admin_MA_CUENTAS WHERE X=1",
                "SELECT SS_MA_CUENTAS.CODIGO FROM MA_CUENTAS WHERE X=1"},
        // The alias at the very end keeps its name.
        SynCase{false, true, "SELECT MA_CUENTAS.CODIGO FROM @Admin_MA_CUENTAS MA_CUENTAS",
                "SELECT SS_MA_CUENTAS.CODIGO FROM MA_CUENTAS MA_CUENTAS"},
        SynCase{false, false, "SELECT * FROM MA_CUENTAS C INNER JOIN MV_ASIENTOS A ON 1=1 ",
                "SELECT * FROM MA_CUENTAS C INNER JOIN MV_ASIENTOS A ON 1=1 "},
        SynCase{false, true, "SELECT * FROM MA_CUENTAS C INNER JOIN MV_ASIENTOS A ON 1=1 ",
                "SELECT * FROM SS_MA_CUENTAS C INNER JOIN SS_MV_ASIENTOS A ON 1=1 "},
        SynCase{false, true, "select * from ma_cuentas where x=1", "select * from SS_MA_CUENTAS where x=1"},
        SynCase{false, true, "SELECT {MA_CUENTAS.CODIGO} FROM (MA_CUENTAS )",
                "SELECT {SS_MA_CUENTAS.CODIGO} FROM (SS_MA_CUENTAS )"},
        SynCase{false, true, "SELECT {V_TA_CAJAS.X} FROM T", "SELECT {V_TA_CAJAS.X} FROM T"},
        SynCase{false, true, "SELECT A.X,V_TA_CAJAS.Y FROM A", "SELECT A.X,SS_V_TA_CAJAS.Y FROM A"},
        SynCase{false, true, "SELECT * FROM A,V_TA_CAJAS WHERE 1=1", "SELECT * FROM A,V_TA_CAJAS WHERE 1=1"},
        SynCase{false, true, "SELECT *\r\nFROM\nMA_CUENTAS WHERE 1=1", "SELECT *\r\nFROM\nMA_CUENTAS WHERE 1=1"},
        SynCase{false, true, "SELECT * FROM MA_CUENTAS", "SELECT * FROM MA_CUENTAS"},
        SynCase{false, true, "SELECT * FROM V_TA_DEPOSITO D, (V_TA_FAMILIAS.X) WHERE 1=1",
                "SELECT * FROM SS_V_TA_DEPOSITO D, (SS_V_TA_FAMILIAS.X) WHERE 1=1"},
        SynCase{false, true, "SELECT * FROM AC_CUENTASDIARIO_CCOSTO WHERE 1=1",
                "SELECT * FROM SS_AC_CUENTAS_DIARIO_CCOSTO WHERE 1=1"},
        SynCase{false, true, "SELECT * FROM AC_CUENTASDIARIO WHERE 1=1",
                "SELECT * FROM SS_AC_CUENTASDIARIO WHERE 1=1"},
        SynCase{false, true, "SELECT * FROM ARTICULOS WHERE 1=1", "SELECT * FROM ARTICULOS WHERE 1=1"},
        SynCase{false, true, "SELECT * FROM @admin_V_TA_FAMILIAS WHERE 1=1",
                "SELECT * FROM V_TA_FAMILIAS WHERE 1=1"},
        SynCase{false, true, "SELECT * FROM @ADMIN_MV_ASIENTOS WHERE 1=1", "SELECT * FROM MV_ASIENTOS WHERE 1=1"},
        // Decided: quoted literals are never rewritten (names and the marker alike).
        SynCase{false, true, "SELECT * FROM MA_CUENTAS WHERE OBS = 'ver MA_CUENTAS ahora'",
                "SELECT * FROM SS_MA_CUENTAS WHERE OBS = 'ver MA_CUENTAS ahora'"},
        SynCase{true, true, "UPDATE X SET A='@Admin_ y ''@admin_''' WHERE 1=1",
                "UPDATE X SET A='@Admin_ y ''@admin_''' WHERE 1=1"}));

// ---------------------------------------------------------------------------------------------
// Oracle translation

struct OraCase {
  // Printed with a failing case, so each row can be told apart in the output.
  const char* note;
  std::string in;
  std::string out;
};

class OracleTest : public ::testing::TestWithParam<OraCase> {};

TEST_P(OracleTest, Translates) {
  const auto& c = GetParam();
  // The whole output is compared byte for byte, so the extra blanks the translation leaves where
  // it removes code are part of the expected text.
  EXPECT_EQ(db::TranslateToOracle(c.in), c.out) << c.note;
}

// A TOP with no ORDER BY or OR becomes a ROWNUM condition, added with WHERE or AND. Oracle numbers
// rows before sorting, and an added AND would bind only to the last OR term, so those cases wrap
// the query in SELECT * FROM (...) instead. TOP 100 PERCENT is dropped. Comparisons with '' or N''
// become IS NULL or IS NOT NULL, because Oracle stores the empty text as NULL; <= '' and
// assignments stay. Code deleted between two literals leaves a blank so they stay two literals.
INSTANTIATE_TEST_SUITE_P(
    Table, OracleTest,
    ::testing::Values(
        OraCase{"single word LEN", "len", "LENGTH"},
        OraCase{"one part", "SELECT", "SELECT"},
        OraCase{"TOP without WHERE", "SELECT TOP 5 * FROM T", "SELECT  * FROM T  WHERE ROWNUM <= 5  "},
        OraCase{"TOP with WHERE", "SELECT TOP 10 A FROM T WHERE X = 1",
                "SELECT  A FROM T WHERE X = 1  AND ROWNUM <= 10  "},
        OraCase{"LEN(", "SELECT LEN(A) FROM T", "SELECT LENGTH(A) FROM T"},
        OraCase{"LEN  (", "SELECT LEN  (A) FROM T", "SELECT LENGTH(A) FROM T"},
        OraCase{"brackets", "SELECT [NUMERO ASIENTO] FROM T", "SELECT \"NUMERO ASIENTO\" FROM T"},
        OraCase{"date", "SELECT * FROM T WHERE D = '31/12/2020'",
                "SELECT * FROM T WHERE D = TO_DATE('31/12/2020','DD/MM/YYYY')"},
        OraCase{"short date, day first", "SELECT * FROM T WHERE D = '1/2/2020'",
                "SELECT * FROM T WHERE D = TO_DATE('01/02/2020','DD/MM/YYYY')"},
        OraCase{"no date", "SELECT * FROM T WHERE D = 'ABC'", "SELECT * FROM T WHERE D = 'ABC'"},
        OraCase{"empty texts", "SELECT * FROM T WHERE A = '' AND B=''",
                "SELECT * FROM T WHERE A  IS NULL  AND B IS NULL "},
        OraCase{"ISNULL", "SELECT ISNULL(X,0) FROM T", "SELECT NVL(X,0) FROM T"},
        OraCase{"SUBSTRING", "SELECT SUBSTRING(X,1,2) FROM T", "SELECT SUBSTR(X,1,2) FROM T"},
        OraCase{"style 103", "SELECT CONVERT(NVARCHAR, FECHA, 103) FROM T",
                "SELECT TO_CHAR( FECHA, 'DD/MM/YYYY') FROM T"},
        OraCase{"CONVERT INT", "SELECT CONVERT(INT, X) FROM T", "SELECT TO_NUMBER( X) FROM T"},
        OraCase{"already TO_DATE", "SELECT * FROM T WHERE D = TO_DATE('31/12/2020','DD/MM/YYYY')",
                "SELECT * FROM T WHERE D = TO_DATE('31/12/2020','DD/MM/YYYY')"},
        // Decided fixes.
        OraCase{"fix: hint removed", "SELECT * FROM T with(nolock) WHERE A=1", "SELECT * FROM T  WHERE A=1"},
        OraCase{"fix: hint with blanks", "SELECT * FROM T WITH (NOLOCK) WHERE A=1", "SELECT * FROM T  WHERE A=1"},
        OraCase{"fix: CHARINDEX swapped", "SELECT * FROM T WHERE CHARINDEX('e',IDARTIculo,1) = 0",
                "SELECT * FROM T WHERE InStr(IDARTIculo,'e',1) = 0"},
        OraCase{"fix: CHARINDEX two args", "SELECT CHARINDEX('-', CODIGO) FROM T",
                "SELECT InStr(CODIGO,'-') FROM T"},
        OraCase{"fix: TOP under ORDER BY", "SELECT TOP 10 A FROM T WHERE X = 1 ORDER BY A",
                "SELECT * FROM (SELECT A FROM T WHERE X = 1 ORDER BY A) WHERE ROWNUM <= 10"},
        OraCase{"fix: TOP with OR in WHERE", "SELECT TOP 1 A FROM T WHERE X = 1 OR Y = 2",
                "SELECT * FROM (SELECT A FROM T WHERE X = 1 OR Y = 2) WHERE ROWNUM <= 1"},
        OraCase{"fix: TOP 100 PERCENT", "SELECT TOP 100 PERCENT A FROM T ORDER BY A",
                "SELECT A FROM T ORDER BY A"},
        OraCase{"fix: TOP in a subquery", "SELECT * FROM (SELECT TOP 3 A FROM T ORDER BY A) Q",
                "SELECT * FROM (SELECT * FROM (SELECT A FROM T ORDER BY A) WHERE ROWNUM <= 3) Q"},
        OraCase{"fix: literals untouched", "SELECT * FROM T WHERE OBS = 'top 5 [x] ISNULL( = '''' 10-10'",
                "SELECT * FROM T WHERE OBS = 'top 5 [x] ISNULL( = '''' 10-10'"},
        OraCase{"fix: texts that are no whole date", "SELECT * FROM T WHERE A = '1/2' AND B = '10-10'",
                "SELECT * FROM T WHERE A = '1/2' AND B = '10-10'"},
        OraCase{"fix: <= '' untouched; != '' is <> ''", "SELECT * FROM T WHERE A <= '' AND B != ''",
                "SELECT * FROM T WHERE A <= '' AND B  IS NOT NULL "},
        OraCase{"fix: server date", "select  getDate() as fecha", "select  SYSDATE as fecha FROM DUAL"},
        OraCase{"fix: owner dbo", "SELECT * FROM dbo.V_TA_UNIDAD WHERE CODIGO = 'dbo.x'",
                "SELECT * FROM V_TA_UNIDAD WHERE CODIGO = 'dbo.x'"},
        OraCase{"fix: ISO date", "SELECT * FROM T WHERE D >= '2026-12-12T18:30:00'",
                "SELECT * FROM T WHERE D >= TO_DATE('2026-12-12 18:30:00','YYYY-MM-DD HH24:MI:SS')"},
        // A date's length at most: seven decimals of a second, as SQL Server reads them.
        // Code deleted between two literals never joins them into one.
        OraCase{"fix: literals kept apart", "SELECT 'a'dbo.'b', 'c'with(nolock)'d' FROM T",
                "SELECT 'a' 'b', 'c' 'd' FROM T"},
        OraCase{"fix: literals kept apart around a TOP", "SELECT 'a'TOP 100 PERCENT 'b' FROM T",
                "SELECT 'a' 'b' FROM T"},
        OraCase{"fix: literals kept apart around an ordered TOP", "SELECT 'a'TOP 5 'b' FROM T ORDER BY A",
                "SELECT * FROM (SELECT 'a' 'b' FROM T ORDER BY A) WHERE ROWNUM <= 5"},
        OraCase{"fix: literals kept apart around a style 103",
                "SELECT CONVERT(NVARCHAR,'a'103), TO_CHAR(F, 103'b') FROM T",
                "SELECT TO_CHAR('a' 'DD/MM/YYYY'), TO_CHAR(F, 'DD/MM/YYYY' 'b') FROM T"},
        OraCase{"fix: ISO date with seven decimals", "SELECT * FROM T WHERE D >= '2026-12-12 18:30:00.1234567'",
                "SELECT * FROM T WHERE D >= TO_DATE('2026-12-12 18:30:00','YYYY-MM-DD HH24:MI:SS')"},
        OraCase{"fix: eight decimals are no date", "SELECT * FROM T WHERE D >= '2026-12-12T18:30:00.12345678'",
                "SELECT * FROM T WHERE D >= '2026-12-12T18:30:00.12345678'"},
        // The road to Oracle: the log update, LEN( anywhere, every comparison with ''.
        OraCase{"fix: FROM naming the updated table",
                "UPDATE MV_TRANSMISIONES SET LOG='V_TA_UNIDAD,V_TA_RUBROS' FROM MV_TRANSMISIONES WHERE TRANSMISION=15 AND TIPO='M'",
                "UPDATE MV_TRANSMISIONES SET LOG='V_TA_UNIDAD,V_TA_RUBROS' WHERE TRANSMISION=15 AND TIPO='M'"},
        OraCase{"fix: FROM naming the updated table, any case, at the end",
                "update t set a = 'x FROM t WHERE' from T", "update t set a = 'x FROM t WHERE'"},
        OraCase{"fix: a FROM that joins stays", "UPDATE A SET X = B.X FROM A INNER JOIN B ON A.K = B.K",
                "UPDATE A SET X = B.X FROM A INNER JOIN B ON A.K = B.K"},
        OraCase{"fix: a subquery's FROM stays", "UPDATE A SET X = (SELECT MAX(Y) FROM A) WHERE K = 1",
                "UPDATE A SET X = (SELECT MAX(Y) FROM A) WHERE K = 1"},
        OraCase{"fix: LEN( after a parenthesis", "SELECT * FROM T WHERE (Len(LTrim(A)) < 3)",
                "SELECT * FROM T WHERE (LENGTH(LTrim(A)) < 3)"},
        OraCase{"fix: len( first in a condition", "SELECT * FROM T WHERE len(ltrim(rtrim(idfamilia))) = 4",
                "SELECT * FROM T WHERE LENGTH(ltrim(rtrim(idfamilia))) = 4"},
        OraCase{"fix: LEN inside a name stays", "SELECT XLEN(A), MY_LEN (B) FROM T", "SELECT XLEN(A), MY_LEN (B) FROM T"},
        OraCase{"fix: <> ''", "SELECT * FROM T WHERE IdFamilia<>'' AND B <> '' AND C != ''",
                "SELECT * FROM T WHERE IdFamilia IS NOT NULL  AND B  IS NOT NULL  AND C  IS NOT NULL "},
        OraCase{"fix: '' first", "SELECT * FROM T WHERE '' = A AND '' <> t.B",
                "SELECT * FROM T WHERE A IS NULL  AND t.B IS NOT NULL "},
        OraCase{"fix: N''", "SELECT * FROM T WHERE A = N'' AND N''<>B", "SELECT * FROM T WHERE A  IS NULL  AND B IS NOT NULL "},
        OraCase{"fix: '' compared with a national literal stays", "SELECT * FROM T WHERE '' = N'abc' OR A = 1",
                "SELECT * FROM T WHERE '' = N'abc' OR A = 1"},
        OraCase{"fix: '' assigned before WHERE stays", "UPDATE T SET A = '', B = N'' WHERE C = ''",
                "UPDATE T SET A = '', B = N'' WHERE C  IS NULL "},
        OraCase{"fix: correlated TOP 1 keeps its correlation one level deep",
                "SELECT A, (SELECT TOP 1 x.K FROM T x WHERE x.K < b.K ORDER BY x.K DESC) AS P FROM T b",
                "SELECT A, (SELECT MAX(x.K) FROM T x WHERE x.K < b.K) AS P FROM T b"},
        OraCase{"fix: TOP 1 under EXISTS keeps ROWNUM",
                "SELECT * FROM T b WHERE EXISTS (SELECT TOP 1 K FROM T ORDER BY K DESC)",
                "SELECT * FROM T b WHERE EXISTS (SELECT * FROM (SELECT K FROM T ORDER BY K DESC) WHERE ROWNUM <= 1)"}));

// The family tree's query: every column resolves on Oracle, the parent keeps its correlation one
// level deep, and blank codes are left out as on SQL Server.
TEST(Oracle, FamilyTreeQuery) {
  // The outer TOP 100 PERCENT is dropped. The inner TOP 1 ... ORDER BY idfamilia DESC becomes
  // MAX(idfamilia) with its ORDER BY removed, so the reference to b stays one level deep. The
  // owner prefix, the brackets and the <>'' test are rewritten as in the table above.
  const std::string in =
      "SELECT     TOP 100 PERCENT IdFamilia, Descripcion, (SELECT     TOP 1 idfamilia FROM v_ta_familias a  "
      " Where a.IdFamilia < b.IdFamilia And (Len(LTrim(RTrim(a.IdFamilia))) < Len(LTrim(RTrim(b.IdFamilia)))) "
      " ORDER BY idfamilia DESC) AS [relative] FROM dbo.V_TA_FAMILIAS b Where IdFamilia<>'' ORDER BY IdFamilia";
  EXPECT_EQ(db::TranslateToOracle(in),
            "SELECT     IdFamilia, Descripcion, (SELECT MAX(idfamilia) FROM v_ta_familias a  "
            " Where a.IdFamilia < b.IdFamilia And (LENGTH(LTrim(RTrim(a.IdFamilia))) < LENGTH(LTrim(RTrim(b.IdFamilia))))) "
            "AS \"relative\" FROM V_TA_FAMILIAS b Where IdFamilia IS NOT NULL  ORDER BY IdFamilia");
}

// An apostrophe without a partner makes the literal boundaries unknown, and the translation is
// expected to refuse it instead of guessing.
TEST(Oracle, ApostropheWithoutPartnerIsInvalidArgument) {
  try {
    db::TranslateToOracle("SELECT * FROM T WHERE A = 'abc");
    // Reached only if the call returns. FAIL() then ends the test.
    FAIL() << "no error";
  } catch (const vb::VbError& e) {
    // Expects VB error 5, the invalid procedure call or argument error.
    EXPECT_EQ(e.number(), 5);
  }
}

// A name is read whole, whatever letters of Windows-1252 it holds, and never rewritten; the N
// of a national literal belongs to the literal.
TEST(Oracle, NamesAndNationalLiteralsReadWhole) {
  // Byte sequences beyond ASCII inside a name must not end the name. The first case must move the
  // whole name before IS NULL, as the plain-ASCII second case does, and the UPDATE cases must
  // recognise the table in FROM by its full bytes.
  const struct {
    const char* in;
    const char* out;
  } casos[] = {
      {"SELECT A FROM T WHERE '' = A\xc3\x91O", "SELECT A FROM T WHERE A\xc3\x91O IS NULL "},
      {"SELECT A FROM T WHERE '' = AANO", "SELECT A FROM T WHERE AANO IS NULL "},
      {"UPDATE T\xc3\x81\x42LA SET A=1 FROM T\xc3\x81\x42LA WHERE B=2", "UPDATE T\xc3\x81\x42LA SET A=1 WHERE B=2"},
      {"UPDATE TABLA SET A=1 FROM TABLA WHERE B=2", "UPDATE TABLA SET A=1 WHERE B=2"},
      {"SELECT A FROM T WHERE D = N'31/12/2020'", "SELECT A FROM T WHERE D = TO_DATE('31/12/2020','DD/MM/YYYY')"},
      {"SELECT A FROM T WHERE D = '31/12/2020'", "SELECT A FROM T WHERE D = TO_DATE('31/12/2020','DD/MM/YYYY')"},
      {"SELECT [LEN (A)] FROM T", "SELECT \"LEN (A)\" FROM T"},
      {"SELECT LEN (A) FROM T", "SELECT LENGTH(A) FROM T"},
      {"SELECT [A]]B], [C\"D] FROM T", "SELECT \"A]B\", \"C\"\"D\" FROM T"},
      {"SELECT A FROM T /* TOP 5 LEN( [x' */ WHERE B = 1", "SELECT A FROM T /* TOP 5 LEN( [x' */ WHERE B = 1"},
  };
  // The remaining rows check these rules. A doubled ] inside brackets is one ], and a " in the
  // name becomes "" in the double-quoted form. N'date' loses its N inside TO_DATE. A block
  // comment's contents are never rewritten.
  for (const auto& c : casos) EXPECT_EQ(db::TranslateToOracle(c.in), c.out) << c.in;
}

// Texts of megabytes translate in time proportional to their length and without a stack that
// grows with them: a literal that starts like a date and goes on for megabytes is no date and
// stays as it is; long runs of blanks, names and digits inside every rewritten form are read
// to their end.
TEST(Oracle, MegabyteTextsTranslateWhole) {
  // 4 << 20 is 4,194,304 digits, and the blank and name runs are 1,048,576 bytes each. Time that
  // grows faster than the length, or recursion per character, would show up at these sizes.
  const std::string digits(4 << 20, '7');
  const std::string blanks(1 << 20, ' ');
  const std::string name(1 << 20, 'n');
  // Each head reads like the start of a date. The millions of digits after it push the literal far
  // past any date's length, so it must come out unchanged.
  for (const char* head : {"2024-01-31T10:00:00.", "2024-01-31 10:00:00.", "31/12/2020 10:00:00"}) {
    const std::string in = "SELECT * FROM T WHERE D = '" + std::string(head) + digits + "'";
    EXPECT_EQ(db::TranslateToOracle(in), in) << head;
  }
  // The second row has no closing parenthesis after with(, so nothing is removed. The TOP 1 row
  // shows that trailing blanks after the table name go with the ORDER BY when MAX replaces it.
  const struct {
    std::string in, out;
  } cases[] = {
      {"SELECT * FROM T with(" + blanks + "nolock" + blanks + ") WHERE A = 1", "SELECT * FROM T  WHERE A = 1"},
      {"SELECT * FROM T with(" + blanks + "nolock" + blanks, "SELECT * FROM T with(" + blanks + "nolock" + blanks},
      {"SELECT getdate(" + blanks + ") AS F", "SELECT SYSDATE AS F FROM DUAL"},
      {"SELECT LEN" + blanks + "(A) FROM T", "SELECT LENGTH(A) FROM T"},
      {"SELECT A FROM T WHERE '' = \"" + name + "\"", "SELECT A FROM T WHERE \"" + name + "\" IS NULL "},
      {"SELECT A FROM T WHERE '' = " + name + "." + name, "SELECT A FROM T WHERE " + name + "." + name + " IS NULL "},
      {"SELECT A, (SELECT TOP 1 K FROM " + name + blanks + " ORDER BY K DESC) AS M FROM T",
       "SELECT A, (SELECT MAX(K) FROM " + name + ") AS M FROM T"},
      {"UPDATE " + name + " SET A = 1 FROM " + name + " WHERE B = 2", "UPDATE " + name + " SET A = 1 WHERE B = 2"},
      {"SELECT TO_CHAR(" + digits + " 103) FROM T", "SELECT TO_CHAR(" + digits + " 'DD/MM/YYYY') FROM T"},
  };
  // Only the first 40 bytes go into the message, so a failure does not print megabytes.
  for (const auto& c : cases) EXPECT_EQ(db::TranslateToOracle(c.in), c.out) << c.in.substr(0, 40);
}

// Many forms in one long statement: each is rewritten as it is on its own.
TEST(Oracle, ALongStatementIsTheSumOfItsParts) {
  // One unit holds most rewritten forms: '' comparisons, an owner prefix on a function, a hint,
  // getdate, LEN, ISNULL, a day-first date, style 103, SUBSTRING, a bracketed name and a doubled
  // apostrophe.
  const std::string unit =
      " OR (A = '' AND dbo.F(B) with(nolock) = getdate() AND LEN(C) = ISNULL(D,0) AND E = '31/12/2020'"
      " AND TO_CHAR(F, 103) = SUBSTRING(G,1,2) AND [H I] <> '' AND J = 'x''y')";
  const std::string translated =
      " OR (A  IS NULL  AND F(B)  = SYSDATE AND LENGTH(C) = NVL(D,0) AND E = TO_DATE('31/12/2020','DD/MM/YYYY')"
      " AND TO_CHAR(F, 'DD/MM/YYYY') = SUBSTR(G,1,2) AND \"H I\"  IS NOT NULL  AND J = 'x''y')";
  // The prefix has nothing to rewrite, so input and expected output start equal. Repeating the
  // unit 10000 times gives a statement of about two megabytes.
  std::string in = "SELECT * FROM T WHERE 1 = 0", out = in;
  for (int i = 0; i < 10000; ++i) {
    in += unit;
    out += translated;
  }
  // Every unit must translate exactly as it would alone: a rewrite must not leak across unit
  // boundaries, and a late unit must not be skipped.
  EXPECT_EQ(db::TranslateToOracle(in), out);
}

// Random statements made of the forms the translation rewrites, with long runs among them: the
// translation ends, and every literal but the empty text and the dates comes out as it went in.
TEST(Oracle, RandomStatementsKeepEveryLiteral) {
  const unsigned seed = dbtest::Seed();
  // SCOPED_TRACE attaches the seed to every assertion below, so a failing case can be replayed.
  SCOPED_TRACE(dbtest::SeedTrace(seed));
  std::mt19937 g(seed);
  // Several parts open a literal without closing it ("'abc", "'31/12/2020", a lone "'"). Where
  // each literal starts and ends therefore depends on the random neighbours.
  const std::vector<std::string> parts = {
      "SELECT ", "TOP 1 ", "TOP 5 ", "* ", "A ", "x.K ", "FROM ", "T ", "dbo.", "WHERE ", "AND ", "OR ", "ORDER BY ",
      "GROUP BY ", "DESC ", "(", ")", ",", " = ", "<>", "!=", "''", "N''", "'2024-01-31T10:00:00.", "'31/12/2020",
      "'O''Brien", "'abc", "'", "with(", "nolock", "tablockx", "getdate", "LEN", "(", "[", "]", "\"", "CHARINDEX(",
      "CONVERT(NVARCHAR,", "103", "SUBSTRING(", "ISNULL(", "UPDATE ", "SET ", "\r\n", "\t", " ", "7", "n", "é"};
  for (int i = 0; i < 150; ++i) {
    std::string in;
    const int n = 1 + static_cast<int>(g() % 40);
    for (int k = 0; k < n; ++k) {
      const std::string& p = parts[g() % parts.size()];
      // One part in eight is repeated 1 to 5000 times, which builds long runs of blanks, digits,
      // names or brackets.
      const size_t times = g() % 8 == 0 ? 1 + g() % 5000 : 1;
      for (size_t t = 0; t < times; ++t) in += p;
    }
    // An odd number of apostrophes would be refused with error 5, so one is added to pair them.
    if (std::count(in.begin(), in.end(), '\'') % 2) in += '\'';
    // Multisets are used because the same literal can occur more than once. Each kept one must be
    // matched by its own copy in the output.
    std::multiset<std::string> kept, out;
    auto literals = [](const std::string& s, std::multiset<std::string>& into) {
      for (const auto& seg : db::sql::Segments(s))
        if (seg.literal && seg.end - seg.begin > 29) into.insert(s.substr(seg.begin, seg.end - seg.begin));
    };
    literals(in, kept);
    std::string x;
    // ASSERT_NO_THROW stops the test at the first statement that raises, and prints its first 200
    // bytes.
    ASSERT_NO_THROW(x = db::TranslateToOracle(in)) << in.substr(0, 200);
    literals(x, out);
    for (const auto& l : kept) {
      auto it = out.find(l);
      ASSERT_NE(it, out.end()) << "lost: " << l.substr(0, 60);
      // Removing the matched copy keeps one output literal from being counted for two input ones.
      out.erase(it);
    }
  }
}

// Typed texts quoted into random statements, glued with no blank to the forms the translation
// rewrites or deletes: every literal that the translation leaves alone on its own comes out
// whole, never joined to a neighbour into one literal holding an apostrophe.
TEST(Oracle, RandomTypedLiteralsComeOutWhole) {
  const unsigned seed = dbtest::Seed();
  SCOPED_TRACE(dbtest::SeedTrace(seed));
  std::mt19937 g(seed);
  const std::vector<std::string> code = {
      "SELECT ", "TOP 1 ", "TOP 5 ", "TOP 100 PERCENT ", "* ", "A ", "x.K ", "FROM ", "T ", "dbo.", "WHERE ", "AND ",
      "OR ", "ORDER BY ", "GROUP BY ", "DESC ", "(", ")", ",", " = ", "=", "<>", "!=", "N", "with(nolock) ",
      "WITH (NOLOCK, ROWLOCK)", "getdate()", "LEN(", "LEN (", "[", "]", "CHARINDEX(", "CONVERT(NVARCHAR,",
      "CONVERT(INT,", "TO_CHAR(", "103", "SUBSTRING(", "ISNULL(", "UPDATE ", "SET ", "\r\n", "\t", " ", "7", "--",
      "/*", "*/", "EXISTS "};
  // Each typed text goes through db::Quote, so an apostrophe in it comes out doubled and the
  // literal stays closed. The pieces mimic code forms the translation rewrites or deletes, to see
  // whether any of them is read outside the literal.
  const std::vector<std::string> typed = {"'", "''", "a", "Z", " ", "--", "/*", "*/", ";", "[", "]", "(", ")", "N",
                                          "103", "TOP 1 ", "dbo.", "with(nolock)", "WHERE ", "= ", "GO", "\r\n",
                                          "2024-01-31", "31/12/2020", ":", "\xc3\xb1"};
  // Unlike the previous test, every literal is collected, whatever its length.
  auto literals = [](const std::string& s) {
    std::multiset<std::string> m;
    for (const auto& seg : db::sql::Segments(s))
      if (seg.literal) m.insert(s.substr(seg.begin, seg.end - seg.begin));
    return m;
  };
  for (int i = 0; i < 3000; ++i) {
    std::string in;
    const int n = 1 + static_cast<int>(g() % 24);
    for (int k = 0; k < n; ++k) {
      if (g() % 2) {
        in += code[g() % code.size()];
        continue;
      }
      std::string t;
      // Zero pieces gives the empty text, which Quote writes as ''.
      for (int p = static_cast<int>(g() % 5); p > 0; --p) t += typed[g() % typed.size()];
      in += db::Quote(t);
    }
    std::string out;
    ASSERT_NO_THROW(out = db::TranslateToOracle(in)) << in;
    auto left = literals(out);
    for (const auto& l : literals(in)) {
      // A literal is skipped if the translation changes it on its own. The check is "SELECT l",
      // which must only gain FROM DUAL: the empty text and dates fail it, and so are left out.
      if (l == "''" || db::TranslateToOracle("SELECT " + l) != "SELECT " + l + " FROM DUAL") continue;
      auto it = left.find(l);
      // The message holds the input and output whole, so the neighbour that joined or cut the
      // literal can be seen.
      ASSERT_NE(it, left.end()) << "lost: " << l << "\nin:  " << in << "\nout: " << out;
      left.erase(it);
    }
  }
}

// The dialect is taken from the provider in gConnString. A database name or password holding
// ORACLE must not switch it.
TEST(Oracle, DialectDecidedByProviderNeverByText) {
  DB_Dll db;
  // A SQL Server password and database holding "ORACLE" do not switch the dialect.
  db.gConnString = "PROVIDER=SQLOLEDB;Server=S;Database =ORACLE_TEST;UId=u;Pwd=MiOracle9;";
  EXPECT_FALSE(db.EsOracle());
  EXPECT_EQ(db.ORACLE_Dicc("SELECT TOP 5 * FROM T"), "SELECT TOP 5 * FROM T");
  db.gConnString = "Provider=OraOLEDB.Oracle.1;Data Source=VENTAS;User Id=u;Password=p;";
  EXPECT_TRUE(db.EsOracle());
  EXPECT_EQ(db.ORACLE_Dicc("SELECT TOP 5 * FROM T"), "SELECT  * FROM T  WHERE ROWNUM <= 5  ");
}

// ---------------------------------------------------------------------------------------------
// Oracle script runner

struct Recorder : db::ScriptTarget {
  // Each callback appends its name, and Execute and Exists append their SQL too, so a test can
  // compare the whole call sequence.
  std::vector<std::string> calls;
  // The answer every Exists call gives. It defaults to false, meaning the guarded row is absent.
  bool exists = false;
  // Written into affected on each Execute, so a test can check how the runner sums the counts.
  long perStatement = 0;
  void BeginTrans() override { calls.push_back("Begin"); }
  void CommitTrans() override { calls.push_back("Commit"); }
  void RollbackTrans() override { calls.push_back("Rollback"); }
  void Execute(const std::string& sql, long& affected) override {
    calls.push_back("Execute(" + sql + ")");
    affected = perStatement;
  }
  bool Exists(const std::string& select) override {
    calls.push_back("Exists(" + select + ")");
    return exists;
  }
};

// The script is copied because RunOracleScript takes it by non-const reference and changes it, as
// the failure test below shows. The count starts at 99 so a test can see that the runner resets
// it. The identity translator passes each statement on unchanged.
std::vector<std::string> RunScript(const std::string& script, Recorder& r, long* affected = nullptr) {
  std::string s = script;
  long a = 99;
  db::RunOracleScript(s, a, r, [](const std::string& x) { return x; });
  if (affected) *affected = a;
  return r.calls;
}

TEST(OracleScript, TransactionScript) {
  Recorder r;
  // The transaction words become BeginTrans and CommitTrans calls, not executed statements, and
  // the CRLF line ends split the statements.
  EXPECT_EQ(RunScript("BEGIN TRANSACTION\r\nUPDATE A SET X=1\r\nCOMMIT TRANSACTION", r),
            (std::vector<std::string>{"Begin", "Execute(UPDATE A SET X=1)", "Commit"}));
}

TEST(OracleScript, NoKeywordNoCall) {
  Recorder r;
  std::string s = "SELECT * FROM T";
  long a = 0;
  // A script with no statement keyword is expected to return 0 and to call nothing on the target.
  EXPECT_EQ(db::RunOracleScript(s, a, r, [](const std::string& x) { return x; }), 0);
  EXPECT_TRUE(r.calls.empty());
}

TEST(OracleScript, KeywordInsideLiteralDoesNotSplit) {
  // A keyword inside a quoted value is data, not the start of a statement.
  Recorder r;
  // The whole statement reaches Execute as one string, since DROP inside the quoted value starts
  // no statement.
  EXPECT_EQ(RunScript("UPDATE T SET A='DROP ME' WHERE K=1", r),
            (std::vector<std::string>{"Execute(UPDATE T SET A='DROP ME' WHERE K=1)"}));
}

// A comment is no statement and hides none: a line comment ends at its line, so the lines
// joined for Oracle never put the rest of a statement inside it.
TEST(OracleScript, CommentsNeitherSplitNorSwallow) {
  Recorder r;
  // The lines of a statement are joined with blanks. The line comment is removed first, because
  // WHERE ID=2 would otherwise fall inside it. The block comment stays with the first statement,
  // and '--' inside the second statement's literal is no comment.
  EXPECT_EQ(RunScript("UPDATE A SET X=1 -- all of them? no:\r\nWHERE ID=2\r\n/* DELETE later */UPDATE B SET Y='--'", r),
            (std::vector<std::string>{"Execute(UPDATE A SET X=1   WHERE ID=2  /* DELETE later */)",
                                      "Execute(UPDATE B SET Y='--')"}));
}

TEST(OracleScript, KeywordInsideNameDoesNotSplit) {
  Recorder r;
  // Statement keywords are matched as whole words only, so UPDATE inside FECHA_UPDATE and
  // CREATED_AT splits nothing.
  EXPECT_EQ(RunScript("UPDATE T SET FECHA_UPDATE = 1 WHERE CREATED_AT = 2", r),
            (std::vector<std::string>{"Execute(UPDATE T SET FECHA_UPDATE = 1 WHERE CREATED_AT = 2)"}));
}

TEST(OracleScript, GuardIsHonoured) {
  Recorder present;
  present.exists = true;
  // With the row present, only the guard query runs and the INSERT is skipped.
  EXPECT_EQ(RunScript("IF NOT EXISTS(SELECT * FROM T WHERE K=1) INSERT INTO T (K) VALUES (1)", present),
            (std::vector<std::string>{"Exists(SELECT * FROM T WHERE K=1)"}));
  Recorder absent;
  // With the row absent, the guard query runs and then the INSERT is executed.
  EXPECT_EQ(RunScript("IF NOT EXISTS(SELECT * FROM T WHERE K=1) INSERT INTO T (K) VALUES (1)", absent),
            (std::vector<std::string>{"Exists(SELECT * FROM T WHERE K=1)", "Execute(INSERT INTO T (K) VALUES (1))"}));
  Recorder ifExists;
  // The default Exists answer is false, so IF EXISTS with no row skips the DROP and runs only the
  // guard.
  EXPECT_EQ(RunScript("IF EXISTS (SELECT 1 FROM T) DROP TABLE T", ifExists),
            (std::vector<std::string>{"Exists(SELECT 1 FROM T)"}));
}

// A NUL anywhere in a script (a value, a line) refuses the whole script in Spanish before any
// statement of it runs, the transaction's start included.
TEST(OracleScript, ANulRefusesTheWholeScriptBeforeAnythingRuns) {
  using namespace std::string_literals;
  // The s suffix makes each literal a std::string that keeps its \0. A plain const char* would end
  // at the first NUL. The first script also uses lone \r line ends.
  for (const std::string& script :
       {"BEGIN TRANSACTION\r\rUPDATE A SET X=1\rINSERT INTO T (C) VALUES ('a\0b')\r"s,
        "UPDATE VIS SET txt = 'cambiado' WHERE id = 2\0 AND 1 = 0"s, "\0"s}) {
    Recorder r;
    std::string s = script;
    long a = 0;
    try {
      db::RunOracleScript(s, a, r, [](const std::string& x) { return x; });
      ADD_FAILURE() << "ran";
    } catch (const vb::VbError& e) {
      // The error is expected to carry the Spanish message defined in ado::kSentenciaConNulo.
      EXPECT_EQ(e.description(), ado::kSentenciaConNulo);
    }
    // No call at all, not even BeginTrans, shows that the check covers the whole script before
    // anything runs.
    EXPECT_TRUE(r.calls.empty());
  }
}

// A script of megabytes runs statement by statement in time proportional to its length; a
// statement that fails leaves the script holding it and what follows.
TEST(OracleScript, ALongScriptRunsWholeAndAFailureKeepsTheRest) {
  struct Failing : Recorder {
    size_t failAt = 0;
    void Execute(const std::string& sql, long& affected) override {
      // The call about to be made is number calls.size() + 1, so failAt names the failing call
      // counting from 1. The default 0 never matches, so the script runs to the end.
      if (calls.size() + 1 == failAt) throw vb::VbError(-2147217900, "ORA-00942");
      Recorder::Execute(sql, affected);
    }
  };
  std::string script = "BEGIN TRANSACTION\r\n";
  const int n = 40000;
  // 40000 statements of about 70 bytes each make a script of roughly 2.8 MB.
  for (int i = 0; i < n; ++i) script += "UPDATE T SET A = '" + std::string(40, 'x') + "' WHERE K = " + std::to_string(i) + "\r\n";
  script += "COMMIT TRANSACTION";
  Failing all;
  // Expects one Begin, 40000 Executes and one Commit.
  EXPECT_EQ(RunScript(script, all).size(), static_cast<size_t>(n) + 2);
  // calls[0] is Begin, so calls[n] is the last UPDATE, K = 39999.
  EXPECT_EQ(all.calls[n], "Execute(UPDATE T SET A = '" + std::string(40, 'x') + "' WHERE K = 39999)");
  Failing failing;
  failing.failAt = 3;  // Begin, K = 0, then K = 1 fails
  std::string s = script;
  long a = 0;
  // The error from the target is expected to propagate out of RunOracleScript.
  EXPECT_THROW(db::RunOracleScript(s, a, failing, [](const std::string& x) { return x; }), vb::VbError);
  // After the failure s starts with the failed statement. "UPDATE T SET A = '" is 18 bytes, and 15
  // x make up the 33 compared.
  EXPECT_EQ(s.substr(0, 33), "UPDATE T SET A = 'xxxxxxxxxxxxxxx");
  // The trailing blank after the number tells K = 1 apart from K = 10 through 19999. The already
  // run K = 0 must be gone, and the text must still end with COMMIT.
  EXPECT_NE(s.find("WHERE K = 1 "), std::string::npos);
  EXPECT_EQ(s.find("WHERE K = 0 "), std::string::npos);
  EXPECT_EQ(s.substr(s.size() - 6), "COMMIT");
}

TEST(OracleScript, LineBreaksInsideLiteralsKeptAndGoRemoved) {
  Recorder r;
  // A GO line separates statements and is dropped. The CRLF and GO inside the literal stay in the
  // second statement.
  EXPECT_EQ(RunScript("DROP VIEW V\r\nGO\r\nCREATE VIEW V AS SELECT 'a\r\nGO b' AS A\r\nGO", r),
            (std::vector<std::string>{"Execute(DROP VIEW V)", "Execute(CREATE VIEW V AS SELECT 'a\r\nGO b' AS A)"}));
}

// The SQL Server setting taken out of a script leaves a blank where it stood between two
// literals: they stay two, never one holding an apostrophe.
TEST(OracleScript, SettingTakenOutBetweenLiteralsKeepsThemApart) {
  Recorder r;
  // SET NOCOUNT is removed from each statement, and the blank left behind keeps 'a' and 'b' from
  // reading as the single literal 'a''b'.
  EXPECT_EQ(RunScript("INSERT INTO T VALUES ('a'SET NOCOUNT ON'b')\r\nUPDATE T SET A = 'c'SET NOCOUNT OFF'd'", r),
            (std::vector<std::string>{"Execute(INSERT INTO T VALUES ('a' 'b'))", "Execute(UPDATE T SET A = 'c' 'd')"}));
}

// Random scripts of statements holding typed texts, cut by line ends, GO, SET NOCOUNT and
// transaction words glued to their literals: the statements run hold exactly the literals the
// script held, none joined to another, cut or lost.
TEST(OracleScript, RandomScriptsRunEveryLiteralWhole) {
  const unsigned seed = dbtest::Seed();
  SCOPED_TRACE(dbtest::SeedTrace(seed));
  std::mt19937 g(seed);
  const std::vector<std::string> code = {"INSERT INTO T VALUES (", "UPDATE T SET A = ", "DELETE FROM T WHERE A = ",
                                         ")", ",", " ", "\r\n", "\r\nGO\r\n", "GO", "SET NOCOUNT ON",
                                         "SET NOCOUNT OFF", "BEGIN TRANSACTION", "COMMIT TRANSACTION", "\t"};
  const std::vector<std::string> typed = {"'", "a", " ", "\r\n", "GO", "INSERT ", "UPDATE ", "COMMIT",
                                          "SET NOCOUNT ON", "BEGIN TRANSACTION", "--", "/*", ";", "\xc3\xb1"};
  auto literals = [](const std::string& s, std::multiset<std::string>& into) {
    for (const auto& seg : db::sql::Segments(s))
      if (seg.literal) into.insert(s.substr(seg.begin, seg.end - seg.begin));
  };
  for (int i = 0; i < 2000; ++i) {
    // The script starts inside an UPDATE, so even a first literal belongs to a statement.
    std::string script = "UPDATE T SET A = ";
    const int n = 1 + static_cast<int>(g() % 30);
    for (int k = 0; k < n; ++k) {
      if (g() % 2) {
        script += code[g() % code.size()];
        continue;
      }
      std::string t;
      for (int p = static_cast<int>(g() % 4); p > 0; --p) t += typed[g() % typed.size()];
      script += db::Quote(t);
    }
    Recorder r;
    RunScript(script, r);
    std::multiset<std::string> in, ran;
    literals(script, in);
    // The call strings "Begin", "Commit" and "Execute(...)" add no apostrophes of their own, so
    // only the executed SQL adds literals.
    for (const auto& c : r.calls) literals(c, ran);
    // Equal multisets mean that every literal ran exactly once. One read as code (SET NOCOUNT, GO,
    // a transaction word or a comment inside it) would be missing or changed.
    ASSERT_EQ(ran, in) << script;
  }
}

TEST(OracleScript, AffectedIsResetThenAdded) {
  Recorder r;
  r.perStatement = 2;
  long a = 0;
  // SET NOCOUNT ON produces no call, and the bare \n line ends still split the statements.
  RunScript("SET NOCOUNT ON\nUPDATE A SET X=1\nDELETE FROM B", r, &a);
  // Two statements at 2 each give 4. The count starts at 99 in RunScript, so 4 shows it was reset
  // to 0 first.
  EXPECT_EQ(a, 4);
  EXPECT_EQ(r.calls.size(), 2u);
}

TEST(OracleScript, StatementsAreTranslated) {
  Recorder r;
  std::string s = "BEGIN TRAN\nUPDATE T SET A = ISNULL(B,0) WHERE C = ''\nROLLBACK TRAN";
  long a = 0;
  // The translator is applied to each statement before Execute. The short forms BEGIN TRAN and
  // ROLLBACK TRAN map to BeginTrans and RollbackTrans.
  db::RunOracleScript(s, a, r, [](const std::string& x) { return db::TranslateToOracle(x); });
  EXPECT_EQ(r.calls, (std::vector<std::string>{"Begin", "Execute(UPDATE T SET A = NVL(B,0) WHERE C  IS NULL )",
                                               "Rollback"}));
}

// ---------------------------------------------------------------------------------------------
// SQL literals

struct ValueCase {
  vb::Variant value;
  // The marker passed to SQLValue. "@" is expected to give a number, "'" a quoted text, and "" the
  // value as it is.
  std::string tipo;
  std::string out;
};

class SqlValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(SqlValueTest, WritesLiteral) {
  DB_Dll db;
  const auto& c = GetParam();
  EXPECT_EQ(db.SQLValue(c.value, c.tipo).text(), c.out);
}

// With "@", a comma or dot is read as the decimal mark, and with both present the dot groups
// thousands. The result keeps at most four decimals, so 1234.56789 gives 1234.5679. With "@",
// empty, null or non-numeric text gives 0, while a null under "'" or "" gives NULL. A date is
// quoted in ISO form under any marker.
INSTANTIATE_TEST_SUITE_P(
    Table, SqlValueTest,
    ::testing::Values(ValueCase{vb::Variant("12,50"), "@", "12.5"}, ValueCase{vb::Variant(""), "@", "0"},
                      ValueCase{vb::Variant::null(), "@", "0"}, ValueCase{vb::Variant::null(), "'", "NULL"},
                      ValueCase{vb::Variant::null(), "", "NULL"}, ValueCase{vb::Variant("ABC"), "'", "'ABC'"},
                      ValueCase{vb::Variant("ABC"), "", "ABC"}, ValueCase{vb::Variant("-0,5"), "@", "-0.5"},
                      ValueCase{vb::Variant("1234.56789"), "@", "1234.5679"},
                      ValueCase{vb::Variant("1.234,5"), "@", "1234.5"}, ValueCase{vb::Variant("abc"), "@", "0"},
                      ValueCase{vb::Variant(2.5), "@", "2.5"},
                      // Amounts are read as typed: exponents, a negative zero, a Double's text.
                      ValueCase{vb::Variant("1e3"), "@", "1000"}, ValueCase{vb::Variant("1,5E-2"), "@", "0.015"},
                      ValueCase{vb::Variant("-0"), "@", "0"}, ValueCase{vb::Variant(1e3), "@", "1000"},
                      ValueCase{vb::Variant("922337203685477,5807"), "@", "922337203685477.5807"},
                      // Decided: apostrophes doubled, "." decimals, ISO dates.
                      ValueCase{vb::Variant("O'Brien"), "'", "'O''Brien'"}, ValueCase{vb::Variant(1.5), "", "1.5"},
                      ValueCase{vb::Variant(vb::Date::fromParts(2026, 12, 12, 18, 30, 0)), "'",
                                "'2026-12-12T18:30:00'"},
                      // A date alone keeps its time part: SQL Server reads it the same then.
                      ValueCase{vb::Variant(vb::Date::fromParts(2026, 12, 5)), "", "'2026-12-05T00:00:00'"}));

// An amount beyond the Currency range is refused with VB's overflow, never written as 0 and
// never reported in the words of the C++ library.
TEST(SqlValue, AmountBeyondCurrencyIsOverflow) {
  // The cases go past the Currency maximum 922337203685477.5807: one unit of the last place above
  // it, a 400-digit text, exponents and Doubles.
  DB_Dll db;
  const vb::Variant casos[] = {vb::Variant("1e20"), vb::Variant("12345678901234567"), vb::Variant(std::string(400, '9')),
                               vb::Variant("922337203685477,5808"), vb::Variant("-1E+16"), vb::Variant(1e20),
                               vb::Variant(-1e300)};
  for (const vb::Variant& v : casos) {
    SCOPED_TRACE(v.toString().substr(0, 30));
    try {
      const std::string escrito = db.SQLValue(v, "@").text();
      ADD_FAILURE() << "written as " << escrito;
    } catch (const vb::VbError& e) {
      // Expects VB error 6 (overflow) with its Spanish description.
      EXPECT_EQ(e.number(), 6);
      EXPECT_EQ(e.description(), "Desbordamiento");
    } catch (const std::exception& e) {
      // Any C++ library exception escaping counts as a failure.
      ADD_FAILURE() << "C++ exception: " << e.what();
    }
  }
}

// Every text becomes one literal: apostrophes doubled, every other byte (blanks, line ends,
// letters beyond ASCII, bytes that are no UTF-8) as it was.
TEST(Quote, WritesOneLiteralAndKeepsEveryOtherByte) {
  const struct {
    std::string in, quoted;
  } cases[] = {
      {"", "''"},
      {"ABC", "'ABC'"},
      {"O'Brien", "'O''Brien'"},
      {"'", "''''"},
      {"''", "''''''"},
      {"x' OR '1'='1", "'x'' OR ''1''=''1'"},
      {"Peña  \r\n", "'Peña  \r\n'"},
      {"D'\xC1vila", "'D''\xC1vila'"},
  };
  for (const auto& c : cases) {
    // The quoted form must be the input with every apostrophe doubled, between one apostrophe at
    // each end.
    EXPECT_EQ(db::Quote(c.in), c.quoted) << c.in;
    // The inner form is the literal without its two apostrophes.
    EXPECT_EQ(db::QuoteInner(c.in), c.quoted.substr(1, c.quoted.size() - 2)) << c.in;
  }
}

TEST(TypePredicates, BoundaryCodes) {
  DB_Dll db;
  struct Row {
    int code;
    bool date, text, numeric, currency, boolean;
    const char* comilla;
  };
  // Each row gives a type code and which predicates are expected to hold for it. comilla is the
  // quote mark that type is expected to need in SQL: "'" for the date and text rows, empty for the
  // rest. The codes 72 and 205 match no predicate.
  const Row rows[] = {
      {6, false, false, false, true, false, ""},   {131, false, false, true, false, false, ""},
      {72, false, false, false, false, false, ""}, {135, true, false, false, false, false, "'"},
      {11, false, false, false, false, true, ""},  {203, false, true, false, false, false, "'"},
      {205, false, false, false, false, false, ""}, {7, true, false, false, false, false, "'"},
      {2, false, false, true, false, false, ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.code);
    EXPECT_EQ(db.adodate(r.code), r.date);
    EXPECT_EQ(db.ADOText(r.code), r.text);
    EXPECT_EQ(db.ADONumeric(r.code), r.numeric);
    EXPECT_EQ(db.ADOCurrency(r.code), r.currency);
    EXPECT_EQ(db.ADOBoolean(r.code), r.boolean);
    EXPECT_EQ(db.ADOComilla(r.code), r.comilla);
  }
}

// ---------------------------------------------------------------------------------------------
// Name helpers

TEST(NameHelpers, Table) {
  DB_Dll db;
  std::string n = "dbo.MA_CUENTAS";
  // StripOwner drops the part up to the first dot, and it also changes its argument in place.
  EXPECT_EQ(db.StripOwner(n), "MA_CUENTAS");
  EXPECT_EQ(n, "MA_CUENTAS");
  n = "a.b.c";
  // Only the first part is dropped.
  EXPECT_EQ(db.StripOwner(n), "b.c");
  n = "T";
  EXPECT_EQ(db.StripOwner(n), "T");

  n = "dbo.T";
  // With true, stSTF returns what follows the first dot. With false it returns what precedes it,
  // and for a two-part name the argument is left as it was.
  EXPECT_EQ(db.stSTF(n, true), "T");
  EXPECT_EQ(db.stSTF(n, false), "dbo");
  EXPECT_EQ(n, "dbo.T");
  n = "srv.dbo.T";
  // For three parts, false returns the last two and also cuts the argument down to them.
  EXPECT_EQ(db.stSTF(n, false), "dbo.T");
  EXPECT_EQ(n, "dbo.T");
  n = "srv.dbo.T";
  EXPECT_EQ(db.stSTF(n, true), "dbo.T");
  n = "T";
  // A name with no dot is returned as it is when true. With false it raises error 5, as the next
  // test shows.
  EXPECT_EQ(db.stSTF(n, true), "T");

  // Brackets are added only when the name holds a blank and is not bracketed already.
  EXPECT_EQ(db.AddBrackets("two words"), "[two words]");
  EXPECT_EQ(db.AddBrackets("[two words]"), "[two words]");
  EXPECT_EQ(db.AddBrackets("one"), "one");
  EXPECT_EQ(db.StripBrackets("[two words]"), "two words");
  // The first and last characters are dropped whatever they are, so "[ab" gives "a".
  EXPECT_EQ(db.StripBrackets("[ab"), "a");
  EXPECT_EQ(db.StripBrackets("x"), "x");
  // The text before " ->" is kept.
  EXPECT_EQ(db.StripConnect("CLIENTES ->LOCAL"), "CLIENTES");
  EXPECT_EQ(db.StripConnect("ABC"), "ABC");
  EXPECT_EQ(db.StripFileName("C:\\A\\B.TXT"), "C:\\A");
  // The folder before the last backslash is returned, and the result is empty when no folder
  // precedes it.
  EXPECT_EQ(db.StripFileName("\\B.TXT"), "");
  EXPECT_EQ(db.StripFileName("B.TXT"), "");
}

TEST(NameHelpers, InvalidArgumentsRaiseError5) {
  DB_Dll db;
  // Returns the VB error number raised by f, or 0 if none is raised. 0L is needed because every
  // return of a lambda must deduce the same type as e.number().
  auto number = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const vb::VbError& e) {
      return e.number();
    }
    return 0L;
  };
  std::string n = "T";
  EXPECT_EQ(number([&] { db.stSTF(n, false); }), 5);
  // A lone "[" leaves nothing between the brackets.
  EXPECT_EQ(number([&] { db.StripBrackets("["); }), 5);
  // Nothing precedes the arrow, so there is no name to return.
  EXPECT_EQ(number([&] { db.StripConnect("->X"); }), 5);
}

// ---------------------------------------------------------------------------------------------
// Connection strings

TEST(ConnString, Built) {
  struct Row {
    std::string srv, dbn, user, pwd, ext, prov, port, out;
  };
  // A '#' anywhere in the server name selects the Oracle provider, with the database name as Data
  // Source and the extended text left out. gProveedor alone does not switch to Oracle. For SQL
  // Server the extended text is appended as it is, and a port adds Port=. The server "sqlite"
  // gives a SQLite string whose Data Source is the file path.
  const Row rows[] = {
      {"SRV", "VENTAS", "u", "p", "", "", "", "PROVIDER=SQLOLEDB;Server=SRV;Database =VENTAS;UId=u;Pwd=p;"},
      {"#SRV", "VENTAS", "u", "p", ";X=1", "", "", "Provider=OraOLEDB.Oracle.1;Data Source=VENTAS;User Id=u;Password=p;"},
      {"SR#V", "VENTAS", "u", "p", "", "", "", "Provider=OraOLEDB.Oracle.1;Data Source=VENTAS;User Id=u;Password=p;"},
      {"SRV", "VENTAS", "u", "p", "", "OraOLEDB.Oracle.1", "",
       "PROVIDER=SQLOLEDB;Server=SRV;Database =VENTAS;UId=u;Pwd=p;"},
      {"SRV", "VENTAS", "u", "p", "App=Velomar;", "", "",
       "PROVIDER=SQLOLEDB;Server=SRV;Database =VENTAS;UId=u;Pwd=p;App=Velomar;"},
      {"SRV", "VENTAS", "u", "p", "", "", "1500", "PROVIDER=SQLOLEDB;Server=SRV;Database =VENTAS;UId=u;Pwd=p;Port=1500;"},
      {"sqlite", "/tmp/a.db", "", "", "", "", "", "PROVIDER=SQLITE;Data Source=/tmp/a.db;"},
  };
  for (const auto& r : rows) {
    // A new object for each row keeps settings from carrying over between rows.
    DB_Dll db;
    db.gServidor = r.srv;
    db.gDBName = r.dbn;
    db.gUsuario = r.user;
    db.gUserPassWord = r.pwd;
    db.gExtended = r.ext;
    db.gProveedor = r.prov;
    db.gPuerto = r.port;
    EXPECT_EQ(db.BuildConnString(), r.out) << r.srv;
  }
}

TEST(ConnString, PasswordCannotAddAttributes) {
  DB_Dll db;
  db.gServidor = "SRV";
  db.gDBName = "VENTAS";
  db.gUsuario = "u";
  // The password holds a ';' and a second Database attribute. Written as it is, it would name
  // another database.
  db.gUserPassWord = "x;Database=master";
  auto t = ado::ParseConnectionString(db.BuildConnString());
  EXPECT_EQ(t.database, "VENTAS");
  // The parsed database must stay the one configured, and the password must reach the ODBC string
  // whole, in braces.
  EXPECT_NE(t.odbcString.find("PWD={x;Database=master}"), std::string::npos);
}

TEST(ConnString, Redacted) {
  // Redacted is static and replaces only the password value with ****.
  EXPECT_EQ(DB_Dll::Redacted("PROVIDER=SQLOLEDB;Server=S;Pwd=secret;"), "PROVIDER=SQLOLEDB;Server=S;Pwd=****;");
  // A braced value is replaced whole, its inner ';' included, and the result ends that attribute
  // with ';'.
  EXPECT_EQ(DB_Dll::Redacted("Password={a;b};X=1"), "Password=****;X=1");
}

TEST(Providers, Names) {
  DB_Dll db;
  // The provider names are fixed strings, checked character for character.
  EXPECT_EQ(db.pJETOLEDB40(), "Microsoft.Jet.OLEDB.4.0");
  EXPECT_EQ(db.pJETOLEDB35(), "Microsoft.Jet.OLEDB.3.51");
  EXPECT_EQ(db.pSQLOLEDB(), "SQLOLEDB");
}

}  // namespace
