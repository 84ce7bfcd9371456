// Keys typed into the article form's boxes: punctuation is text wherever it falls, and the
// arrow, Enter and function keys keep their meaning.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "tests/articles/form_base.h"

namespace {

using formart::BaseArticulos;

class TeclasArticulo : public BaseArticulos {
 protected:
  articles::FrmArtAlta& Activo() {
    auto& f = Form();
    f.show();
    f.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
    return f;
  }
};

// "&" and "(" share their Qt numbers with VB's Up and Down, and the rest of !"#$%'),-./*+ with
// PageUp, End, Left, Insert, Delete and others: typed, each stays in the box and the focus stays.
TEST_F(TeclasArticulo, LaPuntuacionEsTextoYElFocoNoSeMueve) {
  auto& f = Activo();
  struct Caso {
    const char* campo;
    const char* escrito;
  } casos[] = {
      {"Descripcion", "Galletitas (x6) & Cia"},
      {"CodigoArtProveedor", "AB(12)"},
      {"Codigo", "77&90"},
      {"RutaImagen", "fotos(1).jpg"},
      {"Descripcion", "!\"#$%'),-./*+ & ("},
  };
  for (const Caso& c : casos) {
    auto* caja = f.Campo(c.campo);
    caja->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), caja) << c.campo;
    caja->clear();
    QTest::keyClicks(caja, c.escrito);
    EXPECT_EQ(f.TextoCampo(c.campo), c.escrito) << c.campo;
    EXPECT_EQ(QApplication::focusWidget(), caja) << c.campo << " " << c.escrito;
  }
  EXPECT_TRUE(Mensajes().empty());
  // In an amount box the key filter decides what punctuation leaves; the focus never moves.
  auto* costo = f.Campo("Costo");
  costo->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(costo, "1&(%");
  EXPECT_EQ(QApplication::focusWidget(), costo);
  EXPECT_TRUE(Mensajes().empty());
}

// The real navigation keys still validate and move: Enter and Down to the next box, Up back.
TEST_F(TeclasArticulo, FlechasYEnterSiguenMoviendoElFoco) {
  auto& f = Activo();
  auto* desc = f.Campo("Descripcion");
  desc->setFocus(Qt::TabFocusReason);
  QTest::keyClick(desc, Qt::Key_Return);
  QWidget* siguiente = QApplication::focusWidget();
  EXPECT_NE(siguiente, desc);
  QTest::keyClick(siguiente, Qt::Key_Up);
  EXPECT_EQ(QApplication::focusWidget(), desc);
  QTest::keyClick(desc, Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), siguiente);
  // F5 opens the box's lookup; F2 saves (and hides the form).
  auto* unidad = f.Campo("IdUnidad");
  unidad->setFocus(Qt::TabFocusReason);
  QTest::keyClick(unidad, Qt::Key_F5);
  EXPECT_EQ(tablasConsultadas, std::vector<std::string>{"V_ta_unidad"});
  f.PonerTexto("Descripcion", "Galletitas");
  QTest::keyClick(unidad, Qt::Key_F2);
  EXPECT_EQ(f.pAceptar, -1);
  EXPECT_FALSE(f.isVisible());
}

}  // namespace
