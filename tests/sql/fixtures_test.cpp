// The fixture schema and seed load, the SQL Server schema translates to the same tables,
// and the demo generator makes a database of that schema.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "outside/data/SqliteDialect.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary mode so carriage returns reach the translator unchanged; a file
// that cannot be opened gives an empty string instead of an error, so a missing fixture shows up
// only as a later failed assertion.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// VELOMAR_FIXTURES_DIR is a compile-time definition that must be supplied to this test's build;
// the name is appended after a slash.
std::string Fixture(const char* name) { return ReadFile(std::string(VELOMAR_FIXTURES_DIR) + "/" + name); }

// One SQLite connection for the life of the object; the SQL Server compatibility functions and
// collation are registered right after opening, so every schema, seed and query run through it can
// use SQLSERVER_CI and the helper functions.
class Db {
 public:
  // An in-memory database is created fresh; any other path is opened read-write without the create
  // flag, so the file must already exist, as the generator's output does. The open's result is not
  // checked: a failed open shows up as failed queries.
  explicit Db(const std::string& path = ":memory:") {
    sqlite3_open_v2(path.c_str(), &db_, path == ":memory:" ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READWRITE,
                    nullptr);
    ado::sqlite::RegisterSqlServerCompat(db_);
  }
  ~Db() { sqlite3_close(db_); }
  // Returns an empty string on success and the engine's message otherwise, so ASSERT_EQ against ""
  // prints the reason; sqlite3_exec runs every statement in the text, which lets a whole fixture
  // file load in one call.
  std::string Exec(const std::string& sql) {
    char* err = nullptr;
    std::string msg;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) msg = err ? err : "error";
    sqlite3_free(err);
    return msg;
  }
  // Prepares only the first statement in the text. A prepare error records a non-fatal failure and
  // gives no rows; stepping stops at the first result that is not a row, so a run-time error looks
  // like a shorter result. Null values come back as the text "NULL".
  std::vector<std::vector<std::string>> Rows(const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
      return rows;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
      rows.emplace_back();
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        const auto* t = sqlite3_column_text(st, c);
        rows.back().push_back(t ? reinterpret_cast<const char*>(t) : "NULL");
      }
    }
    sqlite3_finalize(st);
    return rows;
  }
  // "NO ROW" keeps an empty result distinct from a Null or an empty text in the assertions.
  std::string Scalar(const std::string& sql) {
    auto rows = Rows(sql);
    return rows.empty() || rows[0].empty() ? "NO ROW" : rows[0][0];
  }
  // table -> its columns with declared types, as SQLite reports them.
  std::map<std::string, std::vector<std::string>> Shape() {
    // Each column becomes "name pkN nnN", so two databases compare equal only with the same tables
    // and views, the same column names in the same order, the same primary-key positions and the
    // same not-null flags; the map orders tables by name, so creation order does not matter.
    std::map<std::string, std::vector<std::string>> shape;
    // Views are included as well as tables, and SQLite's own sqlite_ tables are left out by their
    // name prefix.
    for (const auto& t : Rows("SELECT name FROM sqlite_master WHERE type IN ('table','view') AND name NOT LIKE 'sqlite%'")) {
      // notnull is double-quoted because NOTNULL is a keyword; the table name is placed inside a
      // string literal, which the fixture names allow.
      for (const auto& c : Rows("SELECT name, pk, \"notnull\" FROM pragma_table_info('" + t[0] + "')")) {
        shape[t[0]].push_back(c[0] + " pk" + c[1] + " nn" + c[2]);
      }
    }
    return shape;
  }
  sqlite3* db_ = nullptr;
};

// Every table and view the fixture schema must define; the test checks each only by name, once, in
// sqlite_master.
const char* const kTables[] = {
    "V_TA_UNIDAD", "V_TA_RUBROS", "V_TA_TIPOARTICULO", "V_TA_POLITICAPRECIOS", "V_TA_PERCEPCION", "V_TA_FAMILIAS",
    "V_TA_TARIFAFLETE", "TA_ESTADOS", "TA_PAISES", "TA_TIPODOCUMENTO", "TA_CONDIVA", "V_TA_CPRA_VTA", "V_TA_CATEGORIA",
    "V_TA_VENDEDORES", "V_TA_MOTIVOCPRA", "V_TA_MOTIVOVTA", "V_TA_DEPOSITO", "V_TA_TECNICOS", "MA_CUENTAS",
    "MA_CUENTASADIC", "V_TA_TAREAS", "V_MA_INSUMOS", "V_MA_INSUMOSTAREAS", "V_MA_ARTICULOS", "S_TA_EQUIV",
    "V_MA_PRECIOSCAB", "V_MA_PRECIOS", "MV_TRANSMISIONES", "V_MV_PRECIOSHIS", "TA_CONFIGURACION", "TA_USUARIOS",
    "Control_Acceso", "TA_TAREAS", "TA_MENU", "AUX_ERR", "B_CODIGOS", "B_ALIAS", "AUX_MV_APLICACION_TR", "MV_ASIENTOS",
    "MV_ASIENTOSCCOSTO", "MV_APLICACION", "V_TA_BANCOS", "TA_COMPROBANTES", "V_TA_CPTE", "MV_EJERCICIOS", "TA_CCOSTO",
    "V_MV_CPTEACCIONES", "V_MV_CPTE", "V_MV_CPTEINSUMOS", "V_MV_CPTETAREAS", "V_MV_CPTETERCEROS", "V_MV_CPTE_OBSERV",
    "C_MV_CPTE", "C_MV_CPTEINSUMOS", "C_MV_CPTETAREAS", "C_MV_CPTE_OBSERV", "V_MV_STOCK", "V_MV_FALTANTES",
    "MA_POSICIONES", "VT_MA_ARTICULOS", "VT_CLIENTES", "VT_PROVEEDORES"};

TEST(Fixtures, SchemaAndSeedLoadAndExerciseTheRules) {
  Db db;
  ASSERT_EQ(db.Exec(Fixture("schema_sqlite.sql")), "");
  ASSERT_EQ(db.Exec(Fixture("seed.sql")), "");
  // A count of exactly 1 means the name exists; sqlite_master also lists indexes and triggers, so
  // the names here must not clash with those.
  for (const char* t : kTables) {
    EXPECT_EQ(db.Scalar(std::string("SELECT count(*) FROM sqlite_master WHERE name = '") + t + "'"), "1") << t;
  }
  // Every text column carries the SQL Server-like collation.
  for (const auto& t : db.Rows("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'")) {
    // Scans each table's stored CREATE text line by line; a line counts as a text column when it
    // holds "CHAR(" or " TEXT", so the check depends on the fixture writing one column per line.
    std::istringstream lines(t[1]);
    std::string line;
    while (std::getline(lines, line)) {
      const bool text = line.find("CHAR(") != std::string::npos || line.find(" TEXT") != std::string::npos;
      if (text) {
        EXPECT_NE(line.find("COLLATE SQLSERVER_CI"), std::string::npos) << t[0] << ": " << line;
      }
    }
  }
  EXPECT_EQ(db.Scalar("SELECT count(*) FROM pragma_table_info('TA_PAISES') WHERE name = 'TRANSMISION'"), "0");
  EXPECT_EQ(db.Scalar("SELECT count(*) FROM pragma_table_info('V_MA_ARTICULOS') WHERE name = 'IDLISTA'"), "0");
  // The three states a row's TRANSMISION can be in, positive, zero and Null, each appear exactly
  // once in the seed.
  EXPECT_EQ(db.Scalar("SELECT count(*) FROM V_TA_UNIDAD WHERE TRANSMISION = 3"), "1");
  EXPECT_EQ(db.Scalar("SELECT count(*) FROM V_TA_UNIDAD WHERE TRANSMISION = 0"), "1");
  EXPECT_EQ(db.Scalar("SELECT count(*) FROM V_TA_UNIDAD WHERE TRANSMISION IS NULL"), "1");
  // The stored code matches 'c001 ' only through SQLSERVER_CI, which ignores case and trailing
  // blanks.
  EXPECT_EQ(db.Scalar("SELECT RAZON_SOCIAL FROM MA_CUENTAS WHERE CODIGO = 'c001 '"), "Ñandú S.A.");
  EXPECT_EQ(db.Scalar("SELECT count(*) FROM MA_CUENTAS WHERE CODIGO = 'O''NEIL' AND RAZON_SOCIAL IS NULL"), "1");
  EXPECT_EQ(db.Scalar("SELECT group_concat(ACTIVO) FROM (SELECT ACTIVO FROM MA_CUENTAS ORDER BY ID)"), "1,0,1");
  EXPECT_EQ(db.Scalar("SELECT count(*) FROM V_MV_PRECIOSHIS WHERE OBSERVACIONES = 'baja'"), "2");
  EXPECT_EQ(db.Scalar("SELECT Administrador FROM TA_USUARIOS WHERE NOMBRE = 'admin'"), "1");
  // Codes are right-aligned: the article code is 25 wide, the list code 4.
  EXPECT_EQ(db.Scalar("SELECT length(IDARTICULO) || '/' || length(IDLISTA) FROM V_MA_PRECIOS LIMIT 1"), "25/4");
  // Bar codes and supplier codes are 25 wide as well, and the family code is right-aligned in 4
  // characters, so the value 1 reads as three blanks and a 1.
  EXPECT_EQ(db.Scalar("SELECT group_concat(length(codigobarra) || '/' || length(CodigoArtProveedor) || '/' || IDRUBRO) "
                      "FROM V_MA_ARTICULOS WHERE codigobarra IS NOT NULL AND CodigoArtProveedor IS NOT NULL"),
            "25/25/   1");
  // The article view leaves nothing out by itself; the lookups filter the suspended ones.
  EXPECT_EQ(db.Scalar("SELECT count(*) FROM VT_MA_ARTICULOS WHERE SUSPENDIDO = 0"), "2");
  EXPECT_EQ(db.Scalar("SELECT count(*) FROM VT_PROVEEDORES WHERE Dada_De_Baja = 0"), "2");
  // The views of the restricted synonyms read their tables.
  EXPECT_EQ(db.Scalar("SELECT count(*) FROM SS_MA_CUENTAS"), "3");
}

// The native schema is the reference: the SQL Server script must translate into statements that
// build the same shape, and the same seed must then load through the translator.
TEST(Fixtures, SqlServerSchemaTranslatesToTheSameTablesAndLoadsTheSeed) {
  Db native;
  ASSERT_EQ(native.Exec(Fixture("schema_sqlite.sql")), "");
  Db translated;
  // Each translated statement runs on its own so a failure names the statement that broke.
  for (const std::string& s : ado::sqlite::TranslateBatch(Fixture("schema_mssql.sql"))) {
    ASSERT_EQ(translated.Exec(s), "") << s;
  }
  EXPECT_EQ(translated.Shape(), native.Shape());
  // The seed goes through TranslateBatch too, since seed.sql is also expected to load as SQL
  // Server text.
  for (const std::string& s : ado::sqlite::TranslateBatch(Fixture("seed.sql"))) ASSERT_EQ(translated.Exec(s), "") << s;
  EXPECT_EQ(translated.Scalar("SELECT count(*) FROM MV_TRANSMISIONES"), "6");
  // The IDENTITY keys number the rows.
  EXPECT_EQ(translated.Scalar("SELECT max(ID) FROM MV_TRANSMISIONES"), "6");
}

// Runs the generator with an argument list (no shell), its output discarded.
int RunGendb(const std::string& exe, std::vector<std::string> args) {
  // The executable's path becomes argv[0]; the char pointers point into args, a by-value local
  // that lives until execv returns or the child exits.
  args.insert(args.begin(), exe);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // In the child, standard output and error are sent to /dev/null before exec; if exec fails the
  // child leaves through _exit with 127, skipping the parent's cleanup and buffered output.
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execv(exe.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The process's exit status, or -1 when it ended without exiting, as when killed by a signal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each test gets a directory named after the process id, so test processes running at once do not
// share files; TearDown removes it with an error code, so a failed removal does not throw.
class Generator : public ::testing::Test {
 protected:
  void SetUp() override {
    exe_ = std::string(VELOMAR_BINARY_DIR) + "/tools/velomar-gendb";
    // GTEST_SKIP in SetUp skips the test body; dir_ stays empty, so TearDown removes nothing.
    if (!fs::exists(exe_)) GTEST_SKIP() << "velomar-gendb not built";
    dir_ = fs::temp_directory_path() / ("velomar-gendb-test-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  std::string exe_;
  fs::path dir_;
};

TEST_F(Generator, DemoDatabaseHasTheSchemaAndTheDemoCases) {
  const std::string file = (dir_ / "demo.db").string();
  // With only the output path the generator makes its default size, which the article count below
  // fixes at 300.
  ASSERT_EQ(RunGendb(exe_, {file}), 0);
  Db db(file);
  Db native;
  ASSERT_EQ(native.Exec(Fixture("schema_sqlite.sql")), "");
  EXPECT_EQ(db.Shape(), native.Shape());
  EXPECT_EQ(db.Scalar("SELECT count(*) FROM V_MA_ARTICULOS"), "300");
  EXPECT_EQ(db.Scalar("SELECT count(DISTINCT IDLISTA) FROM V_MA_PRECIOS"), "2");
  // All three TRANSMISION states must appear among the generated articles, so code that reads them
  // is exercised on each.
  EXPECT_GT(std::stoi(db.Scalar("SELECT count(*) FROM V_MA_ARTICULOS WHERE TRANSMISION > 0")), 0);
  EXPECT_GT(std::stoi(db.Scalar("SELECT count(*) FROM V_MA_ARTICULOS WHERE TRANSMISION = 0")), 0);
  EXPECT_GT(std::stoi(db.Scalar("SELECT count(*) FROM V_MA_ARTICULOS WHERE TRANSMISION IS NULL")), 0);
  EXPECT_EQ(db.Scalar("SELECT count(*) FROM V_MV_PRECIOSHIS WHERE OBSERVACIONES = 'BAJA'"), "1");
  // The deleted price is no longer among the prices.
  EXPECT_EQ(db.Scalar("SELECT count(*) FROM V_MA_PRECIOS P JOIN V_MV_PRECIOSHIS H ON H.IDARTICULO = P.IDARTICULO "
                      "AND H.IDLISTA = P.IDLISTA WHERE H.OBSERVACIONES = 'BAJA'"),
            "0");
  // char(9) builds the tab inside the pattern, so exactly one description holds a tab.
  EXPECT_EQ(db.Scalar("SELECT count(*) FROM V_MA_ARTICULOS WHERE DESCRIPCION LIKE '%' || char(9) || '%'"), "1");
  // In the SQL text '%''%' is the pattern %'%, so this counts descriptions that contain an
  // apostrophe.
  EXPECT_GT(std::stoi(db.Scalar("SELECT count(*) FROM V_MA_ARTICULOS WHERE DESCRIPCION LIKE '%''%'")), 0);
  EXPECT_GT(std::stoi(db.Scalar("SELECT count(*) FROM V_MA_ARTICULOS WHERE DESCRIPCION LIKE '%ñ%'")), 0);
  EXPECT_GT(std::stoi(db.Scalar("SELECT count(*) FROM MA_CUENTAS WHERE RAZON_SOCIAL LIKE '%á%'")), 0);
  EXPECT_EQ(db.Scalar("SELECT Administrador FROM TA_USUARIOS WHERE NOMBRE = 'ADMIN'"), "1");
  EXPECT_EQ(db.Scalar("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'RETAIL'"), "SI");
  EXPECT_EQ(db.Scalar("SELECT count(*) FROM TA_TAREAS T JOIN TA_MENU M ON T.TAREA = M.Clave WHERE M.Proceso LIKE '%VELOMAR%'"), "2");
  // Transmissions up to 3 are finished and none is left open.
  EXPECT_EQ(db.Scalar("SELECT max(TRANSMISION) FROM MV_TRANSMISIONES WHERE FECHAFIN IS NOT NULL"), "3");
  EXPECT_EQ(db.Scalar("SELECT count(*) FROM MV_TRANSMISIONES WHERE FECHAFIN IS NULL"), "0");
}

// Two runs with the same size must give identical article rows, so the generator's output depends
// only on its arguments.
TEST_F(Generator, SameSizeGivesTheSameRows) {
  const std::string a = (dir_ / "a.db").string(), b = (dir_ / "b.db").string();
  ASSERT_EQ(RunGendb(exe_, {a, "--articles", "120"}), 0);
  ASSERT_EQ(RunGendb(exe_, {b, "--articles", "120"}), 0);
  Db da(a), db(b);
  // IFNULL turns a Null TRANSMISION into 'N'; without it the || chain would be Null and
  // group_concat would skip that article, hiding a difference.
  const std::string dump =
      "SELECT group_concat(IDARTICULO || DESCRIPCION || COSTO || IFNULL(TRANSMISION, 'N'), ';') FROM V_MA_ARTICULOS";
  EXPECT_EQ(da.Scalar(dump), db.Scalar(dump));
  EXPECT_EQ(da.Scalar("SELECT count(*) FROM V_MA_ARTICULOS"), "120");
}

// A file that is not a database is refused and left byte for byte as it was; with --force it is
// replaced by a 10-article database.
TEST_F(Generator, RefusesToOverwriteWithoutForce) {
  const std::string file = (dir_ / "x.db").string();
  { std::ofstream(file) << "not a database"; }
  EXPECT_NE(RunGendb(exe_, {file}), 0);
  EXPECT_EQ(ReadFile(file), "not a database");
  EXPECT_EQ(RunGendb(exe_, {file, "--articles", "10", "--force"}), 0);
  Db db(file);
  EXPECT_EQ(db.Scalar("SELECT count(*) FROM V_MA_ARTICULOS"), "10");
}

// No arguments, a zero count, a count with trailing characters and an unknown flag must each fail
// before any file is written.
TEST_F(Generator, RejectsBadArguments) {
  const std::string file = (dir_ / "y.db").string();
  EXPECT_NE(RunGendb(exe_, {}), 0);
  EXPECT_NE(RunGendb(exe_, {file, "--articles", "0"}), 0);
  EXPECT_NE(RunGendb(exe_, {file, "--articles", "12x"}), 0);
  EXPECT_NE(RunGendb(exe_, {file, "--bogus"}), 0);
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace
