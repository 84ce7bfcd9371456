// SQLite files for tests: SQL run straight on a file (with the SQL Server compatibility the
// fixture schema needs), rows read back as text, and the fixture database.
#pragma once
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "outside/data/SqliteDialect.h"

namespace soporte {

inline std::string LeerArchivo(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// A file of tests/fixtures.
inline std::string Fixture(const std::string& nombre) {
  return LeerArchivo(std::string(VELOMAR_FIXTURES_DIR) + "/" + nombre);
}

// Runs SQL on the file (created when missing); the error text, empty when it ran.
inline std::string EjecutarSql(const std::string& archivo, const std::string& sql) {
  sqlite3* db = nullptr;
  if (sqlite3_open(archivo.c_str(), &db) != SQLITE_OK) {
    std::string msg = db ? sqlite3_errmsg(db) : "sqlite3_open";
    sqlite3_close(db);
    return msg.empty() ? "sqlite3_open" : msg;
  }
  ado::sqlite::RegisterSqlServerCompat(db);
  char* err = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
  std::string msg = err ? err : "";
  sqlite3_free(err);
  sqlite3_close(db);
  if (rc != SQLITE_OK && msg.empty()) msg = "sqlite error " + std::to_string(rc);
  return rc == SQLITE_OK ? std::string() : msg;
}

// The same as a test step: an error fails the test.
inline void Ejecutar(const std::string& archivo, const std::string& sql) {
  const std::string error = EjecutarSql(archivo, sql);
  ASSERT_TRUE(error.empty()) << error;
}

// What Filas does with a statement that does not prepare.
enum class SiFalla {
  Nada,         // no rows
  FilaDeError,  // one row "ERROR: " and the message
  Falla,        // no rows, and the test fails
};

// Rows as text ("" for NULL), each row's columns joined by "|".
inline std::vector<std::string> Filas(const std::string& archivo, const std::string& sql,
                                      SiFalla siFalla = SiFalla::Nada) {
  std::vector<std::string> filas;
  sqlite3* db = nullptr;
  if (sqlite3_open(archivo.c_str(), &db) != SQLITE_OK) {
    sqlite3_close(db);
    return filas;
  }
  ado::sqlite::RegisterSqlServerCompat(db);
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::string f;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        if (i) f += "|";
        const unsigned char* t = sqlite3_column_text(st, i);
        f += t ? reinterpret_cast<const char*>(t) : "";
      }
      filas.push_back(f);
    }
  } else if (siFalla == SiFalla::FilaDeError) {
    filas.push_back(std::string("ERROR: ") + sqlite3_errmsg(db));
  } else if (siFalla == SiFalla::Falla) {
    ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql;
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return filas;
}

// The fixture schema, and the seed when asked, loaded into the file.
inline void CrearBaseDeFixture(const std::string& archivo, bool conSemilla) {
  Ejecutar(archivo, Fixture("schema_sqlite.sql"));
  if (conSemilla) Ejecutar(archivo, Fixture("seed.sql"));
}

}  // namespace soporte
