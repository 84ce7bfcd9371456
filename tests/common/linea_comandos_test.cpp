/*
 * Tests how a command line of "@Key=value;" items is read into the eight session values, how a
 * malformed line is reported, and how a request for an unattended run is spotted even in a broken
 * line. Table rows go through LeerLineaComandos and compare each field of the result's valores. A
 * seeded property test checks PideCorridaAutomatica against the parse, then against the same line
 * with one item broken. ColaLineaComandos builds a line tail from the open session and is read
 * back by the parser, so that test opens a session with NuevaSesion and closes it with
 * CerrarSesion.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "common/LineaComandos.h"
#include "common/Sesion.h"
#include "db/DB_Dll.h"
#include "outside/runtime/Strings.h"
#include "tests/support/Semilla.h"

namespace {

// One table row: the name that suffixes the test, the input line, then the expected value of each
// of the eight fields in the order DaLosOchoValores compares them.
struct Caso {
  const char* nombre;
  const char* linea;
  const char* adicional;
  const char* menu;
  const char* server;
  const char* dbname;
  const char* usuario;
  const char* password;
  const char* logeado;
  // Expected Caja is "1" when the line names no Caja, and "" only when the line gives it empty.
  const char* caja;
};

class LeerLinea : public ::testing::TestWithParam<Caso> {};

TEST_P(LeerLinea, DaLosOchoValores) {
  const Caso& c = GetParam();
  ResultadoLinea r = LeerLineaComandos(c.linea);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.valores.ParametroAdicional, c.adicional);
  EXPECT_EQ(r.valores.Menu, c.menu);
  EXPECT_EQ(r.valores.Server, c.server);
  EXPECT_EQ(r.valores.DbName, c.dbname);
  EXPECT_EQ(r.valores.Usuario, c.usuario);
  EXPECT_EQ(r.valores.Password, c.password);
  EXPECT_EQ(r.valores.UsuarioLogeado, c.logeado);
  EXPECT_EQ(r.valores.Caja, c.caja);
}

// The rows pin these rules: keys match in any letter case, blanks around a value go and blanks
// inside stay, the first of two equal keys wins, unknown keys and "qira@" are skipped, and the
// last item may lack its ";". In "igual_en_valor" the "=" inside the value is dropped, so "A=B"
// reads as "AB". The lambda names each instance after its row.
INSTANTIATE_TEST_SUITE_P(
    Tabla, LeerLinea,
    ::testing::Values(
        Caso{"ejemplo", "PROG.EXE ; @server=SRV01; @dbname=GESTION; @Caja=2;", "", "", "SRV01", "GESTION", "", "", "", "2"},
        Caso{"mayusculas", "@SERVER=A; @DBNAME=B; @USUARIO=C; @PASSWORD=D;", "", "", "A", "B", "C", "D", "", "1"},
        Caso{"orden", "@Caja=3; @UsuarioLogeado=ana; @Usuario=juan; @Server=S;", "", "", "S", "", "juan", "", "ana", "3"},
        Caso{"logeado_antes_que_usuario", "@UsuarioLogeado=ANA; @Usuario=JUAN;", "", "", "", "", "JUAN", "", "ANA", "1"},
        Caso{"logeado_sin_usuario", "@UsuarioLogeado=ANA;", "", "", "", "", "", "", "ANA", "1"},
        Caso{"blancos", "@dbname= GESTION ; @Menu =  M1 ;", "", "M1", "", "GESTION", "", "", "", "1"},
        Caso{"valor_con_blancos", "@DbName=/datos/mi base/g.db;", "", "", "", "/datos/mi base/g.db", "", "", "", "1"},
        Caso{"igual_en_valor", "@Password=A=B;", "", "", "", "", "", "AB", "", "1"},
        Caso{"caja_vacia", "@Caja=;", "", "", "", "", "", "", "", ""},
        Caso{"auto_sin_punto_y_coma", "@Server=S; @ParametroAdicional=AUTO", "AUTO", "", "S", "", "", "", "", "1"},
        Caso{"qira_y_claves_ajenas", "@server=S; qira@ ; @Otra=1; @Usuario=U;", "", "", "S", "", "U", "", "", "1"},
        Caso{"primera_gana", "@Usuario=A; @Usuario=B;", "", "", "", "", "A", "", "", "1"},
        Caso{"vacia", "", "", "", "", "", "", "", "", "1"},
        Caso{"oracle", "@Server=#ORA1; @DbName=XE;", "", "", "#ORA1", "XE", "", "", "", "1"}),
    [](const auto& info) { return std::string(info.param.nombre); });

// Each bad line must fail with the common heading plus the offending key or the missing ";".
// "oculta" is a password value swallowed into the @Usuario item, and it must not leak into the
// message.
TEST(LeerLineaMalFormada, DaUnMensajeClaroSinMostrarLaClave) {
  struct {
    const char* linea;
    const char* parte;
  } casos[] = {
      {"@Server SRV01;", "@Server"},
      {"@Server=SRV01 @DbName=X;", "falta el \";\""},
      {"@Usuario=juan @Password=oculta;", "@Usuario"},
      {"@Password;", "@Password"},
  };
  for (const auto& c : casos) {
    ResultadoLinea r = LeerLineaComandos(c.linea);
    EXPECT_FALSE(r.ok) << c.linea;
    EXPECT_NE(r.error.find("La línea de comandos no es válida"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find(c.parte), std::string::npos) << r.error;
    EXPECT_EQ(r.error.find("oculta"), std::string::npos) << r.error;
  }
}

// However malformed, a line that asks for the unattended run is known as one: nothing may wait.
TEST(PideCorridaAutomatica, SeReconoceAunaEnUnaLineaMalFormada) {
  // AUTO counts in any case and with blanks, before a broken item, glued to the next key, or with
  // an "=" inside it. A longer word, a key without "=", or an empty value does not count, even
  // when another key's value is AUTO.
  struct {
    const char* linea;
    bool automatica;
  } casos[] = {
      {"@Server=S; @Usuario ADMIN; @ParametroAdicional=AUTO;", true},
      {"@Caja=1@Menu=X; @ParametroAdicional=AUTO;", true},
      {"@ParametroAdicional=AUTO@Menu=X;", true},
      {"@parametroadicional = auto ;@Server", true},
      {"@ParametroAdicional=AUTO", true},
      {"@ParametroAdicional=A=UTO;", true},
      {"@ParametroAdicional=AUTOMATICO; @Usuario X;", false},
      {"@ParametroAdicional AUTO; @Usuario X;", false},
      {"@ParametroAdicional=; @Menu=AUTO;", false},
      {"@Usuario ADMIN;", false},
  };
  for (const auto& c : casos) EXPECT_EQ(PideCorridaAutomatica(c.linea), c.automatica) << c.linea;
}

// Property: on a well-formed line it agrees with the parse, and cutting or joining items
// (dropping a ";" or a "=") never loses the request of the unattended run before it.
TEST(PideCorridaAutomatica, PropiedadConcuerdaConLaLecturaYSobreviveALosErrores) {
  // The seed is traced so that a failing run can be repeated.
  const unsigned seed = soporte::Semilla();
  SCOPED_TRACE(soporte::TextoSemilla(seed));
  std::mt19937 azar(seed);
  const char* claves[] = {"@Server", "@DbName", "@Usuario", "@Password", "@Menu", "@Caja", "@UsuarioLogeado"};
  const char* adicionales[] = {"AUTO", "auto", " AUTO ", "", "0", "MANUAL", "AUTOS"};
  for (int n = 0; n < 2000; ++n) {
    std::vector<std::string> items;
    // From zero to four random items with values "v0" to "v99". The ParametroAdicional item is
    // then put at any position from first to last.
    for (int k = static_cast<int>(azar() % 5); k > 0; --k)
      items.push_back(std::string(claves[azar() % 7]) + "=v" + std::to_string(azar() % 100));
    const std::string adicional = adicionales[azar() % 7];
    items.insert(items.begin() + static_cast<long>(azar() % (items.size() + 1)), "@ParametroAdicional=" + adicional);
    std::string linea;
    // Every item ends in "; ", so the line is well formed and must parse.
    for (const auto& i : items) linea += i + "; ";
    const ResultadoLinea r = LeerLineaComandos(linea);
    ASSERT_TRUE(r.ok) << linea;
    // The expected answer comes from the parse: the value is trimmed and compared to "AUTO"
    // without regard to case. So " AUTO " and "auto" count, but "AUTOS" does not.
    const bool pide = vb::EqualsText(vb::Trim(r.valores.ParametroAdicional), "AUTO");
    EXPECT_EQ(PideCorridaAutomatica(linea), pide) << linea;
    // Break one other item: its ";" or its "=" goes.
    std::string rota = linea;
    // The key found is never the ParametroAdicional item. If no item of that key was drawn, the
    // iteration stops here. Every item has both "=" and ";", so q always lands inside the same
    // item.
    const size_t p = rota.find(claves[azar() % 7]);
    if (p == std::string::npos) continue;
    const size_t q = azar() % 2 ? rota.find(';', p) : rota.find('=', p);
    rota.erase(q, 1);
    EXPECT_EQ(PideCorridaAutomatica(rota), pide) << rota;
  }
}

TEST(ColaLineaComandos, SeLeeDeVueltaConLosMismosValores) {
  // ColaLineaComandos takes server, database, user and password from the connection object, and
  // the logged user and Caja from the session globals.
  NuevaSesion();
  DB_Dll& cn = ConexionDB();
  cn.gServidor = "SRV01";
  cn.gDBName = "GESTION";
  cn.gUsuario = "juan";
  cn.gUserPassWord = "x1y2";
  gUsuarioLogeado() = "Ana";
  gCaja() = "4";
  std::string cola = ColaLineaComandos("PARAM");
  // The tail starts with " ; " so it can follow a program name, and its "qira@ " item is one the
  // parser skips.
  EXPECT_EQ(cola,
            " ; @server=SRV01; @dbname=GESTION; @usuario=juan; @Password=x1y2; @ParametroAdicional=PARAM; "
            "qira@ ; @UsuarioLogeado = Ana; @Caja=4;");
  ResultadoLinea r = LeerLineaComandos("OTRO.EXE" + cola);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.valores.Server, "SRV01");
  EXPECT_EQ(r.valores.DbName, "GESTION");
  EXPECT_EQ(r.valores.Usuario, "juan");
  EXPECT_EQ(r.valores.Password, "x1y2");
  EXPECT_EQ(r.valores.ParametroAdicional, "PARAM");
  EXPECT_EQ(r.valores.UsuarioLogeado, "Ana");
  EXPECT_EQ(r.valores.Caja, "4");
  CerrarSesion();
}

// A "name/" prefix and a ":port" suffix are removed, whichever of them is present.
TEST(NormalizarServidor, QuitaProtocoloYPuerto) {
  EXPECT_EQ(NormalizarServidor("tcp/SRV01:1433"), "SRV01");
  EXPECT_EQ(NormalizarServidor("SRV01"), "SRV01");
  EXPECT_EQ(NormalizarServidor("SRV01:1433"), "SRV01");
  EXPECT_EQ(NormalizarServidor("np/SRV02"), "SRV02");
}

}  // namespace
