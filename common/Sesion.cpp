/*
 * Keeps one process-wide session, created on first use by SesionActual and destroyed by
 * CerrarSesion, and hides its connections and lookup driver behind a private Impl. The main
 * connection is created lazily and installed as the database layer's shared connection. It is
 * uninstalled before the session drops it, so the layer does not go on naming the session's
 * object. The lookup driver comes from the registered factory when there is one, and otherwise
 * from a local holder of its three values. Every free accessor at the end goes through
 * SesionActual, so any of them may create the session.
 */
#include "common/Sesion.h"

#include "outside/helpers/Helpers.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/Strings.h"

namespace {

// The lookup driver's three values when no driver is plugged in.
class MotorSimple : public MotorConsultasBase {
 public:
  void SetConnString(const std::string& cs) override { cs_ = cs; }
  std::string ConnString() const override { return cs_; }
  void SetUsarMascarasConsultas(bool v) override { usar_ = v; }
  bool UsarMascarasConsultas() const override { return usar_; }
  void SetRutaMascaraConsultas(const std::string& p) override { ruta_ = p; }
  std::string RutaMascaraConsultas() const override { return ruta_; }

 private:
  std::string cs_;
  bool usar_ = false;
  std::string ruta_;
};

// A function-local static, so the factory slot exists before the first registration whatever order
// the translation units initialise in.
FabricaMotorConsultas& Fabrica() {
  static FabricaMotorConsultas f;
  return f;
}

std::unique_ptr<Sesion>& SesionGlobal() {
  // The database layer's own statics first, so that they outlive the session at exit.
  static const bool antes = [] {
    (void)dbHooks();
    (void)ConexionDBShared();
    return true;
  }();
  (void)antes;
  // Constructed after the database layer's statics above, so it is destroyed before them at exit.
  static std::unique_ptr<Sesion> s;
  return s;
}

}  // namespace

void RegistrarFabricaMotorConsultas(FabricaMotorConsultas fabrica) { Fabrica() = std::move(fabrica); }

// principal is shared because the database layer holds it too through SetConexionDB. The other
// three connections are created by their first get().
struct Sesion::Impl {
  std::shared_ptr<DB_Dll> principal;
  Lazy<DB_Dll> estadisticas, alterna, auxiliar;
  std::unique_ptr<MotorConsultasBase> motor;
};

Sesion::Sesion() : impl_(std::make_unique<Impl>()) {}

Sesion::~Sesion() {
  // Uninstalls only while the layer still names this session's connection; a connection installed
  // by someone else is left alone.
  if (impl_->principal && ConexionDBShared() == impl_->principal) SetConexionDB(nullptr);
}

DB_Dll& Sesion::ConexionDB() {
  if (!impl_->principal) {
    impl_->principal = std::make_shared<DB_Dll>();
    // Installed right after creation, so the layer's ConexionDB() and this accessor return one
    // object.
    SetConexionDB(impl_->principal);
  }
  return *impl_->principal;
}
bool Sesion::ConexionDBCreada() const { return impl_->principal != nullptr; }
DB_Dll& Sesion::ConexionEstadisticas() { return impl_->estadisticas.get(); }
DB_Dll& Sesion::ConexionAlterna() { return impl_->alterna.get(); }
DB_Dll& Sesion::ConexionAuxiliar() { return impl_->auxiliar.get(); }
MotorConsultasBase& Sesion::MotorConsultas() {
  if (!impl_->motor) {
    if (Fabrica()) impl_->motor = Fabrica()();
    // Also covers a registered factory that returns null.
    if (!impl_->motor) impl_->motor = std::make_unique<MotorSimple>();
  }
  return *impl_->motor;
}
void Sesion::ReemplazarMotorConsultas(std::unique_ptr<MotorConsultasBase> motor) {
  // Drops the previous driver; values set on it are not carried over to the new one.
  impl_->motor = std::move(motor);
}

// Releases in the order documented in the header, with the main connection between gControles and
// gSistema.
void Sesion::LiberarObjetos() {
  helpers::ReleaseIni();
  helpers::ReleaseFunciones();
  helpers::ReleaseProgreso();
  helpers::ReleaseControles();
  if (impl_->principal) {
    if (ConexionDBShared() == impl_->principal) SetConexionDB(nullptr);
    impl_->principal.reset();
  }
  helpers::ReleaseSistema();
  helpers::ReleaseEnlace();
}

Sesion& SesionActual() {
  auto& s = SesionGlobal();
  if (!s) {
    s = std::make_unique<Sesion>();
    // The hook is set only when a session is created. It looks the session up on every call and
    // answers false while none exists.
    dbHooks().confidencialidad = [] { return SesionGlobal() ? SesionGlobal()->cfg.gConfidencialidad : false; };
  }
  return *s;
}

Sesion& NuevaSesion() {
  // Any current session is destroyed first, so the one returned is always new.
  CerrarSesion();
  return SesionActual();
}

void CerrarSesion() {
  auto& s = SesionGlobal();
  if (!s) return;
  // Runs ~Sesion, which uninstalls the main connection, before the remaining state is forgotten.
  s.reset();
  vb::ForgetSecrets();
  OlvidarSesionDB();
  helpers::ReleaseHelperObjects();
  helpers::OlvidarCarpetaAsignada();
}

DB_Dll& ConexionEstadisticas() { return SesionActual().ConexionEstadisticas(); }
DB_Dll& ConexionAlterna() { return SesionActual().ConexionAlterna(); }
DB_Dll& ConexionAuxiliar() { return SesionActual().ConexionAuxiliar(); }
MotorConsultasBase& MotorConsultasSesion() { return SesionActual().MotorConsultas(); }

std::string CarpetaPrograma() {
  Sesion& s = SesionActual();
  // An empty field is not filled in; the folder is worked out again on each call.
  if (s.CarpetaPrograma.empty()) return gFunciones().AgregarBarra(sys::ProgramFolder());
  return s.CarpetaPrograma;
}

std::string NombreExe() { return SesionActual().NombreExe; }
