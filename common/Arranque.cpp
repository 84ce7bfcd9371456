#include "common/Arranque.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "common/Auditoria.h"
#include "common/Configuracion.h"
#include "common/Errores.h"
#include "common/LineaComandos.h"
#include "common/MascarasConsultas.h"
#include "common/Sesion.h"
#include "outside/data/Ado.h"
#include "outside/helpers/Helpers.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/Strings.h"
#include "outside/runtime/Variant.h"

namespace {

std::string& TextoLineaComandos() {
  static std::string t;
  return t;
}

}  // namespace

void EstablecerLineaComandos(const std::string& texto) { TextoLineaComandos() = texto; }
const std::string& LineaComandos() { return TextoLineaComandos(); }

namespace {

bool EsSqlite(const DB_Dll& cn) {
  return vb::EqualsText(vb::Trim(cn.gServidor), "sqlite") || cn.gCnn.provider() == ado::Provider::Sqlite;
}

}  // namespace

void LeerTimeOutEstadisticas() {
  Sesion& s = SesionActual();
  DB_Dll& cn = ConexionDB();
  DB_Dll& est = ConexionEstadisticas();
  bool seguir = true;
  auto saltar = [](const vb::VbError& e) {
    RegistrarEnLog("LeerTimeOutEstadisticas", "(" + std::to_string(e.number()) + ") " + e.description());
    return 5;
  };
  vb::RunSteps(
      {
          [&] { s.gTimeOut = 360; },
          [&] {
            if (est.gOpenFlag && est.gCnn.State() == ado::adStateOpen) est.gCnn.Close();
            est.gOpenFlag = false;
          },
          [&] {
            if (EsSqlite(cn)) {
              // On the embedded engine the statistics database is a file beside the main one;
              // without it the defaults hold.
              std::filesystem::path principal(cn.gDBName);
              std::string ruta = sys::ResolvePath(
                  (principal.parent_path() / "KZ_ESTADISTICAS.db").string());
              if (!sys::FileExists(ruta)) {
                seguir = false;
                return;
              }
              est.gServidor = cn.gServidor;
              est.gDBName = ruta;
            } else if (cn.EsOracle()) {
              // The statistics database lives on SQL Server only: no slow failing connect.
              seguir = false;
              return;
            } else {
              est.gProveedor = cn.pSQLOLEDB();
              est.gServidor = cn.gServidor;
              est.gDBName = "KZ_ESTADISTICAS";
              est.gPuerto = cn.gPuerto;
              est.gCnn.ConnectionTimeout = 5;
            }
            est.gUsuario = UsuarioEstadisticas(cn.gDBName);
            est.gUserPassWord = ClaveEstadisticas();
          },
          [&] {
            if (seguir) est.OpenServerADODB(false, 3, "", true, false);
          },
          [&] {
            if (!seguir || !est.gOpenFlag) return;
            if (!EsSqlite(est)) est.gCnn.DefaultDatabase = "KZ_ESTADISTICAS";
          },
          [&] {
            if (!seguir || !est.gOpenFlag) return;
            double v = vb::RoundHalfEven(vb::Val(vb::Trim(CfgKZ("TimeOut"))));
            if (v < -32768 || v > 32767) throw vb::VbError::of(6);
            s.gTimeOut = static_cast<int16_t>(v);
          },
          [&] {
            if (!seguir || !est.gOpenFlag) return;
            if (s.gTimeOut == 0) GrabaCfgKZ("TimeOut", vb::Variant(static_cast<int16_t>(0)), "", false, "BaseDeDatos", true);
          },
      },
      saltar);
  // A zero or negative time-out would stop every command at once.
  if (s.gTimeOut <= 0) s.gTimeOut = 360;
}

namespace {

bool SinOperador() { return dynamic_cast<ui::UnattendedDialogs*>(&ui::dialogs()) != nullptr; }

constexpr size_t kLargoClaveEntrada = 1024;

// One line of the standard input, at most kLargoClaveEntrada bytes besides its CR LF; "" or the
// Spanish reason it was refused (worded so that hiding passwords leaves it readable).
// `sinEspera`: nobody may be waited for, so a terminal is refused unread.
std::string LeerClaveDeEntrada(bool sinEspera, std::string& clave) {
  clave.clear();
  if (sinEspera && ::isatty(STDIN_FILENO))
    return "La clave se lee de la entrada estándar, que es una terminal, y en la corrida "
           "automática nadie puede escribirla. Pásela por una tubería o un archivo. El programa termina.";
  auto larga = [&] {
    clave.clear();
    return "La primera línea de la entrada estándar, de la que se lee la clave, tiene más de " +
           std::to_string(kLargoClaveEntrada) + " caracteres: no es una clave. El programa termina.";
  };
  char c = 0;
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      clave.clear();
      return "No se pudo leer la clave de la entrada estándar (" + sys::SystemErrorText(err) +
             "). El programa termina.";
    }
    if (n == 0 || c == '\n') break;
    clave.push_back(c);
    if (clave.size() > kLargoClaveEntrada + 1) return larga();  // one more: the CR of a CR LF
  }
  if (!clave.empty() && clave.back() == '\r') clave.pop_back();
  if (clave.size() > kLargoClaveEntrada) return larga();
  return "";
}

ResultadoInicio Fallo(const std::string& mensaje, CausaFallo causa = CausaFallo::Linea) {
  ResultadoInicio r;
  r.ok = false;
  r.mensaje = mensaje;
  r.causa = causa;
  RegistrarEnLog("IniciarAplicacion", mensaje);
  try {
    ui::dialogs().MsgBox(mensaje, ui::vbCritical | ui::vbOKOnly, "Velomar - Aviso al operador!!!");
  } catch (...) {
    RegistrarExcepcion("IniciarAplicacion");
  }
  return r;
}

// What kept the connection from opening, by its first error: a login the server refused, a
// database that did not answer, was not there or was held by another process, or else (a
// cancelled dialog, a connection string the provider cannot take) something to correct.
CausaFallo CausaDeApertura(ado::Connection& cn) {
  if (cn.errors().Count() == 0) return CausaFallo::Linea;
  const ado::Error& e = cn.errors().Item(0);
  // 18456: SQL Server's failed login; 1017: Oracle's invalid user name or password.
  if (e.SQLState.rfind("28", 0) == 0 || e.NativeError == 18456 || e.NativeError == 1017) return CausaFallo::Acceso;
  if (e.Number == ado::adErrTimeout || e.SQLState.rfind("08", 0) == 0 || e.SQLState.rfind("HYT", 0) == 0)
    return CausaFallo::Base;
  return CausaFallo::Linea;
}

std::string Describir(const vb::VbError& e) {
  return "(" + std::to_string(e.number()) + ") " + OcultarClaves(e.description());
}

}  // namespace

ResultadoInicio IniciarAplicacion(bool usarIni, const std::string& comando, std::string& connStr,
                                  int32_t& cursorLoc) {
  Sesion& s = SesionActual();
  ResultadoInicio r;
  // Optional steps: a failure is logged and the start goes on.
  auto opcional = [&](const char* paso, const std::function<void()>& f) {
    try {
      f();
    } catch (...) {
      vb::VbError e = vb::AsVbError(std::current_exception());
      RegistrarEnLog("IniciarAplicacion", std::string(paso) + ": " + Describir(e));
      r.pasosOmitidos.push_back(paso);
    }
  };
  DB_Dll& cn = s.ConexionDB();
  // One wait per start: once a statement waited out the time-out on a lock, the steps after it
  // that use the database would only wait as long again. They are skipped, and said so.
  const long esperasAntes = cn.gCnn.TimeOuts();
  auto conBase = [&](const char* paso, const std::function<void()>& f) {
    if (cn.gCnn.TimeOuts() != esperasAntes) {
      r.tiempoAgotado = true;
      RegistrarEnLog("IniciarAplicacion", std::string(paso) +
                                              ": se omite, la base de datos ya agotó su tiempo de espera en este inicio.");
      r.pasosOmitidos.push_back(paso);
      return;
    }
    opcional(paso, f);
    if (cn.gCnn.TimeOuts() != esperasAntes) r.tiempoAgotado = true;
  };
  try {
    dbHooks().exeName = s.NombreExe;
    std::string carpeta = gFunciones().AgregarBarra(sys::ProgramFolder());
    s.CarpetaPrograma = carpeta;
    s.HelpFile = carpeta + "htmlhelp/borvexplus.chm";
    s.cfg.CLetra = 0;
    s.cfg.CFondo = 16777215;
    std::string texto = comando.empty() ? LineaComandos() : comando;

    std::string equipo, usuarioSistema;
    opcional("NombreEquipo", [&] {
      equipo = vb::UCase(gSistema().NombreEquipo());
      usuarioSistema = vb::UCase(gSistema().NombreUsuarioSistema());
    });
    if (usarIni && vb::Trim(texto).empty()) {
      // Default connection of the workstation (never taken by this program: no built-in
      // user or password is shipped; the defaults are empty).
      std::string seccion = equipo + "|" + usuarioSistema + "BaseDeDatos";
      auto leer = [&](const char* clave, bool codificado) {
        std::string v = gIni().LeerIni("CN000pr.INI", seccion, clave, "");
        if (codificado) v = gFunciones().Decodificar(v);
        return gFunciones().QuitarCaracteres(v, "|");
      };
      texto = "@server=" + leer("Servidor", false) + "; @dbname= " + leer("DbName", false) +
              "; @usuario= " + leer("Usuario", true) + "; @Password= " + leer("UserPassWord", true) +
              "; @ParametroAdicional=; @Caja=1;qira@";
    }
    s.gSeccionIni = equipo + "|" + usuarioSistema;
    if (vb::Len(vb::Trim(s.gSeccionIni)) > 50) s.gSeccionIni = vb::Left(s.gSeccionIni, 50);
    opcional("FlatToolbars", [&] {
      s.gFlatToolbars = vb::Val(gIni().LeerIni("CN000pr.INI", s.gSeccionIni, "FlatToolbars", "1"));
    });

    if (!cn.gOpenFlag) {
      ResultadoLinea linea = LeerLineaComandos(texto);
      if (!linea.ok) return Fallo(linea.error);
      const ParametrosLinea& p = linea.valores;
      s.gParametroAdicional = p.ParametroAdicional;
      s.gMenu = p.Menu;
      s.gUsuarioLogeado = p.UsuarioLogeado;
      s.gCaja = p.Caja;
      std::string password = p.Password;
      // "@Password=-": the password comes on the standard input, out of sight of ps.
      if (password == "-") {
        const bool automatica = vb::EqualsText(vb::Trim(p.ParametroAdicional), "AUTO");
        if (std::string error = LeerClaveDeEntrada(automatica || SinOperador(), password); !error.empty())
          return Fallo(error);
      }
      std::string servidor = p.Server;
      if (!servidor.empty() && servidor[0] == '#') {
        servidor = servidor.substr(1);
        if (connStr.empty())
          connStr = "Provider=OraOLEDB.Oracle.1;Data Source=" + db::ConnValue(p.DbName) +
                    ";User Id=" + db::ConnValue(p.Usuario) + ";Password=" + db::ConnValue(password) + ";";
      }
      cn.gUsuario = p.Usuario;
      cn.gDBName = p.DbName;
      cn.gUserPassWord = password;
      cn.gServidor = NormalizarServidor(servidor);
      // The port that the name loses ("tcp/SRV01:1433") still reaches the driver.
      auto dosPuntos = servidor.find(':');
      if (dosPuntos != std::string::npos) cn.gPuerto = vb::Trim(servidor.substr(dosPuntos + 1));
      bool pedir = vb::Trim(servidor).empty() || vb::Trim(p.Usuario).empty();
      if (pedir && SinOperador())
        return Fallo("Faltan datos de conexión en la línea de comandos (@Server, @DbName, @Usuario) "
                     "y no hay un operador que pueda ingresarlos. El programa termina.");
      // Every connection of the run reaches SQL Server through the driver the workstation names.
      ado::SetSqlServerOdbcDriver(DriverSqlServer());
      cn.OpenServerADODB(pedir, cursorLoc, connStr, true, true);
      if (!cn.gOpenFlag) {
        // The cause (a lock held by another process, a missing file) is what the operator acts on.
        std::string causa;
        if (cn.gCnn.errors().Count() > 0) causa = ": " + vb::Trim(OcultarClaves(cn.gCnn.errors().Item(0).Description));
        return Fallo("No se pudo abrir la conexión con la base de datos" + causa + ". El programa termina.",
                     CausaDeApertura(cn.gCnn));
      }
      LeerTimeOutEstadisticas();
      s.gUsuarioLogeado = cn.gUsuario;
      if (s.gTimeOut <= 0) s.gTimeOut = 360;
      cn.gCnn.CommandTimeout = s.gTimeOut;
      cn.gCnn.IsolationLevel = ado::adXactReadUncommitted;
    }

    if (!vb::Trim(cn.gDBName).empty()) {
      gEnlace().AsignarCarpeta(carpeta);
      cn.gCnn.DefaultDatabase = cn.gDBName;
      MotorConsultasBase& motor = s.MotorConsultas();
      motor.SetConnString(cn.gConnString);
      motor.SetUsarMascarasConsultas(true);
      motor.SetRutaMascaraConsultas(carpeta + "consultas.vqx");
      opcional("consultas.vqx", [&] {
        // Found regardless of letter case, as on Windows.
        if (!sys::FileExists(motor.RutaMascaraConsultas())) CrearMascarasConsultas(motor.RutaMascaraConsultas());
      });
      cn.gCnn.DefaultDatabase = cn.gDBName;
      conBase("CargarConfiguracion", [&] { CargarConfiguracion(carpeta); });
    }
    conBase("RegistrarIngreso", [&] { RegistrarIngreso(""); });
  } catch (...) {
    vb::VbError e = vb::AsVbError(std::current_exception());
    return Fallo("No se pudo iniciar la sesión: " + Describir(e));
  }
  s.Iniciada = true;
  r.ok = true;
  return r;
}

void FinalizarAplicacion() {
  Sesion& s = SesionActual();
  if (s.ConexionDBCreada()) RegistrarEgreso();
  s.LiberarObjetos();
  s.Iniciada = false;
}
