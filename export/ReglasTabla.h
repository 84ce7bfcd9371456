// What the transmission engine does with each table it knows, one record per table: whether a
// run sends it, its selection, how its rows are marked, its special steps, its archive member
// and its part in an annulment. A new rule for a table is a new field here, not another
// comparison of table names in the engine.
#pragma once
#include <array>
#include <string_view>

namespace envio {

// Which runs export the table.
enum class Envio {
  Maestra,   // every run, in the catalogue's order
  Opcional,  // the unattended run only, after the masters, each when it exists
  Ninguno,   // no run (its rules serve a table exported on its own or an annulment)
};

// The form of the table's selection; each keeps its family statement to the blank.
enum class Seleccion {
  Comun,          // SELECT * FROM t  with(nolock) <condition>
  Asientos,       // the accounting entries, ordered by their keys, of the business unit
  Configuracion,  // the DIGITOS settings only
  Acciones,       // voucher actions of kind B only
  Aplicacion,     // the applications of the business unit
  AdminTabla,     // read through "@ADMIN_", two blanks before with(nolock)
  AdminCuentas,   // read through "@ADMIN_", two blanks after with(nolock)
  PreciosLista,   // the price list's rows only, when one is given
  ArticulosLista, // joined with the price list's prices, when one is given
  EquivLista,     // the same, for the unit equivalences
};

// How the marking tells the exported rows.
enum class Marcado {
  Diccionario,     // the table key dictionary (the row's ID, or every value, when it has none)
  PorId,           // the ID column, when the table has one; else the dictionary
  Codigo,          // CODIGO
  Asientos,        // the six keys of an accounting entry
  AsientosCcosto,  // those and CCOSTO
  IdAlias,         // ID
};

struct ReglaTabla {
  const char* nombre;
  Envio envio = Envio::Ninguno;
  Seleccion seleccion = Seleccion::Comun;
  Marcado marcado = Marcado::Diccionario;
  // The archive member's rank (1 after CONTROLMA.DAT); 0: no member.
  int miembro = 0;
  // The rank in the annulment of a transmission of kind "T"; 0: not walked.
  int anulacionT = 0;
  // Special steps.
  bool bajaPrecios = false;    // the file opens with the deleted price's DELETE line
  bool saltaAcciones = false;  // actions an accounting entry carries do not travel
  bool desdeTrigger = false;   // the mark also sets DESDETRIGGER
  bool auxiliaresT = false;    // the T annulment deletes the auxiliary application rows instead
  // Big enough to be read on a connection of its own on the embedded engine.
  bool leerAparte = false;
};

// The record of `tabla` (letter case ignored); a name no record holds gets the plain rules.
const ReglaTabla& ReglaDe(std::string_view tabla);

// Tables read through the "@ADMIN_" marker.
constexpr bool PorAdmin(Seleccion s) { return s == Seleccion::AdminTabla || s == Seleccion::AdminCuentas; }
// Selections joined with the prices when a list is given: the table's own columns come first.
constexpr bool UnidaALista(Seleccion s) { return s == Seleccion::ArticulosLista || s == Seleccion::EquivLista; }

}  // namespace envio
