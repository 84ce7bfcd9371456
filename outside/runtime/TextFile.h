// Text files as the family's programs read them: Windows-1252 with CR LF.
#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "outside/runtime/Reemplazo.h"
#include "outside/runtime/VbError.h"

namespace sys {

// Receives, in order, every byte a TextFile writes (as it goes to the file, after conversion).
class CopiaDeEscritura {
 public:
  virtual ~CopiaDeEscritura() = default;
  virtual void Copiar(std::string_view bytes) = 0;
};

// Output writes under a fresh name beside the file and takes the name on close (or when
// dropped, unless an exception is unwinding): readers never see half a file, and a link
// planted under the name is replaced, never written through. Append refuses a link.
class TextFile {
 public:
  enum class Mode { Output, Append, Input };
  TextFile() = default;
  TextFile(const std::string& path, Mode mode);  // raises VbError 53/75/76 as VB Open does
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  TextFile(TextFile&& o) noexcept;
  TextFile& operator=(TextFile&& o) noexcept;

  void open(const std::string& path, Mode mode);
  bool isOpen() const { return f_ != nullptr; }
  void write(std::string_view utf8);      // no line end (VB Print #f, x;)
  void writeLine(std::string_view utf8);  // adds CR LF (VB Print #f, x)
  bool readLine(std::string& utf8);       // false at end; accepts CR LF, LF or CR
  bool eof();
  void flush();                           // to the disk (fflush + fsync); raises ErrorDeEscritura
  void close();                           // raises ErrorDeEscritura when the data did not reach the file
  // From now on every byte written is also handed to `copia` (nullptr stops it).
  void copyTo(CopiaDeEscritura* copia) { copia_ = copia; }

 private:
  void writeBytes(std::string_view bytes);
  std::FILE* f_ = nullptr;
  std::string path_;
  std::string buffer_;  // a converted line, kept to save an allocation per line
  bool created_ = false;  // Output/Append made the file: its folder entry is synced once too
  CopiaDeEscritura* copia_ = nullptr;
  std::unique_ptr<Reemplazo> reemplazo_;  // Output: the new file until it takes the name
  bool sincronizado_ = false;             // flushed to the disk: its new name goes there too
  int excepciones_ = 0;                   // exceptions in flight when opened
};

// The error a failed write, flush, sync or close raises for the system's error `err`: no space
// or no quota left is 61 "Disco lleno"; anything else (read-only disk, no permission, ...) 75.
vb::VbError ErrorDeEscritura(int err);

// Whole-file helpers.
std::vector<std::string> ReadAllLines(const std::string& path);  // raises 53 when missing
void WriteAllLines(const std::string& path, const std::vector<std::string>& lines);

}  // namespace sys
