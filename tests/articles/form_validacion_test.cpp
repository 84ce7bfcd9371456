// Field validation of the article form: VAT rate, cost, price and margin, coded fields,
// supplier account and supplier article code.
#include <gtest/gtest.h>

#include "tests/articles/form_base.h"

namespace {

using formart::BaseArticulos;

class Validacion : public BaseArticulos {
 protected:
  void Validar(const std::string& campo, const std::string& texto) {
    auto& f = Form();
    dialogos_->shown.clear();
    f.PonerTexto(campo, texto);
    f.CampoValida(f.Campo(campo));
  }
};

TEST_F(Validacion, AlicuotaDeIva) {
  const std::string rango = "Alicuota de IVA debe ser Mayor o Igual a 0 y menor o igual a 100";
  const std::string noHabilitada = "Alicuota de IVA no habilitada en configuración";
  const std::pair<const char*, std::string> casos[] = {
      {"21", ""}, {"10,5", ""}, {"10.5", ""}, {"0", ""}, {"", ""}, {"  ", ""},
      {"100", noHabilitada}, {"100,01", rango}, {"-1", rango}, {"27", noHabilitada}};
  for (const auto& [texto, mensaje] : casos) {
    SCOPED_TRACE(texto);
    Validar("TasaIVA", texto);
    EXPECT_EQ(Form().CampoError, !mensaje.empty());
    if (mensaje.empty()) {
      EXPECT_TRUE(dialogos_->shown.empty());
    } else {
      ASSERT_EQ(dialogos_->shown.size(), 1u);
      EXPECT_EQ(dialogos_->shown[0].prompt, mensaje);
      EXPECT_EQ(dialogos_->shown[0].title, "Aviso al operador...");
      EXPECT_EQ(dialogos_->shown[0].style & ui::vbCritical, ui::vbCritical);
    }
  }
  // 100 is inside the range: configured, it passes.
  formart::Ejecutar(base_, "INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('PIVADIF2', '100')");
  Validar("TasaIVA", "100");
  EXPECT_FALSE(Form().CampoError);
}

TEST_F(Validacion, PrecioQueDesbordaSeInformaYNoSeEscribe) {
  auto& f = Form();
  f.PonerTexto("Precio", "55");
  f.PonerTexto("Utl_P1", "500");
  Validar("Costo", "900000000000000");
  ASSERT_EQ(dialogos_->shown.size(), 1u);
  EXPECT_EQ(dialogos_->shown[0].prompt, "Ha ocurrido el Siguiente Error (6) Desbordamiento");
  EXPECT_EQ(f.TextoCampo("Precio"), "55");
  EXPECT_EQ(f.PrecioActual, vb::Currency{});
}

TEST_F(Validacion, CostoPrecioYMargen) {
  auto& f = Form();
  f.PonerTexto("TasaIVA", "21");
  f.PonerTexto("Utl_P1", "25");
  Validar("Costo", "80");
  EXPECT_EQ(f.TextoCampo("Precio"), "121,00");
  EXPECT_EQ(f.CostoActual, vb::Currency::fromScaled(800000));

  // The same cost again does not recalculate.
  f.PonerTexto("Precio", "999");
  Validar("Costo", "80");
  EXPECT_EQ(f.TextoCampo("Precio"), "999");

  // The same margin again does.
  Validar("Utl_P1", "25");
  EXPECT_EQ(f.TextoCampo("Precio"), "121,00");

  // A new price derives the margin (VAT removed first).
  Validar("Precio", "96,80");
  EXPECT_EQ(f.TextoCampo("Utl_P1"), "0");  // 80 net: not above the cost
  EXPECT_EQ(f.PrecioActual, vb::Currency::fromScaled(968000));
  Validar("Precio", "145,2");
  EXPECT_EQ(f.TextoCampo("Utl_P1"), "50");

  // While saving, values are only remembered.
  f.Grabando = true;
  Validar("Costo", "100");
  EXPECT_EQ(f.TextoCampo("Precio"), "145,2");
  EXPECT_EQ(f.CostoActual, vb::Currency::fromScaled(1000000));
  Validar("Utl_P1", "10");
  EXPECT_EQ(f.TextoCampo("Precio"), "145,2");
}

TEST_F(Validacion, CodigosAuxiliares) {
  auto& f = Form();
  f.show();
  f.activateWindow();
  Validar("IdUnidad", "UN");
  EXPECT_EQ(f.Etiqueta("IdUnidad")->text(), "Unidad");
  EXPECT_EQ(f.Descripcion("IdUnidad")->text(), "Unidad");
  Validar("idTipo", "7");
  EXPECT_EQ(f.Etiqueta("idTipo")->text(), "Marca Siete");
  // A code with no row sends the operator to the description box, without a message.
  Validar("IdRubro", "99");
  EXPECT_FALSE(f.CampoError);
  EXPECT_TRUE(dialogos_->shown.empty());
  EXPECT_EQ(f.focusWidget(), f.Descripcion("IdRubro"));
}

TEST_F(Validacion, CuentaDelProveedor) {
  auto& f = Form();
  Validar("CuentaProveedor", "NADIE");
  EXPECT_TRUE(f.CampoError);
  ASSERT_EQ(Mensajes().size(), 1u);
  EXPECT_EQ(Mensajes()[0], "El Codigo Ingresado es inexistente!!!");

  Validar("CuentaProveedor", "B001");
  EXPECT_TRUE(f.CampoError);
  ASSERT_EQ(Mensajes().size(), 1u);
  EXPECT_EQ(Mensajes()[0], "El Codigo Ingresado no Corresponde a un Proveedor ");
  EXPECT_EQ(f.TextoCampo("CuentaProveedor"), "B001");

  // By its optional code; the field shows the account's code.
  Validar("CuentaProveedor", "PROV1");
  EXPECT_FALSE(f.CampoError);
  EXPECT_EQ(f.TextoCampo("CuentaProveedor"), "P001");
  EXPECT_EQ(f.Etiqueta("CuentaProveedor")->text(), "Proveedor Uno");

  Validar("CuentaProveedor", "C001");  // a customer account is accepted too
  EXPECT_FALSE(f.CampoError);
  Validar("CuentaProveedor", "");
  EXPECT_FALSE(f.CampoError);
  EXPECT_TRUE(dialogos_->shown.empty());
}

TEST_F(Validacion, CodigoDelProveedorRepetidoEsSoloUnAviso) {
  auto& f = Form();
  f.PonerTexto("CuentaProveedor", "P001");
  Validar("CodigoArtProveedor", "X-55");
  EXPECT_FALSE(f.CampoError);
  ASSERT_EQ(dialogos_->shown.size(), 1u);
  EXPECT_EQ(dialogos_->shown[0].prompt, "El Codigo Ingresado para ese proveedor ya existe!!!\r\nEs solo un aviso, "
                                        "puede continuar");
  EXPECT_EQ(dialogos_->shown[0].title, "Atencion");
  EXPECT_EQ(dialogos_->shown[0].style & ui::vbInformation, ui::vbInformation);
  // An apostrophe in the typed code is a code like any other.
  Validar("CodigoArtProveedor", "X'55");
  EXPECT_TRUE(dialogos_->shown.empty());
  // Never while an existing article is shown.
  f.Existe = true;
  Validar("CodigoArtProveedor", "X-55");
  EXPECT_TRUE(dialogos_->shown.empty());
}

TEST_F(Validacion, CampoSinReglaNoHaceNada) {
  auto& f = Form();
  f.CampoError = true;
  Validar("Descripcion", "x'; drop table V_MA_ARTICULOS; --");
  EXPECT_FALSE(f.CampoError);
  EXPECT_TRUE(dialogos_->shown.empty());
}

}  // namespace
