// The list dialog: columns and rows, filter boxes and F5, keys, quantities, the shortage
// report and the column-width file.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontMetrics>
#include <QFile>
#include <QFrame>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "Prueba.h"
#include "db/DB_Dll.h"
#include "db/LiteralesSql.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/TextFile.h"
#include "tests/support/Sustituto.h"

namespace {

using prueba::Cabecera;
using prueba::Columna;
using prueba::Filas;
using prueba::Marcada;
using prueba::Seleccionar;
using prueba::Sesion;
using prueba::Texto;
using prueba::TextoActual;

class Lista : public Sesion {
 protected:
  std::unique_ptr<Lib_FrmCons3> Abrir(const std::string& sql, const std::function<void(Lib_FrmCons3&)>& antes = {}) {
    auto f = std::make_unique<Lib_FrmCons3>();
    f->SQL = sql;
    if (antes) antes(*f);
    f->Cargar();
    return f;
  }
  static int Letras(Lib_FrmCons3& f, int n) { return QFontMetrics(f.font()).horizontalAdvance(QString(n, QChar('X'))); }
  static void Escribir(Lib_FrmCons3& f, int caja, const std::string& texto) {
    f.CmbSearch[static_cast<size_t>(caja)]->setEditText(QString::fromStdString(texto));
  }
  static void F5(Lib_FrmCons3& f, int caja) {
    int k = 116;
    f.CmbSearch_KeyDown(caja, k, 0);
  }
};

TEST_F(Lista, AnchosDeColumnaPorTipo) {
  Sql("CREATE TABLE PRUEBA_ANCHOS (TEXTO VARCHAR(200), IMPORTE DECIMAL(18,2), CORTO VARCHAR(5));"
      "INSERT INTO PRUEBA_ANCHOS VALUES ('a', 1.5, 'b');");
  auto f = Abrir("SELECT TEXTO, IMPORTE, CORTO FROM PRUEBA_ANCHOS");
  ASSERT_EQ(f->ListView1->columnCount(), 3);
  EXPECT_EQ(f->ListView1->columnWidth(0), Letras(*f, 60));
  EXPECT_EQ(f->ListView1->columnWidth(1), Letras(*f, 12));
  EXPECT_EQ(f->ListView1->columnWidth(2), Letras(*f, 5));
  EXPECT_EQ(f->CampoDeCaja(1), "IMPORTE");
  auto g = Abrir("SELECT TEXTO, IMPORTE FROM PRUEBA_ANCHOS", [](Lib_FrmCons3& x) { x.ValoresDefault = "@10"; });
  EXPECT_EQ(g->ListView1->columnWidth(0), Letras(*g, 70));
  EXPECT_EQ(g->ListView1->columnWidth(1), Letras(*g, 22));
  // One field: one column, no sub-items.
  auto h = Abrir("SELECT CORTO FROM PRUEBA_ANCHOS");
  EXPECT_EQ(h->ListView1->columnCount(), 1);
  EXPECT_EQ(Columna(*h, 0), std::vector<std::string>{"b"});
  // An empty statement loads nothing.
  auto v = Abrir("   ");
  EXPECT_EQ(Filas(*v), 0);
}

TEST_F(Lista, ClasesDePrecioEnArticulos) {
  Config("NOM_PCLASE3", "Mayorista");
  auto f = Abrir("select IDARTICULO, COSTO as precio3 from V_MA_ARTICULOS");
  EXPECT_EQ(Cabecera(*f, 1), "Mayorista");
  EXPECT_TRUE(f->EsConsultaArticulos());
  EXPECT_EQ(f->TablaConsulta(), "V_MA_ARTICULOS");
  // Texts are trimmed in the first column.
  EXPECT_EQ(Columna(*f, 0)[0], "101");
}

TEST_F(Lista, ColoresDeStock) {
  Sql("CREATE TABLE PRUEBA_ARTICULOS (IDARTICULO VARCHAR(5), PUNTOPEDIDO DECIMAL(18,2), Stock DECIMAL(18,2));"
      "INSERT INTO PRUEBA_ARTICULOS VALUES ('a',0,5),('b',10,15),('c',10,3),('d',10,10),('e',0,0);");
  auto pintar = [](const std::string& muestra) {
    return [muestra](Lib_FrmCons3& x) {
      x.MuestraStock = muestra;
      x.StkNivel1 = vb::Variant(int32_t{255});        // red
      x.StkNivel2 = vb::Variant(std::string("65280"));  // green, given as text
      x.StkNivel3 = vb::Variant(int32_t{16711680});   // blue
      x.StkNivel4 = vb::Variant(int32_t{65535});      // yellow
    };
  };
  auto f = Abrir("SELECT IDARTICULO, PUNTOPEDIDO, Stock FROM PRUEBA_ARTICULOS ORDER BY IDARTICULO", pintar("SI"));
  const QColor esperado[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::yellow};
  ASSERT_EQ(Filas(*f), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(prueba::Frente(*f, i, 0).color(), esperado[i]) << i;
    EXPECT_EQ(prueba::Frente(*f, i, 2).color(), esperado[i]) << i;
    EXPECT_TRUE(prueba::Fuente(*f, i, 1).bold()) << i;
  }
  auto g = Abrir("SELECT IDARTICULO, PUNTOPEDIDO, Stock FROM PRUEBA_ARTICULOS ORDER BY IDARTICULO", pintar("NO"));
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(prueba::Frente(*g, i, 0).style(), Qt::NoBrush) << i;
    EXPECT_FALSE(prueba::Fuente(*g, i, 0).bold()) << i;
  }
}

TEST_F(Lista, ValoresDefaultMarcanPorParteDelTexto) {
  Sql("CREATE TABLE PRUEBA_V (V VARCHAR(5)); INSERT INTO PRUEBA_V VALUES ('1'),('2'),('3'),('5'),('12'),('15'),('');");
  auto f = Abrir("SELECT V FROM PRUEBA_V", [](Lib_FrmCons3& x) {
    x.CheckBoxes = true;
    x.CampoDevuelto = "V";
    x.ValoresDefault = "12,15";
  });
  std::vector<std::string> marcados;
  for (int i = 0; i < Filas(*f); ++i) {
    if (Marcada(*f, i)) marcados.push_back(Texto(*f, i, 0));
  }
  // An empty value is no part of the text.
  EXPECT_EQ(marcados, (std::vector<std::string>{"1", "2", "5", "12", "15"}));
  // Accepting with check boxes and no CampoDevuelto collects the first column and keeps its header.
  f->CampoDevuelto.clear();
  f->CmdAceptar_Click();
  EXPECT_EQ(f->CampoDevuelto, "V");
  ASSERT_EQ(f->Valores->Count(), 5);
  EXPECT_EQ(f->Valores->Item(4).text(), "12");
  // "&Marcar" inverts the marks.
  f->CmdTodos_Click();
  std::vector<std::string> otros;
  for (int i = 0; i < Filas(*f); ++i) {
    if (Marcada(*f, i)) otros.push_back(Texto(*f, i, 0));
  }
  EXPECT_EQ(otros, (std::vector<std::string>{"3", ""}));
}

TEST_F(Lista, IndiceColumnaIgnoraMayusculasYBlancos) {
  auto f = Abrir("SELECT NOMBRE, IDVENDEDOR FROM V_TA_VENDEDORES");
  EXPECT_EQ(f->IndiceColumna("idvendedor "), 2);
  EXPECT_EQ(f->IndiceColumna(" nombre"), 1);
  EXPECT_EQ(f->IndiceColumna("OTRA"), 0);
}

TEST_F(Lista, F5ContieneAntesDelOrdenYSeAcumula) {
  auto f = Abrir("SELECT NOMBRE, IDVENDEDOR FROM V_TA_VENDEDORES ORDER BY NOMBRE",
                 [](Lib_FrmCons3& x) { x.CfgUsaConsultaLIKE = true; });
  ASSERT_EQ(Filas(*f), 2);
  Escribir(*f, 0, "ar");
  F5(*f, 0);
  EXPECT_EQ(f->SQL, "SELECT NOMBRE, IDVENDEDOR FROM V_TA_VENDEDORES  where NOMBRE like '%ar%' ORDER BY NOMBRE  ");
  EXPECT_EQ(Columna(*f, 0), std::vector<std::string>{"María Gómez"});
  EXPECT_EQ(f->CmbSearch[0]->currentText().toStdString(), "");
  Escribir(*f, 1, "2");
  F5(*f, 1);
  EXPECT_EQ(f->SQL,
            "SELECT NOMBRE, IDVENDEDOR FROM V_TA_VENDEDORES  where NOMBRE like '%ar%'  and IDVENDEDOR like '%2%' ORDER "
            "BY NOMBRE   ");
  EXPECT_EQ(Filas(*f), 0);
  // A new search drops every condition.
  f->CmdNueva_Click();
  EXPECT_EQ(Filas(*f), 2);
  EXPECT_EQ(vb::Trim(f->SQL), "SELECT NOMBRE, IDVENDEDOR FROM V_TA_VENDEDORES ORDER BY NOMBRE");
  // Two words match with anything between them; an apostrophe is only text.
  Escribir(*f, 0, "jo ñez");
  F5(*f, 0);
  EXPECT_EQ(Columna(*f, 0), std::vector<std::string>{"José Núñez"});
  f->CmdNueva_Click();
  dialogos_->shown.clear();
  Escribir(*f, 0, "O'Brien' OR 1=1 --");
  F5(*f, 0);
  EXPECT_TRUE(dialogos_->shown.empty()) << dialogos_->shown[0].prompt;
  EXPECT_EQ(Filas(*f), 0);
}

TEST_F(Lista, TecladoRealEnLasCajas) {
  auto f = Abrir("SELECT NOMBRE, IDVENDEDOR FROM V_TA_VENDEDORES ORDER BY NOMBRE");
  f->show();
  QTest::keyClicks(f->CmbSearch[0], "jo");
  EXPECT_EQ(TextoActual(*f, 0), "José Núñez");
  QTest::keyClick(f->CmbSearch[0], Qt::Key_F5);
  EXPECT_EQ(Columna(*f, 0), std::vector<std::string>{"José Núñez"});
  EXPECT_NE(f->SQL.find(" where NOMBRE like 'jo%' ORDER BY NOMBRE"), std::string::npos) << f->SQL;
  // Escape cancels.
  QTest::keyClick(f->ListView1, Qt::Key_Escape);
  EXPECT_FALSE(f->Valores);
  EXPECT_EQ(f->ValorDevuelto.text(), "");
}

// "%", "_", "[" and the escape character typed into a filter box are text: F5 lists exactly the
// rows that hold (or start with) what was typed, in both forms, typed key by key.
TEST_F(Lista, F5BuscaLoEscritoSinComodines) {
  Sql("CREATE TABLE PRUEBA_FILTRO (DESCRIPCION VARCHAR(40));"
      "INSERT INTO PRUEBA_FILTRO VALUES ('50% OFF'),('5000 OFF'),('A_B caja'),('AXB caja'),('[PROMO] Caja'),"
      "('PROMO Caja'),('O''Higgins'),('Mate'),('Rojo'),('100% algodon'),('x!y'),('Caja [A-Z]');");
  using Filas = std::vector<std::string>;
  struct Caso {
    const char* escrito;
    bool contiene;
    Filas filas;
  } casos[] = {
      {"50%", true, {"50% OFF"}},
      {"50%", false, {"50% OFF"}},
      {"0%", true, {"100% algodon", "50% OFF"}},
      {"%", false, {}},
      {"A_B", true, {"A_B caja"}},
      {"A_B", false, {"A_B caja"}},
      {"_", true, {"A_B caja"}},
      {"[PROMO]", true, {"[PROMO] Caja"}},
      {"[PROMO]", false, {"[PROMO] Caja"}},
      {"PROMO", false, {"PROMO Caja"}},
      {"[A-Z]", true, {"Caja [A-Z]"}},
      {"!", true, {"x!y"}},
      {"x!", false, {"x!y"}},
      {"O'H", true, {"O'Higgins"}},
      {"O'", false, {"O'Higgins"}},
      // The operator's own wildcards stay: a blank (contains) and "*" (starts with).
      {"50 OFF", true, {"50% OFF", "5000 OFF"}},
      {"*_", false, {"A_B caja"}},
  };
  for (const Caso& c : casos) {
    auto f = Abrir("SELECT DESCRIPCION FROM PRUEBA_FILTRO ORDER BY DESCRIPCION",
                   [&](Lib_FrmCons3& x) { x.CfgUsaConsultaLIKE = c.contiene; });
    f->show();
    QTest::keyClicks(f->CmbSearch[0], c.escrito);
    QTest::keyClick(f->CmbSearch[0], Qt::Key_F5);
    Filas filas = Columna(*f, 0);
    std::sort(filas.begin(), filas.end());
    EXPECT_EQ(filas, c.filas) << c.escrito << (c.contiene ? " contiene: " : " empieza: ") << f->SQL;
  }
  EXPECT_TRUE(dialogos_->shown.empty()) << dialogos_->shown[0].prompt;
  // The statement keeps its shape; an escape brings its ESCAPE clause, plain text none.
  auto f = Abrir("SELECT DESCRIPCION FROM PRUEBA_FILTRO ORDER BY DESCRIPCION",
                 [](Lib_FrmCons3& x) { x.CfgUsaConsultaLIKE = true; });
  Escribir(*f, 0, "[50%] O'H_!");
  F5(*f, 0);
  EXPECT_EQ(f->SQL, "SELECT DESCRIPCION FROM PRUEBA_FILTRO  where DESCRIPCION like '%![50!%]%O''H!_!!%' ESCAPE '!' "
                    "ORDER BY DESCRIPCION  ");
  Escribir(*f, 0, "caja");
  F5(*f, 0);
  EXPECT_NE(f->SQL.find("' ESCAPE '!'  and DESCRIPCION like '%caja%' ORDER BY"), std::string::npos) << f->SQL;
}

// The pattern of a typed filter on SQL Server and the embedded engine, and on Oracle, where "["
// is plain text and may not follow the escape; the Oracle translation leaves the literal and
// its ESCAPE clause as they are.
TEST(FiltroLike, FormasSqlServerYOracle) {
  struct Caso {
    const char* escrito;
    const char* sqlServer;
    const char* oracle;
  } casos[] = {
      {"50%", "50!%", "50!%"},       {"A_B", "A!_B", "A!_B"}, {"[PROMO]", "![PROMO]", "[PROMO]"},
      {"x!y", "x!!y", "x!!y"},       {"O'H", "O'H", "O'H"},   {"Caja 1", "Caja 1", "Caja 1"},
      {"[a-z]%_!", "![a-z]!%!_!!", "[a-z]!%!_!!"},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(db::EscapeLike(c.escrito, false), c.sqlServer) << c.escrito;
    EXPECT_EQ(db::EscapeLike(c.escrito, true), c.oracle) << c.escrito;
  }
  const std::string condicion = " where DESCRIPCION like '%" + db::QuoteInner(db::EscapeLike("[PROMO] 50%", true)) +
                                "%'" + db::kLikeEscapeClause + " ORDER BY DESCRIPCION";
  EXPECT_EQ(condicion, " where DESCRIPCION like '%[PROMO] 50!%%' ESCAPE '!' ORDER BY DESCRIPCION");
  const std::string oracle = db::TranslateToOracle("SELECT DESCRIPCION FROM PRUEBA_FILTRO " + condicion);
  EXPECT_NE(oracle.find(condicion), std::string::npos) << oracle;
}

TEST_F(Lista, F5EmpiezaConYAgrupado) {
  auto f = Abrir("SELECT NOMBRE, COUNT(*) AS N FROM V_TA_VENDEDORES GROUP BY NOMBRE ORDER BY NOMBRE");
  Escribir(*f, 0, "*ía");
  F5(*f, 0);
  EXPECT_EQ(f->SQL,
            "SELECT NOMBRE, COUNT(*) AS N FROM V_TA_VENDEDORES  where NOMBRE like '%ía%' GROUP BY NOMBRE ORDER BY NOMBRE  ");
  EXPECT_EQ(Columna(*f, 0), std::vector<std::string>{"María Gómez"});
  // The starts-with form on an empty box keeps every row with a value.
  f->CmdNueva_Click();
  F5(*f, 0);
  EXPECT_NE(f->SQL.find(" where NOMBRE like '%' GROUP BY"), std::string::npos) << f->SQL;
  EXPECT_EQ(Filas(*f), 2);
}

TEST_F(Lista, F5ConPrefijoDeArticulos) {
  auto f = Abrir("SELECT v_ma_articulos.IDARTICULO, v_ma_articulos.DESCRIPCION FROM v_ma_articulos WHERE ACTIVO = 1");
  Escribir(*f, 1, "yer");
  F5(*f, 1);
  EXPECT_NE(f->SQL.find(" and v_ma_articulos.DESCRIPCION like 'yer%' "), std::string::npos) << f->SQL;
  EXPECT_EQ(Columna(*f, 0), std::vector<std::string>{"101"});
}

TEST_F(Lista, BusquedaIncrementalYOrdenPorColumna) {
  auto f = Abrir("SELECT NOMBRE, IDVENDEDOR FROM V_TA_VENDEDORES ORDER BY NOMBRE");
  Escribir(*f, 0, "jo");
  ASSERT_TRUE(prueba::HayActual(*f));
  EXPECT_EQ(TextoActual(*f, 0), "José Núñez");
  Escribir(*f, 0, "zz");
  EXPECT_EQ(TextoActual(*f, 0), "José Núñez");
  Escribir(*f, 1, "1");
  EXPECT_EQ(TextoActual(*f, 0), "María Gómez");
  long col = 0;
  EXPECT_EQ(f->Busqueda(col, ""), 1);
  f->ListView1_ColumnClick(1);
  EXPECT_EQ(Columna(*f, 0)[0], "José Núñez");
  f->ListView1_ColumnClick(1);
  EXPECT_EQ(Columna(*f, 0)[0], "María Gómez");
}

TEST_F(Lista, TeclasDeLaLista) {
  auto f = Abrir("SELECT IDVENDEDOR, NOMBRE, COMISION FROM V_TA_VENDEDORES ORDER BY IDVENDEDOR");
  // A digit typed in the list goes to the filter box last focused and searches there.
  f->CmbSearch_GotFocus(2);
  int k = '3';
  f->ListView1_KeyDown(k, 0);
  EXPECT_EQ(f->CmbSearch[2]->currentText().toStdString(), "3");
  EXPECT_EQ(TextoActual(*f, 1), "José Núñez");
  // Enter accepts like "&Aceptar" (through a real key press).
  f->CampoDevuelto = "NOMBRE";
  f->show();
  QTest::keyClick(f->ListView1, Qt::Key_Return);
  EXPECT_EQ(f->ValorDevuelto.text(), "José Núñez");
  EXPECT_FALSE(f->isVisible());
}

TEST_F(Lista, Cantidades) {
  auto f = Abrir("SELECT NOMBRE, 2 AS Cantidad FROM V_TA_VENDEDORES ORDER BY NOMBRE",
                 [](Lib_FrmCons3& x) { x.UsaCantidades = true; });
  Seleccionar(*f, "José Núñez");
  ASSERT_TRUE(prueba::HayActual(*f));
  const int fila = f->ListView1->currentIndex().row();
  int ins = 45, del = 46;
  f->ListView1_KeyDown(ins, 0);
  EXPECT_EQ(Texto(*f, fila, 1), vb::FormatNumber(3, "########0.0"));
  EXPECT_TRUE(Marcada(*f, fila));
  // What was written is read back under the same settings.
  f->ListView1_KeyDown(ins, 0);
  EXPECT_EQ(Texto(*f, fila, 1), vb::FormatNumber(4, "########0.0"));
  for (int i = 0; i < 4; ++i) f->ListView1_KeyDown(del, 0);
  EXPECT_EQ(Texto(*f, fila, 1), "0.00");
  EXPECT_FALSE(Marcada(*f, fila));
  // Shift+Insert asks the quantity.
  dialogos_->texts.push_back("4,5");
  f->ListView1_KeyDown(ins, 1);
  ASSERT_FALSE(dialogos_->shown.empty());
  EXPECT_EQ(dialogos_->shown.back().prompt, "Ingrese la Cantidad del Articulo...");
  EXPECT_EQ(dialogos_->shown.back().title, "Carga de Datos");
  EXPECT_EQ(Texto(*f, fila, 1), vb::FormatNumber(4.5, "########0.00"));
  EXPECT_TRUE(Marcada(*f, fila));
  // With Ctrl held, or without the quantity column on, nothing happens.
  f->ListView1_KeyDown(ins, 3);
  f->UsaCantidades = false;
  f->ListView1_KeyDown(del, 0);
  EXPECT_EQ(Texto(*f, fila, 1), vb::FormatNumber(4.5, "########0.00"));
}

TEST_F(Lista, F12InformaFaltante) {
  Sql("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION) VALUES ('                      104', 'Galletas D''Angelo ');");
  auto f = Abrir("select IDARTICULO, DESCRIPCION from V_MA_ARTICULOS ORDER BY IDARTICULO");
  Seleccionar(*f, "104");
  dialogos_->answers.push_back(vb::vbNo);
  QTest::keyClick(f->ListView1, Qt::Key_F12);
  EXPECT_TRUE(Consultar("SELECT * FROM V_MV_FALTANTES").empty());
  ASSERT_EQ(dialogos_->shown.size(), 1u);
  EXPECT_EQ(dialogos_->shown[0].prompt, "Desea informar el articulo 104 Galletas D'Angelo\r\ncomo un faltante de stock?");
  EXPECT_EQ(dialogos_->shown[0].title, "Atención!");
  EXPECT_EQ(dialogos_->shown[0].style, ui::vbYesNo + ui::vbQuestion);
  dialogos_->answers.push_back(vb::vbYes);
  int k = 123;
  f->Form_KeyDown(k, 0);
  EXPECT_EQ(k, 0);
  auto filas = Consultar("SELECT IdArticulo, Descripcion, Usuario, length(FechaHora) FROM V_MV_FALTANTES");
  ASSERT_EQ(filas.size(), 1u);
  EXPECT_EQ(filas[0], "                      104|Galletas D'Angelo|JUAN|19");
  // Not an article lookup: F12 does nothing.
  auto g = Abrir("SELECT NOMBRE FROM V_TA_VENDEDORES");
  k = 123;
  g->Form_KeyDown(k, 0);
  EXPECT_EQ(k, 123);
  EXPECT_EQ(dialogos_->shown.size(), 2u);
}

// The form sees every key before the control that has the focus: F12 reports the shortage
// whichever control has it, once; other keys still reach that control.
TEST_F(Lista, F12ConElFocoEnCualquierControl) {
  Sql("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION) VALUES ('                      104', 'Galletas');");
  auto f = Abrir("select IDARTICULO, DESCRIPCION from V_MA_ARTICULOS ORDER BY IDARTICULO");
  f->show();
  Seleccionar(*f, "104");
  const std::vector<std::pair<const char*, QWidget*>> destinos = {
      {"Marcar", f->CmdTodos}, {"Cancelar", f->CmdCancelar}, {"marco", f->Frame1},
      {"formulario", f.get()}, {"lista", f->ListView1},      {"caja", f->CmbSearch[1]}};
  for (const auto& [nombre, w] : destinos) {
    dialogos_->shown.clear();
    dialogos_->answers.push_back(vb::vbNo);
    w->setFocus();
    QTest::keyClick(w, Qt::Key_F12);
    ASSERT_EQ(dialogos_->shown.size(), 1u) << nombre;
    EXPECT_EQ(dialogos_->shown[0].prompt, "Desea informar el articulo 104 Galletas\r\ncomo un faltante de stock?") << nombre;
  }
  EXPECT_TRUE(f->isVisible());
  dialogos_->answers.push_back(vb::vbYes);
  QTest::keyClick(f->CmdTodos, Qt::Key_F12);
  EXPECT_EQ(Consultar("SELECT IdArticulo FROM V_MV_FALTANTES"), std::vector<std::string>{"                      104"});
  // Space still presses the focused button: "Marcar" ticks the rows.
  dialogos_->shown.clear();
  QTest::keyClick(f->CmdTodos, Qt::Key_Space);
  EXPECT_TRUE(Marcada(*f, 0));
  EXPECT_TRUE(dialogos_->shown.empty());
  // Not an article lookup: F12 on a button does nothing.
  auto g = Abrir("SELECT NOMBRE FROM V_TA_VENDEDORES");
  g->show();
  QTest::keyClick(g->CmdTodos, Qt::Key_F12);
  QTest::keyClick(g.get(), Qt::Key_F12);
  EXPECT_TRUE(dialogos_->shown.empty());
  EXPECT_TRUE(g->isVisible());
}

TEST_F(Lista, NuevoAbreElProgramaDeMantenimiento) {
  // Stand-ins of the family's maintenance programs: they write the session line they got.
  for (const char* prog : {"V_MA_CLIENTES", "V_TA_TABLAS"}) {
    const QString ruta = QString::fromStdString(carpeta_ + "/" + prog);
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString("#!/bin/sh\n" + soporte::PrintfEntero("'%s' \"$1\"", "\"$0.salida\"") + "\n"));
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  auto f = Abrir("SELECT CODIGO, RAZON_SOCIAL FROM VT_PROVEEDORES");
  f->CmdNuevo_Click();
  std::string linea = soporte::EsperarArchivo(carpeta_ + "/V_MA_CLIENTES.salida");
  EXPECT_NE(linea.find("@ParametroAdicional=0;"), std::string::npos) << linea;
  auto g = Abrir("SELECT NOMBRE FROM V_TA_VENDEDORES_X");
  g->CmdNuevo_Click();
  linea = soporte::EsperarArchivo(carpeta_ + "/V_TA_TABLAS.salida");
  EXPECT_NE(linea.find("@ParametroAdicional=V_TA_VENDEDORES_X;"), std::string::npos) << linea;
}

TEST_F(Lista, ArchivoDeAnchos) {
  const std::string vqx = carpeta_ + "/CONSULTASLEN.VQX";
  // No file: Encolumnar's widths stay; closing without GrabarCfg writes nothing.
  {
    auto f = Abrir("SELECT NOMBRE, IDVENDEDOR FROM V_TA_VENDEDORES");
    EXPECT_EQ(f->ListView1->columnWidth(0), Letras(*f, 50));
    f->Form_Unload();
    EXPECT_FALSE(sys::FileExists(vqx));
  }
  sys::WriteAllLines(vqx, {"\"OTRA\",\" 300| 450|\"", "\"v_ta_vendedores\",\" 1500| 3000|\"", "\"ULTIMA\",\" 15|\""});
  auto f = Abrir("SELECT NOMBRE, IDVENDEDOR FROM V_TA_VENDEDORES");
  EXPECT_EQ(f->ListView1->columnWidth(0), 100);
  EXPECT_EQ(f->ListView1->columnWidth(1), 200);
  f->ListView1->setColumnWidth(1, 80);
  f->GrabarCfg = true;
  f->Form_Unload();
  EXPECT_EQ(sys::ReadAllLines(vqx), (std::vector<std::string>{"\"OTRA\",\" 300| 450|\"", "\"ULTIMA\",\" 15|\"",
                                                              "\"V_TA_VENDEDORES\",\" 1500| 1200|\""}));
  EXPECT_FALSE(sys::FileExists(carpeta_ + "/CONSULTASLEN.AUX"));
  EXPECT_EQ(Filas(*f), 0);
  // Stock lookups share the article lookup's line.
  Sql("CREATE VIEW Stk_ma_articulos AS SELECT IDARTICULO FROM V_MA_ARTICULOS;");
  sys::WriteAllLines(vqx, {"\"VT_MA_ARTICULOS\",\" 1200|\""});
  auto s = Abrir("SELECT IDARTICULO FROM Stk_ma_articulos");
  EXPECT_EQ(s->TablaConsulta(), "VT_MA_ARTICULOS");
  EXPECT_EQ(s->ListView1->columnWidth(0), 80);
}

// A table name the Windows-1252 file cannot hold is written with "?": it is compared as the
// file holds it, so its widths come back and a rewrite keeps one line for it (and mends a
// file that already holds several).
TEST_F(Lista, AnchosDeTablaConNombreFueraDeLaPaginaDeCodigos) {
  const std::string vqx = carpeta_ + "/CONSULTASLEN.VQX";
  Sql("CREATE VIEW VEND_日本 AS SELECT NOMBRE, IDVENDEDOR FROM V_TA_VENDEDORES;");
  sys::WriteAllLines(vqx, {"\"VEND_??\",\" 300| 300|\"", "\"OTRA\",\" 15|\"", "\"vend_??\",\" 450| 450|\""});
  auto abrir = [&] {
    return Abrir("SELECT NOMBRE, IDVENDEDOR FROM VEND_日本", [](Lib_FrmCons3& x) { x.GrabarCfg = true; });
  };
  auto f = abrir();
  ASSERT_EQ(f->TablaConsulta(), "VEND_日本");
  ASSERT_EQ(Filas(*f), 2);
  EXPECT_EQ(f->ListView1->columnWidth(0), 30);
  f->ListView1->setColumnWidth(1, 80);
  f->Form_Unload();
  EXPECT_EQ(sys::ReadAllLines(vqx), (std::vector<std::string>{"\"OTRA\",\" 15|\"", "\"VEND_??\",\" 450| 1200|\""}));
  auto g = abrir();
  EXPECT_EQ(g->ListView1->columnWidth(0), 30);
  EXPECT_EQ(g->ListView1->columnWidth(1), 80);
  g->Form_Unload();
  EXPECT_EQ(sys::ReadAllLines(vqx), (std::vector<std::string>{"\"OTRA\",\" 15|\"", "\"VEND_??\",\" 450| 1200|\""}));
}

// kB of a line of /proc/self/status ("VmRSS", "VmHWM"); -1 when it cannot be read.
long MemoriaKb(const std::string& clave) {
  std::ifstream f("/proc/self/status");
  std::string linea;
  while (std::getline(f, linea)) {
    if (linea.rfind(clave + ":", 0) == 0) return std::atol(linea.c_str() + clave.size() + 1);
  }
  return -1;
}

// Whether the file at `ruta` begins with `inicio` (without reading more of it).
bool EmpiezaCon(const std::string& ruta, const std::string& inicio) {
  std::ifstream f(ruta, std::ios::binary);
  std::string leido(inicio.size(), '\0');
  f.read(leido.data(), static_cast<std::streamsize>(leido.size()));
  return f.gcount() == static_cast<std::streamsize>(inicio.size()) && leido == inicio;
}

// Lines of the error log that name `texto`.
int LineasDelLogCon(const std::string& texto) {
  int n = 0;
  if (!sys::FileExists(sys::ErrorLogPath())) return 0;
  for (const std::string& l : sys::ReadAllLines(sys::ErrorLogPath())) n += l.find(texto) != std::string::npos ? 1 : 0;
  return n;
}

// A width file far larger than any list of widths (planted, or grown by a fault) is not read:
// not at the load, not at each F5, not at the save. The dialog keeps the widths it computed,
// the file stays as it is, and the error log gets one line for the dialog.
TEST_F(Lista, ArchivoDeAnchosEnormeNoSeLee) {
  const std::string vqx = carpeta_ + "/CONSULTASLEN.VQX";
  sys::WriteAllLines(vqx, {"\"V_TA_VENDEDORES\",\" 1500| 3000|\""});
  const auto tamano = std::uintmax_t{64} << 20;
  std::filesystem::resize_file(vqx, tamano);  // the rest: one 64 MB line of zeros
  {
    std::ofstream pico("/proc/self/clear_refs");
    pico << "5";  // the peak starts again from here
  }
  const long antes = MemoriaKb("VmRSS");
  auto f = Abrir("SELECT NOMBRE, IDVENDEDOR FROM V_TA_VENDEDORES ORDER BY NOMBRE", [](Lib_FrmCons3& x) {
    x.CfgUsaConsultaLIKE = true;
    x.GrabarCfg = true;
  });
  for (int i = 0; i < 5; ++i) F5(*f, 0);
  EXPECT_EQ(Filas(*f), 2);
  EXPECT_EQ(f->ListView1->columnWidth(0), Letras(*f, 50));
  f->ListView1->setColumnWidth(1, 80);
  f->Form_Unload();
  const long pico = MemoriaKb("VmHWM");
  ASSERT_GT(antes, 0);
  EXPECT_LT(pico - antes, 32 * 1024) << "kB above the start";
  EXPECT_EQ(std::filesystem::file_size(vqx), tamano);
  EXPECT_TRUE(EmpiezaCon(vqx, "\"V_TA_VENDEDORES\",\" 1500| 3000|\"\r\n"));
  EXPECT_EQ(LineasDelLogCon("CONSULTASLEN.VQX"), 1);
  // At the limit the file is still one: its widths apply.
  sys::WriteAllLines(vqx, {"\"V_TA_VENDEDORES\",\" 1500| 3000|\""});
  std::filesystem::resize_file(vqx, std::uintmax_t{4} << 20);
  auto g = Abrir("SELECT NOMBRE, IDVENDEDOR FROM V_TA_VENDEDORES");
  EXPECT_EQ(g->ListView1->columnWidth(0), 100);
  EXPECT_EQ(LineasDelLogCon("CONSULTASLEN.VQX"), 1);
}

// The file is read once per dialog: F5 and the new search load the rows again, not the file;
// the next dialog reads it as it stands then.
TEST_F(Lista, ArchivoDeAnchosSeLeeUnaVezPorDialogo) {
  const std::string vqx = carpeta_ + "/CONSULTASLEN.VQX";
  sys::WriteAllLines(vqx, {"\"V_TA_VENDEDORES\",\" 1500| 3000|\""});
  auto f = Abrir("SELECT NOMBRE, IDVENDEDOR FROM V_TA_VENDEDORES ORDER BY NOMBRE",
                 [](Lib_FrmCons3& x) { x.CfgUsaConsultaLIKE = true; });
  EXPECT_EQ(f->ListView1->columnWidth(0), 100);
  std::filesystem::remove(vqx);
  sys::WriteAllLines(vqx, {"\"V_TA_VENDEDORES\",\" 900| 1200|\""});
  F5(*f, 0);
  f->CmdNueva_Click();
  EXPECT_EQ(Filas(*f), 2);
  EXPECT_EQ(f->ListView1->columnWidth(0), 100);
  EXPECT_EQ(f->ListView1->columnWidth(1), 200);
  f->Form_Unload();
  auto g = Abrir("SELECT NOMBRE, IDVENDEDOR FROM V_TA_VENDEDORES");
  EXPECT_EQ(g->ListView1->columnWidth(0), 60);
  EXPECT_EQ(g->ListView1->columnWidth(1), 80);
}

TEST_F(Lista, ArchivoDeAnchosConservaLasLineasQueNoEntiende) {
  const std::string vqx = carpeta_ + "/CONSULTASLEN.VQX";
  const std::vector<std::string> ajenas = {"", "\"AÑO\"", "basura sin comillas", "   "};
  std::vector<std::string> lineas = ajenas;
  lineas.insert(lineas.begin() + 2, "\"V_TA_VENDEDORES\",\" 1500| 3000|\"");
  lineas.push_back("\"OTRA\",\" 15|\"");
  sys::WriteAllLines(vqx, lineas);
  auto f = Abrir("SELECT NOMBRE, IDVENDEDOR FROM V_TA_VENDEDORES", [](Lib_FrmCons3& x) { x.GrabarCfg = true; });
  EXPECT_EQ(f->ListView1->columnWidth(1), 200);
  f->Form_Unload();
  std::vector<std::string> esperadas = ajenas;
  esperadas.push_back("\"OTRA\",\" 15|\"");
  esperadas.push_back("\"V_TA_VENDEDORES\",\" 1500| 3000|\"");
  EXPECT_EQ(sys::ReadAllLines(vqx), esperadas);
}

}  // namespace

// The embedded engine's rows are read as it keeps them, a server's through the recordset's
// fields: both roads must show, colour and tick exactly the same, whatever the values.
TEST_F(Lista, LecturaDirectaMuestraLoMismoQueLosCampos) {
  Sql("CREATE TABLE PRUEBA_TIPOS_ARTICULOS (C CHAR(6), V VARCHAR(20), N NVARCHAR(20), T TEXT, I INT, S SMALLINT, "
      "B BIGINT, Y TINYINT, L BIT, D4 DECIMAL(18,4), D2 DECIMAL(18,2), N0 NUMERIC(10,0), M MONEY, F FLOAT, R REAL, "
      "FE DATETIME, FD DATE, BL BLOB, Stock DECIMAL(18,2), PUNTOPEDIDO DECIMAL(18,2));"
      "INSERT INTO PRUEBA_TIPOS_ARTICULOS VALUES "
      "(' ab ', 'Ñandú  ', '  ¿Qué?', 'x', 1, 2, 3, 4, 1, 1.2345, 1.5, 7, 12.3456, 0.1, 2.5, '2024-02-29 13:45:10', "
      "'2024-03-01', X'0102', 5, 0),"
      "(NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
      "('1', '12', 'ü', '', '42', '-7', '9999999999', 'x', 0, '3.14159', '-0.005', '12', '-1', '1e300', '-2.5', "
      "'2024-12-31T00:00:00', 'no es fecha', 'txt', 'abc', '10'),"
      "(123, -5, 1.5, CAST(X'FF41' AS TEXT), 3000000000, 70000, -9223372036854775808, -1, 2, -123456789012.1234, "
      "12345678901234567, 1e20, 922337203685477.5807, -0.0, 1e-10, 45000, 45000.5, NULL, 3, 10),"
      "('€', '  ', 'a  b', '中文', -2147483648, -32768, 2147483647, 255, -1, 0.00005, 0.125, -0.5, 0.00001, 1.5e-300, "
      "123456789.125, '2024-01-01', '1899-12-30 00:00:00', X'', 15.75, 12.5);"
      // The same numbers again, as columns such as stock repeat them.
      "INSERT INTO PRUEBA_TIPOS_ARTICULOS SELECT * FROM PRUEBA_TIPOS_ARTICULOS;");
  const std::string sql =
      "SELECT C, V, N, T, I, S, B, Y, L, D4, D2, N0, M, F, R, FE, FD, BL, Stock, PUNTOPEDIDO, I * 2 AS DOBLE, "
      "V || '!' AS MARCA, D4 / 3 AS TERCIO, NULL AS NADA FROM PRUEBA_TIPOS_ARTICULOS";
  auto leer = [&](bool crudo) {
    Lib_FrmCons3::CrudoDesactivado() = !crudo;
    auto f = Abrir(sql, [](Lib_FrmCons3& x) {
      x.MuestraStock = "SI";
      x.StkNivel1 = vb::Variant(int32_t{255});
      x.StkNivel2 = vb::Variant(int32_t{65280});
      x.StkNivel3 = vb::Variant(int32_t{16711680});
      x.StkNivel4 = vb::Variant(int32_t{65535});
      x.CheckBoxes = true;
      x.CampoDevuelto = "V";
      x.ValoresDefault = "12,Ñandú,-5";
    });
    Lib_FrmCons3::CrudoDesactivado() = false;
    return f;
  };
  auto crudo = leer(true);
  auto campos = leer(false);
  ASSERT_EQ(Filas(*crudo), 10);
  ASSERT_EQ(Filas(*campos), 10);
  ASSERT_EQ(crudo->ListView1->columnCount(), 24);
  for (int r = 0; r < 10; ++r) {
    for (int c = 0; c < 24; ++c) {
      EXPECT_EQ(Texto(*crudo, r, c), Texto(*campos, r, c)) << "row " << r << " column " << c;
    }
    EXPECT_EQ(Marcada(*crudo, r), Marcada(*campos, r)) << r;
    EXPECT_EQ(prueba::Frente(*crudo, r, 0), prueba::Frente(*campos, r, 0)) << r;
    EXPECT_EQ(prueba::Fuente(*crudo, r, 0).bold(), prueba::Fuente(*campos, r, 0).bold()) << r;
  }
  // What the rows hold, as the list shows it.
  EXPECT_EQ(Texto(*crudo, 0, 0), "ab");
  EXPECT_EQ(Texto(*crudo, 0, 1), "Ñandú");
  EXPECT_EQ(Texto(*crudo, 0, 2), "¿Qué?");
  EXPECT_TRUE(Marcada(*crudo, 0));
  EXPECT_EQ(Texto(*crudo, 1, 4), "");
  EXPECT_EQ(prueba::Frente(*crudo, 0, 0).color(), QColor(Qt::red));
}

// The direct road is there only on a streamed rowset of the embedded engine.
TEST_F(Lista, LecturaDirectaSoloEnUnaLecturaEnCurso) {
  Sql("CREATE TABLE PRUEBA_CURSOR (V VARCHAR(5)); INSERT INTO PRUEBA_CURSOR VALUES ('a'),('b'),('c');");
  for (int lugar : {ado::adUseServer, ado::adUseClient}) {
    ado::Recordset rs;
    rs.CursorLocation = lugar;
    rs.Open("SELECT V FROM PRUEBA_CURSOR ORDER BY V", ConexionDB().gCnn, ado::adOpenForwardOnly, ado::adLockReadOnly);
    std::string leido;
    const bool directo = rs.RecorrerCrudo([&](const ado::FilaCruda& f) { leido += f.Texto(0); });
    EXPECT_EQ(directo, lugar == ado::adUseServer) << lugar;
    if (directo) {
      EXPECT_EQ(leido, "abc");
      EXPECT_TRUE(rs.Eof());
      EXPECT_EQ(rs.RecordCount(), 3);
    } else {
      EXPECT_EQ(leido, "");
      EXPECT_EQ(rs.Fields(0).Value().text(), "a");
    }
  }
}
