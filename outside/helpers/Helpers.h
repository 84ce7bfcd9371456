// The family's helper library: every class, and the session's default instances.
#pragma once
#include "outside/helpers/ArchivoIni.h"
#include "outside/helpers/DialogoArchivos.h"
#include "outside/helpers/EnlaceExterno.h"
#include "outside/helpers/FuncionesGenerales.h"
#include "outside/helpers/FuncionesSistema.h"
#include "outside/helpers/Instancias.h"
#include "outside/helpers/ManejoControles.h"
#include "outside/helpers/VentanaProgreso.h"

namespace helpers {

// Shut-down releases them one by one (the session interleaves its own objects) or all at once
// in the order gIni, gFunciones, gProgreso, gControles, gSistema, gEnlace.
void ReleaseIni();
void ReleaseFunciones();
void ReleaseProgreso();
void ReleaseControles();
void ReleaseSistema();
void ReleaseEnlace();
void ReleaseHelperObjects();

}  // namespace helpers
