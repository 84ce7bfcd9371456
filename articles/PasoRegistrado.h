// Steps whose failure must not stop the caller still leave their error in the log.
#pragma once
#include <exception>
#include <string>

#include "common/Errores.h"
#include "outside/runtime/VbError.h"

namespace articles {

// Runs one step; a failure is logged and the caller goes on (On Error Resume Next).
template <class F>
void PasoRegistrado(const std::string& rutina, F&& f) {
  try {
    f();
  } catch (...) {
    RegistrarExcepcion(rutina);
  }
}

}  // namespace articles
