// The values of the database object's connection string reach the driver exactly as they were
// given: quoting keeps blanks, tabs and line breaks at their ends and every ";", "=", brace or
// quote inside them, and a value the driver would cut (a NUL) is refused instead.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "db/DB_Dll.h"
#include "tests/support/OracleGrabado.h"
#include "tests/support/Semilla.h"

namespace {

std::string Llaves(const std::string& v) {
  std::string out = "{";
  for (char c : v) {
    out += c;
    if (c == '}') out += '}';
  }
  return out + "}";
}

std::string Visible(const std::string& v) {
  std::string out;
  for (char c : v) {
    if (c == '\t') out += "\\t";
    else if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\0') out += "\\0";
    else out += c;
  }
  return "[" + out + "]";
}

struct Valores {
  std::string servidor, base, usuario, password;
};

// Opens the object with the values on the recorded stand-in; what the driver was handed.
std::vector<soporte::Apertura> Abrir(const Valores& v, std::string* conexionAbierta = nullptr) {
  soporte::OracleGrabado grabado;
  grabado.tambienSqlServer = true;
  DB_Dll d;
  d.gServidor = v.servidor;
  d.gDBName = v.base;
  d.gUsuario = v.usuario;
  d.gUserPassWord = v.password;
  d.OpenServerADODB(false, ado::adUseClient, "", false, false);
  if (conexionAbierta) *conexionAbierta = d.gOpenFlag ? d.gCnn.ConnectionString : "";
  return grabado.aperturas;
}

// Each value as given: the database and user as read from the string, the password braced
// whole in the driver's string, and the string the open connection keeps (the one a reconnect
// uses) reading back the same database and user.
void EsperarExactos(const Valores& v) {
  SCOPED_TRACE("servidor " + Visible(v.servidor) + " base " + Visible(v.base) + " usuario " + Visible(v.usuario) +
               " password " + Visible(v.password));
  std::string abierta;
  auto aperturas = Abrir(v, &abierta);
  ASSERT_EQ(aperturas.size(), 1u);
  const ado::ConnectionTarget& t = aperturas[0].destino;
  const bool oracle = v.servidor.find('#') != std::string::npos;
  EXPECT_EQ(t.provider, oracle ? ado::Provider::Oracle : ado::Provider::SqlServer);
  EXPECT_EQ(t.database, v.base);
  EXPECT_EQ(t.user, v.usuario);
  if (!oracle) {
    EXPECT_EQ(t.server, v.servidor);
  }
  if (!v.password.empty()) {
    EXPECT_NE(t.odbcString.find("PWD=" + Llaves(v.password) + ";"), std::string::npos) << t.odbcString;
  }
  if (!v.usuario.empty()) {
    EXPECT_NE(t.odbcString.find("UID=" + Llaves(v.usuario) + ";"), std::string::npos) << t.odbcString;
  }
  ASSERT_FALSE(abierta.empty());
  auto deNuevo = ado::ParseConnectionString(abierta);
  EXPECT_EQ(deNuevo.database, v.base);
  EXPECT_EQ(deNuevo.user, v.usuario);
}

TEST(CadenaDeConexion, LosValoresLleganComoSeEscribieron) {
  const std::vector<std::string> valores = {"clave\t", "\tventas", "ventas\r\n", "\nx", " a ", "{a}", "a;b=c",
                                            "'q'",     "\"q\"",    "a=b",        "ñandú", "x}",  "\t",  "a\tb"};
  for (const std::string& v : valores) {
    EsperarExactos({"SRV", v, "u", "p"});
    EsperarExactos({"SRV", "ventas", v, "p"});
    EsperarExactos({"SRV", "ventas", "u", v});
    EsperarExactos({"#ORCL", v, v, v});
  }
}

// A NUL would end the string the driver reads: the login tried would not be the one given.
TEST(CadenaDeConexion, UnNuloNoLlegaAlDriver) {
  using namespace std::string_literals;
  for (const Valores& v : {Valores{"SRV", "ven\0tas"s, "u", "p"}, Valores{"SRV", "ventas", "u\0x"s, "p"},
                           Valores{"SRV", "ventas", "u", "cla\0ve"s}, Valores{"#ORCL", "ORCL", "u", "\0"s},
                           Valores{"S\0RV"s, "ventas", "u", "p"}}) {
    SCOPED_TRACE("base " + Visible(v.base) + " usuario " + Visible(v.usuario) + " password " + Visible(v.password));
    EXPECT_TRUE(Abrir(v).empty());
  }
  try {
    ado::ParseConnectionString("Provider=SQLOLEDB;Server=S;Database=D;UId=u;Pwd={a\0b}"s);
    ADD_FAILURE() << "a NUL was taken";
  } catch (const vb::VbError& e) {
    EXPECT_EQ(e.number(), ado::adErrInvalidConnection);
    EXPECT_EQ(e.description(), "La cadena de conexión contiene un carácter nulo");
  }
}

TEST(CadenaDeConexion, PropiedadCualquierValorLlegaEntero) {
  const unsigned semilla = soporte::Semilla();
  SCOPED_TRACE(soporte::TextoSemilla(semilla));
  std::mt19937 g(semilla);
  const std::vector<std::string> letras = {"a", "Z", "ñ", "É", "€", " ", "\t", "\r", "\n", ";", "=",
                                           "{", "}", "\"", "'", "#", "\\", ",", "\x0b", "é"};
  auto texto = [&](size_t max) {
    std::string s;
    for (size_t n = g() % (max + 1); n > 0; --n) s += letras[g() % letras.size()];
    return s;
  };
  for (int i = 0; i < 300 && !::testing::Test::HasFailure(); ++i) {
    Valores v;
    // A server the mapping can read: a host name first, no port or instance separators.
    v.servidor = (g() % 4 == 0 ? "#" : "srv") + texto(0);
    for (char c : texto(5))
      if (c != ',' && c != ':' && c != '\\' && c != '#') v.servidor += c;
    v.base = texto(8);
    v.usuario = texto(8);
    v.password = texto(8);
    EsperarExactos(v);
  }
}

}  // namespace
