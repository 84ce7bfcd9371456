/*
 * Reports errors three ways: an operator dialog whose answer is appended to the error log
 * (AvisarError), a row in AUX_ERR on the main connection (GrabarErrorAux), and plain log lines
 * (RegistrarEnLog, RegistrarExcepcion). ErrInfo::From turns the runtime error into ErrInfo so both
 * AvisarError overloads share one body. ManejadorAvisarError wraps that body as a vb::RunSteps
 * handler, whose return value chooses what the steps do next. InformarErrorConversion first checks
 * the error number and the connection's first provider error for known cases, and only then falls
 * back to the dialog. OcultarClaves strips passwords before text reaches the dialog or the AUX_ERR
 * row.
 */
#include "common/Errores.h"

#include <cstdlib>

#include "common/Formato.h"
#include "common/Sesion.h"
#include "db/DB_Dll.h"
#include "outside/data/Ado.h"
#include "outside/helpers/FuncionesGenerales.h"
#include "outside/helpers/FuncionesSistema.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/ErrorLog.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/Strings.h"

ErrInfo ErrInfo::From(const vb::VbError& e) {
  ErrInfo i;
  i.Number = e.number();
  i.Description = e.description();
  // An empty source keeps the default "Velomar".
  if (!e.source().empty()) i.Source = e.source();
  return i;
}

std::string RutaLogErrores() { return sys::ErrorLogPath(); }

void RegistrarEnLog(const std::string& rutina, const std::string& mensaje) {
  // The routine gets its " - " prefix only when it is not empty.
  sys::AppendErrorLog(rutina.empty() ? "" : " - " + rutina, mensaje);
}

void RegistrarExcepcion(const std::string& rutina) {
  try {
    // Meant for use inside a catch block; any failure while converting or logging is swallowed
    // below.
    const vb::VbError e = vb::AsVbError(std::current_exception());
    RegistrarEnLog(rutina, "(" + std::to_string(e.number()) + ") " + e.description());
  } catch (...) {
    // Nowhere left to report it.
  }
}

int16_t AvisarError(const ErrInfo& err, std::optional<int> botones, std::optional<std::string> rutina) {
  std::string parteRutina = rutina ? " - " + *rutina : "";
  std::string mensaje = "Ha ocurrido el Siguiente Error (" + std::to_string(err.Number) + ") " +
                        vb::Trim(err.Description);
  std::string titulo = err.Source + parteRutina + " Aviso al operador!!! - 2 ";
  int estilo = botones.value_or(18);
  // Checked after the texts are built: with number 0 nothing is shown or logged.
  if (err.Number == 0) return 0;
  int respuesta = 0;
  try {
    // If the dialog throws, respuesta stays 0, the failure is logged, and the message is still
    // appended below.
    respuesta = ui::dialogs().MsgBox(OcultarClaves(mensaje), estilo, titulo);
  } catch (...) {
    RegistrarExcepcion("AvisarError");
  }
  sys::AppendErrorLog(parteRutina, mensaje, helpers::PalabraRespuesta(respuesta));
  return static_cast<int16_t>(respuesta);
}

int16_t AvisarError(const vb::VbError& err, std::optional<int> botones, std::optional<std::string> rutina) {
  return AvisarError(ErrInfo::From(err), botones, std::move(rutina));
}

vb::ErrorHandler ManejadorAvisarError(const std::string& rutina) {
  // rutina is captured by value so the handler outlives the caller's string.
  return [rutina](const vb::VbError& e) { return static_cast<int>(AvisarError(e, std::nullopt, rutina)); };
}

void GrabarErrorAux(const std::string& sql, std::string& proceso, int32_t nroError,
                    const std::string& descripcion) {
  try {
    // This writes the caller's variable too.
    if (proceso.empty()) proceso = NombreExe();
  } catch (...) {
  }
  ado::Recordset rs;
  bool abierto = false;
  auto registrar = [&](const vb::VbError& e) {
    RegistrarEnLog("GrabarErrorAux", "(" + std::to_string(e.number()) + ") " + e.description());
    // Returning 5 makes RunSteps go on to the next step, so one failure never stops the rest.
    return 5;  // each failing step is skipped
  };
  std::vector<vb::Step> pasos;
  // Every later step checks abierto, so a failed Open turns them into no-ops instead of a chain of
  // logged errors.
  pasos.push_back([&] {
    // Opened straight on the connection: a missing AUX_ERR table must not bring up the
    // database error dialog; the failure goes to the log instead.
    rs.Open("select  top 1 * from AUX_ERR  with(nolock) ", ConexionDB().gCnn, ado::adOpenDynamic,
            ado::adLockOptimistic);
    abierto = true;
  });
  pasos.push_back([&] {
    if (!abierto) return;
    rs.AddNew();
  });
  // Each value is copied into its step now, while rs and abierto are shared by reference; those
  // locals outlive RunSteps.
  auto poner = [&](const char* campo, vb::Variant v) {
    pasos.push_back([&rs, &abierto, campo, v] {
      if (!abierto) return;
      rs.Fields(campo).SetValue(v);
    });
  };
  poner("Proceso", vb::Variant(proceso));
  poner("fecha", vb::Variant(AhoraFechaHora()));
  poner("Error", vb::Variant(static_cast<int32_t>(nroError)));
  // Truncated to 250 characters after masking.
  poner("Descripcion", vb::Variant(gFunciones().LimitarLargo(OcultarClaves(descripcion), 250)));
  poner("SQL", vb::Variant(OcultarClaves(sql)));
  std::string pc;
  try {
    // On failure the PC column is written empty.
    pc = gSistema().NombreEquipo();
  } catch (...) {
    RegistrarExcepcion("GrabarErrorAux");
  }
  poner("PC", vb::Variant(pc));
  poner("Usuario", vb::Variant(ConexionDB().gUsuario));
  pasos.push_back([&] {
    if (!abierto) return;
    rs.Update();
  });
  vb::RunSteps(pasos, registrar);
  try {
    // A pending AddNew left by a failed Update is cancelled before closing; errors here are
    // ignored.
    if (rs.State() == ado::adStateOpen) {
      if (rs.EditMode() != ado::adEditNone) rs.CancelUpdate();
      rs.Close();
    }
  } catch (...) {
  }
}

int InformarErrorConversion(const ErrInfo& err, const std::string& campo) {
  const std::string textoConversion =
      "Verifique las siguientes opciones: \r\n\r\n1) Ha ingresado letras donde debe ingresar numeros\r\n\r\n"
      "2) Debe ingresar una fecha y el formato es incorrecto\r\n\r\nEn el campo: " + campo;
  const int estilo = ui::vbCritical | ui::vbOKOnly;
  // Error number 3421 gets the conversion text without looking at the provider errors.
  if (err.Number == 3421) {
    ui::dialogs().MsgBox(textoConversion, estilo, "Error en conversion de datos");
    return 0;
  }
  // Only the first provider error decides the case.
  ado::Errors& errores = ConexionDB().gCnn.errors();
  if (errores.Count() > 0) {
    const ado::Error& primero = errores.Item(0);
    bool propio = true;
    switch (primero.NativeError) {
      case 1010:
        ui::dialogs().MsgBox(textoConversion, estilo, "Error en conversion de datos ");
        break;
      case 515:
        ui::dialogs().MsgBox("Descripcion del Error: 515 - " + OcultarClaves(primero.Description), estilo,
                             "Error en conversion de datos - NULOS NO PERMITIDO");
        break;
      case 2627:
        ui::dialogs().MsgBox("Descripcion del Error: 2627 - " + OcultarClaves(primero.Description) +
                                 "\r\n\r\nLa grabacion se ha cancelado... Cambie el campo principal e intente grabar nuevamente",
                             estilo, "Clave Duplicada");
        break;
      default:
        propio = false;
    }
    if (propio) {
      // Handled provider errors are cleared so later checks on the connection do not see them
      // again.
      errores.Clear();
      return 0;
    }
  }
  int r = AvisarError(err, std::nullopt, std::string("Actualizar Datos"));
  // Example: an answer of 4 is returned as 4, while an answer of 1 becomes 0.
  return (r == 3 || r == 4 || r == 5) ? r : 0;
}

std::string OcultarClaves(const std::string& texto) { return vb::HideSecrets(texto); }
