// The zip library as the program calls it: ZpInit (callbacks), ZpSetOptions (options),
// ZpArchive (argument count, archive path, file-name list), written over libzip.
//
// Behaviour kept from the library the program was written for: an existing archive is added
// to (an entry of the same name is replaced, others are kept); names in the list designate
// files regardless of letter case, as on Windows; with fJunkDir each entry is stored under the
// bare name as the list spells it; with fMove the files are deleted once the archive is
// written; a listed name whose file is missing is skipped with a warning message.
// Files are read and the archive is written in one pass when the archive is closed; a file
// that cannot be read is skipped before that, so it does not stop the others.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct zip_error;

namespace zip32 {

// Return codes of ZpArchive.
enum CodigoZip : int {
  ZE_OK = 0,       // success
  ZE_MEM = 4,      // out of memory
  ZE_LOGIC = 5,    // internal error
  ZE_ABORT = 9,    // cancelled through the service callback
  ZE_TEMP = 10,    // could not write the temporary archive
  ZE_READ = 11,    // could not read a file or the existing archive
  ZE_NONE = 12,    // nothing to do: no listed file was found
  ZE_NAME = 13,    // no archive name
  ZE_WRITE = 14,   // could not write the archive
  ZE_CREAT = 15,   // could not create the archive
  ZE_PARMS = 16,   // invalid options (encryption is not offered)
  ZE_OPEN = 18     // a listed file exists but could not be opened for reading
};

// The options record (published order of the flags). Flags are 0 or 1.
struct OpcionesZip {
  int32_t fSuffix = 0;
  int32_t fEncrypt = 0;
  int32_t fSystem = 0;
  int32_t fVolume = 0;
  int32_t fExtra = 0;
  int32_t fNoDirEntries = 0;
  int32_t fExcludeDate = 0;
  int32_t fIncludeDate = 0;
  int32_t fVerbose = 0;
  int32_t fQuiet = 0;
  int32_t fCRLF_LF = 0;
  int32_t fLF_CRLF = 0;
  int32_t fJunkDir = 0;       // store bare names
  int32_t fRecurse = 0;
  int32_t fGrow = 0;
  int32_t fForce = 0;
  int32_t fMove = 0;          // delete each file once the archive is written
  int32_t fDeleteEntries = 0; // remove the listed names from the archive instead of adding
  int32_t fUpdate = 0;
  int32_t fFreshen = 0;
  int32_t fJunkSFX = 0;
  int32_t fLatestTime = 0;
  int32_t fComment = 0;       // ask the comment callback for the archive comment
  int32_t fOffsets = 0;
  int32_t fPrivilege = 0;
  int32_t fEncryption = 0;
  int32_t fRepair = 0;
  char fLevel = '6';          // '0' (stored) to '9' (highest compression)
  std::string Date;           // not used
  std::string szRootDir;      // folder that relative names are taken from ("" = current)
};

// The callbacks record. Any of them may be empty.
struct RetrollamadasZip {
  // Each message the library would print; the result is not looked at.
  std::function<int(const std::string& mensaje)> imprimir;
  // The archive comment, given the current one (only with fComment).
  std::function<std::string(const std::string& actual)> comentario;
  // A password (never asked: encryption is not offered). 0 when supplied.
  std::function<int(std::string& clave, int tamano, const std::string& indicacion,
                    const std::string& archivo)> clave;
  // Progress while the archive is written (0..1); a non-zero result cancels (ZE_ABORT).
  std::function<int(double avance)> servicio;
};

// The list of file names: ZpArchive reads its first `argc` entries.
using ListaArchivosZip = std::vector<std::string>;

int ZpInit(const RetrollamadasZip& funciones);
int ZpSetOptions(const OpcionesZip& opciones);
OpcionesZip ZpGetOptions();
int ZpArchive(int argc, const std::string& archivoZip, const ListaArchivosZip& archivos);

// Added: an entry of an archive, as read back.
struct EntradaZip {
  std::string nombre;
  uint64_t tamano = 0;            // uncompressed size
  uint64_t tamanoComprimido = 0;
  uint32_t crc = 0;
  int metodo = 0;                 // 0 stored, 8 deflated
};
// The entries of an archive in their order, after a consistency check of the archive.
// `error` receives a text when the archive cannot be opened or is not consistent (the result
// is then empty).
std::vector<EntradaZip> ZpListarEntradas(const std::string& archivoZip, std::string* error = nullptr);

// Added: up to `maximo` bytes of the entry named `nombre` (letter case ignored). `error`
// receives a text when the archive or the entry cannot be read.
std::string ZpLeerEntrada(const std::string& archivoZip, const std::string& nombre, size_t maximo,
                          std::string* error = nullptr);

// Added: a Spanish text for an error of the underlying zip library, with the system's cause
// when it has one ("error de escritura: disco lleno").
std::string TextoErrorZip(const zip_error* error);

// Added: the existing file that `ruta` names regardless of letter case in its last
// components; `ruta` itself when nothing matches.
std::string ResolverSinMayusculas(const std::string& ruta);

}  // namespace zip32
