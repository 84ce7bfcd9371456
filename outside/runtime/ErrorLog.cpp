#include "outside/runtime/ErrorLog.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "outside/runtime/Cp1252.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/Regional.h"
#include "outside/runtime/Strings.h"
#include "outside/runtime/TextFile.h"
#include "outside/runtime/Variant.h"

namespace sys {

namespace {

// The log's folder may be shared: a planted link, a FIFO (which would block the open) or a
// file someone else owns (or a second name of one) is never written to.
int OpenLog(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                        0600);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1) {
    ::close(fd);
    return -1;
  }
  if ((st.st_mode & 07777) != 0600) ::fchmod(fd, 0600);
  return fd;
}

}  // namespace

bool AppendLogLine(const std::string& path, std::string_view line) {
  if (path.empty()) return false;
  try {
    std::string text = vb::HideSecrets(line);
    for (char& c : text)
      if (c == '\r' || c == '\n') c = ' ';
    const std::string bytes = ToCp1252(text) + "\r\n";
    const int fd = OpenLog(ResolvePath(path));
    if (fd < 0) return false;
    // One write per line: with O_APPEND two writers never interleave inside a line.
    const char* p = bytes.data();
    size_t rest = bytes.size();
    bool ok = true;
    while (rest > 0) {
      const ssize_t n = ::write(fd, p, rest);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok = false;
        break;
      }
      p += n;
      rest -= static_cast<size_t>(n);
    }
    return ::close(fd) == 0 && ok;
  } catch (...) {
    return false;
  }
}

void AppendErrorLog(std::string_view line) {
  const std::string path = ErrorLogPath();
  if (AppendLogLine(path, line)) return;
  const std::string own = JoinPath(TempFolder(), "KZERR.LOG");
  if (own != path) AppendLogLine(own, line);
}

void AppendErrorLog(const std::string& rutina, const std::string& mensaje, const std::string& palabra) {
  auto oneLine = [](std::string t) {
    for (char& c : t)
      if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    return vb::Trim(t);
  };
  try {
    const Regional& reg = Regional::current();
    const vb::Date now = vb::Date::now();
    AppendErrorLog(vb::FormatDate(now, reg.shortDate) + " " + vb::FormatDate(now, reg.timeFormat) + " Rutina: " +
                   oneLine(rutina) + " Mensaje " + oneLine(mensaje) + " Respondió : " + palabra);
  } catch (...) {
    // Nowhere left to report it.
  }
}

}  // namespace sys
