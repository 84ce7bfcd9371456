// What the lookup dialogs need besides their widgets: statements with typed text spliced in,
// the lines of the column-width file, whether an operator can answer, VB's number text.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "outside/runtime/Variant.h"

class DB_Dll;

namespace lookup {

// The shortage report of an article lookup; every value quoted with apostrophes doubled and
// the date written as ISO 8601.
std::string SentenciaFaltante(const vb::Date& cuando, const std::string& idAlineado,
                              const std::string& descripcion, const std::string& usuario);

// How a filter box's text becomes a LIKE pattern: starts with the text ("*" stands for any
// text), contains it (a blank stands for any text), or contains it exactly as typed.
enum class FormaLike { EmpiezaCon, Contiene, ContieneTexto };

// "columna like '<pattern>'": every typed character only ever inside the literal, matching
// itself ("%", "_", "[" and "!" escaped, apostrophes doubled), an ESCAPE clause when needed.
std::string CondicionLike(const std::string& columna, const std::string& texto, FormaLike forma, bool oracle);

// The statement orders its own rows: an ORDER BY at its top level (outside literals, comments,
// names and parentheses).
bool OrdenaSusFilas(const std::string& sql);

// A lookup's statement while the operator narrows it: the program's own statement, split once
// at its top level (outside literals, comments, names and parentheses) into its body and its
// trailing GROUP BY or ORDER BY part, and the filters applied. Its text is always rebuilt from
// these parts, so nothing typed can move a cut or end a literal, and the program's part alone
// says what the lookup is. A top-level UNION is narrowed as a whole.
class SentenciaFiltrada {
 public:
  SentenciaFiltrada() = default;
  explicit SentenciaFiltrada(const std::string& programa);
  // The program's statement (body and tail), without the filters.
  std::string Programa() const { return cuerpo_ + orden_; }
  const std::string& Cuerpo() const { return cuerpo_; }
  // The body's own top-level code names a column `tabla`.column (letter case ignored): never
  // within a comment, literal or name, a sub-select, a derived table or a union.
  bool CalificaCon(std::string_view tabla) const;
  // One more condition, joined with " where " to a statement without one, else with " and ".
  void Agregar(const std::string& columna, const std::string& texto, FormaLike forma);
  // The blank the list dialog's load appends goes at the end of the text.
  void AgregarBlanco();
  std::string Texto(bool oracle) const;

 private:
  struct Filtro {
    std::string columna, texto;
    FormaLike forma;
    std::string blancos;  // appended by loads while it was the last part
  };
  std::string cuerpo_, orden_;
  std::string cierre_;  // ends a comment, literal or name the body ends inside, before a filter
  bool conWhere_ = false;
  bool union_ = false;
  size_t abreCondicion_ = std::string::npos;  // where "(" goes when the condition holds a top-level OR
  std::vector<Filtro> filtros_;
};

// False, after telling the operator in Spanish, when the typed text holds a character no
// statement can carry (a pasted NUL) or makes a LIKE pattern longer than kLargoMaximoPatron
// bytes; the text is left for the operator to mend.
inline constexpr size_t kLargoMaximoPatron = 4000;
bool FiltroAdmisible(const std::string& texto);

// While alive, an error the engine returns on `db` is shown with the lookup's own Spanish
// words in front.
class ContextoDeError {
 public:
  explicit ContextoDeError(DB_Dll& db);
  ~ContextoDeError();
  ContextoDeError(const ContextoDeError&) = delete;
  ContextoDeError& operator=(const ContextoDeError&) = delete;

 private:
  DB_Dll& db_;
  std::string antes_;
};

// A line of "CONSULTASLEN.VQX": "table"," w1| w2|". False when the line has no two fields.
bool PartirLineaAnchos(const std::string& linea, std::string& tabla, std::string& anchos);
std::string LineaAnchos(const std::string& tabla, const std::string& anchos);
// The table name as that Windows-1252 file holds it ("?" for a character it has no code for):
// lines are matched to a table in this form, or a name such as "VEND_日本" never finds its line.
std::string TablaEnArchivoDeAnchos(const std::string& tabla);
// The width file holds a few lines per lookup table: a larger file is no width file. Like a
// settings file, it is read only up to this size.
inline constexpr size_t kLimiteArchivoAnchos = size_t{4} << 20;
struct ArchivoDeAnchos {
  enum class Estado { Falta, Leido, Grande };
  Estado estado = Estado::Falta;
  std::vector<std::string> lineas;  // when Leido
};
// The lines of the width file at `ruta` (Windows-1252; CR LF, LF or CR). Falta when there is
// none (or, without `seguirEnlaces`, a link stands there); Grande, without reading it, when it
// holds more than kLimiteArchivoAnchos bytes or is no plain file. 75/57 when it cannot be read.
ArchivoDeAnchos LeerArchivoDeAnchos(const std::string& ruta, bool seguirEnlaces);
// The error log's line about a width file that is too large.
void AvisarArchivoDeAnchosGrande(const std::string& rutina, const std::string& ruta);
// Rewrites the width file at `ruta` with `anchos` as the line of `tabla`, keeping every other
// line (those it cannot read too, as they are). A file too large to be a width file is left as
// it is, and the error log says so.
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
