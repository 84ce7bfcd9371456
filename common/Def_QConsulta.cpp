/*
 * Works out which columns describe, identify and complement a row of a given table, and can then
 * run a lookup on that table through a function registered from outside. The registered function
 * is kept in a function-local static reached through Buscador. RegistrarBuscadorConsultas replaces
 * it, and DefinirQConsulta reads it only when asked to consult. Exact table names are tested
 * before the generic TA_, MA_, [MA and MV_ prefix rules, so TA_Rubros gets the code IDRubro rather
 * than CODIGO. Derivado and DerivadoP build the "ID" code names from the table name.
 */
#include "common/Def_QConsulta.h"

#include <initializer_list>

#include "outside/runtime/Strings.h"

namespace {

BuscadorConsultas& Buscador() {
  // Built on first use and empty until a function is registered.
  static BuscadorConsultas b;
  return b;
}

// The comparison is case-insensitive, and an empty list gives false.
bool EsUno(const std::string& t, std::initializer_list<const char*> nombres) {
  for (const char* n : nombres)
    if (vb::EqualsText(t, n)) return true;
  return false;
}

// "ID" + the name after its prefix, final S or s dropped unless kept.
std::string Derivado(const std::string& tabla, const std::string& prefijo, bool quitarS = true) {
  // InStr is 1-based and returns 0 when the prefix is absent, in which case the whole name is
  // used. Example: Derivado("V_TA_Bancos", "V_TA_") gives p=1, then Mid from 6 gives "Bancos",
  // "IDBancos" and finally "IDBanco".
  long p = vb::InStr(tabla, prefijo);
  std::string resto = p > 0 ? vb::Mid(tabla, p + vb::Len(prefijo)) : tabla;
  std::string id = "ID" + resto;
  if (quitarS && (vb::Right(id, 1) == "S" || vb::Right(id, 1) == "s")) id = vb::Left(id, vb::Len(id) - 1);
  return id;
}

// From the sixth character on (the P_ group).
std::string DerivadoP(const std::string& tabla, bool quitarS) {
  // Skips the five-character prefix such as "P_TA_" or "P_MA_". "P_MA_Empresas" becomes
  // "IDEmpresas" and then "IDEmpresa".
  std::string id = "ID" + vb::Mid(tabla, 6);
  if (quitarS && (vb::Right(id, 1) == "S" || vb::Right(id, 1) == "s")) id = vb::Left(id, vb::Len(id) - 1);
  return id;
}

}  // namespace

void RegistrarBuscadorConsultas(BuscadorConsultas buscador) { Buscador() = std::move(buscador); }

void DefinirQConsulta(const std::string& tabla, std::string& descripcion, std::string& codigo,
                      std::string& tercero, bool consultar, const std::string& filtro) {
  auto fijar = [&](const std::string& d, const std::string& c, const std::string& t) {
    descripcion = d;
    codigo = c;
    tercero = t;
  };
  const std::string t = tabla;
  // These upper-cased prefixes serve only the fallback rules; the exact-name tests use
  // case-insensitive EqualsText on t.
  const std::string seis = vb::UCase(vb::Left(t, 6));
  const std::string tres = vb::UCase(vb::Left(t, 3));
  if (vb::EqualsText(t, "V_TA_RETENCIONES")) {
    fijar("Descripcion", "IdRetencion", "");
  } else if (vb::EqualsText(t, "V_TA_Cpte")) {
    // For this view the code column is the table name itself.
    fijar("Descripcion", t, "");
  } else if (EsUno(t, {"V_TA_Bancos", "V_TA_MotivoVta", "V_TA_MotivoCpra", "V_TA_Deposito", "V_TA_Tecnicos",
                       "V_TA_Tareas", "V_TA_Unidad", "V_TA_TipoArticulo", "V_TA_Rubros", "V_TA_MotivoStock",
                       "V_TA_CPRA_VTA", "V_TA_CATEGORIA", "V_TA_DESTINO", "V_TA_ORIGEN"})) {
    std::string c = Derivado(t, "V_TA_");
    // These two override names that Derivado would get wrong, such as "IDCPRA_VTA" or
    // "IDTipoArticulo".
    if (vb::EqualsText(t, "V_TA_CPRA_VTA")) c = "IDCOND_CPRA_VTA";
    if (vb::EqualsText(t, "V_TA_TipoArticulo")) c = "IDTIPO";
    fijar(vb::EqualsText(t, "V_TA_Tecnicos") ? "NOMBRE" : "DESCRIPCION", c, "");
  } else if (EsUno(t, {"P_TA_NIVELESTUDIO", "P_TA_CONOCIMIENTOS", "P_TA_Categorizacion", "P_TA_CentroMedico",
                       "P_TA_FormasDePago", "P_MA_Empresas", "P_TA_ZONARESIDENCIA", "P_TA_ObraSocial",
                       "P_TA_MotivoEgreso", "P_TA_Grupos", "P_TA_EstadoBusqueda", "P_TA_Areas", "P_TA_IDIOMAS",
                       "P_TA_TITULOs", "P_TA_ESTADOPOSTULANTE", "P_TA_Parentesco", "P_TA_EstadoCivil"})) {
    // P_TA_Areas keeps its final s ("IDAreas"); every other name in this group drops it.
    fijar(vb::EqualsText(t, "P_MA_Empresas") ? "NombreEmpresa" : "Descripcion",
          DerivadoP(t, !vb::EqualsText(t, "P_TA_Areas")), "");
  } else if (vb::EqualsText(t, "P_SINDICATOS")) {
    fijar("Descripcion", "IdSindicato", "");
  } else if (vb::EqualsText(t, "P_TA_Funciones")) {
    fijar("DESCRIPCION", DerivadoP(t, false), "");
  } else if (EsUno(t, {"TA_Categoria", "TA_Deposito", "TA_MotivoStock", "TA_TipoArticulo", "TA_Rubros"})) {
    fijar("DESCRIPCION", vb::EqualsText(t, "TA_TipoArticulo") ? "IDTIPO" : Derivado(t, "TA_"), "");
  } else if (vb::EqualsText(t, "P_MA_Clientes")) {
    fijar("RAZON_SOCIAL", "IDCLIENTE", "");
  } else if (vb::EqualsText(t, "TA_Cpte")) {
    fijar("DESCRIPCION", "CODIGO", "DESCRIPCION");
  } else if (vb::EqualsText(t, "V_MA_ARTICULOS")) {
    fijar("DESCRIPCION", Derivado(t, "V_MA_"), "DESCRIPCION");
  } else if (vb::EqualsText(t, "MA_ARTICULOS")) {
    fijar("DESCRIPCION", Derivado(t, "MA_"), "DESCRIPCION");
  } else if (vb::EqualsText(t, "MA_MODELOS")) {
    fijar("NOMBRE", "NOMBRE", "NOMBRE");
  } else if (vb::EqualsText(t, "MA_CHOFERES")) {
    fijar("APELLIDO", "CODIGO", "NOMBRES");
  } else if (vb::EqualsText(t, "MA_DESTINATARIOS")) {
    fijar("NOMBRE", "CODIGO", "NOMBRE");
  } else if (vb::EqualsText(t, "MA_VEHICULOS")) {
    fijar("PATENTE", "PATENTE", "MODELO");
  } else if (vb::EqualsText(t, "MV_EJERCICIOS")) {
    fijar("DESCRIPCION", "PERIODO", "DESCRIPCION");
  } else if (vb::EqualsText(t, "V_MV_REPARTO")) {
    fijar("IDCOMPLEMENTO", "IDREPARTO", "FECHA");
  } else if (vb::EqualsText(t, "TA_USUARIOS")) {
    fijar("NOMBRE", "NOMBRE", "");
  } else if (vb::EqualsText(t, "V_MA_PRECIOSCAB")) {
    fijar("NOMBRE", "IDLISTA", "");
  } else if (tres == "TA_") {
    fijar("DESCRIPCION", "CODIGO", "DESCRIPCION");
  } else if (tres == "MA_") {
    // Matched on six upper-cased characters, so "MA_PROVEEDORES" and "ma_ven..." both qualify.
    // P_MA_Clientes never reaches this point because it was handled earlier.
    if (seis == "MA_PRO" || seis == "MA_VEN" || seis == "MA_TRA" || seis == "MA_CON" || seis == "MA_AGE") {
      fijar("Razon_Social", "Codigo", "Razon_Social");
    } else if (seis == "MA_CLI") {
      fijar("Razon_Social", "Codigo", "Codigo_sucursal");
    } else {
      fijar("Descripcion", "Codigo", "Descripcion");
    }
  } else if (tres == "[MA") {
    if (seis == "[MA_CA") fijar("nombre", "Codigo", "nombre");
  } else if (tres == "MV_") {
    if (seis == "MV_PRO") fijar("ASUNTO", "ID", "ASUNTO");
  }

  // Without consultar, only the three column names are set.
  if (!consultar) return;
  // The filter is appended verbatim. Example: TA_Rubros with an empty filter gives "select
  // DESCRIPCION,IDRubro from TA_Rubros ".
  const std::string sql = "select " + descripcion + "," + codigo + " from " + tabla + " " + filtro;
  // The code column goes to the registered function as the field to return. With nothing
  // registered the result is empty, so codigo becomes "".
  std::string valor = Buscador() ? Buscador()(sql, codigo) : std::string();
  codigo = valor.empty() ? std::string() : valor;
}
