// Start-up and shut-down of the session: the command line, the connection, the statistics
// database's time-out, the settings and the access audit. The session's state itself is in
// common/Sesion.h.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Why a start-up failed, for the exit code a scheduler acts on: a line to correct, a database
// worth trying again later, a login to fix.
enum class CausaFallo {
  Linea,   // the command line, the password's input, missing connection data, a cancelled dialog
  Base,    // the database could not be reached or opened, or another process holds it locked
  Acceso,  // the server refused the login
};

// Result of start-up. On failure the Spanish text has been shown (and logged), `mensaje` holds
// it, and the program must end with a non-zero exit code.
struct ResultadoInicio {
  bool ok = false;
  std::string mensaje;
  CausaFallo causa = CausaFallo::Linea;  // when !ok
  // A statement of the start waited out the connection's time-out (a lock another process
  // holds): the steps after it that use the database were skipped, not waited for again.
  bool tiempoAgotado = false;
  std::vector<std::string> pasosOmitidos;  // optional steps that failed and were skipped (logged)
};

// Starts the session. `comando` replaces the program's own command line when not empty.
// `connStr` is handed to OpenServerADODB (start-up fills it for an Oracle server);
// `cursorLoc` too (3 = client-side cursors). The start-up form calls (false, "", s, 3).
ResultadoInicio IniciarAplicacion(bool usarIni, const std::string& comando, std::string& connStr,
                                  int32_t& cursorLoc);
// The program's own command line (argv[1..] joined with blanks); set once by main().
void EstablecerLineaComandos(const std::string& texto);
const std::string& LineaComandos();

// Closes the access-audit row and releases the global objects in order.
void FinalizarAplicacion();

// Opens the statistics database and sets gTimeOut (360 when unreachable, missing or 0).
void LeerTimeOutEstadisticas();
