// General error dialog (AvisarError), error rows (AUX_ERR) and conversion errors.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "outside/runtime/VbError.h"

// The platform's error object: number, description, source (the program's title by default).
struct ErrInfo {
  long Number = 0;
  std::string Description;
  std::string Source = "Velomar";
  static ErrInfo From(const vb::VbError& e);
};

// Shows "Ha ocurrido el Siguiente Error (n) desc" titled source[ - rutina] " Aviso al operador!!! - 2 "
// with `botones` (default 18: abort/retry/ignore, critical) and appends the answer to KZERR.LOG.
// Error number 0 -> 0, nothing shown or logged. Never raises.
int16_t AvisarError(const ErrInfo& err, std::optional<int> botones = std::nullopt,
                    std::optional<std::string> rutina = std::nullopt);
int16_t AvisarError(const vb::VbError& err, std::optional<int> botones = std::nullopt,
                    std::optional<std::string> rutina = std::nullopt);

// The handler for vb::RunSteps: asks AvisarError with the routine's name and default buttons
// (4 retry, 5 next step, anything else leaves).
vb::ErrorHandler ManejadorAvisarError(const std::string& rutina);

// Path of the error log KZERR.LOG (per-user temporary folder, or $temp / $TEMP when set).
std::string RutaLogErrores();

// Writes a line to the session's debug/error log (the per-user KZERR.LOG). Never raises.
void RegistrarEnLog(const std::string& rutina, const std::string& mensaje);
// Inside a catch: logs the error being handled as "(number) description". Never raises.
void RegistrarExcepcion(const std::string& rutina);

// Writes a row to AUX_ERR. `proceso` empty becomes the executable name (caller's variable too).
// Passwords are removed from `sql` and `descripcion`. Never raises (a failure is logged).
void GrabarErrorAux(const std::string& sql, std::string& proceso, int32_t nroError,
                    const std::string& descripcion);

// Specific messages for 3421 / native 1010, 515, 2627; anything else goes to AvisarError with
// routine "Actualizar Datos" (3, 4, 5 returned as they are, anything else 0).
int InformarErrorConversion(const ErrInfo& err, const std::string& campo);

// Removes password values (Password=..., PWD=..., @Password=...) from a text for logs and rows.
std::string OcultarClaves(const std::string& texto);
