// The article picture and its thumbnails at the save: each written under a new name in its
// folder, flushed and renamed into place, so the earlier picture survives any failure and a
// link found under the name is replaced, never written through; a failure is said once, naming
// the folder and the cause, and thumbnails are made only from a picture written whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <random>

#include <QImage>
#include <QTest>

#include "articles/ImagenArticulo.h"
#include "articles/Miniaturas.h"
#include "tests/articles/form_base.h"
#include "tests/support/Semilla.h"

namespace {

namespace fs = std::filesystem;
using formart::BaseArticulos;

// A file-size limit stands in for a full disk: writes past `bytes` fail (EFBIG).
class LimiteDeTamano {
 public:
  explicit LimiteDeTamano(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &antes_);
    senal_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit r = antes_;
    r.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &r);
  }
  ~LimiteDeTamano() {
    ::setrlimit(RLIMIT_FSIZE, &antes_);
    ::signal(SIGXFSZ, senal_);
  }
  LimiteDeTamano(const LimiteDeTamano&) = delete;
  LimiteDeTamano& operator=(const LimiteDeTamano&) = delete;

 private:
  rlimit antes_{};
  sighandler_t senal_{};
};

std::string Bytes(const std::string& ruta) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(ruta, ec))) return "<no existe>";
  return formart::LeerArchivo(ruta);
}

// A picture whose JPEG is some kilobytes: noise does not compress.
QImage Ruido(int w, int h, unsigned semilla) {
  std::mt19937 g(semilla);
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, static_cast<QRgb>(g()) | 0xFF000000u);
  return img;
}

class ImagenGuardada : public BaseArticulos {
 protected:
  std::string Carpeta() const { return carpeta_ + "/imagenes"; }
  std::string Imagen() const { return Carpeta() + "/101.jpg"; }
  // Article 101 shown with `img` in its picture box; thumbnails made for real.
  articles::FrmArtAlta& Mostrar(const QImage& img) {
    auto& f = Form();
    f.servicios.generarMiniaturas = [this](const std::string& carpeta, const std::string& origen,
                                           const std::string& nombre, int16_t numero, std::string& destino) {
      miniaturas.push_back(origen + "|" + nombre);
      return articles::GenerarMiniaturas(carpeta, origen, nombre, numero, destino);
    };
    f.PonerTexto("Codigo", "7790001000012");
    f.CampoValida(f.Campo("Codigo"));
    f.PicLogo->SetPicture(img);
    dialogos_->shown.clear();
    miniaturas.clear();
    return f;
  }
  // Nothing of the program's own is left beside the pictures.
  void SinRestos() {
    for (const auto& e : fs::recursive_directory_iterator(Carpeta())) {
      const std::string n = e.path().filename().string();
      EXPECT_FALSE(n.rfind(".~", 0) == 0 || n.find(".tmp") != std::string::npos) << e.path();
    }
  }
};

TEST_F(ImagenGuardada, UnEnlaceSeReemplazaSinEscribirAtravesDeEl) {
  fs::create_directories(Carpeta() + "/thumbs2");
  const std::string ajeno = carpeta_ + "/del_operador.jpg", ajenoMiniatura = carpeta_ + "/otra.bmp";
  std::ofstream(ajeno) << "foto del operador";
  std::ofstream(ajenoMiniatura) << "miniatura del operador";
  fs::create_symlink(ajeno, Imagen());
  fs::create_symlink(ajenoMiniatura, Carpeta() + "/thumbs2/101.bmp");
  auto& f = Mostrar(Ruido(64, 48, 1));
  f.ActualizarDatos();
  EXPECT_TRUE(dialogos_->shown.empty()) << Mensajes()[0];
  EXPECT_TRUE(Bytes(ajeno) == "foto del operador") << "se escribio a traves del enlace";
  EXPECT_TRUE(Bytes(ajenoMiniatura) == "miniatura del operador") << "se escribio a traves del enlace";
  EXPECT_FALSE(fs::is_symlink(Imagen()));
  EXPECT_EQ(QImage(QString::fromStdString(Imagen())).size(), QSize(64, 48));
  EXPECT_FALSE(fs::is_symlink(Carpeta() + "/thumbs2/101.bmp"));
  EXPECT_EQ(QImage(QString::fromStdString(Carpeta() + "/thumbs2/101.bmp")).size(), QSize(64, 48));  // never enlarged
  SinRestos();
}

// A full disk (a file-size limit) or a folder that cannot be made: one message with the folder
// and the cause, the earlier picture as it was, no thumbnails.
TEST_F(ImagenGuardada, UnaImagenQueNoSeEscribeSeDiceYLaAnteriorQueda) {
  struct Caso {
    const char* nombre;
    bool discoLleno;
    const char* causa;
  } casos[] = {{"disco lleno", true, "el archivo supera el tamaño permitido"},
               {"carpeta que no se puede crear", false, "no es una carpeta"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    fs::remove_all(Carpeta());
    std::string anterior = "<no existe>";
    if (c.discoLleno) {
      fs::create_directories(Carpeta());
      Ruido(30, 20, 7).save(QString::fromStdString(Imagen()), "JPG");
      anterior = Bytes(Imagen());
    } else {
      std::ofstream(Carpeta()) << "un archivo donde iria la carpeta";
    }
    auto& f = Mostrar(Ruido(300, 200, 2));
    if (c.discoLleno) {
      auto guardar = f.servicios.guardarImagen;
      f.servicios.guardarImagen = [guardar](const QImage& img, const std::string& ruta) {
        LimiteDeTamano limite(512);
        return guardar(img, ruta);
      };
    }
    f.ActualizarDatos();
    ASSERT_EQ(dialogos_->shown.size(), 1u) << ::testing::PrintToString(Mensajes());
    const std::string& m = dialogos_->shown[0].prompt;
    EXPECT_NE(m.find("No se pudo guardar la imagen en la carpeta " + Carpeta() + ": " + c.causa), std::string::npos)
        << m;
    EXPECT_EQ(m.find("Imagen no v"), std::string::npos) << m;
    EXPECT_TRUE(miniaturas.empty());
    if (c.discoLleno) {
      EXPECT_TRUE(Bytes(Imagen()) == anterior) << "la imagen anterior cambio";
      EXPECT_FALSE(fs::exists(Carpeta() + "/thumbs0/101.bmp"));
      SinRestos();
    }
  }
}

// The same for a new article: the message once, through the registration's error dialog.
TEST_F(ImagenGuardada, AltaConImagenQueNoSeEscribe) {
  std::ofstream(Carpeta()) << "un archivo donde iria la carpeta";
  auto& f = Form();
  f.pIdLista = "   1";
  f.PonerTexto("Codigo", "7790009999999");
  f.CampoValida(f.Campo("Codigo"));
  f.PonerTexto("Descripcion", "Galletitas");
  f.PonerTexto("Precio", "121");
  f.PicLogo->SetPicture(Ruido(20, 20, 3));
  dialogos_->shown.clear();
  miniaturas.clear();
  f.CmdAlta_Click();
  ASSERT_EQ(dialogos_->shown.size(), 1u) << ::testing::PrintToString(Mensajes());
  EXPECT_NE(dialogos_->shown[0].prompt.find("No se pudo guardar la imagen en la carpeta " + Carpeta() + ": "),
            std::string::npos)
      << dialogos_->shown[0].prompt;
  EXPECT_TRUE(miniaturas.empty());
}

// A new article whose row is stored but whose picture is not: the failure is said, and the
// form does not stay as before the save, where F2 again would register the same article twice.
TEST_F(ImagenGuardada, AltaCuyaImagenFallaNoSeRegistraDosVeces) {
  for (const char* barra : {"", "7790009999999"}) {
    SCOPED_TRACE(std::string("codigo de barras \"") + barra + "\"");
    fs::remove_all(Carpeta());
    std::ofstream(Carpeta()) << "un archivo donde iria la carpeta";
    const std::string antes = Consultar("SELECT COUNT(*) FROM V_MA_ARTICULOS")[0];
    auto& f = Form();
    f.pIdLista = "   1";
    f.show();
    f.PonerTexto("Codigo", barra);
    f.CampoValida(f.Campo("Codigo"));
    f.PonerTexto("Descripcion", "Galletitas");
    f.PonerTexto("Precio", "121");
    f.PicLogo->SetPicture(Ruido(20, 20, 3));
    dialogos_->shown.clear();
    QTest::keyClick(f.Campo("Precio"), Qt::Key_F2);
    ASSERT_EQ(dialogos_->shown.size(), 1u) << ::testing::PrintToString(Mensajes());
    EXPECT_NE(Mensajes()[0].find("No se pudo guardar la imagen en la carpeta " + Carpeta() + ": "), std::string::npos)
        << Mensajes()[0];
    EXPECT_EQ(Consultar("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE DESCRIPCION = 'Galletitas'")[0], "1");
    f.show();
    QTest::keyClick(f.Campo("Precio"), Qt::Key_F2);
    EXPECT_EQ(Consultar("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE DESCRIPCION = 'Galletitas'")[0], "1");
    Sql("DELETE FROM V_MA_ARTICULOS WHERE DESCRIPCION = 'Galletitas'");
    Sql("DELETE FROM V_MA_PRECIOS WHERE IDARTICULO NOT IN (SELECT IDARTICULO FROM V_MA_ARTICULOS)");
    EXPECT_EQ(Consultar("SELECT COUNT(*) FROM V_MA_ARTICULOS")[0], antes);
  }
}

// Seeded random saves: pictures of random sizes, links under the picture's and thumbnails'
// names, an earlier picture or none, and a disk that fills at a random byte while the picture
// or the thumbnails are written. After each save: the new picture whole with its thumbnails made
// from it, or one message naming the folder with the earlier picture untouched and no thumbnail
// made; the linked files never change; nothing of the program's is left in the folder.
TEST_F(ImagenGuardada, PropiedadLaImagenAnteriorSobreviveYLosEnlacesNoSeSiguen) {
  const unsigned semilla = soporte::Semilla();
  SCOPED_TRACE(soporte::TextoSemilla(semilla));
  std::mt19937 g(semilla);
  const std::string ajeno = carpeta_ + "/ajeno.dat";
  for (int i = 0; i < 25 && !HasFailure(); ++i) {
    SCOPED_TRACE("guardado " + std::to_string(i));
    fs::remove_all(Carpeta());
    fs::create_directories(Carpeta() + "/thumbs1");
    std::ofstream(ajeno, std::ios::trunc) << "del operador " << i;
    if (g() % 3 == 0) fs::create_symlink(ajeno, Imagen());
    else if (g() % 2) Ruido(16, 16, g()).save(QString::fromStdString(Imagen()), "JPG");
    if (g() % 2) fs::create_symlink(ajeno, Carpeta() + "/thumbs1/101.bmp");
    const std::string anterior = fs::is_symlink(Imagen()) ? "<enlace>" : Bytes(Imagen());
    const std::string miniaturaAnterior =
        fs::is_symlink(Carpeta() + "/thumbs1/101.bmp") ? "<enlace>" : Bytes(Carpeta() + "/thumbs1/101.bmp");
    const QSize tam(1 + static_cast<int>(g() % 200), 1 + static_cast<int>(g() % 200));
    auto& f = Mostrar(Ruido(tam.width(), tam.height(), g()));
    const int falla = static_cast<int>(g() % 3);  // 0 none, 1 the picture, 2 the thumbnails
    const rlim_t limite = 64 + g() % 4096;
    auto guardar = f.servicios.guardarImagen;
    auto miniaturasReales = f.servicios.generarMiniaturas;
    f.servicios.guardarImagen = [&, guardar](const QImage& img, const std::string& ruta) {
      if (falla != 1) return guardar(img, ruta);
      LimiteDeTamano l(limite);
      return guardar(img, ruta);
    };
    f.servicios.generarMiniaturas = [&, miniaturasReales](const std::string& a, const std::string& b,
                                                          const std::string& c, int16_t n, std::string& d) {
      if (falla != 2) return miniaturasReales(a, b, c, n, d);
      LimiteDeTamano l(limite);
      return miniaturasReales(a, b, c, n, d);
    };
    f.ActualizarDatos();
    EXPECT_TRUE(Bytes(ajeno) == "del operador " + std::to_string(i)) << "se escribio a traves del enlace";
    EXPECT_FALSE(fs::is_symlink(Imagen()) && anterior != "<enlace>");
    const QImage nueva(QString::fromStdString(Imagen()));
    if (!nueva.isNull() && nueva.size() == tam && Bytes(Imagen()) != anterior) {
      // Written whole: its thumbnails come from it (or stay as they were where one failed).
      EXPECT_FALSE(fs::is_symlink(Imagen()));
      EXPECT_EQ(miniaturas.size(), 1u);
      const std::string m = Carpeta() + "/thumbs1/101.bmp";
      if (!fs::is_symlink(m)) {
        const QImage chica(QString::fromStdString(m));
        const std::string ahora = Bytes(m);
        EXPECT_TRUE(ahora == miniaturaAnterior || (!chica.isNull() && chica.width() <= 60 && chica.height() <= 80));
      }
    } else {
      // Not written: said once, naming the folder; the earlier picture as it was.
      ASSERT_EQ(dialogos_->shown.size(), 1u) << ::testing::PrintToString(Mensajes());
      EXPECT_NE(dialogos_->shown[0].prompt.find("No se pudo guardar la imagen en la carpeta " + Carpeta() + ": "),
                std::string::npos)
          << dialogos_->shown[0].prompt;
      EXPECT_TRUE((fs::is_symlink(Imagen()) ? "<enlace>" : Bytes(Imagen())) == anterior) << "la imagen anterior cambio";
      EXPECT_TRUE(miniaturas.empty());
    }
    SinRestos();
  }
}

}  // namespace

namespace {

// A saved picture is shown again when the article is reopened by its bar code, and the next
// save keeps it; the bar code's own files stay first; a RutaImagen that names a file outside
// the images folder shows nothing.
TEST_F(ImagenGuardada, LaImagenGuardadaSeMuestraYSeConserva) {
  const std::string barra = "7790001000012";
  auto abrir = [&]() -> articles::FrmArtAlta& {
    form_.reset();
    auto& f = Form();
    f.pIdLista = "   1";
    f.show();
    f.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
    QTest::mouseClick(f.Campo("Codigo"), Qt::LeftButton);
    QTest::keyClicks(f.Campo("Codigo"), QString::fromStdString(barra));
    QTest::keyClick(f.Campo("Codigo"), Qt::Key_Return);
    return f;
  };
  auto ruta = [&] { return Uno("SELECT IFNULL(RUTAIMAGEN, '') FROM V_MA_ARTICULOS WHERE IDARTICULO = '" +
                               std::string(22, ' ') + "101'"); };
  auto& f = abrir();
  f.PicLogo->SetPicture(Ruido(30, 20, 7));
  QTest::keyClick(f.Campo("Descripcion"), Qt::Key_F2);
  ASSERT_EQ(ruta(), Imagen());

  for (int vez = 0; vez < 2; ++vez) {
    SCOPED_TRACE(vez);
    auto& g = abrir();
    ASSERT_TRUE(g.TieneImagen());
    EXPECT_EQ(g.PicLogo->Picture().size(), QSize(30, 20));
    EXPECT_EQ(g.TextoCampo("RutaImagen"), Imagen());
    dialogos_->shown.clear();
    QTest::keyClick(g.Campo("Descripcion"), Qt::Key_F2);
    EXPECT_TRUE(dialogos_->shown.empty()) << Mensajes()[0];
    EXPECT_EQ(ruta(), Imagen());
    EXPECT_EQ(QImage(QString::fromStdString(Imagen())).size(), QSize(30, 20));
  }

  // The bar code's own picture first.
  Ruido(12, 10, 8).save(QString::fromStdString(Carpeta() + "/" + barra + ".jpg"), "JPG");
  EXPECT_EQ(abrir().PicLogo->Picture().size(), QSize(12, 10));
  fs::remove(Carpeta() + "/" + barra + ".jpg");

  // Outside the images folder: nothing is read.
  const std::string ajeno = carpeta_ + "/ajeno.jpg";
  Ruido(9, 9, 9).save(QString::fromStdString(ajeno), "JPG");
  for (const std::string& otra : {ajeno, Carpeta() + "/../ajeno.jpg", std::string("../ajeno.jpg")}) {
    SCOPED_TRACE(otra);
    Sql("UPDATE V_MA_ARTICULOS SET RUTAIMAGEN = '" + otra + "' WHERE CODIGOBARRA = '" + std::string(12, ' ') + barra + "'");
    EXPECT_FALSE(abrir().TieneImagen());
  }
}

}  // namespace
