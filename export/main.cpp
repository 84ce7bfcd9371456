// The program's entry: the family's command line, start-up, the transmission, shut-down.
#include <QApplication>
#include <QByteArray>
#include <QGuiApplication>
#include <QMessageLogContext>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/Errores.h"
#include "export/FrmEnvioIMaestros.h"
#include "export/Transmision.h"
#include "common/LineaComandos.h"
#include "common/Arranque.h"
#include "common/Sesion.h"
#include "common/frmAcceso.h"
#include "lookup/Lib_ClsCons3.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/ErrorLog.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/Strings.h"
#include "outside/runtime/TextosQt.h"

namespace {

// Exit codes, as README lists them for whoever schedules the program.
constexpr int kSalidaTransmisionFallida = 1;
constexpr int kSalidaLinea = 2;       // a line to correct: malformed, connection data missing
constexpr int kSalidaSinPantalla = 3;  // the form was asked for and nobody could see it
constexpr int kSalidaBase = 4;        // the database did not answer, was not there or was locked
constexpr int kSalidaAcceso = 5;      // the server refused the login

int CodigoDeFallo(CausaFallo causa) {
  switch (causa) {
    case CausaFallo::Base: return kSalidaBase;
    case CausaFallo::Acceso: return kSalidaAcceso;
    default: return kSalidaLinea;
  }
}

// Qt's own diagnostics are English and meant for developers: they go to the error log, never to
// stderr, where a scheduler or an operator reads the program's Spanish lines only.
void MensajesDeQt(QtMsgType tipo, const QMessageLogContext&, const QString& texto) {
  if (tipo == QtDebugMsg || tipo == QtInfoMsg) return;
  sys::AppendErrorLog(" - Qt", texto.toStdString());
  if (tipo == QtFatalMsg)
    std::fputs("Error interno de la biblioteca gráfica: el programa termina. El detalle quedó en el registro de "
               "errores.\n",
               stderr);
}

bool Vacia(const char* nombre) {
  const char* v = std::getenv(nombre);
  return v == nullptr || *v == '\0';
}

// The window system to ask for, decided before the QApplication exists: Qt aborts the
// process when the platform it was given cannot start. The unattended run shows nothing and
// needs no display; anything else falls back to the offscreen platform when the display
// named in the environment does not answer (a cron line that exports DISPLAY, a workstation
// whose session has ended).
void ElegirPlataforma(bool automatico) {
  if (automatico) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return;
  }
  QString lista = qEnvironmentVariable("QT_QPA_PLATFORM");
  if (lista.isEmpty()) {
    if (!Vacia("WAYLAND_DISPLAY")) lista += QStringLiteral("wayland;");
    if (!Vacia("DISPLAY")) lista += QStringLiteral("xcb;");
  }
  const QStringList nombres = lista.split(u';', Qt::SkipEmptyParts);
  for (const QString& n : nombres)
    if (n.section(u':', 0, 0).compare(QStringLiteral("offscreen"), Qt::CaseInsensitive) == 0) return;
  if (!lista.isEmpty() && !lista.endsWith(u';')) lista += u';';
  lista += QStringLiteral("offscreen");
  qputenv("QT_QPA_PLATFORM", lista.toLocal8Bit());
}

// Whether anybody can see a window: the platform Qt could start is a real one.
bool HayPantalla() {
  const QString p = QGuiApplication::platformName();
  return p != QStringLiteral("offscreen") && p != QStringLiteral("minimal");
}

std::string NombreBase(const char* argv0) {
  std::string s = argv0 ? argv0 : "";
  auto barra = s.find_last_of("/\\");
  if (barra != std::string::npos) s = s.substr(barra + 1);
  return s.empty() ? "velomar" : s;
}

}  // namespace

int main(int argc, char** argv) {
  qInstallMessageHandler(MensajesDeQt);
  // The family's command line: each argument "@Key=value;", joined with blanks.
  std::string linea;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) linea += ' ';
    linea += argv[i];
  }
  ResultadoLinea previa = LeerLineaComandos(linea);
  // A malformed line that asks for the unattended run is still one: it ends at once, on stderr.
  const bool automatico = previa.ok ? vb::EqualsText(vb::Trim(previa.valores.ParametroAdicional), "AUTO")
                                    : PideCorridaAutomatica(linea);

  ElegirPlataforma(automatico);
  // A scheduled run has no session folder; Qt wants one and warns on every start without it.
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(sys::TempFolder()));
  // The family's command line never carries Qt's options: Qt gets none of the arguments, so a
  // stray "-platform xcb" cannot override the window system chosen above.
  int argcQt = 1;
  char* argvQt[] = {argc > 0 ? argv[0] : const_cast<char*>("velomar"), nullptr};
  QApplication app(argcQt, argvQt);
  QApplication::setApplicationName(QStringLiteral("Velomar"));
  sys::CargarTextosQt();  // Qt's own dialogs and menus in Spanish
  const bool pantalla = HayPantalla();
  if (!automatico && !pantalla) {
    // Nobody could see the form, and its boxes would be answered by nobody. Said before the
    // database is opened or anything is written: a mistyped AUTO leaves no trace.
    std::fprintf(stderr, "%s\n",
                 "No hay pantalla disponible: el formulario de transmisión no puede mostrarse. "
                 "Use @ParametroAdicional=AUTO para la transmisión automática.");
    return kSalidaSinPantalla;
  }
  EstablecerLineaComandos(linea);

  // Nobody to answer in the unattended run: boxes never wait.
  const bool sinOperador = automatico;
  if (sinOperador) ui::setDialogs(std::make_shared<ui::UnattendedDialogs>());

  Sesion& sesion = SesionActual();
  sesion.NombreExe = NombreBase(argc > 0 ? argv[0] : nullptr);
  RegistrarMotorConsultas();
  RegistrarDialogoConexion();

  std::string connStr;
  int32_t cursor = 3;
  ResultadoInicio inicio = IniciarAplicacion(false, "", connStr, cursor);
  if (!inicio.ok) {
    // Without an operator its box already went to stderr: the cause is told once.
    if (!sinOperador) std::fprintf(stderr, "%s\n", vb::HideSecrets(inicio.mensaje).c_str());
    CerrarSesion();
    return CodigoDeFallo(inicio.causa);
  }

  int codigo = 0;
  // ==========================================================================================
  // TRANSMISSION: the one place where the program's work is started.
  //   automatico (gParametroAdicional() == "AUTO"): the unattended transmission
  //     (GeneraAutomatica), then the program ends with its exit code;
  //   otherwise: the transmission form (FrmEnvioIMaestros) is shown and app.exec() runs.
  // Start-up has already run (the form must not call IniciarAplicacion again: that would write
  // a second audit row). FinalizarAplicacion() runs below on every path, the unattended one
  // included, so the audit row always gets its exit time (a second call changes nothing).
  if (automatico && inicio.tiempoAgotado) {
    // The start already waited out the time-out on a lock: the run would only wait as long again.
    const std::string causa =
        "La base de datos está bloqueada por otro proceso: el inicio esperó el tiempo máximo y la transmisión "
        "automática no se hizo. El programa termina.";
    RegistrarEnLog("GeneraAutomatica", causa);
    std::fprintf(stderr, "%s\n", causa.c_str());
    codigo = kSalidaBase;
  } else if (automatico) {
    codigo = envio::EjecutarTransmisionAutomatica();
    // A run that failed on a lock is worth trying again later, as a locked start is.
    if (codigo == kSalidaTransmisionFallida && ConexionDB().gCnn.TimeOuts() > 0) codigo = kSalidaBase;
  } else {
    envio::FrmEnvioIMaestros formulario;
    formulario.show();
    codigo = app.exec();
  }
  // ==========================================================================================

  FinalizarAplicacion();
  CerrarSesion();
  return codigo;
}
