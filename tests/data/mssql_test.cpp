// SQL Server through FreeTDS: runs only when VELOMAR_TEST_MSSQL names a server
// (VELOMAR_TEST_MSSQL_USER, VELOMAR_TEST_MSSQL_PASSWORD and VELOMAR_TEST_MSSQL_DB optional).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "outside/data/Ado.h"

namespace {

// An unset or empty variable both give the fallback.
std::string Env(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

class SqlServer : public testing::Test {
 protected:
  void SetUp() override {
    // Skipped before any connection is opened.
    if (Env("VELOMAR_TEST_MSSQL", "").empty()) GTEST_SKIP() << "VELOMAR_TEST_MSSQL not set";
    // The user and password go as separate arguments to Open, not inside the string.
    cn_.Open("Provider=SQLOLEDB;Server=" + Env("VELOMAR_TEST_MSSQL", "") +
                 ";Database=" + Env("VELOMAR_TEST_MSSQL_DB", "tempdb") + ";",
             Env("VELOMAR_TEST_MSSQL_USER", "sa"), Env("VELOMAR_TEST_MSSQL_PASSWORD", ""));
    // A # table lasts as long as this connection, so each test builds its own from scratch.
    cn_.Execute("CREATE TABLE #T (ID INT IDENTITY PRIMARY KEY, CODIGO VARCHAR(5) NOT NULL UNIQUE, "
                "IMPORTE MONEY, ACTIVO BIT)");
    cn_.Execute("INSERT INTO #T (CODIGO, IMPORTE, ACTIVO) VALUES ('a', 1.5, 1)");
  }
  ado::Connection cn_;
};

long ErrorNumber(const std::function<void()>& f) {
  try {
    f();
  } catch (const vb::VbError& e) {
    return e.number();
  }
  return 0;
}

TEST_F(SqlServer, NativesAndBatchErrorsComeThrough) {
  EXPECT_EQ(ErrorNumber([&] { cn_.Execute("INSERT INTO #T (CODIGO) VALUES ('a')"); }), ado::adErrIntegrity);
  EXPECT_EQ(cn_.errors().Item(0).NativeError, ado::nativeDuplicateKey);
  // Eight characters into VARCHAR(5). Only the native number is checked, through
  // IsTruncationNative.
  EXPECT_NE(ErrorNumber([&] { cn_.Execute("INSERT INTO #T (CODIGO) VALUES ('abcdefgh')"); }), 0);
  EXPECT_TRUE(ado::IsTruncationNative(cn_.errors().Item(0).NativeError));
  EXPECT_NE(ErrorNumber([&] {
              // Three statements in one batch, separated by CRLF. The NULL in the third must still
              // come back with its own native number.
              cn_.Execute("UPDATE #T SET ACTIVO = 0\r\nUPDATE #T SET ACTIVO = 1\r\nINSERT INTO #T (CODIGO) VALUES (NULL)");
            }),
            0);
  EXPECT_EQ(cn_.errors().Item(0).NativeError, ado::nativeNotNull);
}

TEST_F(SqlServer, InformationalMessagesAreNoErrors) {
  // USE produces an informational message from the server, which must not land in the errors
  // collection.
  cn_.Execute("USE tempdb");
  EXPECT_EQ(cn_.errors().Count(), 0);
}

TEST_F(SqlServer, TypesAndStreaming) {
  ado::Recordset rs;
  rs.CursorLocation = ado::adUseServer;
  rs.Open("SELECT * FROM #T ORDER BY ID", cn_);
  EXPECT_EQ(rs.RecordCount(), 1);
  EXPECT_EQ(rs.Fields("IMPORTE").Type, ado::adCurrency);
  EXPECT_EQ(rs.Fields("ACTIVO").Type, ado::adBoolean);
  // The stored 1.5 as a Currency raw count of 15000.
  EXPECT_EQ(rs.Fields("IMPORTE").Value(), vb::Variant(vb::Currency{15000}));
}

}  // namespace
