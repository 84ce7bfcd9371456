// Saving: a new article with its automatic code, code tables and price row; an existing
// article written back as one script with its price-list row.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>

#include "articles/ImagenArticulo.h"
#include "articles/Miniaturas.h"
#include "db/DB_Dll.h"
#include "tests/articles/form_base.h"

namespace {

using formart::BaseArticulos;

// Left-pads an id with blanks to 25 characters, the width the saved codes are compared at; for
// example Id("103") is 22 blanks followed by "103". The id must be at most 25 characters long.
std::string Id(const std::string& id) { return std::string(25 - id.size(), ' ') + id; }

class Guardar : public BaseArticulos {
 protected:
  // A new article typed by the operator.
  articles::FrmArtAlta& NuevoArticulo(const std::string& codigo, const std::string& descripcion) {
    auto& f = Form();
    // "   1" picks price list 1, so saving also writes a V_MA_PRECIOS row.
    f.pIdLista = "   1";
    f.PonerTexto("Codigo", codigo);
    // The code is validated before the other fields are typed. For a new code, validation writes
    // the master description into Descripcion, and this order keeps the typed description from
    // being replaced.
    f.CampoValida(f.Campo("Codigo"));
    f.PonerTexto("Descripcion", descripcion);
    f.PonerTexto("IdUnidad", "UN");
    f.Descripcion("IdUnidad")->setText("Unidad");
    // Only descriptions are given for the category and the type. The save finds or creates their
    // codes from this text.
    f.Descripcion("IdRubro")->setText("Bebidas");   // no code: found or created
    f.Descripcion("idTipo")->setText("Marca Siete");
    f.PonerTexto("Costo", "80");
    f.PonerTexto("Precio", "121");
    f.PonerTexto("CuentaProveedor", "P001");
    f.PonerTexto("CodigoArtProveedor", "AB-1");
    return f;
  }
  // Article 101 shown, with a picture in the picture box.
  articles::FrmArtAlta& ExistenteConImagen() {
    auto& f = Form();
    // Article 101 is loaded, then a 40 x 30 picture is placed in the box so the save has an image
    // to write.
    f.PonerTexto("Codigo", "7790001000012");
    f.CampoValida(f.Campo("Codigo"));
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::green);
    f.PicLogo->SetPicture(img);
    return f;
  }
};

TEST_F(Guardar, AltaDeArticuloNuevoEscribeArticuloCodigosYPrecio) {
  // The apostrophe in the name checks that it is stored exactly as typed, in both the article and
  // the price tables.
  auto& f = NuevoArticulo("7790009999999", "Galletitas O'Neil");
  f.CmdAlta_Click();
  EXPECT_TRUE(Mensajes().empty()) << (Mensajes().empty() ? "" : Mensajes()[0]);
  // A successful save sets pAceptar to -1 and hides the form.
  EXPECT_EQ(f.pAceptar, -1);
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(f.CodArtNuevo, Id("103"));  // after the highest automatic code, 102
  EXPECT_EQ(f.TextoCampo("Codigo"), "");  // reset for the next article

  // The bar code and the supplier code are stored padded to 25. The unit and type codes are four
  // characters, EXENTO is 0, and RUTAIMAGEN is an empty string rather than null when there is no
  // picture.
  EXPECT_EQ(Uno("SELECT codigobarra || '|' || DESCRIPCION || '|' || IDUNIDAD || '|' || IDTIPO || '|' || COSTO || '|' ||"
                " PRECIO1 || '|' || CuentaProveedor || '|' || CodigoArtProveedor || '|' || EXENTO || '|' || "
                "IFNULL(RUTAIMAGEN, 'null') FROM V_MA_ARTICULOS WHERE IDARTICULO = '" + Id("103") + "'"),
            Id("7790009999999") + "|Galletitas O'Neil|  UN|   7|80|121|P001|" + Id("AB-1") + "|0|");
  // Character 5 is '-' and character 11 is 'T', which matches the YYYY-MM-DDThh layout.
  EXPECT_EQ(Uno("SELECT substr(FHALTA, 5, 1) || substr(FHALTA, 11, 1) FROM V_MA_ARTICULOS WHERE IDARTICULO = '" +
                Id("103") + "'"),
            "-T");  // ISO date
  // The category came from its description: the next code after '   5'.
  EXPECT_EQ(Uno("SELECT IDRUBRO FROM V_TA_RUBROS WHERE DESCRIPCION = 'Bebidas'"), " 006");
  EXPECT_EQ(Uno("SELECT IDRUBRO FROM V_MA_ARTICULOS WHERE IDARTICULO = '" + Id("103") + "'"), " 006");
  // The price row takes the article description as NOMBRE, with CONIVA 1, PRECIO1 121, PRECIO2 0
  // and list type V.
  EXPECT_EQ(Uno("SELECT IDLISTA || '|' || NOMBRE || '|' || CONIVA || '|' || PRECIO1 || '|' || PRECIO2 || '|' || TipoLista"
                " FROM V_MA_PRECIOS WHERE IDARTICULO = '" + Id("103") + "'"),
            "   1|Galletitas O'Neil|1|121|0|V");
}

TEST_F(Guardar, AltaConImagen) {
  auto& f = NuevoArticulo("7790009999999", "Galletitas");
  QImage img(40, 30, QImage::Format_RGB32);
  img.fill(Qt::yellow);
  f.PicLogo->SetPicture(img);
  f.CmdAlta_Click();
  // The picture is written as <program folder>/imagenes/<trimmed code>.jpg. One thumbnail request
  // is recorded as "path|code".
  const std::string archivo = carpeta_ + "/imagenes/103.jpg";
  EXPECT_EQ(Uno("SELECT RUTAIMAGEN FROM V_MA_ARTICULOS WHERE IDARTICULO = '" + Id("103") + "'"), archivo);
  EXPECT_FALSE(QImage(QString::fromStdString(archivo)).isNull());
  ASSERT_EQ(miniaturas.size(), 1u);
  EXPECT_EQ(miniaturas[0], archivo + "|103");
  EXPECT_FALSE(f.TieneImagen());  // reset for the next article
}

TEST_F(Guardar, SinDescripcionNoGraba) {
  // A description made only of blanks counts as empty. With DesdeConsulta set, the form stays
  // visible after the refused save.
  auto& f = NuevoArticulo("7790009999999", "  ");
  f.DesdeConsulta = true;
  f.show();
  f.CmdAlta_Click();
  EXPECT_EQ(Mensajes(), std::vector<std::string>{"Debe ingresar la Descripción del articulo antes de grabar"});
  EXPECT_EQ(f.pAceptar, 0);  // the opener is told nothing was saved
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM V_MA_ARTICULOS")[0], "2");
}

TEST_F(Guardar, CodigoAutomatico) {
  struct Caso {
    const char* existentes;
    std::string esperado;
  } casos[] = {
      {"", Id("1")},
      {"('" "                     0099" "')", Id("0100")},
      {"('" "                      999" "')", Id("1000")},
      {"('" "                       7e" "'), ('" "                       12" "')", Id("13")},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.existentes);
    // Each case empties both tables, inserts the listed ids, then saves an article with no bar
    // code and no list.
    formart::Ejecutar(base_, "DELETE FROM V_MA_ARTICULOS; DELETE FROM V_MA_PRECIOS;");
    // An empty case string skips the insert, leaving the table empty, so the first code is "1".
    if (*c.existentes)
      formart::Ejecutar(base_, std::string("INSERT INTO V_MA_ARTICULOS (IDARTICULO) VALUES ") + c.existentes);
    auto& f = NuevoArticulo("", "Articulo");
    // With no list chosen, the save writes no price row.
    f.pIdLista = "";
    f.CmdAlta_Click();
    EXPECT_EQ(f.CodArtNuevo, c.esperado);
    EXPECT_EQ(Uno("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE IDARTICULO = '" + c.esperado + "'"), "1");
    EXPECT_EQ(Uno("SELECT COUNT(*) FROM V_MA_PRECIOS"), "0");  // no list: no price row
  }
}

TEST_F(Guardar, CodigoNuevoQueYaNombraUnArticuloNoSeUsa) {
  // The next automatic code is already another article's bar code.
  formart::Ejecutar(base_, "INSERT INTO V_MA_ARTICULOS (IDARTICULO, codigobarra) VALUES ('ABC', '" + Id("103") + "')");
  auto& f = NuevoArticulo("7790009999999", "Galletitas");
  f.CmdAlta_Click();
  ASSERT_EQ(dialogos_->shown.size(), 1u);
  EXPECT_EQ(dialogos_->shown[0].prompt,
            "Error al obtener el nuevo codigo " + Id("103") + "\r\nNo se pudo dar de alta automaticamente");
  EXPECT_EQ(dialogos_->shown[0].title, "Atención");
  EXPECT_EQ(Uno("SELECT COUNT(*) FROM V_MA_ARTICULOS"), "3");
  EXPECT_EQ(Uno("SELECT COUNT(*) FROM V_TA_RUBROS"), "1");  // nothing written, not even codes
}

TEST_F(Guardar, ArticuloRechazadoNoEscribePrecios) {
  formart::Ejecutar(base_,
                    "CREATE TRIGGER rechazo BEFORE INSERT ON V_MA_ARTICULOS BEGIN SELECT RAISE(ABORT, 'rechazado'); END;");
  auto& f = NuevoArticulo("7790009999999", "Galletitas");
  f.CmdAlta_Click();
  ASSERT_FALSE(Mensajes().empty());
  EXPECT_NE(Mensajes().back().find("rechazado"), std::string::npos);
  EXPECT_EQ(f.CodArtNuevo, "");
  EXPECT_EQ(Uno("SELECT COUNT(*) FROM V_MA_PRECIOS WHERE IDARTICULO = '" + Id("103") + "'"), "0");
}

TEST_F(Guardar, ArticuloExistenteSeActualizaConSuFilaDePrecio) {
  auto& f = Form();
  f.pIdLista = "   1";
  f.PonerTexto("Codigo", "7790001000012");
  f.CampoValida(f.Campo("Codigo"));
  ASSERT_TRUE(f.Existe);
  f.PonerTexto("Descripcion", "Yerba 1kg Suave");
  f.PonerTexto("Precio", "150");
  f.CmdAlta_Click();
  EXPECT_TRUE(Mensajes().empty()) << (Mensajes().empty() ? "" : Mensajes()[0]);
  EXPECT_TRUE(f.Existe);
  EXPECT_FALSE(f.ArticuloNuevo.toBool());
  EXPECT_FALSE(f.CampoError);
  // Only the description and price changed. Cost, VAT, category and unit keep their stored values,
  // and the bar code stays padded.
  EXPECT_EQ(Uno("SELECT DESCRIPCION || '|' || PRECIO1 || '|' || COSTO || '|' || TASAIVA || '|' || IDRUBRO || '|' || "
                "IDUNIDAD || '|' || DESDETRIGGER || '|' || codigobarra FROM V_MA_ARTICULOS WHERE IDARTICULO = '" +
                Id("101") + "'"),
            "Yerba 1kg Suave|150|80|21|   5|  UN|0|" + Id("7790001000012"));
  // Only this list's row changes.
  EXPECT_EQ(Consultar("SELECT IDLISTA || '|' || PRECIO1 || '|' || IDMONEDA FROM V_MA_PRECIOS WHERE IDARTICULO = '" +
                      Id("101") + "' ORDER BY IDLISTA"),
            (std::vector<std::string>{"   1|150|   1", "   2|130|   1"}));
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM V_MA_ARTICULOS")[0], "2");
}

// The shown article deleted by another program while its save runs: nothing is stored, the
// opener hears of no save and the operator's values stay on screen.
TEST_F(Guardar, ArticuloBorradoMientrasSeGrabaNoCierraElFormulario) {
  auto& f = Form();
  f.pIdLista = "   1";
  f.PonerTexto("Codigo", "7790001000029");
  f.CampoValida(f.Campo("Codigo"));
  ASSERT_TRUE(f.Existe);
  f.PonerTexto("Descripcion", "Azucar Fina");
  f.PonerTexto("Precio", "70");
  // The hook runs before each statement. When the save opens its transaction, article 102 is
  // deleted behind the form's back.
  dbHooks().beforeExecute = [&](DB_Dll&, const std::string& sql) {
    if (sql.rfind("BEGIN TRANSACTION", 0) == 0)
      formart::Ejecutar(base_, "DELETE FROM V_MA_ARTICULOS WHERE IDARTICULO = '" + Id("102") + "'");
  };
  f.CmdAlta_Click();
  // The hook is cleared so later statements run normally.
  dbHooks().beforeExecute = nullptr;
  EXPECT_EQ(f.pAceptar, 0);
  EXPECT_TRUE(f.CampoError);
  ASSERT_EQ(Mensajes().size(), 1u);
  EXPECT_EQ(Mensajes()[0], "El articulo 102 ya no existe en la base de datos!!!\r\nNo se grabo ningun dato.");
  EXPECT_EQ(f.Campo("Descripcion")->Text(), "Azucar Fina");
  EXPECT_EQ(f.Campo("Precio")->Text(), "70");
  EXPECT_EQ(Uno("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE IDARTICULO = '" + Id("102") + "'"), "0");
  EXPECT_EQ(Uno("SELECT COUNT(*) FROM V_MA_PRECIOS WHERE IDARTICULO = '" + Id("102") + "'"), "0");
}

TEST_F(Guardar, ApostrofeSobreviveAlGuardarDeNuevo) {
  auto& f = NuevoArticulo("7790009999999", "Galletitas O'Higgins");
  f.CmdAlta_Click();
  ASSERT_EQ(f.CodArtNuevo, Id("103"));
  // The same article saved again goes through the update script.
  f.PonerTexto("Codigo", "7790009999999");
  f.CampoValida(f.Campo("Codigo"));
  ASSERT_TRUE(f.Existe);
  f.PonerTexto("CodigoArtProveedor", "D'A-1");
  f.CmdAlta_Click();
  EXPECT_TRUE(Mensajes().empty()) << (Mensajes().empty() ? "" : Mensajes()[0]);
  EXPECT_EQ(Uno("SELECT DESCRIPCION || '|' || CodigoArtProveedor FROM V_MA_ARTICULOS WHERE IDARTICULO = '" +
                Id("103") + "'"),
            "Galletitas O'Higgins|" + Id("D'A-1"));
}

TEST_F(Guardar, LosPuntosDeUnaEtiquetaVaciaNoSonUnaDescripcion) {
  // A new bar code with no master service: the labels still read "...".
  auto& f = Form();
  f.PonerTexto("Codigo", "7790008888888");
  f.CampoValida(f.Campo("Codigo"));
  // "..." is only the empty-label placeholder. TxtDesc 0 to 2 stay empty, so no description is
  // sent for these codes.
  ASSERT_EQ(f.Etiqueta("IdRubro")->Caption(), "...");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(f.TxtDesc(i)->text().toStdString(), "") << i;
  f.PonerTexto("Descripcion", "Fideos");
  f.PonerTexto("Precio", "10");
  f.CmdAlta_Click();
  ASSERT_EQ(f.CodArtNuevo, Id("103"));
  // An existing article whose category is empty shows "..." too; saving it registers nothing.
  f.PonerTexto("Codigo", "7790008888888");
  f.CampoValida(f.Campo("Codigo"));
  ASSERT_TRUE(f.Existe);
  // The reloaded article has an empty category description. Saving it creates no "..." row in any
  // of the three tables and leaves the category and type codes empty.
  EXPECT_EQ(f.Descripcion("IdRubro")->Text(), "");
  f.CmdAlta_Click();
  EXPECT_EQ(Uno("SELECT COUNT(*) FROM V_TA_RUBROS WHERE DESCRIPCION = '...'") + "|" +
                Uno("SELECT COUNT(*) FROM V_TA_TIPOARTICULO WHERE DESCRIPCION = '...'") + "|" +
                Uno("SELECT COUNT(*) FROM V_TA_UNIDAD WHERE DESCRIPCION = '...'"),
            "0|0|0");
  EXPECT_EQ(Uno("SELECT IFNULL(TRIM(IDRUBRO), '') || '|' || IFNULL(TRIM(IDTIPO), '') FROM V_MA_ARTICULOS "
                "WHERE IDARTICULO = '" + Id("103") + "'"),
            "|");
}

TEST_F(Guardar, ArticuloExistenteSinFilaEnLaListaLaRecibe) {
  auto& f = Form();
  f.pIdLista = "   1";
  f.PonerTexto("Codigo", "7790001000029");
  f.CampoValida(f.Campo("Codigo"));
  // Article 102 has no row in list 1. ActualizarDatos, called directly here, creates one holding
  // the list name, currency, type, price, cost, description, category and unit.
  f.Grabando = true;
  f.ActualizarDatos();
  EXPECT_FALSE(f.CampoError);
  EXPECT_EQ(Uno("SELECT IDLISTA || '|' || NOMBRE || '|' || IDMONEDA || '|' || TIPOLISTA || '|' || PRECIO1 || '|' || "
                "COSTO || '|' || DESCRIPCIONARTICULO || '|' || RUBRO || '|' || IDUNIDAD FROM V_MA_PRECIOS WHERE "
                "IDARTICULO = '" + Id("102") + "'"),
            "   1|Lista general|   1|V|60|50|Azucar|   5|  UN");
}

TEST_F(Guardar, CodigoDeBarrasAutomatico) {
  formart::Ejecutar(base_, "INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('CodigoBarraAutomatico', 'si')");
  auto& f = Form();
  f.PonerTexto("Codigo", "7790001000012");
  f.CampoValida(f.Campo("Codigo"));
  f.ActualizarDatos();
  const std::string id = Uno("SELECT ID FROM V_MA_ARTICULOS WHERE IDARTICULO = '" + Id("101") + "'");
  // With CodigoBarraAutomatico set to 'si', saving replaces the bar code with the article's ID
  // column, padded to 25.
  EXPECT_EQ(Uno("SELECT codigobarra FROM V_MA_ARTICULOS WHERE IDARTICULO = '" + Id("101") + "'"), Id(id));
}

TEST_F(Guardar, GuionFallidoNoSigue) {
  // The trigger rejects description updates. The bar code keeps its stored value, no thumbnail is
  // requested, CampoError is set and one row is logged in AUX_ERR.
  formart::Ejecutar(base_,
                    "INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('CodigoBarraAutomatico', 'SI');"
                    "CREATE TRIGGER rechazo BEFORE UPDATE OF DESCRIPCION ON V_MA_ARTICULOS BEGIN "
                    "SELECT RAISE(ABORT, 'rechazado'); END;");
  auto& f = ExistenteConImagen();
  f.ActualizarDatos();
  EXPECT_TRUE(f.CampoError);
  ASSERT_FALSE(dialogos_->shown.empty());
  EXPECT_EQ(dialogos_->shown.back().title, "Aviso al Operador!");
  EXPECT_EQ(Uno("SELECT codigobarra FROM V_MA_ARTICULOS WHERE IDARTICULO = '" + Id("101") + "'"),
            "          7790001000012");
  EXPECT_TRUE(miniaturas.empty());
  EXPECT_EQ(Uno("SELECT COUNT(*) FROM AUX_ERR"), "1");
}

TEST_F(Guardar, ImagenSeGuardaConSusMiniaturas) {
  auto& f = ExistenteConImagen();
  f.ActualizarDatos();
  const std::string archivo = carpeta_ + "/imagenes/101.jpg";
  EXPECT_EQ(Uno("SELECT RUTAIMAGEN FROM V_MA_ARTICULOS WHERE IDARTICULO = '" + Id("101") + "'"), archivo);
  EXPECT_FALSE(QImage(QString::fromStdString(archivo)).isNull());
  ASSERT_EQ(miniaturas.size(), 1u);
  // Each save with a picture writes <program folder>/imagenes/<trimmed id>.jpg, stores that path
  // and requests one thumbnail.
  EXPECT_EQ(miniaturas[0], archivo + "|101");
}

TEST_F(Guardar, MiniaturasEnLaMismaCarpetaQueLaImagen) {
  // The fixture's setting is "imagenes", without a separator.
  auto& f = ExistenteConImagen();
  // The real thumbnail generator is used here. The missing "imagenesthumbs0" and "imagenes101.jpg"
  // show that a separator is inserted after the folder setting.
  f.servicios.generarMiniaturas = articles::GenerarMiniaturas;
  f.ActualizarDatos();
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(carpeta_ + "/imagenes/thumbs0/101.bmp")));
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(carpeta_ + "/imagenesthumbs0")));
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(carpeta_ + "/imagenes101.jpg")));
}

TEST_F(Guardar, ArticuloNuevoCopiaLasEquivalenciasParaTodos) {
  // Of the seeded rows, only those with PARATODOS 1 are copied, and the UN to CJ pair held by both
  // 101 and 102 lands once. Article 300 ends with two rows, with the PK row left out.
  formart::Ejecutar(base_,
                    "INSERT INTO S_TA_EQUIV (IDARTICULO, IDUNIDAD, IDUNIDAD_EQUIV, COEFICIENTE, PARATODOS) VALUES "
                    "('" + Id("101") + "', '  UN', '  CJ', 12, 1), ('" + Id("102") + "', '  UN', '  CJ', 12, 1), "
                    "('" + Id("102") + "', '  KG', '  UN', 0.5, 1), ('" + Id("102") + "', '  UN', '  PK', 6, 0)");
  auto& f = Form();
  f.pIdLista = "   1";
  f.PonerTexto("IdArticulo", "300");
  f.PonerTexto("Descripcion", "Nuevo");
  f.PonerTexto("IdUnidad", "UN");
  f.Descripcion("IdUnidad")->setText("Unidad");
  f.PonerTexto("Precio", "10");
  // The flags are forced and IdArticulo is typed directly, without validating a bar code, so the
  // article is saved as "300" padded to 25.
  f.ArticuloNuevo = true;
  f.Existe = false;
  f.ActualizarDatos();
  EXPECT_FALSE(f.CampoError) << (Mensajes().empty() ? "" : Mensajes()[0]);
  EXPECT_EQ(Consultar("SELECT IDUNIDAD || '|' || IDUNIDAD_EQUIV || '|' || COEFICIENTE || '|' || PARATODOS FROM "
                      "S_TA_EQUIV WHERE IDARTICULO = '" + Id("300") + "' ORDER BY IDUNIDAD"),
            (std::vector<std::string>{"  KG|  UN|0.5|1", "  UN|  CJ|12|1"}));
  EXPECT_EQ(Uno("SELECT IDLISTA || '|' || PRECIO1 FROM V_MA_PRECIOS WHERE IDARTICULO = '" + Id("300") + "'"),
            "   1|10");
}

}  // namespace
