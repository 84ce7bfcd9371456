// The data-access suite: one set of tests, run on the SQLite provider and on the ODBC provider
// (through SQLite's ODBC driver), so both behave as the program expects of ADO.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <filesystem>
#include <random>
#include <string>

#include "outside/data/Ado.h"
#include "outside/data/Transaction.h"
#include "tests/support/Semilla.h"

namespace {

using ado::Connection;
using ado::Recordset;
using vb::Variant;

// Every test gets a fresh database built from this script, so the counts the tests expect start
// from these rows. CUENTAS has three rows: A1 fills every column for the type checks, B2 is partly
// filled, and O'NEIL leaves RAZON and PAIS null. PAISES has two rows. MOVIMIENTOS has no key and
// three rows, two of them with NUM 2 and one with a null TEXTO. V_CUENTAS is there so the schema
// listing can tell a view from a table.
constexpr const char* kSchema = R"SQL(
CREATE TABLE PAISES (ID INTEGER PRIMARY KEY, NOMBRE VARCHAR(30) NOT NULL);
CREATE TABLE CUENTAS (ID INTEGER PRIMARY KEY AUTOINCREMENT, CODIGO VARCHAR(20) NOT NULL UNIQUE,
  RAZON VARCHAR(100), ACTIVO BIT, SALDO DECIMAL(18,2), LIMITE MONEY, TASA FLOAT, ALTA DATETIME,
  TIPO CHAR(1), NOTAS TEXT, IMAGEN BLOB, CANT SMALLINT, PAIS INTEGER REFERENCES PAISES(ID));
CREATE VIEW V_CUENTAS AS SELECT ID, CODIGO FROM CUENTAS;
CREATE TABLE MOVIMIENTOS (TIPO CHAR(1) NOT NULL, NUM INTEGER NOT NULL, TEXTO VARCHAR(50));
INSERT INTO PAISES VALUES (1, 'Argentina');
INSERT INTO PAISES VALUES (2, 'Uruguay');
INSERT INTO CUENTAS (CODIGO, RAZON, ACTIVO, SALDO, LIMITE, TASA, ALTA, TIPO, NOTAS, IMAGEN, CANT, PAIS)
  VALUES ('A1', 'Ñandú S.A.', 1, 1234.50, 100.25, 0.5, '2026-12-12 18:30:00', 'C', 'nota', X'00FF10', 7, 1);
INSERT INTO CUENTAS (CODIGO, RAZON, ACTIVO, SALDO, ALTA, PAIS) VALUES ('B2', 'Beta', 0, -3, '2026-01-02', 2);
INSERT INTO CUENTAS (CODIGO, RAZON) VALUES ('O''NEIL', NULL);
INSERT INTO MOVIMIENTOS VALUES ('M', 1, 'uno');
INSERT INTO MOVIMIENTOS VALUES ('M', 2, 'dos');
INSERT INTO MOVIMIENTOS VALUES ('T', 2, NULL);
)SQL";

// Each TEST_P below runs once for each value of this enum, given by the instantiation at the end
// of the file.
enum class Via { Sqlite, Odbc };

// Turns the parameter into the suffix of the generated test names, so a failure shows which
// provider it came from.
std::string ViaName(const testing::TestParamInfo<Via>& info) {
  return info.param == Via::Sqlite ? "Sqlite" : "OdbcSqlite";
}

// Whether unixODBC knows the driver "SQLite3" (scripts/install-deps.sh registers it).
bool OdbcSqliteAvailable() {
  SQLHENV env = nullptr;
  if (SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env) != SQL_SUCCESS) return false;
  // Asks for ODBC 3 behaviour on the environment before it is queried.
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  bool found = false;
  SQLCHAR name[256], attrs[1024];
  SQLSMALLINT nameLen = 0, attrsLen = 0;
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  // Walks the whole driver list, first entry then each next one, until SQLDrivers stops
  // succeeding. It does not stop at a match, so the loop always reaches the end of the list.
  while (SQL_SUCCEEDED(SQLDrivers(env, direction, name, sizeof name, &nameLen, attrs, sizeof attrs, &attrsLen))) {
    direction = SQL_FETCH_NEXT;
    // An exact, case-sensitive comparison with the name the connection string uses.
    if (std::string(reinterpret_cast<char*>(name)) == "SQLite3") found = true;
  }
  // Reached whatever the loop found, so the environment handle is freed whenever it was allocated.
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return found;
}

// Returns the number of a vb::VbError thrown by f, or 0 when f returns normally. Any other
// exception type passes through and fails the test. This lets the same helper check both that a
// call fails with a given number and that it does not fail at all.
long ErrorNumber(const std::function<void()>& f) {
  try {
    f();
  } catch (const vb::VbError& e) {
    return e.number();
  }
  return 0;
}

class DataAccess : public testing::TestWithParam<Via> {
 protected:
  void SetUp() override {
    // The skip comes before the file name is set, so TearDown finds path_ empty and a closed
    // connection, and does nothing.
    if (GetParam() == Via::Odbc && !OdbcSqliteAvailable()) GTEST_SKIP() << "SQLite3 ODBC driver not registered";
    // The process id plus a per-process counter keeps the file names apart between tests and
    // between suites run at the same time.
    path_ = (std::filesystem::temp_directory_path() /
             ("velomar_data_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++) + ".db"))
                .string();
    // The schema is written with the SQLite library directly rather than through either provider,
    // so a fault in the code under test cannot spoil the setup.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    int rc = sqlite3_exec(db, kSchema, nullptr, nullptr, &err);
    // The message is copied before sqlite3_free, and err is null on success, hence the empty
    // fallback.
    std::string msg = err ? err : "";
    sqlite3_free(err);
    // The handle is closed before the assertion, so a failed script does not leave it open when
    // the ASSERT returns from SetUp.
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << msg;
    // Opened last, so every test starts with an open connection to the freshly built file.
    cn_.Open(connectionString());
  }
  void TearDown() override {
    // Tests close cn_ themselves at times, and closing a closed connection raises an error, so the
    // state is checked first.
    if (cn_.State() == ado::adStateOpen) cn_.Close();
    if (!path_.empty()) std::remove(path_.c_str());
  }
  std::string connectionString() const {
    if (GetParam() == Via::Sqlite) return "PROVIDER=SQLITE;Data Source=" + path_;
    // FKSupport=1 asks the SQLite ODBC driver to enforce REFERENCES. The foreign-key error case
    // relies on that.
    return "PROVIDER=MSDASQL;DRIVER={SQLite3};Database=" + path_ + ";FKSupport=1";
  }
  // Reads the first field of the first row as a long. The tests use it for counts and single ids.
  long scalar(const std::string& sql) {
    auto rs = cn_.Execute(sql);
    return rs->Fields(0L).Value().toLong();
  }

  // Shared by every fixture instance, since gtest builds a new fixture for each test.
  static inline int counter_ = 0;
  std::string path_;
  Connection cn_;
};

// ------------------------------------------------------------------ connection

TEST_P(DataAccess, OpenAndCloseFollowAdoStates) {
  // Opening an open connection, closing a closed one and executing on a closed one each raise
  // their own number. Reopening then finds the same file with its three accounts.
  EXPECT_EQ(cn_.State(), ado::adStateOpen);
  EXPECT_EQ(ErrorNumber([&] { cn_.Open(connectionString()); }), ado::adErrObjectOpen);
  cn_.Close();
  EXPECT_EQ(cn_.State(), ado::adStateClosed);
  EXPECT_EQ(ErrorNumber([&] { cn_.Close(); }), ado::adErrObjectClosed);
  EXPECT_EQ(ErrorNumber([&] { cn_.Execute("SELECT 1"); }), ado::adErrInvalidConnection);
  cn_.Open(connectionString());
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUENTAS"), 3);
}

TEST_P(DataAccess, ConnectionStringShowsNoPasswordOnceOpen) {
  cn_.Close();
  // The braces quote the password, so the semicolon inside it belongs to the value and does not
  // start a new key. Once the connection is open, the stored string must drop the password and
  // still keep the data source path.
  cn_.Open(connectionString() + ";Pwd={s3cr3t;0}");
  EXPECT_THAT(cn_.ConnectionString, testing::Not(testing::HasSubstr("s3cr3t")));
  EXPECT_THAT(cn_.ConnectionString, testing::HasSubstr(path_));
}

// ------------------------------------------------------------------ statements and errors

TEST_P(DataAccess, ExecuteReportsRecordsAffected) {
  // Starting at -5 shows that Execute writes the count, zero included, rather than leaving the
  // variable untouched.
  long n = -5;
  // Two rows have NUM 2, ('M', 2) and ('T', 2), so two are affected.
  cn_.Execute("UPDATE MOVIMIENTOS SET TEXTO = 'x' WHERE NUM = 2", &n);
  EXPECT_EQ(n, 2);
  cn_.Execute("DELETE FROM MOVIMIENTOS WHERE NUM = 99", &n);
  EXPECT_EQ(n, 0);
  auto rs = cn_.Execute("SELECT TEXTO FROM MOVIMIENTOS WHERE NUM = 2");
  ASSERT_EQ(rs->State(), ado::adStateOpen);
  EXPECT_EQ(rs->RecordCount(), 2);
  // The lowercase name also checks that field lookup ignores case.
  EXPECT_EQ(rs->Fields("texto").Value(), Variant("x"));
}

// number is the ADO-level error expected; native is the server-level number expected in the errors
// collection.
struct ErrorCase {
  const char* sql;
  long number;
  long native;
};

TEST_P(DataAccess, ErrorsCarrySqlServerNumbers) {
  // In order: a repeated UNIQUE CODIGO, a repeated primary key, a PAIS of 77 that PAISES lacks,
  // NUM left out although it is NOT NULL, a missing table, and a misspelt keyword.
  const ErrorCase cases[] = {
      {"INSERT INTO CUENTAS (CODIGO) VALUES ('A1')", ado::adErrIntegrity, ado::nativeDuplicateKey},
      {"INSERT INTO PAISES (ID, NOMBRE) VALUES (1, 'otra')", ado::adErrIntegrity, ado::nativeDuplicateKey},
      {"INSERT INTO CUENTAS (CODIGO, PAIS) VALUES ('Z9', 77)", ado::adErrIntegrity, ado::nativeReference},
      {"INSERT INTO MOVIMIENTOS (TIPO) VALUES ('M')", ado::adErrIntegrity, ado::nativeNotNull},
      {"SELECT * FROM NO_EXISTE", ado::adErrNoSuchTable, 208},
      {"SELEC * FROM CUENTAS", ado::adErrSyntax, 102},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(ErrorNumber([&] { cn_.Execute(c.sql); }), c.number);
    // Asserted first because Item(0) on an empty collection raises, which would hide the real
    // failure.
    ASSERT_GE(cn_.errors().Count(), 1);
    EXPECT_EQ(cn_.errors().Item(0).Number, c.number);
    EXPECT_EQ(cn_.errors().Item(0).NativeError, c.native);
    EXPECT_FALSE(cn_.errors().Item(0).Description.empty());
  }
}

TEST_P(DataAccess, ErrorsAreClearedAtTheStartOfEachExecuteAndOpen) {
  EXPECT_NE(ErrorNumber([&] { cn_.Execute("INSERT INTO CUENTAS (CODIGO) VALUES ('A1')"); }), 0);
  EXPECT_EQ(cn_.errors().Count(), 1);
  // A statement that succeeds, even one touching no rows, empties the errors left by the failed
  // one.
  cn_.Execute("UPDATE CUENTAS SET RAZON = RAZON WHERE 1 = 0");
  EXPECT_EQ(cn_.errors().Count(), 0);

  EXPECT_NE(ErrorNumber([&] { cn_.Execute("SELECT * FROM NO_EXISTE"); }), 0);
  Recordset rs;
  // Opening a recordset clears the collection in the same way as Execute does.
  rs.Open("SELECT * FROM PAISES", cn_);
  EXPECT_EQ(cn_.errors().Count(), 0);
  // With the collection empty, Item(0) raises 9 rather than returning a blank error.
  EXPECT_EQ(ErrorNumber([&] { cn_.errors().Item(0); }), 9);
}

TEST_P(DataAccess, BoundParametersCarryValuesUnchanged) {
  Recordset rs;
  // The second value would rewrite the condition if it were pasted into the SQL. Bound as a
  // parameter, it is compared as plain text, matches nothing, and only O'NEIL comes back.
  rs.Open("SELECT CODIGO FROM CUENTAS WHERE CODIGO = ? OR CODIGO = ?", cn_, ado::adOpenStatic, ado::adLockReadOnly,
          -1, {Variant("O'NEIL"), Variant("x' OR '1'='1")});
  EXPECT_EQ(rs.RecordCount(), 1);
  EXPECT_EQ(rs.Fields(0L).Value(), Variant("O'NEIL"));

  long n = 0;
  cn_.Execute("INSERT INTO MOVIMIENTOS (TIPO, NUM, TEXTO) VALUES (?, ?, ?)", &n,
              {Variant("T"), Variant(int32_t{40}), Variant::null()});
  EXPECT_EQ(n, 1);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM MOVIMIENTOS WHERE NUM = 40 AND TEXTO IS NULL"), 1);
}

// The rows of MOVIMIENTOS, one text, to tell that a refused statement changed nothing.
std::string Movimientos(Connection& cn) {
  // One text of the form TIPO|NUM|TEXTO; per row, with ~ for a null TEXTO. At the start it reads
  // M|1|uno;M|2|dos;T|2|~;.
  Recordset rs;
  rs.Open("SELECT TIPO, NUM, TEXTO FROM MOVIMIENTOS ORDER BY TIPO, NUM", cn, ado::adOpenStatic);
  std::string out;
  for (; !rs.Eof(); rs.MoveNext())
    out += rs.Fields(0L).Value().text() + "|" + rs.Fields(1L).Value().text() + "|" +
           (rs.Fields(2L).Value().isNull() ? "~" : rs.Fields(2L).Value().text()) + ";";
  rs.Close();
  return out;
}

// An engine reads a statement up to its first NUL: a statement holding one is refused whole,
// in Spanish, before any of it runs, so no condition after it is ever silently dropped.
TEST_P(DataAccess, AStatementHoldingANulIsRefusedBeforeAnythingRuns) {
  using namespace std::string_literals;
  // The s suffix makes std::string literals that keep the embedded NUL; a plain literal would end
  // there. The cases put the NUL before a condition, inside a literal, before the WHERE of a
  // DELETE (a cut statement would empty the table), after a second statement, and alone.
  const std::string cases[] = {
      "UPDATE MOVIMIENTOS SET TEXTO = 'cambiado' WHERE NUM = 2\0 AND 1 = 0"s,
      "INSERT INTO MOVIMIENTOS (TIPO, NUM, TEXTO) VALUES ('M', 3, 'a\0b')"s,
      "DELETE FROM MOVIMIENTOS\0 WHERE NUM = 99"s,
      "UPDATE MOVIMIENTOS SET TEXTO = 'x' WHERE NUM = 1; DELETE FROM MOVIMIENTOS\0"s,
      "\0"s,
  };
  const std::string before = Movimientos(cn_);
  for (const auto& sql : cases) {
    SCOPED_TRACE(testing::PrintToString(sql));
    EXPECT_EQ(ErrorNumber([&] { cn_.Execute(sql); }), ado::adErrSyntax);
    // Exactly one error with native 0: the refusal happens before any engine sees the text.
    ASSERT_EQ(cn_.errors().Count(), 1);
    EXPECT_THAT(cn_.errors().Item(0).Description, testing::HasSubstr("carácter nulo"));
    EXPECT_EQ(cn_.errors().Item(0).NativeError, 0);
    // The same statement through Recordset::Open, with both cursor kinds, is refused with the same
    // number, and the recordset stays closed.
    for (int cursor : {ado::adOpenForwardOnly, ado::adOpenStatic}) {
      Recordset rs;
      EXPECT_EQ(ErrorNumber([&] { rs.Open(sql, cn_, cursor); }), ado::adErrSyntax);
      EXPECT_EQ(rs.State(), ado::adStateClosed);
    }
    // Compared with the snapshot after every case, so a statement that ran even in part shows up.
    EXPECT_EQ(Movimientos(cn_), before);
  }
}

// Wherever a NUL falls in a statement, the statement is refused and nothing changes; a text
// holding NULs that travels as a parameter is stored whole and read back whole by the embedded
// engine, and refused by ODBC.
TEST_P(DataAccess, NulsAnywhereRefuseTheStatementAndParametersKeepThem) {
  const unsigned seed = soporte::Semilla();
  // The seed goes into the trace so a failing run can be repeated with the same positions and
  // texts.
  SCOPED_TRACE(soporte::TextoSemilla(seed));
  std::mt19937 g(seed);
  const std::string base = "UPDATE MOVIMIENTOS SET TEXTO = 'cambiado' WHERE TIPO = 'M' AND NUM = 2";
  const std::string before = Movimientos(cn_);
  for (int i = 0; i < 60; ++i) {
    std::string sql = base;
    // g() % (size + 1) covers every position from before the first character to after the last
    // one.
    sql.insert(g() % (sql.size() + 1), 1, '\0');
    SCOPED_TRACE(testing::PrintToString(sql));
    EXPECT_EQ(ErrorNumber([&] { cn_.Execute(sql); }), ado::adErrSyntax);
    ASSERT_EQ(Movimientos(cn_), before);
  }
  for (int i = 0; i < 40; ++i) {
    // Lengths run from 1 to 40. Each character is a NUL when g() % 4 is 0, which is one time in
    // four, and otherwise a lowercase letter.
    std::string text(1 + g() % 40, 'x');
    for (char& c : text) c = static_cast<char>(g() % 4 == 0 ? 0 : 'a' + g() % 26);
    SCOPED_TRACE(testing::PrintToString(text));
    // Clears the previous round's row so the lookup below can only find this round's text.
    cn_.Execute("DELETE FROM MOVIMIENTOS WHERE NUM = 50");
    const auto insert = [&] {
      cn_.Execute("INSERT INTO MOVIMIENTOS (TIPO, NUM, TEXTO) VALUES ('T', 50, ?)", nullptr, {Variant(text)});
    };
    if (GetParam() == Via::Odbc && text.find('\0') != std::string::npos) {
      // ODBC drivers may read a parameter as a C string: there it is refused, never cut.
      EXPECT_EQ(ErrorNumber(insert), ado::adErrSyntax);
      EXPECT_THAT(cn_.errors().Item(0).Description, testing::HasSubstr("carácter nulo"));
      // A count of zero shows the row was refused, not stored with a shortened text.
      EXPECT_EQ(scalar("SELECT COUNT(*) FROM MOVIMIENTOS WHERE NUM = 50"), 0);
      continue;
    }
    insert();
    Recordset rs;
    // The lookup compares against the same text, bound again. A stored text cut at a NUL would not
    // match and would leave the recordset at Eof, and the full comparison after it catches any
    // other change.
    rs.Open("SELECT TEXTO FROM MOVIMIENTOS WHERE NUM = 50 AND TEXTO = ?", cn_, ado::adOpenStatic, ado::adLockReadOnly,
            -1, {Variant(text)});
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs.Fields(0L).Value().text(), text);
  }
}

TEST_P(DataAccess, LastInsertIdIsTheNewRowsKey) {
  cn_.Execute("INSERT INTO CUENTAS (CODIGO) VALUES ('NUEVA')");
  // The id must equal the AUTOINCREMENT key given to the new row.
  EXPECT_EQ(cn_.LastInsertId(), scalar("SELECT ID FROM CUENTAS WHERE CODIGO = 'NUEVA'"));
}

// ------------------------------------------------------------------ transactions

TEST_P(DataAccess, TransactionsCommitAndRollBack) {
  // BeginTrans returns the new nesting level.
  EXPECT_EQ(cn_.BeginTrans(), 1);
  EXPECT_EQ(cn_.TransactionLevel(), 1);
  cn_.Execute("DELETE FROM MOVIMIENTOS");
  cn_.RollbackTrans();
  // All three rows come back after the rollback of a DELETE without a condition.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM MOVIMIENTOS"), 3);

  cn_.BeginTrans();
  cn_.Execute("DELETE FROM MOVIMIENTOS WHERE NUM = 1");
  cn_.CommitTrans();
  EXPECT_EQ(cn_.TransactionLevel(), 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM MOVIMIENTOS"), 2);

  // With no transaction open, both commit and rollback raise.
  EXPECT_NE(ErrorNumber([&] { cn_.CommitTrans(); }), 0);
  EXPECT_NE(ErrorNumber([&] { cn_.RollbackTrans(); }), 0);
}

TEST_P(DataAccess, IsolationLevelReadUncommittedIsAccepted) {
  // Set before BeginTrans so the level is applied when the transaction begins. The test checks
  // only that beginning and querying succeed.
  cn_.IsolationLevel = ado::adXactReadUncommitted;
  cn_.BeginTrans();
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM PAISES"), 2);
  cn_.CommitTrans();
}

// The transaction object: begun at once, committed when asked, rolled back on any other way out.
TEST_P(DataAccess, TransactionObjectCommitsOnlyWhenAsked) {
  {
    // The constructor begins the transaction, so the level is 1 at once.
    ado::Transaction tx(cn_);
    EXPECT_EQ(cn_.TransactionLevel(), 1);
    cn_.Execute("DELETE FROM MOVIMIENTOS WHERE NUM = 1");
    tx.commit();
  }
  EXPECT_EQ(cn_.TransactionLevel(), 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM MOVIMIENTOS"), 2);

  // The INSERT into a missing table throws before commit(). The destructor then rolls back the
  // DELETE without a condition, so the count stays at the 2 left by the first block.
  EXPECT_THROW(
      {
        ado::Transaction tx(cn_);
        cn_.Execute("DELETE FROM MOVIMIENTOS");
        cn_.Execute("INSERT INTO NO_EXISTE VALUES (1)");
        tx.commit();
      },
      vb::VbError);
  EXPECT_EQ(cn_.TransactionLevel(), 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM MOVIMIENTOS"), 2);

  {
    ado::Transaction tx(cn_);
    cn_.Execute("DELETE FROM MOVIMIENTOS");
    // The explicit rollback ends the transaction while the object is still in scope.
    tx.rollback();
    EXPECT_EQ(cn_.TransactionLevel(), 0);
  }
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM MOVIMIENTOS"), 2);
}

// Begun at another level, the connection keeps its own; a begin that fails leaves the
// transaction already open alone.
TEST_P(DataAccess, TransactionObjectLevelAndFailedBegin) {
  // The connection's own level, which the test expects the object to leave as it found it.
  cn_.IsolationLevel = ado::adXactReadCommitted;
  {
    ado::Transaction tx(cn_, ado::adXactSerializable);
    EXPECT_EQ(cn_.IsolationLevel, ado::adXactReadCommitted);
    cn_.Execute("DELETE FROM MOVIMIENTOS WHERE NUM = 1");
    // A second begin while one is open fails. Its failure must not touch the outer transaction:
    // the level stays 1, and the commit still removes row NUM 1.
    EXPECT_NE(ErrorNumber([&] { ado::Transaction otra(cn_, ado::adXactSerializable); }), 0);
    EXPECT_EQ(cn_.IsolationLevel, ado::adXactReadCommitted);
    EXPECT_EQ(cn_.TransactionLevel(), 1);
    tx.commit();
  }
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM MOVIMIENTOS"), 2);
}

// The server ended the transaction on its own (as SQL Server does after some errors): the
// rollback the destructor makes then fails on ODBC, and the destructor logs it instead of
// throwing. SQLite's provider sees the transaction is over and has nothing to undo.
TEST_P(DataAccess, TransactionObjectRollbackThatFailsIsLogged) {
  // The destructor's log goes to KZERR.LOG in the folder the temp variable names, as the read
  // below shows. The test points that variable at a private folder and keeps the old value to put
  // it back.
  const std::string carpeta = path_ + ".temp";
  ASSERT_EQ(::mkdir(carpeta.c_str(), 0700), 0);
  const char* antes = std::getenv("temp");
  const std::string temp = antes ? antes : "";
  ::setenv("temp", carpeta.c_str(), 1);
  {
    ado::Transaction tx(cn_);
    cn_.Execute("DELETE FROM MOVIMIENTOS WHERE NUM = 1");
    // A plain COMMIT ends the transaction behind the object, so its destructor meets a transaction
    // that is no longer there. The DELETE stays committed.
    cn_.Execute("COMMIT");
  }
  // Restored right after the block, before any check, so later tests see the original variable.
  if (antes) ::setenv("temp", temp.c_str(), 1);
  else ::unsetenv("temp");
  EXPECT_EQ(cn_.TransactionLevel(), 0);
  std::ifstream f(carpeta + "/KZERR.LOG", std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The folder is removed before the checks, whatever they find.
  std::filesystem::remove_all(carpeta);
  if (GetParam() == Via::Odbc) {
    // Matched as a prefix of the provider's message, followed by the driver's own text.
    EXPECT_THAT(log, testing::HasSubstr("Rutina: RollbackTrans Mensaje No se pudo deshacer la transacci"));
    EXPECT_THAT(log, testing::HasSubstr("no transaction is active"));
  } else {
    // A missing log file reads as empty through the ifstream, so this also passes when no file was
    // written.
    EXPECT_EQ(log, "");
  }
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM MOVIMIENTOS"), 2);
}

// ------------------------------------------------------------------ recordsets

TEST_P(DataAccess, ClientCursorMovesEveryWay) {
  // Set on the connection before Open, and the recordset, opened with default arguments, follows
  // it.
  cn_.CursorLocation = ado::adUseClient;
  Recordset rs;
  rs.Open("SELECT NUM, TEXTO FROM MOVIMIENTOS ORDER BY TIPO, NUM", cn_);
  EXPECT_EQ(rs.State(), ado::adStateOpen);
  EXPECT_EQ(rs.RecordCount(), 3);
  EXPECT_FALSE(rs.BOF());
  EXPECT_EQ(rs.AbsolutePosition(), 1);
  rs.MoveLast();
  EXPECT_EQ(rs.AbsolutePosition(), 3);
  EXPECT_TRUE(rs.Fields("TEXTO").Value().isNull());
  rs.MoveNext();
  EXPECT_TRUE(rs.Eof());
  // Past the last row, the position is -1. Moving further or reading a field both raise 3021.
  EXPECT_EQ(rs.AbsolutePosition(), -1);
  EXPECT_EQ(ErrorNumber([&] { rs.MoveNext(); }), 3021);
  EXPECT_EQ(ErrorNumber([&] { rs.Fields(0L).Value(); }), 3021);
  // From Eof, MovePrevious returns to the last row. From the first row, it reaches BOF, and
  // MoveNext from there lands back on NUM 1.
  rs.MovePrevious();
  EXPECT_EQ(rs.AbsolutePosition(), 3);
  rs.MoveFirst();
  rs.MovePrevious();
  EXPECT_TRUE(rs.BOF());
  rs.MoveNext();
  EXPECT_EQ(rs.Fields(0L).Value(), Variant(int32_t{1}));
  rs.Close();
  EXPECT_EQ(rs.State(), ado::adStateClosed);
  EXPECT_EQ(ErrorNumber([&] { rs.Close(); }), ado::adErrObjectClosed);
}

TEST_P(DataAccess, EmptySelectionIsBofAndEofWithItsFields) {
  Recordset rs;
  // WHERE 1 = 0 gives no rows but keeps the column list.
  rs.Open("SELECT * FROM CUENTAS WHERE 1 = 0", cn_, ado::adOpenStatic, ado::adLockReadOnly);
  EXPECT_TRUE(rs.BOF());
  EXPECT_TRUE(rs.Eof());
  EXPECT_EQ(rs.RecordCount(), 0);
  // All 13 columns of CUENTAS are there, each with its type, and CODIGO keeps the 20 of
  // VARCHAR(20).
  ASSERT_EQ(rs.FieldCount(), 13);
  EXPECT_EQ(rs.Fields("SALDO").Type, ado::adNumeric);
  EXPECT_EQ(rs.Fields("CODIGO").DefinedSize, 20);
  EXPECT_EQ(ErrorNumber([&] { rs.MoveFirst(); }), 3021);
}

TEST_P(DataAccess, StreamingCursorKnowsItsCountAndOnlyGoesForward) {
  Recordset rs;
  rs.CursorLocation = ado::adUseServer;
  rs.Open("SELECT CODIGO FROM CUENTAS ORDER BY CODIGO", cn_, ado::adOpenForwardOnly, ado::adLockReadOnly);
  // A forward-only server cursor still reports the real count up front.
  EXPECT_EQ(rs.RecordCount(), 3);
  EXPECT_EQ(rs.AbsolutePosition(), 1);
  EXPECT_EQ(rs.Fields(0L).Value(), Variant("A1"));
  rs.MoveNext();
  EXPECT_EQ(rs.AbsolutePosition(), 2);
  // Going back is refused. MoveFirst is allowed because it runs the selection again, and the walk
  // afterwards sees all three rows.
  EXPECT_NE(ErrorNumber([&] { rs.MovePrevious(); }), 0);
  rs.MoveFirst();  // runs the selection again
  EXPECT_EQ(rs.Fields(0L).Value(), Variant("A1"));
  int seen = 0;
  for (; !rs.Eof(); rs.MoveNext()) ++seen;
  EXPECT_EQ(seen, 3);
  // A read-only forward cursor refuses AddNew with the number used for selections that cannot be
  // updated.
  EXPECT_EQ(ErrorNumber([&] { rs.AddNew(); }), ado::adErrNoBaseTable);
}

// The count behind a streamed selection is the rows it gives, whatever its select list: a join
// that repeats column names, an aggregate without GROUP BY, DISTINCT, groups, an ordered alias.
TEST_P(DataAccess, StreamingCountIsTheSelectionsRows) {
  // Expected rows: the join keeps only A1 and B2, which have a PAIS. An aggregate without GROUP BY
  // gives one row even over no rows. O'NEIL is the only account without a PAIS, and its select
  // list repeats RAZON. DISTINCT and GROUP BY on TIPO give M and T. The IN subquery keeps A1 and
  // B2.
  const struct {
    const char* sql;
    long filas;
  } casos[] = {
      {"SELECT * FROM CUENTAS INNER JOIN PAISES ON CUENTAS.PAIS = PAISES.ID", 2},
      {"SELECT MAX(ID) AS M FROM CUENTAS", 1},
      {"SELECT MAX(ID) AS M FROM CUENTAS WHERE 1 = 0", 1},
      {"SELECT IFNULL(MAX(ID), 0) AS M FROM CUENTAS", 1},
      {"SELECT *, IFNULL(RAZON, CODIGO) AS RAZON FROM CUENTAS WHERE PAIS IS NULL", 1},
      {"SELECT DISTINCT TIPO FROM MOVIMIENTOS", 2},
      {"SELECT TIPO, COUNT(*) AS N FROM MOVIMIENTOS GROUP BY TIPO", 2},
      {"SELECT CODIGO AS C FROM CUENTAS WHERE PAIS IN (SELECT ID FROM PAISES) ORDER BY C", 2},
  };
  for (const auto& c : casos) {
    Recordset rs;
    rs.CursorLocation = ado::adUseServer;
    rs.Open(c.sql, cn_, ado::adOpenForwardOnly, ado::adLockReadOnly);
    // RecordCount is compared with the rows actually walked, so the count and the walk must agree.
    EXPECT_EQ(rs.RecordCount(), c.filas) << c.sql;
    long leidas = 0;
    for (; !rs.Eof(); rs.MoveNext()) ++leidas;
    EXPECT_EQ(leidas, c.filas) << c.sql;
  }
}

TEST_P(DataAccess, RecordsetsOutliveTheirConnectionSafely) {
  // Held in a unique_ptr so the test can destroy the connection while both recordsets are still
  // open.
  auto other = std::make_unique<Connection>();
  other->Open(connectionString());
  Recordset streaming, client;
  streaming.CursorLocation = ado::adUseServer;
  streaming.Open("SELECT CODIGO FROM CUENTAS", *other);
  client.Open("SELECT CODIGO FROM CUENTAS", *other, ado::adOpenStatic, ado::adLockOptimistic);
  other.reset();  // closes the connection
  // The streaming recordset needs the connection for every fetch, so moving on raises.
  EXPECT_EQ(ErrorNumber([&] { streaming.MoveNext(); }), ado::adErrInvalidConnection);
  client.MoveLast();  // rows already read stay readable
  EXPECT_FALSE(client.Fields(0L).Value().isNull());
  // The edit itself is accepted, but Update needs the connection and raises. CancelUpdate then
  // drops the edit before the recordset is destroyed.
  EXPECT_EQ(ErrorNumber([&] {
              client.Fields(0L).SetValue(Variant("Z"));
              client.Update();
            }),
            ado::adErrInvalidConnection);
  client.CancelUpdate();
}

TEST_P(DataAccess, FieldsAreFoundByNameIgnoringCase) {
  // Two fields answer to "codigo" in any case: CODIGO itself and the alias on RAZON.
  auto rs = cn_.Execute("SELECT CODIGO, RAZON AS codigo, ID FROM CUENTAS ORDER BY ID");
  EXPECT_EQ(rs->Fields("Codigo").Value(), Variant("A1"));  // the first of two with that name
  EXPECT_TRUE(rs->HasField("id"));
  EXPECT_FALSE(rs->HasField("nada"));
  EXPECT_EQ(ErrorNumber([&] { rs->Fields("nada"); }), 3265);
  // Index 3 is out of range with three fields, and raises the same number as an unknown name.
  EXPECT_EQ(ErrorNumber([&] { rs->Fields(3L); }), 3265);
  EXPECT_EQ(ErrorNumber([&] { (*rs)["RAZON"]; }), 3265) << "an alias hides the column's own name";
}

TEST_P(DataAccess, FieldTypesAndValuesAsAdoGivesThem) {
  auto rs = cn_.Execute("SELECT * FROM CUENTAS WHERE CODIGO = 'A1'");
  struct Expect {
    const char* name;
    int type;
  };
  // Declared types map as follows: BIT to boolean, DECIMAL to numeric, MONEY to currency, FLOAT to
  // double, DATETIME to timestamp, CHAR to char, BLOB to long binary, SMALLINT to small integer.
  const Expect types[] = {{"ID", ado::adInteger},     {"CODIGO", ado::adVarChar}, {"ACTIVO", ado::adBoolean},
                          {"SALDO", ado::adNumeric},  {"LIMITE", ado::adCurrency}, {"TASA", ado::adDouble},
                          {"ALTA", ado::adDBTimeStamp}, {"TIPO", ado::adChar},     {"IMAGEN", ado::adLongVarBinary},
                          {"CANT", ado::adSmallInt}};
  for (const auto& t : types) EXPECT_EQ(rs->Fields(t.name).Type, t.type) << t.name;
  EXPECT_EQ(rs->Fields("SALDO").Precision, 18);
  if (GetParam() == Via::Sqlite) {
    EXPECT_EQ(rs->Fields("SALDO").NumericScale, 2);  // the ODBC driver loses it
  }
  EXPECT_EQ(rs->Fields("TIPO").DefinedSize, 1);
  EXPECT_EQ(rs->Fields("RAZON").DefinedSize, 100);

  EXPECT_EQ(rs->Fields("ACTIVO").Value(), Variant(true));
  ASSERT_NE(rs->Fields("SALDO").Value().get<vb::Decimal>(), nullptr);
  // The stored 1234.50 reads back as 1234.5, with no trailing zero.
  EXPECT_EQ(rs->Fields("SALDO").Value().get<vb::Decimal>()->toText(), "1234.5");
  // The raw count 1002500 matches the stored 100.25 at four implied decimals, as 15000 matches 1.5
  // in the SQL Server test.
  EXPECT_EQ(rs->Fields("LIMITE").Value(), Variant(vb::Currency{1002500}));
  EXPECT_EQ(rs->Fields("TASA").Value(), Variant(0.5));
  ASSERT_TRUE(rs->Fields("ALTA").Value().isDate());
  EXPECT_EQ(rs->Fields("ALTA").Value().get<vb::Date>()->toIso(), "2026-12-12T18:30:00");
  // Non-ASCII text must come back byte for byte.
  EXPECT_EQ(rs->Fields("RAZON").Value(), Variant("Ñandú S.A."));
  // The three bytes of X'00FF10', with the leading zero byte kept.
  EXPECT_EQ(rs->Fields("IMAGEN").Value(), Variant(vb::Bytes{0x00, 0xFF, 0x10}));
  EXPECT_EQ(rs->Fields("CANT").Value(), Variant(int16_t{7}));

  auto nulls = cn_.Execute("SELECT RAZON, ACTIVO, ALTA FROM CUENTAS WHERE CODIGO = 'O''NEIL'");
  // O'NEIL left RAZON, ACTIVO and ALTA unset, so all three read as null.
  for (long i = 0; i < 3; ++i) EXPECT_TRUE(nulls->Fields(i).Value().isNull()) << i;
}

TEST_P(DataAccess, GetRowsReadsFromTheCurrentRow) {
  // Ordered, the rows are (1,M), (2,M), (2,T). After one MoveNext, GetRows reads from (2,M) to the
  // end: rows[0][0] is 2, rows[1][1] is T, and the recordset ends at Eof.
  auto rs = cn_.Execute("SELECT NUM, TIPO FROM MOVIMIENTOS ORDER BY TIPO, NUM");
  rs->MoveNext();
  auto rows = rs->GetRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0], Variant(int32_t{2}));
  EXPECT_EQ(rows[1][1], Variant("T"));
  EXPECT_TRUE(rs->Eof());
}

// ------------------------------------------------------------------ AddNew / Update

TEST_P(DataAccess, AddNewInsertsTheRowWithItsTypes) {
  Recordset rs;
  // An empty selection still gives an updatable recordset with every column to fill.
  rs.Open("SELECT * FROM CUENTAS WHERE 1 = 0", cn_, ado::adOpenDynamic, ado::adLockOptimistic);
  rs.AddNew();
  EXPECT_EQ(rs.EditMode(), ado::adEditAdd);
  rs.Fields("codigo").SetValue(Variant("NUEVO"));
  rs.Fields("PAIS").SetValue(Variant("  2"));  // text into a number, as the program writes it
  rs.Fields("ALTA").SetValue(Variant(vb::Date::fromParts(2026, 12, 12)));
  rs.Fields("ACTIVO").SetValue(Variant(true));
  rs.Fields("SALDO").SetValue(Variant(12.5));
  // Text that cannot be read as a number is refused at SetValue with 3421, before Update. The
  // values already set are kept.
  EXPECT_EQ(ErrorNumber([&] { rs.Fields("PAIS").SetValue(Variant("dos")); }), 3421);
  rs.Update();
  EXPECT_EQ(rs.EditMode(), ado::adEditNone);
  EXPECT_EQ(rs.RecordCount(), 1);
  // Update reads back the new AUTOINCREMENT key into the recordset.
  EXPECT_EQ(rs.Fields("ID").Value().toLong(), scalar("SELECT ID FROM CUENTAS WHERE CODIGO = 'NUEVO'"));
  EXPECT_EQ(scalar("SELECT PAIS FROM CUENTAS WHERE CODIGO = 'NUEVO' AND ACTIVO = 1"), 2);

  auto check = cn_.Execute("SELECT ALTA, SALDO FROM CUENTAS WHERE CODIGO = 'NUEVO'");
  // A date built from parts alone has no time, so its ISO text is the date only.
  EXPECT_EQ(check->Fields("ALTA").Value().toDate().toIso(), "2026-12-12");
  EXPECT_EQ(check->Fields("SALDO").Value().toDouble(), 12.5);
}

TEST_P(DataAccess, EditingARowUpdatesOnlyThatRow) {
  Recordset rs;
  // Ordered by ID, MoveNext reaches B2, whose RAZON is Beta.
  rs.Open("SELECT ID, CODIGO, RAZON FROM CUENTAS ORDER BY ID", cn_, ado::adOpenKeyset, ado::adLockOptimistic);
  rs.MoveNext();
  rs.Fields("RAZON").SetValue(Variant("Beta SRL"));
  EXPECT_EQ(rs.EditMode(), ado::adEditInProgress);
  // OriginalValue keeps the value read until Update succeeds.
  EXPECT_EQ(rs.Fields("RAZON").OriginalValue(), Variant("Beta"));
  rs.Update();
  EXPECT_EQ(rs.Fields("RAZON").Value(), Variant("Beta SRL"));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUENTAS WHERE RAZON = 'Beta SRL'"), 1);
  // A1 keeps its name, so only the edited row changed.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUENTAS WHERE RAZON = 'Ñandú S.A.'"), 1);
}

TEST_P(DataAccess, EditingATableWithoutKeyFindsTheRowByItsValues) {
  Recordset rs;
  // MOVIMIENTOS has no key, and only one row has TIPO T, the one with a null TEXTO. The count of 1
  // afterwards shows exactly that row changed.
  rs.Open("SELECT * FROM MOVIMIENTOS WHERE TIPO = 'T'", cn_, ado::adOpenDynamic, ado::adLockOptimistic);
  rs.Fields("TEXTO").SetValue(Variant("anulado"));
  rs.Update();
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM MOVIMIENTOS WHERE TEXTO = 'anulado'"), 1);
}

TEST_P(DataAccess, PendingEditBlocksCloseUntilCancelled) {
  Recordset rs;
  rs.Open("SELECT * FROM MOVIMIENTOS", cn_, ado::adOpenDynamic, ado::adLockOptimistic);
  rs.AddNew();
  rs.Fields("TIPO").SetValue(Variant("M"));
  // Close is refused while an AddNew is pending. CancelUpdate returns to the first row and inserts
  // nothing.
  EXPECT_EQ(ErrorNumber([&] { rs.Close(); }), ado::adErrOperationNotAllowed);
  rs.CancelUpdate();
  EXPECT_EQ(rs.EditMode(), ado::adEditNone);
  EXPECT_EQ(rs.AbsolutePosition(), 1);
  rs.Close();
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM MOVIMIENTOS"), 3);
}

TEST_P(DataAccess, FailedUpdateKeepsTheEditAndReportsTheError) {
  Recordset rs;
  rs.Open("SELECT CODIGO FROM CUENTAS", cn_, ado::adOpenDynamic, ado::adLockOptimistic);
  rs.AddNew();
  rs.Fields("CODIGO").SetValue(Variant("A1"));
  // The duplicate A1 fails, but the recordset stays in add mode so the caller can change the value
  // or cancel.
  EXPECT_EQ(ErrorNumber([&] { rs.Update(); }), ado::adErrIntegrity);
  EXPECT_EQ(cn_.errors().Item(0).NativeError, ado::nativeDuplicateKey);
  EXPECT_EQ(rs.EditMode(), ado::adEditAdd);
  rs.CancelUpdate();
}

// A statement that meets another program's write lock ends, once the time-out is over, as a
// time-out on either road, and the connection counts it (a run stops waiting by that count).
TEST_P(DataAccess, AWriterLockEndsAsACountedTimeOut) {
  // SQLite's ODBC driver waits as long as its connection string says.
  cn_.Close();
  // Set before Open so the connection starts with a one-second time-out.
  cn_.CommandTimeout = 1;
  cn_.Open(connectionString() + (GetParam() == Via::Odbc ? ";Timeout=1000" : ""));
  sqlite3* otro = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &otro), SQLITE_OK);
  // A second handle takes an exclusive lock, which blocks both writing and reading on the file.
  ASSERT_EQ(sqlite3_exec(otro, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  // Measured as a difference, so time-outs counted earlier on this connection do not matter.
  const long antes = cn_.TimeOuts();
  EXPECT_EQ(ErrorNumber([&] { cn_.Execute("UPDATE CUENTAS SET RAZON = RAZON"); }), ado::adErrTimeout);
  EXPECT_EQ(ErrorNumber([&] { cn_.Execute("SELECT COUNT(*) FROM CUENTAS"); }), ado::adErrTimeout);
  // On failure, the message shows the description of the first error, if there is one.
  EXPECT_EQ(cn_.TimeOuts() - antes, 2) << (cn_.errors().Count() > 0 ? cn_.errors().Item(0).Description : "");
  // Once the lock is released, the same connection reads normally again.
  sqlite3_exec(otro, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(otro);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUENTAS"), 3);
}

TEST_P(DataAccess, OnlySingleTableSelectionsAreUpdatable) {
  // A join, a cross product, an aggregate and a union, each without a single base table to write
  // to.
  const char* notUpdatable[] = {
      "SELECT C.CODIGO, P.NOMBRE FROM CUENTAS C JOIN PAISES P ON P.ID = C.PAIS",
      "SELECT CODIGO FROM CUENTAS, PAISES",
      "SELECT COUNT(*) AS N FROM CUENTAS",
      "SELECT CODIGO FROM CUENTAS UNION SELECT NOMBRE FROM PAISES",
  };
  for (const char* sql : notUpdatable) {
    SCOPED_TRACE(sql);
    Recordset rs;
    rs.Open(sql, cn_, ado::adOpenDynamic, ado::adLockOptimistic);
    EXPECT_EQ(ErrorNumber([&] { rs.AddNew(); }), ado::adErrNoBaseTable);
  }
  Recordset ro;
  ro.Open("SELECT * FROM CUENTAS", cn_, ado::adOpenStatic, ado::adLockReadOnly);
  // A read-only lock refuses the edit already at SetValue, with the same number.
  EXPECT_EQ(ErrorNumber([&] { ro.Fields("RAZON").SetValue(Variant("x")); }), ado::adErrNoBaseTable);
}

// ------------------------------------------------------------------ schema rowsets

TEST_P(DataAccess, SchemaListsTablesViewsAndColumns) {
  auto tables = cn_.OpenSchema(ado::adSchemaTables);
  std::map<std::string, std::string> seen;
  for (; !tables->Eof(); tables->MoveNext())
    seen[tables->Fields("TABLE_NAME").Value().text()] = tables->Fields("TABLE_TYPE").Value().text();
  EXPECT_EQ(seen["CUENTAS"], "TABLE");
  EXPECT_EQ(seen["V_CUENTAS"], "VIEW");
  // sqlite_sequence is the table SQLite creates for AUTOINCREMENT. It must not be listed as a user
  // table.
  EXPECT_EQ(seen.count("sqlite_sequence"), 0u);

  // The restrictions are catalog, schema, table and column, and an empty Variant leaves one open.
  // The lowercase table name still matches, and the columns come in their declared order.
  auto cols = cn_.OpenSchema(ado::adSchemaColumns, {Variant(), Variant(), Variant("movimientos"), Variant()});
  std::vector<std::string> names;
  for (; !cols->Eof(); cols->MoveNext()) names.push_back(cols->Fields("COLUMN_NAME").Value().text());
  EXPECT_THAT(names, testing::ElementsAre("TIPO", "NUM", "TEXTO"));
  auto one = cn_.OpenSchema(ado::adSchemaColumns, {Variant(), Variant(), Variant("CUENTAS"), Variant("saldo")});
  ASSERT_EQ(one->RecordCount(), 1);
  // DATA_TYPE holds the ADO type code as a 32-bit integer.
  EXPECT_EQ(one->Fields("DATA_TYPE").Value(), Variant(int32_t{ado::adNumeric}));
}

// Runs every TEST_P with both providers; the ODBC run skips itself where the driver is not
// registered.
INSTANTIATE_TEST_SUITE_P(Providers, DataAccess, testing::Values(Via::Sqlite, Via::Odbc), ViaName);

}  // namespace
