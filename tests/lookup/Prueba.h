// A session on the fixture database (SQLite) in a temporary program folder, with the lookup
// driver plugged in, scripted message boxes and a hook that plays the user of the dialogs.
#pragma once
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QBrush>
#include <QFont>
#include <QItemSelectionModel>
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

// The list as its view shows it: everything below reads and ticks through the list's model,
// as the view paints and a click ticks.
inline QModelIndex Celda(Lib_FrmCons3& f, int fila, int col) { return f.ListView1->model()->index(fila, col); }
inline int Filas(Lib_FrmCons3& f) { return f.ListView1->model()->rowCount(); }
inline std::string Texto(Lib_FrmCons3& f, int fila, int col) {
  return Celda(f, fila, col).data(Qt::DisplayRole).toString().toStdString();
}
inline std::string Cabecera(Lib_FrmCons3& f, int col) {
  return f.ListView1->model()->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString().toStdString();
}
inline bool Marcada(Lib_FrmCons3& f, int fila) {
  return Celda(f, fila, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
}
inline void Marcar(Lib_FrmCons3& f, int fila) { f.ListView1->model()->setData(Celda(f, fila, 0), Qt::Checked, Qt::CheckStateRole); }
inline QBrush Frente(Lib_FrmCons3& f, int fila, int col) { return Celda(f, fila, col).data(Qt::ForegroundRole).value<QBrush>(); }
inline QFont Fuente(Lib_FrmCons3& f, int fila, int col) { return Celda(f, fila, col).data(Qt::FontRole).value<QFont>(); }
// The current row's text in column `col`; the test asserts first that there is a current row.
inline std::string TextoActual(Lib_FrmCons3& f, int col) { return Texto(f, f.ListView1->currentIndex().row(), col); }
inline bool HayActual(Lib_FrmCons3& f) { return f.ListView1->currentIndex().isValid(); }
inline bool ActualSeleccionada(Lib_FrmCons3& f) {
  return f.ListView1->selectionModel()->isSelected(f.ListView1->currentIndex());
}

// Texts of the list's rows, one column.
inline std::vector<std::string> Columna(Lib_FrmCons3& f, int col) {
  std::vector<std::string> v;
  for (int i = 0; i < Filas(f); ++i) v.push_back(Texto(f, i, col));
  return v;
}

// Selects the row whose first column is `texto`.
inline void Seleccionar(Lib_FrmCons3& f, const std::string& texto) {
  for (int i = 0; i < Filas(f); ++i) {
    if (Texto(f, i, 0) == texto) {
      f.ListView1->setCurrentIndex(Celda(f, i, 0));
      return;
    }
  }
  ADD_FAILURE() << "sin fila " << texto;
}

}  // namespace prueba
