#include "articles/Miniaturas.h"

#include <cerrno>
#include <cmath>
#include <filesystem>

#include <QBuffer>
#include <QImage>
#include <QString>

#include "articles/ImagenArticulo.h"
#include "articles/PasoRegistrado.h"
#include "common/Formato.h"
#include "common/Sesion.h"
#include "outside/helpers/Helpers.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/Strings.h"
#include "outside/runtime/VbError.h"

namespace articles {

namespace {

std::string ConBarras(std::string s) {
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

// The text VB's Str gives a whole number: a leading blank for the sign when positive.
std::string StrNumero(int16_t n) { return n < 0 ? std::to_string(n) : " " + std::to_string(n); }

// Float to a 16-bit integer, halves to even (the current rounding mode).
int16_t AEntero16(float v) {
  const float r = std::nearbyint(v);
  if (!(r >= -32768.0f && r <= 32767.0f)) throw vb::VbError::of(6);
  return static_cast<int16_t>(r);
}

// `original` is the picture's own size: a large picture is read reduced, but its thumbnails
// keep the sizes its own pixels give.
void EscribirMiniatura(const QImage& fuente, QSize original, const TamanoMiniatura& tam, const std::string& ruta) {
  float nw = 0, nh = 0;
  AjustarMiniatura(static_cast<float>(original.width()), static_cast<float>(original.height()),
                   static_cast<float>(tam.ancho), static_cast<float>(tam.alto), nw, nh);
  const int w = std::max<int>(1, AEntero16(nw));
  const int h = std::max<int>(1, AEntero16(nh));
  QImage chica = fuente.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_RGB888);
  QByteArray bmp;
  QBuffer b(&bmp);
  if (!b.open(QIODevice::WriteOnly) || !chica.save(&b, "BMP")) throw vb::VbError::of(75);
  // Under a new name, renamed into place: the earlier thumbnail stays until this one is whole.
  if (const int e = sys::ReplaceFile(ruta, std::string_view(bmp.constData(), static_cast<size_t>(bmp.size()))))
    throw vb::VbError(75, "No se pudo escribir la miniatura " + ruta + ": " + sys::SystemErrorText(e));
}

}  // namespace

void ReducirMiniatura(float& a, float& b, float r) {
  float razon = 0;
  if (a > 0) razon = b * 100.0f / a;
  a = a - r;
  b = a * razon / 100.0f;
}

void AjustarMiniatura(float w, float h, float mw, float mh, float& nuevoAncho, float& nuevoAlto) {
  // Each pass brings one side to its maximum; a few passes settle any picture.
  for (int pasada = 0; pasada < 64; ++pasada) {
    if (!std::isfinite(w) || !std::isfinite(h)) throw vb::VbError::of(6);
    const bool anchoExcede = w > mw, altoExcede = h > mh;
    if (!anchoExcede && !altoExcede) break;
    if (anchoExcede && altoExcede ? (w < h) : altoExcede)
      ReducirMiniatura(h, w, h - mh);
    else
      ReducirMiniatura(w, h, w - mw);
  }
  nuevoAncho = w;
  nuevoAlto = h;
}

std::string CarpetaPrograma() { return gFunciones().AgregarBarra(sys::ProgramFolder()); }

std::string CarpetaConSeparador(const std::string& carpeta) {
  if (carpeta.empty() || carpeta.back() == '/' || carpeta.back() == '\\') return carpeta;
  return carpeta + "/";
}

std::string CarpetaImagenesEnDisco(const std::string& carpeta) {
  const std::string c = ConBarras(CarpetaConSeparador(carpeta));
  const bool absoluta = !c.empty() && (c[0] == '/' || (c.size() > 1 && c[1] == ':'));
  return absoluta ? c : CarpetaPrograma() + c;
}

bool ExisteCarpeta(const std::string& ruta) { return sys::FolderExists(ConBarras(ruta)); }

void CrearCarpeta(const std::string& ruta) {
  std::string limpia = ConBarras(ruta);
  while (limpia.size() > 1 && limpia.back() == '/') limpia.pop_back();
  const std::filesystem::path p(limpia);
  if (sys::FolderExists(limpia) || sys::FileExists(limpia)) throw vb::VbError::of(58);
  const std::string padre = p.parent_path().string();
  if (!padre.empty() && !sys::FolderExists(padre)) throw vb::VbError::of(76);
  // The parent found regardless of letter case, the new level as given.
  const std::filesystem::path real =
      padre.empty() ? p : std::filesystem::path(sys::ResolvePath(padre)) / p.filename();
  std::error_code ec;
  if (!std::filesystem::create_directory(real, ec) || ec) throw vb::VbError::of(75);
}

std::string ResolverRuta(const std::string& ruta) {
  if (vb::Len(ruta) <= 2) return "";
  const bool absoluta = ruta.rfind("\\\\", 0) == 0 || ruta[1] == ':' || ruta[0] == '/';
  const size_t punto = ruta.find('.');
  const bool esCarpeta = punto == std::string::npos || punto == 0;
  auto& fg = gFunciones();
  if (esCarpeta) return absoluta ? fg.AgregarBarra(ruta) : fg.AgregarBarra(CarpetaPrograma() + ruta);
  return absoluta ? ConBarras(ruta) : CarpetaPrograma() + ConBarras(ruta);
}

bool GenerarMiniaturas(const std::string& carpeta, const std::string& origen, const std::string& nombre,
                       int16_t numero, std::string& destino) {
  auto& fg = gFunciones();
  std::string dir, base, ext, archivo;
  fg.DividirRuta(origen, dir, base, ext, archivo);

  const std::string nombreLimpio = vb::Trim(nombre);
  const std::string archivoDestino =
      nombreLimpio + (numero != 0 ? "_" + StrNumero(numero) : std::string()) + "." + ext;
  // `carpeta` keeps its own separators in the stored path; the files use ours.
  destino = CarpetaConSeparador(carpeta) + archivoDestino;
  if (!NombreArchivoSeguro(nombreLimpio)) {
    ui::dialogs().MsgBox("Nombre de archivo no valido para la imagen: " + nombre, ui::vbOKOnly, "");
    return false;
  }
  const std::string enDisco = CarpetaImagenesEnDisco(carpeta);
  const std::string destinoCompleto = enDisco + archivoDestino;
  const bool enSuLugar = destino == origen ||
                         vb::UCase(vb::Trim(destinoCompleto)) == vb::UCase(vb::Trim(ConBarras(origen)));

  // The images folder, then its thumbnail folders; a folder that cannot be made is skipped.
  std::vector<std::string> carpetas{enDisco};
  for (const auto& t : kTamanosMiniatura) carpetas.push_back(enDisco + t.carpeta);
  for (const auto& c : carpetas) {
    try {
      if (!ExisteCarpeta(c)) CrearCarpeta(c);
    } catch (const std::exception&) {
      RegistrarExcepcion("GenerarMiniaturas");
    }
  }

  if (!enSuLugar && !CopiarArchivo(ConBarras(origen), destinoCompleto)) {
    ui::dialogs().MsgBox("No se pudo cargar la imagen " + origen + "\r\n" + "en " + destino, ui::vbOKOnly, "");
    return false;
  }

  // A picture that cannot be read, or sizes that cannot be written, are said plainly: the
  // article would otherwise be saved without thumbnails and nobody would know.
  QSize original;
  QImage fuente;
  std::string motivo;
  try {
    fuente = LeerImagen(destinoCompleto, &original);
  } catch (const vb::VbError& e) {
    motivo = e.description();
  }
  int escritas = 0;
  for (const auto& t : kTamanosMiniatura) {
    try {
      if (fuente.isNull()) break;
      // An existing folder or file is used whatever its letter case.
      const std::string carpetaMiniatura = sys::ResolvePath(enDisco + t.carpeta);
      EscribirMiniatura(fuente, original, t,
                        sys::ResolvePath(sys::JoinPath(carpetaMiniatura, nombreLimpio + ".bmp")));
      ++escritas;
    } catch (...) {
      if (motivo.empty()) motivo = vb::AsVbError(std::current_exception()).description();
    }
  }
  if (escritas == 0) {
    ui::dialogs().MsgBox("No se generaron las miniaturas de " + destino + ": " + motivo, ui::vbOKOnly, "");
    return false;
  }
  return true;
}

}  // namespace articles
