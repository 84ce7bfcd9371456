// The form's maintenance procedures: marking whole tables as sent, and running a view script
// with its passes, its error log and the file opened at the end.
#include <QLabel>
#include <QTest>
#include <filesystem>
#include <regex>

#include "export/FrmEnvioIMaestros.h"
#include "outside/runtime/Cp1252.h"
#include "tests/export/BaseExport.h"

namespace prueba_envio {
namespace {

class FormMarcado : public BaseExport {
 protected:
  void SetUp() override {
    BaseExport::SetUp();
    setenv("TMPDIR", carpeta_.c_str(), 1);
    gUsuarioLogeado() = "ADMIN";
    form_ = std::make_unique<envio::FrmEnvioIMaestros>();
    form_->AlFinalizar = [] {};
    form_->AbrirArchivo = [this](const std::string& r) {
      abiertos_.push_back(r);
      return true;
    };
    form_->PrimeraActivacion = false;
  }
  void TearDown() override {
    form_.reset();
    unsetenv("TMPDIR");
    BaseExport::TearDown();
  }
  void Campo(const char* dataField, const std::string& texto) {
    int i = helpers::ManejoControles().IndiceDeCampo(dataField, form_->txtFields);
    form_->txtFields(i)->SetText(texto);
  }
  std::string Script(const std::string& texto) {
    const std::string ruta = carpeta_ + "/vistas.sql";
    std::ofstream(ruta, std::ios::binary) << texto;
    return ruta;
  }
  std::vector<std::string> Logs() const {
    std::vector<std::string> r;
    for (const auto& e : std::filesystem::recursive_directory_iterator(carpeta_))
      if (std::regex_match(e.path().filename().string(), std::regex("Script[0-9]+\\.TXT"))) r.push_back(e.path().string());
    return r;
  }

  std::unique_ptr<envio::FrmEnvioIMaestros> form_;
  std::vector<std::string> abiertos_;
};

TEST_F(FormMarcado, MarcaLoNoTransmitidoConElNumeroYLaLista) {
  Campo("Transmision", "16");
  Campo("IDLISTA", "1");
  form_->MarcarTransmitidos();
  EXPECT_TRUE(dialogos_->shown.empty()) << Mensajes();
  // Sent rows keep their number; the unsent and the Null ones get 16.
  EXPECT_EQ(Consultar("SELECT TRANSMISION FROM V_TA_UNIDAD ORDER BY ID"), (std::vector<std::string>{"3", "16", "16"}));
  EXPECT_EQ(Consultar("SELECT TRANSMISION FROM MA_CUENTAS ORDER BY ID"), (std::vector<std::string>{"3", "16", "16"}));
  EXPECT_EQ(Consultar("SELECT TRANSMISION FROM V_TA_DEPOSITO ORDER BY rowid"), (std::vector<std::string>{"3", "16"}));
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE TRANSMISION = 0 OR TRANSMISION IS NULL"),
            (std::vector<std::string>{"0"}));
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE TRANSMISION = 16 AND DESDETRIGGER <> 1"),
            (std::vector<std::string>{"0"}));
  // Only the prices of list "   1"; a sent price of the same article and list keeps its number;
  // the equivalences are not marked here.
  EXPECT_EQ(Consultar("SELECT IDLISTA || '=' || IFNULL(TRANSMISION, '') FROM V_MA_PRECIOS ORDER BY ID"),
            (std::vector<std::string>{"   1=3", "   1=16", "   1=16", "   2=40"}));
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM S_TA_EQUIV WHERE TRANSMISION = 16"), (std::vector<std::string>{"0"}));
  EXPECT_NE(form_->lblActualizando->text().toStdString().find("Actualizando Transmisión de Precios ("), std::string::npos)
      << form_->lblActualizando->text().toStdString();
}

TEST_F(FormMarcado, SinNumeroValidoNoMarcaNada) {
  auto antes = Marcas();
  for (const char* numero : {"", "16 OR 1=1", "0"}) {
    dialogos_->shown.clear();
    Campo("Transmision", numero);
    form_->MarcarTransmitidos();
    ASSERT_EQ(dialogos_->shown.size(), 1u) << numero;
    EXPECT_EQ(dialogos_->shown[0].title, "Aviso al operador...");
  }
  EXPECT_EQ(Marcas(), antes);
}

TEST_F(FormMarcado, ElScriptTerminaEnVariasPasadasSinRepetirLoQueYaCorrio) {
  // The insert into PRUEBA_B waits for the table created further down; the other insert must
  // run once, the drop only in the first pass, and "already exists" is not an error worth logging.
  const std::string ruta = Script(
      "DROP TABLE IF EXISTS PRUEBA_C\r\n"
      "GO\r\n"
      "INSERT INTO PRUEBA_B (X) VALUES ('<DATE>')\r\n"
      "go\r\n"
      "INSERT INTO TA_PAISES (CODIGO, DESCRIPCION) VALUES ('ZZ', 'Prueba')\r\n"
      "/\r\n"
      "CREATE TABLE PRUEBA_B (X VARCHAR(30))\r\n"
      "GO\r\n"
      "CREATE TABLE V_TA_UNIDAD (X INT)\r\n"
      "GO\r\n");
  form_->VerVistas(ruta);
  EXPECT_TRUE(dialogos_->shown.empty()) << Mensajes();
  EXPECT_TRUE(abiertos_.empty());
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM TA_PAISES WHERE CODIGO = 'ZZ'"), (std::vector<std::string>{"1"}));
  auto fechas = Consultar("SELECT X FROM PRUEBA_B");
  ASSERT_EQ(fechas.size(), 1u);
  EXPECT_TRUE(std::regex_match(fechas[0], std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}T00:00:00"))) << fechas[0];
}

TEST_F(FormMarcado, LosErroresQueImportanVanAlLogYSeAbre) {
  const std::string ruta = Script("SELEC mal escrito\nGO\nINSERT INTO NO_EXISTE_NUNCA VALUES (1)\n");
  form_->VerVistas(ruta);
  auto logs = Logs();
  ASSERT_EQ(logs.size(), 1u);
  ASSERT_EQ(dialogos_->shown.size(), 1u);
  EXPECT_EQ(dialogos_->shown[0].prompt, "Se detectaron errores, consulte el archivo " + logs[0]);
  EXPECT_EQ(abiertos_, (std::vector<std::string>{logs[0]}));
  const std::string log = LeerArchivo(logs[0]);
  const std::string asteriscos(112, '*');
  EXPECT_EQ(log.rfind(asteriscos + "\r\n", 0), 0u);
  EXPECT_NE(log.find("SELEC mal escrito"), std::string::npos) << log;
  // What still misses its table after the last pass is reported too.
  EXPECT_NE(log.find("  Error 208 "), std::string::npos) << log;
  EXPECT_NE(log.find("NO_EXISTE_NUNCA"), std::string::npos) << log;
}

// A script that opens a transaction and never closes it would keep its rows uncommitted and
// every other connection locked out for as long as the session lives: after the passes the
// transaction is rolled back and the log says so. One that closes its own is left alone.
TEST_F(FormMarcado, UnaTransaccionQueElScriptDejaAbiertaSeDeshaceYSeDice) {
  struct Caso {
    const char* nombre;
    const char* cierre;
    bool queda;
  };
  for (const Caso& c : {Caso{"abierta", "", false}, Caso{"confirmada", "GO\r\nCOMMIT TRANSACTION\r\n", true},
                        Caso{"deshecha", "GO\r\nROLLBACK TRANSACTION\r\n", false}}) {
    SCOPED_TRACE(c.nombre);
    dialogos_->shown.clear();
    abiertos_.clear();
    for (const auto& l : Logs()) std::filesystem::remove(l);
    EjecutarSql(base_, "DELETE FROM TA_PAISES WHERE CODIGO IN ('ZY', 'ZX')");
    const std::string ruta = Script(std::string("BEGIN TRANSACTION\r\nGO\r\n"
                                                "INSERT INTO TA_PAISES (CODIGO, DESCRIPCION) VALUES ('ZY', 'Prueba')\r\n") +
                                    c.cierre);
    form_->VerVistas(ruta);
    EXPECT_FALSE(ConexionDB().gCnn.StatementTransactionOpen());
    // Another program writes at once.
    EXPECT_EQ(soporte::EjecutarSql(base_, "INSERT INTO TA_PAISES (CODIGO, DESCRIPCION) VALUES ('ZX', 'Otra')"), "");
    EXPECT_EQ(Consultar("SELECT COUNT(*) FROM TA_PAISES WHERE CODIGO = 'ZY'"),
              (std::vector<std::string>{c.queda ? "1" : "0"}));
    if (std::string(c.nombre) != "abierta") {
      EXPECT_TRUE(dialogos_->shown.empty()) << Mensajes();
      continue;
    }
    auto logs = Logs();
    ASSERT_EQ(logs.size(), 1u);
    ASSERT_EQ(dialogos_->shown.size(), 1u);
    EXPECT_EQ(dialogos_->shown[0].prompt, "Se detectaron errores, consulte el archivo " + logs[0]);
    const std::string log = sys::FromCp1252(LeerArchivo(logs[0]));
    EXPECT_NE(log.find("dejó abierta una transacción"), std::string::npos) << log;
  }
}

// A NUL anywhere in a script ends the statement it stands in for the engine: the script is
// refused whole, before its first batch runs, with a Spanish message.
TEST_F(FormMarcado, UnScriptConUnNuloNoEjecutaNada) {
  EjecutarSql(base_, "DELETE FROM TA_PAISES WHERE CODIGO IN ('ZW', 'ZV')");
  const std::string ruta = Script(std::string("INSERT INTO TA_PAISES (CODIGO, DESCRIPCION) VALUES ('ZW', 'Antes')\r\nGO\r\n"
                                              "UPDATE TA_PAISES SET DESCRIPCION = 'cambiada' WHERE CODIGO = 'ZW'") +
                                  std::string(1, '\0') + " AND 1 = 0\r\nGO\r\n"
                                  "INSERT INTO TA_PAISES (CODIGO, DESCRIPCION) VALUES ('ZV', 'Despues')\r\n");
  form_->VerVistas(ruta);
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM TA_PAISES WHERE CODIGO IN ('ZW', 'ZV')"), (std::vector<std::string>{"0"}));
  ASSERT_EQ(dialogos_->shown.size(), 1u) << Mensajes();
  EXPECT_NE(dialogos_->shown[0].prompt.find("carácter nulo en la línea 3"), std::string::npos) << Mensajes();
}

TEST_F(FormMarcado, SinScriptSeUsaElDialogoDeErrores) {
  form_->VerVistas(carpeta_ + "/no_hay.sql");
  ASSERT_EQ(dialogos_->shown.size(), 1u);
  EXPECT_NE(dialogos_->shown[0].prompt.find("Ha ocurrido el Siguiente Error"), std::string::npos) << Mensajes();
  form_->VerVistas("");
  EXPECT_EQ(dialogos_->shown.size(), 1u);
}

TEST_F(FormMarcado, Ejecutar2AbreElArchivoSinComillas) {
  form_->Ejecutar2("\"/tmp/un archivo.txt\"", true);
  form_->Ejecutar2("/tmp/otro.txt");
  EXPECT_EQ(abiertos_, (std::vector<std::string>{"/tmp/un archivo.txt", "/tmp/otro.txt"}));
}

}  // namespace
}  // namespace prueba_envio
namespace prueba_envio {
namespace {
// A line "GO" or "/" inside a literal or a comment that spans lines is part of its statement;
// a "drop " inside a literal or comment makes no statement a DROP that later passes leave out.
TEST_F(FormMarcado, LaDivisionDelScriptNoCortaLiteralesNiComentarios) {
  const std::string ruta = Script(
      "INSERT INTO TA_PAISES (CODIGO, DESCRIPCION) VALUES ('ZW', 'uno\r\nGO\r\ntres')\r\n"
      "GO\r\n"
      "/* primero\r\n"
      "/\r\n"
      "*/ INSERT INTO TA_PAISES (CODIGO, DESCRIPCION) VALUES ('ZV', 'dos')\r\n"
      "GO\r\n"
      "-- se hizo drop de la vieja\r\n"
      "INSERT INTO PRUEBA_D (X) VALUES ('drop ')\r\n"
      "GO\r\n"
      "CREATE TABLE PRUEBA_D (X VARCHAR(30))\r\n"
      "GO\r\n");
  form_->VerVistas(ruta);
  EXPECT_TRUE(dialogos_->shown.empty()) << Mensajes();
  EXPECT_EQ(Consultar("SELECT DESCRIPCION FROM TA_PAISES WHERE CODIGO IN ('ZW', 'ZV') ORDER BY CODIGO"),
            (std::vector<std::string>{"dos", "uno\r\nGO\r\ntres"}));
  EXPECT_EQ(Consultar("SELECT X FROM PRUEBA_D"), (std::vector<std::string>{"drop "}));
}
}  // namespace
}  // namespace prueba_envio
