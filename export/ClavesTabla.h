// The table key dictionary: which columns identify one row of a table or view of the
// family's database. A pure function of the name; it touches no database or file.
#pragma once
#include <array>
#include <string>
#include <string_view>

namespace envio {

// Eight key column names, filled from the first; unused positions are empty.
// A name that holds a blank keeps its brackets ("[NUMERO ASIENTO]"); callers looking the
// column up in a recordset strip them, callers writing SQL keep them.
using CamposClave = std::array<std::string, 8>;

// The keys of `tabla`. The marker "@ADMIN_" is removed wherever it stands (any case);
// names are compared ignoring letter case; derived names keep the caller's letters.
// A name no rule knows gives eight empty names.
CamposClave ObtenerCamposClave(std::string_view tabla);

// The same with the eight outputs by reference, all cleared on entry.
void ObtenerCamposClave(std::string_view tabla, std::string& k1, std::string& k2, std::string& k3,
                        std::string& k4, std::string& k5, std::string& k6, std::string& k7,
                        std::string& k8);

// How many of the keys are not empty.
int ContarClaves(const CamposClave& claves);

}  // namespace envio
