// The statement that counts a streamed selection on the server: the select list gives way to a
// constant where that keeps the count, so joins that repeat column names can be counted.
#include <gtest/gtest.h>

#include <string>

#include "outside/data/Driver.h"

namespace {

std::string Wrapped(const std::string& inner) { return "SELECT COUNT(*) FROM (" + inner + "\n) velomar_count"; }

TEST(CountStatement, ConstantColumnWhereTheListCannotChangeTheCount) {
  const struct {
    const char* seleccion;
    const char* contada;  // the derived table
  } casos[] = {
      // The price-list selections: both tables hold IDARTICULO, COSTO, TRANSMISION ...
      {"SELECT * FROM V_MA_ARTICULOS V_MA_ARTICULOS with(nolock)  INNER JOIN V_MA_Precios ON "
       "V_MA_ARTICULOS.IDARTICULO = V_MA_Precios.IdArticulo  where  IDLISTA = '   1' ",
       "SELECT 1 AS n FROM V_MA_ARTICULOS V_MA_ARTICULOS with(nolock)  INNER JOIN V_MA_Precios ON "
       "V_MA_ARTICULOS.IDARTICULO = V_MA_Precios.IdArticulo  where  IDLISTA = '   1'"},
      {"SELECT * FROM S_TA_EQUIV S_TA_EQUIV with(nolock)  INNER JOIN V_MA_Precios ON S_TA_EQUIV.IDARTICULO = "
       "V_MA_Precios.IdArticulo  and IDLISTA = '   1' ",
       "SELECT 1 AS n FROM S_TA_EQUIV S_TA_EQUIV with(nolock)  INNER JOIN V_MA_Precios ON S_TA_EQUIV.IDARTICULO = "
       "V_MA_Precios.IdArticulo  and IDLISTA = '   1'"},
      {"select k.VEL_FILA, t.* from T t inner join #K k on k.ID = t.ID",
       "SELECT 1 AS n from T t inner join #K k on k.ID = t.ID"},
      // FROM inside names, literals and comments is no clause; ORDER BY and the ";" go.
      {"SELECT [DESDE FROM], 'a FROM b' AS x, \"FROM\" /* FROM c */ FROM T WHERE N = N'O''FROM' ORDER BY x;",
       "SELECT 1 AS n FROM T WHERE N = N'O''FROM' "},
      {"SELECT A -- FROM d\nFROM T -- the last line\n", "SELECT 1 AS n FROM T -- the last line"},
      // Calls that keep one value a row: the lookups that rename a column to one of "*".
      {"SELECT *,IDUNIDAD AS UDBASE , ISNULL(UD_TTE,IDUNIDAD) AS IDUNIDAD FROM V_MA_ARTICULOS WHERE X = 1",
       "SELECT 1 AS n FROM V_MA_ARTICULOS WHERE X = 1"},
      {"SELECT A, ROW_NUMBER() OVER (PARTITION BY B ORDER BY A) AS R FROM T", "SELECT 1 AS n FROM T"},
      // A subquery's own DISTINCT, GROUP BY, calls and parameters stay where they are.
      {"SELECT A FROM T WHERE B IN (SELECT DISTINCT B FROM U GROUP BY B HAVING MAX(C) > ?) ORDER BY 1",
       "SELECT 1 AS n FROM T WHERE B IN (SELECT DISTINCT B FROM U GROUP BY B HAVING MAX(C) > ?) "},
      // Kept whole: the select list decides the rows, or a derived table cannot hold the clause.
      {"SELECT DISTINCT IDLISTA FROM V_MA_PRECIOS", "SELECT DISTINCT IDLISTA FROM V_MA_PRECIOS"},
      {"SELECT TOP 10 * FROM T ORDER BY A", "SELECT TOP 10 * FROM T ORDER BY A"},
      {"SELECT MAX(Transmision) AS TRANSMISION FROM MV_TRANSMISIONES",
       "SELECT MAX(Transmision) AS TRANSMISION FROM MV_TRANSMISIONES"},
      {"SELECT ISNULL(MAX(A), 0) AS M FROM T WHERE B = 'x'", "SELECT ISNULL(MAX(A), 0) AS M FROM T WHERE B = 'x'"},
      {"SELECT Count (*) AS N FROM T", "SELECT Count (*) AS N FROM T"},
      {"SELECT A, COUNT(*) AS N FROM T GROUP BY A ORDER BY A", "SELECT A, COUNT(*) AS N FROM T GROUP BY A "},
      {"SELECT A FROM T UNION SELECT B FROM U", "SELECT A FROM T UNION SELECT B FROM U"},
      {"SELECT ? AS P, A FROM T WHERE B = ?", "SELECT ? AS P, A FROM T WHERE B = ?"},
      {"SELECT @v = A FROM T", "SELECT @v = A FROM T"},
      {"SET NOCOUNT ON; SELECT A FROM T", "SET NOCOUNT ON; SELECT A FROM T"},
      {"SELECT 1", "SELECT 1"},
  };
  for (const auto& c : casos) EXPECT_EQ(ado::detail::CountStatement(c.seleccion), Wrapped(c.contada)) << c.seleccion;
}

}  // namespace
