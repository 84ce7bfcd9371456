/*
 * Tests building SQL text from field and value pairs and running scripts of statements.
 * AgregarCampoValor turns a typed value into a literal by a mark ("'" quoted text, "@" amount, ""
 * as typed) and appends it to the session's gCamposValores list; a final true starts the list
 * afresh. ArmarSentenciaSQL turns the list into an INSERT or an UPDATE, appended with an empty
 * entry after it. ArmarScript joins the statements into one transaction text.
 * GActualizarDatoScript runs them, reporting a failure by dialog, AUX_ERR row and KZERR.LOG, or
 * returning it to the caller. Tests bracket themselves with NuevaSesion and CerrarSesion, or use
 * the SesionSqlite fixture and open the database with Iniciar.
 */
#include <gtest/gtest.h>

#include "BaseDePrueba.h"
#include "common/Errores.h"
#include "common/Sesion.h"
#include "common/ScriptSQL.h"
#include "outside/data/Ado.h"
#include "outside/runtime/VbError.h"
#include "tests/support/RegionalIngles.h"

namespace {

using prueba::SesionSqlite;

// Amounts keep every digit Currency holds: a Double on the way would round the largest ones.
TEST(AgregarCampoValor, ImporteConTodosSusDigitos) {
  // Under the default settings a comma is the decimal mark. Trailing zeros go ("12,50" gives
  // 12.5), "-0" gives 0, and the Currency limits come through exact.
  NuevaSesion();
  const struct {
    const char* tecleado;
    const char* literal;
  } casos[] = {
      {"922337203685477,5807", "922337203685477.5807"},
      {"-922337203685477,5808", "-922337203685477.5808"},
      {"123456789012,3456", "123456789012.3456"},
      {"12,50", "12.5"},
      {"-0", "0"},
  };
  for (const auto& c : casos) {
    std::string v = c.tecleado;
    AgregarCampoValor("A", v, "@", true);
    EXPECT_EQ(gCamposValores()[0].Valor, c.literal) << c.tecleado;
  }
  CerrarSesion();
}

// An amount is read by the rule of the forms' amount boxes under both settings: a text that
// is no amount or leaves a doubt ("1,234" under English settings) never becomes another number
// in a statement.
TEST(AgregarCampoValor, UnaSolaReglaParaLeerImportes) {
  NuevaSesion();
  struct Caso {
    const char* tecleado;
    const char* literal;  // "" refused
  };
  // Under English settings a comma is read only as a grouping of three digits beside a period or
  // another group. So "1,234" alone is refused while "1,234,567" and "1,234.5" pass. Under Spanish
  // settings "1.234" is refused in the same way.
  const Caso ingles[] = {{"1,234", ""},        {"12,5", ""},   {"-637,837", ""}, {"5857756,0", ""},
                         {"1,234.5", "1234.5"}, {"12.5", "12.5"}, {"1,234,567", "1234567"}, {"abc", ""}};
  const Caso espanol[] = {{"1.234", ""}, {"1.23.456", ""}, {"12,5", "12.5"}, {"12.5", "12.5"}, {"1.234,5", "1234.5"}};
  for (const bool enIngles : {true, false}) {
    if (enIngles) sys::Regional::set(soporte::RegionalIngles());
    for (const Caso& c : enIngles ? std::vector<Caso>(std::begin(ingles), std::end(ingles))
                                  : std::vector<Caso>(std::begin(espanol), std::end(espanol))) {
      SCOPED_TRACE(std::string(enIngles ? "ingles " : "espanol ") + c.tecleado);
      std::string v = c.tecleado;
      if (*c.literal) {
        AgregarCampoValor("A", v, "@", true);
        EXPECT_EQ(gCamposValores()[0].Valor, c.literal);
      } else {
        // A refusal throws VbError 13, and its description quotes the typed text.
        try {
          AgregarCampoValor("A", v, "@", true);
          ADD_FAILURE() << "written as " << gCamposValores()[0].Valor;
        } catch (const vb::VbError& e) {
          EXPECT_EQ(e.number(), 13);
          EXPECT_NE(e.description().find(c.tecleado), std::string::npos) << e.description();
        }
      }
    }
    // Default settings are restored, so the Spanish pass and later tests do not run under English
    // ones.
    sys::Regional::set(sys::Regional{});
  }
  CerrarSesion();
}

TEST(ArmarSentenciaSQL, InsertYUpdate) {
  NuevaSesion();
  // With the "@" mark, "null" becomes Null and an empty value becomes 0, as the INSERT below
  // shows.
  std::string v1 = "O'Brien", v2 = "12,5", v3 = "null", v4 = "7", v5 = "";
  AgregarCampoValor("A", v1, "'", true);
  EXPECT_EQ(v1, "O'Brien");  // the caller's value is the operator's data: left alone
  AgregarCampoValor("B", v2, "@", false);
  AgregarCampoValor("C", v3, "@", false);
  AgregarCampoValor("D", v4, "", false);
  AgregarCampoValor("E", v5, "@", false);
  std::vector<std::string> sentencias;
  std::string condicion;
  // false asks for an INSERT. The final true keeps the list, so the same pairs serve the UPDATE
  // below.
  ArmarSentenciaSQL(gCamposValores(), sentencias, "T", false, condicion, true);
  ASSERT_EQ(sentencias.size(), 2u);
  EXPECT_EQ(sentencias[0], "INSERT INTO T (A,B,C,D,E) VALUES ('O''Brien',12.5,Null,7,0)");
  EXPECT_EQ(sentencias[1], "");
  // Kept list: an UPDATE of the same pairs; a bare condition gains " WHERE ".
  condicion = "ID = 5";
  ArmarSentenciaSQL(gCamposValores(), sentencias, "T", true, condicion, false);
  // The bare condition becomes " WHERE ID = 5" and is joined after a space, hence the two blanks.
  // With the final false the list is left as a single empty pair.
  EXPECT_EQ(sentencias[2], "UPDATE T SET A = 'O''Brien',B = 12.5,C = Null,D = 7,E = 0  WHERE ID = 5");
  EXPECT_EQ(condicion, " WHERE ID = 5");
  ASSERT_EQ(gCamposValores().size(), 1u);
  EXPECT_TRUE(gCamposValores()[0].Campo.empty());
  std::string x = "1";
  AgregarCampoValor("X", x, "'", true);
  condicion = "where X = 2";
  ArmarSentenciaSQL(gCamposValores(), sentencias, "T", true, condicion, false);
  // A condition that already starts with "where" is kept as given, after one space.
  EXPECT_EQ(sentencias[4], "UPDATE T SET X = '1' where X = 2");
  CerrarSesion();
}

// A WHERE inside a literal, a comment or a name is no WHERE of the condition: the statement
// still gets its own.
TEST(ArmarSentenciaSQL, UnWhereEscritoNoEsElDeLaCondicion) {
  NuevaSesion();
  // A WHERE inside quotes, a comment, brackets or a longer word must not stop " WHERE " from being
  // added.
  for (const char* c : {"NOTA = 'WHERE'", "ID = 5 /* WHERE */", "[WHERE] = 1", "NOWHERE = 1"}) {
    std::string x = "1";
    AgregarCampoValor("X", x, "'", true);
    std::vector<std::string> sentencias;
    std::string condicion = c;
    ArmarSentenciaSQL(gCamposValores(), sentencias, "T", true, condicion, false);
    EXPECT_EQ(sentencias[0], std::string("UPDATE T SET X = '1'  WHERE ") + c);
  }
  CerrarSesion();
}

TEST(ArmarScript, TextoDeLaTransaccion) {
  // A list with only blank entries yields "" and no transaction header.
  EXPECT_EQ(ArmarScript({"", "S1", "  ", "S2", ""}), "BEGIN TRANSACTION \r\r\rS1\rS2\r");
  EXPECT_EQ(ArmarScript({"", " "}), "");
}

// The literal follows the column type read from the open recordset, and brackets are taken off the
// name. The VARCHAR(4) and VARCHAR(29) columns get blanks on the left up to their width, while
// VARCHAR(30) is only trimmed. An all-blank text becomes Null, an empty integer 0, a BIT "N" '0'
// and any other text '1'. An impossible date becomes Null, and a valid one an ISO text.
TEST_F(SesionSqlite, AgregarCampoSegunTipo) {
  ASSERT_TRUE(Iniciar(Linea()).ok);
  prueba::Ejecutar(base_, "CREATE TABLE TIPOS (cod VARCHAR(4) COLLATE SQLSERVER_CI, largo VARCHAR(30) COLLATE SQLSERVER_CI, "
                          "corto VARCHAR(29) COLLATE SQLSERVER_CI, n INTEGER, b BIT, m MONEY, f DATETIME);");
  ado::Recordset rs;
  rs.Open("SELECT * FROM TIPOS", ConexionDB().gCnn, ado::adOpenStatic, ado::adLockReadOnly);
  const std::string corto = "'" + std::string(26, ' ') + "abc'";
  struct {
    const char* campo;
    const char* valor;
    std::string literal;
  } casos[] = {{"[cod]", "7", "'   7'"},   {"cod", "  ", "Null"},      {"largo", " abc ", "'abc'"},
               {"corto", "abc", corto}, {"largo", "it's", "'it''s'"}, {"n", "", "0"}, {"n", "12", "12"},
               {"b", "N", "'0'"},         {"b", "xyz", "'1'"},         {"m", "1234,5", "1234.5"},
               {"f", "31/02/2024", "Null"}, {"f", "25/12/2024", "'2024-12-25T00:00:00'"}};
  for (const auto& c : casos) {
    std::string campo = c.campo, valor = c.valor;
    AgregarCampoSegunTipo(rs, campo, valor, true);
    EXPECT_EQ(campo.find('['), std::string::npos);
    EXPECT_EQ(gCamposValores()[0].Valor, c.literal) << c.campo << " " << c.valor;
  }
  rs.Close();
}

// The second insert breaks the key, so the error number is 2627 and the first insert is undone as
// well. One dialog is shown, and one AUX_ERR row records the process, error, script and user.
TEST_F(SesionSqlite, GuionQueFallaEnSuSegundaSentenciaSeDeshaceEntero) {
  ASSERT_TRUE(Iniciar(Linea()).ok);
  dialogos_->shown.clear();
  std::vector<std::string> sentencias = {"", "INSERT INTO PRUEBA (id,nombre) VALUES (1,'a')", "",
                                         "INSERT INTO PRUEBA (id,nombre) VALUES (1,'b')", "",
                                         "INSERT INTO PRUEBA (id,nombre) VALUES (2,'c')", ""};
  bool hubo = false;
  int32_t nro = -1;
  std::string script, mensaje;
  GActualizarDatoScript(sentencias, hubo, nro, false, false, script, mensaje, true);
  EXPECT_TRUE(hubo);
  EXPECT_EQ(nro, 2627);
  EXPECT_EQ(script, ArmarScript(sentencias));
  EXPECT_TRUE(Consultar("SELECT id FROM PRUEBA").empty());
  ASSERT_EQ(dialogos_->shown.size(), 1u);
  EXPECT_EQ(dialogos_->shown[0].title, "Aviso al Operador!");
  EXPECT_EQ(dialogos_->shown[0].prompt.rfind("2627 : ", 0), 0u) << dialogos_->shown[0].prompt;
  auto aux = Consultar("SELECT Proceso, Error, SQL, Usuario FROM AUX_ERR");
  ASSERT_EQ(aux.size(), 1u);
  EXPECT_EQ(aux[0], "VELOMAR|2627|" + script + "|juan");
  // The connection is usable and not left inside a transaction.
  sentencias = {"INSERT INTO PRUEBA (id,nombre) VALUES (3,'d')", ""};
  // A clean run resets hubo to false and nro to 0, which shows that no transaction was left open
  // by the failure.
  GActualizarDatoScript(sentencias, hubo, nro, false, false, script, mensaje, true);
  EXPECT_FALSE(hubo);
  EXPECT_EQ(nro, 0);
  EXPECT_EQ(Consultar("SELECT id, nombre FROM PRUEBA"), std::vector<std::string>{"3|d"});
}

// A trigger that quotes the session's password: neither the boxes, the error row, the log nor
// the text handed back carry it.
TEST_F(SesionSqlite, ClaveCitadaPorLaBaseNoSeMuestraNiSeGuarda) {
  // The trigger's message quotes the session's password. The message handed back must hide it
  // whether the error is returned to the caller or not.
  ASSERT_TRUE(Iniciar(Linea()).ok);
  dialogos_->shown.clear();
  prueba::Ejecutar(base_, "CREATE TRIGGER PRUEBA_CLAVE BEFORE INSERT ON PRUEBA "
                          "BEGIN SELECT RAISE(ABORT, 'la clave secreta1 no es valida'); END;");
  const std::vector<std::string> sentencias = {"INSERT INTO PRUEBA (id,nombre) VALUES (1,'a')", ""};
  for (bool devolver : {false, true}) {
    bool hubo = false;
    int32_t nro = 0;
    std::string script, mensaje;
    GActualizarDatoScript(sentencias, hubo, nro, devolver, devolver, script, mensaje, true);
    EXPECT_TRUE(hubo);
    EXPECT_EQ(mensaje.find("secreta1"), std::string::npos) << mensaje;
  }
  // AvisarError is fed the same text directly, so its dialog, its AUX_ERR row and the log must
  // keep "no es valida" but not the password.
  AvisarError(ErrInfo{-2147217900, "la clave secreta1 no es valida", "Velomar"});
  ASSERT_FALSE(dialogos_->shown.empty());
  for (const ui::Shown& s : dialogos_->shown) EXPECT_EQ(s.prompt.find("secreta1"), std::string::npos) << s.prompt;
  const auto filas = Consultar("SELECT Descripcion FROM AUX_ERR");
  ASSERT_FALSE(filas.empty());
  EXPECT_NE(filas[0].find("no es valida"), std::string::npos) << filas[0];
  for (const std::string& f : filas) EXPECT_EQ(f.find("secreta1"), std::string::npos) << f;
  const std::string log = prueba::LeerArchivo(carpeta_ + "/KZERR.LOG");
  EXPECT_NE(log.find("no es valida"), std::string::npos);
  EXPECT_EQ(log.find("secreta1"), std::string::npos);
}

// The fourth argument true returns the failure to the caller. No dialog is shown and mensaje
// carries the plain description. The earlier insert of id 5 is still undone, and an AUX_ERR row
// with an empty description is still written.
TEST_F(SesionSqlite, DuplicadoDevueltoAlLlamador) {
  ASSERT_TRUE(Iniciar(Linea()).ok);
  dialogos_->shown.clear();
  prueba::Ejecutar(base_, "INSERT INTO PRUEBA VALUES (1, 'x');");
  std::vector<std::string> sentencias = {"INSERT INTO PRUEBA (id,nombre) VALUES (5,'a')", "",
                                         "INSERT INTO PRUEBA (id,nombre) VALUES (1,'b')", ""};
  bool hubo = false;
  int32_t nro = 0;
  std::string script, mensaje;
  GActualizarDatoScript(sentencias, hubo, nro, true, false, script, mensaje, true);
  EXPECT_TRUE(hubo);
  EXPECT_EQ(nro, 2627);
  EXPECT_FALSE(mensaje.empty());
  EXPECT_EQ(mensaje.find("2627 : "), std::string::npos);  // the plain description
  EXPECT_TRUE(dialogos_->shown.empty());
  EXPECT_EQ(Consultar("SELECT id FROM PRUEBA"), std::vector<std::string>{"1"});
  EXPECT_EQ(Consultar("SELECT Error, Descripcion FROM AUX_ERR"), std::vector<std::string>{"2627|"});
}

// The caller's confirmation reads inside the script's transaction: refused, the script is
// undone as a failure said by the caller, with no dialog or error row of the runner; accepted,
// it is committed as always.
TEST_F(SesionSqlite, GuionNoConfirmadoSeDeshaceEntero) {
  // The callback runs inside the open transaction, so ExisteEnTabla already sees the new row. A
  // refusal sets hubo with nro 0 and undoes everything, without a dialog or an AUX_ERR row. Either
  // way no transaction stays open.
  ASSERT_TRUE(Iniciar(Linea()).ok);
  dialogos_->shown.clear();
  const std::vector<std::string> sentencias = {"", "INSERT INTO PRUEBA (id,nombre) VALUES (1,'a')", "",
                                               "UPDATE PRUEBA SET nombre = 'b' WHERE id = 7", ""};
  for (const bool confirmado : {false, true}) {
    SCOPED_TRACE(confirmado ? "confirmado" : "rechazado");
    bool hubo = !confirmado;
    int32_t nro = -1;
    std::string script, mensaje;
    bool vioSuFila = false;
    GActualizarDatoScript(sentencias, hubo, nro, false, false, script, mensaje, true, [&] {
      vioSuFila = ConexionDB().ExisteEnTabla("PRUEBA", "1", "id", nullptr, 3, "", true);
      return confirmado;
    });
    EXPECT_TRUE(vioSuFila);
    EXPECT_EQ(hubo, !confirmado);
    EXPECT_EQ(nro, 0);
    EXPECT_EQ(script, ArmarScript(sentencias));
    EXPECT_EQ(Consultar("SELECT id FROM PRUEBA"), confirmado ? std::vector<std::string>{"1"} : std::vector<std::string>{});
    EXPECT_TRUE(dialogos_->shown.empty());
    EXPECT_TRUE(Consultar("SELECT Error FROM AUX_ERR").empty());
    EXPECT_FALSE(ConexionDB().gCnn.StatementTransactionOpen());
  }
}

// A list with only blank entries leaves hubo false but does not touch nro, script or mensaje.
TEST_F(SesionSqlite, ListaVaciaNoEjecutaNada) {
  ASSERT_TRUE(Iniciar(Linea()).ok);
  bool hubo = true;
  int32_t nro = 99;
  std::string script = "antes", mensaje = "antes";
  GActualizarDatoScript({"", "  "}, hubo, nro, false, false, script, mensaje, true);
  EXPECT_FALSE(hubo);
  EXPECT_EQ(nro, 99);
  EXPECT_EQ(script, "antes");
  EXPECT_EQ(mensaje, "antes");
}

}  // namespace
