// The INI reader on a file that QSettings would mangle.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "outside/helpers/ArchivoIni.h"
#include "outside/helpers/EnlaceExterno.h"
#include "tests/support/Semilla.h"

namespace fs = std::filesystem;
using helpers::ArchivoIni;

namespace {

// Windows-1252 bytes with CR LF, as the family's programs leave the file.
const char kIni[] =
    "; comentario\r\n"
    "# otro comentario\r\n"
    "[General]\r\n"
    "Clave=general\r\n"
    "\r\n"
    "[PC01|JUAN]\r\n"
    "FlatToolbars = 0 \r\n"
    "; Oculta=1\r\n"
    "Conexion=Provider=SQLOLEDB;Server=srv\\inst,1433;Pwd=50%off\r\n"
    "Ruta = \"C:\\Archivos de programa\\Velomar\\\"\r\n"
    "Lista=a,b,c\r\n"
    "Vac\xED" "a=\r\n"
    "Comillas=\"  con blancos  \"\r\n"
    "Simple='uno'\r\n"
    "SoloUna=\"abierta\r\n"
    "e\xF1" "e=a\xF1o\r\n"
    "sin igual\r\n"
    "FlatToolbars=8\r\n"
    "\r\n"
    "[pc01|juan]\r\n"
    "FlatToolbars=9\r\n"
    "Tarde=si\r\n"
    "[PC01|JUANBaseDeDatos]\r\n"
    "Servidor=srv\r\n"
    "  [ JUANStyles ]  \r\n"
    "Styles=3\r\n"
    "[Rota\r\n"
    "X=1";

class HelpersIni : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("velomar_ini_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    std::ofstream(dir_ / "cn000PR.ini", std::ios::binary) << kIni;
    setenv("VELOMAR_INI", dir_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VELOMAR_INI");
    helpers::OlvidarCarpetaAsignada();
    fs::remove_all(dir_);
  }
  std::string Leer(const char* sec, const char* clave, const char* def = "DEF") {
    return ini_.LeerIni("CN000pr.INI", sec, clave, def);
  }
  fs::path dir_;
  ArchivoIni ini_;
};

TEST_F(HelpersIni, ReadsValuesAsWritten) {
  struct Row { const char* sec; const char* key; const char* value; };
  const Row rows[] = {
      {"pc01|juan", "flattoolbars", "0"},          // case, trim; first section and key win
      {"PC01|JUAN", "Conexion", "Provider=SQLOLEDB;Server=srv\\inst,1433;Pwd=50%off"},
      {"PC01|JUAN", "Ruta", "C:\\Archivos de programa\\Velomar\\"},
      {"PC01|JUAN", "Lista", "a,b,c"},
      {"PC01|JUAN", "VACÍA", ""},                   // present and empty is not the default
      {"PC01|JUAN", "Comillas", "  con blancos  "},
      {"PC01|JUAN", "Simple", "uno"},
      {"PC01|JUAN", "SoloUna", "\"abierta"},
      {"PC01|JUAN", "EÑE", "año"},                  // Windows-1252 text, Latin-1 folding
      {"PC01|JUAN", "Oculta", "DEF"},               // a comment is no key
      {"PC01|JUAN", "sin igual", "DEF"},
      {"PC01|JUAN", "Tarde", "DEF"},                // only the first matching section counts
      {"PC01|JUANBaseDeDatos", "Servidor", "srv"},
      {"pc01|juanbasededatos", "FlatToolbars", "DEF"},
      {"juanstyles", "Styles", "3"},
      {"General", "Clave", "general"},
      {"Nada", "Clave", "DEF"},
      {"PC01", "FlatToolbars", "DEF"},
  };
  for (const Row& r : rows) EXPECT_EQ(Leer(r.sec, r.key), r.value) << r.sec << " / " << r.key;
}

TEST_F(HelpersIni, FindsBareNamesWhereverTheySit) {
  // Through $VELOMAR_INI naming the file itself.
  setenv("VELOMAR_INI", (dir_ / "cn000PR.ini").c_str(), 1);
  EXPECT_EQ(Leer("juanstyles", "styles"), "3");
  // Through the program folder given at start-up.
  unsetenv("VELOMAR_INI");
  helpers::EnlaceExterno().AsignarCarpeta(dir_.string());
  EXPECT_EQ(Leer("juanstyles", "styles"), "3");
  EXPECT_EQ(ini_.LeerIni("cn000pr.ini", "juanstyles", "styles", "1"), "3");
  // A path, any letter case.
  EXPECT_EQ(ini_.LeerIni((dir_ / "CN000pr.INI").string(), "juanstyles", "styles", "1"), "3");
  // Missing files give the default.
  EXPECT_EQ(ini_.LeerIni("otro.ini", "juanstyles", "styles", "1"), "1");
  EXPECT_EQ(ini_.LeerIni("", "juanstyles", "styles", "1"), "1");
}

TEST_F(HelpersIni, ReadsUtf8Files) {
  std::ofstream(dir_ / "u.ini", std::ios::binary) << "\xEF\xBB\xBF[Sección|Ñandú]\nClave=ñ€\n";
  EXPECT_EQ(ini_.LeerIni("U.INI", "SECCIÓN|ñandú", "clave", ""), "ñ€");
}

TEST_F(HelpersIni, AFileThatCannotBeReadGivesTheDefaultAndALogLine) {
  const fs::path log = dir_ / "log";
  fs::create_directories(log);
  setenv("temp", log.c_str(), 1);
  auto lineas = [&] {
    std::ifstream in(log / "KZERR.LOG", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  fs::create_directories(dir_ / "carpeta.ini");
  // A folder where the bare name is sought first, the file in the program folder.
  const fs::path programa = dir_ / "programa";
  fs::create_directories(dir_ / "doble.ini");
  fs::create_directories(programa);
  std::ofstream(programa / "doble.ini", std::ios::binary) << "[S]\r\nK=doble\r\n";
  helpers::EnlaceExterno().AsignarCarpeta(programa.string());
  std::ofstream(dir_ / "cerrado.ini", std::ios::binary) << "[S]\r\nK=cerrado\r\n";
  fs::permissions(dir_ / "cerrado.ini", fs::perms::none);
  const bool cerradoSeLee = static_cast<bool>(std::ifstream(dir_ / "cerrado.ini"));  // root reads it

  struct Caso {
    std::string archivo;
    const char* valor;
    const char* enLog;  // the path the line names; nullptr: no line
  };
  const std::string carpeta = (dir_ / "carpeta.ini").string();
  const std::string cerrado = (dir_ / "cerrado.ini").string();
  const Caso casos[] = {
      {"falta.ini", "DEF", nullptr},
      {(dir_ / "falta.ini").string(), "DEF", nullptr},
      {"CARPETA.INI", "DEF", carpeta.c_str()},
      {carpeta, "DEF", carpeta.c_str()},
      {"doble.ini", "doble", nullptr},
      {"cerrado.ini", cerradoSeLee ? "cerrado" : "DEF", cerradoSeLee ? nullptr : cerrado.c_str()},
  };
  for (const Caso& c : casos) {
    const std::string antes = lineas();
    EXPECT_EQ(ini_.LeerIni(c.archivo, "S", "K", "DEF"), c.valor) << c.archivo;
    const std::string nuevo = lineas().substr(antes.size());
    if (!c.enLog) {
      EXPECT_EQ(nuevo, "") << c.archivo;
      continue;
    }
    EXPECT_NE(nuevo.find("Rutina: LeerIni Mensaje No se pudo leer " + std::string(c.enLog) + ";"), std::string::npos)
        << c.archivo << ": " << nuevo;
    EXPECT_EQ(nuevo.find("\r\n"), nuevo.size() - 2) << c.archivo << ": one line, " << nuevo;
  }
  fs::permissions(dir_ / "cerrado.ini", fs::perms::owner_all);
  unsetenv("temp");
}

}  // namespace

namespace {

std::string Log(const fs::path& carpeta) {
  std::ifstream in(carpeta / "KZERR.LOG", std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An INI file of hundreds of megabytes is no settings file: every key gets its default, the
// error log says so once, and the memory it would take is never taken.
TEST_F(HelpersIni, AFileTooLargeForSettingsGivesTheDefaultsWithoutReadingIt) {
  const fs::path log = dir_ / "log";
  fs::create_directories(log);
  setenv("temp", log.c_str(), 1);
  const fs::path grande = dir_ / "grande.ini";
  {
    std::ofstream(grande, std::ios::binary) << "[S]\r\nK=grande\r\n";
  }
  fs::resize_file(grande, 200u << 20);  // sparse: costs no disk
  struct rusage antes {};
  ::getrusage(RUSAGE_SELF, &antes);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(ini_.LeerIni("grande.ini", "S", "K", "DEF"), "DEF");
  struct rusage despues {};
  ::getrusage(RUSAGE_SELF, &despues);
  EXPECT_LT(despues.ru_maxrss - antes.ru_maxrss, 32 * 1024) << "peak grew by " << despues.ru_maxrss - antes.ru_maxrss
                                                            << " kB";
  const std::string lineas = Log(log);
  EXPECT_NE(lineas.find("grande.ini tiene m\xE1s de 4 MB"), std::string::npos) << lineas;  // the log is Windows-1252
  EXPECT_EQ(lineas.find("\r\n"), lineas.size() - 2) << "one line, " << lineas;
  unsetenv("temp");
}

// Read once per run: a change that leaves the file's size and time as they were is not seen,
// a real change (a new time) is.
TEST_F(HelpersIni, TheFileIsReadOncePerRunAndAgainWhenItChanges) {
  const fs::path ruta = dir_ / "una.ini";
  std::ofstream(ruta, std::ios::binary) << "[S]\r\nK=uno\r\n";
  EXPECT_EQ(ini_.LeerIni("una.ini", "S", "K", "DEF"), "uno");
  struct stat st {};
  ASSERT_EQ(::stat(ruta.c_str(), &st), 0);
  std::ofstream(ruta, std::ios::binary) << "[S]\r\nK=dos\r\n";
  const struct timespec tiempos[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, ruta.c_str(), tiempos, 0), 0);
  EXPECT_EQ(ini_.LeerIni("una.ini", "S", "K", "DEF"), "uno");
  const struct timespec despues[2] = {st.st_atim, {st.st_mtim.tv_sec + 10, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, ruta.c_str(), despues, 0), 0);
  EXPECT_EQ(ini_.LeerIni("una.ini", "S", "K", "DEF"), "dos");
}

// Property: at any size up to the limit the value is found; past it, the default.
TEST_F(HelpersIni, PropertyTheLimitSeparatesSettingsFromOtherFiles) {
  const unsigned seed = soporte::Semilla();
  SCOPED_TRACE(soporte::TextoSemilla(seed));
  std::mt19937 azar(seed);
  const fs::path log = dir_ / "log";
  fs::create_directories(log);
  setenv("temp", log.c_str(), 1);
  const size_t limite = 4u << 20;
  for (int i = 0; i < 12; ++i) {
    const std::string cabeza = "[S]\r\nK=valor" + std::to_string(i) + "\r\n";
    const size_t tamano = limite - 64 + azar() % 128;
    const fs::path ruta = dir_ / ("p" + std::to_string(i) + ".ini");
    std::ofstream(ruta, std::ios::binary) << cabeza << std::string(tamano - cabeza.size(), ';');
    EXPECT_EQ(ini_.LeerIni(ruta.string(), "S", "K", "DEF"), tamano <= limite ? "valor" + std::to_string(i) : "DEF")
        << tamano;
  }
  unsetenv("temp");
}

}  // namespace
