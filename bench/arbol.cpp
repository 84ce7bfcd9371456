// velomar-bench-arbol [codes...]
//
// Fills the automatic tree of the tree dialog from a table of coded rows (each code after the
// codes that begin it, five levels of ten) and prints, for each size (default 12500 25000
// 50000 100000), the time of reading the rows alone and of the whole load of the dialog. The
// database is the fixture schema in a temporary folder. Not a test; prints figures.
#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/SesionBench.h"
#include "common/Arranque.h"
#include "common/Sesion.h"
#include "db/DB_Dll.h"
#include "lookup/Lib_ClsCons3.h"
#include "lookup/Lib_FrmCons3Tree.h"
#include "outside/data/Ado.h"
#include "outside/data/SqliteDialect.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Paths.h"

namespace {

// Runs one or more statements separated by semicolons; on failure prints SQLite's message, or a
// fixed text when none came, frees it and returns false.
bool Ejecutar(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) == SQLITE_OK) return true;
  std::fprintf(stderr, "%s\n", err ? err : "sqlite error");
  sqlite3_free(err);
  return false;
}

// An unreadable file yields an empty text.
std::string Leer(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Codes of a tree of ten children per node, five levels deep, in pre-order, the first n.
std::vector<std::string> Codigos(long n) {
  // Pre-order: each code is pushed before its children, which append one digit while the parent is
  // shorter than 4, so codes run "0", "00", "000", "0000", "00000", "00001"… up to five
  // characters; the full tree has 10+100+1000+10000+100000 = 111110 codes, so a larger n still
  // gives 111110.
  std::vector<std::string> v;
  std::function<void(const std::string&)> bajar = [&](const std::string& padre) {
    for (char c = '0'; c <= '9' && static_cast<long>(v.size()) < n; ++c) {
      v.push_back(padre + c);
      if (padre.size() < 4) bajar(padre + c);
    }
  };
  bajar("");
  return v;
}

bool LlenarTabla(const std::string& base, long n) {
  sqlite3* db = nullptr;
  if (sqlite3_open(base.c_str(), &db) != SQLITE_OK) return false;
  // The table is rebuilt for each size, and BEGIN in the same call makes all inserts one
  // transaction.
  bool ok = Ejecutar(db, "DROP TABLE IF EXISTS BENCH_COD; CREATE TABLE BENCH_COD (N INTEGER PRIMARY KEY, "
                         "CODIGO VARCHAR(10), DESCRIPCION VARCHAR(50)); BEGIN;");
  sqlite3_stmt* st = nullptr;
  ok = ok && sqlite3_prepare_v2(db, "INSERT INTO BENCH_COD VALUES (?, ?, ?)", -1, &st, nullptr) == SQLITE_OK;
  long i = 0;
  // N counts from 1 in generation order, which the timed query sorts by.
  for (const std::string& c : Codigos(n)) {
    if (!ok) break;
    const std::string d = "Codigo " + c;
    sqlite3_bind_int64(st, 1, ++i);
    sqlite3_bind_text(st, 2, c.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, d.c_str(), -1, SQLITE_TRANSIENT);
    // The first failed insert stops the loop; the statement is still finalized, and COMMIT is
    // skipped so nothing of that size is kept.
    ok = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  ok = ok && Ejecutar(db, "COMMIT;");
  sqlite3_close(db);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // Offscreen lets the dialog be built with no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::vector<long> tamanos;
  // A size that is not a number reads as 0.
  for (int i = 1; i < argc; ++i) tamanos.push_back(std::atol(argv[i]));
  if (tamanos.empty()) tamanos = {12500, 25000, 50000, 100000};

  QTemporaryDir dir;
  const std::string carpeta = dir.path().toStdString();
  const std::string base = carpeta + "/gestion.db";
  // The program folder is the temporary folder holding gestion.db, which the session below opens.
  sys::SetProgramFolder(carpeta);
  {
    sqlite3* db = nullptr;
    sqlite3_open(base.c_str(), &db);
    // The compatibility functions are registered before the fixture scripts run on this
    // connection.
    ado::sqlite::RegisterSqlServerCompat(db);
    const std::string fixtures = VELOMAR_FIXTURES_DIR;
    bool ok = Ejecutar(db, Leer(fixtures + "/schema_sqlite.sql")) && Ejecutar(db, Leer(fixtures + "/seed.sql"));
    sqlite3_close(db);
    if (!ok) return 2;
  }
  if (!IniciarSesionBench("@Server=sqlite;@DbName=" + base +
                          ";@Usuario=ADMIN;@Password=;@UsuarioLogeado=ADMIN;@Caja=1;@Menu=TRANSMAE;"))
    return 2;

  const std::string sql = "SELECT CODIGO, DESCRIPCION FROM BENCH_COD ORDER BY N";
  int codigo = 0;
  std::printf("%8s %10s %10s\n", "codes", "rows ms", "load ms");
  for (long n : tamanos) {
    if (!LlenarTabla(base, n)) {
      codigo = 2;
      break;
    }
    QElapsedTimer reloj;
    reloj.start();
    {
      ado::Recordset rs;
      // Rows alone: open, move to the last row and back so RecordCount counts every row, then
      // fetch them all.
      ConexionDB().AbrirRecordset(sql, rs, &ConexionDB().gCnn, 0, 1, -1, true);
      rs.MoveLast();
      rs.MoveFirst();
      auto filas = rs.GetRows(rs.RecordCount());
      ConexionDB().CierraRecordset(rs);
    }
    const qint64 soloFilas = reloj.restart();
    Lib_FrmCons3Tree arbol;
    arbol.SQL = sql;
    arbol.Cargar();
    const qint64 total = reloj.elapsed();
    const size_t nodos = arbol.Nodos().size();
    arbol.Form_Unload();
    // A correct tree has one node per code plus one more; a mismatch, including any size above
    // 111110, sets exit code 1 and the run goes on.
    if (nodos != static_cast<size_t>(n) + 1) {
      std::fprintf(stderr, "%zu nodes for %ld codes\n", nodos, n);
      codigo = 1;
    }
    std::printf("%8ld %10lld %10lld\n", n, static_cast<long long>(soloFilas), static_cast<long long>(total));
    std::fflush(stdout);
  }
  // The application is finished before the session is closed.
  FinalizarAplicacion();
  CerrarSesion();
  return codigo;
}
