// A session of the program on a SQLite database in a temporary program folder: message
// boxes answered by script, the end of the program turned into an exception. The test
// program links velomar_common.
#pragma once
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/Arranque.h"
#include "common/Sesion.h"
#include "db/DB_Dll.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/Regional.h"
#include "tests/support/Aplicacion.h"
#include "tests/support/Sqlite.h"

namespace soporte {

class SesionDePrueba : public ::testing::Test {
 protected:
  // The application, the program folder (with "temp" pointing at it and the default
  // regional settings) and the database file `archivo` in it, still empty.
  void PrepararPrograma(const char* programa, const std::string& archivo = "gestion.db") {
    App(programa);
    ASSERT_TRUE(dir_.isValid());
    carpeta_ = dir_.path().toStdString();
    base_ = carpeta_ + "/" + archivo;
    sys::SetProgramFolder(carpeta_);
    setenv("temp", carpeta_.c_str(), 1);
    sys::Regional::set(sys::Regional{});
  }
  // Scripted message boxes and a fresh session; with `terminarLanza` the program's end
  // throws instead of leaving the process.
  void EmpezarSesion(bool terminarLanza = true) {
    dialogos_ = std::make_shared<ui::ScriptedDialogs>();
    override_ = std::make_unique<ui::DialogsOverride>(dialogos_);
    NuevaSesion();
    if (terminarLanza) {
      terminar_ = dbHooks().terminate;
      dbHooks().terminate = [](int) { throw std::runtime_error("fin del programa"); };
      terminarCambiado_ = true;
    }
  }
  void TearDown() override {
    CerrarSesion();
    if (terminarCambiado_) dbHooks().terminate = terminar_;
    terminarCambiado_ = false;
    override_.reset();
    unsetenv("temp");
    sys::SetProgramFolder("");
  }

  // The session's command line on the database file.
  std::string Linea(const std::string& usuario, const std::string& extra = "") const {
    return "@Server=sqlite; @DbName=" + base_ + "; @Usuario=" + usuario + "; @Password=secreta1; " + extra;
  }
  // Opens the session the way the program does.
  ResultadoInicio Iniciar(const std::string& linea) {
    std::string cs;
    int32_t cursor = 3;
    return IniciarAplicacion(false, linea, cs, cursor);
  }
  // The session opened as `usuario`; the messages shown on the way are forgotten.
  void IniciarComo(const std::string& usuario) {
    ResultadoInicio r = Iniciar(Linea(usuario));
    ASSERT_TRUE(r.ok) << r.mensaje;
    dialogos_->shown.clear();
  }

  // Runs SQL on the database behind the session.
  void Sql(const std::string& sql) { Ejecutar(base_, sql); }
  std::vector<std::string> Consultar(const std::string& sql) const { return Filas(base_, sql, siFalla_); }

  QTemporaryDir dir_;
  std::string carpeta_, base_;
  std::shared_ptr<ui::ScriptedDialogs> dialogos_;
  std::unique_ptr<ui::DialogsOverride> override_;
  std::function<void(int)> terminar_;
  bool terminarCambiado_ = false;
  SiFalla siFalla_ = SiFalla::Nada;  // what Consultar does with a statement that does not prepare
};

}  // namespace soporte
