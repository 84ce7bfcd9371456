// Configuration table settings (TA_CONFIGURACION) and the settings loaded at start-up.
#pragma once
#include <cstdint>
#include <string>

#include "outside/runtime/Variant.h"

// The business settings loaded once at start-up (CargarConfiguracion). Members are named
// after their configuration keys.
struct Configuracion {
  bool MostrarStockenConsultas = false;
  std::string TituloClientes;
  std::string TituloProveedores;
  bool EXIGECLAVECONSULTALIKEARTICULOS = false;
  bool UsaConsultaLike = false;
  std::string gCantidadDecimales;          // CantidadDecimales
  bool gConfidencialidad = false;          // SS_CONFIDENCIALIDAD
  bool UsaMultilesMonedas = false;
  bool UsaFacturaProforma = false;
  bool USACCOSTO = false;
  bool USA_STK_STOCK_UDKG = false;
  std::string UNIDADDEMEDIDA_M3;
  std::string UNIDADDEMEDIDA_BL;
  std::string UNIDADDEMEDIDA_KG;
  int16_t PERIODO = 0;
  bool RazonSocialPorUneg = false;
  bool VALIDACODIGOBARRA = false;
  int32_t CFondo = 16777215;
  int32_t CLetra = 0;
  bool ModuloOrdenDeTrabajo = false;
  bool V_ModificaCPrecio = false;
  bool C_ModificaCPrecio = false;
  bool MADERERA = false;
  std::string MAD_TIRAS, MAD_P2, MAD_ML, MAD_M2, MAD_HOJAS, MAD_ML_P2, MAD_M2_P2, MAD_ML_M2;
  std::string CuentaCtroDist;
  vb::Currency MaxDto;
  vb::Currency MaxDtoProforma;
  bool PideClave_StockNeg = false;
  bool PideClave_MarkUpBase = false;
  bool PideClave_LimiteCredito = false;
  bool SS_BloqueoActivo = false;
  bool gUsaFechaDia = false;               // UTILIZARFECHADIA
  bool AsignacionAutomaticaDeLoteING = false;
  bool AsignacionAutomaticaDeLoteINGOP = false;
  int16_t CONDIVAEMPRESA = 0;
  std::string Top_Default;
};

// VALOR of a key of the configuration table on the main connection; `aux` receives ValorAux.
// Connection closed -> "" (aux untouched); missing key -> " " and aux "".
std::string Cfg(const std::string& clave, std::string& aux);
std::string Cfg(const std::string& clave);
// The same on the statistics connection.
std::string CfgKZ(const std::string& clave, std::string& aux);
std::string CfgKZ(const std::string& clave);
// Writes a key of the statistics database's configuration table (insert or update).
// Errors are logged, never raised.
void GrabaCfgKZ(const std::string& clave, const vb::Variant& valor, const std::string& valorAux,
                bool politicaNegocio, const std::string& grupo, bool recortar);

// Loads the session settings (SesionActual().cfg, gUnidadNegocio, gTablaConfiguracion).
// `carpetaPrograma` ends in "/". Each failing step keeps the previous value.
void CargarConfiguracion(const std::string& carpetaPrograma);

// Settings that replace built-in values (each with the family's value as default): the
// environment (VELOMAR_ESTADISTICAS_USUARIO, VELOMAR_ESTADISTICAS_CLAVE,
// VELOMAR_USUARIO_SUPERVISOR), else section [VELOMAR] of CN000pr.INI (EstadisticasUsuario,
// EstadisticasClave, UsuarioSupervisor). Never logged.
std::string ClaveEstadisticas();
std::string UsuarioEstadisticas(const std::string& nombreBase);
std::string UsuarioSupervisor();
// The ODBC driver that reaches SQL Server, as unixODBC names it: VELOMAR_SQLSERVER_ODBC_DRIVER,
// else key DriverSqlServer of section [VELOMAR] of CN000pr.INI, else FreeTDS.
std::string DriverSqlServer();
