/*
 * Holds one constant rule per exported table, in the order of the control file and the exports,
 * and builds from it the name lists the rest of the export reads. Masters and optional tables come
 * out in rule order. The tables of a kind-T annulment are placed by their anulacionT number. The
 * archive's members are placed by their miembro number, after CONTROLMA.DAT. ReglaDe finds a
 * table's rule by name, and a static_assert checks the rule counts against the array sizes, so a
 * new rule means changing those sizes together.
 */
#include "export/ReglasTabla.h"

#include <string>

#include "export/Transmision.h"
#include "outside/runtime/Strings.h"

namespace envio {
namespace {

using E = Envio;
using S = Seleccion;
using M = Marcado;

// Masters in the order of the control file and of the exports, then the optional tables, then
// the tables only a table export on its own or an annulment names.
constexpr ReglaTabla kReglas[] = {
    {.nombre = "V_TA_UNIDAD", .envio = E::Maestra, .miembro = 1},
    {.nombre = "V_TA_RUBROS", .envio = E::Maestra, .miembro = 2},
    {.nombre = "V_TA_TIPOARTICULO", .envio = E::Maestra, .miembro = 3},
    {.nombre = "V_TA_POLITICAPRECIOS", .envio = E::Maestra, .miembro = 4},
    {.nombre = "V_TA_PERCEPCION", .envio = E::Maestra, .miembro = 5, .anulacionT = 12},
    {.nombre = "V_TA_FAMILIAS", .envio = E::Maestra, .seleccion = S::AdminTabla, .miembro = 6},
    {.nombre = "V_TA_TARIFAFLETE", .envio = E::Maestra, .miembro = 9},
    {.nombre = "TA_ESTADOS", .envio = E::Maestra, .miembro = 13, .anulacionT = 14},
    {.nombre = "TA_PAISES", .envio = E::Maestra, .miembro = 14, .anulacionT = 16},
    {.nombre = "TA_TIPODOCUMENTO", .envio = E::Maestra, .miembro = 15, .anulacionT = 17},
    {.nombre = "TA_CONDIVA", .envio = E::Maestra, .miembro = 16},
    {.nombre = "V_TA_CPRA_VTA", .envio = E::Maestra, .miembro = 17, .anulacionT = 11},
    {.nombre = "V_TA_CATEGORIA", .envio = E::Maestra, .miembro = 18, .anulacionT = 13},
    {.nombre = "V_TA_VENDEDORES", .envio = E::Maestra, .miembro = 19, .anulacionT = 8},
    {.nombre = "V_TA_MOTIVOCPRA", .envio = E::Maestra, .miembro = 20, .anulacionT = 9},
    {.nombre = "V_TA_MOTIVOVTA", .envio = E::Maestra, .miembro = 21, .anulacionT = 10},
    {.nombre = "V_TA_DEPOSITO", .envio = E::Maestra, .seleccion = S::AdminTabla, .miembro = 22},
    {.nombre = "V_TA_TECNICOS", .envio = E::Maestra, .miembro = 24},
    {.nombre = "MA_CUENTAS", .envio = E::Maestra, .seleccion = S::AdminCuentas, .marcado = M::Codigo, .miembro = 10,
     .anulacionT = 6},
    {.nombre = "MA_CUENTASADIC", .envio = E::Maestra, .miembro = 11, .anulacionT = 7},
    {.nombre = "V_TA_TAREAS", .envio = E::Maestra, .miembro = 23},
    {.nombre = "V_MA_INSUMOS", .envio = E::Maestra, .miembro = 7},
    {.nombre = "V_MA_INSUMOSTAREAS", .envio = E::Maestra, .miembro = 8},
    {.nombre = "V_MA_ARTICULOS", .envio = E::Maestra, .seleccion = S::ArticulosLista, .miembro = 12, .anulacionT = 5,
     .desdeTrigger = true, .leerAparte = true},
    {.nombre = "S_TA_EQUIV", .envio = E::Maestra, .seleccion = S::EquivLista, .marcado = M::PorId, .miembro = 27,
     .leerAparte = true},
    {.nombre = "V_MA_PRECIOSCAB", .envio = E::Maestra, .seleccion = S::PreciosLista, .miembro = 25},
    {.nombre = "V_MA_PRECIOS", .envio = E::Maestra, .seleccion = S::PreciosLista, .miembro = 26, .anulacionT = 4,
     .bajaPrecios = true, .leerAparte = true},
    {.nombre = "B_CODIGOS", .envio = E::Opcional, .miembro = 29, .leerAparte = true},
    {.nombre = "B_ALIAS", .envio = E::Opcional, .marcado = M::IdAlias, .miembro = 28, .leerAparte = true},
    {.nombre = "MV_ASIENTOS", .seleccion = S::Asientos, .marcado = M::Asientos, .anulacionT = 1},
    {.nombre = "MV_ASIENTOSCCOSTO", .seleccion = S::Asientos, .marcado = M::AsientosCcosto, .anulacionT = 2},
    {.nombre = "MV_APLICACION", .seleccion = S::Aplicacion, .marcado = M::PorId, .anulacionT = 3,
     .auxiliaresT = true},
    {.nombre = "V_TA_BANCOS", .anulacionT = 15},
    {.nombre = "TA_COMPROBANTES", .anulacionT = 18},
    {.nombre = "V_TA_CPTE", .anulacionT = 19},
    {.nombre = "MV_EJERCICIOS", .anulacionT = 20},
    {.nombre = "TA_CONFIGURACION", .seleccion = S::Configuracion, .anulacionT = 21},
    {.nombre = "TA_CCOSTO", .anulacionT = 22},
    {.nombre = "V_MV_CPTEACCIONES", .seleccion = S::Acciones, .marcado = M::PorId, .anulacionT = 23,
     .saltaAcciones = true},
    {.nombre = "V_MV_CPTE", .marcado = M::PorId, .anulacionT = 24},
    {.nombre = "V_MV_CPTEINSUMOS", .marcado = M::PorId, .anulacionT = 25},
    {.nombre = "V_MV_CPTETAREAS", .marcado = M::PorId, .anulacionT = 26},
    {.nombre = "V_MV_CPTETERCEROS", .marcado = M::PorId, .anulacionT = 27},
    {.nombre = "V_MV_CPTE_OBSERV", .marcado = M::PorId, .anulacionT = 28},
    {.nombre = "C_MV_CPTE", .marcado = M::PorId, .anulacionT = 29},
    {.nombre = "C_MV_CPTEINSUMOS", .marcado = M::PorId, .anulacionT = 30},
    {.nombre = "C_MV_CPTETAREAS", .marcado = M::PorId, .anulacionT = 31},
    {.nombre = "C_MV_CPTE_OBSERV", .marcado = M::PorId, .anulacionT = 32},
    {.nombre = "V_MV_STOCK", .marcado = M::PorId, .anulacionT = 33},
    {.nombre = "V_MV_CPTEDOC", .marcado = M::PorId},
    {.nombre = "V_MV_CPTEENCOMISION", .marcado = M::PorId},
};

// What ReglaDe returns for a table with no rule: an empty name and every other field at its
// default.
constexpr ReglaTabla kSinRegla{.nombre = ""};

// Counts the rules a predicate accepts; constexpr, so the counts can size the arrays below and be
// checked by the static_assert.
constexpr size_t Contar(bool (*cumple)(const ReglaTabla&)) {
  size_t n = 0;
  for (const auto& r : kReglas) n += cumple(r) ? 1 : 0;
  return n;
}
// The predicates Contar takes; a miembro or anulacionT of 0 means the table has no place in that
// list.
constexpr bool EsMaestra(const ReglaTabla& r) { return r.envio == Envio::Maestra; }
constexpr bool EsOpcional(const ReglaTabla& r) { return r.envio == Envio::Opcional; }
constexpr bool AnulaT(const ReglaTabla& r) { return r.anulacionT > 0; }
constexpr bool TieneMiembro(const ReglaTabla& r) { return r.miembro > 0; }

// Collects the names of one sending kind in rule order, not member order: for Maestra, V_TA_UNIDAD
// comes first and V_MA_PRECIOS 27th. N must be that kind's count, which the static_assert fixes at
// 27 and 2.
template <size_t N>
constexpr std::array<const char*, N> Nombres(Envio envio) {
  std::array<const char*, N> a{};
  size_t i = 0;
  for (const auto& r : kReglas)
    if (r.envio == envio) a[i++] = r.nombre;
  return a;
}

// Places each name at anulacionT - 1, so MV_ASIENTOS (1) lands at index 0 and V_TA_PERCEPCION (12)
// at index 11. The listed rules use each number from 1 to 33 once, so every slot is filled.
constexpr std::array<const char*, Contar(AnulaT)> EnAnulacionT() {
  std::array<const char*, Contar(AnulaT)> a{};
  for (const auto& r : kReglas)
    if (r.anulacionT > 0) a[static_cast<size_t>(r.anulacionT - 1)] = r.nombre;
  return a;
}

// Built once, on the first call, as a function-local static: the strings last to the program's
// end, so pointers into them stay valid. Slot 0 is the control file, and each rule's miembro is
// its slot: V_TA_UNIDAD (1) becomes V_TA_UNIDAD.DAT at index 1.
const std::array<std::string, Contar(TieneMiembro) + 1>& NombresMiembros() {
  static const auto nombres = [] {
    std::array<std::string, Contar(TieneMiembro) + 1> a{};
    a[0] = "CONTROLMA.DAT";
    for (const auto& r : kReglas)
      if (r.miembro > 0) a[static_cast<size_t>(r.miembro)] = std::string(r.nombre) + ".DAT";
    return a;
  }();
  return nombres;
}

// Gives the 30 member names as C strings pointing into NombresMiembros' lasting strings; 30 is the
// 29 members plus the control file, and the listed rules use each miembro from 1 to 29 once.
std::array<const char*, 30> Miembros() {
  std::array<const char*, 30> a{};
  for (size_t i = 0; i < a.size(); ++i) a[i] = NombresMiembros()[i].c_str();
  return a;
}

}  // namespace

// Ties the rules to the declared sizes: a rule added, or moved to another kind, fails to compile
// until these counts and the arrays below agree.
static_assert(Contar(EsMaestra) == 27 && Contar(EsOpcional) == 2 && Contar(AnulaT) == 33 &&
              Contar(TieneMiembro) == 29);

const std::array<const char*, 27> kTablasMaestras = Nombres<27>(Envio::Maestra);
const std::array<const char*, 2> kTablasOpcionales = Nombres<2>(Envio::Opcional);
const std::array<const char*, 33> kTablasAnulacionT = EnAnulacionT();
const std::array<const char*, 30> kMiembrosZip = Miembros();

// Scans the rules in order and returns the first whose name vb::ascii::Equals accepts; an unknown
// name yields kSinRegla, so the caller always gets a rule to read.
const ReglaTabla& ReglaDe(std::string_view tabla) {
  for (const auto& r : kReglas)
    if (vb::ascii::Equals(tabla, r.nombre)) return r;
  return kSinRegla;
}

}  // namespace envio
