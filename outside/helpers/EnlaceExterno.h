// Receives the program folder once at start-up; the layer resolves bare names against it.
#pragma once
#include <string>
#include <string_view>

namespace helpers {

class EnlaceExterno {
 public:
  // Stores the folder (Windows separators turned into "/"); ArchivoIni looks for bare file
  // names there. The folder outlives this object (it is the session's).
  void AsignarCarpeta(std::string_view carpetaPrograma);
  // The folder given, ending in "/"; "" before AsignarCarpeta.
  std::string Carpeta() const;
};

// The folder given to AsignarCarpeta ("" when none), ending in "/".
std::string CarpetaAsignada();
// Forgets it (tests, end of session).
void OlvidarCarpetaAsignada();

}  // namespace helpers
