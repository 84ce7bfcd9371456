// Putting a finished archive in place so that it survives a crash: the file is flushed under
// its temporary name, renamed over the final name, and the folder that holds the new name is
// flushed too. Only after these steps may a caller record the archive as sent.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace zip32 {

// fsync of `temporal`, rename to `destino`, fsync of the folder of `destino`. Returns "" or a
// Spanish text; on failure `destino` is untouched and `temporal` is removed.
std::string InstalarArchivo(const std::string& temporal, const std::string& destino);

// fsync of the file `ruta`, then of its folder (a new file's name lives there), as steps
// "fsync <file name>" and "fsync carpeta" of the seam. Returns 0 or the errno of the file's
// sync; a folder that cannot be synced is let be.
int GuardarEnDisco(const std::string& ruta);

// Test seam: called with each disk step as it happens ("fsync <file name>", "rename <name>
// <name>", "fsync carpeta", "escribir <entry>") and may make it fail by returning an errno
// (0: go on). Called from the compression threads too: set it before any work starts.
using GanchoDisco = std::function<int(const std::string& paso)>;
void EstablecerGanchoDisco(GanchoDisco gancho);
// The errno the seam asks for at `paso` (0 without a seam).
int PasoDisco(const std::string& paso);

// The mark by which the program knows a file it made in a folder the operator uses too:
// kLargoMarca lower-case letters or digits drawn at random, part of the file's name.
constexpr size_t kLargoMarca = 16;
std::string MarcaAlAzar();
bool EsMarca(std::string_view texto);
// "<archivoZip>.nuevo-" and a mark: where an archive is written before it takes its name.
std::string NombreTemporal(const std::string& archivoZip);

// A Spanish text for a system error number, for messages ("disco lleno", ...).
std::string TextoErrorSistema(int numero);

}  // namespace zip32
