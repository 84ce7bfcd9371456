// Export of one table: selection, .dat file, marking of the exported rows, log of the table.
#include <charconv>
#include <cmath>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <limits>

#include "common/Errores.h"
#include "common/Formato.h"
#include "common/ModGlobal.h"
#include "db/DB_Dll.h"
#include "export/ClavesTabla.h"
#include "export/Transmision.h"
#include "outside/data/Ado.h"
#include "outside/helpers/Helpers.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/Regional.h"
#include "outside/runtime/Strings.h"
#include "outside/runtime/TextFile.h"

namespace envio {
namespace {

helpers::FuncionesGenerales& fg() { return helpers::gFunciones(); }

std::string DoblarApostrofes(const std::string& s) { return vb::Replace(s, "'", "''", false); }

bool EsUna(const std::string& t, std::initializer_list<const char*> nombres) {
  for (const char* n : nombres)
    if (vb::EqualsText(t, n)) return true;
  return false;
}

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
long IndiceColumna(ado::Recordset& rs, const std::string& nombre) {
  const long n = rs.FieldCount();
  for (long i = 0; i < n; ++i)
    if (vb::EqualsText(rs.Fields(i).Name, nombre)) return i;
  return -1;
}

// A condition with "WHERE" opened into "WHERE(" (any letter case).
std::string AbrirParentesis(const std::string& condicion) { return vb::Replace(condicion, "WHERE", "WHERE(", true); }

// The key values of the exported rows, kept compact: one tag byte and the value's bytes.
class AlmacenClaves {
 public:
  void Limpiar() {
    datos_.clear();
    otros_.clear();
  }
  void Agregar(const vb::Variant& v) {
    const auto& s = v.storage();
    if (v.isNull() || v.isEmpty()) {
      datos_.push_back('N');
    } else if (const auto* t = std::get_if<std::string>(&s)) {
      datos_.push_back('S');
      uint32_t n = static_cast<uint32_t>(t->size());
      datos_.append(reinterpret_cast<const char*>(&n), sizeof n);
      datos_.append(*t);
    } else if (const auto* i = std::get_if<int32_t>(&s)) {
      datos_.push_back('I');
      datos_.append(reinterpret_cast<const char*>(i), sizeof *i);
    } else if (const auto* h = std::get_if<int16_t>(&s)) {
      int32_t i32 = *h;
      datos_.push_back('I');
      datos_.append(reinterpret_cast<const char*>(&i32), sizeof i32);
    } else {
      datos_.push_back('O');
      uint32_t idx = static_cast<uint32_t>(otros_.size());
      datos_.append(reinterpret_cast<const char*>(&idx), sizeof idx);
      otros_.push_back(v);
    }
  }
  bool Vacio() const { return datos_.empty(); }
  // Reads the value at `pos` and moves past it.
  vb::Variant Leer(size_t& pos) const {
    char tag = datos_[pos++];
    if (tag == 'N') return vb::Variant::null();
    uint32_t n = 0;
    if (tag == 'S') {
      std::memcpy(&n, datos_.data() + pos, sizeof n);
      pos += sizeof n;
      std::string s = datos_.substr(pos, n);
      pos += n;
      return vb::Variant(std::move(s));
    }
    if (tag == 'I') {
      int32_t i = 0;
      std::memcpy(&i, datos_.data() + pos, sizeof i);
      pos += sizeof i;
      return vb::Variant(i);
    }
    std::memcpy(&n, datos_.data() + pos, sizeof n);
    pos += sizeof n;
    return otros_[n];
  }

 private:
  std::string datos_;
  std::vector<vb::Variant> otros_;
};

// How the rows of a table are marked: the statement's opening, the key columns as SQL writes
// them and where the recordset holds them.
struct PlanMarcado {
  std::string apertura;                 // "UPDATE t SET TRANSMISION= n" + blanks + "WHERE "
  std::vector<std::string> columnasSql;
  std::vector<long> indices;
  std::string union_ = " and ";
};

const char* const kTablasPorId[] = {"V_MV_STOCK", "V_MV_CPTE", "V_MV_CPTE_OBSERV", "V_MV_CPTEDOC",
                                    "V_MV_CPTEENCOMISION", "V_MV_CPTEINSUMOS", "V_MV_CPTETAREAS",
                                    "V_MV_CPTETERCEROS", "C_MV_CPTE", "C_MV_CPTE_OBSERV", "C_MV_CPTEINSUMOS",
                                    "C_MV_CPTETAREAS", "V_MV_CPTEACCIONES", "MV_APLICACION", "S_TA_EQUIV"};

PlanMarcado PlanDeMarcado(const std::string& tabla, const std::string& numero, ado::Recordset& rs) {
  PlanMarcado p;
  const std::string set = " SET TRANSMISION= " + numero;
  std::vector<std::string> claves;
  bool porId = false;
  for (const char* t : kTablasPorId) porId = porId || vb::EqualsText(tabla, t);
  // A table of that list without an ID column is marked by its dictionary keys instead.
  if (porId && IndiceColumna(rs, "ID") < 0) porId = false;
  if (porId) {
    p.apertura = "UPDATE " + tabla + set + " WHERE ";
    claves = {"ID"};
  } else if (vb::EqualsText(tabla, "MA_CUENTAS")) {
    p.apertura = "UPDATE " + tabla + set + "  WHERE ";
    claves = {"CODIGO"};
  } else if (vb::EqualsText(tabla, "MV_ASIENTOS") || vb::EqualsText(tabla, "MV_ASIENTOSCCOSTO")) {
    p.apertura = "UPDATE " + tabla + set + "  WHERE ";
    claves = {"CUENTA", "SECUENCIA", "MES_OPERATIVO", "[NUMERO ASIENTO]", "PERIODO", "TIPO_REG"};
    if (vb::EqualsText(tabla, "MV_ASIENTOSCCOSTO")) claves.push_back("CCOSTO");
    p.union_ = " AND ";
  } else if (vb::EqualsText(tabla, "B_ALIAS")) {
    p.apertura = "UPDATE " + tabla + set + "  WHERE ";
    claves = {"ID"};
  } else {
    CamposClave k = ObtenerCamposClave(tabla);
    for (int i = 0; i < 6; ++i)
      if (!k[static_cast<size_t>(i)].empty()) claves.push_back(k[static_cast<size_t>(i)]);
    std::string sets = vb::EqualsText(tabla, "V_MA_ARTICULOS") ? " SET DESDETRIGGER = 1, TRANSMISION= " + numero : set;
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
          const ado::Field& f = rs.Fields(i);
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
  return p;
}

}  // namespace

struct MotorTransmision::Exportacion {
  std::string tabla;
  std::string numero;
  std::string carpeta;
  bool retransmitir = false;
  bool archivoCompleto = false;
  long filas = 0;
  PlanMarcado plan;
  AlmacenClaves claves;
  bool hayHistorial = false;
  vb::Variant idHistorial;
};

// ---------------------------------------------------------------------------------------------

std::string MotorTransmision::SentenciaSeleccion(const std::string& tabla, const std::string& condicion,
                                                 const std::string& lista, const std::string& unidad) {
  const bool sinCondicion = vb::Trim(condicion).empty();
  const std::string L = DoblarApostrofes(lista.empty() ? std::string() : fg().AlinearDerecha(lista, 4));
  const std::string U = DoblarApostrofes(unidad);
  const std::string J = sinCondicion ? " where " : " and";
  if (EsUna(tabla, {"MV_ASIENTOS", "MV_ASIENTOSCCOSTO"})) {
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
  if (vb::EqualsText(tabla, "TA_CONFIGURACION"))
    return "SELECT * FROM " + tabla + " with(nolock)  " +
           (sinCondicion ? " WHERE CLAVE LIKE '%DIGITOS%'" : AbrirParentesis(condicion) + ") AND CLAVE LIKE '%DIGITOS%'");
  if (vb::EqualsText(tabla, "V_MV_CPTEACCIONES"))
    return "SELECT * FROM " + tabla + " " +
           (sinCondicion ? " WHERE TIPO_ACCION='B' " : AbrirParentesis(condicion) + ") AND TIPO_ACCION='B'");
  if (vb::EqualsText(tabla, "MV_APLICACION"))
    return "SELECT * FROM " + tabla + " with(nolock)  " + condicion + (sinCondicion ? " WHERE " : " AND ") +
           " LTRIM(UNEGOCIO) = '" + U + "'";
  if (EsUna(tabla, {"V_TA_DEPOSITO", "V_TA_FAMILIAS"})) return "SELECT * FROM @ADMIN_" + tabla + "  with(nolock) " + condicion;
  if (vb::EqualsText(tabla, "MA_CUENTAS")) return "SELECT * FROM @ADMIN_" + tabla + " with(nolock)  " + condicion;
  if (EsUna(tabla, {"V_MA_PRECIOS", "V_MA_PRECIOSCAB"})) {
    if (lista.empty()) return "SELECT * FROM " + tabla + " with(nolock)  " + condicion;
    return "SELECT * FROM " + tabla + " with(nolock) " + condicion + J + " IDLISTA = '" + L + "' ";
  }
  if (vb::EqualsText(tabla, "V_MA_ARTICULOS")) {
    if (lista.empty()) return "SELECT * FROM " + tabla + " with(nolock) " + condicion;
    return "SELECT * FROM " + tabla +
           " V_MA_ARTICULOS with(nolock)  INNER JOIN V_MA_Precios ON V_MA_ARTICULOS.IDARTICULO = V_MA_Precios.IdArticulo " +
           J + " IDLISTA = '" + L + "' ";
  }
  if (vb::EqualsText(tabla, "S_TA_EQUIV")) {
    if (lista.empty()) return "SELECT * FROM " + tabla + " with(nolock)  " + condicion;
    return "SELECT * FROM " + tabla +
           " S_TA_EQUIV with(nolock)  INNER JOIN V_MA_Precios ON S_TA_EQUIV.IDARTICULO = V_MA_Precios.IdArticulo " + J +
           " IDLISTA = '" + L + "' ";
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
    // FormatearCampoExport only changes TAB, CR and LF; most values hold none.
    if (t->find_first_of("\t\r\n") == std::string::npos) linea += *t;
    else linea += fg().FormatearCampoExport(*t);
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
  linea += fg().FormatearCampoExport(valor.toString());
}

// The .dat file of one table, written whole: any failure leaves `archivoCompleto` false.
void MotorTransmision::EscribirArchivo(Exportacion& ex) {
  using Reloj = std::chrono::steady_clock;
  ex.archivoCompleto = false;
  ex.filas = 0;
  ex.claves.Limpiar();
  ex.hayHistorial = false;
  const std::string& tabla = ex.tabla;
  const std::string condicion = ex.retransmitir ? " " : " WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) ";
  const std::string lista = vb::Trim(entradas.IdLista);

  sys::TextFile archivo(fg().AgregarBarra(ex.carpeta) + tabla + ".dat", sys::TextFile::Mode::Output);

  if (vb::EqualsText(tabla, "V_MA_PRECIOS")) {
    std::string sql = "SELECT TOP 1 * FROM V_MV_PRECIOSHIS WHERE OBSERVACIONES='BAJA'";
    if (!lista.empty()) sql += " AND IDLISTA = '" + DoblarApostrofes(fg().AlinearDerecha(lista, 4)) + "'";
    ado::Recordset baja;
    AbrirSeleccion(sql, baja, false);
    if (!baja.Eof()) {
      avisos_.Ceder();
      // The line is SQL the receiving program runs: its values get their apostrophes doubled.
      archivo.writeLine("DELETE FROM V_MA_PRECIOS WHERE TIPOLISTA='V' AND IDLISTA='" +
                        DoblarApostrofes(fg().AlinearDerecha(fg().TextoDeCampo(baja.Fields("IdLista")), 4)) +
                        "' AND IDARTICULO='" +
                        DoblarApostrofes(fg().AlinearDerecha(fg().TextoDeCampo(baja.Fields("IdArticulo")), 25)) + "'");
      ex.idHistorial = baja.Fields("ID").Value();
      ex.hayHistorial = true;
    }
    baja.Close();
  }

  // Voucher actions look rows up while they are read: those are read whole first, since a
  // server connection may not run a statement while a streamed selection is open.
  const bool saltarAcciones = vb::EqualsText(tabla, "V_MV_CPTEACCIONES");
  ado::Recordset rs;
  AbrirSeleccion(SentenciaSeleccion(tabla, condicion, lista, vb::Trim(UnidadNegocio)), rs, !saltarAcciones);
  const long columnas = rs.FieldCount();
  std::vector<long> incluidas;
  std::vector<int> tipos;
  for (long i = 0; i < columnas; ++i) {
    const ado::Field& f = rs.Fields(i);
    if (ColumnaExcluida(f.Name)) continue;
    incluidas.push_back(i);
    tipos.push_back(f.Type);
  }
  if (!ex.retransmitir) ex.plan = PlanDeMarcado(tabla, ex.numero, rs);
  const long total = rs.RecordCount();
  std::string linea;
  long contador = 0;
  auto ultimo = Reloj::now();
  while (!rs.Eof()) {
    if (saltarAcciones) {
      // Actions already carried by an accounting entry do not travel.
      std::string idc = fg().TextoDeCampo(rs.Fields("IdComprobante"));
      std::string cond = " TC = '" + DoblarApostrofes(fg().TextoDeCampo(rs.Fields("TC"))) + "' AND SUCURSAL = '" +
                         DoblarApostrofes(vb::Mid(idc, 1, 4)) + "' AND NUMERO = '" + DoblarApostrofes(vb::Mid(idc, 5, 8)) +
                         "' AND LETRA = '" + DoblarApostrofes(vb::Mid(idc, 13, 1)) + "' AND TIPO_REG = '" +
                         DoblarApostrofes(fg().TextoDeCampo(rs.Fields("Tipo_Reg"))) + "' AND PERIODO = '" +
                         DoblarApostrofes(fg().TextoDeCampo(rs.Fields("Periodo"))) + "' AND MES_OPERATIVO = '" +
                         DoblarApostrofes(fg().TextoDeCampo(rs.Fields("Mes_Operativo"))) +
                         "' AND [NUMERO ASIENTO] = '" +
                         DoblarApostrofes(fg().TextoDeCampo(rs.Fields("NUMEROASIENTO"))) + "'";
      if (db().ExisteEnTabla("mv_asientos", fg().TextoDeCampo(rs.Fields("NUMEROASIENTO")), "[NUMERO ASIENTO]",
                             nullptr, 8, cond)) {
        rs.MoveNext();
        continue;
      }
    }
    linea.clear();
    for (size_t c = 0; c < incluidas.size(); ++c) {
      AgregarValorExport(linea, rs.Fields(incluidas[c]).Value(), tipos[c]);
      linea.push_back('\t');
    }
    archivo.writeLine(linea);
    if (!ex.retransmitir)
      for (long idx : ex.plan.indices) ex.claves.Agregar(rs.Fields(idx).Value());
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
  archivo.flush();
  archivo.close();
  ex.filas = contador;
  ex.archivoCompleto = true;
}

// Marks the exported rows and consumes the deleted-price row, inside the caller's transaction.
void MotorTransmision::Marcar(Exportacion& ex) {
  if (!ex.retransmitir && !ex.claves.Vacio()) {
    const PlanMarcado& p = ex.plan;
    const size_t k = p.columnasSql.size();
    const size_t porLote =
        std::max<size_t>(1, std::min<size_t>(static_cast<size_t>(FilasPorLote), 2000 / std::max<size_t>(1, k)));
    size_t pos = 0;
    for (long fila = 0; fila < ex.filas;) {
      std::vector<vb::Variant> params;
      std::string condicion;
      size_t enLote = 0;
      if (k == 1) {
        // One key: "K IN (?, ...)", and "K IS NULL" when a row's key is Null.
        std::string valores;
        bool hayNulo = false;
        for (; fila < ex.filas && enLote < porLote; ++fila, ++enLote) {
          vb::Variant v = ex.claves.Leer(pos);
          if (v.isNull()) {
            hayNulo = true;
            continue;
          }
          valores += valores.empty() ? "?" : ",?";
          params.push_back(std::move(v));
        }
        const std::string& c = p.columnasSql[0];
        if (!valores.empty()) condicion = c + " IN (" + valores + ")";
        if (hayNulo) condicion = condicion.empty() ? c + " IS NULL" : "(" + condicion + " OR " + c + " IS NULL)";
      } else {
        for (; fila < ex.filas && enLote < porLote; ++fila, ++enLote) {
          std::string grupo;
          for (size_t j = 0; j < k; ++j) {
            vb::Variant v = ex.claves.Leer(pos);
            grupo += j == 0 ? "(" : p.union_;
            if (v.isNull()) {
              grupo += p.columnasSql[j] + " IS NULL";
            } else {
              grupo += p.columnasSql[j] + " = ?";
              params.push_back(std::move(v));
            }
          }
          condicion += (condicion.empty() ? "" : " OR ") + grupo + ")";
        }
      }
      if (condicion.empty()) continue;
      Ejecutar(p.apertura + condicion, params);
    }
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
void MotorTransmision::Registrar(Exportacion& ex, bool marcarAhora) {
  const std::string lista = TablasTransmitidas.empty() ? ex.tabla : TablasTransmitidas + "," + ex.tabla;
  ado::Connection& cn = db().gCnn;
  cn.BeginTrans();
  try {
    if (marcarAhora) Marcar(ex);
    long n = Ejecutar("UPDATE MV_TRANSMISIONES SET LOG='" + DoblarApostrofes(lista) +
                      "' FROM MV_TRANSMISIONES WHERE TRANSMISION=" + ex.numero + " AND TIPO='M'");
    if (n < 1)
      throw vb::VbError(3021, "No se encontró el registro de la transmisión N° " + ex.numero +
                                  " en MV_TRANSMISIONES para anotar la tabla " + ex.tabla);
    cn.CommitTrans();
  } catch (...) {
    try {
      if (cn.TransactionLevel() > 0) cn.RollbackTrans();
    } catch (...) {
    }
    throw;
  }
  TablasTransmitidas = lista;
  RegistrosEnviados += ex.filas;
  TextoLog = "TABLAS TRANSMITIDAS\r\n" + std::string(143, '-') + "\r\n" + vb::Replace(lista, ",", "\r\n", false);
  avisos_.Log(TextoLog);
}

// The marks of every table of the run and the closing update, all or nothing.
void MotorTransmision::MarcarPendientesYCerrar(const std::string& numero) {
  ado::Connection& cn = db().gCnn;
  cn.BeginTrans();
  try {
    for (auto& ex : pendientes_) {
      avisos_.Ceder();
      Marcar(*ex);
    }
    long n = Ejecutar("UPDATE MV_Transmisiones SET Registros_Enviados = " + std::to_string(RegistrosEnviados) +
                      ", FECHAFIN = '" + db::SqlDate(vb::Date::now()) + "'  where transmision = " + numero +
                      " and tipo = 'M'");
    if (n < 1)
      throw vb::VbError(3021, "No se encontró el registro de la transmisión N° " + numero +
                                  " en MV_TRANSMISIONES para cerrarla");
    cn.CommitTrans();
  } catch (...) {
    try {
      if (cn.TransactionLevel() > 0) cn.RollbackTrans();
    } catch (...) {
    }
    throw;
  }
  pendientes_.clear();
}

MotorTransmision::MotorTransmision(AvisosTransmision& avisos) : MotorTransmision(avisos, ConexionDB()) {}

MotorTransmision::MotorTransmision(AvisosTransmision& avisos, DB_Dll& db) : avisos_(avisos), db_(&db) {
  UnidadNegocio = gUnidadNegocio();
  UsuarioLogeado = gUsuarioLogeado();
}

MotorTransmision::~MotorTransmision() = default;

void MotorTransmision::DescartarPendientes() { pendientes_.clear(); }

bool MotorTransmision::ExportarTabla(std::string& tabla, std::string& transmision, std::string& carpeta) {
  if (carpeta.empty()) carpeta = entradas.Carpeta;
  if (transmision.empty()) transmision = entradas.Transmision;
  auto propia = std::make_unique<Exportacion>();
  Exportacion& ex = *propia;
  ex.tabla = tabla;
  ex.carpeta = carpeta;
  ex.retransmitir = entradas.ChkMovimientos != 0;
  auto manejador = [&](const vb::VbError& e) {
    return fg().TratarError(e, std::nullopt, std::string("ExportarTabla ") + tabla);
  };
  try {
    ex.numero = std::to_string(NumeroTransmisionValido(transmision));
  } catch (const vb::VbError& e) {
    manejador(e);
    return false;
  }
  bool registrada = false;
  vb::RunSteps({[&] { db().VerCampoDB(tabla, "Transmision", true, "INT", true); },
                [&] { EscribirArchivo(ex); },
                [&] {
                  // A file that is not complete marks and records nothing.
                  if (!ex.archivoCompleto) return;
                  Registrar(ex, !diferirMarcas_);
                  registrada = true;
                }},
               manejador);
  if (!ex.archivoCompleto) {
    // What was written of a failed table must not lie in the folder like a complete export.
    std::error_code ec;
    std::filesystem::remove(sys::ResolvePath(fg().AgregarBarra(ex.carpeta) + tabla + ".dat"), ec);
  }
  if (registrada && diferirMarcas_) pendientes_.push_back(std::move(propia));
  return registrada;
}

}  // namespace envio
