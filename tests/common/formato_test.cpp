/*
 * Tests formatting and file helpers: TextoABooleano with both defaults, ExisteArchivo and
 * PuedeAbrirArchivo, CopiarArchivo across a range of sizes and failure cases, FmtMoneda's decimals
 * and rounding against an exact reference, AdaptarSQLOracle's rewrites, DibujarProgreso's label
 * properties and the date and time patterns. Several tests replace global state, the regional
 * settings through sys::Regional::set and the session through NuevaSesion, and reset it at the end
 * so that later tests see defaults.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QLabel>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <random>

#include "BaseDePrueba.h"
#include "common/Formato.h"
#include "common/Sesion.h"
#include "outside/runtime/Regional.h"
#include "outside/runtime/Strings.h"
#include "tests/support/Importes.h"
#include "tests/support/RegionalIngles.h"
#include "tests/support/SupresionesLsan.h"

namespace {

namespace fs = std::filesystem;

TEST(TextoABooleano, AmbosDefectos) {
  // Each text is tried with both defaults: recognised yes and no words ignore the default, while
  // an empty or unknown text such as "x" returns it.
  struct {
    const char* texto;
    bool conTrue;
    bool conFalse;
  } casos[] = {
      {"", true, false},     {"si", true, true},   {"S", true, true},      {"Verdadero", true, true},
      {"TRUE", true, true},  {"1", true, true},    {"x", true, false},     {"n", false, false},
      {"No", false, false},  {"Falso", false, false}, {"FALSE", false, false}, {"0", false, false},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(TextoABooleano(c.texto, true), c.conTrue) << c.texto;
    EXPECT_EQ(TextoABooleano(c.texto, false), c.conFalse) << c.texto;
  }
}

// Each test gets its own temporary folder, removed with dir_, and Escribir writes in binary mode
// so the bytes are exact.
class Archivos : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  std::string Ruta(const std::string& n) const { return dir_.path().toStdString() + "/" + n; }
  void Escribir(const std::string& n, const std::string& contenido) {
    std::ofstream f(Ruta(n), std::ios::binary);
    f << contenido;
  }
  QTemporaryDir dir_;
};

TEST_F(Archivos, ExisteArchivo) {
  Escribir("a.txt", "x");
  EXPECT_TRUE(ExisteArchivo(Ruta("a.txt")));
  // A path wrapped in double quotes is still found.
  EXPECT_TRUE(ExisteArchivo("\"" + Ruta("a.txt") + "\""));
  EXPECT_TRUE(ExisteArchivo(Ruta("A.TXT")));  // found regardless of case, as on Windows
  EXPECT_FALSE(ExisteArchivo(dir_.path().toStdString()));
  EXPECT_FALSE(ExisteArchivo(Ruta("falta.txt")));
  EXPECT_FALSE(ExisteArchivo(""));
  // A folder cannot be opened as a file.
  EXPECT_FALSE(PuedeAbrirArchivo(dir_.path().toStdString()));
  EXPECT_TRUE(PuedeAbrirArchivo(Ruta("a.txt")));
}

TEST_F(Archivos, CopiarArchivoCopiaTodosLosTamanios) {
  // Covers empty, one byte, sizes around 32768 and larger files, each copied over a longer old
  // destination so that no old bytes may survive.
  for (size_t tam : {size_t(0), size_t(1), size_t(32767), size_t(32768), size_t(32769), size_t(40000), size_t(100000)}) {
    std::string datos(tam, '\0');
    // The pattern depends on both size and position, so a shifted or truncated copy is caught.
    for (size_t i = 0; i < tam; ++i) datos[i] = static_cast<char>((i * 7 + tam) % 251);
    Escribir("origen.bin", datos);
    Escribir("destino.bin", "contenido viejo que debe desaparecer por completo .................");
    ASSERT_TRUE(CopiarArchivo(Ruta("origen.bin"), Ruta("destino.bin"))) << tam;
    EXPECT_EQ(prueba::LeerArchivo(Ruta("destino.bin")), datos) << tam;
  }
}

TEST_F(Archivos, CopiarArchivoNoDestruyeNada) {
  Escribir("origen.bin", "datos del origen");
  Escribir("destino.bin", "destino viejo");
  // Missing source: false, destination untouched.
  EXPECT_FALSE(CopiarArchivo(Ruta("falta.bin"), Ruta("destino.bin")));
  EXPECT_EQ(prueba::LeerArchivo(Ruta("destino.bin")), "destino viejo");
  // Same file, by the same path or another name for it: refused, source intact.
  EXPECT_FALSE(CopiarArchivo(Ruta("origen.bin"), Ruta("origen.bin")));
  // A link to the source names the same file under another name.
  fs::create_symlink(Ruta("origen.bin"), Ruta("enlace.bin"));
  EXPECT_FALSE(CopiarArchivo(Ruta("origen.bin"), Ruta("enlace.bin")));
  EXPECT_EQ(prueba::LeerArchivo(Ruta("origen.bin")), "datos del origen");
  // A destination that cannot be written: false, nothing left behind.
  EXPECT_FALSE(CopiarArchivo(Ruta("origen.bin"), Ruta("no/existe/destino.bin")));
  // No temporary file left beside the destination.
  int n = 0;
  // Any entry whose name begins with ".~" counts as a leftover.
  for (const auto& e : fs::directory_iterator(dir_.path().toStdString())) n += e.path().filename().string().rfind(".~", 0) == 0;
  EXPECT_EQ(n, 0);
}

TEST(FmtMoneda, Tabla) {
  // Default regional settings: comma decimal, dot thousands; the setting asks for 3 decimals.
  sys::Regional::set(sys::Regional{});
  NuevaSesion();
  gCfg().gCantidadDecimales = "3";
  // Text that is not a number comes back unchanged.
  EXPECT_EQ(FmtMoneda("abc", vb::Variant(int16_t(-3)), true).text(), "abc");
  // -2 means no decimals, and false omits grouping, so 1234,56 becomes 1235.
  EXPECT_EQ(FmtMoneda("1234,56", vb::Variant(int16_t(-2)), false).text(), "1235");
  EXPECT_EQ(FmtMoneda("1234,56", vb::Variant(int16_t(2)), true).text(), "1.234,56");
  EXPECT_EQ(FmtMoneda("1234,5", vb::Variant(int16_t(0)), false).text(), "1234,50");  // locale digits: 2
  // -1 uses CantidadDecimales, here 3.
  EXPECT_EQ(FmtMoneda("1234,5", vb::Variant(int16_t(-1)), false).text(), "1234,500");
  EXPECT_EQ(FmtMoneda("2,5", vb::Variant(int16_t(-2)), false).text(), "2");  // halves to even
  CerrarSesion();
}

// A price is shown with at most the four decimals an amount holds, whatever the setting says:
// a setting of a hundred million decimals costs no memory to speak of.
TEST(FmtMoneda, LosDecimalesNoPasanDeLosDeUnImporte) {
  sys::Regional::set(sys::Regional{});
  NuevaSesion();
  struct rusage antes {};
  ::getrusage(RUSAGE_SELF, &antes);
  // Huge, overflowing, exponent and padded settings all cap at four decimals.
  for (const char* ajuste : {"100000000", "2147483647", "1e300", "5", " 4 "}) {
    gCfg().gCantidadDecimales = ajuste;
    EXPECT_EQ(FmtMoneda("1234,5", vb::Variant(int16_t(-1)), false).text(), "1234,5000") << ajuste;
  }
  // An explicit 30000 decimals is capped at four as well.
  EXPECT_EQ(FmtMoneda("1234,5", vb::Variant(int16_t(30000)), true).text(), "1.234,5000");
  struct rusage despues {};
  ::getrusage(RUSAGE_SELF, &despues);
  // ru_maxrss is in kilobytes on Linux, so the peak may grow by under 32 MB.
  EXPECT_LT(despues.ru_maxrss - antes.ru_maxrss, 32 * 1024) << "peak grew by " << despues.ru_maxrss - antes.ru_maxrss << " kB";
  CerrarSesion();
}

// The rounding is made on the currency value itself: exact at every magnitude, and the same
// text as always for amounts of up to fifteen digits, in both regional settings.
TEST(FmtMoneda, ExactoEnTodoElRango) {
  NuevaSesion();
  gCfg().gCantidadDecimales = "2";
  sys::Regional::set(sys::Regional{});
  // Nineteen significant digits cut to two decimals exactly, more than a double holds.
  EXPECT_EQ(FmtMoneda("464304548335269,1234", vb::Variant(int16_t(-1)), false).text(), "464304548335269,12");
  EXPECT_EQ(FmtMoneda("922337203685477,5807", vb::Variant(int16_t(4)), true).text(), "922.337.203.685.477,5807");
  // Exactly half at no decimals goes to the even neighbour, ...476.
  EXPECT_EQ(FmtMoneda("-922337203685476,5", vb::Variant(int16_t(-2)), false).text(), "-922337203685476");
  EXPECT_EQ(FmtMoneda("92233720368,12345", vb::Variant(int16_t(-1)), false).text(), "92233720368,12");
  // The seed is fixed unless the environment overrides it, and it is printed with every failure so
  // the run can be repeated.
  const unsigned semilla = soporte::Semilla(3205);
  SCOPED_TRACE("semilla=" + std::to_string(semilla) + " (VELOMAR_SEMILLA la cambia)");
  std::mt19937_64 g(semilla);
  for (const bool ingles : {false, true}) {
    sys::Regional::set(ingles ? soporte::RegionalIngles() : sys::Regional{});
    const char dec = ingles ? '.' : ',';
    for (int i = 0; i < 4000; ++i) {
      const int64_t v = soporte::ImporteAleatorio(g);
      const int d = static_cast<int>(g() % 8) - 2;  // -2 none, -1 the setting, 0 the locale (2), 1 .. 5
      const std::string texto = soporte::TextoCorto(v, dec);
      SCOPED_TRACE(texto + " d=" + std::to_string(d));
      std::string r;
      try {
        r = FmtMoneda(texto, vb::Variant(int16_t(d)), false).text();
      } catch (const vb::VbError& e) {
        r = "error " + std::to_string(e.number());
      }
      // The reference: the exact text rounded half to even at the decimals shown.
      // -1: CantidadDecimales; never more than the four decimals an amount holds
      const int n = std::min(d == -2 ? 0 : (d == 0 || d == -1) ? 2 : d, 4);
      // The rounded value as an integer count of 10^-n units, for example 1234,5678 at n=2 gives
      // 123457.
      const auto q = soporte::RedondeoPar(soporte::TextoExacto(v), n);
      __int128 escalado = *q;
      const bool neg = escalado < 0;
      unsigned __int128 m = neg ? static_cast<unsigned __int128>(-escalado) : static_cast<unsigned __int128>(escalado);
      std::string dig;
      for (; m; m /= 10) dig.insert(dig.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
      while (dig.size() < static_cast<size_t>(n) + 1) dig.insert(dig.begin(), '0');
      std::string esperado = (neg ? "-" : "") + dig.substr(0, dig.size() - static_cast<size_t>(n));
      if (n > 0) esperado += dec + dig.substr(dig.size() - static_cast<size_t>(n));
      __int128 a4 = *q;
      // Scaling back to four decimals shows whether the rounded value still fits the 64-bit
      // currency range; if it does not, FmtMoneda must raise error 6.
      for (int k = n; k < 4; ++k) a4 *= 10;
      if (a4 > INT64_MAX || a4 < INT64_MIN) esperado = "error 6";  // rounded past the currency's end
      ASSERT_EQ(r, esperado);
      // Up to fifteen digits, the text the double gave.
      if (v > -1000000000000000 && v < 1000000000000000 && d != 0) {
        std::string patron = "############0." + std::string(static_cast<size_t>(n), '0');
        std::string antes = vb::FormatNumber(vb::RoundHalfEven(static_cast<double>(v) / 10000.0, n), patron);
        // With no decimals the pattern can leave a trailing separator, which is dropped.
        if (n == 0 && !antes.empty() && (antes.back() == '.' || antes.back() == ',')) antes.pop_back();
        ASSERT_EQ(r, antes);
      }
    }
  }
  sys::Regional::set(sys::Regional{});
  CerrarSesion();
}

TEST(AdaptarSQLOracle, SoloEnOracle) {
  NuevaSesion();
  const std::string top = "Select TOP 1 * from Control_Acceso  with(nolock) ";
  // Without the flag, the text passes unchanged.
  EXPECT_EQ(AdaptarSQLOracle(top, false), top);
  EXPECT_EQ(AdaptarSQLOracle("len", false), "len");
  EXPECT_EQ(AdaptarSQLOracle("len", true), "LENGTH");
  EXPECT_EQ(AdaptarSQLOracle("upper", true), "upper");
  // TOP 1 is taken out and WHERE ROWNUM <= 1 appended, with the surrounding blanks kept.
  EXPECT_EQ(AdaptarSQLOracle(top, true), "Select  *  from Control_Acceso  with(nolock)  WHERE ROWNUM <=  1 ");
  EXPECT_EQ(AdaptarSQLOracle("select a from b", true), "select a from b");
  // Decided by the main connection's string.
  ConexionDB().gConnString = "Provider=OraOLEDB.Oracle.1;Data Source=XE;";
  EXPECT_EQ(AdaptarSQLOracle("LEN"), "LENGTH");
  ConexionDB().gConnString = "PROVIDER=SQLOLEDB;Server=S;";
  EXPECT_EQ(AdaptarSQLOracle("LEN"), "LEN");
  CerrarSesion();
}

TEST(DibujarProgreso, TextoYBarra) {
  prueba::App();
  QLabel caja;
  caja.resize(200, 20);
  // The text and bar width are kept as label properties: at 0 no number precedes "%" and the width
  // is 0.
  DibujarProgreso(&caja, vb::Variant(int16_t(0)), 0xFF0000, "Exportando");
  EXPECT_EQ(caja.property("velomarProgresoTexto").toString().toStdString(), "Exportando %");
  EXPECT_EQ(caja.property("velomarProgresoAncho").toInt(), 0);
  DibujarProgreso(&caja, vb::Variant(int16_t(100)), 0xFF0000, "Exportando");
  EXPECT_EQ(caja.property("velomarProgresoTexto").toString().toStdString(), "Exportando 100%");
  // 100 fills the 200-pixel label, and a double 50.0 fills half, 100 pixels.
  EXPECT_EQ(caja.property("velomarProgresoAncho").toInt(), 200);
  DibujarProgreso(&caja, vb::Variant(50.0), 0xFF0000, "A");
  EXPECT_EQ(caja.property("velomarProgresoAncho").toInt(), 100);
}

TEST(FormatoFechaHora, PatronesDeLaFamilia) {
  EXPECT_EQ(FormatoFechaHora(), "dd/mm/yy hh:mm");
  EXPECT_EQ(FormatoFecha(), "dd/mm/yy");
  EXPECT_EQ(FormatoHora(), "hh:mm");
  // "mm" after "hh" is minutes: 14 characters, "/" and ":" where they belong.
  std::string ahora = AhoraFechaHora();
  ASSERT_EQ(ahora.size(), 14u);
  EXPECT_EQ(ahora[2], '/');
  EXPECT_EQ(ahora[5], '/');
  EXPECT_EQ(ahora[8], ' ');
  EXPECT_EQ(ahora[11], ':');
  // The audit and error rows take the regional separators, as VB's Format did.
  const vb::Date cuando = vb::Date::fromParts(2026, 3, 7, 9, 5, 59);
  struct Caso {
    const char* fecha;
    const char* hora;
    const char* texto;
  } casos[] = {{"dd/MM/yyyy", "HH:mm:ss", "07/03/26 09:05"}, {"dd-MM-yyyy", "HH.mm.ss", "07-03-26 09.05"}};
  for (const Caso& c : casos) {
    sys::Regional r;
    r.shortDate = c.fecha;
    r.timeFormat = c.hora;
    sys::Regional::set(r);
    EXPECT_EQ(FechaHoraAuditoria(cuando), c.texto);
  }
  // Default regional settings are restored for later tests.
  sys::Regional::set(sys::Regional{});
}

}  // namespace
