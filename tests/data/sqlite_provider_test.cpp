// What only the embedded provider does: SQL Server text translated, batches cut into
// statements, the time-out through the progress handler, files never created.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>

#include "outside/data/Ado.h"
#include "outside/data/SqliteDialect.h"
#include "tests/support/Importes.h"

namespace {

using ado::Connection;
using ado::Recordset;
using vb::Variant;

long ErrorNumber(const std::function<void()>& f) {
  try {
    f();
  } catch (const vb::VbError& e) {
    return e.number();
  }
  return 0;
}

// SQL run on the file through the engine itself, as another program would write it.
void Crudo(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  sqlite3_close(db);
}

class SqliteProvider : public testing::Test {
 protected:
  void SetUp() override {
    path_ = (std::filesystem::temp_directory_path() / ("velomar_sqlite_" + std::to_string(::getpid()) + ".db")).string();
    Crudo(path_,
          "CREATE TABLE T (ID INTEGER PRIMARY KEY, CODIGO VARCHAR(10) NOT NULL UNIQUE, N INTEGER);"
          "INSERT INTO T VALUES (1, 'a', 10), (2, 'b', 20), (3, 'c', 30);"
          "CREATE TABLE MIL (X INTEGER);"
          "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 1000) "
          "INSERT INTO MIL SELECT X FROM C;");
    cn_.Open("PROVIDER=SQLITE;Data Source=" + path_);
  }
  void TearDown() override {
    if (cn_.State()) cn_.Close();
    std::remove(path_.c_str());
  }
  long scalar(const std::string& sql) { return cn_.Execute(sql)->Fields(0L).Value().toLong(); }

  std::string path_;
  Connection cn_;
};

TEST_F(SqliteProvider, AMissingFileIsAnErrorAndIsNotCreated) {
  std::string missing = path_ + ".missing";
  Connection other;
  EXPECT_EQ(ErrorNumber([&] { other.Open("Provider=SQLITE;Data Source=" + missing); }), ado::adErrProviderFailed);
  EXPECT_EQ(other.State(), ado::adStateClosed);
  EXPECT_GE(other.errors().Count(), 1);
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(SqliteProvider, AFileThatIsNotADatabaseIsRefusedAtOpen) {
  std::string junk = path_ + ".txt";
  {
    std::FILE* f = std::fopen(junk.c_str(), "w");
    std::fputs("esto no es una base de datos, aunque lo parezca por el largo del texto escrito aqui", f);
    std::fclose(f);
  }
  Connection other;
  EXPECT_NE(ErrorNumber([&] { other.Open("Provider=SQLITE;Data Source=" + junk); }), 0);
  EXPECT_EQ(other.State(), ado::adStateClosed);
  std::remove(junk.c_str());
}

TEST_F(SqliteProvider, SqlServerTextRunsTranslated) {
  auto rs = cn_.Execute("SELECT TOP 1 CODIGO FROM dbo.T with(nolock) WHERE isnull(N, 0) > 10 ORDER BY ID");
  EXPECT_EQ(rs->Fields(0L).Value(), Variant("b"));
}

TEST_F(SqliteProvider, AnErrorInTheThirdStatementOfABatchIsSeen) {
  long n = 0;
  EXPECT_EQ(ErrorNumber([&] {
              cn_.Execute("UPDATE T SET N = 1 WHERE ID = 1\r\nUPDATE T SET N = 2 WHERE ID = 2\r\n"
                          "INSERT INTO T (ID, CODIGO) VALUES (9, 'a')",
                          &n);
            }),
            ado::adErrIntegrity);
  ASSERT_EQ(cn_.errors().Count(), 1);
  EXPECT_EQ(cn_.errors().Item(0).NativeError, ado::nativeDuplicateKey);
  EXPECT_EQ(n, 2);  // the two updates before it ran
}

TEST_F(SqliteProvider, EveryStatementOfABatchRunsAndTheirCountsAdd) {
  long n = 0;
  cn_.Execute("UPDATE T SET N = N + 1 WHERE ID = 1; UPDATE T SET N = N + 1 WHERE ID > 1", &n);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(scalar("SELECT SUM(N) FROM T"), 63);
}

TEST_F(SqliteProvider, ExpressionColumnsTakeTheirTypeFromTheValues) {
  auto rs = cn_.Execute("SELECT COUNT(*) AS C, SUM(N) * 0.5 AS H, 'x' || CODIGO AS S FROM T");
  EXPECT_EQ(rs->Fields("C").Type, ado::adInteger);
  EXPECT_EQ(rs->Fields("C").Value(), Variant(int32_t{3}));
  EXPECT_EQ(rs->Fields("H").Type, ado::adDouble);
  EXPECT_EQ(rs->Fields("S").Type, ado::adVarChar);
}

TEST_F(SqliteProvider, CommandTimeoutInterruptsALongStatement) {
  cn_.CommandTimeout = 1;
  const char* forever = "SELECT COUNT(*) FROM MIL A, MIL B, MIL C WHERE A.X + B.X + C.X > 0";
  EXPECT_EQ(ErrorNumber([&] { cn_.Execute(forever); }), ado::adErrTimeout);
  EXPECT_EQ(cn_.errors().Item(0).Number, ado::adErrTimeout);
  cn_.CommandTimeout = 30;
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM T"), 3);  // the connection stays usable
}

// Another process holding the database: a statement or an open waits for the lock as long
// as the command time-out allows, then says plainly who is in the way.
TEST_F(SqliteProvider, ALockIsWaitedForAsLongAsTheCommandTimeout) {
  cn_.CommandTimeout = 42;
  EXPECT_EQ(scalar("PRAGMA busy_timeout"), 42000);
  Connection antes;
  antes.CommandTimeout = 7;
  antes.Open("PROVIDER=SQLITE;Data Source=" + path_);
  EXPECT_EQ(antes.Execute("PRAGMA busy_timeout")->Fields(0L).Value().toLong(), 7000);

  sqlite3* otro = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &otro), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(otro, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  const std::string bloqueada = "La base de datos está bloqueada por otro proceso";
  cn_.CommandTimeout = 1;
  EXPECT_EQ(ErrorNumber([&] { scalar("SELECT COUNT(*) FROM T"); }), ado::adErrTimeout);
  ASSERT_GE(cn_.errors().Count(), 1);
  EXPECT_NE(cn_.errors().Item(0).Description.find(bloqueada), std::string::npos) << cn_.errors().Item(0).Description;
  Connection nueva;
  nueva.CommandTimeout = 1;
  EXPECT_EQ(ErrorNumber([&] { nueva.Open("PROVIDER=SQLITE;Data Source=" + path_); }), ado::adErrTimeout);
  ASSERT_GE(nueva.errors().Count(), 1);
  EXPECT_NE(nueva.errors().Item(0).Description.find(bloqueada), std::string::npos)
      << nueva.errors().Item(0).Description;
  sqlite3_exec(otro, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(otro);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM T"), 3);
}

TEST_F(SqliteProvider, StreamingRecordsetReadsWhileOtherStatementsRun) {
  Recordset rs;
  rs.CursorLocation = ado::adUseServer;
  rs.Open("SELECT ID FROM T ORDER BY ID", cn_);
  long sum = 0;
  for (; !rs.Eof(); rs.MoveNext()) {
    sum += rs.Fields(0L).Value().toLong();
    cn_.Execute("UPDATE T SET N = N + 1 WHERE ID = ?", nullptr, {rs.Fields(0L).Value()});
  }
  EXPECT_EQ(sum, 6);
  EXPECT_EQ(rs.RecordCount(), 3);
  EXPECT_EQ(scalar("SELECT SUM(N) FROM T"), 63);
}

// A streamed row reuses the field slots of the row before: each text comes back whole, whatever
// the previous row held there (a longer text, Null, an empty text).
TEST_F(SqliteProvider, StreamedTextsDoNotKeepAnythingOfThePreviousRow) {
  const std::vector<Variant> textos = {Variant(std::string(300, 'x')), Variant("ab"), Variant::null(), Variant(""),
                                       Variant("c"), Variant(std::string(40, 'y')), Variant("d")};
  cn_.Execute("CREATE TABLE TX (ID INTEGER PRIMARY KEY, TEXTO VARCHAR(400))");
  for (size_t i = 0; i < textos.size(); ++i)
    cn_.Execute("INSERT INTO TX VALUES (?, ?)", nullptr, {Variant(static_cast<int32_t>(i)), textos[i]});
  Recordset rs;
  rs.CursorLocation = ado::adUseServer;
  rs.Open("SELECT TEXTO FROM TX ORDER BY ID", cn_);
  std::vector<Variant> leidos;
  for (; !rs.Eof(); rs.MoveNext()) leidos.push_back(rs.Fields(0L).Value());
  EXPECT_EQ(leidos, textos);
}

TEST_F(SqliteProvider, StreamingCountFollowsTheTranslatedSelection) {
  Recordset rs;
  rs.CursorLocation = ado::adUseServer;
  rs.Open("SELECT TOP 2 CODIGO FROM T with(nolock) WHERE N >= ? ORDER BY ID DESC", cn_, ado::adOpenForwardOnly,
          ado::adLockReadOnly, -1, {Variant(int32_t{10})});
  EXPECT_EQ(rs.RecordCount(), 2);
  EXPECT_EQ(rs.Fields(0L).Value(), Variant("c"));
}

TEST_F(SqliteProvider, RecordsetOfATableNameReadsTheTable) {
  Recordset rs;
  rs.Open("T", cn_, ado::adOpenStatic, ado::adLockOptimistic);
  EXPECT_EQ(rs.RecordCount(), 3);
  rs.AddNew();
  rs.Fields("CODIGO").SetValue(Variant("d"));
  rs.Update();
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM T"), 4);
}

TEST_F(SqliteProvider, UpdateThroughAnOwnerPrefixedName) {
  Recordset rs;
  rs.Open("SELECT * FROM dbo.T WHERE ID = 2", cn_, ado::adOpenDynamic, ado::adLockOptimistic);
  rs.Fields("N").SetValue(Variant(int32_t{99}));
  rs.Update();
  EXPECT_EQ(scalar("SELECT N FROM T WHERE ID = 2"), 99);
}

TEST_F(SqliteProvider, RowChangedSinceReadIsNotFound) {
  Recordset rs;
  rs.Open("SELECT CODIGO, N FROM T WHERE ID = 3", cn_, ado::adOpenDynamic, ado::adLockOptimistic);
  cn_.Execute("DELETE FROM T WHERE ID = 3");
  rs.Fields("N").SetValue(Variant(int32_t{1}));
  EXPECT_EQ(ErrorNumber([&] { rs.Update(); }), ado::adErrRowNotFound);
  rs.CancelUpdate();
}

// ------------------------------------------------------------------ amounts and dates kept whole

class Exactos : public SqliteProvider {
 protected:
  void SetUp() override {
    SqliteProvider::SetUp();
    // No refusal on this road.
    Crudo(path_,
          "CREATE TABLE IMP (ID INTEGER PRIMARY KEY, D DECIMAL(18,4), M MONEY, F FLOAT, FE DATETIME);"
          "INSERT INTO IMP VALUES (1, 9223372036854.5, 9223372036854.5, NULL, '2026-02-30T10:00:00');"
          "INSERT INTO IMP VALUES (2, 51384046136113.2, 51384046136113.2, NULL, '2025-02-29');"
          "INSERT INTO IMP VALUES (3, 4503599627370.0625, 4503599627370.0625, NULL, '2026-04-31');"
          "INSERT INTO IMP VALUES (4, 12.5, 12.5, NULL, '2024-02-29');"
          "INSERT INTO IMP VALUES (5, 0.4690370549, 0.4690370549, NULL, '0026-01-15');"
          "INSERT INTO IMP VALUES (6, 549755813888.123, 549755813888.123, NULL,'0999-06-15T08:00:00');");
  }
  // The row's column as the program reads it: the exact text of a Decimal or a Currency, or
  // the text of anything else.
  std::string Leido(int id, const char* columna) {
    auto rs = cn_.Execute(std::string("SELECT ") + columna + " FROM IMP WHERE ID = " + std::to_string(id));
    const Variant v = rs->Fields(0L).Value();
    if (auto d = v.get<vb::Decimal>()) return d->toText();
    if (auto c = v.get<vb::Currency>()) return c->toText();
    if (v.isNull()) return "NULL";
    return "(" + std::to_string(v.varType()) + ") " + v.toString();
  }
  // The Spanish refusal of a number the engine would change, and nothing run.
  void EsperarRechazo(const std::string& sql, const std::string& numero,
                      const std::vector<Variant>& params = {}) {
    const std::string antes = Leido(1, "D") + "|" + Leido(1, "M") + "|" + std::to_string(scalar("SELECT COUNT(*) FROM IMP"));
    EXPECT_EQ(ErrorNumber([&] { cn_.Execute(sql, nullptr, params); }), ado::adErrSyntax) << sql;
    ASSERT_EQ(cn_.errors().Count(), 1);
    EXPECT_EQ(cn_.errors().Item(0).Description,
              "El número " + numero +
                  " tiene más cifras de las que la base de datos guarda exactas (hasta 15 cifras significativas): "
                  "la sentencia no se ejecutó");
    EXPECT_EQ(cn_.errors().Item(0).NativeError, 8115);
    if (cn_.TransactionLevel() > 0) cn_.RollbackTrans();
    EXPECT_EQ(Leido(1, "D") + "|" + Leido(1, "M") + "|" + std::to_string(scalar("SELECT COUNT(*) FROM IMP")), antes);
  }
};

// A real is read as the amount it was written as, at any magnitude: v * 10^4 is no longer
// exact in a double above 2^53.
TEST_F(Exactos, StoredRealsReadBackAsTheAmountsWritten) {
  const std::pair<int, const char*> casos[] = {
      {1, "9223372036854.5"}, {2, "51384046136113.2"}, {3, "4503599627370.0625"}, {4, "12.5"},
      {5, "0.4690370549"},  // the engine reads this one a unit off in its last binary digit
      {6, "549755813888.123"},
  };
  for (const auto& [id, texto] : casos) {
    EXPECT_EQ(Leido(id, "D"), texto) << id;
    if (id != 5) {
      EXPECT_EQ(Leido(id, "M"), texto) << id;
    }
  }
  EXPECT_EQ(Leido(5, "M"), "0.469");  // a currency value holds four decimals
}

// A day the month does not have is no date: the text comes back as it stands, never as the
// next month's date; years below 1000 are dates like any other.
TEST_F(Exactos, ImpossibleDaysStayTextAndSmallYearsAreDates) {
  EXPECT_EQ(Leido(1, "FE"), "(8) 2026-02-30T10:00:00");
  EXPECT_EQ(Leido(2, "FE"), "(8) 2025-02-29");
  EXPECT_EQ(Leido(3, "FE"), "(8) 2026-04-31");
  EXPECT_EQ(Leido(4, "FE"), "(7) 29/02/2024");
  EXPECT_EQ(Leido(5, "FE"), "(7) 15/01/0026");
  EXPECT_EQ(Leido(6, "FE"), "(7) 15/06/0999 08:00:00");
}

// The engine keeps a double of a number that is not whole: a statement that would store
// another number than its text says is refused before any of it runs.
TEST_F(Exactos, NumbersTheEngineWouldChangeAreRefusedBeforeAnythingRuns) {
  EsperarRechazo("BEGIN TRAN\nUPDATE IMP SET D = 1 WHERE ID = 1\nINSERT INTO IMP (ID, D) VALUES (9, 92233720368276.1254)"
                 "\nCOMMIT TRAN",
                 "92233720368276.1254");
  EsperarRechazo("UPDATE IMP SET D = 99999999999999.9999, M = 0 WHERE ID = 1", "99999999999999.9999");
  EsperarRechazo("UPDATE IMP SET M = -922337203685477.5807 WHERE ID = 1", "922337203685477.5807");
  EsperarRechazo("UPDATE IMP SET F = 1e400 WHERE ID = 1", "1e400");
  // Bound values: a currency value and a decimal.
  EsperarRechazo("UPDATE IMP SET M = ? WHERE ID = 1", "922337203685477.5807",
                 {Variant(vb::Currency::fromScaled(INT64_MAX))});
  EsperarRechazo("UPDATE IMP SET D = ? WHERE ID = 1", "51384046136113.2032",
                 {Variant(vb::Decimal::fromText("51384046136113.2032"))});
  // Seventeen digits that are no double's shortest text: the engine would keep 0.1.
  EsperarRechazo("UPDATE IMP SET F = 0.10000000000000001 WHERE ID = 1", "0.10000000000000001");
  EsperarRechazo("UPDATE IMP SET F = 4.9406564584124654e-324 WHERE ID = 1", "4.9406564584124654e-324");
  // What the engine keeps goes in: fifteen significant digits, whole numbers of 64 bits.
  cn_.Execute("UPDATE IMP SET D = 99999999999.9999, M = 922337203685477, F = 123456789012345e-20 WHERE ID = 1");
  EXPECT_EQ(Leido(1, "D"), "99999999999.9999");
  EXPECT_EQ(Leido(1, "M"), "922337203685477");
  EXPECT_EQ(cn_.Execute("SELECT F FROM IMP WHERE ID = 1")->Fields(0L).Value().toDouble(), 123456789012345e-20);
  cn_.Execute("UPDATE IMP SET D = 9223372036854775807 WHERE ID = 2");
  EXPECT_EQ(cn_.Execute("SELECT D FROM IMP WHERE ID = 2")->Fields(0L).Value().toDecimal().toText(), "9223372036854775807");
}

// A double written whole (its shortest text, up to seventeen digits) is stored as that very
// double, whatever the engine's own reading of the text would give; the table has cases the
// engine reads a unit off. Seeded random doubles over the whole normal range too.
TEST_F(Exactos, ADoubleWrittenWholeIsStoredAsItself) {
  cn_.Execute("CREATE TABLE R (ID INTEGER PRIMARY KEY, X FLOAT, D DECIMAL(18,4))");
  auto guardarYLeer = [&](const std::string& texto, bool actualizar) {
    if (actualizar) cn_.Execute("UPDATE R SET X = " + texto + ", D = -(" + texto + ") WHERE ID = 1");
    else cn_.Execute("DELETE FROM R\nINSERT INTO R (ID, X, D) VALUES (1, " + texto + ", -(" + texto + "))");
    auto rs = cn_.Execute("SELECT X, D FROM R WHERE ID = 1");
    return std::make_pair(rs->Fields(0L).Value().toDouble(), rs->Fields(1L).Value());
  };
  for (const char* texto : {"0.3333333333333333", "0.30000000000000004", "4.527561222233214", "417108.9306358381",
                            "-0.000003238597995147867", "1.6659925008763208e-301", "1.7976931348623157e308",
                            "2.2250738585072014e-308", "11005853824637083648"}) {
    SCOPED_TRACE(texto);
    double esperado = 0;
    ASSERT_TRUE(std::from_chars(texto, texto + std::strlen(texto), esperado).ec == std::errc());
    EXPECT_EQ(guardarYLeer(texto, false).first, esperado);
  }
  // Seventeen digits in an amount column read back as written.
  cn_.Execute("UPDATE IMP SET D = 12345678901234.57, M = -9815777525924.857 WHERE ID = 1");
  EXPECT_EQ(Leido(1, "D") + " " + Leido(1, "M"), "12345678901234.57 -9815777525924.857");

  const unsigned semilla = soporte::Semilla(4007);
  SCOPED_TRACE("semilla=" + std::to_string(semilla) + " (VELOMAR_SEMILLA la cambia)");
  std::mt19937_64 g(semilla);
  cn_.Execute("PRAGMA synchronous = OFF");
  for (int i = 0; i < 2000; ++i) {
    double v = 0;
    do {
      const uint64_t bits = g();
      std::memcpy(&v, &bits, sizeof v);
      // Half of them of everyday size, where the plain decimal form is written.
      int e = 0;
      if (i % 2 == 0) v = std::ldexp(std::frexp(v, &e), static_cast<int>(g() % 90) - 25);
    } while (!std::isnormal(v));
    char buf[64];
    const auto r = i % 2 == 0 ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed)
                              : std::to_chars(buf, buf + sizeof buf, v);
    const std::string texto(buf, r.ptr);
    SCOPED_TRACE(texto);
    // Or refused whole, where an amount column would read another number than a server keeps.
    cn_.Execute("DELETE FROM R\nINSERT INTO R (ID, X, D) VALUES (1, 7, 7)");
    double x = 0;
    try {
      x = guardarYLeer(texto, i % 3 == 0).first;
    } catch (const vb::VbError&) {
      ASSERT_NE(cn_.errors().Item(0).Description.find("hasta 15 cifras significativas"), std::string::npos);
      auto rs = cn_.Execute("SELECT COUNT(*) FROM R WHERE ID = 1 AND X = 7 AND D = 7");
      ASSERT_EQ(rs->Fields(0L).Value().toDouble(), 1);
      continue;
    }
    ASSERT_EQ(std::memcmp(&x, &v, sizeof v), 0) << std::hexfloat << x << " " << v;
  }
}

// Random amounts over the whole currency range, written as literals and as bound values into a
// DECIMAL(18,4) and a MONEY column: each is read back exactly, or refused before anything
// changed; an amount of up to fifteen significant digits is never refused.
TEST_F(Exactos, AmountsGoInWholeOrAreRefused) {
  const unsigned semilla = soporte::Semilla(3202);
  SCOPED_TRACE("semilla=" + std::to_string(semilla) + " (VELOMAR_SEMILLA la cambia)");
  std::mt19937_64 g(semilla);
  cn_.Execute("PRAGMA synchronous = OFF");
  int rechazados = 0;
  for (int i = 0; i < 1500; ++i) {
    const int64_t v = soporte::ImporteAleatorio(g);
    const std::string texto = vb::Currency::fromScaled(v).toText();
    SCOPED_TRACE(texto);
    int64_t m = v;
    while (m != 0 && m % 10 == 0) m /= 10;
    const std::string sinSigno = std::to_string(m < 0 ? -(m + 1) : m);
    const bool largo = v % 10000 != 0 && sinSigno.size() > 15;
    const bool ligado = i % 2 == 1;
    cn_.Execute("UPDATE IMP SET D = 7, M = 7 WHERE ID = 1");
    long error = 0;
    try {
      if (ligado)
        cn_.Execute("UPDATE IMP SET D = ?, M = ? WHERE ID = 1", nullptr,
                    {Variant(vb::Decimal::fromText(texto)), Variant(vb::Currency::fromScaled(v))});
      else
        cn_.Execute("UPDATE IMP SET D = " + texto + ", M = " + texto + " WHERE ID = 1");
    } catch (const vb::VbError& e) {
      error = e.number();
    }
    if (error != 0) {
      ASSERT_TRUE(largo) << "refused: " << cn_.errors().Item(0).Description;
      ASSERT_NE(cn_.errors().Item(0).Description.find("hasta 15 cifras significativas"), std::string::npos);
      ASSERT_EQ(Leido(1, "D") + "|" + Leido(1, "M"), "7|7");
      ++rechazados;
      continue;
    }
    ASSERT_EQ(Leido(1, "D"), texto);
    ASSERT_EQ(Leido(1, "M"), texto);
  }
  EXPECT_GT(rechazados, 0);
}

// ------------------------------------------------------------------ on the shared fixture schema

std::string ReadFile(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class FixtureSchema : public testing::Test {
 protected:
  void SetUp() override {
    path_ = (std::filesystem::temp_directory_path() / ("velomar_fixture_" + std::to_string(::getpid()) + ".db")).string();
    std::remove(path_.c_str());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    ado::sqlite::RegisterSqlServerCompat(db);
    for (const char* file : {"/schema_sqlite.sql", "/seed.sql"}) {
      std::string sql = ReadFile(std::string(VELOMAR_FIXTURES_DIR) + file);
      char* err = nullptr;
      int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
      std::string msg = err ? err : "";
      sqlite3_free(err);
      ASSERT_EQ(rc, SQLITE_OK) << file << ": " << msg;
    }
    sqlite3_close(db);
    cn_.Open("PROVIDER=SQLITE;Data Source=" + path_);
  }
  void TearDown() override {
    if (cn_.State()) cn_.Close();
    std::remove(path_.c_str());
  }
  std::string path_;
  Connection cn_;
};

TEST_F(FixtureSchema, TransmissionLogRowIsAddedAsTheManualTransmissionWritesIt) {
  Recordset rs;
  rs.Open("SELECT * FROM MV_TRANSMISIONES", cn_, ado::adOpenDynamic, ado::adLockOptimistic);
  rs.AddNew();
  rs.Fields("Tipo").SetValue(Variant("M"));
  rs.Fields("Transmision").SetValue(Variant("  15"));
  rs.Fields("fecha").SetValue(Variant(vb::Date::fromParts(2026, 12, 12)));
  rs.Fields("Hora").SetValue(Variant("18:30:00"));
  rs.Fields("Responsable_Envio").SetValue(Variant("ANA"));
  rs.Fields("registros_enviados").SetValue(Variant(int32_t{0}));
  rs.Fields("ubicacion_archivo").SetValue(Variant("/srv/envios/*.dat"));
  rs.Fields("anulado").SetValue(Variant(int32_t{0}));
  rs.Update();
  rs.Close();

  auto check = cn_.Execute("SELECT TRANSMISION, FECHA, FECHAFIN FROM MV_TRANSMISIONES WHERE tipo = 'm' AND TRANSMISION = 15");
  ASSERT_FALSE(check->Eof());
  EXPECT_EQ(check->Fields("TRANSMISION").Value(), Variant(int32_t{15}));
  EXPECT_EQ(check->Fields("FECHA").Value().toDate().toIso(), "2026-12-12");
  EXPECT_TRUE(check->Fields("FECHAFIN").Value().isNull());
  // Stored as the program's own ISO text, so it compares with the seed's dates.
  EXPECT_EQ(cn_.Execute("SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE FECHA >= '2026-12-12T00:00:00'")
                ->Fields(0L).Value().toLong(), 1);
}

TEST_F(FixtureSchema, TextKeysCompareAsSqlServerDoes) {
  Recordset rs;
  rs.Open("SELECT * FROM MA_CUENTAS WHERE CODIGO = ?", cn_, ado::adOpenStatic, ado::adLockOptimistic, -1,
          {Variant("o'neil  ")});
  ASSERT_EQ(rs.RecordCount(), 1);
  EXPECT_EQ(rs.Fields("ACTIVO").Type, ado::adBoolean);
  rs.Fields("RAZON_SOCIAL").SetValue(Variant("O'Neil e hijos"));
  rs.Update();
  EXPECT_EQ(cn_.Execute("SELECT RAZON_SOCIAL FROM MA_CUENTAS WHERE CODIGO = 'O''NEIL'")->Fields(0L).Value(),
            Variant("O'Neil e hijos"));
}

}  // namespace
