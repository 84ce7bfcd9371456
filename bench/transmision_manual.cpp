// velomar-bench-manual "<family command line>" <number> <folder>
//
// The manual transmission as the form's GRABAR starts it, without the form: the session starts
// from the family's command line, then the engine transmits the 27 master tables into <folder>
// under <number>, marking every unsent row. For the benchmark (bench/run.sh); not a test.
// Prints "<rows> <tables>" and exits with 0 when the whole transmission succeeded; then, on
// stderr, "marcado <ms> pausa <ms> pausa-marcado <ms> cpu-marcado <ms>": how long the marking
// took (from its first status to the run's summary), the longest time without yielding to the
// window system, in the whole run and in the marking, and the marking's own CPU time (its
// thread's), which a busy machine does not stretch.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "common/LineaComandos.h"
#include "bench/SesionBench.h"
#include "common/Arranque.h"
#include "common/Sesion.h"
#include "export/Transmision.h"
#include "lookup/Lib_ClsCons3.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Strings.h"

namespace {

using Reloj = std::chrono::steady_clock;

double Ms(Reloj::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double CpuDelHiloMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Times the marking and the gaps between yields.
class Cronometro : public envio::AvisosTransmision {
 public:
  void Estado(const std::string& t) override {
    const bool marca = t.rfind("Marcando", 0) == 0;
    if (marca && !marcando_) {
      marcando_ = true;
      inicio_ = Reloj::now();
      cpuInicio_ = CpuDelHiloMs();
    } else if (!marca && marcando_) {
      marcando_ = false;
      marcado_ += Reloj::now() - inicio_;
      cpu_ += CpuDelHiloMs() - cpuInicio_;
    }
  }
  void Ceder() override {
    const auto ahora = Reloj::now();
    if (ultimo_) {
      const double d = Ms(ahora - *ultimo_);
      pausa_ = std::max(pausa_, d);
      if (marcando_) pausaMarcado_ = std::max(pausaMarcado_, d);
    }
    ultimo_ = ahora;
  }
  void Informar() const {
    std::fprintf(stderr, "marcado %.0f pausa %.0f pausa-marcado %.0f cpu-marcado %.0f\n", Ms(marcado_), pausa_,
                 pausaMarcado_, cpu_);
  }

 private:
  bool marcando_ = false;
  Reloj::time_point inicio_;
  Reloj::duration marcado_{};
  std::optional<Reloj::time_point> ultimo_;
  double pausa_ = 0, pausaMarcado_ = 0, cpuInicio_ = 0, cpu_ = 0;
};

}  // namespace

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
    Cronometro avisos;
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
      avisos.Informar();
    } else {
      std::fprintf(stderr, "%s\n", motor.MensajeError().c_str());
    }
  }
  FinalizarAplicacion();
  CerrarSesion();
  return codigo;
}
