/*
 * Maps a table or view name to the up to eight column names that identify one of its rows.
 * ObtenerCamposClave first strips every "@ADMIN_" marker. Resolver then tries exact names and
 * named groups, then the TA_, MA_, [MA and MV_ prefix rules, and last the exact-name table of
 * ReglasFinales; the first rule that matches fills the array and ends the search. Some keys are
 * built from the name itself, as "ID" plus part of it, sometimes with a final S dropped. A name
 * that no rule reaches leaves all eight positions empty.
 */
#include "export/ClavesTabla.h"

#include <initializer_list>

#include "outside/runtime/Strings.h"

namespace envio {
namespace {

// Table names are ASCII; letter case is ignored as the family's text comparison does.
using vb::ascii::Equals;
using vb::ascii::StartsWith;

// Case-insensitive membership test; an empty list gives false.
bool EsUno(std::string_view s, std::initializer_list<std::string_view> nombres) {
  for (auto n : nombres)
    if (Equals(s, n)) return true;
  return false;
}

// Scans left to right, skips each marker found in any letter case and copies every other
// character, e.g. "@admin_MA_CUENTAS" becomes "MA_CUENTAS"; two adjacent markers are both removed.
std::string SinMarcador(std::string_view tabla) {
  static constexpr std::string_view kMarcador = "@ADMIN_";
  std::string r;
  r.reserve(tabla.size());
  size_t i = 0;
  while (i < tabla.size()) {
    // The length test keeps substr inside the name, so a tail shorter than the marker is copied as
    // it stands.
    if (i + kMarcador.size() <= tabla.size() && Equals(tabla.substr(i, kMarcador.size()), kMarcador)) {
      i += kMarcador.size();
    } else {
      r.push_back(tabla[i++]);
    }
  }
  return r;
}

// Drops one trailing S or s only: "IDRubros" becomes "IDRubro", and an empty string stays empty.
std::string SinSFinal(std::string s) {
  if (!s.empty() && (s.back() == 'S' || s.back() == 's')) s.pop_back();
  return s;
}

// "ID" + what follows the first occurrence of the prefix, in the caller's letters.
std::string IdTrasPrefijo(std::string_view nombre, std::string_view prefijo) {
  // When the prefix is absent the whole name follows "ID". The rest keeps the letters of `nombre`,
  // e.g. "V_TA_Bancos" with "V_TA_" gives "IDBancos".
  size_t p = vb::ascii::Find(nombre, prefijo);
  std::string_view resto = p == std::string_view::npos ? nombre : nombre.substr(p + prefijo.size());
  return "ID" + std::string(resto);
}

// "ID" + the name from its sixth character on.
std::string IdDesdeSexto(std::string_view nombre) {
  // A name of five characters or fewer gives just "ID"; "P_TA_Areas" gives "IDAreas".
  return "ID" + std::string(nombre.size() > 5 ? nombre.substr(5) : std::string_view());
}

// Fills positions from 0 in list order; later positions keep what they held.
void Poner(CamposClave& k, std::initializer_list<std::string_view> nombres) {
  size_t i = 0;
  for (auto n : nombres) k[i++] = std::string(n);
}

// One exact-name rule: keys not written in its initializer are empty views, which Poner turns into
// empty strings.
struct Exacta {
  std::string_view tabla;
  std::array<std::string_view, 8> claves;
};

// Copies all eight positions, so the empty ones overwrite whatever `k` held.
void Poner(CamposClave& k, const std::array<std::string_view, 8>& nombres) {
  for (size_t i = 0; i < nombres.size(); ++i) k[i] = std::string(nombres[i]);
}

// Rows 42 to 78 of the dictionary, after the prefix rules.
bool ReglasFinales(std::string_view t, CamposClave& k) {
  static const Exacta kReglas[] = {
      {"v_ta_input_compras", {"IdMotivoCpra", "CondIva"}},
      {"v_ta_input_ventas", {"IdMotivoVta", "CondIva"}},
      {"v_ta_colores", {"Color"}},
      {"v_ta_ctrl_chequeras", {"idbanco", "Serie", "Talonario"}},
      {"v_ta_cuentascomision", {"id"}},
      {"v_ta_interfaces", {"nombre"}},
      {"V_TA_Interfaces_Detalle", {"INTERFACE", "NOMBRE_CAMPO"}},
      {"V_TA_Interfaces_asignacionCampos", {"INTERFACE", "CAMPO_ORIGEN", "CAMPO_TABLA", "TABLA_ORIGEN", "CAMPO"}},
      {"V_TA_Interfaces_EquiSueldo", {"TIPO", "SECUENCIA"}},
      {"V_TA_Interfaces_Equivalencia", {"INTERFACE", "CAMPO_ORIGEN", "CAMPO"}},
      {"V_TA_INTERFACES_FILTROS", {"NOMBRE_INTERFACE", "CAMPO"}},
      {"v_ta_vendedores", {"idvendedor"}},
      {"v_ta_vendedorescm", {"idvendedor"}},
      {"P_MA_FAMILIAR", {"IDEMPRESA", "LEGAJO", "APELLIDO", "NOMBRE"}},
      {"P_MA_LEGAJOS", {"IDEMPRESA", "LEGAJO"}},
      {"V_MA_INSUMOS", {"IDARTICULO", "IDARTICULOINSUMO"}},
      {"V_MA_PRECIOS", {"IDLISTA", "TipoLista", "IDARTICULO"}},
      {"V_MA_PRECIOSCAB", {"IDLISTA", "TIPOLISTA"}},
      {"V_MV_STATUS", {"TC", "IDCOMPROBANTE", "IDTAREA", "FECHAHORA"}},
      {"V_MV_CPTE", {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO"}},
      {"V_MV_CPTE_ELECTRONICOS", {"TC", "IDCOMPROBANTE", "IDREQUERIMIENTO"}},
      {"V_MV_CPTE_OBSERV", {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "SECUENCIA"}},
      {"V_MV_CPTEACCIONES", {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "TIPO_ACCION", "FECHAHORA", "SYSTEMUSER"}},
      {"V_MV_CPTEDOC", {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "DOCUMENTO"}},
      {"V_MV_CPTEENCOMISION", {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "CUENTA", "IMPORTE"}},
      {"V_MV_CPTEINSUMOS", {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "IDARTICULO", "SECUENCIA"}},
      {"V_MV_CPTETAREAS", {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "IDTAREA", "SECUENCIA"}},
      {"V_MV_CPTETERCEROS", {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "CUENTA", "DETALLE"}},
      {"C_MV_CPTE", {"TC", "IDCOMPROBANTE", "CUENTA"}},
      {"C_MV_CPTE_OBSERV", {"TC", "IDCOMPROBANTE", "CUENTA", "TIPO_OBS"}},
      {"C_MV_CPTEINSUMOS", {"TC", "IDCOMPROBANTE", "CUENTA", "IDARTICULO", "CANTIDAD"}},
      {"C_MV_CPTETAREAS", {"TC", "IDCOMPROBANTE", "CUENTA", "IDTAREA", "HORAS"}},
      {"P_MV_CTROLHORARIOS", {"IDEMPRESA", "LEGAJO", "FECHAOPERATIVA"}},
      {"P_MV_LIQUIDACIONES", {"EMPRESA", "NRO_LiQ", "LEGAJO", "PRIORIDAD", "CONCEPTO"}},
      {"P_MV_LIQUIDACIONESCAB", {"EMPRESA", "NRO_LiQ", "LEGAJO"}},
      {"V_MV_COMANDA", {"COMANDA", "IDCOMPROBANTE", "IDCOMPROBANTEG"}},
      {"V_MV_PRECIOSHIS", {"FECHAHORA", "IDARTICULO", "USUARIO"}},
      {"V_MV_STOCK", {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "SECUENCIA", "IDARTICULO"}},
  };
  // Linear search in table order; the first name equal in any case wins, and the result tells
  // whether any matched.
  for (const auto& r : kReglas) {
    if (Equals(t, r.tabla)) {
      Poner(k, r.claves);
      return true;
    }
  }
  return false;
}

// Row 38: any other name beginning with TA_.
void ReglaTA(std::string_view t, CamposClave& k) {
  static const Exacta kReemplazos[] = {
      {"ta_configuracion", {"Clave"}},
      {"ta_cotizacion", {"FECHA_HORA"}},
      {"ta_config_form", {"Formulario", "Usuario", "TipoObjeto", "Nombre"}},
      {"TA_CONFIG_IMP_CPTE", {"tc", "letra", "usuario"}},
      {"TA_LOGOS", {"IDLOGO"}},
      {"ta_cuentasiva", {"CFI_IVARI"}},
      {"ta_menu", {"Menu", "Clave"}},
      {"TA_RANGOS_DATOS_ADIC", {"DESCRIPCION"}},
      {"TA_TAREAS", {"USUARIO", "SISTEMA", "TAREA"}},
      {"TA_VISTAS", {"Nombre", "Campo", "TipoVista"}},
      {"TA_MONEDAS_BILLETE", {"CUENTA", "DENOMINACION"}},
  };
  // CODIGO is the default for every TA_ name that reaches here. A listed table replaces it with
  // only its own keys, e.g. "TA_LOGOS" gives just IDLOGO.
  k[0] = "CODIGO";
  for (const auto& r : kReemplazos) {
    if (Equals(t, r.tabla)) {
      k = CamposClave{};
      Poner(k, r.claves);
      return;
    }
  }
}

// Row 39: any other name beginning with MA_, by its first six characters.
void ReglaMA(std::string_view t, CamposClave& k) {
  // A name shorter than six characters gives a shorter view, which none of the six-character
  // groups equals.
  std::string_view seis = t.substr(0, 6);
  if (EsUno(seis, {"MA_PRO", "MA_VEN", "MA_TRA", "MA_AGE"})) return Poner(k, {"Codigo", "Razon_Social"});
  if (Equals(seis, "MA_CLI")) return Poner(k, {"Codigo", "Codigo_sucursal"});
  if (Equals(seis, "MA_CON")) return Poner(k, {"id"});
  // MA_CUE names take CODIGO unless one of the five exact names below matches, e.g. MA_CUENTAS
  // gives lower-case codigo.
  if (Equals(seis, "MA_CUE")) {
    if (Equals(t, "MA_CUENTAS_USUARIOS")) return Poner(k, {"GrupoUser", "Cuenta"});
    if (Equals(t, "MA_CUENTAS")) return Poner(k, {"codigo"});
    if (Equals(t, "MA_CUENTASSUC")) return Poner(k, {"CODIGO", "SUCURSAL"});
    if (Equals(t, "MA_CUENTAS_AUTOCPTES")) return Poner(k, {"CUENTA", "SUCURSALCUENTA"});
    if (Equals(t, "MA_CUENTAS_SALDOS")) return Poner(k, {"CUENTA", "IDVENDEDOR"});
    return Poner(k, {"CODIGO"});
  }
  if (Equals(seis, "ma_est")) return Poner(k, {"ID"});
  if (Equals(t, "MA_ClavePIN")) return Poner(k, {"CUENTA", "MOTIVO", "FECHASOLICITUD"});
  if (Equals(t, "MA_SUBDIARIOSCOMPROBANTES")) return Poner(k, {"SUBDIARIO", "TC"});
  if (Equals(t, "MA_CALENDARIO")) return Poner(k, {"FECHA"});
  // MA_CASH names are matched whole, hyphenated ones included; any other name of that family falls
  // through to Codigo.
  if (EsUno(t, {"MA_CASH_CONTROL", "MA_CASH-DETALLE", "MA_CASH_PROYECTADO", "MA_CASH_CTAS_PRINCIPALES"}))
    return Poner(k, {"ID"});
  if (Equals(t, "MA_CASH-GRUPO")) return Poner(k, {"CODIGO_CASH"});
  Poner(k, {"Codigo"});
}

// Order matters: exact names come before the prefix rules that would also catch them. TA_Cpte gets
// CODIGO and DESCRIPCION rather than ReglaTA's CODIGO, and MA_CHOFERES gets its two keys rather
// than ReglaMA's Codigo.
void Resolver(std::string_view t, CamposClave& k) {
  // Rows 1 to 14.
  if (Equals(t, "V_TA_CategoriaArticulo")) return Poner(k, {"IdCategoria"});
  if (Equals(t, "s_ta_equiv")) return Poner(k, {"IDARTICULO", "IDUNIDAD", "IDUNIDAD_EQUIV"});
  if (Equals(t, "V_MA_ARTCATREL")) return Poner(k, {"IDARTICULO", "IDCATEGORIA"});
  if (Equals(t, "V_TA_INTERODBC")) return Poner(k, {"Proveedor"});
  if (EsUno(t, {"AC_VENTASDIARIA", "AC_VENTASMES"})) return Poner(k, {"UNEGOCIO", "FECHA", "IDARTICULO"});
  if (Equals(t, "ta_cai")) return Poner(k, {"cuenta", "cai", "vencimiento", "tc", "Sucursal", "Letra"});
  if (Equals(t, "V_TA_Cpte")) return Poner(k, {"CODIGO", "TALONARIO"});
  if (Equals(t, "V_TA_PERCEPCION")) return Poner(k, {"IDPERCEPCION"});
  if (Equals(t, "V_TA_RETENCIONES")) return Poner(k, {"IDRETENCION"});
  if (Equals(t, "V_ta_PoliticaPrecios")) return Poner(k, {"codigo"});
  if (Equals(t, "V_TA_TarifaFlete")) return Poner(k, {"IdTarifaFlete"});
  if (Equals(t, "V_TA_UnidadNegocio")) return Poner(k, {"Codigo"});
  if (Equals(t, "V_TA_FAMILIAS")) return Poner(k, {"IdFamilia"});
  if (Equals(t, "V_TA_FAMILIAS_USUARIOS")) return Poner(k, {"GrupoUser", "IdFamilia"});
  // Row 15: group V.
  if (EsUno(t, {"V_TA_Cajas", "V_TA_Bancos", "V_TA_MotivoVta", "V_TA_MotivoCpra", "V_TA_Deposito",
                "V_TA_Tecnicos", "V_TA_Tareas", "V_TA_Unidad", "V_TA_TipoArticulo", "V_TA_Rubros",
                "V_TA_MotivoStock", "V_TA_CPRA_VTA", "V_TA_CATEGORIA", "V_TA_DESTINO", "V_TA_ORIGEN"})) {
    // Three names have fixed keys; the rest derive theirs, e.g. "V_TA_Rubros" → "IDRubros" →
    // "IDRubro", while "V_TA_Unidad" stays "IDUnidad".
    if (Equals(t, "V_TA_CPRA_VTA")) k[0] = "IDCOND_CPRA_VTA";
    else if (Equals(t, "V_TA_TipoArticulo")) k[0] = "IDTIPO";
    else if (Equals(t, "V_TA_Cajas")) k[0] = "IDCajas";
    else k[0] = SinSFinal(IdTrasPrefijo(t, "V_TA_"));
    return;
  }
  // Row 16: group P.
  if (EsUno(t, {"P_TA_NIVELESTUDIO", "P_TA_CONOCIMIENTOS", "P_TA_Categorizacion", "P_TA_CentroMedico",
                "P_TA_FormasDePago", "P_MA_Empresas", "P_TA_ZONARESIDENCIA", "P_TA_ObraSocial",
                "P_TA_MotivoEgreso", "P_TA_Grupos", "P_TA_EstadoBusqueda", "P_TA_Areas", "P_TA_IDIOMAS",
                "P_TA_TITULOs", "P_TA_ESTADOPOSTULANTE", "P_TA_Parentesco", "P_TA_EstadoCivil"})) {
    // Only P_TA_Areas keeps its final S ("IDAreas"). "P_MA_Empresas" gives "IDEmpresa" and
    // "P_TA_TITULOs" gives "IDTITULO".
    k[0] = Equals(t, "P_TA_Areas") ? IdDesdeSexto(t) : SinSFinal(IdDesdeSexto(t));
    return;
  }
  if (Equals(t, "P_SINDICATOS")) return Poner(k, {"IdSindicato"});
  if (Equals(t, "P_TA_Funciones")) {
    // Keeps its final S: "IDFunciones".
    k[0] = IdDesdeSexto(t);
    return;
  }
  // Row 19: group T.
  if (EsUno(t, {"TA_Categoria", "TA_Deposito", "TA_MotivoStock", "TA_TipoArticulo", "TA_Rubros"})) {
    // TA_TipoArticulo is fixed as IDTIPO. "TA_Rubros" gives "IDRubro" and "TA_Deposito" gives
    // "IDDeposito".
    k[0] = Equals(t, "TA_TipoArticulo") ? std::string("IDTIPO") : SinSFinal(IdTrasPrefijo(t, "TA_"));
    return;
  }
  if (Equals(t, "P_MA_Clientes")) return Poner(k, {"IDCLIENTE"});
  if (Equals(t, "TA_Cpte")) return Poner(k, {"CODIGO", "DESCRIPCION"});
  if (Equals(t, "V_MA_ARTICULOS")) {
    k[0] = SinSFinal(IdTrasPrefijo(t, "V_MA_"));
    return;
  }
  if (Equals(t, "MA_ARTICULOS")) {
    // The first "MA_" stands at the start, so this gives "IDARTICULO" in the caller's letters,
    // with DESCRIPCION as the second key.
    k[0] = SinSFinal(IdTrasPrefijo(t, "MA_"));
    k[1] = "DESCRIPCION";
    return;
  }
  if (Equals(t, "MA_MODELOS")) return Poner(k, {"TIPO_REG", "NOMBRE", "SECUENCIA"});
  if (Equals(t, "MA_CHOFERES")) return Poner(k, {"CODIGO", "NOMBRES"});
  if (Equals(t, "MA_DESTINATARIOS")) return Poner(k, {"CODIGO", "NOMBRE"});
  if (Equals(t, "MA_VEHICULOS")) return Poner(k, {"PATENTE", "MODELO"});
  if (Equals(t, "MA_CONTACTOS")) return Poner(k, {"NOMBRE_Y_APELLIDO"});
  if (Equals(t, "MV_EJERCICIOS")) return Poner(k, {"PERIODO"});
  if (Equals(t, "TA_USUARIOS")) return Poner(k, {"NOMBRE", "GRUPO"});
  if (Equals(t, "MV_APLICACION"))
    return Poner(k, {"CUENTA", "TC", "SUCURSAL", "NUMERO", "LETRA", "TCO_ORIGEN", "IDCOMPROBANTE_ORIGEN",
                     "IDCOMPROBANTE_PRINT"});
  if (Equals(t, "MV_ASIENTOS"))
    return Poner(k, {"CUENTA", "SECUENCIA", "TC", "SUCURSAL", "NUMERO", "LETRA", "[NUMERO ASIENTO]",
                     "MES_OPERATIVO"});
  if (Equals(t, "MV_ASIENTOSCCOSTO"))
    return Poner(k, {"PERIODO", "MES_OPERATIVO", "[NUMERO ASIENTO]", "CUENTA", "SECUENCIA", "CCOSTO", "TIPO_REG"});
  if (Equals(t, "MA_CUENTASCCOSTO")) return Poner(k, {"CODIGO", "CCOSTO"});
  if (Equals(t, "MA_CUENTASCCOSTO_UNEG")) return Poner(k, {"CODIGO", "CCOSTO", "UNEGOCIO"});
  if (Equals(t, "MA_CUENTAS_CCDIST")) return Poner(k, {"ID"});
  if (Equals(t, "TA_REPORTES")) return Poner(k, {"NOMBRE"});
  // Rows 38 to 41: prefix rules.
  if (StartsWith(t, "TA_")) return ReglaTA(t, k);
  if (StartsWith(t, "MA_")) return ReglaMA(t, k);
  if (StartsWith(t, "[MA")) {
    // Only "[MA_CA" names get keys; any other bracketed MA name stays empty.
    if (StartsWith(t, "[MA_CA")) Poner(k, {"Codigo", "nombre"});
    return;
  }
  if (StartsWith(t, "MV_")) {
    // Any other MV_ name keeps all eight positions empty.
    if (StartsWith(t, "MV_PRO")) Poner(k, {"ID", "ASUNTO"});
    else if (StartsWith(t, "MV_AGE")) Poner(k, {"ID"});
    return;
  }
  // The result is ignored: an unmatched name leaves `k` as it came, empty.
  ReglasFinales(t, k);
}

}  // namespace

CamposClave ObtenerCamposClave(std::string_view tabla) {
  // Value-initialized, so every position starts as an empty string that the rules may leave unset.
  CamposClave k{};
  // The marker is removed before any comparison, so "@ADMIN_V_TA_Bancos" resolves as
  // "V_TA_Bancos", to IDBanco.
  Resolver(SinMarcador(tabla), k);
  return k;
}

void ObtenerCamposClave(std::string_view tabla, std::string& k1, std::string& k2, std::string& k3,
                        std::string& k4, std::string& k5, std::string& k6, std::string& k7,
                        std::string& k8) {
  CamposClave k = ObtenerCamposClave(tabla);
  // All eight outputs are assigned, so positions with no key overwrite the caller's strings with
  // empty ones.
  k1 = k[0]; k2 = k[1]; k3 = k[2]; k4 = k[3];
  k5 = k[4]; k6 = k[5]; k7 = k[6]; k8 = k[7];
}

int ContarClaves(const CamposClave& claves) {
  int n = 0;
  // Counts non-empty positions wherever they stand. For arrays built here they are the leading
  // ones, so "MV_ASIENTOS" gives 8.
  for (const auto& c : claves)
    if (!c.empty()) ++n;
  return n;
}

}  // namespace envio
