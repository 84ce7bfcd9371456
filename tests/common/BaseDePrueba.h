// A session on a small SQLite database in a temporary program folder, with scripted dialogs.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outside/runtime/Strings.h"
#include "tests/support/Sesion.h"

namespace prueba {

inline QApplication* App() { return soporte::App("common_tests"); }

// The fixture schema, plus what these tests add: a table for the script runner and one user.
inline const char* kAgregados = R"SQL(
CREATE TABLE PRUEBA (id INTEGER PRIMARY KEY, nombre VARCHAR(20) COLLATE SQLSERVER_CI NOT NULL);
INSERT INTO TA_USUARIOS (NOMBRE, UNegocio, verproforma, Administrador) VALUES ('juan', '   7', 0, 1);
)SQL";

inline const char* kEsquemaEstadisticas = R"SQL(
CREATE TABLE TA_CONFIGURACION (CLAVE VARCHAR(50) COLLATE SQLSERVER_CI PRIMARY KEY, VALOR VARCHAR(255) COLLATE SQLSERVER_CI,
  ValorAux VARCHAR(255) COLLATE SQLSERVER_CI, Grupo VARCHAR(50) COLLATE SQLSERVER_CI, PoliticaNegocio BIT);
)SQL";

using soporte::Ejecutar;
using soporte::LeerArchivo;
inline std::vector<std::string> Filas(const std::string& archivo, const std::string& sql) {
  return soporte::Filas(archivo, sql);
}

class SesionSqlite : public soporte::SesionDePrueba {
 protected:
  void SetUp() override {
    PrepararPrograma("common_tests");
    soporte::CrearBaseDeFixture(base_, false);
    Ejecutar(base_, kAgregados);
    EmpezarSesion();
  }
  std::string Linea(const std::string& extra = "") const { return SesionDePrueba::Linea("juan", extra); }
};

}  // namespace prueba
