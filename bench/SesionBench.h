// The session of a benchmark program: started from a family command line, with nobody to
// answer its boxes, as the unattended run starts it.
#pragma once
#include <cstdio>
#include <memory>
#include <string>

#include "common/Arranque.h"
#include "common/Sesion.h"
#include "lookup/Lib_ClsCons3.h"
#include "outside/runtime/Dialogs.h"

// False (and the reason on stderr, the session closed) when start-up failed.
inline bool IniciarSesionBench(const std::string& linea) {
  ui::setDialogs(std::make_shared<ui::UnattendedDialogs>());
  EstablecerLineaComandos(linea);
  SesionActual().NombreExe = "velomar";
  RegistrarMotorConsultas();
  std::string connStr;
  int32_t cursor = 3;
  ResultadoInicio inicio = IniciarAplicacion(false, "", connStr, cursor);
  if (inicio.ok) return true;
  std::fprintf(stderr, "%s\n", inicio.mensaje.c_str());
  CerrarSesion();
  return false;
}
