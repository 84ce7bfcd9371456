// What the operator types into the lookups' filter boxes is only ever searched for: the
// statements the list and tree dialogs send keep the program's shape, whatever is typed, in any
// box and any order.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <cstdlib>
#include <random>

#include "Prueba.h"
#include "db/DB_Dll.h"
#include "db/LiteralesSql.h"

namespace {

using prueba::Columna;
using prueba::Seleccionar;
using prueba::Sesion;

constexpr int kF5 = 116;

// Every statement the session opens, in order.
class Filtros : public Sesion {
 protected:
  void SetUp() override {
    Sesion::SetUp();
    dbHooks().beforeOpen = [this](DB_Dll&, const std::string& sql) { enviadas_.push_back(sql); };
    Sql("CREATE TABLE PRUEBA_FIL (CODIGO VARCHAR(10), DESCRIPCION VARCHAR(40));"
        "INSERT INTO PRUEBA_FIL VALUES ('1','Uno'),('2','Dos'),('3','x'' order by y'),('4','Articulos varios'),"
        "('5','Where o when');"
        "CREATE TABLE PRUEBA_OTRA (CLAVE VARCHAR(10)); INSERT INTO PRUEBA_OTRA VALUES ('SECRETO1'),('SECRETO2');");
  }
  void TearDown() override {
    dbHooks().beforeOpen = nullptr;
    Sesion::TearDown();
  }
  std::unique_ptr<Lib_FrmCons3> Lista(const std::string& sql, bool contiene = false) {
    auto f = std::make_unique<Lib_FrmCons3>();
    f->SQL = sql;
    f->CfgUsaConsultaLIKE = contiene;
    f->Cargar();
    return f;
  }
  std::unique_ptr<Lib_FrmCons3Tree> Arbol(const std::string& sql) {
    auto t = std::make_unique<Lib_FrmCons3Tree>();
    t->SQL = sql;
    t->Cargar();
    return t;
  }
  static void F5(Lib_FrmCons3& f, int caja, const std::string& texto) {
    f.CmbSearch[static_cast<size_t>(caja)]->setEditText(QString::fromStdString(texto));
    int k = kF5;
    f.CmbSearch_KeyDown(caja, k, 0);
  }
  static void F5(Lib_FrmCons3Tree& t, const std::string& texto) {
    t.CmbSearch[0]->setEditText(QString::fromStdString(texto));
    int k = kF5;
    t.CmbSearch_KeyDown(0, k, 0);
  }
  std::vector<std::string> Otra() { return Consultar("SELECT CLAVE FROM PRUEBA_OTRA ORDER BY CLAVE"); }

  std::vector<std::string> enviadas_;
};

// The cut of the statement in use fell inside an earlier literal: the next box's text stood
// outside any literal. Each case types into box 0, then into box 1.
TEST_F(Filtros, LoEscritoNuncaSaleDeSuLiteralEnLaLista) {
  struct Caso {
    const char* primero;
    const char* segundo;
  } casos[] = {
      {"x' order by", " or 1=1 --"},
      {"x' order by", " union select CLAVE, CLAVE from PRUEBA_OTRA --"},
      {"x' order by", " or 1=1; delete from PRUEBA_OTRA --"},
      {"x' group by", " or 1=1 --"},
      {"x' GROUP BY", "1"},
      {"where", " or 1=1 --"},
  };
  for (bool contiene : {false, true}) {
    for (const Caso& c : casos) {
      SCOPED_TRACE(std::string(c.primero) + " / " + c.segundo + (contiene ? " contiene" : " empieza"));
      auto f = Lista("SELECT CODIGO, DESCRIPCION FROM PRUEBA_FIL ORDER BY CODIGO", contiene);
      dialogos_->shown.clear();
      F5(*f, 1, c.primero);
      F5(*f, 0, c.segundo);
      EXPECT_TRUE(dialogos_->shown.empty()) << dialogos_->shown[0].prompt;
      EXPECT_EQ(f->ListView1->topLevelItemCount(), 0) << f->SQL;
      EXPECT_EQ(Otra(), (std::vector<std::string>{"SECRETO1", "SECRETO2"}));
      // The program's ORDER BY stays last; nothing typed stands outside a literal.
      EXPECT_EQ(db::sql::CodeMask(f->SQL).find("or 1"), std::string::npos) << f->SQL;
    }
  }
}

TEST_F(Filtros, LoEscritoNuncaSaleDeSuLiteralEnElArbol) {
  for (const char* segundo : {"1 or 1=1 --", "1 or 1=1; delete from PRUEBA_OTRA --"}) {
    auto t = Arbol("SELECT CODIGO, DESCRIPCION FROM PRUEBA_FIL order by CODIGO");
    F5(*t, "x' order by");
    F5(*t, segundo);
    EXPECT_EQ(t->Nodos().size(), 1u) << t->SQL;
    EXPECT_EQ(Otra(), (std::vector<std::string>{"SECRETO1", "SECRETO2"}));
    EXPECT_TRUE(dialogos_->shown.empty()) << dialogos_->shown[0].prompt;
  }
}

// Filtering another lookup for "articulos" leaves it what it is: no shortage report, and the
// joining word comes from the program's statement alone.
TEST_F(Filtros, UnaPalabraBuscadaNoCambiaLaConsulta) {
  auto f = Lista("SELECT CODIGO, DESCRIPCION FROM PRUEBA_FIL ORDER BY CODIGO", true);
  EXPECT_FALSE(f->EsConsultaArticulos());
  F5(*f, 1, "articulos");
  EXPECT_EQ(Columna(*f, 0), std::vector<std::string>{"4"});
  EXPECT_FALSE(f->EsConsultaArticulos());
  Seleccionar(*f, "4");
  int f12 = 123;
  f->Form_KeyDown(f12, 0);
  EXPECT_EQ(f12, 123);
  EXPECT_TRUE(dialogos_->shown.empty()) << dialogos_->shown[0].prompt;
  EXPECT_TRUE(Consultar("SELECT COUNT(*) FROM V_MV_FALTANTES") == std::vector<std::string>{"0"});
  // "where" typed first: the condition is still introduced by " where ".
  auto g = Lista("SELECT CODIGO, DESCRIPCION FROM PRUEBA_FIL ORDER BY CODIGO", true);
  F5(*g, 1, "where");
  EXPECT_EQ(g->SQL, "SELECT CODIGO, DESCRIPCION FROM PRUEBA_FIL  where DESCRIPCION like '%where%' ORDER BY CODIGO  ");
  EXPECT_EQ(Columna(*g, 0), std::vector<std::string>{"5"});
  EXPECT_TRUE(dialogos_->shown.empty()) << dialogos_->shown[0].prompt;
}

// A list with no field behind it (the option dialogs) sends no statement on F5 and keeps its
// rows.
TEST_F(Filtros, F5EnUnaListaDeOpcionesNoEnviaNada) {
  std::vector<std::string> antes, despues;
  Lib_FrmCons3::AlMostrar() = [&](Lib_FrmCons3& f) {
    antes = Columna(f, 0);
    enviadas_.clear();
    int k = kF5;
    f.CmbSearch[0]->setEditText("Seg");
    f.CmbSearch_KeyDown(0, k, 0);
    despues = Columna(f, 0);
    int enter = 13;
    f.ListView1_KeyDown(enter, 0);
  };
  EXPECT_EQ(MotorConsultas().MenuOpciones("Elija", {"Primera", "Segunda", "Tercera"}), "Segunda");
  EXPECT_TRUE(enviadas_.empty()) << enviadas_[0];
  EXPECT_EQ(despues, antes);
  EXPECT_TRUE(dialogos_->shown.empty()) << dialogos_->shown[0].prompt;
}

// A NUL in a filter box is refused with a Spanish message; the box keeps the text and nothing
// is sent.
TEST_F(Filtros, NulEnElFiltroSeRechaza) {
  const std::string conNul = std::string("Do") + '\0' + "s";
  for (bool contiene : {false, true}) {
    auto f = Lista("SELECT CODIGO, DESCRIPCION FROM PRUEBA_FIL ORDER BY CODIGO", contiene);
    const std::string antes = f->SQL;
    dialogos_->shown.clear();
    enviadas_.clear();
    F5(*f, 1, conNul);
    EXPECT_TRUE(enviadas_.empty()) << enviadas_[0];
    ASSERT_EQ(dialogos_->shown.size(), 1u);
    EXPECT_NE(dialogos_->shown[0].prompt.find("carácter nulo"), std::string::npos) << dialogos_->shown[0].prompt;
    EXPECT_EQ(f->CmbSearch[1]->currentText().toStdString(), conNul);
    EXPECT_EQ(f->ListView1->topLevelItemCount(), 5);
    EXPECT_EQ(f->SQL, antes);
  }
  auto t = Arbol("SELECT CODIGO, DESCRIPCION FROM PRUEBA_FIL");
  dialogos_->shown.clear();
  enviadas_.clear();
  F5(*t, conNul);
  EXPECT_TRUE(enviadas_.empty()) << enviadas_[0];
  ASSERT_EQ(dialogos_->shown.size(), 1u);
  EXPECT_NE(dialogos_->shown[0].prompt.find("carácter nulo"), std::string::npos) << dialogos_->shown[0].prompt;
  EXPECT_EQ(t->Nodos().size(), 6u);
}

// An error the engine returns to a lookup is told in the program's own Spanish words.
TEST_F(Filtros, ErrorDelMotorEnCastellano) {
  dialogos_->answers.push_back(vb::vbAbort);
  auto f = Lista("SELECT CODIGO, NO_EXISTE FROM PRUEBA_FIL");
  ASSERT_FALSE(dialogos_->shown.empty());
  EXPECT_NE(dialogos_->shown[0].prompt.find("La base de datos no pudo realizar la consulta"), std::string::npos)
      << dialogos_->shown[0].prompt;
  dialogos_->shown.clear();
  dialogos_->answers.push_back(vb::vbAbort);
  auto t = Arbol("SELECT CODIGO, NO_EXISTE FROM PRUEBA_FIL");
  ASSERT_FALSE(dialogos_->shown.empty());
  EXPECT_NE(dialogos_->shown[0].prompt.find("La base de datos no pudo realizar la consulta"), std::string::npos)
      << dialogos_->shown[0].prompt;
}

// With no node highlighted the tree hands back nothing.
TEST_F(Filtros, ArbolSinNodoResaltadoNoDevuelveNada) {
  Sql("INSERT INTO TA_CCOSTO (CODIGO, DESCRIPCION) VALUES ('CC1', 'Centro');");
  auto t = Arbol("SELECT CODIGO, DESCRIPCION FROM TA_CCOSTO");
  t->CampoDevuelto = "CODIGO";
  t->TreeV->setCurrentItem(t->Nodo("ACC1"));
  t->TreeV->clearSelection();
  ASSERT_EQ(t->TreeV->currentItem(), t->Nodo("ACC1"));
  t->CmdAceptar_Click();
  EXPECT_EQ(t->ValorDevuelto.text(), "");
}

// After a new search, or F5 in another box, the row of the initial filter text is the
// selected one again.
TEST_F(Filtros, FiltroInicialSeleccionaSuFilaTrasRecargar) {
  auto f = std::make_unique<Lib_FrmCons3>();
  f->SQL = "SELECT DESCRIPCION, CODIGO FROM PRUEBA_FIL ORDER BY CODIGO";
  f->FiltroInicial = "Dos";
  f->Cargar();
  ASSERT_NE(f->ListView1->currentItem(), nullptr);
  EXPECT_EQ(f->ListView1->currentItem()->text(0).toStdString(), "Dos");
  f->CmdNueva_Click();
  ASSERT_NE(f->ListView1->currentItem(), nullptr);
  EXPECT_EQ(f->ListView1->currentItem()->text(0).toStdString(), "Dos");
  EXPECT_TRUE(f->ListView1->currentItem()->isSelected());
  F5(*f, 1, "");
  ASSERT_NE(f->ListView1->currentItem(), nullptr);
  EXPECT_EQ(f->ListView1->currentItem()->text(0).toStdString(), "Dos");
}

// The option dialogs are wide enough for their buttons whatever their texts.
TEST_F(Filtros, DialogosDeOpcionesNuncaDemasiadoAngostos) {
  struct Caso {
    std::string titulo;
    std::vector<vb::Variant> opciones;
  } casos[] = {{"A", {}}, {"", {"1", "2"}}, {"Elija", {"Sí", "No"}}, {"", {}}};
  for (const Caso& c : casos) {
    int ancho = 0, necesario = 0;
    Lib_FrmCons3::AlMostrar() = [&](Lib_FrmCons3& f) {
      f.show();
      ancho = f.width();
      for (QPushButton* b : {f.CmdAceptar, f.CmdCancelar, f.CmdNuevo, f.CmdTodos})
        if (b->isVisible()) necesario += b->sizeHint().width();
      // Every visible button lies wholly inside the form.
      for (QPushButton* b : {f.CmdAceptar, f.CmdCancelar, f.CmdNuevo, f.CmdTodos}) {
        if (!b->isVisible()) continue;
        QRect r(b->mapTo(&f, QPoint(0, 0)), b->size());
        EXPECT_TRUE(f.rect().contains(r)) << c.titulo << " " << b->text().toStdString();
      }
      f.CmdCancelar_Click();
    };
    MotorConsultas().MenuOpciones(c.titulo, c.opciones);
    EXPECT_GE(ancho, necesario) << c.titulo;
  }
}

}  // namespace
