// Export of one table: selection, .dat file, marking of the exported rows, log of the table.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <cstdio>
#include <cmath>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <malloc.h>
#include <unordered_map>

#include "common/Errores.h"
#include "common/Formato.h"
#include "common/Sesion.h"
#include "db/DB_Dll.h"
#include "db/LiteralesSql.h"
#include "export/ClavesTabla.h"
#include "export/ReglasTabla.h"
#include "export/Marcado.h"
#include "export/Transmision.h"
#include "outside/data/Ado.h"
#include "outside/data/LectorSqlite.h"
#include "outside/data/Transaction.h"
#include "outside/helpers/FuncionesGenerales.h"
#include "outside/helpers/Helpers.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/Regional.h"
#include "outside/runtime/Strings.h"
#include "outside/runtime/TextFile.h"
#include "outside/zip/Compresor.h"
#include "outside/zip/Disco.h"

namespace envio {
namespace {

helpers::FuncionesGenerales& fg() { return gFunciones(); }

bool ColumnaExcluida(const std::string& nombre) {
  return vb::EqualsText(nombre, "ID") || vb::EqualsText(nombre, "IMAGEN") || vb::EqualsText(nombre, "TRANSMISION") ||
         vb::EqualsText(nombre, "RECEPCION");
}

std::string SinCorchetes(const std::string& nombre) {
  std::string r;
  for (char c : nombre)
    if (c != '[' && c != ']') r.push_back(c);
  return r;
}

// Index of the first column of that name (a joined selection carries some names twice).
template <class Filas>
long IndiceColumna(Filas& rs, const std::string& nombre) {
  const long n = rs.FieldCount();
  for (long i = 0; i < n; ++i)
    if (vb::EqualsText(rs.Fields(i).Name, nombre)) return i;
  return -1;
}

// A condition with "WHERE" opened into "WHERE(" (any letter case).
std::string AbrirParentesis(const std::string& condicion) { return vb::Replace(condicion, "WHERE", "WHERE(", true); }

// The key values of the exported rows and the fingerprint of each line, kept in a local
// temporary file while the selection is read: a server connection runs one statement at a
// time, and half a million rows must not grow the process. One tag byte per value.
class ClavesEnDisco {
 public:
  ClavesEnDisco() = default;
  ClavesEnDisco(const ClavesEnDisco&) = delete;
  ClavesEnDisco& operator=(const ClavesEnDisco&) = delete;
  ~ClavesEnDisco() { Cerrar(); }
  void Abrir() {
    Cerrar();
    f_ = std::tmpfile();
    if (!f_) throw vb::VbError(75, "No se pudo crear el archivo temporal de las filas exportadas");
    std::setvbuf(f_, nullptr, _IOFBF, 1 << 16);
  }
  void Cerrar() {
    if (f_) std::fclose(f_);
    f_ = nullptr;
    if (crudas_) std::fclose(crudas_);
    crudas_ = nullptr;
    fila_.clear();
  }
  // Besides, each row's fingerprint of its values as the engine holds them (read aside).
  void AbrirCrudas() {
    crudas_ = std::tmpfile();
    if (!crudas_) throw vb::VbError(75, "No se pudo crear el archivo temporal de las filas exportadas");
    std::setvbuf(crudas_, nullptr, _IOFBF, 1 << 16);
  }
  bool HayCrudas() const { return crudas_ != nullptr; }
  // The fingerprints of the row's key and of its key and line.
  void FilaCruda(uint64_t clave, uint64_t fila) {
    const uint64_t par[2] = {clave, fila};
    errno = 0;
    if (std::fwrite(par, sizeof par, 1, crudas_) != 1) throw NoSeEscribio();
  }
  void RecorrerCrudas(const std::function<void(uint64_t, uint64_t)>& cada) {
    errno = 0;
    if (std::fflush(crudas_) != 0) throw NoSeEscribio();
    std::rewind(crudas_);
    uint64_t bloque[1024];
    size_t n;
    while ((n = std::fread(bloque, sizeof bloque[0] * 2, 512, crudas_)) > 0)
      for (size_t i = 0; i < n; ++i) cada(bloque[2 * i], bloque[2 * i + 1]);
    if (std::ferror(crudas_)) throw Danado();
  }
  void Valor(const vb::Variant& v) {
    const auto& s = v.storage();
    if (v.isNull() || v.isEmpty()) {
      fila_.push_back('N');
    } else if (const auto* t = std::get_if<std::string>(&s)) {
      Largo('S', t->size());
      fila_.append(*t);
    } else if (const auto* i = std::get_if<int32_t>(&s)) {
      Crudo('I', *i);
    } else if (const auto* h = std::get_if<int16_t>(&s)) {
      Crudo('H', *h);
    } else if (const auto* d = std::get_if<double>(&s)) {
      Crudo('D', *d);
    } else if (const auto* c = std::get_if<vb::Currency>(&s)) {
      Crudo('C', c->scaled);
    } else if (const auto* m = std::get_if<vb::Decimal>(&s)) {
      Crudo('M', m->magnitude);
      Agregar(m->scale);
      Agregar(m->negative);
    } else if (const auto* f = std::get_if<vb::Date>(&s)) {
      Crudo('F', f->serial);
    } else if (const auto* b = std::get_if<bool>(&s)) {
      Crudo('B', *b);
    } else if (const auto* x = std::get_if<vb::Bytes>(&s)) {
      Largo('X', x->size());
      fila_.append(reinterpret_cast<const char*>(x->data()), x->size());
    } else {
      throw vb::VbError(13, "Un valor clave de la fila exportada no se puede guardar");
    }
  }
  void Fila(uint64_t huella) {
    Agregar(huella);
    errno = 0;
    if (std::fwrite(fila_.data(), 1, fila_.size(), f_) != fila_.size()) throw NoSeEscribio();
    fila_.clear();
  }
  void Rebobinar() {
    errno = 0;
    if (std::fflush(f_) != 0) throw NoSeEscribio();
    std::rewind(f_);
  }
  // The next row's k values and fingerprint, in the order written; false at the end.
  bool Leer(size_t k, std::vector<vb::Variant>& valores, uint64_t& huella) {
    valores.clear();
    for (size_t j = 0; j < k; ++j) {
      int tag = std::fgetc(f_);
      if (tag == EOF) {
        if (j == 0) return false;
        throw Danado();
      }
      valores.push_back(LeerValor(static_cast<char>(tag)));
    }
    Extraer(huella);
    return true;
  }

 private:
  template <class T>
  void Agregar(const T& x) {
    fila_.append(reinterpret_cast<const char*>(&x), sizeof x);
  }
  template <class T>
  void Crudo(char tag, const T& x) {
    fila_.push_back(tag);
    Agregar(x);
  }
  void Largo(char tag, size_t n) { Crudo(tag, static_cast<uint32_t>(n)); }
  static vb::VbError NoSeEscribio() {
    return vb::VbError(sys::ErrorDeEscritura(errno).number(), "No se pudo escribir el archivo temporal de las filas exportadas");
  }
  static vb::VbError Danado() { return vb::VbError(75, "El archivo temporal de las filas exportadas está dañado"); }
  template <class T>
  void Extraer(T& x) {
    if (std::fread(&x, sizeof x, 1, f_) != 1) throw Danado();
  }
  template <class T>
  T Tomar() {
    T x{};
    Extraer(x);
    return x;
  }
  std::string Texto() {
    std::string t(Tomar<uint32_t>(), '\0');
    if (!t.empty() && std::fread(t.data(), 1, t.size(), f_) != t.size()) throw Danado();
    return t;
  }
  vb::Variant LeerValor(char tag) {
    switch (tag) {
      case 'N': return vb::Variant::null();
      case 'S': return vb::Variant(Texto());
      case 'I': return vb::Variant(Tomar<int32_t>());
      case 'H': return vb::Variant(Tomar<int16_t>());
      case 'D': return vb::Variant(Tomar<double>());
      case 'C': return vb::Variant(vb::Currency::fromScaled(Tomar<int64_t>()));
      case 'M': {
        vb::Decimal m;
        m.magnitude = Tomar<unsigned __int128>();
        m.scale = Tomar<int>();
        m.negative = Tomar<bool>();
        return vb::Variant(m);
      }
      case 'F': return vb::Variant(vb::Date{Tomar<double>()});
      case 'B': return vb::Variant(Tomar<bool>());
      case 'X': {
        std::string t = Texto();
        return vb::Variant(vb::Bytes(t.begin(), t.end()));
      }
      default: throw Danado();
    }
  }
  std::FILE* f_ = nullptr;
  std::FILE* crudas_ = nullptr;
  std::string fila_;
};

// How the rows of a table are marked: the statement's opening, the key columns as SQL writes
// them and where the recordset holds them.
struct PlanMarcado {
  std::string apertura;                 // "UPDATE t SET TRANSMISION= n" + blanks + "WHERE "
  std::vector<std::string> columnasSql;
  std::vector<long> indices;
  std::string union_ = " and ";
  std::vector<bool> nulos;              // a key column that was Null in an exported row
};

// Tables the selection reads through the "@ADMIN_" marker: the re-check reads them so too.
std::string TablaDeLectura(const std::string& tabla) {
  return PorAdmin(ReglaDe(tabla).seleccion) ? "@ADMIN_" + tabla : tabla;
}

// The exported keys of the temporary table `k` meet the rows of `t`. The stored key stands on
// the left, so its own exact comparison (and its index) applies: the values are copies of what
// was read. A key column that held a Null matches a Null; the others compare plainly.
std::string CondicionClaves(const PlanMarcado& p, const std::string& t) {
  std::string c;
  for (size_t j = 0; j < p.columnasSql.size(); ++j) {
    const std::string a = "k." + p.columnasSql[j], b = t + "." + p.columnasSql[j];
    c += j == 0 ? "" : " AND ";
    c += p.nulos[j] ? "(" + a + " = " + b + " OR (" + a + " IS NULL AND " + b + " IS NULL))" : a + " = " + b;
  }
  return c;
}

// `rs`: a recordset of the selection, or the shape of one read aside.
template <class Filas>
PlanMarcado PlanDeMarcado(const std::string& tabla, const std::string& numero, Filas& rs) {
  PlanMarcado p;
  const std::string set = " SET TRANSMISION= " + numero;
  std::vector<std::string> claves;
  const ReglaTabla& regla = ReglaDe(tabla);
  bool porId = regla.marcado == Marcado::PorId;
  // A table of that list without an ID column is marked by its dictionary keys instead.
  if (porId && IndiceColumna(rs, "ID") < 0) porId = false;
  if (porId) {
    p.apertura = "UPDATE " + tabla + set + " WHERE ";
    claves = {"ID"};
  } else if (regla.marcado == Marcado::Codigo) {
    p.apertura = "UPDATE " + tabla + set + "  WHERE ";
    claves = {"CODIGO"};
  } else if (regla.marcado == Marcado::Asientos || regla.marcado == Marcado::AsientosCcosto) {
    p.apertura = "UPDATE " + tabla + set + "  WHERE ";
    claves = {"CUENTA", "SECUENCIA", "MES_OPERATIVO", "[NUMERO ASIENTO]", "PERIODO", "TIPO_REG"};
    if (regla.marcado == Marcado::AsientosCcosto) claves.push_back("CCOSTO");
    p.union_ = " AND ";
  } else if (regla.marcado == Marcado::IdAlias) {
    p.apertura = "UPDATE " + tabla + set + "  WHERE ";
    claves = {"ID"};
  } else {
    CamposClave k = ObtenerCamposClave(tabla);
    for (int i = 0; i < 6; ++i)
      if (!k[static_cast<size_t>(i)].empty()) claves.push_back(k[static_cast<size_t>(i)]);
    std::string sets = regla.desdeTrigger ? " SET DESDETRIGGER = 1, TRANSMISION= " + numero : set;
    p.apertura = "UPDATE " + tabla + sets + " " + " WHERE ";
    if (claves.empty()) {
      // No key in the dictionary: the row's ID when the table has one, else every value the
      // line carries. Never a statement without a condition.
      p.apertura = "UPDATE " + tabla + sets + "  WHERE ";
      if (IndiceColumna(rs, "ID") >= 0) {
        claves = {"ID"};
      } else {
        const long n = rs.FieldCount();
        for (long i = 0; i < n; ++i) {
          const auto& f = rs.Fields(i);
          if (ColumnaExcluida(f.Name) || f.Type == ado::adLongVarBinary || f.Type == ado::adVarBinary ||
              f.Type == ado::adBinary)
            continue;
          claves.push_back(f.Name.find(' ') != std::string::npos ? "[" + f.Name + "]" : f.Name);
        }
        p.union_ = " AND ";
      }
    }
  }
  if (claves.empty())
    throw vb::VbError(5, "La tabla " + tabla + " no tiene columnas por las que marcar sus filas");
  for (const auto& c : claves) {
    long idx = IndiceColumna(rs, SinCorchetes(c));
    if (idx < 0) throw vb::VbError(3265, "La tabla " + tabla + " no tiene la columna clave " + c);
    p.columnasSql.push_back(c);
    p.indices.push_back(idx);
  }
  p.nulos.assign(p.columnasSql.size(), false);
  return p;
}

// The columns a .dat line carries, from column `desde` of the recordset on.
struct ColumnasDeLinea {
  std::vector<long> indices;
  std::vector<int> tipos;
  ColumnasDeLinea(ado::Recordset& rs, long desde) {
    const long n = rs.FieldCount();
    for (long i = desde; i < n; ++i) {
      const ado::Field& f = rs.Fields(i);
      if (ColumnaExcluida(f.Name)) continue;
      indices.push_back(i);
      tipos.push_back(f.Type);
    }
  }
  // The line of the current row, each value followed by TAB. Returns the length of what the
  // first `propias` columns wrote.
  size_t Escribir(ado::Recordset& rs, std::string& linea, size_t propias) const {
    linea.clear();
    size_t largo = 0;
    for (size_t c = 0; c < indices.size(); ++c) {
      MotorTransmision::AgregarValorExport(linea, rs.Fields(indices[c]).Value(), tipos[c]);
      linea.push_back('\t');
      if (c + 1 == propias) largo = linea.size();
    }
    return largo;
  }
};

// What the engine needs to mark the table itself: the statement's opening, the key columns
// and the columns of the line, as the selection read them (a recordset, or the shape of one
// read aside).
template <class Filas, class Indice>
MarcadoEnMotor MarcadoDe(const std::string& tabla, const PlanMarcado& p, Filas& rs,
                         const std::vector<Indice>& incluidas, size_t propias) {
  MarcadoEnMotor m;
  m.tabla = tabla;
  m.apertura = p.apertura;
  m.clavesSql = p.columnasSql;
  for (long i : p.indices) m.claves.push_back(rs.Fields(i));
  for (size_t c = 0; c < propias; ++c) m.linea.push_back(rs.Fields(incluidas[c]));
  // A selection joined with a price list reads rows sent before as well.
  m.soloPendientes = propias == incluidas.size();
  return m;
}

// Standing alone, a table is marked within its export's own step: the marking only yields.
class SoloCeder : public AvisosTransmision {
 public:
  explicit SoloCeder(AvisosTransmision& a) : a_(a) {}
  void Ceder() override { a_.Ceder(); }

 private:
  AvisosTransmision& a_;
};

}  // namespace

struct MotorTransmision::Exportacion {
  std::string tabla;
  std::string numero;
  std::string carpeta;
  bool retransmitir = false;
  bool archivoCompleto = false;
  bool archivoPropio = false;  // the name holds the file this run wrote (it took the name)
  long filas = 0;
  PlanMarcado plan;
  ClavesEnDisco claves;
  std::string temporal;  // the session's temporary table of the exported keys
  MarcadoEnMotor enMotor;  // how the engine marks the table itself, when it can
  bool porMotor = false;
  bool hayHistorial = false;
  vb::Variant idHistorial;
  // Read aside: the statements it ran, in order, and how it failed.
  bool leidaAparte = false;
  std::vector<std::string> sentenciasAparte;
  std::optional<vb::VbError> errorAparte;
  // The database's data version just before the selection was read (the embedded engine).
  std::optional<int64_t> versionLeida;
};

// ---------------------------------------------------------------------------------------------

std::string MotorTransmision::SentenciaSeleccion(const std::string& tabla, const std::string& condicion,
                                                 const std::string& lista, const std::string& unidad) {
  const bool sinCondicion = vb::Trim(condicion).empty();
  const std::string L = db::QuoteInner(lista.empty() ? std::string() : fg().AlinearDerecha(lista, 4));
  const std::string U = db::QuoteInner(unidad);
  const std::string J = sinCondicion ? " where " : " and";
  switch (ReglaDe(tabla).seleccion) {
    case Seleccion::Asientos: {
      std::string s = "SELECT * FROM " + tabla;
      if (sinCondicion) {
        s += " with(nolock) WHERE (TRANSMISION<>0 OR TRANSMISION=0 OR TRANSMISION IS NULL) ";
        s += unidad.empty() ? " " : " and LTRIM(UNEGOCIO) = '" + U + "'";
      } else {
        s += " with(nolock) WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) ";
        s += unidad.empty() ? " " : " AND LTRIM(UNEGOCIO ) ='" + U + "'";
      }
      return s + "" /* GeneraWhere() */ + " ORDER BY PERIODO, TIPO_REG, MES_OPERATIVO, [NUMERO ASIENTO], SECUENCIA, CUENTA";
    }
    case Seleccion::Configuracion:
      return "SELECT * FROM " + tabla + " with(nolock)  " +
             (sinCondicion ? " WHERE CLAVE LIKE '%DIGITOS%'" : AbrirParentesis(condicion) + ") AND CLAVE LIKE '%DIGITOS%'");
    case Seleccion::Acciones:
      return "SELECT * FROM " + tabla + " " +
             (sinCondicion ? " WHERE TIPO_ACCION='B' " : AbrirParentesis(condicion) + ") AND TIPO_ACCION='B'");
    case Seleccion::Aplicacion:
      return "SELECT * FROM " + tabla + " with(nolock)  " + condicion + (sinCondicion ? " WHERE " : " AND ") +
             " LTRIM(UNEGOCIO) = '" + U + "'";
    case Seleccion::AdminTabla: return "SELECT * FROM @ADMIN_" + tabla + "  with(nolock) " + condicion;
    case Seleccion::AdminCuentas: return "SELECT * FROM @ADMIN_" + tabla + " with(nolock)  " + condicion;
    case Seleccion::PreciosLista:
      if (lista.empty()) return "SELECT * FROM " + tabla + " with(nolock)  " + condicion;
      return "SELECT * FROM " + tabla + " with(nolock) " + condicion + J + " IDLISTA = '" + L + "' ";
    case Seleccion::ArticulosLista:
      if (lista.empty()) return "SELECT * FROM " + tabla + " with(nolock) " + condicion;
      return "SELECT * FROM " + tabla +
             " V_MA_ARTICULOS with(nolock)  INNER JOIN V_MA_Precios ON V_MA_ARTICULOS.IDARTICULO = V_MA_Precios.IdArticulo " +
             J + " IDLISTA = '" + L + "' ";
    case Seleccion::EquivLista:
      if (lista.empty()) return "SELECT * FROM " + tabla + " with(nolock)  " + condicion;
      return "SELECT * FROM " + tabla +
             " S_TA_EQUIV with(nolock)  INNER JOIN V_MA_Precios ON S_TA_EQUIV.IDARTICULO = V_MA_Precios.IdArticulo " + J +
             " IDLISTA = '" + L + "' ";
    case Seleccion::Comun: break;
  }
  return "SELECT * FROM " + tabla + "  with(nolock) " + condicion;
}

void MotorTransmision::AgregarValorExport(std::string& linea, const vb::Variant& valor, int tipoAdo) {
  const auto& s = valor.storage();
  if (valor.isNull()) {
    linea += "NULL";
    return;
  }
  if (tipoAdo == ado::adBoolean) {
    bool b = false;
    if (const auto* pb = std::get_if<bool>(&s)) b = *pb;
    else b = TextoABooleano(valor.text(), true);
    linea.push_back(b ? '1' : '0');
    return;
  }
  if (const auto* t = std::get_if<std::string>(&s)) {
    const size_t desde = linea.size();
    linea += *t;
    helpers::LimpiarCampoExport(linea, desde);
    return;
  }
  if (const auto* i = std::get_if<int32_t>(&s)) {
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, *i);
    linea.append(buf, r.ptr);
    return;
  }
  if (const auto* d = std::get_if<double>(&s);
      d && tipoAdo == ado::adBigInt && std::fabs(*d) < 9.2e18 && *d == std::trunc(*d)) {
    // A 64-bit integer beyond a Long reads as a double: written as all its digits, never
    // in exponent form.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(*d));
    linea.append(buf, r.ptr);
    return;
  }
  if (const auto* d = std::get_if<double>(&s);
      d && tipoAdo == ado::adSingle && std::fabs(*d) <= std::numeric_limits<float>::max()) {
    // A single-precision column reads as a double: its text has the 7 digits of a Single
    // ("0,1", not "0,100000001490116").
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<float>(*d), std::chars_format::general, 7);
    std::string t(buf, r.ptr);
    for (char& c : t) {
      if (c == '.') c = sys::Regional::current().decimal;
      else if (c == 'e') c = 'E';
    }
    linea += t == "-0" ? "0" : t;
    return;
  }
  if (const auto* b = std::get_if<vb::Bytes>(&s)) {
    static const char* kHex = "0123456789ABCDEF";
    for (uint8_t c : *b) {
      linea.push_back(kHex[c >> 4]);
      linea.push_back(kHex[c & 15]);
    }
    return;
  }
  const size_t desde = linea.size();
  valor.appendTo(linea);
  helpers::LimpiarCampoExport(linea, desde);
}

// The deleted price's line that opens the prices' file, when there is one. `anotar`: the
// statement goes to AlEjecutar as it runs.
std::optional<std::string> MotorTransmision::LineaDeBaja(Exportacion& ex, const std::string& lista, bool anotar) {
  std::string sql = "SELECT TOP 1 * FROM V_MV_PRECIOSHIS WHERE OBSERVACIONES='BAJA'";
  if (!lista.empty()) sql += " AND IDLISTA = '" + db::QuoteInner(fg().AlinearDerecha(lista, 4)) + "'";
  ado::Recordset baja;
  if (anotar) {
    AbrirSeleccion(sql, baja, false);
  } else {
    ex.sentenciasAparte.push_back(sql);
    AbrirSeleccion(sql, baja, false, false);
  }
  std::optional<std::string> linea;
  if (!baja.Eof()) {
    avisos_.Ceder();
    // The line is SQL the receiving program runs: its values are cleaned as every exported
    // value is, so a line break cannot split it, and get their apostrophes doubled.
    auto valor = [&](const char* campo, int ancho) {
      return db::QuoteInner(fg().FormatearCampoExport(fg().AlinearDerecha(fg().TextoDeCampo(baja.Fields(campo)), ancho)));
    };
    linea = "DELETE FROM V_MA_PRECIOS WHERE TIPOLISTA='V' AND IDLISTA='" + valor("IdLista", 4) + "' AND IDARTICULO='" +
            valor("IdArticulo", 25) + "'";
    ex.idHistorial = baja.Fields("ID").Value();
    ex.hayHistorial = true;
  }
  baja.Close();
  return linea;
}

// The .dat file of one table, written whole: any failure leaves `archivoCompleto` false.
void MotorTransmision::EscribirArchivo(Exportacion& ex) {
  using Reloj = std::chrono::steady_clock;
  if (ex.leidaAparte) return AdoptarLeidaAparte(ex);
  ex.archivoCompleto = false;
  ex.archivoPropio = false;
  ex.filas = 0;
  ex.claves.Cerrar();
  SoltarTemporal(ex);
  ex.porMotor = false;
  ex.hayHistorial = false;
  const std::string& tabla = ex.tabla;
  const std::string condicion = ex.retransmitir ? " " : " WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) ";
  const std::string lista = vb::Trim(entradas.IdLista);

  const std::string ruta = fg().AgregarBarra(ex.carpeta) + tabla + ".dat";
  sys::TextFile archivo(ruta, sys::TextFile::Mode::Output);
  // Within a run the file is compressed as it is written; one that fails is dropped.
  std::unique_ptr<zip32::Compresor::Flujo> flujo;
  if (compresor_) {
    flujo = compresor_->AbrirFlujo(vb::UCase(tabla) + ".DAT", zip32::ResolverSinMayusculas(sys::ResolvePath(ruta)));
    archivo.copyTo(flujo.get());
  }

  if (ReglaDe(tabla).bajaPrecios)
    if (const auto linea = LineaDeBaja(ex, lista, true)) archivo.writeLine(*linea);

  // Voucher actions look rows up while they are read: those are read whole first, since a
  // server connection may not run a statement while a streamed selection is open.
  const bool saltarAcciones = ReglaDe(tabla).saltaAcciones;
  ado::Recordset rs;
  ex.versionLeida = db().gCnn.VersionDeDatos();
  AbrirSeleccion(SentenciaSeleccion(tabla, condicion, lista, vb::Trim(UnidadNegocio)), rs, !saltarAcciones);
  ColumnasDeLinea cols(rs, 0);
  const std::vector<long>& incluidas = cols.indices;
  const bool marcar = !ex.retransmitir;
  // The fingerprint covers the table's own columns: a joined selection (articles or
  // equivalences with a price list) puts them first, those of the prices after them.
  size_t propias = incluidas.size();
  if (marcar) {
    ex.plan = PlanDeMarcado(tabla, ex.numero, rs);
    ex.claves.Abrir();
    if (!lista.empty() && UnidaALista(ReglaDe(tabla).seleccion)) {
      ado::Recordset forma;
      AbrirSeleccion("SELECT TOP 0 * FROM " + tabla, forma, false);
      const long n = forma.FieldCount();
      forma.Close();
      propias = 0;
      while (propias < incluidas.size() && incluidas[propias] < n) ++propias;
    }
    ex.enMotor = MarcadoDe(tabla, ex.plan, rs, incluidas, propias);
  }
  const long total = rs.RecordCount();
  std::string linea;
  long contador = 0;
  auto ultimo = Reloj::now();
  while (!rs.Eof()) {
    if (saltarAcciones) {
      // Actions already carried by an accounting entry do not travel.
      std::string idc = fg().TextoDeCampo(rs.Fields("IdComprobante"));
      std::string cond = " TC = '" + db::QuoteInner(fg().TextoDeCampo(rs.Fields("TC"))) + "' AND SUCURSAL = '" +
                         db::QuoteInner(vb::Mid(idc, 1, 4)) + "' AND NUMERO = '" + db::QuoteInner(vb::Mid(idc, 5, 8)) +
                         "' AND LETRA = '" + db::QuoteInner(vb::Mid(idc, 13, 1)) + "' AND TIPO_REG = '" +
                         db::QuoteInner(fg().TextoDeCampo(rs.Fields("Tipo_Reg"))) + "' AND PERIODO = '" +
                         db::QuoteInner(fg().TextoDeCampo(rs.Fields("Periodo"))) + "' AND MES_OPERATIVO = '" +
                         db::QuoteInner(fg().TextoDeCampo(rs.Fields("Mes_Operativo"))) +
                         "' AND [NUMERO ASIENTO] = '" +
                         db::QuoteInner(fg().TextoDeCampo(rs.Fields("NUMEROASIENTO"))) + "'";
      if (db().ExisteEnTabla("mv_asientos", fg().TextoDeCampo(rs.Fields("NUMEROASIENTO")), "[NUMERO ASIENTO]",
                             nullptr, 8, cond)) {
        rs.MoveNext();
        continue;
      }
    }
    const size_t largoPropio = cols.Escribir(rs, linea, propias);
    archivo.writeLine(linea);
    if (marcar) {
      for (size_t j = 0; j < ex.plan.indices.size(); ++j) {
        const vb::Variant& v = rs.Fields(ex.plan.indices[j]).Value();
        if (v.isNull()) ex.plan.nulos[j] = true;
        ex.claves.Valor(v);
      }
      ex.claves.Fila(Huella(std::string_view(linea).substr(0, largoPropio)));
    }
    ++contador;
    if (contador == 1 || contador == total || (contador & 63) == 0) {
      auto ahora = Reloj::now();
      if (contador == 1 || contador == total || ahora - ultimo >= std::chrono::milliseconds(50)) {
        ultimo = ahora;
        double denominador = static_cast<double>(total > contador ? total : contador);
        avisos_.Progreso(static_cast<double>(contador) * 100.0 / denominador);
        avisos_.Estado("Generando Archivo " + tabla + ".TXT" + " : " + std::to_string(contador) + " registros");
        avisos_.Ceder();
      }
    }
    rs.MoveNext();
  }
  rs.Close();
  archivo.close();
  ex.archivoPropio = true;
  // Standing alone, the table's marks follow at once: its file must be on disk first. Within a
  // run only the archive must be, and it is made so before any mark.
  if (!diferirMarcas_) {
    if (const int err = zip32::GuardarEnDisco(sys::ResolvePath(ruta)); err != 0) throw sys::ErrorDeEscritura(err);
  }
  if (flujo) flujo->Cerrar();
  ex.filas = contador;
  if (marcar) PrepararMarcas(ex);
  ex.archivoCompleto = true;
}

// The exported keys and fingerprints stay in the local file where the engine marks the table
// itself; otherwise they go to the session's temporary table.
void MotorTransmision::PrepararMarcas(Exportacion& ex) {
  const auto& nulos = ex.plan.nulos;
  ex.porMotor = MarcadoEnMotor::Admite(db().gCnn, ex.tabla, ex.plan.columnasSql,
                                       std::find(nulos.begin(), nulos.end(), true) != nulos.end());
  if (!ex.porMotor) CargarClaves(ex);
}

// The exported keys and fingerprints go from the local file into a temporary table of the
// session, whose key columns take the table's own types. Temporary tables lock nobody.
void MotorTransmision::CargarClaves(Exportacion& ex) {
  static long secuencia = 0;
  const PlanMarcado& p = ex.plan;
  const size_t k = p.columnasSql.size();
  const bool oracle = db().EsOracle();
  const std::string nombre = (oracle ? "ORA$PTT_VELOMAR_MARCAS_" : "#VELOMAR_MARCAS_") + std::to_string(++secuencia);
  std::string columnas, lista;
  for (const auto& c : p.columnasSql) {
    columnas += "t." + c + ", ";
    lista += c + ", ";
  }
  const std::string extra = "CAST(0 AS INT) AS VEL_FILA, CAST(0 AS INT) AS VEL_H1, CAST(0 AS INT) AS VEL_H2";
  // The join keeps an IDENTITY key from becoming an identity column of the copy.
  if (oracle)
    Ejecutar("CREATE PRIVATE TEMPORARY TABLE " + nombre + " ON COMMIT PRESERVE DEFINITION AS SELECT " + columnas +
             extra + " FROM " + ex.tabla + " t WHERE 1 = 0");
  else
    Ejecutar("SELECT TOP 0 " + columnas + extra + " INTO " + nombre + " FROM " + ex.tabla +
             " t LEFT JOIN (SELECT 0 AS VEL_Z) VEL_Z ON 1 = 0");
  ex.temporal = nombre;
  if (ex.filas == 0) return;
  // Oracle takes one row per INSERT ... VALUES.
  const size_t porLote =
      oracle ? 1 : std::max<size_t>(1, std::min<size_t>(static_cast<size_t>(FilasPorLote), 2000 / (k + 3)));
  const std::string apertura = "INSERT INTO " + nombre + " (" + lista + "VEL_FILA, VEL_H1, VEL_H2) VALUES ";
  std::string tupla = "(";
  for (size_t j = 0; j < k + 3; ++j) tupla += j == 0 ? "?" : ",?";
  tupla += ")";
  ex.claves.Rebobinar();
  {
    ado::Transaction tx(db().gCnn);
    std::vector<vb::Variant> valores, params;
    uint64_t huella = 0;
    int32_t fila = 0;
    bool quedan = true;
    while (quedan) {
      params.clear();
      std::string sql = apertura;
      size_t enLote = 0;
      while (enLote < porLote && (quedan = ex.claves.Leer(k, valores, huella))) {
        for (auto& v : valores) params.push_back(std::move(v));
        params.emplace_back(++fila);
        params.emplace_back(static_cast<int32_t>(static_cast<uint32_t>(huella >> 32)));
        params.emplace_back(static_cast<int32_t>(static_cast<uint32_t>(huella)));
        sql += enLote++ == 0 ? tupla : "," + tupla;
      }
      if (enLote > 0) Ejecutar(sql, params);
      avisos_.Ceder();
    }
    tx.commit();
  }
  ex.claves.Cerrar();
  // "#" names are the server's temporary tables; the index is dropped with its table anyway.
  if (!oracle)
    Ejecutar("CREATE INDEX " + nombre.substr(1) + "_K ON " + nombre + " (" + lista.substr(0, lista.size() - 2) + ")");
}

void MotorTransmision::SoltarTemporal(Exportacion& ex) {
  if (ex.temporal.empty()) return;
  const std::string nombre = std::move(ex.temporal);
  ex.temporal.clear();
  try {
    if (db().gCnn.State() == ado::adStateOpen) Ejecutar("DROP TABLE " + nombre);
  } catch (...) {
    // A temporary table ends with the session anyway.
  }
}

// Whether the rows of the database are still those read at `version`, inside the marking's
// transaction (which holds the write lock): nobody else committed since, and no trigger could
// have changed a row when the run's own statements (the log, the marks of other tables) ran.
// The version counts the main file's commits only: with another file attached, a table may be
// that file's.
bool MotorTransmision::SinCambiosDesde(int64_t version) {
  ado::Connection& cn = db().gCnn;
  if (cn.VersionDeDatos() != version) return false;
  try {
    auto rs = cn.Execute("SELECT 1 FROM sqlite_master WHERE type = 'trigger' "
                         "UNION ALL SELECT 1 FROM sqlite_temp_master WHERE type = 'trigger' "
                         "UNION ALL SELECT 1 FROM pragma_database_list WHERE name NOT IN ('main', 'temp')",
                         nullptr, {}, ado::EngineText());
    return rs && rs->State() == ado::adStateOpen && rs->Eof();
  } catch (const vb::VbError&) {
    return false;
  }
}

// Marks the exported rows whose lines still hold, and consumes the deleted-price row, inside
// the caller's transaction, which keeps others from committing until it ends. A row edited
// since it was read renders another line: it is not marked and travels next time. Nor is a
// row its key cannot tell from one whose line did not travel.
void MotorTransmision::Marcar(Exportacion& ex) {
  if (!ex.retransmitir && ex.porMotor && ex.filas > 0) {
    ex.enMotor.filas = ex.filas;
    ex.enMotor.intervalo = IntervaloAvisosMarcado;
    const size_t k = ex.plan.columnasSql.size();
    SoloCeder soloCeder(avisos_);
    ex.enMotor.crudo = ex.claves.HayCrudas();
    ex.enMotor.sinCambios = ex.versionLeida && SinCambiosDesde(*ex.versionLeida);
    ex.enMotor.Marcar(
        db().gCnn,
        [&](const auto& cada) {
          std::vector<vb::Variant> valores;
          uint64_t huella = 0;
          if (ex.enMotor.crudo) {
            ex.claves.RecorrerCrudas([&](uint64_t clave, uint64_t fila) { cada(valores, fila, clave); });
            return;
          }
          ex.claves.Rebobinar();
          while (ex.claves.Leer(k, valores, huella)) cada(valores, huella, 0);
        },
        diferirMarcas_ ? avisos_ : soloCeder, AlEjecutar);
  } else if (!ex.retransmitir && !ex.temporal.empty() && ex.filas > 0) {
    const PlanMarcado& p = ex.plan;
    const bool oracle = db().EsOracle();
    ado::Recordset rs;
    AbrirSeleccion("SELECT k.VEL_FILA, k.VEL_H1, k.VEL_H2, t.* FROM " + TablaDeLectura(ex.tabla) + " t" +
                       (oracle ? "" : " WITH (UPDLOCK, HOLDLOCK)") + " INNER JOIN " + ex.temporal + " k ON " +
                       CondicionClaves(p, "t"),
                   rs, true);
    ColumnasDeLinea cols(rs, 3);
    std::vector<long> clavesLeidas;
    for (const auto& c : p.columnasSql) clavesLeidas.push_back(IndiceColumna(rs, SinCorchetes(c)));
    // Per exported line (VEL_FILA): whether a row its key reaches renders another line, how
    // many rows its key reaches, and which ones (a sum of the rows' own fingerprints).
    const size_t lineas = static_cast<size_t>(ex.filas) + 1;
    std::vector<bool> distinta(lineas, false);
    std::vector<uint32_t> alcanzadas(lineas, 0);
    std::vector<uint64_t> firma(lineas, 0);
    std::string linea;
    size_t leidas = 0;
    while (!rs.Eof()) {
      cols.Escribir(rs, linea, 0);
      const uint64_t h = Huella(linea);
      const long f = rs.Fields(0).Value().toLong();
      if (f < 1 || static_cast<size_t>(f) >= lineas) throw vb::VbError(5, "Fila exportada desconocida al marcar " + ex.tabla);
      const auto i = static_cast<size_t>(f);
      if (rs.Fields(1).Value().toLong() != static_cast<int32_t>(static_cast<uint32_t>(h >> 32)) ||
          rs.Fields(2).Value().toLong() != static_cast<int32_t>(static_cast<uint32_t>(h)))
        distinta[i] = true;
      ++alcanzadas[i];
      for (long c : clavesLeidas) {
        const vb::Variant& v = rs.Fields(c).Value();
        linea += '\x1f';
        linea += v.isNull() ? std::string("\x1e") : v.text();
      }
      firma[i] += Huella(linea);
      if ((++leidas & 255) == 0) avisos_.Ceder();
      rs.MoveNext();
    }
    rs.Close();
    // A key that reaches several rows cannot tell them apart: they are marked only when the
    // archive holds as many lines of theirs, all alike, as there are rows (identical rows sent
    // together); otherwise none is, and they travel again next time. A row sent before keeps
    // its number.
    std::unordered_map<uint64_t, uint32_t> lineasPorGrupo;
    for (size_t i = 1; i < lineas; ++i)
      if (alcanzadas[i] > 1 && !distinta[i]) ++lineasPorGrupo[firma[i]];
    std::vector<vb::Variant> cambiadas;
    for (size_t i = 1; i < lineas; ++i)
      if (distinta[i] || (alcanzadas[i] > 1 && lineasPorGrupo[firma[i]] < alcanzadas[i]))
        cambiadas.emplace_back(static_cast<int32_t>(i));
    const size_t porLote = std::max<size_t>(1, std::min<size_t>(static_cast<size_t>(FilasPorLote), 2000));
    for (size_t i = 0; i < cambiadas.size(); i += porLote) {
      const size_t n = std::min(porLote, cambiadas.size() - i);
      std::string marcas;
      for (size_t j = 0; j < n; ++j) marcas += j == 0 ? "?" : ",?";
      Ejecutar("DELETE FROM " + ex.temporal + " WHERE VEL_FILA IN (" + marcas + ")",
               std::vector<vb::Variant>(cambiadas.begin() + static_cast<std::ptrdiff_t>(i),
                                        cambiadas.begin() + static_cast<std::ptrdiff_t>(i + n)));
    }
    Ejecutar(p.apertura + "EXISTS (SELECT 1 FROM " + ex.temporal + " k WHERE " + CondicionClaves(p, ex.tabla) + ")");
  }
  if (ex.hayHistorial) {
    const auto& s = ex.idHistorial.storage();
    if (std::holds_alternative<int32_t>(s) || std::holds_alternative<int16_t>(s))
      Ejecutar("UPDATE V_MV_PRECIOSHIS SET OBSERVACIONES='BAJA/TRANSMITIDO' WHERE ID=" + ex.idHistorial.toString());
    else
      Ejecutar("UPDATE V_MV_PRECIOSHIS SET OBSERVACIONES='BAJA/TRANSMITIDO' WHERE ID=?", {ex.idHistorial});
  }
}

// Records the table in the transmission's log (LOG, TablasTransmitidas, txtLog). Standing
// alone, the table's marks go in the same transaction; within a run they wait for its end.
// Marking reads the rows again first: serializable, so nobody commits in between (SQLite
// takes the write lock at its start).
void MotorTransmision::Registrar(Exportacion& ex, bool marcarAhora) {
  const std::string lista = TablasTransmitidas.empty() ? ex.tabla : TablasTransmitidas + "," + ex.tabla;
  {
    ado::Connection& cn = db().gCnn;
    ado::Transaction tx(cn, marcarAhora ? ado::adXactSerializable : cn.IsolationLevel);
    if (marcarAhora) Marcar(ex);
    Registro().AnotarTablas(ex.numero, lista, ex.tabla, IdDeLaCorrida());
    tx.commit();
  }
  TablasTransmitidas = lista;
  RegistrosEnviados += ex.filas;
  TextoLog = "TABLAS TRANSMITIDAS\r\n" + std::string(143, '-') + "\r\n" + vb::Replace(lista, ",", "\r\n", false);
  avisos_.Log(TextoLog);
}

// The marks of every table of the run and the closing update, all or nothing (serializable,
// as the marks of a table standing alone).
// The row is taken first: an annulment from anywhere either committed before (the run finds the
// row annulled and changes nothing) or waits for this transaction and then finds it closed.
bool MotorTransmision::MarcarPendientesYCerrar(const std::string& numero) {
  RegistroTransmision registro = Registro();
  {
    ado::Transaction tx(db().gCnn, ado::adXactSerializable);
    // A missing row is not an annulment: the closing update below says it is missing.
    const long id = IdDeLaCorrida();
    if (!registro.ReservarCierre(numero, id) && registro.Estado(numero, id) == EstadoRegistro::Anulada) return false;
    for (auto& ex : pendientes_) {
      avisos_.Ceder();
      Marcar(*ex);
    }
    registro.Cerrar(numero, RegistrosEnviados, id);
    tx.commit();
  }
  DescartarPendientes();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Big tables read aside: on the embedded engine each is read on a read-only connection of its
// own, on a thread of its own, into its file and its compressor entry, while the run goes on
// with the other tables on the session's connection. Each table is one statement, so it is read
// as one consistent whole, as the session's connection reads it. Its turn in the run then only
// takes what was read: the statements go to AlEjecutar at that turn, in the one-thread order,
// its error (if any) fails the table there, and its keys and fingerprints take the marking road
// of a table read in its turn.
// The threads touch no widget, dialog or the session's connection.

namespace {

bool EsTipoFecha(int tipo) { return tipo == ado::adDBTimeStamp || tipo == ado::adDBDate || tipo == ado::adDate; }

// The shape of a selection read aside, as the marking reads a recordset's: the fields the
// provider would give its columns.
struct FormaLeida {
  std::vector<ado::Field> campos;
  long FieldCount() const { return static_cast<long>(campos.size()); }
  const ado::Field& Fields(long i) const { return campos[static_cast<size_t>(i)]; }
};

// The columns of a line read aside and what the last date of each became: dates repeat, and
// the text of one is the same whatever row it is in.
struct ColumnasLeidas {
  std::vector<int> indices;
  std::vector<int> tipos;
  std::vector<std::string> fechaLeida, fechaEscrita;
  vb::Variant valor;

  explicit ColumnasLeidas(const FormaLeida& forma) {
    for (long i = 0; i < forma.FieldCount(); ++i) {
      if (ColumnaExcluida(forma.Fields(i).Name)) continue;
      indices.push_back(static_cast<int>(i));
      tipos.push_back(forma.Fields(i).Type);
    }
    fechaLeida.resize(indices.size());
    fechaEscrita.resize(indices.size());
  }

  // One value, as AgregarValorExport writes what the provider reads: the usual cases straight
  // from the engine, the others through the provider's own value.
  void Agregar(std::string& linea, const ado::LectorSqlite& l, size_t c) {
    using Clase = ado::LectorSqlite::Clase;
    const int i = indices[c], tipo = tipos[c];
    switch (l.ClaseDe(i)) {
      case Clase::Nulo:
        linea += "NULL";
        return;
      case Clase::Entero: {
        const int64_t v = l.Entero(i);
        if (tipo == ado::adBoolean) {
          linea.push_back(v != 0 ? '1' : '0');
          return;
        }
        const bool entera = tipo == ado::adInteger || tipo == ado::adBigInt || tipo == ado::adTinyInt ||
                            tipo == ado::adUnsignedTinyInt;
        if (entera && v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
          char buf[16];
          auto r = std::to_chars(buf, buf + sizeof buf, static_cast<int32_t>(v));
          linea.append(buf, r.ptr);
          return;
        }
        break;
      }
      case Clase::Texto:
        if (ado::EsTipoTexto(tipo)) {
          const size_t desde = linea.size();
          linea += l.Texto(i);
          helpers::LimpiarCampoExport(linea, desde);
          return;
        }
        if (EsTipoFecha(tipo)) {
          const std::string_view t = l.Texto(i);
          if (t != fechaLeida[c] || fechaEscrita[c].empty()) {
            fechaLeida[c].assign(t);
            fechaEscrita[c].clear();
            l.Valor(i, valor);
            MotorTransmision::AgregarValorExport(fechaEscrita[c], valor, tipo);
          }
          linea += fechaEscrita[c];
          return;
        }
        break;
      default:
        break;
    }
    l.Valor(i, valor);
    MotorTransmision::AgregarValorExport(linea, valor, tipo);
  }
};

}  // namespace

class MotorTransmision::LecturaAparte {
 public:
  struct Trabajo {
    // Set before the threads start.
    std::string tabla, sql, sqlForma, ruta, entrada, lineaInicial;
    bool hayLineaInicial = false, marcar = false;
    long estimadas = 0;
    std::unique_ptr<Exportacion> ex;
    // Of the thread, read once `hecho`.
    std::atomic<long> filas{0};
    // How many of the table's statements its turn tells: those the one-thread run would have
    // sent before the point where the reading stopped.
    size_t contadas = 0;
    bool hecho = false;
    bool tomado = false;
  };

  // `wal`: readers never hold the session's writes back.
  LecturaAparte(std::string base, int espera, bool wal, zip32::Compresor& compresor,
                std::vector<std::unique_ptr<Trabajo>> t)
      : base_(std::move(base)), espera_(espera), wal_(wal), compresor_(compresor), trabajos_(std::move(t)) {
    const unsigned cpus = std::max(2u, std::thread::hardware_concurrency());
    const size_t hilos = std::min<size_t>({trabajos_.size(), size_t{4}, size_t{cpus / 2}});
    try {
      for (size_t i = 0; i < hilos; ++i) hilos_.emplace_back([this] { Hilo(); });
    } catch (const std::system_error&) {
      // Fewer threads read them all the same; none at all leaves each table an error.
      if (hilos_.empty()) {
        for (auto& t : trabajos_) Fallo(*t, vb::VbError(7, "No se pudo iniciar la lectura de " + t->tabla));
      }
    }
  }

  ~LecturaAparte() {
    parar_ = true;
    for (auto& h : hilos_) h.join();
    // What no turn took was made for nothing: its file goes (its compressor entry was dropped
    // or is never written, the run having failed).
    for (auto& t : trabajos_) {
      if (t->tomado || !t->ex || !t->ex->archivoPropio) continue;
      std::error_code ec;
      std::filesystem::remove(t->ruta, ec);
    }
  }

  // Without a write-ahead log a reader keeps the session's connection from committing: before
  // it writes, the session waits here for every reading, yielding, instead of inside the
  // engine's lock wait, which yields nothing and may run out.
  void AntesDeEscribir(const std::function<void(long)>& ceder) {
    if (wal_) return;
    for (auto& t : trabajos_) Esperar(*t, ceder);
  }

  Trabajo* Buscar(const std::string& tabla) {
    for (auto& t : trabajos_)
      if (!t->tomado && vb::EqualsText(t->tabla, tabla)) return t.get();
    return nullptr;
  }

  // Waits for the reading, `ceder` called meanwhile about every 50 ms with the rows read.
  void Esperar(Trabajo& t, const std::function<void(long)>& ceder) {
    std::unique_lock<std::mutex> lk(m_);
    while (!t.hecho) {
      hecho_.wait_for(lk, std::chrono::milliseconds(50));
      if (t.hecho) break;
      lk.unlock();
      ceder(t.filas.load(std::memory_order_relaxed));
      lk.lock();
    }
  }

 private:
  void Hilo() {
    std::unique_ptr<ado::LectorSqlite> lector;
    std::optional<vb::VbError> sinLector;
    for (;;) {
      const size_t i = siguiente_.fetch_add(1);
      if (i >= trabajos_.size()) return;
      Trabajo& t = *trabajos_[i];
      try {
        if (parar_) throw vb::VbError(5, "Lectura de " + t.tabla + " interrumpida");
        if (!lector && !sinLector) {
          try {
            lector = std::make_unique<ado::LectorSqlite>(base_, espera_);
          } catch (...) {
            sinLector = vb::AsVbError(std::current_exception());
          }
        }
        if (sinLector) throw *sinLector;
        Leer(t, *lector);
        std::lock_guard<std::mutex> lk(m_);
        t.hecho = true;
      } catch (...) {
        Fallo(t, vb::AsVbError(std::current_exception()));
      }
      hecho_.notify_all();
    }
  }

  void Fallo(Trabajo& t, const vb::VbError& e) {
    std::lock_guard<std::mutex> lk(m_);
    t.ex->errorAparte = e;
    t.hecho = true;
  }

  void Leer(Trabajo& t, ado::LectorSqlite& lector) {
    Exportacion& ex = *t.ex;
    sys::TextFile archivo(t.ruta, sys::TextFile::Mode::Output);
    std::unique_ptr<zip32::Compresor::Flujo> flujo = compresor_.AbrirFlujo(t.entrada, t.ruta);
    archivo.copyTo(flujo.get());
    // The deleted price's statement and the selection's.
    t.contadas = std::min<size_t>(ex.sentenciasAparte.size(), ex.sentenciasAparte.size() - (t.sqlForma.empty() ? 0 : 1));
    if (t.hayLineaInicial) archivo.writeLine(t.lineaInicial);
    // The columns the table itself has, when the selection joins the prices after them.
    long deLaTabla = -1;
    if (!t.sqlForma.empty()) {
      lector.Abrir(t.sqlForma);
      deLaTabla = static_cast<long>(lector.Columnas().size());
      lector.Cerrar();
    }
    lector.Abrir(t.sql);
    FormaLeida forma;
    for (const auto& c : lector.Columnas()) {
      ado::Field f;
      f.Name = c.nombre;
      f.Type = c.tipo;
      f.DefinedSize = c.tamano;
      f.Precision = c.precision;
      f.NumericScale = c.escala;
      forma.campos.push_back(std::move(f));
    }
    ColumnasLeidas cols(forma);
    size_t propias = cols.indices.size();
    if (deLaTabla >= 0) {
      propias = 0;
      while (propias < cols.indices.size() && cols.indices[propias] < deLaTabla) ++propias;
    }
    if (t.marcar) {
      ex.plan = PlanDeMarcado(t.tabla, ex.numero, forma);
      ex.claves.Abrir();
      ex.claves.AbrirCrudas();
      ex.enMotor = MarcadoDe(t.tabla, ex.plan, forma, cols.indices, propias);
    }
    std::string crudas;
    ado::ValorCrudo crudo;
    t.contadas = ex.sentenciasAparte.size();
    std::string linea;
    vb::Variant clave;
    long contador = 0;
    while (lector.Siguiente()) {
      if (parar_) throw vb::VbError(5, "Lectura de " + t.tabla + " interrumpida");
      linea.clear();
      size_t largoPropio = 0;
      for (size_t c = 0; c < cols.indices.size(); ++c) {
        cols.Agregar(linea, lector, c);
        linea.push_back('\t');
        if (c + 1 == propias) largoPropio = linea.size();
      }
      archivo.writeLine(linea);
      if (t.marcar) {
        for (size_t j = 0; j < ex.plan.indices.size(); ++j) {
          lector.Valor(static_cast<int>(ex.plan.indices[j]), clave);
          if (clave.isNull()) ex.plan.nulos[j] = true;
          ex.claves.Valor(clave);
        }
        ex.claves.Fila(Huella(std::string_view(linea).substr(0, largoPropio)));
        // What the engine's marking compares: the key's and the line's values as stored.
        crudas.clear();
        for (long i : ex.plan.indices) {
          lector.Crudo(static_cast<int>(i), crudo);
          AgregarCrudo(crudas, crudo);
        }
        const uint64_t huellaClave = Huella(crudas);
        for (size_t c = 0; c < propias; ++c) {
          lector.Crudo(static_cast<int>(cols.indices[c]), crudo);
          AgregarCrudo(crudas, crudo);
        }
        ex.claves.FilaCruda(huellaClave, Huella(crudas));
      }
      t.filas.store(++contador, std::memory_order_relaxed);
    }
    lector.Cerrar();
    archivo.close();
    ex.archivoPropio = true;
    flujo->Cerrar();
    ex.filas = contador;
  }

  const std::string base_;
  const int espera_;
  const bool wal_;
  zip32::Compresor& compresor_;
  std::vector<std::unique_ptr<Trabajo>> trabajos_;
  std::vector<std::thread> hilos_;
  std::atomic<size_t> siguiente_{0};
  std::atomic<bool> parar_{false};
  std::mutex m_;
  std::condition_variable hecho_;
};

void MotorTransmision::EmpezarLecturaAparte(const std::vector<std::string>& tablas, const std::string& numero,
                                            const std::string& carpeta, zip32::Compresor& compresor) {
  lecturaAparte_.reset();
  esperaAparte_ = false;
  ado::Connection& cn = db().gCnn;
  if (!LeerAparte || !diferirMarcas_ || db().EsOracle() || cn.State() != ado::adStateOpen ||
      cn.provider() != ado::Provider::Sqlite)
    return;
  const std::string base = ado::LectorSqlite::RutaDe(cn);
  if (base.empty()) return;
  const std::string lista = vb::Trim(entradas.IdLista);
  const bool retransmitir = entradas.ChkMovimientos != 0;
  std::vector<std::unique_ptr<LecturaAparte::Trabajo>> trabajos;
  bool wal = false;
  try {
    // Sizes are not waited for: a database another process holds is met by the turns.
    ado::LectorSqlite tamanos(base, 1);
    wal = tamanos.EnWal();
    for (const auto& tabla : tablas) {
      const ReglaTabla& regla = ReglaDe(tabla);
      if (!regla.leerAparte || regla.saltaAcciones) continue;
      const long filas = tamanos.FilasAproximadas(tabla);
      if (filas == ado::LectorSqlite::kBloqueada) break;
      if (filas < 0 || filas < FilasParaLeerAparte) continue;
      const long esperas = cn.TimeOuts();
      bool columna = false;
      try {
        // A table without the column gets it in its turn, and is read there.
        columna = db().ExisteCampoDB(tabla, "Transmision");
      } catch (...) {
      }
      // A lock held elsewhere: the turns find it; nothing is read ahead of them.
      if (cn.TimeOuts() != esperas) break;
      if (!columna) continue;
      auto t = std::make_unique<LecturaAparte::Trabajo>();
      t->tabla = tabla;
      t->marcar = !retransmitir;
      t->estimadas = filas;
      t->ex = std::make_unique<Exportacion>();
      Exportacion& ex = *t->ex;
      ex.tabla = tabla;
      ex.numero = numero;
      ex.carpeta = carpeta;
      ex.retransmitir = retransmitir;
      ex.leidaAparte = true;
      if (regla.bajaPrecios) {
        try {
          if (auto linea = LineaDeBaja(ex, lista, false)) {
            t->lineaInicial = *linea;
            t->hayLineaInicial = true;
          }
        } catch (...) {
          continue;  // its turn reads it again, and fails there
        }
      }
      const std::string condicion = retransmitir ? " " : " WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) ";
      const std::string seleccion = SentenciaSeleccion(tabla, condicion, lista, vb::Trim(UnidadNegocio));
      ex.sentenciasAparte.push_back(seleccion);
      t->sql = db().SS_TSinonimos(seleccion);
      if (t->marcar && !lista.empty() && UnidaALista(regla.seleccion)) {
        ex.sentenciasAparte.push_back("SELECT TOP 0 * FROM " + tabla);
        t->sqlForma = db().SS_TSinonimos("SELECT TOP 0 * FROM " + tabla);
      }
      t->ruta = sys::ResolvePath(fg().AgregarBarra(carpeta) + tabla + ".dat");
      t->entrada = vb::UCase(tabla) + ".DAT";
      trabajos.push_back(std::move(t));
    }
  } catch (...) {
    // Sizes that cannot be read: every table is read in its turn.
    trabajos.clear();
  }
  if (trabajos.empty()) return;
  // Before any reader takes its snapshot: a commit after it shows at the marking.
  const std::optional<int64_t> version = cn.VersionDeDatos();
  for (auto& t : trabajos) t->ex->versionLeida = version;
  lecturaAparte_ = std::make_unique<LecturaAparte>(base, cn.CommandTimeout, wal, compresor, std::move(trabajos));
}

void MotorTransmision::TerminarLecturaAparte() { lecturaAparte_.reset(); }

std::unique_ptr<MotorTransmision::Exportacion> MotorTransmision::TomarLeidaAparte(const std::string& tabla) {
  LecturaAparte::Trabajo* t = lecturaAparte_->Buscar(tabla);
  if (!t) return nullptr;
  const std::string estado = "Generando Archivo " + tabla + ".TXT" + " : ";
  lecturaAparte_->Esperar(*t, [&](long filas) {
    const double total = static_cast<double>(std::max(t->estimadas, filas));
    avisos_.Progreso(total > 0 ? static_cast<double>(filas) * 100.0 / total : 0);
    avisos_.Estado(estado + std::to_string(filas) + " registros");
    avisos_.Ceder();
  });
  t->tomado = true;
  if (t->ex) t->ex->sentenciasAparte.resize(std::min(t->contadas, t->ex->sentenciasAparte.size()));
  const long filas = t->filas.load();
  avisos_.Progreso(100);
  avisos_.Estado(estado + std::to_string(filas) + " registros");
  return std::move(t->ex);
}

// The turn of a table read aside: what it ran is told in the one-thread order, its failure
// is the table's, its keys take the marking road of a table read in its turn.
void MotorTransmision::AdoptarLeidaAparte(Exportacion& ex) {
  for (const auto& s : ex.sentenciasAparte)
    if (AlEjecutar) AlEjecutar(s);
  ex.sentenciasAparte.clear();
  if (ex.errorAparte) {
    if (ex.errorAparte->number() == ado::adErrTimeout) esperaAparte_ = true;
    // A retry the operator asks for reads the table again, in its turn.
    ex.leidaAparte = false;
    const vb::VbError e = *ex.errorAparte;
    ex.errorAparte.reset();
    throw e;
  }
  ex.porMotor = false;
  if (!ex.retransmitir) PrepararMarcas(ex);
  ex.archivoCompleto = true;
}

MotorTransmision::MotorTransmision(AvisosTransmision& avisos) : MotorTransmision(avisos, ConexionDB()) {}

MotorTransmision::MotorTransmision(AvisosTransmision& avisos, DB_Dll& db) : avisos_(avisos), db_(&db) {
  // The run's large buffers (compression blocks, the marking's fingerprints) go back to the
  // system when freed: glibc's sliding threshold would keep them in each thread's heap, and the
  // process would grow with the tables.
  static std::once_flag umbral;
  std::call_once(umbral, [] { mallopt(M_MMAP_THRESHOLD, 128 * 1024); });
  UnidadNegocio = gUnidadNegocio();
  UsuarioLogeado = gUsuarioLogeado();
}

MotorTransmision::~MotorTransmision() = default;

void MotorTransmision::DescartarPendientes() {
  for (auto& ex : pendientes_) SoltarTemporal(*ex);
  pendientes_.clear();
}

bool MotorTransmision::ExportarTabla(std::string& tabla, std::string& transmision, std::string& carpeta) {
  if (carpeta.empty()) carpeta = entradas.Carpeta;
  if (transmision.empty()) transmision = entradas.Transmision;
  // A table read aside is taken once its reading is done.
  std::unique_ptr<Exportacion> propia = lecturaAparte_ ? TomarLeidaAparte(tabla) : nullptr;
  if (!propia) propia = std::make_unique<Exportacion>();
  Exportacion& ex = *propia;
  ex.tabla = tabla;
  ex.carpeta = carpeta;
  ex.retransmitir = entradas.ChkMovimientos != 0;
  std::string causa;
  bool lleno = false;
  auto manejador = [&](const vb::VbError& e) {
    // A full disk is the folder's, whatever table met it; anything else is the table's.
    lleno = e.number() == 61 && e.description() == vb::ErrorText(61);
    causa = lleno ? "disco lleno en " + carpeta : tabla + ": (" + std::to_string(e.number()) + ") " + e.description();
    return fg().TratarError(e, std::nullopt, std::string("ExportarTabla ") + tabla);
  };
  try {
    ex.numero = std::to_string(NumeroTransmisionValido(transmision));
  } catch (const vb::VbError& e) {
    manejador(e);
    return false;
  }
  bool registrada = false;
  const long esperas = db().gCnn.TimeOuts();
  vb::RunSteps({[&] { db().VerCampoDB(tabla, "Transmision", true, "INT", true); },
                [&] {
                  // The column check keeps its failure to itself; after a wait on a lock the
                  // reading would wait as long again.
                  if (db().gCnn.TimeOuts() != esperas)
                    throw vb::VbError(ado::adErrTimeout, "La base de datos está bloqueada por otro proceso: no se "
                                                         "pudo revisar la columna TRANSMISION de " + tabla);
                  EscribirArchivo(ex);
                },
                [&] {
                  // A file that is not complete marks and records nothing.
                  if (!ex.archivoCompleto) return;
                  if (lecturaAparte_)
                    lecturaAparte_->AntesDeEscribir([this](long) { avisos_.Ceder(); });
                  Registrar(ex, !diferirMarcas_);
                  registrada = true;
                }},
               manejador);
  if (!ex.archivoCompleto && ex.archivoPropio) {
    // What was written of a failed table must not lie in the folder like a complete export.
    // Before it took the name, whatever stands there is not this run's: it stays.
    std::error_code ec;
    std::filesystem::remove(sys::ResolvePath(fg().AgregarBarra(ex.carpeta) + tabla + ".dat"), ec);
  }
  if (!registrada && primeraCausa_.empty()) primeraCausa_ = causa;
  if (!registrada && diferirMarcas_ && lleno) discoLleno_ = true;
  if (registrada && diferirMarcas_) pendientes_.push_back(std::move(propia));
  else SoltarTemporal(ex);
  return registrada;
}

}  // namespace envio
