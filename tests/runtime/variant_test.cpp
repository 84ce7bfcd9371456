// VB value conversions under the family's regional settings.
#include <gtest/gtest.h>

#include "tests/runtime/regional_fixture.h"

#include <cmath>
#include <iomanip>
#include <limits>

#include "outside/runtime/Regional.h"
#include "outside/runtime/Variant.h"
#include "outside/runtime/VbError.h"
#include "tests/support/Importes.h"

using namespace vb;

namespace {

// Checks the runtime's value conversions under the regional settings in force for the fixture. The
// expected texts show those settings as a comma decimal, a point for thousands and day-first
// dates. Each test builds Variant, Currency, Decimal or Date values, converts them to text,
// numbers or dates, and compares the result with fixed or randomly drawn expectations. Failures
// are read through ErrorOf as VB error numbers. The random tests trace their seed and compare
// Currency against the rule in the support helpers. The Dictionary and Collection tests at the end
// run without the fixture.
class VariantTest : public RegionalDefaults {};

}  // namespace

TEST_F(VariantTest, TextOfValuesUsesRegionalDecimalAndNoGrouping) {
  struct Case { Variant v; const char* text; };
  // Each case is converted twice, once by toString and once appended after a prefix, so both text
  // paths must agree. Currency and Decimal drop trailing zeros, a negative zero of any type prints
  // as 0, and a Date whose day is serial 0 prints only its time.
  const Case cases[] = {
      {Variant(12.5), "12,5"},
      {Variant(1234567.25), "1234567,25"},
      {Variant(0.1 + 0.2), "0,3"},            // 15 significant digits, as VB
      {Variant(-0.0), "0"},
      {Variant(1e20), "1E+20"},
      {Variant(1.5e-7), "1,5E-07"},
      {Variant(int16_t(-7)), "-7"},
      {Variant(Currency::fromScaled(125000)), "12,5"},   // no trailing zeros
      {Variant(Currency::fromScaled(-5)), "-0,0005"},
      {Variant(Currency::fromScaled(std::numeric_limits<int64_t>::min())), "-922337203685477,5808"},
      {Variant(Decimal::fromText("1.50")), "1,5"},
      // Beyond 64 bits, more scale than digits, a negative zero.
      {Variant(Decimal::fromText("79228162514264337593543950335")), "79228162514264337593543950335"},
      {Variant(Decimal::fromText("-123456789012345678901234.50")), "-123456789012345678901234,5"},
      {Variant(Decimal::fromText("0.0000000000000000000000000001")), "0,0000000000000000000000000001"},
      {Variant(Decimal::fromText("-0.000")), "0"},
      {Variant(true), "True"},
      {Variant(Date::fromParts(2026, 12, 5)), "05/12/2026"},
      {Variant(Date::fromParts(2026, 12, 5, 8, 3, 9)), "05/12/2026 08:03:09"},
      {Variant(Date::fromParts(1899, 12, 30, 18, 30, 0)), "18:30:00"},
      {Variant(), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.v.toString(), c.text) << c.text;
    // Appended, the same text follows what was there.
    std::string line = "x\t";
    c.v.appendTo(line);
    EXPECT_EQ(line, std::string("x\t") + c.text) << c.text;
  }
  // Null has no text form, so toString and appendTo raise 94 while text() gives an empty string;
  // that is why failure messages elsewhere use text().
  EXPECT_EQ(ErrorOf([] { (void)Variant::null().toString(); }), 94);
  EXPECT_EQ(ErrorOf([] {
              std::string line;
              Variant::null().appendTo(line);
            }),
            94);
  EXPECT_EQ(Variant::null().text(), "");
}

TEST_F(VariantTest, OverriddenRegionalSettingsChangeTheText) {
  // With a point decimal and a comma for thousands, the same values print and read the other way
  // round, and the MM-dd-yyyy pattern drives both the output and the reading of 03-04-2026 as 4
  // March.
  sys::Regional r;
  r.decimal = '.';
  r.thousands = ',';
  r.shortDate = "MM-dd-yyyy";
  sys::Regional::set(r);
  EXPECT_EQ(Variant(12.5).toString(), "12.5");
  EXPECT_EQ(Variant(Date::fromParts(2026, 3, 4)).toString(), "03-04-2026");
  EXPECT_DOUBLE_EQ(Variant("1,234.5").toDouble(), 1234.5);
  EXPECT_EQ(Variant("03-04-2026").toDate(), Date::fromParts(2026, 3, 4));
}

TEST_F(VariantTest, NumbersReadFromTextUnderRegional) {
  struct Case { const char* text; double value; };
  // The cases show that points are taken as thousands only in groups of three, as in 1.234.567; a
  // leading comma, a sign, surrounding blanks, an exponent and &H hex are read as well.
  const Case ok[] = {
      {"12,5", 12.5}, {"  -3 ", -3}, {"1.234,5", 1234.5}, {"1.234.567", 1234567},
      {"+0,25", 0.25}, {",5", 0.5}, {"1E3", 1000}, {"&H1F", 31}, {"-1,5e-2", -0.015},
  };
  for (const Case& c : ok) EXPECT_DOUBLE_EQ(Variant(c.text).toDouble(), c.value) << c.text;
  // A "." that cannot be a thousands separator is not silently dropped ("12.5" is not 125).
  const char* bad[] = {"", "abc", "12.5", "1.23,4", "12,5,6", "1 2", "--1", "1e", "12abc"};
  for (const char* t : bad) {
    EXPECT_EQ(ErrorOf([&] { (void)Variant(t).toDouble(); }), 13) << t;
    EXPECT_FALSE(IsNumeric(t)) << t;
  }
  // A value beyond the double range raises 6 rather than 13; Null raises 94 and an object 13.
  EXPECT_EQ(ErrorOf([] { (void)Variant("1e400").toDouble(); }), 6);
  EXPECT_EQ(ErrorOf([] { (void)Variant::null().toDouble(); }), 94);
  EXPECT_EQ(ErrorOf([] { (void)Variant(NewDictionary()).toDouble(); }), 13);
}

TEST_F(VariantTest, CIntAndCLngRoundHalvesToEvenAndOverflow) {
  struct Case { Variant v; int value; };
  // Halves round to even: 0.5 gives 0, 2.5 gives 2, -3.5 gives -4, while 2.5000001 is above the
  // half and gives 3. Text goes through the regional reader first, Currency 25000 is 2.5, True is
  // -1 and Empty is 0.
  const Case cases[] = {
      {Variant(0.5), 0},   {Variant(1.5), 2},     {Variant(2.5), 2},   {Variant(-2.5), -2},
      {Variant(-3.5), -4}, {Variant(2.5000001), 3}, {Variant("2,5"), 2}, {Variant("3,5"), 4},
      {Variant(Currency::fromScaled(25000)), 2}, {Variant(Currency::fromScaled(35000)), 4},
      {Variant(Decimal::fromText("-6.5")), -6}, {Variant(true), -1}, {Variant(), 0},
      {Variant(32767.4), 32767}, {Variant(-32768.5), -32768},
  };
  for (const Case& c : cases) EXPECT_EQ(c.v.toInt(), c.value) << c.v.text();
  // The range is checked after rounding: 32767.5 rounds to the even 32768 and overflows, while
  // -32768.5 rounds to -32768 and fits.
  EXPECT_EQ(ErrorOf([] { (void)Variant(32767.5).toInt(); }), 6);
  EXPECT_EQ(ErrorOf([] { (void)Variant(-32768.51).toInt(); }), 6);
  EXPECT_EQ(ErrorOf([] { (void)Variant("40000").toInt(); }), 6);
  // NaN counts as an overflow, not as a type mismatch.
  EXPECT_EQ(ErrorOf([] { (void)Variant(std::nan("")).toInt(); }), 6);
  EXPECT_EQ(ErrorOf([] { (void)Variant("x").toInt(); }), 13);
  EXPECT_EQ(ErrorOf([] { (void)Variant::null().toInt(); }), 94);

  // Long follows the same rule at 32 bits: 2147483646.5 rounds to the even 2147483646, but
  // 2147483647.5 rounds to 2147483648 and overflows.
  EXPECT_EQ(Variant(2147483646.5).toLong(), 2147483646);
  EXPECT_EQ(Variant(-2147483648.0).toLong(), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(ErrorOf([] { (void)Variant(2147483647.5).toLong(); }), 6);
  EXPECT_EQ(ErrorOf([] { (void)Variant("99999999999").toLong(); }), 6);
}

TEST_F(VariantTest, CurrencyArithmeticIsExactAndChecked) {
  // Currency keeps the value times 10000 in scaled, so 0,1 + 0,2 gives exactly 3000, where doubles
  // would not.
  const Currency a = Variant("0,1").toCurrency();
  const Currency b = Variant("0,2").toCurrency();
  EXPECT_EQ((a + b).scaled, 3000);
  EXPECT_EQ((Currency::fromScaled(15000) * Currency::fromScaled(1)).scaled, 2);   // 0.00015 -> 0.0002
  EXPECT_EQ((Currency::fromScaled(5000) * Currency::fromScaled(1)).scaled, 0);    // 0.00005 -> 0.0000
  // Quotients round half-even at the fourth decimal: 1 / 3 gives 0.3333, and -2 / 3 gives -0.6667
  // because the dropped digits 666… exceed a half.
  EXPECT_EQ((Currency::fromScaled(10000) / Currency::fromScaled(30000)).scaled, 3333);
  EXPECT_EQ((Currency::fromScaled(-20000) / Currency::fromScaled(30000)).scaled, -6667);
  EXPECT_EQ(ErrorOf([] { (void)(Currency::fromScaled(1) / Currency::fromScaled(0)); }), 11);
  const Currency max = Currency::fromScaled(std::numeric_limits<int64_t>::max());
  // Sums, differences and products beyond int64 raise 6 instead of wrapping; max times 2.0 is one
  // such product.
  EXPECT_EQ(ErrorOf([&] { (void)(max + Currency::fromScaled(1)); }), 6);
  EXPECT_EQ(ErrorOf([&] { (void)(Currency::fromScaled(std::numeric_limits<int64_t>::min()) - Currency::fromScaled(1)); }), 6);
  EXPECT_EQ(ErrorOf([&] { (void)(max * Currency::fromScaled(20000)); }), 6);
  // Conversions: halves to even at the fourth decimal, range 922337203685477.5807.
  EXPECT_EQ(Currency::fromDouble(1.00005).scaled, 10000);
  EXPECT_EQ(Currency::fromDouble(1.00015).scaled, 10002);
  // The grouped text of the upper limit reads exactly, and one unit more raises 6.
  EXPECT_EQ(Variant("922.337.203.685.477,5807").toCurrency().scaled, std::numeric_limits<int64_t>::max());
  EXPECT_EQ(ErrorOf([] { (void)Variant("922337203685477,5808").toCurrency(); }), 6);
  // 1e16 is above the limit of about 9.22e14, and so is infinity.
  EXPECT_EQ(ErrorOf([] { (void)Currency::fromDouble(1e16); }), 6);
  EXPECT_EQ(ErrorOf([] { (void)Currency::fromDouble(INFINITY); }), 6);
}

// Above 10^10 a double's fifteen-digit text holds fewer than five decimals: its own value is
// rounded instead, so the fourth decimal survives at every magnitude of the range.
TEST_F(VariantTest, CurrencyFromDoubleKeepsTheFourthDecimalOverTheWholeRange) {
  struct Case { double d; int64_t scaled; };
  // Each expected value is the double rounded half-even at the fourth decimal. 1e10 + 0.03125 is
  // an exact tie and keeps the even 0.0312, while 0.09375 goes up to 0.0938.
  const Case cases[] = {
      {(21.0 / 100.0 + 1.0) * 106139958554.353, 1284293498507671},  // a derived price, VAT added
      {922337203685449.875, 9223372036854498750},                   // an exact double, 3 decimals
      {-922337203685449.875, -9223372036854498750},
      {9223372036854.5, 92233720368545000},
      {1e10 + 0.03125, 100000000000312},                            // an exact tie goes to even
      {1e10 + 0.09375, 100000000000938},
      {1.00015, 10002},                                             // a typed tie below 10^10 stays one
      {1.00005, 10000},
      {9999999999.99985, 99999999999998},                           // a tie, the last below 10^10
  };
  for (const Case& c : cases) EXPECT_EQ(Currency::fromDouble(c.d).scaled, c.scaled) << std::setprecision(17) << c.d;
  // 922337203685477.625 rounds above the limit ….5807, while -922337203685477.5 stays within the
  // negative limit ….5808.
  EXPECT_EQ(ErrorOf([] { (void)Currency::fromDouble(922337203685477.625); }), 6);
  EXPECT_EQ(Currency::fromDouble(-922337203685477.5).scaled, -9223372036854775000);
}

TEST_F(VariantTest, CurrencyFromDoubleMatchesTheRuleOnRandomDoubles) {
  const unsigned semilla = soporte::Semilla(3201);
  SCOPED_TRACE("semilla=" + std::to_string(semilla) + " (VELOMAR_SEMILLA la cambia)");
  std::mt19937_64 g(semilla);
  // The four kinds of input take turns by i % 4, so each kind gets 5000 draws.
  for (int i = 0; i < 20000; ++i) {
    double d = 0;
    switch (i % 4) {
      case 0:  // a typed amount, read into a double
        d = std::strtod(soporte::TextoExacto(soporte::ImporteAleatorio(g)).c_str(), nullptr);
        break;
      case 1: {  // a derived price: amount times a rate
        const double a = static_cast<double>(soporte::ImporteAleatorio(g)) / 10000.0;
        d = a * (1.0 + static_cast<double>(g() % 10000) / 10000.0);
        break;
      }
      case 2: {  // a typed amount with a fifth decimal 5: a tie in decimal
        const int64_t m = soporte::ImporteAleatorio(g) / 10;
        d = std::strtod((soporte::TextoExacto(m) + "5").c_str(), nullptr);
        break;
      }
      default:  // any double of the range's magnitudes
        // g() >> 11 keeps 53 bits, exactly a double's precision, and a shift of up to 59 binary
        // places spreads magnitudes from about 2^53 down to tiny fractions; the top of that span
        // is beyond Currency's range, so the overflow branch runs too.
        d = std::ldexp(static_cast<double>(g() >> 11), -static_cast<int>(g() % 60));
        if (g() & 1) d = -d;
    }
    // An empty result from the reference rule means the double is out of range and must raise 6.
    const std::optional<int64_t> esperado = soporte::MonedaDeDouble(d);
    SCOPED_TRACE(::testing::Message() << std::setprecision(17) << "d=" << d);
    if (!esperado) {
      EXPECT_EQ(ErrorOf([&] { (void)Currency::fromDouble(d); }), 6);
      continue;
    }
    // The error is caught so that an unexpected raise reports its number, and ASSERT stops the
    // loop at the first mismatch instead of repeating it for every draw.
    long error = 0;
    Currency c;
    try {
      c = Currency::fromDouble(d);
    } catch (const VbError& e) {
      error = e.number();
    }
    ASSERT_EQ(error, 0);
    ASSERT_EQ(c.scaled, *esperado);
  }
}

// A currency value becomes the double nearest to it, at every magnitude.
TEST_F(VariantTest, CurrencyToDoubleIsTheNearestDouble) {
  EXPECT_EQ(Currency::fromScaled(INT64_MAX).toDouble(), 922337203685477.5807);
  // 9007199254740993 is 2^53 + 1, which no double holds, so converting the integer first and then
  // dividing by 10000 would round twice; the expectation is the double nearest the exact decimal.
  EXPECT_EQ(Currency::fromScaled(-9007199254740993).toDouble(), -900719925474.0993);
  const unsigned semilla = soporte::Semilla(3207);
  SCOPED_TRACE("semilla=" + std::to_string(semilla) + " (VELOMAR_SEMILLA la cambia)");
  std::mt19937_64 g(semilla);
  for (int i = 0; i < 20000; ++i) {
    const int64_t v = soporte::ImporteAleatorio(g);
    // strtod of the exact decimal text is taken as the nearest double for every random amount.
    ASSERT_EQ(Currency::fromScaled(v).toDouble(), std::strtod(soporte::TextoExacto(v).c_str(), nullptr)) << v;
  }
}

TEST_F(VariantTest, DecimalRangeScaleAndOverflow) {
  struct Case { const char* in; const char* text; int scale; };
  // The mantissa is limited to 2^96 - 1 and the scale to 28. In the 7.92… case, 28 decimals would
  // give a mantissa of 79228162514264337593543950335.5, which rounds to …336, one past the limit,
  // so the scale drops to 27 and …3355 rounds to …34.
  const Case cases[] = {
      {"79228162514264337593543950335", "79228162514264337593543950335", 0},    // 2^96 - 1
      {"-79228162514264337593543950335", "-79228162514264337593543950335", 0},
      {"0.0000000000000000000000000001", "0.0000000000000000000000000001", 28},
      {"0.00000000000000000000000000005", "0", 0},                               // half to even at 28
      {"0.00000000000000000000000000015", "0.0000000000000000000000000002", 28},
      {"7.92281625142643375935439503355", "7.922816251426433759354395034", 27},  // too many digits
      {"12.500", "12.5", 1},
      {"1.5E+3", "1500", 0},
      {"-0.0", "0", 0},
  };
  for (const Case& c : cases) {
    const auto d = Decimal::parse(c.in);
    ASSERT_TRUE(d.has_value()) << c.in;
    EXPECT_EQ(d->toText(), c.text) << c.in;
    EXPECT_EQ(d->scale, c.scale) << c.in;
  }
  // toText takes the decimal character, with a point when none is given.
  EXPECT_EQ(Decimal::fromText("3.25").toText(','), "3,25");
  // parse gives no value wherever fromText raises: 6 for one past the maximum or for 1e29, and 13
  // for junk. parse accepts only invariant text, with no blanks, hex, grouping or comma decimal.
  EXPECT_FALSE(Decimal::parse("79228162514264337593543950336").has_value());
  EXPECT_FALSE(Decimal::parse("1,5").has_value());
  for (const char* bad : {"", " 1", "1 ", "&H10", "1.2.3", "-", ".", "1e", "1,000"})
    EXPECT_FALSE(Decimal::parse(bad).has_value()) << bad;
  EXPECT_EQ(ErrorOf([] { (void)Decimal::fromText("79228162514264337593543950336"); }), 6);
  EXPECT_EQ(ErrorOf([] { (void)Decimal::fromText("1e29"); }), 6);
  EXPECT_EQ(ErrorOf([] { (void)Decimal::fromText("x"); }), 13);
  // Equality compares values, not scales, so 1.50 equals 1.5 and -0.00 equals 0.
  EXPECT_TRUE(Decimal::fromText("1.50") == Decimal::fromText("1.5"));
  EXPECT_TRUE(Decimal::fromText("0") == Decimal::fromText("-0.00"));
  EXPECT_FALSE(Decimal::fromText("1") == Decimal::fromText("-1"));
  EXPECT_DOUBLE_EQ(Decimal::fromText("-2.75").toDouble(), -2.75);
  // The double becomes 0.3, not its exact binary value, whose digits run well past the
  // seventeenth.
  EXPECT_EQ(Variant(0.1 + 0.2).toDecimal().toText(), "0.3");
  EXPECT_EQ(Variant("1.234,5").toDecimal().toText(), "1234.5");
  EXPECT_EQ(Variant(Currency::fromScaled(-12345)).toDecimal().toText(), "-1.2345");
}

// The one exact text of an amount that SQL literals, drivers and the helper library share.
TEST_F(VariantTest, CurrencyTextIsExactAndShortest) {
  // The text uses a point by default, drops trailing zeros and must print INT64_MIN in full,
  // although its magnitude has no positive int64 counterpart.
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0"},           {10000, "1"},        {-10000, "-1"},     {5, "0.0005"},
      {-5, "-0.0005"},    {12500, "1.25"},     {1234567890123456, "123456789012.3456"},
      {INT64_MAX, "922337203685477.5807"},     {INT64_MIN, "-922337203685477.5808"},
  };
  for (const auto& [scaled, text] : cases) EXPECT_EQ(Currency::fromScaled(scaled).toText(), text) << scaled;
  EXPECT_EQ(Currency::fromScaled(-12500).toText(','), "-1,25");
}

TEST_F(VariantTest, DatesAreVbSerialsAndReadUnderRegional) {
  // Serial 0 is 30 December 1899, so 1 January 1900 is serial 2.
  EXPECT_EQ(Date::fromParts(1899, 12, 30).serial, 0.0);
  EXPECT_EQ(Date::fromParts(1900, 1, 1).serial, 2.0);
  EXPECT_EQ(Date::fromParts(2026, 12, 12).serial, 46368.0);
  // The whole part -1 is 29 December, and the 6:00 time adds 0.25 away from zero, giving -1.25
  // rather than -0.75.
  EXPECT_EQ(Date::fromParts(1899, 12, 29, 6, 0, 0).serial, -1.25);  // VB's negative serials
  EXPECT_EQ(Date::fromParts(2026, 13, 1), Date::fromParts(2027, 1, 1));  // month carries
  int y, m, d, hh, mi, ss;
  Date{-1.25}.toParts(y, m, d, hh, mi, ss);
  EXPECT_EQ((std::vector<int>{y, m, d, hh, mi}), (std::vector<int>{1899, 12, 29, 6, 0}));
  // 0.99999999 of a day is 86399.999 seconds, which rounds to 86400, so the parts roll over to the
  // next day.
  Date{46368.99999999}.toParts(y, m, d, hh, mi, ss);  // rounds to the next day's midnight
  EXPECT_EQ((std::vector<int>{y, m, d, hh, mi, ss}), (std::vector<int>{2026, 12, 13, 0, 0, 0}));
  EXPECT_EQ(Date::fromParts(2026, 12, 12, 18, 30, 0).toIso(), "2026-12-12T18:30:00");
  EXPECT_EQ(Date::fromParts(2026, 12, 12).toIso(), "2026-12-12");

  struct Case { const char* text; Date date; };
  // Day-first short dates are read; two-digit years map 26 to 2026 but 30 to 1930. ISO forms are
  // read too, with the fractional seconds .997 dropped rather than rounded. A time alone lands on
  // day 0, and PM adds twelve hours.
  const Case ok[] = {
      {"12/05/2026", Date::fromParts(2026, 5, 12)},
      {"1/2/2026", Date::fromParts(2026, 2, 1)},
      {"12/05/26", Date::fromParts(2026, 5, 12)},
      {"12/05/30", Date::fromParts(1930, 5, 12)},
      {"29/02/2024 23:59:59", Date::fromParts(2024, 2, 29, 23, 59, 59)},
      {" 12/05/2026 8:05 ", Date::fromParts(2026, 5, 12, 8, 5, 0)},
      {"2026-05-12T18:30:00", Date::fromParts(2026, 5, 12, 18, 30, 0)},
      {"2026-05-12 18:30:00.997", Date::fromParts(2026, 5, 12, 18, 30, 0)},
      {"12-05-2026", Date::fromParts(2026, 5, 12)},
      {"18:30", Date::fromParts(1899, 12, 30, 18, 30, 0)},
      {"12/05/2026 06:30 PM", Date::fromParts(2026, 5, 12, 18, 30, 0)},
  };
  for (const Case& c : ok) {
    EXPECT_TRUE(IsDate(c.text)) << c.text;
    EXPECT_EQ(Variant(c.text).toDate(), c.date) << c.text;
  }
  // Impossible dates, 24:00, a date without a year and a bare number are all rejected, although
  // the numeric Variant 46368.5 converts as a serial.
  const char* bad[] = {"", "29/02/2023", "31/04/2026", "12/13/2026", "12/05/2026 24:00", "12/05", "hoy", "45000"};
  for (const char* t : bad) {
    EXPECT_FALSE(IsDate(t)) << t;
    EXPECT_EQ(ErrorOf([&] { (void)Variant(t).toDate(); }), 13) << t;
  }
  EXPECT_EQ(Variant(46368.5).toDate(), Date{46368.5});
  // A serial of 1e9 days is beyond the date range and raises 6.
  EXPECT_EQ(ErrorOf([] { (void)Variant(1e9).toDate(); }), 6);
}

TEST_F(VariantTest, ValReadsTheLeadingNumberWithAPoint) {
  struct Case { const char* text; double value; };
  // Val reads with a point whatever the regional settings are, up to the first character that
  // cannot continue the number. Inner blanks are skipped (" 1 2 3" gives 123), the comma in "1,5"
  // ends the number, and &HFFFF is -1 as a 16-bit value. Text with no number gives 0 and raises
  // nothing.
  const Case cases[] = {
      {"", 0}, {"abc", 0}, {"  12.5abc", 12.5}, {"1,5", 1}, {"-3", -3}, {" 1 2 3", 123},
      {"1e3x", 1000}, {"2e", 2}, {".5", 0.5}, {"&HFF", 255}, {"&HFFFF", -1}, {"&O17", 15}, {"- 4", -4},
      {"12.5.3", 12.5},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(Val(c.text), c.value) << c.text;
}

TEST_F(VariantTest, BooleansAndTypes) {
  // toBool trims blanks and reads the regional and English words, and it reads numbers under the
  // regional settings, so "0,0" is False.
  EXPECT_TRUE(Variant("Verdadero").toBool());
  EXPECT_FALSE(Variant(" false ").toBool());
  EXPECT_TRUE(Variant("-1").toBool());
  EXPECT_FALSE(Variant("0,0").toBool());
  EXPECT_EQ(ErrorOf([] { (void)Variant("quizas").toBool(); }), 13);
  // C++ integers become Long when they fit in 32 bits and Double otherwise, as 5000000000 and
  // 4000000000u show.
  EXPECT_EQ(Variant(int64_t(5)).varType(), vbLong);
  EXPECT_EQ(Variant(int64_t(5000000000)).varType(), vbDouble);
  EXPECT_EQ(Variant(5LL).varType(), vbLong);
  EXPECT_EQ(Variant(size_t(7)).toLong(), 7);
  EXPECT_EQ(Variant(4000000000u).varType(), vbDouble);
  EXPECT_EQ(Variant(uint8_t(200)).toInt(), 200);
  EXPECT_EQ(Variant(Currency{}).varType(), vbCurrency);
  EXPECT_EQ(Variant(NewCollection()).varType(), vbObject);
  // Empty counts as numeric; Null and a Date do not.
  EXPECT_TRUE(Variant().isNumeric());
  EXPECT_TRUE(Variant("1.234,5").isNumeric());
  EXPECT_FALSE(Variant(Date{1}).isNumeric());
  EXPECT_FALSE(Variant::null().isNumeric());
  // A value of the wrong type raises 13, and an empty dictionary reference raises 91.
  EXPECT_EQ(ErrorOf([] { (void)Variant(1).toDictionary(); }), 13);
  EXPECT_EQ(ErrorOf([] { (void)Variant(DictionaryRef()).toDictionary(); }), 91);
}

TEST_F(VariantTest, RoundHalfEvenOnDecimalDigits) {
  EXPECT_DOUBLE_EQ(RoundHalfEven(2.5), 2);
  EXPECT_DOUBLE_EQ(RoundHalfEven(3.5), 4);
  EXPECT_DOUBLE_EQ(RoundHalfEven(-2.5), -2);
  EXPECT_DOUBLE_EQ(RoundHalfEven(0.125, 2), 0.12);
  EXPECT_DOUBLE_EQ(RoundHalfEven(0.135, 2), 0.14);
  EXPECT_DOUBLE_EQ(RoundHalfEven(1.005, 2), 1.0);
  EXPECT_DOUBLE_EQ(RoundHalfEven(1234.5678, 3), 1234.568);
  // A negative number of digits raises 5.
  EXPECT_EQ(ErrorOf([] { (void)RoundHalfEven(1, -1); }), 5);
}

TEST(DictionaryTest, OrderKeysAndErrors) {
  // Keys keep their insertion order, and a duplicate key raises 457.
  Dictionary d;
  d.Add("b", 1);
  d.Add("a", 2);
  d.Add("B", 3);  // keys are case-sensitive
  EXPECT_EQ(ErrorOf([&] { d.Add("a", 9); }), 457);
  EXPECT_EQ(d.Item("zz"), Variant());
  EXPECT_FALSE(d.Exists("zz"));  // Item does not add
  EXPECT_TRUE(d["c"].isEmpty());  // operator[] adds Empty
  EXPECT_EQ(d.Keys(), (std::vector<std::string>{"b", "a", "B", "c"}));
  d.Remove("a");
  EXPECT_EQ(d.Keys(), (std::vector<std::string>{"b", "B", "c"}));
  EXPECT_EQ(d["B"], Variant(3));  // index kept right after a removal
  // Removing a key that is absent raises 32811.
  EXPECT_EQ(ErrorOf([&] { d.Remove("a"); }), 32811);
  // Assigning through operator[] replaces the value in place, so "b" keeps the first position.
  d["b"] = "x";
  EXPECT_EQ(d.Items().front(), Variant("x"));
  EXPECT_EQ(d.Count(), 3);
  d.RemoveAll();
  EXPECT_EQ(d.Count(), 0);
  // After RemoveAll the same keys can be added again.
  d.Add("a", 1);
  EXPECT_EQ(d.Item("a"), Variant(1));
}

TEST(CollectionTest, OneBasedWithError9) {
  // Items are numbered from 1; 0 and any number past the count raise 9.
  Collection c;
  c.Add("x");
  c.Add("y");
  EXPECT_EQ(c.Item(1), Variant("x"));
  EXPECT_EQ(c.Item(2), Variant("y"));
  EXPECT_EQ(ErrorOf([&] { (void)c.Item(0); }), 9);
  EXPECT_EQ(ErrorOf([&] { (void)c.Item(3); }), 9);
  // Removing an item shifts the later ones down, so "y" becomes item 1 and item 2 no longer
  // exists.
  c.Remove(1);
  EXPECT_EQ(c.Item(1), Variant("y"));
  EXPECT_EQ(ErrorOf([&] { c.Remove(2); }), 9);
}
