#include "outside/helpers/ArchivoIni.h"

#include <QStringDecoder>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>

#include "outside/helpers/EnlaceExterno.h"
#include "outside/runtime/Cp1252.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/Strings.h"
#include "outside/runtime/ErrorLog.h"
#include "outside/runtime/TextFile.h"
#include "outside/runtime/VbError.h"

namespace helpers {

namespace {

std::string Recortar(std::string_view s) {
  size_t b = 0, e = s.size();
  auto blanco = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (b < e && blanco(s[b])) ++b;
  while (e > b && blanco(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

// An INI file larger than this is no settings file: its keys take their defaults.
constexpr std::uintmax_t kLimiteIni = 4u << 20;

// The file's text as UTF-8: UTF-8 when it is valid UTF-8, else Windows-1252. At most
// kLimiteIni + 1 bytes are read: `grande` tells the file holds more.
std::string LeerTexto(const std::string& ruta, bool& ok, bool& grande) {
  grande = false;
  std::ifstream in(ruta, std::ios::binary);
  ok = static_cast<bool>(in);
  if (!ok) return "";
  std::string bytes(kLimiteIni + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ok = !in.bad();
  if (!ok) return "";
  bytes.resize(static_cast<size_t>(in.gcount()));
  if (bytes.size() > kLimiteIni) {
    grande = true;
    return "";
  }
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return bytes.substr(3);
  QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString q = dec.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  if (!dec.hasError()) return bytes;
  return sys::FromCp1252(bytes);
}

// Each file is read and decoded once per run (again only when it changes on the disk), not
// once per key.
struct Leido {
  dev_t dispositivo = 0;
  ino_t nodo = 0;
  off_t tamano = 0;
  struct timespec modificado {};
  std::shared_ptr<const std::string> texto;  // null: too large, the defaults stand
};

std::mutex mutexLeidos;
std::map<std::string, Leido> leidos;

bool MismoArchivo(const Leido& l, const struct stat& st) {
  return l.dispositivo == st.st_dev && l.nodo == st.st_ino && l.tamano == st.st_size &&
         l.modificado.tv_sec == st.st_mtim.tv_sec && l.modificado.tv_nsec == st.st_mtim.tv_nsec;
}

// The text of `ruta`; `ok` false when it cannot be read. Null with `ok` true: the file is too
// large to be a settings file (said once in the error log).
std::shared_ptr<const std::string> TextoDe(const std::string& ruta, bool& ok) {
  struct stat st {};
  ok = ::stat(ruta.c_str(), &st) == 0;
  if (!ok) return nullptr;
  std::lock_guard<std::mutex> lk(mutexLeidos);
  if (auto it = leidos.find(ruta); it != leidos.end() && MismoArchivo(it->second, st)) return it->second.texto;
  Leido l;
  l.dispositivo = st.st_dev;
  l.nodo = st.st_ino;
  l.tamano = st.st_size;
  l.modificado = st.st_mtim;
  bool grande = static_cast<std::uintmax_t>(st.st_size) > kLimiteIni;
  if (!grande) {
    std::string texto = LeerTexto(ruta, ok, grande);
    if (!ok) return nullptr;
    if (!grande) l.texto = std::make_shared<const std::string>(std::move(texto));
  }
  if (grande)
    sys::AppendErrorLog("LeerIni", ruta + " tiene más de " + std::to_string(kLimiteIni >> 20) +
                                       " MB: no es un archivo de configuración; se usan los valores por defecto");
  leidos[ruta] = l;
  return l.texto;
}

bool EsNombreSolo(std::string_view archivo) {
  return archivo.find('/') == std::string_view::npos && archivo.find('\\') == std::string_view::npos;
}

// `ruta` when it is a file; otherwise "", and when something else stands there (a folder, a
// device) its path goes to `otro` (the first one seen).
std::string SiEsArchivo(const std::string& ruta, std::string* otro) {
  if (sys::FileExists(ruta)) return ruta;
  std::error_code ec;
  if (otro && otro->empty() && std::filesystem::exists(ruta, ec)) *otro = ruta;
  return "";
}

std::string BuscarEn(const std::string& carpeta, const std::string& nombre, std::string* otro) {
  if (carpeta.empty()) return "";
  return SiEsArchivo(sys::ResolvePath(sys::JoinPath(carpeta, nombre)), otro);
}

// The search of UbicarArchivo; `otro` as SiEsArchivo gives it.
std::string Ubicar(std::string_view archivo, std::string* otro) {
  std::string nombre = Recortar(archivo);
  if (nombre.empty()) return "";
  if (!EsNombreSolo(nombre)) return SiEsArchivo(sys::ResolvePath(nombre), otro);
  if (const char* env = std::getenv("VELOMAR_INI"); env && *env) {
    std::string e(env);
    if (sys::FolderExists(e)) {
      if (std::string r = BuscarEn(e, nombre, otro); !r.empty()) return r;
    } else if (sys::FileExists(e)) {
      return sys::ResolvePath(e);
    }
  }
  std::string carpeta = CarpetaAsignada();
  if (carpeta.empty()) carpeta = sys::ProgramFolder();
  return BuscarEn(carpeta, nombre, otro);
}

void RegistrarIlegible(const std::string& ruta) {
  sys::AppendErrorLog("LeerIni", "No se pudo leer " + ruta + "; se usa el valor por defecto");
}

}  // namespace

std::string ArchivoIni::UbicarArchivo(std::string_view archivo) const { return Ubicar(archivo, nullptr); }

std::string ArchivoIni::LeerIni(std::string_view archivo, std::string_view seccion, std::string_view clave,
                                std::string_view porDefecto) const {
  const std::string def(porDefecto);
  try {
    // A missing file is normal; one that is there but cannot be read is worth a line.
    std::string ilegible;
    const std::string ruta = Ubicar(archivo, &ilegible);
    if (ruta.empty()) {
      if (!ilegible.empty()) RegistrarIlegible(ilegible);
      return def;
    }
    bool ok = false;
    const std::shared_ptr<const std::string> leido = TextoDe(ruta, ok);
    if (!ok) {
      RegistrarIlegible(ruta);
      return def;
    }
    if (!leido) return def;
    const std::string& texto = *leido;
    const std::string secBuscada = Recortar(seccion);
    const std::string claveBuscada = Recortar(clave);
    bool enSeccion = false, seccionVista = false;
    size_t i = 0;
    while (i <= texto.size()) {
      size_t fin = texto.find_first_of("\r\n", i);
      if (fin == std::string::npos) fin = texto.size();
      std::string linea = Recortar(std::string_view(texto).substr(i, fin - i));
      i = fin + 1;
      if (linea.empty() || linea[0] == ';' || linea[0] == '#') continue;
      if (linea[0] == '[') {
        size_t cierre = linea.rfind(']');
        std::string nombre = Recortar(linea.substr(1, (cierre == std::string::npos || cierre == 0 ? linea.size() : cierre) - 1));
        if (enSeccion) break;  // the first matching section wins
        enSeccion = !seccionVista && vb::EqualsText(nombre, secBuscada);
        seccionVista = seccionVista || enSeccion;
        continue;
      }
      if (!enSeccion) continue;
      size_t igual = linea.find('=');
      if (igual == std::string::npos) continue;
      if (!vb::EqualsText(Recortar(linea.substr(0, igual)), claveBuscada)) continue;
      std::string valor = Recortar(linea.substr(igual + 1));
      if (valor.size() >= 2 && (valor.front() == '"' || valor.front() == '\'') && valor.back() == valor.front())
        valor = valor.substr(1, valor.size() - 2);
      return valor;
    }
  } catch (...) {
    // The default stands in, but an unreadable file is worth a line.
    sys::AppendErrorLog("LeerIni", std::string(archivo) + ": " + vb::AsVbError(std::current_exception()).description());
  }
  return def;
}

}  // namespace helpers
