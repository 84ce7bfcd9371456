// The zip library stand-in: entries in list order under the names as listed, letter case of
// the files ignored, adding to an existing archive, moving, skipping what cannot be read.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zip.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "outside/zip/Zip32.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own empty temporary folder and freshly set library options: fJunkDir on and
// fLevel '9'.
class Zip32 : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name make the folder unique, so parallel runs and different tests
    // never share files.
    carpeta_ = fs::temp_directory_path() / ("velomar_zip32_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left behind by an earlier run that had the same process id and test name.
    fs::remove_all(carpeta_);
    fs::create_directories(carpeta_);
    // Resets callbacks to empty before each test, since some tests install their own with ZpInit.
    zip32::ZpInit({});
    zip32::OpcionesZip op;
    op.fJunkDir = 1;
    op.fLevel = '9';
    zip32::ZpSetOptions(op);
  }
  void TearDown() override {
    // Some tests remove read permission from a file or write permission from the folder. Owner
    // permissions are restored first, otherwise remove_all could fail. One directory level is
    // enough because all files sit directly in the folder.
    fs::permissions(carpeta_, fs::perms::owner_all, fs::perm_options::add);
    for (auto& e : fs::directory_iterator(carpeta_))
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(carpeta_);
  }
  std::string Ruta(const std::string& nombre) const { return (carpeta_ / nombre).string(); }
  void Escribir(const std::string& nombre, const std::string& texto) {
    std::ofstream(Ruta(nombre), std::ios::binary) << texto;
  }
  // Returns only the entry names, in archive order. The test fails if listing reports any error
  // text.
  std::vector<std::string> Nombres(const std::string& zip) {
    std::string error;
    std::vector<std::string> r;
    for (const auto& e : zip32::ZpListarEntradas(zip, &error)) r.push_back(e.nombre);
    EXPECT_EQ(error, "");
    return r;
  }
  fs::path carpeta_;
};

// Files on disk are written in mixed case but requested in upper case, so the archive must find
// them ignoring case and still name each entry exactly as requested. B_ALIAS.DAT does not exist:
// it is skipped, reported through the imprimir callback, and the result is still ZE_OK.
TEST_F(Zip32, GuardaEnElOrdenDeLaListaConLosNombresComoSeListanYMueve) {
  Escribir("ControlMA.dat", "Trasmision\r\n15\r\n");
  Escribir("v_ta_unidad.DAT", std::string(5000, 'x'));
  Escribir("OTRO.DAT", "no va");
  zip32::OpcionesZip op = zip32::ZpGetOptions();
  op.fMove = 1;
  zip32::ZpSetOptions(op);
  std::vector<std::string> impresos;
  zip32::RetrollamadasZip f;
  f.imprimir = [&](const std::string& m) { impresos.push_back(m); return 0; };
  zip32::ZpInit(f);

  // The count passed first matches the three paths in the list.
  int rc = zip32::ZpArchive(3, Ruta("Archivos.zip"),
                            {Ruta("CONTROLMA.DAT"), Ruta("V_TA_UNIDAD.DAT"), Ruta("B_ALIAS.DAT")});
  EXPECT_EQ(rc, zip32::ZE_OK);
  EXPECT_EQ(Nombres(Ruta("Archivos.zip")), (std::vector<std::string>{"CONTROLMA.DAT", "V_TA_UNIDAD.DAT"}));
  auto entradas = zip32::ZpListarEntradas(Ruta("Archivos.zip"));
  ASSERT_EQ(entradas.size(), 2u);
  // Method 8 is deflate in the zip format. 5000 repeated 'x' bytes must shrink below 200 bytes,
  // which shows level '9' compression was applied.
  EXPECT_EQ(entradas[1].metodo, 8);
  EXPECT_EQ(entradas[1].tamano, 5000u);
  EXPECT_LT(entradas[1].tamanoComprimido, 200u);
  // fMove deletes the archived sources. OTRO.DAT was never listed, so it stays.
  EXPECT_FALSE(fs::exists(Ruta("ControlMA.dat")));
  EXPECT_FALSE(fs::exists(Ruta("v_ta_unidad.DAT")));
  EXPECT_TRUE(fs::exists(Ruta("OTRO.DAT")));
  bool avisoFaltante = false;
  for (const auto& m : impresos) avisoFaltante |= m.find("B_ALIAS.DAT") != std::string::npos;
  EXPECT_TRUE(avisoFaltante);
}

TEST_F(Zip32, AgregaAUnArchivoExistenteReemplazandoLaEntradaDelMismoNombre) {
  Escribir("OLD.DAT", "viejo");
  Escribir("V_TA_UNIDAD.dat", "uno");
  // The request is upper case while the file on disk is "V_TA_UNIDAD.dat".
  ASSERT_EQ(zip32::ZpArchive(2, Ruta("Archivos.zip"), {Ruta("OLD.DAT"), Ruta("V_TA_UNIDAD.DAT")}), zip32::ZE_OK);
  Escribir("V_TA_UNIDAD.dat", "dos, mas largo");
  // Archiving into an existing zip keeps OLD.DAT and replaces the same-named entry rather than
  // adding a duplicate. "dos, mas largo" is 14 bytes, which is what the size check expects.
  ASSERT_EQ(zip32::ZpArchive(1, Ruta("Archivos.zip"), {Ruta("V_TA_UNIDAD.DAT")}), zip32::ZE_OK);
  auto entradas = zip32::ZpListarEntradas(Ruta("Archivos.zip"));
  ASSERT_EQ(entradas.size(), 2u);
  EXPECT_EQ(entradas[0].nombre, "OLD.DAT");
  EXPECT_EQ(entradas[1].nombre, "V_TA_UNIDAD.DAT");
  EXPECT_EQ(entradas[1].tamano, 14u);
}

TEST_F(Zip32, SinNingunArchivoNoHayNadaQueHacerYNoSeCreaElZip) {
  // When none of the listed files exists, the result is ZE_NONE and no empty zip is left behind.
  EXPECT_EQ(zip32::ZpArchive(1, Ruta("Archivos.zip"), {Ruta("NADA.DAT")}), zip32::ZE_NONE);
  EXPECT_FALSE(fs::exists(Ruta("Archivos.zip")));
}

// The library's errors reach the operator in Spanish, with the system's cause when it has one.
TEST(Zip32Errores, LosErroresDeLaBibliotecaSeDicenEnCastellano) {
  struct Caso {
    int zip, sistema;
    std::string texto;
  };
  // Each case pairs a libzip code with an errno. A sys_err of 0 yields the bare message with no ":
  // cause" suffix.
  for (const Caso& c : {Caso{ZIP_ER_WRITE, ENOSPC, "error de escritura: disco lleno"},
                        Caso{ZIP_ER_WRITE, EDQUOT, "error de escritura: cuota de disco agotada"},
                        Caso{ZIP_ER_TMPOPEN, EACCES, "no se pudo crear el archivo temporal: permiso denegado"},
                        Caso{ZIP_ER_READ, EIO, "error de lectura: error de entrada/salida"},
                        Caso{ZIP_ER_NOZIP, 0, "no es un archivo zip"},
                        Caso{ZIP_ER_MEMORY, 0, "memoria insuficiente"}}) {
    // The struct is filled by hand instead of through a failing libzip call, and zip_error_fini
    // releases it afterwards.
    zip_error_t ze;
    zip_error_init(&ze);
    ze.zip_err = c.zip;
    ze.sys_err = c.sistema;
    // Streaming c.zip labels which case failed.
    EXPECT_EQ(zip32::TextoErrorZip(&ze), c.texto) << c.zip;
    zip_error_fini(&ze);
  }
}

TEST_F(Zip32, UnArchivoQueNoEsZipSeInformaEnCastellano) {
  Escribir("Archivos.zip", "esto no es un zip");
  std::string error;
  // A non-zip file gives an empty entry list, and the Spanish message comes back through the error
  // pointer.
  EXPECT_TRUE(zip32::ZpListarEntradas(Ruta("Archivos.zip"), &error).empty());
  EXPECT_EQ(error, "no es un archivo zip");
}

TEST_F(Zip32, UnArchivoIlegibleSeSaltaSinDetenerALosDemas) {
  // As root, permission bits would not stop the read, so the test would not hold.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
  Escribir("A.DAT", "a");
  Escribir("B.DAT", "b");
  fs::permissions(Ruta("A.DAT"), fs::perms::none);
  int rc = zip32::ZpArchive(2, Ruta("Archivos.zip"), {Ruta("A.DAT"), Ruta("B.DAT")});
  // The unreadable A.DAT makes the overall result ZE_OPEN, yet B.DAT is still archived.
  EXPECT_EQ(rc, zip32::ZE_OPEN);
  EXPECT_EQ(Nombres(Ruta("Archivos.zip")), (std::vector<std::string>{"B.DAT"}));
}

TEST_F(Zip32, UnaCarpetaSinPermisoDeEscrituraDaError) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  Escribir("A.DAT", "a");
  // With read and execute only, the zip cannot be created in the folder, and A.DAT must remain
  // where it was.
  fs::permissions(carpeta_, fs::perms::owner_read | fs::perms::owner_exec);
  int rc = zip32::ZpArchive(1, Ruta("Archivos.zip"), {Ruta("A.DAT")});
  EXPECT_NE(rc, zip32::ZE_OK);
  EXPECT_TRUE(fs::exists(Ruta("A.DAT")));
}

TEST_F(Zip32, ElServicioPuedeCancelarYNadaSeMueve) {
  Escribir("A.DAT", std::string(100000, 'a'));
  zip32::OpcionesZip op = zip32::ZpGetOptions();
  op.fMove = 1;
  zip32::ZpSetOptions(op);
  zip32::RetrollamadasZip f;
  int llamadas = 0;
  // The servicio callback returning 1 requests cancellation. The result must be ZE_ABORT, the
  // callback must have run at least once, and despite fMove the source stays and no zip remains.
  f.servicio = [&](double) { ++llamadas; return 1; };
  zip32::ZpInit(f);
  EXPECT_EQ(zip32::ZpArchive(1, Ruta("Archivos.zip"), {Ruta("A.DAT")}), zip32::ZE_ABORT);
  EXPECT_GT(llamadas, 0);
  EXPECT_TRUE(fs::exists(Ruta("A.DAT")));
  EXPECT_FALSE(fs::exists(Ruta("Archivos.zip")));
}

TEST_F(Zip32, NivelCeroGuardaSinComprimir) {
  Escribir("A.DAT", std::string(1000, 'a'));
  zip32::OpcionesZip op = zip32::ZpGetOptions();
  // Level '0' must produce method 0, meaning the entry is stored without compression.
  op.fLevel = '0';
  zip32::ZpSetOptions(op);
  ASSERT_EQ(zip32::ZpArchive(1, Ruta("Archivos.zip"), {Ruta("A.DAT")}), zip32::ZE_OK);
  auto e = zip32::ZpListarEntradas(Ruta("Archivos.zip"));
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].metodo, 0);
}

}  // namespace
