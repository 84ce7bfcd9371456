#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>

#include "BaseDePrueba.h"
#include "common/Arranque.h"
#include "common/Auditoria.h"
#include "common/Configuracion.h"
#include "common/Formato.h"
#include "common/Sesion.h"
#include "db/DB_Dll.h"
#include "lookup/Lib_ClsCons3.h"
#include "outside/helpers/EnlaceExterno.h"
#include "outside/helpers/FuncionesSistema.h"
#include "outside/runtime/Strings.h"
#include "tests/support/OracleGrabado.h"
#include "tests/support/Semilla.h"

namespace {

using prueba::SesionSqlite;

TEST_F(SesionSqlite, InicioYFinDeSesionCompletos) {
  prueba::Ejecutar(base_, "INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('UTILIZARFECHADIA', 'si');"
                          "INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('Top_Default', '250');"
                          "INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('SS_CONFIDENCIALIDAD', 'SI');"
                          // Another run's open row: ours must get its own id, not this one.
                          "INSERT INTO Control_Acceso (id, Maquina, Usuario) VALUES (500, 'OTRA', 'PEDRO');");
  RegistrarMotorConsultas();
  ResultadoInicio r = Iniciar(Linea("@UsuarioLogeado=Juan; @Caja=7; @ParametroAdicional=X;"));
  ASSERT_TRUE(r.ok) << r.mensaje;
  EXPECT_TRUE(r.pasosOmitidos.empty());
  EXPECT_TRUE(ConexionDB().gOpenFlag);
  EXPECT_EQ(gUsuarioLogeado(), "juan");
  EXPECT_EQ(gCaja(), "7");
  EXPECT_EQ(gParametroAdicional(), "X");
  EXPECT_EQ(gTimeOut(), 360);  // no statistics database beside the main one
  EXPECT_EQ(ConexionDB().gCnn.CommandTimeout, 360);
  // Settings.
  EXPECT_TRUE(gCfg().gUsaFechaDia);
  EXPECT_EQ(gCfg().Top_Default, "250");
  EXPECT_TRUE(gCfg().gConfidencialidad);
  EXPECT_EQ(gCfg().CFondo, 16776960);
  EXPECT_EQ(gCfg().CONDIVAEMPRESA, 1);
  EXPECT_EQ(gUnidadNegocio(), "   7");
  EXPECT_EQ(gTablaConfiguracion(), "ta_configuracion");
  // Lookup driver and its mask file.
  Lib_ClsCons3& motor = MotorConsultas();
  EXPECT_TRUE(motor.gUsarMascarasConsultas);
  EXPECT_EQ(motor.gRutaMascaraConsultas, carpeta_ + "/consultas.vqx");
  EXPECT_EQ(motor.gConnString, ConexionDB().gConnString);
  EXPECT_EQ(std::filesystem::file_size(carpeta_ + "/consultas.vqx"), 13222u);
  // The audit row, with the id this run inserted.
  auto filas = Consultar("SELECT id, Usuario, Formulario, Tarea, NombreUsuario, EGRESO FROM Control_Acceso WHERE id <> 500");
  ASSERT_EQ(filas.size(), 1u);
  EXPECT_EQ(filas[0], std::to_string(gIdControlAcceso()) + "|JUAN|VELOMAR||juan|");
  EXPECT_GT(gIdControlAcceso(), 500);
  EXPECT_TRUE(dialogos_->shown.empty());
  // The computer upper-cased; the start time as "dd/mm/yy hh:mm" text.
  auto ingreso = Consultar("SELECT Maquina, Ingreso FROM Control_Acceso WHERE id = " + std::to_string(gIdControlAcceso()));
  ASSERT_EQ(ingreso.size(), 1u);
  EXPECT_EQ(ingreso[0].substr(0, ingreso[0].size() - 15), vb::UCase(vb::Trim(gSistema().NombreEquipo())));
  EXPECT_TRUE(std::regex_match(ingreso[0].substr(ingreso[0].size() - 15), std::regex(R"(\|\d\d/\d\d/\d\d \d\d:\d\d)")))
      << ingreso[0];

  FinalizarAplicacion();
  auto egreso = Consultar("SELECT EGRESO FROM Control_Acceso WHERE id = " + std::to_string(gIdControlAcceso()));
  ASSERT_EQ(egreso.size(), 1u);
  EXPECT_TRUE(std::regex_match(egreso[0], std::regex(R"(\d\d/\d\d/\d\d \d\d:\d\d)"))) << egreso[0];
  EXPECT_EQ(Consultar("SELECT EGRESO FROM Control_Acceso WHERE id = 500"), std::vector<std::string>{""});
  EXPECT_FALSE(SesionActual().ConexionDBCreada());
}

TEST_F(SesionSqlite, MascarasExistentesEnOtraLetraQuedanIntactas) {
  prueba::Ejecutar(base_, "SELECT 1;");
  {
    std::ofstream f(carpeta_ + "/CONSULTAS.VQX", std::ios::binary);
    f << "propio";
  }
  ResultadoInicio r = Iniciar(Linea());
  ASSERT_TRUE(r.ok) << r.mensaje;
  EXPECT_EQ(prueba::LeerArchivo(carpeta_ + "/CONSULTAS.VQX"), "propio");
  EXPECT_FALSE(std::filesystem::exists(carpeta_ + "/consultas.vqx"));
}

TEST_F(SesionSqlite, TareaDelMenuYDuenioDeLaBase) {
  prueba::Ejecutar(base_, "INSERT INTO TA_MENU (Menu, Clave, Proceso, Nombre) VALUES ('M', 'T1', 'C:\\PROG\\VELOMAR.EXE', 'Envio de Maestros');"
                          "INSERT INTO TA_TAREAS (USUARIO, TAREA) VALUES ('juan', 'T1');");
  ASSERT_TRUE(Iniciar(Linea()).ok);
  auto filas = Consultar("SELECT Tarea FROM Control_Acceso");
  ASSERT_EQ(filas.size(), 1u);
  EXPECT_EQ(filas[0], "ENVIO DE MAESTROS");
  // Without a task: the supervisor gets the program name, anybody else nothing.
  gUsuarioLogeado() = "SUPERVISOR";
  EXPECT_EQ(TareaDelUsuario("OTRO"), "VELOMAR");
  gUsuarioLogeado() = "pedro";
  EXPECT_EQ(TareaDelUsuario("OTRO"), "");
}

TEST_F(SesionSqlite, TiempoDeEsperaDeLaBaseDeEstadisticas) {
  const std::string est = carpeta_ + "/KZ_ESTADISTICAS.db";
  struct {
    const char* valor;  // nullptr: no row
    int esperado;
    const char* fila;  // the row afterwards: a 0 is written back under the upper-cased key
  } casos[] = {{"120", 120, "TimeOut|120"},
               {"0", 360, "TIMEOUT|0"},
               {nullptr, 360, "TIMEOUT|0"},
               {"-5", 360, "TimeOut|-5"},
               {"40000", 360, "TimeOut|40000"}};
  for (const auto& c : casos) {
    std::filesystem::remove(est);
    prueba::Ejecutar(est, prueba::kEsquemaEstadisticas);
    if (c.valor) prueba::Ejecutar(est, std::string("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('TimeOut', '") + c.valor + "');");
    NuevaSesion();
    ASSERT_TRUE(Iniciar(Linea()).ok);
    EXPECT_EQ(gTimeOut(), c.esperado) << (c.valor ? c.valor : "sin fila");
    auto filas = prueba::Filas(est, "SELECT CLAVE, VALOR FROM TA_CONFIGURACION");
    ASSERT_EQ(filas.size(), 1u) << (c.valor ? c.valor : "sin fila");
    EXPECT_EQ(filas[0], c.fila);
  }
}

TEST_F(SesionSqlite, SinServidorNiUsuarioYSinOperadorTerminaConMensaje) {
  ui::DialogsOverride sinOperador(std::make_shared<ui::UnattendedDialogs>());
  ResultadoInicio r = Iniciar("@DbName=" + base_ + ";");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.mensaje.find("Faltan datos de conexión"), std::string::npos);
  EXPECT_FALSE(ConexionDB().gOpenFlag);
  EXPECT_TRUE(Consultar("SELECT id FROM Control_Acceso").empty());
}

TEST_F(SesionSqlite, LineaMalFormadaTerminaConMensaje) {
  ResultadoInicio r = Iniciar("@Server=sqlite @DbName=" + base_ + "; @Usuario=juan;");
  EXPECT_FALSE(r.ok);
  ASSERT_FALSE(dialogos_->shown.empty());
  EXPECT_NE(dialogos_->shown.back().prompt.find("La línea de comandos no es válida"), std::string::npos);
  EXPECT_TRUE(Consultar("SELECT id FROM Control_Acceso").empty());
}

// Standard input replaced by `fd` while it lives (the process's own is put back after).
class EntradaDe {
 public:
  explicit EntradaDe(int fd) : guardada_(::dup(STDIN_FILENO)) {
    ::dup2(fd, STDIN_FILENO);
    ::close(fd);
  }
  ~EntradaDe() {
    ::dup2(guardada_, STDIN_FILENO);
    ::close(guardada_);
  }

 private:
  int guardada_;
};

int ArchivoCon(const std::string& ruta, const std::string& bytes) {
  std::ofstream(ruta, std::ios::binary) << bytes;
  return ::open(ruta.c_str(), O_RDONLY);
}

// "@Password=-" reads one line of bounded length from standard input (its CR LF end aside), and
// an unattended run never waits on a terminal for it; a refusal is explained in words that hiding
// passwords leaves readable, and an input that cannot be read is said.
TEST_F(SesionSqlite, LaClaveDeLaEntradaEstandarEsUnaLineaAcotada) {
  struct Caso {
    const char* nombre;
    std::string entrada;  // "" with `dispositivo`
    const char* dispositivo;
    const char* clave;  // nullptr: refused
    const char* motivo;
  };
  const std::string larga(5000, 'x');
  const std::string mayor(1024, 'k');
  const Caso casos[] = {
      {"una linea", "s3creta\r\nresto\n", nullptr, "s3creta", nullptr},
      {"sin fin de linea", "s3creta", nullptr, "s3creta", nullptr},
      {"vacia", "", "/dev/null", "", nullptr},
      {"larga", larga, nullptr, nullptr, "más de 1024 caracteres"},
      {"ceros sin fin", "", "/dev/zero", nullptr, "más de 1024 caracteres"},
      {"la mayor con CR LF", mayor + "\r\nresto", nullptr, mayor.c_str(), nullptr},
      {"la mayor con CR al final", mayor + "\r", nullptr, mayor.c_str(), nullptr},
      {"una mas", mayor + "k\r\n", nullptr, nullptr, "más de 1024 caracteres"},
      {"CR y mas", mayor + "\rk\n", nullptr, nullptr, "más de 1024 caracteres"},
      // Not taken for an empty password.
      {"una carpeta", "", "/", nullptr, "No se pudo leer la clave"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    CerrarSesion();
    NuevaSesion();
    ui::DialogsOverride sinOperador(std::make_shared<ui::UnattendedDialogs>());
    EntradaDe entrada(c.dispositivo ? ::open(c.dispositivo, O_RDONLY) : ArchivoCon(base_ + ".entrada", c.entrada));
    ResultadoInicio r =
        Iniciar("@Server=sqlite; @DbName=" + base_ + "; @Usuario=juan; @Password=-; @ParametroAdicional=AUTO;");
    if (c.clave) {
      EXPECT_TRUE(r.ok) << r.mensaje;
      EXPECT_EQ(ConexionDB().gUserPassWord, c.clave);
    } else {
      EXPECT_FALSE(r.ok);
      EXPECT_FALSE(ConexionDB().gOpenFlag);
      // Still said once passwords are hidden, as the log and stderr show it.
      EXPECT_NE(vb::HideSecrets(r.mensaje).find(c.motivo), std::string::npos) << vb::HideSecrets(r.mensaje);
    }
  }
}

TEST_F(SesionSqlite, LaCorridaAutomaticaNoEsperaLaClaveEnUnaTerminal) {
  const int maestro = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (maestro < 0 || ::grantpt(maestro) != 0 || ::unlockpt(maestro) != 0) GTEST_SKIP() << "no terminal to open";
  const int esclavo = ::open(::ptsname(maestro), O_RDONLY | O_NOCTTY);
  ASSERT_GE(esclavo, 0);
  ResultadoInicio r;
  {
    ui::DialogsOverride sinOperador(std::make_shared<ui::UnattendedDialogs>());
    EntradaDe entrada(esclavo);
    r = Iniciar("@Server=sqlite; @DbName=" + base_ + "; @Usuario=juan; @Password=-; @ParametroAdicional=AUTO;");
  }
  ::close(maestro);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.mensaje.find("es una terminal"), std::string::npos) << r.mensaje;
  EXPECT_FALSE(ConexionDB().gOpenFlag);
}

// Property: any first line within the bound comes through whole (a CR before its LF dropped),
// whatever follows it.
TEST_F(SesionSqlite, PropiedadLaPrimeraLineaEsLaClave) {
  const unsigned seed = soporte::Semilla();
  SCOPED_TRACE(soporte::TextoSemilla(seed));
  std::mt19937 azar(seed);
  for (int i = 0; i < 40; ++i) {
    std::string clave;
    for (size_t n = azar() % 1025; n > 0; --n) {
      char ch = static_cast<char>(1 + azar() % 255);
      if (ch == '\n' || ch == '\r') ch = 'x';
      clave.push_back(ch);
    }
    const std::string entrada = clave + (azar() % 2 ? "\r\n" : "\n") + std::string(azar() % 3000, 'y');
    CerrarSesion();
    NuevaSesion();
    ui::DialogsOverride sinOperador(std::make_shared<ui::UnattendedDialogs>());
    EntradaDe e(ArchivoCon(base_ + ".entrada", entrada));
    ResultadoInicio r =
        Iniciar("@Server=sqlite; @DbName=" + base_ + "; @Usuario=juan; @Password=-; @ParametroAdicional=AUTO;");
    ASSERT_TRUE(r.ok) << r.mensaje << " length " << clave.size();
    EXPECT_EQ(ConexionDB().gUserPassWord, clave) << "length " << clave.size();
  }
}

TEST_F(SesionSqlite, BaseInexistenteTerminaSinFilaDeAuditoria) {
  ResultadoInicio r = Iniciar("@Server=sqlite; @DbName=" + carpeta_ + "/no_existe.db; @Usuario=juan;");
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.mensaje.empty());
  EXPECT_FALSE(std::filesystem::exists(carpeta_ + "/no_existe.db"));
}

// Another process holding the database: the start waits for it as long as the connection's
// time-out, then says why it cannot go on, not only that the connection failed.
TEST_F(SesionSqlite, BaseBloqueadaPorOtroProcesoLoDiceAlTerminar) {
  sqlite3* otro = nullptr;
  ASSERT_EQ(sqlite3_open(base_.c_str(), &otro), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(otro, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  SesionActual().ConexionDB().gCnn.CommandTimeout = 1;
  ResultadoInicio r = Iniciar(Linea());
  sqlite3_exec(otro, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(otro);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.mensaje.find("La base de datos está bloqueada por otro proceso"), std::string::npos) << r.mensaje;
  ASSERT_FALSE(dialogos_->shown.empty());
  EXPECT_NE(dialogos_->shown.back().prompt.find("bloqueada por otro proceso"), std::string::npos);
}

// What kept the connection from opening is told apart, for the exit code a scheduler reads: a
// login the server refused, a server or database that did not answer or was locked, and
// anything else to correct (a driver that is not installed, a cancelled dialog).
TEST_F(SesionSqlite, LaCausaDeUnaConexionFallidaSeDistingue) {
  soporte::OracleGrabado servidor;
  servidor.tambienSqlServer = true;
  const struct {
    const char* estado;
    long nativo;
    CausaFallo causa;
  } casos[] = {{"28000", 18456, CausaFallo::Acceso},   // SQL Server: login failed
               {"28000", 1017, CausaFallo::Acceso},    // Oracle: invalid user name or password
               {"08001", 0, CausaFallo::Base},         // no server there
               {"HYT00", 0, CausaFallo::Base},         // no answer in time
               {"IM002", 0, CausaFallo::Linea}};       // no such driver
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.estado) + " " + std::to_string(c.nativo));
    servidor.rechazo = ado::detail::MakeError(ado::adErrProviderFailed, "rechazada", "ODBC", c.estado, c.nativo);
    NuevaSesion();
    dialogos_->answers.assign(1, vb::vbNo);  // "Desea Intentarlo Nuevamente???"
    const ResultadoInicio r = Iniciar("@Server=SRV01; @DbName=EMPRESA; @Usuario=ana; @Password=x;");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.causa, c.causa) << r.mensaje;
  }
  servidor.rechazo.reset();
  NuevaSesion();
  EXPECT_EQ(Iniciar("@Server=sqlite; @DbName=" + carpeta_ + "/no_existe.db; @Usuario=juan;").causa, CausaFallo::Base);
  NuevaSesion();
  EXPECT_EQ(Iniciar("@Server=sqlite; @DbName=" + base_ + " @Usuario=juan;").causa, CausaFallo::Linea);
}

// The driver that reaches SQL Server is the one CN000pr.INI names; FreeTDS without the key.
TEST_F(SesionSqlite, ElDriverDeSqlServerLoNombraElIni) {
  soporte::OracleGrabado servidor;
  servidor.tambienSqlServer = true;
  ::unsetenv("VELOMAR_SQLSERVER_ODBC_DRIVER");
  for (const std::string driver : {"", "ODBC Driver 18 for SQL Server"}) {
    SCOPED_TRACE(driver);
    {
      std::ofstream ini(carpeta_ + "/CN000pr.INI");
      ini << "[VELOMAR]\r\n";
      if (!driver.empty()) ini << "DriverSqlServer=" << driver << "\r\n";
    }
    NuevaSesion();
    servidor.aperturas.clear();
    Iniciar("@Server=SRV01; @DbName=EMPRESA; @Usuario=ana; @Password=x;");
    ASSERT_FALSE(servidor.aperturas.empty());
    EXPECT_EQ(servidor.aperturas.front().destino.odbcString.rfind(
                  "DRIVER={" + (driver.empty() ? std::string("FreeTDS") : driver) + "};SERVER=", 0),
              0u)
        << servidor.aperturas.front().destino.odbcString;
  }
  ado::SetSqlServerOdbcDriver("");
}

// Another process holding the database for writing: the start's audit row waits out the
// time-out once; the error row about it is not a second wait, nor is the exit record of a row
// that was never written, and the start says it waited.
TEST_F(SesionSqlite, UnBloqueoAlIniciarSeEsperaUnaVez) {
  sqlite3* otro = nullptr;
  ASSERT_EQ(sqlite3_open(base_.c_str(), &otro), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(otro, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  DB_Dll& cn = SesionActual().ConexionDB();
  std::vector<std::string> sentencias;
  dbHooks().beforeExecute = [&](DB_Dll& db, const std::string& sql) {
    sentencias.push_back(sql);
    db.gCnn.CommandTimeout = 1;  // the statistics' 360 seconds, shortened
  };
  const ResultadoInicio r = Iniciar(Linea());
  // Read before the shut-down, which releases the connection; what the shut-down sends is
  // checked below by its statements.
  const long esperas = cn.gCnn.TimeOuts();
  FinalizarAplicacion();
  dbHooks().beforeExecute = nullptr;
  sqlite3_exec(otro, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(otro);
  EXPECT_TRUE(r.ok) << r.mensaje;
  EXPECT_TRUE(r.tiempoAgotado);
  EXPECT_EQ(esperas, 1);
  for (const auto& s : sentencias) {
    EXPECT_EQ(vb::UCase(s).find("AUX_ERR"), std::string::npos) << s;
    EXPECT_EQ(vb::UCase(s).find("UPDATE CONTROL_ACCESO"), std::string::npos) << s;
  }
  EXPECT_TRUE(Consultar("SELECT id FROM Control_Acceso").empty());
  const std::string log = prueba::LeerArchivo(carpeta_ + "/KZERR.LOG");
  EXPECT_NE(log.find("la fila de AUX_ERR del error 1222"), std::string::npos) << log;
}

TEST_F(SesionSqlite, SeccionIniDeCincuentaCaracteres) {
  ASSERT_TRUE(Iniciar(Linea()).ok);
  EXPECT_LE(vb::Len(gSeccionIni()), 50);
  EXPECT_NE(gSeccionIni().find('|'), std::string::npos);
}

}  // namespace

namespace {

using prueba::SesionSqlite;

TEST_F(SesionSqlite, SinUsuarioPideLaConexionYAlCancelarTermina) {
  int pedidos = 0;
  dbHooks().connectionDialog = [&](ConnectionRequest& req) {
    ++pedidos;
    EXPECT_EQ(req.Servidor, "sqlite");
    return false;
  };
  ResultadoInicio r = Iniciar("@Server=sqlite; @DbName=" + base_ + ";");
  dbHooks().connectionDialog = nullptr;
  EXPECT_EQ(pedidos, 1);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(Consultar("SELECT id FROM Control_Acceso").empty());
}

TEST_F(SesionSqlite, ElDialogoDeConexionCompletaLosDatos) {
  dbHooks().connectionDialog = [&](ConnectionRequest& req) {
    req.Usuario = "juan";
    return true;
  };
  ResultadoInicio r = Iniciar("@Server=sqlite; @DbName=" + base_ + "; @Usuario= ;");
  dbHooks().connectionDialog = nullptr;
  ASSERT_TRUE(r.ok) << r.mensaje;
  EXPECT_EQ(gUsuarioLogeado(), "juan");
  EXPECT_EQ(Consultar("SELECT Usuario FROM Control_Acceso"), std::vector<std::string>{"JUAN"});
}

TEST_F(SesionSqlite, ServidorOracleArmaSuCadena) {
  dbHooks().beforeConnect = [](DB_Dll&) { throw vb::VbError(3709, "sin servidor de prueba"); };
  std::string cs;
  int32_t cursor = 3;
  ResultadoInicio r = IniciarAplicacion(false, "@Server=#ORA1; @DbName=XE; @Usuario=U; @Password=P;", cs, cursor);
  dbHooks().beforeConnect = nullptr;
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(cs, "Provider=OraOLEDB.Oracle.1;Data Source=XE;User Id=U;Password=P;");
  EXPECT_EQ(ConexionDB().gServidor, "ORA1");
  EXPECT_EQ(ConexionDB().gDBName, "XE");
  // The password never reaches a message.
  for (const auto& s : dialogos_->shown) EXPECT_EQ(s.prompt.find("Password=P"), std::string::npos) << s.prompt;
}

TEST_F(SesionSqlite, ServidorConProtocoloYPuerto) {
  dbHooks().beforeConnect = [](DB_Dll& db) {
    EXPECT_EQ(db.gServidor, "SRV01");
    EXPECT_EQ(db.gPuerto, "1433");
    throw vb::VbError(3709, "sin servidor de prueba");
  };
  ResultadoInicio r = Iniciar("@Server=tcp/SRV01:1433; @DbName=GESTION; @Usuario=U; @Password=P;");
  dbHooks().beforeConnect = nullptr;
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(ConexionDB().gServidor, "SRV01");
}

TEST_F(SesionSqlite, CarpetaDondeNoSePuedeEscribirLasMascaras) {
  // A folder in the way of consultas.vqx: the file cannot be written; the start goes on.
  std::filesystem::create_directory(carpeta_ + "/consultas.vqx");
  prueba::Ejecutar(base_, "INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('Top_Default', '5');");
  ResultadoInicio r = Iniciar(Linea());
  ASSERT_TRUE(r.ok) << r.mensaje;
  EXPECT_EQ(r.pasosOmitidos, std::vector<std::string>{"consultas.vqx"});
  EXPECT_EQ(gCfg().Top_Default, "5");
  EXPECT_EQ(Consultar("SELECT Usuario FROM Control_Acceso"), std::vector<std::string>{"JUAN"});
  EXPECT_NE(prueba::LeerArchivo(carpeta_ + "/KZERR.LOG").find("consultas.vqx"), std::string::npos);
}

TEST_F(SesionSqlite, CadaSesionCierraSoloSuFila) {
  ASSERT_TRUE(Iniciar(Linea()).ok);
  int32_t propia = gIdControlAcceso();
  // Another workstation writes its row after ours.
  prueba::Ejecutar(base_, "INSERT INTO Control_Acceso (Maquina, Usuario) VALUES ('OTRA', 'PEDRO');");
  RegistrarEgreso();
  std::string egreso = Consultar("SELECT EGRESO FROM Control_Acceso WHERE id = " + std::to_string(propia))[0];
  EXPECT_EQ(egreso.size(), 14u);
  EXPECT_EQ(Consultar("SELECT EGRESO FROM Control_Acceso WHERE Maquina = 'OTRA'"), std::vector<std::string>{""});
  // Closing twice changes nothing.
  prueba::Ejecutar(base_, "UPDATE Control_Acceso SET EGRESO = 'antes' WHERE id = " + std::to_string(propia) + ";");
  RegistrarEgreso();
  EXPECT_EQ(Consultar("SELECT EGRESO FROM Control_Acceso WHERE id = " + std::to_string(propia))[0], "antes");
}

// Once a statement waited out the time-out on a lock another process holds (a failed closing),
// the exit record tries once, briefly, instead of keeping the run a second whole time-out, and
// says in the error log that it could not be written. Without such a failure it waits as ever.
TEST_F(SesionSqlite, ElEgresoTrasUnBloqueoAgotadoLoIntentaUnaVezBrevemente) {
  ASSERT_TRUE(Iniciar(Linea()).ok);
  DB_Dll& cn = ConexionDB();
  ASSERT_EQ(cn.gCnn.CommandTimeout, 360);
  sqlite3* otro = nullptr;
  ASSERT_EQ(sqlite3_open(base_.c_str(), &otro), SQLITE_OK);
  bool bloqueada = false;
  auto soltar = [&] {
    if (bloqueada) sqlite3_exec(otro, "ROLLBACK", nullptr, nullptr, nullptr);
    bloqueada = false;
  };
  std::vector<int> esperas;  // the time-out each exit record ran with
  dbHooks().beforeExecute = [&](DB_Dll& db, const std::string& sql) {
    if (sql.find("CONTROL_ACCESO") == std::string::npos) return;
    esperas.push_back(db.gCnn.CommandTimeout);
    // Never a whole time-out here: the lock goes when the record would wait that long.
    if (db.gCnn.CommandTimeout > 5) soltar();
  };
  const std::string fila = "SELECT IFNULL(EGRESO, 'NULL') FROM Control_Acceso WHERE id = " + std::to_string(gIdControlAcceso());

  RegistrarEgreso();
  EXPECT_EQ(esperas, std::vector<int>{360});
  EXPECT_NE(Consultar(fila), std::vector<std::string>{"NULL"});

  prueba::Ejecutar(base_, "UPDATE Control_Acceso SET EGRESO = NULL");
  ASSERT_EQ(sqlite3_exec(otro, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  bloqueada = true;
  cn.gCnn.CommandTimeout = 1;
  long n = 0;
  cn.EjecutaConsultaSQL("UPDATE TA_CONFIGURACION SET VALOR = VALOR", n);
  ASSERT_GT(cn.gCnn.errors().Count(), 0);
  ASSERT_NE(cn.gCnn.errors().Item(0).Description.find("bloqueada por otro proceso"), std::string::npos);
  cn.gCnn.CommandTimeout = 360;
  esperas.clear();
  RegistrarEgreso();
  const bool seguiaBloqueada = bloqueada;
  soltar();
  dbHooks().beforeExecute = nullptr;
  sqlite3_close(otro);
  ASSERT_EQ(esperas.size(), 1u);
  EXPECT_GT(esperas[0], 0);
  EXPECT_LE(esperas[0], 2);
  EXPECT_TRUE(seguiaBloqueada);
  EXPECT_EQ(cn.gCnn.CommandTimeout, 360);
  EXPECT_EQ(Consultar(fila), std::vector<std::string>{"NULL"});
  const std::string log = prueba::LeerArchivo(carpeta_ + "/KZERR.LOG");
  EXPECT_TRUE(std::regex_search(log, std::regex("RegistrarEgreso.*bloqueada por otro proceso"))) << log;
}

TEST_F(SesionSqlite, ApostrofeEnElUsuario) {
  prueba::Ejecutar(base_, "INSERT INTO TA_USUARIOS (Nombre, UNegocio) VALUES ('o''neil', '   3');");
  ResultadoInicio r = Iniciar("@Server=sqlite; @DbName=" + base_ + "; @Usuario=o'neil;");
  ASSERT_TRUE(r.ok) << r.mensaje;
  EXPECT_EQ(gUnidadNegocio(), "   3");
  EXPECT_EQ(Consultar("SELECT Usuario, NombreUsuario FROM Control_Acceso"), std::vector<std::string>{"O'NEIL|o'neil"});
}

TEST_F(SesionSqlite, FechaOperacion) {
  ASSERT_TRUE(Iniciar(Linea()).ok);
  vb::Date ahora = vb::Date::now();
  vb::Date f = FechaOperacion();
  EXPECT_NEAR(f.serial, ahora.serial, 1.0);
  // Without the server's answer: FECHAOPERHASTA under UTILIZARFECHADIA, else now.
  prueba::Ejecutar(base_, "INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('FECHAOPERHASTA', '15/03/2020');");
  gCfg().gUsaFechaDia = true;
  ConexionDB().gCnn.Close();
  ConexionDB().gOpenFlag = false;
  // Connection down: the setting cannot be read either, so local now.
  EXPECT_NEAR(FechaOperacion().serial, vb::Date::now().serial, 1.0);
}

TEST_F(SesionSqlite, CerrarSesionOlvidaTodoLoDeLaSesion) {
  // The database layer's default instance, in use before the session installs its own.
  ConexionDB().gDBName = "de antes";
  ASSERT_TRUE(Iniciar(Linea()).ok);
  gMascaraBalanza() = "0CCCCCQQQQQ";
  gDecimalesBalanza() = "3";
  gRolPrograma().ventas = true;
  gRolPrograma().mantenimientoArticulos = true;
  ASSERT_TRUE(ConexionDB().gOpenFlag);
  ASSERT_EQ(dbHooks().exeName, "VELOMAR");
  ASSERT_TRUE(dbHooks().confidencialidad);
  ASSERT_FALSE(helpers::CarpetaAsignada().empty());
  ASSERT_EQ(vb::HideSecrets("clave secreta1").find("secreta1"), std::string::npos);

  CerrarSesion();
  // What the layers below keep, read before anything creates the next session.
  EXPECT_FALSE(ConexionDB().gOpenFlag);
  EXPECT_EQ(ConexionDB().gDBName, "");
  EXPECT_EQ(dbHooks().exeName, "velomar");
  EXPECT_FALSE(dbHooks().confidencialidad);
  EXPECT_EQ(helpers::CarpetaAsignada(), "");
  EXPECT_NE(vb::HideSecrets("clave secreta1").find("secreta1"), std::string::npos);
  // The next session starts from the defaults.
  EXPECT_EQ(gMascaraBalanza(), "");
  EXPECT_EQ(gDecimalesBalanza(), "");
  EXPECT_FALSE(gRolPrograma().ventas);
  EXPECT_FALSE(gRolPrograma().mantenimientoArticulos);
  EXPECT_EQ(gCaja(), "1");
}

}  // namespace

TEST_F(SesionSqlite, UnPuntoYComaEnLaClaveOracleNoAgregaAtributos) {
  dbHooks().beforeConnect = [](DB_Dll&) { throw vb::VbError(3709, "sin servidor de prueba"); };
  std::string cs;
  int32_t cursor = 3;
  IniciarAplicacion(false, "@Server=#ORA1; @DbName=XE; @Usuario=U; @Password=P}x;Data Source=OTRA;", cs, cursor);
  dbHooks().beforeConnect = nullptr;
  EXPECT_EQ(cs, "Provider=OraOLEDB.Oracle.1;Data Source=XE;User Id=U;Password={P}}x};");
}
