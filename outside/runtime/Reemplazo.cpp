/*
 * Writes a file whole under a hidden name beside its destination and renames it over the
 * destination only once the file is complete. CrearAlLado makes the hidden file exclusively,
 * EscribirTodo fills it, and Reemplazo holds its descriptor and name until Instalar renames it, or
 * until Descartar or the destructor closes and removes it. Constructor failures become VB error
 * numbers; close and rename failures become ErrorDeEscritura.
 */
#include "outside/runtime/Reemplazo.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "outside/runtime/ErrorLog.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/TextFile.h"
#include "outside/runtime/VbError.h"

namespace sys {

namespace {

std::string CarpetaDe(const std::string& ruta) {
  const size_t barra = ruta.rfind('/');
  if (barra == std::string::npos) return ".";
  return barra == 0 ? "/" : ruta.substr(0, barra);
}

// Eight characters from 36 symbols; each thread has its own generator, so threads never share its
// state.
std::string Marca() {
  static const char kSimbolos[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  thread_local std::mt19937_64 azar{std::random_device{}()};
  std::string r;
  for (int i = 0; i < 8; ++i) r += kSimbolos[azar() % 36];
  return r;
}

}  // namespace

void SincronizarCarpeta(const std::string& carpeta) {
  const int fd = ::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

Reemplazo::Reemplazo(const std::string& destino) {
  if (destino.empty()) throw vb::VbError::of(75);
  // Resolved first so the checks and the later rename address the existing file, whatever its
  // letter case.
  destino_ = ResolvePath(destino);
  struct stat st {};
  if (::stat(destino_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) throw vb::VbError::of(75);
  // A file made read-only keeps its text, as on Windows.
  if (::lstat(destino_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(destino_.c_str(), W_OK) != 0)
    throw vb::VbError::of(75);
  fd_ = CrearAlLado(destino_, temporal_);
  if (fd_ >= 0) return;
  const int err = -fd_;
  fd_ = -1;
  // A missing folder gives 76, as the header states; ENOSPC or EDQUOT and the descriptor limits
  // get their own numbers; anything else gives 75.
  switch (err) {
    case ENOENT:
    case ENOTDIR: throw vb::VbError::of(76);
    case ENOSPC:
    case EDQUOT: throw vb::VbError::of(61);
    case EMFILE:
    case ENFILE: throw vb::VbError::of(67);
    default: throw vb::VbError::of(75);
  }
}

int CrearAlLado(const std::string& destino, std::string& temporal) {
  const std::string carpeta = CarpetaDe(destino);
  const std::string nombre = destino.substr(destino.rfind('/') == std::string::npos ? 0 : destino.rfind('/') + 1);
  // Only EEXIST tries another name, and any other error stops at once. After 100 taken names errno
  // is EEXIST.
  for (int intento = 0; intento < 100; ++intento) {
    // The name does not end like the file's: nobody fetching "*.dat" takes a half-written one.
    temporal = JoinPath(carpeta, ".~" + nombre + "." + Marca());
    // With O_CREAT, O_EXCL fails on any existing entry, a link included, so nothing is written
    // through a link. The 0666 mode is reduced by the umask.
    const int fd = ::open(temporal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  const int err = errno;
  temporal.clear();
  return -err;
}

int EscribirTodo(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t resto = bytes.size();
  while (resto > 0) {
    const ssize_t n = ::write(fd, p, resto);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes with data still left would loop forever, so it is reported as EIO.
    if (n <= 0) return n < 0 ? errno : EIO;
    p += n;
    resto -= static_cast<size_t>(n);
  }
  return 0;
}

Reemplazo::~Reemplazo() { Descartar(); }

// From here Descartar and the destructor no longer close the descriptor, but they still remove the
// hidden file unless Instalar ran.
int Reemplazo::SoltarDescriptor() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void Reemplazo::Descartar() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporal_.empty()) ::unlink(temporal_.c_str());
  temporal_.clear();
}

void Reemplazo::Instalar(bool sincronizar) {
  if (temporal_.empty()) throw vb::VbError::of(52);
  if (fd_ >= 0) {
    const int r = ::close(fd_);
    fd_ = -1;
    if (r != 0 && errno != EINTR) {
      const int err = errno;
      Descartar();
      throw ErrorDeEscritura(err);
    }
  }
  struct stat st {};
  // Read before the rename, which puts a plain file at the name; it only decides whether the log
  // line below is written.
  const bool enlace = ::lstat(destino_.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  if (::rename(temporal_.c_str(), destino_.c_str()) != 0) {
    const int err = errno;
    Descartar();
    throw ErrorDeEscritura(err);
  }
  // Cleared so the destructor's Descartar leaves the installed file alone and a second Instalar
  // raises.
  temporal_.clear();
  if (sincronizar) SincronizarCarpeta(CarpetaDe(destino_));
  if (enlace)
    AppendErrorLog("Reemplazo", "Se reemplazó el enlace " + destino_ +
                                    " por el archivo del programa: no se escribe a través de un enlace.");
}

void EscribirArchivo(const std::string& destino, std::string_view bytes) {
  Reemplazo r(destino);
  // r still owns the descriptor, so a throw here lets its destructor close it and remove the
  // hidden file, leaving the destination untouched.
  if (const int err = EscribirTodo(r.Descriptor(), bytes)) throw ErrorDeEscritura(err);
  // EINVAL and EROFS are taken as a file system that cannot sync, not as a failed write.
  if (::fsync(r.Descriptor()) != 0 && errno != EINVAL && errno != EROFS) throw ErrorDeEscritura(errno);
  r.Instalar(true);
}

}  // namespace sys
