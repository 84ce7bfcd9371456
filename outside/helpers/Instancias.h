// The helper library's default instances, created on first use (after a release, the next use
// creates a new one). Light enough for headers that only name them.
#pragma once

namespace helpers {

class ArchivoIni;
class FuncionesGenerales;
class VentanaProgreso;
class ManejoControles;
class FuncionesSistema;
class EnlaceExterno;

ArchivoIni& gIni();
FuncionesGenerales& gFunciones();
VentanaProgreso& gProgreso();
ManejoControles& gControles();
FuncionesSistema& gSistema();
EnlaceExterno& gEnlace();

}  // namespace helpers
