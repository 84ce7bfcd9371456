#include "common/Auditoria.h"

#include "common/Configuracion.h"
#include "common/Errores.h"
#include "common/Formato.h"
#include "common/Sesion.h"
#include "common/ScriptSQL.h"
#include "db/DB_Dll.h"
#include "outside/data/Ado.h"
#include "outside/helpers/FuncionesGenerales.h"
#include "outside/helpers/FuncionesSistema.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Strings.h"

std::string TareaDelUsuario(const std::string& formulario) {
  DB_Dll& cn = ConexionDB();
  std::string tarea;
  bool encontrada = false;
  std::string sql = std::string("SELECT TA_TAREAS.USUARIO, TA_MENU.Proceso, TA_MENU.Clave , TA_MENU.Nombre ") +
                    " FROM TA_TAREAS  with(nolock) INNER JOIN TA_MENU ON TA_TAREAS.TAREA = TA_MENU.Clave " +
                    " WHERE (TA_TAREAS.USUARIO = '" + db::QuoteInner(gUsuarioLogeado()) +
                    " ') AND (TA_MENU.Proceso LIKE '%" + db::QuoteInner(formulario) + "%')";
  ado::Recordset rs;
  vb::RunSteps({[&] {
                 cn.AbrirRecordset(sql, rs, &cn.gCnn, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
                 if (rs.State() == ado::adStateOpen && !rs.Eof()) {
                   tarea = gFunciones().TextoDeCampo(rs.Fields("nombre"));
                   encontrada = true;
                 }
               },
               [&] { cn.CierraRecordset(rs); }},
               [](const vb::VbError& e) {
                 RegistrarEnLog("RegistrarIngreso", "(" + std::to_string(e.number()) + ") " + e.description());
                 return 5;
               });
  if (encontrada) return tarea;
  std::string exe = NombreExe();
  if (vb::EqualsText(exe, "CN000PR")) return "Menu Principal";
  if (vb::EqualsText(cn.gDBName, cn.gUsuario) || vb::EqualsText(gUsuarioLogeado(), UsuarioSupervisor()))
    return exe;
  return "";
}

void RegistrarIngreso(const std::string& formulario) {
  Sesion& s = SesionActual();
  DB_Dll& cn = ConexionDB();
  std::string form;
  std::string tarea;
  auto saltar = [](const vb::VbError& e) {
    RegistrarEnLog("RegistrarIngreso", "(" + std::to_string(e.number()) + ") " + e.description());
    return 5;
  };
  bool huboError = false;
  vb::RunSteps(
      {
          [&] { form = formulario.empty() ? NombreExe() : formulario; },
          [&] { s.gUsuarioLogeado = cn.gUsuario; },
          [&] { tarea = TareaDelUsuario(form); },
          [&] { s.SentenciasAuditoria.assign(1, std::string()); },
          [&] {
            std::string maquina = vb::UCase(vb::Trim(gSistema().NombreEquipo()));
            AgregarCampoValor("Maquina", maquina, "'", true);
            std::string usuario = vb::UCase(vb::Trim(s.gUsuarioLogeado));
            AgregarCampoValor("Usuario", usuario, "'", false);
            std::string f = vb::UCase(vb::Trim(form));
            AgregarCampoValor("Formulario", f, "'", false);
            std::string t = vb::UCase(vb::Trim(tarea));
            AgregarCampoValor("Tarea", t, "'", false);
            std::string ingreso = AhoraFechaHora();
            AgregarCampoValor("Ingreso", ingreso, "'", false);
            std::string nombre = s.gUsuarioLogeado;
            AgregarCampoValor("NombreUsuario", nombre, "'", false);
          },
          [&] {
            std::string condicion;
            ArmarSentenciaSQL(s.gCamposValores, s.SentenciasAuditoria, "Control_Acceso", false, condicion, false);
          },
          [&] {
            int32_t nro = 0;
            std::string script, mensaje;
            GActualizarDatoScript(s.SentenciasAuditoria, huboError, nro, false, false, script, mensaje, true);
          },
          [&] {
            // The id of the row this connection inserted, never the largest id of the table.
            if (!huboError) s.gIdControlAcceso = static_cast<int32_t>(cn.gCnn.LastInsertId());
          },
      },
      saltar);
}

namespace {

// Seconds the exit record waits for a lock once the session already waited out a whole time-out.
constexpr int kEsperaEgresoTrasBloqueo = 2;

// The connection's time-out for one statement, put back afterwards.
class EsperaDeSentencia {
 public:
  EsperaDeSentencia(ado::Connection& cn, int segundos) : cn_(cn), antes_(cn.CommandTimeout) { cn.CommandTimeout = segundos; }
  ~EsperaDeSentencia() { cn_.CommandTimeout = antes_; }
  EsperaDeSentencia(const EsperaDeSentencia&) = delete;
  EsperaDeSentencia& operator=(const EsperaDeSentencia&) = delete;

 private:
  ado::Connection& cn_;
  int antes_;
};

}  // namespace

void RegistrarEgreso() {
  // No row of this run to close (its insert failed or never ran): nothing to ask the database,
  // which may still be held by the lock that kept the row out.
  if (gIdControlAcceso() == 0) return;
  try {
    std::string sql = std::string("UPDATE CONTROL_ACCESO ") + " SET EGRESO = '" + AhoraFechaHora() + "'" +
                      " WHERE EGRESO IS NULL AND " + " ID = " + std::to_string(gIdControlAcceso());
    long afectados = 0;
    DB_Dll& cn = ConexionDB();
    // After a statement waited out the time-out on a lock, the lock is likely still held: the
    // program would otherwise sit a second whole time-out before it ends. One short try.
    const int espera = cn.gCnn.CommandTimeout;
    const bool breve = cn.gCnn.TimedOut() && (espera <= 0 || espera > kEsperaEgresoTrasBloqueo);
    EsperaDeSentencia enEsta(cn.gCnn, breve ? kEsperaEgresoTrasBloqueo : espera);
    cn.EjecutaConsultaSQL(sql, afectados);
    // A failed update is not a success: it goes to the error log.
    ado::Errors& errores = cn.gCnn.errors();
    if (errores.Count() > 0) {
      RegistrarEnLog("RegistrarEgreso", std::to_string(errores.Item(0).NativeError) + " : " +
                                            errores.Item(0).Description);
      errores.Clear();
    }
  } catch (const vb::VbError& e) {
    ui::dialogs().MsgBox(e.description(), ui::vbOKOnly, "Velomar");
  } catch (const std::exception& e) {
    ui::dialogs().MsgBox(e.what(), ui::vbOKOnly, "Velomar");
  }
}
