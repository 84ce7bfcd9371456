/*
 * Reads and writes text files stored as Windows-1252 on disk while callers see UTF-8, and maps
 * POSIX errno values to VB error numbers. open resolves the path and takes one of three routes: a
 * plain read, a Reemplazo that builds a new file and installs it over the old one only in close,
 * or a direct open for appending and devices. write converts text and mirrors the written bytes to
 * copia_ when it is set. flush syncs the data, and for a newly created file its folder too; close
 * reports the first failure and only then installs the replacement.
 */
#include "outside/runtime/TextFile.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "outside/runtime/Cp1252.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/Reemplazo.h"
#include "outside/runtime/Regional.h"
#include "outside/runtime/Strings.h"
#include "outside/runtime/Variant.h"
#include "outside/runtime/VbError.h"

namespace sys {

namespace {

// A missing parent folder gives 76 in any mode, otherwise a missing file gives 53 for reading:
// reading "/a/b.txt" with /a present gives 53, with /a absent gives 76.
vb::VbError OpenError(int err, const std::string& path, TextFile::Mode mode) {
  namespace fs = std::filesystem;
  switch (err) {
    case ENOENT:
    case ENOTDIR: {
      const fs::path parent = fs::path(path).parent_path();
      std::error_code ec;
      if (!parent.empty() && !fs::is_directory(parent, ec)) return vb::VbError::of(76);
      return vb::VbError::of(mode == TextFile::Mode::Input ? 53 : 76);
    }
    case EMFILE:
    case ENFILE:
      return vb::VbError::of(67);
    case ENOSPC:
      return vb::VbError::of(61);
    default:
      return vb::VbError::of(75);  // EACCES, EPERM, EISDIR, EROFS, ...
  }
}

}  // namespace

// errno may still be 0 after a short fwrite, which lands in the 75 branch.
vb::VbError ErrorDeEscritura(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
      return vb::VbError::of(61);
    default:
      return vb::VbError::of(75);  // EROFS, EACCES, EPERM, EIO, ...
  }
}

TextFile::TextFile(const std::string& path, Mode mode) { open(path, mode); }

// excepciones_ is the count taken at open, so a file opened during unwinding still closes normally
// when no newer exception is in flight.
TextFile::~TextFile() {
  if (!f_) return;
  // Dropped by an error: the old file stays as it was.
  if (reemplazo_ && std::uncaught_exceptions() > excepciones_) {
    std::fclose(f_);
    f_ = nullptr;
    return;
  }
  try {
    close();
  } catch (...) {
    // A destructor reports nothing; close() is where a caller hears of it.
  }
}

// The source keeps no stream or copy target, so its destructor does nothing.
TextFile::TextFile(TextFile&& o) noexcept
    : f_(o.f_),
      path_(std::move(o.path_)),
      created_(o.created_),
      copia_(o.copia_),
      reemplazo_(std::move(o.reemplazo_)),
      sincronizado_(o.sincronizado_),
      excepciones_(o.excepciones_) {
  o.f_ = nullptr;
  o.copia_ = nullptr;
}

// An open stream is dropped with fclose rather than close(): nothing is reported and its
// replacement, if any, is released without Instalar.
TextFile& TextFile::operator=(TextFile&& o) noexcept {
  if (this != &o) {
    if (f_) std::fclose(f_);
    f_ = o.f_;
    path_ = std::move(o.path_);
    created_ = o.created_;
    copia_ = o.copia_;
    reemplazo_ = std::move(o.reemplazo_);
    sincronizado_ = o.sincronizado_;
    excepciones_ = o.excepciones_;
    o.f_ = nullptr;
    o.copia_ = nullptr;
  }
  return *this;
}

void TextFile::open(const std::string& path, Mode mode) {
  if (f_) throw vb::VbError::of(55);
  if (path.empty()) throw vb::VbError::of(75);
  const std::string real = ResolvePath(path);
  struct stat st {};
  // A directory is refused before any open is tried.
  if (::stat(real.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) throw vb::VbError::of(75);
  const bool existed = ::stat(real.c_str(), &st) == 0;
  struct stat lst {};
  // lstat looks at the name itself, so a symbolic link counts as a link and not as its target.
  const bool hayNombre = ::lstat(real.c_str(), &lst) == 0;
  std::FILE* f = nullptr;
  if (mode == Mode::Input) {
    errno = 0;
    f = std::fopen(real.c_str(), "rb");
    if (!f) throw OpenError(errno, real, mode);
  } else if (mode == Mode::Output && (!hayNombre || S_ISREG(lst.st_mode) || S_ISLNK(lst.st_mode))) {
    // Output onto a new name, a regular file or a link goes through the replacement; a FIFO or
    // device falls to the direct open below.
    auto r = std::make_unique<Reemplazo>(real);
    f = ::fdopen(r->Descriptor(), "wb");
    if (!f) throw OpenError(errno, real, mode);
    // The descriptor is released only after fdopen succeeds, so the FILE becomes its sole owner.
    r->SoltarDescriptor();
    reemplazo_ = std::move(r);
    sincronizado_ = false;
    excepciones_ = std::uncaught_exceptions();
  } else {
    // Appending, or writing to a device: never through a link, and a FIFO does not block the open.
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK |
                      (mode == Mode::Append ? O_APPEND : O_TRUNC);
    const int fd = ::open(real.c_str(), flags, 0666);
    if (fd < 0 && errno == ELOOP)
      throw vb::VbError(75, "Error de acceso a la ruta o el archivo: " + real +
                                " es un enlace a otro archivo y no se escribe a través de él");
    if (fd < 0) throw OpenError(errno, real, mode);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // If fdopen fails, errno is saved before close(fd) can change it.
    f = ::fdopen(fd, mode == Mode::Append ? "ab" : "wb");
    if (!f) {
      const int err = errno;
      ::close(fd);
      throw OpenError(err, real, mode);
    }
  }
  f_ = f;
  path_ = real;
  // Replacement files are not marked: their installation is left to Reemplazo, told by
  // sincronizado_ whether the data was synced.
  created_ = mode != Mode::Input && !existed && !reemplazo_;
}

void TextFile::writeBytes(std::string_view bytes) {
  if (bytes.empty()) return;
  errno = 0;
  // copia_ receives only bytes that were fully written.
  if (std::fwrite(bytes.data(), 1, bytes.size(), f_) != bytes.size()) throw ErrorDeEscritura(errno);
  if (copia_) copia_->Copiar(bytes);
}

void TextFile::write(std::string_view utf8) {
  if (!f_) throw vb::VbError::of(52);
  // Plain ASCII (most lines) is already Windows-1252.
  const size_t i = FirstNonAscii(utf8);
  if (i == std::string_view::npos) return writeBytes(utf8);
  buffer_.clear();
  AppendCp1252(buffer_, utf8, i);
  writeBytes(buffer_);
}

void TextFile::writeLine(std::string_view utf8) {
  write(utf8);
  writeBytes("\r\n");
}

// Returns false only when no byte at all was read: "a\r\n\r\nb" yields "a", "", "b", then false. A
// lone CR also ends a line, and the byte after it is pushed back.
bool TextFile::readLine(std::string& utf8) {
  if (!f_) throw vb::VbError::of(52);
  std::string bytes;
  int c;
  bool any = false;
  while ((c = std::fgetc(f_)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (c == '\r') {
      const int n = std::fgetc(f_);
      if (n != '\n' && n != EOF) std::ungetc(n, f_);
      break;
    }
    bytes.push_back(static_cast<char>(c));
  }
  if (std::ferror(f_)) throw vb::VbError::of(57);
  if (!any) return false;
  utf8 = FromCp1252(bytes);
  return true;
}

// Peeks one byte and puts it back, so the next read is unaffected.
bool TextFile::eof() {
  if (!f_) throw vb::VbError::of(52);
  const int c = std::fgetc(f_);
  if (c == EOF) return true;
  std::ungetc(c, f_);
  return false;
}

void TextFile::flush() {
  if (!f_) throw vb::VbError::of(52);
  if (std::fflush(f_) != 0) throw ErrorDeEscritura(errno);
  // EINVAL, EROFS: a file that cannot be synced (a device), not a failed sync.
  if (::fsync(::fileno(f_)) != 0 && errno != EINVAL && errno != EROFS) throw ErrorDeEscritura(errno);
  sincronizado_ = true;
  if (created_) {
    // A new file's name lives in its folder: sync that too, so a crash cannot lose the file.
    const size_t slash = path_.rfind('/');
    // "/tmp/x.txt" gives "/tmp", "/x" gives "/", "x" gives ".".
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path_.substr(0, slash));
    SincronizarCarpeta(dir);
    created_ = false;
  }
}

void TextFile::close() {
  if (!f_) return;
  std::FILE* f = f_;
  // f_ is cleared first, so a second close or the destructor does nothing even when this call
  // throws.
  f_ = nullptr;
  copia_ = nullptr;
  // The first failure's cause is the one reported.
  errno = 0;
  int err = std::fflush(f) == 0 ? 0 : (errno != 0 ? errno : EIO);
  if (std::fclose(f) != 0 && err == 0) err = errno != 0 ? errno : EIO;
  std::unique_ptr<Reemplazo> r = std::move(reemplazo_);
  if (err != 0) throw ErrorDeEscritura(err);  // the new file goes with `r`
  if (r) r->Instalar(sincronizado_);
}

std::vector<std::string> ReadAllLines(const std::string& path) {
  TextFile f(path, TextFile::Mode::Input);
  std::vector<std::string> lines;
  std::string line;
  while (f.readLine(line)) lines.push_back(line);
  f.close();
  return lines;
}

void WriteAllLines(const std::string& path, const std::vector<std::string>& lines) {
  TextFile f(path, TextFile::Mode::Output);
  for (const std::string& l : lines) f.writeLine(l);
  // Flushing first leaves sincronizado_ true, so Instalar is told the data was synced.
  f.flush();
  f.close();
}

}  // namespace sys
