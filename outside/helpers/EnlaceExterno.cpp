/*
 * Holds one process-wide program folder in a function-local static; AsignarCarpeta writes it,
 * Carpeta and CarpetaAsignada read it, and OlvidarCarpetaAsignada empties it.
 */
#include "outside/helpers/EnlaceExterno.h"

namespace helpers {

namespace {
std::string& Guardada() {
  static std::string carpeta;
  return carpeta;
}
}  // namespace

void EnlaceExterno::AsignarCarpeta(std::string_view carpetaPrograma) {
  std::string c(carpetaPrograma);
  for (char& ch : c)
    if (ch == '\\') ch = '/';
  while (c.size() > 1 && c.back() == ' ') c.pop_back();
  // "C:\Prog " ends as "C:/Prog/"; "" stays "".
  if (!c.empty() && c.back() != '/') c += '/';
  Guardada() = c;
}

std::string EnlaceExterno::Carpeta() const { return Guardada(); }

std::string CarpetaAsignada() { return Guardada(); }

void OlvidarCarpetaAsignada() { Guardada().clear(); }

}  // namespace helpers
