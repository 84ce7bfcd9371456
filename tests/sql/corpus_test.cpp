// Every statement text the program emits, translated and prepared against the fixture
// schema: one test that catches any SQL Server construct the translation misses.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "outside/data/SqliteDialect.h"

namespace {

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
  for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
}

std::vector<Entry> ReadCorpus(const std::string& path) {
  std::vector<Entry> entries;
  std::istringstream in(ReadFile(path));
  std::string line;
  bool inEntry = false;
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
    ReplaceAll(e.sql, "{CRLF}", "\r\n");
    ReplaceAll(e.sql, "{CR}", "\r");
    ReplaceAll(e.sql, "{LF}", "\n");
  }
  return entries;
}

bool OnlyBlanks(const char* tail) {
  for (; tail != nullptr && *tail != '\0'; ++tail) {
    if (*tail != ' ' && *tail != '\t' && *tail != '\r' && *tail != '\n') return false;
  }
  return true;
}

TEST(Corpus, EveryStatementTranslatesAndPreparesAgainstTheFixtureSchema) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  ado::sqlite::RegisterSqlServerCompat(db);
  char* err = nullptr;
  const std::string schema = ReadFile(std::string(VELOMAR_FIXTURES_DIR) + "/schema_sqlite.sql");
  ASSERT_FALSE(schema.empty());
  ASSERT_EQ(sqlite3_exec(db, schema.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");

  const auto entries = ReadCorpus(std::string(VELOMAR_FIXTURES_DIR) + "/../sql/corpus.sql");
  ASSERT_GT(entries.size(), 100u);
  int statements = 0;
  for (const Entry& e : entries) {
    for (const std::string& s : ado::sqlite::TranslateBatch(e.sql)) {
      ++statements;
      sqlite3_stmt* st = nullptr;
      const char* tail = nullptr;
      const int rc = sqlite3_prepare_v2(db, s.c_str(), -1, &st, &tail);
      EXPECT_EQ(rc, SQLITE_OK) << e.label << "\n  SQL Server: " << e.sql << "\n  SQLite:     " << s
                               << "\n  error:      " << sqlite3_errmsg(db);
      EXPECT_TRUE(rc != SQLITE_OK || OnlyBlanks(tail)) << e.label << ": more than one statement in\n  " << s;
      // Schema changes take effect, as they would in the program (the export adds TRANSMISION).
      if (rc == SQLITE_OK && s.rfind("ALTER TABLE", 0) == 0) {
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << s;
      }
      sqlite3_finalize(st);
    }
  }
  EXPECT_GE(statements, static_cast<int>(entries.size()) - 1);
  sqlite3_close(db);
}

}  // namespace
