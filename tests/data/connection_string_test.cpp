// ADO connection strings mapped to the providers, checked as strings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "outside/data/Ado.h"
#include "outside/data/Driver.h"

namespace {

using ado::ParseConnectionString;
using ado::Provider;

struct SqlServerCase {
  const char* ado;
  const char* odbc;
};

// Keys match in any case and with spaces around them, and "SQLOLEDB.1" still counts as SQL Server.
// The port is taken after "," or ":", and defaults to 1433 except for a named instance
// (backslash), which gets no PORT. "(local)" becomes localhost. Each value goes in braces with any
// "}" doubled, so "{a;DRIVER={x}}b}" stays a single value.
TEST(ConnectionString, SqlServerMapsToFreeTds) {
  const SqlServerCase cases[] = {
      {"PROVIDER=SQLOLEDB;Server=SRV01;Database =EMPRESA;UId=ana;Pwd=clave;",
       "DRIVER={FreeTDS};SERVER={SRV01};PORT={1433};DATABASE={EMPRESA};UID={ana};PWD={clave};TDS_Version=7.4;"
       "ClientCharset=UTF-8"},
      {" provider = sqloledb ; server = 10.0.0.5,1500 ; database=DB;uid=u;pwd=p",
       "DRIVER={FreeTDS};SERVER={10.0.0.5};PORT={1500};DATABASE={DB};UID={u};PWD={p};TDS_Version=7.4;"
       "ClientCharset=UTF-8"},
      {"Provider=SQLOLEDB.1;Data Source=srv:1444;Initial Catalog=DB;User ID=u;Password=p",
       "DRIVER={FreeTDS};SERVER={srv};PORT={1444};DATABASE={DB};UID={u};PWD={p};TDS_Version=7.4;"
       "ClientCharset=UTF-8"},
      {"Provider=SQLOLEDB;Server=SRV\\SQLEXPRESS;Database=DB;UId=u;Pwd=p",
       "DRIVER={FreeTDS};SERVER={SRV\\SQLEXPRESS};DATABASE={DB};UID={u};PWD={p};TDS_Version=7.4;"
       "ClientCharset=UTF-8"},
      {"Provider=SQLOLEDB;Server=(local);Database=DB",
       "DRIVER={FreeTDS};SERVER={localhost};PORT={1433};DATABASE={DB};TDS_Version=7.4;ClientCharset=UTF-8"},
      // A ";" or "}" in a value stays inside its braces: nothing is added to the string.
      {"Provider=SQLOLEDB;Server=S;Database=DB;UId=u;Pwd={a;DRIVER={x}}b}",
       "DRIVER={FreeTDS};SERVER={S};PORT={1433};DATABASE={DB};UID={u};PWD={a;DRIVER={x}}b};TDS_Version=7.4;"
       "ClientCharset=UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ado);
    auto t = ParseConnectionString(c.ado);
    EXPECT_EQ(t.provider, Provider::SqlServer);
    EXPECT_EQ(t.odbcString, c.odbc);
  }
}

// The administrator names the driver that reaches SQL Server: FreeTDS gets its own keys; another
// driver the port after a comma of the server, as SQL Server's clients write it, and none of
// FreeTDS's keys. A blank name is FreeTDS again.
TEST(ConnectionString, SqlServerThroughTheDriverTheSettingNames) {
  const struct {
    const char* driver;
    const char* ado;
    const char* odbc;
  } cases[] = {
      {"ODBC Driver 18 for SQL Server", "PROVIDER=SQLOLEDB;Server=SRV01;Database =EMPRESA;UId=ana;Pwd=clave;",
       "DRIVER={ODBC Driver 18 for SQL Server};SERVER={SRV01,1433};DATABASE={EMPRESA};UID={ana};PWD={clave};"},
      {"ODBC Driver 18 for SQL Server", "Provider=SQLOLEDB;Server=srv:1444;Database=DB",
       "DRIVER={ODBC Driver 18 for SQL Server};SERVER={srv,1444};DATABASE={DB};"},
      {"ODBC Driver 18 for SQL Server", "Provider=SQLOLEDB;Server=SRV\\SQLEXPRESS;Database=DB;UId=u;Pwd=p",
       "DRIVER={ODBC Driver 18 for SQL Server};SERVER={SRV\\SQLEXPRESS};DATABASE={DB};UID={u};PWD={p};"},
      {"FreeTDS 1.3", "Provider=SQLOLEDB;Server=S;Database=DB",
       "DRIVER={FreeTDS 1.3};SERVER={S};PORT={1433};DATABASE={DB};TDS_Version=7.4;ClientCharset=UTF-8"},
      {"  ", "Provider=SQLOLEDB;Server=S;Database=DB",
       "DRIVER={FreeTDS};SERVER={S};PORT={1433};DATABASE={DB};TDS_Version=7.4;ClientCharset=UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.driver) + " " + c.ado);
    // The driver name is global state, read on each parse; the reset after the loop keeps later
    // tests on FreeTDS.
    ado::SetSqlServerOdbcDriver(c.driver);
    // A driver other than FreeTDS gets "server,port", with the default 1433 written in (SRV01
    // becomes "SRV01,1433"), and no TDS keys. "FreeTDS 1.3" still gets the FreeTDS keys, and a
    // blank name falls back to FreeTDS.
    EXPECT_EQ(ParseConnectionString(c.ado).odbcString, c.odbc);
  }
  ado::SetSqlServerOdbcDriver("");
  EXPECT_EQ(ado::SqlServerOdbcDriver(), "FreeTDS");
}

TEST(ConnectionString, UserAndPasswordArgumentsWinOverTheString) {
  // The arguments replace UId and Pwd from the string; "p;w}" becomes "{p;w}}}", with its "}"
  // doubled inside the braces.
  auto t = ParseConnectionString("Provider=SQLOLEDB;Server=S;Database=D;UId=a;Pwd=b", "ana", "p;w}");
  EXPECT_EQ(t.user, "ana");
  EXPECT_NE(t.odbcString.find("UID={ana};PWD={p;w}}};"), std::string::npos) << t.odbcString;
}

TEST(ConnectionString, OracleUsesTheDriverOfTheSetting) {
  ::unsetenv("VELOMAR_ORACLE_ODBC_DRIVER");
  auto t = ParseConnectionString("Provider=OraOLEDB.Oracle.1;Data Source=XE;User ID=u;Password=p");
  EXPECT_EQ(t.provider, Provider::Oracle);
  EXPECT_EQ(t.odbcString, "DRIVER={Oracle};DBQ={XE};UID={u};PWD={p};");
  ::setenv("VELOMAR_ORACLE_ODBC_DRIVER", "Oracle 21 ODBC driver", 1);
  t = ParseConnectionString("Provider=OraOLEDB.Oracle.1;Data Source=XE;User ID=u;Password=p");
  EXPECT_EQ(t.odbcString, "DRIVER={Oracle 21 ODBC driver};DBQ={XE};UID={u};PWD={p};");
  ::unsetenv("VELOMAR_ORACLE_ODBC_DRIVER");
}

TEST(ConnectionString, EmbeddedAndJetProvidersNameAFile) {
  auto t = ParseConnectionString("PROVIDER=SQLITE;Data Source=/datos/empresa.db");
  EXPECT_EQ(t.provider, Provider::Sqlite);
  EXPECT_EQ(t.sqlitePath, "/datos/empresa.db");
  // A Jet .mdb also opens through SQLite, and the space before "=" is trimmed from the key.
  t = ParseConnectionString("PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source =/datos/local.mdb;User ID=Admin;Password=;");
  EXPECT_EQ(t.provider, Provider::Sqlite);
  EXPECT_EQ(t.sqlitePath, "/datos/local.mdb");
}

TEST(ConnectionString, TheEngineComesFromTheProviderOnly) {
  // A server or database that merely mentions another engine changes nothing.
  auto t = ParseConnectionString("Provider=SQLOLEDB;Server=ORACLE#SQLITE;Database=Oracle");
  // Only Provider picks the engine, never a server or database name that mentions one.
  EXPECT_EQ(t.provider, Provider::SqlServer);
}

TEST(ConnectionString, UnknownProviderIsError3709WithoutThePassword) {
  // Covers an unknown provider, a missing provider, and SQLITE without a Data Source. Each must
  // raise adErrInvalidConnection, and the message must not contain the password.
  for (const char* s : {"Provider=Nada;Server=x;Pwd=secreto", "Server=x;Pwd=secreto", "PROVIDER=SQLITE;Pwd=secreto"}) {
    SCOPED_TRACE(s);
    try {
      ParseConnectionString(s);
      ADD_FAILURE() << "no error";
    } catch (const vb::VbError& e) {
      EXPECT_EQ(e.number(), ado::adErrInvalidConnection);
      EXPECT_EQ(e.description().find("secreto"), std::string::npos);
    }
  }
}

TEST(ConnectionString, StripPasswordKeepsTheRest) {
  // The whole braced Pwd value goes, ";" included, and the remaining pairs are rebuilt, each
  // ending with ";".
  EXPECT_EQ(ado::StripPassword("Provider=SQLOLEDB;Server=S;Pwd={a;b};UId=u"), "Provider=SQLOLEDB;Server=S;UId=u;");
}

}  // namespace

namespace {

// The FreeTDS driver itself takes the mapped string: against a closed local port the open
// fails for want of a server (not on the string), and no message shows the password.
TEST(ConnectionString, FreeTdsAcceptsTheMappedStringAndHidesThePassword) {
  ado::Connection cn;
  // Caps the wait against the closed port at 5 seconds.
  cn.ConnectionTimeout = 5;
  try {
    cn.Open("Provider=SQLOLEDB;Server=127.0.0.1,1;Database=EMPRESA;UId=sa;Pwd={s3cr3t;x}}y}");
    ADD_FAILURE() << "opened a closed port";
  } catch (const vb::VbError& e) {
    // These messages come from the ODBC driver manager when the FreeTDS library cannot be found or
    // loaded, so the test is skipped rather than failed.
    if (e.description().find("Data source name not found") != std::string::npos ||
        e.description().find("Can't open lib") != std::string::npos)
      GTEST_SKIP() << "FreeTDS ODBC driver not installed";
    EXPECT_EQ(e.number(), ado::adErrProviderFailed);
    ASSERT_GE(cn.errors().Count(), 1);
    for (long i = 0; i < cn.errors().Count(); ++i) {
      // HY001 is ODBC's memory-allocation state; the open must fail on the connection, never with
      // that state.
      EXPECT_NE(cn.errors().Item(i).SQLState, "HY001") << cn.errors().Item(i).Description;
      EXPECT_EQ(cn.errors().Item(i).Description.find("s3cr3t"), std::string::npos);
    }
  }
  // A failed Open must leave the connection closed.
  EXPECT_EQ(cn.State(), ado::adStateClosed);
}

}  // namespace

namespace {

// Oracle reports its own numbers; the program tests SQL Server's.
TEST(NativeErrors, OracleNumbersBecomeSqlServers) {
  struct Case {
    long ora;
    long native;
    long number;
  };
  // 12899 maps to a truncation error with a raw error number. 942 becomes SQL Server's 208 (no
  // such table), and 904, which has no mapping, keeps both its native number and its error number.
  const Case cases[] = {{1, ado::nativeDuplicateKey, ado::adErrIntegrity},
                        {2291, ado::nativeReference, ado::adErrIntegrity},
                        {2292, ado::nativeReference, ado::adErrIntegrity},
                        {1400, ado::nativeNotNull, ado::adErrIntegrity},
                        {12899, ado::nativeTruncation, -2147217833},
                        {942, 208, ado::adErrNoSuchTable},
                        {904, 904, ado::adErrSyntax}};
  for (const auto& c : cases) {
    ado::Error e = ado::detail::MakeError(ado::adErrSyntax, "ORA", "ODBC", "HY000", c.ora);
    ado::detail::MapNative(ado::detail::Dbms::Oracle, e);
    EXPECT_EQ(e.NativeError, c.native) << c.ora;
    EXPECT_EQ(e.Number, c.number) << c.ora;
  }
  ado::Error kept = ado::detail::MakeError(ado::adErrIntegrity, "x", "ODBC", "23000", 2627);
  // For SQL Server, the native number 2627 is left as it is.
  ado::detail::MapNative(ado::detail::Dbms::SqlServer, kept);
  EXPECT_EQ(kept.NativeError, 2627);
}

}  // namespace
