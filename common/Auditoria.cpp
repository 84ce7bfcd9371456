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

void RegistrarEgreso() {
  try {
    std::string sql = std::string("UPDATE CONTROL_ACCESO ") + " SET EGRESO = '" + AhoraFechaHora() + "'" +
                      " WHERE EGRESO IS NULL AND " + " ID = " + std::to_string(gIdControlAcceso());
    long afectados = 0;
    DB_Dll& cn = ConexionDB();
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
