// Option lists, the file lookup and the lookup definitions of master tables.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

#include "Prueba.h"
#include "common/Def_QConsulta.h"
#include "outside/runtime/TextFile.h"

namespace {

using prueba::Columna;
using prueba::Seleccionar;
using prueba::Sesion;

using Opciones = Sesion;

// The AlMostrar hook runs when the form is shown, so the lambda acts as the operator. It records
// the header and the first column, selects the row "Dos" and accepts, and MenuOpciones returns
// that row's text.
TEST_F(Opciones, MenuDevuelveElTextoElegido) {
  std::string cabecera;
  std::vector<std::string> filas;
  Lib_FrmCons3::AlMostrar() = [&](Lib_FrmCons3& f) {
    cabecera = prueba::Cabecera(f, 0);
    filas = Columna(f, 0);
    EXPECT_TRUE(f.CmdNueva->isHidden());
    Seleccionar(f, "Dos");
    f.CmdAceptar_Click();
  };
  Lib_ClsCons3& m = MotorConsultas();
  EXPECT_EQ(m.MenuOpciones("Elija", {"Uno", "Dos", "Tres"}), "Dos");
  EXPECT_EQ(cabecera, "Elija");
  EXPECT_EQ(filas, (std::vector<std::string>{"Uno", "Dos", "Tres"}));
  // One collection gives the same list.
  auto c = vb::NewCollection();
  for (const char* s : {"Uno", "Dos", "Tres"}) c->Add(s);
  filas.clear();
  EXPECT_EQ(m.MenuOpciones("Elija", {vb::Variant(c)}), "Dos");
  EXPECT_EQ(filas, (std::vector<std::string>{"Uno", "Dos", "Tres"}));
  // Cancelled: "".
  Lib_FrmCons3::AlMostrar() = [](Lib_FrmCons3& f) { f.CmdCancelar_Click(); };
  EXPECT_EQ(m.MenuOpciones("Elija", {"Uno", "Dos"}), "");
}

// Each option's first character is a flag and is stripped from the row text. Only "1" comes up
// marked, while "0" and "x" both leave the row unmarked. CheckOpciones returns "" either way, and
// the checked texts come back through Valores.
TEST_F(Opciones, CheckDevuelveLosMarcados) {
  std::vector<bool> marcas;
  int ancho = 0;
  Lib_FrmCons3::AlMostrar() = [&](Lib_FrmCons3& f) {
    // The marks are read before Marcar changes row 2, so they show only how the flags were loaded.
    for (int i = 0; i < prueba::Filas(f); ++i) marcas.push_back(prueba::Marcada(f, i));
    auto filas = Columna(f, 0);
    // Only the first three rows are compared. The fourth is the 2000-character option, which is
    // checked through the form's width instead.
    filas.resize(3);
    EXPECT_EQ(filas, (std::vector<std::string>{"Primera", "Segunda", "Tercera"}));
    ancho = f.width();
    // Row 2 ("Tercera") is checked here. With row 0 already marked, Valores holds "Primera" and
    // "Tercera".
    prueba::Marcar(f, 2);
    f.CmdAceptar_Click();
  };
  Lib_ClsCons3& m = MotorConsultas();
  const std::string largo(2000, 'x');
  EXPECT_EQ(m.CheckOpciones("Marque", {}, {"1Primera", "0Segunda", "xTercera", "0" + largo}), "");
  EXPECT_EQ(marcas, (std::vector<bool>{true, false, false, false}));
  // A long option widens the form up to the screen, never beyond.
  EXPECT_LE(ancho, QGuiApplication::primaryScreen()->availableGeometry().width());
  ASSERT_TRUE(m.Valores);
  std::vector<std::string> v;
  for (const auto& x : m.Valores->items()) v.push_back(x.text());
  EXPECT_EQ(v, (std::vector<std::string>{"Primera", "Tercera"}));
  // After a cancel, Valores is empty even though both options arrived marked.
  Lib_FrmCons3::AlMostrar() = [](Lib_FrmCons3& f) { f.CmdCancelar_Click(); };
  EXPECT_EQ(m.CheckOpciones("Marque", {}, {"1a", "1b"}), "");
  EXPECT_FALSE(m.Valores);
}

// A missing file shows exactly one recorded message and never shows the form. An existing file is
// listed one line per row, and the selected line is returned.
TEST_F(Opciones, ArchivoDevuelveUnaLinea) {
  Lib_ClsCons3& m = MotorConsultas();
  bool mostrado = false;
  Lib_FrmCons3::AlMostrar() = [&](Lib_FrmCons3& f) {
    mostrado = true;
    Seleccionar(f, "línea dos");
    f.CmdAceptar_Click();
  };
  const std::string falta = carpeta_ + "/no_esta.txt";
  EXPECT_EQ(m.ConsultaDesdeArchivo("Archivo", falta), "");
  EXPECT_FALSE(mostrado);
  ASSERT_EQ(dialogos_->shown.size(), 1u);
  EXPECT_EQ(dialogos_->shown[0].prompt, "No existe el archivo " + falta + " que desea consultar consulta ");
  sys::WriteAllLines(carpeta_ + "/lineas.txt", {"línea uno", "línea dos"});
  EXPECT_EQ(m.ConsultaDesdeArchivo("Archivo", carpeta_ + "/lineas.txt"), "línea dos");
}

// Each case starts the three outputs as "d0", "c0" and "t0", calls DefinirQConsulta without
// showing a lookup, and states what it leaves in them. Rows that end "d0|c0|t0" are tables it
// leaves untouched. Case matters in some results: "v_ta_rubros" expects "IDrubro", while
// "V_TA_RUBROS" expects "IDRUBRO".
TEST(DefinirQConsulta, Reglas) {
  struct Caso {
    const char* tabla;
    const char* d;
    const char* c;
    const char* t;
  } casos[] = {
      {"V_TA_RUBROS", "DESCRIPCION", "IDRUBRO", ""},
      {"v_ta_rubros", "DESCRIPCION", "IDrubro", ""},
      {"V_TA_Unidad", "DESCRIPCION", "IDUnidad", ""},
      {"V_TA_Tecnicos", "NOMBRE", "IDTecnico", ""},
      {"V_TA_CPRA_VTA", "DESCRIPCION", "IDCOND_CPRA_VTA", ""},
      {"V_TA_Cpte", "Descripcion", "V_TA_Cpte", ""},
      {"P_TA_Areas", "Descripcion", "IDAreas", ""},
      {"P_TA_TITULOs", "Descripcion", "IDTITULO", ""},
      {"P_MA_Empresas", "NombreEmpresa", "IDEmpresa", ""},
      {"P_TA_Funciones", "DESCRIPCION", "IDFunciones", ""},
      {"TA_TipoArticulo", "DESCRIPCION", "IDTIPO", ""},
      {"V_MA_ARTICULOS", "DESCRIPCION", "IDARTICULO", "DESCRIPCION"},
      {"TA_USUARIOS", "NOMBRE", "NOMBRE", ""},
      {"TA_OTRA", "DESCRIPCION", "CODIGO", "DESCRIPCION"},
      {"ma_clientes", "Razon_Social", "Codigo", "Codigo_sucursal"},
      {"MA_PROVEEDORES", "Razon_Social", "Codigo", "Razon_Social"},
      {"MA_OTRA", "Descripcion", "Codigo", "Descripcion"},
      {"[MA_CAMPOS]", "nombre", "Codigo", "nombre"},
      {"MV_PROYECTOS", "ASUNTO", "ID", "ASUNTO"},
      {"MV_OTRA", "d0", "c0", "t0"},
      {"OTRA", "d0", "c0", "t0"},
  };
  for (const auto& c : casos) {
    std::string d = "d0", k = "c0", t = "t0";
    DefinirQConsulta(c.tabla, d, k, t, false, "");
    EXPECT_EQ(d + "|" + k + "|" + t, std::string(c.d) + "|" + c.c + "|" + c.t) << c.tabla;
  }
}

// With the flag true the lookup form is shown. This first pass captures the statement built from
// the table's listed columns, then cancels, which leaves k empty.
TEST_F(Opciones, DefinirQConsultaConsulta) {
  std::string visto;
  Lib_FrmCons3::AlMostrar() = [&](Lib_FrmCons3& f) {
    visto = f.SQLOriginal();
    f.CmdCancelar_Click();
  };
  std::string d, k, t;
  DefinirQConsulta("TA_USUARIOS", d, k, t, true, "");
  EXPECT_EQ(visto, "select NOMBRE,NOMBRE from TA_USUARIOS  ");  // the load appends one blank
  EXPECT_EQ(k, "");
  Lib_FrmCons3::AlMostrar() = [&](Lib_FrmCons3& f) {
    Seleccionar(f, "OPERADOR");
    f.CmdAceptar_Click();
  };
  // The extra condition is passed in the last argument, and the code of the chosen row lands in k.
  DefinirQConsulta("TA_USUARIOS", d, k, t, true, "WHERE SISTEMA = 'CN000PR'");
  EXPECT_EQ(k, "OPERADOR");
  // An unlisted table runs the statement built from what the caller passed.
  Sql("CREATE TABLE OTRA (NOM VARCHAR(10), COD VARCHAR(5)); INSERT INTO OTRA VALUES ('x', 'K1');");
  d = "NOM";
  k = "COD";
  Lib_FrmCons3::AlMostrar() = [&](Lib_FrmCons3& f) {
    Seleccionar(f, "x");
    f.CmdAceptar_Click();
  };
  DefinirQConsulta("OTRA", d, k, t, true, "");
  EXPECT_EQ(k, "K1");
}

}  // namespace
