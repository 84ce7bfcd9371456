// Scale labels read by the article lookup: each mask's article code, quantity and amount, on
// a label whose article exists and on one whose article does not.
#include <gtest/gtest.h>

#include "Prueba.h"
#include "common/BusquedasArticulos.h"
#include "common/Configuracion.h"

namespace {

class EtiquetasBalanza : public prueba::Sesion {
 protected:
  void SetUp() override {
    Sesion::SetUp();
    // The article codes the hit label "2012345678901" gives under the masks, sold by the kilo.
    Sql("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, IDUNIDAD) VALUES "
        "('                     0123', 'A4', 'KG'), ('                    01234', 'A5', 'KG'),"
        "('                   012345', 'A6', 'KG'), ('                    12345', 'B5', 'KG'),"
        "('                     2345', 'B4', 'KG');");
    gCfg().UNIDADDEMEDIDA_KG = "KG";
    gDecimalesBalanza() = "2";
  }
  void TearDown() override {
    gMascaraBalanza().clear();
    gDecimalesBalanza().clear();
    Sesion::TearDown();
  }
};

struct Caso {
  const char* mascara;
  const char* etiqueta;
  bool encontrado;
  const char* codigo;  // trimmed
  double cantidad;
  int64_t importe;     // Currency, scaled by 10000
};

// A label that finds its article ("2012345678901") and one that does not ("2987654321098").
const Caso kCasos[] = {
    {"0CCCCCTTTTT", "2012345678901", true, "12345", 1, 6789000},
    {"0CCCCCTTTTT", "2987654321098", false, "87654", 1, 3210900},
    {"CCCCCTTTTTT", "2012345678901", true, "01234", 1, 6789000},
    {"CCCCCTTTTTT", "2987654321098", false, "98765", 1, 3210900},
    {"CCCC0TTTTTT", "2012345678901", true, "0123", 1, 0},
    {"CCCC0TTTTTT", "2987654321098", false, "9876", 1, 0},
    {"CCCCCCTTTTT", "2012345678901", true, "012345", 1, 6789000},
    {"CCCCCCTTTTT", "2987654321098", false, "987654", 1, 3210900},
    {"CCCCC0PPPPP", "2012345678901", true, "0123", 0, 0},
    {"CCCCC0PPPPP", "2987654321098", false, "9876", 0, 0},
    {"CCCCC0QQQQQ", "2012345678901", true, "01234", 0, 0},
    {"CCCCC0QQQQQ", "2987654321098", false, "98765", 0, 0},
    {"CCCCCCPPPPP", "2012345678901", true, "012345", 67.89, 0},
    {"CCCCCCPPPPP", "2987654321098", false, "987654", 32.109, 0},
    {"CCCCCTTTTT", "2012345678901", true, "12345", 1, 6789000},
    {"CCCCCTTTTT", "2987654321098", false, "87654", 1, 3210900},
    {"CCCCTTTTT", "2012345678901", true, "2345", 1, 6789000},
    {"CCCCTTTTT", "2987654321098", false, "7654", 1, 3210900},
    {"CCCCCCQQQQQ", "2012345678901", true, "012345", 678.9, 0},
    {"CCCCCCQQQQQ", "2987654321098", false, "987654", 321.09, 0},
    {"00CCCCPPPPP", "2012345678901", true, "2345", 67.89, 0},
    {"00CCCCPPPPP", "2987654321098", false, "7654", 32.109, 0},
    {"00CCCCQQQQQ", "2012345678901", true, "2345", 678.9, 0},
    {"00CCCCQQQQQ", "2987654321098", false, "7654", 321.09, 0},
    {"0CCCCCPPPPP", "2012345678901", true, "12345", 67.89, 0},
    {"0CCCCCPPPPP", "2987654321098", false, "87654", 32.109, 0},
    {"0CCCCCQQQQQ", "2012345678901", true, "12345", 678.9, 0},
    {"0CCCCCQQQQQ", "2987654321098", false, "87654", 1, 0},  // no kilo unit: the sign only
    {"CCCCCPPPPPP", "2012345678901", true, "12345", 67.89, 0},
    {"CCCCCPPPPPP", "2987654321098", false, "87654", 32.109, 0},
    // The label forms: the start of the code and the sign.
    {"0CCCCCTTTTT", "-2012345678901", true, "12345", -1, -6789000},
    {"CCCCTTTTT", "-2012345678901", true, "2345", -1, 6789000},  // the amount keeps its sign
    {"CCCC0TTTTTT", "-2012345678901", true, "0123", -1, 0},
    {"CCCCCTTTTTT", "012345678901", true, "01234", 1, 56789000},  // the amount one place earlier
    {"CCCCCCQQQQQ", "-012345678901", true, "012345", -678.9, 0},
    {"CCCCCCQQQQQ", "0012345678901", true, "012345", 678.9, 0},
    {"0cccccqqqqq ", "2012345678901", true, "12345", 678.9, 0},  // case and blanks of the mask
    // No label: an unknown mask, a code of another form, no mask with a minus sign.
    {"XCCCCCTTTTT", "2012345678901", false, "2012345678901", 0, 0},
    {"0CCCCCTTTTT", "7012345678901", false, "7012345678901", 0, 0},
    {"0CCCCCTTTTT", "201234567890A", false, "201234567890A", 0, 0},
    {"", "-012345678901", false, "012345678901", 0, 0},
};

TEST_F(EtiquetasBalanza, CadaMascaraLeeSuEtiqueta) {
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(std::string(c.mascara) + " " + c.etiqueta);
    gMascaraBalanza() = c.mascara;
    std::string codigo = c.etiqueta, descripcion, unidad, lote;
    std::unique_ptr<ado::Recordset> rs;
    bool porBarra = true;
    double cantidad = 0;
    vb::Currency importe;
    int16_t aviso = 0;
    const bool encontrado = BuscarArticulo(codigo, rs, true, porBarra, descripcion, "", unidad, "", cantidad,
                                           importe, lote, "", aviso);
    EXPECT_EQ(encontrado, c.encontrado);
    EXPECT_EQ(vb::Trim(codigo), c.codigo);
    EXPECT_DOUBLE_EQ(cantidad, c.cantidad);
    EXPECT_EQ(importe.scaled, c.importe);
  }
}

}  // namespace
