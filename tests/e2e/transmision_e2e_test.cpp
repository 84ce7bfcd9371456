// The unattended transmission through the real executable, as the family's scheduler starts it:
// a database made by velomar-gendb, the family's command line with "AUTO", temporary program,
// export and temporary folders. What travels is read back from the archive byte by byte.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "outside/data/SqliteDialect.h"
#include "tests/support/DiscoPequeno.h"
#include "tests/support/Sqlite.h"
#include "tests/support/Zip.h"

namespace {

namespace fs = std::filesystem;
using soporte::EntradasZip;
using soporte::LeerEntradaZip;

// The exported tables in the order of the control file, the exports and the LOG column.
const std::vector<std::string> kTablas = {
    "V_TA_UNIDAD",     "V_TA_RUBROS",      "V_TA_TIPOARTICULO", "V_TA_POLITICAPRECIOS", "V_TA_PERCEPCION",
    "V_TA_FAMILIAS",   "V_TA_TARIFAFLETE", "TA_ESTADOS",        "TA_PAISES",            "TA_TIPODOCUMENTO",
    "TA_CONDIVA",      "V_TA_CPRA_VTA",    "V_TA_CATEGORIA",    "V_TA_VENDEDORES",      "V_TA_MOTIVOCPRA",
    "V_TA_MOTIVOVTA",  "V_TA_DEPOSITO",    "V_TA_TECNICOS",     "MA_CUENTAS",           "MA_CUENTASADIC",
    "V_TA_TAREAS",     "V_MA_INSUMOS",     "V_MA_INSUMOSTAREAS", "V_MA_ARTICULOS",      "S_TA_EQUIV",
    "V_MA_PRECIOSCAB", "V_MA_PRECIOS",     "B_CODIGOS",         "B_ALIAS"};

// The archive's entries: the fixed member order of the zip step, every member present.
const std::vector<std::string> kEntradas = {
    "CONTROLMA.DAT",        "V_TA_UNIDAD.DAT",     "V_TA_RUBROS.DAT",      "V_TA_TIPOARTICULO.DAT",
    "V_TA_POLITICAPRECIOS.DAT", "V_TA_PERCEPCION.DAT", "V_TA_FAMILIAS.DAT", "V_MA_INSUMOS.DAT",
    "V_MA_INSUMOSTAREAS.DAT", "V_TA_TARIFAFLETE.DAT", "MA_CUENTAS.DAT",     "MA_CUENTASADIC.DAT",
    "V_MA_ARTICULOS.DAT",   "TA_ESTADOS.DAT",      "TA_PAISES.DAT",        "TA_TIPODOCUMENTO.DAT",
    "TA_CONDIVA.DAT",       "V_TA_CPRA_VTA.DAT",   "V_TA_CATEGORIA.DAT",   "V_TA_VENDEDORES.DAT",
    "V_TA_MOTIVOCPRA.DAT",  "V_TA_MOTIVOVTA.DAT",  "V_TA_DEPOSITO.DAT",    "V_TA_TAREAS.DAT",
    "V_TA_TECNICOS.DAT",    "V_MA_PRECIOSCAB.DAT", "V_MA_PRECIOS.DAT",     "S_TA_EQUIV.DAT",
    "B_ALIAS.DAT",          "B_CODIGOS.DAT"};

std::string Unir(const std::vector<std::string>& v, const std::string& sep) {
  std::string r;
  for (const auto& s : v) r += (r.empty() ? "" : sep) + s;
  return r;
}

std::string Mayusculas(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// ---- processes

struct Resultado {
  int codigo = -1;
  std::string salida;
  std::string errores;
};

void App() {
  static int argc = 1;
  static char nombre[] = "e2e_transmision_test";
  static char* argv[] = {nombre, nullptr};
  static QCoreApplication app(argc, argv);
}

// `archivos`: a folder where stdout and stderr go to files, as a scheduler's line redirects them
// (no terminal, no pipe); "" reads them through pipes.
Resultado Ejecutar(const std::string& programa, const std::vector<std::string>& argumentos,
                   const QProcessEnvironment& entorno, const std::string& archivos = "") {
  App();
  QProcess p;
  p.setProcessEnvironment(entorno);
  if (!archivos.empty()) {
    p.setStandardOutputFile(QString::fromStdString(archivos + "/salida.txt"));
    p.setStandardErrorFile(QString::fromStdString(archivos + "/errores.txt"));
  }
  QStringList args;
  for (const auto& a : argumentos) args << QString::fromStdString(a);
  p.start(QString::fromStdString(programa), args);
  Resultado r;
  if (!p.waitForStarted(30000)) {
    r.errores = "no arrancó " + programa;
    return r;
  }
  p.closeWriteChannel();
  if (!p.waitForFinished(240000)) {
    p.kill();
    p.waitForFinished(5000);
    r.errores = "no terminó a tiempo " + programa;
  } else {
    r.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }
  if (archivos.empty()) {
    r.salida = p.readAllStandardOutput().toStdString();
    r.errores += p.readAllStandardError().toStdString();
  } else {
    r.salida = soporte::LeerArchivo(archivos + "/salida.txt");
    r.errores += soporte::LeerArchivo(archivos + "/errores.txt");
  }
  return r;
}

// ---- database

std::vector<std::string> Filas(const std::string& archivo, const std::string& sql) {
  std::vector<std::string> filas;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(archivo.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "no se abre " << archivo;
    sqlite3_close(db);
    return filas;
  }
  ado::sqlite::RegisterSqlServerCompat(db);  // the schema's collation
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::string f;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        const unsigned char* t = sqlite3_column_text(st, i);
        f += (i ? "|" : "") + std::string(t ? reinterpret_cast<const char*>(t) : "<null>");
      }
      filas.push_back(f);
    }
  } else {
    ADD_FAILURE() << sqlite3_errmsg(db) << " en " << sql;
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return filas;
}

std::string Valor(const std::string& archivo, const std::string& sql) {
  auto f = Filas(archivo, sql);
  return f.empty() ? "<sin fila>" : f.front();
}

void EjecutarSql(const std::string& archivo, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(archivo.c_str(), &db), SQLITE_OK);
  ado::sqlite::RegisterSqlServerCompat(db);
  char* err = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
  const std::string msg = err ? err : "";
  sqlite3_free(err);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << msg;
}

std::vector<std::string> Columnas(const std::string& archivo, const std::string& tabla) {
  std::vector<std::string> r;
  for (const auto& f : Filas(archivo, "SELECT name FROM pragma_table_info('" + tabla + "')")) r.push_back(f);
  return r;
}

bool TieneColumna(const std::string& archivo, const std::string& tabla, const std::string& columna) {
  for (const auto& c : Columnas(archivo, tabla))
    if (Mayusculas(c) == Mayusculas(columna)) return true;
  return false;
}

// What a transmission may change on the exported rows: TRANSMISION of every table that has the
// column (and DESDETRIGGER of the articles), in row order.
std::map<std::string, std::string> Marcas(const std::string& archivo) {
  std::map<std::string, std::string> r;
  for (const auto& t : kTablas) {
    if (!TieneColumna(archivo, t, "TRANSMISION")) continue;
    r[t] = Unir(Filas(archivo, "SELECT ifnull(TRANSMISION, 'N') FROM " + t + " ORDER BY rowid"), ",");
  }
  r["V_MA_ARTICULOS.DESDETRIGGER"] =
      Unir(Filas(archivo, "SELECT ifnull(DESDETRIGGER, 'N') FROM V_MA_ARTICULOS ORDER BY rowid"), ",");
  return r;
}

// The marks now, for the tables that had the column before; a column added by the run must
// hold no mark.
std::map<std::string, std::string> MarcasComo(const std::string& archivo, const std::map<std::string, std::string>& antes) {
  std::map<std::string, std::string> r = Marcas(archivo);
  for (auto it = r.begin(); it != r.end();) {
    if (antes.count(it->first)) {
      ++it;
      continue;
    }
    for (const auto& v : Filas(archivo, "SELECT ifnull(TRANSMISION, 'N') FROM " + it->first))
      EXPECT_EQ(v, "N") << it->first;
    it = r.erase(it);
  }
  return r;
}

// ---- files

using soporte::LeerArchivo;



// The lines of a file written line by line with CR LF. Any other CR or LF is a failure.
std::vector<std::string> LineasCrLf(const std::string& nombre, const std::string& bytes) {
  std::vector<std::string> lineas;
  size_t i = 0;
  while (i < bytes.size()) {
    const size_t fin = bytes.find("\r\n", i);
    if (fin == std::string::npos) {
      ADD_FAILURE() << nombre << ": la última línea no termina en CR LF";
      break;
    }
    std::string linea = bytes.substr(i, fin - i);
    EXPECT_EQ(linea.find_first_of("\r\n"), std::string::npos) << nombre << ": CR o LF suelto en la línea "
                                                             << lineas.size() + 1;
    lineas.push_back(std::move(linea));
    i = fin + 2;
  }
  return lineas;
}

std::vector<std::string> Lineas(const std::string& texto) {
  std::vector<std::string> r;
  std::istringstream in(texto);
  for (std::string l; std::getline(in, l);) r.push_back(l);
  return r;
}

size_t LineasCon(const std::vector<std::string>& lineas, const std::string& texto) {
  return static_cast<size_t>(
      std::count_if(lineas.begin(), lineas.end(), [&](const std::string& l) { return l.find(texto) != std::string::npos; }));
}

std::vector<std::string> NombresEnCarpeta(const std::string& carpeta) {
  std::vector<std::string> r;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(carpeta, ec)) r.push_back(e.path().filename().string());
  std::sort(r.begin(), r.end());
  return r;
}

// Every error log the run wrote under the temporary folder.
std::string LogErrores(const std::string& carpeta) {
  std::string r;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(carpeta, ec))
    if (Mayusculas(e.path().filename().string()) == "KZERR.LOG") r += LeerArchivo(e.path().string());
  return r;
}

// ---- fixture

class TransmisionAutomatica : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    raiz_ = tmp_.path().toStdString();
    home_ = raiz_ + "/programa";
    temp_ = raiz_ + "/temp";
    enviar_ = raiz_ + "/ENVIAR";
    db_ = home_ + "/demo.db";
    fs::create_directories(home_);
    fs::create_directories(temp_);
    fs::permissions(temp_, fs::perms::owner_all, fs::perm_options::replace);
    Resultado r = Ejecutar(VELOMAR_GENDB_EXE, {db_, "--articles", "120"}, Entorno(enviar_));
    ASSERT_EQ(r.codigo, 0) << r.salida << r.errores;
    // The texts and values the checks look for, whatever the generator's own data are.
    EjecutarSql(db_,
                "UPDATE MA_CUENTAS SET RAZON_SOCIAL = 'Ñandú S.A.', SALDO = 1234.5, ACTIVO = 1, "
                "  FECHAALTA = '2026-03-25 14:05:09' WHERE ID = (SELECT MIN(ID) FROM MA_CUENTAS);"
                "UPDATE MA_CUENTASADIC SET OBSERVACIONES = 'Entregar por la mañana' || char(9) || 'solo días hábiles' "
                "  WHERE ID = (SELECT MIN(ID) FROM MA_CUENTASADIC);"
                "UPDATE V_TA_DEPOSITO SET DESCRIPCION = 'Depósito Añelo' WHERE ID = (SELECT MIN(ID) FROM V_TA_DEPOSITO);"
                "UPDATE V_TA_VENDEDORES SET NOMBRE = 'Raúl O''Neill' WHERE ID = (SELECT MIN(ID) FROM V_TA_VENDEDORES);"
                "UPDATE V_TA_POLITICAPRECIOS SET PORCENTAJE = 12.5 WHERE ID = (SELECT MIN(ID) FROM V_TA_POLITICAPRECIOS);"
                "DELETE FROM V_MV_PRECIOSHIS;"
                "INSERT INTO V_MV_PRECIOSHIS (FECHAHORA, IDARTICULO, USUARIO, IDLISTA, TIPOLISTA, PRECIO, OBSERVACIONES) "
                "  VALUES ('2026-11-17 10:00:00', '                        3', 'ADMIN', '   2', 'V', 10, 'BAJA/TRANSMITIDO'),"
                "         ('2026-11-27 10:00:00', '                        5', 'ADMIN', '   1', 'V', 10, 'BAJA');");
    // The transmissions the generator left: this run's row comes after them, numbered max + 1.
    idPrevio_ = Valor(db_, "SELECT ifnull(MAX(ID), 0) FROM MV_TRANSMISIONES");
    siguiente_ = std::stol(Valor(db_, "SELECT ifnull(MAX(TRANSMISION), 0) + 1 FROM MV_TRANSMISIONES"));
  }

  // The program's environment: nothing of the caller's settings leaks in.
  QProcessEnvironment Entorno(const std::string& enviar, const std::string& regional = "") const {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const QString& k : e.keys())
      if (k.startsWith(QStringLiteral("VELOMAR_")) || k == QStringLiteral("DISPLAY") ||
          k == QStringLiteral("WAYLAND_DISPLAY") || k.compare(QStringLiteral("TEMP"), Qt::CaseInsensitive) == 0 ||
          k.compare(QStringLiteral("TMP"), Qt::CaseInsensitive) == 0)
        e.remove(k);
    e.insert("VELOMAR_HOME", QString::fromStdString(home_));
    e.insert("VELOMAR_ENVIAR", QString::fromStdString(enviar));
    e.insert("TMPDIR", QString::fromStdString(temp_));
    e.insert("XDG_RUNTIME_DIR", QString::fromStdString(temp_));
    e.insert("QT_QPA_PLATFORM", "offscreen");
    if (!regional.empty()) e.insert("VELOMAR_REGIONAL", QString::fromStdString(regional));
    return e;
  }

  std::string LineaComandos() const {
    return "@Server=sqlite;@DbName=" + db_ +
           ";@Usuario=ADMIN;@Password=;@UsuarioLogeado=ADMIN;@Caja=1;@Menu=TRANSMAE;@ParametroAdicional=AUTO;";
  }

  Resultado Velomar(const std::string& enviar, const std::string& regional = "") {
    return Ejecutar(VELOMAR_EXE, {LineaComandos()}, Entorno(enviar, regional));
  }

  // As a scheduler's line starts it: "velomar ... >salida.txt 2>errores.txt".
  Resultado VelomarComoCron(const std::string& enviar) {
    const std::string archivos = raiz_ + "/cron";
    fs::remove_all(archivos);
    fs::create_directories(archivos);
    return Ejecutar(VELOMAR_EXE, {LineaComandos()}, Entorno(enviar), archivos);
  }

  // Checks one transmitted archive against the database; returns the number of data lines.
  long ComprobarArchivo(const std::string& zip, const std::string& numero) {
    EXPECT_EQ(EntradasZip(zip), kEntradas);

    // Control file: six header lines, then name, column line and an empty line per table.
    const std::vector<std::string> control = LineasCrLf("ControlMA.dat", LeerEntradaZip(zip, "CONTROLMA.DAT"));
    EXPECT_EQ(control.size(), 6 + 3 * kTablas.size());
    if (control.size() < 6 + 3 * kTablas.size()) return 0;
    EXPECT_EQ(std::vector<std::string>(control.begin(), control.begin() + 6),
              (std::vector<std::string>{"Trasmision", numero, "ADMIN", enviar_ + "/ControlMA.dat", "demo", "PRECIOS_SI"}));
    std::map<std::string, std::string> columnasControl;
    for (size_t k = 0; k < kTablas.size(); ++k) {
      EXPECT_EQ(control[6 + 3 * k], kTablas[k]);
      EXPECT_EQ(control[8 + 3 * k], "");
      columnasControl[kTablas[k]] = control[7 + 3 * k];
    }
    EXPECT_EQ(columnasControl["V_TA_UNIDAD"], "IDUNIDAD | DESCRIPCION | TRANSMISION | RECEPCION");
    EXPECT_EQ(columnasControl["MA_CUENTAS"],
              "CODIGO | CodigoOpcional | RAZON_SOCIAL | DESCRIPCION | TIPOVISTA | CUIT | CONDIVA | [DEBE-HABER] | SALDO | ACTIVO | FECHAALTA | "
              "TRANSMISION | RECEPCION");
    // Written before the export added TRANSMISION to the table that lacked it.
    EXPECT_EQ(columnasControl["TA_PAISES"], "CODIGO | DESCRIPCION");

    // Export files: one line per row, each value followed by TAB, CR LF, Windows-1252 text.
    long lineasDatos = 0;
    std::string todo;
    for (const auto& t : kTablas) {
      const std::string bytes = LeerEntradaZip(zip, t + ".DAT");
      todo += bytes;
      std::vector<std::string> lineas = LineasCrLf(t, bytes);
      if (t == "V_MA_PRECIOS") {
        // The deleted price travels first, as a statement without TAB.
        EXPECT_FALSE(lineas.empty());
        if (lineas.empty()) continue;
        EXPECT_EQ(lineas.front(), "DELETE FROM V_MA_PRECIOS WHERE TIPOLISTA='V' AND IDLISTA='   1' AND IDARTICULO='" +
                                      std::string(24, ' ') + "5'");
        lineas.erase(lineas.begin());
      }
      size_t exportadas = 0;
      for (const auto& c : Columnas(db_, t)) {
        const std::string u = Mayusculas(c);
        if (u != "ID" && u != "IMAGEN" && u != "TRANSMISION" && u != "RECEPCION") ++exportadas;
      }
      EXPECT_EQ(std::to_string(lineas.size()), Valor(db_, "SELECT COUNT(*) FROM " + t)) << t;
      for (size_t i = 0; i < lineas.size(); ++i) {
        const std::string& l = lineas[i];
        EXPECT_EQ(static_cast<size_t>(std::count(l.begin(), l.end(), '\t')), exportadas) << t << " línea " << i + 1;
        EXPECT_TRUE(!l.empty() && l.back() == '\t') << t << " línea " << i + 1;
      }
      lineasDatos += static_cast<long>(lineas.size());
    }
    // Windows-1252, not UTF-8: accents, "ñ" and apostrophes as single bytes.
    for (const std::string& texto : {std::string("\tDep\xF3sito A\xF1" "elo\t"),
                                      std::string("\t\xD1" "and\xFA S.A.\t"), std::string("\tRa\xFAl O'Neill\t"),
                                      std::string("\tEntregar por la ma\xF1" "ana solo d\xED" "as h\xE1" "biles\t")})
      EXPECT_NE(todo.find(texto), std::string::npos) << texto;
    EXPECT_EQ(todo.find('\xC3'), std::string::npos) << "texto en UTF-8 en un .dat";
    return lineasDatos;
  }

  QTemporaryDir tmp_;
  std::string raiz_, home_, temp_, enviar_, db_;
  std::string idPrevio_;
  long siguiente_ = 0;
};

TEST_F(TransmisionAutomatica, SendsEveryTableInOneArchiveAndClosesItsRow) {
  const auto marcasAntes = Marcas(db_);
  ASSERT_FALSE(TieneColumna(db_, "TA_PAISES", "TRANSMISION"));

  const Resultado r = Velomar(enviar_);
  ASSERT_EQ(r.codigo, 0) << r.salida << r.errores << LogErrores(temp_);

  const std::string zip = enviar_ + "/Archivos.zip";
  EXPECT_EQ(NombresEnCarpeta(enviar_), std::vector<std::string>{"Archivos.zip"});
  // A standard zip that another tool reads and checks.
  EXPECT_EQ(std::system(("unzip -tq '" + zip + "' > /dev/null 2>&1").c_str()), 0) << "unzip -t " << zip;
  const long lineas = ComprobarArchivo(zip, std::to_string(siguiente_));
  EXPECT_GT(lineas, 300);

  // The new row: number max + 1, closed, with the count and every table in its LOG.
  EXPECT_EQ(Filas(db_, "SELECT TIPO, CAST(TRANSMISION AS INTEGER), Responsable_Envio, registros_enviados, "
                       "ubicacion_archivo, ANULADO, FECHAFIN IS NOT NULL, LOG FROM MV_TRANSMISIONES WHERE ID > " + idPrevio_),
            std::vector<std::string>{"M|" + std::to_string(siguiente_) + "|ADMIN|" + std::to_string(lineas) + "|" + enviar_ + "|0|1|" + Unir(kTablas, ",")});

  // Nothing marked; the missing column added; the one pending deleted price consumed.
  EXPECT_EQ(MarcasComo(db_, marcasAntes), marcasAntes);
  EXPECT_TRUE(TieneColumna(db_, "TA_PAISES", "TRANSMISION"));
  EXPECT_EQ(Filas(db_, "SELECT OBSERVACIONES FROM V_MV_PRECIOSHIS ORDER BY ID"),
            (std::vector<std::string>{"BAJA/TRANSMITIDO", "BAJA/TRANSMITIDO"}));

  // The audit row, with its exit time.
  EXPECT_EQ(Filas(db_, "SELECT Usuario, Ingreso <> '', ifnull(EGRESO, '') <> '' FROM Control_Acceso"),
            std::vector<std::string>{"ADMIN|1|1"});
  EXPECT_NE(r.salida.find(zip), std::string::npos) << r.salida;
}

TEST_F(TransmisionAutomatica, ASecondRunTakesTheNextNumberAndReplacesTheArchive) {
  // A kind-T transmission counts for the unattended numbering too.
  const long t = siguiente_ + 10;
  EjecutarSql(db_, "INSERT INTO MV_TRANSMISIONES (TIPO, TRANSMISION, ANULADO) VALUES ('T', " + std::to_string(t) + ", 0)");
  for (const std::string& esperado : {std::to_string(t + 1), std::to_string(t + 2)}) {
    const Resultado r = Velomar(enviar_);
    ASSERT_EQ(r.codigo, 0) << r.salida << r.errores << LogErrores(temp_);
    EXPECT_EQ(NombresEnCarpeta(enviar_), std::vector<std::string>{"Archivos.zip"});
    const std::string control = LeerEntradaZip(enviar_ + "/Archivos.zip", "CONTROLMA.DAT");
    EXPECT_EQ(control.substr(0, 14 + esperado.size()), "Trasmision\r\n" + esperado + "\r\n");
  }
  EXPECT_EQ(Filas(db_, "SELECT CAST(TRANSMISION AS INTEGER), FECHAFIN IS NOT NULL FROM MV_TRANSMISIONES "
                       "WHERE TIPO = 'M' AND ID > " + idPrevio_ + " ORDER BY ID"),
            (std::vector<std::string>{std::to_string(t + 1) + "|1", std::to_string(t + 2) + "|1"}));
  // The second run found no deleted price left: its V_MA_PRECIOS.dat holds prices only.
  const std::string precios = LeerEntradaZip(enviar_ + "/Archivos.zip", "V_MA_PRECIOS.DAT");
  EXPECT_EQ(precios.find("DELETE"), std::string::npos);
  EXPECT_EQ(Valor(db_, "SELECT COUNT(*) FROM Control_Acceso WHERE ifnull(EGRESO, '') <> ''"), "2");
}

TEST_F(TransmisionAutomatica, DatesAndNumbersTravelInTheRegionalFormats) {
  struct Caso {
    std::string regional, fecha, saldo, porcentaje;
  };
  // The family's Spanish formats unless VELOMAR_REGIONAL says otherwise; never the machine's.
  for (const Caso& c : {Caso{"", "25/03/2026 14:05:09", "1234,5", "12,5"},
                        Caso{"MM/dd/yyyy;HH:mm:ss;.;,", "03/25/2026 14:05:09", "1234.5", "12.5"}}) {
    SCOPED_TRACE("VELOMAR_REGIONAL=" + c.regional);
    const Resultado r = Velomar(enviar_, c.regional);
    ASSERT_EQ(r.codigo, 0) << r.salida << r.errores;
    const std::string cuentas = LeerEntradaZip(enviar_ + "/Archivos.zip", "MA_CUENTAS.DAT");
    EXPECT_NE(cuentas.find("\t" + c.saldo + "\t1\t" + c.fecha + "\t"), std::string::npos) << cuentas.substr(0, 200);
    const std::string politicas = LeerEntradaZip(enviar_ + "/Archivos.zip", "V_TA_POLITICAPRECIOS.DAT");
    EXPECT_NE(politicas.find("\t" + c.porcentaje + "\t"), std::string::npos) << politicas;
  }
}

// The failures: the program ends with a non-zero code, the transmission is not closed, nothing is
// marked or consumed without travelling, and the log says what went wrong.
TEST_F(TransmisionAutomatica, AnExportFolderThatCannotBeCreatedFailsAndClosesNothing) {
  // Tests run as root: a folder below a regular file cannot be made by anybody.
  const std::string bloqueo = raiz_ + "/bloqueo";
  std::ofstream(bloqueo) << "no es una carpeta";
  const std::string enviar = bloqueo + "/ENVIAR";
  const auto marcasAntes = Marcas(db_);

  const Resultado r = Velomar(enviar);
  EXPECT_NE(r.codigo, 0) << r.salida << r.errores;
  EXPECT_EQ(Valor(db_, "SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE ID > " + idPrevio_ + " AND FECHAFIN IS NOT NULL"),
            "0");
  EXPECT_EQ(MarcasComo(db_, marcasAntes), marcasAntes);
  EXPECT_EQ(Valor(db_, "SELECT COUNT(*) FROM V_MV_PRECIOSHIS WHERE OBSERVACIONES = 'BAJA'"), "1");
  const std::string log = LogErrores(temp_) + r.errores;
  EXPECT_NE(log.find(enviar), std::string::npos) << log;
}

TEST_F(TransmisionAutomatica, ATableThatFailsHalfwayLeavesTheTransmissionOpen) {
  // V_TA_TECNICOS becomes a view whose second row raises an error while it is read.
  EjecutarSql(db_,
              "ALTER TABLE V_TA_TECNICOS RENAME TO TECNICOS_BASE;"
              "CREATE VIEW V_TA_TECNICOS AS SELECT ID, IDTECNICO, NOMBRE, "
              "CASE WHEN ID >= 2 THEN abs(-9223372036854775807 - 1) ELSE 0 END AS HORAS, TRANSMISION "
              "FROM TECNICOS_BASE;");
  const auto marcasAntes = Marcas(db_);

  const Resultado r = Velomar(enviar_);
  EXPECT_NE(r.codigo, 0) << r.salida << r.errores;

  // The row stays open; its LOG holds every table but the failed one.
  std::vector<std::string> otras = kTablas;
  otras.erase(std::find(otras.begin(), otras.end(), "V_TA_TECNICOS"));
  EXPECT_EQ(Filas(db_, "SELECT CAST(TRANSMISION AS INTEGER), FECHAFIN IS NULL, LOG FROM MV_TRANSMISIONES WHERE ID > " +
                           idPrevio_),
            std::vector<std::string>{std::to_string(siguiente_) + "|1|" + Unir(otras, ",")});
  EXPECT_FALSE(fs::exists(enviar_ + "/Archivos.zip"));
  // The failed table's partial file is not left beside the complete ones.
  EXPECT_FALSE(fs::exists(enviar_ + "/V_TA_TECNICOS.dat"));
  EXPECT_TRUE(fs::exists(enviar_ + "/V_TA_UNIDAD.dat"));
  EXPECT_EQ(MarcasComo(db_, marcasAntes), marcasAntes);
  const std::string log = LogErrores(temp_) + r.errores;
  EXPECT_NE(log.find("V_TA_TECNICOS"), std::string::npos) << log;
}

TEST_F(TransmisionAutomatica, ATableThatFailsAfterThePricesConsumesNoDeletedPrice) {
  // B_ALIAS, exported after the prices, becomes a view whose second row raises an error.
  EjecutarSql(db_,
              "ALTER TABLE B_ALIAS RENAME TO ALIAS_BASE;"
              "INSERT INTO ALIAS_BASE (ALIAS, IDARTICULO) VALUES ('UNO', '1'), ('DOS', '2');"
              "CREATE VIEW B_ALIAS AS SELECT ID, ALIAS, "
              "CASE WHEN ID >= 2 THEN abs(-9223372036854775807 - 1) ELSE IDARTICULO END AS IDARTICULO, "
              "TRANSMISION FROM ALIAS_BASE;");
  const auto marcasAntes = Marcas(db_);

  const Resultado r = Velomar(enviar_);
  EXPECT_NE(r.codigo, 0) << r.salida << r.errores;
  EXPECT_EQ(Valor(db_, "SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE ID > " + idPrevio_ + " AND FECHAFIN IS NOT NULL"),
            "0");
  EXPECT_EQ(MarcasComo(db_, marcasAntes), marcasAntes);
  // The deletion did not travel, so it is still pending for the next transmission.
  EXPECT_EQ(Valor(db_, "SELECT COUNT(*) FROM V_MV_PRECIOSHIS WHERE OBSERVACIONES = 'BAJA'"), "1");
  EXPECT_FALSE(fs::exists(enviar_ + "/Archivos.zip"));
  const std::string log = LogErrores(temp_) + r.errores;
  EXPECT_NE(log.find("B_ALIAS"), std::string::npos) << log;
}

// A scheduler mails whatever a run writes on stderr: a run that went well writes nothing there
// and its one summary line on stdout; a run that failed names its cause once, in the last line.
TEST_F(TransmisionAutomatica, UnderASchedulerStderrHoldsOnlyTheCauseOfAFailure) {
  struct Caso {
    std::string nombre;
    std::function<std::string()> preparar;  // returns the export folder
    std::string causa;                      // "" for a run that succeeds
  };
  const std::string bloqueo = raiz_ + "/bloqueo";
  const Caso casos[] = {
      {"sana", [&] { return enviar_; }, ""},
      {"carpeta que no se puede crear",
       [&] {
         std::ofstream(bloqueo) << "no es una carpeta";
         return bloqueo + "/ENVIAR";
       },
       "La carpeta de exportación no existe: " + bloqueo + "/ENVIAR"},
      {"tabla que falla",
       [&] {
         EjecutarSql(db_, "ALTER TABLE V_TA_TECNICOS RENAME TO TECNICOS_BASE;"
                          "CREATE VIEW V_TA_TECNICOS AS SELECT ID, IDTECNICO, NOMBRE, "
                          "CASE WHEN ID >= 2 THEN abs(-9223372036854775807 - 1) ELSE 0 END AS HORAS, TRANSMISION "
                          "FROM TECNICOS_BASE;");
         return enviar_;
       },
       "quedó incompleta"},
      {"base que no existe",
       [&] {
         fs::rename(db_, db_ + ".aparte");
         return enviar_;
       },
       "No se pudo abrir la conexión con la base de datos"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    const std::string enviar = c.preparar();
    const Resultado r = VelomarComoCron(enviar);
    const std::vector<std::string> errores = Lineas(r.errores);
    if (c.causa.empty()) {
      EXPECT_EQ(r.codigo, 0) << r.errores;
      EXPECT_EQ(r.errores, "");
      EXPECT_EQ(Lineas(r.salida), std::vector<std::string>{"Transmisión N° " + std::to_string(siguiente_) + ": " +
                                                           Valor(db_, "SELECT registros_enviados FROM MV_TRANSMISIONES "
                                                                      "WHERE ID > " + idPrevio_) +
                                                           " registros de 29 tablas en " + enviar + "/Archivos.zip"});
      continue;
    }
    EXPECT_NE(r.codigo, 0) << r.errores;
    EXPECT_EQ(r.salida, "");
    EXPECT_EQ(LineasCon(errores, "Cargando"), 0u) << r.errores;
    EXPECT_EQ(LineasCon(errores, c.causa), 1u) << r.errores;
    ASSERT_FALSE(errores.empty());
    EXPECT_NE(errores.back().find(c.causa), std::string::npos) << r.errores;
  }
}

// A full export folder: every table says "Disco lleno", not an access error, and the run's last
// line names the cause and the folder.
TEST_F(TransmisionAutomatica, AFullDiskIsNamedAsTheCauseOfTheFailure) {
  soporte::DiscoPequeno disco(raiz_ + "/lleno", "64k");
  if (!disco.Montado()) GTEST_SKIP() << disco.motivo;
  const std::string enviar = disco.Carpeta() + "/ENVIAR";
  const auto marcasAntes = Marcas(db_);

  const Resultado r = VelomarComoCron(enviar);
  EXPECT_NE(r.codigo, 0) << r.errores;
  const std::vector<std::string> errores = Lineas(r.errores);
  ASSERT_FALSE(errores.empty());
  EXPECT_NE(errores.back().find("quedó incompleta: disco lleno en " + enviar), std::string::npos) << r.errores;
  EXPECT_EQ(LineasCon(errores, "quedó incompleta"), 1u) << r.errores;
  EXPECT_NE(r.errores.find("Disco lleno"), std::string::npos) << r.errores;
  // The run stops at the first full disk: the cause is told once, not once per table.
  EXPECT_EQ(LineasCon(errores, "Disco lleno"), 1u) << r.errores;
  EXPECT_EQ(r.errores.find("Error de acceso"), std::string::npos) << r.errores;
  const std::string log = LogErrores(temp_);
  EXPECT_NE(log.find("Disco lleno"), std::string::npos) << log;
  EXPECT_EQ(log.find("Error de acceso"), std::string::npos) << log;

  EXPECT_EQ(Valor(db_, "SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE ID > " + idPrevio_ + " AND FECHAFIN IS NOT NULL"),
            "0");
  EXPECT_EQ(MarcasComo(db_, marcasAntes), marcasAntes);
  EXPECT_FALSE(fs::exists(enviar + "/Archivos.zip"));
}

// ---- the start as a scheduler meets it

class ArranqueDelPrograma : public TransmisionAutomatica {
 protected:
  // The statistics database beside the main one: its TimeOut row, or none (`segundos` empty).
  void Estadisticas(const std::string& segundos) {
    const std::string est = home_ + "/KZ_ESTADISTICAS.db";
    EjecutarSql(est, "CREATE TABLE TA_CONFIGURACION (CLAVE VARCHAR(50) PRIMARY KEY, VALOR VARCHAR(255), "
                     "ValorAux VARCHAR(255), Grupo VARCHAR(50), PoliticaNegocio BIT)");
    if (!segundos.empty())
      EjecutarSql(est, "INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('TimeOut', '" + segundos + "')");
  }
  Resultado Con(const std::vector<std::string>& argumentos, const QProcessEnvironment& entorno) {
    return Ejecutar(VELOMAR_EXE, argumentos, entorno);
  }
  // Without a display and without a platform chosen by the caller, as a cron line starts it.
  QProcessEnvironment SinPantalla() const {
    QProcessEnvironment e = Entorno(enviar_);
    e.remove("QT_QPA_PLATFORM");
    return e;
  }
  // The unattended run while another program holds the database for writing all through it.
  Resultado VelomarConLaBaseTomada() {
    sqlite3* otro = nullptr;
    EXPECT_EQ(sqlite3_open(db_.c_str(), &otro), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(otro, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const Resultado r = Velomar(enviar_);
    sqlite3_exec(otro, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(otro);
    return r;
  }
  // A line that asks for the unattended run, with the ";" after @DbName missing.
  std::string LineaMalFormada() const {
    return "@Server=sqlite;@DbName=" + db_ + " @Usuario=ADMIN;@Password=;@UsuarioLogeado=ADMIN;@ParametroAdicional=AUTO;";
  }
};

// Another program holds the database for writing all through the run: the start's audit row
// waits out the time-out once; neither the error row about it nor the transmission waits again,
// and the run ends with the code of a database worth trying again later.
TEST_F(ArranqueDelPrograma, ALockMetAtTheStartIsWaitedOutOnce) {
  Estadisticas("1");
  const Resultado r = VelomarConLaBaseTomada();

  EXPECT_EQ(r.codigo, 4) << r.errores;
  // Each statement that waited out the time-out is reported with the engine's own words.
  const std::string log = LogErrores(temp_);
  EXPECT_EQ(LineasCon(Lineas(log), "(database is locked)"), 1u) << log;
  const std::vector<std::string> errores = Lineas(r.errores);
  ASSERT_FALSE(errores.empty());
  EXPECT_NE(errores.back().find("La base de datos está bloqueada por otro proceso"), std::string::npos) << r.errores;
  EXPECT_EQ(Valor(db_, "SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE ID > " + idPrevio_), "0");
  EXPECT_EQ(Valor(db_, "SELECT COUNT(*) FROM Control_Acceso"), "0");
  EXPECT_FALSE(fs::exists(enviar_ + "/Archivos.zip"));
}

// Without an access row nor an error row to write, the start meets no lock: the transmission
// waits it out once, fails, and the run ends with the code of a database worth trying again.
TEST_F(ArranqueDelPrograma, ALockMetByTheTransmissionEndsWithTheCodeOfALockedDatabase) {
  Estadisticas("1");
  EjecutarSql(db_, "DROP TABLE Control_Acceso; DROP TABLE IF EXISTS AUX_ERR");
  const Resultado r = VelomarConLaBaseTomada();
  EXPECT_EQ(r.codigo, 4) << r.errores;
  EXPECT_GT(LineasCon(Lineas(LogErrores(temp_)), "(database is locked)"), 0u);
  EXPECT_FALSE(fs::exists(enviar_ + "/Archivos.zip"));
}

// Qt's options are never read from the family's line: a stray "-platform xcb" neither aborts a
// start nor changes what the line asks for.
TEST_F(ArranqueDelPrograma, QtOptionsAmongTheArgumentsAreNotTaken) {
  const Resultado bien = Con({LineaComandos(), "-platform", "xcb"}, Entorno(enviar_));
  EXPECT_EQ(bien.codigo, 0) << bien.errores;
  EXPECT_TRUE(fs::exists(enviar_ + "/Archivos.zip"));

  for (const auto& extra : std::vector<std::vector<std::string>>{{"-platform", "xcb"}, {"-display", ":77"}}) {
    std::vector<std::string> argumentos{LineaMalFormada()};
    argumentos.insert(argumentos.end(), extra.begin(), extra.end());
    const Resultado mal = Con(argumentos, SinPantalla());
    SCOPED_TRACE(extra.front());
    EXPECT_EQ(mal.codigo, 2) << mal.errores;
    EXPECT_EQ(LineasCon(Lineas(mal.errores), "La línea de comandos no es válida"), 1u) << mal.errores;
  }
}

// Without AUTO nobody could see the form: the start says so before it opens the database or
// writes anything (no audit row, no masks file, no TimeOut row), whatever the database, and the
// only line on stderr is the Spanish one, also when a display is named that nobody answers.
TEST_F(ArranqueDelPrograma, WithoutADisplayTheFormIsRefusedBeforeAnythingIsWritten) {
  Estadisticas("");
  const std::string sinAuto = "@Server=sqlite;@DbName=" + db_ +
                              ";@Usuario=ADMIN;@Password=;@UsuarioLogeado=ADMIN;@Caja=1;@ParametroAdicional=AUTOO;";
  const std::string baseAusente = "@Server=sqlite;@DbName=" + home_ + "/no_existe.db;@Usuario=ADMIN;@Password=;";
  QProcessEnvironment pantallaMuda = SinPantalla();
  pantallaMuda.insert("DISPLAY", ":77");
  const struct {
    const char* nombre;
    std::string linea;
    QProcessEnvironment entorno;
  } casos[] = {{"sin AUTO", sinAuto, SinPantalla()},
               {"base que no existe", baseAusente, SinPantalla()},
               {"pantalla que nadie atiende", sinAuto, pantallaMuda}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    const Resultado r = Con({c.linea}, c.entorno);
    EXPECT_EQ(r.codigo, 3) << r.errores;
    EXPECT_EQ(Lineas(r.errores), std::vector<std::string>{"No hay pantalla disponible: el formulario de transmisión no "
                                                          "puede mostrarse. Use @ParametroAdicional=AUTO para la "
                                                          "transmisión automática."});
    EXPECT_EQ(Valor(db_, "SELECT COUNT(*) FROM Control_Acceso"), "0");
    EXPECT_FALSE(fs::exists(home_ + "/consultas.vqx"));
    EXPECT_EQ(Valor(home_ + "/KZ_ESTADISTICAS.db", "SELECT COUNT(*) FROM TA_CONFIGURACION"), "0");
    EXPECT_FALSE(fs::exists(home_ + "/no_existe.db"));
  }
}

// A scheduler tells a line to correct from a database worth trying again: each refusal has its
// code, and the last line on stderr names the cause.
TEST_F(ArranqueDelPrograma, EachRefusalHasItsExitCode) {
  const std::string corrupta = home_ + "/corrupta.db";
  std::ofstream(corrupta) << std::string(4096, 'x');
  const struct {
    const char* nombre;
    std::string linea;
    int codigo;
    std::string causa;
  } casos[] = {
      {"línea mal formada", LineaMalFormada(), 2, "La línea de comandos no es válida"},
      {"sin usuario", "@Server=sqlite;@DbName=" + db_ + ";@ParametroAdicional=AUTO;", 2, "Faltan datos de conexión"},
      {"base que no existe",
       "@Server=sqlite;@DbName=" + home_ + "/no_existe.db;@Usuario=ADMIN;@Password=;@ParametroAdicional=AUTO;", 4,
       "No se encuentra la base de datos"},
      {"base que no es una base", "@Server=sqlite;@DbName=" + corrupta + ";@Usuario=ADMIN;@Password=;@ParametroAdicional=AUTO;",
       4, "No se puede abrir la base de datos"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    const Resultado r = Con({c.linea}, Entorno(enviar_));
    EXPECT_EQ(r.codigo, c.codigo) << r.errores;
    const std::vector<std::string> errores = Lineas(r.errores);
    ASSERT_FALSE(errores.empty());
    EXPECT_NE(errores.back().find(c.causa), std::string::npos) << r.errores;
    EXPECT_EQ(r.salida, "");
  }
}

}  // namespace
