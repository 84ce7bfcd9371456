/*
 * Wraps libzip behind an API driven by options. ZpInit and ZpSetOptions store the callbacks and
 * options in one process-wide state, and ZpArchive copies both when it starts. ZpArchive resolves
 * each name against the disk ignoring letter case, then adds or deletes entries. It closes the
 * archive with progress and cancel hooks and maps libzip failures to ZE_ codes. ZpListarEntradas
 * and ZpLeerEntrada read an archive back, and TextoErrorZip turns libzip errors into Spanish text.
 */
#include "outside/zip/Zip32.h"

#include <zip.h>

#include "outside/zip/Disco.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace zip32 {
namespace {

// Filled by ZpInit and ZpSetOptions. ZpArchive works on copies, so a change made during a call
// does not reach that call.
struct Estado {
  RetrollamadasZip funciones;
  OpcionesZip opciones;
};

Estado& estado() {
  static Estado e;
  return e;
}

// fQuiet silences every message, warnings and errors alike.
void Imprimir(const std::string& mensaje) {
  const auto& e = estado();
  if (e.opciones.fQuiet) return;
  if (e.funciones.imprimir) e.funciones.imprimir(mensaje);
}

// ASCII only: bytes outside A to Z, including those of multibyte UTF-8 letters, must match
// exactly.
char Minuscula(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IgualSinMayusculas(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Minuscula(a[i]) != Minuscula(b[i])) return false;
  return true;
}

// "a/b\\c.txt" gives "c.txt"; a name without a separator comes back whole.
std::string NombreDesnudo(const std::string& nombre) {
  size_t p = nombre.find_last_of("/\\");
  return p == std::string::npos ? nombre : nombre.substr(p + 1);
}

// "\\./x\\y" becomes "/./x/y", then "./x/y" after the leading slash goes, then "x/y".
std::string NombreRelativo(std::string nombre) {
  for (char& c : nombre)
    if (c == '\\') c = '/';
  while (!nombre.empty() && nombre.front() == '/') nombre.erase(0, 1);
  while (nombre.rfind("./", 0) == 0) nombre.erase(0, 2);
  return nombre;
}

// Shared by the two libzip hooks. Once the progress hook sets cancelado, every later cancel query
// returns 1.
struct Contexto {
  const RetrollamadasZip* funciones = nullptr;
  bool cancelado = false;
};

// A nonzero return from servicio asks to stop. The flag is never cleared during that close.
void AlProgresar(zip_t*, double avance, void* ud) {
  auto* c = static_cast<Contexto*>(ud);
  if (c->funciones->servicio && c->funciones->servicio(avance) != 0) c->cancelado = true;
}

int AlCancelar(zip_t*, void* ud) { return static_cast<Contexto*>(ud)->cancelado ? 1 : 0; }

// Any libzip code not listed here counts as a write failure.
int CodigoDeError(int zipError) {
  switch (zipError) {
    case ZIP_ER_CANCELLED: return ZE_ABORT;
    case ZIP_ER_MEMORY: return ZE_MEM;
    case ZIP_ER_TMPOPEN: return ZE_TEMP;
    case ZIP_ER_READ:
    case ZIP_ER_OPEN:
    case ZIP_ER_NOZIP:
    case ZIP_ER_INCONS: return ZE_READ;
    case ZIP_ER_RENAME: return ZE_CREAT;
    default: return ZE_WRITE;
  }
}

}  // namespace

// A null error is reported as a library internal error.
std::string TextoErrorZip(const zip_error* error) {
  const int codigo = error ? error->zip_err : ZIP_ER_INTERNAL;
  const char* texto = nullptr;
  switch (codigo) {
    case ZIP_ER_OK: texto = "sin error"; break;
    case ZIP_ER_MULTIDISK: texto = "los archivos zip de varios discos no se admiten"; break;
    case ZIP_ER_RENAME: texto = "no se pudo renombrar el archivo temporal"; break;
    case ZIP_ER_CLOSE: texto = "error al cerrar el archivo"; break;
    case ZIP_ER_SEEK: texto = "error al posicionarse en el archivo"; break;
    case ZIP_ER_READ: texto = "error de lectura"; break;
    case ZIP_ER_WRITE: texto = "error de escritura"; break;
    case ZIP_ER_CRC: texto = "error de CRC"; break;
    case ZIP_ER_ZIPCLOSED: texto = "el archivo zip ya fue cerrado"; break;
    case ZIP_ER_NOENT: texto = "el archivo no existe"; break;
    case ZIP_ER_EXISTS: texto = "el archivo ya existe"; break;
    case ZIP_ER_OPEN: texto = "no se pudo abrir el archivo"; break;
    case ZIP_ER_TMPOPEN: texto = "no se pudo crear el archivo temporal"; break;
    case ZIP_ER_ZLIB: texto = "error de compresión"; break;
    case ZIP_ER_MEMORY: texto = "memoria insuficiente"; break;
    case ZIP_ER_CHANGED: texto = "la entrada fue modificada"; break;
    case ZIP_ER_COMPNOTSUPP: texto = "método de compresión no admitido"; break;
    case ZIP_ER_EOF: texto = "fin de datos inesperado"; break;
    case ZIP_ER_INVAL: texto = "argumento no válido"; break;
    case ZIP_ER_NOZIP: texto = "no es un archivo zip"; break;
    case ZIP_ER_INTERNAL: texto = "error interno de la biblioteca zip"; break;
    case ZIP_ER_INCONS: texto = "el archivo zip no es consistente"; break;
    case ZIP_ER_REMOVE: texto = "no se pudo eliminar el archivo"; break;
    case ZIP_ER_DELETED: texto = "la entrada fue eliminada"; break;
    case ZIP_ER_ENCRNOTSUPP: texto = "método de cifrado no admitido"; break;
    case ZIP_ER_RDONLY: texto = "el archivo zip es de solo lectura"; break;
    case ZIP_ER_NOPASSWD: texto = "falta la contraseña"; break;
    case ZIP_ER_WRONGPASSWD: texto = "contraseña incorrecta"; break;
    case ZIP_ER_OPNOTSUPP: texto = "operación no admitida"; break;
    case ZIP_ER_INUSE: texto = "el recurso está en uso"; break;
    case ZIP_ER_TELL: texto = "error al leer la posición en el archivo"; break;
    case ZIP_ER_COMPRESSED_DATA: texto = "datos comprimidos no válidos"; break;
    case ZIP_ER_CANCELLED: texto = "operación cancelada"; break;
    default: break;
  }
  // An unknown code is reported by its number, for example "error 99 de la biblioteca zip".
  std::string r = texto ? texto : "error " + std::to_string(codigo) + " de la biblioteca zip";
  // The system's own error says what the operator can act on (a full disk, a permission).
  if (error && error->sys_err != 0 && zip_error_system_type(const_cast<zip_error_t*>(error)) == ZIP_ET_SYS)
    r += ": " + TextoErrorSistema(error->sys_err);
  return r;
}

// Returns ruta unchanged when it already exists or when nothing matches. A missing parent is
// resolved first, recursively. For "Datos/Tabla.DBF" with only "datos/tabla.dbf" on disk, "Datos"
// resolves to "datos", and that folder is then searched to give "datos/tabla.dbf".
std::string ResolverSinMayusculas(const std::string& ruta) {
  std::error_code ec;
  if (ruta.empty() || fs::exists(fs::path(ruta), ec)) return ruta;
  fs::path p(ruta);
  fs::path padre = p.parent_path();
  std::string nombre = p.filename().string();
  if (nombre.empty()) return ruta;
  std::string carpeta = padre.empty() ? std::string(".") : padre.string();
  // The root is never looked up, because it cannot be renamed.
  if (!padre.empty() && padre != p.root_path() && !fs::exists(padre, ec)) {
    carpeta = ResolverSinMayusculas(padre.string());
    if (!fs::exists(fs::path(carpeta), ec)) return ruta;
  }
  // A folder that cannot be listed, or an error during the listing, ends the search and the
  // original path is returned. When several names differ only in case, the first in directory
  // order wins.
  for (fs::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
    std::string candidato = it->path().filename().string();
    if (IgualSinMayusculas(candidato, nombre))
      return padre.empty() ? candidato : (fs::path(carpeta) / candidato).string();
  }
  return ruta;
}

int ZpInit(const RetrollamadasZip& funciones) {
  estado().funciones = funciones;
  return 1;
}

int ZpSetOptions(const OpcionesZip& opciones) {
  estado().opciones = opciones;
  return 1;
}

OpcionesZip ZpGetOptions() { return estado().opciones; }

// Only the first argc names are used; a larger argc is capped at the list's size, and a negative
// one uses none.
int ZpArchive(int argc, const std::string& archivoZip, const ListaArchivosZip& archivos) {
  const OpcionesZip op = estado().opciones;
  const RetrollamadasZip funciones = estado().funciones;
  if (archivoZip.empty()) return ZE_NAME;
  if (op.fEncrypt || op.fEncryption) return ZE_PARMS;
  // fLevel is a character: '0' stores without compression, '1' to '9' set the deflate level, and
  // anything else means 6.
  int nivel = (op.fLevel >= '0' && op.fLevel <= '9') ? op.fLevel - '0' : 6;

  std::string rutaZip = ResolverSinMayusculas(archivoZip);
  int err = 0;
  // Deleting needs an existing archive, so ZIP_CREATE is left out; a missing file then yields
  // ZIP_ER_NOENT and ZE_NAME.
  zip_t* za = zip_open(rutaZip.c_str(), op.fDeleteEntries ? 0 : ZIP_CREATE, &err);
  if (!za) {
    Imprimir("zip error: no se pudo abrir el archivo " + archivoZip);
    return err == ZIP_ER_NOENT ? ZE_NAME : (err == ZIP_ER_NOZIP || err == ZIP_ER_INCONS ? ZE_READ : ZE_CREAT);
  }

  int codigo = ZE_OK;
  std::vector<std::string> agregados;   // files to delete with fMove
  std::vector<std::string> mensajes;    // "adding" lines, printed once written
  bool cambios = false;
  size_t cuantos = argc < 0 ? 0 : std::min(static_cast<size_t>(argc), archivos.size());
  for (size_t i = 0; i < cuantos; ++i) {
    const std::string& nombre = archivos[i];
    if (nombre.empty()) continue;
    std::string entrada = op.fJunkDir ? NombreDesnudo(NombreRelativo(nombre)) : NombreRelativo(nombre);
    if (op.fDeleteEntries) {
      // The name is matched ignoring case. A name not in the archive is skipped without any
      // message.
      zip_int64_t idx = zip_name_locate(za, entrada.c_str(), ZIP_FL_NOCASE);
      if (idx >= 0 && zip_delete(za, static_cast<zip_uint64_t>(idx)) == 0) {
        cambios = true;
        mensajes.push_back("deleting: " + entrada);
      }
      continue;
    }
    std::string ruta = nombre;
    // The root folder applies only to locating the file on disk. The entry name still comes from
    // the name as given.
    if (!op.szRootDir.empty() && fs::path(nombre).is_relative())
      ruta = (fs::path(op.szRootDir) / nombre).string();
    ruta = ResolverSinMayusculas(ruta);
    std::error_code ec;
    // A missing file or a folder gets a warning only; it does not change the returned code.
    if (!fs::is_regular_file(fs::path(ruta), ec)) {
      Imprimir("zip warning: name not matched: " + nombre);
      continue;
    }
    // Opened now so that an unreadable file is skipped instead of failing the whole archive.
    std::FILE* f = std::fopen(ruta.c_str(), "rb");
    if (!f) {
      Imprimir("zip warning: could not open for reading: " + nombre);
      // The archive is still written with the other files, but the call reports ZE_OPEN.
      codigo = ZE_OPEN;
      continue;
    }
    std::fclose(f);
    // libzip reads the file only while zip_close runs, so the file must stay in place until then.
    zip_source_t* src = zip_source_file(za, ruta.c_str(), 0, -1);
    if (!src) {
      codigo = ZE_OPEN;
      continue;
    }
    // ZIP_FL_OVERWRITE replaces an existing entry of the same name instead of failing.
    zip_int64_t idx = zip_file_add(za, entrada.c_str(), src, ZIP_FL_OVERWRITE);
    if (idx < 0) {
      // When the add fails, libzip does not take the source, so it is freed here.
      zip_source_free(src);
      codigo = ZE_LOGIC;
      continue;
    }
    if (nivel == 0)
      zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), ZIP_CM_STORE, 0);
    else
      zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE,
                               static_cast<zip_uint32_t>(nivel));
    agregados.push_back(ruta);
    mensajes.push_back(std::string(nivel == 0 ? "  adding: " : "  adding: ") + entrada +
                       (nivel == 0 ? " (stored 0%)" : " (deflated)"));
    cambios = true;
  }

  // With nothing to change, the file on disk is left as it was. ZE_NONE is returned unless an open
  // failure was recorded.
  if (!cambios) {
    zip_discard(za);
    return codigo == ZE_OK ? ZE_NONE : codigo;
  }
  if (op.fComment && funciones.comentario) {
    const char* actual = zip_get_archive_comment(za, nullptr, 0);
    std::string c = funciones.comentario(actual ? actual : "");
    // The length is capped at 65535 because the zip format stores the comment length in 16 bits.
    zip_set_archive_comment(za, c.c_str(), static_cast<zip_uint16_t>(std::min<size_t>(c.size(), 65535)));
  }

  Contexto ctx;
  ctx.funciones = &funciones;
  if (funciones.servicio) {
    // The hook is called at each 1% of progress, and servicio can cancel the close from there.
    zip_register_progress_callback_with_state(za, 0.01, AlProgresar, nullptr, &ctx);
    zip_register_cancel_callback_with_state(za, AlCancelar, nullptr, &ctx);
  }
  if (zip_close(za) != 0) {
    // The error is read before zip_discard, which frees za and its error with it.
    int e = zip_error_code_zip(zip_get_error(za));
    Imprimir("zip error: " + TextoErrorZip(zip_get_error(za)));
    zip_discard(za);
    // A cancel requested through servicio is reported as ZE_ABORT, whatever code libzip gave.
    return ctx.cancelado ? ZE_ABORT : CodigoDeError(e);
  }
  // The "adding" and "deleting" lines are printed only once the archive has really been written.
  for (const auto& m : mensajes) Imprimir(m);
  // Source files are removed only after a successful close. A file that cannot be removed is left
  // without any message.
  if (op.fMove) {
    for (const auto& ruta : agregados) {
      std::error_code ec;
      fs::remove(fs::path(ruta), ec);
    }
  }
  return codigo;
}

// ZIP_CHECKCONS rejects an inconsistent archive. On failure the list is empty and error gets the
// text, so error is what separates a failure from an empty archive.
std::vector<EntradaZip> ZpListarEntradas(const std::string& archivoZip, std::string* error) {
  std::vector<EntradaZip> r;
  int err = 0;
  zip_t* za = zip_open(archivoZip.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  if (!za) {
    if (error) {
      zip_error_t ze;
      // The bare code from zip_open is wrapped in a zip_error so that TextoErrorZip can word it.
      zip_error_init_with_code(&ze, err);
      *error = TextoErrorZip(&ze);
      zip_error_fini(&ze);
    }
    return r;
  }
  zip_int64_t n = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    // An entry whose stat fails is left out of the list.
    if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0) continue;
    EntradaZip e;
    e.nombre = st.name ? st.name : "";
    e.tamano = st.size;
    e.tamanoComprimido = st.comp_size;
    e.crc = st.crc;
    e.metodo = st.comp_method;
    r.push_back(std::move(e));
  }
  zip_discard(za);
  return r;
}

// Reads at most maximo bytes of the entry found by name, ignoring case; a longer entry is cut off
// at maximo. On success error is cleared; on failure it gets the text and "" is returned.
std::string ZpLeerEntrada(const std::string& archivoZip, const std::string& nombre, size_t maximo,
                          std::string* error) {
  auto fallar = [&](const std::string& texto) {
    if (error) *error = texto;
    return std::string();
  };
  int err = 0;
  zip_t* za = zip_open(archivoZip.c_str(), ZIP_RDONLY, &err);
  if (!za) return fallar("no se pudo abrir " + archivoZip);
  zip_int64_t idx = zip_name_locate(za, nombre.c_str(), ZIP_FL_NOCASE);
  zip_file_t* f = idx < 0 ? nullptr : zip_fopen_index(za, static_cast<zip_uint64_t>(idx), 0);
  if (!f) {
    zip_discard(za);
    return fallar("falta " + nombre + " en " + archivoZip);
  }
  std::string r(maximo, '\0');
  size_t leidos = 0;
  zip_int64_t n = 0;
  while (leidos < maximo && (n = zip_fread(f, r.data() + leidos, maximo - leidos)) > 0) leidos += static_cast<size_t>(n);
  zip_fclose(f);
  zip_discard(za);
  if (n < 0) return fallar("no se pudo leer " + nombre + " de " + archivoZip);
  // The buffer was sized for maximo, so it is shrunk to the bytes actually read.
  r.resize(leidos);
  if (error) error->clear();
  return r;
}

}  // namespace zip32
