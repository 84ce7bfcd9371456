// The article form driven as an operator drives it: boxes left by Tab, Enter or a click,
// then the save button clicked; what the boxes show and what was stored are read back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTest>

#include "tests/articles/form_base.h"

namespace {

using formart::BaseRegional;

class RatonArticulo : public BaseRegional {
 protected:
  articles::FrmArtAlta& Activo() {
    auto& f = Form();
    f.pIdLista = "   1";
    f.show();
    f.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
    return f;
  }
  // Clicks a box and pastes `texto` over what it holds.
  void Pegar(const char* campo, const QString& texto) {
    auto* c = Form().Campo(campo);
    QTest::mouseClick(c, Qt::LeftButton);
    c->selectAll();
    QApplication::clipboard()->setText(texto);
    QTest::keyClick(c, Qt::Key_V, Qt::ControlModifier);
  }
  // Types a bar code and confirms it with Enter.
  void Barra(const char* barra) {
    Pegar("Codigo", QString::fromLatin1(barra));
    QTest::keyClick(Form().Campo("Codigo"), Qt::Key_Return);
  }
  std::string Importe(const char* es) const {
    std::string t = es;
    if (Ingles())
      for (char& c : t)
        if (c == ',') c = '.';
    return t;
  }
};

// A letter the family's Windows-1252 files cannot hold, or one that shows as nothing (a line
// break, a tab, a no-break space), in any code box of an article shown:
// Enter, then a click on the save button, each refuse it once naming the box, the box keeps
// what was typed and nothing is written.
TEST_P(RatonArticulo, UnCodigoConUnaLetraFueraDeLaPaginaSeRechazaAlValidarYAlGrabar) {
  struct Caso {
    const char* campo;
    const char* nombre;
    const char* texto;
  } casos[] = {
      {"Codigo", "Codigo de Barras", "77\xF0\x9F\x98\x80"},  {"IdUnidad", "Unidad Medida", "U\xE2\x84\xA6"},
      {"IdRubro", "Rubro", "\xF0\x9F\x98\x80"},                {"IdTipo", "Marca", "\xCE\xA9"},
      {"IdFamilia", "Familia", "F\xF0\x9F\x98\x80"},           {"CodigoArtProveedor", "Artículo Proveedor", "X\xE2\x82\xBD"},
      {"CuentaProveedor", "Codigo Proveedor", "P\xD0\x96"},
      // Letters no one sees: the bar code of the article shown with a pasted line break would
      // make a second article, not update this one.
      {"Codigo", "Codigo de Barras", "7790001000012\n"},       {"Codigo", "Codigo de Barras", "7790001000012\xC2\xA0"},
      {"CodigoArtProveedor", "Artículo Proveedor", "X\t55"},  {"IdRubro", "Rubro", "5\r"},
  };
  const std::string tabla = "SELECT * FROM V_MA_ARTICULOS ORDER BY IDARTICULO";
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.campo);
    form_.reset();
    auto& f = Activo();
    Barra("7790001000012");
    ASSERT_EQ(f.TextoCampo("Descripcion"), "Yerba 1kg");
    const auto antes = Consultar(tabla);
    Pegar(c.campo, QString::fromUtf8(c.texto));
    const std::string prefijo = std::string("El valor ingresado en ") + c.nombre + " contiene el caracter";
    for (int clic = 0; clic < 2; ++clic) {
      dialogos_->shown.clear();
      if (clic) QTest::mouseClick(f.CmdAlta, Qt::LeftButton);
      else QTest::keyClick(f.Campo(c.campo), Qt::Key_Return);
      ASSERT_EQ(Mensajes().size(), 1u) << (clic ? "[F2] Grabar" : "Enter");
      EXPECT_EQ(Mensajes()[0].rfind(prefijo, 0), 0u) << Mensajes()[0];
      EXPECT_EQ(f.TextoCampo(c.campo), c.texto);
      EXPECT_EQ(QApplication::focusWidget(), f.Campo(c.campo));
      EXPECT_TRUE(f.isVisible());
      EXPECT_EQ(f.pAceptar, 0);
      EXPECT_EQ(Consultar(tabla), antes);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Regional, RatonArticulo, ::testing::Bool());

}  // namespace
