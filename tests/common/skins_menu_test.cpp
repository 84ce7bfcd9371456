/*
 * Tests how the program picks a skin from a stored value, how that skin is applied to a window
 * through a skin engine, and how MenuExes starts a program from the program folder. The skin tests
 * swap in an engine that records each call in order, so the test can check both the order of calls
 * and their arguments. The MenuExes tests run on a session built with Iniciar and read the dialogs
 * it shows from dialogos_.
 */
#include <gtest/gtest.h>

#include <QWidget>
#include <filesystem>
#include <fstream>

#include "BaseDePrueba.h"
#include "common/LineaComandos.h"
#include "common/Sesion.h"
#include "common/Skins.h"
#include "outside/helpers/FuncionesSistema.h"
#include "tests/support/Sustituto.h"

namespace {

using prueba::SesionSqlite;

// Leading digits are enough ("3abc" gives 3). Text with no digits, and numbers outside 1 to 4,
// fall back to the Office2007 path. "5" keeps 5 as its number, but "99999" reports 0. Only skin 4
// brings an ini name.
TEST(ElegirSkin, Tabla) {
  struct {
    const char* valor;
    int numero;
    const char* ruta;
    const char* ini;
  } casos[] = {{"1", 1, "Styles/Vista.cjstyles", ""},          {"2", 2, "Styles/WinXP.Luna.cjstyles", ""},
               {"3abc", 3, "Styles/WinXP.Royale.cjstyles", ""}, {"4", 4, "Styles/iTunes", "Normalitunes.ini"},
               {"0", 0, "Styles/Office2007.cjstyles", ""},      {"5", 5, "Styles/Office2007.cjstyles", ""},
               {"abc", 0, "Styles/Office2007.cjstyles", ""},    {"99999", 0, "Styles/Office2007.cjstyles", ""}};
  for (const auto& c : casos) {
    SkinElegido s = ElegirSkin(c.valor);
    EXPECT_EQ(s.numero, c.numero) << c.valor;
    EXPECT_EQ(s.ruta, c.ruta) << c.valor;
    EXPECT_EQ(s.iniName, c.ini) << c.valor;
  }
}

// Stands in for the real engine: each call becomes one string in llamadas, so a test can compare
// the exact sequence.
struct MotorGrabador : SkinEngine {
  std::vector<std::string> llamadas;
  void loadSkin(const std::string& path, const std::string& ini) override { llamadas.push_back("load " + path + " " + ini); }
  // A null widget is recorded under its own string, so a test can tell it apart from a real form.
  void applyWindow(QWidget* w) override { llamadas.push_back(w ? "apply" : "apply null"); }
};

TEST_F(SesionSqlite, AplicarSkinLeeLaSeccionDelUsuario) {
  std::string usuario = vb::UCase(gSistema().NombreUsuarioSistema());
  {
    std::ofstream ini(carpeta_ + "/CN000PR.INI");
    // The "[OTRO|user]" section (Styles=2) must be passed over; only the "[<user>Styles]" section
    // is read, with the user name upper-cased, so the skin must come out as 4.
    ini << "[OTRO|" << usuario << "]\r\nStyles=2\r\n[" << usuario << "Styles]\r\nStyles=4\r\n";
  }
  QWidget form;
  MotorGrabador motor;
  // Starts at a non-zero value; after the call the test expects 4 to have become 5.
  motor.applyOptions = 4;
  AplicarSkin(&form, &motor);
  ASSERT_EQ(motor.llamadas.size(), 2u);
  // The skin path is resolved under carpeta_, and the ini name follows after one space.
  EXPECT_EQ(motor.llamadas[0], "load " + carpeta_ + "/Styles/iTunes Normalitunes.ini");
  EXPECT_EQ(motor.llamadas[1], "apply");
  EXPECT_EQ(motor.applyOptions, 5);
  // The chosen number is also stored in the session.
  EXPECT_EQ(SesionActual().gNroSkin, 4);
  // Without the file: skin 1; with the default engine nothing fails.
  std::filesystem::remove(carpeta_ + "/CN000PR.INI");
  MotorGrabador otro;
  AplicarSkin(&form, &otro);
  // With no INI file the skin is 1 (Vista), and its empty ini name leaves a trailing space.
  EXPECT_EQ(otro.llamadas[0], "load " + carpeta_ + "/Styles/Vista.cjstyles ");
  EXPECT_NO_THROW(AplicarSkin(&form));
  // Both calls use the default engine; the second also passes no form.
  EXPECT_NO_THROW(AplicarSkin(nullptr));
}

TEST_F(SesionSqlite, MenuExesParametroYProgramaDesconocido) {
  ASSERT_TRUE(Iniciar(Linea()).ok);
  dialogos_->shown.clear();
  std::string parametro = "ABC DEF";
  int32_t pid = -1;
  // The parameter loses its first word ("ABC DEF" becomes "DEF") even though the program is not
  // found; pid 0 marks that nothing was started.
  MenuExes("NOEXISTE.EXE", parametro, pid);
  EXPECT_EQ(parametro, "DEF");
  EXPECT_EQ(pid, 0);
  ASSERT_EQ(dialogos_->shown.size(), 1u);
  EXPECT_EQ(dialogos_->shown[0].prompt, "Opcion no Implementada!\rComuniquese con su proveedor de sistemas");
  EXPECT_EQ(dialogos_->shown[0].title, "Atención");
  // Only programs of the program folder: "\" forms cannot reach elsewhere.
  dialogos_->shown.clear();
  std::string p2 = "X";
  // Even with backslashes and "..", the name is still looked up only in the program folder, so it
  // fails like an unknown program.
  MenuExes("C:\\..\\bin\\sh", p2, pid);
  EXPECT_EQ(pid, 0);
  EXPECT_EQ(dialogos_->shown.size(), 1u);
}

TEST_F(SesionSqlite, MenuExesArrancaElProgramaDeLaCarpeta) {
  ASSERT_TRUE(Iniciar(Linea()).ok);
  const std::string salida = carpeta_ + "/argumentos.txt";
  {
    std::ofstream f(carpeta_ + "/otro");
    // The script writes its first argument to argumentos.txt, so the test can read the command
    // line MenuExes built.
    f << "#!/bin/sh\n" << soporte::PrintfEntero("'%s' \"$1\"", "'" + salida + "'") << "\n";
  }
  // Without the execute bit the child could not start.
  std::filesystem::permissions(carpeta_ + "/otro", std::filesystem::perms::owner_all);
  std::string parametro = "P1";
  int32_t pid = 0;
  // "SHELL:OTRO.EXE" must resolve to the file "otro" in carpeta_.
  MenuExes("SHELL:OTRO.EXE", parametro, pid);
  EXPECT_NE(pid, 0);
  // The child runs as its own process, so the file is read through EsperarArchivo rather than
  // straight away.
  std::string recibido = soporte::EsperarArchivo(salida);
  // The argument must be a whole command line: the session's server and user, with the extra
  // parameter P1 passed through.
  ResultadoLinea r = LeerLineaComandos(recibido);
  ASSERT_TRUE(r.ok) << recibido;
  EXPECT_EQ(r.valores.Server, "sqlite");
  EXPECT_EQ(r.valores.Usuario, "juan");
  EXPECT_EQ(r.valores.ParametroAdicional, "P1");
  EXPECT_EQ(r.valores.UsuarioLogeado, "juan");
}

}  // namespace
