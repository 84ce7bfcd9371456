/*
 * Exercises the configuration layer against the SQLite fixture session. It covers how Cfg looks up
 * a key's value and auxiliary text, and the rules by which login turns TA_CONFIGURACION rows into
 * the typed fields of gCfg(). It also covers the clamping of CantidadDecimales, GrabaCfgKZ's
 * insert-or-update into a separate statistics database, and the exact SQL text some services send.
 * Rows are written with prueba::Ejecutar straight to the database file, so a test must decide
 * whether they go in before Iniciar, to be loaded at login, or after it, to be read per call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "BaseDePrueba.h"
#include "common/Auditoria.h"
#include "common/BusquedasArticulos.h"
#include "common/Configuracion.h"
#include "common/Errores.h"
#include "common/Sesion.h"
#include "db/DB_Dll.h"
#include "outside/data/Ado.h"

namespace {

using prueba::SesionSqlite;

TEST_F(SesionSqlite, CfgLeeValorYAuxiliar) {
  // Before Iniciar there is no open connection, and Cfg answers with an empty string instead of
  // failing.
  EXPECT_EQ(Cfg("PIVA"), "");  // connection not open yet
  ASSERT_TRUE(Iniciar(Linea()).ok);
  // These rows are written after login, so they are found only because Cfg queries the database on
  // each call, as the later UPDATE of THEME also shows.
  prueba::Ejecutar(base_, "INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, ValorAux) VALUES ('PIVA', '21', 'aux');"
                          "INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('THEME', ' ');"
                          "INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('[FECHA HASTA]', '31/12/2024');");
  // aux starts with a sentinel so the test can see Cfg overwrite it.
  std::string aux = "sin tocar";
  EXPECT_EQ(Cfg("PIVA", aux), "21");
  EXPECT_EQ(aux, "aux");
  // The key is trimmed and matched regardless of case.
  EXPECT_EQ(Cfg(" piva "), "21");
  // A missing key gives a single blank and clears the auxiliary output.
  EXPECT_EQ(Cfg("NO_EXISTE", aux), " ");
  EXPECT_EQ(aux, "");
  // THEME stored as one blank comes back as "1", while a real stored value such as "3" passes
  // through unchanged.
  EXPECT_EQ(Cfg("THEME"), "1");
  EXPECT_EQ(Cfg("[fecha hasta]"), "31/12/2024");
  EXPECT_EQ(Cfg("O'Brien"), " ");  // an apostrophe in a key does not break the statement
  prueba::Ejecutar(base_, "UPDATE TA_CONFIGURACION SET VALOR = '3' WHERE CLAVE = 'THEME';");
  EXPECT_EQ(Cfg("THEME"), "3");
  // None of these lookups raised an error dialog.
  EXPECT_TRUE(dialogos_->shown.empty());
}

TEST_F(SesionSqlite, CargarConfiguracionReglas) {
  // Written before Iniciar so that login loads them; the user update leaves juan with a Null
  // verproforma and an empty UNegocio.
  prueba::Ejecutar(base_, R"SQL(
    INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('VALIDACODIGOBARRA', ' SI ');
    INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('UTILIZARFECHADIA', ' SI');
    INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('MADERERA', 'X');
    INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('V_ModificaCPrecio', 'no');
    INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('ModuloOrdenDeTrabajo', 'NO');
    INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('CONDIVA', '3');
    INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('PERIODO', '2.5');
    INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('CONDIVAEMPRESA', '40000');
    INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('CLetra', '255');
    INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('MaxDto', ' 12,5 ');
    INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('UsaFacturaProforma', 'SI');
    INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('TituloClientes', '  Clientes  ');
    UPDATE TA_USUARIOS SET verproforma = NULL, UNegocio = '' WHERE Nombre = 'juan';
  )SQL");
  ASSERT_TRUE(Iniciar(Linea()).ok);
  const Configuracion& c = gCfg();
  // " SI " counts as yes for VALIDACODIGOBARRA, yet " SI" under UTILIZARFECHADIA leaves
  // gUsaFechaDia false, so the two keys do not share one reading rule.
  EXPECT_TRUE(c.VALIDACODIGOBARRA);
  EXPECT_FALSE(c.gUsaFechaDia);
  // MADERERA is true for "X", a value that is neither yes nor no.
  EXPECT_TRUE(c.MADERERA);
  EXPECT_FALSE(c.V_ModificaCPrecio);
  EXPECT_FALSE(c.C_ModificaCPrecio);  // missing
  EXPECT_FALSE(c.ModuloOrdenDeTrabajo);
  EXPECT_EQ(c.PERIODO, 2);  // halves to even
  // Because the step is skipped, CONDIVA's 3 is not copied here either, unlike the defaults test
  // below, where this field ends as 3.
  EXPECT_EQ(c.CONDIVAEMPRESA, 0);  // 40000 does not fit: the step is skipped
  EXPECT_EQ(c.CLetra, 255);
  // CFondo has no row, so this is its built-in default.
  EXPECT_EQ(c.CFondo, 16776960);
  // " 12,5 " is trimmed and read with a comma decimal: 12.5 times ten thousand is the scaled
  // 125000.
  EXPECT_EQ(c.MaxDto, vb::Currency::fromScaled(125000));
  EXPECT_FALSE(c.UsaFacturaProforma);  // a Null verproforma says no
  EXPECT_EQ(c.TituloClientes, "Clientes");
  // Top_Default has no row, and "1000" is its default text.
  EXPECT_EQ(c.Top_Default, "1000");
  // An empty UNegocio yields unit 1, padded to four characters like juan's seeded "   7".
  EXPECT_EQ(gUnidadNegocio(), "   1");
}

TEST_F(SesionSqlite, CargarConfiguracionConDefectos) {
  prueba::Ejecutar(base_, "INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('CONDIVA', '3');");
  ASSERT_TRUE(Iniciar(Linea()).ok);
  EXPECT_TRUE(gCfg().ModuloOrdenDeTrabajo);  // missing: yes
  // Without a CONDIVAEMPRESA row, the field takes CONDIVA's 3.
  EXPECT_EQ(gCfg().CONDIVAEMPRESA, 3);
  EXPECT_EQ(gCfg().CLetra, 0);
}

// CantidadDecimales is kept within the four decimals of an amount; a larger or unreadable
// setting falls back, with a line in the error log.
TEST_F(SesionSqlite, CantidadDecimalesFueraDeLoQueTieneUnImporte) {
  struct Caso {
    const char* valor;
    const char* queda;
    bool log;
  };
  // Values 0 to 4 are kept, larger or overflowing numbers clamp to 4, and unreadable or negative
  // text leaves a single blank; each fallback must add a log line naming the key.
  for (const Caso& c : {Caso{"2", "2", false}, Caso{"0", "0", false}, Caso{"4", "4", false}, Caso{"5", "4", true},
                        Caso{"2147483647", "4", true}, Caso{"1e300", "4", true}, Caso{"dos", " ", true},
                        Caso{"-1", " ", true}}) {
    SCOPED_TRACE(c.valor);
    // The session is closed before the row changes so that the next login loads the new value from
    // a fresh session.
    CerrarSesion();
    prueba::Ejecutar(base_, std::string("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'CantidadDecimales';"
                                        "INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('CantidadDecimales', '") +
                                c.valor + "');");
    // The log's size before login marks where this case's lines begin, so lines written by earlier
    // cases are not counted.
    const std::string antes = prueba::LeerArchivo(RutaLogErrores());
    NuevaSesion();
    ASSERT_TRUE(Iniciar(Linea()).ok);
    EXPECT_EQ(gCfg().gCantidadDecimales, c.queda);
    const std::string log = prueba::LeerArchivo(RutaLogErrores());
    // Only the text appended past antes.size() is searched, and a failure prints just that tail.
    EXPECT_EQ(log.size() > antes.size() && log.find("CantidadDecimales", antes.size()) != std::string::npos, c.log)
        << log.substr(std::min(antes.size(), log.size()));
  }
}

TEST_F(SesionSqlite, GrabaCfgKZInsertaYActualiza) {
  // The statistics database sits in the program folder, apart from base_; its TimeOut row is read
  // at login and gives gTimeOut 90.
  const std::string est = carpeta_ + "/KZ_ESTADISTICAS.db";
  prueba::Ejecutar(est, prueba::kEsquemaEstadisticas);
  prueba::Ejecutar(est, "INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('TimeOut', '90');");
  ASSERT_TRUE(Iniciar(Linea()).ok);
  EXPECT_EQ(gTimeOut(), 90);
  // The key is stored upper-cased, the value is trimmed, and PoliticaNegocio follows the fourth
  // argument, so false gives 0.
  GrabaCfgKZ("Nueva", vb::Variant(" 5 "), "", false, "BaseDeDatos", true);
  EXPECT_EQ(prueba::Filas(est, "SELECT CLAVE, VALOR, ValorAux, Grupo, PoliticaNegocio FROM TA_CONFIGURACION WHERE CLAVE = 'NUEVA'"),
            std::vector<std::string>{"NUEVA|5||BaseDeDatos|0"});
  // Both later calls hit the same row whatever the key's case: value, group and flag are replaced,
  // but the last call's empty auxiliary text leaves "aux" in place.
  GrabaCfgKZ("nueva", vb::Variant("7"), "aux", true, "G", false);
  GrabaCfgKZ("NUEVA", vb::Variant("8"), "", true, "G", false);
  EXPECT_EQ(prueba::Filas(est, "SELECT CLAVE, VALOR, ValorAux, Grupo, PoliticaNegocio FROM TA_CONFIGURACION WHERE CLAVE = 'NUEVA'"),
            std::vector<std::string>{"NUEVA|8|aux|G|1"});
}

// The SQL Server texts these services send, exactly (blanks included): on a real server they
// run as written.
TEST_F(SesionSqlite, TextosSqlDeLosServicios) {
  ASSERT_TRUE(Iniciar(Linea()).ok);
  std::vector<std::string> enviadas;
  // Records every statement just before it is opened or executed, and clears both hooks on
  // destruction so that a failed ASSERT cannot leave them set for later tests.
  struct Ganchos {
    std::vector<std::string>& v;
    explicit Ganchos(std::vector<std::string>& e) : v(e) {
      dbHooks().beforeOpen = [this](DB_Dll&, const std::string& s) { v.push_back(s); };
      dbHooks().beforeExecute = [this](DB_Dll&, const std::string& s) { v.push_back(s); };
    }
    ~Ganchos() {
      dbHooks().beforeOpen = nullptr;
      dbHooks().beforeExecute = nullptr;
    }
  } ganchos(enviadas);
  // The session user's name is spliced into the expected task query, and the blank before its
  // closing quote is part of the sent text.
  const std::string usuario = ConexionDB().gUsuario;
  struct Caso {
    const char* nombre;
    std::function<void()> llamar;
    std::string esperada;  // a regular expression where the text holds the clock
    bool patron = false;
  };
  const std::vector<Caso> casos = {
      {"Cfg", [] { Cfg(" PIVA "); },
       "SELECT VALOR, valoraux FROM ta_configuracion with(nolock)  WHERE CLAVE = 'PIVA'"},
      {"Cfg de una fecha", [] { Cfg("[fecha hasta]"); },
       "SELECT VALOR, VALORAUX FROM TA_CONFIGURACION WITH(NOLOCK)  WHERE CLAVE = '[FECHA HASTA]'"},
      {"tarea del usuario", [] { TareaDelUsuario("VELOMAR"); },
       "SELECT TA_TAREAS.USUARIO, TA_MENU.Proceso, TA_MENU.Clave , TA_MENU.Nombre  FROM TA_TAREAS  with(nolock) "
       "INNER JOIN TA_MENU ON TA_TAREAS.TAREA = TA_MENU.Clave  WHERE (TA_TAREAS.USUARIO = '" +
           usuario + " ') AND (TA_MENU.Proceso LIKE '%VELOMAR%')"},
      {"salida de la auditoria", [] { RegistrarEgreso(); },
       R"(UPDATE CONTROL_ACCESO  SET EGRESO = '\d\d/\d\d/\d\d \d\d:\d\d' WHERE EGRESO IS NULL AND  ID = \d+)", true},
      {"cuenta por codigo",
       [] {
         // The search takes its arguments by reference, so each call needs locals.
         std::string codigo = "C001";
         std::unique_ptr<ado::Recordset> rs;
         bool opcional = false;
         BuscarCuenta(codigo, rs, true, opcional);
       },
       "SELECT * FROM MA_CUENTAS  with(nolock)  WHERE Codigo =  'C001'"},
      {"articulo por codigo",
       [] {
         std::string codigo = "101", descripcion, unidad, lote;
         std::unique_ptr<ado::Recordset> rs;
         bool porBarra = false;
         double cantidad = 0;
         vb::Currency importe;
         int16_t aviso = 0;
         BuscarArticulo(codigo, rs, true, porBarra, descripcion, "", unidad, "", cantidad, importe, lote, "", aviso);
       },
       "SELECT *,IDUNIDAD AS UDBASE  FROM V_MA_ARTICULOS WHERE IDARTICULO = '                      101'"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Cleared per case so that front() is this call's first statement.
    enviadas.clear();
    c.llamar();
    ASSERT_FALSE(enviadas.empty());
    // The exit audit embeds the current time and a row id, so only its shape is matched.
    if (c.patron)
      EXPECT_TRUE(std::regex_match(enviadas.front(), std::regex(c.esperada))) << enviadas.front();
    else
      EXPECT_EQ(enviadas.front(), c.esperada);
  }
}

}  // namespace
