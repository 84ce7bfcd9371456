// The table key dictionary, as one table of cases: the 27 exported tables, the tables the
// annulment walks, and the rules whose order or letter handling is easy to get wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/ClavesTabla.h"

namespace {

// One row of the table of cases: a table name and the keys expected for it, in order; a list
// shorter than eight means every later key must come back empty.
struct Caso {
  std::string tabla;
  std::vector<std::string> claves;
};

// GoogleTest uses this to print a parameter, so a failing case is shown by its table name alone
// instead of by the bytes of the struct.
void PrintTo(const Caso& c, std::ostream* os) { *os << c.tabla; }

class ClavesTabla : public ::testing::TestWithParam<Caso> {};

// Every entry of kCasos runs here once, comparing all eight key positions and not just the listed
// ones.
TEST_P(ClavesTabla, DaLasClavesEnOrden) {
  const Caso& c = GetParam();
  envio::CamposClave k = envio::ObtenerCamposClave(c.tabla);
  std::vector<std::string> esperado = c.claves;
  // Padding with empty strings is what checks the unused positions: {"V_TA_UNIDAD", {"IDUNIDAD"}}
  // becomes IDUNIDAD followed by seven "", so a stray key in position 2 to 8 fails. MV_ASIENTOS
  // lists exactly eight, so nothing is cut off.
  esperado.resize(8);
  // The key number is printed from 1, so index 0 reads "clave 1".
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(k[i], esperado[i]) << c.tabla << " clave " << i + 1;
}

// An empty key list means the lookup must give no key at all, as for the empty name and
// UNA_TABLA_CUALQUIERA. Expected letters are compared exactly, so "v_ta_rubros" must give
// "IDrubro" and not "IDRUBRO". The groups of entries follow the order of the rules being tested.
const Caso kCasos[] = {
    // The 27 master tables of a transmission.
    {"V_TA_UNIDAD", {"IDUNIDAD"}},
    {"V_TA_RUBROS", {"IDRUBRO"}},
    {"V_TA_TIPOARTICULO", {"IDTIPO"}},
    {"V_TA_POLITICAPRECIOS", {"codigo"}},
    {"V_TA_PERCEPCION", {"IDPERCEPCION"}},
    {"V_TA_FAMILIAS", {"IdFamilia"}},
    {"V_TA_TARIFAFLETE", {"IdTarifaFlete"}},
    {"TA_ESTADOS", {"CODIGO"}},
    {"TA_PAISES", {"CODIGO"}},
    {"TA_TIPODOCUMENTO", {"CODIGO"}},
    {"TA_CONDIVA", {"CODIGO"}},
    {"V_TA_CPRA_VTA", {"IDCOND_CPRA_VTA"}},
    {"V_TA_CATEGORIA", {"IDCATEGORIA"}},
    {"V_TA_VENDEDORES", {"idvendedor"}},
    {"V_TA_MOTIVOCPRA", {"IDMOTIVOCPRA"}},
    {"V_TA_MOTIVOVTA", {"IDMOTIVOVTA"}},
    {"V_TA_DEPOSITO", {"IDDEPOSITO"}},
    {"V_TA_TECNICOS", {"IDTECNICO"}},
    {"MA_CUENTAS", {"codigo"}},
    {"MA_CUENTASADIC", {"CODIGO"}},
    {"V_TA_TAREAS", {"IDTAREA"}},
    {"V_MA_INSUMOS", {"IDARTICULO", "IDARTICULOINSUMO"}},
    {"V_MA_INSUMOSTAREAS", {}},
    {"V_MA_ARTICULOS", {"IDARTICULO"}},
    {"S_TA_EQUIV", {"IDARTICULO", "IDUNIDAD", "IDUNIDAD_EQUIV"}},
    {"V_MA_PRECIOSCAB", {"IDLISTA", "TIPOLISTA"}},
    {"V_MA_PRECIOS", {"IDLISTA", "TipoLista", "IDARTICULO"}},
    {"B_CODIGOS", {}},
    {"B_ALIAS", {}},
    // Tables of the annulment walk.
    {"MV_ASIENTOS", {"CUENTA", "SECUENCIA", "TC", "SUCURSAL", "NUMERO", "LETRA", "[NUMERO ASIENTO]", "MES_OPERATIVO"}},
    {"MV_ASIENTOSCCOSTO", {"PERIODO", "MES_OPERATIVO", "[NUMERO ASIENTO]", "CUENTA", "SECUENCIA", "CCOSTO", "TIPO_REG"}},
    {"MV_APLICACION", {"CUENTA", "TC", "SUCURSAL", "NUMERO", "LETRA", "TCO_ORIGEN", "IDCOMPROBANTE_ORIGEN", "IDCOMPROBANTE_PRINT"}},
    {"V_TA_BANCOS", {"IDBANCO"}},
    {"TA_COMPROBANTES", {"CODIGO"}},
    {"V_TA_CPTE", {"CODIGO", "TALONARIO"}},
    {"MV_EJERCICIOS", {"PERIODO"}},
    {"TA_CONFIGURACION", {"Clave"}},
    {"TA_CCOSTO", {"CODIGO"}},
    {"V_MV_CPTEACCIONES", {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "TIPO_ACCION", "FECHAHORA", "SYSTEMUSER"}},
    {"V_MV_CPTE", {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO"}},
    {"V_MV_CPTEINSUMOS", {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "IDARTICULO", "SECUENCIA"}},
    {"V_MV_CPTETAREAS", {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "IDTAREA", "SECUENCIA"}},
    {"V_MV_CPTETERCEROS", {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "CUENTA", "DETALLE"}},
    {"V_MV_CPTE_OBSERV", {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "SECUENCIA"}},
    {"C_MV_CPTE", {"TC", "IDCOMPROBANTE", "CUENTA"}},
    {"C_MV_CPTEINSUMOS", {"TC", "IDCOMPROBANTE", "CUENTA", "IDARTICULO", "CANTIDAD"}},
    {"C_MV_CPTETAREAS", {"TC", "IDCOMPROBANTE", "CUENTA", "IDTAREA", "HORAS"}},
    {"C_MV_CPTE_OBSERV", {"TC", "IDCOMPROBANTE", "CUENTA", "TIPO_OBS"}},
    {"V_MV_STOCK", {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "SECUENCIA", "IDARTICULO"}},
    // The marker, anywhere and in any case.
    {"@ADMIN_V_TA_FAMILIAS", {"IdFamilia"}},
    {"@admin_v_ta_familias", {"IdFamilia"}},
    {"@Admin_MA_CUENTAS", {"codigo"}},
    {"V_TA_@ADMIN_DEPOSITO", {"IDDEPOSITO"}},
    // Derived names keep the caller's letters; the final S goes.
    {"v_ta_rubros", {"IDrubro"}},
    {"V_TA_Unidad", {"IDUnidad"}},
    {"V_TA_Cajas", {"IDCajas"}},
    {"V_TA_TipoArticulo", {"IDTIPO"}},
    {"P_TA_Areas", {"IDAreas"}},
    {"P_TA_TITULOs", {"IDTITULO"}},
    {"P_TA_Grupos", {"IDGrupo"}},
    {"P_MA_Empresas", {"IDEmpresa"}},
    {"P_TA_Funciones", {"IDFunciones"}},
    {"TA_Rubros", {"IDRubro"}},
    {"TA_TipoArticulo", {"IDTIPO"}},
    {"MA_ARTICULOS", {"IDARTICULO", "DESCRIPCION"}},
    // Order of the rules: exact entries before the prefixes, prefixes before later entries.
    {"TA_CPRA_VTA", {"CODIGO"}},
    {"MA_CONTACTOS", {"NOMBRE_Y_APELLIDO"}},
    {"MA_CONVENIOS", {"id"}},
    {"TA_USUARIOS", {"NOMBRE", "GRUPO"}},
    {"TA_TAREAS", {"USUARIO", "SISTEMA", "TAREA"}},
    {"ta_menu", {"Menu", "Clave"}},
    {"TA_Cpte", {"CODIGO", "DESCRIPCION"}},
    {"MA_CASH-GRUPO", {"CODIGO_CASH"}},
    {"MA_CASH_CTAS_PRINCIPALES", {"ID"}},
    {"MA_CALENDARIO", {"FECHA"}},
    {"MA_XYZ", {"Codigo"}},
    {"MA_PROVEEDORES", {"Codigo", "Razon_Social"}},
    {"MA_CLIENTES", {"Codigo", "Codigo_sucursal"}},
    {"MA_CUENTAS_SALDOS", {"CUENTA", "IDVENDEDOR"}},
    {"MA_ESTADOS", {"ID"}},
    {"MA_CUENTASCCOSTO", {"CODIGO", "CCOSTO"}},
    {"MV_TRANSMISIONES", {}},
    {"MV_PROYECTOS", {"ID", "ASUNTO"}},
    {"MV_AGENDA", {"ID"}},
    {"[MA_CAJA", {"Codigo", "nombre"}},
    {"[MAX", {}},
    {"v_ta_vendedorescm", {"idvendedor"}},
    {"V_MV_PRECIOSHIS", {"FECHAHORA", "IDARTICULO", "USUARIO"}},
    {"", {}},
    {"UNA_TABLA_CUALQUIERA", {}},
};

// Makes one test instance per entry of kCasos, each reported under the name that PrintTo gives it.
INSTANTIATE_TEST_SUITE_P(Casos, ClavesTabla, ::testing::ValuesIn(kCasos));

// The overload with eight output strings must overwrite all of them on every call, not only the
// positions it fills.
TEST(ClavesTablaSalidas, LasSalidasSeLimpianAlEntrar) {
  // Each output starts with leftover text, so a position the call leaves untouched shows up as
  // "viejo" or "x" instead of "".
  std::string k1 = "viejo", k2 = "viejo", k3 = "x", k4 = "x", k5 = "x", k6 = "x", k7 = "x", k8 = "x";
  envio::ObtenerCamposClave("V_TA_UNIDAD", k1, k2, k3, k4, k5, k6, k7, k8);
  EXPECT_EQ(k1, "IDUNIDAD");
  // V_TA_UNIDAD has a single key, so positions 2 to 8 must have been cleared.
  for (const std::string* k : {&k2, &k3, &k4, &k5, &k6, &k7, &k8}) EXPECT_EQ(*k, "");
  // k1 still holds IDUNIDAD from the previous call; a table with no keys must leave it empty,
  // which shows the clearing happens on entry even when nothing is found.
  envio::ObtenerCamposClave("V_MA_INSUMOSTAREAS", k1, k2, k3, k4, k5, k6, k7, k8);
  EXPECT_EQ(k1, "");
}

}  // namespace
