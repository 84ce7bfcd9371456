// What the lookup dialogs need besides their widgets: statements with typed text spliced in,
// the lines of the column-width file, whether an operator can answer, VB's number text.
#pragma once
#include <string>

#include "outside/runtime/Variant.h"

namespace lookup {

// The shortage report of an article lookup; every value quoted with apostrophes doubled and
// the date written as ISO 8601.
std::string SentenciaFaltante(const vb::Date& cuando, const std::string& idAlineado,
                              const std::string& descripcion, const std::string& usuario);

// A line of "CONSULTASLEN.VQX": "table"," w1| w2|". False when the line has no two fields.
bool PartirLineaAnchos(const std::string& linea, std::string& tabla, std::string& anchos);
std::string LineaAnchos(const std::string& tabla, const std::string& anchos);
// The table name as that Windows-1252 file holds it ("?" for a character it has no code for):
// lines are matched to a table in this form, or a name such as "VEND_日本" never finds its line.
std::string TablaEnArchivoDeAnchos(const std::string& tabla);
// Rewrites the width file at `ruta` with `anchos` as the line of `tabla`, keeping every other
// line (those it cannot read too, as they are).
void GuardarLineaAnchos(const std::string& ruta, const std::string& tabla, const std::string& anchos);
// The widest column, in pixels: wider than any screen, far from an int's end.
constexpr int kAnchoMaximo = 16384;
// A width of the file, in twips, as the pixels of a column: within what a screen can show.
int AnchoEnPixeles(double twips, int twipsPorPixel);
// True when someone can answer a modal dialog: a widget application on a real display, and
// dialogs that ask a person (not the unattended or the scripted ones).
bool HayOperador();

// VB Str(): a blank in front of a number that is not negative, "." as decimal point.
std::string NumeroVB(double v);

}  // namespace lookup
