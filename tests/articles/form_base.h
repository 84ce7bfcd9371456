// A session on a small SQLite database with the article tables, scripted dialogs and an
// article form whose outside services are replaced by test doubles.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "articles/FrmArtAlta.h"
#include "outside/helpers/Helpers.h"
#include "outside/runtime/Strings.h"
#include "tests/support/RegionalIngles.h"
#include "tests/support/Sesion.h"

namespace formart {

// The article form's own rows.
inline const char* kEsquemaArticulos = R"SQL(
INSERT INTO TA_USUARIOS (NOMBRE, UNegocio, verproforma, Administrador) VALUES ('juan', '   1', 0, 1);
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

using soporte::Ejecutar;
using soporte::LeerArchivo;

// A session on the article database; the form is created by the test (Formulario()).
class BaseArticulos : public soporte::SesionDePrueba {
 protected:
  void SetUp() override {
    siFalla_ = soporte::SiFalla::FilaDeError;
    PrepararPrograma("articles_tests");
    soporte::CrearBaseDeFixture(base_, false);
    Ejecutar(base_, kEsquemaArticulos);
    Ejecutar(base_, extra_);
    EmpezarSesion();
    IniciarComo("juan");
  }
  void TearDown() override {
    form_.reset();
    SesionDePrueba::TearDown();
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
  std::unique_ptr<articles::FrmArtAlta> form_;

  std::string descMaestra;
  std::vector<std::string> consultasMaestro;
  int descargas = 0;
  std::string valorConsulta;
  std::vector<std::string> tablasConsultadas;
  std::vector<std::string> miniaturas;
};

// The article session under the default Spanish settings, or (parameter true) under those of
// VELOMAR_REGIONAL=MM/dd/yyyy;HH:mm:ss;.;,
class BaseRegional : public BaseArticulos, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    BaseArticulos::SetUp();
    if (Ingles()) sys::Regional::set(soporte::RegionalIngles());
  }
  void TearDown() override {
    BaseArticulos::TearDown();
    sys::Regional::set(sys::Regional{});
  }
  static bool Ingles() { return GetParam(); }

  // The rows of every query, as text; a query that fails fails the test.
  template <size_t N>
  std::vector<std::string> Filas(const char* const (&consultas)[N]) const {
    std::vector<std::string> v;
    for (const char* sql : consultas)
      for (const std::string& fila : Consultar(sql)) v.push_back(fila);
    for (const std::string& fila : v) EXPECT_EQ(fila.rfind("ERROR", 0), std::string::npos) << fila;
    return v;
  }
};

}  // namespace formart
