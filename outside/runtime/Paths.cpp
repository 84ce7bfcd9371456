#include "outside/runtime/Paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "outside/runtime/Reemplazo.h"
#include "outside/runtime/Strings.h"

namespace sys {

namespace {

std::mutex& Mutex() {
  static std::mutex m;
  return m;
}

std::string& ProgramFolderOverride() {
  static std::string folder;
  return folder;
}

std::string StripTrailingSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string ExecutableFolder() {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string exe(buf, static_cast<size_t>(n));
  const size_t slash = exe.rfind('/');
  return slash == 0 ? "/" : (slash == std::string::npos ? "." : exe.substr(0, slash));
}

// A folder we own, private to us, not a link: safe to keep logs and temporary files in.
// Our own folder is closed again when found open; a folder the user names is not changed,
// only refused when others may write in it.
bool PrivateFolder(const std::string& path, bool tighten = true) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  if (!tighten) return (st.st_mode & 022) == 0;
  if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) return false;
  return true;
}

}  // namespace

std::string ProgramFolder() {
  {
    std::lock_guard<std::mutex> lock(Mutex());
    if (!ProgramFolderOverride().empty()) return ProgramFolderOverride();
  }
  const std::string home = Env("VELOMAR_HOME");
  if (!home.empty()) return StripTrailingSlash(NormalizePath(home));
  return ExecutableFolder();
}

void SetProgramFolder(const std::string& folder) {
  const std::string f = folder.empty() ? std::string() : StripTrailingSlash(NormalizePath(folder));
  std::lock_guard<std::mutex> lock(Mutex());
  ProgramFolderOverride() = f;
}

std::string TempFolder() {
  const uid_t uid = ::geteuid();
  std::vector<std::string> bases;
  const std::string tmpdir = Env("TMPDIR");
  if (!tmpdir.empty()) bases.push_back(StripTrailingSlash(tmpdir));
  bases.push_back("/tmp");
  for (const std::string& base : bases) {
    const std::string folder = base + "/velomar-" + std::to_string(uid);
    if ((::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) && PrivateFolder(folder)) return folder;
  }
  // Someone else holds that name (or it is a link): use a fresh private folder instead,
  // the same one for the rest of the run.
  static std::string fallback;
  std::lock_guard<std::mutex> lock(Mutex());
  if (fallback.empty() || !PrivateFolder(fallback)) {
    for (const std::string& base : bases) {
      std::string templ = base + "/velomar-" + std::to_string(uid) + "-XXXXXX";
      std::vector<char> buf(templ.begin(), templ.end());
      buf.push_back('\0');
      if (::mkdtemp(buf.data())) {
        fallback = buf.data();
        break;
      }
    }
    if (fallback.empty()) return "/tmp";
  }
  return fallback;
}

std::string ErrorLogPath() {
  std::string folder;
  for (const char* name : {"temp", "TEMP"}) {
    const char* v = std::getenv(name);
    if (v && *v) {
      folder = v;
      break;
    }
  }
  if (!folder.empty()) {
    folder = StripTrailingSlash(ResolvePath(folder));
    // A shared folder (others may plant or replace files there) keeps no log of ours.
    if (PrivateFolder(folder, false)) return JoinPath(folder, "KZERR.LOG");
  }
  return JoinPath(TempFolder(), "KZERR.LOG");
}

std::string EnviarFolder() {
  const std::string env = Env("VELOMAR_ENVIAR");
  if (!env.empty()) return StripTrailingSlash(NormalizePath(env));
  return ProgramFolder() + "/ENVIAR";
}

std::string NormalizePath(std::string_view path) {
  std::string p(path);
  for (char& c : p)
    if (c == '\\') c = '/';
  // The fixed Windows export folder.
  static constexpr std::string_view kEnviar = "C:/ENVIAR";
  if (p.size() >= kEnviar.size() && vb::EqualsText(std::string_view(p).substr(0, kEnviar.size()), kEnviar) &&
      (p.size() == kEnviar.size() || p[kEnviar.size()] == '/')) {
    const std::string rest = p.substr(kEnviar.size());
    std::string enviar = Env("VELOMAR_ENVIAR");
    enviar = enviar.empty() ? ProgramFolder() + "/ENVIAR" : StripTrailingSlash(enviar);
    for (char& c : enviar)
      if (c == '\\') c = '/';
    return enviar + rest;
  }
  return p;
}

std::string ResolvePath(std::string_view path) {
  const std::string p = NormalizePath(path);
  if (p.empty()) return p;
  struct stat st {};
  if (::stat(p.c_str(), &st) == 0) return p;  // exact name exists

  // Walk the components; each one that is not there as written is looked up ignoring case.
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= p.size()) {
    const size_t slash = p.find('/', start);
    const size_t end = slash == std::string::npos ? p.size() : slash;
    parts.push_back(p.substr(start, end - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  std::string current = p[0] == '/' ? "/" : "";
  size_t i = p[0] == '/' ? 1 : 0;
  for (; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    const std::string dir = current.empty() ? "." : current;
    std::string next = current.empty() ? part : (current == "/" ? "/" + part : current + "/" + part);
    if (part.empty() || part == "." || part == ".." || ::lstat(next.c_str(), &st) == 0) {
      current = next;
      continue;
    }
    std::string found;
    if (DIR* d = ::opendir(dir.c_str())) {
      std::vector<std::string> matches;
      while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (vb::EqualsText(name, part)) matches.push_back(name);
      }
      ::closedir(d);
      if (!matches.empty()) {
        std::sort(matches.begin(), matches.end());  // the same choice on every run
        found = matches.front();
      }
    }
    if (found.empty()) {
      // Nothing matches: keep the rest as written (a file about to be created).
      for (; i < parts.size(); ++i) {
        if (!current.empty() && current.back() != '/') current += '/';
        current += parts[i];
      }
      return current;
    }
    current = current.empty() ? found : (current == "/" ? "/" + found : current + "/" + found);
  }
  return current;
}

bool FileExists(std::string_view path) {
  if (path.empty()) return false;
  struct stat st {};
  return ::stat(ResolvePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(std::string_view path) {
  if (path.empty()) return false;
  struct stat st {};
  return ::stat(ResolvePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string f = NormalizePath(folder);
  std::string n = NormalizePath(name);
  if (f.empty()) return n;
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  size_t b = 0;
  while (b < n.size() && n[b] == '/') ++b;
  n.erase(0, b);
  if (n.empty()) return f;
  return f == "/" ? "/" + n : f + "/" + n;
}

int ReplaceFile(const std::string& path, std::string_view bytes, unsigned mode) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  std::string plantilla;
  const int fd = CrearAlLado(path, plantilla);
  if (fd < 0) return -fd;
  int e = EscribirTodo(fd, bytes);
  if (e == 0 && ::fchmod(fd, static_cast<mode_t>(mode)) != 0) e = errno;
  if (e == 0 && ::fsync(fd) != 0) e = errno;
  if (::close(fd) != 0 && e == 0) e = errno;
  // rename() replaces the name itself: a link standing there is not followed.
  if (e == 0 && ::rename(plantilla.c_str(), path.c_str()) != 0) e = errno;
  if (e != 0) {
    ::unlink(plantilla.c_str());
    return e;
  }
  // The new name lives in the folder: flushed too, where the file system can.
  SincronizarCarpeta(folder);
  return 0;
}

std::string SystemErrorText(int errnum) {
  switch (errnum) {
    case ENOSPC: return "disco lleno";
    case EDQUOT: return "cuota de disco agotada";
    case EFBIG: return "el archivo supera el tamaño permitido";
    case EACCES:
    case EPERM: return "permiso denegado";
    case ENOENT: return "no existe";
    case ENOTDIR: return "no es una carpeta";
    case EIO: return "error de entrada/salida";
    case ENOMEM: return "memoria insuficiente";
    case EROFS: return "disco de solo lectura";
    default: return "error del sistema " + std::to_string(errnum) + " (" + std::strerror(errnum) + ")";
  }
}

}  // namespace sys
