// What the operator types into the lookups' filter boxes is only ever searched for: the
// statements the list and tree dialogs send keep the program's shape, whatever is typed, in any
// box and any order.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <cstdlib>
#include <cctype>
#include <cstdio>
#include <random>
#include <tuple>

#include "Prueba.h"
#include "db/DB_Dll.h"
#include "db/LiteralesSql.h"
#include "lookup/ApoyoConsultas.h"
#include "tests/support/Semilla.h"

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
      EXPECT_EQ(prueba::Filas(*f), 0) << f->SQL;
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

// The texts an ordinary filter sends stay those of the family's other programs, blank for
// blank, on a statement without ORDER BY too, across a new search.
TEST_F(Filtros, TextosDeSiempreSinOrden) {
  const std::string s0 = "SELECT CODIGO, DESCRIPCION FROM PRUEBA_FIL";
  auto f = Lista(s0);
  F5(*f, 1, "Do");
  EXPECT_EQ(f->SQL, s0 + "  where DESCRIPCION like 'Do%'  ");
  F5(*f, 0, "2");
  EXPECT_EQ(f->SQL, s0 + "  where DESCRIPCION like 'Do%'   and CODIGO like '2%'  ");
  EXPECT_EQ(Columna(*f, 0), std::vector<std::string>{"2"});
  f->CmdNueva_Click();
  EXPECT_EQ(f->SQL, s0 + "  ");
  F5(*f, 1, "U");
  EXPECT_EQ(f->SQL, s0 + "   where DESCRIPCION like 'U%'  ");
  EXPECT_EQ(Columna(*f, 0), std::vector<std::string>{"1"});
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
    EXPECT_EQ(prueba::Filas(*f), 5);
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

// A text too long for any engine's LIKE pattern (a whole page pasted with Ctrl+V) is refused
// with a Spanish message before anything is sent; the box keeps it and the lookup keeps
// working: a refused statement would leave its filter behind and fail every later search.
TEST_F(Filtros, TextoDemasiadoLargoSeRechazaYLaBusquedaSigue) {
  struct Caso {
    QString pegado;
  } casos[] = {{QString(1 << 20, QChar('%'))}, {QString(20000, QChar(0x20AC))}, {QString(4000, QChar('a'))}};
  for (const Caso& c : casos) {
    for (bool contiene : {false, true}) {
      auto f = Lista("SELECT CODIGO, DESCRIPCION FROM PRUEBA_FIL ORDER BY CODIGO", contiene);
      f->show();
      QApplication::clipboard()->setText(c.pegado);
      QTest::keyClick(f->CmbSearch[1], Qt::Key_V, Qt::ControlModifier);
      const QString enCaja = f->CmbSearch[1]->currentText();
      ASSERT_FALSE(enCaja.isEmpty());
      dialogos_->shown.clear();
      enviadas_.clear();
      QTest::keyClick(f->CmbSearch[1], Qt::Key_F5);
      EXPECT_TRUE(enviadas_.empty()) << enviadas_[0].substr(0, 200);
      ASSERT_EQ(dialogos_->shown.size(), 1u);
      EXPECT_NE(dialogos_->shown[0].prompt.find("demasiado largo"), std::string::npos) << dialogos_->shown[0].prompt;
      EXPECT_TRUE(f->CmbSearch[1]->currentText() == enCaja) << f->CmbSearch[1]->currentText().size();
      EXPECT_EQ(prueba::Filas(*f), 5);
      // The next search runs.
      dialogos_->shown.clear();
      F5(*f, 1, "Dos");
      EXPECT_TRUE(dialogos_->shown.empty()) << dialogos_->shown[0].prompt;
      EXPECT_EQ(Columna(*f, 0), std::vector<std::string>{"2"});
    }
    auto t = Arbol("SELECT CODIGO, DESCRIPCION FROM PRUEBA_FIL");
    t->show();
    QApplication::clipboard()->setText(c.pegado);
    QTest::keyClick(t->CmbSearch[0], Qt::Key_V, Qt::ControlModifier);
    dialogos_->shown.clear();
    enviadas_.clear();
    QTest::keyClick(t->CmbSearch[0], Qt::Key_F5);
    EXPECT_TRUE(enviadas_.empty()) << enviadas_[0].substr(0, 200);
    ASSERT_EQ(dialogos_->shown.size(), 1u);
    EXPECT_NE(dialogos_->shown[0].prompt.find("demasiado largo"), std::string::npos) << dialogos_->shown[0].prompt;
    EXPECT_EQ(t->Nodos().size(), 6u);
    // The tree's new search keeps the filters it has: none was added.
    dialogos_->shown.clear();
    QTest::mouseClick(t->CmdNueva, Qt::LeftButton);
    EXPECT_TRUE(dialogos_->shown.empty()) << dialogos_->shown[0].prompt;
    EXPECT_EQ(t->Nodos().size(), 6u);
  }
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
  // The lookup of the accepted code too.
  Sql("DROP TABLE IF EXISTS MA_POSICIONES;");
  auto a = Arbol("SELECT CODIGO, DESCRIPCION FROM PRUEBA_FIL");
  a->CampoDevuelto = "IDPOSICION";
  a->TreeV->setCurrentItem(a->Nodo("A1"));
  dialogos_->shown.clear();
  dialogos_->answers.push_back(vb::vbAbort);
  a->CmdAceptar_Click();
  ASSERT_FALSE(dialogos_->shown.empty());
  EXPECT_NE(dialogos_->shown[0].prompt.find("La base de datos no pudo realizar la consulta"), std::string::npos)
      << dialogos_->shown[0].prompt;
}

// A shortage report the engine refuses is told to the operator in Spanish, not lost unseen.
TEST_F(Filtros, FaltanteRechazadoSeAvisa) {
  Sql("DROP TABLE V_MV_FALTANTES;");
  auto f = Lista("select IDARTICULO, DESCRIPCION from V_MA_ARTICULOS ORDER BY IDARTICULO");
  ASSERT_TRUE(f->EsConsultaArticulos());
  dialogos_->shown.clear();
  dialogos_->answers.push_back(vb::vbYes);
  int f12 = 123;
  f->Form_KeyDown(f12, 0);
  ASSERT_EQ(dialogos_->shown.size(), 2u);
  EXPECT_NE(dialogos_->shown[1].prompt.find("No se pudo informar el faltante de stock"), std::string::npos)
      << dialogos_->shown[1].prompt;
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
  ASSERT_TRUE(prueba::HayActual(*f));
  EXPECT_EQ(prueba::TextoActual(*f, 0), "Dos");
  f->CmdNueva_Click();
  ASSERT_TRUE(prueba::HayActual(*f));
  EXPECT_EQ(prueba::TextoActual(*f, 0), "Dos");
  EXPECT_TRUE(prueba::ActualSeleccionada(*f));
  F5(*f, 1, "");
  ASSERT_TRUE(prueba::HayActual(*f));
  EXPECT_EQ(prueba::TextoActual(*f, 0), "Dos");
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

// ---------------------------------------------------------------------------------------------
// Property: seeded random texts typed into random boxes, F5 after each, in both LIKE forms, in
// the list and the tree. After each F5 the statement sent is the program's statement with one
// well-formed condition per filter (compared with blanks between words collapsed), and the rows
// shown are exactly the table's rows that hold every filter text.

using soporte::Semilla;

// Property: a filter text of any length is either searched without an engine error, or refused
// with the Spanish message before anything is sent; texts well within any engine's pattern are
// always searched.
TEST_F(Filtros, TextosDeCualquierLargoBuscanORechazan) {
  const unsigned semilla = Semilla();
  SCOPED_TRACE("semilla=" + std::to_string(semilla) + " (VELOMAR_SEMILLA la repite)");
  std::mt19937 g(semilla);
  const QString letras[] = {"a", "%", QString(QChar(0x20AC)), "'", QString::fromUtf8("\xF0\x9F\x98\x80"), "_"};
  auto f = Lista("SELECT CODIGO, DESCRIPCION FROM PRUEBA_FIL ORDER BY CODIGO", true);
  auto t = Arbol("SELECT CODIGO, DESCRIPCION FROM PRUEBA_FIL");
  for (int i = 0; i < 30; ++i) {
    const int largo = i % 3 == 0 ? std::uniform_int_distribution<int>(1, 900)(g)
                                 : std::uniform_int_distribution<int>(900, 30000)(g);
    QString texto;
    while (texto.size() < largo) texto += letras[std::uniform_int_distribution<int>(0, 5)(g)];
    const bool enArbol = i % 2 == 1;
    SCOPED_TRACE("largo=" + std::to_string(texto.size()) + (enArbol ? " arbol" : " lista"));
    dialogos_->shown.clear();
    enviadas_.clear();
    if (enArbol) {
      F5(*t, texto.toStdString());
    } else {
      F5(*f, 1, texto.toStdString());
    }
    if (dialogos_->shown.empty()) {
      EXPECT_FALSE(enviadas_.empty());
    } else {
      ASSERT_EQ(dialogos_->shown.size(), 1u);
      EXPECT_NE(dialogos_->shown[0].prompt.find("demasiado largo"), std::string::npos) << dialogos_->shown[0].prompt;
      EXPECT_TRUE(enviadas_.empty());
      EXPECT_GT(largo, 900);
    }
    if (enArbol) {
      t->SQL = "SELECT CODIGO, DESCRIPCION FROM PRUEBA_FIL";
      t->CmbSearch[0]->setEditText("");
    } else {
      f->CmdNueva_Click();
    }
  }
}

const std::vector<std::string>& Trozos() {
  static const std::vector<std::string> t = {"'",      "x' order by", " order by ", " GROUP BY ", "where", "--", ";",
                                             "/*",     "articulos",   "%",          "_",          "[",     "!",  "a",
                                             "B",      " ",           "*",          "1=1",        " or ",  "x",  "P1"};
  return t;
}

// The statement with the blanks of its code collapsed: literals stay exactly as they are.
std::string Forma(const std::string& sql) {
  std::string out;
  for (const auto& seg : db::sql::Segments(sql)) {
    std::string parte = sql.substr(seg.begin, seg.end - seg.begin);
    if (!seg.literal) {
      std::string c;
      for (char ch : parte) {
        if (ch == ' ' && (c.empty() || c.back() == ' ')) continue;
        c += ch;
      }
      while (!c.empty() && c.back() == ' ') c.pop_back();
      parte = c;
    }
    if (!parte.empty()) out += (out.empty() ? "" : "|") + parte;
  }
  return out;
}

// The literal a typed text must become: "%", "_", "!" and "[" escaped, apostrophes doubled,
// and the form's own wildcard (a blank when containing, "*" when starting) made "%".
std::string Literal(const std::string& t, lookup::FormaLike forma) {
  std::string p = forma == lookup::FormaLike::EmpiezaCon ? "" : "%";
  bool escape = false;
  for (char c : t) {
    if (c == '%' || c == '_' || c == '!' || c == '[') {
      p += '!';
      p += c;
      escape = true;
    } else if (c == '\'') {
      p += "''";
    } else if ((forma == lookup::FormaLike::Contiene && c == ' ') || (forma == lookup::FormaLike::EmpiezaCon && c == '*')) {
      p += '%';
    } else {
      p += c;
    }
  }
  return "'" + p + "%'" + (escape ? " ESCAPE '!'" : "");
}

// Whether the value holds the typed text as the form searches it (ASCII letters in any case).
bool Cumple(const std::string& valor, const std::string& t, lookup::FormaLike forma) {
  std::vector<int> patron;  // -1: any text
  if (forma != lookup::FormaLike::EmpiezaCon) patron.push_back(-1);
  for (char c : t) {
    const bool comodin =
        (forma == lookup::FormaLike::Contiene && c == ' ') || (forma == lookup::FormaLike::EmpiezaCon && c == '*');
    patron.push_back(comodin ? -1 : static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c))));
  }
  patron.push_back(-1);
  // ok[j]: the pattern's first j parts match the value read so far.
  std::vector<bool> ok(patron.size() + 1, false);
  ok[0] = true;
  for (size_t j = 1; j <= patron.size() && patron[j - 1] == -1; ++j) ok[j] = true;
  for (char ch : valor) {
    const int c = std::tolower(static_cast<unsigned char>(ch));
    std::vector<bool> nuevo(patron.size() + 1, false);
    for (size_t j = 1; j <= patron.size(); ++j) {
      if (patron[j - 1] == -1) {
        nuevo[j] = nuevo[j - 1] || ok[j];
      } else {
        nuevo[j] = ok[j - 1] && patron[j - 1] == c;
      }
    }
    ok = nuevo;
  }
  return ok[patron.size()];
}

class FiltrosAzar : public Filtros {
 protected:
  void SetUp() override {
    Filtros::SetUp();
    std::mt19937 g(12345);  // the table is the same for every seed
    std::string sql = "CREATE TABLE PRUEBA_PROP (CODIGO VARCHAR(10), DESCRIPCION VARCHAR(80));";
    for (int i = 0; i < 40; ++i) {
      std::string d;
      for (int k = std::uniform_int_distribution<int>(0, 4)(g); k > 0; --k)
        d += Trozos()[std::uniform_int_distribution<size_t>(0, Trozos().size() - 1)(g)];
      char codigo[8];
      std::snprintf(codigo, sizeof codigo, "P%02d", i);
      filas_.push_back({codigo, d});
      sql += "INSERT INTO PRUEBA_PROP VALUES (" + db::Quote(codigo) + "," + db::Quote(d) + ");";
    }
    Sql(sql);
  }
  std::string Escrito(std::mt19937& g) {
    std::string t;
    for (int k = std::uniform_int_distribution<int>(0, 3)(g); k > 0; --k)
      t += Trozos()[std::uniform_int_distribution<size_t>(0, Trozos().size() - 1)(g)];
    if (std::uniform_int_distribution<int>(0, 19)(g) == 0) t.insert(t.size() / 2, 1, '\0');
    return t;
  }
  // The codes whose row holds every filter (column 0 code, 1 description).
  std::vector<std::string> Esperadas(const std::vector<std::tuple<int, std::string, lookup::FormaLike>>& filtros) {
    std::vector<std::string> v;
    for (const auto& [codigo, descripcion] : filas_) {
      bool todos = true;
      for (const auto& [col, t, forma] : filtros) todos = todos && Cumple(col == 0 ? codigo : descripcion, t, forma);
      if (todos) v.push_back(codigo);
    }
    return v;
  }
  std::vector<std::pair<std::string, std::string>> filas_;
};

struct Programa {
  const char* sql;
  const char* cuerpo;  // the part the conditions follow
  const char* orden;   // the part that stays last
  bool conWhere;
};

TEST_F(FiltrosAzar, ListaSoloBuscaLoEscrito) {
  const unsigned semilla = Semilla();
  SCOPED_TRACE("semilla=" + std::to_string(semilla) + " (VELOMAR_SEMILLA la repite)");
  std::mt19937 g(semilla);
  const Programa programas[] = {
      {"SELECT CODIGO, DESCRIPCION FROM PRUEBA_PROP ORDER BY CODIGO", "SELECT CODIGO, DESCRIPCION FROM PRUEBA_PROP",
       "ORDER BY CODIGO", false},
      {"SELECT CODIGO, DESCRIPCION FROM PRUEBA_PROP", "SELECT CODIGO, DESCRIPCION FROM PRUEBA_PROP", "", false},
      {"SELECT CODIGO, DESCRIPCION FROM PRUEBA_PROP WHERE CODIGO <> 'order by' ORDER BY CODIGO",
       "SELECT CODIGO, DESCRIPCION FROM PRUEBA_PROP WHERE CODIGO <> 'order by'", "ORDER BY CODIGO", true},
      {"SELECT CODIGO, DESCRIPCION FROM PRUEBA_PROP GROUP BY CODIGO, DESCRIPCION ORDER BY CODIGO",
       "SELECT CODIGO, DESCRIPCION FROM PRUEBA_PROP", "GROUP BY CODIGO, DESCRIPCION ORDER BY CODIGO", false},
  };
  const char* columnas[] = {"CODIGO", "DESCRIPCION"};
  for (int ronda = 0; ronda < 12; ++ronda) {
    const Programa& p = programas[std::uniform_int_distribution<size_t>(0, 3)(g)];
    const bool contiene = std::uniform_int_distribution<int>(0, 1)(g) == 1;
    const lookup::FormaLike forma = contiene ? lookup::FormaLike::Contiene : lookup::FormaLike::EmpiezaCon;
    SCOPED_TRACE(std::string(p.sql) + (contiene ? " contiene" : " empieza"));
    auto f = Lista(p.sql, contiene);
    std::vector<std::tuple<int, std::string, lookup::FormaLike>> filtros;
    for (int paso = 0; paso < 6; ++paso) {
      if (std::uniform_int_distribution<int>(0, 9)(g) == 0) {
        f->CmdNueva_Click();
        filtros.clear();
      }
      const int caja = std::uniform_int_distribution<int>(0, 1)(g);
      const std::string t = Escrito(g);
      SCOPED_TRACE("caja " + std::to_string(caja) + " escrito [" + t + "]");
      dialogos_->shown.clear();
      enviadas_.clear();
      const std::vector<std::string> antes = Columna(*f, 0);
      F5(*f, caja, t);
      if (t.find('\0') != std::string::npos) {
        EXPECT_TRUE(enviadas_.empty());
        EXPECT_EQ(dialogos_->shown.size(), 1u);
        EXPECT_EQ(Columna(*f, 0), antes);
        f->CmbSearch[static_cast<size_t>(caja)]->setEditText(QString());
        continue;
      }
      filtros.emplace_back(caja, t, forma);
      EXPECT_TRUE(dialogos_->shown.empty()) << dialogos_->shown[0].prompt;
      ASSERT_EQ(enviadas_.size(), 1u);
      std::string esperada = p.cuerpo;
      bool conWhere = p.conWhere;
      for (const auto& [col, texto, fm] : filtros) {
        esperada += std::string(conWhere ? " and " : " where ") + columnas[col] + " like " + Literal(texto, fm) + " ";
        conWhere = true;
      }
      esperada += std::string(" ") + p.orden;
      EXPECT_EQ(Forma(enviadas_[0]), Forma(esperada)) << enviadas_[0];
      EXPECT_EQ(enviadas_[0], f->SQL);
      std::vector<std::string> filas = Columna(*f, 0);
      std::sort(filas.begin(), filas.end());
      EXPECT_EQ(filas, Esperadas(filtros)) << enviadas_[0];
      EXPECT_FALSE(f->EsConsultaArticulos());
      EXPECT_EQ(f->TablaConsulta(), "PRUEBA_PROP");
    }
  }
  EXPECT_EQ(Otra(), (std::vector<std::string>{"SECRETO1", "SECRETO2"}));
}

TEST_F(FiltrosAzar, ArbolSoloBuscaLoEscrito) {
  const unsigned semilla = Semilla();
  SCOPED_TRACE("semilla=" + std::to_string(semilla) + " (VELOMAR_SEMILLA la repite)");
  std::mt19937 g(semilla);
  const Programa programas[] = {
      {"SELECT CODIGO, DESCRIPCION FROM PRUEBA_PROP", "SELECT CODIGO, DESCRIPCION FROM PRUEBA_PROP", "", false},
      {"SELECT CODIGO, DESCRIPCION FROM PRUEBA_PROP order by CODIGO", "SELECT CODIGO, DESCRIPCION FROM PRUEBA_PROP",
       "order by CODIGO", false},
      {"SELECT CODIGO, DESCRIPCION FROM PRUEBA_PROP WHERE CODIGO <> 'x order by y' order by CODIGO",
       "SELECT CODIGO, DESCRIPCION FROM PRUEBA_PROP WHERE CODIGO <> 'x order by y'", "order by CODIGO", true},
  };
  for (int ronda = 0; ronda < 8; ++ronda) {
    const Programa& p = programas[std::uniform_int_distribution<size_t>(0, 2)(g)];
    SCOPED_TRACE(p.sql);
    auto t = Arbol(p.sql);
    std::vector<std::tuple<int, std::string, lookup::FormaLike>> filtros;
    for (int paso = 0; paso < 5; ++paso) {
      std::string texto = Escrito(g);
      if (std::uniform_int_distribution<int>(0, 5)(g) == 0) texto += "v_ta_familias";
      SCOPED_TRACE("escrito [" + texto + "]");
      dialogos_->shown.clear();
      enviadas_.clear();
      const size_t antes = t->Nodos().size();
      F5(*t, texto);
      if (texto.find('\0') != std::string::npos) {
        EXPECT_TRUE(enviadas_.empty());
        EXPECT_EQ(dialogos_->shown.size(), 1u);
        EXPECT_EQ(t->Nodos().size(), antes);
        t->CmbSearch[0]->setEditText(QString());
        continue;
      }
      filtros.emplace_back(1, texto, lookup::FormaLike::ContieneTexto);
      EXPECT_TRUE(dialogos_->shown.empty()) << dialogos_->shown[0].prompt;
      ASSERT_EQ(enviadas_.size(), 1u);
      std::string esperada = p.cuerpo;
      bool conWhere = p.conWhere;
      for (const auto& [col, x, fm] : filtros) {
        esperada += std::string(conWhere ? " and " : " where ") + "Descripcion like " + Literal(x, fm) + " ";
        conWhere = true;
      }
      esperada += std::string(" ") + p.orden;
      EXPECT_EQ(Forma(enviadas_[0]), Forma(esperada)) << enviadas_[0];
      std::vector<std::string> nodos;
      for (QTreeWidgetItem* n : t->Nodos()) {
        if (n != t->Nodos()[0]) nodos.push_back(Lib_FrmCons3Tree::Clave(n).substr(1));
      }
      std::sort(nodos.begin(), nodos.end());
      EXPECT_EQ(nodos, Esperadas(filtros)) << enviadas_[0];
    }
  }
  EXPECT_EQ(Otra(), (std::vector<std::string>{"SECRETO1", "SECRETO2"}));
}

}  // namespace
