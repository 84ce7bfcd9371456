// Codes of auxiliary tables found or created from a description, and the code-table
// statements of a save.
#include <gtest/gtest.h>

#include "articles/ServicioArticulos.h"
#include "common/ScriptSQL.h"
#include "tests/articles/form_base.h"
#include "tests/articles/media_comun.h"

namespace {

using articles::ElCodigoAuxiliar;
using formart::BaseArticulos;

// Tests ElCodigoAuxiliar, which finds the code of an auxiliary-table row by its description or
// inserts a new row with the next free code, across rubros, brands, units, families, colours,
// sizes, sex and side. Each test runs on a fresh fixture database and inspects the stored rows and
// the dialog messages. It also checks SentenciasTablasCodigo and SentenciasTablaCodigo, which
// build the guarded insert and update statements a save runs for the three code tables.
class Codigos : public BaseArticulos {
 protected:
  std::string Codigo(const std::string& tabla, std::string desc) { return ElCodigoAuxiliar(tabla, desc); }
};

TEST_F(Codigos, DescripcionExistenteDevuelveSuCodigo) {
  std::string d = "Almacen";
  EXPECT_EQ(ElCodigoAuxiliar("v_ta_rubros", d), "   5");
  d = "unidad";  // case ignored, as the database compares
  EXPECT_EQ(ElCodigoAuxiliar("V_TA_UNIDAD", d), "  UN");
  // The count still equals the fixture's single rubro row, so a lookup that finds the description
  // inserts nothing.
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM V_TA_RUBROS")[0], "1");
}

TEST_F(Codigos, PrimerCodigoDeUnaTablaSinCodigosEs1000) {
  formart::Ejecutar(base_, "DELETE FROM V_TA_TIPOARTICULO; DELETE FROM V_TA_RUBROS;");
  EXPECT_EQ(Codigo("V_TA_TipoArticulo", "Marca Nueva"), "1000");
  EXPECT_EQ(Uno("SELECT IDTIPO || '|' || DESCRIPCION FROM V_TA_TIPOARTICULO"), "1000|Marca Nueva");
  EXPECT_EQ(Codigo("v_ta_rubros", "Bebidas"), "1000");
  // Each new code is one past the highest code in the table.
  EXPECT_EQ(Codigo("v_ta_rubros", "Limpieza"), "1001");
  EXPECT_TRUE(Mensajes().empty());
}

TEST_F(Codigos, SerieDelBlancoYDeLosDigitos) {
  formart::Ejecutar(base_, "DELETE FROM V_TA_RUBROS; INSERT INTO V_TA_RUBROS (IDRUBRO, DESCRIPCION) VALUES ('  12', 'a');");
  // The next code keeps four characters: '  12' gives ' 013' and '1999' gives '2000', while ' 999'
  // and '9999' go back to '1000'.
  EXPECT_EQ(Codigo("v_ta_rubros", "b"), " 013");
  formart::Ejecutar(base_, "DELETE FROM V_TA_RUBROS; INSERT INTO V_TA_RUBROS (IDRUBRO, DESCRIPCION) VALUES ('1999', 'a');");
  EXPECT_EQ(Codigo("v_ta_rubros", "b"), "2000");
  formart::Ejecutar(base_, "DELETE FROM V_TA_RUBROS; INSERT INTO V_TA_RUBROS (IDRUBRO, DESCRIPCION) VALUES (' 999', 'a');");
  EXPECT_EQ(Codigo("v_ta_rubros", "b"), "1000");
  formart::Ejecutar(base_, "DELETE FROM V_TA_RUBROS; INSERT INTO V_TA_RUBROS (IDRUBRO, DESCRIPCION) VALUES ('9999', 'a');");
  EXPECT_EQ(Codigo("v_ta_rubros", "b"), "1000");  // the first free digit
  // Every digit series used up: the capitals follow.
  std::string todos = "DELETE FROM V_TA_RUBROS;";
  // The loop inserts '1999' through '9999', one row for each leading digit, so no digit series has
  // room left and codes move on to letters.
  for (char d = '1'; d <= '9'; ++d)
    todos += std::string("INSERT INTO V_TA_RUBROS (IDRUBRO, DESCRIPCION) VALUES ('") + d + "999', 'x" + d + "');";
  formart::Ejecutar(base_, todos);
  EXPECT_EQ(Codigo("v_ta_rubros", "b"), "A001");
  EXPECT_EQ(Codigo("v_ta_rubros", "c"), "A002");
}

TEST_F(Codigos, LimpiaLaDescripcionDelLlamador) {
  std::string d = "O'Neil, \"el\" bueno";
  std::string c = ElCodigoAuxiliar("v_ta_unidad", d);
  // The apostrophe, the comma and the double quotes are removed from the caller's own string, and
  // the cleaned text is what gets stored.
  EXPECT_EQ(d, "ONeil el bueno");
  EXPECT_FALSE(c.empty());
  EXPECT_EQ(Uno("SELECT DESCRIPCION FROM V_TA_UNIDAD WHERE IDUNIDAD = '" + c + "'"), "ONeil el bueno");
  // An unknown table cleans the text and touches nothing.
  d = "a'b";
  // An unknown table yields an empty code.
  EXPECT_EQ(ElCodigoAuxiliar("V_TA_COLORES", d), "");
  EXPECT_EQ(d, "ab");
}

TEST_F(Codigos, InsercionFallidaNoDevuelveCodigo) {
  struct Caso {
    const char* tabla;       // as the caller names it
    const char* tablaBase;   // where the trigger refuses the row
    std::string descripcion;
  };
  // Chr(255) separates the levels of a family description.
  const std::string sep = vb::Chr(255);
  for (const Caso& c : std::vector<Caso>{{"v_ta_rubros", "V_TA_RUBROS", "Nueva"},
                                         {"V_TA_TipoArticulo", "V_TA_TIPOARTICULO", "Nueva"},
                                         {"v_ta_unidad", "V_TA_UNIDAD", "Nueva"},
                                         {"v_ta_familias", "V_TA_FAMILIAS", "Bebidas" + sep + "Aguas"},
                                         {"Color", "TA_CONFIGURACION", "Azul"}}) {
    SCOPED_TRACE(c.tabla);
    // The trigger aborts every insert into the table that receives the row; for "Color" this is
    // TA_CONFIGURACION.
    formart::Ejecutar(base_, std::string("CREATE TRIGGER rechazo BEFORE INSERT ON ") + c.tablaBase +
                                 " BEGIN SELECT RAISE(ABORT, 'rechazado'); END;");
    dialogos_->shown.clear();
    EXPECT_EQ(Codigo(c.tabla, c.descripcion), "");
    // The refusal is shown exactly once, carrying the database's own text, and no code is returned
    // for the row that was not written.
    ASSERT_EQ(Mensajes().size(), 1u);
    EXPECT_NE(Mensajes()[0].find("rechazado"), std::string::npos);
    formart::Ejecutar(base_, "DROP TRIGGER rechazo;");
  }
}

TEST_F(Codigos, ControlesDelServicioMaestroNoLleganAlSql) {
  media_prueba::ServidorPrueba servidor;
  servidor.responder = [](const std::string&) {
    return media_prueba::Respuesta{
        200, "application/json",
        R"({"descripcion":"LECHE\u0000 ENTERA","descRubro":"LACTEOS\u0000X","descMarca":"MARCA\u0001\tSUR",)"
        R"("descUnidad":"LT"})",
        false};
  };
  auto& f = Form();
  articles::ServicioArticulos s;
  s.vista.txtFields = &f.txtFields;
  // The service creates missing codes through the form's ElCodigo and calls the local test server
  // instead of a real one.
  s.elCodigo = [&f](const std::string& tabla, std::string& texto) { return f.ElCodigo(tabla, texto); };
  s.direccionBase = [&servidor] { return servidor.Base() + "/art/"; };
  std::string codigo = "779", mensaje;
  bool error = false;
  EXPECT_EQ(s.ObtenerDescMaestra(codigo, error, mensaje), "LECHE ENTERA");
  EXPECT_TRUE(Mensajes().empty()) << Mensajes()[0];
  EXPECT_FALSE(error);
  // Each box holds the code of a row that exists, with the cleaned description.
  EXPECT_EQ(Uno("SELECT DESCRIPCION FROM V_TA_RUBROS WHERE IDRUBRO = '" + f.TextoCampo("IdRubro") + "'"), "LACTEOSX");
  EXPECT_EQ(Uno("SELECT DESCRIPCION FROM V_TA_TIPOARTICULO WHERE IDTIPO = '" + f.TextoCampo("IdTipo") + "'"),
            "MARCA SUR");
}

TEST_F(Codigos, SexoYLado) {
  const std::pair<const char*, const char*> casos[] = {
      {"M", "M"}, {"masculino", "M"}, {"MEN", "M"}, {" M", "U"}, {"female", "F"}, {"", "F"},
      {"Derecha", "D"}, {"izquierdo", "I"}, {"otro", "U"}};
  // Only exact or word matches count: "masculino" and "MEN" give M, " M" with a leading blank
  // gives U, an empty text gives F, and "otro" gives U.
  for (auto [d, r] : casos) EXPECT_EQ(Codigo("Sexo", d), r) << d;
}

TEST_F(Codigos, ColoresYTallesEnLaConfiguracion) {
  const std::string rojo = Codigo("Color", " Rojo ");
  // A colour code is 24 blanks followed by a running number that starts at 1. The row is keyed
  // COLOR_ART_ plus the trimmed name, in group DATOS.
  EXPECT_EQ(rojo, std::string(24, ' ') + "1");
  EXPECT_EQ(Uno("SELECT Grupo || '|' || VALOR || '|' || DESCRIPCION FROM TA_CONFIGURACION WHERE CLAVE = 'COLOR_ART_Rojo'"),
            "DATOS|Rojo|" + rojo);
  EXPECT_EQ(Codigo("Color", "Verde"), std::string(24, ' ') + "2");
  EXPECT_EQ(Codigo("color", "rojo"), rojo);  // already there: nothing written
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM TA_CONFIGURACION WHERE CLAVE LIKE 'COLOR_ART_%'")[0], "2");
  EXPECT_EQ(Codigo("Talle", "XL"), std::string(24, ' ') + "1");
  // A size made only of blanks yields an empty code.
  EXPECT_EQ(Codigo("Talle", "  "), "");
}

TEST_F(Codigos, FamiliasPorNiveles) {
  const std::string sep = vb::Chr(255);
  std::string d = "Bebidas" + sep + "Gaseosas";
  // Each level takes two digits after its parent's code, so Bebidas is 01 and Gaseosas 0101. The
  // caller's text is left holding only the last level.
  EXPECT_EQ(ElCodigoAuxiliar("v_ta_familias", d), "0101");
  EXPECT_EQ(d, "Gaseosas");
  d = "Bebidas" + sep + "Aguas";
  EXPECT_EQ(ElCodigoAuxiliar("v_ta_familias", d), "0102");
  d = "Almacen" + sep + " " + sep + "Harinas";  // a blank level is skipped
  // Almacen becomes family 02, and Harinas, with the blank middle level dropped, becomes 0201.
  EXPECT_EQ(ElCodigoAuxiliar("v_ta_familias", d), "0201");
  EXPECT_EQ(Consultar("SELECT IDFAMILIA || '|' || DESCRIPCION FROM V_TA_FAMILIAS ORDER BY IDFAMILIA"),
            (std::vector<std::string>{"01|Bebidas", "0101|Gaseosas", "0102|Aguas", "02|Almacen", "0201|Harinas"}));
}

// The code tables' statements, run as a save runs them: in its one script.
void GrabarTablasCodigo(const std::string codigos[3], const std::string altas[3], const std::string cambios[3]) {
  std::vector<std::string> sentencias;
  articles::SentenciasTablasCodigo(codigos, altas, cambios, sentencias);
  bool huboError = false;
  int32_t nro = 0;
  std::string script, mensaje;
  // The error flag and message are not read here; callers check the dialogs and the tables
  // instead.
  GActualizarDatoScript(sentencias, huboError, nro, false, false, script, mensaje, true);
}

TEST_F(Codigos, TablasDeCodigoInsertanOActualizan) {
  const std::string codigos[3] = {"   5", "  20", "  KG"};
  const std::string altas[3] = {"Alta rubro", "Alta marca", "Alta unidad"};
  const std::string cambios[3] = {"Almacen y Bazar", "Marca de O'Neil", "Kilogramo"};
  GrabarTablasCodigo(codigos, altas, cambios);
  EXPECT_TRUE(Mensajes().empty());
  EXPECT_EQ(Uno("SELECT DESCRIPCION FROM V_TA_RUBROS WHERE IDRUBRO = '   5'"), "Almacen y Bazar");
  // '  20' did not exist, yet it ends with the change text. The insert with the new-row text runs
  // first, and the update that follows then finds the row and overwrites it.
  EXPECT_EQ(Uno("SELECT DESCRIPCION FROM V_TA_TIPOARTICULO WHERE IDTIPO = '  20'"), "Marca de O'Neil");
  EXPECT_EQ(Uno("SELECT DESCRIPCION FROM V_TA_UNIDAD WHERE IDUNIDAD = '  KG'"), "Kilogramo");
  // An empty code registers nothing.
  const std::string vacios[3] = {"", "    ", ""};
  GrabarTablasCodigo(vacios, altas, cambios);
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM V_TA_RUBROS")[0], "1");
  // The blank codes left the rubro count at 1 and the brand count at 2, the fixture's '   7' plus
  // '  20'.
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM V_TA_TIPOARTICULO")[0], "2");
}

TEST_F(Codigos, TextoDeLasSentencias) {
  auto s = articles::SentenciasTablaCodigo(0, "   5", "Alta", "Cambio");
  ASSERT_EQ(s.size(), 2u);
  // The insert is guarded by "if not exists", the update by "if exists", with a CR LF between each
  // guard and its statement.
  EXPECT_EQ(s[0], "if not exists(select idrubro from v_ta_rubros where idrubro = '   5') \r\n insert into v_ta_rubros "
                  "(idrubro, descripcion) values ('   5','Alta')");
  EXPECT_EQ(s[1], "if exists(select idrubro from v_ta_rubros where idrubro = '   5') \r\n update v_ta_rubros set "
                  "descripcion = 'Cambio' where idrubro = '   5' ");
  // Index 1 is the brand table. Apostrophes are doubled both in the code and in the description.
  s = articles::SentenciasTablaCodigo(1, "  7'", "a", "b'c");
  EXPECT_EQ(s[1], "if exists(select idtipo from v_ta_tipoArticulo where idTipo = '  7''') \r\n update "
                  "v_ta_TipoArticulo set descripcion = 'b''c' where idTipo = '  7''' ");
}

}  // namespace
