// What a killed transmission leaves in its export folder, dealt with before the folder is used
// again: an "Archivos.zip" of a transmission that never closed, or was annulled, is moved
// aside under a name no one takes for a finished archive, the earlier archive a run had kept
// aside is put back or dropped, and the temporary archives of an interrupted compression are
// removed. The program's own files are known by the random mark in their names: nothing else
// in the folder is ours. Each action gets a line in the error log and on stderr.
#pragma once
#include <string>
#include <vector>

class DB_Dll;

namespace envio {

// The name an unfinished transmission's archive is moved to: "Archivos.zip.incompleta-<n>"
// (the name no longer ends in ".zip", so neither the mail program nor a person picking
// "*.zip" sends it).
std::string NombreArchivoIncompleto(const std::string& numero);

// The second name the archive in place gets while run `numero` replaces it:
// "Archivos.zip.anterior-<n>.<marca>", `marca` sixteen lower-case letters or digits the run
// draws at random. Until that run closes, it keeps the earlier archive. The mark is what tells
// it from the operator's files: a copy, a rename or an older archive cannot carry it by accident.
std::string NombreArchivoAnterior(const std::string& numero, const std::string& marca);

// The archive in place while a run writes its own over it: linked aside before the new one is
// renamed into place (copied where the disk has no links), put back when the run fails, dropped
// once the run closed. A killed run leaves the second name to ApartarRestosDeArchivo.
class ArchivoAnterior {
 public:
  // `archivo`: the path the run writes its archive to; `numero`: the run's transmission.
  ArchivoAnterior(std::string archivo, std::string numero);
  ~ArchivoAnterior();  // Restituir, unless the run closed
  ArchivoAnterior(const ArchivoAnterior&) = delete;
  ArchivoAnterior& operator=(const ArchivoAnterior&) = delete;

  // "" or the Spanish reason the archive in place could not be kept (the run must not go on).
  std::string Apartar();
  // The run failed: the archive of this run, if any, goes and the earlier one is back.
  void Restituir();
  // The run closed: the earlier archive's second name goes.
  void Descartar();

 private:
  std::string archivo_, numero_;
  std::string original_;  // the earlier archive's name ("": there was none)
  std::string apartado_;  // its second name ("": none made)
  bool pendiente_ = false;
};

// Looks at `carpeta`. `tomarBloqueo`: take the folder's run lock first and leave the folder
// alone when another run holds it (false when the caller already holds it); `enUso` then
// tells so. Returns the Spanish lines written to the log, one per action.
std::vector<std::string> ApartarRestosDeArchivo(DB_Dll& db, const std::string& carpeta, bool tomarBloqueo,
                                                bool* enUso = nullptr);

// After the annulment of transmission `numero`: the same for the folder its MV_TRANSMISIONES
// rows name (row `id` only, when given) and for the default export folder. Returns the folders
// a run holds, left for it.
std::vector<std::string> ApartarRestosDeAnulada(DB_Dll& db, long numero, long id = 0);

}  // namespace envio
