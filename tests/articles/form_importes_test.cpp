// What the operator types or pastes into the article form is what the database gets: every
// amount box holds an amount or is refused, a value refused on leaving its box is refused by
// the save too, and a refused or failed save writes nothing at all. Driven key by key, under
// the default Spanish settings and under English ones.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <algorithm>
#include <random>

#include "db/DB_Dll.h"
#include "tests/articles/form_base.h"
#include "tests/support/Importes.h"

namespace {

std::string Id(const std::string& id) { return std::string(25 - id.size(), ' ') + id; }

const char* const kBebidas = "Bebidas";  // a category typed as a description: a new code

// The tables a save writes, as text, to compare before and after.
const char* const kTablas[] = {
    "SELECT IDRUBRO || '|' || DESCRIPCION FROM V_TA_RUBROS ORDER BY 1",
    "SELECT IDTIPO || '|' || DESCRIPCION FROM V_TA_TIPOARTICULO ORDER BY 1",
    "SELECT IDUNIDAD || '|' || DESCRIPCION FROM V_TA_UNIDAD ORDER BY 1",
    "SELECT IDARTICULO || '|' || IFNULL(DESCRIPCION, '') || '|' || IFNULL(COSTO, '') || '|' || IFNULL(PRECIO1, '') "
    "|| '|' || IFNULL(TASAIVA, '') || '|' || IFNULL(CUENTAPROVEEDOR, '') || '|' || IFNULL(IDRUBRO, '') FROM "
    "V_MA_ARTICULOS ORDER BY 1",
    "SELECT IDLISTA || '|' || IDARTICULO || '|' || IFNULL(PRECIO1, '') || '|' || IFNULL(COSTO, '') FROM V_MA_PRECIOS "
    "ORDER BY IDLISTA, IDARTICULO",
};

// Default Spanish settings, or those of VELOMAR_REGIONAL=MM/dd/yyyy;HH:mm:ss;.;,
class Importes : public formart::BaseRegional {
 protected:
  std::vector<std::string> Tablas() const { return Filas(kTablas); }

  helpers::BoundLineEdit* Caja(const char* campo) { return Form().Campo(campo); }

  // The form shown with the focus in it, the article typed by its bar code: 101 (existing)
  // or a new one with its description and a new category typed by description.
  void Abrir(bool nuevo) {
    auto& f = Form();
    f.pIdLista = "   1";
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    Escribir("Codigo", nuevo ? "7790009999999" : "7790001000012");
    QTest::keyClick(Caja("Codigo"), Qt::Key_Return);
    ASSERT_EQ(f.Existe, !nuevo);
    if (nuevo) Escribir("Descripcion", "Nuevo");
    f.Descripcion("IdRubro")->setText(kBebidas);
    dialogos_->shown.clear();
  }
  // Keys typed into a box that got the focus (its text selected, so the keys replace it).
  void Escribir(const char* campo, const std::string& teclas) {
    Caja(campo)->setFocus(Qt::TabFocusReason);
    Caja(campo)->selectAll();
    QTest::keyClick(Caja(campo), Qt::Key_Delete);
    QTest::keyClicks(Caja(campo), QString::fromStdString(teclas));
  }
  // A text pasted over the box's text.
  void Pegar(const char* campo, const std::string& texto) {
    Caja(campo)->setFocus(Qt::TabFocusReason);
    QGuiApplication::clipboard()->setText(QString::fromStdString(texto));
    QTest::keyClick(Caja(campo), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Caja(campo), Qt::Key_V, Qt::ControlModifier);
  }
  void Grabar() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2); }

  // The stored amounts of the saved article as the box texts read: "cost|price|list price".
  std::string Guardado(bool nuevo) const {
    const std::string id = nuevo ? Id("103") : Id("101");
    return Uno("SELECT printf('%.4f|%.4f', COSTO, PRECIO1) FROM V_MA_ARTICULOS WHERE IDARTICULO = '" + id + "'") +
           "|" +
           Uno("SELECT printf('%.4f', PRECIO1) FROM V_MA_PRECIOS WHERE IDLISTA = '   1' AND IDARTICULO = '" + id + "'");
  }
  static std::string Mostrado(const std::string& costo, const std::string& precio) {
    auto t = [](const std::string& s) {
      char b[64];
      std::snprintf(b, sizeof b, "%.4f", gFunciones().ValorMoneda(s).toDouble());
      return std::string(b);
    };
    return t(costo) + "|" + t(precio) + "|" + t(precio);
  }
  // A box refused: the message at validation and again at the save, the focus in the box,
  // the form still open, nothing written.
  void EsperarRechazo(const char* campo, const std::string& mensaje, const std::vector<std::string>& antes) {
    QTest::keyClick(Caja(campo), Qt::Key_Return);
    EXPECT_TRUE(Form().CampoError);
    EXPECT_EQ(QApplication::focusWidget(), Caja(campo));
    Grabar();
    EXPECT_EQ(Mensajes(), (std::vector<std::string>{mensaje, mensaje}));
    EXPECT_EQ(QApplication::focusWidget(), Caja(campo));
    EXPECT_TRUE(Form().isVisible());
    EXPECT_EQ(Tablas(), antes);
  }
  // Article 101 shown in a new form; with its margin set to 0 a cost derives nothing.
  void AbrirConMargenCero(bool margenCero = true) {
    form_.reset();
    Abrir(false);
    if (margenCero) Validar("Utl_P1", "0");
    dialogos_->shown.clear();
  }
  void Validar(const char* campo, const std::string& teclas) {
    Escribir(campo, teclas);
    QTest::keyClick(Caja(campo), Qt::Key_Return);
  }
  static char Dec() { return Ingles() ? '.' : ','; }
  static std::string NoEsNumero(const std::string& caja, const std::string& texto) {
    return "El valor ingresado en " + caja + " no es un numero valido: \"" + texto + "\"";
  }
};

// Amounts typed key by key: the box keeps what the keys mean, or refuses the key.
TEST_P(Importes, TecleadosSeGuardanComoSeVen) {
  struct Caso {
    const char* teclas;
    const char* caja;        // what the box then shows
  };
  const std::vector<Caso> espanol = {
      {"1.234,56", "1.234,56"}, {"1.234.567", "1.234.567"}, {"12,5", "12,5"}, {"12.5", "12.5"},
      {"1,2,3", "1,23"},  // a second decimal comma is refused
      {"7-", "7"},        {"-7", "-7"}, {"a1b", "1"}, {"", ""},
  };
  const std::vector<Caso> ingles = {
      {"1,234.56", "1,234.56"}, {"1,234,567", "1,234,567"}, {"12.5", "12.5"}, {"1.2.3", "1.23"},
      {"7-", "7"},              {"-7", "-7"},               {"", ""},
  };
  for (const Caso& c : Ingles() ? ingles : espanol) {
    for (const char* campo : {"Precio", "Costo"}) {
      for (const bool nuevo : {false, true}) {
        SCOPED_TRACE(std::string(c.teclas) + " " + campo + (nuevo ? " nuevo" : " existente"));
        form_.reset();
        formart::Ejecutar(base_, "DELETE FROM V_MA_ARTICULOS WHERE IDARTICULO = '" + Id("103") +
                                     "'; DELETE FROM V_MA_PRECIOS WHERE IDARTICULO = '" + Id("103") +
                                     "'; UPDATE V_MA_ARTICULOS SET COSTO = 80, PRECIO1 = 121; "
                                     "UPDATE V_MA_PRECIOS SET PRECIO1 = 121 WHERE IDLISTA = '   1'");
        Abrir(nuevo);
        Escribir(campo, c.teclas);
        EXPECT_EQ(Caja(campo)->Text(), c.caja);
        QTest::keyClick(Caja(campo), Qt::Key_Return);
        const std::string costo = Caja("Costo")->Text(), precio = Caja("Precio")->Text();
        Grabar();
        EXPECT_TRUE(Mensajes().empty()) << Mensajes()[0];
        EXPECT_EQ(Guardado(nuevo), Mostrado(costo, precio));
      }
    }
  }
}

// Texts no reader can take, typed or pasted, are refused by the box and by the save; an
// existing price of 121 stays.
TEST_P(Importes, IlegiblesSeRechazanSinGrabar) {
  struct Caso {
    const char* texto;
    bool pegado;
  };
  const std::vector<Caso> casos = {
      {"7-", true},   {"abc", true},     {"1,2,3", true}, {"7 €", true}, {"€7", true}, {"(7)", true},
      {"1 234,5", true}, {"1 234.5", true}, {"1.2.3,5", true},
      // One group separator before three digits could be either separator: no doubt is stored.
      {Ingles() ? "1,234" : "1.234", false},
  };
  for (const Caso& c : casos) {
    for (const char* campo : {"Precio", "Costo", "TasaIVA"}) {
      for (const bool nuevo : {false, true}) {
        SCOPED_TRACE(std::string(c.texto) + " " + campo + (nuevo ? " nuevo" : " existente"));
        form_.reset();
        Abrir(nuevo);
        const std::vector<std::string> antes = Tablas();
        if (c.pegado) Pegar(campo, c.texto);
        else Escribir(campo, c.texto);
        ASSERT_EQ(Caja(campo)->Text(), c.texto);
        const std::string nombre = std::string(campo) == "Precio"  ? "Precio de venta"
                                   : std::string(campo) == "Costo" ? "Costo"
                                                                   : "Alicuota de IVA";
        EsperarRechazo(campo, NoEsNumero(nombre, c.texto), antes);
      }
    }
  }
}

// Values refused on leaving their box are refused by F2 as well, with the same message.
TEST_P(Importes, RechazadosAlSalirNoSeGraban) {
  struct Caso {
    const char* campo;
    std::string texto;
    const char* mensaje;
  };
  const std::string fuera = "Alicuota de IVA debe ser Mayor o Igual a 0 y menor o igual a 100";
  const std::vector<Caso> casos = {
      {"TasaIVA", "105", fuera.c_str()},
      {"TasaIVA", "-5", fuera.c_str()},
      {"TasaIVA", Ingles() ? "21.5" : "21,5", "Alicuota de IVA no habilitada en configuración"},
      {"CuentaProveedor", "B001", "El Codigo Ingresado no Corresponde a un Proveedor "},
      {"CuentaProveedor", "ZZZ9", "El Codigo Ingresado es inexistente!!!"},
  };
  for (const Caso& c : casos) {
    for (const bool nuevo : {false, true}) {
      SCOPED_TRACE(c.texto + " " + c.campo + (nuevo ? " nuevo" : " existente"));
      form_.reset();
      Abrir(nuevo);
      const std::vector<std::string> antes = Tablas();
      Escribir(c.campo, c.texto);
      EsperarRechazo(c.campo, c.mensaje, antes);
    }
  }
}

// A save that fails (an amount beyond the range, a row the database refuses) writes nothing:
// not even the category typed as a description.
TEST_P(Importes, GrabacionFallidaNoEscribeNada) {
  for (const bool nuevo : {false, true}) {
    for (const bool rechazo : {false, true}) {
      SCOPED_TRACE(std::string(nuevo ? "nuevo" : "existente") + (rechazo ? " rechazado" : " desbordado"));
      form_.reset();
      formart::Ejecutar(base_, "DROP TRIGGER IF EXISTS r1; DROP TRIGGER IF EXISTS r2;");
      if (rechazo)
        formart::Ejecutar(base_,
                          "CREATE TRIGGER r1 BEFORE INSERT ON V_MA_PRECIOS BEGIN SELECT RAISE(ABORT, 'rechazado'); END;"
                          "CREATE TRIGGER r2 BEFORE UPDATE ON V_MA_PRECIOS BEGIN SELECT RAISE(ABORT, 'rechazado'); END;");
      Abrir(nuevo);
      const std::vector<std::string> antes = Tablas();
      // One past the Currency maximum.
      Escribir("Precio", rechazo ? "150" : (Ingles() ? "922337203685477.5808" : "922337203685477,5808"));
      Grabar();
      ASSERT_FALSE(Mensajes().empty());
      EXPECT_NE(Mensajes().back().find(rechazo ? "rechazado" : "Precio de venta excede el importe maximo permitido"),
                std::string::npos)
          << Mensajes().back();
      EXPECT_EQ(Tablas(), antes);
      EXPECT_EQ(Form().Descripcion("IdRubro")->Text(), kBebidas);  // the operator's values stay
    }
  }
}

// ---- Amounts of any size: what F2 stores is what the box showed, read back the same when
// the article is shown again, or F2 refuses it naming the box and the engine's limit.

// Article 101 back to its cost and price.
void ReponerArticulo(const std::string& base) {
  formart::Ejecutar(base, "UPDATE V_MA_ARTICULOS SET COSTO = 80, PRECIO1 = 121 WHERE IDARTICULO = '" + Id("101") +
                              "'; UPDATE V_MA_PRECIOS SET PRECIO1 = 121 WHERE IDLISTA = '   1'");
}

// The stored amounts as the program reads them: cost, article price, list price.
std::string GuardadoExacto() {
  auto t = [](const std::string& sql) { return ConexionDB().gCnn.Execute(sql)->Fields(0L).Value().text(); };
  return t("SELECT COSTO FROM V_MA_ARTICULOS WHERE IDARTICULO = '" + Id("101") + "'") + "|" +
         t("SELECT PRECIO1 FROM V_MA_ARTICULOS WHERE IDARTICULO = '" + Id("101") + "'") + "|" +
         t("SELECT PRECIO1 FROM V_MA_PRECIOS WHERE IDLISTA = '   1' AND IDARTICULO = '" + Id("101") + "'");
}

// More than fifteen significant digits in an amount that is not whole: the embedded engine
// would keep a double of it.
bool Largo(int64_t v) {
  if (v % 10000 == 0) return false;
  while (v % 10 == 0) v /= 10;
  return std::to_string(v < 0 ? -(v + 1) : v).size() > 15;
}

// The refusal F2 shows for such an amount in a box.
std::string Rechazo(const std::string& caja, const std::string& texto) {
  return "El importe ingresado en " + caja + " (\"" + texto +
         "\") tiene más de 15 cifras significativas: la base de datos no lo guarda exacto. Ingrese a lo sumo 15 "
         "cifras (las enteras son siempre exactas)";
}

TEST_P(Importes, ImportesLargosSeRechazanNombrandoLaCajaYElLimite) {
  const std::string enteros = "92233720368276", texto = enteros + Dec() + "1254";
  for (const char* campo : {"Precio", "Costo"}) {
    SCOPED_TRACE(campo);
    ReponerArticulo(base_);
    AbrirConMargenCero();
    const std::string antes = GuardadoExacto();
    Validar(campo, texto);
    Grabar();
    EXPECT_EQ(Mensajes(),
              (std::vector<std::string>{Rechazo(std::string(campo) == "Precio" ? "Precio de venta" : "Costo", texto)}));
    EXPECT_EQ(GuardadoExacto(), antes);
  }
  // Fifteen digits, and a whole amount of any size, are kept.
  ReponerArticulo(base_);
  AbrirConMargenCero();
  Validar("Costo", "9223372036827" + std::string(1, Dec()) + "12");
  Validar("Precio", "922337203685477");
  Grabar();
  EXPECT_TRUE(Mensajes().empty()) << Mensajes()[0];
  EXPECT_EQ(GuardadoExacto(), "9223372036827" + std::string(1, Dec()) + "12|922337203685477|922337203685477");
}

// Random costs and prices over the whole currency range, typed, saved with F2 and shown again.
TEST_P(Importes, LoTecleadoSeGuardaYSeVuelveAVerIgual) {
  const unsigned semilla = soporte::Semilla(Ingles() ? 3212 : 3211);
  SCOPED_TRACE("semilla=" + std::to_string(semilla) + " (VELOMAR_SEMILLA la cambia)");
  std::mt19937_64 g(semilla);
  for (int i = 0; i < 24; ++i) {
    const int64_t costo = soporte::ImporteAleatorio(g), precio = soporte::ImporteAleatorio(g);
    const std::string tCosto = soporte::TextoCorto(costo, Dec()), tPrecio = soporte::TextoCorto(precio, Dec());
    SCOPED_TRACE(tCosto + " / " + tPrecio);
    ReponerArticulo(base_);
    AbrirConMargenCero();
    const std::string antes = GuardadoExacto();
    Validar("Costo", tCosto);
    Validar("Precio", tPrecio);
    ASSERT_EQ(Caja("Costo")->Text(), tCosto);
    ASSERT_EQ(Caja("Precio")->Text(), tPrecio);
    dialogos_->shown.clear();
    Grabar();
    if (Largo(costo) || Largo(precio)) {
      ASSERT_EQ(Mensajes().size(), 1u);
      EXPECT_NE(Mensajes()[0].find("15 cifras significativas"), std::string::npos) << Mensajes()[0];
      EXPECT_EQ(GuardadoExacto(), antes);
      continue;
    }
    ASSERT_TRUE(Mensajes().empty()) << Mensajes()[0];
    ASSERT_EQ(GuardadoExacto(), tCosto + "|" + tPrecio + "|" + tPrecio);
    AbrirConMargenCero(false);
    EXPECT_EQ(Caja("Costo")->Text(), tCosto);
    EXPECT_EQ(Caja("Precio")->Text(), tPrecio);
  }
}

// A price derived from cost and margin (VAT added: the master prices carry it), against the
// rules: margin times cost exact at four decimals, as a double divided by 100, back to currency
// (ties to even at the fourth decimal); the rate applied in doubles; shown rounded half to even
// at the configured two decimals.
TEST_P(Importes, ElPrecioDerivadoSigueLaReglaEnTodoElRango) {
  const unsigned semilla = soporte::Semilla(Ingles() ? 3214 : 3213);
  SCOPED_TRACE("semilla=" + std::to_string(semilla) + " (VELOMAR_SEMILLA la cambia)");
  std::mt19937_64 g(semilla);
  auto doble = [](__int128 v) { return std::strtod(soporte::TextoExacto(static_cast<int64_t>(v)).c_str(), nullptr); };
  ReponerArticulo(base_);
  AbrirConMargenCero();
  // Twelve integer digits keep their fourth decimal (fifteen digits would have dropped it).
  Validar("Costo", "67605069142" + std::string(1, Dec()) + "9");
  Validar("Utl_P1", "57");
  EXPECT_EQ(Caja("Precio")->Text(), "128429349850" + std::string(1, Dec()) + "77");
  EXPECT_EQ(Form().PrecioActual.scaled, 1284293498507671);
  for (int i = 0; i < 60; ++i) {
    // A margin up to 500% and a cost for which margin times cost and the price stay in the
    // currency range (beyond it the form derives nothing: error 6).
    const int64_t margen = 1 + static_cast<int64_t>(g() % 5000000);
    const double tope = std::min(9e22 / static_cast<double>(margen),
                                 7e18 / ((1.0 + static_cast<double>(margen) / 1e6) * 1.21));
    int64_t costo = soporte::ImporteAleatorio(g) % 1000000000000000000;
    if (costo < 0) costo = -costo;
    costo %= static_cast<int64_t>(tope);
    const std::string tCosto = soporte::TextoCorto(costo, Dec()), tMargen = soporte::TextoCorto(margen, Dec());
    SCOPED_TRACE(tCosto + " / " + tMargen);
    // The rules, on exact integers and decimal texts.
    // Margin times cost: scaled by 10^8, exact, then rounded to four decimals.
    const __int128 p8 = static_cast<__int128>(costo) * margen;
    std::string d8;
    for (unsigned __int128 m = static_cast<unsigned __int128>(p8); m; m /= 10)
      d8.insert(d8.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
    while (d8.size() < 9) d8.insert(d8.begin(), '0');
    const __int128 producto = *soporte::RedondeoPar(d8.substr(0, d8.size() - 8) + "." + d8.substr(d8.size() - 8), 4);
    const __int128 recargo = *soporte::MonedaDeDouble(doble(producto) / 100.0);
    const __int128 neto = costo + recargo;
    const __int128 precio = *soporte::MonedaDeDouble((21.0 / 100.0 + 1.0) * doble(neto));
    const auto centavos = *soporte::RedondeoPar(soporte::TextoExacto(static_cast<int64_t>(precio)), 2);
    std::string esperado = soporte::TextoExacto(static_cast<int64_t>(centavos * 100), Dec());
    esperado.resize(esperado.size() - 2);
    if (esperado.rfind("-0", 0) == 0 && centavos == 0) esperado.erase(0, 1);
    Validar("Utl_P1", "0");
    Validar("Costo", tCosto);
    Validar("Utl_P1", tMargen);
    ASSERT_EQ(Caja("Precio")->Text(), esperado);
    ASSERT_TRUE(Mensajes().empty()) << Mensajes()[0];
  }
}

INSTANTIATE_TEST_SUITE_P(Regional, Importes, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Ingles" : "Espanol"; });

}  // namespace
