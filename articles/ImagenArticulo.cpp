/*
 * Picture handling for the article form: a picture box that draws a surface over its own picture,
 * aspect fitting measured in twips, checked temporary file names and JPEG writes that replace the
 * whole file, and a picture reader that looks at PNG and JPEG headers before decoding so it can
 * refuse large pictures or scale them down. The ImagenArticulo click handlers reach the form only
 * through a VistaImagen that ConectarBotonesImagen builds at each click. Pictures come from the
 * image server by bar code, from the clipboard through a temporary file, or from a file chosen in
 * a dialog.
 */
#include "articles/ImagenArticulo.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cerrno>
#include <cmath>
#include <filesystem>

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QUrl>

#include "articles/Miniaturas.h"
#include "articles/PasoRegistrado.h"
#include "articles/ServicioArticulos.h"
#include "common/Configuracion.h"
#include "common/Formato.h"
#include "common/Sesion.h"
#include "outside/helpers/Helpers.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/QtText.h"
#include "outside/runtime/Strings.h"
#include "outside/runtime/VbError.h"

namespace articles {

namespace {

using ui::Q;

// Looks a box up by its data field name. A missing array or an unknown name raises a VbError
// instead of giving back index -1, so callers use the result directly.
helpers::BoundLineEdit* Caja(helpers::ControlArray<helpers::BoundLineEdit>* campos, std::string_view campo) {
  if (!campos) throw vb::VbError::of(91);
  const int i = gControles().IndiceDeCampo(campo, *campos);
  if (i < 0) throw vb::VbError::of(9);
  return (*campos)(i);
}

// By position: DescargarImagen and CmdPegarClick use box 0 to name the temporary file, and
// CmdGoogleClick uses box 1 for the description.
helpers::BoundLineEdit* CajaPorIndice(helpers::ControlArray<helpers::BoundLineEdit>* campos, int indice) {
  if (!campos) throw vb::VbError::of(91);
  return (*campos)(indice);
}

// A null label is allowed, since VistaImagen may leave it empty. repaint rather than update makes
// the text show at once, before a blocking download starts.
void Mensaje(QLabel* l, const std::string& texto) {
  if (!l) return;
  l->setText(Q(texto));
  l->repaint();
}

// The hourglass for the length of a blocking call.
struct CursorEspera {
  // Only a QApplication has a cursor to override. Under a bare core application both the
  // constructor and the destructor do nothing, so the pair stays balanced.
  CursorEspera() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~CursorEspera() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::restoreOverrideCursor();
  }
};

// Writes a whole file through a temporary name beside it, renamed when complete.
bool EscribirArchivo(const std::string& ruta, std::string_view bytes) { return sys::ReplaceFile(ruta, bytes) == 0; }

// The picture encoded in `formato`, in memory.
QByteArray Codificada(const QImage& imagen, const char* formato) {
  QByteArray bytes;
  QBuffer b(&bytes);
  // An empty array means the encoding failed; callers test isEmpty.
  if (!b.open(QIODevice::WriteOnly) || !imagen.save(&b, formato)) return {};
  return bytes;
}

}  // namespace

// ---- picture box -------------------------------------------------------------------------

CajaImagen::CajaImagen(QWidget* parent) : QWidget(parent) {}

void CajaImagen::SetPicture(const QImage& imagen) {
  picture_ = imagen;
  update();
}

void CajaImagen::Cls() {
  dibujo_ = QImage();
  update();
}

void CajaImagen::PaintPicture(const QImage& imagen, float izquierda, float arriba, float ancho, float alto) {
  if (imagen.isNull()) throw vb::VbError::of(481);
  // The surface is rebuilt at the widget's size when it is missing or the widget was resized,
  // keeping earlier drawing at its top left. A zero size becomes 1 pixel.
  if (dibujo_.isNull() || dibujo_.size() != size()) {
    QImage nuevo(std::max(1, width()), std::max(1, height()), QImage::Format_ARGB32_Premultiplied);
    nuevo.fill(Qt::transparent);
    if (!dibujo_.isNull()) {
      QPainter p(&nuevo);
      p.drawImage(0, 0, dibujo_);
    }
    dibujo_ = nuevo;
  }
  QPainter p(&dibujo_);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // Twips become pixels at 15 per pixel: a rectangle at (1500, 750) of 3000 x 1500 twips is drawn
  // at (100, 50), 200 x 100 pixels.
  const QRectF destino(izquierda / kTwipsPorPixel, arriba / kTwipsPorPixel, ancho / kTwipsPorPixel,
                       alto / kTwipsPorPixel);
  p.drawImage(destino, imagen);
  update();
}

// The box's own picture first, then the drawing over it, both unscaled at the top left.
void CajaImagen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!picture_.isNull()) p.drawImage(0, 0, picture_);
  if (!dibujo_.isNull()) p.drawImage(0, 0, dibujo_);
}

// Resizing only repaints; the surface takes the new size at the next PaintPicture.
void CajaImagen::resizeEvent(QResizeEvent*) { update(); }

// ---- fitting -----------------------------------------------------------------------------

void ReducirProporcion(float& a, float& b, float r) { ReducirMiniatura(a, b, r); }

void AjustarProporcion(float w, float h, float mw, float mh, float& nuevoAncho, float& nuevoAlto) {
  AjustarMiniatura(w, h, mw, mh, nuevoAncho, nuevoAlto);
}

void Escalar_Imagen(const QImage& img, CajaImagen& destino) {
  if (img.isNull()) return;
  // The surface is cleared so an earlier fitted picture does not show around the new one. picture_
  // is left as it is.
  destino.Cls();
  const float ancho = CajaImagen::AnchoTwips(img);
  const float alto = CajaImagen::AltoTwips(img);
  float nw = 0, nh = 0;
  AjustarProporcion(ancho, alto, destino.AnchoTwips(), destino.AltoTwips(), nw, nh);
  // Centring: if the fit keeps a 200 x 100 picture (3000 x 1500 twips) in a 400 x 300 box (6000 x
  // 4500), it is drawn at (1500, 1500).
  const float izquierda = (destino.AnchoTwips() - nw) / 2;
  const float arriba = (destino.AltoTwips() - nh) / 2;
  destino.PaintPicture(img, izquierda, arriba, nw, nh);
}

// ---- files -------------------------------------------------------------------------------

bool NombreArchivoSeguro(std::string_view nombre) {
  // ".." anywhere refuses the name, so "a..b" too. Control characters, DEL, both kinds of slash
  // and ':' are refused as well.
  if (nombre.empty() || nombre.find("..") != std::string_view::npos) return false;
  for (unsigned char c : nombre)
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') return false;
  return true;
}

std::string ArchivoTemporalImagen(std::string_view carpetaImagenes, std::string_view idArticulo) {
  // The trimmed id is what is checked and used: " 12 " gives "TMP_12.jpg". An empty id skips the
  // check.
  const std::string id = vb::Trim(idArticulo);
  if (!id.empty() && !NombreArchivoSeguro(id))
    throw vb::VbError(52, "Nombre de archivo no valido para la imagen: " + id);
  return CarpetaImagenesEnDisco(vb::Trim(carpetaImagenes)) + "TMP_" + id + ".jpg";
}

void GuardarImagenArticulo(const QImage& imagen, const std::string& ruta) {
  const std::string carpeta = QFileInfo(Q(ruta)).absolutePath().toStdString();
  std::error_code ec;
  std::filesystem::create_directories(carpeta, ec);
  const QByteArray jpg = Codificada(imagen, "JPG");
  // The first failure wins: the folder's creation error, then an empty encoding reported as
  // EINVAL, then ReplaceFile's code. Any nonzero code raises error 75 with the system's text for
  // it.
  int e = ec ? ec.value() : jpg.isEmpty() ? EINVAL : 0;
  if (e == 0) e = sys::ReplaceFile(ruta, std::string_view(jpg.constData(), static_cast<size_t>(jpg.size())));
  if (e != 0)
    throw vb::VbError(75, "No se pudo guardar la imagen en la carpeta " + carpeta + ": " + sys::SystemErrorText(e));
}

namespace {

// What the first bytes of a file tell of how it decodes, before anything is decoded.
struct Cabecera {
  QSize tamano;                   // from the header itself (invalid when not read)
  bool soloEntera = false;        // the decoder cannot read it reduced
  int bytesPorPixel = 4;          // of its whole decode
  int64_t coeficientesJpeg = 0;   // bytes a progressive JPEG keeps while decoding
};

// Big-endian read of n bytes from index i: 00 00 01 00 gives 256. Callers check the length first.
uint32_t Be(const QByteArray& b, qsizetype i, int n) {
  uint32_t v = 0;
  for (int k = 0; k < n; ++k) v = (v << 8) | static_cast<uint8_t>(b[i + k]);
  return v;
}

// PNG: its IHDR says the bit depth and the interlace (Qt reads 16-bit and interlaced ones
// whole, whatever size is asked for).
void CabeceraPng(QFile& f, Cabecera& c) {
  const QByteArray b = f.read(29);
  // The code reads "IHDR" at 12, width at 16, height at 20, bit depth at 24 and the interlace flag
  // at 28. Sizes above INT32_MAX are clamped so the int stays positive.
  if (b.size() < 29 || b.mid(12, 4) != "IHDR") return;
  c.tamano = QSize(static_cast<int>(std::min<uint32_t>(Be(b, 16, 4), INT32_MAX)),
                   static_cast<int>(std::min<uint32_t>(Be(b, 20, 4), INT32_MAX)));
  const int bits = static_cast<uint8_t>(b[24]);
  const bool entrelazada = b[28] != 0;
  // A 16-bit picture is read whole at 8 bytes a pixel; an 8-bit interlaced one is read whole at 4.
  c.soloEntera = bits > 8 || entrelazada;
  c.bytesPorPixel = bits > 8 ? 8 : 4;
}

// JPEG: the frame header; a progressive frame keeps two bytes per coefficient of every block.
void CabeceraJpeg(QFile& f, Cabecera& c) {
  // Without the start-of-image bytes, the size stays invalid and no bound applies.
  if (f.read(2) != QByteArray("\xFF\xD8", 2)) return;
  // At most 256 segments are looked at, so a file of endless small segments cannot keep this loop
  // going.
  for (int segmento = 0; segmento < 256; ++segmento) {
    QByteArray m = f.read(2);
    while (m.size() == 2 && static_cast<uint8_t>(m[1]) == 0xFF) m = m.mid(1) + f.read(1);  // fill bytes
    if (m.size() < 2 || static_cast<uint8_t>(m[0]) != 0xFF) return;
    const uint8_t tipo = static_cast<uint8_t>(m[1]);
    // Markers that carry no length field are stepped over.
    if (tipo == 0xD8 || (tipo >= 0xD0 && tipo <= 0xD7) || tipo == 0x01) continue;
    const QByteArray largo = f.read(2);
    // Reaching the scan or the end before a frame leaves the size unknown.
    if (largo.size() < 2 || tipo == 0xDA || tipo == 0xD9) return;
    // The length counts its own two bytes; a value under 2 stops the parse.
    const int n = static_cast<int>(Be(largo, 0, 2)) - 2;
    if (n < 0) return;
    const bool trama = tipo >= 0xC0 && tipo <= 0xCF && tipo != 0xC4 && tipo != 0xC8 && tipo != 0xCC;
    if (!trama) {
      // Any segment that is not a frame is skipped by seeking past its body.
      if (!f.seek(f.pos() + n)) return;
      continue;
    }
    const QByteArray d = f.read(n);
    if (d.size() < 6) return;
    // In the frame body the code reads height at 1, width at 3 and the component count at 5. Each
    // component's sampling byte sits at 7 + 3i, which the size check at 375 keeps in range.
    const int alto = static_cast<int>(Be(d, 1, 2)), ancho = static_cast<int>(Be(d, 3, 2));
    const int componentes = static_cast<uint8_t>(d[5]);
    // Set for every frame kind; only progressive frames go on to count coefficients.
    c.tamano = QSize(ancho, alto);
    const bool progresiva = tipo == 0xC2 || tipo == 0xC6 || tipo == 0xCA || tipo == 0xCE;
    if (!progresiva || d.size() < 6 + 3 * componentes) return;
    int hMax = 1, vMax = 1;
    for (int i = 0; i < componentes; ++i) {
      const uint8_t hv = static_cast<uint8_t>(d[7 + 3 * i]);
      hMax = std::max(hMax, hv >> 4);
      vMax = std::max(vMax, hv & 15);
    }
    for (int i = 0; i < componentes; ++i) {
      const uint8_t hv = static_cast<uint8_t>(d[7 + 3 * i]);
      // The decoder keeps whole MCUs: each component's blocks round up to its sampling factor.
      const int h = std::max(1, hv >> 4), v = std::max(1, hv & 15);
      // Worked example, 1000 pixels wide, one component sampled 2 across and two sampled 1, hMax
      // 2. The first gets 2015/16 = 125 blocks, rounded up to 126. The others get 1015/16 = 63
      // each. Every block costs 64 coefficients of 2 bytes.
      const int64_t bloquesAncho = ((int64_t{ancho} * h + 8 * hMax - 1) / (8 * hMax) + h - 1) / h * h;
      const int64_t bloquesAlto = ((int64_t{alto} * v + 8 * vMax - 1) / (8 * vMax) + v - 1) / v * v;
      c.coeficientesJpeg += bloquesAncho * bloquesAlto * 64 * 2;
    }
    return;
  }
}

// `formato` is the name QImageReader reports. A file that cannot be opened gives a Cabecera with
// an invalid size, not whole-only.
Cabecera LeerCabecera(const std::string& ruta, const QByteArray& formato) {
  Cabecera c;
  QFile f(Q(ruta));
  if (!f.open(QIODevice::ReadOnly)) return c;
  if (formato == "png") CabeceraPng(f, c);
  else if (formato == "jpeg") CabeceraJpeg(f, c);
  else c.soloEntera = true;  // Qt reads the other formats whole, then scales
  return c;
}

[[noreturn]] void DemasiadoGrande(QSize t, const std::string& motivo) {
  throw vb::VbError(481, "La imagen es demasiado grande: " + std::to_string(t.width()) + " x " +
                             std::to_string(t.height()) + " pixeles (" + motivo + ")");
}

}  // namespace

// Order matters: the header is read, and the allocation limit and scaled size are set, before
// read() decodes anything.
QImage LeerImagen(const std::string& ruta, QSize* original) {
  const std::string archivo = sys::ResolvePath(ruta);
  QImageReader lector(Q(archivo));
  // The content decides the format, so a ".jpg" file holding BMP bytes still reads.
  lector.setDecideFormatFromContent(true);
  // The file's stored orientation is applied to the decoded picture.
  lector.setAutoTransform(true);
  const Cabecera cabecera = LeerCabecera(archivo, lector.format());
  // From the file's header, nothing decoded yet; a header the reader cannot take still counts.
  QSize tamano = lector.size();
  if (!tamano.isValid()) tamano = cabecera.tamano;
  bool reducida = false;
  // With no size known, no bound is checked and the read runs under Qt's default allocation limit.
  if (tamano.isValid()) {
    const int64_t pixeles = int64_t{tamano.width()} * tamano.height();
    // 12000 x 10000 is exactly 120 million and passes. A 16-bit PNG of 40 million pixels is
    // refused at 425 instead.
    if (pixeles > kMaxPixelesImagen)
      DemasiadoGrande(tamano, "el maximo es " + std::to_string(kMaxPixelesImagen / 1'000'000) + " megapixeles");
    if (pixeles > kPixelesLecturaEntera && cabecera.soloEntera)
      DemasiadoGrande(tamano, "en este formato se abre entera; el maximo es " +
                                  std::to_string(kPixelesLecturaEntera / 1'000'000) + " megapixeles");
    if (cabecera.coeficientesJpeg > kBytesCoeficientesJpeg)
      DemasiadoGrande(tamano, "un JPEG progresivo de este tamaño necesita " +
                                  std::to_string(cabecera.coeficientesJpeg >> 20) + " MB para abrirse; el maximo es " +
                                  std::to_string(kBytesCoeficientesJpeg >> 20) + " MB");
    // A whole decode within the bounds above may pass Qt's default budget (deep colour takes
    // eight bytes a pixel): room for it.
    const int64_t entera = pixeles * cabecera.bytesPorPixel;
    // The limit is in MB and is never lowered: 6000 x 5000 at 4 bytes is 120,000,000 bytes, giving
    // 114 + 1 = 115.
    lector.setAllocationLimit(std::max(lector.allocationLimit(), static_cast<int>(entera >> 20) + 1));
    if (pixeles > kPixelesLecturaEntera) {
      // For example, 8000 x 6000 (48 million pixels) is decoded at 2048 x 1536.
      lector.setScaledSize(tamano.scaled(kLadoTrabajoImagen, kLadoTrabajoImagen, Qt::KeepAspectRatio));
      reducida = true;
    }
  }
  QImage imagen = lector.read();
  if (imagen.isNull()) throw vb::VbError::of(481);
  if (original) {
    *original = reducida ? tamano : imagen.size();
    // The header gives the stored orientation; the picture may have been turned.
    if (reducida && (imagen.width() > imagen.height()) != (tamano.width() > tamano.height()))
      original->transpose();
  }
  return imagen;
}

// ---- picture sources ---------------------------------------------------------------------

std::string ImagenArticulo::DireccionImagen(std::string_view codigo) const {
  std::string servidor = vb::Trim(servidorImagenes ? servidorImagenes() : Cfg("ServidorImagenes"));
  while (!servidor.empty() && servidor.back() == '/') servidor.pop_back();
  if (servidor.empty()) return "";
  const std::string limpio = vb::Trim(codigo);
  // Characters other than letters, digits and "-._~" are encoded: "A/B 1" becomes "A%2FB%201.png".
  const QByteArray cod = QUrl::toPercentEncoding(Q(limpio), QByteArray(), QByteArray("."));
  return servidor + "/UPC/" + cod.toStdString() + ".png";
}

std::string ImagenArticulo::DireccionBusqueda(std::string_view descripcion) const {
  const std::string texto = vb::Trim(descripcion);
  std::string q;
  // The text is split on single blanks; each part is encoded and the parts are joined by '+'.
  // Double blanks give "a++b", and an empty description gives "/search?q=".
  size_t desde = 0;
  while (desde <= texto.size()) {
    const size_t blanco = texto.find(' ', desde);
    const std::string parte = texto.substr(desde, blanco == std::string::npos ? std::string::npos : blanco - desde);
    q += QUrl::toPercentEncoding(Q(parte)).toStdString();
    if (blanco == std::string::npos) break;
    q += '+';
    desde = blanco + 1;
  }
  return buscadorWeb + "/search?q=" + q;
}

void ImagenArticulo::DescargarImagen() {
  Mensaje(vista.lblMensaje, "Descargando imagen...");
  helpers::BoundLineEdit* cajaCodigo = Caja(vista.txtFields, "Codigo");
  std::string codigo = cajaCodigo->Text();
  // An empty box asks the operator. The trimmed answer is written back to the box at 488.
  if (vb::Trim(codigo).empty()) codigo = ui::dialogs().InputBox("Ingrese el codigo de barras", "Codigo de Barra");
  codigo = vb::Trim(codigo);
  if (codigo.empty()) {
    Mensaje(vista.lblMensaje, "para descargar la imagen debe informar el codigo de barras...");
    return;
  }
  cajaCodigo->SetText(codigo);
  const std::string direccion = DireccionImagen(codigo);
  // The temporary name comes from box 0, not from the code. An unsafe id raises error 52 before
  // anything is downloaded.
  const std::string archivo =
      ArchivoTemporalImagen(vista.carpetaImagenes, CajaPorIndice(vista.txtFields, 0)->Text());

  bool agotada = false;
  bool descargada = false;
  {
    // Scoped to this block, so the cursor comes back before the messages below, and also when an
    // exception leaves the block.
    CursorEspera cursor;
    Mensaje(vista.lblMensaje, "Descargando imagen...");
    if (!direccion.empty()) {
      const RespuestaHttp r = ObtenerHttp(direccion, tiempoMs, maxBytes);
      agotada = r.agotada;
      // Only a complete, successful answer becomes the file; it is only ever read as a picture.
      if (r.enviada && r.estado >= 200 && r.estado < 300 && !r.recortada && r.error.empty())
        descargada = EscribirArchivo(archivo, r.cuerpo);
    }
  }

  // Judged by this download, not by a file left there before (a pasted picture uses the name).
  if (descargada && ExisteArchivo(archivo)) {
    Mensaje(vista.lblMensaje, "Imagen descargada con exito...");
    QImage imagen;
    try {
      // The error is rethrown with the file's path added to the reader's description.
      imagen = LeerImagen(archivo);
    } catch (const vb::VbError& e) {
      throw vb::VbError(481, "La imagen descargada no es valida: " + archivo + " (" + e.description() + ")");
    }
    if (vista.picLogo) vista.picLogo->SetPicture(imagen);
    std::error_code ec;
    // Reached only after a successful read. A failed removal is ignored through the error_code.
    std::filesystem::remove(sys::ResolvePath(archivo), ec);
  } else {
    Mensaje(vista.lblMensaje, "No se encontro la imagen para el Codigo " + codigo +
                                  (agotada ? " (el servidor de imagenes no respondio a tiempo)" : ""));
  }
}

void ImagenArticulo::CmdPegarClick() {
  std::string archivo;
  // Steps: clipboard to imgLogo at its own size, then BMP bytes into the ".jpg" temporary file,
  // which LeerImagen still reads by content. Then the path goes into "RutaImagen", the picture is
  // reloaded from the file, and it is fitted into picLogo. Errors go to TratarError.
  vb::RunSteps(
      {
          [&] {
            const QImage imagen = QGuiApplication::clipboard()->image();
            if (imagen.isNull()) throw vb::VbError(380, "El portapapeles no contiene una imagen");
            if (vista.imgLogo) vista.imgLogo->SetPicture(imagen);
          },
          [&] { archivo = ArchivoTemporalImagen(vista.carpetaImagenes, CajaPorIndice(vista.txtFields, 0)->Text()); },
          [&] {
            // imgLogo may be null, in which case the first step only checked the clipboard.
            if (!vista.imgLogo || !vista.imgLogo->TienePicture()) throw vb::VbError::of(380);
            const QByteArray bmp = Codificada(vista.imgLogo->Picture(), "BMP");
            if (bmp.isEmpty() || !EscribirArchivo(archivo, std::string_view(bmp.constData(), static_cast<size_t>(bmp.size()))))
              throw vb::VbError(75, "No se pudo grabar la imagen en " + archivo);
          },
          [&] { Caja(vista.txtFields, "RutaImagen")->SetText(archivo); },
          [&] { vista.imgLogo->SetPicture(LeerImagen(archivo)); },
          [&] {
            if (!vista.picLogo) throw vb::VbError::of(91);
            Escalar_Imagen(vista.imgLogo ? vista.imgLogo->Picture() : QImage(), *vista.picLogo);
          },
      },
      [](const vb::VbError& e) { return gFunciones().TratarError(e); });
}

void ImagenArticulo::CmdBuscar1Click() {
  try {
    // A std::exception is logged under this handler's name and goes no further, so the click
    // wrapper's TratarError never sees it.
    helpers::DialogoArchivos dialogo;
    dialogo.Filtro = "Archivos de Imagenes|*.Bmp;*.Wmf;*.Jpg;*.Gif;*.ico";
    dialogo.Titulo = "Buscar Archivos";
    dialogo.IndiceFiltro = 1;
    dialogo.Opciones = -1;
    dialogo.MostrarAbrir();
    const std::string nombre = dialogo.NombreArchivo;
    // An empty name means the dialog was cancelled; nothing changes.
    if (nombre.empty()) return;
    Caja(vista.txtFields, "RutaImagen")->SetText(vb::Trim(nombre));
    // The box gets the trimmed name, but the hook or LeerImagen gets the name as the dialog
    // returned it.
    if (vista.asignarFoto) {
      vista.asignarFoto(nombre);
    } else if (vista.picLogo) {
      vista.picLogo->SetPicture(LeerImagen(nombre));
    }
  } catch (const std::exception&) {
    RegistrarExcepcion("CmdBuscar1Click");
  }
}

void ImagenArticulo::CmdQuitar1Click() {
  if (vista.imgLogo) vista.imgLogo->SetPicture(QImage());
  if (vista.picLogo) {
    // SetPicture alone would leave whatever Escalar_Imagen drew on the surface, which paintEvent
    // draws over the picture.
    vista.picLogo->SetPicture(QImage());
    vista.picLogo->Cls();  // a pasted drawing goes with it
  }
  Caja(vista.txtFields, "RutaImagen")->SetText("");
}

void ImagenArticulo::CmdGoogleClick() {
  const std::string descripcion = CajaPorIndice(vista.txtFields, 1)->Text();
  gSistema().AbrirDocumento(vista.formulario, "open", DireccionBusqueda(descripcion), "", "", 0);
}

void ConectarBotonesImagen(QAbstractButton* buscar, QAbstractButton* pegar, QAbstractButton* quitar,
                           QAbstractButton* google, std::function<VistaImagen()> vista) {
  // The slot copies `vista` and `accion`, so it outlives this call even though the lambda takes
  // `vista` by reference.
  auto conectar = [&vista](QAbstractButton* boton, void (ImagenArticulo::*accion)()) {
    if (!boton) return;
    QObject::connect(boton, &QAbstractButton::clicked, boton, [vista, accion] {
      // A fresh ImagenArticulo at every click: the default server, search engine, time limit and
      // size cap apply each time, and nothing carries over between clicks.
      ImagenArticulo imagen;
      // With no `vista` function, every pointer in VistaImagen is null, so handlers that need the
      // field boxes raise a VbError.
      imagen.vista = vista ? vista() : VistaImagen{};
      // Nothing may escape a click handler; the handlers report what they must themselves.
      try {
        (imagen.*accion)();
      } catch (const std::exception&) {
        gFunciones().TratarError(std::current_exception());
      }
    });
  };
  conectar(buscar, &ImagenArticulo::CmdBuscar1Click);
  conectar(pegar, &ImagenArticulo::CmdPegarClick);
  conectar(quitar, &ImagenArticulo::CmdQuitar1Click);
  conectar(google, &ImagenArticulo::CmdGoogleClick);
}

}  // namespace articles
