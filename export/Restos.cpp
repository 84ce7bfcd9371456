#include "export/Restos.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <optional>
#include <system_error>

#include "common/Errores.h"
#include "common/Sesion.h"
#include "db/DB_Dll.h"
#include "outside/data/Ado.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/Strings.h"
#include "outside/zip/Zip32.h"

namespace fs = std::filesystem;

namespace envio {
namespace {

constexpr const char* kArchivo = "Archivos.zip";

void Anotar(std::vector<std::string>& lineas, const std::string& texto) {
  RegistrarEnLog("Archivos.zip", texto);
  std::cerr << texto << std::endl;
  lineas.push_back(texto);
}

// Only the names a killed compression of ours leaves, spelled exactly: "Archivos.zip.nuevo",
// written beside the archive, and the zip library's own temporary file beside that one
// ("Archivos.zip.nuevo." and six lower-case letters or digits). The compressor's work files are
// anonymous or unlinked as soon as they are open, so nothing else there is ours to remove.
bool EsTemporal(const std::string& nombre) {
  const std::string nuevo = std::string(kArchivo) + ".nuevo";
  if (nombre == nuevo) return true;
  if (nombre.size() != nuevo.size() + 7 || nombre.compare(0, nuevo.size() + 1, nuevo + ".") != 0) return false;
  for (size_t i = nuevo.size() + 1; i < nombre.size(); ++i) {
    const char c = nombre[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

// Line 2 of the control file inside the archive: the transmission's number ("" when the
// archive or its control file cannot be read or the line is no number).
std::string NumeroDelArchivo(const std::string& ruta) {
  std::string error;
  const std::string control = zip32::ZpLeerEntrada(ruta, "CONTROLMA.DAT", 4096, &error);
  if (!error.empty()) return "";
  size_t fin1 = control.find('\n');
  if (fin1 == std::string::npos) return "";
  size_t fin2 = control.find_first_of("\r\n", fin1 + 1);
  std::string numero = vb::Trim(control.substr(fin1 + 1, fin2 == std::string::npos ? std::string::npos : fin2 - fin1 - 1));
  if (numero.empty() || numero.size() > 9) return "";
  for (char c : numero)
    if (!std::isdigit(static_cast<unsigned char>(c))) return "";
  return numero;
}

// The first column of each row of `sql`, as text; nullopt when the database cannot tell.
std::optional<std::vector<std::string>> Consultar(DB_Dll& db, std::string sql) {
  try {
    sql = db.SS_TSinonimos(sql);
    if (db.EsOracle()) sql = db.ORACLE_Dicc(sql);
    ado::Recordset rs;
    rs.Open(sql, db.gCnn, ado::adOpenForwardOnly, ado::adLockReadOnly, -1);
    std::vector<std::string> r;
    for (; !rs.Eof(); rs.MoveNext()) r.push_back(rs.Fields(0L).Value().text());
    rs.Close();
    return r;
  } catch (...) {
    return std::nullopt;
  }
}

// Whether the transmission was closed and not annulled since; nullopt when the database
// cannot tell.
std::optional<bool> Cerrada(DB_Dll& db, const std::string& numero) {
  auto filas = Consultar(db, "SELECT COUNT(*) AS CERRADAS FROM MV_TRANSMISIONES WHERE TRANSMISION = " + numero +
                                 " AND TIPO = 'M' AND NOT FECHAFIN IS NULL AND COALESCE(ANULADO, 0) = 0");
  if (!filas) return std::nullopt;
  return !filas->empty() && vb::Val(filas->front()) > 0;
}

void SincronizarCarpeta(const std::string& carpeta) {
  const int fd = ::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string NombreArchivoIncompleto(const std::string& numero) {
  return std::string(kArchivo) + ".incompleta" + (numero.empty() ? "" : "-" + numero);
}

std::vector<std::string> ApartarRestosDeArchivo(DB_Dll& db, const std::string& carpeta, bool tomarBloqueo) {
  std::vector<std::string> lineas;
  std::error_code ec;
  if (vb::Trim(carpeta).empty() || !fs::is_directory(fs::path(carpeta), ec)) return lineas;
  int bloqueo = -1;
  if (tomarBloqueo) {
    bloqueo = ::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (bloqueo < 0) return lineas;
    // A run in progress owns what lies there, its temporary files included.
    if (::flock(bloqueo, LOCK_EX | LOCK_NB) != 0) {
      ::close(bloqueo);
      return lineas;
    }
  }
  bool cambios = false;
  std::vector<fs::path> archivos;
  for (fs::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
    const std::string nombre = it->path().filename().string();
    if (vb::EqualsText(nombre, kArchivo)) {
      archivos.push_back(it->path());
    } else if (EsTemporal(nombre)) {
      std::error_code e;
      if (fs::remove(it->path(), e)) {
        cambios = true;
        Anotar(lineas, "Se eliminó " + it->path().string() + ", archivo temporal de una compresión interrumpida.");
      }
    }
  }
  for (const auto& ruta : archivos) {
    const std::string numero = NumeroDelArchivo(ruta.string());
    if (!numero.empty()) {
      std::optional<bool> cerrada = Cerrada(db, numero);
      if (!cerrada) {
        Anotar(lineas, "No se pudo comprobar si terminó la transmisión N° " + numero + " de " + ruta.string() +
                           ": se deja como está.");
        continue;
      }
      if (*cerrada) continue;
    }
    // Never over an earlier one: each is the only copy of what it holds.
    fs::path destino = ruta.parent_path() / NombreArchivoIncompleto(numero);
    for (int i = 2; fs::exists(destino, ec); ++i)
      destino = ruta.parent_path() / (NombreArchivoIncompleto(numero) + "-" + std::to_string(i));
    std::error_code e;
    fs::rename(ruta, destino, e);
    if (e) {
      Anotar(lineas, "No se pudo apartar " + ruta.string() + ": " + e.message());
      continue;
    }
    cambios = true;
    Anotar(lineas, numero.empty()
                       ? "Se apartó " + ruta.string() + " como " + destino.filename().string() +
                             ": no se pudo leer el número de transmisión de su archivo de control."
                       : "Se apartó " + ruta.string() + " como " + destino.filename().string() +
                             ": la transmisión N° " + numero + " no terminó.");
  }
  if (cambios) SincronizarCarpeta(carpeta);
  if (bloqueo >= 0) ::close(bloqueo);
  return lineas;
}

void ApartarRestosDeAnulada(DB_Dll& db, long numero) {
  std::vector<std::string> carpetas{sys::EnviarFolder()};
  // ubicacion_archivo holds the folder, followed by "*.dat" when a manual run wrote it.
  auto ubicaciones =
      Consultar(db, "SELECT ubicacion_archivo FROM MV_TRANSMISIONES WHERE TRANSMISION = " + std::to_string(numero));
  for (std::string u : ubicaciones.value_or(std::vector<std::string>{})) {
    u = vb::Trim(u);
    if (u.size() >= 5 && vb::EqualsText(u.substr(u.size() - 5), "*.dat")) u.resize(u.size() - 5);
    if (!u.empty()) carpetas.push_back(u);
  }
  std::vector<fs::path> vistas;
  for (const auto& c : carpetas) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::path(c), ec);
    if (ec || std::find(vistas.begin(), vistas.end(), p) != vistas.end()) continue;
    vistas.push_back(p);
    ApartarRestosDeArchivo(db, p.string(), true);
  }
}

}  // namespace envio
