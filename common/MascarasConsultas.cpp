#include "common/MascarasConsultas.h"

#include <cstdio>
#include <filesystem>

#include "common/Sesion.h"
#include "outside/runtime/Cp1252.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/Strings.h"
#include "outside/runtime/VbError.h"

namespace {

// A fixed field: Windows-1252 bytes, cut or padded with blanks to its length.
std::string Fijo(const std::string& utf8, size_t largo) {
  std::string b = sys::ToCp1252(utf8);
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
  if (b.size() < kLargo) b.append(kLargo - b.size(), ' ');
  RegistroMascaraConsulta r;
  r.Titulo = sys::FromCp1252(b.substr(0, 100));
  r.Tabla = sys::FromCp1252(b.substr(100, 100));
  r.Campos = sys::FromCp1252(b.substr(200, 500));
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
  if (destino.empty()) throw vb::VbError::of(75);
  destino = sys::ResolvePath(destino);
  std::FILE* f = std::fopen(destino.c_str(), "r+b");
  if (!f) f = std::fopen(destino.c_str(), "w+b");
  if (!f) throw vb::VbError::of(75);
  bool ok = true;
  for (const auto& m : MascarasPorDefecto()) {
    RegistroMascaraConsulta r{vb::Trim(m.Titulo), m.Tabla, vb::Trim(m.Campos), vb::Trim(m.Where)};
    // Record number = length / 1202 + 1: appended after whatever the file holds.
    if (std::fseek(f, 0, SEEK_END) != 0) ok = false;
    long largo = std::ftell(f);
    long pos = (largo / static_cast<long>(RegistroMascaraConsulta::kLargo)) *
               static_cast<long>(RegistroMascaraConsulta::kLargo);
    if (ok && std::fseek(f, pos, SEEK_SET) != 0) ok = false;
    std::string bytes = r.aBytes();
    if (ok && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) ok = false;
    if (!ok) break;
  }
  if (std::fclose(f) != 0) ok = false;
  if (!ok) throw vb::VbError::of(75);
}
