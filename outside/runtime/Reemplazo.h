// A file the program writes whole into a folder others may write (export, program, images
// folders): created under a fresh name beside its place, exclusively (so never through a link
// nor over someone else's file), and renamed over its name only once complete. A link found
// under the name is replaced by the rename, never written through.
#pragma once
#include <string>
#include <string_view>

namespace sys {

class Reemplazo {
 public:
  // `destino`: the file's path (found regardless of letter case). Raises VbError 75 when the
  // name is a folder or a read-only file, 76 when its folder is missing.
  explicit Reemplazo(const std::string& destino);
  ~Reemplazo();  // the new file goes unless Instalar ran
  Reemplazo(const Reemplazo&) = delete;
  Reemplazo& operator=(const Reemplazo&) = delete;

  int Descriptor() const { return fd_; }  // the new file, open for writing
  int SoltarDescriptor();                 // the caller closes it from now on
  const std::string& Destino() const { return destino_; }
  // Renames the new file over the name; with `sincronizar`, the folder's entry goes to the disk
  // too. Raises ErrorDeEscritura (TextFile.h) when the rename fails; the new file then goes.
  void Instalar(bool sincronizar);
  void Descartar();  // the new file goes, the old one stays

 private:
  std::string destino_, temporal_;
  int fd_ = -1;
};

// `bytes` into `destino` that way, on the disk before it takes the name.
void EscribirArchivo(const std::string& destino, std::string_view bytes);

// The two steps underneath, for callers that want the system's cause rather than a VB error:
// a fresh file beside `destino` (its name in `temporal`), created exclusively and never through
// a link; the descriptor, or -errno.
int CrearAlLado(const std::string& destino, std::string& temporal);
// Every byte of `bytes` to `fd`; 0, or the errno of the write that failed.
int EscribirTodo(int fd, std::string_view bytes);
// A folder's entries to the disk, where its file system can.
void SincronizarCarpeta(const std::string& carpeta);

}  // namespace sys
