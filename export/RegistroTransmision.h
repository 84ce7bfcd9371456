// The log row of a master-data transmission in MV_TRANSMISIONES, and the one place that reads
// and changes its state: open (inserted, FECHAFIN Null), running here (a run of this machine
// holds its export folder), closed (FECHAFIN set) and annulled (ANULADO set).
//
// Two programs may work on one database at once, on different machines, sharing nothing else:
// the database decides between them. A run closes its row only while it is not annulled, and
// an annulment acts only on a row that is still unfinished; each claims the row first, inside
// its own transaction, so the other waits for it and then finds the row changed.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "outside/runtime/Variant.h"

class DB_Dll;

namespace envio {

enum class EstadoRegistro { SinRegistro, Abierta, Cerrada, Anulada };

class RegistroTransmision {
 public:
  // `alEjecutar` sees each statement text as the family writes it (before any translation).
  explicit RegistroTransmision(DB_Dll& db, std::function<void(const std::string&)> alEjecutar = {});

  // The unfinished transmissions of kind M that the form offers to annul (the family's query).
  static const char* const kPendientes;

  // The largest number of all kinds plus 1 (the unattended run's numbering).
  long SiguienteNumero();
  // Inserts the open row with the statement the run gives (the family's texts, bound values).
  void Alta(const std::string& sql, const std::vector<vb::Variant>& valores);
  // LOG = the tables exported so far, `tabla` the last one; raises when the row is missing.
  void AnotarTablas(const std::string& numero, const std::string& tablas, const std::string& tabla);

  // Within the closing's transaction, before anything else: takes the row for the closing
  // when it is not annulled. False: annulled (or gone), the caller rolls back.
  bool ReservarCierre(const std::string& numero);
  // The family's closing update; raises when the row is missing.
  void Cerrar(const std::string& numero, long registros);

  // Within the annulment's transaction, before anything else (kind M): takes the row while it
  // is unfinished and not annulled. Returns Abierta when the annulment may go on (SinRegistro
  // as well: there is no row to protect), else the state that forbids it.
  EstadoRegistro ReservarAnulacion(long numero);
  // The family's statement that flags the row as annulled.
  static std::string SentenciaAnulacion(long numero, const std::string& tipo);

  // The export folder a row's ubicacion_archivo names (a manual run adds "*.dat" to it).
  static std::string CarpetaDeUbicacion(const std::string& ubicacion);

  // The row's state (kind M); nullopt when the database cannot tell.
  std::optional<EstadoRegistro> Estado(const std::string& numero);

 private:
  long Ejecutar(const std::string& sql, const std::vector<vb::Variant>& params = {});
  DB_Dll& db_;
  std::function<void(const std::string&)> alEjecutar_;
};

// The export folder's run lock: one run at a time per folder, on this machine. The run that
// holds it also shows its transmission's number there, so that the form of this machine can
// tell which transmission is being generated.
class CorridaEnCarpeta {
 public:
  CorridaEnCarpeta() = default;
  ~CorridaEnCarpeta() { Soltar(); }
  CorridaEnCarpeta(const CorridaEnCarpeta&) = delete;
  CorridaEnCarpeta& operator=(const CorridaEnCarpeta&) = delete;

  // Raises (70) when another run holds the folder, (76) when it does not exist.
  void Tomar(const std::string& carpeta);
  // Shows transmission `numero` as the one this run generates.
  void Anunciar(long numero);
  void Soltar();

  // Whether a run of this machine holds `carpeta` generating transmission `numero`.
  static bool EnCursoAqui(const std::string& carpeta, long numero);

 private:
  int fd_ = -1;
};

}  // namespace envio
