// The program started for the form where nobody can see it: it says so and ends with a
// non-zero code instead of waiting for an operator, before it opens the database.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <filesystem>
#include <string>

#include "tests/export/BaseExport.h"

namespace prueba_envio {
namespace {

// No display at all, and a DISPLAY where nothing answers (a logged-out workstation): both
// say so and end, never by an abort, and leave nothing behind.
TEST(FormEjecutable, SinPantallaNiAutoAvisaYTerminaConError) {
  for (const char* pantalla : {"", ":99"}) {
    SCOPED_TRACE(std::string("DISPLAY=") + pantalla);
    if (*pantalla && std::filesystem::exists("/tmp/.X11-unix/X99")) continue;  // a display answers there
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string home = dir.path().toStdString();
    const std::string base = home + "/EMPRESA.db";
    const std::string programa = std::string(VELOMAR_BINARY_DIR) + "/export/velomar";
    if (!std::filesystem::exists(programa)) GTEST_SKIP() << "no program at " << programa;
    soporte::CrearBaseDeFixture(base, true);

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    if (*pantalla) env.insert("DISPLAY", pantalla);
    env.insert("VELOMAR_HOME", QString::fromStdString(home));
    env.insert("TMPDIR", QString::fromStdString(home));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QString::fromStdString(home));
    p.start(QString::fromStdString(programa), {"@Server=sqlite;", QString::fromStdString("@DbName=" + base + ";"),
                                                "@Usuario=ADMIN;", "@Password=x;", "@ParametroAdicional=MANUAL;"});
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(120000)) << "the program did not end";
    const std::string errores = p.readAllStandardError().toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 3) << errores;
    EXPECT_NE(errores.find("No hay pantalla disponible: el formulario de transmisión no puede mostrarse."),
              std::string::npos)
        << errores;
    EXPECT_EQ(Filas(base, "SELECT COUNT(*) FROM MV_TRANSMISIONES"), (std::vector<std::string>{"6"}));
    // No audit row for a session that never started (the fixture's own row only).
    EXPECT_EQ(Filas(base, "SELECT COUNT(*) FROM Control_Acceso"), (std::vector<std::string>{"1"}));
    EXPECT_FALSE(std::filesystem::exists(home + "/consultas.vqx"));
  }
}

}  // namespace
}  // namespace prueba_envio
