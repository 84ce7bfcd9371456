// Amounts typed or pasted into the article form with real keys, in both regional settings, on
// an existing and on a new article: after F2 either a message was shown and nothing changed, or
// the article holds exactly the amounts its boxes showed and shows them again when reopened.
#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <algorithm>
#include <random>

#include "articles/ImagenArticulo.h"
#include "tests/articles/form_base.h"
#include "tests/support/Semilla.h"

namespace {

using formart::BaseRegional;

// The exact decimal a box text stands for, as a person reads it under the settings: the
// decimal separator, or a lone point standing for one; group separators dropped. Normalized
// ("-12.5", "0"); "" when the text holds anything else.
std::string DecimalExacto(const std::string& texto, char dec, char mil) {
  std::string t = vb::Trim(texto);
  bool neg = false;
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
    neg = t[0] == '-';
    t.erase(0, 1);
  }
  const size_t nMil = static_cast<size_t>(std::count(t.begin(), t.end(), mil));
  char punto = dec;
  if (t.find(dec) == std::string::npos && nMil == 1 && mil == '.') punto = mil;
  std::string ent, frac;
  bool enFrac = false;
  for (char c : t) {
    if (c == punto) enFrac = true;
    else if (c == mil) continue;
    else if (c >= '0' && c <= '9') (enFrac ? frac : ent) += c;
    else return "";
  }
  ent.erase(0, std::min(ent.find_first_not_of('0'), ent.size()));
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  if (ent.empty()) ent = "0";
  std::string r = ent + (frac.empty() ? "" : "." + frac);
  return neg && r != "0" ? "-" + r : r;
}

class Decimales : public BaseRegional {
 protected:
  char Dec() const { return Ingles() ? '.' : ','; }
  char Mil() const { return Ingles() ? ',' : '.'; }

  articles::FrmArtAlta& Abierto() {
    auto& f = Form();
    f.pIdLista = "   1";
    if (!f.isVisible()) f.show();
    f.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
    return f;
  }
  // Into a box by a click, its text selected and replaced by typing or by a paste.
  void Poner(QWidget* caja, const std::string& texto, bool pegar) {
    QTest::mouseClick(caja, Qt::LeftButton);
    QTest::keyClick(caja, Qt::Key_Home);
    QTest::keyClick(caja, Qt::Key_End, Qt::ShiftModifier);
    if (pegar) {
      QGuiApplication::clipboard()->setText(QString::fromStdString(texto));
      QTest::keyClick(caja, Qt::Key_V, Qt::ControlModifier);
    } else {
      QTest::keyClick(caja, Qt::Key_Delete);
      QTest::keyClicks(caja, QString::fromStdString(texto));
    }
  }
  void Mostrar(articles::FrmArtAlta& f, const std::string& barra) {
    Poner(f.Campo("Codigo"), barra, false);
    QTest::keyClick(f.Campo("Codigo"), Qt::Key_Return);
  }
  std::string Volcado() const {
    std::string v;
    for (const char* t : {"V_MA_ARTICULOS", "V_MA_PRECIOS", "V_TA_RUBROS", "V_TA_UNIDAD", "V_TA_TIPOARTICULO"})
      for (const std::string& fila : Consultar(std::string("SELECT * FROM ") + t)) v += fila + "\n";
    return v;
  }

  // A random amount text as an operator writes it: up to sixteen digits, group separators now
  // and then, up to six decimals, a sign now and then.
  std::string Importe(std::mt19937& g) const {
    const int enteras = 1 + static_cast<int>(g() % 14);
    std::string ent;
    for (int i = 0; i < enteras; ++i) ent += static_cast<char>('0' + (i == 0 ? 1 + g() % 9 : g() % 10));
    if (g() % 3 == 0)
      for (int i = static_cast<int>(ent.size()) - 3; i > 0; i -= 3) ent.insert(static_cast<size_t>(i), 1, Mil());
    const int decimales = static_cast<int>(g() % 7);
    std::string t = ent;
    if (decimales > 0) {
      t += Dec();
      for (int i = 0; i < decimales; ++i) t += static_cast<char>('0' + g() % 10);
    }
    return (g() % 8 == 0 ? "-" : "") + t;
  }
};

// Every F2 of a random session either says why it refused (nothing written, the boxes as the
// operator left them) or stores the amounts as the boxes show them, shown again when reopened.
TEST_P(Decimales, CadaGrabacionGuardaLoQueLasCajasMuestranONada) {
  const unsigned semilla = soporte::Semilla();
  SCOPED_TRACE(soporte::TextoSemilla(semilla));
  std::mt19937 g(semilla);
  auto& f = Abierto();
  const char* const tasas[] = {"21", "10,5"};
  for (int vuelta = 0; vuelta < 30; ++vuelta) {
    SCOPED_TRACE("vuelta " + std::to_string(vuelta));
    Sql("UPDATE V_MA_ARTICULOS SET COSTO=50, PRECIO1=60, TASAIVA=10.5 WHERE IDARTICULO='                      102'");
    const bool nuevo = g() % 3 == 0;
    const std::string barra = nuevo ? "88" + std::to_string(100000 + vuelta * 1000 + static_cast<int>(g() % 1000))
                                    : "7790001000029";
    Abierto();
    Mostrar(f, barra);
    if (nuevo) Poner(f.Campo("Descripcion"), "Nuevo " + std::to_string(vuelta), false);
    for (const char* campo : {"Costo", "Precio", "TasaIVA"}) {
      if (nuevo && std::string(campo) == "TasaIVA") continue;
      std::string texto = Importe(g);
      if (std::string(campo) == "TasaIVA") {
        texto = tasas[g() % 2];
        if (Ingles()) std::replace(texto.begin(), texto.end(), ',', '.');
        if (g() % 2) texto += std::string(texto.find(Dec()) == std::string::npos ? 1 : 0, Dec()) + "0000" +
                              static_cast<char>('1' + g() % 9);
      }
      Poner(f.Campo(campo), texto, g() % 2 == 0);
      if (g() % 2) QTest::keyClick(f.Campo(campo), Qt::Key_Tab);
    }
    QTest::mouseClick(f.Campo("Descripcion"), Qt::LeftButton);
    std::map<std::string, std::string> cajas;
    for (const char* campo : {"Costo", "Precio", "TasaIVA", "Descripcion", "Codigo", "Utl_P1"})
      cajas[campo] = f.TextoCampo(campo);
    const std::string antes = Volcado();
    const size_t mensajes = dialogos_->shown.size();
    QTest::keyClick(f.Campo("Descripcion"), Qt::Key_F2);
    std::string visto;
    for (const auto& [campo, texto] : cajas) visto += campo + "=\"" + texto + "\" ";
    SCOPED_TRACE(visto);
    if (dialogos_->shown.size() > mensajes) {
      EXPECT_EQ(Volcado(), antes) << dialogos_->shown.back().prompt;
      EXPECT_TRUE(f.isVisible());
      for (const auto& [campo, texto] : cajas) EXPECT_EQ(f.TextoCampo(campo), texto) << campo;
      continue;
    }
    ASSERT_FALSE(f.isVisible());
    Abierto();
    Mostrar(f, barra);
    for (const char* campo : {"Costo", "Precio", "TasaIVA"}) {
      if (nuevo && std::string(campo) == "TasaIVA") continue;
      EXPECT_EQ(DecimalExacto(f.TextoCampo(campo), Dec(), Mil()), DecimalExacto(cajas[campo], Dec(), Mil()))
          << campo << " mostrado de nuevo como \"" << f.TextoCampo(campo) << "\"";
    }
  }
}

// A stored amount with a fifth decimal other than 0 is refused at F2, naming the box; trailing
// zeros and the margin (never stored) are not.
TEST_P(Decimales, UnQuintoDecimalSeRechazaNombrandoLaCaja) {
  struct Caso {
    const char* campo;
    const char* texto;  // "," stands for the decimal separator
    const char* nombre;  // the box named, "" when accepted
  };
  const Caso casos[] = {
      {"Costo", "1,23456", "Costo"},          {"Precio", "3,00005", "Precio de venta"},
      {"Costo", "0,00001", "Costo"},          {"TasaIVA", "21,00001", "Alicuota de IVA"},
      {"Precio", "-7,123456789", "Precio de venta"},
      {"Costo", "1,23450", ""},               {"Precio", "3,000000", ""},
      {"Utl_P1", "3,14159", ""},
  };
  auto& f = Abierto();
  for (const Caso& c : casos) {
    std::string texto = c.texto;
    std::replace(texto.begin(), texto.end(), ',', Dec());
    SCOPED_TRACE(std::string(c.campo) + " = " + texto);
    Sql("UPDATE V_MA_ARTICULOS SET COSTO=50, PRECIO1=60, TASAIVA=10.5 WHERE IDARTICULO='                      102'");
    Abierto();
    Mostrar(f, "7790001000029");
    Poner(f.Campo(c.campo), texto, true);
    QTest::mouseClick(f.Campo("Descripcion"), Qt::LeftButton);
    dialogos_->shown.clear();
    const std::string antes = Volcado();
    QTest::keyClick(f.Campo("Descripcion"), Qt::Key_F2);
    if (*c.nombre == 0) {
      EXPECT_TRUE(Mensajes().empty()) << Mensajes()[0];
      EXPECT_NE(Volcado(), antes);
      continue;
    }
    ASSERT_EQ(Mensajes().size(), 1u);
    EXPECT_EQ(Mensajes()[0], "El valor ingresado en " + std::string(c.nombre) + " tiene más de 4 decimales: \"" +
                                 texto + "\". Ingrese a lo sumo 4 decimales");
    EXPECT_EQ(Volcado(), antes);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.TextoCampo(c.campo), texto);
  }
}

INSTANTIATE_TEST_SUITE_P(Regional, Decimales, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Ingles" : "Espanol"; });

}  // namespace
