// The session's state: global objects created on first use and the session values. It calls
// nothing above the database layer; start-up and shut-down are in common/Arranque.h.
//
// Every global object (ConexionDB(), MotorConsultas(), ...) is an accessor over one session
// object that is itself created on first use; the helper objects (gIni(), gFunciones(), ...)
// are reached through the free accessors below by everything above the helper library. Tests
// create and destroy sessions with NuevaSesion() / CerrarSesion().
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/Configuracion.h"
#include "db/DB_Dll.h"
#include "common/ScriptSQL.h"
#include "outside/helpers/Instancias.h"

using helpers::ArchivoIni;
using helpers::EnlaceExterno;
using helpers::FuncionesGenerales;
using helpers::FuncionesSistema;
using helpers::ManejoControles;
using helpers::VentanaProgreso;

// An object created on first use; reset() drops it and a later use creates it again.
template <class T>
class Lazy {
 public:
  using Factory = std::function<std::unique_ptr<T>()>;
  Lazy() = default;
  explicit Lazy(Factory make) : make_(std::move(make)) {}
  T& get() {
    if (!p_) p_ = make_ ? make_() : std::make_unique<T>();
    return *p_;
  }
  T* operator->() { return &get(); }
  bool created() const { return p_ != nullptr; }
  void reset() { p_.reset(); }

 private:
  Factory make_;
  std::unique_ptr<T> p_;
};

// What start-up needs of the lookup driver. The driver itself (Lib_ClsCons3) lives in lookup/,
// which depends on this library; it registers its factory with RegistrarFabricaMotorConsultas.
class MotorConsultasBase {
 public:
  virtual ~MotorConsultasBase() = default;
  virtual void SetConnString(const std::string& cs) = 0;       // gConnString
  virtual std::string ConnString() const = 0;
  virtual void SetUsarMascarasConsultas(bool v) = 0;           // gUsarMascarasConsultas
  virtual bool UsarMascarasConsultas() const = 0;
  virtual void SetRutaMascaraConsultas(const std::string& p) = 0;  // gRutaMascaraConsultas
  virtual std::string RutaMascaraConsultas() const = 0;
};
using FabricaMotorConsultas = std::function<std::unique_ptr<MotorConsultasBase>()>;
// Plugs the lookup driver in. Without a registered factory the session keeps the three values
// in a plain holder of its own, so start-up works without the lookup library.
void RegistrarFabricaMotorConsultas(FabricaMotorConsultas fabrica);

// Which of the family's program groups is running. This program belongs to neither.
struct RolPrograma {
  bool mantenimientoArticulos = false;  // quantity and lot prefixes are not taken apart
  bool ventas = false;                  // articles of another business unit are refused
};

// Skin stand-in (there is no skin control on Linux): the number selects a Qt style of ours.
class SkinEngine;

class Sesion {
 public:
  Sesion();
  ~Sesion();
  Sesion(const Sesion&) = delete;
  Sesion& operator=(const Sesion&) = delete;

  // Global objects, each created on first use.
  DB_Dll& ConexionDB();
  DB_Dll& ConexionEstadisticas();
  DB_Dll& ConexionAlterna();
  DB_Dll& ConexionAuxiliar();
  MotorConsultasBase& MotorConsultas();
  bool ConexionDBCreada() const;
  // Puts another lookup driver in place (lookup/ does it when a plain holder came first).
  void ReemplazarMotorConsultas(std::unique_ptr<MotorConsultasBase> motor);

  // Releases the helper objects and the main connection, in shut-down order (gIni, gFunciones,
  // gProgreso, gControles, ConexionDB, gSistema, gEnlace). A later use creates them again.
  void LiberarObjetos();

  // Session values.
  std::string gParametroAdicional;   // "@ParametroAdicional"; "AUTO" = unattended run
  std::string gMenu;                 // "@Menu"
  std::string gUsuarioLogeado;       // "@UsuarioLogeado", then the connection's user
  std::string gCaja = "1";           // "@Caja"
  std::string gSeccionIni;           // computer|user, at most 50 characters
  double gFlatToolbars = 0;
  int16_t gTimeOut = 360;            // command time-out of the main connection, seconds
  int32_t gIdControlAcceso = 0;      // id of this run's Control_Acceso row
  int16_t gNroSkin = 0;
  std::string gTablaConfiguracion;   // set to "ta_configuracion" by CargarConfiguracion
  std::string gUnidadNegocio = "   1";
  std::string CarpetaPrograma;       // program folder, ending in "/"
  std::string HelpFile;              // kept as text only
  std::string RutaDocumentosTareas;  // folder & "KZDOCTareas.vqx"
  bool Iniciada = false;             // start-up ran to its end
  Configuracion cfg;                 // settings loaded at start-up
  std::vector<CampoValor> gCamposValores;  // shared field/value list of the SQL builder
  std::vector<std::string> SentenciasAuditoria;  // the access audit's statement list
  // Scale-label layout ("0CCCCCQQQQQ", ...) and the decimals of its quantity or amount (0 to 4)
  // the article lookup reads. Nothing in this program sets them; a host program may.
  std::string gMascaraBalanza;
  std::string gDecimalesBalanza;
  RolPrograma rol;

  // App.EXEName (compared without regard to case); main() sets it from argv[0].
  std::string NombreExe = "VELOMAR";

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The session in force (created on first use), and test helpers.
Sesion& SesionActual();
Sesion& NuevaSesion();   // drops the current session (if any) and creates a fresh one
void CerrarSesion();     // drops the current session; a later use creates a new one

// Global accessors over the session in force. ConexionDB() itself is declared by db/DB_Dll.h:
// the session installs its main instance there (SetConexionDB), so both name one object.
// The helper objects are the helper library's default instances themselves: code above that
// library names them unqualified, the library itself through helpers::.
DB_Dll& ConexionEstadisticas();
DB_Dll& ConexionAlterna();
DB_Dll& ConexionAuxiliar();
MotorConsultasBase& MotorConsultasSesion();  // lookup/ offers MotorConsultas() as Lib_ClsCons3&
using helpers::gControles;
using helpers::gEnlace;
using helpers::gFunciones;
using helpers::gIni;
using helpers::gProgreso;
using helpers::gSistema;

inline std::string& gParametroAdicional() { return SesionActual().gParametroAdicional; }
inline std::string& gMenu() { return SesionActual().gMenu; }
inline std::string& gUsuarioLogeado() { return SesionActual().gUsuarioLogeado; }
inline std::string& gCaja() { return SesionActual().gCaja; }
inline std::string& gSeccionIni() { return SesionActual().gSeccionIni; }
inline int16_t& gTimeOut() { return SesionActual().gTimeOut; }
inline int32_t& gIdControlAcceso() { return SesionActual().gIdControlAcceso; }
inline std::string& gUnidadNegocio() { return SesionActual().gUnidadNegocio; }
inline std::string& gTablaConfiguracion() { return SesionActual().gTablaConfiguracion; }
inline Configuracion& gCfg() { return SesionActual().cfg; }
inline std::string& gMascaraBalanza() { return SesionActual().gMascaraBalanza; }
inline std::string& gDecimalesBalanza() { return SesionActual().gDecimalesBalanza; }
inline RolPrograma& gRolPrograma() { return SesionActual().rol; }
// Program folder ending in "/" (AgregarBarra(App.Path)).
std::string CarpetaPrograma();
// App.EXEName of this program.
std::string NombreExe();
