// The list dialog's rows as its model holds them: sorted as the list control sorted its texts,
// searched as the type-ahead searched them, shown (and so returned) as text Qt can show.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTest>
#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "Prueba.h"
#include "lookup/FilasLista.h"
#include "tests/support/Semilla.h"

namespace {

using lookup::FilasLista;
using prueba::Sesion;

// Random texts from letters of every kind the order treats apart: ASCII of both cases, Latin-1,
// characters from U+E000 to U+FFFF and beyond U+FFFF (which UTF-16 orders between them).
std::string TextoAlAzar(std::mt19937& azar) {
  static const char32_t letras[] = {U'a', U'B', U'b', U' ', U'0', U'ñ', U'Ñ', U'é', U'\uD7FF',
                                    U'\uE000', U'\uFFFD', U'\uFF21', U'\U00010000', U'\U0001F600', U'\0'};
  std::u32string u;
  for (int i = 0, n = static_cast<int>(azar() % 6); i < n; ++i) u.push_back(letras[azar() % std::size(letras)]);
  return QString::fromUcs4(u.data(), static_cast<qsizetype>(u.size())).toStdString();
}

// Both directions order the rows as QString's comparison does, and rows that compare equal keep
// the order they had, as the list control's stable sort kept them.
TEST(FilasLista, OrdenComoLasCadenasDeQtYEstable) {
  const unsigned semilla = soporte::Semilla();
  SCOPED_TRACE(soporte::TextoSemilla(semilla));
  std::mt19937 azar(semilla);
  for (int vuelta = 0; vuelta < 50; ++vuelta) {
    FilasLista m;
    m.FijarColumnas({"TEXTO", "N"});
    std::vector<std::string> textos;
    m.EmpezarCarga();
    for (int i = 0, n = 1 + static_cast<int>(azar() % 60); i < n; ++i) {
      textos.push_back(TextoAlAzar(azar));
      const std::string numero = std::to_string(i);
      m.Agregar({textos.back(), numero});
    }
    m.TerminarCarga();
    for (Qt::SortOrder orden : {Qt::AscendingOrder, Qt::DescendingOrder}) {
      // The reference: the rows as they stand, stably sorted on their QStrings.
      std::vector<int> esperado(static_cast<size_t>(m.Filas()));
      std::iota(esperado.begin(), esperado.end(), 0);
      std::vector<QString> q;
      std::vector<int> numeros;
      for (int r = 0; r < m.Filas(); ++r) {
        q.push_back(m.data(m.index(r, 0)).toString());
        numeros.push_back(std::stoi(std::string(m.Texto(r, 1))));
      }
      std::stable_sort(esperado.begin(), esperado.end(), [&](int a, int b) {
        return orden == Qt::AscendingOrder ? q[static_cast<size_t>(a)] < q[static_cast<size_t>(b)]
                                           : q[static_cast<size_t>(b)] < q[static_cast<size_t>(a)];
      });
      m.sort(0, orden);
      std::vector<int> obtenido;
      for (int r = 0; r < m.Filas(); ++r) obtenido.push_back(std::stoi(std::string(m.Texto(r, 1))));
      std::vector<int> esperadoNumeros;
      for (int r : esperado) esperadoNumeros.push_back(numeros[static_cast<size_t>(r)]);
      ASSERT_EQ(obtenido, esperadoNumeros) << "vuelta " << vuelta << (orden == Qt::AscendingOrder ? " asc" : " desc");
    }
  }
}

// What is no UTF-8 is held as the list shows it (U+FFFD), so what an accept returns is what
// the operator saw; the type-ahead skips leading blanks and ignores the case of accented letters.
TEST(FilasLista, TextoMostradoYBusqueda) {
  FilasLista m;
  m.FijarColumnas({"A", "B"});
  m.EmpezarCarga();
  m.Agregar({std::string_view("Ma\xF1" "ana"), "x"});
  m.Agregar({"  Ñandú", "y"});
  m.Agregar({"ñu", ""});
  m.Agregar({"Otro"});  // a missing text is an empty one
  m.TerminarCarga();
  EXPECT_EQ(m.Texto(0, 0), "Ma\uFFFDana");
  EXPECT_EQ(m.data(m.index(0, 0)).toString().toStdString(), std::string(m.Texto(0, 0)));
  EXPECT_EQ(m.Texto(3, 1), "");
  struct Caso {
    int col;
    const char* buscado;
    int fila;
  } casos[] = {{0, "ñA", 1}, {0, "ÑU", 2}, {0, "", 0}, {0, "ñandúes", -1}, {1, "Y", 1}, {0, "o", 3}, {5, "", 0}, {5, "a", -1}};
  for (const Caso& c : casos) EXPECT_EQ(m.BuscarPrefijo(c.col, c.buscado), c.fila) << c.col << " " << c.buscado;
  // An edited cell keeps the rest of its row.
  m.FijarTexto(1, 1, "3,0");
  EXPECT_EQ(m.Texto(1, 0), "  Ñandú");
  EXPECT_EQ(m.Texto(1, 1), "3,0");
  EXPECT_FALSE(m.Marcable(1));
  m.Marcar(1, true);
  EXPECT_TRUE(m.Marcada(1));
  EXPECT_TRUE(m.flags(m.index(1, 0)).testFlag(Qt::ItemIsUserCheckable));
  EXPECT_FALSE(m.data(m.index(0, 0), Qt::CheckStateRole).isValid());
}

using TeclasEnLaLista = Sesion;

// The operator's own keys and clicks on the list: Space ticks and unticks the current row,
// Enter returns the ticked rows, a click on a header sorts by it (ascending first).
TEST_F(TeclasEnLaLista, EspacioMarcaYLaCabeceraOrdena) {
  auto f = std::make_unique<Lib_FrmCons3>();
  f->SQL = "SELECT NOMBRE, IDVENDEDOR FROM V_TA_VENDEDORES ORDER BY IDVENDEDOR";
  f->CheckBoxes = true;
  f->CampoDevuelto = "NOMBRE";
  f->Cargar();
  f->show();
  ASSERT_EQ(prueba::Filas(*f), 2);
  const std::string segundo = prueba::Texto(*f, 1, 0);
  f->ListView1->setFocus();
  f->ListView1->setCurrentIndex(prueba::Celda(*f, 1, 0));
  QTest::keyClick(f->ListView1, Qt::Key_Space);
  EXPECT_TRUE(prueba::Marcada(*f, 1));
  QTest::keyClick(f->ListView1, Qt::Key_Space);
  EXPECT_FALSE(prueba::Marcada(*f, 1));
  QTest::keyClick(f->ListView1, Qt::Key_Space);
  EXPECT_FALSE(prueba::Marcada(*f, 0));
  // A click on the first header: the names in ascending order, the tick with its row.
  QHeaderView* h = f->ListView1->header();
  QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionPosition(0) + 5, h->height() / 2));
  std::vector<std::string> nombres = prueba::Columna(*f, 0);
  EXPECT_TRUE(std::is_sorted(nombres.begin(), nombres.end())) << nombres[0];
  for (int r = 0; r < 2; ++r) EXPECT_EQ(prueba::Marcada(*f, r), prueba::Texto(*f, r, 0) == segundo) << r;
  QTest::keyClick(f->ListView1, Qt::Key_Return);
  ASSERT_TRUE(f->Valores);
  ASSERT_EQ(f->Valores->Count(), 1);
  EXPECT_EQ(f->Valores->Item(1).text(), segundo);
}

}  // namespace
