// Statements the lookup dialogs build from typed text.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "db/LiteralesSql.h"
#include "lookup/ApoyoConsultas.h"
#include "outside/runtime/TextFile.h"
#include "outside/runtime/VbError.h"
#include "tests/support/Semilla.h"

namespace {

TEST(ApoyoConsultas, TypedTextIsQuotedInEveryStatement) {
  const vb::Date cuando = vb::Date::fromParts(2026, 3, 4, 5, 6, 7);
  EXPECT_EQ(lookup::SentenciaFaltante(cuando, "   O'X", "Tuerca 1/2'", "d'Ana"),
            "INSERT INTO V_MV_FALTANTES (FechaHora,IdArticulo,Descripcion,Usuario) "
            "values('2026-03-04T05:06:07','   O''X','Tuerca 1/2''','d''Ana')");
  // Inside a LIKE pattern the dialog's own wildcards stay; only apostrophes are doubled.
  EXPECT_EQ(db::QuoteInner("50% d'or_"), "50% d''or_");
}

}  // namespace

namespace {

std::string Semilla(unsigned& seed) {
  seed = soporte::Semilla();
  return soporte::TextoSemilla(seed);
}

// Two programs on one program folder, each saving its own table's widths again and again: the
// other tables' lines all stay, and neither meets an error (the file is never missing).
TEST(ArchivoDeAnchos, DosProgramasALaVezNoPierdenLasLineasDeOtrasTablas) {
  QTemporaryDir dir;
  const std::string ruta = dir.path().toStdString() + "/CONSULTASLEN.VQX";
  std::vector<std::string> otras;
  for (int i = 0; i < 50; ++i) otras.push_back(lookup::LineaAnchos("OTRA" + std::to_string(i), " 300| 450|"));
  sys::WriteAllLines(ruta, otras);
  std::vector<pid_t> hijos;
  for (const char* tabla : {"V_TA_UNO", "V_TA_DOS"}) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int fallas = 0;
      for (int i = 0; i < 300; ++i) {
        try {
          lookup::GuardarLineaAnchos(ruta, tabla, " " + std::to_string(15 * (i + 1)) + "|");
        } catch (...) {
          ++fallas;
        }
      }
      ::_exit(fallas == 0 ? 0 : 1);
    }
    hijos.push_back(pid);
  }
  for (pid_t pid : hijos) {
    int estado = 0;
    ASSERT_EQ(::waitpid(pid, &estado, 0), pid);
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << "a save failed";
  }
  const std::vector<std::string> lineas = sys::ReadAllLines(ruta);
  for (const auto& l : otras) EXPECT_NE(std::find(lineas.begin(), lineas.end(), l), lineas.end()) << l;
  // Nothing of the writers stays beside the file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path().toStdString()), {}), 1);
}

// A link planted under the file's name in the shared program folder is not the program's file:
// saving a table's widths never copies what the link points to (another user's private file)
// into the new file, which others may read, and leaves that file as it was.
TEST(ArchivoDeAnchos, UnEnlacePlantadoNoCopiaSuDestinoAlArchivoNuevo) {
  unsigned seed = 0;
  SCOPED_TRACE(Semilla(seed));
  std::mt19937 azar(seed);
  QTemporaryDir programa, privada;
  const std::string ruta = programa.path().toStdString() + "/CONSULTASLEN.VQX";
  const std::string secreto = privada.path().toStdString() + "/secreto.txt";
  for (int vuelta = 0; vuelta < 20; ++vuelta) {
    SCOPED_TRACE("vuelta " + std::to_string(vuelta));
    // Private lines, some shaped like width lines so that they would be kept as such.
    std::vector<std::string> privadas;
    for (int i = 0, n = 1 + static_cast<int>(azar() % 5); i < n; ++i)
      privadas.push_back(azar() % 2 ? lookup::LineaAnchos("CLAVE" + std::to_string(azar()), " 15|")
                                    : "clave-privada-" + std::to_string(azar()));
    std::filesystem::remove(secreto);
    sys::WriteAllLines(secreto, privadas);
    ::chmod(secreto.c_str(), 0600);
    std::filesystem::remove(ruta);
    std::filesystem::create_symlink(secreto, ruta);
    lookup::GuardarLineaAnchos(ruta, "V_TA_UNO", " 15|");
    EXPECT_FALSE(std::filesystem::is_symlink(ruta));
    EXPECT_EQ(sys::ReadAllLines(ruta), (std::vector<std::string>{lookup::LineaAnchos("V_TA_UNO", " 15|")}));
    EXPECT_EQ(sys::ReadAllLines(secreto), privadas);
  }
}

TEST(ArchivoDeAnchos, UnaCarpetaQueNoSePuedeEscribirLoDiceEnCastellano) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  QTemporaryDir dir;
  const std::string ruta = dir.path().toStdString() + "/CONSULTASLEN.VQX";
  sys::WriteAllLines(ruta, {lookup::LineaAnchos("OTRA", " 300|")});
  ::chmod(dir.path().toStdString().c_str(), 0500);
  try {
    lookup::GuardarLineaAnchos(ruta, "V_TA_UNO", " 15|");
    ADD_FAILURE() << "no error";
  } catch (const vb::VbError& e) {
    EXPECT_EQ(e.number(), 75);
    EXPECT_EQ(e.description(), vb::ErrorText(75));
  }
  ::chmod(dir.path().toStdString().c_str(), 0700);
  EXPECT_EQ(sys::ReadAllLines(ruta), (std::vector<std::string>{lookup::LineaAnchos("OTRA", " 300|")}));
}

// Whatever the file says, a column gets a width a screen can show, never a wrapped one.
TEST(ArchivoDeAnchos, LosAnchosQuedanDentroDeLoQueMuestraUnaPantalla) {
  EXPECT_EQ(lookup::AnchoEnPixeles(1500, 15), 100);
  EXPECT_EQ(lookup::AnchoEnPixeles(32212254720.0, 15), lookup::kAnchoMaximo);
  EXPECT_EQ(lookup::AnchoEnPixeles(-300, 15), 0);
  EXPECT_EQ(lookup::AnchoEnPixeles(922337203685477.0, 15), lookup::kAnchoMaximo);
  unsigned seed = 0;
  SCOPED_TRACE(Semilla(seed));
  std::mt19937_64 azar(seed);
  for (int i = 0; i < 10000; ++i) {
    const double twips = std::ldexp(static_cast<double>(azar() % 2000000) - 1000000.0, static_cast<int>(azar() % 40));
    const int px = lookup::AnchoEnPixeles(twips, 15);
    EXPECT_GE(px, 0) << twips;
    EXPECT_LE(px, lookup::kAnchoMaximo) << twips;
    if (twips >= 0 && twips / 15 <= lookup::kAnchoMaximo) {
      EXPECT_EQ(px, std::lround(twips / 15)) << twips;
    }
  }
}

}  // namespace
