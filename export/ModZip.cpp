// The archive step: the transmission's files into a fresh Archivos.zip.
#include <filesystem>
#include <system_error>

#include "export/Transmision.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Process.h"
#include "outside/runtime/Strings.h"
#include "outside/zip/Disco.h"
#include "outside/zip/Zip32.h"

namespace fs = std::filesystem;

namespace envio {

const std::array<const char*, 30> kMiembrosZip = {
    "CONTROLMA.DAT",       "V_TA_UNIDAD.DAT",      "V_TA_RUBROS.DAT",      "V_TA_TIPOARTICULO.DAT",
    "V_TA_POLITICAPRECIOS.DAT", "V_TA_PERCEPCION.DAT", "V_TA_FAMILIAS.DAT", "V_MA_INSUMOS.DAT",
    "V_MA_INSUMOSTAREAS.DAT", "V_TA_TARIFAFLETE.DAT", "MA_CUENTAS.DAT",     "MA_CUENTASADIC.DAT",
    "V_MA_ARTICULOS.DAT",  "TA_ESTADOS.DAT",       "TA_PAISES.DAT",        "TA_TIPODOCUMENTO.DAT",
    "TA_CONDIVA.DAT",      "V_TA_CPRA_VTA.DAT",    "V_TA_CATEGORIA.DAT",   "V_TA_VENDEDORES.DAT",
    "V_TA_MOTIVOCPRA.DAT", "V_TA_MOTIVOVTA.DAT",   "V_TA_DEPOSITO.DAT",    "V_TA_TAREAS.DAT",
    "V_TA_TECNICOS.DAT",   "V_MA_PRECIOSCAB.DAT",  "V_MA_PRECIOS.DAT",     "S_TA_EQUIV.DAT",
    "B_ALIAS.DAT",         "B_CODIGOS.DAT"};

int RecibirMensajeZip(const std::string& /*mensaje*/) {
  sys::DoEvents();
  return 0;
}

int PedirClaveZip(std::string& clave, int tamano, const std::string& /*indicacion*/, const std::string& /*archivo*/) {
  bool cancelado = false;
  std::string respuesta = ui::dialogs().InputBox("Por Favor ingrese el PassWord!!!", "", "", true, &cancelado);
  if (cancelado || respuesta.empty()) return 1;
  // The library's buffer holds `tamano` bytes, the closing zero included.
  const size_t cabe = tamano > 1 ? static_cast<size_t>(tamano - 1) : 0;
  clave = respuesta.substr(0, cabe);
  return 0;
}

std::string DevolverComentarioZip(const std::string& comentario) { return comentario; }

ResultadoZip ComprimirArchivosDat(const std::string& carpeta, const std::string& /*mascara*/,
                                  const std::string& archivoZip, const std::function<void()>& ceder,
                                  const std::vector<std::string>& soloEstos) {
  ResultadoZip r;
  r.archivo = archivoZip;
  std::string dir = carpeta;
  if (!dir.empty() && dir.back() != '/') dir += '/';

  // The members found, in list order: the name as listed, and the file it designates.
  std::vector<std::string> lista;
  std::vector<std::string> rutas;
  std::vector<uint64_t> tamanos;
  for (const char* nombre : kMiembrosZip) {
    if (!soloEstos.empty()) {
      bool pedido = false;
      for (const auto& s : soloEstos) pedido = pedido || vb::EqualsText(s, nombre);
      if (!pedido) continue;
    }
    std::string ruta = zip32::ResolverSinMayusculas(dir + nombre);
    std::error_code ec;
    if (!fs::is_regular_file(fs::path(ruta), ec)) continue;
    lista.push_back(dir + nombre);
    rutas.push_back(ruta);
    tamanos.push_back(fs::file_size(fs::path(ruta), ec));
  }
  if (lista.empty()) {
    r.error = "no hay archivos para comprimir en " + dir;
    return r;
  }

  // Written beside and renamed over: entries of an older archive never travel again.
  const std::string nuevo = archivoZip + ".nuevo";
  std::error_code ec;
  fs::remove(fs::path(nuevo), ec);
  zip32::RetrollamadasZip funciones;
  funciones.imprimir = [&](const std::string& m) {
    if (!ceder) return RecibirMensajeZip(m);
    ceder();
    return 0;
  };
  funciones.comentario = DevolverComentarioZip;
  funciones.clave = PedirClaveZip;
  funciones.servicio = [&](double) {
    if (ceder) ceder();
    return 0;
  };
  zip32::ZpInit(funciones);
  zip32::OpcionesZip op;
  op.fJunkDir = 1;
  op.fMove = 0;  // the files go only once the archive is checked
  op.fLevel = '9';
  zip32::ZpSetOptions(op);
  int rc = zip32::ZpArchive(static_cast<int>(lista.size()), nuevo, lista);
  if (rc != zip32::ZE_OK) {
    fs::remove(fs::path(nuevo), ec);
    r.error = "error " + std::to_string(rc) + " de la biblioteca de compresión";
    return r;
  }

  std::string error;
  std::vector<zip32::EntradaZip> entradas = zip32::ZpListarEntradas(nuevo, &error);
  bool coincide = error.empty() && entradas.size() == lista.size();
  for (size_t i = 0; coincide && i < entradas.size(); ++i) {
    coincide = entradas[i].nombre == fs::path(lista[i]).filename().string() && entradas[i].tamano == tamanos[i];
  }
  if (!coincide) {
    fs::remove(fs::path(nuevo), ec);
    r.error = error.empty() ? "el archivo comprimido no coincide con los archivos exportados" : error;
    return r;
  }

  std::string anterior = zip32::ResolverSinMayusculas(archivoZip);
  if (anterior != archivoZip) fs::remove(fs::path(anterior), ec);
  // On disk under its final name before the caller marks anything as sent.
  std::string fallo = zip32::InstalarArchivo(nuevo, archivoZip);
  if (!fallo.empty()) {
    r.error = fallo;
    return r;
  }
  for (const auto& ruta : rutas) fs::remove(fs::path(ruta), ec);
  for (const auto& e : entradas) r.entradas.push_back(e.nombre);
  r.ok = true;
  return r;
}

}  // namespace envio
