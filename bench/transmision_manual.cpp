// velomar-bench-manual "<family command line>" <number> <folder>
//
// The manual transmission as the form's GRABAR starts it, without the form: the session starts
// from the family's command line, then the engine transmits the 27 master tables into <folder>
// under <number>, marking every unsent row. For the benchmark (bench/run.sh); not a test.
// Prints "<rows> <tables>" and exits with 0 when the whole transmission succeeded.
#include <QApplication>
#include <cstdio>
#include <memory>
#include <string>

#include "common/LineaComandos.h"
#include "bench/SesionBench.h"
#include "common/Arranque.h"
#include "common/Sesion.h"
#include "export/Transmision.h"
#include "lookup/Lib_ClsCons3.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Strings.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "uso: velomar-bench-manual \"<línea de comandos>\" <número> <carpeta>\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (!IniciarSesionBench(argv[1])) return 2;
  Sesion& sesion = SesionActual();
  int codigo = 1;
  {
    envio::AvisosTransmision avisos;
    envio::MotorTransmision motor(avisos);
    motor.entradas.Transmision = argv[2];
    motor.entradas.Carpeta = argv[3];
    motor.entradas.ResponsableEnvio = sesion.gUsuarioLogeado;
    motor.entradas.chkPrecios = 1;
    motor.entradas.ChkMovimientos = 0;  // unsent rows only, each marked
    motor.TransmitirMaestros();
    if (motor.Exito()) {
      const auto tablas = motor.TablasTransmitidas.empty() ? 0 : vb::Split(motor.TablasTransmitidas, ",").size();
      std::printf("%ld %zu\n", motor.RegistrosEnviados, static_cast<size_t>(tablas));
      codigo = 0;
    } else {
      std::fprintf(stderr, "%s\n", motor.MensajeError().c_str());
    }
  }
  FinalizarAplicacion();
  CerrarSesion();
  return codigo;
}
