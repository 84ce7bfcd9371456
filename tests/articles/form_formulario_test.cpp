// The article form: reset, RETAIL layout, keys, lookups of coded fields and showing an
// existing article with its description labels and picture.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include "articles/ImagenArticulo.h"
#include "tests/articles/form_base.h"
#include "tests/articles/media_comun.h"

namespace {

using formart::BaseArticulos;

// Fixture for the article form tests. It adds one helper that writes a picture file under the
// fixture's program folder, carpeta_.
class Formulario : public BaseArticulos {
 protected:
  // A small red picture at `relativa` under the program folder; the images folder exists.
  void FotoRoja(const std::string& relativa, const char* formato) {
    // mkpath creates the "imagenes" folder when it is missing, so the save below always has a
    // folder to write into.
    QDir(QString::fromStdString(carpeta_)).mkpath("imagenes");
    QImage rojo(8, 8, QImage::Format_RGB32);
    rojo.fill(Qt::red);
    // The format argument chooses the encoding whatever the extension says. A failed save stops
    // only this helper, because an ASSERT in a void function returns from that function.
    ASSERT_TRUE(rojo.save(QString::fromStdString(carpeta_ + "/" + relativa), formato));
  }
};

// The fields and flags are filled first so the test can see Inicializa reset them. Only the
// description label at index 3 keeps its text.
TEST_F(Formulario, InicializaLimpiaYPoneElIvaPorDefecto) {
  auto& f = Form();
  f.Campo("Descripcion")->setText("algo");
  f.TxtDesc(0)->setText("rubro");
  f.TxtDesc(3)->setText("familia");
  // Currency values here are scaled by 10000. The default VAT text "21" pairs with
  // fromScaled(210000), and a price of 121 later pairs with 1210000.
  f.PrecioActual = vb::Currency::fromScaled(10000);
  f.Grabando = true;
  f.Inicializa();
  EXPECT_EQ(f.TextoCampo("Descripcion"), "");
  EXPECT_EQ(f.TxtDesc(0)->text(), "");
  EXPECT_EQ(f.TxtDesc(3)->text(), "familia");  // the family description survives a reset
  EXPECT_EQ(f.TextoCampo("TasaIVA"), "21");
  EXPECT_EQ(f.IvaDefecto, vb::Currency::fromScaled(210000));
  EXPECT_FALSE(f.Grabando);
  EXPECT_EQ(f.PrecioActual.scaled, 0);
  // These are the non-retail defaults after a reset: the with-VAT price label stays visible and
  // the images folder setting is "imagenes".
  EXPECT_FALSE(f.EsRetail);
  EXPECT_TRUE(f.MaestroConIvaActivo);
  EXPECT_FALSE(f.lblPreciosIva->isHidden());
  EXPECT_EQ(f.CarpetaImagenes, "imagenes");
}

TEST_F(Formulario, RetailEscondePrecioYMargen) {
  // The RETAIL setting is read when the form is built, so the configuration row must change before
  // Form() is called.
  formart::Ejecutar(base_, "UPDATE TA_CONFIGURACION SET VALOR = 'si' WHERE CLAVE = 'RETAIL'");
  auto& f = Form();
  EXPECT_TRUE(f.EsRetail);
  // In retail mode the price field is both hidden and disabled, the margin is hidden, the price
  // label is renamed and category label 4 is hidden.
  EXPECT_TRUE(f.Campo("Precio")->isHidden());
  EXPECT_FALSE(f.Campo("Precio")->isEnabled());
  EXPECT_TRUE(f.Campo("Utl_P1")->isHidden());
  EXPECT_EQ(f.Label11->text(), "Precio (Modificar Lista)");
  EXPECT_TRUE(f.lbRubro(4)->isHidden());
  EXPECT_TRUE(f.lblPreciosIva->isHidden());
}

TEST_F(Formulario, ConsultarSoloConTagYEscribeLoElegido) {
  auto& f = Form();
  // No Tag: bar code, description, price, cost, margin, VAT rate.
  for (const char* campo : {"Codigo", "Descripcion", "Precio", "Costo", "Utl_P1", "TasaIVA"}) {
    // CampoActual picks the field by its index in txtFields, cast to the int16_t the form stores.
    f.CampoActual = static_cast<int16_t>(gControles().IndiceDeCampo(campo, f.txtFields));
    f.ConsultarCampo();
  }
  // tablasConsultadas records one table name per lookup that starts. An empty list means none of
  // the six fields started one.
  EXPECT_TRUE(tablasConsultadas.empty());

  // A cancelled lookup writes nothing.
  f.CampoActual = static_cast<int16_t>(gControles().IndiceDeCampo("IdUnidad", f.txtFields));
  f.Campo("IdUnidad")->setText("XX");
  valorConsulta = "";
  // F5 in a field also starts the lookup. An empty valorConsulta stands for a cancelled choice, so
  // "XX" stays in the field.
  QTest::keyClick(f.Campo("IdUnidad"), Qt::Key_F5);
  ASSERT_EQ(tablasConsultadas.size(), 1u);
  EXPECT_EQ(tablasConsultadas[0], "V_ta_unidad");
  EXPECT_EQ(f.TextoCampo("IdUnidad"), "XX");

  // A chosen value is written trimmed and validated as if Enter was pressed.
  valorConsulta = "  UN";
  // The button looks up the field that is still current, IdUnidad. The returned "  UN" is trimmed
  // to "UN", and the validation then fills both the label and the description with "Unidad".
  f.CmdConsultar->click();
  EXPECT_EQ(f.TextoCampo("IdUnidad"), "UN");
  EXPECT_EQ(f.Etiqueta("IdUnidad")->text(), "Unidad");
  EXPECT_EQ(f.Descripcion("IdUnidad")->text(), "Unidad");

  // The one-blank Tag of the supplier article code is a Tag.
  f.CampoActual = static_cast<int16_t>(gControles().IndiceDeCampo("CodigoArtProveedor", f.txtFields));
  valorConsulta = "";
  f.ConsultarCampo();
  // The count of 3 is the F5 lookup, the button lookup and this one. A single-blank Tag is
  // recorded as " ".
  ASSERT_EQ(tablasConsultadas.size(), 3u);
  EXPECT_EQ(tablasConsultadas[2], " ");
}

TEST_F(Formulario, TeclasDelFormulario) {
  auto& f = Form();
  f.show();
  // F2 with an empty description saves nothing, says so and stays; Esc cancels and hides.
  QTest::keyClick(f.Campo("Codigo"), Qt::Key_F2);
  EXPECT_EQ(Mensajes(), std::vector<std::string>{"Debe ingresar la Descripción del articulo antes de grabar"});
  EXPECT_EQ(f.pAceptar, 0);
  EXPECT_TRUE(f.isVisible());
  QTest::keyClick(f.Campo("Costo"), Qt::Key_Escape);
  EXPECT_EQ(f.pAceptar, 0);
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM V_MA_ARTICULOS")[0], "2");
}

TEST_F(Formulario, EnterValidaYNoSeValidaDeNuevoAlSalir) {
  auto& f = Form();
  auto* iva = f.Campo("TasaIVA");
  f.txtFields_GotFocus(gControles().IndiceDeCampo("TasaIVA", f.txtFields));
  iva->setText("150");
  // 150 is outside the 0 to 100 range, so Enter sets CampoError and shows one message.
  QTest::keyClick(iva, Qt::Key_Return);
  EXPECT_TRUE(f.CampoError);
  ASSERT_EQ(Mensajes().size(), 1u);
  // The key validation cleared the mark: leaving does not complain again.
  f.txtFields_Validate(gControles().IndiceDeCampo("TasaIVA", f.txtFields));
  EXPECT_EQ(Mensajes().size(), 1u);
  // A field that got the focus anew and is left without a key is validated on leaving.
  f.txtFields_GotFocus(gControles().IndiceDeCampo("TasaIVA", f.txtFields));
  f.txtFields_Validate(gControles().IndiceDeCampo("TasaIVA", f.txtFields));
  EXPECT_EQ(Mensajes().size(), 2u);
  // Leaving the description never validates it.
  f.txtFields_GotFocus(1);
  f.txtFields_Validate(1);
  EXPECT_EQ(Mensajes().size(), 2u);
}

TEST_F(Formulario, SalirDelCampoConElFocoLoValida) {
  auto& f = Form();
  f.show();
  f.activateWindow();
  // Real focus changes are used here instead of calling the handlers, so the window must be active
  // first.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  auto* iva = f.Campo("TasaIVA");
  iva->setFocus(Qt::TabFocusReason);
  // Receiving the focus is what sets CampoActual to the field's index.
  EXPECT_EQ(f.CampoActual, gControles().IndiceDeCampo("TasaIVA", f.txtFields));
  QTest::keyClicks(iva, "150");
  // Typing alone validates nothing. Only moving the focus to Costo produces the range message.
  EXPECT_TRUE(dialogos_->shown.empty());
  f.Campo("Costo")->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(Mensajes().size(), 1u);
  EXPECT_EQ(Mensajes()[0], "Alicuota de IVA debe ser Mayor o Igual a 0 y menor o igual a 100");
  // Another window taking the focus validates nothing.
  iva->setFocus(Qt::TabFocusReason);
  // A focus loss caused by another window becoming active does not count as leaving the field, so
  // the message count stays at 1.
  QWidget otra;
  otra.show();
  otra.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&otra));
  EXPECT_EQ(Mensajes().size(), 1u);
}

TEST_F(Formulario, CodigoExistenteMuestraElArticulo) {
  auto& f = Form();
  f.Campo("Codigo")->setText("7790001000012");
  // Validating the bar code of an existing article loads it. Existe becomes true, and CodArtNuevo
  // holds its padded id, "101" once trimmed.
  f.CampoValida(f.Campo("Codigo"));
  EXPECT_TRUE(f.Existe);
  EXPECT_FALSE(f.ArticuloNuevo.toBool());
  EXPECT_EQ(vb::Trim(f.CodArtNuevo), "101");
  EXPECT_EQ(f.TextoCampo("Descripcion"), "Yerba 1kg");
  EXPECT_EQ(f.TextoCampo("Precio"), "121");
  EXPECT_EQ(f.TextoCampo("Costo"), "80");
  EXPECT_EQ(f.TextoCampo("TasaIVA"), "21");  // stored 0: the default rate
  EXPECT_EQ(f.TextoCampo("Utl_P1"), "25");   // 121 with VAT is 100 net over a cost of 80
  EXPECT_EQ(f.PrecioActual, vb::Currency::fromScaled(1210000));
  EXPECT_EQ(f.CostoActual, vb::Currency::fromScaled(800000));
  EXPECT_EQ(f.LblProceso->text(), "EL PRODUCTO YA EXISTE EN LA BASE DE DATOS");
  EXPECT_EQ(f.Etiqueta("IdRubro")->text(), "Almacen");
  EXPECT_EQ(f.Etiqueta("idTipo")->text(), "Marca Siete");
  EXPECT_EQ(f.Etiqueta("IdUnidad")->text(), "Unidad");
  EXPECT_EQ(f.Etiqueta("IdFamilia")->text(), "...");  // empty code
  EXPECT_EQ(f.Etiqueta("CuentaProveedor")->text(), "Proveedor Uno");  // DESCRIPCION, not RazonSocial
  EXPECT_EQ(f.TxtDesc(0)->text(), "Almacen");
  EXPECT_EQ(f.TxtDesc(2)->text(), "Unidad");
  // consultasMaestro records requests for a master description. An existing article makes none.
  EXPECT_TRUE(consultasMaestro.empty());
  EXPECT_EQ(descargas, 1);  // no picture shown yet
}

TEST_F(Formulario, TasaGuardadaSeConservaYCodigoSinFilaDejaEtiquetaVacia) {
  // The type code '  99' has no row in the type table. The label therefore becomes empty rather
  // than "...", while the stored VAT rate is kept and shown with a decimal comma.
  formart::Ejecutar(base_, "UPDATE V_MA_ARTICULOS SET IDTIPO = '  99' WHERE IDARTICULO LIKE '%102'");
  auto& f = Form();
  f.Campo("Codigo")->setText("7790001000029");
  f.CampoValida(f.Campo("Codigo"));
  EXPECT_EQ(f.TextoCampo("TasaIVA"), "10,5");
  EXPECT_EQ(f.Etiqueta("idTipo")->text(), "");
}

TEST_F(Formulario, CodigoNuevoPideLaDescripcionMaestra) {
  auto& f = Form();
  descMaestra = "Galletitas";
  f.Campo("Codigo")->setText(" 123 ");
  // A code that finds no article asks the master service for a description. The text is passed
  // exactly as typed, and the answer is copied into Descripcion.
  f.CampoValida(f.Campo("Codigo"));
  EXPECT_FALSE(f.Existe);
  EXPECT_TRUE(f.ArticuloNuevo.toBool());
  ASSERT_EQ(consultasMaestro.size(), 1u);
  EXPECT_EQ(consultasMaestro[0], " 123 ");  // as typed
  EXPECT_EQ(f.TextoCampo("Descripcion"), "Galletitas");
  EXPECT_EQ(descargas, 1);
  // An empty bar code is a new article and still tries to fetch a picture.
  f.Campo("Codigo")->setText("");
  // An empty code makes no master request but still counts a picture fetch, raising descargas from
  // 1 to 2.
  f.CampoValida(f.Campo("Codigo"));
  EXPECT_TRUE(f.ArticuloNuevo.toBool());
  EXPECT_EQ(descargas, 2);
  EXPECT_EQ(consultasMaestro.size(), 1u);
}

TEST_F(Formulario, FotoDelArticuloBmpAntesQueJpg) {
  const std::string base = carpeta_ + "/imagenes/7790001000012";
  FotoRoja("imagenes/7790001000012.jpg", "JPG");
  auto& f = Form();
  f.Campo("Codigo")->setText("7790001000012");
  f.CampoValida(f.Campo("Codigo"));
  // With only a .jpg present, RutaImagen holds its absolute path and no download is tried. Once a
  // .bmp with the same name exists, validating again picks the .bmp.
  EXPECT_EQ(f.TextoCampo("RutaImagen"), base + ".jpg");
  EXPECT_TRUE(f.TieneImagen());
  EXPECT_EQ(descargas, 0);

  FotoRoja("imagenes/7790001000012.bmp", "BMP");
  f.CampoValida(f.Campo("Codigo"));
  EXPECT_EQ(f.TextoCampo("RutaImagen"), base + ".bmp");
}

TEST_F(Formulario, CodigoDeBarrasQueSaleDeLaCarpetaNoBuscaFoto) {
  // The stored bar code is the 25-character padded form of "../secreto". A secreto.jpg sits one
  // level above the images folder, yet the picture path stays empty.
  formart::Ejecutar(base_, "UPDATE V_MA_ARTICULOS SET codigobarra = '               ../secreto' "
                           "WHERE IDARTICULO LIKE '%101'");
  FotoRoja("secreto.jpg", "JPG");
  auto& f = Form();
  f.Campo("Codigo")->setText("../secreto");
  f.CampoValida(f.Campo("Codigo"));
  ASSERT_TRUE(f.Existe);
  EXPECT_FALSE(f.TieneImagen());
  EXPECT_EQ(f.TextoCampo("RutaImagen"), "");
}

TEST_F(Formulario, FotoQueNoEsImagenSeInformaYSeQuita) {
  auto& f = Form();
  const std::string ruta = carpeta_ + "/no_es_imagen.jpg";
  {
    // The block closes the stream, so the text is on disk before AsignarFoto reads it.
    std::ofstream o(ruta);
    o << "texto";
  }
  QImage img(4, 4, QImage::Format_RGB32);
  img.fill(Qt::blue);
  f.PicLogo->SetPicture(img);
  // A .jpg file holding text raises the operator warning and removes the picture that was shown
  // before.
  f.AsignarFoto(ruta);
  EXPECT_FALSE(f.TieneImagen());
  ASSERT_EQ(dialogos_->shown.size(), 1u);
  EXPECT_EQ(dialogos_->shown[0].title, "Aviso al operador!!!");
  EXPECT_EQ(dialogos_->shown[0].prompt, "Imagen no válida");
  // A missing file only changes the tool tip.
  f.PicLogo->SetPicture(img);
  // A missing file keeps the previous picture and only sets the tool tip.
  f.AsignarFoto(carpeta_ + "/no_existe.jpg");
  EXPECT_TRUE(f.TieneImagen());
  EXPECT_EQ(f.PicLogo->toolTip(), "No existe el archivo...");
}

TEST_F(Formulario, FotoGrandeSeMuestraReducidaYLaDemasiadoGrandeSeInforma) {
  auto& f = Form();
  const std::string grande = carpeta_ + "/grande.png";
  ASSERT_TRUE(media_prueba::GuardarFotoGrande(grande, 8000, 4500));
  f.AsignarFoto(grande);
  // gtest evaluates the streamed message only when the check fails. shown[0] is therefore read
  // only when the list is not empty.
  EXPECT_TRUE(dialogos_->shown.empty()) << dialogos_->shown[0].prompt;
  ASSERT_TRUE(f.TieneImagen());
  // Read to a working size, in proportion.
  EXPECT_EQ(f.PicLogo->Picture().size(), QSize(2048, 1152));

  const std::string enorme = carpeta_ + "/enorme.png";
  // 20000 x 20000 is 400 megapixels, above the 120 maximum in the message. The file is refused and
  // the shown picture is cleared.
  ASSERT_TRUE(media_prueba::GuardarCabeceraPng(enorme, 20000, 20000));
  f.AsignarFoto(enorme);
  EXPECT_FALSE(f.TieneImagen());
  ASSERT_EQ(dialogos_->shown.size(), 1u);
  EXPECT_EQ(dialogos_->shown[0].prompt,
            "La imagen es demasiado grande: 20000 x 20000 pixeles (el maximo es 120 megapixeles)");
}

TEST_F(Formulario, BotonQuitarVaciaLaFoto) {
  auto& f = Form();
  QImage img(4, 4, QImage::Format_RGB32);
  img.fill(Qt::blue);
  f.PicLogo->SetPicture(img);
  // A path is set so the test can show that the Quitar button empties it along with the picture.
  f.PonerTexto("RutaImagen", "/tmp/x.jpg");
  f.CmdQuitar1->click();
  EXPECT_FALSE(f.TieneImagen());
  EXPECT_EQ(f.TextoCampo("RutaImagen"), "");
}

TEST_F(Formulario, PonerCodigoConsumeElPendiente) {
  auto& f = Form();
  f.CodArtNuevo = "                      555";
  // PonerCodigo writes the trimmed pending code into Codigo and empties CodArtNuevo. A second call
  // therefore writes an empty code.
  f.PonerCodigo();
  EXPECT_EQ(f.TextoCampo("Codigo"), "555");
  EXPECT_EQ(f.CodArtNuevo, "");
  f.PonerCodigo();
  EXPECT_EQ(f.TextoCampo("Codigo"), "");
}

}  // namespace
