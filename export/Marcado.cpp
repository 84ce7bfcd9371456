#include "export/Marcado.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <set>

#include "export/Transmision.h"
#include "outside/runtime/Strings.h"

namespace envio {

// MurmurHash64A, eight bytes a step.
uint64_t Huella(std::string_view texto) {
  constexpr uint64_t m = 0xc6a4a7935bd1e995ULL;
  constexpr int r = 47;
  const size_t n = texto.size();
  uint64_t h = 0x9e3779b97f4a7c15ULL ^ (n * m);
  const char* p = texto.data();
  const char* fin = p + (n & ~size_t{7});
  for (; p != fin; p += 8) {
    uint64_t k;
    std::memcpy(&k, p, 8);
    k *= m;
    k ^= k >> r;
    k *= m;
    h ^= k;
    h *= m;
  }
  if (const size_t resto = n & 7) {
    uint64_t k = 0;
    std::memcpy(&k, p, resto);
    h ^= k;
    h *= m;
  }
  h ^= h >> r;
  h *= m;
  h ^= h >> r;
  return h;
}

void AgregarCrudo(std::string& destino, const ado::ValorCrudo& v) {
  auto agregar = [&](char clase, const void* p, size_t n) {
    destino.push_back(clase);
    destino.append(static_cast<const char*>(p), n);
  };
  switch (v.clase) {
    case ado::ValorCrudo::Clase::Nulo: destino.push_back('N'); break;
    case ado::ValorCrudo::Clase::Entero: agregar('I', &v.entero, sizeof v.entero); break;
    case ado::ValorCrudo::Clase::Real: agregar('R', &v.real, sizeof v.real); break;
    case ado::ValorCrudo::Clase::Texto:
    case ado::ValorCrudo::Clase::Binario: {
      const auto n = static_cast<uint32_t>(v.bytes.size());
      agregar(v.clase == ado::ValorCrudo::Clase::Texto ? 'T' : 'B', &n, sizeof n);
      destino.append(v.bytes);
    }
  }
}

void HuellasDePasada::Limpiar() {
  orden_.clear();
  siguiente_ = enOrden_ = 0;
  ordenadasH_ = {};
  inicio_ = {};
}

void HuellasDePasada::Soltar() {
  Limpiar();
  orden_ = {};
}

bool HuellasDePasada::Contiene(uint64_t h) {
  const size_t fin = std::min(orden_.size(), siguiente_ + kVentana);
  for (size_t i = siguiente_; i < fin; ++i)
    if (orden_[i] == h) {
      // Those passed over were edited or left out: they may still turn up elsewhere.
      siguiente_ = i + 1;
      ++enOrden_;
      return true;
    }
  if (Agotadas()) return false;
  if (inicio_.empty()) Ordenar();
  const size_t d = static_cast<size_t>(h >> (64 - kBits));
  return std::binary_search(ordenadasH_.begin() + inicio_[d], ordenadasH_.begin() + inicio_[d + 1], h);
}

// Through a directory of their top bits: a look-up touches one or two cache lines instead of
// twenty.
void HuellasDePasada::Ordenar() {
  ordenadasH_ = orden_;
  std::sort(ordenadasH_.begin(), ordenadasH_.end());
  inicio_.assign((size_t{1} << kBits) + 1, 0);
  size_t j = 0;
  for (size_t d = 0; d <= (size_t{1} << kBits); ++d) {
    while (j < ordenadasH_.size() && (ordenadasH_[j] >> (64 - kBits)) < d) ++j;
    inicio_[d] = static_cast<uint32_t>(j);
  }
}

namespace {

constexpr const char* kFuncion = "VELOMAR_MARCA";

// Fingerprints held at once: a larger table is marked in passes, each over the rows exported
// one after the other (which lie together in the table, so a page is written once), and
// memory stays the same whatever the table's size.
constexpr size_t kHuellasPorPasada = size_t{1} << 20;
// The keys of a pass, as bits of their fingerprints: most rows of other passes are told at
// once, without rendering their line.
constexpr unsigned kBitsDeClaves = 23;

std::string SinCorchetes(const std::string& nombre) {
  std::string r;
  for (char c : nombre)
    if (c != '[' && c != ']') r.push_back(c);
  return r;
}

void AgregarClave(std::string& texto, const vb::Variant& v) {
  texto += '\x1f';
  if (v.isNull() || v.isEmpty()) texto += '\x1e';
  else v.appendTo(texto);
}

// The key and the line of one row, as one fingerprint.
uint64_t HuellaDeFila(uint64_t clave, uint64_t linea) {
  char b[16];
  std::memcpy(b, &clave, 8);
  std::memcpy(b + 8, &linea, 8);
  return Huella(std::string_view(b, 16));
}

std::string Entre(const std::string& nombre) { return "[" + SinCorchetes(nombre) + "]"; }

}  // namespace

bool MarcadoEnMotor::Admite(ado::Connection& cn, const std::string& tabla, const std::vector<std::string>& clavesSql,
                            bool hayClaveNula) {
  if (hayClaveNula || clavesSql.empty() || cn.provider() != ado::Provider::Sqlite) return false;
  // The connection must take the function (a stand-in for a server takes none).
  if (!cn.DefinirFuncion(kFuncion, {}, [](const ado::Connection::ArgumentosFuncion&) { return std::optional<int64_t>(); }))
    return false;
  cn.DefinirFuncion(kFuncion, {}, {});
  std::set<std::string> claves;
  for (const auto& c : clavesSql) claves.insert(vb::UCase(SinCorchetes(c)));
  const std::string t = "'" + vb::Replace(tabla, "'", "''", false) + "'";
  // The row id (an INTEGER PRIMARY KEY column) among the keys.
  {
    auto rs = cn.Execute("SELECT name, type FROM pragma_table_info(" + t + ") WHERE pk > 0", nullptr, {},
                         ado::EngineText());
    std::vector<std::pair<std::string, std::string>> pk;
    while (rs && rs->State() == ado::adStateOpen && !rs->Eof()) {
      pk.emplace_back(rs->Fields(0L).Value().text(), rs->Fields(1L).Value().text());
      rs->MoveNext();
    }
    if (pk.size() == 1 && vb::UCase(pk[0].second) == "INTEGER" && claves.count(vb::UCase(pk[0].first))) return true;
  }
  // A unique index whose columns are all keys; one with a condition keeps unique only the rows
  // it covers.
  auto rs = cn.Execute("SELECT il.name, ii.name FROM pragma_index_list(" + t + ") il, pragma_index_info(il.name) ii "
                       "WHERE il.\"unique\" = 1 AND il.partial = 0 ORDER BY il.name",
                       nullptr, {}, ado::EngineText());
  std::map<std::string, bool> indices;
  while (rs && rs->State() == ado::adStateOpen && !rs->Eof()) {
    const std::string indice = rs->Fields(0L).Value().text();
    const vb::Variant& col = rs->Fields(1L).Value();
    const bool dentro = !col.isNull() && claves.count(vb::UCase(col.text())) > 0;
    auto [it, nuevo] = indices.emplace(indice, dentro);
    if (!nuevo) it->second = it->second && dentro;
    rs->MoveNext();
  }
  for (const auto& [nombre, dentro] : indices)
    if (dentro) return true;
  return false;
}

long MarcadoEnMotor::Marcar(ado::Connection& cn, const RecorrerExportadas& exportadas, AvisosTransmision& avisos,
                            const std::function<void(const std::string&)>& alEjecutar) const {
  using Reloj = std::chrono::steady_clock;
  if (filas <= 0) return 0;
  const size_t k = claves.size();
  const size_t pasadas = (static_cast<size_t>(filas) + kHuellasPorPasada - 1) / kHuellasPorPasada;
  std::vector<int> tipos;
  for (const auto& f : linea) tipos.push_back(f.Type);

  // The statement: the key columns, then the line's, to the function. With nothing changed
  // since the reading, the key alone.
  const std::vector<ado::Field>& deLinea = sinCambios ? std::vector<ado::Field>{} : linea;
  std::string argumentos;
  for (const auto& c : clavesSql) argumentos += (argumentos.empty() ? "" : ", ") + Entre(c);
  for (const auto& f : deLinea) argumentos += (argumentos.empty() ? "" : ", ") + Entre(f.Name);
  std::string condicion;
  for (const auto& c : clavesSql) condicion += Entre(c) + " IS NOT NULL AND ";
  const std::string sql = apertura + (soloPendientes ? "(TRANSMISION=0 OR TRANSMISION IS NULL) AND " : "") +
                          condicion + std::string(kFuncion) + "(" + argumentos + ") = 1";

  HuellasDePasada huellas;
  // Keys of the pass, as bits of their fingerprints: a line is rendered only for a row that
  // may be of the pass.
  std::vector<bool> enPasada(crudo || sinCambios ? 0 : size_t{1} << kBitsDeClaves);
  size_t pasada = 0;
  long vistas = 0, marcadas = 0, hechas = 0;
  const double total = static_cast<double>(filas) * static_cast<double>(pasadas);
  auto ultimo = Reloj::now();
  auto informar = [&] {
    avisos.Progreso(std::min(100.0, static_cast<double>(vistas) * 100.0 / total));
    avisos.Estado("Marcando registros transmitidos: " + tabla + " : " + std::to_string(marcadas) + " registros");
    avisos.Ceder();
  };
  std::string clave, texto;
  std::vector<ado::Field> campos = claves;
  campos.insert(campos.end(), deLinea.begin(), deLinea.end());
  ado::ValorCrudo valor;
  auto cuerpo = [&](const ado::Connection::ArgumentosFuncion& v) -> std::optional<int64_t> {
    if ((++vistas & 255) == 0 && Reloj::now() - ultimo >= intervalo) {
      ultimo = Reloj::now();
      informar();
    }
    // The rest of the table once the pass's rows were all met, as they are in a table marked in
    // passes: nothing to compute.
    if (huellas.Agotadas()) return 0;
    uint64_t h;
    if (crudo) {
      texto.clear();
      for (size_t c = 0; c < campos.size(); ++c) {
        if (!v.Crudo(c, valor)) throw vb::VbError(5, "El motor no da los valores de " + tabla);
        AgregarCrudo(texto, valor);
      }
      h = Huella(texto);
    } else {
      clave.clear();
      for (size_t j = 0; j < k; ++j) AgregarClave(clave, v[j]);
      h = Huella(clave);
      if (!sinCambios) {
        if (!enPasada[h >> (64 - kBitsDeClaves)]) return 0;
        texto.clear();
        for (size_t c = 0; c < tipos.size(); ++c) {
          MotorTransmision::AgregarValorExport(texto, v[k + c], tipos[c]);
          texto.push_back('\t');
        }
        h = HuellaDeFila(h, Huella(texto));
      }
    }
    if (!huellas.Contiene(h)) return 0;
    ++marcadas;
    return 1;
  };
  struct Definida {
    ado::Connection& cn;
    const std::vector<ado::Field>& campos;
    ~Definida() {
      try {
        cn.DefinirFuncion(kFuncion, campos, {});
      } catch (...) {
        // Gone with the connection anyway.
      }
    }
  };
  if (!cn.DefinirFuncion(kFuncion, campos, cuerpo)) throw vb::VbError(5, "El motor no puede marcar " + tabla);
  Definida definida{cn, campos};
  informar();
  const size_t porPasada = (static_cast<size_t>(filas) + pasadas - 1) / pasadas;
  huellas.Reservar(porPasada);
  for (pasada = 0; pasada < pasadas; ++pasada) {
    std::fill(enPasada.begin(), enPasada.end(), false);
    huellas.Limpiar();
    long leidas = 0;
    exportadas([&](const std::vector<vb::Variant>& valores, uint64_t huellaLinea, uint64_t huellaClave) {
      if ((++leidas & 0x3fff) == 0) avisos.Ceder();
      if (static_cast<size_t>(leidas - 1) / porPasada != pasada) return;
      if (crudo) {
        huellas.Agregar(sinCambios ? huellaClave : huellaLinea);
        return;
      }
      clave.clear();
      for (const auto& x : valores) AgregarClave(clave, x);
      const uint64_t hc = Huella(clave);
      if (sinCambios) {
        huellas.Agregar(hc);
        return;
      }
      enPasada[hc >> (64 - kBitsDeClaves)] = true;
      huellas.Agregar(HuellaDeFila(hc, huellaLinea));
    });
    avisos.Ceder();
    if (alEjecutar) alEjecutar(sql);
    long afectadas = 0;
    cn.Execute(sql, &afectadas);
    hechas += afectadas;
  }
  huellas.Soltar();
  vistas = static_cast<long>(total);
  marcadas = hechas;
  informar();
  return hechas;
}

}  // namespace envio
