// The connection dialog offscreen and the registered connections file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "common/frmAcceso.h"
#include "db/DB_Dll.h"
#include "outside/helpers/FuncionesGenerales.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/Strings.h"
#include "outside/runtime/TextFile.h"
#include "tests/db/DbTestUtil.h"
#include "tests/support/Aplicacion.h"
#include "tests/support/OracleGrabado.h"
#include "tests/support/Semilla.h"

namespace {

// One offscreen QApplication for the program, destroyed after the last test.
[[maybe_unused]] ::testing::Environment* const kEnv =
    ::testing::AddGlobalTestEnvironment(new soporte::EntornoQt("common_frmacceso_test"));

// Each test runs with a temporary folder as the program folder, scripted dialogs that record every
// message in `dlg->shown` instead of showing it, a fresh `DB_Dll` set as the main connection, and
// a launcher that records the program and arguments instead of starting anything.
class FrmAcceso : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program folder is set first: the tests expect `BASES.TXT` and `ODBC.exe` to be looked up
    // inside `dir`, as `Bases()` and `dir.file("ODBC.exe")` show.
    sys::SetProgramFolder(dir.path());
    dlg = std::make_shared<ui::ScriptedDialogs>();
    over = std::make_unique<ui::DialogsOverride>(dlg);
    main = std::make_shared<DB_Dll>();
    SetConexionDB(main);
    // The launcher only records the call and reports success, so registering never starts a real
    // process; tests read `launched` to check what would have run.
    frmAcceso::lanzador = [this](const std::string& p, const std::vector<std::string>& a) {
      launched.push_back({p, a});
      return true;
    };
    // The desktop folder also points at the temporary folder, so `DesktopShortcut` can read the
    // written `Quenzal.desktop` from `dir`.
    frmAcceso::carpetaEscritorio = dir.path();
  }
  // These hooks are static members or process-wide settings that outlive the fixture, so each one
  // is reset here; otherwise the next test would inherit a dialog hook, launcher or callback bound
  // to a fixture that no longer exists.
  void TearDown() override {
    frmAcceso::AlMostrar = nullptr;
    dbHooks().connectionDialog = nullptr;
    frmAcceso::lanzador = nullptr;
    frmAcceso::carpetaEscritorio.clear();
    SetConexionDB(nullptr);
    over.reset();
    sys::SetProgramFolder("");
  }
  std::string Bases() const { return dir.file("BASES.TXT"); }

  dbtest::TempDir dir;
  std::shared_ptr<ui::ScriptedDialogs> dlg;
  std::unique_ptr<ui::DialogsOverride> over;
  std::shared_ptr<DB_Dll> main;
  // One entry per launcher call: the program path and its argument list, in call order.
  std::vector<std::pair<std::string, std::vector<std::string>>> launched;
  // Used only to compute the encoded form of a value, so expected file lines can be built the same
  // way the dialog builds them.
  helpers::FuncionesGenerales fg;
};

// A new dialog with an empty temporary folder, so no `BASES.TXT` exists when it loads its list.
TEST_F(FrmAcceso, ControlsAndTexts) {
  frmAcceso f;
  EXPECT_EQ(f.windowTitle(), "Control de Acceso");
  EXPECT_EQ(f.TxtPuerto->text(), "1433");
  EXPECT_EQ(f.TxtUserPassword->echoMode(), QLineEdit::Password);
  ASSERT_EQ(f.CboPlataformaDB->count(), 2);
  EXPECT_EQ(f.CboPlataformaDB->itemText(0), "SQL Server");
  EXPECT_EQ(f.CboPlataformaDB->itemText(1), "ORACLE");
  EXPECT_EQ(f.CmdRegistrar->text(), "Registrar");
  EXPECT_EQ(f.CmdLineaComando->text(), "Crear Acceso Directo");
  // Hints are placeholders: the boxes stay empty.
  EXPECT_EQ(f.TxtUserId->text(), "");
  EXPECT_EQ(f.TxtUserId->placeholderText(), "Ingrese el usuario");
  EXPECT_EQ(f.TxtServidor->placeholderText(), "ingrese el nombre del servidor e instancia");
  EXPECT_EQ(f.TxtDbName->placeholderText(), "ingrese el nombre de la base de datos");
  // No BASES.TXT: an empty list and no message.
  EXPECT_EQ(f.lstBases->count(), 0);
  EXPECT_TRUE(dlg->shown.empty());
}

TEST_F(FrmAcceso, RegisteredLineAndPickingIt) {
  // Arguments are the line's name, database, user, password and server, an empty value, and the
  // Oracle flag; the written line holds the password encoded as its fourth field.
  RegistrarBaseEnArchivo("VENTAS / SRV", "ventas", "ventas", "ventas", "srv:1433", "", false);
  auto lines = sys::ReadAllLines(Bases());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "VENTAS / SRV,ventas,ventas," + fg.Codificar("ventas") + ",srv:1433");
  struct stat st {};
  ASSERT_EQ(::stat(Bases().c_str(), &st), 0);
  // Only the permission bits are compared: the file must be readable and writable by its owner
  // alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The last two bytes of the file must be CR LF, so lines end in Windows style.
  EXPECT_EQ(dbtest::ReadBytes(Bases()).substr(dbtest::ReadBytes(Bases()).size() - 2), "\r\n");

  frmAcceso f;
  f.show();
  ASSERT_EQ(f.lstBases->count(), 1);
  f.TxtUserId->setText("x");
  // No row is current before the click, so the click is a real change of selection.
  f.lstBases->setCurrentRow(-1);
  QTest::mouseClick(f.lstBases->viewport(), Qt::LeftButton, {},
                    f.lstBases->visualItemRect(f.lstBases->item(0)).center());
  EXPECT_EQ(f.TxtServidor->text(), "SRV");
  EXPECT_EQ(f.TxtDbName->text(), "ventas");
  EXPECT_EQ(f.TxtPuerto->text(), "1433");
  // Picking a registered connection clears the user box, including the "x" typed before, and the
  // password box.
  EXPECT_EQ(f.TxtUserId->text(), "");
  EXPECT_EQ(f.TxtUserPassword->text(), "");
}

TEST_F(FrmAcceso, PasswordsRoundTripAndLinesKeepFiveFields) {
  // Passwords holding a comma, a semicolon, a leading space, non-ASCII letters, nothing and a bar:
  // each must survive the encoded field without adding a separator.
  const std::vector<std::string> passwords = {"a,b", "x;y", " lead", "ñandú€", "", "p|q"};
  for (size_t i = 0; i < passwords.size(); ++i)
    RegistrarBaseEnArchivo("DB" + std::to_string(i) + " / SRV", "db", "u", passwords[i], "srv", "", false);
  // Four commas mean exactly five fields, so the encoded password never contains a comma.
  for (const auto& line : sys::ReadAllLines(Bases())) EXPECT_EQ(std::count(line.begin(), line.end(), ','), 4) << line;
  frmAcceso f;
  for (size_t i = 0; i < passwords.size(); ++i) {
    // `DatosBase` finds a line by its name and leaves the decoded password in `passwordGuardado`.
    ASSERT_TRUE(f.DatosBase("DB" + std::to_string(i) + " / SRV"));
    EXPECT_EQ(f.passwordGuardado, passwords[i]);
  }
  // The lower-case name is not found, so the lookup does not ignore letter case.
  EXPECT_FALSE(f.DatosBase("db0 / srv"));  // exact comparison
}

TEST_F(FrmAcceso, OracleRegistrationKeepsThePlatform) {
  RegistrarBaseEnArchivo("ORCL / SRV", "ORCL", "u", "p", "SRV", "", true);
  // With the Oracle flag set, the server field gets a leading "#".
  EXPECT_EQ(sys::ReadAllLines(Bases())[0], "ORCL / SRV,ORCL,u," + fg.Codificar("p") + ",#SRV");
}

TEST_F(FrmAcceso, RegisterTestsTheTypedLoginAndStartsOdbcWithArguments) {
  std::string file = dir.file("ventas.db");
  dbtest::CreateDb(file, "CREATE TABLE T (A INT);");
  sys::WriteAllLines(dir.file("ODBC.exe"), {"#!/bin/sh"});
  frmAcceso f;
  // Surrounding spaces around the server are trimmed before it is written, and the line's name
  // uses it in upper case: " sqlite " gives "sqlite" and "SQLITE".
  f.TxtServidor->setText(" sqlite ");
  f.TxtDbName->setText(QString::fromStdString(file));
  f.TxtUserId->setText("operador");
  f.TxtUserPassword->setText("clave");
  QTest::mouseClick(f.CmdRegistrar, Qt::LeftButton);
  EXPECT_TRUE(dlg->shown.empty()) << (dlg->shown.empty() ? "" : dlg->shown[0].prompt);
  auto lines = sys::ReadAllLines(Bases());
  ASSERT_EQ(lines.size(), 1u);
  std::string upperFile = file;
  for (auto& c : upperFile) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The user and the password fields both hold the database path, not "operador" or "clave" from
  // the boxes.
  EXPECT_EQ(lines[0], upperFile + " / SQLITE," + file + "," + file + "," + fg.Codificar(file) + ",sqlite");
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(launched[0].first, dir.file("ODBC.exe"));
  // The ODBC tool gets one argument built from the trimmed server and the database, for example
  // "Server=sqlite;DB=/tmp/x/ventas.db;".
  EXPECT_EQ(launched[0].second, (std::vector<std::string>{"Server=sqlite;DB=" + file + ";"}));
  EXPECT_EQ(f.lstBases->count(), 1);
  // The main connection is left alone.
  EXPECT_EQ(main->gCnn.State(), ado::adStateClosed);
  EXPECT_EQ(main->gServidor, "");

  // The same connection again, in another letter case, is refused before any test.
  f.TxtServidor->setText("SQLite");
  QTest::mouseClick(f.CmdRegistrar, Qt::LeftButton);
  ASSERT_EQ(dlg->shown.size(), 1u);
  EXPECT_EQ(dlg->shown[0].prompt, "La conexion que intenta registrar ya existe ");
  EXPECT_EQ(dlg->shown[0].title, "Atencion");
  EXPECT_EQ(sys::ReadAllLines(Bases()).size(), 1u);
}

// The registered line carries the database name as user and password: what the operator typed
// as a password never reaches the file, in clear or encoded, and the file stays private.
TEST_F(FrmAcceso, TheTypedPasswordIsNeverWritten) {
  std::string file = dir.file("ventas.db");
  dbtest::CreateDb(file, "CREATE TABLE T (A INT);");
  // A line already in the file with looser permissions, so the test can check that rewriting the
  // file brings it back to 0600.
  sys::WriteAllLines(Bases(), {"OTRA / SRV,otra,otra," + fg.Codificar("otra") + ",srv"});
  ASSERT_EQ(::chmod(Bases().c_str(), 0644), 0);
  const std::string secreta = "Secreta-9x";
  frmAcceso f;
  f.TxtServidor->setText("sqlite");
  f.TxtDbName->setText(QString::fromStdString(file));
  f.TxtUserId->setText("operador");
  f.TxtUserPassword->setText(QString::fromStdString(secreta));
  QTest::mouseClick(f.CmdRegistrar, Qt::LeftButton);
  ASSERT_TRUE(dlg->shown.empty()) << dlg->shown[0].prompt;
  auto lines = sys::ReadAllLines(Bases());
  ASSERT_EQ(lines.size(), 2u);
  const std::string bytes = dbtest::ReadBytes(Bases());
  // The raw bytes are searched for the typed password both in clear and encoded.
  EXPECT_EQ(bytes.find(secreta), std::string::npos);
  EXPECT_EQ(bytes.find(fg.Codificar(secreta)), std::string::npos);
  for (const auto& line : lines)
    for (const auto& campo : CamposBase(line)) EXPECT_NE(fg.Decodificar(campo), secreta) << line;
  EXPECT_EQ(CamposBase(lines[1])[2], file);
  // The new line's fourth field decodes to the database path, the same value as its user field.
  EXPECT_EQ(fg.Decodificar(CamposBase(lines[1])[3]), file);
  struct stat st {};
  ASSERT_EQ(::stat(Bases().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A line of BASES.TXT is five comma-separated fields in Windows-1252: a box whose text holds a
// comma, a line break or a character outside the code page would read back as other values.
// It is refused, naming the box, before any connection is tried, and nothing is written.
TEST_F(FrmAcceso, RegisterRefusesWhatTheLineCannotHold) {
  const std::string conComa = dir.file("ven,tas.db");
  const std::string conLetra = dir.file("ventasŁ.db");
  const std::string buena = dir.file("ventas.db");
  // All three files are created, so a login with any of them could succeed and each refusal must
  // come from the check on the text.
  for (const std::string& f : {conComa, conLetra, buena}) dbtest::CreateDb(f, "CREATE TABLE T (A INT);");
  struct Caso {
    std::string servidor, base, puerto, campo, valor;
  } casos[] = {
      {"SRV,1433", "ventas", "1433", "Servidor", "SRV,1433"},
      {"sqlite", conComa, "1433", "Base de Datos", conComa},
      {"sqlite", conLetra, "1433", "Base de Datos", conLetra},
      {"sqlite", buena, "1433,1", "Puerto", "1433,1"},
      {"sqlite", buena, "14\n33", "Puerto", "14\n33"},
  };
  // Each case uses a fresh dialog and an empty message list, so exactly one message is expected
  // per case.
  for (const Caso& c : casos) {
    dlg->shown.clear();
    frmAcceso f;
    f.TxtServidor->setText(QString::fromStdString(c.servidor));
    f.TxtDbName->setText(QString::fromStdString(c.base));
    f.TxtPuerto->setText(QString::fromStdString(c.puerto));
    QTest::mouseClick(f.CmdRegistrar, Qt::LeftButton);
    ASSERT_EQ(dlg->shown.size(), 1u) << c.campo << " " << c.valor;
    EXPECT_EQ(dlg->shown[0].prompt, "No se puede registrar la conexion: " + c.campo + " \"" + c.valor +
                                        "\" contiene una coma, un salto de linea o un caracter que la lista de "
                                        "conexiones no puede guardar.");
    EXPECT_EQ(dlg->shown[0].title, "AVISO AL OPERADOR");
    // The refusal happens before anything is written: `BASES.TXT` is not even created.
    EXPECT_FALSE(sys::FileExists(Bases())) << c.campo << " " << c.valor;
  }
  EXPECT_TRUE(launched.empty());
  // The routine that writes the line refuses too.
  EXPECT_FALSE(RegistrarBaseEnArchivo("VENTAS / SRV,1", "ventas", "ventas", "ventas", "SRV,1", "", false));
  EXPECT_FALSE(sys::FileExists(Bases()));
  EXPECT_TRUE(RegistrarBaseEnArchivo("VENTAS / SRV", "ventas", "ventas", "ventas", "srv:1433", "", false));
  EXPECT_EQ(sys::ReadAllLines(Bases()).size(), 1u);
}

TEST_F(FrmAcceso, RegisterRefusedWhenTheLoginFails) {
  frmAcceso f;
  f.TxtServidor->setText("sqlite");
  // A missing SQLite file makes the test login fail; the message names the trimmed server.
  f.TxtDbName->setText(QString::fromStdString(dir.file("no-existe.db")));
  QTest::mouseClick(f.CmdRegistrar, Qt::LeftButton);
  ASSERT_EQ(dlg->shown.size(), 1u);
  EXPECT_EQ(dlg->shown[0].prompt,
            "NO SE PUDO CONECTAR AL SERVIDOR sqlite VERIFIQUE EL NOMBRE DE USUARIO Y PASSWORD INGRESADO");
  EXPECT_EQ(dlg->shown[0].title, "AVISO AL OPERADOR");
  EXPECT_FALSE(sys::FileExists(Bases()));
  EXPECT_TRUE(launched.empty());
}

TEST_F(FrmAcceso, AcceptCancelAndDoubleClick) {
  RegistrarBaseEnArchivo("VENTAS / SRV", "ventas", "u", "p", "srv", "", false);
  {
    frmAcceso f;
    // Cancelar leaves `Aceptar` false and the dialog's result as `Rejected`.
    QTest::mouseClick(f.bcCancelar, Qt::LeftButton);
    EXPECT_FALSE(f.Aceptar);
    EXPECT_EQ(f.result(), QDialog::Rejected);
  }
  {
    frmAcceso f;
    QTest::mouseClick(f.bcAceptar, Qt::LeftButton);
    EXPECT_TRUE(f.Aceptar);
  }
  {
    frmAcceso f;
    // The server box is emptied first, so "srv" after the double click can only come from the
    // registered line.
    f.TxtServidor->clear();
    f.show();
    // The signal is emitted directly; the test expects a double click on a row to fill the boxes
    // and accept in one step.
    emit f.lstBases->itemDoubleClicked(f.lstBases->item(0));
    EXPECT_TRUE(f.Aceptar);
    EXPECT_EQ(f.TxtServidor->text(), "srv");
  }
}

TEST_F(FrmAcceso, NoOperatorNoDialog) {
  ConnectionRequest req;
  // With the fixture's scripted dialogs and again with unattended dialogs, `MostrarFrmAcceso`
  // returns false: the form is not offered to anyone.
  EXPECT_FALSE(MostrarFrmAcceso(req));  // scripted dialogs
  ui::DialogsOverride unattended(std::make_shared<ui::UnattendedDialogs>());
  EXPECT_FALSE(MostrarFrmAcceso(req));
}

TEST_F(FrmAcceso, DesktopShortcut) {
  frmAcceso f;
  QTest::mouseClick(f.CmdLineaComando, Qt::LeftButton);
  // The shortcut is written to the fixture's desktop folder; it must have the entry header and a
  // quoted `Exec` line.
  std::string text = dbtest::ReadBytes(dir.file("Quenzal.desktop"));
  EXPECT_NE(text.find("[Desktop Entry]\n"), std::string::npos);
  EXPECT_NE(text.find("Exec=\""), std::string::npos);
}

TEST_F(FrmAcceso, ElProgramaLoRegistraComoDialogoDeConexion) {
  // The database layer knows no windows: without a registered dialog the request is cancelled.
  dbHooks().connectionDialog = nullptr;
  DB_Dll sinDialogo;
  // Without a registered dialog the request is not answered, the connection stays unopened, and no
  // message is shown.
  sinDialogo.OpenServerADODB(true, 3, "", false, false);
  EXPECT_FALSE(sinDialogo.gOpenFlag);
  EXPECT_TRUE(dlg->shown.empty());

  const std::string base = dir.file("gestion.db");
  soporte::Ejecutar(base, "CREATE TABLE T (A INT);");
  // Registers the form as the database layer's connection dialog; real Qt dialogs replace the
  // scripted ones, so the form actually opens.
  RegistrarDialogoConexion();
  ui::DialogsOverride operador(std::make_shared<ui::QtDialogs>());
  // The operator fills the form once it is up.
  QTimer operadorTimer;
  // `OpenServerADODB` blocks while the form is modal. The timer fires inside that event loop every
  // 10 ms until the form is visible.
  operadorTimer.setInterval(10);
  QObject::connect(&operadorTimer, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* f = dynamic_cast<frmAcceso*>(w);
      if (!f || !f->isVisible()) continue;
      // Stopped before filling, so the form is filled and accepted only once.
      operadorTimer.stop();
      f->TxtServidor->setText("sqlite");
      f->TxtDbName->setText(QString::fromStdString(base));
      f->TxtUserId->setText("juan");
      f->bcAceptar->click();
      return;
    }
  });
  operadorTimer.start();
  DB_Dll db;
  db.OpenServerADODB(true, 3, "", false, false);
  // The hook is cleared before the expectations, so a failed check cannot leave it pointing at
  // this test's objects.
  dbHooks().connectionDialog = nullptr;
  EXPECT_TRUE(db.gOpenFlag);
  EXPECT_EQ(db.gServidor, "sqlite");
  EXPECT_EQ(db.gDBName, base);
  EXPECT_EQ(db.gUsuario, "juan");
}


// With ORACLE chosen the fifth field is the server as typed (trimmed) with "#" in front,
// wherever the typed server holds a "#" of its own.
TEST_F(FrmAcceso, RegistrarOracleGuardaElServidorComoSeTecleo) {
  // Records each opening the code attempts and answers it, so registering an Oracle connection can
  // get past the test login.
  soporte::OracleGrabado oracle;
  sys::WriteAllLines(dir.file("ODBC.exe"), {"#!/bin/sh"});
  const struct {
    const char* servidor;
    const char* nombre;
    const char* guardado;
  } casos[] = {{"orcl#1", "ORCL / ORCL#1", "#orcl#1"}, {"srv#", "ORCL / SRV#", "#srv#"},
               {"Ñorcl#1", "ORCL / ÑORCL#1", "#Ñorcl#1"}, {" ñorcl ", "ORCL / ÑORCL", "#ñorcl"},
               {"#orcl", "ORCL / #ORCL", "##orcl"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.servidor);
    // The file is deleted before each case, so the case's line is the only one and no earlier case
    // can make it a duplicate.
    std::remove(Bases().c_str());
    dlg->shown.clear();
    launched.clear();
    frmAcceso f;
    f.CboPlataformaDB->setCurrentIndex(1);
    f.TxtServidor->setText(QString::fromUtf8(c.servidor));
    f.TxtDbName->setText("orcl");
    QTest::mouseClick(f.CmdRegistrar, Qt::LeftButton);
    ASSERT_TRUE(dlg->shown.empty()) << dlg->shown[0].prompt;
    auto lines = sys::ReadAllLines(Bases());
    ASSERT_EQ(lines.size(), 1u);
    auto campos = CamposBase(lines[0]);
    EXPECT_EQ(campos[0], c.nombre);
    EXPECT_EQ(campos[4], c.guardado);
    EXPECT_EQ(launched.size(), 1u);
    // Picked later, it connects to that server, on Oracle.
    ASSERT_TRUE(f.DatosBase(c.nombre));
    // `DatosBase` gives back the server with its "#", the mark that the connection is on Oracle.
    EXPECT_EQ(f.servidorGuardado, c.guardado);
  }
}

// Names are upper case in full: the same connection in any letter case, accents included, is
// one connection, and the database's own login is its name in upper case.
TEST_F(FrmAcceso, RegistrarPoneEnMayusculasTodasLasLetras) {
  // A line whose name has an accented capital, to check that "josé" typed in lower case matches
  // it.
  sys::WriteAllLines(Bases(), {"JOSÉ / SRV,josé,josé," + fg.Codificar("josé") + ",srv"});
  soporte::OracleGrabado servidor;
  // SQL Server openings are answered and recorded too, so `aperturas` shows whether a login was
  // attempted.
  servidor.tambienSqlServer = true;
  frmAcceso f;
  f.TxtServidor->setText("srv");
  f.TxtDbName->setText("josé");
  QTest::mouseClick(f.CmdRegistrar, Qt::LeftButton);
  ASSERT_EQ(dlg->shown.size(), 1u);
  EXPECT_EQ(dlg->shown[0].prompt, "La conexion que intenta registrar ya existe ");
  EXPECT_EQ(sys::ReadAllLines(Bases()).size(), 1u);
  // The duplicate is refused before any login is tried.
  EXPECT_TRUE(servidor.aperturas.empty());

  dlg->shown.clear();
  f.TxtServidor->setText("sèrv2");
  f.TxtDbName->setText("ñandú");
  QTest::mouseClick(f.CmdRegistrar, Qt::LeftButton);
  ASSERT_TRUE(dlg->shown.empty()) << dlg->shown[0].prompt;
  auto lines = sys::ReadAllLines(Bases());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(CamposBase(lines[1])[0], "ÑANDÚ / SÈRV2");
  ASSERT_FALSE(servidor.aperturas.empty());
  // The test login uses the database name in upper case, accents included, as both the database
  // and the user: "ñandú" gives "ÑANDÚ".
  EXPECT_EQ(servidor.aperturas[0].destino.database, "ÑANDÚ");
  EXPECT_EQ(servidor.aperturas[0].destino.user, "ÑANDÚ");
}

// A line that cannot be written is said with the routine's error box, and nothing follows:
// no mail of the system's ODBC tool, no list refreshed from a file that did not change.
TEST_F(FrmAcceso, UnaEscrituraQueFallaSeDiceYNadaMas) {
  soporte::OracleGrabado servidor;
  servidor.tambienSqlServer = true;
  sys::WriteAllLines(dir.file("ODBC.exe"), {"#!/bin/sh"});
  // A directory with the file's name makes opening `BASES.TXT` for writing fail, while the login
  // itself can succeed.
  ASSERT_EQ(::mkdir(Bases().c_str(), 0700), 0);  // BASES.TXT cannot be opened for writing
  frmAcceso f;
  f.TxtServidor->setText("srv");
  f.TxtDbName->setText("ventas");
  QTest::mouseClick(f.CmdRegistrar, Qt::LeftButton);
  ASSERT_EQ(dlg->shown.size(), 1u);
  // `rfind` at position 0 is a starts-with test on the error box's text.
  EXPECT_EQ(dlg->shown[0].prompt.rfind("SQL Server start failed.  \rSQL-DMO error:  ", 0), 0u) << dlg->shown[0].prompt;
  EXPECT_TRUE(launched.empty());
}

// A NUL in a box would cut the string the driver reads: Aceptar and Registrar refuse it,
// naming the box, and the dialog stays as it was.
TEST_F(FrmAcceso, UnNuloEnUnaCajaSeRechaza) {
  using namespace std::string_literals;
  soporte::OracleGrabado servidor;
  servidor.tambienSqlServer = true;
  // The `s` suffix makes a `std::string` that keeps the embedded NUL; a plain literal would end
  // the text at "ven".
  const QString conNulo = QString::fromStdString("ven\0tas"s);
  const struct {
    const char* caja;
    // A pointer to member, so one loop can set each of the five boxes in turn.
    QLineEdit* frmAcceso::*campo;
  } cajas[] = {{"Servidor", &frmAcceso::TxtServidor},
               {"Base de Datos", &frmAcceso::TxtDbName},
               {"Usuario", &frmAcceso::TxtUserId},
               {"Contraseña", &frmAcceso::TxtUserPassword},
               {"Puerto", &frmAcceso::TxtPuerto}};
  for (const auto& c : cajas) {
    SCOPED_TRACE(c.caja);
    // Each box is tried with both buttons, each time on a fresh dialog with valid server and
    // database.
    for (QPushButton* frmAcceso::*boton : {&frmAcceso::bcAceptar, &frmAcceso::CmdRegistrar}) {
      dlg->shown.clear();
      frmAcceso f;
      f.TxtServidor->setText("srv");
      f.TxtDbName->setText("ventas");
      (f.*c.campo)->setText(conNulo);
      QTest::mouseClick(f.*boton, Qt::LeftButton);
      ASSERT_EQ(dlg->shown.size(), 1u);
      EXPECT_EQ(dlg->shown[0].prompt, "El dato ingresado en " + std::string(c.caja) +
                                          " contiene un caracter nulo, que la conexion no admite. Corrijalo e "
                                          "intente nuevamente.");
      EXPECT_EQ(dlg->shown[0].title, "AVISO AL OPERADOR");
      EXPECT_FALSE(f.Aceptar);
      EXPECT_NE(f.result(), QDialog::Accepted);
      // The refused text stays in the box, so the operator can correct it.
      EXPECT_EQ((f.*c.campo)->text(), conNulo);
    }
  }
  // No login was attempted and no file was written by any of the ten tries.
  EXPECT_TRUE(servidor.aperturas.empty());
  EXPECT_FALSE(sys::FileExists(Bases()));
}

// Random sequences of an operator on the dialog (typing, pasting, picking and registering
// connections, choosing the platform, Return, Esc, the buttons): after each, the registered
// line is exactly the boxes' texts and, when accepted, the driver gets exactly the boxes'
// values; what cannot be kept so is refused with a message.
TEST_F(FrmAcceso, PropiedadLoQueSeTecleaEsLoQueSeUsa) {
  // The seed goes into the trace, so a failing run can be repeated with the same sequence.
  const unsigned semilla = soporte::Semilla();
  SCOPED_TRACE(soporte::TextoSemilla(semilla));
  std::mt19937 g(semilla);
  soporte::OracleGrabado servidor;
  servidor.tambienSqlServer = true;
  // With the form registered as the connection dialog, each `OpenServerADODB` below opens it, and
  // `AlMostrar` plays the operator.
  RegistrarDialogoConexion();
  // The letters include separators and quoting characters used in the file line and in connection
  // strings, plus non-ASCII letters.
  const std::vector<QString> letras = {"a", "Z", "ñ", "É", "é", "ß", " ", ";", "=", "{", "}", "\"", "'",
                                       "#", ",", ":", "Ł", "€", "0", "x"};
  // Pasted text is wrapped in tabs, line breaks, a NUL, a space or nothing.
  const std::vector<QString> bordes = {"\t", "\r", "\n", QString(QChar(0)), " ", "\r\n", ""};
  // The length is uniform from 0 to `max` inclusive, so empty texts occur too.
  auto texto = [&](size_t max) {
    QString s;
    for (size_t n = g() % (max + 1); n > 0; --n) s += letras[g() % letras.size()];
    return s;
  };
  auto pegado = [&] { return bordes[g() % bordes.size()] + texto(6) + bordes[g() % bordes.size()]; };
  auto conNulo = [](const frmAcceso& f) {
    for (QLineEdit* t : {f.TxtServidor, f.TxtDbName, f.TxtUserId, f.TxtUserPassword, f.TxtPuerto})
      if (t->text().contains(QChar(0))) return true;
    return false;
  };
  auto S = [](QLineEdit* t) { return t->text().toStdString(); };

  bool aceptado = false;
  ConnectionRequest visto;
  int registrados = 0, abiertos = 0;
  frmAcceso::AlMostrar = [&](frmAcceso& f) {
    f.show();
    QLineEdit* cajas[] = {f.TxtServidor, f.TxtDbName, f.TxtUserId, f.TxtUserPassword};
    // `paso` runs from a value in 0..7 down to 0, giving one to eight actions per form.
    for (int paso = static_cast<int>(g() % 8); paso >= 0; --paso) {
      QLineEdit* caja = cajas[g() % 4];
      switch (g() % 7) {
        case 0:
        case 1:
          caja->setFocus();
          // Key by key, as typed (keyClicks takes ASCII only).
          for (QChar c : texto(5)) QTest::sendKeyEvent(QTest::Click, caja, Qt::Key_unknown, QString(c), Qt::NoModifier);
          break;
        case 2:
        case 3:
          QApplication::clipboard()->setText(pegado());
          // Half the pastes replace the whole text; the others insert at the cursor.
          if (g() % 2) caja->selectAll();
          QTest::keyClick(caja, Qt::Key_V, Qt::ControlModifier);
          break;
        case 4:
          if (f.lstBases->count() > 0) f.lstBases->setCurrentRow(static_cast<int>(g() % f.lstBases->count()));
          break;
        case 5:
          f.CboPlataformaDB->setCurrentIndex(static_cast<int>(g() % 2));
          break;
        default: {
          // Counts are taken before the click: a new message must leave the line count unchanged,
          // and success must add exactly one line.
          const size_t mensajes = dlg->shown.size();
          const size_t antes = sys::FileExists(Bases()) ? sys::ReadAllLines(Bases()).size() : 0;
          const std::string srv = vb::Trim(S(f.TxtServidor)), db = vb::Trim(S(f.TxtDbName));
          const std::string puerto = vb::Trim(S(f.TxtPuerto));
          const bool oracle = f.CboPlataformaDB->currentIndex() > 0;
          QTest::mouseClick(f.CmdRegistrar, Qt::LeftButton);
          const size_t despues = sys::FileExists(Bases()) ? sys::ReadAllLines(Bases()).size() : 0;
          if (dlg->shown.size() > mensajes) {
            EXPECT_EQ(despues, antes) << dlg->shown.back().prompt;
            break;
          }
          ASSERT_EQ(despues, antes + 1);
          ++registrados;
          // The name uses the upper-case server up to any ':'; for example "srv:1500" gives "SRV".
          std::string parte = vb::UCase(srv);
          if (size_t c = parte.find(':'); c != std::string::npos) parte = parte.substr(0, c);
          std::string guardado = oracle ? "#" + srv : srv;
          // For SQL Server, a port other than 1433 is appended when the server has no ':' of its
          // own: server "srv" with port "1500" is stored as "srv:1500", while port "1433" or an
          // empty port leaves "srv".
          if (!oracle && srv.find(':') == std::string::npos && !puerto.empty() && puerto != "1433")
            guardado += ":" + puerto;
          // The line's name is trimmed as written (an empty database leaves "/ SRV").
          EXPECT_EQ(sys::ReadAllLines(Bases()).back(), vb::Trim(vb::UCase(db) + " / " + parte) + "," + db + "," + db + "," +
                                                           vb::Trim(fg.Codificar(db)) + "," + guardado);
        }
      }
    }
    // The operator ends it: Return, Aceptar, Esc or Cancelar.
    visto = {S(f.TxtServidor), S(f.TxtDbName), S(f.TxtUserId), S(f.TxtUserPassword), vb::Trim(S(f.TxtPuerto)),
             f.CboPlataformaDB->currentIndex()};
    const size_t mensajes = dlg->shown.size();
    // 0 is Return in the database box, 1 Aceptar, 2 Esc, 3 Cancelar.
    const int fin = static_cast<int>(g() % 4);
    if (fin == 0) QTest::keyClick(f.TxtDbName, Qt::Key_Return);
    else if (fin == 1) QTest::mouseClick(f.bcAceptar, Qt::LeftButton);
    else if (fin == 2) QTest::keyClick(&f, Qt::Key_Escape);
    else QTest::mouseClick(f.bcCancelar, Qt::LeftButton);
    // An accepting end with a NUL in any box gives exactly one message and no acceptance; Cancelar
    // then closes the form so `OpenServerADODB` can return.
    if (fin < 2 && conNulo(f)) {
      EXPECT_EQ(dlg->shown.size(), mensajes + 1);
      EXPECT_FALSE(f.Aceptar);
      QTest::mouseClick(f.bcCancelar, Qt::LeftButton);
    }
    aceptado = f.Aceptar;
    // Openings made by Registrar are dropped, so afterwards `aperturas` holds only the driver's
    // opening after the form closes.
    servidor.aperturas.clear();
  };

  // Stops at the first failure, so the trace still points at the sequence that caused it.
  for (int i = 0; i < 300 && !HasFailure(); ++i) {
    SCOPED_TRACE("secuencia " + std::to_string(i));
    DB_Dll d;
    d.gServidor = "srv";
    d.gDBName = "ventas";
    // Each new `DB_Dll` starts with a server and a database, and opening it brings up the form
    // through the registered hook.
    d.OpenServerADODB(true, ado::adUseClient, "", false, false);
    if (!aceptado) {
      EXPECT_FALSE(d.gOpenFlag);
      EXPECT_TRUE(servidor.aperturas.empty());
      continue;
    }
    // A "#" in the server means Oracle even when the SQL Server platform is chosen.
    const bool oracle = visto.Plataforma > 0 || visto.Servidor.find('#') != std::string::npos;
    if (servidor.aperturas.empty()) {
      // Only a server the SQL Server mapping cannot read (blank, or a port that is no number, in
      // the server's text or in the port box a picked connection filled).
      EXPECT_FALSE(oracle);
      // The port can hold any digits, spaces or text; anything but digits counts as unreadable.
      const bool puertoIlegible = visto.Puerto.find_first_not_of("0123456789") != std::string::npos;
      EXPECT_TRUE(vb::ascii::TrimSpace(visto.Servidor).empty() || visto.Servidor.find_first_of(",:") != std::string::npos ||
                  puertoIlegible)
          << visto.Servidor << " puerto " << visto.Puerto;
      continue;
    }
    ++abiertos;
    const ado::ConnectionTarget& t = servidor.aperturas.back().destino;
    EXPECT_EQ(t.provider, oracle ? ado::Provider::Oracle : ado::Provider::SqlServer);
    EXPECT_EQ(t.database, visto.DBName);
    EXPECT_EQ(t.user, visto.Usuario);
    if (!visto.PassWord.empty()) {
      std::string llaves = "{";
      // The password is expected between braces, with each "}" doubled: for example "a}b" becomes
      // "PWD={a}}b};".
      for (char c : visto.PassWord) llaves += c == '}' ? std::string("}}") : std::string(1, c);
      EXPECT_NE(t.odbcString.find("PWD=" + llaves + "};"), std::string::npos);
    }
  }
  // Both counters must be above zero, so the random runs reached a successful register and an
  // accepted connection, not only refusals.
  EXPECT_GT(abiertos, 0);
  EXPECT_GT(registrados, 0);
}

}  // namespace
