// Shared helpers of the database class tests: a temporary folder and SQLite files.
#pragma once
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

#include "tests/support/Sqlite.h"
#include "tests/support/Semilla.h"

namespace dbtest {

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "velomar-db-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Creates a SQLite file holding `sql` (text columns can use the SQLSERVER_CI collation).
inline void CreateDb(const std::string& path, const std::string& sql) {
  const std::string error = soporte::EjecutarSql(path, sql);
  if (!error.empty()) throw std::runtime_error("sqlite exec: " + error);
}

inline std::string ReadBytes(const std::string& path) { return soporte::LeerArchivo(path); }

// The seed of a random test (VELOMAR_SEMILLA replays one); tests print it with every failure.
inline unsigned Seed() { return soporte::Semilla(); }
inline std::string SeedTrace(unsigned seed) { return soporte::TextoSemilla(seed); }

}  // namespace dbtest
