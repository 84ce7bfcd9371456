// What a killed transmission leaves in its export folder, dealt with before the folder is used
// again: an "Archivos.zip" of a transmission that never closed, or was annulled, is moved
// aside under a name no one takes for a finished archive, and the temporary archives of an
// interrupted compression (by their exact names: nothing else in the folder is ours) are
// removed. Each action gets a line in the error log and on stderr.
#pragma once
#include <string>
#include <vector>

class DB_Dll;

namespace envio {

// The name an unfinished transmission's archive is moved to: "Archivos.zip.incompleta-<n>"
// (the name no longer ends in ".zip", so neither the mail program nor a person picking
// "*.zip" sends it).
std::string NombreArchivoIncompleto(const std::string& numero);

// Looks at `carpeta`. `tomarBloqueo`: take the folder's run lock first and leave the folder
// alone when another run holds it (false when the caller already holds it). Returns the
// Spanish lines written to the log, one per action.
std::vector<std::string> ApartarRestosDeArchivo(DB_Dll& db, const std::string& carpeta, bool tomarBloqueo);

// After the annulment of transmission `numero`: the same for the folder its MV_TRANSMISIONES
// rows name and for the default export folder.
void ApartarRestosDeAnulada(DB_Dll& db, long numero);

}  // namespace envio
