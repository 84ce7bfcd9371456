// The database class on the embedded engine, with scripted dialogs and a connection that
// can be made to fail.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "db/DB_Dll.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/TextFile.h"
#include "tests/db/DbTestUtil.h"

namespace {

// Inline schema for these tests. CLAVES holds a blank-padded code ('   12') and a code containing
// an apostrophe, which the lookup tests rely on. VW_CLAVES is a view, so ExisteTablaDB is also
// checked against views. MV_TRANSMISIONES and TA_USUARIOS start empty.
const char* kSchema = R"(
CREATE TABLE TA_USUARIOS (nombre VARCHAR(30) COLLATE SQLSERVER_CI, Administrador VARCHAR(5) COLLATE SQLSERVER_CI);
CREATE TABLE MV_TRANSMISIONES (TRANSMISION VARCHAR(4) COLLATE SQLSERVER_CI, TIPO VARCHAR(1) COLLATE SQLSERVER_CI);
CREATE TABLE V_MA_ARTICULOS (idarticulo VARCHAR(25) COLLATE SQLSERVER_CI, OTRA VARCHAR(10) COLLATE SQLSERVER_CI);
CREATE TABLE CLAVES (CODIGO VARCHAR(10) COLLATE SQLSERVER_CI PRIMARY KEY, NUM INTEGER, DESCRIPCION VARCHAR(30) COLLATE SQLSERVER_CI);
CREATE TABLE V_TA_UNIDAD (CODIGO VARCHAR(4) COLLATE SQLSERVER_CI, DESCRIPCION VARCHAR(30) COLLATE SQLSERVER_CI);
CREATE VIEW VW_CLAVES AS SELECT * FROM CLAVES;
INSERT INTO CLAVES VALUES ('   12', 12, 'doce');
INSERT INTO CLAVES VALUES ('O''Brien', 7, 'apostrofe');
)";

// Fixture like DbFixture but built on the small inline schema. Its terminate hook records exit
// codes, so paths that would end the program can be asserted without stopping the test runner.
class DbSqlite : public ::testing::Test {
 protected:
  void SetUp() override {
    sys::SetProgramFolder(dir.path());
    dbfile = dir.file("velomar.db");
    dbtest::CreateDb(dbfile, kSchema);
    dlg = std::make_shared<ui::ScriptedDialogs>();
    over = std::make_unique<ui::DialogsOverride>(dlg);
    main = std::make_shared<DB_Dll>();
    SetConexionDB(main);
    dbHooks() = DbHooks{};
    // Tests that reach the end-the-program branch expect exactly {0} here, one call with code 0.
    dbHooks().terminate = [this](int code) { terminated.push_back(code); };
  }
  // Undoes SetUp in reverse: the global connection is cleared before the fixture's own pointer is
  // dropped, then the dialog override and the program folder.
  void TearDown() override {
    dbHooks() = DbHooks{};
    SetConexionDB(nullptr);
    main.reset();
    over.reset();
    sys::SetProgramFolder("");
  }
  // Opens the fixture file as PEDRO. With validaAdmin false, gEsAdmin is set true without a query;
  // with true, it comes from a TA_USUARIOS lookup. EXPECT is used instead of ASSERT so the
  // reference is still returned.
  DB_Dll& Open(bool validaAdmin = false) {
    main->gServidor = "sqlite";
    main->gDBName = dbfile;
    main->gUsuario = "PEDRO";
    main->OpenServerADODB(false, ado::adUseClient, "", validaAdmin, true);
    EXPECT_TRUE(main->gOpenFlag);
    return *main;
  }
  // Relies on EjecutaConsultaSQL never throwing: failures are left on gCnn.errors(), so the first
  // error's description is printed when the count is not zero.
  void Exec(const std::string& sql) {
    long n = 0;
    main->EjecutaConsultaSQL(sql, n);
    ASSERT_EQ(main->gCnn.errors().Count(), 0) << sql << ": " << main->gCnn.errors().Item(0).Description;
  }
  // Clears `opened` and installs a beforeOpen hook that appends every statement text the class
  // opens. Tests read the `opened` member afterwards.
  std::vector<std::string> RecordOpens() {
    opened.clear();
    dbHooks().beforeOpen = [this](DB_Dll&, const std::string& sql) { opened.push_back(sql); };
    return opened;
  }
  // The default error log lives in the program folder, which SetUp points at the temp dir.
  std::string LogPath() const { return dir.file("KZERR.LOG"); }

  dbtest::TempDir dir;
  std::string dbfile;
  std::shared_ptr<ui::ScriptedDialogs> dlg;
  std::unique_ptr<ui::DialogsOverride> over;
  std::shared_ptr<DB_Dll> main;
  std::vector<int> terminated;
  std::vector<std::string> opened;
};

// ---------------------------------------------------------------------------------------------
// Opening

TEST_F(DbSqlite, OpensTheEmbeddedEngineFromServerSqlite) {
  DB_Dll& db = Open();
  EXPECT_EQ(db.gConnString, "PROVIDER=SQLITE;Data Source=" + dbfile + ";");
  EXPECT_EQ(db.gProveedor, "SQLOLEDB");
  EXPECT_EQ(db.gCnn.State(), ado::adStateOpen);
  EXPECT_TRUE(db.gEsAdmin);  // ValidaAdmin False
  EXPECT_TRUE(dlg->shown.empty());
}

// Each row rewrites TA_USUARIOS with a single row for '  PEDRO ' stored with blanks, so the lookup
// has to trim the name. Values '1', ' 1' and '1abc' are expected to grant admin; '2', '0', '' and
// a missing row are not. Among these rows, only a value whose leading number is 1 gives admin.
TEST_F(DbSqlite, AdministratorFlagFromTaUsuarios) {
  struct Row {
    const char* valor;  // nullptr: no row for the user
    bool admin;
  };
  const Row rows[] = {{"1", true}, {" 1", true}, {"1abc", true}, {"2", false},
                      {"0", false}, {"", false},  {nullptr, false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.valor ? r.valor : "(no row)");
    {
      DB_Dll& db = Open();
      Exec("DELETE FROM TA_USUARIOS");
      if (r.valor) Exec(std::string("INSERT INTO TA_USUARIOS VALUES ('  PEDRO ', '") + r.valor + "')");
      // Closed so that the following Open(true) is a fresh connect followed by the admin lookup.
      // The setup open above skips the lookup.
      db.gCnn.Close();
    }
    // Starts from the opposite of the expected value, so a pass proves Open(true) wrote the flag
    // and did not just leave it as it was.
    main->gEsAdmin = !r.admin;
    Open(true);
    EXPECT_EQ(main->gEsAdmin, r.admin);
    main->gCnn.Close();
  }
}

// With validaAdmin false the flag becomes true and no statement is opened at all.
TEST_F(DbSqlite, ValidaAdminFalseMakesAdminWithoutQuery) {
  RecordOpens();
  Open(false);
  EXPECT_TRUE(main->gEsAdmin);
  EXPECT_TRUE(opened.empty());
}

TEST_F(DbSqlite, AdminLookupStatementText) {
  RecordOpens();
  Open(true);
  ASSERT_EQ(opened.size(), 1u);
  // Compared character for character, double and trailing blanks included, so any spacing change
  // in the built statement breaks this. The stored name is trimmed in SQL while the user name is
  // compared as given.
  EXPECT_EQ(opened[0], "SELECT TOP 1 * FROM ta_usuarios with(nolock)  WHERE LTRIM(RTRIM(nombre)) ='PEDRO' ");
}

// A missing file makes the connect fail, and answering No ends the retry loop with gOpenFlag
// false.
TEST_F(DbSqlite, ConnectionErrorBoxNoLeavesFlagFalseAndShowsNoPassword) {
  main->gServidor = "sqlite";
  main->gDBName = dir.file("missing.db");
  main->gUsuario = "PEDRO";
  main->gUserPassWord = "S3cretPw";
  dlg->answers.push_back(vb::vbNo);
  main->OpenServerADODB(false, ado::adUseClient, "", true, true);
  EXPECT_FALSE(main->gOpenFlag);
  ASSERT_EQ(dlg->shown.size(), 1u);
  EXPECT_EQ(dlg->shown[0].title, " Error de Conexion a Base de Datos");
  EXPECT_EQ(dlg->shown[0].style, ui::vbYesNo + ui::vbCritical);
  EXPECT_NE(dlg->shown[0].prompt.find(" - Desea Intentarlo Nuevamente??? "), std::string::npos);
  // The prompt is expected to name the server followed by a backslash and BORVEX as it stands,
  // while the password set above must not appear anywhere in it.
  EXPECT_NE(dlg->shown[0].prompt.find("sqlite\\BORVEX"), std::string::npos);
  EXPECT_EQ(dlg->shown[0].prompt.find("S3cretPw"), std::string::npos);
}

// Answering Yes to the error box opens the connection dialog once, pre-filled with the failing
// DBName. Returning false from the hook cancels, and no further attempt or dialog follows.
TEST_F(DbSqlite, ConnectionErrorYesAsksAgainAndCancelEnds) {
  main->gServidor = "sqlite";
  main->gDBName = dir.file("missing.db");
  int asked = 0;
  dbHooks().connectionDialog = [&](ConnectionRequest& r) {
    ++asked;
    EXPECT_EQ(r.DBName, dir.file("missing.db"));
    return false;
  };
  dlg->answers.push_back(vb::vbYes);
  main->OpenServerADODB(false, ado::adUseClient, "", true, true);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(main->gOpenFlag);
}

TEST_F(DbSqlite, ConnectionErrorYesWithCorrectedParametersOpens) {
  main->gServidor = "sqlite";
  main->gDBName = dir.file("missing.db");
  dbHooks().connectionDialog = [&](ConnectionRequest& r) {
    // The hook corrects the request in place and returns true, so the open is retried with the new
    // file and succeeds.
    r.DBName = dbfile;
    return true;
  };
  dlg->answers.push_back(vb::vbYes);
  main->OpenServerADODB(false, ado::adUseClient, "", false, true);
  EXPECT_TRUE(main->gOpenFlag);
  EXPECT_EQ(main->gCnn.State(), ado::adStateOpen);
}

TEST_F(DbSqlite, DialogCancelledMeansNoOpenAttempt) {
  int connects = 0;
  dbHooks().beforeConnect = [&](DB_Dll&) { ++connects; };
  dbHooks().connectionDialog = [](ConnectionRequest&) { return false; };
  main->gEsAdmin = true;
  // The first argument true shows the connection dialog before any connect. Cancelling it means
  // beforeConnect never runs and gEsAdmin keeps its earlier value.
  main->OpenServerADODB(true, ado::adUseClient, "", true, true);
  EXPECT_FALSE(main->gOpenFlag);
  EXPECT_EQ(connects, 0);
  EXPECT_TRUE(main->gEsAdmin);
}

TEST_F(DbSqlite, DialogChoosingOracleMarksTheServer) {
  dbHooks().connectionDialog = [](ConnectionRequest& r) {
    r.Servidor = "SRV";
    r.DBName = "ORCL";
    r.Usuario = "u";
    r.PassWord = "p";
    // Plataforma 1 is expected to choose the Oracle provider, build its connection string from the
    // request fields and mark gServidor with a leading '#'.
    r.Plataforma = 1;
    return true;
  };
  // No Oracle server is reached because the connect throws. With the last OpenServerADODB argument
  // false, the failure is expected to raise no box.
  dbHooks().beforeConnect = [](DB_Dll&) { throw vb::VbError(-2147467259, "sin servidor"); };
  main->OpenServerADODB(true, ado::adUseClient, "", true, false);
  EXPECT_EQ(main->gServidor, "#SRV");
  EXPECT_EQ(main->gProveedor, "OraOLEDB.Oracle.1");
  EXPECT_EQ(main->gConnString, "Provider=OraOLEDB.Oracle.1;Data Source=ORCL;User Id=u;Password=p;");
  EXPECT_FALSE(main->gOpenFlag);
  EXPECT_TRUE(dlg->shown.empty());
}

// A first connect failing with 3705 is expected to close the connection and try again exactly
// once, giving two calls and an open connection.
TEST_F(DbSqlite, Error3705ClosesAndRetriesOnce) {
  int calls = 0;
  dbHooks().beforeConnect = [&](DB_Dll&) {
    if (calls++ == 0) throw vb::VbError(3705, "abierto");
  };
  Open();
  EXPECT_EQ(calls, 2);
  main->gCnn.Close();

  calls = 0;
  // When every attempt fails with 3705, the retry still happens only once: two calls, then
  // gOpenFlag false.
  dbHooks().beforeConnect = [&](DB_Dll&) {
    ++calls;
    throw vb::VbError(3705, "abierto");
  };
  main->OpenServerADODB(false, ado::adUseClient, "", false, false);
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(main->gOpenFlag);
}

// ReintentaConectar is expected to reopen the connection and keep the CommandTimeout that was set
// before it, 360 here.
TEST_F(DbSqlite, ReconnectRestoresTimeoutAndReopens) {
  Open();
  main->gCnn.CommandTimeout = 360;
  main->ReintentaConectar();
  EXPECT_TRUE(main->gOpenFlag);
  EXPECT_EQ(main->gCnn.State(), ado::adStateOpen);
  EXPECT_EQ(main->gCnn.CommandTimeout, 360);
}

// A reconnect that fails ends with no box and gOpenFlag false, yet the earlier CommandTimeout of
// 120 is still put back.
TEST_F(DbSqlite, ReconnectWithEFailEndsSilently) {
  Open();
  main->gCnn.CommandTimeout = 120;
  dbHooks().beforeConnect = [](DB_Dll&) { throw vb::VbError(-2147467259, "caida"); };
  main->ReintentaConectar();
  EXPECT_FALSE(main->gOpenFlag);
  EXPECT_TRUE(dlg->shown.empty());
  EXPECT_EQ(main->gCnn.CommandTimeout, 120);
}

TEST_F(DbSqlite, LocalFileOpensWithBoundedRetries) {
  DB_Dll db;
  db.gDBName = dir.file("missing.db");
  // Three choices of a missing file, then the message.
  for (int i = 0; i < 3; ++i) dlg->texts.push_back(dir.file("missing.db"));
  // Each queued text answers one file-search dialog. Four boxes in all (three searches then the
  // final message) only add up if the search stops after three tries.
  db.OpenLocalADODB("", "", "");
  EXPECT_FALSE(db.gOpenFlag);
  ASSERT_FALSE(dlg->shown.empty());
  EXPECT_EQ(dlg->shown[0].title, "Buscar Base de Datos");
  // A file that exists opens on the first try, with no search dialog.
  EXPECT_EQ(dlg->shown.size(), 4u);

  DB_Dll ok;
  ok.gDBName = dbfile;
  ok.OpenLocalADODB("", "", "");
  EXPECT_TRUE(ok.gOpenFlag);
  EXPECT_EQ(ok.gCnn.State(), ado::adStateOpen);

  // A file ending in .mdb is expected to be refused with a message, not opened.
  DB_Dll access;
  access.gDBName = dir.file("viejo.mdb");
  access.OpenLocalADODB("", "", "");
  EXPECT_FALSE(access.gOpenFlag);
  ASSERT_FALSE(dlg->shown.empty());
  EXPECT_NE(dlg->shown.back().prompt.find("no se puede abrir en este sistema"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Statements

TEST_F(DbSqlite, StatementsNeverRaiseAndErrorsStayVisible) {
  Open();
  long n = 0;
  // The row count comes back through n. A second insert with the same primary key 'A' leaves its
  // provider error on gCnn.errors() without throwing.
  main->EjecutaConsultaSQL(std::string("INSERT INTO CLAVES (CODIGO, NUM) VALUES ('A', 1)"), n);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(main->gCnn.errors().Count(), 0);
  main->EjecutaConsultaSQL(std::string("INSERT INTO CLAVES (CODIGO, NUM) VALUES ('A', 2)"), n);
  ASSERT_GT(main->gCnn.errors().Count(), 0);
  EXPECT_EQ(main->gCnn.errors().Item(0).NativeError, 2627);
  // A later success clears them.
  main->EjecutaConsultaSQL(std::string("UPDATE CLAVES SET NUM = 3 WHERE CODIGO = 'A'"), n);
  EXPECT_EQ(main->gCnn.errors().Count(), 0);
  EXPECT_EQ(n, 1);
}

// The hook adds a truncation error to the collection and then throws. For both target tables
// exactly one error, the 8152 one, must remain afterwards, so handling the caught exception may
// neither clear the collection nor add a second entry.
TEST_F(DbSqlite, TruncationIsNeverErased) {
  Open();
  for (bool trans : {false, true}) {
    // Reinstalled on each pass so both statements meet the same injected failure.
    dbHooks().beforeExecute = [](DB_Dll& d, const std::string&) {
      ado::Error e;
      e.Number = -2147217833;
      e.NativeError = 8152;
      e.Description = "String or binary data would be truncated.";
      d.gCnn.errors().Add(e);
      throw vb::VbError(-2147217833, e.Description);
    };
    long n = 0;
    main->EjecutaConsultaSQL(std::string(trans ? "INSERT INTO MV_TRANSMISIONES VALUES ('1','M')"
                                               : "INSERT INTO CLAVES (CODIGO) VALUES ('ABCDEFGHIJKL')"),
                             n);
    ASSERT_EQ(main->gCnn.errors().Count(), 1);
    EXPECT_EQ(main->gCnn.errors().Item(0).NativeError, 8152);
  }
}

// A thrown error with no entry in the provider's collection (number 5) is expected to be added
// there as a single item, readable like a provider error.
TEST_F(DbSqlite, FailureOutsideTheProviderIsRecorded) {
  Open();
  dbHooks().beforeExecute = [](DB_Dll&, const std::string&) { throw vb::VbError(5, "Argumento no valido"); };
  main->EjecutaConsultaSQL("UPDATE CLAVES SET NUM = 1");
  ASSERT_EQ(main->gCnn.errors().Count(), 1);
  EXPECT_EQ(main->gCnn.errors().Item(0).Number, 5);

  // A DB_Dll that was never opened also records one error and does not throw.
  DB_Dll closed;
  closed.EjecutaConsultaSQL("UPDATE CLAVES SET NUM = 1");
  EXPECT_EQ(closed.gCnn.errors().Count(), 1);
}

// Each row fixes the statement sent for one admin setting. The @ADMIN_ marker is removed whatever
// its case. For non-administrators, plain table names in a drop-and-create view script gain SS_,
// while marked names only lose the marker. Admins and other statements keep the names as written.
TEST_F(DbSqlite, MarkerAndSynonymStepOfStatements) {
  Open();
  std::vector<std::string> sent;
  dbHooks().beforeExecute = [&](DB_Dll&, const std::string& sql) { sent.push_back(sql); };
  struct Row {
    std::string in;
    bool admin;
    std::string out;
  };
  // Built once and reused: with admin false it gains SS_; a trailing DELETE makes the whole script
  // stay unchanged.
  const std::string dropCreate = "DROP VIEW VX CREATE VIEW VX AS SELECT * FROM MA_CUENTAS WHERE X=1";
  const Row rows[] = {
      {"UPDATE @ADMIN_MA_CUENTAS SET X=1", false, "UPDATE MA_CUENTAS SET X=1"},
      {"UPDATE @admin_MA_CUENTAS SET X=1", false, "UPDATE MA_CUENTAS SET X=1"},
      {"UPDATE @Admin_MA_CUENTAS SET X=1", true, "UPDATE MA_CUENTAS SET X=1"},
      {"UPDATE MA_CUENTAS SET X=1", false, "UPDATE MA_CUENTAS SET X=1"},
      {dropCreate, false, "DROP VIEW VX CREATE VIEW VX AS SELECT * FROM SS_MA_CUENTAS WHERE X=1"},
      {dropCreate, true, dropCreate},
      {dropCreate + " DELETE FROM Y WHERE 1=1", false, dropCreate + " DELETE FROM Y WHERE 1=1"},
      {"DROP VIEW VX CREATE VIEW VX AS SELECT * FROM @Admin_MA_CUENTAS WHERE X=1", false, dropCreate},
      // Column names that hold the keywords do not make a drop-and-create script.
      {"UPDATE MA_CUENTAS SET CREATED_AT=1, DROPPED=1 WHERE X=1", false,
       "UPDATE MA_CUENTAS SET CREATED_AT=1, DROPPED=1 WHERE X=1"},
  };
  // The captured text and the caller's variable must both equal the expected output, which proves
  // the rewrite is done in place and only one statement is sent.
  for (const auto& r : rows) {
    sent.clear();
    main->gEsAdmin = r.admin;
    std::string s = r.in;
    long n = 0;
    main->EjecutaConsultaSQL(s, n);
    ASSERT_EQ(sent.size(), 1u) << r.in;
    EXPECT_EQ(sent[0], r.out) << r.in;
    EXPECT_EQ(s, r.out) << "the caller's text is rewritten in place";
  }
}

TEST_F(DbSqlite, StatementReturnsItsRecordset) {
  Open();
  std::unique_ptr<ado::Recordset> rs;
  long n = 0;
  // Passing the third argument asks for the statement's result as an open recordset owned by the
  // caller.
  main->EjecutaConsultaSQL(std::string("SELECT NUM FROM CLAVES WHERE NUM = 12"), n, &rs);
  ASSERT_TRUE(rs);
  ASSERT_EQ(rs->State(), ado::adStateOpen);
  EXPECT_EQ(rs->Fields("NUM").Value().toLong(), 12);
}

// ---------------------------------------------------------------------------------------------
// Recordsets and the lost-connection loop

TEST_F(DbSqlite, RecordsetInAddNewIsCancelledThenReopened) {
  Open();
  ado::Recordset rs;
  // A keyset, optimistic recordset is used so AddNew is allowed. Reopening the same object while a
  // new row is pending is expected to cancel that row and open the new query with no dialog.
  main->AbrirRecordset("SELECT * FROM CLAVES", rs, nullptr, ado::adOpenKeyset, ado::adLockOptimistic);
  ASSERT_EQ(rs.State(), ado::adStateOpen);
  rs.AddNew();
  main->AbrirRecordset("SELECT * FROM CLAVES WHERE NUM = 12", rs);
  EXPECT_EQ(rs.State(), ado::adStateOpen);
  EXPECT_FALSE(rs.Eof());
  EXPECT_TRUE(dlg->shown.empty());
}

// AbrirRecordset takes the text by reference, so the marker is removed from the caller's own
// string too.
TEST_F(DbSqlite, AbrirRecordsetRewritesTheCallersText) {
  Open();
  main->gEsAdmin = false;
  std::string s = "SELECT * FROM @Admin_CLAVES WHERE NUM = 12";
  ado::Recordset rs;
  main->AbrirRecordset(s, rs);
  EXPECT_EQ(s, "SELECT * FROM CLAVES WHERE NUM = 12");
  EXPECT_EQ(rs.State(), ado::adStateOpen);
}

// beforeOpen functor that fails the first `failures` opens. Each failure adds a link-failure error
// with SQLState 08S01 to the collection and throws; later opens pass. Tests install it through
// std::ref so `count` is read from this object, not from a copy kept inside the hook.
struct LostConnection {
  int failures;  // opens that fail with a lost connection
  int count = 0;
  void operator()(DB_Dll& d, const std::string&) {
    if (count++ < failures) {
      ado::Error e;
      e.Number = -2147467259;
      e.SQLState = "08S01";
      e.Description = "Communication link failure";
      d.gCnn.errors().Add(e);
      throw vb::VbError(-2147467259, e.Description);
    }
  }
};

TEST_F(DbSqlite, LostConnectionReconnectsAndReopensOnce) {
  Open();
  LostConnection lost{1};
  // With one failed open, the class is expected to reconnect and reopen by itself. A count of 2 is
  // the failed open plus the successful one.
  dbHooks().beforeOpen = std::ref(lost);
  ado::Recordset rs;
  main->AbrirRecordset("SELECT * FROM CLAVES", rs);
  EXPECT_EQ(rs.State(), ado::adStateOpen);
  EXPECT_EQ(lost.count, 2);
  EXPECT_TRUE(dlg->shown.empty());
}

// Every open fails, so after the single reopen fails too the error goes to the AbrirRecordset
// error box. A count of 2 shows no further opens after that. Abort leaves the recordset closed.
TEST_F(DbSqlite, LostConnectionAfterTheReopenGoesToTheErrorDialog) {
  Open();
  LostConnection lost{100};
  dbHooks().beforeOpen = std::ref(lost);
  dlg->answers.push_back(vb::vbAbort);
  ado::Recordset rs;
  main->AbrirRecordset("SELECT * FROM CLAVES", rs);
  EXPECT_EQ(rs.State(), ado::adStateClosed);
  EXPECT_EQ(lost.count, 2);
  ASSERT_EQ(dlg->shown.size(), 1u);
  EXPECT_NE(dlg->shown[0].title.find(" - AbrirRecordset Aviso al operador!!! - 5 "), std::string::npos);
}

// Here the reconnect itself fails, so the operator box naming the database file appears. Answering
// No calls the terminate hook with code 0.
TEST_F(DbSqlite, LostConnectionBoxNoEndsTheProgram) {
  Open();
  LostConnection lost{100};
  dbHooks().beforeOpen = std::ref(lost);
  dbHooks().beforeConnect = [](DB_Dll&) { throw vb::VbError(-2147467259, "sin red"); };
  dlg->answers.push_back(vb::vbNo);
  ado::Recordset rs;
  main->AbrirRecordset("SELECT * FROM CLAVES", rs);
  ASSERT_EQ(dlg->shown.size(), 1u);
  EXPECT_EQ(dlg->shown[0].title, "AVISO AL OPERADOR");
  EXPECT_NE(dlg->shown[0].prompt.find("Se perdio la conexion con la base de datos " + dbfile), std::string::npos);
  EXPECT_NE(dlg->shown[0].prompt.find("Elija NO para cerrar la aplicacion"), std::string::npos);
  EXPECT_EQ(terminated, (std::vector<int>{0}));
}

// The first two connects fail and the third succeeds, for three connects with a single box
// answered Yes. The reopen then succeeds because the open fails only once.
TEST_F(DbSqlite, LostConnectionBoxYesReconnectsAndReopens) {
  Open();
  LostConnection lost{1};
  dbHooks().beforeOpen = std::ref(lost);
  int connects = 0;
  dbHooks().beforeConnect = [&](DB_Dll&) {
    if (connects++ < 2) throw vb::VbError(-2147467259, "sin red");
  };
  dlg->answers.push_back(vb::vbYes);
  ado::Recordset rs;
  main->AbrirRecordset("SELECT * FROM CLAVES", rs);
  EXPECT_EQ(rs.State(), ado::adStateOpen);
  EXPECT_EQ(connects, 3);
  EXPECT_TRUE(terminated.empty());
  EXPECT_EQ(dlg->shown.size(), 1u);
}

// The local override replaces the scripted dialogs for this test only. With nobody to answer, a
// failed reconnect is expected to end the program with code 0 instead of waiting.
TEST_F(DbSqlite, UnattendedRunEndsInsteadOfWaiting) {
  Open();
  ui::DialogsOverride unattended(std::make_shared<ui::UnattendedDialogs>());
  LostConnection lost{100};
  dbHooks().beforeOpen = std::ref(lost);
  dbHooks().beforeConnect = [](DB_Dll&) { throw vb::VbError(-2147467259, "sin red"); };
  ado::Recordset rs;
  main->AbrirRecordset("SELECT * FROM CLAVES", rs);
  EXPECT_EQ(terminated, (std::vector<int>{0}));
}

// ---------------------------------------------------------------------------------------------
// Error dialog and KZERR.LOG

TEST_F(DbSqlite, ErrorDialogAnswersAndLogWords) {
  struct Row {
    int style, button, code;
    std::string word;
  };
  // Each row gives a box style, the scripted button, the expected return (the button itself) and
  // the word written to the log. Style 0 with button 1 writes an empty word.
  const Row rows[] = {{18, 4, 4, "Reintentar"}, {18, 5, 5, "Ignorar"}, {18, 3, 3, "Abortar"},
                      {0, 1, 1, ""},            {4, 6, 6, "Sí"},       {4, 7, 7, "No"},
                      {1, 2, 2, "Cancelar"}};
  DB_Dll db;
  for (const auto& r : rows) {
    dlg->answers.push_back(r.button);
    EXPECT_EQ(db.TratamientoErrores(vb::VbError(-2147217865, " No existe la tabla ", "Microsoft OLE DB"), r.style,
                                    std::string("AbrirRecordset")),
              r.code);
  }
  auto lines = sys::ReadAllLines(LogPath());
  ASSERT_EQ(lines.size(), 7u);
  // One line per call: a timestamp, the routine after ' - ', the message with the error number in
  // parentheses and the description stripped of its outer blanks, then the answer word.
  std::regex line(
      R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d Rutina: - AbrirRecordset Mensaje Ha ocurrido el Siguiente Error \(-2147217865\) No existe la tabla Respondió : (.*))");
  for (size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, line)) << lines[i];
    EXPECT_EQ(m[1].str(), rows[i].word);
  }
  // The title joins the error's source, ' - ', the routine and the fixed suffix.
  EXPECT_EQ(dlg->shown[0].title, "Microsoft OLE DB - AbrirRecordset Aviso al operador!!! - 5 ");
  EXPECT_EQ(dlg->shown[0].prompt, "Ha ocurrido el Siguiente Error (-2147217865) No existe la tabla");
  EXPECT_EQ(dlg->shown[0].style, 18);
  // Windows code page, CR LF.
  std::string bytes = dbtest::ReadBytes(LogPath());
  EXPECT_NE(bytes.find("Respondi\xf3 : Reintentar\r\n"), std::string::npos);
}

// The one-argument ArchivoErrores sets the log file and the no-argument form reads it back, and
// the default KZERR.LOG must then stay absent.
TEST_F(DbSqlite, ErrorDialogWithoutRoutineAndWithOwnLog) {
  DB_Dll db;
  db.ArchivoErrores(vb::Variant(dir.file("propio.log")));
  EXPECT_EQ(db.ArchivoErrores().text(), dir.file("propio.log"));
  dlg->answers.push_back(vb::vbIgnore);
  // No routine is given, so the line shows 'Rutina:' followed by two blanks and the title loses
  // its ' - routine' part.
  db.TratamientoErrores(vb::VbError(13, "No coinciden\r\nlos tipos", "Velomar"));
  EXPECT_FALSE(sys::FileExists(LogPath()));
  auto lines = sys::ReadAllLines(dir.file("propio.log"));
  ASSERT_EQ(lines.size(), 1u);
  // The description's CR LF comes out as two blanks, keeping the entry on one log line.
  EXPECT_NE(lines[0].find(" Rutina:  Mensaje Ha ocurrido el Siguiente Error (13) No coinciden  los tipos Respondió : Ignorar"),
            std::string::npos)
      << lines[0];
  EXPECT_EQ(dlg->shown[0].title, "Velomar Aviso al operador!!! - 5 ");
}

// An error number 0 returns 0 with no box and no log file.
TEST_F(DbSqlite, ErrorNumberZeroShowsAndWritesNothing) {
  DB_Dll db;
  EXPECT_EQ(db.TratamientoErrores(vb::VbError(0, "")), 0);
  EXPECT_TRUE(dlg->shown.empty());
  EXPECT_FALSE(sys::FileExists(LogPath()));
}

TEST_F(DbSqlite, PasswordsNeverReachTheLog) {
  DB_Dll db;
  db.gUserPassWord = "Zq9Secreto";
  dlg->answers.push_back(vb::vbAbort);
  // The password appears both inside a connection string and on its own; neither copy may reach
  // the log or the prompt.
  db.TratamientoErrores(
      vb::VbError(-2147467259, "Login failed: PROVIDER=SQLOLEDB;Server=S;UId=u;Pwd=Zq9Secreto; y Zq9Secreto"));
  std::string bytes = dbtest::ReadBytes(LogPath());
  EXPECT_EQ(bytes.find("Zq9Secreto"), std::string::npos);
  EXPECT_EQ(dlg->shown[0].prompt.find("Zq9Secreto"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Lookups and next codes

TEST_F(DbSqlite, LookupStatementTexts) {
  Open();
  RecordOpens();
  // Expected texts below, in order. ExisteEnTabla trims the value and wraps the column in
  // LTRIM(RTRIM()). A condition replaces the key test, and WHERE is added when missing. With types
  // 3 and 5, values are written as numbers ('12.0' becomes 12). The ST form compares the untrimmed
  // value.
  main->ExisteEnTabla("CLAVES", "12 ", "CODIGO", nullptr, 8, "", true);
  main->ExisteEnTabla("CLAVES", "12", "CODIGO", nullptr, 8, " where NUM=1", true);
  main->ExisteEnTabla("CLAVES", "12", "CODIGO", nullptr, 8, "NUM=1", true);
  main->ExisteEnTabla("CLAVES", "12.0", "NUM", nullptr, 3, "", true);
  main->ExisteEnTabla("CLAVES", "1.5", "NUM", nullptr, 5, "", true);
  main->ExisteEnTabla("CLAVES", "O'Brien", "CODIGO", nullptr, 8, "", true);
  main->ExisteEnTablaST("CLAVES", "12 ", "CODIGO", nullptr, 8, "", true);
  main->ExisteEnTablaST("CLAVES", "12", "CODIGO", nullptr, 8, "NUM=1", true);
  main->ExisteEnTablaST("CLAVES", "12", "NUM", nullptr, 3, "", true);
  main->DatosTabla("CLAVES", " 12 ", "NUM", "CODIGO", 8, "", true, false);
  main->DatosTabla("CLAVES", " 12 ", "NUM", "CODIGO", 8, "NUM > 0", false, false);
  main->DatosTabla("CLAVES", "31/12/2020", "NUM", "FECHA", 7, "", true, true);
  // DatosTabla with its seventh argument true trims like ExisteEnTabla. With false it keeps ' 12 '
  // and appends the condition with AND. The date '31/12/2020' with type 7 is written
  // day-first-read as ISO.
  const std::vector<std::string> expected = {
      "SELECT TOP 1  * FROM CLAVES with(nolock)  WHERE LTRIM(RTRIM(CODIGO)) ='12'",
      "SELECT TOP 1 * FROM CLAVES with(nolock)   where NUM=1",
      "SELECT TOP 1 * FROM CLAVES with(nolock)  WHERE NUM=1",
      "SELECT TOP 1 * FROM CLAVES with(nolock)  WHERE NUM = 12",
      "SELECT TOP 1 * FROM CLAVES with(nolock)  WHERE NUM = 1.5",
      "SELECT TOP 1  * FROM CLAVES with(nolock)  WHERE LTRIM(RTRIM(CODIGO)) ='O''Brien'",
      // The ST form reads an unbounded SELECT, as the family's class does.
      "SELECT * FROM CLAVES with(nolock)   WHERE CODIGO ='12 '",
      "SELECT * FROM CLAVES with(nolock)   WHERE NUM=1",
      "SELECT * FROM CLAVES with(nolock)   WHERE NUM = 12",
      "SELECT TOP 1 * FROM CLAVES with(nolock)  WHERE LTRIM(RTRIM(CODIGO)) ='12' ",
      "SELECT TOP 1 * FROM CLAVES with(nolock)  WHERE CODIGO =' 12 '  AND NUM > 0",
      // A date alone is read per language for datetime columns: the time is always written.
      "SELECT TOP 1 * FROM CLAVES with(nolock)  WHERE FECHA = '2020-12-31T00:00:00' ",
  };
  EXPECT_EQ(opened, expected);
}

TEST_F(DbSqlite, BlankPaddedKeys) {
  Open();
  // Trimming on both sides lets '12 ' find the stored '   12', while the ST form compares
  // literally and misses it.
  EXPECT_TRUE(main->ExisteEnTabla("CLAVES", "12 ", "CODIGO", nullptr, 8, "", true));
  EXPECT_FALSE(main->ExisteEnTablaST("CLAVES", "12 ", "CODIGO", nullptr, 8, "", true));
  EXPECT_TRUE(main->ExisteEnTabla("CLAVES", "O'Brien", "CODIGO", nullptr, 8, "", true));
  EXPECT_FALSE(main->ExisteEnTabla("CLAVES", "13", "CODIGO", nullptr, 8, "", true));
  EXPECT_TRUE(dlg->shown.empty());
}

TEST_F(DbSqlite, ExisteEnTablaLeavesTheCallersRecordsetOnTheRow) {
  Open();
  ado::Recordset rs;
  rs.CursorType = ado::adOpenKeyset;
  rs.LockType = ado::adLockOptimistic;
  // With an empty value and a condition, the caller's recordset is expected to stay open on the
  // found row and keep its keyset and optimistic settings.
  EXPECT_TRUE(main->ExisteEnTabla("CLAVES", "", "", &rs, 8, " NUM = 12", false));
  ASSERT_EQ(rs.State(), ado::adStateOpen);
  EXPECT_EQ(rs.LockType, ado::adLockOptimistic);
  EXPECT_EQ(rs.Fields("DESCRIPCION").Value().text(), "doce");
}

TEST_F(DbSqlite, DatosTablaResults) {
  Open();
  EXPECT_EQ(main->DatosTabla("CLAVES", "12", "DESCRIPCION", "CODIGO", 8, "", true, false).text(), "doce");
  // A miss returns an empty string, not an Empty variant.
  vb::Variant none = main->DatosTabla("CLAVES", "99", "DESCRIPCION", "CODIGO", 8, "", true, false);
  EXPECT_TRUE(none.isString());
  EXPECT_EQ(none.text(), "");
  DB_Dll closed;
  // A DB_Dll that was never opened returns Empty, which lets callers tell "no connection" apart
  // from "no row".
  EXPECT_TRUE(closed.DatosTabla("CLAVES", "12", "DESCRIPCION", "CODIGO", 8, "", true, false).isEmpty());
  EXPECT_TRUE(dlg->shown.empty());
}

TEST_F(DbSqlite, LookupErrorDialogAbortReturnsFalseWithoutLog) {
  Open();
  dlg->answers.push_back(vb::vbAbort);
  // ExisteEnTabla's own box is titled 'Aviso al Operador'. Whether the answer is Abort or Ignore,
  // it returns false and writes no log.
  EXPECT_FALSE(main->ExisteEnTabla("NO_EXISTE", "1", "X", nullptr, 8, "", true));
  ASSERT_EQ(dlg->shown.size(), 1u);
  EXPECT_EQ(dlg->shown[0].title, "Aviso al Operador");
  EXPECT_EQ(dlg->shown[0].style, 18);
  // Each failed lookup shows exactly one box, so the count rises by one.
  dlg->answers.push_back(vb::vbIgnore);
  EXPECT_FALSE(main->ExisteEnTabla("NO_EXISTE", "1", "X", nullptr, 8, "", true));
  EXPECT_EQ(dlg->shown.size(), 2u);
  EXPECT_FALSE(sys::FileExists(LogPath()));
  // IgnoraError: no dialog of its own (the recordset's open still reports its error).
  dlg->answers.push_back(vb::vbAbort);
  EXPECT_EQ(main->DatosTabla("NO_EXISTE", "1", "X", "X", 8, "", true, true).text(), "");
  ASSERT_EQ(dlg->shown.size(), 3u);
  EXPECT_NE(dlg->shown[2].title.find("AbrirRecordset"), std::string::npos);
}

TEST_F(DbSqlite, NextCodes) {
  Open();
  vb::Variant empty = main->BuscaUltimoCodigo("MV_TRANSMISIONES", "Transmision", 8, " TIPO='M'");
  EXPECT_EQ(empty.toDouble(), 0);
  // A condition of blanks only is treated as no condition, and an empty table gives 0.
  EXPECT_EQ(main->BuscaUltimoCodigo("MV_TRANSMISIONES", "Transmision", 8, "   ").toDouble(), 0);
  Exec("INSERT INTO MV_TRANSMISIONES VALUES ('   1','M')");
  Exec("INSERT INTO MV_TRANSMISIONES VALUES ('   2','M')");
  Exec("INSERT INTO MV_TRANSMISIONES VALUES ('   9','A')");
  EXPECT_EQ(main->BuscaUltimoCodigo("MV_TRANSMISIONES", "Transmision", 8, " TIPO='M'").toDouble(), 2);
  EXPECT_EQ(main->BuscaUltimoCodigo("MV_TRANSMISIONES", "Transmision", 8, "").toDouble(), 9);
  EXPECT_EQ(main->BuscaMinimo("MV_TRANSMISIONES", "Transmision", 8, std::string("TIPO='M'")).toDouble(), 1);
  // Maximum and minimum are read as numbers despite the leading blanks, and a condition limits the
  // rows: 2 for type M, 9 over all rows. With type 7 the raw text '   9' comes back instead.
  EXPECT_EQ(main->BuscaMaximo("MV_TRANSMISIONES", "Transmision", 7).text(), "   9");
}

TEST_F(DbSqlite, LargestArticleIgnoresIdsStartingWithZero) {
  Open();
  // Left-pads each id with blanks to the 25-character column width.
  auto pad = [](const std::string& s) { return std::string(25 - s.size(), ' ') + s; };
  for (const char* id : {"0779123", "500", "1200"})
    Exec("INSERT INTO V_MA_ARTICULOS VALUES ('" + pad(id) + "', '0" + std::string(id) + "')");
  // The table name matches regardless of case. '0779123' would be the largest number, so 1200
  // shows that ids starting with 0 after trimming are left out.
  EXPECT_EQ(main->BuscaMaximo("v_ma_articulos", "idarticulo").toDouble(), 1200);
  std::string cond;
  // The condition is passed by reference and receives the added filter text.
  main->BuscaMaximo("V_MA_ARTICULOS", "idarticulo", 8, cond);
  EXPECT_EQ(cond, " substring(ltrim(idarticulo),1,1)<>'0'");
  // A column other than the id keeps beginning with 0: the rule stops instead of looping.
  EXPECT_EQ(main->BuscaMaximo("V_MA_ARTICULOS", "OTRA", 7).text(), "0500");
}

// ---------------------------------------------------------------------------------------------
// Schema checks and column creation

TEST_F(DbSqlite, TablesAndColumns) {
  Open();
  // Table names are trimmed and compared regardless of case, and views count as tables.
  EXPECT_TRUE(main->ExisteTablaDB(" ta_usuarios "));
  // Column names follow the same trimming and case rules.
  EXPECT_TRUE(main->ExisteTablaDB("VW_CLAVES"));
  EXPECT_FALSE(main->ExisteTablaDB("NO_EXISTE"));
  EXPECT_TRUE(main->ExisteCampoDB("claves", " descripcion "));
  EXPECT_FALSE(main->ExisteCampoDB("CLAVES", "TRANSMISION"));
}

TEST_F(DbSqlite, VerCampoDBAddsAMissingColumnOnce) {
  Open();
  std::vector<std::string> sent;
  dbHooks().beforeExecute = [&](DB_Dll&, const std::string& sql) { sent.push_back(sql); };
  EXPECT_TRUE(main->VerCampoDB("V_TA_UNIDAD", "Transmision", true, "INT", true));
  ASSERT_EQ(sent.size(), 1u);
  // A missing column is added with dbo. before the table and Null when nullable is true.
  EXPECT_EQ(sent[0], "ALTER TABLE dbo.V_TA_UNIDAD ADD Transmision INT Null ");
  EXPECT_TRUE(main->ExisteCampoDB("V_TA_UNIDAD", "TRANSMISION"));
  EXPECT_TRUE(main->VerCampoDB("V_TA_UNIDAD", "Transmision", true, "INT", true));
  EXPECT_EQ(sent.size(), 1u);
  // A second call finds the column and sends nothing, and a table that does not exist also sends
  // nothing yet returns true.
  EXPECT_TRUE(main->VerCampoDB("NO_EXISTE", "Transmision", true, "INT", true));
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_TRUE(dlg->shown.empty());
}

TEST_F(DbSqlite, DefaultValueNamesItsConstraint) {
  Open();
  std::vector<std::string> sent;
  dbHooks().beforeExecute = [&](DB_Dll&, const std::string& sql) { sent.push_back(sql); };
  main->AddField(" CLAVES ", " ESTADO ", "INT", false, vb::Variant(0));
  ASSERT_EQ(sent.size(), 1u);
  // Names are used as given, blanks included, in the ALTER text, while the constraint name
  // DF_<table>_<column> is built from the trimmed names. nullable false gives Not Null and the
  // variant 0 gives DEFAULT (0).
  EXPECT_EQ(sent[0], "ALTER TABLE dbo. CLAVES  ADD  ESTADO  INT Not Null  CONSTRAINT DF_CLAVES_ESTADO DEFAULT (0)");
  sent.clear();
  // Without padding, the statement runs with no errors and the column then exists.
  main->AddField("CLAVES", "ESTADO2", "INT", false, vb::Variant(0));
  EXPECT_EQ(main->gCnn.errors().Count(), 0);
  EXPECT_TRUE(main->ExisteCampoDB("CLAVES", "ESTADO2"));
}

TEST_F(DbSqlite, OwnerQualifiedNameFailsSilently) {
  Open();
  // An owner-qualified name is expected to fail quietly: errors are recorded, no box appears, and
  // the column is not added.
  main->AddField("ventas.CLAVES", "OTRO", "INT", true);
  EXPECT_GT(main->gCnn.errors().Count(), 0);
  EXPECT_TRUE(dlg->shown.empty());
  EXPECT_FALSE(main->ExisteCampoDB("CLAVES", "OTRO"));
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------------------------
// The Oracle dialect on the way to the driver (no Oracle server: the text is checked before
// the closed connection refuses it).

TEST_F(DbSqlite, OracleTextReachesTheDriverTranslated) {
  DB_Dll ora;
  // Never opened: the provider named in the connection string alone selects the Oracle rewriting,
  // and the hooks capture each text before the closed connection refuses it.
  ora.gConnString = "Provider=OraOLEDB.Oracle.1;Data Source=ORCL;User Id=u;Password=p;";
  ora.gEsAdmin = true;
  std::vector<std::string> seen;
  dbHooks().beforeOpen = [&](DB_Dll&, const std::string& sql) { seen.push_back(sql); };
  dbHooks().beforeExecute = [&](DB_Dll&, const std::string& sql) { seen.push_back(sql); };

  ado::Recordset rs;
  rs.CursorType = ado::adOpenKeyset;
  rs.LockType = ado::adLockOptimistic;
  // TOP 1 becomes ROWNUM <= 1 appended to the WHERE, and with(nolock) is removed, even for the
  // caller's own recordset.
  ora.ExisteEnTabla("MV_TRANSMISIONES", "", "", &rs, 8, " TRANSMISION= 4 AND TIPO='M'", false);
  // With ORDER BY present, the query is wrapped and limited outside, since ROWNUM is applied
  // before sorting. ISNULL becomes NVL.
  ora.AbrirRecordset("SELECT TOP 1 ISNULL(A,0) FROM T with(nolock) ORDER BY A", rs);
  long n = 0;
  // A comparison with '' becomes IS NULL.
  ora.EjecutaConsultaSQL(std::string("UPDATE T SET A = ISNULL(B,0) WHERE C = ''"), n);
  ASSERT_EQ(seen.size(), 3u);
  // The caller's own recordset gets the Oracle text too.
  EXPECT_EQ(seen[0], "SELECT  * FROM MV_TRANSMISIONES   WHERE  TRANSMISION= 4 AND TIPO='M'  AND ROWNUM <= 1  ");
  EXPECT_EQ(seen[1], "SELECT * FROM (SELECT NVL(A,0) FROM T  ORDER BY A) WHERE ROWNUM <= 1");
  EXPECT_EQ(seen[2], "UPDATE T SET A = NVL(B,0) WHERE C  IS NULL ");
  // The script's statement failed on the closed connection: the failure is recorded.
  EXPECT_GT(ora.gCnn.errors().Count(), 0);
}

TEST_F(DbSqlite, ReportingStatementRunnerShowsItsBox) {
  Open();
  long n = 0;
  // Integrity errors are the caller's to report; other errors get the box.
  std::string s = "INSERT INTO CLAVES (CODIGO) VALUES ('   12')";
  // Inserting '   12' collides with the existing key and shows no box.
  main->EjecutaConsultaRSQL(s, n);
  EXPECT_TRUE(dlg->shown.empty());
  dbHooks().beforeExecute = [](DB_Dll&, const std::string&) { throw vb::VbError(13, "No coinciden los tipos"); };
  main->EjecutaConsultaRSQL(s, n);
  ASSERT_EQ(dlg->shown.size(), 1u);
  EXPECT_EQ(dlg->shown[0].title, "Aviso al operador!!!");
  EXPECT_EQ(dlg->shown[0].style, ui::vbCritical);
  // The hook still throws error 13, yet a BEGIN/COMMIT TRANSACTION script adds no box.
  s = "BEGIN TRANSACTION INSERT INTO CLAVES (CODIGO) VALUES ('   12') COMMIT TRANSACTION";
  main->EjecutaConsultaRSQL(s, n);
  EXPECT_EQ(dlg->shown.size(), 1u);
}

}  // namespace

namespace {

TEST_F(DbSqlite, UnwritableProgramFolderFallsBackToTheUserFolder) {
  dbtest::TempDir tmp;
  // An empty saved value means TMPDIR was unset, which the end of the test restores with unsetenv.
  std::string oldTmp = getenv("TMPDIR") ? getenv("TMPDIR") : "";
  setenv("TMPDIR", tmp.path().c_str(), 1);
  // A log that cannot be written (here a folder in its place, which stops root as well).
  std::filesystem::create_directory(LogPath());
  DB_Dll db;
  dlg->answers.push_back(vb::vbAbort);
  EXPECT_EQ(db.TratamientoErrores(vb::VbError(9, "Subindice fuera del intervalo")), 3);
  std::string fallback = sys::JoinPath(sys::TempFolder(), "KZERR.LOG");
  // rfind with position 0 checks that the fallback path starts with the new TMPDIR.
  EXPECT_EQ(fallback.rfind(tmp.path(), 0), 0u);
  EXPECT_NE(dbtest::ReadBytes(fallback).find("(9) Subindice fuera del intervalo"), std::string::npos);
  if (oldTmp.empty()) unsetenv("TMPDIR");
  else setenv("TMPDIR", oldTmp.c_str(), 1);
}

}  // namespace
