// Data-access layer against the bare SQLite C API, on the same database and queries.
//   bench_data gen <file> <rows>          builds the 10-column table BIG
//   bench_data read-bare <file> <rows>    sqlite3_step loop over SELECT * FROM BIG (first <rows>)
//   bench_data read-rs <file> <rows>      the same through a streaming Recordset
//   bench_data upd-bare <file> <n>        n UPDATEs by key in one transaction, prepared statement
//   bench_data upd-ado <file> <n>         the same through Connection.Execute with parameters
// Each timed mode prints "seconds=<best of 3> rows=<n> check=<sum> maxrss_kb=<peak>".
#include <sqlite3.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "outside/data/Ado.h"

namespace {

// Wall time of one call on the steady clock, in seconds.
double Seconds(const std::function<void()>& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Peak resident memory of the whole process since it began, in kilobytes on Linux, so it never
// falls between modes or repetitions.
long MaxRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// OK, DONE and ROW count as success; any other code prints the handle's message and ends the
// process with 2.
void Check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::exit(2);
  }
}

// IDs run 1 to the generated row count, so this selects the first rows rows, or all of them when
// rows is larger.
std::string Query(long rows) { return "SELECT * FROM BIG WHERE ID <= " + std::to_string(rows); }

// Deletes any old file first; no journal, no sync, and the inserts run in one transaction opened
// in the same call.
void Generate(const char* file, long rows) {
  std::remove(file);
  sqlite3* db = nullptr;
  Check(sqlite3_open(file, &db), db);
  Check(sqlite3_exec(db,
                     "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                     "CREATE TABLE BIG (ID INTEGER PRIMARY KEY, CODIGO CHAR(10) NOT NULL, DESCRIPCION VARCHAR(50),"
                     " RUBRO INTEGER, PRECIO DECIMAL(18,4), COSTO FLOAT, ACTIVO BIT, FECHA DATETIME,"
                     " NOTAS VARCHAR(100), TRANSMISION INTEGER); BEGIN;",
                     nullptr, nullptr, nullptr),
        db);
  sqlite3_stmt* st = nullptr;
  Check(sqlite3_prepare_v2(db, "INSERT INTO BIG VALUES (?,?,?,?,?,?,?,?,?,?)", -1, &st, nullptr), db);
  char buf[128];
  for (long i = 1; i <= rows; ++i) {
    sqlite3_bind_int64(st, 1, i);
    // The code is the number right-aligned to 10 characters: 42 becomes eight spaces and "42".
    std::snprintf(buf, sizeof buf, "%10ld", i);
    sqlite3_bind_text(st, 2, buf, -1, SQLITE_TRANSIENT);
    std::snprintf(buf, sizeof buf, "Artículo de prueba número %ld", i);
    sqlite3_bind_text(st, 3, buf, -1, SQLITE_TRANSIENT);
    // Every column is derived from i; for i = 123456 RUBRO is 6, PRECIO (123456 % 100000)/100 =
    // 234.56, COSTO 45678.72 and ACTIVO 0.
    sqlite3_bind_int(st, 4, static_cast<int>(i % 50));
    sqlite3_bind_double(st, 5, static_cast<double>(i % 100000) / 100.0);
    sqlite3_bind_double(st, 6, static_cast<double>(i) * 0.37);
    sqlite3_bind_int(st, 7, static_cast<int>(i & 1));
    // Month i%12+1 and day i%28+1 always form a valid date: i = 30 gives 2026-07-03 06:30:00.
    std::snprintf(buf, sizeof buf, "2026-%02ld-%02ld %02ld:%02ld:00", i % 12 + 1, i % 28 + 1, i % 24, i % 60);
    sqlite3_bind_text(st, 8, buf, -1, SQLITE_TRANSIENT);
    // Every third row has a null NOTAS and every fourth a null TRANSMISION, so readers meet nulls
    // among values.
    if (i % 3 == 0) sqlite3_bind_null(st, 9);
    else sqlite3_bind_text(st, 9, "Observaciones del artículo", -1, SQLITE_STATIC);
    if (i % 4 == 0) sqlite3_bind_null(st, 10);
    else sqlite3_bind_int(st, 10, static_cast<int>(i % 10));
    Check(sqlite3_step(st), db);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  Check(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), db);
  sqlite3_close(db);
}

// Best of three runs; count and check restart each run, so they report the last one.
double ReadBare(const char* file, long rows, long& count, double& check) {
  sqlite3* db = nullptr;
  Check(sqlite3_open_v2(file, &db, SQLITE_OPEN_READWRITE, nullptr), db);
  double best = 1e9;
  for (int rep = 0; rep < 3; ++rep) {
    count = 0;
    check = 0;
    best = std::min(best, Seconds([&] {
      sqlite3_stmt* st = nullptr;
      Check(sqlite3_prepare_v2(db, Query(rows).c_str(), -1, &st, nullptr), db);
      const int n = sqlite3_column_count(st);
      while (sqlite3_step(st) == SQLITE_ROW) {
        ++count;
        for (int i = 0; i < n; ++i) {
          // Nulls and any other column type add nothing to the check.
          switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER: check += static_cast<double>(sqlite3_column_int64(st, i)); break;
            case SQLITE_FLOAT: check += sqlite3_column_double(st, i); break;
            case SQLITE_TEXT: {
              // The text is taken, as any reader of it does.
              std::string s(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                            static_cast<size_t>(sqlite3_column_bytes(st, i)));
              check += static_cast<double>(s.size());
              break;
            }
            default: break;
          }
        }
      }
      sqlite3_finalize(st);
    }));
  }
  sqlite3_close(db);
  return best;
}

// Forward-only, read-only server cursor, so rows stream instead of being loaded first.
double ReadRecordset(const char* file, long rows, long& count, double& check) {
  ado::Connection cn;
  cn.Open(std::string("PROVIDER=SQLITE;Data Source=") + file);
  double best = 1e9;
  for (int rep = 0; rep < 3; ++rep) {
    count = 0;
    check = 0;
    best = std::min(best, Seconds([&] {
      ado::Recordset rs;
      rs.CursorLocation = ado::adUseServer;
      rs.Open(Query(rows), cn, ado::adOpenForwardOnly, ado::adLockReadOnly);
      const long n = rs.FieldCount();
      for (; !rs.Eof(); rs.MoveNext()) {
        ++count;
        for (long i = 0; i < n; ++i) {
          const vb::Variant& v = rs.Fields(i).Value();
          // Only these variant kinds count: an int32 or double adds its value, a string its
          // length, a Decimal its scale.
          if (auto p = v.get<int32_t>()) check += *p;
          else if (auto d = v.get<double>()) check += *d;
          else if (auto s = v.get<std::string>()) check += static_cast<double>(s->size());
          else if (auto c = v.get<vb::Decimal>()) check += static_cast<double>(c->scale);
        }
      }
      // After the last row RecordCount must equal the rows read; otherwise the process ends with
      // 3.
      if (rs.RecordCount() != count) {
        std::fprintf(stderr, "RecordCount %ld != %ld\n", rs.RecordCount(), count);
        std::exit(3);
      }
      rs.Close();
    }));
  }
  return best;
}

// Each run is one transaction of n updates through one prepared statement.
double UpdateBare(const char* file, long n) {
  sqlite3* db = nullptr;
  Check(sqlite3_open_v2(file, &db, SQLITE_OPEN_READWRITE, nullptr), db);
  double best = 1e9;
  for (int rep = 0; rep < 3; ++rep) {
    best = std::min(best, Seconds([&] {
      Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
      sqlite3_stmt* st = nullptr;
      Check(sqlite3_prepare_v2(db, "UPDATE BIG SET RUBRO = ? WHERE ID = ?", -1, &st, nullptr), db);
      for (long i = 1; i <= n; ++i) {
        // (i + rep) % 7 changes with every run, so each run writes new values: row 1 gets 1, then
        // 2, then 3.
        sqlite3_bind_int(st, 1, static_cast<int>((i + rep) % 7));
        sqlite3_bind_int64(st, 2, i);
        Check(sqlite3_step(st), db);
        sqlite3_reset(st);
      }
      sqlite3_finalize(st);
      Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    }));
  }
  sqlite3_close(db);
  return best;
}

// The same updates as UpdateBare, each executed with two parameters inside one transaction per
// run.
double UpdateAdo(const char* file, long n) {
  ado::Connection cn;
  cn.Open(std::string("PROVIDER=SQLITE;Data Source=") + file);
  double best = 1e9;
  for (int rep = 0; rep < 3; ++rep) {
    best = std::min(best, Seconds([&] {
      cn.BeginTrans();
      long affected = 0;
      for (long i = 1; i <= n; ++i) {
        cn.Execute("UPDATE BIG SET RUBRO = ? WHERE ID = ?", &affected,
                   {vb::Variant(static_cast<int32_t>((i + rep) % 7)), vb::Variant(static_cast<int32_t>(i))});
        // Every key must touch exactly one row, so n larger than the table's rows ends the process
        // with 3.
        if (affected != 1) {
          std::fprintf(stderr, "row %ld not updated\n", i);
          std::exit(3);
        }
      }
      cn.CommitTrans();
    }));
  }
  return best;
}

}  // namespace

// A mode, a file and a count are all required; otherwise usage goes to stderr and the exit code is
// 1.
int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: bench_data gen|read-bare|read-rs|upd-bare|upd-ado <file> <rows>\n");
    return 1;
  }
  const std::string mode = argv[1];
  const char* file = argv[2];
  const long rows = std::atol(argv[3]);
  try {
    // Starts at rows, so the update modes, which never change it, print rows as their count and 0
    // as their check.
    long count = rows;
    double check = 0, s = 0;
    if (mode == "gen") {
      // gen prints nothing and returns 0.
      Generate(file, rows);
      return 0;
    } else if (mode == "read-bare") {
      s = ReadBare(file, rows, count, check);
    } else if (mode == "read-rs") {
      s = ReadRecordset(file, rows, count, check);
    } else if (mode == "upd-bare") {
      s = UpdateBare(file, rows);
    } else if (mode == "upd-ado") {
      s = UpdateAdo(file, rows);
    } else {
      std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
      return 1;
    }
    std::printf("seconds=%.4f rows=%ld check=%.0f maxrss_kb=%ld\n", s, count, check, MaxRssKb());
  } catch (const vb::VbError& e) {
    std::fprintf(stderr, "error %ld: %s\n", e.number(), e.description().c_str());
    return 2;
  }
  return 0;
}
