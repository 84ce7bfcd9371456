// Text and number functions of FuncionesGenerales, under the family's Spanish settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>

#include "outside/helpers/FuncionesGenerales.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/Regional.h"
#include "outside/runtime/VbError.h"
#include "tests/support/RegionalIngles.h"
#include "tests/support/Semilla.h"

using helpers::FuncionesGenerales;

namespace {

class HelpersFunciones : public ::testing::Test {
 protected:
  // Each test starts under the default Spanish settings, since some tests switch to English ones
  // process-wide.
  void SetUp() override { sys::Regional::set(sys::Regional{}); }
  FuncionesGenerales f;
};

// Runs fn and returns the VB error number it throws, or 0 when it throws none; other exception
// types are not caught.
long ErrorDe(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const vb::VbError& e) {
    return e.number();
  }
  return 0;
}

TEST_F(HelpersFunciones, ValorMonedaReadsTypedAndServerNumbers) {
  // scaled is the amount times 10000, so "12,50" is 125000.
  struct Row { const char* text; int64_t scaled; };
  // Text that is no number reads as 0 rather than raising. Halves round to even at the fourth
  // decimal: "0,00015" is 1.5 units and gives 2, "0,00025" is 2.5 and also gives 2, and "0,000251"
  // gives 3.
  const Row rows[] = {
      {"", 0},
      {"abc", 0},
      {"12abc", 0},
      {"1,2,3", 0},
      {"1,234.5", 0},          // a group separator after the decimal comma is no number
      {"  12,50", 125000},
      {"12,50 ", 125000},
      {"1.234,56", 12345600},
      {"1.234.567", 12345670000},
      {"-3", -30000},
      {" - 7 ", -70000},
      {"+4", 40000},
      {"12.5", 125000},        // the server's decimal point
      {",5", 5000},
      {"0,00005", 0},          // halves to even at 4 decimals
      {"0,00015", 2},
      {"0,00025", 2},
      {"0,000251", 3},
      {"-0,00015", -2},
      {"1,5E3", 15000000},
      {"15e-1", 15000},
      {"922337203685477,5807", INT64_MAX},
      {"-922337203685477,5808", INT64_MIN},
  };
  for (const Row& r : rows) EXPECT_EQ(f.ValorMoneda(r.text).scaled, r.scaled) << "'" << r.text << "'";
}

TEST_F(HelpersFunciones, ValorMonedaOverflowIsError6) {
  // One unit past INT64_MAX raises error 6, as do a large exponent and a long negative number.
  EXPECT_EQ(ErrorDe([&] { f.ValorMoneda("922337203685477,5808"); }), 6);
  EXPECT_EQ(ErrorDe([&] { f.ValorMoneda("1E20"); }), 6);
  EXPECT_EQ(ErrorDe([&] { f.ValorMoneda("-99999999999999999999999999999999999999999999"); }), 6);
}

TEST_F(HelpersFunciones, ValorEnteroRoundsHalvesToEvenAndChecksRange) {
  struct Row { const char* text; int value; };
  // Halves go to the even integer: 2.5 gives 2 and 3.5 gives 4.
  const Row rows[] = {{"2,5", 2}, {"3,5", 4}, {"-2,5", -2}, {"  7", 7}, {"x", 0},
                      {"32767", 32767}, {"-32768", -32768}};
  for (const Row& r : rows) EXPECT_EQ(f.ValorEntero(r.text), r.value) << r.text;
  // 32767.5 rounds to 32768, which is outside -32768..32767, so it is error 6 and not a silent
  // clamp.
  EXPECT_EQ(ErrorDe([&] { f.ValorEntero("32767,5"); }), 6);
  EXPECT_EQ(ErrorDe([&] { f.ValorEntero("-32769"); }), 6);
}

TEST_F(HelpersFunciones, ValorNumerico) {
  EXPECT_DOUBLE_EQ(f.ValorNumerico("1.234,5"), 1234.5);
  EXPECT_DOUBLE_EQ(f.ValorNumerico("12.5"), 12.5);
  EXPECT_DOUBLE_EQ(f.ValorNumerico("nada"), 0.0);
  // An underflow reads as 0 without error, while "1E400" overflows to error 6.
  EXPECT_DOUBLE_EQ(f.ValorNumerico("1E-400"), 0.0);
  EXPECT_EQ(ErrorDe([&] { f.ValorNumerico("1E400"); }), 6);
}

TEST_F(HelpersFunciones, TextoDeCampoRendersEveryKindUnderRegional) {
  struct Row { vb::Variant value; const char* text; };
  // Empty and Null give "". Doubles print in their shortest form with ',' as the decimal separator
  // and no grouping, so 0.1+0.2 shows "0,3". Currency scaled -5 is -0.0005, and a dictionary
  // prints as "".
  const Row rows[] = {
      {vb::Variant(), ""},
      {vb::Variant::null(), ""},
      {vb::Variant("  A1 "), "  A1 "},   // codes keep their blanks
      {vb::Variant(12.5), "12,5"},
      {vb::Variant(3.0), "3"},
      {vb::Variant(1234567.0), "1234567"},  // no thousands separators
      {vb::Variant(0.1 + 0.2), "0,3"},
      {vb::Variant(1e20), "1E+20"},
      {vb::Variant(int16_t{-7}), "-7"},
      {vb::Variant(int32_t{100000}), "100000"},
      {vb::Variant(vb::Currency::fromScaled(125000)), "12,5"},
      {vb::Variant(vb::Currency::fromScaled(12345600)), "1234,56"},
      {vb::Variant(vb::Currency::fromScaled(-5)), "-0,0005"},
      {vb::Variant(vb::Currency::fromScaled(40000)), "4"},
      {vb::Variant(vb::Decimal::fromText("-12.50")), "-12,5"},
      {vb::Variant(true), "True"},
      {vb::Variant(false), "False"},
      {vb::Variant(vb::Date::fromParts(2026, 12, 12)), "12/12/2026"},
      {vb::Variant(vb::Date::fromParts(2026, 1, 2, 18, 30, 5)), "02/01/2026 18:30:05"},
      {vb::Variant(vb::NewDictionary()), ""},
  };
  for (const Row& r : rows) EXPECT_EQ(f.TextoDeCampo(r.value), r.text) << r.text;
}

TEST_F(HelpersFunciones, TextoDeCampoFollowsAnOverriddenRegional) {
  // The settings are overridden field by field; TextoDeCampo then follows the new decimal point
  // and the yyyy-MM-dd date order.
  sys::Regional en;
  en.decimal = '.';
  en.thousands = ',';
  en.shortDate = "yyyy-MM-dd";
  sys::Regional::set(en);
  EXPECT_EQ(f.TextoDeCampo(vb::Variant(12.5)), "12.5");
  EXPECT_EQ(f.TextoDeCampo(vb::Variant(vb::Date::fromParts(2026, 12, 12))), "2026-12-12");
  // With '.' as the decimal separator and ',' as the group separator, "1,234.5" is 1234.5, that is
  // 12345000 scaled.
  EXPECT_EQ(f.ValorMoneda("1,234.5").scaled, 12345000);
}

// The forms' checked reader: what ValorMoneda reads when the text leaves no doubt, nothing
// (nullopt) otherwise; blank is 0.
TEST_F(HelpersFunciones, LeerMonedaRefusesTextsItCannotReadWithoutDoubt) {
  struct Row {
    const char* text;
    std::optional<int64_t> es;  // scaled amount under Spanish settings; nullopt: refused
    std::optional<int64_t> en;  // under English ones
  };
  // An empty optional stands for a refused text in the rows below.
  const std::optional<int64_t> no;
  const Row rows[] = {
      {"", 0, 0},
      {"  ", 0, 0},
      {"121", 1210000, 1210000},
      {" -7 ", -70000, -70000},
      {"1.234,56", 12345600, no},
      {"1,234.56", no, 12345600},
      {"1.234.567", 12345670000, no},
      {"1,234,567", no, 12345670000},
      {"12,5", 125000, no},      // English: a comma stands only in groups of three
      {"12.5", 125000, 125000},  // the server's point under Spanish settings
      {"1,1", 11000, no},
      {"5857756,0", 58577560000, no},
      {"5857756.0", 58577560000, 58577560000},
      {"0,125", 1250, no},
      {"0.125", 1250, 1250},
      {"1234.567", 12345670, 12345670},
      {"1.234", no, 12340},      // a thousands point or a decimal one: refused
      {"1,234", 12340, no},
      {"1.2.3", no, no},
      {"1,2,3", no, no},
      {"12.34,5", no, no},
      {"1.2345,6", no, no},
      {"1e3", 10000000, 10000000},
      {"7-", no, no},
      {"abc", no, no},
      {"7 €", no, no},
      {"€7", no, no},
      {"(7)", no, no},
      {"1 234,5", no, no},
      {"-", no, no},
  };
  for (const bool ingles : {false, true}) {
    sys::Regional::set(ingles ? soporte::RegionalIngles() : sys::Regional{});
    for (const Row& r : rows) {
      // Each row picks its expectation for the current settings.
      const std::optional<int64_t> esperado = ingles ? r.en : r.es;
      const std::optional<vb::Currency> v = f.LeerMoneda(r.text);
      EXPECT_EQ(v.has_value(), esperado.has_value()) << "'" << r.text << "' ingles " << ingles;
      if (v && esperado) {
        EXPECT_EQ(v->scaled, *esperado) << "'" << r.text << "' ingles " << ingles;
        // Whenever the checked reader accepts a text, it reads the same amount as ValorMoneda.
        EXPECT_EQ(v->scaled, f.ValorMoneda(r.text).scaled) << "'" << r.text << "' ingles " << ingles;
      }
    }
  }
  sys::Regional::set(sys::Regional{});
  // Overflow still raises error 6 instead of returning nullopt.
  EXPECT_EQ(ErrorDe([&] { f.LeerMoneda("922337203685477,5808"); }), 6);
}

// Any text the checked reader accepts reads the same to a person under the regional settings:
// group separators only in groups of three before the decimal separator, the amount then
// that of its digits and decimal separator; the one exception is a lone point under Spanish
// settings, the server's decimal point. VELOMAR_SEMILLA replays a failure.
TEST_F(HelpersFunciones, LeerMonedaAceptaSoloLoQueSeLeeSinDuda) {
  // The seed is shown in every failure message through SCOPED_TRACE, so a failing run can be
  // repeated.
  const unsigned semilla = soporte::Semilla();
  SCOPED_TRACE(soporte::TextoSemilla(semilla));
  std::mt19937 rng(semilla);
  // '.', ',' and the blank each appear twice, so separators and blanks come up often. sizeof minus
  // 1 leaves out the terminating NUL.
  static const char kLetras[] = "0123456789.,.,-  ";
  for (const bool ingles : {false, true}) {
    sys::Regional::set(ingles ? soporte::RegionalIngles() : sys::Regional{});
    const char dec = ingles ? '.' : ',', mil = ingles ? ',' : '.';
    for (int i = 0; i < 20000; ++i) {
      std::string t;
      // Each text has 1 to 10 characters.
      for (int n = 1 + static_cast<int>(rng() % 10); n > 0; --n) t += kLetras[rng() % (sizeof kLetras - 1)];
      const std::optional<vb::Currency> v = f.LeerMoneda(t);
      if (!v) continue;
      SCOPED_TRACE("'" + t + "' ingles " + std::to_string(ingles));
      // The mantissa as a person reads it: sign aside, digits and the decimal separator.
      const size_t b = t.find_first_not_of(" -+");
      if (b == std::string::npos) continue;  // blank: 0
      std::string m = t.substr(b);
      // Trailing blanks are cut off the mantissa.
      m = m.substr(0, m.find_last_not_of(' ') + 1);
      const size_t pDec = m.find(dec);
      const std::string entero = m.substr(0, pDec);
      // Under Spanish settings, one point and no comma is the server's decimal point. It is not a
      // group separator, so that text is skipped.
      const bool punto = !ingles && std::count(m.begin(), m.end(), '.') == 1 && pDec == std::string::npos;
      if (punto) continue;  // the server's decimal point
      bool grupos = true;
      size_t inicio = 0;
      // The integer part is split at each group separator. The first group must have 1 to 3 digits
      // and each later one exactly 3, so "1.234.567" passes and "12.34" fails.
      for (bool primero = true;; primero = false) {
        const size_t fin = entero.find(mil, inicio);
        const size_t largo = (fin == std::string::npos ? entero.size() : fin) - inicio;
        if (primero ? (largo < 1 || largo > 3) : largo != 3) grupos = false;
        if (fin == std::string::npos) break;
        inicio = fin + 1;
      }
      // The grouping rule only applies when a group separator is present.
      if (entero.find(mil) != std::string::npos) {
        EXPECT_TRUE(grupos);
      }
      // With every group separator removed, ValorMoneda must read the same amount, so an accepted
      // text means only its digits and decimal separator.
      std::string limpio;
      for (char c : t)
        if (c != mil) limpio += c;
      EXPECT_EQ(v->scaled, f.ValorMoneda(limpio).scaled) << "'" << limpio << "'";
    }
  }
  sys::Regional::set(sys::Regional{});
}

TEST_F(HelpersFunciones, AlinearDerecha) {
  struct Row { const char* text; std::optional<int> width; const char* result; };
  const Row rows[] = {
      {"7", 4, "   7"},
      {"   1", 4, "   1"},
      {" 15 ", 4, "  15"},
      {"ABCDE", 4, "ABCDE"},          // never cut
      {"", 4, "    "},
      {"ñá", 4, "  ñá"},              // counts characters, not bytes
      {"\xEF\xBB\xBF" "AB", 4, " \xEF\xBB\xBF" "AB"},  // a leading U+FEFF is a character too
      {"123", 25, "                      123"},
      {"  x  ", std::nullopt, "x"},
  };
  for (const Row& r : rows) EXPECT_EQ(f.AlinearDerecha(r.text, r.width), r.result) << r.text;
}

TEST_F(HelpersFunciones, QuitarCaracteres) {
  using namespace std::string_literals;
  // Every occurrence of each given character is removed, wherever it stands.
  EXPECT_EQ(f.QuitarCaracteres("a|b||c", "|"), "abc");
  EXPECT_EQ(f.QuitarCaracteres(" x = 1=", "="), " x  1");
  EXPECT_EQ(f.QuitarCaracteres("[NUMERO ASIENTO]", "[", "]"), "NUMERO ASIENTO");
  EXPECT_EQ(f.QuitarCaracteres("O'Brien \"x\", y", "'", "\"", ","), "OBrien x y");
  // The NUL is passed as a string_view of length 1, because a "\0" literal read as a C string
  // would be empty.
  EXPECT_EQ(f.QuitarCaracteres("TABLA\0\0ÿÿ"s, std::string_view("\0", 1), "ÿ"), "TABLA");
  EXPECT_EQ(f.QuitarCaracteres("Aa", "a"), "A");  // exact, case-sensitive
  EXPECT_EQ(f.QuitarCaracteres("áé", "é"), "á");  // whole characters, not bytes
}

TEST_F(HelpersFunciones, FormatearCampoExportKeepsTheLineStructure) {
  struct Row { std::string in; std::string out; };
  const Row rows[] = {
      {"  12", "  12"},
      {std::string("a\0b\0", 4), "a b "},
      {"a\tb", "a b"},
      {"l1\r\nl2", "l1  l2"},
      {"x\ny\r", "x y "},
      {"ñ ; , \"q\" 'a'", "ñ ; , \"q\" 'a'"},
      {"", ""},
  };
  for (const Row& r : rows) EXPECT_EQ(f.FormatearCampoExport(r.in), r.out);
}

TEST_F(HelpersFunciones, CodificarRoundTripsIntoSafePrintableText) {
  // Includes short texts of one to three bytes, and further on every byte value from 1 to 255.
  std::vector<std::string> textos = {"secreto", "pa ss,wo;rd|x", "ñandú€", "\r\n\t", "v1:", "a", "ab", "abc"};
  std::string todos;
  for (int c = 1; c < 256; ++c) todos += static_cast<char>(c);
  textos.push_back(todos);
  for (const auto& t : textos) {
    const std::string e = f.Codificar(t);
    EXPECT_NE(e, t);
    // Every encoded byte is printable ASCII other than the blank, and none is ',', ';' or '|'.
    for (char c : e) {
      EXPECT_TRUE(c > ' ' && c < 127) << "byte " << int(static_cast<unsigned char>(c)) << " in " << e;
      EXPECT_EQ(std::string(",;|").find(c), std::string::npos) << e;
    }
    EXPECT_EQ(f.Decodificar(e), t);
  }
  EXPECT_EQ(f.Codificar(""), "");
  EXPECT_EQ(f.Decodificar(""), "");
  // Plain values typed by an administrator, and damaged ones, come back as they are.
  EXPECT_EQ(f.Decodificar("clave"), "clave");
  EXPECT_EQ(f.Decodificar("v1:!!"), "v1:!!");
  EXPECT_EQ(f.Decodificar("v1:A"), "v1:A");
}

TEST_F(HelpersFunciones, AgregarBarra) {
  // The variable names the folder that "C:\ENVIAR" is mapped to in the last row.
  setenv("VELOMAR_ENVIAR", "/srv/enviar", 1);
  struct Row { const char* in; std::string out; };
  // Backslashes become slashes and a trailing slash is added if missing; empty text stays empty.
  const Row rows[] = {
      {"/a", "/a/"},
      {"/a/", "/a/"},
      {"C:\\X\\", "C:/X/"},
      {"datos\\sub", "datos/sub/"},
      {"/", "/"},
      {"", ""},
      {"C:\\ENVIAR", "/srv/enviar/"},
  };
  for (const Row& r : rows) EXPECT_EQ(f.AgregarBarra(r.in), r.out) << r.in;
  unsetenv("VELOMAR_ENVIAR");
}

TEST_F(HelpersFunciones, ContarPartesAndLimitarLargo) {
  // Parts are separated by blanks, tabs and line breaks: "LEN(x) + 1" has 3, and empty text has 0.
  EXPECT_EQ(f.ContarPartes(""), 0);
  EXPECT_EQ(f.ContarPartes("  len  "), 1);
  EXPECT_EQ(f.ContarPartes("LEN(x) + 1"), 3);
  EXPECT_EQ(f.ContarPartes("a\tb\r\nc"), 3);

  std::string largo;
  // 300 two-byte characters. Because LimitarLargo counts characters, 250 of them make 500 bytes.
  for (int i = 0; i < 300; ++i) largo += "ñ";
  const std::string corto = f.LimitarLargo(largo, 250);
  EXPECT_EQ(corto.size(), 500u);  // 250 two-byte characters, none split
  EXPECT_EQ(f.LimitarLargo("abc", 250), "abc");
}

TEST_F(HelpersFunciones, Reemplazos) {
  // ReemplazarTexto is case-sensitive, and an empty search text leaves the text unchanged.
  EXPECT_EQ(f.ReemplazarTexto("a*b*", "*", "%"), "a%b%");
  EXPECT_EQ(f.ReemplazarTexto("Aa|b", "a", "x"), "Ax|b");
  EXPECT_EQ(f.ReemplazarTexto("abc", "", "x"), "abc");
  // ReemplazarEnSQL matches the name regardless of case.
  EXPECT_EQ(f.ReemplazarEnSQL("select * from v_ma_articulos a, V_MA_Articulos b", "V_MA_ARTICULOS", "VT_MA_ARTICULOS"),
            "select * from VT_MA_ARTICULOS a, VT_MA_ARTICULOS b");
}

TEST_F(HelpersFunciones, DividirRuta) {
  struct Row { const char* path; const char* carpeta; const char* nombre; const char* ext; const char* archivo; };
  const Row rows[] = {
      {"C:\\fotos\\art.01.JPG", "C:/fotos/", "art.01", "JPG", "art.01.JPG"},
      {"/x/y", "/x/", "y", "", "y"},
      {"foto.bmp", "", "foto", "bmp", "foto.bmp"},
      {"/home/.bashrc", "/home/", ".bashrc", "", ".bashrc"},
  };
  for (const Row& r : rows) {
    std::string c, n, e, a;
    f.DividirRuta(r.path, c, n, e, a);
    EXPECT_EQ(c, r.carpeta) << r.path;
    EXPECT_EQ(n, r.nombre) << r.path;
    EXPECT_EQ(e, r.ext) << r.path;
    EXPECT_EQ(a, r.archivo) << r.path;
  }
}

}  // namespace
