// velomar-bench-lista [rows...]
//
// Shows the list dialog over an article lookup of six columns, with stock colours ("SI") and
// without ("NO"), and prints for each size (default 100000 1000000), each in a process of its
// own:
//   load ms    the dialog's load (statement, columns, rows, widths)
//   show ms    from the start to the list shown and painted once
//   show cpu   the CPU time of that, in ms (less sensitive to a busy machine)
//   data B/row the bytes of the texts the list shows (UTF-8), per row
//   held B/row the memory the shown dialog holds, per row (resident, after minus before)
//   over B/row held minus data: what holding a row costs beyond its texts
//   peak MB    the highest resident memory during load and show, above the start
//   sort ms    a click on the second column's header (descending, then ascending)
//   find ms    typing in a filter box a code only the last row starts with
// The database is the fixture schema in a temporary folder. Not a test; prints figures.
#include <sqlite3.h>
#include <malloc.h>
#include <time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/SesionBench.h"
#include "common/Arranque.h"
#include "common/Sesion.h"
#include "lookup/Lib_FrmCons3.h"
#include "outside/data/SqliteDialect.h"
#include "outside/runtime/Paths.h"

namespace {

bool Ejecutar(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) == SQLITE_OK) return true;
  std::fprintf(stderr, "%s\n", err ? err : "sqlite error");
  sqlite3_free(err);
  return false;
}

std::string Leer(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// kB of a line of /proc/self/status ("VmRSS", "VmHWM").
long MemoriaKb(const char* clave) {
  std::ifstream f("/proc/self/status");
  std::string linea;
  const std::string prefijo = std::string(clave) + ":";
  while (std::getline(f, linea)) {
    if (linea.rfind(prefijo, 0) == 0) return std::atol(linea.c_str() + prefijo.size());
  }
  return -1;
}

// CPU time of this thread, in ms: what the load costs whatever else the machine runs.
double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The peak starts again from the present resident size.
void ReiniciarPico() {
  std::ofstream f("/proc/self/clear_refs");
  f << "5";
}

bool LlenarTabla(const std::string& base, long n) {
  sqlite3* db = nullptr;
  if (sqlite3_open(base.c_str(), &db) != SQLITE_OK) return false;
  ado::sqlite::RegisterSqlServerCompat(db);
  // The code is the article table's own: unique, in the server's collation.
  bool ok = Ejecutar(db,
                     "CREATE TABLE BENCH_ARTICULOS (IDARTICULO CHAR(25) COLLATE SQLSERVER_CI NOT NULL UNIQUE, "
                     "DESCRIPCION VARCHAR(100), "
                     "PRECIO1 DECIMAL(18,4), Stock DECIMAL(18,2), PUNTOPEDIDO DECIMAL(18,2), IDRUBRO CHAR(4)); BEGIN;");
  sqlite3_stmt* st = nullptr;
  ok = ok && sqlite3_prepare_v2(db, "INSERT INTO BENCH_ARTICULOS VALUES (?, ?, ?, ?, ?, ?)", -1, &st, nullptr) ==
                 SQLITE_OK;
  static const char* const palabras[] = {"Yerba", "Mate", "Cocido", "Galletas", "Dulce", "Leche", "Queso",
                                         "Rallado", "Aceite", "Girasol", "Harina", "Leudante", "Arroz", "Largo"};
  for (long i = 1; ok && i <= n; ++i) {
    char codigo[32];
    std::snprintf(codigo, sizeof codigo, "%25ld", i);
    const std::string d = std::string(palabras[i % 14]) + " " + palabras[(i / 14) % 14] + " x " +
                          std::to_string(250 * (1 + i % 8)) + " g marca " + std::to_string(i % 997);
    char rubro[8];
    std::snprintf(rubro, sizeof rubro, "R%03ld", i % 200);
    sqlite3_bind_text(st, 1, codigo, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, d.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(st, 3, static_cast<double>(i % 100000) / 4.0);
    sqlite3_bind_double(st, 4, static_cast<double>(i % 37));
    sqlite3_bind_double(st, 5, static_cast<double>(i % 5) * 4.0);
    sqlite3_bind_text(st, 6, rubro, -1, SQLITE_TRANSIENT);
    ok = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  ok = ok && Ejecutar(db, "COMMIT;");
  sqlite3_close(db);
  return ok;
}

int Medir(int argc, char** argv, long n, bool colores) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  const std::string carpeta = dir.path().toStdString();
  const std::string base = carpeta + "/gestion.db";
  sys::SetProgramFolder(carpeta);
  {
    sqlite3* db = nullptr;
    sqlite3_open(base.c_str(), &db);
    ado::sqlite::RegisterSqlServerCompat(db);
    const std::string fixtures = VELOMAR_FIXTURES_DIR;
    bool ok = Ejecutar(db, Leer(fixtures + "/schema_sqlite.sql")) && Ejecutar(db, Leer(fixtures + "/seed.sql"));
    sqlite3_close(db);
    if (!ok || !LlenarTabla(base, n)) return 2;
  }
  if (!IniciarSesionBench("@Server=sqlite;@DbName=" + base +
                          ";@Usuario=ADMIN;@Password=;@UsuarioLogeado=ADMIN;@Caja=1;@Menu=TRANSMAE;"))
    return 2;
  int codigo = 0;
  {
    // A first small dialog: what every dialog costs once (fonts, styles) is not the rows'.
    auto previo = std::make_unique<Lib_FrmCons3>();
    previo->SQL = "SELECT NOMBRE FROM V_TA_VENDEDORES";
    previo->Cargar();
    previo->show();
    QApplication::processEvents();
    previo->Form_Unload();
    previo.reset();
    QApplication::processEvents();
  }
  malloc_trim(0);
  const long antes = MemoriaKb("VmRSS");
  ReiniciarPico();
  QElapsedTimer reloj;
  reloj.start();
  const double cpu0 = CpuMs();
  auto f = std::make_unique<Lib_FrmCons3>();
  f->SQL = "SELECT IDARTICULO, DESCRIPCION, PRECIO1, Stock, PUNTOPEDIDO, IDRUBRO FROM BENCH_ARTICULOS ORDER BY "
           "IDARTICULO";
  f->MuestraStock = colores ? "SI" : "NO";
  f->StkNivel1 = vb::Variant(int32_t{255});
  f->StkNivel2 = vb::Variant(int32_t{65280});
  f->StkNivel3 = vb::Variant(int32_t{16711680});
  f->StkNivel4 = vb::Variant(int32_t{65535});
  f->Cargar();
  const qint64 carga = reloj.elapsed();
  f->show();
  QApplication::processEvents();
  f->ListView1->viewport()->repaint();
  const qint64 mostrado = reloj.elapsed();
  const double cpu = CpuMs() - cpu0;
  const long pico = MemoriaKb("VmHWM");
  // What the load freed goes back to the system first: only what the dialog holds counts.
  malloc_trim(0);
  const long despues = MemoriaKb("VmRSS");

  QAbstractItemModel* m = f->ListView1->model();
  const int filas = m->rowCount();
  const int columnas = m->columnCount();
  double datos = 0;
  for (int r = 0; r < filas; ++r) {
    for (int c = 0; c < columnas; ++c) datos += static_cast<double>(m->index(r, c).data().toString().toUtf8().size());
  }
  if (filas != n) {
    std::fprintf(stderr, "%d rows shown for %ld\n", filas, n);
    codigo = 1;
  }
  // The rows are in code order: only the last one starts with the last code.
  reloj.restart();
  f->CmbSearch[0]->setEditText(QString::number(n));
  const qint64 busqueda = reloj.elapsed();
  reloj.restart();
  f->ListView1_ColumnClick(2);
  f->ListView1_ColumnClick(2);
  const qint64 orden = reloj.elapsed();

  const double porFila = filas > 0 ? 1024.0 * static_cast<double>(despues - antes) / filas : 0;
  const double datosPorFila = filas > 0 ? datos / filas : 0;
  std::printf("%9ld %6s %8lld %8lld %8.0f %10.1f %10.1f %10.1f %8.1f %8lld %8lld\n", n, colores ? "SI" : "NO", static_cast<long long>(carga),
              static_cast<long long>(mostrado), cpu, datosPorFila, porFila, porFila - datosPorFila,
              static_cast<double>(pico - antes) / 1024.0, static_cast<long long>(orden),
              static_cast<long long>(busqueda));
  std::fflush(stdout);
  f->Form_Unload();
  f.reset();
  FinalizarAplicacion();
  CerrarSesion();
  return codigo;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<long> tamanos;
  for (int i = 1; i < argc; ++i) tamanos.push_back(std::atol(argv[i]));
  if (tamanos.empty()) tamanos = {100000, 1000000};
  std::printf("%9s %6s %8s %8s %8s %10s %10s %10s %8s %8s %8s\n", "rows", "stock", "load ms", "show ms", "show cpu", "data B/row",
              "held B/row", "over B/row", "peak MB", "sort ms", "find ms");
  std::fflush(stdout);
  int codigo = 0;
  // Each size in a fresh process: memory a larger list freed is not counted for the next.
  for (long n : tamanos) {
    for (bool colores : {true, false}) {
      const pid_t hijo = fork();
      if (hijo < 0) return 2;
      if (hijo == 0) std::_Exit(Medir(1, argv, n, colores));
      int estado = 0;
      waitpid(hijo, &estado, 0);
      if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0) codigo = 1;
    }
  }
  return codigo;
}
