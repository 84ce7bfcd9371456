// The family's general helper functions: text, numbers, paths, the common error dialog
// and the date picker.
#pragma once
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "outside/runtime/Variant.h"
#include "outside/runtime/VbError.h"

class QWidget;
namespace ado { class Field; }

namespace helpers {

class FuncionesGenerales {
 public:
  // The folder ending in exactly one "/". A trailing "\" counts as present; Windows
  // separators become "/" (and "C:\ENVIAR" maps as sys::NormalizePath maps it).
  // The empty folder stays empty (never the root).
  std::string AgregarBarra(std::string_view carpeta) const;

  // The text, trimmed, right-aligned with leading blanks to `ancho` characters.
  // A text already that wide comes back (trimmed) unchanged; without a width, trimmed only.
  std::string AlinearDerecha(std::string_view texto, std::optional<int> ancho = {}) const;

  // Every occurrence of each given text removed (exact, case-sensitive). For Chr(0) pass
  // std::string_view("\0", 1); Chr(255) is U+00FF.
  std::string QuitarCaracteres(std::string_view texto, std::string_view c1,
                               std::optional<std::string_view> c2 = {},
                               std::optional<std::string_view> c3 = {}) const;

  // The text of any value; "" for Null and Empty. Numbers with the regional decimal
  // separator, no thousands separators, no trailing zeros ("12,5"); Boolean "True"/"False";
  // a date alone "dd/MM/yyyy", with a time "dd/MM/yyyy HH:mm:ss", a time alone "HH:mm:ss"
  // (regional patterns); texts unchanged (no trim). Containers and bytes give "".
  std::string TextoDeCampo(const vb::Variant& valor) const;
  // The same with the decimal separator given: a caller turning many values reads it once.
  static std::string TextoDeCampo(const vb::Variant& valor, char decimal);
  std::string TextoDeCampo(const ado::Field& campo) const;

  // Typed numbers. Leading and trailing blanks allowed; regional separators ("1.234,56"),
  // and "." as the decimal point when the text holds exactly one "." and no ",". An empty or
  // non-numeric text gives 0. ValorMoneda rounds halves to even at 4 decimals and raises
  // error 6 beyond the Currency range; ValorEntero rounds halves to even, error 6 beyond 16 bits.
  vb::Currency ValorMoneda(std::string_view texto) const;
  // The checked reader of the forms' amount boxes: the amount ValorMoneda gives, but nullopt
  // for a text that is no number or leaves a doubt under the regional settings: group
  // separators only in groups of three before the decimal separator, and a lone group
  // separator followed by exactly three digits ("1.234", which could be 1234 or 1,234). A lone
  // point is the server's decimal point ("12.5"); a lone group separator of any other kind is
  // refused ("1,1" under English settings).
  // Blank gives 0; error 6 beyond the Currency range.
  std::optional<vb::Currency> LeerMoneda(std::string_view texto) const;
  // LeerMoneda where an amount must be there (a statement's value): error 13 naming the text
  // when it is no amount or leaves a doubt, so it never becomes another number.
  vb::Currency MonedaSinDuda(std::string_view texto) const;
  // False when the number a text stands for has a digit other than 0 beyond the fourth
  // decimal, which a currency value would round away ("1,23456", "1E-5"). A text that is no
  // number gives true.
  bool CabeEnCuatroDecimales(std::string_view texto) const;
  int16_t ValorEntero(std::string_view texto) const;
  double ValorNumerico(std::string_view texto) const;

  // The text of one value in an export line: every TAB, CR, LF and NUL becomes one blank,
  // everything else is kept (leading blanks included).
  std::string FormatearCampoExport(std::string_view texto) const;

  // Every occurrence replaced; exact match. An empty `buscar` leaves the text unchanged.
  std::string ReemplazarTexto(std::string_view texto, std::string_view buscar,
                              std::string_view reemplazo) const;
  // The same on a statement, ignoring letter case.
  std::string ReemplazarEnSQL(std::string_view sentencia, std::string_view buscar,
                              std::string_view reemplazo) const;

  // At most n characters (code points, not bytes).
  std::string LimitarLargo(std::string_view texto, int n) const;

  // The number of non-empty parts split on blank, TAB, CR and LF ("" -> 0, "len" -> 1).
  int ContarPartes(std::string_view sql) const;

  // Reversible encoding of stored passwords: "v1:" + our own printable ASCII form, with no
  // comma, semicolon, bar, blank, CR or LF. Not protection. A text without the prefix
  // (or not decodable) decodes to itself; "" encodes to "".
  std::string Codificar(std::string_view texto) const;
  std::string Decodificar(std::string_view texto) const;

  // The common error dialog: "Ha ocurrido el Siguiente Error (n) desc" through ui::dialogs(),
  // style `botones` (default 18: abort, retry, ignore + critical icon), then one line in
  // KZERR.LOG of the per-user temporary folder (or ArchivoErrores when set). Returns the
  // answer (4 retry, 5 ignore, anything else leave), 0 for an error numbered 0 (nothing
  // shown or logged). Never raises. The answer also goes to *respuesta when given.
  // A password quoted in the description (Pwd=, Password=) is shown and logged as "****".
  int TratarError(const vb::VbError& error, std::optional<int> botones = {},
                  std::optional<std::string> rutina = {}, int* respuesta = nullptr) const;
  // Any exception (as caught in a handler) through the same dialog.
  int TratarError(std::exception_ptr error, std::optional<int> botones = {},
                  std::optional<std::string> rutina = {}, int* respuesta = nullptr) const;

  // A date picked by the operator: its text in the regional short-date format ("12/12/2026"),
  // or Empty when cancelled or when nobody can answer (unattended dialogs, no QApplication).
  // Scripted dialogs answer with their next queued text (read as a regional date; "" or a
  // text that is no date = cancelled) and record kind "ElegirFecha".
  vb::Variant ElegirFecha(QWidget* padre = nullptr) const;

  // Prepares a form at load: centres it over its parent (or the screen).
  void PrepararFormulario(QWidget* formulario, bool opcion = false) const;
  // Restores the pointer and state after an error: removes every override cursor and
  // re-enables the active window.
  void RestablecerEstado(bool opcion = false) const;

  // Splits a path ("/" or "\" separators): carpeta with its trailing "/", nombre without
  // extension, extension without its dot, archivo = nombre with extension.
  void DividirRuta(std::string_view ruta, std::string& carpeta, std::string& nombre,
                   std::string& extension, std::string& archivo) const;

  // Log file of TratarError; empty = "KZERR.LOG" in sys::TempFolder().
  std::string ArchivoErrores;
};

// Answer word of the error log for an answer code (4 "Reintentar", 5 "Ignorar", ...).
std::string PalabraRespuesta(int respuesta);

// FormatearCampoExport in place, on the value that starts at `desde` (the export writes
// values straight into their line).
void LimpiarCampoExport(std::string& linea, size_t desde = 0);

}  // namespace helpers
