// Workstation functions: computer and user names, temporary folder, opening web addresses.
#pragma once
#include <functional>
#include <string>
#include <string_view>

class QWidget;

namespace helpers {

class FuncionesSistema {
 public:
  // gethostname() cut at the first "." (Windows computer names are short).
  std::string NombreEquipo() const;
  // The effective user's login name, else $USER.
  std::string NombreUsuarioSistema() const;
  // The per-user temporary folder (sys::TempFolder), ending in "/".
  std::string CarpetaTemporal() const;

  // Opens an http or https address with the desktop's browser. Anything else (files,
  // other schemes, programs) is refused. Returns a value above 32 on success, as the
  // platform did: 42 opened, 5 refused address, 31 nothing could open it.
  long AbrirDocumento(QWidget* ventana, std::string_view verbo, std::string_view direccion,
                      std::string_view parametros = "", std::string_view carpeta = "",
                      int mostrar = 0) const;

  // Tests replace the opener (default: QDesktopServices::openUrl). Empty = default.
  using Abridor = std::function<bool(const std::string& url)>;
  static void SetAbridor(Abridor abridor);
};

}  // namespace helpers
