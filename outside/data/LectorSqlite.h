// A read-only connection of its own on the embedded engine's database file, for a thread that
// reads one selection while the session's connection goes on with other work. Each row's
// values are read where the engine keeps them, without a value object per field; a value is
// converted as the provider converts it only where the caller asks for it.
//
// One object belongs to one thread at a time. Errors raise vb::VbError with the number and
// text the provider gives the same failure (a lock waited out is adErrTimeout).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "outside/data/Ado.h"
#include "outside/runtime/Variant.h"

namespace ado {

class Connection;

class LectorSqlite {
 public:
  // How the engine holds a value of the current row.
  using Clase = ValorCrudo::Clase;
  struct Columna {
    std::string nombre;
    int tipo = 0;  // the ADO type the provider gives the column, and its size, precision and scale
    long tamano = 0;
    int precision = 0;
    int escala = 0;
  };

  // The database file of an open embedded connection; "" when it has none (in memory, or
  // another engine).
  static std::string RutaDe(const Connection& cn);

  // Opens `ruta` read-only; a lock is waited for up to `esperaSegundos` (0: no limit).
  LectorSqlite(const std::string& ruta, int esperaSegundos);
  ~LectorSqlite();
  LectorSqlite(const LectorSqlite&) = delete;
  LectorSqlite& operator=(const LectorSqlite&) = delete;

  // Runs one selection written in SQL Server's dialect; its columns are then known.
  void Abrir(const std::string& sqlServer);
  const std::vector<Columna>& Columnas() const { return columnas_; }
  // Moves to the next row (the first on the first call); false at the end.
  bool Siguiente();
  void Cerrar();
  // The largest row id of a table (about its rows, read without reading them); -1 when it has
  // none (a view) or cannot be read, kBloqueada when another process holds the database.
  static constexpr long kBloqueada = -2;
  long FilasAproximadas(const std::string& tabla);
  // Whether the database keeps a write-ahead log: then a reader never holds a writer back.
  bool EnWal();

  // The current row's value at column i.
  Clase ClaseDe(int i) const;
  int64_t Entero(int i) const;
  std::string_view Texto(int i) const;
  // As the provider's recordset holds it.
  void Valor(int i, vb::Variant& out) const;
  // As the engine holds it, bytes and all.
  void Crudo(int i, ValorCrudo& out) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> p_;
  std::vector<Columna> columnas_;
};

}  // namespace ado
