// A session on a small SQLite database in a temporary program folder, with scripted dialogs.
#pragma once
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/ModGlobal.h"
#include "db/DB_Dll.h"
#include "outside/data/SqliteDialect.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/Regional.h"
#include "outside/runtime/Strings.h"

namespace prueba {

inline QApplication* App() {
  static int argc = 1;
  static char nombre[] = "common_tests";
  static char* argv[] = {nombre, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return app;
}

// The fixture schema, plus what these tests add: a table for the script runner and one user.
inline const char* kAgregados = R"SQL(
CREATE TABLE PRUEBA (id INTEGER PRIMARY KEY, nombre VARCHAR(20) COLLATE SQLSERVER_CI NOT NULL);
INSERT INTO TA_USUARIOS (NOMBRE, UNegocio, verproforma, Administrador) VALUES ('juan', '   7', 0, 1);
)SQL";

inline const char* kEsquemaEstadisticas = R"SQL(
CREATE TABLE TA_CONFIGURACION (CLAVE VARCHAR(50) COLLATE SQLSERVER_CI PRIMARY KEY, VALOR VARCHAR(255) COLLATE SQLSERVER_CI,
  ValorAux VARCHAR(255) COLLATE SQLSERVER_CI, Grupo VARCHAR(50) COLLATE SQLSERVER_CI, PoliticaNegocio BIT);
)SQL";

// Runs SQL on a database file straight through SQLite (fixtures and checks).
inline void Ejecutar(const std::string& archivo, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(archivo.c_str(), &db), SQLITE_OK);
  ado::sqlite::RegisterSqlServerCompat(db);
  char* err = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
  std::string msg = err ? err : "";
  sqlite3_free(err);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << msg;
}

// Rows as text ("" for NULL), each row's columns joined by "|".
inline std::vector<std::string> Filas(const std::string& archivo, const std::string& sql) {
  std::vector<std::string> filas;
  sqlite3* db = nullptr;
  if (sqlite3_open(archivo.c_str(), &db) != SQLITE_OK) return filas;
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
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return filas;
}

inline std::string LeerArchivo(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class SesionSqlite : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_TRUE(dir_.isValid());
    carpeta_ = dir_.path().toStdString();
    base_ = carpeta_ + "/gestion.db";
    sys::SetProgramFolder(carpeta_);
    setenv("temp", carpeta_.c_str(), 1);
    sys::Regional::set(sys::Regional{});
    Ejecutar(base_, LeerArchivo(std::string(VELOMAR_FIXTURES_DIR) + "/schema_sqlite.sql"));
    Ejecutar(base_, kAgregados);
    dialogos_ = std::make_shared<ui::ScriptedDialogs>();
    override_ = std::make_unique<ui::DialogsOverride>(dialogos_);
    NuevaSesion();
    terminar_ = dbHooks().terminate;
    dbHooks().terminate = [](int) { throw std::runtime_error("fin del programa"); };
  }
  void TearDown() override {
    CerrarSesion();
    dbHooks().terminate = terminar_;
    override_.reset();
    unsetenv("temp");
    sys::SetProgramFolder("");
  }
  std::string Linea(const std::string& extra = "") const {
    return "@Server=sqlite; @DbName=" + base_ + "; @Usuario=juan; @Password=secreta1; " + extra;
  }
  // Opens the session the way the program does.
  ResultadoInicio Iniciar(const std::string& linea) {
    std::string cs;
    int32_t cursor = 3;
    return IniciarAplicacion(false, linea, cs, cursor);
  }
  std::vector<std::string> Consultar(const std::string& sql) const { return Filas(base_, sql); }

  QTemporaryDir dir_;
  std::string carpeta_, base_;
  std::shared_ptr<ui::ScriptedDialogs> dialogos_;
  std::unique_ptr<ui::DialogsOverride> override_;
  std::function<void(int)> terminar_;
};

}  // namespace prueba
