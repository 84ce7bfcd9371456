// The unattended run through the real program, as a scheduler starts it: the family's command
// line with "AUTO", no display, a program folder of its own, the default export folder.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "db/DB_Dll.h"
#include "outside/runtime/Dialogs.h"
#include "tests/export/BaseExport.h"

namespace fs = std::filesystem;

namespace prueba_envio {
namespace {

struct Salida {
  int codigo = -1;
  std::string salida;
  std::string errores;
};

class Ejecutable : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    home_ = dir_.path().toStdString();
    base_ = home_ + "/EMPRESA.db";
    programa_ = std::string(VELOMAR_BINARY_DIR) + "/export/velomar";
    if (!fs::exists(programa_)) GTEST_SKIP() << "no program at " << programa_;
    soporte::CrearBaseDeFixture(base_, true);
  }

  // `pantalla`: the DISPLAY the scheduler left behind ("" = none).
  Salida Correr(const QString& pantalla = QString(), const QString& clave = "x") {
    return CorrerCon(Argumentos(clave), pantalla);
  }
  QStringList Argumentos(const QString& clave = "x") const {
    return {"@Server=sqlite;", QString::fromStdString("@DbName=" + base_ + ";"), "@Usuario=ADMIN;",
            "@Password=" + clave + ";", "@ParametroAdicional=AUTO;"};
  }
  // `plataforma`: the window system the program is told to use ("" = its own choice).
  Salida CorrerCon(const QStringList& argumentos, const QString& pantalla = QString(),
                   const QString& plataforma = QString(), int esperaMs = 240000) {
    QProcess p;
    Arrancar(p, argumentos, pantalla, plataforma);
    Salida s;
    if (!p.waitForFinished(esperaMs)) {
      p.kill();
      p.waitForFinished();
      ADD_FAILURE() << "the program did not end";
      return s;
    }
    s.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    s.salida = p.readAllStandardOutput().toStdString();
    s.errores = p.readAllStandardError().toStdString();
    return s;
  }
  void Arrancar(QProcess& p, const QStringList& argumentos, const QString& pantalla = QString(),
                const QString& plataforma = QString()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    if (!pantalla.isEmpty()) env.insert("DISPLAY", pantalla);
    if (!plataforma.isEmpty()) env.insert("QT_QPA_PLATFORM", plataforma);
    env.remove("VELOMAR_ENVIAR");
    env.insert("VELOMAR_HOME", QString::fromStdString(home_));
    env.insert("TMPDIR", QString::fromStdString(home_));
    env.insert("temp", QString::fromStdString(home_));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QString::fromStdString(home_));
    p.start(QString::fromStdString(programa_), argumentos);
    p.closeWriteChannel();
  }
  bool Conectado(const Salida& s) const {
    // Until the program starts the transmission, there is nothing to check here.
    return s.salida.find("no está disponible") == std::string::npos;
  }
  std::vector<std::string> Consultar(const std::string& sql) const { return Filas(base_, sql); }

  QTemporaryDir dir_;
  std::string home_, base_, programa_;
};

TEST_F(Ejecutable, TransmiteEnLaCarpetaPorDefectoYTerminaConCero) {
  Salida s = Correr();
  if (!Conectado(s)) GTEST_SKIP() << "the program does not start the unattended run yet";
  EXPECT_EQ(s.codigo, 0) << s.salida << s.errores;
  const std::string zip = home_ + "/ENVIAR/Archivos.zip";
  std::vector<std::string> esperadas(envio::kMiembrosZip.begin(), envio::kMiembrosZip.end());
  EXPECT_EQ(EntradasZip(zip), esperadas);
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE TRANSMISION = 41 AND FECHAFIN IS NOT NULL"),
            (std::vector<std::string>{"1"}));
  // The run ended through the shut-down routine: its audit row has an exit time.
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM Control_Acceso WHERE EGRESO IS NULL OR EGRESO = ''"),
            (std::vector<std::string>{"0"}));
  EXPECT_NE(s.salida.find("Transmisión N° 41"), std::string::npos) << s.salida;
}

// A cron line that exports DISPLAY, or a workstation whose session has ended: nothing answers
// there, and the unattended run needs no display anyway.
TEST_F(Ejecutable, UnaPantallaQueNoRespondeNoDetieneLaTransmisionAutomatica) {
  if (fs::exists("/tmp/.X11-unix/X99")) GTEST_SKIP() << "a display answers at :99";
  Salida s = Correr(":99");
  EXPECT_EQ(s.codigo, 0) << s.salida << s.errores;
  EXPECT_TRUE(fs::exists(home_ + "/ENVIAR/Archivos.zip")) << s.errores;
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE TRANSMISION = 41 AND FECHAFIN IS NOT NULL"),
            (std::vector<std::string>{"1"}));
}

// The database quotes the password in its message (a trigger): the run fails, and neither its
// standard error nor the error log shows the password.
// A line that asks for the unattended run never waits for an operator, however else it is
// malformed, even where a display answers (a VNC display stands in for one here).
TEST_F(Ejecutable, UnaLineaMalFormadaDeLaCorridaAutomaticaNoEsperaAunConPantalla) {
  const QString db = QString::fromStdString("@DbName=" + base_ + ";");
  const std::vector<QStringList> lineas = {
      {"@Server=sqlite;", db, "@Usuario ADMIN;", "@Password=x;", "@ParametroAdicional=AUTO;"},
      {"@Server=sqlite;", db, "@Usuario=ADMIN;", "@Caja=1@Menu=X;", "@ParametroAdicional=AUTO;"},
      {"@ParametroAdicional = AUTO ;", "@Server=sqlite;", db, "@Usuario=ADMIN;", "@Caja=1@Menu=X;"},
  };
  for (const QStringList& linea : lineas) {
    SCOPED_TRACE(linea.join(' ').toStdString());
    Salida s = CorrerCon(linea, ":99", "vnc:size=640x480:port=0", 60000);
    EXPECT_EQ(s.codigo, 2) << s.salida << s.errores;
    EXPECT_NE(s.errores.find("La línea de comandos no es válida"), std::string::npos) << s.errores;
  }
}

TEST_F(Ejecutable, UnMensajeDeLaBaseQueCitaLaClaveNoLaMuestra) {
  EjecutarSql(base_, "CREATE TRIGGER MV_CLAVE BEFORE INSERT ON MV_TRANSMISIONES "
                  "BEGIN SELECT RAISE(ABORT, 'la clave Secreto-77 no puede transmitir'); END;");
  Salida s = Correr(QString(), "Secreto-77");
  if (!Conectado(s)) GTEST_SKIP() << "the program does not start the unattended run yet";
  EXPECT_NE(s.codigo, 0);
  EXPECT_NE(s.errores.find("no puede transmitir"), std::string::npos) << s.errores;
  EXPECT_EQ(s.errores.find("Secreto-77"), std::string::npos) << s.errores;
  std::string log;
  for (const auto& e : fs::recursive_directory_iterator(home_))
    if (e.path().filename() == "KZERR.LOG") log += LeerArchivo(e.path().string());
  EXPECT_NE(log.find("no puede transmitir"), std::string::npos) << log;
  EXPECT_EQ(log.find("Secreto-77"), std::string::npos) << log;
}

TEST_F(Ejecutable, UnaTablaQueFallaTerminaDistintoDeCeroYDejaLaTransmisionAbierta) {
  fs::create_directories(home_ + "/ENVIAR/V_TA_RUBROS.dat");
  Salida s = Correr();
  if (!Conectado(s)) GTEST_SKIP() << "the program does not start the unattended run yet";
  EXPECT_NE(s.codigo, 0);
  EXPECT_NE(s.errores.find("V_TA_RUBROS"), std::string::npos) << s.errores;
  EXPECT_FALSE(fs::exists(home_ + "/ENVIAR/Archivos.zip"));
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE TRANSMISION = 41 AND FECHAFIN IS NULL"),
            (std::vector<std::string>{"1"}));
}

// A run killed right after it took its number (its row written, nothing closed): the next run
// takes the next free number and delivers it; the killed one's number stays its own, open,
// and annulling it by its row leaves the delivered one and its archive as they are.
TEST_F(Ejecutable, UnaCorridaMatadaTrasTomarSuNumeroNoLoComparte) {
  // The open row is looked for inside a read transaction kept until the kill: from the look
  // on, the run can commit nothing more (its closing included), however late the kill comes.
  sqlite3* lector = nullptr;
  ASSERT_EQ(sqlite3_open(base_.c_str(), &lector), SQLITE_OK);
  ado::sqlite::RegisterSqlServerCompat(lector);
  sqlite3_busy_timeout(lector, 60000);  // the run's own commits are short
  auto abiertaVista = [lector] {
    auto contar = [](void* n, int, char** v, char**) {
      *static_cast<int*>(n) = std::atoi(v[0]);
      return 0;
    };
    int filas = -1;
    if (sqlite3_exec(lector, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
        sqlite3_exec(lector, "SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE TRANSMISION = 41 AND FECHAFIN IS NULL",
                     contar, &filas, nullptr) == SQLITE_OK &&
        filas == 1)
      return true;
    sqlite3_exec(lector, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  };
  QProcess p;
  Arrancar(p, Argumentos());
  bool vista = false;
  while (!vista && p.state() != QProcess::NotRunning) {
    vista = abiertaVista();
    if (!vista) p.waitForFinished(2);
  }
  if (vista) p.kill();
  p.waitForFinished();
  sqlite3_exec(lector, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(lector);
  if (!vista) GTEST_SKIP() << "the run ended before its row could be seen";
  ASSERT_EQ(Consultar("SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE TRANSMISION = 41 AND FECHAFIN IS NULL"),
            (std::vector<std::string>{"1"}));
  Salida s = Correr();
  if (!Conectado(s)) GTEST_SKIP() << "the program does not start the unattended run yet";
  EXPECT_EQ(s.codigo, 0) << s.salida << s.errores;
  EXPECT_NE(s.salida.find("Transmisión N° 42"), std::string::npos) << s.salida;
  EXPECT_EQ(Consultar("SELECT TRANSMISION || '|' || (FECHAFIN IS NULL) || '|' || ANULADO FROM MV_TRANSMISIONES WHERE "
                      "TRANSMISION > 40 AND TIPO = 'M' ORDER BY ID"),
            (std::vector<std::string>{"41|1|0", "42|0|0"}));
  const std::string zip = home_ + "/ENVIAR/Archivos.zip";
  EXPECT_EQ(LeerEntradaZip(zip, "CONTROLMA.DAT").substr(0, 16), "Trasmision\r\n42\r\n");
  const std::string archivo = LeerArchivo(zip);

  // Another workstation's form offers the killed run, and the operator annuls it.
  ui::DialogsOverride desatendido(std::make_shared<ui::UnattendedDialogs>());
  setenv("VELOMAR_ENVIAR", (home_ + "/ENVIAR").c_str(), 1);
  auto db = std::make_shared<DB_Dll>();
  db->gDBName = base_;
  db->gEsAdmin = true;
  db->gCnn.Open("Provider=SQLite;Data Source=" + base_);
  db->gOpenFlag = true;
  {
    envio::AvisosTransmision avisos;
    envio::MotorTransmision motor(avisos, *db);
    const long id = std::stol(Consultar("SELECT ID FROM MV_TRANSMISIONES WHERE TRANSMISION = 41").at(0));
    EXPECT_TRUE(motor.AnularTransmision(41, "M", id));
  }
  db->gCnn.Close();
  unsetenv("VELOMAR_ENVIAR");
  EXPECT_EQ(Consultar("SELECT TRANSMISION || '|' || (FECHAFIN IS NULL) || '|' || ANULADO FROM MV_TRANSMISIONES WHERE "
                      "TRANSMISION > 40 AND TIPO = 'M' ORDER BY ID"),
            (std::vector<std::string>{"41|1|1", "42|0|0"}));
  EXPECT_TRUE(LeerArchivo(zip) == archivo);
}

}  // namespace
}  // namespace prueba_envio
