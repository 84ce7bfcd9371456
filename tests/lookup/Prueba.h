// A session on the fixture database (SQLite) in a temporary program folder, with the lookup
// driver plugged in, scripted message boxes and a hook that plays the user of the dialogs.
#pragma once
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/ModGlobal.h"
#include "db/DB_Dll.h"
#include "lookup/Lib_ClsCons3.h"
#include "lookup/Lib_FrmCons3.h"
#include "lookup/Lib_FrmCons3Tree.h"
#include "outside/data/SqliteDialect.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/Regional.h"
#include "outside/runtime/Strings.h"

namespace prueba {

inline QApplication* App() {
  static int argc = 1;
  static char nombre[] = "lookup_tests";
  static char* argv[] = {nombre, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return app;
}

inline std::string LeerArchivo(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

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

class Sesion : public ::testing::Test {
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
    Ejecutar(base_, LeerArchivo(std::string(VELOMAR_FIXTURES_DIR) + "/seed.sql"));
    dialogos_ = std::make_shared<ui::ScriptedDialogs>();
    override_ = std::make_unique<ui::DialogsOverride>(dialogos_);
    terminar_ = dbHooks().terminate;
    dbHooks().terminate = [](int) { throw std::runtime_error("fin del programa"); };
    NuevaSesion();
    RegistrarMotorConsultas();
    std::string cs;
    int32_t cursor = 3;
    ResultadoInicio r = IniciarAplicacion(
        false, "@Server=sqlite; @DbName=" + base_ + "; @Usuario=JUAN; @Password=secreta1; ", cs, cursor);
    ASSERT_TRUE(r.ok) << r.mensaje;
    dialogos_->shown.clear();
  }
  void TearDown() override {
    Lib_FrmCons3::AlMostrar() = nullptr;
    Lib_FrmCons3Tree::AlMostrar() = nullptr;
    CerrarSesion();
    dbHooks().terminate = terminar_;
    override_.reset();
    unsetenv("temp");
    sys::SetProgramFolder("");
  }
  // Runs SQL on the database behind the session.
  void Sql(const std::string& sql) { Ejecutar(base_, sql); }
  std::vector<std::string> Consultar(const std::string& sql) const { return Filas(base_, sql); }
  void Config(const std::string& clave, const std::string& valor) {
    Sql("DELETE FROM TA_CONFIGURACION WHERE CLAVE='" + clave + "'; INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('" +
        clave + "','" + valor + "');");
  }

  QTemporaryDir dir_;
  std::string carpeta_, base_;
  std::shared_ptr<ui::ScriptedDialogs> dialogos_;
  std::unique_ptr<ui::DialogsOverride> override_;
  std::function<void(int)> terminar_;
};

// Texts of the list's rows, one column.
inline std::vector<std::string> Columna(Lib_FrmCons3& f, int col) {
  std::vector<std::string> v;
  for (int i = 0; i < f.ListView1->topLevelItemCount(); ++i) v.push_back(f.ListView1->topLevelItem(i)->text(col).toStdString());
  return v;
}

// Selects the row whose first column is `texto`.
inline void Seleccionar(Lib_FrmCons3& f, const std::string& texto) {
  for (int i = 0; i < f.ListView1->topLevelItemCount(); ++i) {
    auto* it = f.ListView1->topLevelItem(i);
    if (it->text(0).toStdString() == texto) {
      f.ListView1->setCurrentItem(it);
      it->setSelected(true);
      return;
    }
  }
  ADD_FAILURE() << "sin fila " << texto;
}

}  // namespace prueba
