// The database class on the fixture schema and seed shared by every subsystem.
#include <gtest/gtest.h>

#include "db/DB_Dll.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Paths.h"
#include "tests/db/DbTestUtil.h"

namespace {

class DbFixture : public ::testing::Test {
 protected:
  // Order matters here. The program folder points at the temp dir before any file is made, and the
  // dialog override goes in before DB_Dll exists, so any box raised during the test reaches the
  // script. Hooks are reset last so none left by an earlier test fire here.
  void SetUp() override {
    sys::SetProgramFolder(dir.path());
    file = dir.file("fixture.db");
    std::string fx = VELOMAR_FIXTURES_DIR;
    dbtest::CreateDb(file, dbtest::ReadBytes(fx + "/schema_sqlite.sql") + "\n" + dbtest::ReadBytes(fx + "/seed.sql"));
    dlg = std::make_shared<ui::ScriptedDialogs>();
    over = std::make_unique<ui::DialogsOverride>(dlg);
    main = std::make_shared<DB_Dll>();
    SetConexionDB(main);
    dbHooks() = DbHooks{};
  }
  // Reverses SetUp's global changes so the next test starts from defaults: hooks cleared, global
  // connection released, dialog override dropped, program folder emptied.
  void TearDown() override {
    dbHooks() = DbHooks{};
    SetConexionDB(nullptr);
    over.reset();
    sys::SetProgramFolder("");
  }
  // Can be called several times in one test because it closes an open connection first. gEsAdmin
  // is forced false before an open with the admin check enabled, so the flag afterwards comes only
  // from the user lookup. ASSERT_TRUE here ends this helper, not the calling test.
  void OpenAs(const std::string& user) {
    if (main->gCnn.State() != ado::adStateClosed) main->gCnn.Close();
    main->gServidor = "sqlite";
    main->gDBName = file;
    main->gUsuario = user;
    main->gEsAdmin = false;
    main->OpenServerADODB(false, ado::adUseClient, "", true, true);
    ASSERT_TRUE(main->gOpenFlag);
  }

  dbtest::TempDir dir;
  std::string file;
  std::shared_ptr<ui::ScriptedDialogs> dlg;
  std::unique_ptr<ui::DialogsOverride> over;
  std::shared_ptr<DB_Dll> main;
};

// The blank-padded, lowercase "admin " is expected to resolve like "ADMIN", so the lookup must
// ignore case and surrounding blanks. None of the five opens may raise a dialog.
TEST_F(DbFixture, AdministratorsOfTheSeed) {
  for (auto [user, admin] : std::vector<std::pair<std::string, bool>>{
           {"ADMIN", true}, {"admin ", true}, {"JUAN", false}, {"OPERADOR", false}, {"NADIE", false}}) {
    OpenAs(user);
    EXPECT_EQ(main->gEsAdmin, admin) << user;
  }
  EXPECT_TRUE(dlg->shown.empty());
}

// For the non-administrator JUAN, both the ExisteEnTabla statement and the caller's AbrirRecordset
// text are expected to read SS_MA_CUENTAS. AbrirRecordset rewrites the caller's string in place,
// and the apostrophe in O'NEIL reaches the SQL doubled.
TEST_F(DbFixture, NonAdministratorsReadTheRestrictedViews) {
  OpenAs("JUAN");
  std::vector<std::string> opened;
  dbHooks().beforeOpen = [&](DB_Dll&, const std::string& sql) { opened.push_back(sql); };
  EXPECT_TRUE(main->ExisteEnTabla("MA_CUENTAS", "O'NEIL", "CODIGO", nullptr, 8, "", true));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(opened[0].find("FROM SS_MA_CUENTAS with(nolock)"), std::string::npos);
  ado::Recordset rs;
  std::string sql = "SELECT * FROM MA_CUENTAS WHERE CODIGO = 'O''NEIL'";
  main->AbrirRecordset(sql, rs);
  EXPECT_EQ(sql, "SELECT * FROM SS_MA_CUENTAS WHERE CODIGO = 'O''NEIL'");
  ASSERT_EQ(rs.State(), ado::adStateOpen);
  EXPECT_FALSE(rs.Eof());
  EXPECT_TRUE(dlg->shown.empty());
}

// The seed is expected to hold 5 as the highest type-M transmission, so the next number is 6, and
// transmission 4 of type M is expected to exist.
TEST_F(DbFixture, NextTransmissionNumber) {
  OpenAs("ADMIN");
  vb::Variant last = main->BuscaUltimoCodigo("MV_TRANSMISIONES", "Transmision", 8, " TIPO='M'");
  EXPECT_EQ(last.toDouble() + 1, 6);
  EXPECT_TRUE(main->ExisteEnTabla("MV_TRANSMISIONES", "4", "TRANSMISION", nullptr, 8, " TRANSMISION= 4 AND TIPO='M'", true));
}

// VerCampoDB adds the missing TRANSMISION column. The UPDATE that follows must then leave no
// provider errors and report at least one row changed.
TEST_F(DbFixture, TransmissionColumnIsAddedWhereMissing) {
  OpenAs("ADMIN");
  EXPECT_TRUE(main->ExisteTablaDB("B_CODIGOS"));
  EXPECT_FALSE(main->ExisteCampoDB("TA_PAISES", "TRANSMISION"));
  EXPECT_TRUE(main->VerCampoDB("TA_PAISES", "Transmision", true, "INT", true));
  EXPECT_TRUE(main->ExisteCampoDB("TA_PAISES", "TRANSMISION"));
  long n = 0;
  main->EjecutaConsultaSQL(std::string("UPDATE TA_PAISES SET TRANSMISION = 7"), n);
  EXPECT_EQ(main->gCnn.errors().Count(), 0);
  EXPECT_GT(n, 0);
  EXPECT_TRUE(dlg->shown.empty());
}

}  // namespace
