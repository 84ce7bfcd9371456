// The open-file dialog object: set the properties, call MostrarAbrir, read NombreArchivo.
#pragma once
#include <string>
#include <string_view>

namespace helpers {

class DialogoArchivos {
 public:
  std::string Titulo;
  std::string Filtro;        // VB format "desc|*.a;*.b|desc2|*.c"
  int IndiceFiltro = 1;      // 1-based; that pair is offered first
  long Opciones = 0;         // kept for the callers; no option changes the dialog
  std::string CarpetaInicial;
  std::string NombreArchivo; // the chosen path; "" when cancelled
  bool Cancelado = false;

  // Shows the open dialog through ui::dialogs(), patterns matching any letter case.
  void MostrarAbrir();

  // The VB filter with every pattern also in lower and upper case ("*.Jpg" ->
  // "*.Jpg;*.jpg;*.JPG"), the pair `indice` (1-based) moved first.
  static std::string FiltroSinMayusculas(std::string_view filtroVb, int indice = 1);
  // The VB filter in Qt's form: "desc (*.a *.b);;desc2 (*.c)".
  static std::string FiltroQt(std::string_view filtroVb);
};

}  // namespace helpers
