// A session on the fixture database (SQLite) in a temporary program folder, with the lookup
// driver plugged in, scripted message boxes and a hook that plays the user of the dialogs.
#pragma once
#include <gtest/gtest.h>

#include <QTreeWidget>
#include <string>
#include <vector>

#include "lookup/Lib_ClsCons3.h"
#include "lookup/Lib_FrmCons3.h"
#include "lookup/Lib_FrmCons3Tree.h"
#include "outside/runtime/Strings.h"
#include "tests/support/Sesion.h"

namespace prueba {

using soporte::LeerArchivo;

class Sesion : public soporte::SesionDePrueba {
 protected:
  void SetUp() override {
    PrepararPrograma("lookup_tests");
    soporte::CrearBaseDeFixture(base_, true);
    EmpezarSesion();
    RegistrarMotorConsultas();
    IniciarComo("JUAN");
  }
  void TearDown() override {
    Lib_FrmCons3::AlMostrar() = nullptr;
    Lib_FrmCons3Tree::AlMostrar() = nullptr;
    SesionDePrueba::TearDown();
  }
  void Config(const std::string& clave, const std::string& valor) {
    Sql("DELETE FROM TA_CONFIGURACION WHERE CLAVE='" + clave + "'; INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('" +
        clave + "','" + valor + "');");
  }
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
