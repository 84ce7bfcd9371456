// The log row of a master-data transmission in MV_TRANSMISIONES, and the one place that reads
// and changes its state: open (inserted, FECHAFIN Null), running here (a run of this machine
// holds its export folder), closed (FECHAFIN set) and annulled (ANULADO set).
//
// Two programs may work on one database at once, on different machines, sharing nothing else:
// the database decides between them. A number is taken by one run only: the run's row is
// inserted only while no row of kind M carries the number, checked and inserted in one
// transaction that holds the number. A run closes its row only while it is not annulled, and
// an annulment acts only on a row that is still unfinished; each claims the row first, inside
// its own transaction, so the other waits for it and then finds the row changed. Once inserted,
// a row is addressed by its ID as well, so rows an older database holds under one number stay
// apart (an ID of 0: by kind and number only, the family's statements as they are).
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
  // Takes `numero` for a run: inserts the open row with the statement the run gives (the
  // family's texts, bound values) unless a row of kind M carries the number already, both in
  // one transaction the database decides. Returns the new row's ID, 0 when the number was
  // taken (nothing written), kSinId when the log has no ID column (the row is then addressed
  // by kind and number, which the taking keeps unique).
  long Alta(long numero, const std::string& sql, const std::vector<vb::Variant>& valores);
  static constexpr long kSinId = -1;
  // A run that stopped before anything of it was sent gives its row back (row `id`, still
  // open and without tables), so that its number is free again.
  void Devolver(long numero, long id);
  // LOG = the tables exported so far, `tabla` the last one; raises when the row is missing.
  void AnotarTablas(const std::string& numero, const std::string& tablas, const std::string& tabla, long id = 0);

  // Within the closing's transaction, before anything else: takes the row for the closing
  // when it is not annulled. False: annulled (or gone), the caller rolls back.
  bool ReservarCierre(const std::string& numero, long id = 0);
  // The family's closing update; raises when the row is missing.
  void Cerrar(const std::string& numero, long registros, long id = 0);

  // Within the annulment's transaction, before anything else (kind M): takes the row while it
  // is unfinished and not annulled. Returns Abierta when the annulment may go on, else the
  // state that forbids it (SinRegistro: no such row).
  EstadoRegistro ReservarAnulacion(long numero, long id = 0);
  // Whether a row of kind T carries the number (the annulment of kind T has nothing else to
  // claim).
  bool ExisteTipoT(long numero);
  // Whether another row of kind M than `id` carries the number and was delivered (closed, not
  // annulled): the rows marked with the number are then that one's.
  bool OtraEntregada(long numero, long id);
  // The family's statement that flags the row as annulled.
  static std::string SentenciaAnulacion(long numero, const std::string& tipo, long id = 0);
  // What a run whose number another one took meanwhile says (the form's words at GRABAR).
  static std::string MensajeYaRegistrada(const std::string& numero);

  // The export folder a row's ubicacion_archivo names (a manual run adds "*.dat" to it).
  static std::string CarpetaDeUbicacion(const std::string& ubicacion);

  // The row's state (kind M); nullopt when the database cannot tell.
  std::optional<EstadoRegistro> Estado(const std::string& numero, long id = 0);

 private:
  // " AND ID = <id>", or nothing for an ID of 0.
  static std::string DeLaFila(long id);
  std::optional<long> Contar(const std::string& sql);
  bool TieneColumnaId();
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
  bool Tomada() const { return fd_ >= 0; }

  // Whether a run of this machine holds `carpeta` generating transmission `numero`.
  static bool EnCursoAqui(const std::string& carpeta, long numero);

 private:
  int fd_ = -1;
};

}  // namespace envio
