// Steps whose failure must not stop the caller still leave their error in the log.
#pragma once
#include <exception>
#include <string>

#include "common/ModGlobal.h"
#include "outside/runtime/VbError.h"

namespace articles {

// Logs the error being handled, as number and description, under `rutina`.
inline void RegistrarFallo(const std::string& rutina) {
  const vb::VbError e = vb::AsVbError(std::current_exception());
  RegistrarEnLog(rutina, "(" + std::to_string(e.number()) + ") " + e.description());
}

// Runs one step; a failure is logged and the caller goes on (On Error Resume Next).
template <class F>
void PasoRegistrado(const std::string& rutina, F&& f) {
  try {
    f();
  } catch (...) {
    RegistrarFallo(rutina);
  }
}

}  // namespace articles
