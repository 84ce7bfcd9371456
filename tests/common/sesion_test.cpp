#include <gtest/gtest.h>

#include <filesystem>

#include "BaseDePrueba.h"
#include "common/Auditoria.h"
#include "common/Configuracion.h"
#include "common/ModGlobal.h"
#include "lookup/Lib_ClsCons3.h"

namespace {

using prueba::SesionSqlite;

TEST_F(SesionSqlite, InicioYFinDeSesionCompletos) {
  prueba::Ejecutar(base_, "INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('UTILIZARFECHADIA', 'si');"
                          "INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('Top_Default', '250');"
                          "INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('SS_CONFIDENCIALIDAD', 'SI');"
                          // Another run's open row: ours must get its own id, not this one.
                          "INSERT INTO Control_Acceso (id, Maquina, Usuario) VALUES (500, 'OTRA', 'PEDRO');");
  RegistrarMotorConsultas();
  ResultadoInicio r = Iniciar(Linea("@UsuarioLogeado=Juan; @Caja=7; @ParametroAdicional=X;"));
  ASSERT_TRUE(r.ok) << r.mensaje;
  EXPECT_TRUE(r.pasosOmitidos.empty());
  EXPECT_TRUE(ConexionDB().gOpenFlag);
  EXPECT_EQ(gUsuarioLogeado(), "juan");
  EXPECT_EQ(gCaja(), "7");
  EXPECT_EQ(gParametroAdicional(), "X");
  EXPECT_EQ(gTimeOut(), 360);  // no statistics database beside the main one
  EXPECT_EQ(ConexionDB().gCnn.CommandTimeout, 360);
  // Settings.
  EXPECT_TRUE(gCfg().gUsaFechaDia);
  EXPECT_EQ(gCfg().Top_Default, "250");
  EXPECT_TRUE(gCfg().gConfidencialidad);
  EXPECT_EQ(gCfg().CFondo, 16776960);
  EXPECT_EQ(gCfg().CONDIVAEMPRESA, 1);
  EXPECT_EQ(gUnidadNegocio(), "   7");
  EXPECT_EQ(gTablaConfiguracion(), "ta_configuracion");
  // Lookup driver and its mask file.
  Lib_ClsCons3& motor = MotorConsultas();
  EXPECT_TRUE(motor.gUsarMascarasConsultas);
  EXPECT_EQ(motor.gRutaMascaraConsultas, carpeta_ + "/consultas.vqx");
  EXPECT_EQ(motor.gConnString, ConexionDB().gConnString);
  EXPECT_EQ(std::filesystem::file_size(carpeta_ + "/consultas.vqx"), 13222u);
  // The audit row, with the id this run inserted.
  auto filas = Consultar("SELECT id, Usuario, Formulario, Tarea, NombreUsuario, EGRESO FROM Control_Acceso WHERE id <> 500");
  ASSERT_EQ(filas.size(), 1u);
  EXPECT_EQ(filas[0], std::to_string(gIdControlAcceso()) + "|JUAN|VELOMAR||juan|");
  EXPECT_GT(gIdControlAcceso(), 500);
  EXPECT_TRUE(dialogos_->shown.empty());

  FinalizarAplicacion();
  auto egreso = Consultar("SELECT EGRESO FROM Control_Acceso WHERE id = " + std::to_string(gIdControlAcceso()));
  ASSERT_EQ(egreso.size(), 1u);
  EXPECT_EQ(egreso[0].size(), 14u);
  EXPECT_EQ(Consultar("SELECT EGRESO FROM Control_Acceso WHERE id = 500"), std::vector<std::string>{""});
  EXPECT_FALSE(SesionActual().ConexionDBCreada());
}

TEST_F(SesionSqlite, MascarasExistentesEnOtraLetraQuedanIntactas) {
  prueba::Ejecutar(base_, "SELECT 1;");
  {
    std::ofstream f(carpeta_ + "/CONSULTAS.VQX", std::ios::binary);
    f << "propio";
  }
  ResultadoInicio r = Iniciar(Linea());
  ASSERT_TRUE(r.ok) << r.mensaje;
  EXPECT_EQ(prueba::LeerArchivo(carpeta_ + "/CONSULTAS.VQX"), "propio");
  EXPECT_FALSE(std::filesystem::exists(carpeta_ + "/consultas.vqx"));
}

TEST_F(SesionSqlite, TareaDelMenuYDuenioDeLaBase) {
  prueba::Ejecutar(base_, "INSERT INTO TA_MENU VALUES ('T1', 'C:\\PROG\\VELOMAR.EXE', 'Envio de Maestros');"
                          "INSERT INTO TA_TAREAS VALUES ('juan', 'T1');");
  ASSERT_TRUE(Iniciar(Linea()).ok);
  auto filas = Consultar("SELECT Tarea FROM Control_Acceso");
  ASSERT_EQ(filas.size(), 1u);
  EXPECT_EQ(filas[0], "ENVIO DE MAESTROS");
  // Without a task: the supervisor gets the program name, anybody else nothing.
  gUsuarioLogeado() = "SUPERVISOR";
  EXPECT_EQ(TareaDelUsuario("OTRO"), "VELOMAR");
  gUsuarioLogeado() = "pedro";
  EXPECT_EQ(TareaDelUsuario("OTRO"), "");
}

TEST_F(SesionSqlite, TiempoDeEsperaDeLaBaseDeEstadisticas) {
  const std::string est = carpeta_ + "/KZ_ESTADISTICAS.db";
  struct {
    const char* valor;  // nullptr: no row
    int esperado;
    const char* fila;  // the row afterwards: a 0 is written back under the upper-cased key
  } casos[] = {{"120", 120, "TimeOut|120"},
               {"0", 360, "TIMEOUT|0"},
               {nullptr, 360, "TIMEOUT|0"},
               {"-5", 360, "TimeOut|-5"},
               {"40000", 360, "TimeOut|40000"}};
  for (const auto& c : casos) {
    std::filesystem::remove(est);
    prueba::Ejecutar(est, prueba::kEsquemaEstadisticas);
    if (c.valor) prueba::Ejecutar(est, std::string("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('TimeOut', '") + c.valor + "');");
    NuevaSesion();
    ASSERT_TRUE(Iniciar(Linea()).ok);
    EXPECT_EQ(gTimeOut(), c.esperado) << (c.valor ? c.valor : "sin fila");
    auto filas = prueba::Filas(est, "SELECT CLAVE, VALOR FROM TA_CONFIGURACION");
    ASSERT_EQ(filas.size(), 1u) << (c.valor ? c.valor : "sin fila");
    EXPECT_EQ(filas[0], c.fila);
  }
}

TEST_F(SesionSqlite, SinServidorNiUsuarioYSinOperadorTerminaConMensaje) {
  ui::DialogsOverride sinOperador(std::make_shared<ui::UnattendedDialogs>());
  ResultadoInicio r = Iniciar("@DbName=" + base_ + ";");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.mensaje.find("Faltan datos de conexión"), std::string::npos);
  EXPECT_FALSE(ConexionDB().gOpenFlag);
  EXPECT_TRUE(Consultar("SELECT id FROM Control_Acceso").empty());
}

TEST_F(SesionSqlite, LineaMalFormadaTerminaConMensaje) {
  ResultadoInicio r = Iniciar("@Server=sqlite @DbName=" + base_ + "; @Usuario=juan;");
  EXPECT_FALSE(r.ok);
  ASSERT_FALSE(dialogos_->shown.empty());
  EXPECT_NE(dialogos_->shown.back().prompt.find("La línea de comandos no es válida"), std::string::npos);
  EXPECT_TRUE(Consultar("SELECT id FROM Control_Acceso").empty());
}

TEST_F(SesionSqlite, BaseInexistenteTerminaSinFilaDeAuditoria) {
  ResultadoInicio r = Iniciar("@Server=sqlite; @DbName=" + carpeta_ + "/no_existe.db; @Usuario=juan;");
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.mensaje.empty());
  EXPECT_FALSE(std::filesystem::exists(carpeta_ + "/no_existe.db"));
}

TEST_F(SesionSqlite, SeccionIniDeCincuentaCaracteres) {
  ASSERT_TRUE(Iniciar(Linea()).ok);
  EXPECT_LE(vb::Len(gSeccionIni()), 50);
  EXPECT_NE(gSeccionIni().find('|'), std::string::npos);
}

}  // namespace
