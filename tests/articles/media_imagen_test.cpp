/*
 * Exercises the article picture pieces: fitting a size into a box, drawing a picture centred into
 * a CajaImagen, pasting from the clipboard, choosing and removing a file, building the web search
 * address, and downloading a picture by bar code from a local test server. Each test gets a fresh
 * temporary program folder with an IMAGENES subfolder, four bound boxes found by field name, two
 * picture boxes, and a label where download results are shown. ImagenArticulo reads and writes
 * only through its vista, so the fixture wires every piece into it before a test runs. Dialogs are
 * answered from a script, and the server address is asked for at each call, so a test can replace
 * the server or its answers at any point.
 */
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "articles/ImagenArticulo.h"
#include "outside/helpers/FuncionesSistema.h"
#include "outside/helpers/ManejoControles.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/VbError.h"
#include "tests/articles/media_comun.h"

namespace {

namespace fs = std::filesystem;
using media_prueba::Respuesta;

// A solid picture of one colour, so a single pixel tells whether a picture was drawn at a point.
QImage Llena(int w, int h, Qt::GlobalColor color) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(color);
  return img;
}

// Encodes a picture as PNG bytes in memory, used as a body for the test server.
std::string Png(const QImage& img) {
  QByteArray bytes;
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "PNG");
  return bytes.toStdString();
}

// The form's picture pieces in a program folder of their own; images folder "IMAGENES".
class ImagenArticulo : public ::testing::Test {
 protected:
  // The clipboard and the widgets need the application, which stays up for the whole process.
  static void SetUpTestSuite() { media_prueba::AsegurarAplicacion(); }
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    programa_ = dir_.path().toStdString();
    // Temporary picture paths are built under this folder: TMP_<id>.jpg inside IMAGENES.
    sys::SetProgramFolder(programa_);
    fs::create_directories(programa_ + "/IMAGENES");
    // While override_ lives, every dialog goes to the script: it takes its answers from texts and
    // answers and records what was shown.
    dialogos_ = std::make_shared<ui::ScriptedDialogs>();
    override_ = std::make_unique<ui::DialogsOverride>(dialogos_);
    // (0) IdArticulo, (1) Descripcion, then the others by name.
    for (const char* campo : {"IdArticulo", "Descripcion", "Codigo", "RutaImagen"}) {
      cajas_.push_back(std::make_unique<helpers::BoundLineEdit>(campo));
      campos_.add(cajas_.back().get());
    }
    picLogo_ = std::make_unique<articles::CajaImagen>();
    // 200 by 100 is the box size the drawing test computes its expected pixels from.
    picLogo_->resize(200, 100);
    imgLogo_ = std::make_unique<articles::CajaImagen>();
    mensaje_ = std::make_unique<QLabel>();
    img_.vista.picLogo = picLogo_.get();
    img_.vista.imgLogo = imgLogo_.get();
    img_.vista.lblMensaje = mensaje_.get();
    img_.vista.txtFields = &campos_;
    img_.vista.carpetaImagenes = "IMAGENES";
    // The address is asked for at each download, so a test may swap in another server function.
    img_.servidorImagenes = [this] { return servidor_.Base(); };
    // Two seconds lets a normal answer arrive; the silent-server test lowers this.
    img_.tiempoMs = 2000;
  }
  void TearDown() override {
    // Resets the program folder and the URL opener so no later test writes or opens through this
    // fixture's settings.
    sys::SetProgramFolder("");
    helpers::FuncionesSistema::SetAbridor({});
  }
  helpers::BoundLineEdit* Caja(const char* campo) {
    return campos_(helpers::ManejoControles().IndiceDeCampo(campo, campos_));
  }
  std::string Mensaje() const { return mensaje_->text().toStdString(); }

  QTemporaryDir dir_;
  std::string programa_;
  std::shared_ptr<ui::ScriptedDialogs> dialogos_;
  std::unique_ptr<ui::DialogsOverride> override_;
  std::vector<std::unique_ptr<helpers::BoundLineEdit>> cajas_;
  helpers::ControlArray<helpers::BoundLineEdit> campos_;
  std::unique_ptr<articles::CajaImagen> picLogo_, imgLogo_;
  std::unique_ptr<QLabel> mensaje_;
  media_prueba::ServidorPrueba servidor_;
  articles::ImagenArticulo img_;
};

TEST_F(ImagenArticulo, FitIntoTheBox) {
  struct Caso {
    float w, h, mw, mh, nw, nh;
  };
  // Each case fits w by h into mw by mh keeping the ratio: 6000x3000 into 3000x2000 is bound by
  // the width and gives 3000x1500; 1000x4000 is bound by the height and gives 500x2000; 900x600
  // already fits and keeps its size.
  for (const Caso& c : {Caso{6000, 3000, 3000, 2000, 3000, 1500}, Caso{1000, 4000, 3000, 2000, 500, 2000},
                        Caso{5000, 4000, 3000, 1000, 1250, 1000}, Caso{900, 600, 3000, 2000, 900, 600}}) {
    float nw = 0, nh = 0;
    articles::AjustarProporcion(c.w, c.h, c.mw, c.mh, nw, nh);
    EXPECT_FLOAT_EQ(nw, c.nw);
    EXPECT_FLOAT_EQ(nh, c.nh);
  }
  float a = 0, b = 50;
  articles::ReducirProporcion(a, b, 10);
  EXPECT_FLOAT_EQ(a, -10);
  EXPECT_FLOAT_EQ(b, 0);
}

TEST_F(ImagenArticulo, DrawsFittedAndCentredWithoutChangingThePicture) {
  // 400x100 px into a 200x100 px box: 200x50 at top 25.
  articles::Escalar_Imagen(Llena(400, 100, Qt::blue), *picLogo_);
  const QImage& d = picLogo_->Dibujo();
  ASSERT_FALSE(d.isNull());
  EXPECT_EQ(QColor(d.pixel(100, 50)), QColor(Qt::blue));
  EXPECT_EQ(qAlpha(d.pixel(100, 10)), 0);
  EXPECT_EQ(qAlpha(d.pixel(100, 90)), 0);
  // Drawing only sets the drawn image; the box's stored Picture stays empty.
  EXPECT_FALSE(picLogo_->TienePicture());
  // A small picture is drawn at its own size, centred.
  articles::Escalar_Imagen(Llena(20, 10, Qt::green), *picLogo_);
  EXPECT_EQ(QColor(picLogo_->Dibujo().pixel(100, 50)), QColor(Qt::green));
  EXPECT_EQ(qAlpha(picLogo_->Dibujo().pixel(85, 50)), 0);
  // Nothing to draw: nothing happens.
  articles::Escalar_Imagen(QImage(), *picLogo_);
  EXPECT_FALSE(picLogo_->Dibujo().isNull());
}

TEST_F(ImagenArticulo, PasteFromTheClipboard) {
  // The spaces around the id are trimmed before it names the file.
  Caja("IdArticulo")->SetText(" 55 ");
  QGuiApplication::clipboard()->setImage(Llena(400, 100, Qt::blue));
  img_.CmdPegarClick();
  const std::string tmp = programa_ + "/IMAGENES/TMP_55.jpg";
  EXPECT_TRUE(dialogos_->shown.empty()) << (dialogos_->shown.empty() ? "" : dialogos_->shown[0].prompt);
  EXPECT_EQ(Caja("RutaImagen")->Text(), tmp);
  QImageReader r(QString::fromStdString(tmp));
  r.setDecideFormatFromContent(true);
  EXPECT_EQ(r.format(), "bmp");  // a bitmap under the .jpg name, as the form always wrote it
  // The full-size picture is kept in imgLogo, while picLogo only shows the scaled drawing.
  EXPECT_EQ(imgLogo_->Picture().size(), QSize(400, 100));
  EXPECT_FALSE(picLogo_->TienePicture());
  EXPECT_EQ(QColor(picLogo_->Dibujo().pixel(100, 50)), QColor(Qt::blue));
}

TEST_F(ImagenArticulo, PasteWithoutPictureGoesToTheErrorDialog) {
  QGuiApplication::clipboard()->setText("solo texto");
  img_.CmdPegarClick();
  ASSERT_EQ(dialogos_->shown.size(), 1u);
  EXPECT_NE(dialogos_->shown[0].prompt.find("El portapapeles no contiene una imagen"), std::string::npos);
  EXPECT_EQ(Caja("RutaImagen")->Text(), "");
}

TEST_F(ImagenArticulo, PictureFromAFileAndRemoval) {
  const std::string ruta = programa_ + "/foto.png";
  ASSERT_TRUE(Llena(30, 20, Qt::red).save(QString::fromStdString(ruta)));
  // The scripted open-file dialog answers with this path.
  dialogos_->texts = {ruta};
  img_.CmdBuscar1Click();
  ASSERT_EQ(dialogos_->shown.size(), 1u);
  EXPECT_EQ(dialogos_->shown[0].kind, "OpenFile");
  EXPECT_EQ(Caja("RutaImagen")->Text(), ruta);
  EXPECT_EQ(picLogo_->Picture().size(), QSize(30, 20));

  img_.CmdQuitar1Click();
  EXPECT_FALSE(picLogo_->TienePicture());
  EXPECT_EQ(Caja("RutaImagen")->Text(), "");
  // Removing a picture clears the box and the path but leaves the file on disk.
  EXPECT_TRUE(fs::exists(ruta));

  // Cancelled dialog: nothing changes.
  Caja("RutaImagen")->SetText("queda");
  // With the scripted answer used up, the dialog ends cancelled and the path box keeps its text.
  img_.CmdBuscar1Click();
  EXPECT_EQ(Caja("RutaImagen")->Text(), "queda");
}

TEST_F(ImagenArticulo, ButtonsRunTheirHandlers) {
  QPushButton buscar, pegar, quitar, google;
  // The buttons read the vista through this function at each click, so the later change to
  // txtFields reaches them.
  articles::ConectarBotonesImagen(&buscar, &pegar, &quitar, &google, [this] { return img_.vista; });
  std::string abierta;
  // The opener records the address instead of opening a browser.
  helpers::FuncionesSistema::SetAbridor([&](const std::string& url) {
    abierta = url;
    return true;
  });
  Caja("Descripcion")->SetText("PAN");
  google.click();
  EXPECT_EQ(abierta, "https://www.google.com/search?q=PAN");
  QGuiApplication::clipboard()->setImage(Llena(10, 10, Qt::blue));
  pegar.click();
  // No article id is set, so the paste is saved as TMP_.jpg.
  EXPECT_EQ(Caja("RutaImagen")->Text(), programa_ + "/IMAGENES/TMP_.jpg");
  quitar.click();
  EXPECT_EQ(Caja("RutaImagen")->Text(), "");
  // An empty answer counts as a cancelled file dialog.
  dialogos_->texts = {""};
  buscar.click();
  EXPECT_EQ(dialogos_->shown.back().kind, "OpenFile");
  // A form without the boxes: the error is shown, never thrown out of the click.
  img_.vista.txtFields = nullptr;
  google.click();
  // The error dialog's prompt carries the error number in parentheses.
  EXPECT_NE(dialogos_->shown.back().prompt.find("(91)"), std::string::npos);
}

TEST_F(ImagenArticulo, WebSearchForTheDescription) {
  // Outer spaces are trimmed and inner spaces become '+'.
  EXPECT_EQ(img_.DireccionBusqueda(" LECHE ENTERA 1 L "), "https://www.google.com/search?q=LECHE+ENTERA+1+L");
  // Characters that would end or change the query are encoded.
  EXPECT_EQ(img_.DireccionBusqueda("A&B #1+ñ"), "https://www.google.com/search?q=A%26B+%231%2B%C3%B1");
  std::string abierta;
  helpers::FuncionesSistema::SetAbridor([&](const std::string& url) {
    abierta = url;
    return true;
  });
  Caja("Descripcion")->SetText("YERBA MATE");
  img_.CmdGoogleClick();
  EXPECT_EQ(abierta, "https://www.google.com/search?q=YERBA+MATE");
}

TEST_F(ImagenArticulo, DownloadByBarCode) {
  // Only the image path for 779 exists; every other path gets a 404 page.
  servidor_.responder = [](const std::string& ruta) {
    if (ruta == "/UPC/779.png") return Respuesta{200, "image/png", Png(Llena(40, 30, Qt::red)), false};
    return Respuesta{404, "text/html", "<html>no</html>", false};
  };
  // The code is trimmed and written back to its box, then used as the file name in the request
  // path.
  Caja("Codigo")->SetText("  779 ");
  img_.DescargarImagen();
  EXPECT_EQ(Caja("Codigo")->Text(), "779");
  EXPECT_EQ(servidor_.rutas, std::vector<std::string>{"/UPC/779.png"});
  EXPECT_EQ(Mensaje(), "Imagen descargada con exito...");
  EXPECT_EQ(picLogo_->Picture().size(), QSize(40, 30));
  // After a good download the temporary file is removed, once its picture has been loaded.
  EXPECT_FALSE(fs::exists(programa_ + "/IMAGENES/TMP_.jpg"));

  // Not on the server: the message names the code, the picture stays.
  Caja("Codigo")->SetText("111");
  img_.DescargarImagen();
  EXPECT_EQ(Mensaje(), "No se encontro la imagen para el Codigo 111");
  EXPECT_EQ(picLogo_->Picture().size(), QSize(40, 30));
  EXPECT_FALSE(fs::exists(programa_ + "/IMAGENES/TMP_.jpg"));
}

TEST_F(ImagenArticulo, DownloadAsksForAMissingBarCode) {
  // No scripted text is queued, so the input box for the code ends cancelled and no request is
  // made.
  img_.DescargarImagen();  // the input box is cancelled
  ASSERT_EQ(dialogos_->shown.size(), 1u);
  EXPECT_EQ(dialogos_->shown[0].prompt, "Ingrese el codigo de barras");
  EXPECT_EQ(dialogos_->shown[0].title, "Codigo de Barra");
  EXPECT_EQ(Mensaje(), "para descargar la imagen debe informar el codigo de barras...");
  EXPECT_TRUE(servidor_.rutas.empty());

  servidor_.responder = [](const std::string&) { return Respuesta{404, "text/plain", "", false}; };
  // The typed code is trimmed, put in the code box and requested.
  dialogos_->texts = {" 42 "};
  img_.DescargarImagen();
  EXPECT_EQ(Caja("Codigo")->Text(), "42");
  EXPECT_EQ(servidor_.rutas, std::vector<std::string>{"/UPC/42.png"});
}

TEST_F(ImagenArticulo, DownloadedContentThatIsNoPictureIsRefused) {
  // A body that is not a picture, sent with an image content type, must not be taken for one.
  servidor_.responder = [](const std::string&) { return Respuesta{200, "image/png", "#!/bin/sh\nrm -rf /\n", false}; };
  Caja("Codigo")->SetText("9");
  Caja("IdArticulo")->SetText("A9");
  EXPECT_THROW(img_.DescargarImagen(), vb::VbError);
  EXPECT_FALSE(picLogo_->TienePicture());
  const fs::path tmp = programa_ + "/IMAGENES/TMP_A9.jpg";
  // The downloaded file stays on disk, with no execute permission for anyone.
  ASSERT_TRUE(fs::exists(tmp));  // kept, as the form always left it
  EXPECT_EQ(fs::status(tmp).permissions() & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec),
            fs::perms::none);
}

TEST_F(ImagenArticulo, SilentOrOversizedImageServerLeavesNoFile) {
  // The server accepts and never answers, and the 300 ms limit ends the wait with the reason added
  // to the message.
  servidor_.responder = [](const std::string&) { return Respuesta{200, "", "", true}; };
  img_.tiempoMs = 300;
  Caja("Codigo")->SetText("5");
  img_.DescargarImagen();
  EXPECT_EQ(Mensaje(), "No se encontro la imagen para el Codigo 5 (el servidor de imagenes no respondio a tiempo)");

  servidor_.responder = [](const std::string&) { return Respuesta{200, "image/png", Png(Llena(400, 400, Qt::red)), false}; };
  // A limit far below the PNG's size makes the download refused with the plain not-found message
  // and no file left.
  img_.maxBytes = 64;
  img_.DescargarImagen();
  EXPECT_EQ(Mensaje(), "No se encontro la imagen para el Codigo 5");
  EXPECT_FALSE(fs::exists(programa_ + "/IMAGENES/TMP_.jpg"));
}

TEST_F(ImagenArticulo, EarlierTemporaryFileIsNotTakenForADownload) {
  // A pasted picture left TMP_.jpg; a later failed download must not show it as downloaded.
  ASSERT_TRUE(Llena(10, 10, Qt::red).save(QString::fromStdString(programa_ + "/IMAGENES/TMP_.jpg"), "BMP"));
  servidor_.responder = [](const std::string&) { return Respuesta{404, "text/plain", "", false}; };
  Caja("Codigo")->SetText("8");
  img_.DescargarImagen();
  EXPECT_EQ(Mensaje(), "No se encontro la imagen para el Codigo 8");
  EXPECT_FALSE(picLogo_->TienePicture());
  EXPECT_TRUE(fs::exists(programa_ + "/IMAGENES/TMP_.jpg"));
}

TEST_F(ImagenArticulo, BarCodeAndArticleIdCannotLeaveTheirPlaces) {
  // Every character that could change the path or the query is percent-encoded, so the code stays
  // one file name under /UPC.
  EXPECT_EQ(img_.DireccionImagen("../../x?y#z"), servidor_.Base() + "/UPC/%2E%2E%2F%2E%2E%2Fx%3Fy%23z.png");
  img_.servidorImagenes = [] { return std::string(" "); };
  // A blank server address gives no download address at all.
  EXPECT_EQ(img_.DireccionImagen("1"), "");

  // Path separators of either kind, "..", and control characters such as a tab are refused as file
  // names.
  for (const char* id : {"../x", "a/b", "a\\b", "..", "a\tb"}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(articles::NombreArchivoSeguro(id));
    EXPECT_THROW(articles::ArchivoTemporalImagen("IMAGENES", id), vb::VbError);
  }
  // Letters, non-ASCII letters included, digits, '-', '_' and spaces are accepted.
  for (const char* id : {"779", "A-1_B", "Ñandú 2"}) EXPECT_TRUE(articles::NombreArchivoSeguro(id)) << id;
  EXPECT_EQ(articles::ArchivoTemporalImagen("IMAGENES", ""), programa_ + "/IMAGENES/TMP_.jpg");
  // A trailing backslash on the folder and the spaces around the id are dropped.
  EXPECT_EQ(articles::ArchivoTemporalImagen("IMAGENES\\", " 7 "), programa_ + "/IMAGENES/TMP_7.jpg");

  // An unsafe id ends the paste in the error dialog; nothing is written outside.
  Caja("IdArticulo")->SetText("../../fuera");
  QGuiApplication::clipboard()->setImage(Llena(10, 10, Qt::blue));
  img_.CmdPegarClick();
  ASSERT_FALSE(dialogos_->shown.empty());
  // The error dialog's prompt carries its error number in parentheses, and no file is created
  // outside the images folder.
  EXPECT_NE(dialogos_->shown[0].prompt.find("(52)"), std::string::npos) << dialogos_->shown[0].prompt;
  EXPECT_FALSE(fs::exists(programa_ + "/../TMP_fuera.jpg"));
}

}  // namespace
