#include "outside/runtime/TextFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "outside/runtime/Paths.h"
#include "outside/runtime/Utf8.h"
#include "outside/runtime/VbError.h"

namespace sys {

namespace {

// Windows-1252, byte to code point. 0x80-0x9F hold the code page's typographic characters;
// its five unassigned codes (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the
// same number both ways, as Windows itself converts them, so every byte survives a round trip.
constexpr char16_t kCp1252[256] = {
    0x0000, 0x0001, 0x0002, 0x0003, 0x0004, 0x0005, 0x0006, 0x0007,
    0x0008, 0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x000E, 0x000F,
    0x0010, 0x0011, 0x0012, 0x0013, 0x0014, 0x0015, 0x0016, 0x0017,
    0x0018, 0x0019, 0x001A, 0x001B, 0x001C, 0x001D, 0x001E, 0x001F,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x007F,
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

// Code point to byte; -1 when the code page has no such character.
int EncodeOne(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  for (int b = 0x80; b < 0xA0; ++b)
    if (kCp1252[b] == c) return b;
  return -1;
}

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

namespace {

size_t FirstNonAscii(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i)
    if (static_cast<unsigned char>(s[i]) >= 0x80) return i;
  return std::string_view::npos;
}

// Appends the bytes of `utf8` from `desde`, which starts a character.
void AppendCp1252(std::string& out, std::string_view utf8, size_t desde) {
  out.append(utf8.substr(0, desde));
  for (char32_t c : vb::detail::Decode(utf8.substr(desde))) {
    const int b = EncodeOne(c);
    out.push_back(b < 0 ? '?' : static_cast<char>(b));
  }
}

}  // namespace

std::string ToCp1252(std::string_view utf8) {
  const size_t i = FirstNonAscii(utf8);
  if (i == std::string_view::npos) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  AppendCp1252(out, utf8, i);
  return out;
}

std::string FromCp1252(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) vb::detail::Append(out, kCp1252[static_cast<unsigned char>(ch)]);
  return out;
}

TextFile::TextFile(const std::string& path, Mode mode) { open(path, mode); }

TextFile::~TextFile() {
  if (f_) std::fclose(f_);
}

TextFile::TextFile(TextFile&& o) noexcept : f_(o.f_), path_(std::move(o.path_)), created_(o.created_) {
  o.f_ = nullptr;
}

TextFile& TextFile::operator=(TextFile&& o) noexcept {
  if (this != &o) {
    if (f_) std::fclose(f_);
    f_ = o.f_;
    path_ = std::move(o.path_);
    created_ = o.created_;
    o.f_ = nullptr;
  }
  return *this;
}

void TextFile::open(const std::string& path, Mode mode) {
  if (f_) throw vb::VbError::of(55);
  if (path.empty()) throw vb::VbError::of(75);
  const std::string real = ResolvePath(path);
  struct stat st {};
  if (::stat(real.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) throw vb::VbError::of(75);
  const char* how = mode == Mode::Input ? "rb" : (mode == Mode::Append ? "ab" : "wb");
  const bool existed = ::stat(real.c_str(), &st) == 0;
  errno = 0;
  std::FILE* f = std::fopen(real.c_str(), how);
  if (!f) throw OpenError(errno, real, mode);
  f_ = f;
  path_ = real;
  created_ = mode != Mode::Input && !existed;
}

void TextFile::writeBytes(std::string_view bytes) {
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f_) != bytes.size())
    throw vb::VbError::of(errno == ENOSPC ? 61 : 75);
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

bool TextFile::eof() {
  if (!f_) throw vb::VbError::of(52);
  const int c = std::fgetc(f_);
  if (c == EOF) return true;
  std::ungetc(c, f_);
  return false;
}

void TextFile::flush() {
  if (!f_) throw vb::VbError::of(52);
  if (std::fflush(f_) != 0) throw vb::VbError::of(75);
  if (::fsync(::fileno(f_)) != 0 && errno != EINVAL && errno != EROFS) throw vb::VbError::of(75);
  if (created_) {
    // A new file's name lives in its folder: sync that too, so a crash cannot lose the file.
    const size_t slash = path_.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path_.substr(0, slash));
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      ::fsync(fd);
      ::close(fd);
    }
    created_ = false;
  }
}

void TextFile::close() {
  if (!f_) return;
  std::FILE* f = f_;
  f_ = nullptr;
  const bool flushed = std::fflush(f) == 0;
  const bool closed = std::fclose(f) == 0;
  if (!flushed || !closed) throw vb::VbError::of(75);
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
  f.flush();
  f.close();
}

}  // namespace sys
