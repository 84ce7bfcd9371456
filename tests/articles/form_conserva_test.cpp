// F2 keeps the operator's work until it is really saved, and saves only the article the form
// shows: a refused or rolled-back save leaves every box as it was, the id box cannot send the
// save to another article, an article gone meanwhile or a bar code of another article writes
// nothing. Driven with real keys and clicks, under the Spanish and the English settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>

#include "tests/articles/form_base.h"
#include "tests/support/Semilla.h"

namespace {

std::string Id(const std::string& id) { return std::string(25 - id.size(), ' ') + id; }

const char* const kBarra101 = "7790001000012";
const char* const kBarra102 = "7790001000029";

// Every table a save may write, as text.
const char* const kTablas[] = {
    "SELECT IDRUBRO || '|' || IFNULL(DESCRIPCION, '') FROM V_TA_RUBROS ORDER BY 1",
    "SELECT IDTIPO || '|' || IFNULL(DESCRIPCION, '') FROM V_TA_TIPOARTICULO ORDER BY 1",
    "SELECT IDUNIDAD || '|' || IFNULL(DESCRIPCION, '') FROM V_TA_UNIDAD ORDER BY 1",
    "SELECT IDARTICULO || '|' || IFNULL(CODIGOBARRA, '') || '|' || IFNULL(DESCRIPCION, '') || '|' || "
    "IFNULL(COSTO, '') || '|' || IFNULL(PRECIO1, '') || '|' || IFNULL(TASAIVA, '') || '|' || "
    "IFNULL(CUENTAPROVEEDOR, '') || '|' || IFNULL(CODIGOARTPROVEEDOR, '') || '|' || IFNULL(IDRUBRO, '') || '|' || "
    "IFNULL(IDTIPO, '') || '|' || IFNULL(IDUNIDAD, '') || '|' || IFNULL(RUTAIMAGEN, '') FROM V_MA_ARTICULOS "
    "ORDER BY 1",
    "SELECT IDLISTA || '|' || IDARTICULO || '|' || IFNULL(PRECIO1, '') || '|' || IFNULL(COSTO, '') FROM V_MA_PRECIOS "
    "ORDER BY IDLISTA, IDARTICULO",
    "SELECT IDARTICULO || '|' || IDUNIDAD || '|' || IDUNIDAD_EQUIV FROM S_TA_EQUIV ORDER BY 1",
};

// Default Spanish settings, or those of VELOMAR_REGIONAL=MM/dd/yyyy;HH:mm:ss;.;,
class Conserva : public formart::BaseRegional {
 protected:
  std::vector<std::string> Tablas() const { return Filas(kTablas); }
  // The texts of every box the operator can type into.
  std::vector<std::string> Cajas() {
    std::vector<std::string> v;
    auto& f = Form();
    for (int i = 0; i <= f.txtFields.UBound(); ++i) v.push_back(f.txtFields(i)->Text());
    for (int i = 0; i <= f.TxtDesc.UBound(); ++i) v.push_back(f.TxtDesc(i)->Text());
    return v;
  }
  helpers::BoundLineEdit* Caja(const char* campo) { return Form().Campo(campo); }

  void Mostrar() {
    auto& f = Form();
    f.pIdLista = "   1";
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  }
  // The form shown, an article typed by its bar code and confirmed with Enter.
  void Abrir(const std::string& barra) {
    Mostrar();
    Reemplazar(Caja("Codigo"), barra);
    QTest::keyClick(Caja("Codigo"), Qt::Key_Return);
  }
  void Clic(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }
  // A click into the box, its text selected and typed over.
  void Reemplazar(QWidget* w, const std::string& teclas) {
    Clic(w);
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Delete);
    QTest::keyClicks(w, QString::fromStdString(teclas));
  }
  void Pegar(QWidget* w, const std::string& texto) {
    Clic(w);
    QGuiApplication::clipboard()->setText(QString::fromStdString(texto));
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
  }
  void F2() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2); }

  // F2 refused or rolled back: its one message, the form open with every box as it was, the
  // focus where it belongs, no table changed.
  void EsperarNadaCambiado(const std::string& mensaje, QWidget* foco) {
    const std::vector<std::string> cajas = Cajas(), tablas = Tablas();
    dialogos_->shown.clear();
    F2();
    ASSERT_EQ(Mensajes().size(), 1u) << (Mensajes().empty() ? "" : Mensajes()[0]);
    EXPECT_NE(Mensajes()[0].find(mensaje), std::string::npos) << Mensajes()[0];
    EXPECT_TRUE(Form().isVisible());
    EXPECT_EQ(Cajas(), cajas);
    EXPECT_EQ(QApplication::focusWidget(), foco);
    EXPECT_EQ(Tablas(), tablas);
  }
};

// A refusal at F2 pressed in another box than the refused one: leaving that box for the
// refused one does not validate it, so nothing clears the refusal, resets or hides the form.
TEST_P(Conserva, RechazoEnF2DesdeOtraCajaNoPierdeNada) {
  struct Caso {
    const char* campo;  // the refused box; "" a database error
    std::string texto;
    bool pegado;
    std::string mensaje;
  };
  const std::vector<Caso> casos = {
      {"Utl_P1", Ingles() ? "13,141591393.21" : "13.141591393,21", true,
       std::string("El valor ingresado en Utilidad no es un numero valido: \"") +
           (Ingles() ? "13,141591393.21" : "13.141591393,21") + "\""},
      {"Costo", "7-", true, "El valor ingresado en Costo no es un numero valido: \"7-\""},
      {"TasaIVA", "105", false, "Alicuota de IVA debe ser Mayor o Igual a 0 y menor o igual a 100"},
      {"CuentaProveedor", "ZZZ9", false, "El Codigo Ingresado es inexistente!!!"},
      {"", "", false, "rechazado"},
  };
  for (const Caso& c : casos) {
    // The box the operator is in at F2: its own validation would recalculate, reload the
    // article or send the focus to a description box.
    for (const char* otra : {"IdRubro", "Precio", "Codigo", "IdUnidad"}) {
      SCOPED_TRACE(std::string(c.campo) + " " + c.texto + " desde " + otra);
      form_.reset();
      formart::Ejecutar(base_, "DROP TRIGGER IF EXISTS r1");
      if (!*c.campo)
        formart::Ejecutar(base_,
                          "CREATE TRIGGER r1 BEFORE UPDATE ON V_MA_ARTICULOS BEGIN SELECT RAISE(ABORT, 'rechazado'); END;");
      Abrir(kBarra102);
      ASSERT_TRUE(Form().Existe);
      Clic(Caja("Precio"));
      QTest::keyClicks(Caja("Precio"), "35");
      Reemplazar(Caja("IdUnidad"), "");
      Reemplazar(Form().Descripcion("IdRubro"), "Bebidas");
      if (*c.campo) {
        if (c.pegado) Pegar(Caja(c.campo), c.texto);
        else Reemplazar(Caja(c.campo), c.texto);
      }
      Clic(Caja(otra));
      EsperarNadaCambiado(c.mensaje, *c.campo ? Caja(c.campo) : Caja(otra));
    }
  }
}

// The id box shows the article loaded: typing and its lookup cannot change it, and F2 writes
// that article only.
TEST_P(Conserva, LaCajaDelIdNoLlevaLaGrabacionAOtroArticulo) {
  Abrir(kBarra102);
  const std::string fila101 =
      Uno("SELECT DESCRIPCION || '|' || CODIGOBARRA || '|' || PRECIO1 FROM V_MA_ARTICULOS WHERE IDARTICULO = '" +
          Id("101") + "'");
  auto* id = Caja("IdArticulo");
  const std::string mostrado = id->Text();
  Clic(id);
  QTest::keyClick(id, Qt::Key_End);
  QTest::keyClick(id, Qt::Key_Backspace);
  QTest::keyClicks(id, "1");
  QGuiApplication::clipboard()->setText("101");
  QTest::keyClick(id, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(id->Text(), mostrado);
  valorConsulta = "101";
  QTest::keyClick(id, Qt::Key_F5);
  EXPECT_EQ(id->Text(), mostrado);
  EXPECT_TRUE(tablasConsultadas.empty());

  Reemplazar(Caja("Descripcion"), "Azucar Rubia");
  F2();
  EXPECT_TRUE(Mensajes().empty()) << Mensajes()[0];
  EXPECT_EQ(Uno("SELECT DESCRIPCION || '|' || CODIGOBARRA FROM V_MA_ARTICULOS WHERE IDARTICULO = '" + Id("102") + "'"),
            "Azucar Rubia|" + Id(kBarra102));
  EXPECT_EQ(Uno("SELECT DESCRIPCION || '|' || CODIGOBARRA || '|' || PRECIO1 FROM V_MA_ARTICULOS WHERE IDARTICULO = '" +
                Id("101") + "'"),
            fila101);
}

// An article another program deleted meanwhile: the save writes nothing at all (no price row,
// no code) and says so.
TEST_P(Conserva, ArticuloBorradoMientrasTantoNoGrabaNada) {
  Abrir(kBarra102);
  Reemplazar(Caja("Descripcion"), "Azucar Rubia");
  Reemplazar(Form().Descripcion("IdRubro"), "Bebidas");
  formart::Ejecutar(base_, "DELETE FROM V_MA_ARTICULOS WHERE IDARTICULO = '" + Id("102") + "'");
  EsperarNadaCambiado("ya no existe", Form().Descripcion("IdRubro"));
}

// A bar code typed over the shown one that belongs to another article is not stored on a
// second article: F2 refuses it and keeps the form; the article shown or a new one alike.
TEST_P(Conserva, CodigoDeOtroArticuloNoSeGuardaDosVeces) {
  for (const bool nuevo : {false, true}) {
    SCOPED_TRACE(nuevo ? "nuevo" : "existente");
    form_.reset();
    descMaestra = "Galletitas";
    Abrir(nuevo ? "7790009999999" : kBarra102);
    ASSERT_EQ(Form().Existe, !nuevo);
    Reemplazar(Caja("Codigo"), kBarra101);
    EsperarNadaCambiado("pertenece al articulo 101", Caja("Codigo"));
  }
}

// A bar code no article has, typed over the shown one, registers a new article with the
// form's values; the article shown stays as it was.
TEST_P(Conserva, CodigoNuevoSobreElMostradoDaDeAlta) {
  Abrir(kBarra102);
  const std::string fila102 = Uno("SELECT DESCRIPCION || '|' || CODIGOBARRA || '|' || PRECIO1 FROM V_MA_ARTICULOS "
                                  "WHERE IDARTICULO = '" + Id("102") + "'");
  Reemplazar(Caja("Codigo"), "7790005555555");
  F2();
  EXPECT_TRUE(Mensajes().empty()) << Mensajes()[0];
  EXPECT_EQ(Uno("SELECT DESCRIPCION || '|' || COSTO || '|' || PRECIO1 FROM V_MA_ARTICULOS WHERE CODIGOBARRA = '" +
                Id("7790005555555") + "'"),
            "Azucar|50|60");
  EXPECT_EQ(Uno("SELECT DESCRIPCION || '|' || CODIGOBARRA || '|' || PRECIO1 FROM V_MA_ARTICULOS WHERE IDARTICULO = '" +
                Id("102") + "'"),
            fila102);
}

// A group separator stands only in groups of three, in both settings: "1,1" or "5857756,0"
// under English settings (where a comma is no decimal point) is no amount, as "58.57756,0" is
// none under Spanish ones; refused on leaving the box and at F2.
TEST_P(Conserva, SeparadorFueraDeGruposDeTresNoEsUnImporte) {
  using Caso = std::tuple<const char*, std::string, std::string>;
  const std::vector<Caso> ingles = {
      {"Precio", "1,1", "Precio de venta"}, {"Costo", "5857756,0", "Costo"}, {"Precio", "0,125", "Precio de venta"}};
  const std::vector<Caso> espanol = {{"Precio", "1.23.456", "Precio de venta"}, {"Costo", "58.57756,0", "Costo"}};
  for (const auto& [campo, texto, nombre] : Ingles() ? ingles : espanol) {
    SCOPED_TRACE(texto);
    form_.reset();
    Abrir(kBarra101);
    Pegar(Caja(campo), texto);
    const std::string mensaje = "El valor ingresado en " + nombre + " no es un numero valido: \"" + texto + "\"";
    dialogos_->shown.clear();
    QTest::keyClick(Caja(campo), Qt::Key_Return);
    EXPECT_EQ(Mensajes(), std::vector<std::string>{mensaje});
    EsperarNadaCambiado(mensaje, Caja(campo));
  }
}

// The save button is the F2 key: a click from any box saves what the boxes show, never what
// leaving the box would have reloaded or recalculated, and a refusal is said once.
TEST_P(Conserva, ClicEnGrabarEsLaTeclaF2) {
  // An edited article, the focus back on its bar code: the click stores the edit.
  Abrir(kBarra101);
  Pegar(Caja("Descripcion"), "\xC3\xA9");
  QTest::keyClick(Caja("Descripcion"), Qt::Key_Backtab, Qt::ShiftModifier);
  ASSERT_EQ(QApplication::focusWidget(), Caja("Codigo"));
  Clic(Form().CmdAlta);
  EXPECT_TRUE(Mensajes().empty()) << Mensajes()[0];
  EXPECT_FALSE(Form().isVisible());
  EXPECT_EQ(Form().pAceptar, -1);
  EXPECT_EQ(Uno("SELECT DESCRIPCION FROM V_MA_ARTICULOS WHERE IDARTICULO = '" + Id("101") + "'"), "\xC3\xA9");

  // A supplier account refused a moment before stays refused: one message, nothing written.
  form_.reset();
  Abrir(kBarra101);
  Reemplazar(Caja("CuentaProveedor"), "ZZZ9");
  QTest::keyClick(Caja("CuentaProveedor"), Qt::Key_Return);
  ASSERT_EQ(Mensajes().size(), 1u);
  Clic(Caja("Codigo"));
  {
    const std::vector<std::string> cajas = Cajas(), tablas = Tablas();
    dialogos_->shown.clear();
    Clic(Form().CmdAlta);
    EXPECT_EQ(Mensajes(), std::vector<std::string>{"El Codigo Ingresado es inexistente!!!"});
    EXPECT_TRUE(Form().isVisible());
    EXPECT_EQ(Form().pAceptar, 0);
    EXPECT_EQ(Cajas(), cajas);
    EXPECT_EQ(Tablas(), tablas);
  }

  // A new bar code never confirmed with Enter: the click registers the article typed.
  form_.reset();
  Mostrar();
  Reemplazar(Caja("Codigo"), "7790005555555");
  Reemplazar(Caja("Descripcion"), "Galletitas");
  Clic(Caja("Codigo"));
  dialogos_->shown.clear();
  Clic(Form().CmdAlta);
  EXPECT_TRUE(Mensajes().empty()) << Mensajes()[0];
  EXPECT_FALSE(Form().isVisible());
  EXPECT_EQ(Form().pAceptar, -1);
  EXPECT_EQ(Uno("SELECT DESCRIPCION FROM V_MA_ARTICULOS WHERE CODIGOBARRA = '" + Id("7790005555555") + "'"),
            "Galletitas");
}

// Leaving the margin box by the click on the save button does not recalculate the price that
// is then stored: the click stores the price shown, as F2 does.
TEST_P(Conserva, ClicEnGrabarDesdeLaUtilidadGuardaElPrecioVisto) {
  formart::Ejecutar(base_, "UPDATE TA_CONFIGURACION SET VALOR = '1' WHERE CLAVE = 'CantidadDecimales'");
  for (const bool clic : {true, false}) {
    SCOPED_TRACE(clic ? "clic" : "F2");
    form_.reset();
    formart::Ejecutar(base_, "UPDATE V_MA_ARTICULOS SET PRECIO1 = 60, EXENTO = 0 WHERE IDARTICULO = '" + Id("102") +
                                 "'; DELETE FROM V_MA_PRECIOS WHERE IDARTICULO = '" + Id("102") + "'");
    Abrir(kBarra102);
    Clic(Form().ChkFields(0));
    Clic(Caja("Utl_P1"));
    const std::string precio = Caja("Precio")->Text();
    if (clic) Clic(Form().CmdAlta);
    else F2();
    EXPECT_TRUE(Mensajes().empty()) << Mensajes()[0];
    EXPECT_EQ(precio, "60");
    EXPECT_EQ(Uno("SELECT PRECIO1 FROM V_MA_ARTICULOS WHERE IDARTICULO = '" + Id("102") + "'"), "60");
    EXPECT_EQ(Uno("SELECT PRECIO1 FROM V_MA_PRECIOS WHERE IDLISTA = '   1' AND IDARTICULO = '" + Id("102") + "'"),
              "60");
  }
}

// A blank description is refused by the key and by the button alike, naming the box: the form
// stays with the operator's values, nothing is written and the opener is told nothing was
// saved. F7 without a master article service says so and changes no box.
TEST_P(Conserva, SinDescripcionSeRechazaYF7SinServicioNoBorraNada) {
  for (const bool desdeConsulta : {false, true}) {
    for (const bool clic : {false, true}) {
      SCOPED_TRACE(std::string(desdeConsulta ? "desde consulta " : "") + (clic ? "clic" : "F2"));
      form_.reset();
      Form().DesdeConsulta = desdeConsulta;
      Mostrar();
      Reemplazar(Caja("Codigo"), "7790005555555");
      QTest::keyClick(Caja("Codigo"), Qt::Key_Return);
      Reemplazar(Caja("Costo"), "80");
      Reemplazar(Caja("Descripcion"), "   ");
      const std::vector<std::string> cajas = Cajas(), tablas = Tablas();
      dialogos_->shown.clear();
      if (clic) Clic(Form().CmdAlta);
      else F2();
      ASSERT_EQ(Mensajes().size(), 1u);
      EXPECT_NE(Mensajes()[0].find("Descripción"), std::string::npos) << Mensajes()[0];
      EXPECT_TRUE(Form().isVisible());
      EXPECT_EQ(Form().pAceptar, 0);
      EXPECT_EQ(Cajas(), cajas);
      EXPECT_EQ(Tablas(), tablas);
      EXPECT_EQ(QApplication::focusWidget(), Caja("Descripcion"));
    }
  }

  // F7 with no service configured, a description typed: the description stays and F2 saves it.
  form_.reset();
  Mostrar();
  Reemplazar(Caja("Codigo"), "7790005555555");
  Reemplazar(Caja("Descripcion"), "Galletitas");
  const std::vector<std::string> cajas = Cajas(), tablas = Tablas();
  dialogos_->shown.clear();
  QTest::keyClick(Caja("Descripcion"), Qt::Key_F7);
  ASSERT_EQ(Mensajes().size(), 1u);
  EXPECT_NE(Mensajes()[0].find("NO ESTA CONFIGURADO EL WEB SERVICE DE ARTICULOS"), std::string::npos) << Mensajes()[0];
  EXPECT_EQ(Cajas(), cajas);
  EXPECT_EQ(Tablas(), tablas);
  Clic(Form().CmdMaestro);
  EXPECT_EQ(Mensajes().size(), 2u);
  EXPECT_EQ(Cajas(), cajas);
  dialogos_->shown.clear();
  F2();
  EXPECT_TRUE(Mensajes().empty()) << Mensajes()[0];
  EXPECT_EQ(Form().pAceptar, -1);
  EXPECT_EQ(Uno("SELECT DESCRIPCION FROM V_MA_ARTICULOS WHERE CODIGOBARRA = '" + Id("7790005555555") + "'"),
            "Galletitas");
}

// A cost refused a moment before is no amount for the price either: the margin's validation
// derives nothing from it. An amount beyond the currency range is refused at F2 naming its box.
TEST_P(Conserva, UnImporteRechazadoNoSeUsaNiSeDesborda) {
  const std::string costo = Ingles() ? "1,2" : "1.23.456";
  Abrir(kBarra101);
  Pegar(Caja("Costo"), costo);
  QTest::keyClick(Caja("Costo"), Qt::Key_Return);
  ASSERT_EQ(Mensajes().size(), 1u);
  const std::string precio = Caja("Precio")->Text();
  Reemplazar(Caja("Utl_P1"), "50");
  QTest::keyClick(Caja("Utl_P1"), Qt::Key_Return);
  EXPECT_EQ(Caja("Precio")->Text(), precio);
  EsperarNadaCambiado("El valor ingresado en Costo no es un numero valido", Caja("Costo"));

  for (const bool nuevo : {false, true}) {
    SCOPED_TRACE(nuevo ? "nuevo" : "existente");
    form_.reset();
    Abrir(nuevo ? "7790005555555" : kBarra101);
    Reemplazar(Caja("Descripcion"), "Yerba");
    Pegar(Caja("Costo"), "99999999999999999999");
    Clic(Caja("Descripcion"));
    EsperarNadaCambiado("Costo", Caja("Costo"));
  }
}

// Codes travel in the family's Windows-1252 files: a letter they cannot hold is refused in a
// code box, at its validation and at F2, naming the box; a code within them reopens as typed.
TEST_P(Conserva, UnCodigoSoloLlevaLetrasDeLosArchivos) {
  const std::string cara = "\xF0\x9F\x98\x80";  // beyond the basic plane
  struct Caso {
    const char* campo;
    std::string texto;
    const char* nombre;
  };
  const std::vector<Caso> casos = {
      {"IdUnidad", cara + cara, "Unidad Medida"},
      {"IdRubro", cara, "Rubro"},
      {"CodigoArtProveedor", "AB" + cara, "Artículo Proveedor"},
      {"Codigo", "779" + cara, "Codigo de Barras"},
      {"CodigoArtProveedor", "AB\xE2\x82\xAC\xC5\x93", ""},  // the euro sign and oe are in the code page
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.campo);
    form_.reset();
    Abrir(kBarra101);
    Pegar(Caja(c.campo), c.texto);
    dialogos_->shown.clear();
    if (!*c.nombre) {
      Clic(Caja("Descripcion"));
      F2();
      EXPECT_TRUE(Mensajes().empty()) << Mensajes()[0];
      EXPECT_EQ(Uno("SELECT CODIGOARTPROVEEDOR FROM V_MA_ARTICULOS WHERE IDARTICULO = '" + Id("101") + "'"),
                std::string(21, ' ') + c.texto);
      Abrir(kBarra101);
      EXPECT_EQ(vb::Trim(Caja(c.campo)->Text()), c.texto);
      continue;
    }
    const std::string mensaje = std::string("El valor ingresado en ") + c.nombre + " contiene el caracter \"" + cara +
                                "\" (U+1F600), que no puede guardarse en un codigo";
    QTest::keyClick(Caja(c.campo), Qt::Key_Return);
    EXPECT_EQ(Mensajes(), std::vector<std::string>{mensaje});
    EXPECT_EQ(QApplication::focusWidget(), Caja(c.campo));
    EsperarNadaCambiado(mensaje, Caja(c.campo));
  }
}

// Random operator sessions on existing and new articles: clicks into boxes, typing at the
// cursor, selections typed over, pastes, Tab, Enter, F5 lookups by key and by button, F7 by key
// and by button with and without a master article service, the picture buttons (paste and
// remove), ended by F2, a click on "[F2] Grabar" from the box the operator is in, Esc or closing
// the window. After every save either (a) one message was shown, the form is open with every box
// as the operator left it, no table changed and the opener is told nothing was saved, or (b) the
// article shown (or one new article), and only it, holds what the boxes showed, the opener is
// told it was saved, and reopening it shows the same, picture included; (c) with the
// description blank the save says so and changes nothing. Esc and closing write nothing and
// tell the opener so. VELOMAR_SEMILLA replays a failure.
TEST_P(Conserva, CadaF2GuardaLoQueSeVeONadaCambia) {
  const unsigned semilla = soporte::Semilla();
  SCOPED_TRACE(soporte::TextoSemilla(semilla));
  std::mt19937 rng(semilla);
  auto al = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto& fg = gFunciones();
  descMaestra = "Maestro";
  // Article 101 was saved with its picture.
  const std::string carpeta = carpeta_ + "/imagenes";
  std::filesystem::create_directories(carpeta);
  QImage foto(24, 16, QImage::Format_RGB32);
  foto.fill(Qt::darkCyan);
  ASSERT_TRUE(foto.save(QString::fromStdString(carpeta + "/101.jpg"), "JPG"));
  formart::Ejecutar(base_, "UPDATE V_MA_ARTICULOS SET RUTAIMAGEN = '" + carpeta + "/101.jpg' WHERE IDARTICULO = '" +
                               Id("101") + "'");

  // The boxes an operator types into (the family and the picture path aside: not this form's
  // promise), with what a lookup of theirs may answer.
  const std::vector<std::pair<const char*, std::vector<std::string>>> cajas = {
      {"Descripcion", {}}, {"Precio", {}}, {"Costo", {}}, {"TasaIVA", {}}, {"Utl_P1", {}},
      {"IdUnidad", {"UN", "ZZ", ""}}, {"IdRubro", {"5", ""}}, {"IdTipo", {"7", "9"}},
      {"Codigo", {}}, {"CodigoArtProveedor", {"X-55", ""}}, {"CuentaProveedor", {"P001", "B001", "PROV1", ""}},
      {"IdArticulo", {"101", "102"}}, {"#0", {}}, {"#1", {}}, {"#2", {}},
  };
  const std::vector<std::string> enteros = {
      kBarra101, kBarra102, "7790005555555", "12,5", "12.5", "1.234,5", "1,234.5", "100", "0", "21", "10,5",
      "10.5", "P001", "PROV1", "ZZZ9", "UN", "Bebidas", "Yerba", "1,1", "3.14159", ""};
  auto azar = [&] {
    static const char kLetras[] = "0123456789012345.,-aZ x";
    std::string t;
    for (int n = al(6); n > 0; --n) t += kLetras[al(static_cast<int>(sizeof kLetras) - 1)];
    return t;
  };
  auto texto = [&] { return al(3) == 0 ? enteros[static_cast<size_t>(al(static_cast<int>(enteros.size())))] : azar(); };
  auto caja = [&](int i) -> helpers::BoundLineEdit* {
    const std::string n = cajas[static_cast<size_t>(i)].first;
    return n[0] == '#' ? Form().TxtDesc(n[1] - '0') : Caja(n.c_str());
  };
  auto enCaja = [&] {
    QWidget* w = QApplication::focusWidget();
    for (int i = 0; i < static_cast<int>(cajas.size()); ++i)
      if (caja(i) == w) return true;
    return false;
  };
  auto articulos = [&] {
    std::map<std::string, std::string> m;
    for (const std::string& fila : Consultar(kTablas[3])) m[fila.substr(0, fila.find('|'))] = fila;
    return m;
  };
  auto importe = [&](const std::string& t) { return fg.LeerMoneda(t).value_or(vb::Currency::fromScaled(-1)); };
  // The lookup of the box the operator is in answers one of its values.
  auto respuestaConsulta = [&] {
    const std::string actual = Form().txtFields(Form().CampoActual)->DataField();
    std::vector<std::string> opciones;
    for (const auto& [nombre, valores] : cajas)
      if (vb::EqualsText(nombre, actual)) opciones = valores;
    valorConsulta = opciones.empty() ? "" : opciones[static_cast<size_t>(al(static_cast<int>(opciones.size())))];
  };

  for (int sesion = 0; sesion < 16; ++sesion) {
    form_.reset();
    // With a master article service, F7 brings its description and moves on to the price; without
    // one the form's own handler says so.
    const bool conMaestro = al(2) == 0;
    if (conMaestro) {
      Form().servicios.cmdMaestro = [this](articles::FrmArtAlta& f) {
        f.PonerTexto("Descripcion", descMaestra);
        f.Campo("Precio")->setFocus();
      };
    }
    const int inicio = al(3);
    Abrir(inicio == 0 ? kBarra101 : inicio == 1 ? kBarra102 : "779000" + std::to_string(1000000 + al(8999999)));
    for (int ronda = 0; ronda < 4; ++ronda) {
      std::string registro = "sesion " + std::to_string(sesion) + (conMaestro ? " con maestro" : "") + " ronda " +
                             std::to_string(ronda) + ":";
      for (int n = 2 + al(9); n > 0; --n) {
        const int accion = al(12);
        if (accion <= 2 || !enCaja()) {
          const int i = al(static_cast<int>(cajas.size()));
          QWidget* w = caja(i);
          const int x = 1 + al(std::max(1, w->width() - 2));
          QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(x, w->height() / 2));
          registro += std::string(" clic ") + cajas[static_cast<size_t>(i)].first;
          continue;
        }
        QWidget* w = QApplication::focusWidget();
        switch (accion) {
          case 3:
          case 4: {
            const std::string t = texto();
            QTest::keyClicks(w, QString::fromStdString(t));
            registro += " teclas '" + t + "'";
            break;
          }
          case 5: {
            // A letter beyond the basic plane comes by a paste: it has no key.
            const std::string t = al(6) == 0 ? "\xF0\x9F\x98\x80" : texto();
            QGuiApplication::clipboard()->setText(QString::fromStdString(t));
            if (al(2)) QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
            registro += " pegar '" + t + "'";
            break;
          }
          case 6: {
            const std::string t = texto();
            QTest::keyClick(w, al(2) ? Qt::Key_Home : Qt::Key_End, Qt::ShiftModifier);
            QTest::keyClicks(w, QString::fromStdString(t));
            registro += " seleccion '" + t + "'";
            break;
          }
          case 7: {
            const Qt::Key teclas[] = {Qt::Key_Tab, Qt::Key_Return, Qt::Key_Backspace, Qt::Key_End, Qt::Key_Home};
            const Qt::Key k = teclas[al(5)];
            QTest::keyClick(w, k);
            registro += " tecla " + std::to_string(static_cast<int>(k));
            break;
          }
          case 8: {
            const std::string t = enteros[static_cast<size_t>(al(static_cast<int>(enteros.size())))];
            QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(w, QString::fromStdString(t));
            registro += " sobre todo '" + t + "'";
            break;
          }
          case 9: {
            respuestaConsulta();
            const bool boton = al(2) == 0;
            if (boton) Clic(Form().CmdConsultar);
            else QTest::keyClick(w, Qt::Key_F5);
            registro += std::string(boton ? " [F5] '" : " F5 '") + valorConsulta + "'";
            break;
          }
          case 10: {
            const bool boton = al(2) == 0;
            if (boton) Clic(Form().CmdMaestro);
            else QTest::keyClick(w, Qt::Key_F7);
            registro += boton ? " [F7]" : " F7";
            break;
          }
          default: {
            // The picture buttons: a pasted picture, or the picture removed.
            if (al(2)) {
              QImage img(8 + al(40), 8 + al(40), QImage::Format_RGB32);
              img.fill(QColor::fromRgb(static_cast<QRgb>(rng())));
              QGuiApplication::clipboard()->setImage(img);
              Clic(Form().CmdPegar);
              registro += " [PEGAR]";
            } else {
              Clic(Form().CmdQuitar1);
              registro += " [Quitar]";
            }
            break;
          }
        }
      }
      if (!enCaja()) Clic(caja(al(static_cast<int>(cajas.size()))));
      const int fin = al(8);  // 0 Esc, 1 closing the window, 2-4 F2, 5-7 a click on the save button
      registro += fin == 0 ? " Esc" : fin == 1 ? " cerrar" : fin <= 4 ? " F2" : " [F2] desde " +
                                                                                   Form().txtFields(Form().CampoActual)->DataField();
      SCOPED_TRACE(registro);

      const std::vector<std::string> antes = Cajas(), tablas = Tablas();
      const bool conImagen = Form().TieneImagen();
      const auto filasAntes = articulos();
      const std::vector<std::string> antesDe[2] = {Consultar(kTablas[4]), Consultar(kTablas[5])};
      const std::string barra = vb::Trim(Caja("Codigo")->Text()), idMostrado = vb::Trim(Caja("IdArticulo")->Text());
      std::string duenoBarra;
      if (!barra.empty())
        for (const auto& [id, fila] : filasAntes)
          if (vb::EqualsText(vb::Trim(fila.substr(26, fila.find('|', 26) - 26)), barra)) duenoBarra = vb::Trim(id);
      dialogos_->shown.clear();
      Form().pAceptar = 1;  // neither answer: what the ending sets is what the opener reads
      if (fin <= 1) {
        if (fin == 0) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else Form().close();
        EXPECT_TRUE(Mensajes().empty()) << Mensajes()[0];
        EXPECT_FALSE(Form().isVisible());
        EXPECT_EQ(Form().pAceptar, 0);
        EXPECT_EQ(Tablas(), tablas);
        if (::testing::Test::HasFailure()) return;
        Mostrar();
        continue;
      }
      if (fin <= 4) F2();
      else Clic(Form().CmdAlta);

      if (vb::Trim(antes[1]).empty()) {  // (c)
        EXPECT_EQ(Mensajes(), std::vector<std::string>{"Debe ingresar la Descripción del articulo antes de grabar"});
        EXPECT_TRUE(Form().isVisible());
        EXPECT_EQ(Form().pAceptar, 1);
        EXPECT_EQ(Cajas(), antes);
        EXPECT_EQ(Tablas(), tablas);
        if (::testing::Test::HasFailure()) return;
        continue;
      }
      if (!Mensajes().empty()) {  // (a)
        EXPECT_EQ(Mensajes().size(), 1u) << Mensajes()[0] << " / " << Mensajes().back();
        EXPECT_TRUE(Form().isVisible());
        EXPECT_EQ(Form().pAceptar, 1);
        EXPECT_EQ(Cajas(), antes);
        EXPECT_EQ(Tablas(), tablas);
        if (::testing::Test::HasFailure()) return;
        continue;
      }
      //       (b): the article shown, or a new one when its bar code names no article.
      EXPECT_FALSE(Form().isVisible());
      EXPECT_EQ(Form().pAceptar, -1);
      const auto filas = articulos();
      std::string escrito;
      if (!duenoBarra.empty()) {
        EXPECT_EQ(duenoBarra, idMostrado) << "a bar code of another article was saved";
        escrito = duenoBarra;
        EXPECT_EQ(filas.size(), filasAntes.size());
      } else {
        ASSERT_EQ(filas.size(), filasAntes.size() + 1);
        for (const auto& [id, fila] : filas)
          if (!filasAntes.count(id)) escrito = vb::Trim(id);
      }
      for (const auto& [id, fila] : filasAntes) {
        if (vb::Trim(id) != escrito) {
          EXPECT_EQ(filas.at(id), fila) << "another article was written";
        }
      }
      // Price and equivalence rows of other articles stay.
      for (const int t : {4, 5}) {
        std::vector<std::string> a, d;
        for (const std::string& fila : antesDe[t == 4 ? 0 : 1])
          if (fila.find(Id(escrito)) == std::string::npos) a.push_back(fila);
        for (const std::string& fila : Consultar(kTablas[t]))
          if (fila.find(Id(escrito)) == std::string::npos) d.push_back(fila);
        EXPECT_EQ(d, a) << kTablas[t];
      }
      if (barra.empty()) {
        Mostrar();
        continue;
      }
      Abrir(barra);
      const std::vector<std::string> despues = Cajas();
      auto de = [&](const std::vector<std::string>& v, const char* campo) {
        return v[static_cast<size_t>(gControles().IndiceDeCampo(campo, Form().txtFields))];
      };
      EXPECT_EQ(vb::Trim(de(despues, "IdArticulo")), escrito);
      EXPECT_EQ(vb::Trim(de(despues, "Codigo")), barra);
      if (!vb::EqualsText(vb::Trim(de(antes, "Descripcion")), "null")) {
        EXPECT_EQ(vb::Trim(de(despues, "Descripcion")), vb::Trim(de(antes, "Descripcion")));
      }
      // Amounts of more than 15 digits are the exact storage's own concern: the embedded
      // engine keeps a real there.
      for (const char* campo : {"Precio", "Costo"}) {
        const vb::Currency visto = importe(de(antes, campo));
        if (visto > vb::Currency::fromScaled(-1000000000000000) && visto < vb::Currency::fromScaled(1000000000000000)) {
          EXPECT_EQ(importe(de(despues, campo)), visto) << campo << " '" << de(antes, campo) << "'";
        }
      }
      if (!duenoBarra.empty()) {
        vb::Currency iva = importe(de(antes, "TasaIVA"));
        if (iva.scaled == 0) iva = vb::Currency::fromScaled(210000);
        EXPECT_EQ(importe(de(despues, "TasaIVA")), iva) << de(antes, "TasaIVA");
      }
      const std::string cuenta = vb::Trim(de(antes, "CuentaProveedor"));
      EXPECT_EQ(vb::Trim(de(despues, "CuentaProveedor")), vb::EqualsText(cuenta, "PROV1") ? "P001" : cuenta);
      EXPECT_EQ(vb::Trim(de(despues, "CodigoArtProveedor")), vb::Trim(de(antes, "CodigoArtProveedor")));
      // The picture shown at the save is the article's picture when it is reopened.
      EXPECT_EQ(Form().TieneImagen(), conImagen);
      EXPECT_EQ(vb::Trim(de(despues, "RutaImagen")), conImagen ? carpeta + "/" + escrito + ".jpg" : "");
      if (::testing::Test::HasFailure()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Regional, Conserva, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Ingles" : "Espanol"; });

}  // namespace
