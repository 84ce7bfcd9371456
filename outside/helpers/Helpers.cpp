/*
 * Keeps one lazily created default instance per helper class. Instancia<T> owns a static
 * unique_ptr for each type, Obtener<T> creates the object on the first g-call, and each Release
 * function resets that pointer, so the next g-call builds a new object. A reference obtained from
 * a g-function must not be used after its Release.
 */
#include "outside/helpers/Helpers.h"

#include <memory>

namespace helpers {

namespace {

template <class T>
std::unique_ptr<T>& Instancia() {
  static std::unique_ptr<T> p;
  return p;
}

template <class T>
T& Obtener() {
  auto& p = Instancia<T>();
  if (!p) p = std::make_unique<T>();
  return *p;
}

}  // namespace

ArchivoIni& gIni() { return Obtener<ArchivoIni>(); }
FuncionesGenerales& gFunciones() { return Obtener<FuncionesGenerales>(); }
VentanaProgreso& gProgreso() { return Obtener<VentanaProgreso>(); }
ManejoControles& gControles() { return Obtener<ManejoControles>(); }
FuncionesSistema& gSistema() { return Obtener<FuncionesSistema>(); }
EnlaceExterno& gEnlace() { return Obtener<EnlaceExterno>(); }

void ReleaseIni() { Instancia<ArchivoIni>().reset(); }
void ReleaseFunciones() { Instancia<FuncionesGenerales>().reset(); }
void ReleaseProgreso() { Instancia<VentanaProgreso>().reset(); }
void ReleaseControles() { Instancia<ManejoControles>().reset(); }
void ReleaseSistema() { Instancia<FuncionesSistema>().reset(); }
void ReleaseEnlace() { Instancia<EnlaceExterno>().reset(); }

void ReleaseHelperObjects() {
  // Same order as the individual releases listed in Helpers.h.
  ReleaseIni();
  ReleaseFunciones();
  ReleaseProgreso();
  ReleaseControles();
  ReleaseSistema();
  ReleaseEnlace();
}

}  // namespace helpers
