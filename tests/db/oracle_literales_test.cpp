// Random T-SQL statements through the Oracle translation: every literal and every name the
// statement holds comes out whole.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "db/DB_Dll.h"
#include "tests/support/Semilla.h"

namespace {

// Each round builds one random statement with quoted names and literals in spots the translation
// rewrites, then checks that each of them survives.
TEST(TraduccionOracle, LiteralesYNombresSalenEnteros) {
  // Every failure message repeats the seed through TextoSemilla, so the same run of statements can
  // be built again.
  const unsigned semilla = soporte::Semilla();
  std::mt19937 rng(semilla);
  // The pieces mimic forms the translation rewrites (keywords, comment marks, TOP, LEN, ISNULL,
  // brackets, a day-first date, dbo.), so a literal made of them shows that literal contents are
  // never touched. The date piece is listed twice, which doubles its weight. The apostrophes
  // inside are already doubled, so each piece stays inside one literal.
  const std::vector<std::string> trozosLiteral = {"order by", "where", "O''Brien", "--", "/*", "*/", "Ñandú",
                                                  "LEN (A)", "ISNULL(", "GETDATE()", "+", "TOP 5", "é", "[x]",
                                                  "\"q\"", "31/12/2020", "31/12/2020", " ", "FROM", "UNION", ";", "GO", "dbo."};
  // None of these pieces holds a double quote or a closing bracket, so either quoting style
  // encloses the piece whole.
  const std::vector<std::string> trozosNombre = {"AÑO", "LEN (A)", "ISNULL(B,0)", "order by", "GETDATE()", "Éxito",
                                                 "TOP", "a b", "FROM", "SUBSTRING(x,1,2)", "+", "dbo.x", "'", "--"};
  // The loop stops at the first failing round, so one fault does not flood the output with 500
  // reports.
  for (int vuelta = 0; vuelta < 500 && !HasFailure(); ++vuelta) {
    std::vector<std::string> literales, nombres;
    // Joins one to three pieces. About one literal in three gets the N prefix. The expected form
    // is always the plain 'text', and find still matches it inside N'text', so either output form
    // passes.
    auto literal = [&] {
      std::string t;
      for (int k = 1 + static_cast<int>(rng() % 3); k > 0; --k) t += trozosLiteral[rng() % trozosLiteral.size()];
      literales.push_back("'" + t + "'");
      return (rng() % 3 == 0 ? "N'" : "'") + t + "'";
    };
    // Writes the name in brackets or in double quotes, half the time each. Either way the output
    // must hold it double-quoted.
    auto nombre = [&] {
      const std::string t = trozosNombre[rng() % trozosNombre.size()];
      nombres.push_back(t);
      return rng() % 2 ? "[" + t + "]" : "\"" + t + "\"";
    };
    const std::string c = nombre(), tabla = nombre();
    std::string sql;
    // C++ leaves unspecified the order in which the literal() and nombre() calls of one + chain
    // run. A seed therefore rebuilds the same statement only under the same compiler.
    switch (rng() % 7) {
      case 0: sql = "SELECT " + c + ", ISNULL(X, " + literal() + ") FROM " + tabla + " WHERE Y = " + literal() + " ORDER BY " + c; break;
      case 1: sql = "SELECT TOP 10 " + c + " FROM " + tabla + " WHERE LEN(" + c + ") > 0 AND Z <> " + literal(); break;
      case 2: sql = "UPDATE " + tabla + " SET " + c + " = " + literal() + " FROM " + tabla + " WHERE AÑO = " + literal(); break;
      case 3: sql = "INSERT INTO " + tabla + " (" + c + ", B) VALUES (" + literal() + ", GETDATE())"; break;
      case 4: sql = "SELECT SUBSTRING(" + c + ", 1, 2) AS " + nombre() + " FROM " + tabla + " /* x */ WHERE CONVERT(VARCHAR, F, 103) = " + literal(); break;
      // The literal after -- sits inside a line comment that ends at \r\n. Its text must still
      // appear in the output, so the comment has to be kept.
      case 5: sql = "SELECT " + c + " FROM " + tabla + " WHERE " + literal() + " = " + c + " -- " + literal() + "\r\n AND X = " + literal(); break;
      default: sql = "DELETE FROM " + tabla + " WHERE " + c + " IN (SELECT " + c + " FROM T2 WHERE W = " + literal() + ")";
    }
    const std::string o = db::TranslateToOracle(sql);
    for (const auto& l : literales)
      EXPECT_NE(o.find(l), std::string::npos) << "literal " << l << "\n" << sql << "\n" << o << "\n" << soporte::TextoSemilla(semilla);
    for (const auto& n : nombres)
      EXPECT_NE(o.find("\"" + n + "\""), std::string::npos) << "nombre " << n << "\n" << sql << "\n" << o << "\n" << soporte::TextoSemilla(semilla);
  }
}

}  // namespace
