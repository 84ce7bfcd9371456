// Steps of the article form that go on after a failure still leave the failure in the log.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <functional>

#include "articles/Miniaturas.h"
#include "outside/data/Ado.h"
#include "tests/articles/form_base.h"

namespace {

// Triggers three failing steps of the article code and then checks that each one wrote a line to
// KZERR.LOG in the test folder. The steps are a price whose cost overflows, the form given a
// recordset with no row, and thumbnails whose folder name is already taken by a plain file. All
// cases share one fixture and one log, which Registro reads again in full after each case. A match
// needs " - " followed by the routine's name, with the error code somewhere after it.
class FallosRegistrados : public formart::BaseArticulos {
 protected:
  std::string Registro() const { return formart::LeerArchivo(carpeta_ + "/KZERR.LOG"); }
};

TEST_F(FallosRegistrados, ElPasoQueFallaDejaSuLinea) {
  struct Caso {
    const char* nombre;
    std::function<void()> provocar;
    const char* rutina;
    const char* error;
  } casos[] = {
      {"precio fuera de rango",
       [] {
         articles::EntradaPrecio e;
         e.campo = "Precio";
         // 9e999 lies beyond the range of a double.
         e.costo = "9e999";
         articles::CalcularPrecio(e);
       },
       "CalcularPrecio", "(6)"},
      {"articulo sin fila",
       [this] {
         auto& f = Form();
         f.RsArticulo = std::make_unique<ado::Recordset>();
         f.AsignarDatos();
       },
       "FrmArtAlta", "(3265)"},
      {"carpeta de miniaturas tapada por un archivo",
       [this] {
         std::filesystem::create_directories(carpeta_ + "/imagenes");
         QImage img(20, 20, QImage::Format_RGB32);
         img.fill(Qt::blue);
         ASSERT_TRUE(img.save(QString::fromStdString(carpeta_ + "/origen.png"), "PNG"));
         // An empty file named thumbs0 stands where GenerarMiniaturas would create its folder, so
         // that step fails.
         std::FILE* tapa = std::fopen((carpeta_ + "/imagenes/thumbs0").c_str(), "w");
         ASSERT_NE(tapa, nullptr);
         std::fclose(tapa);
         std::string destino;
         articles::GenerarMiniaturas("imagenes", carpeta_ + "/origen.png", "X1", 0, destino);
       },
       "GenerarMiniaturas", "(58)"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    c.provocar();
    const std::string registro = Registro();
    // The error code is searched only from the routine's line on, so the same code logged earlier
    // by another routine does not satisfy the case.
    const size_t linea = registro.find(std::string(" - ") + c.rutina);
    ASSERT_NE(linea, std::string::npos) << registro;
    EXPECT_NE(registro.find(c.error, linea), std::string::npos) << registro;
  }
}

}  // namespace
