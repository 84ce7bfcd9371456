#include "export/Restos.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <system_error>

#include "common/Errores.h"
#include "common/Sesion.h"
#include "db/DB_Dll.h"
#include "export/RegistroTransmision.h"
#include "outside/data/Ado.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/Reemplazo.h"
#include "outside/runtime/Strings.h"
#include "outside/zip/Disco.h"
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

using zip32::EsMarca;
using zip32::kLargoMarca;

// Only the names a killed compression of ours leaves, by the mark the run drew: the archive
// written beside ("Archivos.zip.nuevo-<mark>", see zip32::NombreTemporal) and the zip
// library's own temporary file beside that one (a dot and six letters or digits more). The
// compressor's work files are anonymous or unlinked as soon as they are open, so nothing else
// there is ours to remove.
bool EsTemporal(const std::string& nombre) {
  const std::string nuevo = std::string(kArchivo) + ".nuevo-";
  if (nombre.compare(0, nuevo.size(), nuevo) != 0 || nombre.size() < nuevo.size() + kLargoMarca ||
      !EsMarca(nombre.substr(nuevo.size(), kLargoMarca)))
    return false;
  const std::string resto = nombre.substr(nuevo.size() + kLargoMarca);
  if (resto.empty()) return true;
  if (resto.size() != 7 || resto[0] != '.') return false;
  for (size_t i = 1; i < resto.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(resto[i]))) return false;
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

// What became of the transmission whose archive lies in `carpeta`; nullopt when the database
// cannot tell. Only a closed one that was not annulled stands as a finished archive; no row
// reads as unfinished. Where rows share the number (an older database), the rows that name
// this folder speak for its archive: one of them delivered keeps it; when none names it, all
// rows of the number do.
std::optional<EstadoRegistro> EstadoDe(DB_Dll& db, const std::string& numero, const fs::path& carpeta) {
  RegistroTransmision registro(db);
  const std::string donde = " FROM MV_TRANSMISIONES WHERE TRANSMISION = " + numero + " AND TIPO = 'M' ORDER BY ID";
  const auto ids = Consultar(db, "SELECT ID" + donde);
  if (!ids) return std::nullopt;
  if (ids->size() < 2) return registro.Estado(numero);
  const auto ubicaciones = Consultar(db, "SELECT ubicacion_archivo" + donde);
  if (!ubicaciones) return std::nullopt;
  std::error_code ec;
  const fs::path esta = fs::weakly_canonical(carpeta, ec);
  std::vector<long> suyas;
  for (size_t i = 0; i < ids->size() && i < ubicaciones->size(); ++i) {
    const std::string c = RegistroTransmision::CarpetaDeUbicacion((*ubicaciones)[i]);
    if (!c.empty() && !ec && fs::weakly_canonical(fs::path(c), ec) == esta && !ec) suyas.push_back(std::stol((*ids)[i]));
    ec.clear();
  }
  if (suyas.empty()) return registro.Estado(numero);
  std::optional<EstadoRegistro> estado = EstadoRegistro::Abierta;
  for (long id : suyas) {
    const std::optional<EstadoRegistro> e = registro.Estado(numero, id);
    if (!e) return std::nullopt;
    if (*e == EstadoRegistro::Cerrada || (*e == EstadoRegistro::Anulada && *estado == EstadoRegistro::Abierta)) estado = e;
  }
  return estado;
}

using sys::SincronizarCarpeta;

std::string CarpetaDe(const std::string& ruta) {
  const std::string c = fs::path(ruta).parent_path().string();
  return c.empty() ? "." : c;
}

// The transmission whose run made the second name `nombre` ("Archivos.zip.anterior-<n>.<mark>",
// spelled exactly), or "". A name without the run's mark is the operator's.
std::string NumeroDeAnterior(const std::string& nombre) {
  const std::string base = std::string(kArchivo) + ".anterior-";
  const size_t punto = nombre.find('.', base.size());
  if (nombre.compare(0, base.size(), base) != 0 || punto == std::string::npos || punto == base.size() ||
      punto > base.size() + 9 || !EsMarca(nombre.substr(punto + 1)))
    return "";
  for (size_t i = base.size(); i < punto; ++i)
    if (nombre[i] < '0' || nombre[i] > '9') return "";
  return nombre.substr(base.size(), punto - base.size());
}

// Same file, or the same bytes (a copy made where the disk has no links).
bool MismoContenido(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (fs::equivalent(a, b, ec)) return true;
  const auto tamano = fs::file_size(a, ec);
  if (ec || fs::file_size(b, ec) != tamano || ec) return false;
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  std::vector<char> ba(1 << 16), bb(1 << 16);
  while (fa && fb) {
    fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
    fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
    if (fa.gcount() != fb.gcount() || !std::equal(ba.begin(), ba.begin() + fa.gcount(), bb.begin())) return false;
  }
  return fa.eof() && fb.eof();
}

// A new, empty file under a name of zip32::NombreTemporal in `carpeta`: a name the next start
// removes as ours. Returns its descriptor, or -1 with errno set.
int CrearTemporal(const fs::path& carpeta, std::string& ruta) {
  for (int intento = 0; intento < 100; ++intento) {
    ruta = zip32::NombreTemporal((carpeta / kArchivo).string());
    const int fd = ::open(ruta.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// A copy of `de` under the new name `a`, on the disk; 0 or the errno. Never over a file. The
// copy is written under a temporary name of ours and takes its name only once it is whole on
// the disk: a run killed in the middle leaves no part of it under a kept archive's name.
int CopiarEnDisco(const std::string& de, const std::string& a) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(fs::path(a), ec))) return EEXIST;
  std::string temporal;
  const int fd = CrearTemporal(fs::path(a).parent_path(), temporal);
  if (fd < 0) return errno;
  ::close(fd);
  int e = 0;
  if (!fs::copy_file(de, temporal, fs::copy_options::overwrite_existing, ec)) e = ec ? ec.value() : EIO;
  if (e == 0) fs::permissions(temporal, fs::status(de, ec).permissions(), ec);
  if (e == 0) e = zip32::GuardarEnDisco(temporal);
  // The folder is ours while the run holds its lock: nobody takes the name meanwhile.
  if (e == 0 && std::rename(temporal.c_str(), a.c_str()) != 0) e = errno;
  if (e != 0) fs::remove(fs::path(temporal), ec);
  return e;
}

// Moves `ruta` aside unless it is the archive of a finished transmission.
void RevisarArchivo(DB_Dll& db, const fs::path& ruta, std::vector<std::string>& lineas, bool& cambios) {
  std::error_code ec;
  const std::string numero = NumeroDelArchivo(ruta.string());
  std::optional<EstadoRegistro> estado = EstadoRegistro::Abierta;
  if (!numero.empty()) {
    estado = EstadoDe(db, numero, ruta.parent_path());
    if (!estado) {
      Anotar(lineas, "No se pudo comprobar si terminó la transmisión N° " + numero + " de " + ruta.string() +
                         ": se deja como está.");
      return;
    }
    if (*estado == EstadoRegistro::Cerrada) return;
  }
  // Never over an earlier one: each is the only copy of what it holds.
  fs::path destino = ruta.parent_path() / NombreArchivoIncompleto(numero);
  for (int i = 2; fs::exists(destino, ec); ++i)
    destino = ruta.parent_path() / (NombreArchivoIncompleto(numero) + "-" + std::to_string(i));
  std::error_code e;
  fs::rename(ruta, destino, e);
  if (e) {
    Anotar(lineas, "No se pudo apartar " + ruta.string() + ": " + e.message());
    return;
  }
  cambios = true;
  Anotar(lineas, numero.empty()
                     ? "Se apartó " + ruta.string() + " como " + destino.filename().string() +
                           ": no se pudo leer el número de transmisión de su archivo de control."
                     : "Se apartó " + ruta.string() + " como " + destino.filename().string() +
                           ": la transmisión N° " + numero +
                           (*estado == EstadoRegistro::Anulada ? " fue anulada." : " no terminó."));
}

// The earlier archive a killed run `numero` kept under `aparte`: dropped when it is still in
// place or that run closed, put back when that run left no finished archive in its place.
void RevisarAnterior(DB_Dll& db, const fs::path& aparte, const std::string& numero, std::vector<std::string>& lineas,
                     bool& cambios) {
  std::error_code ec;
  const fs::path enLugar = aparte.parent_path() / kArchivo;
  // Ours holds an archive with its control file; anything else under that name is left alone.
  const bool archivo = !NumeroDelArchivo(aparte.string()).empty();
  if (fs::exists(enLugar, ec)) {
    std::string motivo;
    if (MismoContenido(enLugar, aparte)) {
      motivo = ", otro nombre de " + enLugar.string() + " que dejó una transmisión interrumpida.";
    } else if (archivo && NumeroDelArchivo(enLugar.string()) == numero) {
      if (EstadoDe(db, numero, aparte.parent_path()) == EstadoRegistro::Cerrada) motivo = ": la transmisión N° " + numero + " terminó y lo reemplazó.";
    }
    if (!motivo.empty() && fs::remove(aparte, ec)) {
      cambios = true;
      Anotar(lineas, "Se eliminó " + aparte.string() + motivo);
    }
    return;
  }
  // The same archive under another spelling stands: it is not this one's place.
  if (!archivo || zip32::ResolverSinMayusculas(enLugar.string()) != enLugar.string()) return;
  const std::optional<EstadoRegistro> estado = EstadoDe(db, numero, aparte.parent_path());
  if (!estado) {
    Anotar(lineas, "No se pudo comprobar si terminó la transmisión N° " + numero + " que apartó " + aparte.string() +
                       ": se deja como está.");
    return;
  }
  // That run closed: its archive replaced this one, wherever it is now.
  if (*estado == EstadoRegistro::Cerrada) {
    if (fs::remove(aparte, ec)) {
      cambios = true;
      Anotar(lineas, "Se eliminó " + aparte.string() + ": la transmisión N° " + numero + " terminó y lo reemplazó.");
    }
    return;
  }
  fs::rename(aparte, enLugar, ec);
  if (ec) {
    Anotar(lineas, "No se pudo restituir " + aparte.string() + ": " + ec.message());
    return;
  }
  cambios = true;
  Anotar(lineas, "Se restituyó " + aparte.string() + " como " + std::string(kArchivo) + ": la transmisión N° " +
                     numero + (*estado == EstadoRegistro::Anulada ? " fue anulada." : " no terminó."));
  RevisarArchivo(db, enLugar, lineas, cambios);
}

}  // namespace

std::string NombreArchivoAnterior(const std::string& numero, const std::string& marca) {
  return std::string(kArchivo) + ".anterior-" + numero + "." + marca;
}

ArchivoAnterior::ArchivoAnterior(std::string archivo, std::string numero)
    : archivo_(std::move(archivo)), numero_(std::move(numero)) {}

ArchivoAnterior::~ArchivoAnterior() { Restituir(); }

std::string ArchivoAnterior::Apartar() {
  std::error_code ec;
  const std::string original = zip32::ResolverSinMayusculas(archivo_);
  if (!fs::exists(fs::symlink_status(fs::path(original), ec))) {
    pendiente_ = true;
    return "";
  }
  std::string apartado;
  int e = EEXIST;
  // A file that stands under the name drawn is not ours: another mark is drawn.
  for (int intento = 0; intento < 10 && e == EEXIST; ++intento) {
    const std::string nombre = NombreArchivoAnterior(numero_, zip32::MarcaAlAzar());
    apartado = (fs::path(CarpetaDe(archivo_)) / nombre).string();
    e = zip32::PasoDisco("link " + fs::path(original).filename().string() + " " + nombre);
    if (e == 0 && ::link(original.c_str(), apartado.c_str()) != 0) e = errno;
    // Disks without links (shares, removable ones) get a copy.
    if (e == EPERM || e == EOPNOTSUPP || e == EMLINK || e == ENOSYS) e = CopiarEnDisco(original, apartado);
  }
  if (e != 0)
    return "no se pudo apartar " + original + " antes de reemplazarlo: " +
           (e == EEXIST ? "ya existe " + apartado : zip32::TextoErrorSistema(e));
  // The second name is on the disk before the first one is taken by the new archive.
  SincronizarCarpeta(CarpetaDe(archivo_));
  original_ = original;
  apartado_ = apartado;
  pendiente_ = true;
  return "";
}

void ArchivoAnterior::Restituir() {
  if (!pendiente_) return;
  pendiente_ = false;
  std::error_code ec;
  // Nothing stood there before this run: what stands now is its own.
  if (apartado_.empty()) {
    fs::remove(fs::path(archivo_), ec);
    return;
  }
  if (fs::exists(fs::path(original_), ec) && MismoContenido(original_, apartado_)) {
    fs::remove(fs::path(apartado_), ec);
    return;
  }
  if (archivo_ != original_) fs::remove(fs::path(archivo_), ec);
  if (std::rename(apartado_.c_str(), original_.c_str()) != 0) {
    // The next start puts it back.
    RegistrarEnLog("Archivos.zip", "No se pudo restituir " + apartado_ + " como " + original_ + ": " +
                                       zip32::TextoErrorSistema(errno));
    return;
  }
  SincronizarCarpeta(CarpetaDe(archivo_));
}

void ArchivoAnterior::Descartar() {
  if (!pendiente_) return;
  pendiente_ = false;
  std::error_code ec;
  if (!apartado_.empty()) fs::remove(fs::path(apartado_), ec);
}

std::string NombreArchivoIncompleto(const std::string& numero) {
  return std::string(kArchivo) + ".incompleta" + (numero.empty() ? "" : "-" + numero);
}

std::vector<std::string> ApartarRestosDeArchivo(DB_Dll& db, const std::string& carpeta, bool tomarBloqueo,
                                                bool* enUso) {
  if (enUso) *enUso = false;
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
      if (enUso) *enUso = true;
      return lineas;
    }
  }
  bool cambios = false;
  std::vector<fs::path> archivos;
  std::vector<std::pair<long, fs::path>> anteriores;
  for (fs::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
    const std::string nombre = it->path().filename().string();
    if (vb::EqualsText(nombre, kArchivo)) {
      archivos.push_back(it->path());
    } else if (const std::string n = NumeroDeAnterior(nombre); !n.empty()) {
      anteriores.emplace_back(std::stol(n), it->path());
    } else if (EsTemporal(nombre)) {
      std::error_code e;
      if (fs::remove(it->path(), e)) {
        cambios = true;
        Anotar(lineas, "Se eliminó " + it->path().string() + ", archivo temporal de una compresión interrumpida.");
      }
    }
  }
  for (const auto& ruta : archivos) RevisarArchivo(db, ruta, lineas, cambios);
  // The latest run's first.
  std::sort(anteriores.begin(), anteriores.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [n, ruta] : anteriores) RevisarAnterior(db, ruta, std::to_string(n), lineas, cambios);
  if (cambios) SincronizarCarpeta(carpeta);
  if (bloqueo >= 0) ::close(bloqueo);
  return lineas;
}

std::vector<std::string> ApartarRestosDeAnulada(DB_Dll& db, long numero, long id) {
  std::vector<std::string> carpetas{sys::EnviarFolder()}, enUso;
  auto ubicaciones = Consultar(db, "SELECT ubicacion_archivo FROM MV_TRANSMISIONES WHERE TRANSMISION = " +
                                       std::to_string(numero) + (id > 0 ? " AND ID = " + std::to_string(id) : ""));
  for (const std::string& u : ubicaciones.value_or(std::vector<std::string>{}))
    if (const std::string c = RegistroTransmision::CarpetaDeUbicacion(u); !c.empty()) carpetas.push_back(c);
  std::vector<fs::path> vistas;
  for (const auto& c : carpetas) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::path(c), ec);
    if (ec || std::find(vistas.begin(), vistas.end(), p) != vistas.end()) continue;
    vistas.push_back(p);
    bool ocupada = false;
    ApartarRestosDeArchivo(db, p.string(), true, &ocupada);
    if (ocupada) enUso.push_back(p.string());
  }
  return enUso;
}

}  // namespace envio
