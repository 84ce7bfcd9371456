// The article picture: the picture box, fitting a picture into it, and the picture sources
// (image server by bar code, clipboard, file), removal and the web search.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <QImage>
#include <QWidget>

#include "outside/helpers/ManejoControles.h"

class QAbstractButton;
class QLabel;

namespace articles {

// A picture box: its own picture (`Picture`), shown when nothing is drawn, and a drawing
// surface (Cls / PaintPicture) painted over it. Sizes of Escalar_Imagen are in twips,
// 15 twips per screen pixel.
class CajaImagen : public QWidget {
  Q_OBJECT
 public:
  static constexpr float kTwipsPorPixel = 15.0f;
  explicit CajaImagen(QWidget* parent = nullptr);

  const QImage& Picture() const { return picture_; }
  void SetPicture(const QImage& imagen);   // a null image empties the box
  bool TienePicture() const { return !picture_.isNull(); }
  // The drawing surface (null when nothing was drawn since the last Cls).
  const QImage& Dibujo() const { return dibujo_; }
  void Cls();
  // Draws `imagen` scaled to the rectangle (twips) on the surface.
  void PaintPicture(const QImage& imagen, float izquierda, float arriba, float ancho, float alto);
  float AnchoTwips() const { return static_cast<float>(width()) * kTwipsPorPixel; }
  float AltoTwips() const { return static_cast<float>(height()) * kTwipsPorPixel; }
  // A picture's own size in twips (its pixels at screen resolution).
  static float AnchoTwips(const QImage& imagen) { return static_cast<float>(imagen.width()) * kTwipsPorPixel; }
  static float AltoTwips(const QImage& imagen) { return static_cast<float>(imagen.height()) * kTwipsPorPixel; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  QImage picture_;
  QImage dibujo_;
};

// The aspect-ratio fit: never enlarges; single precision as the form computes it.
void ReducirProporcion(float& a, float& b, float r);
void AjustarProporcion(float w, float h, float mw, float mh, float& nuevoAncho, float& nuevoAlto);
// Clears `destino` and draws `img` fitted and centred on it; nothing when `img` is null.
void Escalar_Imagen(const QImage& img, CajaImagen& destino);

// A name taken from operator input used inside the images folder: false for "", "/", "\",
// "..", ":" and control characters.
bool NombreArchivoSeguro(std::string_view nombre);

// The images folder on disk (CarpetaImagenesEnDisco) & "TMP_" & trimmed id & ".jpg". Error 52 (bad file name)
// when the id is not a safe file name (an empty id gives "TMP_.jpg").
std::string ArchivoTemporalImagen(std::string_view carpetaImagenes, std::string_view idArticulo);

// Writes the article's picture as a JPEG file at `ruta` (its folder made when missing), under
// a new name beside it renamed into place: the earlier picture stays whole until the new one
// is, and a link at `ruta` is replaced, not followed. Error 75 naming the folder and the cause
// when it cannot be written.
void GuardarImagenArticulo(const QImage& imagen, const std::string& ruta);

// Pictures larger than this are refused: a sane bound on what a picture box may decode.
inline constexpr int64_t kMaxPixelesImagen = 120'000'000;
// Pictures whose whole decode passes this many pixels (Qt's default budget of 128 MB at four
// bytes a pixel) are read scaled down to fit kLadoTrabajoImagen while decoding: enough for the
// picture box, the saved picture and its thumbnails. Pictures that cannot be read reduced
// (16-bit or interlaced PNGs, bitmaps and the other formats decoded whole) are refused above it.
inline constexpr int64_t kPixelesLecturaEntera = 32'000'000;
inline constexpr int kLadoTrabajoImagen = 2048;
// A progressive JPEG keeps every coefficient of the picture while it decodes: refused when
// they need more than this.
inline constexpr int64_t kBytesCoeficientesJpeg = 256LL << 20;

// Reads a picture by its content (whatever the file's extension), large ones scaled down while
// decoding, so that no file costs more than a few hundred MB to open. `original` receives the
// picture's own size, as shown (after its orientation). Error 481: "Imagen no válida" when the
// file is not a picture, a plain text saying it is too large when it passes the bounds above.
QImage LeerImagen(const std::string& ruta, QSize* original = nullptr);

// What the picture operations touch on the article form.
struct VistaImagen {
  QWidget* formulario = nullptr;     // cursor, window of the browser call
  CajaImagen* picLogo = nullptr;     // the article picture
  CajaImagen* imgLogo = nullptr;     // a pasted picture at its own size
  QLabel* lblMensaje = nullptr;      // download messages
  helpers::ControlArray<helpers::BoundLineEdit>* txtFields = nullptr;  // "Codigo", "RutaImagen", (0), (1)
  std::string carpetaImagenes;       // CarpetaImagenes of the form
  // AsignarFoto of the form (shows a file in picLogo); default loads it into picLogo.
  std::function<void(const std::string& ruta)> asignarFoto;
};

class ImagenArticulo {
 public:
  VistaImagen vista;
  // "http://host[:port]" of the image server; default reads Cfg("ServidorImagenes")
  // (empty: no server configured, nothing is downloaded).
  std::function<std::string()> servidorImagenes;
  // "https://host" of the web search engine.
  std::string buscadorWeb = "https://www.google.com";
  int tiempoMs = 15000;                 // download time limit
  int64_t maxBytes = 20 * 1024 * 1024;  // larger downloads are dropped

  // The picture of the bar code from the image server (path "/UPC/<code>.png") into picLogo.
  // A downloaded file that is no picture raises error 481 to the caller.
  void DescargarImagen();
  void CmdPegarClick();    // clipboard picture -> temporary file -> fitted into picLogo
  void CmdBuscar1Click();  // file dialog -> "RutaImagen" and AsignarFoto
  void CmdQuitar1Click();  // empties both pictures and "RutaImagen"; no file is touched
  void CmdGoogleClick();   // web search for the description

  // The search address for a description: blanks become "+", other characters that are not
  // plain letters or digits are percent-encoded.
  std::string DireccionBusqueda(std::string_view descripcion) const;
  // The image server address of a bar code (percent-encoded); "" without a server.
  std::string DireccionImagen(std::string_view codigo) const;
};

// Connects the form's four picture buttons (Buscar, PEGAR, Quitar, Google; any may be null).
// `vista` is asked at each click, so the form's state of that moment is used.
void ConectarBotonesImagen(QAbstractButton* buscar, QAbstractButton* pegar, QAbstractButton* quitar,
                           QAbstractButton* google, std::function<VistaImagen()> vista);

}  // namespace articles
