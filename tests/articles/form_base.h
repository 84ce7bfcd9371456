// A session on a small SQLite database with the article tables, scripted dialogs and an
// article form whose outside services are replaced by test doubles.
#pragma once
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QApplication>
#include <QTemporaryDir>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "articles/FrmArtAlta.h"
#include "common/ModGlobal.h"
#include "db/DB_Dll.h"
#include "outside/data/SqliteDialect.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/Regional.h"
#include "outside/runtime/Strings.h"
#include "outside/helpers/Helpers.h"

namespace formart {

inline QApplication* App() {
  static int argc = 1;
  static char nombre[] = "articles_tests";
  static char* argv[] = {nombre, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return app;
}

// The accounts' description and kind, which the shared fixture does not carry yet, and the
// article form's own rows.
inline const char* kEsquemaArticulos = R"SQL(
INSERT INTO TA_USUARIOS (NOMBRE, UNegocio, verproforma, Administrador) VALUES ('juan', '   1', 0, 1);
ALTER TABLE MA_CUENTAS ADD COLUMN DESCRIPCION VARCHAR(100) COLLATE SQLSERVER_CI;
ALTER TABLE MA_CUENTAS ADD COLUMN TIPOVISTA CHAR(2) COLLATE SQLSERVER_CI;
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('PIVA', '21');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('PIVAREC', '10,5');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('RETAIL', 'NO');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('ClasePrecioVenta', '1');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('MaestroArticuloConIva', 'SI');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('CantidadDecimales', '2');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('RutaImagenes', 'imagenes');
INSERT INTO V_MA_PRECIOSCAB (IDLISTA, TIPOLISTA, NOMBRE) VALUES ('   1', 'V', 'Lista general');
INSERT INTO V_TA_UNIDAD (IDUNIDAD, DESCRIPCION) VALUES ('  UN', 'Unidad');
INSERT INTO V_TA_RUBROS (IDRUBRO, DESCRIPCION) VALUES ('   5', 'Almacen');
INSERT INTO V_TA_TIPOARTICULO (IDTIPO, DESCRIPCION) VALUES ('   7', 'Marca Siete');
INSERT INTO MA_CUENTAS (CODIGO, CodigoOpcional, RAZON_SOCIAL, DESCRIPCION, TIPOVISTA) VALUES
  ('P001', 'PROV1', 'Proveedor Uno SA', 'Proveedor Uno', 'PR'),
  ('C001', NULL, 'Cliente Uno', 'Cliente Uno', 'CL'),
  ('B001', NULL, 'Banco', 'Banco Nacion', 'BA');
INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, IDRUBRO, IDUNIDAD, IDTIPO, codigobarra, CodigoArtProveedor,
  CuentaProveedor, COSTO, PRECIO1, TASAIVA) VALUES
  ('                      101', 'Yerba 1kg', '   5', '  UN', '   7', '          7790001000012', '                     X-55',
   'P001', 80, 121, 0),
  ('                      102', 'Azucar', '   5', '  UN', '   7', '          7790001000029', NULL, NULL, 50, 60, 10.5);
INSERT INTO V_MA_PRECIOS (IDLISTA, TipoLista, IDARTICULO, PRECIO1, IDMONEDA) VALUES
  ('   1', 'V', '                      101', 121, '   1'),
  ('   2', 'V', '                      101', 130, '   1');
)SQL";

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
  } else {
    filas.push_back(std::string("ERROR: ") + sqlite3_errmsg(db));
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

// A session on the article database; the form is created by the test (Formulario()).
class BaseArticulos : public ::testing::Test {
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
    Ejecutar(base_, kEsquemaArticulos);
    Ejecutar(base_, extra_);
    dialogos_ = std::make_shared<ui::ScriptedDialogs>();
    override_ = std::make_unique<ui::DialogsOverride>(dialogos_);
    NuevaSesion();
    terminar_ = dbHooks().terminate;
    dbHooks().terminate = [](int) { throw std::runtime_error("fin del programa"); };
    std::string cs;
    int32_t cursor = 3;
    ResultadoInicio r = IniciarAplicacion(
        false, "@Server=sqlite; @DbName=" + base_ + "; @Usuario=juan; @Password=secreta1; ", cs, cursor);
    ASSERT_TRUE(r.ok) << r.mensaje;
    dialogos_->shown.clear();
  }
  void TearDown() override {
    form_.reset();
    CerrarSesion();
    dbHooks().terminate = terminar_;
    override_.reset();
    unsetenv("temp");
    sys::SetProgramFolder("");
  }

  // The form, loaded, with doubles for the master service, the picture download and the
  // lookup dialog.
  articles::FrmArtAlta& Form() {
    if (!form_) {
      form_ = std::make_unique<articles::FrmArtAlta>();
      auto& s = form_->servicios;
      s.obtenerDescMaestra = [this](articles::FrmArtAlta&, std::string& codigo, bool&, std::string&) {
        consultasMaestro.push_back(codigo);
        return descMaestra;
      };
      s.descargarImagen = [this](articles::FrmArtAlta&) { ++descargas; };
      s.consultarTabla = [this](const std::string& tabla) {
        tablasConsultadas.push_back(tabla);
        return valorConsulta;
      };
      s.generarMiniaturas = [this](const std::string&, const std::string& origen, const std::string& nombre, int16_t,
                                   std::string&) {
        miniaturas.push_back(origen + "|" + nombre);
        return true;
      };
      form_->Form_Load();
    }
    return *form_;
  }

  std::vector<std::string> Consultar(const std::string& sql) const { return Filas(base_, sql); }
  std::string Uno(const std::string& sql) const {
    auto f = Consultar(sql);
    return f.empty() ? "<sin filas>" : f[0];
  }
  // Messages shown, prompts only.
  std::vector<std::string> Mensajes() const {
    std::vector<std::string> v;
    for (const auto& s : dialogos_->shown) v.push_back(s.prompt);
    return v;
  }

  std::string extra_;  // more SQL for a test's database, set before SetUp runs
  QTemporaryDir dir_;
  std::string carpeta_, base_;
  std::shared_ptr<ui::ScriptedDialogs> dialogos_;
  std::unique_ptr<ui::DialogsOverride> override_;
  std::function<void(int)> terminar_;
  std::unique_ptr<articles::FrmArtAlta> form_;

  std::string descMaestra;
  std::vector<std::string> consultasMaestro;
  int descargas = 0;
  std::string valorConsulta;
  std::vector<std::string> tablasConsultadas;
  std::vector<std::string> miniaturas;
};

}  // namespace formart
