// The unattended run: every row of every table (and the optional ones), nothing marked, its
// own numbering and log row, the archive in list order, and a failure exit when anything fails.
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <sstream>
#include <random>
#include <sys/stat.h>

#include "common/Arranque.h"
#include "common/Sesion.h"
#include "tests/export/BaseExport.h"
#include "tests/support/Semilla.h"

namespace fs = std::filesystem;

namespace prueba_envio {
namespace {

class Automatica : public BaseExport {};

TEST_F(Automatica, TransmiteTodoSinMarcarYCierraLaTransmision) {
  const auto marcas = Marcas();
  ASSERT_TRUE(motor_->GeneraAutomatica()) << motor_->MensajeError() << "\n" << Mensajes();
  // Numbered after the largest number of any kind (T 40).
  EXPECT_EQ(motor_->NumeroTransmision(), 41);
  EXPECT_EQ(Marcas(), marcas);
  std::vector<std::string> esperadas(envio::kMiembrosZip.begin(), envio::kMiembrosZip.end());
  EXPECT_EQ(EntradasZip(Zip()), esperadas);
  std::vector<std::string> enCarpeta;
  for (const auto& e : fs::directory_iterator(envio_)) enCarpeta.push_back(e.path().filename().string());
  EXPECT_EQ(enCarpeta, (std::vector<std::string>{"Archivos.zip"}));

  const std::string control = LeerEntradaZip(Zip(), "CONTROLMA.DAT");
  EXPECT_EQ(control.substr(0, control.find("V_TA_UNIDAD")),
            "Trasmision\r\n41\r\nADMIN\r\n" + envio_ + "/ControlMA.dat\r\nEMPRESA\r\nPRECIOS_SI\r\n");
  EXPECT_NE(control.find("\r\nB_CODIGOS\r\n"), std::string::npos);
  EXPECT_LT(control.find("\r\nB_CODIGOS\r\n"), control.find("\r\nB_ALIAS\r\n"));
  EXPECT_EQ(LeerEntradaZip(Zip(), "V_TA_UNIDAD.DAT"), "  UN\tUnidad\t\r\n  KG\tKilogramo\t\r\n  LT\tLitro\t\r\n");
  EXPECT_EQ(LeerEntradaZip(Zip(), "B_ALIAS.DAT"),
            "YERBA\t                      101\t\r\nLECHE DESC.\t                      102\t\r\n");

  std::string tablas;
  for (const char* t : envio::kTablasMaestras) tablas += (tablas.empty() ? "" : ",") + std::string(t);
  tablas += ",B_CODIGOS,B_ALIAS";
  auto fila = Consultar(
      "SELECT TIPO, TRANSMISION, FECHA, Responsable_Envio, registros_enviados, ANULADO, FECHAFIN IS NOT NULL, LOG, "
      "ubicacion_archivo FROM MV_TRANSMISIONES WHERE TRANSMISION = 41");
  ASSERT_EQ(fila.size(), 1u);
  EXPECT_EQ(fila[0].substr(0, 5), "M|41|");
  EXPECT_EQ(fila[0].substr(fila[0].find("|ADMIN|")),
            "|ADMIN|" + std::to_string(motor_->RegistrosEnviados) + "|0|1|" + tablas + "|" + envio_);
  // The date is stored as a date the unfinished-transmission query can compare, not as regional text.
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE TRANSMISION = 41 AND FECHA >= '2005-09-28'"),
            (std::vector<std::string>{"1"}));
  // Only one deleted price is consumed.
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM V_MV_PRECIOSHIS WHERE OBSERVACIONES = 'BAJA'"),
            (std::vector<std::string>{"1"}));
  // No marking statement at all.
  for (const auto& s : sentencias_) EXPECT_EQ(s.find("SET TRANSMISION"), std::string::npos) << s;
  // The progress window showed each table, in order.
  std::vector<std::string> ventana;
  for (const auto& v : avisos_.ventana)
    if (v.rfind("Exportando Tablas|", 0) == 0 && v.size() > 18 && v.find("|Campos") != std::string::npos &&
        v != "Exportando Tablas|Campos|")
      ventana.push_back(v.substr(18, v.find('|', 18) - 18));
  std::vector<std::string> orden(envio::kTablasMaestras.begin(), envio::kTablasMaestras.end());
  orden.push_back("B_CODIGOS");
  orden.push_back("B_ALIAS");
  EXPECT_EQ(ventana, orden);
  EXPECT_EQ(avisos_.ventana.front(), "Mostrar:Cargando");
  EXPECT_EQ(avisos_.ventana.back(), "Cerrar");
}

// Other programs and machines drop files into the export folder: links planted under the
// names of the run's files are replaced by the run's files, never written through.
TEST_F(Automatica, LosEnlacesPlantadosEnLaCarpetaNoSeSiguen) {
  fs::create_directories(envio_);
  const std::string fuera = base_ + ".fuera";
  fs::create_directories(fuera);
  {
    std::ofstream(fuera + "/victima.txt", std::ios::binary) << "de otro";
  }
  fs::create_symlink(fuera + "/victima.txt", envio_ + "/V_TA_UNIDAD.dat");
  fs::create_symlink(fuera + "/creado.txt", envio_ + "/ControlMA.dat");
  ASSERT_TRUE(motor_->GeneraAutomatica()) << motor_->MensajeError() << "\n" << Mensajes();
  std::ifstream in(fuera + "/victima.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "de otro");
  EXPECT_FALSE(fs::exists(fuera + "/creado.txt"));
  EXPECT_EQ(LeerEntradaZip(Zip(), "V_TA_UNIDAD.DAT"), "  UN\tUnidad\t\r\n  KG\tKilogramo\t\r\n  LT\tLitro\t\r\n");
  EXPECT_EQ(LeerEntradaZip(Zip(), "CONTROLMA.DAT").substr(0, 14), "Trasmision\r\n41");
  std::vector<std::string> enCarpeta;
  for (const auto& e : fs::directory_iterator(envio_)) enCarpeta.push_back(e.path().filename().string());
  EXPECT_EQ(enCarpeta, (std::vector<std::string>{"Archivos.zip"}));
  fs::remove_all(fuera);
}

// What others leave under a table's name (a pipe, a folder, a link to a folder) makes that table
// fail, and stays as it was: the run removes only a file it wrote itself.
TEST_F(Automatica, LoQueOtrosDejanBajoElNombreDeUnaTablaQueFallaSeQueda) {
  const unsigned semilla = soporte::Semilla();
  SCOPED_TRACE(soporte::TextoSemilla(semilla));
  std::mt19937 azar(semilla);
  fs::create_directories(envio_);
  const std::string fuera = base_ + ".fuera";
  fs::create_directories(fuera + "/carpeta");
  std::vector<std::string> tablas(envio::kTablasMaestras.begin(), envio::kTablasMaestras.end());
  std::shuffle(tablas.begin(), tablas.end(), azar);
  tablas.resize(3);
  std::vector<fs::file_type> tipos;
  for (const std::string& t : tablas) {
    const std::string ruta = envio_ + "/" + t + ".dat";
    switch (azar() % 3) {
      case 0: ASSERT_EQ(::mkfifo(ruta.c_str(), 0644), 0); break;
      case 1: fs::create_directory(ruta); break;
      default: fs::create_directory_symlink(fuera + "/carpeta", ruta); break;
    }
    tipos.push_back(fs::symlink_status(ruta).type());
  }
  EXPECT_FALSE(motor_->GeneraAutomatica());
  for (size_t i = 0; i < tablas.size(); ++i)
    EXPECT_EQ(fs::symlink_status(envio_ + "/" + tablas[i] + ".dat").type(), tipos[i]) << tablas[i];
  EXPECT_TRUE(fs::is_directory(fuera + "/carpeta"));
  fs::remove_all(fuera);
}

TEST_F(Automatica, SinTablasOpcionalesYConElRegistroVacioEsLaUno) {
  EjecutarSql(base_, "DROP TABLE B_CODIGOS; DROP TABLE B_ALIAS; DELETE FROM MV_TRANSMISIONES;");
  ASSERT_TRUE(motor_->GeneraAutomatica()) << motor_->MensajeError();
  EXPECT_EQ(motor_->NumeroTransmision(), 1);
  EXPECT_EQ(EntradasZip(Zip()).size(), 28u);
  EXPECT_EQ(LeerEntradaZip(Zip(), "CONTROLMA.DAT").substr(0, 15), "Trasmision\r\n1\r\n");
  EXPECT_EQ(Consultar("SELECT TRANSMISION FROM MV_TRANSMISIONES"), (std::vector<std::string>{"1"}));
}

TEST_F(Automatica, UnaTablaQueFallaDejaLaTransmisionAbiertaYNoHayArchivo) {
  fs::create_directories(envio_ + "/MA_CUENTAS.dat");
  EXPECT_FALSE(motor_->GeneraAutomatica());
  EXPECT_TRUE(motor_->HuboError);
  EXPECT_FALSE(fs::exists(Zip()));
  auto fila = Consultar("SELECT FECHAFIN IS NULL, LOG FROM MV_TRANSMISIONES WHERE TRANSMISION = 41");
  ASSERT_EQ(fila.size(), 1u);
  EXPECT_EQ(fila[0].substr(0, 2), "1|");
  EXPECT_EQ(fila[0].find("MA_CUENTAS,"), std::string::npos);
  EXPECT_NE(Mensajes().find("MA_CUENTAS"), std::string::npos);
}

// Another program takes the database for writing at the run's statement `en` (its text, as
// the run sends it, starting with it) and keeps it to the end: the run fails after waiting out
// the time-out once, leaves its row unclosed and no archive.
class AutomaticaBloqueada : public Automatica {
 protected:
  void TearDown() override {
    Soltar();
    Automatica::TearDown();
  }
  void BloquearEn(const std::string& en, int vez = 1) {
    // The hook is copied into each helper of the run: the count is the test's.
    vistas_ = 0;
    motor_->AlEjecutar = [this, en, vez](const std::string& s) {
      sentencias_.push_back(s);
      if (!otro_ && s.rfind(en, 0) == 0 && ++vistas_ == vez) {
        sqlite3_open(base_.c_str(), &otro_);
        ASSERT_EQ(sqlite3_exec(otro_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
      }
    };
  }
  void Soltar() {
    if (otro_) sqlite3_exec(otro_, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(otro_);
    otro_ = nullptr;
  }
  // The same when the closing starts (the progress says so just before its transaction).
  void BloquearAlCerrar() {
    motor_ = std::make_unique<envio::MotorTransmision>(gancho_, *db_);
    motor_->UnidadNegocio = "   1";
    motor_->UsuarioLogeado = "ADMIN";
    motor_->entradas.Transmision = "15";
    motor_->entradas.ResponsableEnvio = "ANA";
    motor_->entradas.Carpeta = envio_;
    motor_->entradas.chkPrecios = 1;
    gancho_.alEstado = [this](const std::string& t) {
      if (!otro_ && (t == "Marcando registros transmitidos" || t == "Cerrando la transmisión")) {
        sqlite3_open(base_.c_str(), &otro_);
        ASSERT_EQ(sqlite3_exec(otro_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
      }
    };
  }
  // `manual`: the form's run of transmission 15, which marks what it sends; else the unattended one.
  void ComprobarUnaEspera(const std::string& traza, bool manual = false) {
    SCOPED_TRACE(traza + (manual ? " (manual)" : ""));
    db_->gCnn.CommandTimeout = 1;
    const long antes = db_->gCnn.TimeOuts();
    const auto marcas = Marcas();
    // An unattended run leaves its own inputs behind.
    motor_->entradas.Transmision = "15";
    motor_->entradas.ChkMovimientos = 0;
    EXPECT_FALSE(manual ? (motor_->TransmitirMaestros(), motor_->Exito()) : motor_->GeneraAutomatica());
    ASSERT_TRUE(otro_ != nullptr) << "the statement never came";
    EXPECT_EQ(db_->gCnn.TimeOuts() - antes, 1) << Mensajes();
    EXPECT_TRUE(motor_->HuboError);
    Soltar();
    EXPECT_FALSE(fs::exists(Zip()));
    EXPECT_EQ(Marcas(), marcas);
    EXPECT_EQ(Consultar("SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE FECHAFIN IS NULL AND TRANSMISION = " +
                        std::string(manual ? "15" : "41")),
              (std::vector<std::string>{"1"}));
  }
  // Between two tables of the unattended run: when its window names `tabla`.
  void BloquearAntesDe(const std::string& tabla) {
    BloquearAlCerrar();
    gancho_.alEstado = [this, tabla](const std::string& t) {
      if (!otro_ && t == tabla) {
        sqlite3_open(base_.c_str(), &otro_);
        ASSERT_EQ(sqlite3_exec(otro_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
      }
    };
  }
  struct AvisosConGancho : AvisosGrabados {
    std::function<void(const std::string&)> alEstado;
    void Estado(const std::string& t) override {
      AvisosGrabados::Estado(t);
      if (alEstado) alEstado(t);
    }
    bool ActualizarProgreso(const std::string& t, const std::string& d1, const std::string& d2) override {
      if (alEstado && t == "Exportando Tablas" && d2 == "Campos") alEstado(d1);
      return AvisosGrabados::ActualizarProgreso(t, d1, d2);
    }
  } gancho_;
  sqlite3* otro_ = nullptr;
  int vistas_ = 0;
};

TEST_F(AutomaticaBloqueada, UnaEsperaAgotadaNoSeRepiteAlSalir) {
  const struct {
    const char* sentencia;
    int vez;
  } casos[] = {{"SELECT TOP 1 * FROM V_TA_UNIDAD", 1},       // the control file
               {"SELECT TOP 1 * FROM V_MA_PRECIOS", 1},      // its last table
               {"UPDATE MV_TRANSMISIONES SET LOG", 1},       // the first table's log line
               {"UPDATE MV_TRANSMISIONES SET LOG", 12}};     // a table halfway
  for (const auto& c : casos) {
    for (bool manual : {false, true}) {
      BloquearEn(c.sentencia, c.vez);
      ComprobarUnaEspera(std::string(c.sentencia) + " #" + std::to_string(c.vez), manual);
      EjecutarSql(base_, "DELETE FROM MV_TRANSMISIONES WHERE TRANSMISION IN (15, 41)");
      fs::remove_all(envio_);
      fs::create_directories(envio_);
    }
  }
}

TEST_F(AutomaticaBloqueada, EntreDosTablasSeEsperaUnaVez) {
  BloquearAntesDe("V_TA_POLITICAPRECIOS");
  ComprobarUnaEspera("antes de V_TA_POLITICAPRECIOS");
}

// The first optional table meets the lock: the second one is not looked for.
TEST_F(AutomaticaBloqueada, UnaTablaOpcionalQueEsperoNoHaceBuscarLaOtra) {
  BloquearEn("SELECT * FROM B_CODIGOS");
  ComprobarUnaEspera("B_CODIGOS");
}

TEST_F(AutomaticaBloqueada, UnCierreQueEsperoNoEsperaOtraVez) {
  for (bool manual : {false, true}) {
    BloquearAlCerrar();
    ComprobarUnaEspera("el cierre", manual);
    EjecutarSql(base_, "DELETE FROM MV_TRANSMISIONES WHERE TRANSMISION IN (15, 41)");
    fs::remove_all(envio_);
    fs::create_directories(envio_);
  }
}

// Wherever after its row the lock comes, one wait.
TEST_F(AutomaticaBloqueada, DondeSeaQueLlegueElBloqueoSeEsperaUnaVez) {
  const unsigned semilla = soporte::Semilla();
  SCOPED_TRACE(soporte::TextoSemilla(semilla));
  std::mt19937 azar(semilla);
  // The statements of a run that goes through, from its control file on.
  ASSERT_TRUE(motor_->GeneraAutomatica()) << Mensajes();
  std::vector<std::string> propias;
  bool despues = false;
  // Up to the closing, whose transaction holds the database itself.
  for (const auto& s : sentencias_) {
    despues = despues || s.rfind("SELECT TOP 1 * FROM", 0) == 0;
    if (despues && s.rfind("UPDATE MV_TRANSMISIONES SET ANULADO", 0) == 0) break;
    if (despues) propias.push_back(s);
  }
  ASSERT_FALSE(propias.empty());
  EjecutarSql(base_, "UPDATE MV_TRANSMISIONES SET TRANSMISION = 39 WHERE TRANSMISION = 41");
  fs::remove_all(envio_);
  for (int ronda = 0; ronda < 3; ++ronda) {
    const size_t i = std::uniform_int_distribution<size_t>(0, propias.size() - 1)(azar);
    // The closing's text carries the time: its start names it.
    const std::string en = propias[i].substr(0, 60);
    int vez = 0;
    for (size_t j = 0; j <= i; ++j) vez += propias[j].rfind(en, 0) == 0;
    BloquearEn(en, vez);
    ComprobarUnaEspera(en + " #" + std::to_string(vez));
    EjecutarSql(base_, "DELETE FROM MV_TRANSMISIONES WHERE TRANSMISION = 41");
    fs::remove_all(envio_);
  }
}

TEST_F(Automatica, UnCierreQueFallaLoDiceSinHablarDeMarcas) {
  EjecutarSql(base_,
              "CREATE TRIGGER falla BEFORE UPDATE OF FECHAFIN ON MV_TRANSMISIONES "
              "BEGIN SELECT RAISE(ABORT, 'cierre rechazado'); END;");
  EXPECT_FALSE(motor_->GeneraAutomatica());
  EXPECT_TRUE(motor_->HuboError);
  EXPECT_FALSE(fs::exists(Zip()));
  const std::string& mensaje = motor_->MensajeError();
  EXPECT_NE(mensaje.find("no se pudo cerrar su registro en MV_TRANSMISIONES"), std::string::npos) << mensaje;
  EXPECT_NE(mensaje.find("cierre rechazado"), std::string::npos) << mensaje;
  EXPECT_EQ(mensaje.find("marc"), std::string::npos) << mensaje;
  EXPECT_NE(Mensajes().find(mensaje), std::string::npos) << Mensajes();
}

TEST_F(Automatica, UnaCarpetaQueNoSePuedeCrearFallaSinRegistrarNada) {
  // The export folder would have to live under a regular file.
  { std::ofstream(carpeta_ + "/archivo") << "x"; }
  setenv("VELOMAR_ENVIAR", (carpeta_ + "/archivo/ENVIAR").c_str(), 1);
  EXPECT_FALSE(motor_->GeneraAutomatica());
  EXPECT_TRUE(motor_->HuboError);
  EXPECT_NE(Mensajes().find("carpeta"), std::string::npos) << Mensajes();
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM MV_TRANSMISIONES"), (std::vector<std::string>{"6"}));
  EXPECT_EQ(avisos_.ventana.back(), "Cerrar");
}

// The unattended numbering keeps to the range of every number check: the last number is still
// taken; once it is recorded the run stops before it writes anything, and says why.
TEST_F(Automatica, ConLaNumeracionAgotadaNoEscribeNada) {
  EjecutarSql(base_, "INSERT INTO MV_TRANSMISIONES (TIPO, TRANSMISION) VALUES ('T', 999999998)");
  ASSERT_TRUE(motor_->GeneraAutomatica()) << motor_->MensajeError() << "\n" << Mensajes();
  EXPECT_EQ(motor_->NumeroTransmision(), 999999999);
  EXPECT_EQ(LeerEntradaZip(Zip(), "CONTROLMA.DAT").substr(0, 23), "Trasmision\r\n999999999\r\n");
  fs::remove(Zip());
  sentencias_.clear();
  avisos_.ventana.clear();
  EXPECT_FALSE(motor_->GeneraAutomatica());
  EXPECT_TRUE(motor_->HuboError);
  EXPECT_NE(motor_->MensajeError().find("agotada"), std::string::npos) << motor_->MensajeError();
  EXPECT_NE(motor_->MensajeError().find("999999999"), std::string::npos) << motor_->MensajeError();
  EXPECT_FALSE(motor_->MensajeMostrado());
  EXPECT_TRUE(dialogos_->shown.empty()) << Mensajes();
  EXPECT_TRUE(avisos_.ventana.empty());
  for (const auto& s : sentencias_) EXPECT_EQ(s.rfind("SELECT", 0), 0u) << s;
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM MV_TRANSMISIONES"), (std::vector<std::string>{"8"}));
  EXPECT_TRUE(fs::is_empty(envio_));
}

// Whoever names the responsible (the form's box or the logged user), it is one line of the
// control file and the same text in the log row: line breaks and TABs are blanks.
TEST_F(Automatica, ElResponsableEsUnaLineaEnAmbasCorridas) {
  motor_->entradas.ResponsableEnvio = " ANA\r\nPEREZ\t";
  motor_->UsuarioLogeado = "JUAN\nDIAZ";
  for (const bool automatica : {false, true}) {
    SCOPED_TRACE(automatica ? "automatica" : "manual");
    const std::string esperado = automatica ? "JUAN DIAZ" : "ANA  PEREZ";
    if (automatica) ASSERT_TRUE(motor_->GeneraAutomatica()) << motor_->MensajeError();
    else motor_->TransmitirMaestros();
    ASSERT_TRUE(motor_->Exito()) << motor_->MensajeError();
    const std::string control = LeerEntradaZip(Zip(), "CONTROLMA.DAT");
    const std::string numero = std::to_string(motor_->NumeroTransmision());
    EXPECT_EQ(control.substr(0, control.find("V_TA_UNIDAD\r\n")),
              "Trasmision\r\n" + numero + "\r\n" + esperado + "\r\n" + envio_ + "/ControlMA.dat\r\nEMPRESA\r\nPRECIOS_SI\r\n");
    EXPECT_EQ(Consultar("SELECT Responsable_Envio FROM MV_TRANSMISIONES WHERE TRANSMISION = " + numero),
              std::vector<std::string>{esperado});
  }
}

// Both runs take one path; what tells them apart stays each one's own: the log row's
// statement and values, and the progress window, which only the unattended run uses.
TEST_F(Automatica, LoQueDistingueLaCorridaManualDeLaAutomatica) {
  struct Caso {
    bool automatica;
    long numero;
    std::string alta;
    std::string fila;  // Responsable_Envio | ubicacion_archivo
    std::vector<std::string> ventana;  // without the line of each table
  };
  const Caso casos[] = {
      {false, 15,
       "INSERT INTO MV_TRANSMISIONES (Tipo,Transmision,fecha,Hora,Responsable_Envio,registros_enviados,"
       "ubicacion_archivo,anulado) VALUES (?,?,?,?,?,?,?,?)",
       "ANA|" + envio_ + "/*.dat", {}},
      {true, 41,
       "INSERT INTO MV_TRANSMISIONES (TIPO,TRANSMISION,FECHA,HORA,Responsable_Envio,registros_enviados,"
       "ubicacion_archivo,ANULADO)  VALUES('M',?,?,?,?,?,?,0)",
       "ADMIN|" + envio_,
       {"Mostrar:Cargando", "Generando Archivo de Control||", "Exportando Tablas|Nombre Campos|",
        "Exportando Tablas|Campos|", "Comprimiendo||", "Cerrar"}},
  };
  motor_->entradas.ResponsableEnvio = "  ANA ";
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.automatica ? "automatica" : "manual");
    sentencias_.clear();
    avisos_.ventana.clear();
    if (caso.automatica) ASSERT_TRUE(motor_->GeneraAutomatica()) << motor_->MensajeError();
    else motor_->TransmitirMaestros();
    ASSERT_TRUE(motor_->Exito()) << motor_->MensajeError();
    EXPECT_EQ(motor_->NumeroTransmision(), caso.numero);
    std::vector<std::string> altas;
    for (const auto& s : sentencias_)
      if (s.rfind("INSERT INTO MV_TRANSMISIONES", 0) == 0) altas.push_back(s);
    EXPECT_EQ(altas, std::vector<std::string>{caso.alta});
    EXPECT_EQ(Consultar("SELECT Responsable_Envio, ubicacion_archivo FROM MV_TRANSMISIONES WHERE TRANSMISION = " +
                        std::to_string(caso.numero)),
              std::vector<std::string>{caso.fila});
    std::vector<std::string> ventana;
    for (const auto& v : avisos_.ventana)
      if (!(v.rfind("Exportando Tablas|", 0) == 0 && v.size() > 25 && v.compare(v.size() - 7, 7, "|Campos") == 0 &&
            v != "Exportando Tablas|Campos|"))
        ventana.push_back(v);
    EXPECT_EQ(ventana, caso.ventana);
  }
}

// The run as main() starts it: the session opened from the family's command line, unattended
// dialogs, exit code, and the session ended afterwards.
class AutomaticaDesdeSesion : public BaseExport {};

TEST_F(AutomaticaDesdeSesion, CodigoDeSalidaCeroYCierreDeLaSesion) {
  motor_.reset();
  SetConexionDB(nullptr);
  db_->gCnn.Close();
  std::string cs;
  int32_t cursor = 3;
  ResultadoInicio inicio = IniciarAplicacion(
      false, "@Server=sqlite; @DbName=" + base_ + "; @Usuario=ADMIN; @Password=x; @ParametroAdicional=AUTO;", cs, cursor);
  ASSERT_TRUE(inicio.ok) << inicio.mensaje;
  const size_t mostrados = dialogos_->shown.size();
  EXPECT_EQ(envio::EjecutarTransmisionAutomatica(), 0);
  // The run's own dialogs never reached the scripted ones: the unattended ones answered.
  EXPECT_EQ(dialogos_->shown.size(), mostrados);
  FinalizarAplicacion();
  EXPECT_EQ(EntradasZip(Zip()).size(), 30u);
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE TRANSMISION = 41 AND FECHAFIN IS NOT NULL"),
            (std::vector<std::string>{"1"}));
}

// A scheduled run with no number left ends at once: one line that says so, exit code 1.
TEST_F(AutomaticaDesdeSesion, NumeracionAgotadaUnaLineaYCodigoUno) {
  motor_.reset();
  SetConexionDB(nullptr);
  db_->gCnn.Close();
  EjecutarSql(base_, "INSERT INTO MV_TRANSMISIONES (TIPO, TRANSMISION) VALUES ('T', 999999999)");
  std::string cs;
  int32_t cursor = 3;
  ResultadoInicio inicio = IniciarAplicacion(
      false, "@Server=sqlite; @DbName=" + base_ + "; @Usuario=ADMIN; @Password=x; @ParametroAdicional=AUTO;", cs, cursor);
  ASSERT_TRUE(inicio.ok) << inicio.mensaje;
  testing::internal::CaptureStderr();
  const int codigo = envio::EjecutarTransmisionAutomatica();
  const std::string salida = testing::internal::GetCapturedStderr();
  FinalizarAplicacion();
  EXPECT_EQ(codigo, 1);
  std::vector<std::string> dichas;
  std::istringstream lineas(salida);
  for (std::string l; std::getline(lineas, l);)
    if (l.find("Transmisión automática") != std::string::npos || l.rfind("[", 0) == 0) dichas.push_back(l);
  ASSERT_EQ(dichas.size(), 1u) << salida;
  EXPECT_EQ(dichas[0].rfind("Transmisión automática: La numeración de las transmisiones está agotada", 0), 0u)
      << dichas[0];
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM MV_TRANSMISIONES"), (std::vector<std::string>{"7"}));
  EXPECT_TRUE(fs::is_empty(envio_));
}

TEST_F(AutomaticaDesdeSesion, CodigoDeSalidaDistintoDeCeroCuandoFalla) {
  motor_.reset();
  SetConexionDB(nullptr);
  db_->gCnn.Close();
  fs::create_directories(envio_ + "/V_TA_UNIDAD.dat");
  std::string cs;
  int32_t cursor = 3;
  ResultadoInicio inicio = IniciarAplicacion(
      false, "@Server=sqlite; @DbName=" + base_ + "; @Usuario=ADMIN; @Password=x; @ParametroAdicional=AUTO;", cs, cursor);
  ASSERT_TRUE(inicio.ok) << inicio.mensaje;
  EXPECT_EQ(envio::EjecutarTransmisionAutomatica(), 1);
  FinalizarAplicacion();
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE TRANSMISION = 41 AND FECHAFIN IS NULL"),
            (std::vector<std::string>{"1"}));
}

}  // namespace
}  // namespace prueba_envio
