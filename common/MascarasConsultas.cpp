/*
 * Builds the fixed 1202-byte lookup-mask records, reads them back, and appends the default set to
 * the mask file. Fijo converts each field to Windows-1252 and cuts or pads it; aBytes joins the
 * four fields and CR LF (100+100+500+500+2), and deBytes slices at the same offsets.
 * CrearMascarasConsultas keeps the whole records already in the file, appends the defaults and
 * writes the result in one call.
 */
#include "common/MascarasConsultas.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "common/Sesion.h"
#include "outside/runtime/Cp1252.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/Reemplazo.h"
#include "outside/runtime/Strings.h"
#include "outside/runtime/VbError.h"

namespace {

// A fixed field: Windows-1252 bytes, cut or padded with blanks to its length.
std::string Fijo(const std::string& utf8, size_t largo) {
  std::string b = sys::ToCp1252(utf8);
  // The cut comes after conversion, so lengths count Windows-1252 bytes: "Ñ" is two UTF-8 bytes
  // but one here.
  if (b.size() > largo) b.resize(largo);
  b.append(largo - b.size(), ' ');
  return b;
}

}  // namespace

std::string RegistroMascaraConsulta::aBytes() const {
  return Fijo(Titulo, 100) + Fijo(Tabla, 100) + Fijo(Campos, 500) + Fijo(Where, 500) + "\r\n";
}

RegistroMascaraConsulta RegistroMascaraConsulta::deBytes(const std::string& bytes) {
  std::string b = bytes;
  // Padding a short input keeps every substr below in range; the CR LF at offsets 1200 and 1201 is
  // never read.
  if (b.size() < kLargo) b.append(kLargo - b.size(), ' ');
  RegistroMascaraConsulta r;
  r.Titulo = sys::FromCp1252(b.substr(0, 100));
  r.Tabla = sys::FromCp1252(b.substr(100, 100));
  r.Campos = sys::FromCp1252(b.substr(200, 500));
  // Offset 700 is 100 + 100 + 500.
  r.Where = sys::FromCp1252(b.substr(700, 500));
  return r;
}

std::vector<RegistroMascaraConsulta> MascarasPorDefecto() {
  return {
      {"ARTICULOS", "V_MA_ARTICULOS", "|DESCRIPCION|IDARTICULO|", ""},
      {"CLIENTES", "VT_CLIENTES", "|RAZON_SOCIAL|CODIGO|CONTACTO|", ""},
      {"PROVEEDORES", "VT_PROVEEDORES", "|RAZON_SOCIAL|CODIGO|", ""},
      {"CONTACTOS", "MA_CONTACTOS", "|Nombre_y_Apellido|Domicilio|Localidad|Telefono|", ""},
      {"VENDEDORES", "V_TA_VENDEDORES", "|NOMBRE|IDVENDEDOR|", ""},
      {"TECNICOS", "V_TA_TECNICOS", "|NOMBRE|IDTECNICO|", ""},
      {"MANTENIMIENTOS", "V_MA_MANTENIMIENTOS", "|DESCRIPCION|CODIGO|", ""},
      {"CUENTAS", "MA_CUENTAS", "|DESCRIPCION|CODIGO|", ""},
      {"TAREAS", "V_TA_Tareas", "|Descripcion|IdTarea|", ""},
      {"UnidadNegocio", "V_TA_UnidadNegocio", "|Descripcion|Codigo|", ""},
      {"DEPOSITO", "V_TA_DEPOSITO", "|Descripcion|IdDeposito|", ""},
  };
}

void CrearMascarasConsultas(const std::string& ruta) {
  std::string destino = ruta.empty() ? MotorConsultasSesion().RutaMascaraConsultas() : ruta;
  // Error 75 when neither the argument nor the session gives a path.
  if (destino.empty()) throw vb::VbError::of(75);
  destino = sys::ResolvePath(destino);
  // Records follow the whole records the file holds (a trailing partial one is written over).
  // A link under the name is not ours to read or follow: it is replaced.
  std::string bytes;
  // O_NOFOLLOW makes a link fail to open, so nothing of it is kept; O_NONBLOCK keeps open from
  // waiting on a FIFO.
  const int fd = ::open(destino.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // Rounds down to whole records: a 3000-byte file gives 2404 bytes and drops the 596-byte tail;
    // a non-regular file gives 0.
    const auto enteros = ok ? (static_cast<size_t>(st.st_size) / RegistroMascaraConsulta::kLargo) *
                                  RegistroMascaraConsulta::kLargo
                            : 0;
    bytes.resize(enteros);
    size_t leidos = 0;
    while (ok && leidos < enteros) {
      const ssize_t n = ::read(fd, bytes.data() + leidos, enteros - leidos);
      if (n < 0 && errno == EINTR) continue;
      // End of file or an error stops reading; what was read is kept.
      if (n <= 0) break;
      leidos += static_cast<size_t>(n);
    }
    ::close(fd);
    // A short read is cut back to whole records as well.
    bytes.resize(leidos - leidos % RegistroMascaraConsulta::kLargo);
  }
  for (const auto& m : MascarasPorDefecto()) {
    // Title, fields and condition are trimmed; the table name is kept as written.
    RegistroMascaraConsulta r{vb::Trim(m.Titulo), m.Tabla, vb::Trim(m.Campos), vb::Trim(m.Where)};
    bytes += r.aBytes();
  }
  try {
    sys::EscribirArchivo(destino, bytes);
  } catch (const vb::VbError&) {
    // Every write failure is reported as error 75.
    throw vb::VbError::of(75);
  }
}
