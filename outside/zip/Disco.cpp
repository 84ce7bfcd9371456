/*
 * Places a finished archive on disk so that it survives a crash: the file is synced, renamed over
 * its final name, and the folder holding that name is synced. The sync and rename steps first ask
 * the process-wide test seam, which may return an errno that stands in for the real step's
 * failure. The file also draws the random marks that make up temporary names.
 */
#include "outside/zip/Disco.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>

#include "outside/runtime/Paths.h"

namespace fs = std::filesystem;

namespace zip32 {
namespace {

// One seam shared by the whole process. EstablecerGanchoDisco replaces it without a lock, so it
// must be set before any thread calls PasoDisco.
GanchoDisco& gancho() {
  static GanchoDisco g;
  return g;
}

std::string Nombre(const std::string& ruta) { return fs::path(ruta).filename().string(); }

// A bare name such as "a.zip" has no parent, so "." is used and the folder sync still has a path
// to open.
std::string Carpeta(const std::string& ruta) {
  std::string c = fs::path(ruta).parent_path().string();
  return c.empty() ? "." : c;
}

// Returns 0 on success, or the errno of the open or the fsync that failed.
int SincronizarRuta(const std::string& ruta, int banderas) {
  const int fd = ::open(ruta.c_str(), banderas | O_CLOEXEC);
  if (fd < 0) return errno;
  int r = ::fsync(fd) == 0 ? 0 : errno;
  // Some file systems cannot sync a folder; the file itself was synced.
  if (r == EINVAL || r == EROFS) r = 0;
  ::close(fd);
  return r;
}

}  // namespace

void EstablecerGanchoDisco(GanchoDisco g) { gancho() = std::move(g); }

int PasoDisco(const std::string& paso) { return gancho() ? gancho()(paso) : 0; }

std::string TextoErrorSistema(int numero) { return sys::SystemErrorText(numero); }

// Each of the kLargoMarca characters is drawn from the 36 symbols, with index 0 to 35. The lock is
// needed because the one engine is shared by every thread that names a temporary file.
std::string MarcaAlAzar() {
  static const char kSimbolos[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  static std::mutex m;
  static std::mt19937_64 azar{std::random_device{}()};
  std::uniform_int_distribution<int> simbolo(0, 35);
  std::lock_guard<std::mutex> lk(m);
  std::string r;
  for (size_t i = 0; i < kLargoMarca; ++i) r += kSimbolos[simbolo(azar)];
  return r;
}

// Accepts exactly the shape MarcaAlAzar produces: the right length, and only digits and lower-case
// letters.
bool EsMarca(std::string_view texto) {
  if (texto.size() != kLargoMarca) return false;
  for (char c : texto)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
  return true;
}

std::string NombreTemporal(const std::string& archivoZip) { return archivoZip + ".nuevo-" + MarcaAlAzar(); }

// When the seam returns an error, the real sync is skipped and that error is returned. The folder
// step's outcome never changes the result.
int GuardarEnDisco(const std::string& ruta) {
  int e = PasoDisco("fsync " + Nombre(ruta));
  if (e == 0) e = SincronizarRuta(ruta, O_RDONLY);
  if (e != 0) return e;
  if (PasoDisco("fsync carpeta") == 0) SincronizarRuta(Carpeta(ruta), O_RDONLY | O_DIRECTORY);
  return 0;
}

std::string InstalarArchivo(const std::string& temporal, const std::string& destino) {
  auto fallar = [&](const std::string& que, int e) {
    std::error_code ec;
    fs::remove(fs::path(temporal), ec);
    return "no se pudo " + que + ": " + TextoErrorSistema(e);
  };
  int e = PasoDisco("fsync " + Nombre(temporal));
  if (e == 0) e = SincronizarRuta(temporal, O_RDONLY);
  if (e != 0) return fallar("guardar en el disco " + temporal, e);
  e = PasoDisco("rename " + Nombre(temporal) + " " + Nombre(destino));
  // On POSIX, rename replaces an existing destino in one step, so readers see either the old
  // archive or the new one.
  if (e == 0 && std::rename(temporal.c_str(), destino.c_str()) != 0) e = errno;
  if (e != 0) return fallar("reemplazar " + destino, e);
  // The new name lives in the folder: without this a crash may bring the old archive back.
  e = PasoDisco("fsync carpeta");
  if (e == 0) e = SincronizarRuta(Carpeta(destino), O_RDONLY | O_DIRECTORY);
  if (e != 0) {
    std::error_code ec;
    fs::remove(fs::path(destino), ec);
    return "no se pudo guardar en el disco la carpeta de " + destino + ": " + TextoErrorSistema(e);
  }
  return "";
}

}  // namespace zip32
