// The article form asking the master article service on a local server: what the service
// answers is held to what the code tables take and shown within the form, and a request that
// fails writes nothing and is said. Driven with real keys and clicks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QStringDecoder>
#include <QTest>

#include <random>

#include "articles/ServicioArticulos.h"
#include "tests/articles/form_base.h"
#include "tests/articles/media_comun.h"
#include "tests/support/Semilla.h"

namespace {

using media_prueba::Respuesta;

// The tables a request may write, as text.
const char* const kTablas[] = {
    "SELECT IDRUBRO || '|' || IFNULL(DESCRIPCION, '') FROM V_TA_RUBROS ORDER BY 1",
    "SELECT IDTIPO || '|' || IFNULL(DESCRIPCION, '') FROM V_TA_TIPOARTICULO ORDER BY 1",
    "SELECT IDUNIDAD || '|' || IFNULL(DESCRIPCION, '') FROM V_TA_UNIDAD ORDER BY 1",
    "SELECT IDFAMILIA || '|' || IFNULL(DESCRIPCION, '') FROM V_TA_FAMILIAS ORDER BY 1",
    "SELECT IDARTICULO || '|' || IFNULL(CODIGOBARRA, '') || '|' || IFNULL(DESCRIPCION, '') FROM V_MA_ARTICULOS "
    "ORDER BY 1",
    "SELECT IDLISTA || '|' || IDARTICULO || '|' || IFNULL(PRECIO1, '') FROM V_MA_PRECIOS ORDER BY 1, 2",
};

// The coded boxes the service fills, with the table of their codes.
struct Codificado {
  const char* campo;
  const char* tabla;
  const char* columna;
};
const Codificado kCodificados[] = {
    {"IdRubro", "V_TA_RUBROS", "IDRUBRO"},
    {"IdTipo", "V_TA_TIPOARTICULO", "IDTIPO"},
    {"IdUnidad", "V_TA_UNIDAD", "IDUNIDAD"},
};

// A long text by its start and length, so that a failure stays readable.
std::string Corto(const std::string& t) { return t.substr(0, 80) + " (" + std::to_string(t.size()) + " bytes)"; }

bool EsUtf8(const std::string& s) {
  QStringDecoder d(QStringDecoder::Utf8);
  (void)d.decode(QByteArrayView(s.data(), static_cast<qsizetype>(s.size())));
  return !d.hasError();
}

class Maestro : public formart::BaseArticulos {
 protected:
  static void SetUpTestSuite() { media_prueba::AsegurarAplicacion(); }
  void SetUp() override {
    extra_ = "INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('WSArticulos', '" + servidor_.Base() + "/art/');";
    BaseArticulos::SetUp();
  }

  // The form shown and active, with the real service on every road (the bar code's
  // validation included).
  articles::FrmArtAlta& Activo() {
    auto& f = Form();
    f.servicios.obtenerDescMaestra = articles::FrmArtAlta().servicios.obtenerDescMaestra;
    f.pIdLista = "   1";
    f.show();
    f.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
    return f;
  }
  std::vector<std::string> Tablas() const {
    std::vector<std::string> v;
    for (const char* sql : kTablas)
      for (const std::string& fila : Consultar(sql)) v.push_back(fila);
    return v;
  }
  std::string Etiqueta(const char* campo) { return Form().Etiqueta(campo)->Caption(); }
  // The description stored for the code a coded box shows.
  std::string Guardada(const Codificado& c) {
    return Uno(std::string("SELECT IFNULL(DESCRIPCION, '') FROM ") + c.tabla + " WHERE " + c.columna + " = '" +
               Form().TextoCampo(c.campo) + "'");
  }
  void Codigo(const std::string& barra) {
    auto* caja = Form().Campo("Codigo");
    caja->setFocus(Qt::TabFocusReason);
    QTest::keyClick(caja, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(caja, QString::fromStdString(barra));
  }
  // The form's width as its layout asks for it, once pending layout requests ran.
  int Ancho() {
    QApplication::processEvents();
    auto& f = Form();
    return std::max({f.sizeHint().width(), f.minimumSizeHint().width(), f.width()});
  }

  media_prueba::ServidorPrueba servidor_;
};

// What the service answers is stored as its label shows it: texts of thousands of characters
// as 50 characters, the form keeping its width (a label holding a long text does not widen it
// either), and "\ud800" alone as the U+FFFD its label shows, found again by the same reply.
TEST_F(Maestro, LoGuardadoEsLoQueMuestranLasEtiquetas) {
  auto& f = Activo();
  const int ancho = Ancho();
  servidor_.responder = [](const std::string&) {
    return Respuesta{200, "application/json",
                     R"({"descripcion":"Yerba larga","descRubro":")" + std::string(150000, 'R') +
                         R"(","descMarca":"Marca","descUnidad":")" + std::string(8000, 'U') + R"("})"};
  };
  Codigo("7790009999991");
  QTest::keyClick(f.Campo("Codigo"), Qt::Key_F7);
  EXPECT_TRUE(Mensajes().empty()) << Mensajes()[0];
  EXPECT_EQ(f.TextoCampo("Descripcion"), "Yerba larga");
  EXPECT_EQ(Corto(Etiqueta("IdRubro")), Corto(std::string(50, 'R')));
  EXPECT_EQ(Corto(Etiqueta("IdUnidad")), Corto(std::string(50, 'U')));
  for (const Codificado& c : kCodificados) EXPECT_EQ(Corto(Guardada(c)), Corto(Etiqueta(c.campo))) << c.campo;
  EXPECT_LE(Ancho(), ancho + 50 * f.fontMetrics().maxWidth()) << "antes " << ancho;

  f.Etiqueta("IdTipo")->setText(QString(8000, QLatin1Char('W')));
  EXPECT_LE(Ancho(), ancho + 50 * f.fontMetrics().maxWidth()) << "antes " << ancho;
  EXPECT_EQ(Corto(f.Etiqueta("IdTipo")->Caption()), Corto(std::string(8000, 'W')));  // the text itself stays

  servidor_.responder = [](const std::string&) {
    return Respuesta{200, "application/json", R"({"descripcion":"Yerba","descRubro":"R\ud800","descMarca":"\udc00"})"};
  };
  Codigo("7790009999992");
  QTest::mouseClick(f.CmdMaestro, Qt::LeftButton);
  ASSERT_TRUE(Mensajes().empty()) << Mensajes()[0];
  EXPECT_EQ(Etiqueta("IdRubro"), "R\xEF\xBF\xBD");
  EXPECT_EQ(Guardada(kCodificados[0]), "R\xEF\xBF\xBD");
  EXPECT_EQ(Guardada(kCodificados[1]), "\xEF\xBF\xBD");
  const std::string rubro = f.TextoCampo("IdRubro");
  const std::vector<std::string> tablas = Tablas();
  QTest::mouseClick(f.CmdMaestro, Qt::LeftButton);
  EXPECT_EQ(f.TextoCampo("IdRubro"), rubro);
  EXPECT_EQ(Tablas(), tablas);
}

// Requests answered at random by the local service: cut, refused, redirected, malformed, huge
// or whole with odd texts, asked by F7 from any box, by a click on the button and by the bar
// code's validation. A request that fails writes nothing, leaves the coded boxes and their
// labels, and is said; a whole reply stores exactly what the labels show, within the columns
// and the form's width. VELOMAR_SEMILLA replays a failure.
TEST_F(Maestro, CadaPedidoFallidoNoEscribeNadaYLoDice) {
  const unsigned semilla = soporte::Semilla();
  SCOPED_TRACE(soporte::TextoSemilla(semilla));
  std::mt19937 rng(semilla);
  auto al = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };

  auto& f = Activo();
  const int limite = Ancho() + 50 * f.fontMetrics().maxWidth();
  const std::string puerto = servidor_.Base().substr(servidor_.Base().rfind(':') + 1);

  const std::vector<std::string> trozos = {
      "Yerba", "LACTEOS", "a'b,\"c\"", "[x]", "\\ud800", "\\udc00", "\\ud83d\\ude00", "\\u00e9", "\\u0000",
      "\\t\\r\\n", "ñandú", "  ", "...", "\\u20ac", "\\\\", "\xF0\x9F\x98\x80", "Z"};
  auto texto = [&] {
    std::string t;
    const int n = al(8) == 0 ? 100 + al(3000) : al(6);
    for (int i = 0; i < n; ++i) t += trozos[static_cast<size_t>(al(static_cast<int>(trozos.size())))];
    return t;
  };
  auto entero = [&] {
    std::string j = "{\"descripcion\":\"" + (al(6) == 0 ? std::string("  ") : "Art " + texto()) + "\"";
    for (const char* k : {"descRubro", "descMarca", "descFamilia", "descUnidad"})
      if (al(5) != 0) j += std::string(",\"") + k + "\":\"" + texto() + "\"";
    j += "}";
    return al(3) == 0 ? "[" + j + "]" : j;
  };
  const std::vector<std::string> malformados = {
      "<html>oops</html>", "[1,2]", "\"texto\"", R"({"descripcion":"X","descRubro":null})",
      R"({"descripcion":"X","descMarca":{"a":1}})"};

  enum Clase { kEntera, kCortada, kCerrada, kBucle, kPuertoCerrado, kHttps, kArchivo, kSinDestino, kMalformada,
               kEnorme, kError500, kRedirigida, kClases };
  const char* nombres[] = {"entera", "cortada", "cerrada", "bucle", "puerto cerrado", "https", "archivo",
                           "sin destino", "malformada", "enorme", "error 500", "redirigida"};

  for (int ronda = 0; ronda < 40; ++ronda) {
    const Clase clase = static_cast<Clase>(al(kClases));
    const bool falla = clase != kEntera && clase != kRedirigida;
    std::string cuerpo = entero();
    Respuesta r{200, "application/json", cuerpo};
    switch (clase) {
      case kCortada: r.cortarEn = al(static_cast<int>(cuerpo.size())); break;
      case kCerrada: r.cerrar = true; break;
      case kBucle: r = {302, "text/plain", "", false, {"Location: /art/x"}}; break;
      case kPuertoCerrado: r = {307, "text/plain", "", false, {"Location: http://127.0.0.1:1/art/1"}}; break;
      case kHttps: r = {302, "text/plain", "", false, {"Location: https://127.0.0.1:" + puerto + "/art/1"}}; break;
      case kArchivo: r = {301, "text/plain", "", false, {"Location: file:///etc/hostname"}}; break;
      case kSinDestino: r.estado = 302; break;
      case kMalformada: r.cuerpo = malformados[static_cast<size_t>(al(static_cast<int>(malformados.size())))]; break;
      case kEnorme: r.cuerpo = "{\"descripcion\":\"" + std::string((1 << 20) + al(1000), 'x') + "\"}"; break;
      case kError500: r = {500, "text/plain", "Internal error"}; break;
      default: break;
    }
    servidor_.responder = [r, cuerpo, clase](const std::string& ruta) {
      if (clase == kRedirigida) {
        if (ruta.rfind("/art/", 0) == 0) return Respuesta{301, "text/plain", "", false, {"Location: /otra" + ruta}};
        return Respuesta{200, "application/json", cuerpo};
      }
      return r;
    };
    const int camino = al(4);
    const std::vector<int> respuestas[] = {{}, {vb::vbIgnore}, {vb::vbRetry}, {vb::vbIgnore, vb::vbIgnore}};
    const std::vector<int>& contestar = respuestas[al(4)];
    const std::string registro = "ronda " + std::to_string(ronda) + " " + nombres[clase] + " camino " +
                                 std::to_string(camino) + " respuestas " + std::to_string(contestar.size()) +
                                 " cuerpo " + r.cuerpo.substr(0, 300);
    SCOPED_TRACE(registro);

    Codigo("779" + std::to_string(1000000000 + ronda));
    dialogos_->shown.clear();
    dialogos_->answers.assign(contestar.begin(), contestar.end());
    const std::vector<std::string> tablas = Tablas();
    // A box and its label; trailing blanks aside, which the database ignores too (leaving a
    // box shows its row again, read without them).
    auto codificados = [&] {
      std::vector<std::string> v;
      for (const Codificado& c : kCodificados) v.push_back(f.TextoCampo(c.campo) + "|" + vb::RTrim(Etiqueta(c.campo)));
      return v;
    };
    const std::vector<std::string> antes = codificados();
    const size_t pedidos = servidor_.rutas.size();

    switch (camino) {
      case 0: QTest::keyClick(f.Campo("Codigo"), Qt::Key_F7); break;
      case 1: {
        auto* otra = f.Campo(al(2) ? "Precio" : "IdRubro");
        otra->setFocus(Qt::TabFocusReason);  // leaving the bar code validates it: a request too
        QTest::keyClick(otra, Qt::Key_F7);
        break;
      }
      case 2: QTest::mouseClick(f.CmdMaestro, Qt::LeftButton); break;
      default: QTest::keyClick(f.Campo("Codigo"), Qt::Key_Return); break;
    }
    ASSERT_GT(servidor_.rutas.size(), pedidos);

    if (falla) {
      EXPECT_EQ(Tablas(), tablas);
      EXPECT_EQ(codificados(), antes);
      // Said in the common error dialog; a request cut, refused or redirected nowhere names the
      // service (a malformed reply names what was wrong with it).
      ASSERT_FALSE(Mensajes().empty()) << "a failed request said nothing";
      for (const std::string& m : Mensajes()) {
        EXPECT_EQ(m.rfind("Ha ocurrido el Siguiente Error", 0), 0u) << m;
        if (clase != kMalformada) {
          EXPECT_NE(m.find("web service de articulos"), std::string::npos) << m;
        }
      }
    } else if (f.LblProceso->text().toStdString() == articles::ServicioArticulos::kNoExiste) {
      EXPECT_TRUE(Mensajes().empty()) << Mensajes()[0];
      EXPECT_EQ(Tablas(), tablas);
    } else {
      EXPECT_TRUE(Mensajes().empty()) << Mensajes()[0];
      for (const Codificado& c : kCodificados) {
        const std::string guardada = Guardada(c), vista = Etiqueta(c.campo);
        EXPECT_TRUE(EsUtf8(guardada)) << c.campo;
        EXPECT_LE(vb::Len(guardada), 50) << c.campo;
        EXPECT_TRUE(vb::EqualsText(vb::RTrim(guardada), vb::RTrim(vista)))
            << c.campo << ": " << Corto(guardada) << " / " << Corto(vista);
      }
    }
    EXPECT_LE(Ancho(), limite);
  }
}

}  // namespace
