// The program's entry: the family's command line, start-up, the transmission, shut-down.
#include <QApplication>
#include <QByteArray>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/Errores.h"
#include "export/FrmEnvioIMaestros.h"
#include "export/Transmision.h"
#include "common/LineaComandos.h"
#include "common/ModGlobal.h"
#include "lookup/Lib_ClsCons3.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/Strings.h"
#include "outside/runtime/TextosQt.h"

namespace {

bool HayPantalla() {
  auto vacia = [](const char* n) {
    const char* v = std::getenv(n);
    return v == nullptr || *v == '\0';
  };
  return !(vacia("DISPLAY") && vacia("WAYLAND_DISPLAY"));
}

std::string NombreBase(const char* argv0) {
  std::string s = argv0 ? argv0 : "";
  auto barra = s.find_last_of("/\\");
  if (barra != std::string::npos) s = s.substr(barra + 1);
  return s.empty() ? "velomar" : s;
}

}  // namespace

int main(int argc, char** argv) {
  const bool pantalla = HayPantalla();
  if (!pantalla && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // A scheduled run has no session folder; Qt wants one and warns on every start without it.
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(sys::TempFolder()));
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Velomar"));
  sys::CargarTextosQt();  // Qt's own dialogs and menus in Spanish

  // The family's command line: each argument "@Key=value;", joined with blanks.
  std::string linea;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) linea += ' ';
    linea += argv[i];
  }
  EstablecerLineaComandos(linea);

  // Nobody to answer (no display, or the unattended run): boxes never wait.
  ResultadoLinea previa = LeerLineaComandos(linea);
  const bool automatico = previa.ok && vb::EqualsText(vb::Trim(previa.valores.ParametroAdicional), "AUTO");
  if (!pantalla || automatico) ui::setDialogs(std::make_shared<ui::UnattendedDialogs>());

  Sesion& sesion = SesionActual();
  sesion.NombreExe = NombreBase(argc > 0 ? argv[0] : nullptr);
  RegistrarMotorConsultas();

  std::string connStr;
  int32_t cursor = 3;
  ResultadoInicio inicio = IniciarAplicacion(false, "", connStr, cursor);
  if (!inicio.ok) {
    std::fprintf(stderr, "%s\n", inicio.mensaje.c_str());
    CerrarSesion();
    return 2;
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
  if (automatico) {
    codigo = envio::EjecutarTransmisionAutomatica();
  } else if (!pantalla) {
    // Nobody could see the form, and its boxes would be answered by nobody.
    std::fprintf(stderr, "%s\n",
                 "No hay pantalla disponible: el formulario de transmisión no puede mostrarse. "
                 "Use @ParametroAdicional=AUTO para la transmisión automática.");
    codigo = 3;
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
