// Formatting and file utilities.
#pragma once
#include <string>

#include "outside/runtime/Variant.h"

class QWidget;

// VB patterns "dd/mm/yy hh:mm", "dd/mm/yy", "hh:mm" (minutes after hh).
std::string FormatoFechaHora();
std::string FormatoFecha();
std::string FormatoHora();
// A moment (now) formatted with "dd/mm/yy hh:mm", with the regional date and time separators.
std::string FechaHoraAuditoria(const vb::Date& cuando);
std::string AhoraFechaHora();

bool TextoABooleano(const std::string& texto, bool porDefecto);
bool PuedeAbrirArchivo(const std::string& ruta);
// Strips '"'; true for a readable regular file (a folder gives false).
bool ExisteArchivo(const std::string& ruta);
// Copies bytes; false when the source is missing, both paths name the same file, or on any
// error (the old destination is then left intact: written beside, then renamed).
bool CopiarArchivo(const std::string& origen, const std::string& destino);
// -3 unchanged, -1 CantidadDecimales, 0 the locale's currency digits, -2 none. Never more
// than the four decimals an amount holds.
constexpr int kMaximoDecimalesMoneda = 4;
vb::Variant FmtMoneda(const std::string& valor, const vb::Variant& decimales, bool separadorMiles);
// On Oracle only: "LEN" -> "LENGTH"; "… TOP n * …" -> "… * … WHERE ROWNUM <= n".
std::string AdaptarSQLOracle(const std::string& sql);
std::string AdaptarSQLOracle(const std::string& sql, bool esOracle);
// The progress strip: text & " " & pct & "%" centred, filled from the left in `color` (BGR).
void DibujarProgreso(QWidget* caja, const vb::Variant& porcentaje, int32_t color, const std::string& texto);
// Text DibujarProgreso shows.
std::string TextoProgreso(const vb::Variant& porcentaje, const std::string& texto);
// The server's date and time; local now (or FECHAOPERHASTA under UTILIZARFECHADIA) without a row.
vb::Date FechaOperacion();
