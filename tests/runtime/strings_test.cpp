// VB string functions on UTF-8 text, and VB Format patterns under the regional settings.
#include <gtest/gtest.h>

#include "tests/runtime/regional_fixture.h"

#include <clocale>
#include <cstdio>
#include <random>

#include "outside/runtime/Regional.h"
#include "outside/runtime/Strings.h"
#include "outside/runtime/Utf8.h"
#include "outside/runtime/Variant.h"
#include "outside/runtime/VbError.h"
#include "tests/support/Importes.h"
#include "tests/support/ParesMayusculas.h"

using namespace vb;

namespace {

class StringsTest : public RegionalDefaults {};

}  // namespace

TEST_F(StringsTest, PositionsCountCharactersNotBytes) {
  const std::string s = "añoÑú€x";
  EXPECT_EQ(Len(s), 7);
  EXPECT_EQ(Left(s, 2), "añ");
  EXPECT_EQ(Right(s, 3), "ú€x");
  EXPECT_EQ(Mid(s, 2, 3), "ñoÑ");
  EXPECT_EQ(Mid(s, 6), "€x");
  // Past the end never fails.
  EXPECT_EQ(Left(s, 100), s);
  EXPECT_EQ(Right(s, 100), s);
  EXPECT_EQ(Mid(s, 100), "");
  EXPECT_EQ(Mid(s, 7, 100), "x");
  EXPECT_EQ(Mid("", 1, 1), "");
  // Before the start fails as in VB.
  EXPECT_EQ(ErrorOf([] { (void)Mid("abc", 0); }), 5);
  EXPECT_EQ(ErrorOf([] { (void)Left("abc", -1); }), 5);
  // Malformed UTF-8 keeps its length: each bad byte counts as one character.
  EXPECT_EQ(Len(std::string("a\xFF" "b")), 3);
}

TEST_F(StringsTest, InStrAndReplaceCompareText) {
  struct Case { long start; const char* s; const char* find; bool text; long pos; };
  const Case cases[] = {
      {1, "Hola MUNDO", "mundo", true, 6},  {1, "Hola MUNDO", "mundo", false, 0},
      {1, "CAMIÓN camión", "camión", true, 1}, {2, "CAMIÓN camión", "camión", true, 8},
      {1, "abc", "", true, 1},               {3, "abc", "", true, 3},
      {4, "abc", "a", true, 0},              {1, "", "a", true, 0},
      {1, "ñandú", "DÚ", true, 4},
  };
  for (const Case& c : cases) EXPECT_EQ(InStr(c.start, c.s, c.find, c.text), c.pos) << c.s << " / " << c.find;
  EXPECT_EQ(ErrorOf([] { long zero = 0; (void)InStr(zero, "abc", "a"); }), 5);
  EXPECT_EQ(InStrRev("a.b.c", "."), 4);
  EXPECT_EQ(InStrRev("aXbx", "x", true), 4);
  EXPECT_EQ(InStrRev("abc", "z"), 0);

  EXPECT_EQ(Replace("Select * FROM t from", "from", "DE"), "Select * DE t DE");
  EXPECT_EQ(Replace("Select * FROM t from", "from", "DE", false), "Select * FROM t DE");
  EXPECT_EQ(Replace("aaa", "a", "aa"), "aaaaaa");  // no re-scan of the replacement
  EXPECT_EQ(Replace("abc", "", "x"), "abc");
  EXPECT_EQ(Replace("Año AÑO", "año", "year"), "year year");
  EXPECT_EQ(Replace("12,5", ",", "."), "12.5");
}

TEST_F(StringsTest, CaseFoldsSpanishLetters) {
  EXPECT_EQ(UCase("áéíóúüñ çàÿ abc"), "ÁÉÍÓÚÜÑ ÇÀŸ ABC");
  EXPECT_EQ(LCase("ÁÉÍÓÚÜÑ ABC"), "áéíóúüñ abc");
  EXPECT_EQ(UCase("÷ß€"), "÷ß€");  // no case: unchanged
  EXPECT_TRUE(EqualsText("Peña", "PEÑA"));
  EXPECT_FALSE(EqualsText("Pena", "PEÑA"));
  EXPECT_LT(CompareText("abc", "ABD"), 0);
  EXPECT_EQ(CompareText("ÁRBOL", "árbol"), 0);
}

// The case table the embedded engine shares: every Windows-1252 letter with a case pair.
TEST_F(StringsTest, EveryWindows1252LetterFoldsBothWays) {
  for (const auto& [capital, small] : soporte::ParesMayusculas()) {
    SCOPED_TRACE(capital + small);
    EXPECT_EQ(UCase("x" + small), "X" + capital);
    EXPECT_EQ(UCase(capital), capital);
    EXPECT_EQ(LCase("X" + capital), "x" + small);
    EXPECT_EQ(LCase(small), small);
    EXPECT_TRUE(EqualsText("a" + small, "A" + capital));
    EXPECT_EQ(InStr("ab" + capital, small), 3);
  }
}

// Malformed UTF-8 decodes one U+FFFD per bad byte and never swallows the good text after it.
TEST(Utf8, MalformedBytesAreOneReplacementEach) {
  const std::u32string r(1, utf8::kReplacement);
  const struct {
    std::string in;
    std::u32string out;
  } cases[] = {
      {"a\xC3", U"a" + r},                                  // cut short at the end
      {"\xC3" "a", r + U"a"},                               // no continuation byte
      {"\xC0\xAF", r + r},                                 // overlong
      {"\xED\xA0\x80", r + r + r},                        // surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},               // beyond U+10FFFF
      {"\xF8\x80", r + r},                                 // no such lead byte
      {"\xE2\x82" "\xE2\x82\xAC", r + r + U"\u20AC"},    // a cut one before a good one
      {"\xEF\xBF\xBD\xF0\x9F\x98\x80", r + U"\U0001F600"},  // a real U+FFFD, four bytes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8::Decode(c.in), c.out) << testing::PrintToString(c.in);
  }
}

TEST_F(StringsTest, TrimSplitAndBuilders) {
  EXPECT_EQ(Trim("  a b \t"), "a b \t");  // blanks only
  EXPECT_EQ(LTrim("  x "), "x ");
  EXPECT_EQ(RTrim("  x "), "  x");
  EXPECT_EQ(Split("a,,b", ","), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_TRUE(Split("", ",").empty());
  EXPECT_EQ(Split("a||b|", "||"), (std::vector<std::string>{"a", "b|"}));
  EXPECT_EQ(String(3, U'ñ'), "ñññ");
  EXPECT_EQ(Space(2), "  ");
  EXPECT_EQ(ErrorOf([] { (void)Space(-1); }), 5);
}

// The ASCII toolkit folds ASCII letters only and works on bytes: SQL keywords and names meet
// any text there, and positions index the bytes the callers cut.
TEST(AsciiText, FoldsAsciiOnlyAndCountsBytes) {
  EXPECT_EQ(ascii::Upper("select ñandú, x_1"), "SELECT ñANDú, X_1");
  EXPECT_EQ(ascii::Upper('q'), 'Q');
  EXPECT_EQ(ascii::Upper('\xF1'), '\xF1');
  const struct {
    std::string_view a, b;
    bool equal;
  } pairs[] = {
      {"Provider", "PROVIDER", true}, {"sqlite", "SQLite", true}, {"peña", "PEÑA", false},
      {"peña", "PEñA", true},         {"abc", "abcd", false},     {"", "", true},
      {"\xFF", "\xFF", true},         {"\xC3", "\xFF", false},
  };
  for (const auto& p : pairs) EXPECT_EQ(ascii::Equals(p.a, p.b), p.equal) << p.a << " / " << p.b;

  // "ñ" is two bytes: the match after it is at byte 3, not at character 2.
  EXPECT_EQ(ascii::Find("ñ where", "WHERE"), 3u);
  EXPECT_EQ(ascii::Find("top TOP", "top", 1), 4u);
  EXPECT_EQ(ascii::Find("abc", ""), std::string_view::npos);
  EXPECT_EQ(ascii::Find("ab", "abc"), std::string_view::npos);
  EXPECT_TRUE(ascii::Contains("x pwd=1", "PWD"));
  EXPECT_FALSE(ascii::Contains("AÑO", "año"));

  EXPECT_EQ(ascii::Replace("Len(a) + LEN(b)", "len(", "LENGTH("), "LENGTH(a) + LENGTH(b)");
  EXPECT_EQ(ascii::Replace("aaa", "A", "aa"), "aaaaaa");  // no re-scan of the replacement
  EXPECT_EQ(ascii::Replace("AÑO año", "año", "x"), "AÑO x");
  EXPECT_EQ(ascii::Replace("abc", "", "x"), "abc");

  EXPECT_EQ(ascii::TrimSpace("\t\r\n a b \r\n"), "a b");
  EXPECT_EQ(ascii::TrimSpace(" \f x \v"), "\f x \v");  // blanks, tabs and line ends only
  EXPECT_EQ(ascii::TrimSpace(" \t "), "");
}

// Lower and StartsWith fold ASCII letters only; TrimAllSpace also takes form feeds and
// vertical tabs, which TrimSpace keeps.
TEST(AsciiText, LowerPrefixAndAllSpace) {
  EXPECT_EQ(ascii::Lower("SQL Server ÑANDÚ @Z[0]"), "sql server ÑandÚ @z[0]");
  EXPECT_EQ(ascii::Lower('\xD1'), '\xD1');
  const struct {
    std::string_view s, prefix;
    bool starts;
  } prefixes[] = {
      {"ma_clientes", "MA_", true}, {"[MA_CAJAS]", "[ma_ca", true}, {"MA", "MA_", false},
      {"TA_X", "MA_", false},       {"ÑA_X", "ñA_", false},         {"x", "", true},
      {"", "", true},
  };
  for (const auto& p : prefixes)
    EXPECT_EQ(ascii::StartsWith(p.s, p.prefix), p.starts) << p.s << " / " << p.prefix;
  const struct {
    std::string_view in, out;
  } trims[] = {
      {" \f\v\t\r\nSELECT 1\n\v\f ", "SELECT 1"}, {"\v a \f", "a"}, {"\f\v", ""},
      {"a\fb", "a\fb"}, {"\xA0x\xA0", "\xA0x\xA0"},
  };
  for (const auto& t : trims) EXPECT_EQ(ascii::TrimAllSpace(t.in), t.out) << testing::PrintToString(t.in);
}

// Text that is no UTF-8 (a Windows-1252 byte read raw) keeps its bytes through ReplaceBytes;
// the VB Replace decodes and writes U+FFFD instead.
TEST(AsciiText, ReplaceBytesNeverDecodes) {
  const std::string raw = "D'\xC1vila \xFF";
  EXPECT_EQ(ReplaceBytes(raw, "'", "''"), "D''\xC1vila \xFF");
  EXPECT_EQ(Replace(raw, "'", "''", false), "D''\xEF\xBF\xBDvila \xEF\xBF\xBD");
  EXPECT_EQ(ReplaceBytes("Peña's", "'", "''"), "Peña''s");
  EXPECT_EQ(ReplaceBytes("aaa", "a", "aa"), "aaaaaa");
  EXPECT_EQ(ReplaceBytes("abc", "", "x"), "abc");
  EXPECT_EQ(ReplaceBytes("", "a", "x"), "");
}

TEST_F(StringsTest, ChrAndAscUseWindows1252) {
  EXPECT_EQ(Chr(0x80), "€");
  EXPECT_EQ(Chr(0xD1), "Ñ");
  EXPECT_EQ(Chr(255), "ÿ");
  EXPECT_EQ(Chr(0).size(), 1u);
  EXPECT_EQ(Asc("€uro"), 0x80);
  EXPECT_EQ(Asc("ñ"), 0xF1);
  EXPECT_EQ(Asc("😀"), '?');
  for (int c = 0; c < 256; ++c) EXPECT_EQ(Asc(Chr(c) + "x"), c) << c;
  EXPECT_EQ(ErrorOf([] { (void)Chr(256); }), 5);
  EXPECT_EQ(ErrorOf([] { (void)Asc(""); }), 5);
}

TEST_F(StringsTest, FormatNumberPatterns) {
  struct Case { double v; const char* pattern; const char* text; };
  const Case cases[] = {
      {1234.5, "#,##0.00", "1.234,50"},
      {1234567.891, "###,###,###,###0.00", "1.234.567,89"},
      {-1234.5, "#,##0.00", "-1.234,50"},
      {2.675, "0.00", "2,68"},               // decimal rounding, not binary
      {2.5, "0", "3"},                       // Format rounds halves away from zero
      {-2.5, "0", "-3"},
      {0.004, "0.00", "0,00"},
      {-0.004, "0.00", "0,00"},             // no "-0,00"
      {7, "00000", "00007"},
      {123456, "000", "123456"},
      {0, "###", ""},
      {42, "###", "42"},
      {12.34, "########0.00", "12,34"},
      {12.35, "########0.0", "12,4"},
      {5, "0.######", "5,"},
      {5.25, "0.######", "5,25"},
      {0.256, "0%", "26%"},
      {-5, "0;(0)", "(5)"},
      {0, "0;(0);cero", "cero"},
      {1234.5, "Standard", "1.234,50"},
      {99.999, "0.00", "100,00"},
      {0.5, "#", "1"},
      {0.05, "#.#", ",1"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatNumber(c.v, c.pattern), c.text) << c.v << " " << c.pattern;
  sys::Regional r;
  r.decimal = '.';
  r.thousands = ',';
  sys::Regional::set(r);
  EXPECT_EQ(FormatNumber(1234.5, "#,##0.00"), "1,234.50");
}

TEST_F(StringsTest, FormatDatePatterns) {
  const Date d = Date::fromParts(2026, 3, 7, 18, 5, 9);
  struct Case { const char* pattern; const char* text; };
  const Case cases[] = {
      {"dd/mm/yyyy", "07/03/2026"},
      {"dd/mm/yy hh:mm", "07/03/26 18:05"},   // "mm" after "hh" is minutes
      {"hh:mm", "18:05"},
      {"hh:nn:ss", "18:05:09"},
      {"dd/mm/yyyy hh:mm:ss", "07/03/2026 18:05:09"},
      {"yyyymmdd", "20260307"},
      {"d/m/yy", "7/3/26"},
      {"mm:ss", "05:09"},                     // "mm" before "ss" is minutes
      {"h:mm AM/PM", "6:05 PM"},
      {"dd \\de mmmm", "07 de marzo"},
      {"dddd", "sábado"},
      {"\"Fecha\" yyyy", "Fecha 2026"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDate(d, c.pattern), c.text) << c.pattern;
  // The date and time separators come from the regional settings.
  sys::Regional r;
  r.shortDate = "dd.MM.yyyy";
  r.timeFormat = "HH.mm.ss";
  sys::Regional::set(r);
  EXPECT_EQ(FormatDate(d, "dd/mm/yy hh:mm"), "07.03.26 18.05");
}

// "yyyy" is four digits for every year a date holds: 0026 written as 26 passes for 1926 or 2026.
TEST_F(StringsTest, FourDigitYearsForEveryYear) {
  struct Case { int y; const char* text; };
  const Case cases[] = {{1, "15/06/0001"}, {26, "15/06/0026"}, {999, "15/06/0999"},
                        {1000, "15/06/1000"}, {2026, "15/06/2026"}, {9999, "15/06/9999"}};
  for (const Case& c : cases) {
    EXPECT_EQ(FormatDate(Date::fromParts(c.y, 6, 15), "dd/mm/yyyy"), c.text);
    EXPECT_EQ(Variant(Date::fromParts(c.y, 6, 15)).toString(), c.text);
  }
  EXPECT_EQ(FormatDate(Date::fromParts(26, 6, 15), "dd/mm/yy"), "15/06/26");
  const unsigned semilla = soporte::Semilla(3206);
  SCOPED_TRACE("semilla=" + std::to_string(semilla) + " (VELOMAR_SEMILLA la cambia)");
  std::mt19937_64 g(semilla);
  for (int i = 0; i < 3000; ++i) {
    const int y = 1 + static_cast<int>(g() % 9999), m = 1 + static_cast<int>(g() % 12), d = 1 + static_cast<int>(g() % 28);
    const int hh = static_cast<int>(g() % 24), mi = static_cast<int>(g() % 60), ss = static_cast<int>(g() % 60);
    char esperado[64];
    std::snprintf(esperado, sizeof esperado, "%02d/%02d/%04d %02d:%02d:%02d", d, m, y, hh, mi, ss);
    ASSERT_EQ(FormatDate(Date::fromParts(y, m, d, hh, mi, ss), "dd/mm/yyyy hh:mm:ss"), esperado);
  }
}

// A currency value is formatted from its exact digits; a double's would differ above 2^53.
TEST_F(StringsTest, FormatNumberOfCurrencyIsExact) {
  EXPECT_EQ(FormatNumber(Currency::fromScaled(4643045483352691234), "############0.00"), "464304548335269,12");
  EXPECT_EQ(FormatNumber(Currency::fromScaled(INT64_MAX), "###,###,###,###0.0000"), "922.337.203.685.477,5807");
  EXPECT_EQ(FormatNumber(Currency::fromScaled(INT64_MIN), "0.0000"), "-922337203685477,5808");
  EXPECT_EQ(FormatNumber(Currency::fromScaled(-4), "0.00"), "0,00");  // no sign on a zero shown
  const unsigned semilla = soporte::Semilla(3204);
  SCOPED_TRACE("semilla=" + std::to_string(semilla) + " (VELOMAR_SEMILLA la cambia)");
  std::mt19937_64 g(semilla);
  const char* const patrones[] = {"############0.", "############0.00", "###,###,###,###0.000", "0.0000", "#,##0.000000", "0"};
  for (int i = 0; i < 5000; ++i) {
    const int64_t v = soporte::ImporteAleatorio(g);
    const std::string patron = patrones[i % 6];
    // Up to fifteen digits the double's own formatting is the reference: every everyday
    // amount keeps its text.
    if (v > -1000000000000000 && v < 1000000000000000) {
      ASSERT_EQ(FormatNumber(Currency::fromScaled(v), patron), FormatNumber(static_cast<double>(v) / 10000.0, patron))
          << v << " " << patron;
    }
    // At four decimals, every digit of the value at any magnitude.
    std::string exacto = soporte::TextoExacto(v, ',');
    if (exacto == "-0,0000") exacto = "0,0000";
    ASSERT_EQ(FormatNumber(Currency::fromScaled(v), "0.0000"), exacto);
  }
}

TEST_F(StringsTest, FormatOfVariants) {
  EXPECT_EQ(Format(Variant(Date::fromParts(2026, 3, 7))), "07/03/2026");
  EXPECT_EQ(Format(Variant("12,5"), "0.00"), "12,50");
  EXPECT_EQ(Format(Variant("abc"), "0.00"), "abc");
  EXPECT_EQ(Format(Variant::null(), "0.00"), "");
  EXPECT_EQ(Format(Variant(Currency::fromScaled(12345678)), "#,##0.00"), "1.234,57");
  EXPECT_EQ(Format(Variant(Date::fromParts(2026, 3, 7, 9, 1, 0)), "Short Date"), "07/03/2026");
}

TEST_F(StringsTest, TheCLibraryLocaleDoesNotLeakIn) {
  // Qt switches the C library to the user's locale; our texts must not follow it.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = old ? old : "C";
  if (!std::setlocale(LC_NUMERIC, "es_ES.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
    GTEST_SKIP() << "no locale with a decimal comma installed";
  sys::Regional r;
  r.decimal = '.';
  r.thousands = ',';
  sys::Regional::set(r);
  EXPECT_EQ(FormatNumber(2.675, "0.00"), "2.68");
  EXPECT_EQ(Variant(12.5).toString(), "12.5");
  EXPECT_DOUBLE_EQ(Val("12.5"), 12.5);
  EXPECT_DOUBLE_EQ(Variant("1,234.5").toDouble(), 1234.5);
  std::setlocale(LC_NUMERIC, saved.c_str());
}

// A text and what HideSecrets makes of it.
struct SecretCase {
  const char* in;
  const char* out;
};

TEST(SecretsTest, HideSecretsMasksEveryPasswordValue) {
  const SecretCase cases[] = {
      {"Server=s;UId=u;Pwd=abc;Database=d", "Server=s;UId=u;Pwd=****;Database=d"},
      {"PASSWORD = {a;b}}c};Data Source=x", "PASSWORD = ****;Data Source=x"},
      {"@Password=clave secreta; @Caja=1;", "@Password=****; @Caja=1;"},
      {"UserPassword=\"x;\"\"y\";z", "UserPassword=****;z"},
      {"Jet OLEDB:Database Password=p\r\nsiguiente", "Jet OLEDB:Database Password=****\r\nsiguiente"},
      {"la pwd vencida; sin igual", "la pwd vencida; sin igual"},
      {"Pwd=", "Pwd=****"},
  };
  for (const SecretCase& c : cases) EXPECT_EQ(vb::HideSecrets(c.in), c.out) << c.in;
}

// A database message can quote the password without any "pwd=" before it.
TEST(SecretsTest, RegisteredValuesAreHiddenWhereverTheyStand) {
  vb::RegisterSecret("clave");
  vb::RegisterSecret("clave-larga");
  vb::RegisterSecret("ab");  // too short to hide without garbling every text
  const SecretCase cases[] = {
      {"la clave-larga no vale", "la **** no vale"},
      {"clave,clave;Pwd=clave", "****,****;Pwd=****"},
      {"trigger: 'claveclave'", "trigger: '********'"},
      {"ab cd", "ab cd"},
  };
  for (const SecretCase& c : cases) EXPECT_EQ(vb::HideSecrets(c.in), c.out) << c.in;
  vb::ForgetSecrets();
  EXPECT_EQ(vb::HideSecrets("la clave-larga"), "la clave-larga");
}
