// What the operator types or pastes into the article form is what the database gets: every
// amount box holds an amount or is refused, a value refused on leaving its box is refused by
// the save too, and a refused or failed save writes nothing at all. Driven key by key, under
// the default Spanish settings and under English ones.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include "tests/articles/form_base.h"

namespace {

std::string Id(const std::string& id) { return std::string(25 - id.size(), ' ') + id; }

const char* const kBebidas = "Bebidas";  // a category typed as a description: a new code

// The tables a save writes, as text, to compare before and after.
const char* const kTablas[] = {
    "SELECT IDRUBRO || '|' || DESCRIPCION FROM V_TA_RUBROS ORDER BY 1",
    "SELECT IDTIPO || '|' || DESCRIPCION FROM V_TA_TIPOARTICULO ORDER BY 1",
    "SELECT IDUNIDAD || '|' || DESCRIPCION FROM V_TA_UNIDAD ORDER BY 1",
    "SELECT IDARTICULO || '|' || IFNULL(DESCRIPCION, '') || '|' || IFNULL(COSTO, '') || '|' || IFNULL(PRECIO1, '') "
    "|| '|' || IFNULL(TASAIVA, '') || '|' || IFNULL(CUENTAPROVEEDOR, '') || '|' || IFNULL(IDRUBRO, '') FROM "
    "V_MA_ARTICULOS ORDER BY 1",
    "SELECT IDLISTA || '|' || IDARTICULO || '|' || IFNULL(PRECIO1, '') || '|' || IFNULL(COSTO, '') FROM V_MA_PRECIOS "
    "ORDER BY IDLISTA, IDARTICULO",
};

// Default Spanish settings, or those of VELOMAR_REGIONAL=MM/dd/yyyy;HH:mm:ss;.;,
class Importes : public formart::BaseRegional {
 protected:
  std::vector<std::string> Tablas() const { return Filas(kTablas); }

  helpers::BoundLineEdit* Caja(const char* campo) { return Form().Campo(campo); }

  // The form shown with the focus in it, the article typed by its bar code: 101 (existing)
  // or a new one with its description and a new category typed by description.
  void Abrir(bool nuevo) {
    auto& f = Form();
    f.pIdLista = "   1";
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    Escribir("Codigo", nuevo ? "7790009999999" : "7790001000012");
    QTest::keyClick(Caja("Codigo"), Qt::Key_Return);
    ASSERT_EQ(f.Existe, !nuevo);
    if (nuevo) Escribir("Descripcion", "Nuevo");
    f.Descripcion("IdRubro")->setText(kBebidas);
    dialogos_->shown.clear();
  }
  // Keys typed into a box that got the focus (its text selected, so the keys replace it).
  void Escribir(const char* campo, const std::string& teclas) {
    Caja(campo)->setFocus(Qt::TabFocusReason);
    Caja(campo)->selectAll();
    QTest::keyClick(Caja(campo), Qt::Key_Delete);
    QTest::keyClicks(Caja(campo), QString::fromStdString(teclas));
  }
  // A text pasted over the box's text.
  void Pegar(const char* campo, const std::string& texto) {
    Caja(campo)->setFocus(Qt::TabFocusReason);
    QGuiApplication::clipboard()->setText(QString::fromStdString(texto));
    QTest::keyClick(Caja(campo), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Caja(campo), Qt::Key_V, Qt::ControlModifier);
  }
  void Grabar() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2); }

  // The stored amounts of the saved article as the box texts read: "cost|price|list price".
  std::string Guardado(bool nuevo) const {
    const std::string id = nuevo ? Id("103") : Id("101");
    return Uno("SELECT printf('%.4f|%.4f', COSTO, PRECIO1) FROM V_MA_ARTICULOS WHERE IDARTICULO = '" + id + "'") +
           "|" +
           Uno("SELECT printf('%.4f', PRECIO1) FROM V_MA_PRECIOS WHERE IDLISTA = '   1' AND IDARTICULO = '" + id + "'");
  }
  static std::string Mostrado(const std::string& costo, const std::string& precio) {
    auto t = [](const std::string& s) {
      char b[64];
      std::snprintf(b, sizeof b, "%.4f", gFunciones().ValorMoneda(s).toDouble());
      return std::string(b);
    };
    return t(costo) + "|" + t(precio) + "|" + t(precio);
  }
  // A box refused: the message at validation and again at the save, the focus in the box,
  // the form still open, nothing written.
  void EsperarRechazo(const char* campo, const std::string& mensaje, const std::vector<std::string>& antes) {
    QTest::keyClick(Caja(campo), Qt::Key_Return);
    EXPECT_TRUE(Form().CampoError);
    EXPECT_EQ(QApplication::focusWidget(), Caja(campo));
    Grabar();
    EXPECT_EQ(Mensajes(), (std::vector<std::string>{mensaje, mensaje}));
    EXPECT_EQ(QApplication::focusWidget(), Caja(campo));
    EXPECT_TRUE(Form().isVisible());
    EXPECT_EQ(Tablas(), antes);
  }
  static std::string NoEsNumero(const std::string& caja, const std::string& texto) {
    return "El valor ingresado en " + caja + " no es un numero valido: \"" + texto + "\"";
  }
};

// Amounts typed key by key: the box keeps what the keys mean, or refuses the key.
TEST_P(Importes, TecleadosSeGuardanComoSeVen) {
  struct Caso {
    const char* teclas;
    const char* caja;        // what the box then shows
  };
  const std::vector<Caso> espanol = {
      {"1.234,56", "1.234,56"}, {"1.234.567", "1.234.567"}, {"12,5", "12,5"}, {"12.5", "12.5"},
      {"1,2,3", "1,23"},  // a second decimal comma is refused
      {"7-", "7"},        {"-7", "-7"}, {"a1b", "1"}, {"", ""},
  };
  const std::vector<Caso> ingles = {
      {"1,234.56", "1,234.56"}, {"1,234,567", "1,234,567"}, {"12.5", "12.5"}, {"1.2.3", "1.23"},
      {"7-", "7"},              {"-7", "-7"},               {"", ""},
  };
  for (const Caso& c : Ingles() ? ingles : espanol) {
    for (const char* campo : {"Precio", "Costo"}) {
      for (const bool nuevo : {false, true}) {
        SCOPED_TRACE(std::string(c.teclas) + " " + campo + (nuevo ? " nuevo" : " existente"));
        form_.reset();
        formart::Ejecutar(base_, "DELETE FROM V_MA_ARTICULOS WHERE IDARTICULO = '" + Id("103") +
                                     "'; DELETE FROM V_MA_PRECIOS WHERE IDARTICULO = '" + Id("103") +
                                     "'; UPDATE V_MA_ARTICULOS SET COSTO = 80, PRECIO1 = 121; "
                                     "UPDATE V_MA_PRECIOS SET PRECIO1 = 121 WHERE IDLISTA = '   1'");
        Abrir(nuevo);
        Escribir(campo, c.teclas);
        EXPECT_EQ(Caja(campo)->Text(), c.caja);
        QTest::keyClick(Caja(campo), Qt::Key_Return);
        const std::string costo = Caja("Costo")->Text(), precio = Caja("Precio")->Text();
        Grabar();
        EXPECT_TRUE(Mensajes().empty()) << Mensajes()[0];
        EXPECT_EQ(Guardado(nuevo), Mostrado(costo, precio));
      }
    }
  }
}

// Texts no reader can take, typed or pasted, are refused by the box and by the save; an
// existing price of 121 stays.
TEST_P(Importes, IlegiblesSeRechazanSinGrabar) {
  struct Caso {
    const char* texto;
    bool pegado;
  };
  const std::vector<Caso> casos = {
      {"7-", true},   {"abc", true},     {"1,2,3", true}, {"7 €", true}, {"€7", true}, {"(7)", true},
      {"1 234,5", true}, {"1 234.5", true}, {"1.2.3,5", true},
      // One group separator before three digits could be either separator: no doubt is stored.
      {Ingles() ? "1,234" : "1.234", false},
  };
  for (const Caso& c : casos) {
    for (const char* campo : {"Precio", "Costo", "TasaIVA"}) {
      for (const bool nuevo : {false, true}) {
        SCOPED_TRACE(std::string(c.texto) + " " + campo + (nuevo ? " nuevo" : " existente"));
        form_.reset();
        Abrir(nuevo);
        const std::vector<std::string> antes = Tablas();
        if (c.pegado) Pegar(campo, c.texto);
        else Escribir(campo, c.texto);
        ASSERT_EQ(Caja(campo)->Text(), c.texto);
        const std::string nombre = std::string(campo) == "Precio"  ? "Precio de venta"
                                   : std::string(campo) == "Costo" ? "Costo"
                                                                   : "Alicuota de IVA";
        EsperarRechazo(campo, NoEsNumero(nombre, c.texto), antes);
      }
    }
  }
}

// Values refused on leaving their box are refused by F2 as well, with the same message.
TEST_P(Importes, RechazadosAlSalirNoSeGraban) {
  struct Caso {
    const char* campo;
    std::string texto;
    const char* mensaje;
  };
  const std::string fuera = "Alicuota de IVA debe ser Mayor o Igual a 0 y menor o igual a 100";
  const std::vector<Caso> casos = {
      {"TasaIVA", "105", fuera.c_str()},
      {"TasaIVA", "-5", fuera.c_str()},
      {"TasaIVA", Ingles() ? "21.5" : "21,5", "Alicuota de IVA no habilitada en configuración"},
      {"CuentaProveedor", "B001", "El Codigo Ingresado no Corresponde a un Proveedor "},
      {"CuentaProveedor", "ZZZ9", "El Codigo Ingresado es inexistente!!!"},
  };
  for (const Caso& c : casos) {
    for (const bool nuevo : {false, true}) {
      SCOPED_TRACE(c.texto + " " + c.campo + (nuevo ? " nuevo" : " existente"));
      form_.reset();
      Abrir(nuevo);
      const std::vector<std::string> antes = Tablas();
      Escribir(c.campo, c.texto);
      EsperarRechazo(c.campo, c.mensaje, antes);
    }
  }
}

// A save that fails (an amount beyond the range, a row the database refuses) writes nothing:
// not even the category typed as a description.
TEST_P(Importes, GrabacionFallidaNoEscribeNada) {
  for (const bool nuevo : {false, true}) {
    for (const bool rechazo : {false, true}) {
      SCOPED_TRACE(std::string(nuevo ? "nuevo" : "existente") + (rechazo ? " rechazado" : " desbordado"));
      form_.reset();
      formart::Ejecutar(base_, "DROP TRIGGER IF EXISTS r1; DROP TRIGGER IF EXISTS r2;");
      if (rechazo)
        formart::Ejecutar(base_,
                          "CREATE TRIGGER r1 BEFORE INSERT ON V_MA_PRECIOS BEGIN SELECT RAISE(ABORT, 'rechazado'); END;"
                          "CREATE TRIGGER r2 BEFORE UPDATE ON V_MA_PRECIOS BEGIN SELECT RAISE(ABORT, 'rechazado'); END;");
      Abrir(nuevo);
      const std::vector<std::string> antes = Tablas();
      // One past the Currency maximum.
      Escribir("Precio", rechazo ? "150" : (Ingles() ? "922337203685477.5808" : "922337203685477,5808"));
      Grabar();
      ASSERT_FALSE(Mensajes().empty());
      EXPECT_NE(Mensajes().back().find(rechazo ? "rechazado" : "(6) Desbordamiento"), std::string::npos)
          << Mensajes().back();
      EXPECT_EQ(Tablas(), antes);
      EXPECT_EQ(Form().Descripcion("IdRubro")->Text(), kBebidas);  // the operator's values stay
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Regional, Importes, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Ingles" : "Espanol"; });

}  // namespace
