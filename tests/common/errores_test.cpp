#include <gtest/gtest.h>

#include <regex>

#include "BaseDePrueba.h"
#include "common/Errores.h"
#include "common/ModGlobal.h"
#include "outside/data/Ado.h"
#include "outside/helpers/FuncionesSistema.h"
#include "outside/runtime/Cp1252.h"

namespace {

using prueba::SesionSqlite;

std::vector<std::string> LineasLog(const std::string& carpeta) {
  std::string bytes = prueba::LeerArchivo(carpeta + "/KZERR.LOG");
  std::vector<std::string> lineas;
  size_t p = 0;
  while (p < bytes.size()) {
    size_t q = bytes.find("\r\n", p);
    if (q == std::string::npos) q = bytes.size();
    lineas.push_back(sys::FromCp1252(bytes.substr(p, q - p)));
    p = q + 2;
  }
  return lineas;
}

TEST_F(SesionSqlite, AvisarErrorRespuestasYLinea) {
  struct {
    int respuesta;
    const char* palabra;
  } casos[] = {{4, "Reintentar"}, {5, "Ignorar"}, {3, "Abortar"}, {2, "Cancelar"}, {6, "Sí"}, {7, "No"}};
  for (const auto& c : casos) {
    dialogos_->answers.push_back(c.respuesta);
    EXPECT_EQ(AvisarError(ErrInfo{-2147217900, "  mal  ", "Velomar"}, std::nullopt, std::string("Rutina1")), c.respuesta);
  }
  ASSERT_EQ(dialogos_->shown.size(), 6u);
  EXPECT_EQ(dialogos_->shown[0].prompt, "Ha ocurrido el Siguiente Error (-2147217900) mal");
  EXPECT_EQ(dialogos_->shown[0].title, "Velomar - Rutina1 Aviso al operador!!! - 2 ");
  EXPECT_EQ(dialogos_->shown[0].style, 18);
  auto lineas = LineasLog(carpeta_);
  ASSERT_EQ(lineas.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    std::string cola = " Rutina: - Rutina1 Mensaje Ha ocurrido el Siguiente Error (-2147217900) mal Respondió : " +
                       std::string(casos[i].palabra);
    ASSERT_GE(lineas[i].size(), cola.size());
    EXPECT_EQ(lineas[i].substr(lineas[i].size() - cola.size()), cola);
  }
}

TEST_F(SesionSqlite, AvisarErrorSinRutinaEstiloCeroYNumeroCero) {
  dialogos_->answers.push_back(1);
  EXPECT_EQ(AvisarError(ErrInfo{5, "x", "Fuente"}, 0), 1);
  ASSERT_EQ(dialogos_->shown.size(), 1u);
  EXPECT_EQ(dialogos_->shown[0].title, "Fuente Aviso al operador!!! - 2 ");
  auto lineas = LineasLog(carpeta_);
  ASSERT_EQ(lineas.size(), 1u);
  EXPECT_NE(lineas[0].find(" Rutina:  Mensaje Ha ocurrido el Siguiente Error (5) x Respondió : "), std::string::npos);
  const std::string fin = "Respondió : ";
  EXPECT_EQ(lineas[0].substr(lineas[0].size() - fin.size()), fin);
  // Error 0: nothing shown or logged.
  EXPECT_EQ(AvisarError(ErrInfo{0, "nada", "Fuente"}), 0);
  EXPECT_EQ(dialogos_->shown.size(), 1u);
  EXPECT_EQ(LineasLog(carpeta_).size(), 1u);
}

TEST_F(SesionSqlite, AvisarErrorEscribeUnaSolaLineaExacta) {
  // A description of several lines is shown as it is, but logged on one line.
  dialogos_->answers.push_back(5);
  AvisarError(ErrInfo{-7, " primera\r\nsegunda\tfin ", "Fuente"}, std::nullopt, std::string("Exportar"));
  ASSERT_EQ(dialogos_->shown.size(), 1u);
  EXPECT_EQ(dialogos_->shown[0].prompt, "Ha ocurrido el Siguiente Error (-7) primera\r\nsegunda\tfin");
  const std::string bytes = prueba::LeerArchivo(carpeta_ + "/KZERR.LOG");
  const std::regex linea(
      "\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d Rutina: - Exportar Mensaje Ha ocurrido el Siguiente Error "
      "\\(-7\\) primera  segunda fin Respondi\xF3 : Ignorar\r\n");
  EXPECT_TRUE(std::regex_match(bytes, linea)) << bytes;
}

TEST_F(SesionSqlite, AvisarErrorNoMuestraNiRegistraClaves) {
  dialogos_->answers.push_back(3);
  AvisarError(ErrInfo{3709, "No se pudo abrir: Server=S;UID=u;PWD=secreta1;", "Velomar"});
  ASSERT_EQ(dialogos_->shown.size(), 1u);
  EXPECT_EQ(dialogos_->shown[0].prompt.find("secreta1"), std::string::npos);
  EXPECT_EQ(prueba::LeerArchivo(carpeta_ + "/KZERR.LOG").find("secreta1"), std::string::npos);
}

TEST_F(SesionSqlite, GrabarErrorAuxCortaLaDescripcion) {
  ASSERT_TRUE(Iniciar(Linea()).ok);
  std::string proceso;
  GrabarErrorAux("INSERT INTO X VALUES (1)", proceso, 547, std::string(300, 'd'));
  EXPECT_EQ(proceso, "VELOMAR");
  auto filas = Consultar("SELECT Proceso, Error, length(Descripcion), SQL, Usuario FROM AUX_ERR");
  ASSERT_EQ(filas.size(), 1u);
  EXPECT_EQ(filas[0], "VELOMAR|547|250|INSERT INTO X VALUES (1)|juan");
  // The time as "dd/mm/yy hh:mm" text, and the computer's name.
  auto otros = Consultar("SELECT fecha, PC FROM AUX_ERR");
  ASSERT_EQ(otros.size(), 1u);
  EXPECT_TRUE(std::regex_match(otros[0], std::regex(R"(\d\d/\d\d/\d\d \d\d:\d\d\|.+)"))) << otros[0];
  EXPECT_EQ(otros[0].substr(15), gSistema().NombreEquipo());
  // A missing table loses the row quietly (logged), never raises.
  prueba::Ejecutar(base_, "DROP TABLE AUX_ERR;");
  EXPECT_NO_THROW(GrabarErrorAux("x", proceso, 1, "d"));
  EXPECT_NE(prueba::LeerArchivo(carpeta_ + "/KZERR.LOG").find("GrabarErrorAux"), std::string::npos);
}

TEST_F(SesionSqlite, InformarErrorConversion) {
  ASSERT_TRUE(Iniciar(Linea()).ok);
  dialogos_->shown.clear();
  ado::Errors& errores = ConexionDB().gCnn.errors();
  struct {
    long numero;
    long nativo;  // 0: no database error
    const char* titulo;
    int respuesta;  // the scripted answer (for the general dialog)
    int devuelve;
  } casos[] = {{3421, 0, "Error en conversion de datos", 0, 0},
               {-2147217873, 1010, "Error en conversion de datos ", 0, 0},
               {-2147217873, 515, "Error en conversion de datos - NULOS NO PERMITIDO", 0, 0},
               {-2147217873, 2627, "Clave Duplicada", 0, 0},
               {-2147217873, 547, "Velomar - Actualizar Datos Aviso al operador!!! - 2 ", 5, 5},
               {13, 0, "Velomar - Actualizar Datos Aviso al operador!!! - 2 ", 6, 0}};
  for (const auto& c : casos) {
    errores.Clear();
    if (c.nativo) errores.Add(ado::Error{c.numero, "descripcion", "SQLite", "23000", c.nativo});
    if (c.respuesta) dialogos_->answers.push_back(c.respuesta);
    dialogos_->shown.clear();
    EXPECT_EQ(InformarErrorConversion(ErrInfo{c.numero, "desc", "Velomar"}, "CAMPO1"), c.devuelve) << c.nativo;
    ASSERT_EQ(dialogos_->shown.size(), 1u) << c.nativo;
    EXPECT_EQ(dialogos_->shown[0].title, c.titulo);
    if (c.nativo == 1010 || c.nativo == 515 || c.nativo == 2627) {
      EXPECT_EQ(errores.Count(), 0);
    }
  }
  errores.Clear();
}

}  // namespace
