#include <filesystem>
#include <memory>
#include <string>

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "articles/ImagenArticulo.h"
#include "articles/Miniaturas.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Paths.h"
#include "tests/articles/media_comun.h"

namespace {

namespace fs = std::filesystem;

// A program folder of its own with an images folder setting "IMAGENES/".
class Miniaturas : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { media_prueba::AsegurarAplicacion(); }
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    programa_ = dir_.path().toStdString();
    sys::SetProgramFolder(programa_);
    dialogos_ = std::make_shared<ui::ScriptedDialogs>();
    override_ = std::make_unique<ui::DialogsOverride>(dialogos_);
  }
  void TearDown() override { sys::SetProgramFolder(""); }

  std::string Foto(const std::string& nombre, int w, int h, const char* formato = "PNG") {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::red);
    const std::string ruta = programa_ + "/" + nombre;
    EXPECT_TRUE(img.save(QString::fromStdString(ruta), formato));
    return ruta;
  }
  QSize Tamano(const std::string& relativa) {
    QImageReader r(QString::fromStdString(programa_ + "/" + relativa));
    r.setDecideFormatFromContent(true);
    EXPECT_EQ(r.format(), "bmp") << relativa;
    return r.size();
  }

  QTemporaryDir dir_;
  std::string programa_;
  std::shared_ptr<ui::ScriptedDialogs> dialogos_;
  std::unique_ptr<ui::DialogsOverride> override_;
};

TEST_F(Miniaturas, FitNeverEnlargesAndKeepsProportion) {
  struct Caso {
    float w, h, mw, mh, nw, nh;
  };
  for (const Caso& c : {Caso{600, 800, 20, 24, 18, 24}, Caso{600, 800, 100, 120, 90, 120},
                        Caso{50, 40, 20, 24, 20, 16}, Caso{50, 40, 300, 360, 50, 40},
                        Caso{6000, 3000, 3000, 2000, 3000, 1500}, Caso{1000, 4000, 3000, 2000, 500, 2000},
                        Caso{5000, 4000, 3000, 1000, 1250, 1000}, Caso{0, 0, 10, 10, 0, 0}}) {
    float nw = -1, nh = -1;
    articles::AjustarMiniatura(c.w, c.h, c.mw, c.mh, nw, nh);
    EXPECT_FLOAT_EQ(nw, c.nw) << c.w << "x" << c.h << " in " << c.mw << "x" << c.mh;
    EXPECT_FLOAT_EQ(nh, c.nh) << c.w << "x" << c.h << " in " << c.mw << "x" << c.mh;
  }
}

TEST_F(Miniaturas, FilesThePictureAndFiveSizes) {
  const std::string origen = Foto("origen.png", 600, 800);
  std::string destino;
  ASSERT_TRUE(articles::GenerarMiniaturas("IMAGENES/", origen, " 779 ", 0, destino));
  EXPECT_EQ(destino, "IMAGENES/779.png");
  EXPECT_TRUE(fs::exists(programa_ + "/IMAGENES/779.png"));
  const QSize esperado[] = {{18, 24}, {60, 80}, {90, 120}, {180, 240}, {270, 360}};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(Tamano("IMAGENES/thumbs" + std::to_string(i) + "/779.bmp"), esperado[i]) << i;
  EXPECT_TRUE(dialogos_->shown.empty());
}

TEST_F(Miniaturas, SmallPictureIsNeverEnlarged) {
  const std::string origen = Foto("chica.jpg", 50, 40, "JPG");
  std::string destino;
  ASSERT_TRUE(articles::GenerarMiniaturas("IMAGENES/", origen, "A1", 0, destino));
  EXPECT_EQ(Tamano("IMAGENES/thumbs0/A1.bmp"), QSize(20, 16));
  for (int i = 1; i < 5; ++i) EXPECT_EQ(Tamano("IMAGENES/thumbs" + std::to_string(i) + "/A1.bmp"), QSize(50, 40));
}

TEST_F(Miniaturas, PictureAlreadyInPlaceIsNotCopiedAgain) {
  fs::create_directories(programa_ + "/IMAGENES");
  const std::string origen = Foto("IMAGENES/B2.png", 120, 120);
  const auto antes = fs::last_write_time(origen);
  std::string destino;
  ASSERT_TRUE(articles::GenerarMiniaturas("IMAGENES/", origen, "B2", 0, destino));
  EXPECT_EQ(fs::last_write_time(origen), antes);
  EXPECT_EQ(Tamano("IMAGENES/thumbs4/B2.bmp"), QSize(120, 120));
}

TEST_F(Miniaturas, NumberedPictureKeepsThePlainThumbnailName) {
  const std::string origen = Foto("x.png", 30, 30);
  std::string destino;
  ASSERT_TRUE(articles::GenerarMiniaturas("IMAGENES/", origen, "C3", 3, destino));
  EXPECT_EQ(destino, "IMAGENES/C3_ 3.png");
  EXPECT_TRUE(fs::exists(programa_ + "/IMAGENES/C3_ 3.png"));
  EXPECT_TRUE(fs::exists(programa_ + "/IMAGENES/thumbs2/C3.bmp"));
  ASSERT_TRUE(articles::GenerarMiniaturas("IMAGENES/", origen, "C3", -2, destino));
  EXPECT_EQ(destino, "IMAGENES/C3_-2.png");
}

TEST_F(Miniaturas, WindowsFolderSettingKeepsItsStoredForm) {
  const std::string origen = Foto("w.png", 30, 30);
  std::string destino;
  ASSERT_TRUE(articles::GenerarMiniaturas("FOTOS\\", origen, "D4", 0, destino));
  EXPECT_EQ(destino, "FOTOS\\D4.png");
  EXPECT_TRUE(fs::exists(programa_ + "/FOTOS/D4.png"));
  EXPECT_TRUE(fs::exists(programa_ + "/FOTOS/thumbs0/D4.bmp"));
}

TEST_F(Miniaturas, FolderSettingWithoutSeparatorIsTheSameFolder) {
  const std::string origen = Foto("s.png", 30, 30);
  const std::string absoluta = programa_ + "/ABS";
  struct Caso {
    std::string carpeta, destino, enDisco;
  };
  for (const Caso& c : std::vector<Caso>{{"IMAGENES", "IMAGENES/G7.png", programa_ + "/IMAGENES"},
                                         {absoluta, absoluta + "/G7.png", absoluta}}) {
    SCOPED_TRACE(c.carpeta);
    std::string destino;
    ASSERT_TRUE(articles::GenerarMiniaturas(c.carpeta, origen, "G7", 0, destino));
    EXPECT_EQ(destino, c.destino);
    EXPECT_TRUE(fs::exists(c.enDisco + "/G7.png"));
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(fs::exists(c.enDisco + "/thumbs" + std::to_string(i) + "/G7.bmp")) << i;
  }
  // Nothing beside the folder, nothing under the program folder for an absolute setting.
  EXPECT_FALSE(fs::exists(programa_ + "/IMAGENESG7.png"));
  EXPECT_FALSE(fs::exists(programa_ + "/IMAGENESthumbs0"));
  EXPECT_FALSE(fs::exists(programa_ + "/ABSthumbs0"));
  EXPECT_FALSE(fs::exists(programa_ + programa_));
  EXPECT_TRUE(dialogos_->shown.empty());
}

TEST_F(Miniaturas, FailedCopyIsReportedAndWritesNothing) {
  std::string destino;
  EXPECT_FALSE(articles::GenerarMiniaturas("IMAGENES/", programa_ + "/falta.jpg", "E5", 0, destino));
  EXPECT_EQ(destino, "IMAGENES/E5.jpg");
  ASSERT_EQ(dialogos_->shown.size(), 1u);
  EXPECT_EQ(dialogos_->shown[0].prompt, "No se pudo cargar la imagen " + programa_ + "/falta.jpg\r\nen IMAGENES/E5.jpg");
  EXPECT_EQ(dialogos_->shown[0].style, ui::vbOKOnly);
  EXPECT_FALSE(fs::exists(programa_ + "/IMAGENES/thumbs0/E5.bmp"));
  EXPECT_TRUE(fs::is_directory(programa_ + "/IMAGENES/thumbs4"));  // folders come first
}

TEST_F(Miniaturas, ArticleIdThatLeavesTheFolderIsRefused) {
  const std::string origen = Foto("y.png", 30, 30);
  for (const char* nombre : {"../../fuera", "a/b", "a\\b", "", "x\ny"}) {
    SCOPED_TRACE(nombre);
    dialogos_->shown.clear();
    std::string destino;
    EXPECT_FALSE(articles::GenerarMiniaturas("IMAGENES/", origen, nombre, 0, destino));
    EXPECT_EQ(dialogos_->shown.size(), 1u);
  }
  EXPECT_FALSE(fs::exists(programa_ + "/fuera.png"));
  EXPECT_FALSE(fs::exists(dir_.path().toStdString() + "/../fuera.png"));
}

TEST_F(Miniaturas, PictureThatCannotBeReadFilesTheCopyAndReportsIt) {
  const std::string roto = programa_ + "/roto.jpg";
  std::FILE* f = std::fopen(roto.c_str(), "wb");
  std::fputs("no soy una imagen", f);
  std::fclose(f);
  const std::string enorme = programa_ + "/enorme.png";
  ASSERT_TRUE(media_prueba::GuardarCabeceraPng(enorme, 20000, 20000));
  struct Caso {
    std::string origen, nombre, texto;
  };
  for (const Caso& c : std::vector<Caso>{{roto, "F6", "Imagen no válida"}, {enorme, "F7", "20000 x 20000"}}) {
    SCOPED_TRACE(c.nombre);
    dialogos_->shown.clear();
    std::string destino;
    EXPECT_FALSE(articles::GenerarMiniaturas("IMAGENES/", c.origen, c.nombre, 0, destino));
    EXPECT_TRUE(fs::exists(programa_ + "/" + destino));
    EXPECT_FALSE(fs::exists(programa_ + "/IMAGENES/thumbs0/" + c.nombre + ".bmp"));
    ASSERT_EQ(dialogos_->shown.size(), 1u);
    EXPECT_NE(dialogos_->shown[0].prompt.find("No se generaron las miniaturas de " + destino), std::string::npos)
        << dialogos_->shown[0].prompt;
    EXPECT_NE(dialogos_->shown[0].prompt.find(c.texto), std::string::npos) << dialogos_->shown[0].prompt;
  }
}

TEST_F(Miniaturas, LargePictureGivesItsFiveThumbnails) {
  // 8000 x 4500 pixels: a phone photo that Qt would not decode whole by default.
  const std::string origen = programa_ + "/grande.png";
  ASSERT_TRUE(media_prueba::GuardarFotoGrande(origen, 8000, 4500));
  std::string destino;
  EXPECT_TRUE(articles::GenerarMiniaturas("IMAGENES/", origen, "H8", 0, destino));
  const QSize esperado[] = {{20, 11}, {60, 34}, {100, 56}, {200, 112}, {300, 169}};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(Tamano("IMAGENES/thumbs" + std::to_string(i) + "/H8.bmp"), esperado[i]) << i;
  EXPECT_TRUE(dialogos_->shown.empty());
}

TEST_F(Miniaturas, FolderHelpers) {
  const std::string c = programa_ + "/NUEVA";
  EXPECT_FALSE(articles::ExisteCarpeta(c));
  articles::CrearCarpeta(c);
  EXPECT_TRUE(articles::ExisteCarpeta(c));
  EXPECT_TRUE(articles::ExisteCarpeta(programa_ + "/nueva"));  // any letter case
  EXPECT_THROW(articles::CrearCarpeta(c), vb::VbError);
  EXPECT_THROW(articles::CrearCarpeta(programa_ + "/NO/HAY"), vb::VbError);
}

TEST_F(Miniaturas, ResolvingPaths) {
  const std::string p = programa_ + "/";
  struct Caso {
    std::string ruta, esperado;
  };
  for (const Caso& c : std::vector<Caso>{{"IMAGENES", p + "IMAGENES/"},
                                         {"C:\\FOTOS", "C:/FOTOS/"},
                                         {"FOTOS\\A.JPG", p + "FOTOS/A.JPG"},
                                         {"\\\\SERVIDOR\\FOTOS", "//SERVIDOR/FOTOS/"},
                                         {"C:", ""},
                                         {".\\FOTOS", p + "./FOTOS/"},
                                         {"/srv/fotos", "/srv/fotos/"},
                                         {"C:\\F\\A.JPG", "C:/F/A.JPG"}}) {
    EXPECT_EQ(articles::ResolverRuta(c.ruta), c.esperado) << c.ruta;
  }
}

}  // namespace
