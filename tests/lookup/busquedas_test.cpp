// Article, account and VAT-rate lookups of the shared module.
#include <gtest/gtest.h>

#include "Prueba.h"
#include "common/BusquedasArticulos.h"
#include "common/Configuracion.h"
#include "common/Sesion.h"

namespace {

using prueba::Sesion;

// Test fixture on the shared session; every article case goes through Buscar, so each test reads
// only what BuscarArticulo hands back.
class Busquedas : public Sesion {
 protected:
  struct Resultado {
    bool encontrado = false;
    std::string codigo, descripcion, unidad, lote;
    double cantidad = 0;
  };
  // Calls BuscarArticulo with bar-code search on and an empty mask argument, and collects its
  // outputs into a Resultado; the amount and the warning code are dropped.
  Resultado Buscar(const std::string& codigo, const std::string& cuenta = "", const std::string& lista = "") {
    Resultado r;
    // The code is passed in and rewritten in place: on a hit it becomes the article id padded to
    // 25, and on a miss it keeps the typed text.
    r.codigo = codigo;
    std::unique_ptr<ado::Recordset> rs;
    bool porBarra = true;
    vb::Currency importe;
    int16_t aviso = 0;
    r.encontrado = BuscarArticulo(r.codigo, rs, true, porBarra, r.descripcion, cuenta, r.unidad, lista, r.cantidad,
                                  importe, r.lote, "", aviso);
    return r;
  }
};

TEST_F(Busquedas, ArticuloPorIdBarrasYPrefijos) {
  // Bar codes are stored right-aligned to 25, as ids are (article 101 of the fixture).
  Resultado vacio = Buscar("   ");
  EXPECT_FALSE(vacio.encontrado);
  EXPECT_EQ(vacio.codigo, "   ");
  Resultado barra = Buscar("7790001000012");
  EXPECT_TRUE(barra.encontrado);
  EXPECT_EQ(barra.codigo, "                      101");
  EXPECT_EQ(barra.descripcion, "Yerba mate 1 kg");
  EXPECT_EQ(vb::Trim(barra.unidad), "UN");
  // The bulk bar code still gives the base unit.
  Resultado dun = Buscar("17790001000019");
  EXPECT_TRUE(dun.encontrado);
  EXPECT_EQ(vb::Trim(dun.unidad), "UN");
  // "quantity*code" form: 3*102 finds article 102 with quantity 3.
  Resultado cantidad = Buscar("3*102");
  EXPECT_TRUE(cantidad.encontrado);
  EXPECT_EQ(cantidad.cantidad, 3);
  EXPECT_EQ(cantidad.codigo, "                      102");
  // A zero quantity fails the whole lookup and leaves the code as typed.
  Resultado cero = Buscar("0*102");
  EXPECT_FALSE(cero.encontrado);
  EXPECT_EQ(cero.codigo, "0*102");
  // The lot form only when a lot setting is on.
  EXPECT_FALSE(Buscar("15A102").encontrado);
  gCfg().AsignacionAutomaticaDeLoteING = true;
  Resultado lote = Buscar("15A102");
  EXPECT_TRUE(lote.encontrado);
  EXPECT_EQ(lote.lote, "15");
  Resultado sinLote = Buscar("a102");
  EXPECT_TRUE(sinLote.encontrado);
  EXPECT_EQ(sinLote.lote, "");
}

TEST_F(Busquedas, CodigoDeProveedorYComillas) {
  // With a supplier account, A-100 resolves to article 101; without one, no supplier code is
  // searched.
  Resultado r = Buscar("A-100", "P001");
  EXPECT_TRUE(r.encontrado);
  EXPECT_EQ(r.codigo, "                      101");
  EXPECT_FALSE(Buscar("A-100").encontrado);  // no supplier account: not looked for
  // A typed apostrophe is only text.
  Resultado c = Buscar("x' OR '1'='1", "P001");
  EXPECT_FALSE(c.encontrado);
  EXPECT_TRUE(dialogos_->shown.empty());
}

TEST_F(Busquedas, EtiquetaDeBalanza) {
  Sql("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, IDUNIDAD) VALUES ('                    01230', 'Queso', 'KG'),"
      "('                    01240', 'Salame', 'UN');");
  gCfg().UNIDADDEMEDIDA_KG = "KG";
  // The mask starts at the label's second character. For "2001230012345", the C digits "01230"
  // give the code and the Q digits "01234" give the quantity: 01234 with 3 decimals is 1.234.
  gMascaraBalanza() = "0CCCCCQQQQQ";
  gDecimalesBalanza() = "3";
  Resultado kg = Buscar("2001230012345");
  EXPECT_TRUE(kg.encontrado);
  EXPECT_EQ(vb::Trim(kg.codigo), "01230");
  EXPECT_DOUBLE_EQ(kg.cantidad, 1.234);
  // Salame's unit is UN, not the kilo unit, so the quantity stays at 1.
  Resultado un = Buscar("2001240012345");
  EXPECT_TRUE(un.encontrado);
  EXPECT_DOUBLE_EQ(un.cantidad, 1);
}

TEST_F(Busquedas, CuentaPorCodigoOpcional) {
  std::unique_ptr<ado::Recordset> rs;
  std::string codigo = "C-77";
  bool opcional = false;
  // When the account is found by its optional code, C-77 becomes the account code C001, opcional
  // turns true and rs holds the record.
  EXPECT_TRUE(BuscarCuenta(codigo, rs, true, opcional));
  EXPECT_EQ(codigo, "C001");
  EXPECT_TRUE(opcional);
  ASSERT_TRUE(rs);
  EXPECT_EQ(rs->Fields("CODIGO").Value().text(), "C001");
  // A code holding an apostrophe is found as it is.
  codigo = "O'NEIL";
  opcional = false;
  EXPECT_TRUE(BuscarCuenta(codigo, rs, true, opcional));
  EXPECT_FALSE(opcional);
  codigo = "NADA";
  EXPECT_FALSE(BuscarCuenta(codigo, rs, true, opcional));
}

TEST_F(Busquedas, AlicuotasHabilitadas) {
  EXPECT_FALSE(EsAlicuotaIva(21));
  EXPECT_FALSE(EsAlicuotaIva(0));  // missing settings enable no rate
  // Rates are enabled only by these settings; "10,5" is read with a decimal comma as 10.5.
  Config("PIVA", "21");
  Config("PIVADIF2", "10,5");
  EXPECT_TRUE(EsAlicuotaIva(21));
  EXPECT_TRUE(EsAlicuotaIva(10.5f));
  EXPECT_FALSE(EsAlicuotaIva(27));
}

}  // namespace
