// Filing an article picture in the images folder with its five bitmap thumbnails, and the
// folder helpers beside it.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace articles {

struct TamanoMiniatura {
  const char* carpeta;
  int ancho;
  int alto;
};
inline constexpr std::array<TamanoMiniatura, 5> kTamanosMiniatura{{
    {"thumbs0", 20, 24}, {"thumbs1", 60, 80}, {"thumbs2", 100, 120},
    {"thumbs3", 200, 240}, {"thumbs4", 300, 360}}};

// The thumbnail fit (same rules as the picture box fit): never enlarges.
void ReducirMiniatura(float& a, float& b, float r);
void AjustarMiniatura(float w, float h, float mw, float mh, float& nuevoAncho, float& nuevoAlto);

// Files the picture `origen` in the images folder `carpeta` as nombre [& "_ n"] & "." & its
// extension (the folder setting and the name, returned in `destino`) and writes
// "thumbsN/" & nombre & ".bmp" there for the five sizes. False (with a message) when the copy
// failed, `nombre` is not a safe file name or no thumbnail could be written; a single size that
// fails is skipped.
bool GenerarMiniaturas(const std::string& carpeta, const std::string& origen, const std::string& nombre,
                       int16_t numero, std::string& destino);

bool ExisteCarpeta(const std::string& ruta);
// Creates the last level of `ruta`; error 58 when it exists, 76 when its parent is missing.
void CrearCarpeta(const std::string& ruta);

// A folder or file path completed with the program folder when relative: "" for 2 characters
// or fewer; folders end with "/". Windows separators become "/".
std::string ResolverRuta(const std::string& ruta);

// The program folder ending in "/".
std::string CarpetaPrograma();

// The images folder setting completed with a separator when it has none (its own is kept);
// "" stays "" (the program folder itself).
std::string CarpetaConSeparador(const std::string& carpeta);
// The images folder on disk, ending in "/": an absolute setting as it is, a relative one under
// the program folder. The saved picture, its copy and its thumbnails all go there.
std::string CarpetaImagenesEnDisco(const std::string& carpeta);

}  // namespace articles
