// SQL Server text translated for the embedded engine: one table of cases, each input with
// the exact SQLite statements it must give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outside/data/SqliteDialect.h"

namespace {

using ado::sqlite::TranslateBatch;
using Out = std::vector<std::string>;

// One row of the table: the SQL Server text given to TranslateBatch and the statements it must
// return, compared in order and byte for byte, so the blanks left behind where tokens were removed
// are part of what each case expects.
struct Case {
  // Becomes the test's suffix through the name generator of the instantiation, so it must be
  // unique in the table and use only letters, digits and underscores, or gtest refuses to set the
  // suite up.
  const char* name;
  // A whole batch: it may hold several statements split by semicolons, GO lines, bare line breaks
  // or nothing at all, plus comments and literals that must come through untouched.
  std::string in;
  // Expected statements carry no separators and no leading or trailing blanks; an empty vector
  // means the batch gives nothing to run, as for a blank batch or one holding only SET NOCOUNT and
  // GO lines.
  Out out;
};

// Prints only the name, so gtest's listings and failure messages show which case failed rather
// than a dump of the struct's bytes.
std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

// Carries no state of its own; each instantiated test reads its single Case through GetParam.
class Translate : public ::testing::TestWithParam<Case> {};

// Comparing whole vectors checks at once how many statements came out, their order and the exact
// text of each, so a split in the wrong place fails even when every piece looks right.
TEST_P(Translate, GivesTheExpectedStatements) {
  // The source text is streamed after the two vectors so a mismatch can be read against what was
  // translated.
  EXPECT_EQ(TranslateBatch(GetParam().in), GetParam().out) << GetParam().in;
}

// Grouped by feature. A removed table hint leaves one blank: in hint_lower the text between T and
// WHERE is a blank, the hint and a blank, giving three blanks, and glued to WHERE it gives two.
// TOP n reappears as LIMIT n at the end of its own query, inside the parentheses when it sits in a
// subquery, and each UNION member is wrapped in SELECT * FROM (...) so its limit stays its own.
// COLLATE SQLSERVER_CI is added where a literal or parameter is compared with a function call, not
// with a bare column.
const Case kCases[] = {
    // Table hints, in every spelling.
    {"hint_lower", "SELECT * FROM T with(nolock) WHERE A = 1", {"SELECT * FROM T   WHERE A = 1"}},
    {"hint_upper_spaced", "SELECT * FROM T WITH ( NOLOCK ) WHERE A = 1", {"SELECT * FROM T   WHERE A = 1"}},
    {"hint_list", "SELECT * FROM T WITH (NOLOCK, INDEX(IX_A)) JOIN U WITH(ROWLOCK) ON T.A=U.A",
     {"SELECT * FROM T   JOIN U   ON T.A=U.A"}},
    {"hint_old_form", "SELECT * FROM T (NOLOCK) WHERE A=1", {"SELECT * FROM T   WHERE A=1"}},
    {"hint_glued_to_where", "SELECT * FROM T with(nolock)WHERE A=1", {"SELECT * FROM T  WHERE A=1"}},
    // TOP n to LIMIT n at the end of the same query.
    {"top_lookup", "SELECT TOP 1  * FROM ta_usuarios with(nolock)  WHERE LTRIM(RTRIM(nombre)) ='JUAN' ",
     {"SELECT    * FROM ta_usuarios    WHERE LTRIM(RTRIM(nombre)) ='JUAN' COLLATE SQLSERVER_CI LIMIT 1"}},
    {"top_lower_no_where", "select  top 1 * from AUX_ERR  with(nolock) ", {"select    * from AUX_ERR LIMIT 1"}},
    {"top_distinct_order", "SELECT DISTINCT TOP 5 A FROM T ORDER BY A", {"SELECT DISTINCT   A FROM T ORDER BY A LIMIT 5"}},
    {"top_parenthesised_subquery", "SELECT A FROM T WHERE B IN (SELECT TOP (3) B FROM U ORDER BY C) ORDER BY A",
     {"SELECT A FROM T WHERE B IN (SELECT   B FROM U ORDER BY C LIMIT (3)) ORDER BY A"}},
    {"top_in_union_members", "SELECT TOP 1 A FROM T UNION ALL SELECT TOP 2 B FROM U",
     {"SELECT * FROM (SELECT   A FROM T LIMIT 1) UNION ALL SELECT * FROM (SELECT   B FROM U LIMIT 2)"}},
    {"top_100_percent_dropped", "CREATE VIEW V AS SELECT TOP 100 PERCENT A FROM T ORDER BY A",
     {"CREATE VIEW V AS SELECT   A FROM T ORDER BY A"}},
    {"top_as_column_name_untouched", "SELECT top FROM T", {"SELECT top FROM T"}},
    // Owners, DELETE without FROM, UPDATE with its own table in FROM.
    {"dbo_dropped", "SELECT * FROM dbo.T JOIN [dbo].[U] ON T.A = U.A", {"SELECT * FROM T JOIN [U] ON T.A = U.A"}},
    {"delete_without_from", "DELETE AUX_MV_APLICACION_TR WHERE IDAPLICACION=7",
     {"DELETE FROM AUX_MV_APLICACION_TR WHERE IDAPLICACION=7"}},
    {"delete_from_kept", "DELETE FROM T WHERE A=1", {"DELETE FROM T WHERE A=1"}},
    {"delete_t_from_t", "DELETE T FROM T WHERE A=1", {"DELETE FROM T WHERE A=1"}},
    {"update_self_from",
     "UPDATE MV_TRANSMISIONES SET LOG='V_TA_UNIDAD,V_TA_RUBROS' FROM MV_TRANSMISIONES WHERE TRANSMISION=15 AND TIPO='M'",
     {"UPDATE MV_TRANSMISIONES SET LOG='V_TA_UNIDAD,V_TA_RUBROS' WHERE TRANSMISION=15 AND TIPO='M'"}},
    {"update_from_join", "UPDATE P SET P.PRECIO = A.COSTO * 2 FROM V_MA_PRECIOS P INNER JOIN V_MA_ARTICULOS A ON A.IDARTICULO = P.IDARTICULO WHERE A.ACTIVO = 1",
     {"UPDATE V_MA_PRECIOS AS P SET PRECIO = A.COSTO * 2 FROM V_MA_ARTICULOS A WHERE (A.IDARTICULO = P.IDARTICULO) AND (A.ACTIVO = 1)"}},
    {"update_from_list", "UPDATE T SET T.A = U.B FROM T, U WHERE T.ID = U.ID",
     {"UPDATE T SET A = U.B FROM U WHERE T.ID = U.ID"}},
    {"update_from_other_tables_kept", "UPDATE T SET A = U.B FROM U WHERE T.ID = U.ID",
     {"UPDATE T SET A = U.B FROM U WHERE T.ID = U.ID"}},
    {"update_from_text_in_literal", "UPDATE T SET A='x FROM T' WHERE B=1", {"UPDATE T SET A='x FROM T' WHERE B=1"}},
    // Functions.
    {"isnull", "SELECT ISNULL(UD_TTE,IDUNIDAD) AS IDUNIDAD FROM V", {"SELECT IFNULL(UD_TTE,IDUNIDAD) AS IDUNIDAD FROM V"}},
    {"convert_int", "SELECT CONVERT(INT, A) FROM T", {"SELECT CAST( A AS INTEGER) FROM T"}},
    {"convert_date_103", "SELECT CONVERT(NVARCHAR, FECHA, 103) FROM T", {"SELECT strftime('%d/%m/%Y',  FECHA) FROM T"}},
    {"convert_varchar_n_103", "SELECT CONVERT(varchar(10), getdate(), 103)",
     {"SELECT substr(strftime('%d/%m/%Y',  getdate()), 1, 10)"}},
    {"convert_varchar", "SELECT convert(varchar, X) FROM T", {"SELECT CAST( X AS TEXT) FROM T"}},
    {"convert_date_styles",
     "SELECT CONVERT(DATETIME, '31/12/2026', 103), CONVERT(DATETIME, '20261231', 112), CONVERT(DATE, F), CONVERT(DATETIME, F)",
     {"SELECT (substr(( '31/12/2026'),7,4)||'-'||substr(( '31/12/2026'),4,2)||'-'||substr(( '31/12/2026'),1,2)||"
      "CASE WHEN length(trim(( '31/12/2026')))>10 THEN 'T'||ltrim(substr(( '31/12/2026'),11)) ELSE '' END), (substr(( '20261231'),1,4)||'-'||substr(( '20261231'),5,2)||'-'||substr(( '20261231'),7,2)), "
      "(date( F) || 'T00:00:00'), ( F)"}},
    {"cast_to_date_keeps_text", "SELECT CAST(F AS DATETIME), CAST(F AS date), CAST(N AS INT) FROM T",
     {"SELECT (F ), (date(F ) || 'T00:00:00'), CAST(N AS INT) FROM T"}},
    {"not_less_not_greater", "SELECT * FROM T WHERE A !< 1 AND B !> 2", {"SELECT * FROM T WHERE A >= 1 AND B <= 2"}},
    {"dateadd_part_quoted", "SELECT DATEADD(day, 1, F), DATEDIFF(mm, A, B) FROM T",
     {"SELECT DATEADD('day', 1, F), DATEDIFF('mm', A, B) FROM T"}},
    {"identity", "SELECT @@IDENTITY AS ID", {"SELECT last_insert_rowid() AS ID"}},
    {"scope_identity", "SELECT SCOPE_IDENTITY()", {"SELECT last_insert_rowid()"}},
    {"left_right_renamed", "SELECT LEFT(A, 2), Right(B, 3) FROM T LEFT JOIN U ON T.A = U.A",
     {"SELECT sqlserver_left(A, 2), sqlserver_right(B, 3) FROM T LEFT JOIN U ON T.A = U.A"}},
    {"varchar_max", "SELECT CAST(A AS NVARCHAR(MAX)) FROM T", {"SELECT CAST(A AS NVARCHAR) FROM T"}},
    // '+' between texts.
    {"concat_literal_chain", "SELECT 'A' + CODIGO + DESCRIPCION, a + b FROM T",
     {"SELECT 'A' || CODIGO || DESCRIPCION, a + b FROM T"}},
    {"concat_function_operand", "SELECT LTRIM(A) + B, X + 1 FROM T", {"SELECT LTRIM(A) || B, X + 1 FROM T"}},
    {"concat_literal_last", "SELECT A + B + ' ' FROM T", {"SELECT A || B || ' ' FROM T"}},
    {"concat_in_group", "SELECT (A + ' ') + B FROM T", {"SELECT (A || ' ') || B FROM T"}},
    {"concat_bound_parameter", "SELECT * FROM T WHERE A LIKE '%' + ? + '%' AND B = ? + 1",
     {"SELECT * FROM T WHERE A LIKE '%' || ? || '%' AND B = ? + 1"}},
    {"numbers_stay_added", "UPDATE T SET N = N + 1, M = ISNULL(M, 0) + 2", {"UPDATE T SET N = N + 1, M = IFNULL(M, 0) + 2"}},
    {"unary_plus_kept", "SELECT +1, A * +2 FROM T", {"SELECT +1, A * +2 FROM T"}},
    // Literals, names and comments are never touched.
    {"literal_untouched", "SELECT 'with(nolock) TOP 5 dbo.x ISNULL( + ;' AS [dbo.x] FROM T",
     {"SELECT 'with(nolock) TOP 5 dbo.x ISNULL( + ;' AS [dbo.x] FROM T"}},
    {"quoted_apostrophe_literal", "SELECT * FROM MA_CUENTAS WHERE CODIGO='O''NEIL'; DELETE T WHERE A='it''s'",
     {"SELECT * FROM MA_CUENTAS WHERE CODIGO='O''NEIL'", "DELETE FROM T WHERE A='it''s'"}},
    {"double_quoted_name", "SELECT \"TOP\", \"DEBE-HABER\" FROM T with(nolock)", {"SELECT \"TOP\", \"DEBE-HABER\" FROM T"}},
    {"bracket_name_kept", "SELECT [NUMERO ASIENTO] FROM MV_ASIENTOS WHERE [NUMERO ASIENTO]=3",
     {"SELECT [NUMERO ASIENTO] FROM MV_ASIENTOS WHERE [NUMERO ASIENTO]=3"}},
    {"comment_untouched", "SELECT A FROM T -- with(nolock) TOP 1\n", {"SELECT A FROM T -- with(nolock) TOP 1"}},
    {"block_comment_untouched", "SELECT /* TOP 1 ; GO */ A FROM T", {"SELECT /* TOP 1 ; GO */ A FROM T"}},
    {"unicode_literal", "SELECT * FROM T WHERE A = N'ñandú'", {"SELECT * FROM T WHERE A = 'ñandú'"}},
    {"literal_with_cr", "INSERT INTO T (A) VALUES ('line1\r\nBEGIN TRAN\rline3')",
     {"INSERT INTO T (A) VALUES ('line1\r\nBEGIN TRAN\rline3')"}},
    // Collation on literals compared with expressions, not with columns.
    {"collate_after_function", "SELECT * FROM T WHERE UPPER(A) = 'X' AND B = 'y'",
     {"SELECT * FROM T WHERE UPPER(A) = 'X' COLLATE SQLSERVER_CI AND B = 'y'"}},
    {"collate_parameter", "SELECT * FROM T WHERE LTRIM(RTRIM(A)) = ? AND B = ?",
     {"SELECT * FROM T WHERE LTRIM(RTRIM(A)) = ? COLLATE SQLSERVER_CI AND B = ?"}},
    // Batches.
    {"transaction_script",
     "BEGIN TRANSACTION \r\r\rINSERT INTO Control_Acceso (Maquina,Usuario) VALUES ('PC1','JUAN')\rUPDATE T SET A=1\r",
     {"BEGIN", "INSERT INTO Control_Acceso (Maquina,Usuario) VALUES ('PC1','JUAN')", "UPDATE T SET A=1"}},
    {"commit_transaction", "COMMIT TRANSACTION", {"COMMIT"}},
    {"rollback_transaction", "ROLLBACK TRANSACTION", {"ROLLBACK"}},
    {"tran_short_forms", "BEGIN TRAN\r\nCOMMIT TRAN\r\nBEGIN TRAN\r\nROLLBACK TRAN", {"BEGIN", "COMMIT", "BEGIN", "ROLLBACK"}},
    {"savepoint", "BEGIN TRAN\nSAVE TRAN p1\nUPDATE T SET A=1\nROLLBACK TRAN p1\nCOMMIT",
     {"BEGIN", "SAVEPOINT p1", "UPDATE T SET A=1", "ROLLBACK TO p1", "COMMIT"}},
    {"nocount_and_go", "SET NOCOUNT ON\r\nGO\r\nSELECT 1\r\ngo\r\nSET NOCOUNT OFF", {"SELECT 1"}},
    {"crlf_statements_without_separators", "UPDATE A SET X=1\r\nUPDATE B SET Y=2\r\nDELETE C WHERE Z=3",
     {"UPDATE A SET X=1", "UPDATE B SET Y=2", "DELETE FROM C WHERE Z=3"}},
    {"statements_on_one_line", "INSERT INTO T (A) VALUES (1) INSERT INTO T (A) SELECT B FROM U SELECT 2",
     {"INSERT INTO T (A) VALUES (1)", "INSERT INTO T (A) SELECT B FROM U", "SELECT 2"}},
    {"union_stays_one", "SELECT A FROM T UNION ALL SELECT B FROM U", {"SELECT A FROM T UNION ALL SELECT B FROM U"}},
    {"cte_stays_one", "WITH C AS (SELECT A FROM T) SELECT TOP 2 A FROM C\nSELECT 1",
     {"WITH C AS (SELECT A FROM T) SELECT   A FROM C LIMIT 2", "SELECT 1"}},
    {"semicolons", "SELECT 1; ;SELECT 2;", {"SELECT 1", "SELECT 2"}},
    {"set_transaction_isolation_dropped", "SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED\nSELECT 1", {"SELECT 1"}},
    {"empty_batch", " \r\n ", {}},
    // Guards.
    {"if_not_exists_insert",
     "IF NOT EXISTS (SELECT * FROM TA_CONFIGURACION WHERE CLAVE='RETAIL') INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('RETAIL', 'SI')",
     {"INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) SELECT 'RETAIL', 'SI' WHERE (NOT EXISTS (SELECT * FROM TA_CONFIGURACION "
      "WHERE CLAVE='RETAIL'))"}},
    {"if_exists_update_with_where", "IF EXISTS (SELECT 1 FROM U) UPDATE T SET A=1 WHERE B=2\nSELECT 3",
     {"UPDATE T SET A=1 WHERE ( B=2) AND (EXISTS (SELECT 1 FROM U))", "SELECT 3"}},
    {"if_block", "IF NOT EXISTS (SELECT 1 FROM U)\nBEGIN\n  DELETE T WHERE A=1\n  UPDATE T SET B=2\nEND\nSELECT 4",
     // The condition is evaluated once, before the block changes what it reads.
     {"CREATE TEMP TABLE IF NOT EXISTS sqlserver_if (id INTEGER PRIMARY KEY, ok INTEGER)",
      "INSERT OR REPLACE INTO temp.sqlserver_if (id, ok) SELECT 1, CASE WHEN (NOT EXISTS (SELECT 1 FROM U)) THEN 1 ELSE 0 END",
      "DELETE FROM T WHERE ( A=1) AND ((SELECT ok FROM temp.sqlserver_if WHERE id = 1) = 1)",
      "UPDATE T SET B=2 WHERE ((SELECT ok FROM temp.sqlserver_if WHERE id = 1) = 1)", "SELECT 4"}},
    {"if_guard_with_comments", "IF NOT EXISTS (SELECT 1 FROM U) -- only once\nINSERT INTO T (A) VALUES (1) -- done\n",
     {"INSERT INTO T (A) SELECT 1 WHERE (NOT EXISTS (SELECT 1 FROM U))"}},
    {"if_exists_drop_view", "IF EXISTS (SELECT * FROM sysobjects WHERE name = 'V2') DROP VIEW dbo.V2", {"DROP VIEW IF EXISTS V2"}},
    // Schema statements.
    {"alter_add_column", "ALTER TABLE dbo.V_TA_UNIDAD ADD Transmision INT Null ",
     {"ALTER TABLE V_TA_UNIDAD ADD Transmision INT Null"}},
    {"alter_add_text_columns",
     "ALTER TABLE T ADD NOMBRE VARCHAR(30) Not Null CONSTRAINT DF_T_NOMBRE DEFAULT ('x'), B INT",
     {"ALTER TABLE T ADD NOMBRE VARCHAR(30) COLLATE SQLSERVER_CI Not Null CONSTRAINT DF_T_NOMBRE DEFAULT ('x')",
      "ALTER TABLE T ADD  B INT"}},
    {"create_table",
     "CREATE TABLE [dbo].[X] ([ID] [int] IDENTITY(1,1) NOT NULL PRIMARY KEY CLUSTERED, N [nvarchar](50) NULL, "
     "F DATETIME DEFAULT getdate()) ON [PRIMARY]",
     {"CREATE TABLE [X] ([ID] INTEGER   NOT NULL PRIMARY KEY AUTOINCREMENT  , N [nvarchar](50) COLLATE SQLSERVER_CI NULL, "
      "F DATETIME DEFAULT (getdate()))"}},
    {"create_table_identity_with_table_key",
     "CREATE TABLE T (ID int IDENTITY(1,1) NOT NULL, A varchar(10) NULL, CONSTRAINT PK_T PRIMARY KEY CLUSTERED (ID ASC) "
     "WITH (PAD_INDEX = OFF) ON [PRIMARY]) ON [PRIMARY]",
     {"CREATE TABLE T (ID INTEGER   NOT NULL, A varchar(10) COLLATE SQLSERVER_CI NULL, CONSTRAINT PK_T PRIMARY KEY   (ID ASC) "
      "   )"}},
    {"truncate", "TRUNCATE TABLE dbo.T", {"DELETE FROM T"}},
    // Session temporary tables: created in the temp schema, reached by their quoted name.
    {"select_into_temp", "SELECT TOP 0 t.A, CAST(0 AS INT) AS H INTO #M_1 FROM T t WITH (NOLOCK) WHERE 1 = 0",
     {"CREATE TEMP TABLE \"#M_1\" AS SELECT   t.A, CAST(0 AS INT) AS H  FROM T t   WHERE 1 = 0 LIMIT 0"}},
    {"select_into_table", "SELECT A INTO COPIA FROM T", {"CREATE TABLE COPIA AS SELECT A  FROM T"}},
    {"insert_into_select_untouched", "INSERT INTO U (A) SELECT A FROM T", {"INSERT INTO U (A) SELECT A FROM T"}},
    {"create_temp_table", "CREATE TABLE #M (A INT)", {"CREATE TEMP TABLE \"#M\" (A INT)"}},
    // An index takes its table's schema: a plain name on a temporary table lands in temp.
    {"index_on_temp", "CREATE INDEX M_1_K ON #M_1 (A, B)", {"CREATE INDEX M_1_K ON \"#M_1\" (A, B)"}},
    {"temp_in_join_and_drop", "UPDATE T SET X = 1 WHERE EXISTS (SELECT 1 FROM #M k WHERE k.A = T.A); DROP TABLE #M",
     {"UPDATE T SET X = 1 WHERE EXISTS (SELECT 1 FROM \"#M\" k WHERE k.A = T.A)", "DROP TABLE \"#M\""}},
};

// The lambda hands back Case::name, so each case runs as
// Dialect/Translate.GivesTheExpectedStatements/<name> and can be picked out alone with a gtest
// filter; a renamed case changes that name in any filter or report that refers to it.
INSTANTIATE_TEST_SUITE_P(Dialect, Translate, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
