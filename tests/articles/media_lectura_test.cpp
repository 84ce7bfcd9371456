// Opening a picture file costs at most a few hundred MB: what the decoder can only read whole
// (16-bit and interlaced PNGs, bitmaps, ...) is refused above a bound, a progressive JPEG whose
// coefficients would pass its bound too, from the header and before anything is decoded; the
// rest is read reduced. The peaks themselves are measured by bench/imagen_memoria.cpp.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include "articles/ImagenArticulo.h"
#include "outside/runtime/VbError.h"
#include "tests/articles/media_comun.h"
#include "tests/support/Semilla.h"

namespace {

bool Guardar(const std::string& ruta, const QByteArray& bytes) {
  QFile f(QString::fromStdString(ruta));
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// An 8-bit RLE bitmap header claiming w by h pixels, with no pixels behind it.
QByteArray CabeceraBmp(uint32_t w, uint32_t h) {
  QByteArray b("BM");
  auto le = [&b](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  le(14 + 40 + 1024, 4);
  le(0, 4);
  le(14 + 40 + 1024, 4);
  for (uint32_t v : {40u, w, h}) le(v, 4);
  le(1, 2);
  le(8, 2);
  for (uint32_t v : {1u, 0u, 2835u, 2835u, 256u, 0u}) le(v, 4);
  b.append(QByteArray(1024, '\0'));
  return b;
}

// A small JPEG, its frame header then made to claim w by h pixels.
QByteArray JpegQueDice(uint32_t w, uint32_t h, bool progresiva) {
  QImage img(16, 16, QImage::Format_RGB888);
  img.fill(Qt::gray);
  QByteArray bytes;
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  QImageWriter escritor(&b, "jpeg");
  escritor.setProgressiveScanWrite(progresiva);
  escritor.write(img);
  const qsizetype sof = bytes.indexOf(QByteArray(progresiva ? "\xFF\xC2" : "\xFF\xC0", 2));
  if (sof < 0) return {};
  bytes[sof + 5] = static_cast<char>(h >> 8);
  bytes[sof + 6] = static_cast<char>(h & 0xFF);
  bytes[sof + 7] = static_cast<char>(w >> 8);
  bytes[sof + 8] = static_cast<char>(w & 0xFF);
  return bytes;
}

std::string Leer(const std::string& ruta, QSize* leida = nullptr) {
  try {
    const QImage img = articles::LeerImagen(ruta);
    if (leida) *leida = img.size();
    return "leida";
  } catch (const vb::VbError& e) {
    EXPECT_EQ(e.number(), 481);
    return e.description();
  }
}

class LecturaImagen : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { media_prueba::AsegurarAplicacion(); }
  std::string Ruta(const char* nombre) const { return dir_.filePath(nombre).toStdString(); }
  QTemporaryDir dir_;
};

TEST_F(LecturaImagen, LoQueSoloSeLeeEnteroSeRechazaPorGrande) {
  const std::string entera =
      "La imagen es demasiado grande: 10000 x 12000 pixeles (en este formato se abre entera; el maximo es 32 "
      "megapixeles)";
  const std::string png16 = Ruta("a.png"), entrelazada = Ruta("b.png"), ambas = Ruta("c.png");
  ASSERT_TRUE(media_prueba::GuardarCabeceraPng(png16, 10000, 12000, 16, false));
  ASSERT_TRUE(media_prueba::GuardarCabeceraPng(entrelazada, 10000, 12000, 8, true));
  ASSERT_TRUE(media_prueba::GuardarCabeceraPng(ambas, 10000, 12000, 16, true));
  ASSERT_TRUE(Guardar(Ruta("d.jpg"), CabeceraBmp(10000, 12000)));  // a bitmap, whatever its name
  ASSERT_TRUE(Guardar(Ruta("e.jpg"), JpegQueDice(10000, 12000, true)));
  EXPECT_EQ(Leer(png16), entera);
  EXPECT_EQ(Leer(entrelazada), entera);
  EXPECT_EQ(Leer(ambas), entera);
  EXPECT_EQ(Leer(Ruta("d.jpg")), entera);
  EXPECT_EQ(Leer(Ruta("e.jpg")),
            "La imagen es demasiado grande: 10000 x 12000 pixeles (un JPEG progresivo de este tamaño necesita 343 MB "
            "para abrirse; el maximo es 256 MB)");
}

TEST_F(LecturaImagen, LoQueCabeSeLeeEntero) {
  QImage profunda(300, 200, QImage::Format_RGBA64);
  profunda.fill(Qt::red);
  ASSERT_TRUE(profunda.save(QString::fromStdString(Ruta("p16.png")), "PNG"));
  QSize leida;
  EXPECT_EQ(Leer(Ruta("p16.png"), &leida), "leida");
  EXPECT_EQ(leida, QSize(300, 200));
  ASSERT_TRUE(Guardar(Ruta("chica.jpg"), JpegQueDice(16, 16, true)));
  EXPECT_EQ(Leer(Ruta("chica.jpg"), &leida), "leida");
  EXPECT_EQ(leida, QSize(16, 16));
}

// Seeded random sizes and kinds of file: above its kind's bound a file is refused as too large
// from its header; below it, it is never refused for its size.
TEST_F(LecturaImagen, PropiedadElLimiteSeDecideAntesDeLeer) {
  const unsigned semilla = soporte::Semilla();
  SCOPED_TRACE(soporte::TextoSemilla(semilla));
  std::mt19937 g(semilla);
  for (int i = 0; i < 60 && !HasFailure(); ++i) {
    const uint32_t w = 1 + g() % 16000, h = 1 + g() % 16000;
    const int clase = static_cast<int>(g() % 5);
    const std::string ruta = Ruta("x");
    QFile::remove(QString::fromStdString(ruta));
    int64_t limite = articles::kMaxPixelesImagen;
    const int64_t pixeles = int64_t{w} * h;
    switch (clase) {
      case 0:
        ASSERT_TRUE(media_prueba::GuardarCabeceraPng(ruta, w, h, 8, false));
        break;
      case 1:
        ASSERT_TRUE(media_prueba::GuardarCabeceraPng(ruta, w, h, 16, g() % 2 == 0));
        limite = articles::kPixelesLecturaEntera;
        break;
      case 2:
        ASSERT_TRUE(media_prueba::GuardarCabeceraPng(ruta, w, h, 8, true));
        limite = articles::kPixelesLecturaEntera;
        break;
      case 3:
        ASSERT_TRUE(Guardar(ruta, CabeceraBmp(w, h)));
        limite = articles::kPixelesLecturaEntera;
        break;
      default: {
        ASSERT_TRUE(Guardar(ruta, JpegQueDice(w, h, true)));
        // 4:2:0 colour: one full and two quarter planes of blocks, two bytes a coefficient.
        const int64_t y = int64_t{(w + 15) / 16 * 2} * ((h + 15) / 16 * 2), c = int64_t{(w + 15) / 16} * ((h + 15) / 16);
        if ((y + 2 * c) * 128 > articles::kBytesCoeficientesJpeg) limite = 0;
      }
    }
    SCOPED_TRACE("clase " + std::to_string(clase) + ", " + std::to_string(w) + " x " + std::to_string(h));
    const std::string r = Leer(ruta);
    const bool grande = r.rfind("La imagen es demasiado grande: ", 0) == 0;
    EXPECT_EQ(grande, pixeles > limite || pixeles > articles::kMaxPixelesImagen) << r;
  }
}

}  // namespace
