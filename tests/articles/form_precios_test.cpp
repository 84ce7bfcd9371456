// Price recalculation: price from cost and margin, margin from price and cost, VAT added or
// removed, all in currency.
#include <gtest/gtest.h>

#include "tests/articles/form_base.h"

namespace {

using articles::CalcularPrecio;
using articles::EntradaPrecio;
using articles::SalidaPrecio;
using vb::Currency;

// Each test runs in its own session, opened in SetUp and closed in TearDown, with default regional
// settings and two decimals configured.
class Precios : public ::testing::Test {
 protected:
  void SetUp() override {
    // The expected texts assume these default settings, with a comma as the decimal separator, as
    // in "121,00".
    sys::Regional::set(sys::Regional{});
    NuevaSesion();
    // Text outputs are rounded to these two decimals, while the currency outputs keep more. For
    // example, 33,33 with a 10 margin gives the text "36,66" but an actual price of 36.663.
    gCfg().gCantidadDecimales = "2";
  }
  void TearDown() override { CerrarSesion(); }
};

// Expected amounts are written as doubles and converted here, so they are compared with the
// outputs as currency values.
Currency C(double v) { return Currency::fromDouble(v); }

struct Caso {
  const char* nombre;
  const char* campo;
  // Together with campo, this picks the calculation: utl_p1 with this flag false derives the
  // margin, as a price edit does.
  bool desdeUtilidad;
  const char* costo;
  const char* precio;
  const char* tasa;
  const char* utilidad;
  // Both 1 and 2 give the price without VAT: 80 at 25% gives 100,00.
  int exento;
  // Judging by the table, clase2 adds VAT only for a field whose sixth character is 2. Costo2
  // gives 121,00 with it and 100,00 without, while Precio2, whose sixth letter is o, stays at
  // 100,00.
  bool clase2, maestro;
  // expected; nullptr: not written
  const char* textoPrecio;
  const char* textoUtilidad;
  // An empty optional means the output must be absent. The actual value may differ from the text:
  // a net price of 70 against a cost of 80 shows "0", but its actual margin is -12.5.
  std::optional<double> precioActual;
  std::optional<double> utilidadActual;
};

TEST_F(Precios, TablaDeCasos) {
  const Caso casos[] = {
      {"margen con IVA", "Utl_P1", true, "80", "", "21", "25", 0, false, true, "121,00", nullptr, 121.0, {}},
      {"Precio2: su sexta letra es o", "Precio2", true, "80", "", "21", "25", 0, true, false, "100,00", nullptr, 100.0, {}},
      {"margen sin IVA", "Utl_P1", true, "80", "", "21", "25", 0, false, false, "100,00", nullptr, 100.0, {}},
      {"exento", "Utl_P1", true, "80", "", "21", "25", 1, false, true, "100,00", nullptr, 100.0, {}},
      {"exento en gris", "Utl_P1", true, "80", "", "21", "25", 2, false, true, "100,00", nullptr, 100.0, {}},
      {"costo con margen", "Costo", false, "80", "", "21", "25", 0, false, true, "121,00", nullptr, 121.0, {}},
      {"COSTO en mayusculas", "COSTO", false, "80", "", "21", "25", 0, false, true, "121,00", nullptr, 121.0, {}},
      {"margen cero", "Utl_P1", true, "80", "99", "21", "0", 0, false, true, nullptr, nullptr, {}, {}},
      {"margen negativo", "Utl_P1", true, "80", "99", "21", "-5", 0, false, true, nullptr, nullptr, {}, {}},
      {"costo sin margen", "Costo", false, "80", "99", "21", "0", 0, false, true, nullptr, nullptr, {}, {}},
      {"precio con IVA", "Precio", false, "80", "121", "21", "", 0, false, true, nullptr, "25", {}, 25.0},
      {"precio sin IVA", "precio", false, "80", "121", "21", "", 0, false, false, nullptr, "51,25", {}, 51.25},
      {"utl_p1 sin desdeUtilidad es precio", "utl_p1", false, "80", "121", "21", "", 0, false, false, nullptr, "51,25",
       {}, 51.25},
      {"precio neto bajo el costo", "Precio", false, "80", "70", "21", "", 0, false, false, nullptr, "0", {}, -12.5},
      {"precio igual al costo", "Precio", false, "80", "80", "21", "", 0, false, false, nullptr, "0", {}, 0.0},
      {"costo cero", "Precio", false, "0", "121", "21", "", 0, false, true, nullptr, "0", {}, 0.0},
      {"tasa cero usa PIVA", "Utl_P1", true, "80", "", "0", "25", 0, false, true, "121,00", nullptr, 121.0, {}},
      {"sexto caracter 2 con IVA de segunda clase", "Costo2", true, "80", "", "21", "25", 0, true, false, "121,00", nullptr, 121.0, {}},
      {"sexto caracter 2 sin el ajuste", "Costo2", true, "80", "", "21", "25", 0, false, false, "100,00", nullptr, 100.0,
       {}},
      {"Precio2 no deriva margen", "Precio2", false, "80", "121", "21", "", 0, true, true, nullptr, nullptr, {},
       {}},
      {"decimales del margen", "Precio", false, "3", "10", "21", "", 0, false, false, nullptr, "233,33", {}, 233.33},
      {"margen con decimales", "Utl_P1", true, "33,33", "", "21", "10", 0, false, false, "36,66", nullptr, 36.663, {}},
      {"campo ajeno", "TasaIVA", false, "80", "121", "21", "25", 0, false, true, nullptr, nullptr, {}, {}},
  };
  // A fresh EntradaPrecio is built for each row, and SCOPED_TRACE names the row in any failure.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    EntradaPrecio e;
    e.campo = c.campo;
    e.desdeUtilidad = c.desdeUtilidad;
    e.costo = c.costo;
    e.precio = c.precio;
    e.tasaIva = c.tasa;
    e.utilidad = c.utilidad;
    e.exento = c.exento;
    e.clase2ConIva = c.clase2;
    e.maestroConIva = c.maestro;
    // This PIVA answer is what the "tasa cero usa PIVA" row relies on: a rate of "0" still adds
    // 21% and gives 121,00.
    e.piva = [] { return std::string("21"); };
    // Trace for "precio con IVA": 121 less 21% VAT is 100, and (100-80)/80 gives 25. Without
    // master VAT, 121 is taken as net, so (121-80)/80 gives 51.25.
    SalidaPrecio s = CalcularPrecio(e);
    // ASSERT ends the test before an empty optional could be dereferenced.
    if (c.textoPrecio) {
      ASSERT_TRUE(s.textoPrecio.has_value());
      EXPECT_EQ(*s.textoPrecio, c.textoPrecio);
    } else {
      EXPECT_FALSE(s.textoPrecio.has_value());
    }
    if (c.textoUtilidad) {
      ASSERT_TRUE(s.textoUtilidad.has_value());
      EXPECT_EQ(*s.textoUtilidad, c.textoUtilidad);
    } else {
      EXPECT_FALSE(s.textoUtilidad.has_value());
    }
    if (c.precioActual) {
      ASSERT_TRUE(s.precioActual.has_value());
      EXPECT_EQ(*s.precioActual, C(*c.precioActual));
    } else {
      EXPECT_FALSE(s.precioActual.has_value());
    }
    if (c.utilidadActual) {
      ASSERT_TRUE(s.utilidadActual.has_value());
      EXPECT_EQ(*s.utilidadActual, C(*c.utilidadActual));
    } else {
      EXPECT_FALSE(s.utilidadActual.has_value());
    }
  }
}

// Amounts stay exact in currency: no binary rounding creeps into a four-decimal price.
TEST_F(Precios, MonedaExactaACuatroDecimales) {
  EntradaPrecio e;
  e.campo = "Costo";
  e.costo = "0,1";
  e.utilidad = "30";
  e.tasaIva = "21";
  e.maestroConIva = false;
  // Without master VAT the price is 0,1 × 1,30, and scaled counts ten-thousandths.
  SalidaPrecio s = CalcularPrecio(e);
  ASSERT_TRUE(s.precioActual.has_value());
  EXPECT_EQ(s.precioActual->scaled, 1300);  // 0.13
}

// A derived price beyond the currency range is an overflow (error 6), never a price of 0.
TEST_F(Precios, PrecioFueraDeRangoEsDesbordamiento) {
  struct Caso {
    const char* nombre;
    const char* costo;
    const char* utilidad;
    bool conIva;
  } casos[] = {{"el margen", "900000000000000", "500", false},
               {"el IVA sobre un precio valido", "800000000000000", "10", true}};
  // Second row: 800000000000000 × 1,10 = 880000000000000 is the valid price, and only the 21% VAT
  // takes it to 1064800000000000.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    EntradaPrecio e;
    e.campo = "Costo";
    e.costo = c.costo;
    e.utilidad = c.utilidad;
    e.tasaIva = "21";
    e.maestroConIva = c.conIva;
    try {
      CalcularPrecio(e);
      // This is reached only if CalcularPrecio returned. An exception of another type is not
      // caught here and fails the test through gtest.
      ADD_FAILURE() << "no error";
    } catch (const vb::VbError& err) {
      // 6 is the number the form reports as "Desbordamiento".
      EXPECT_EQ(err.number(), 6);
    }
  }
}

}  // namespace
