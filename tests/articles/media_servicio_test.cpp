#include <memory>
#include <string>
#include <vector>

#include <QLabel>
#include <QPalette>

#include <gtest/gtest.h>

#include "articles/ServicioArticulos.h"
#include "outside/helpers/ManejoControles.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/VbError.h"
#include "tests/articles/media_comun.h"
#include "tests/support/SupresionesLsan.h"

namespace {

using articles::ServicioArticulos;
using media_prueba::Respuesta;

// The article form's pieces the service writes, and a stand-in for the code lookup that
// cleans the text as the real one does.
class ServicioMaestro : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { media_prueba::AsegurarAplicacion(); }
  void SetUp() override {
    dialogos_ = std::make_shared<ui::ScriptedDialogs>();
    override_ = std::make_unique<ui::DialogsOverride>(dialogos_);
    for (const char* campo : {"Codigo", "Descripcion", "Precio", "idRubro", "idTipo", "idUnidad"}) {
      cajas_.push_back(std::make_unique<helpers::BoundLineEdit>(campo));
      campos_.add(cajas_.back().get());
    }
    servicio_.vista.lblProceso = &estado_;
    servicio_.vista.txtFields = &campos_;
    servicio_.vista.ponerEtiqueta = [this](const std::string& campo, const std::string& texto) {
      etiquetas_.push_back(campo + "=" + texto);
    };
    servicio_.elCodigo = [this](const std::string& tabla, std::string& texto) {
      std::string limpio;
      for (char c : texto)
        if (c != '\'' && c != '"' && c != ',') limpio += c;
      texto = limpio;
      pedidosCodigo_.push_back(tabla + ":" + texto);
      return std::to_string(pedidosCodigo_.size());
    };
    servicio_.direccionBase = [this] { return base_; };
    servicio_.tiempoMs = 2000;
    base_ = servidor_.Base() + "/art/";
  }

  std::string Caja(const std::string& campo) {
    return campos_(helpers::ManejoControles().IndiceDeCampo(campo, campos_))->Text();
  }
  QColor Fondo() const { return estado_.palette().color(QPalette::Window); }
  void Responder(std::string cuerpo) {
    servidor_.responder = [cuerpo](const std::string&) { return Respuesta{200, "application/json", cuerpo, false}; };
  }
  std::string Pedir(const std::string& codigo) {
    codigo_ = codigo;
    return servicio_.ObtenerDescMaestra(codigo_, errorFlag_, mensaje_);
  }

  std::shared_ptr<ui::ScriptedDialogs> dialogos_;
  std::unique_ptr<ui::DialogsOverride> override_;
  std::vector<std::unique_ptr<helpers::BoundLineEdit>> cajas_;
  helpers::ControlArray<helpers::BoundLineEdit> campos_;
  QLabel estado_;
  media_prueba::ServidorPrueba servidor_;
  ServicioArticulos servicio_;
  std::string base_;
  std::vector<std::string> etiquetas_;
  std::vector<std::string> pedidosCodigo_;
  std::string codigo_;
  bool errorFlag_ = false;
  std::string mensaje_ = "sin cambios";
};

TEST_F(ServicioMaestro, FoundArticleFillsCodesLabelsAndStatus) {
  // An array holding one object reads as the object; brand text loses quotes and commas.
  Responder(R"([{"descripcion":"LECHE ENTERA 1 L","descRubro":"LACTEOS","descMarca":"LA O'VACA, \"SA\"",)"
            R"("descFamilia":"X","descUnidad":"LT"}])");
  EXPECT_EQ(Pedir(" 7791234 "), "LECHE ENTERA 1 L");
  EXPECT_FALSE(errorFlag_);
  EXPECT_EQ(mensaje_, "sin cambios");
  ASSERT_EQ(servidor_.rutas, std::vector<std::string>{"/art/7791234"});
  EXPECT_EQ(pedidosCodigo_, (std::vector<std::string>{"v_ta_rubros:LACTEOS", "V_TA_TipoArticulo:LA OVACA SA",
                                                       "v_ta_unidad:LT"}));
  EXPECT_EQ(Caja("idRubro"), "1");
  EXPECT_EQ(Caja("idTipo"), "2");
  EXPECT_EQ(Caja("idUnidad"), "3");
  EXPECT_EQ(etiquetas_, (std::vector<std::string>{"idRubro=LACTEOS", "idTipo=LA OVACA SA", "idUnidad=LT"}));
  EXPECT_EQ(estado_.text().toStdString(), "Encontrado...");
  EXPECT_EQ(Fondo(), QColor(0, 255, 0));
  EXPECT_TRUE(dialogos_->shown.empty());
}

TEST_F(ServicioMaestro, MissingKeysReadAsEmptyTexts) {
  Responder(R"({"descripcion":"YERBA"})");
  EXPECT_EQ(Pedir("1"), "YERBA");
  EXPECT_EQ(pedidosCodigo_, (std::vector<std::string>{"v_ta_rubros:", "V_TA_TipoArticulo:", "v_ta_unidad:"}));
  EXPECT_EQ(Caja("idRubro"), "1");
}

TEST_F(ServicioMaestro, ArticleNotInMasterBase) {
  for (const std::string cuerpo : {"", "  \r\n", R"({"descripcion":"   "})", "{}", R"([{"descRubro":"X"}])",
                                   R"({"descripcion":null,"descRubro":null})"}) {
    SCOPED_TRACE(cuerpo);
    Responder(cuerpo);
    errorFlag_ = false;
    mensaje_.clear();
    estado_.clear();
    EXPECT_EQ(Pedir("1"), "");
    EXPECT_TRUE(errorFlag_);
    EXPECT_EQ(mensaje_, ServicioArticulos::kNoExiste);
    EXPECT_EQ(estado_.text().toStdString(), ServicioArticulos::kNoExiste);
    EXPECT_EQ(Fondo(), QColor(255, 255, 255));
    EXPECT_TRUE(pedidosCodigo_.empty());
    EXPECT_EQ(Caja("idRubro"), "");
    EXPECT_TRUE(dialogos_->shown.empty());
  }
}

TEST_F(ServicioMaestro, NoBaseAddressIsNoErrorAndSendsNothing) {
  base_ = "   ";
  errorFlag_ = true;
  EXPECT_EQ(Pedir("1"), "");
  EXPECT_FALSE(errorFlag_);
  EXPECT_EQ(estado_.text().toStdString(), ServicioArticulos::kNoConfigurado);
  EXPECT_EQ(Fondo(), QColor(255, 255, 0));
  EXPECT_TRUE(servidor_.rutas.empty());
}

TEST_F(ServicioMaestro, BlankBarCodeAsksForIt) {
  EXPECT_EQ(Pedir("   "), "");
  EXPECT_TRUE(errorFlag_);
  EXPECT_EQ(mensaje_, "Debe informar el codigo.");
  ASSERT_EQ(dialogos_->shown.size(), 1u);
  EXPECT_EQ(dialogos_->shown[0].prompt, "Debe informar el numero de Codigo de Barras");
  EXPECT_EQ(dialogos_->shown[0].title, "Aviso al Operador");
  EXPECT_EQ(dialogos_->shown[0].style, ui::vbCritical);
  EXPECT_TRUE(servidor_.rutas.empty());
}

TEST_F(ServicioMaestro, BarCodeCannotChangeTheAddress) {
  Responder(R"({"descripcion":"X"})");
  Pedir("../x?y=1#z&w/..");
  base_ = servidor_.Base() + "/art?c=";
  Pedir("1&c=2");
  ASSERT_EQ(servidor_.rutas.size(), 2u);
  EXPECT_EQ(servidor_.rutas[0], "/art/..%2Fx%3Fy%3D1%23z%26w%2F..");  // one segment
  EXPECT_EQ(servidor_.rutas[1], "/art?c=1%26c%3D2");
  // A code of dots alone would climb out of the base path: refused, nothing sent.
  base_ = servidor_.Base() + "/art/";
  for (const char* puntos : {".", ".."}) {
    dialogos_->shown.clear();
    Pedir(puntos);
    ASSERT_EQ(dialogos_->shown.size(), 1u);
    EXPECT_NE(dialogos_->shown[0].prompt.find("Codigo de barras no valido"), std::string::npos);
  }
  EXPECT_EQ(servidor_.rutas.size(), 2u);
  EXPECT_EQ(articles::DireccionServicio(" http://h/a?codigo= ", " 12 34 "), "http://h/a?codigo=12%2034");
}

TEST_F(ServicioMaestro, SilentServerEndsWithTimeOutMessage) {
  servidor_.responder = [](const std::string&) { return Respuesta{200, "", "", true}; };
  servicio_.tiempoMs = 300;
  dialogos_->answers = {vb::vbRetry, vb::vbAbort};  // retry sends again, then give up
  EXPECT_EQ(Pedir("1"), "");
  EXPECT_FALSE(errorFlag_);  // left as the caller set it
  EXPECT_EQ(servidor_.rutas.size(), 2u);
  ASSERT_EQ(dialogos_->shown.size(), 2u);
  EXPECT_NE(dialogos_->shown[0].prompt.find("no respondio en 1 segundos"), std::string::npos)
      << dialogos_->shown[0].prompt;
  EXPECT_EQ(estado_.text().toStdString(), ServicioArticulos::kNoConecta);
  EXPECT_EQ(Fondo(), QColor(255, 255, 0));
}

TEST_F(ServicioMaestro, NoServerListeningIsReported) {
  base_ = "http://127.0.0.1:1/art/";
  EXPECT_EQ(Pedir("1"), "");
  ASSERT_EQ(dialogos_->shown.size(), 1u);
  EXPECT_NE(dialogos_->shown[0].prompt.find("No se pudo conectar al web service de articulos: conexion rechazada"),
            std::string::npos)
      << dialogos_->shown[0].prompt;
  // A password written into the address is never quoted.
  dialogos_->shown.clear();
  base_ = "http://usuario:secreto@127.0.0.1:1/art/";
  Pedir("1");
  ASSERT_EQ(dialogos_->shown.size(), 1u);
  EXPECT_EQ(dialogos_->shown[0].prompt.find("secreto"), std::string::npos);
  EXPECT_FALSE(errorFlag_);
}

TEST_F(ServicioMaestro, MalformedAnswers) {
  struct Caso {
    std::string cuerpo;
    int estado;
    std::string texto;  // in the error dialog
  };
  for (const Caso& c : std::vector<Caso>{
           {"<html>oops</html>", 200, "no es un objeto JSON"},
           {"not found", 404, "respondio con el estado 404"},
           {R"({"descripcion":"LECHE","descRubro":null})", 200, "(94)"},
           {R"({"descripcion":"LECHE","descRubro":{"a":1}})", 200, "(13)"},
           {std::string(5000, ' ') + "{}", 200, "demasiado grande"}}) {
    SCOPED_TRACE(c.cuerpo.substr(0, 40));
    servidor_.responder = [c](const std::string&) { return Respuesta{c.estado, "text/plain", c.cuerpo, false}; };
    servicio_.maxBytes = 4096;
    dialogos_->shown.clear();
    errorFlag_ = false;
    Pedir("1");
    ASSERT_EQ(dialogos_->shown.size(), 1u);
    EXPECT_NE(dialogos_->shown[0].prompt.find(c.texto), std::string::npos) << dialogos_->shown[0].prompt;
    EXPECT_FALSE(errorFlag_);
    EXPECT_TRUE(pedidosCodigo_.empty());
  }
}

// A request that could not be sent or answered whole is neither a reply nor "not in the master
// base": it goes to the error dialog and nothing reaches the form or the code tables.
TEST_F(ServicioMaestro, RequestNotAnsweredWholeGoesToTheErrorDialog) {
  const std::string json =
      R"({"descripcion":"LECHE ENTERA","descRubro":"LACTEOS","descMarca":"LA VACA","descUnidad":"LT"})";
  const std::string https = "Location: https://127.0.0.1:" + servidor_.Base().substr(servidor_.Base().rfind(':') + 1) +
                            "/art/1";
  struct Caso {
    const char* nombre;
    Respuesta r;
  };
  const Caso casos[] = {
      {"body cut", {200, "application/json", json, false, {}, 40}},
      {"error body cut", {404, "application/json", json, false, {}, 40}},
      {"redirect loop", {302, "text/plain", "", false, {"Location: /art/1"}}},
      {"redirect to a closed port", {302, "text/plain", "", false, {"Location: http://127.0.0.1:1/art/1"}}},
      {"redirect to https", {302, "text/plain", "", false, {https}}},
      {"redirect to file", {302, "text/plain", "", false, {"Location: file:///etc/hostname"}}},
      {"redirect nowhere", {302, "application/json", json}},
      {"closed unanswered", {200, "", "", false, {}, -1, true}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    servidor_.responder = [c](const std::string&) { return c.r; };
    dialogos_->shown.clear();
    errorFlag_ = false;
    mensaje_ = "sin cambios";
    EXPECT_EQ(Pedir("1"), "");
    ASSERT_EQ(dialogos_->shown.size(), 1u);
    EXPECT_NE(dialogos_->shown[0].prompt.find("web service de articulos"), std::string::npos)
        << dialogos_->shown[0].prompt;
    EXPECT_FALSE(errorFlag_);
    EXPECT_EQ(mensaje_, "sin cambios");
    EXPECT_EQ(estado_.text().toStdString(), ServicioArticulos::kNoConecta);
    EXPECT_TRUE(pedidosCodigo_.empty());
    EXPECT_TRUE(etiquetas_.empty());
    EXPECT_EQ(Caja("idRubro"), "");
  }
  // A redirect the client may follow still reaches the reply.
  servidor_.responder = [json](const std::string& ruta) {
    if (ruta == "/art/1") return Respuesta{301, "text/plain", "", false, {"Location: /otra/1"}};
    return Respuesta{200, "application/json", json};
  };
  dialogos_->shown.clear();
  EXPECT_EQ(Pedir("1"), "LECHE ENTERA");
  EXPECT_TRUE(dialogos_->shown.empty());
  EXPECT_EQ(Caja("idRubro"), "1");
}

// A reply's texts are held to what their columns take: 100 characters of the article's
// description, 50 of a code table's; a character is never split.
TEST_F(ServicioMaestro, TextsAreHeldToTheirColumns) {
  std::string unidad(49, 'u');
  unidad += "\xF0\x9F\x98\x80zz";  // the 50th character takes four bytes
  Responder(R"({"descripcion":")" + std::string(99, 'd') + "\xC3\xA9" + std::string(200, 'x') +
            R"(","descRubro":")" + std::string(150000, 'r') + R"(","descMarca":")" + std::string(8000, 'm') +
            R"(","descFamilia":")" + std::string(60, 'f') + R"(","descUnidad":")" + unidad + R"("})");
  // Long texts are compared by their start and length, so that a failure stays readable.
  auto corto = [](std::vector<std::string> v) {
    for (std::string& t : v) t = t.substr(0, 80) + " (" + std::to_string(t.size()) + " bytes)";
    return v;
  };
  EXPECT_EQ(corto({Pedir("1")}), corto({std::string(99, 'd') + "\xC3\xA9"}));
  const std::string r50(50, 'r'), m50(50, 'm'), u50 = std::string(49, 'u') + "\xF0\x9F\x98\x80";
  EXPECT_EQ(corto(pedidosCodigo_), corto({"v_ta_rubros:" + r50, "V_TA_TipoArticulo:" + m50, "v_ta_unidad:" + u50}));
  EXPECT_EQ(corto(etiquetas_), corto({"idRubro=" + r50, "idTipo=" + m50, "idUnidad=" + u50}));
  articles::DatosMaestro datos;
  ASSERT_TRUE(articles::LeerRespuestaMaestra(R"({"descripcion":"a","descFamilia":")" + std::string(60, 'f') + "\"}",
                                             datos));
  EXPECT_EQ(datos.descFamilia, std::string(50, 'f'));
}

// A lone surrogate half in an escape reaches the form and the code tables as U+FFFD, the
// character a label shows for it.
TEST_F(ServicioMaestro, LoneSurrogateReadsAsReplacementCharacter) {
  Responder(R"({"descripcion":"A\ud800B","descRubro":"\udc00","descMarca":"\ud83d\ude00","descUnidad":"x\ud800"})");
  const std::string fffd = "\xEF\xBF\xBD";
  EXPECT_EQ(Pedir("1"), "A" + fffd + "B");
  EXPECT_EQ(pedidosCodigo_, (std::vector<std::string>{"v_ta_rubros:" + fffd, "V_TA_TipoArticulo:\xF0\x9F\x98\x80",
                                                       "v_ta_unidad:x" + fffd}));
}

TEST_F(ServicioMaestro, IgnoringABadAnswerEndsAsNotFound) {
  Responder("<html>");
  dialogos_->answers = {vb::vbIgnore};
  EXPECT_EQ(Pedir("1"), "");
  EXPECT_TRUE(errorFlag_);
  EXPECT_EQ(estado_.text().toStdString(), ServicioArticulos::kNoExiste);
}

TEST_F(ServicioMaestro, FailingCodeLookupGoesToTheErrorDialog) {
  Responder(R"({"descripcion":"LECHE","descRubro":"A"})");
  servicio_.elCodigo = [](const std::string&, std::string&) -> std::string { throw vb::VbError(5, "sin tabla"); };
  EXPECT_EQ(Pedir("1"), "LECHE");  // read before the failure
  ASSERT_EQ(dialogos_->shown.size(), 1u);
  EXPECT_NE(dialogos_->shown[0].prompt.find("sin tabla"), std::string::npos);
  EXPECT_EQ(estado_.text().toStdString(), ServicioArticulos::kNoConecta);
}

TEST_F(ServicioMaestro, ButtonPutsTheDescriptionOrEmptiesIt) {
  auto caja = [this](const char* c) { return campos_(helpers::ManejoControles().IndiceDeCampo(c, campos_)); };
  caja("Codigo")->SetText("779");
  caja("Descripcion")->SetText("vieja");
  Responder(R"({"descripcion":"AZUCAR"})");
  servicio_.CmdMaestroClick();
  EXPECT_EQ(Caja("Descripcion"), "AZUCAR");
  EXPECT_EQ(estado_.text().toStdString(), "Correcto.");

  Responder("");
  servicio_.CmdMaestroClick();
  EXPECT_EQ(Caja("Descripcion"), "");
  EXPECT_EQ(estado_.text().toStdString(), ServicioArticulos::kNoExiste);

  // Not configured: no error, the description box is emptied and the message stays.
  base_ = "";
  caja("Descripcion")->SetText("vieja");
  servicio_.CmdMaestroClick();
  EXPECT_EQ(Caja("Descripcion"), "");
  EXPECT_EQ(estado_.text().toStdString(), ServicioArticulos::kNoConfigurado);
}

}  // namespace
