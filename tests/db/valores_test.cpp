// Every value that goes into a statement goes in whole: numbers of every magnitude as exact
// literals, on their own and through the table lookups into the embedded engine and back.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "db/DB_Dll.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Paths.h"
#include "tests/db/DbTestUtil.h"

namespace {

// A number literal as the engines read it: sign, digits, an optional point with digits, an
// optional exponent; nothing else.
bool IsNumberLiteral(const std::string& t) {
  size_t i = 0;
  auto digits = [&] {
    size_t b = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    return i > b;
  };
  if (i < t.size() && t[i] == '-') ++i;
  if (!digits()) return false;
  if (i < t.size() && t[i] == '.' && (++i, !digits())) return false;
  if (i < t.size() && t[i] == 'e') {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == t.size();
}

double ReadBack(const std::string& t) {
  double v = std::numeric_limits<double>::quiet_NaN();
  std::from_chars(t.data(), t.data() + t.size(), v);
  return v;
}

TEST(SqlNumber, EdgeMagnitudesAreExactLiterals) {
  DB_Dll db;
  const struct {
    double in;
    const char* out;
  } cases[] = {
      {1e48, "1e+48"},
      {1e60, "1e+60"},
      {-1e300, "-1e+300"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {1.5e-16, "1.5e-16"},
      {1e-300, "1e-300"},
      {1.23456789012345e-10, "1.23456789012345e-10"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      // Ordinary magnitudes keep the plain form.
      {100000, "100000"},
      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},
      {1e-7, "0.0000001"},
      {0.1 + 0.2, "0.30000000000000004"},
      {-0.0, "0"},
      {12.5, "12.5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(db::SqlNumber(c.in), c.out) << c.in;
    EXPECT_EQ(db.SQLValue(vb::Variant(c.in), "").text(), c.out) << c.in;
  }
}

TEST(SqlNumber, InfinityAndNanAreOverflowNotAValue) {
  DB_Dll db;
  for (double v : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(v);
    try {
      const std::string t = db.SQLValue(vb::Variant(v), "").text();
      ADD_FAILURE() << "written as " << t;
    } catch (const vb::VbError& e) {
      EXPECT_EQ(e.number(), 6);
    }
  }
}

// Any finite double, whatever its bits: one short number literal that reads back as the very
// same double (a negative zero as 0).
TEST(SqlNumber, EveryFiniteDoubleReadsBackExactly) {
  const unsigned seed = dbtest::Seed();
  SCOPED_TRACE(dbtest::SeedTrace(seed));
  std::mt19937_64 g(seed);
  DB_Dll db;
  for (int i = 0; i < 20000; ++i) {
    double v = std::bit_cast<double>(g());
    if (!std::isfinite(v)) continue;
    if (i % 3 == 0) v = std::ldexp(static_cast<double>(g() >> 11), static_cast<int>(g() % 200) - 100);
    const std::string t = db.SQLValue(vb::Variant(v), "").text();
    ASSERT_TRUE(IsNumberLiteral(t)) << v << " -> " << t;
    ASSERT_LE(t.size(), 26u) << t;
    ASSERT_EQ(ReadBack(t), v == 0 ? 0.0 : v) << t;
  }
}

// ---------------------------------------------------------------------------------------------
// Through the table lookups into the embedded engine

const char* kSchema = R"(
CREATE TABLE NUMEROS (ID INTEGER PRIMARY KEY, NUM FLOAT);
INSERT INTO NUMEROS VALUES (1, 12);
)";

class ValoresSqlite : public ::testing::Test {
 protected:
  void SetUp() override {
    sys::SetProgramFolder(dir.path());
    dbtest::CreateDb(dir.file("velomar.db"), kSchema);
    dlg = std::make_shared<ui::ScriptedDialogs>();
    over = std::make_unique<ui::DialogsOverride>(dlg);
    main = std::make_shared<DB_Dll>();
    SetConexionDB(main);
    dbHooks() = DbHooks{};
    main->gServidor = "sqlite";
    main->gDBName = dir.file("velomar.db");
    main->gUsuario = "PEDRO";
    main->OpenServerADODB(false, ado::adUseClient, "", false, true);
    ASSERT_TRUE(main->gOpenFlag);
    dbHooks().beforeOpen = [this](DB_Dll&, const std::string& sql) { opened.push_back(sql); };
  }
  void TearDown() override {
    dbHooks() = DbHooks{};
    SetConexionDB(nullptr);
    main.reset();
    over.reset();
    sys::SetProgramFolder("");
  }
  void Exec(const std::string& sql) {
    long n = 0;
    main->EjecutaConsultaSQL(sql, n);
    ASSERT_EQ(main->gCnn.errors().Count(), 0) << sql << ": " << main->gCnn.errors().Item(0).Description;
  }

  dbtest::TempDir dir;
  std::shared_ptr<ui::ScriptedDialogs> dlg;
  std::unique_ptr<ui::DialogsOverride> over;
  std::shared_ptr<DB_Dll> main;
  std::vector<std::string> opened;
};

// A typed 1e60 is looked up as 1e60: the number's literal, never bytes of the program's memory.
TEST_F(ValoresSqlite, HugeAndTinyTypedNumbersAreLookedUpAsThemselves) {
  const struct {
    const char* typed;
    const char* literal;
  } cases[] = {{"1e60", "1e+60"}, {"1E48", "1e+48"}, {"-1e300", "-1e+300"}, {"1.5e-16", "1.5e-16"},
               {"1e-300", "1e-300"}, {" 12 ", "12"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    for (int tipo : {3, 4, 5}) {
      opened.clear();
      EXPECT_EQ(main->DatosTabla("NUMEROS", c.typed, "ID", "NUM", tipo, "", true, false).text(),
                std::string(c.literal) == "12" ? "1" : "");
      main->ExisteEnTabla("NUMEROS", c.typed, "NUM", nullptr, tipo, "", true);
      main->ExisteEnTablaST("NUMEROS", c.typed, "NUM", nullptr, tipo, "", true);
      ASSERT_EQ(opened.size(), 3u);
      EXPECT_EQ(opened[0], std::string("SELECT TOP 1 * FROM NUMEROS with(nolock)  WHERE NUM = ") + c.literal);
      EXPECT_EQ(opened[1], std::string("SELECT TOP 1 * FROM NUMEROS with(nolock)  WHERE NUM = ") + c.literal);
      EXPECT_EQ(opened[2], std::string("SELECT * FROM NUMEROS with(nolock)   WHERE NUM = ") + c.literal);
    }
  }
  EXPECT_TRUE(dlg->shown.empty());
}

// Numbers written with SQLValue are stored as themselves, and the lookups find each one by the
// text an operator would type. The embedded engine's own reader of number literals (SQLite
// 3.40) is not correctly rounded (0.082059 among them): the double itself is stored all the same.
TEST_F(ValoresSqlite, NumbersGoInWholeAndAreFoundByTheirText) {
  const unsigned seed = dbtest::Seed();
  SCOPED_TRACE(dbtest::SeedTrace(seed));
  std::mt19937_64 g(seed);
  std::vector<double> values = {1e48, 1e60, -1e300, 1.5e-16, 1e-300, 1.23456789012345e-10, 5e-324,
                                std::numeric_limits<double>::max(), 0.082059, 1.0 / 3, 0.1 + 0.2};
  while (values.size() < 150) {
    // Of up to fifteen digits, or any double (its shortest text has up to seventeen).
    double v = 0;
    if (g() % 3 == 0) {
      const uint64_t bits = g();
      std::memcpy(&v, &bits, sizeof v);
    } else {
      const int digits = 1 + static_cast<int>(g() % 15);
      const long long mantissa = static_cast<long long>(g() % static_cast<unsigned long long>(std::pow(10, digits)));
      const int exponent = static_cast<int>(g() % 640) - 320;
      const std::string t = (g() % 2 ? "-" : "") + std::to_string(mantissa) + "e" + std::to_string(exponent);
      std::from_chars(t.data(), t.data() + t.size(), v);
    }
    if (v != 0 && std::isfinite(v) && std::find(values.begin(), values.end(), v) == values.end()) values.push_back(v);
  }
  Exec("DELETE FROM NUMEROS");
  // A number that needs more than fifteen digits is stored as itself too, unless an amount
  // column would read it back as another number (or it lies below the normal range): that one
  // is refused in Spanish before anything is written, never stored as another. Whole numbers
  // within 64 bits are kept as integers, whatever their digits.
  auto masDeQuince = [](const std::string& t) {
    long long entero = 0;
    const auto [fin, ec] = std::from_chars(t.data(), t.data() + t.size(), entero);
    if (ec == std::errc() && fin == t.data() + t.size()) return false;
    std::string cifras;
    for (char c : t.substr(0, t.find_first_of("eE")))
      if (c >= '0' && c <= '9' && (c != '0' || !cifras.empty())) cifras += c;
    while (!cifras.empty() && cifras.back() == '0') cifras.pop_back();
    return cifras.size() > 15;
  };
  std::vector<bool> rechazado(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    const std::string literal = main->SQLValue(vb::Variant(values[i]), "").text();
    const std::string sql = "INSERT INTO NUMEROS (ID, NUM) VALUES (" + std::to_string(i + 1) + ", " + literal + ")";
    long n = 0;
    main->EjecutaConsultaSQL(sql, n);
    rechazado[i] = main->gCnn.errors().Count() > 0;
    if (!rechazado[i]) continue;
    ASSERT_TRUE(masDeQuince(literal) || !std::isnormal(values[i])) << sql;
    ASSERT_EQ(main->gCnn.errors().Count(), 1) << sql;
    EXPECT_NE(main->gCnn.errors().Item(0).Description.find("hasta 15 cifras significativas"), std::string::npos)
        << main->gCnn.errors().Item(0).Description;
    dlg->shown.clear();  // the refusal as the operator sees it, checked above
    EXPECT_EQ(main->DatosTabla("NUMEROS", std::to_string(i + 1), "NUM", "ID", 3, "", true, false).text(), "") << sql;
  }
  // The everyday values above are stored.
  for (size_t i = 8; i < 11; ++i) EXPECT_FALSE(rechazado[i]) << values[i];
  for (size_t i = 0; i < values.size(); ++i) {
    if (rechazado[i]) continue;
    const std::string typed = db::SqlNumber(values[i]);
    SCOPED_TRACE(typed);
    ASSERT_EQ(main->DatosTabla("NUMEROS", typed, "ID", "NUM", 5, "", true, false).text(), std::to_string(i + 1));
    ado::Recordset rs;
    ASSERT_TRUE(main->ExisteEnTabla("NUMEROS", typed, "NUM", &rs, 5, "", true));
    EXPECT_EQ(rs.Fields("NUM").Value().toDouble(), values[i]);
  }
  EXPECT_TRUE(dlg->shown.empty());
}

// A value holding a NUL inside a transaction script: the script is refused whole, in Spanish,
// and no statement of it is written, not even those before the value.
TEST_F(ValoresSqlite, AScriptWithANulInAValueWritesNothing) {
  using namespace std::string_literals;
  std::string script = "BEGIN TRANSACTION \r\r\rINSERT INTO NUMEROS (ID, NUM) VALUES (2, 2)\r"
                       "UPDATE NUMEROS SET NUM = 3 WHERE ID = 1\0 AND 1 = 0\r"s;
  long n = 0;
  main->EjecutaConsultaSQL(script, n);
  ASSERT_EQ(main->gCnn.errors().Count(), 1);
  EXPECT_EQ(main->gCnn.errors().Item(0).Description, ado::kSentenciaConNulo);
  main->gCnn.errors().Clear();
  EXPECT_EQ(main->DatosTabla("NUMEROS", "1", "NUM", "ID", 3, "", true, false).text(), "12");
  EXPECT_EQ(main->DatosTabla("NUMEROS", "2", "NUM", "ID", 3, "", true, false).text(), "");
}

}  // namespace
