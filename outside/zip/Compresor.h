// The archive writer of a transmission: files are deflated on a pool of threads while the caller
// goes on (the next table exports), then written as one standard zip in a given order.
//
// An entry can also be fed as it is produced (Flujo): an export hands its bytes over while it
// writes its file, so the file is compressed as it grows instead of once it is complete.
//
// Each file is cut into blocks of kBloque bytes; every block is deflated on its own (libdeflate,
// which on the exports' files spends an eighth of zlib 9's time per byte and still writes less)
// and inflated back at once: that check also finds where its last deflate block starts. Every
// block but the entry's last loses that block's final mark and gets an empty stored block after
// it, as a sync flush ends, so the blocks joined make one ordinary deflate stream per entry. The
// CRC is computed per block and combined. Blocks flow through a bounded queue and each entry's
// compressed stream goes to an anonymous temporary file, so memory stays flat whatever the size
// of the files. libzip holds the container and copies those streams unchanged.
//
// Threads: one reads the files, the workers deflate, one writes the streams in order and
// inflates them back to check them. They touch no widget, dialog or database; every error they
// meet (unreadable file, full disk, memory) is kept and returned by Terminar. The destructor
// stops and joins them, so abandoning a run is safe at any moment.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "outside/runtime/TextFile.h"
#include "outside/zip/Zip32.h"

namespace zip32 {

struct ResultadoCompresor {
  bool ok = false;
  std::string error;                 // Spanish text when !ok
  std::vector<EntradaZip> entradas;  // as written, in order
};

class Compresor {
 public:
  // Each block starts without the input before it: large blocks keep what that costs small.
  static constexpr size_t kBloque = 512 * 1024;
  struct Entrada;
  struct Bloque;

  // `hilos`: deflating threads; 0 takes one per processor. `bloque`: bytes per block (tests
  // take tiny ones to join many).
  explicit Compresor(unsigned hilos = 0, size_t bloque = kBloque);
  ~Compresor();
  Compresor(const Compresor&) = delete;
  Compresor& operator=(const Compresor&) = delete;

  // Queues the file `ruta` as the entry `entrada` and returns at once; the file is read back in
  // blocks by the pool. The file must be complete and stay as it is until Terminar.
  void Agregar(const std::string& entrada, const std::string& ruta);
  // Whether an entry of that name (letter case ignored) was queued and not dropped.
  bool Agregada(const std::string& entrada) const;

  // An entry whose bytes the caller hands over as it writes them, the same bytes it writes to
  // the file `ruta` (whose folder holds the entry's temporary stream, whose date the entry
  // takes). Full blocks go to the pool at once; the caller waits only when the pool is behind.
  class Flujo : public sys::CopiaDeEscritura {
   public:
    ~Flujo() override;  // an entry not closed is dropped: it never reaches an archive
    Flujo(const Flujo&) = delete;
    Flujo& operator=(const Flujo&) = delete;
    void Copiar(std::string_view bytes) override;
    // Every byte was handed over and the file is closed: the entry is complete.
    void Cerrar();

   private:
    friend class Compresor;
    Flujo(Compresor& c, Entrada& e) : c_(c), e_(e) {}
    void Entregar(bool ultimo);
    void Soltar();
    Compresor& c_;
    Entrada& e_;
    std::shared_ptr<std::vector<unsigned char>> actual_;
    bool entregado_ = false;  // a block of it is queued
    bool cerrado_ = false;
  };
  // Opens the entry `entrada` fed by the caller. Close or drop it before Terminar.
  std::unique_ptr<Flujo> AbrirFlujo(const std::string& entrada, const std::string& ruta);

  // Waits for the queued work, calling `ceder` meanwhile on the calling thread, then writes
  // `archivoZip` with the entries named in `orden` (letter case ignored), in that order, under
  // those names. The archive is written beside under NombreTemporal(archivoZip), checked, synced,
  // renamed into place and its folder synced. The first error of any thread, or of these steps,
  // makes the result fail and leaves no archive of this call behind.
  ResultadoCompresor Terminar(const std::string& archivoZip, const std::vector<std::string>& orden,
                              const std::function<void()>& ceder = {});

  // Stops the work; Terminar then fails. The destructor does it too.
  void Cancelar();

 private:
  void Arrancar();
  void Detener();
  void Fallar(const std::string& texto);
  void Lector();
  void Trabajador();
  void Escritor();
  bool LeerEntrada(Entrada& e);
  // Queues a block for the workers and the writer, waiting for room; false once stopped.
  bool Encolar(std::shared_ptr<Bloque> b);

  unsigned hilos_;
  size_t bloque_;
  mutable std::mutex m_;
  std::condition_variable hayEntrada_;   // reader: an entry queued, or the end
  std::condition_variable hayTrabajo_;   // workers: a block to deflate
  std::condition_variable hayLugar_;     // reader: a block left the queue
  std::condition_variable hayHecho_;     // writer: a block deflated
  std::condition_variable hayAvance_;    // Terminar: an entry done, or an error
  std::vector<std::unique_ptr<Entrada>> entradas_;
  size_t siguienteEntrada_ = 0;          // next entry for the reader
  std::deque<std::shared_ptr<Bloque>> trabajo_;  // blocks waiting for a worker
  std::deque<std::shared_ptr<Bloque>> orden_;    // blocks in file order, for the writer
  size_t enVuelo_ = 0;                   // blocks read and not yet written
  size_t maxEnVuelo_ = 0;
  size_t entradasHechas_ = 0;
  size_t flujosAbiertos_ = 0;
  bool sinMas_ = false;                  // Terminar: no more entries
  bool parar_ = false;
  std::string error_;
  std::vector<std::thread> hilosEnMarcha_;
};

}  // namespace zip32
