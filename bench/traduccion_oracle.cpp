// velomar-bench-oracle [repetitions]
//
// Times the Oracle translation of one statement: the program's own kinds of statements (a lookup
// with TOP and a hint, the family tree's query, an update with dates and empty texts) and the
// same forms grown to 10 KB, 100 KB and 1 MB, as many date styles, and long literals that start
// like a date. Prints the time per statement and per kilobyte for each; a linear translation
// keeps the latter flat.
// Not a test; prints figures.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "db/DB_Dll.h"

namespace {

struct Caso {
  std::string nombre;
  std::string sql;
};

std::string Crecida(const std::string& cabeza, const std::string& unidad, size_t bytes) {
  std::string s = cabeza;
  while (s.size() < bytes) s += unidad;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const long repeticiones = argc > 1 ? std::atol(argv[1]) : 0;
  const std::string unidad =
      " OR (A = '' AND dbo.F(B) with(nolock) = getdate() AND LEN(C) = ISNULL(D,0) AND E = '31/12/2020'"
      " AND TO_CHAR(F, 103) = SUBSTRING(G,1,2) AND [H I] <> '' AND J = 'x''y')";
  std::vector<Caso> casos = {
      {"lookup", "SELECT TOP 1 * FROM V_MA_ARTICULOS with(nolock)  WHERE LTRIM(RTRIM(IDARTICULO)) ='      12'"},
      {"family tree",
       "SELECT     TOP 100 PERCENT IdFamilia, Descripcion, (SELECT     TOP 1 idfamilia FROM v_ta_familias a  "
       " Where a.IdFamilia < b.IdFamilia And (Len(LTrim(RTrim(a.IdFamilia))) < Len(LTrim(RTrim(b.IdFamilia)))) "
       " ORDER BY idfamilia DESC) AS [relative] FROM dbo.V_TA_FAMILIAS b Where IdFamilia<>'' ORDER BY IdFamilia"},
      {"update", "UPDATE MV_TRANSMISIONES SET FECHA = '2026-12-12T18:30:00', LOG='' FROM MV_TRANSMISIONES "
                 "WHERE TRANSMISION=15 AND TIPO='M' AND OBS = ''"},
  };
  for (size_t kb : {10, 100, 1000})
    casos.push_back({"forms " + std::to_string(kb) + " KB", Crecida("SELECT * FROM T WHERE 1 = 0", unidad, kb * 1000)});
  for (size_t kb : {10, 100, 1000})
    casos.push_back({"styles 103 " + std::to_string(kb) + " KB",
                     Crecida("SELECT * FROM T WHERE 1 = 0", " OR TO_CHAR(F, 103) = G", kb * 1000)});
  for (size_t kb : {10, 100, 1000})
    casos.push_back({"date-like literal " + std::to_string(kb) + " KB",
                     "SELECT * FROM T WHERE D = '2024-01-31T10:00:00." + std::string(kb * 1000, '7') + "'"});

  std::printf("%-26s %12s %14s %12s\n", "statement", "bytes", "us/statement", "us/KB");
  for (const auto& c : casos) {
    // About a second of work per case unless told otherwise.
    long n = repeticiones > 0 ? repeticiones : static_cast<long>(std::max<size_t>(3, 200000000 / (c.sql.size() * 40 + 1)));
    size_t guard = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (long i = 0; i < n; ++i) guard += db::TranslateToOracle(c.sql).size();
    const double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / static_cast<double>(n);
    std::printf("%-26s %12zu %14.1f %12.2f%s\n", c.nombre.c_str(), c.sql.size(), us,
                us / (static_cast<double>(c.sql.size()) / 1000.0), guard == 0 ? " (empty)" : "");
  }
  return 0;
}
