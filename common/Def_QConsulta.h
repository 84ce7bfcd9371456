// Lookup definitions of the family's master tables: which column describes a row, which is
// its code, and a lookup on the table that hands back the chosen code.
#pragma once
#include <functional>
#include <string>

// The lookup itself lives above this library (lookup/); it plugs in here. The function sets
// the driver's returned column, runs the statement and gives back the chosen value as text.
using BuscadorConsultas = std::function<std::string(const std::string& sql, const std::string& campoDevuelto)>;
void RegistrarBuscadorConsultas(BuscadorConsultas buscador);

// Sets the description, code and third columns of `tabla` by the naming rules (left as passed
// when no rule matches). With `consultar` a lookup runs on
// "select " + description + "," + code + " from " + tabla + " " + filtro and `codigo` receives
// the chosen value ("" when nothing was chosen).
void DefinirQConsulta(const std::string& tabla, std::string& descripcion, std::string& codigo,
                      std::string& tercero, bool consultar, const std::string& filtro);
