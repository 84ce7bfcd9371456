#include "export/RegistroTransmision.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "common/Sesion.h"
#include "db/DB_Dll.h"
#include "db/LiteralesSql.h"
#include "outside/data/Ado.h"
#include "outside/data/Transaction.h"
#include "outside/helpers/Helpers.h"
#include "outside/runtime/Strings.h"
#include "outside/runtime/VbError.h"

namespace envio {

// The date as ISO text: a regional literal reads differently per server and login.
const char* const RegistroTransmision::kPendientes =
    "Select * from mv_transmisiones where tipo = 'M' and fecha >= '2005-09-28T00:00:00' and "
    "FECHAFIN IS NULL AND NOT LOG IS NULL AND (ANULADO=0 OR ANULADO IS NULL)";

RegistroTransmision::RegistroTransmision(DB_Dll& db, std::function<void(const std::string&)> alEjecutar)
    : db_(db), alEjecutar_(std::move(alEjecutar)) {}

long RegistroTransmision::Ejecutar(const std::string& sql, const std::vector<vb::Variant>& params) {
  if (alEjecutar_) alEjecutar_(sql);
  long afectadas = 0;
  db_.gCnn.Execute(sql, &afectadas, params);
  return afectadas;
}

long RegistroTransmision::SiguienteNumero() {
  const std::string sql = "SELECT MAX(Transmision) AS TRANSMISION FROM MV_TRANSMISIONES";
  if (alEjecutar_) alEjecutar_(sql);
  ado::Recordset rs;
  rs.Open(sql, db_.gCnn, ado::adOpenForwardOnly, ado::adLockReadOnly, -1);
  long n = 1;
  if (!rs.Eof()) {
    vb::Currency mayor = gFunciones().ValorMoneda(gFunciones().TextoDeCampo(rs.Fields("Transmision")));
    n = static_cast<long>(mayor.scaled / 10000) + 1;
  }
  rs.Close();
  return n;
}

std::string RegistroTransmision::DeLaFila(long id) { return id > 0 ? " AND ID = " + std::to_string(id) : ""; }

// The first column of the first row as a number; nullopt when the database cannot tell.
std::optional<long> RegistroTransmision::Contar(const std::string& sql) {
  try {
    if (alEjecutar_) alEjecutar_(sql);
    ado::Recordset rs;
    rs.Open(sql, db_.gCnn, ado::adOpenForwardOnly, ado::adLockReadOnly, -1);
    long n = rs.Eof() ? 0 : static_cast<long>(vb::Val(rs.Fields(0L).Value().text()));
    rs.Close();
    return n;
  } catch (...) {
    return std::nullopt;
  }
}

bool RegistroTransmision::TieneColumnaId() {
  try {
    ado::Recordset rs;
    rs.Open("SELECT * FROM MV_TRANSMISIONES WHERE 1 = 0", db_.gCnn, ado::adOpenForwardOnly, ado::adLockReadOnly, -1);
    const bool tiene = rs.HasField("ID");
    rs.Close();
    return tiene;
  } catch (...) {
    return true;  // cannot tell: the missing ID is an error as any other
  }
}

// The update that changes nothing holds the number until the transaction ends: SQLite's write
// lock is the database's, SQL Server's serializable update holds the key range of the number
// even when no row is in it, and Oracle, whose reads never wait, is made to wait on the table
// (read committed, so the check sees what the run that held it committed).
long RegistroTransmision::Alta(long numero, const std::string& sql, const std::vector<vb::Variant>& valores) {
  const std::string n = std::to_string(numero);
  const bool oracle = db_.EsOracle();
  ado::Transaction tx(db_.gCnn, oracle ? ado::adXactReadCommitted : ado::adXactSerializable);
  if (oracle) {
    const std::string bloqueo = "LOCK TABLE MV_TRANSMISIONES IN EXCLUSIVE MODE";
    if (alEjecutar_) alEjecutar_(bloqueo);
    db_.gCnn.Execute(bloqueo, nullptr, {}, ado::EngineText());
  }
  if (Ejecutar("UPDATE MV_TRANSMISIONES SET ANULADO = ANULADO WHERE TIPO = 'M' AND TRANSMISION = " + n) > 0) {
    tx.rollback();
    return 0;
  }
  Ejecutar(sql, valores);
  const std::optional<long> id = Contar("SELECT MAX(ID) AS ID FROM MV_TRANSMISIONES WHERE TIPO = 'M' AND TRANSMISION = " + n);
  if (!id && !TieneColumnaId()) {
    // An older log without IDs: the number taken above is the row's only name.
    tx.commit();
    return kSinId;
  }
  if (!id || *id <= 0)
    throw vb::VbError(3021, "No se pudo leer el ID de la transmisión N° " + n + " en MV_TRANSMISIONES");
  tx.commit();
  return *id;
}

void RegistroTransmision::Devolver(long numero, long id) {
  Ejecutar("DELETE FROM MV_TRANSMISIONES WHERE TIPO = 'M' AND TRANSMISION = " + std::to_string(numero) + DeLaFila(id) +
           " AND FECHAFIN IS NULL AND LOG IS NULL");
}

void RegistroTransmision::AnotarTablas(const std::string& numero, const std::string& tablas, const std::string& tabla,
                                       long id) {
  // The family's statement, FROM clause included.
  const long n = Ejecutar("UPDATE MV_TRANSMISIONES SET LOG='" + db::QuoteInner(tablas) +
                          "' FROM MV_TRANSMISIONES WHERE TRANSMISION=" + numero + " AND TIPO='M'" + DeLaFila(id));
  if (n < 1)
    throw vb::VbError(3021, "No se encontró el registro de la transmisión N° " + numero +
                                " en MV_TRANSMISIONES para anotar la tabla " + tabla);
}

// An update that changes nothing takes the row's write lock until the transaction ends, on
// every engine (SQLite's write lock is the database's), and counts the row only while the
// condition holds once the lock is granted.
bool RegistroTransmision::ReservarCierre(const std::string& numero, long id) {
  return Ejecutar("UPDATE MV_TRANSMISIONES SET ANULADO = ANULADO WHERE TRANSMISION = " + numero + " AND TIPO = 'M'" +
                  DeLaFila(id) + " AND (ANULADO = 0 OR ANULADO IS NULL)") > 0;
}

void RegistroTransmision::Cerrar(const std::string& numero, long registros, long id) {
  // The family's statement: its two blanks before "where" stay.
  const long n = Ejecutar("UPDATE MV_Transmisiones SET Registros_Enviados = " + std::to_string(registros) +
                          ", FECHAFIN = '" + db::SqlDate(vb::Date::now()) + "'  where transmision = " + numero +
                          " and tipo = 'M'" + DeLaFila(id));
  if (n < 1)
    throw vb::VbError(3021, "No se encontró el registro de la transmisión N° " + numero +
                                " en MV_TRANSMISIONES para cerrarla");
}

EstadoRegistro RegistroTransmision::ReservarAnulacion(long numero, long id) {
  const std::string n = std::to_string(numero);
  if (Ejecutar("UPDATE MV_TRANSMISIONES SET ANULADO = ANULADO WHERE TRANSMISION = " + n + " AND TIPO = 'M'" +
               DeLaFila(id) + " AND FECHAFIN IS NULL AND (ANULADO = 0 OR ANULADO IS NULL)") > 0)
    return EstadoRegistro::Abierta;
  const std::optional<EstadoRegistro> estado = Estado(n, id);
  if (!estado) throw vb::VbError(3021, "No se pudo leer el estado de la transmisión N° " + n);
  // Neither closed nor annulled, and not taken: there is no row of that number.
  return *estado == EstadoRegistro::Abierta ? EstadoRegistro::SinRegistro : *estado;
}

bool RegistroTransmision::ExisteTipoT(long numero) {
  const std::optional<long> n = Contar("SELECT COUNT(*) AS FILAS FROM MV_TRANSMISIONES WHERE TRANSMISION = " +
                                       std::to_string(numero) + " AND TIPO = 'T'");
  if (!n) throw vb::VbError(3021, "No se pudo leer la transmisión N° " + std::to_string(numero));
  return *n > 0;
}

bool RegistroTransmision::OtraEntregada(long numero, long id) {
  if (id <= 0) return false;
  const std::optional<long> n =
      Contar("SELECT COUNT(*) AS ENTREGADAS FROM MV_TRANSMISIONES WHERE TRANSMISION = " + std::to_string(numero) +
             " AND TIPO = 'M' AND ID <> " + std::to_string(id) + " AND NOT FECHAFIN IS NULL AND COALESCE(ANULADO, 0) = 0");
  if (!n) throw vb::VbError(3021, "No se pudo leer la transmisión N° " + std::to_string(numero));
  return *n > 0;
}

std::string RegistroTransmision::SentenciaAnulacion(long numero, const std::string& tipo, long id) {
  return "update MV_TRANSMISIONES set anulado = 1 where transmision = " + std::to_string(numero) + " and tipo = '" +
         vb::UCase(tipo) + "'" + DeLaFila(id);
}

std::string RegistroTransmision::MensajeYaRegistrada(const std::string& numero) {
  return "La Transmisión N° " + numero + " ya fue registrada. Use CANCELAR para obtener el próximo número.";
}

std::string RegistroTransmision::CarpetaDeUbicacion(const std::string& ubicacion) {
  std::string u = vb::Trim(ubicacion);
  if (u.size() >= 5 && vb::EqualsText(u.substr(u.size() - 5), "*.dat")) u.resize(u.size() - 5);
  return u;
}

std::optional<EstadoRegistro> RegistroTransmision::Estado(const std::string& numero, long id) {
  const std::string donde = "FROM MV_TRANSMISIONES WHERE TRANSMISION = " + numero + " AND TIPO = 'M'" + DeLaFila(id);
  auto cerradas = Contar("SELECT COUNT(*) AS CERRADAS " + donde + " AND NOT FECHAFIN IS NULL AND COALESCE(ANULADO, 0) = 0");
  if (!cerradas) return std::nullopt;
  if (*cerradas > 0) return EstadoRegistro::Cerrada;
  auto anuladas = Contar("SELECT COUNT(*) AS ANULADAS " + donde + " AND COALESCE(ANULADO, 0) <> 0");
  if (!anuladas) return std::nullopt;
  return *anuladas > 0 ? EstadoRegistro::Anulada : EstadoRegistro::Abierta;
}

// ---------------------------------------------------------------------------------------------

void CorridaEnCarpeta::Tomar(const std::string& carpeta) {
  Soltar();
  fd_ = ::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) throw vb::VbError(76, "La carpeta de exportación no existe: " + carpeta);
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    Soltar();
    throw vb::VbError(70, "Otra transmisión está usando la carpeta de exportación: " + carpeta);
  }
}

// A shared lock on the byte at the transmission's number of the folder: it needs no file of
// its own, and it goes with the folder's lock, when this run ends or is killed.
void CorridaEnCarpeta::Anunciar(long numero) {
  if (fd_ < 0 || numero <= 0) return;
  struct flock l {};
  l.l_type = F_RDLCK;
  l.l_whence = SEEK_SET;
  l.l_start = numero;
  l.l_len = 1;
  ::fcntl(fd_, F_OFD_SETLK, &l);  // without it, the form only cannot tell: the run goes on
}

void CorridaEnCarpeta::Soltar() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool CorridaEnCarpeta::EnCursoAqui(const std::string& carpeta, long numero) {
  if (vb::Trim(carpeta).empty() || numero <= 0) return false;
  const int fd = ::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock l {};
  l.l_type = F_WRLCK;
  l.l_whence = SEEK_SET;
  l.l_start = numero;
  l.l_len = 1;
  const bool enCurso = ::fcntl(fd, F_OFD_GETLK, &l) == 0 && l.l_type != F_UNLCK;
  ::close(fd);
  return enCurso;
}

}  // namespace envio
