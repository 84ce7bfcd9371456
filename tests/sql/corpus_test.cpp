// Every statement text the program emits, translated and prepared against the fixture
// schema: one test that catches any SQL Server construct the translation misses.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "outside/data/Driver.h"
#include "outside/data/SqliteDialect.h"

namespace {

// Reads the SQL corpus fixture and splits it into labelled entries. Each SQL Server batch is
// translated with the SQLite dialect, and every resulting statement is prepared against an
// in-memory database loaded with the fixture schema. A second test wraps each selection in the
// provider's count statement and checks that the wrapper and its derived table both prepare, with
// every column under a distinct real name. Entries are processed in file order, and ALTER TABLE
// statements are executed as they come, so later entries see the altered schema.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct Entry {
  std::string label;
  std::string sql;
};

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that contains from is not scanned
  // again.
  for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
}

std::vector<Entry> ReadCorpus(const std::string& path) {
  std::vector<Entry> entries;
  std::istringstream in(ReadFile(path));
  std::string line;
  bool inEntry = false;
  // A "--@@" line opens an entry, and its first line, if it begins with "--#", becomes the label;
  // later lines are joined with "\n". Lines before the first marker are ignored.
  while (std::getline(in, line)) {
    if (line == "--@@") {
      entries.push_back({});
      inEntry = true;
      continue;
    }
    if (!inEntry) continue;
    Entry& e = entries.back();
    if (e.sql.empty() && e.label.empty() && line.rfind("--#", 0) == 0) {
      e.label = line.substr(3);
      continue;
    }
    if (!e.sql.empty()) e.sql += "\n";
    e.sql += line;
  }
  for (Entry& e : entries) {
    // Written as tokens in the file, the exact line endings of a statement survive the file's own
    // line breaks.
    ReplaceAll(e.sql, "{CRLF}", "\r\n");
    ReplaceAll(e.sql, "{CR}", "\r");
    ReplaceAll(e.sql, "{LF}", "\n");
  }
  return entries;
}

bool OnlyBlanks(const char* tail) {
  // A null tail counts as blank.
  for (; tail != nullptr && *tail != '\0'; ++tail) {
    if (*tail != ' ' && *tail != '\t' && *tail != '\r' && *tail != '\n') return false;
  }
  return true;
}

// An in-memory database with the fixture schema.
class Corpus : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets a fresh in-memory database, so schema changes from one test do not reach the
    // other.
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    // The compatibility registration is done before the schema is run.
    ado::sqlite::RegisterSqlServerCompat(db);
    char* err = nullptr;
    const std::string schema = ReadFile(std::string(VELOMAR_FIXTURES_DIR) + "/schema_sqlite.sql");
    ASSERT_FALSE(schema.empty());
    ASSERT_EQ(sqlite3_exec(db, schema.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  }
  void TearDown() override { sqlite3_close(db); }
  sqlite3* db = nullptr;
};

TEST_F(Corpus, EveryStatementTranslatesAndPreparesAgainstTheFixtureSchema) {
  const auto entries = ReadCorpus(std::string(VELOMAR_FIXTURES_DIR) + "/../sql/corpus.sql");
  // More than 100 entries are required, which guards against an empty or misread corpus.
  ASSERT_GT(entries.size(), 100u);
  int statements = 0;
  for (const Entry& e : entries) {
    for (const std::string& s : ado::sqlite::TranslateBatch(e.sql)) {
      ++statements;
      sqlite3_stmt* st = nullptr;
      const char* tail = nullptr;
      // With a length of -1 the string is read up to its NUL, and tail points just past the first
      // statement.
      const int rc = sqlite3_prepare_v2(db, s.c_str(), -1, &st, &tail);
      EXPECT_EQ(rc, SQLITE_OK) << e.label << "\n  SQL Server: " << e.sql << "\n  SQLite:     " << s
                               << "\n  error:      " << sqlite3_errmsg(db);
      // A non-blank tail means the translation left two statements in one string, and only the
      // first would be prepared.
      EXPECT_TRUE(rc != SQLITE_OK || OnlyBlanks(tail)) << e.label << ": more than one statement in\n  " << s;
      // Schema changes take effect, as they would in the program (the export adds TRANSMISION).
      if (rc == SQLITE_OK && s.rfind("ALTER TABLE", 0) == 0) {
        // Preparing does not change the schema; only stepping the ALTER TABLE does.
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << s;
      }
      sqlite3_finalize(st);
    }
  }
  // All entries but at most one must give at least one statement.
  EXPECT_GE(statements, static_cast<int>(entries.size()) - 1);
}

// The count the server provider runs before streaming a selection: for every selection here it
// prepares, and its derived table names each column once (SQL Server refuses a repeated or a
// missing name in a derived table, where the embedded engine would not mind).
TEST_F(Corpus, EveryCountStatementPreparesWithDistinctNamedColumns) {
  // The count statement is checked to be exactly this prefix, the selection, and this suffix.
  const std::string antes = "SELECT COUNT(*) FROM (", despues = "\n) velomar_count";
  int selecciones = 0;
  for (const Entry& e : ReadCorpus(std::string(VELOMAR_FIXTURES_DIR) + "/../sql/corpus.sql")) {
    // Schema changes take effect, as in the test above.
    for (const std::string& s : ado::sqlite::TranslateBatch(e.sql))
      if (s.rfind("ALTER TABLE", 0) == 0) sqlite3_exec(db, s.c_str(), nullptr, nullptr, nullptr);
    const std::string& sql = e.sql;
    // Only entries that begin with "SELECT " in any case are counted; each character is uppercased
    // and compared with the literal.
    if (sql.size() < 7 || !std::equal(sql.begin(), sql.begin() + 7, "SELECT ", [](char a, char b) {
          return std::toupper(static_cast<unsigned char>(a)) == b;
        }))
      continue;
    ++selecciones;
    const std::string cuenta = ado::detail::CountStatement(sql);
    ASSERT_EQ(cuenta.compare(0, antes.size(), antes), 0) << cuenta;
    ASSERT_GE(cuenta.size(), antes.size() + despues.size());
    ASSERT_EQ(cuenta.compare(cuenta.size() - despues.size(), despues.size(), despues), 0) << cuenta;
    const std::string derivada = cuenta.substr(antes.size(), cuenta.size() - antes.size() - despues.size());
    // Both the whole count and the derived selection inside it must translate to one statement and
    // prepare; only the derived one has its columns checked.
    for (const bool esDerivada : {false, true}) {
      const std::string& texto = esDerivada ? derivada : cuenta;
      const auto partes = ado::sqlite::TranslateBatch(texto);
      ASSERT_EQ(partes.size(), 1u) << e.label << ": " << texto;
      sqlite3_stmt* st = nullptr;
      const int rc = sqlite3_prepare_v2(db, partes[0].c_str(), -1, &st, nullptr);
      EXPECT_EQ(rc, SQLITE_OK) << e.label << "\n  " << texto << "\n  " << sqlite3_errmsg(db);
      if (rc == SQLITE_OK && esDerivada) {
        std::set<std::string> nombres;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
          std::string n = sqlite3_column_name(st, i);
          // SQLite names an unaliased expression by its text, so a parenthesis, an asterisk, a
          // quote or a leading digit shows a column with no real name.
          EXPECT_TRUE(n.find_first_of("(*'") == std::string::npos && !std::isdigit(static_cast<unsigned char>(n[0])))
              << e.label << ": column without a name, " << n << "\n  " << texto;
          // Names are uppercased, so two that differ only in case count as a repeat.
          for (char& ch : n) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
          EXPECT_TRUE(nombres.insert(n).second) << e.label << ": " << n << " twice\n  " << texto;
        }
      }
      sqlite3_finalize(st);
    }
  }
  // More than 50 selections must have been checked.
  EXPECT_GT(selecciones, 50);
}

}  // namespace
