// The marking of a table's exported rows by the embedded engine itself: the rows whose line
// still holds are found and marked by one statement per pass, the line's fingerprint computed
// by a function the connection calls for each row, from the row's own columns.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "outside/data/Ado.h"

namespace envio {

class AvisosTransmision;

// 64-bit fingerprint of a line: what the marking compares to tell an edited row. Only this
// process compares them.
uint64_t Huella(std::string_view texto);

// Appends a value as the engine holds it (its class, then its bytes) to what a fingerprint is
// taken of: the same stored value appends the same bytes wherever it is read.
void AgregarCrudo(std::string& destino, const ado::ValorCrudo& v);

// One exported row as the run kept it: its key values and its line's fingerprint; for a table
// whose fingerprints are of stored values, the fingerprint of its key's values besides.
using RecorrerExportadas =
    std::function<void(const std::function<void(const std::vector<vb::Variant>&, uint64_t, uint64_t)>&)>;

// The fingerprints of a pass's exported rows, in the order they were read. The engine meets
// the rows in that order as a rule, so the next ones expected are compared first; any other is
// looked up among them sorted, sorted the first time one is needed.
class HuellasDePasada {
 public:
  void Limpiar();
  void Reservar(size_t n) { orden_.reserve(n); }
  void Agregar(uint64_t h) { orden_.push_back(h); }
  // Whether `h` is among them. Each row asks once, and two rows never share a fingerprint.
  bool Contiene(uint64_t h);
  // Each one was met in its place already: no other row can hold one of them.
  bool Agotadas() const { return enOrden_ == orden_.size(); }
  void Soltar();

 private:
  static constexpr size_t kVentana = 4;
  static constexpr unsigned kBits = 16;
  void Ordenar();
  std::vector<uint64_t> orden_;
  size_t siguiente_ = 0;
  size_t enOrden_ = 0;  // found as expected, each at its own place
  std::vector<uint64_t> ordenadasH_;
  // Where each value of the top bits starts among the sorted; empty until they are sorted.
  std::vector<uint32_t> inicio_;
};

struct MarcadoEnMotor {
  std::string tabla;
  // "UPDATE t SET TRANSMISION= n" + blanks + "WHERE ", the key columns as SQL writes them and
  // their fields, the fields the line carries, in its order.
  std::string apertura;
  std::vector<std::string> clavesSql;
  std::vector<ado::Field> claves;
  std::vector<ado::Field> linea;
  // The selection read unsent rows only: the marking looks at those only.
  bool soloPendientes = true;
  // The exported rows' fingerprints are of their key and line values as the engine holds them
  // (AgregarCrudo, keys first), not of their lines: no line is rendered again.
  bool crudo = false;
  // Nobody changed the database since the table was read, so the rows hold what was read:
  // the key alone tells an exported row (the key is unique).
  bool sinCambios = false;
  long filas = 0;
  // How often progress is reported and events yielded, at most.
  std::chrono::milliseconds intervalo{50};

  // Whether the engine can mark the table: the embedded engine (a connection that takes a
  // function), keys without a Null among the exported rows, and a unique index (or the row
  // id) within the key columns, so that a key stands for one row only.
  static bool Admite(ado::Connection& cn, const std::string& tabla, const std::vector<std::string>& clavesSql,
                     bool hayClaveNula);

  // Marks, in the caller's transaction, the rows whose key and line are those of an exported
  // row: one statement per pass, each pass holding the fingerprints of the next rows exported
  // (at most a million). Reports its progress and yields through `avisos` while the
  // statements run. Returns the rows marked.
  long Marcar(ado::Connection& cn, const RecorrerExportadas& exportadas, AvisosTransmision& avisos,
              const std::function<void(const std::string&)>& alEjecutar) const;
};

}  // namespace envio
