/*
 * Reports the workstation's short host name, the effective user's login name and the temporary
 * folder with a trailing "/", and hands web addresses to an opener. The opener is one process-wide
 * function object kept in a function-local static. SetAbridor replaces it, and AbrirDocumento
 * reads it on every call, using QDesktopServices::openUrl while it is empty.
 */
#include "outside/helpers/FuncionesSistema.h"

#include <QDesktopServices>
#include <QUrl>

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

#include "outside/runtime/Paths.h"

namespace helpers {

namespace {

FuncionesSistema::Abridor& AbridorActual() {
  // Built on first use and shared by every FuncionesSistema, so an opener set by SetAbridor
  // applies to all instances until it is replaced.
  static FuncionesSistema::Abridor a;
  return a;
}

}  // namespace

std::string FuncionesSistema::NombreEquipo() const {
  char buf[256] = {};
  // The buffer is zeroed and one byte is held back, so a name cut short by gethostname still ends
  // in NUL; "caja01.red.local" becomes "caja01".
  if (gethostname(buf, sizeof buf - 1) != 0) return "";
  std::string n(buf);
  size_t p = n.find('.');
  if (p != std::string::npos) n.resize(p);
  return n;
}

std::string FuncionesSistema::NombreUsuarioSistema() const {
  long tam = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system sets no limit; 16384 bytes are used then.
  std::vector<char> buf(tam > 0 ? static_cast<size_t>(tam) : 16384);
  passwd pw{};
  passwd* res = nullptr;
  // getpwuid_r can succeed with res null when the user has no entry; that case falls back to
  // $USER, and then to "".
  if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &res) == 0 && res && res->pw_name)
    return res->pw_name;
  const char* u = std::getenv("USER");
  return u ? u : "";
}

std::string FuncionesSistema::CarpetaTemporal() const {
  std::string t = sys::TempFolder();
  if (t.empty() || t.back() != '/') t += '/';
  return t;
}

long FuncionesSistema::AbrirDocumento(QWidget*, std::string_view, std::string_view direccion,
                                      std::string_view, std::string_view, int) const {
  // Only web addresses: a file, another scheme or a program name is refused, so a typed or
  // downloaded text can never start anything on this computer.
  const QString texto = QString::fromUtf8(direccion.data(), static_cast<qsizetype>(direccion.size())).trimmed();
  QUrl url(texto, QUrl::TolerantMode);
  const QString esquema = url.scheme().toLower();
  if (!url.isValid() || (esquema != QLatin1String("http") && esquema != QLatin1String("https")) ||
      url.host().isEmpty())
    return 5;
  // The opener receives the percent-encoded form of the address that passed the checks.
  const std::string final = url.toString(QUrl::FullyEncoded).toStdString();
  bool ok = AbridorActual() ? AbridorActual()(final) : QDesktopServices::openUrl(url);
  return ok ? 42 : 31;
}

void FuncionesSistema::SetAbridor(Abridor abridor) { AbridorActual() = std::move(abridor); }

}  // namespace helpers
