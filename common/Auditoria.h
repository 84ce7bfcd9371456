// Access audit: one Control_Acceso row per run.
#pragma once
#include <string>

// Writes this run's Control_Acceso row and keeps its id in gIdControlAcceso.
void RegistrarIngreso(const std::string& formulario);
// Stamps EGRESO on this run's row (only while it is still NULL).
void RegistrarEgreso();
// The task recorded for the user (menu task, program name or "").
std::string TareaDelUsuario(const std::string& formulario);
