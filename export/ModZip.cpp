// The archive step: the transmission's files into a fresh Archivos.zip.
#include <filesystem>
#include <memory>
#include <system_error>

#include "export/Transmision.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Process.h"
#include "outside/runtime/Strings.h"
#include "outside/zip/Compresor.h"
#include "outside/zip/Zip32.h"

namespace fs = std::filesystem;

namespace envio {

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
                                  const std::vector<std::string>& soloEstos, zip32::Compresor* compresor) {
  ResultadoZip r;
  r.archivo = archivoZip;
  std::string dir = carpeta;
  if (!dir.empty() && dir.back() != '/') dir += '/';

  // The members found, in list order: the name as listed, and the file it designates.
  std::vector<std::string> nombres;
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
    nombres.push_back(nombre);
    rutas.push_back(ruta);
    tamanos.push_back(fs::file_size(fs::path(ruta), ec));
  }
  if (nombres.empty()) {
    r.error = "no hay archivos para comprimir en " + dir;
    return r;
  }

  // A run hands its files to its compressor as they are written; what it did not, goes now.
  std::unique_ptr<zip32::Compresor> propio;
  if (!compresor) {
    propio = std::make_unique<zip32::Compresor>();
    compresor = propio.get();
  }
  for (size_t i = 0; i < nombres.size(); ++i)
    if (!compresor->Agregada(nombres[i])) compresor->Agregar(nombres[i], rutas[i]);
  const std::function<void()> esperar = ceder ? ceder : [] { RecibirMensajeZip(""); };
  // Written fresh and renamed over: entries of an older archive never travel again.
  const std::string anterior = zip32::ResolverSinMayusculas(archivoZip);
  zip32::ResultadoCompresor hecho = compresor->Terminar(archivoZip, nombres, esperar);
  if (!hecho.ok) {
    r.error = hecho.error;
    return r;
  }
  std::error_code ec;
  bool coincide = hecho.entradas.size() == nombres.size();
  for (size_t i = 0; coincide && i < nombres.size(); ++i) coincide = hecho.entradas[i].tamano == tamanos[i];
  if (!coincide) {
    fs::remove(fs::path(archivoZip), ec);
    r.error = "el archivo comprimido no coincide con los archivos exportados";
    return r;
  }
  if (anterior != archivoZip) fs::remove(fs::path(anterior), ec);
  for (const auto& ruta : rutas) fs::remove(fs::path(ruta), ec);
  for (const auto& e : hecho.entradas) r.entradas.push_back(e.nombre);
  r.ok = true;
  return r;
}

}  // namespace envio
