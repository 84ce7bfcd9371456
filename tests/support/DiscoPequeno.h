// A small memory-backed file system mounted on a new folder, to see a disk fill up for real.
// Mounting needs privileges: where it is refused, `motivo` says why and the test skips.
#pragma once
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace soporte {

class DiscoPequeno {
 public:
  // `carpeta` is made and `tamano` ("64k", "1m") mounted on it.
  DiscoPequeno(const std::string& carpeta, const std::string& tamano) : carpeta_(carpeta) {
    std::error_code ec;
    std::filesystem::create_directories(carpeta_, ec);
    const std::string opciones = "size=" + tamano + ",mode=0755";
    if (::mount("tmpfs", carpeta_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, opciones.c_str()) == 0)
      montado_ = true;
    else
      motivo = "no se puede montar un tmpfs en " + carpeta_ + ": " + std::strerror(errno);
  }
  ~DiscoPequeno() {
    if (montado_) ::umount2(carpeta_.c_str(), MNT_DETACH);
  }
  DiscoPequeno(const DiscoPequeno&) = delete;
  DiscoPequeno& operator=(const DiscoPequeno&) = delete;

  bool Montado() const { return montado_; }
  const std::string& Carpeta() const { return carpeta_; }
  std::string motivo;

 private:
  std::string carpeta_;
  bool montado_ = false;
};

}  // namespace soporte
