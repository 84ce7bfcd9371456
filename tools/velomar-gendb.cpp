// velomar-gendb <file.db> [--articles N] [--force]
//
// Creates a SQLite database of the fixture schema filled with a demo company: units,
// product lines, families, deposits, accounts, articles with prices in two lists, a deleted
// price, rows already sent and rows still to send. The data depend only on N, never on the
// clock or the machine, so two runs give the same rows. With a large N (hundreds of
// thousands) it builds benchmark databases: everything goes in one transaction through
// prepared statements.
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <iostream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "GendbSchema.h"
#include "outside/data/SqliteDialect.h"

namespace {

namespace fs = std::filesystem;

// Builds a demo SQLite database of the fixture schema whose rows depend only on the article count.
// A `Value` holds one cell: NULL, integer, real, text, or a blob kept apart from text. `Db` owns
// the connection, prepares one INSERT per table and column list, and counts rows per table in the
// order tables are first used. `Rng` is seeded with a constant, so every run draws the same
// numbers. `Generate` fills support tables, transmissions, code tables, accounts and then
// articles. `main` checks the options, removes an old file only with `--force`, and runs the
// schema and `Generate` in one transaction with journaling off.
struct Null {};
// A separate type so `Insert` binds these bytes as a blob; a plain `std::string` is bound as text.
struct Blob {
  std::string bytes;
};
using Value = std::variant<Null, std::int64_t, double, std::string, Blob>;

// Not copyable: the destructor finalizes the cached statements and closes the handle, so a copy
// would release them twice.
class Db {
 public:
  // Opens read-write and creates the file when absent. `RegisterSqlServerCompat` runs here, before
  // `Exec` sends the schema or any insert.
  explicit Db(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
      throw std::runtime_error(std::string("no se pudo crear la base: ") + sqlite3_errmsg(db_));
    }
    ado::sqlite::RegisterSqlServerCompat(db_);
  }
  ~Db() {
    // Each cached statement is finalized before the close, since SQLite will not close a
    // connection that still has unfinalized statements.
    for (auto& [sql, st] : statements_) sqlite3_finalize(st);
    sqlite3_close(db_);
  }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  // Runs every statement in `sql`, which may hold several separated by semicolons. The SQLite
  // message is copied into `msg` before `sqlite3_free`, then thrown.
  void Exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::string msg = err ? err : "error";
      sqlite3_free(err);
      throw std::runtime_error(msg);
    }
  }

  // INSERT INTO table (columns) VALUES (?...), prepared once per table.
  void Insert(const std::string& table, const std::vector<std::string>& columns, const std::vector<Value>& row) {
    // Values bind by position, so `row[k]` goes to `columns[k]`. Text and blobs use
    // SQLITE_TRANSIENT so SQLite copies the bytes, and the temporaries in `row` may end with the
    // call.
    sqlite3_stmt* st = Statement(table, columns);
    for (std::size_t k = 0; k < row.size(); ++k) {
      // SQLite parameter indexes start at 1.
      const int i = static_cast<int>(k) + 1;
      const Value& v = row[k];
      if (std::holds_alternative<Null>(v)) sqlite3_bind_null(st, i);
      else if (auto* n = std::get_if<std::int64_t>(&v)) sqlite3_bind_int64(st, i, *n);
      else if (auto* d = std::get_if<double>(&v)) sqlite3_bind_double(st, i, *d);
      else if (auto* s = std::get_if<std::string>(&v)) sqlite3_bind_text(st, i, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
      else if (auto* b = std::get_if<Blob>(&v)) sqlite3_bind_blob(st, i, b->bytes.data(), static_cast<int>(b->bytes.size()), SQLITE_TRANSIENT);
    }
    // A constraint or type error makes the step return something other than SQLITE_DONE and aborts
    // the whole run with the table's name.
    if (sqlite3_step(st) != SQLITE_DONE) {
      throw std::runtime_error(table + ": " + sqlite3_errmsg(db_));
    }
    // Reset lets the cached statement be stepped again on the next call. The next row rebinds
    // every parameter.
    sqlite3_reset(st);
    // Counted only after the step succeeded.
    ++counts_[table];
  }

  // Lists tables in the order `Statement` first saw them, each with its total from `counts_`.
  const std::vector<std::pair<std::string, long>> Counts() const {
    std::vector<std::pair<std::string, long>> out;
    for (const auto& [t, n] : order_) out.emplace_back(t, counts_.at(t));
    return out;
  }

 private:
  // The cache key is the table plus each column joined by "|", e.g.
  // "TA_PAISES|CODIGO|DESCRIPCION". The same table with another column list gets its own
  // statement. Lookup is a linear scan of `statements_`.
  sqlite3_stmt* Statement(const std::string& table, const std::vector<std::string>& columns) {
    std::string key = table;
    for (const auto& c : columns) key += "|" + c;
    for (auto& [k, st] : statements_) {
      if (k == key) return st;
    }
    // Builds e.g. "INSERT INTO TA_PAISES (CODIGO, DESCRIPCION) VALUES (?, ?)". Names go in as
    // written, so "[DEBE-HABER]" keeps its brackets for SQLite's quoting.
    std::string sql = "INSERT INTO " + table + " (";
    std::string marks;
    for (std::size_t k = 0; k < columns.size(); ++k) {
      sql += (k ? ", " : "") + columns[k];
      marks += k ? ", ?" : "?";
    }
    sql += ") VALUES (" + marks + ")";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
    }
    statements_.emplace_back(key, st);
    // A table enters `order_` once, when any statement for it is first prepared.
    if (!counts_.count(table)) {
      counts_[table] = 0;
      order_.emplace_back(table, 0);
    }
    return st;
  }

  sqlite3* db_ = nullptr;
  // Prepared statements keyed as in `Statement`; owned here until the destructor.
  std::vector<std::pair<std::string, sqlite3_stmt*>> statements_;
  // Rows inserted per table.
  std::map<std::string, long> counts_;
  // Table names in first-use order, read by `Counts`.
  std::vector<std::pair<std::string, long>> order_;
};

// splitmix64: small, fast and the same everywhere.
class Rng {
 public:
  // The whole sequence follows from the seed alone.
  explicit Rng(std::uint64_t seed) : s_(seed) {}
  // Each call advances the state by a fixed odd constant, then mixes the bits of the new state
  // into the output.
  std::uint64_t Next() {
    std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Inclusive on both ends: `Between(1, 3)` takes `Next() % 3` and adds 1.
  long Between(long lo, long hi) { return lo + static_cast<long>(Next() % static_cast<std::uint64_t>(hi - lo + 1)); }
  // Draws whole cents, so results have at most two decimals. `Money(50, 5000)` picks from 5000 to
  // 500000 cents; 123456 gives 1234.56.
  double Money(double lo, double hi) {
    const long cents = Between(static_cast<long>(lo * 100), static_cast<long>(hi * 100));
    return static_cast<double>(cents) / 100.0;
  }

 private:
  std::uint64_t s_;
};

// Rounds to cents, e.g. 10.01 * 1.45 = 14.5145 becomes 14.51.
double Round2(double v) { return std::round(v * 100.0) / 100.0; }

// Pads on the left to `width`; longer strings come back unchanged. `Right("UN", 4)` gives "  UN".
std::string Right(const std::string& s, std::size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}
// Fixed-width codes, e.g. `Code(1, 4)` is "   1" and `Article(1)` is "1" after 24 spaces.
std::string Code(long n, std::size_t width) { return Right(std::to_string(n), width); }
std::string Article(long n) { return Code(n, 25); }

// Takes exactly one long; output longer than 63 characters is cut off.
std::string Fmt(const char* format, long a) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, a);
  return buf;
}

// "YYYY-MM-DDTHH:MM:SS" (the form the program stores), counted in minutes from 2026-01-01 00:00 (no time zone, no clock).
std::string Stamp(long minutes) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  long day = minutes / 1440;
  const long rest = minutes % 1440;
  int y = 2026, m = 0;
  while (true) {
    // Gregorian rule: divisible by 4, except centuries not divisible by 400.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    const int inMonth = kDays[m] + (m == 1 && leap ? 1 : 0);
    if (day < inMonth) break;
    day -= inMonth;
    if (++m == 12) {
      m = 0;
      ++y;
    }
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02ld:%02ld:00", y, m + 1, static_cast<int>(day) + 1, rest / 60,
                rest % 60);
  return buf;
}

// Prefix 779, then n modulo 10^9 in nine digits, then a check digit. Weights alternate 1 and 3
// from the first digit. For n = 1 the digits 779000000001 sum to 7 + 21 + 9 + 3 = 40, giving check
// 0 and "7790000000010".
std::string Ean13(long n) {
  std::string digits = "779" + Fmt("%09ld", n % 1000000000L);
  int sum = 0;
  for (int k = 0; k < 12; ++k) sum += (digits[static_cast<std::size_t>(k)] - '0') * (k % 2 ? 3 : 1);
  return digits + static_cast<char>('0' + (10 - sum % 10) % 10);
}

// TRANSMISION of the demo rows: a third already sent (by transmissions 1 to 3), a third
// 0 and a third Null, so both "not sent" forms are present.
Value Sent(long n) {
  // For n = 3, 6 and 9 this gives 2, 3 and 1, so the sent rows spread over the three
  // transmissions.
  switch (n % 3) {
    case 0: return std::int64_t{1 + (n / 3) % 3};
    case 1: return std::int64_t{0};
    default: return Null{};
  }
}

// Names with accents, Ñ and apostrophes, cycled by index in `Generate`, so non-ASCII bytes and
// quotes reach the text columns.
const char* const kProducts[] = {
    "Yerba mate", "Azúcar común", "Café molido", "Té en saquitos", "Leche entera", "Dulce de leche",
    "Galletitas dulces", "Aceite de girasol", "Harina 0000", "Fideos tallarín", "Ñoquis de papa", "Arroz largo fino",
    "Jamón cocido", "Queso rallado", "Mermelada de durazno", "Puré de tomate", "Lavandina", "Jabón en polvo",
    "Detergente limón", "Papel higiénico", "Agua mineral", "Gaseosa cola", "Vino tinto Malbec", "Cerveza rubia",
    "Alfajor de maicena", "Chocolate con almendras", "Pañales talle G", "Champú anticaspa", "Caña de azúcar orgánica",
    "Pimentón dulce", "Orégano", "Atún al natural", "Garbanzos", "Lentejas", "Pan rallado", "Budín de limón"};
const char* const kBrands[] = {"La Serenísima", "O'Higgins", "Don Ñato", "Cañuelas", "D'Angelo", "Molinos",
                               "El Ñandú", "Ledesma", "Arcor", "Santa Ana", "Los Álamos", "Marolio"};
const char* const kSizes[] = {"500 g", "1 kg", "1 L", "2,25 L", "250 g", "x 12 u.", "750 ml", "3 kg"};
const char* const kSurnames[] = {"Pérez", "Gómez", "Núñez", "Fernández", "O'Connor", "Muñoz", "Iñíguez",
                                 "Rodríguez", "Álvarez", "Peña", "D'Alessandro", "Sánchez", "López", "Castaño"};
const char* const kKinds[] = {"S.A.", "S.R.L.", "Hnos.", "y Cía.", "S.A.S."};

// Defaults apply when the option is not given.
struct Options {
  std::string file;
  long articles = 300;
  bool force = false;
};

void Usage() {
  std::cerr << "uso: velomar-gendb <archivo.db> [--articles N] [--force]\n"
               "  Crea una base SQLite de demostración con el esquema de prueba.\n"
               "  --articles N  cantidad de artículos (por omisión 300)\n"
               "  --force       reemplaza el archivo si ya existe\n";
}

// Options may come in any order around one file name. A second name, any other word starting with
// '-', or "--articles" as the last word makes it fail. The count must be all digits, from 1 to
// 20000000.
bool Parse(int argc, char** argv, Options& o) {
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    if (a == "--force") {
      o.force = true;
    } else if (a == "--articles" && k + 1 < argc) {
      char* end = nullptr;
      const long n = std::strtol(argv[++k], &end, 10);
      if (end == argv[k] || *end != '\0' || n < 1 || n > 20000000) {
        std::cerr << "velomar-gendb: cantidad de artículos inválida: " << argv[k] << "\n";
        return false;
      }
      o.articles = n;
    } else if (a == "-h" || a == "--help" || (!a.empty() && a[0] == '-')) {
      return false;
    } else if (o.file.empty()) {
      o.file = a;
    } else {
      return false;
    }
  }
  // Without a file name the call fails and `main` prints the usage.
  return !o.file.empty();
}

// The order of `rng` draws matters: the account balances are drawn first, then each article's
// cost. Adding or moving a `Money` call changes every later value.
void Generate(Db& db, long articles) {
  Rng rng(20261212);

  // ---- session support tables
  const std::vector<std::string> users = {"NOMBRE", "GRUPO", "SISTEMA", "Administrador", "UNegocio", "verproforma"};
  // Three users: ADMIN is the only one with Administrador 1, and MARÍA is the only one in unit 2
  // with verproforma 1.
  db.Insert("TA_USUARIOS", users, {std::string("ADMIN"), std::string(""), std::string("CN000PR"), std::int64_t{1}, Code(1, 4), std::int64_t{0}});
  db.Insert("TA_USUARIOS", users, {std::string("JUAN"), std::string(""), std::string("CN000PR"), std::int64_t{0}, Code(1, 4), std::int64_t{0}});
  db.Insert("TA_USUARIOS", users, {std::string("MARÍA"), std::string(""), std::string("CN000PR"), std::int64_t{0}, Code(2, 4), std::int64_t{1}});
  const std::vector<std::string> cfg = {"CLAVE", "VALOR", "ValorAux", "Grupo", "PoliticaNegocio", "TRANSMISION"};
  const std::vector<std::vector<Value>> settings = {
      {std::string("RETAIL"), std::string("SI"), Null{}, Null{}, std::int64_t{0}, Null{}},
      {std::string("I4_MAIL"), std::string("envios@demo.example"), Null{}, Null{}, std::int64_t{0}, Null{}},
      {std::string("SS_CONFIDENCIALIDAD"), std::string("NO"), Null{}, Null{}, std::int64_t{0}, Null{}},
      {std::string("TIMEOUT"), std::string("0"), Null{}, std::string("BaseDeDatos"), std::int64_t{0}, Null{}},
      {std::string("DIGITOS_CUIT"), std::string("11"), Null{}, Null{}, std::int64_t{0}, std::int64_t{0}},
      // a few of the settings start-up loads; the others take their defaults
      {std::string("CantidadDecimales"), std::string("2"), Null{}, Null{}, std::int64_t{0}, Null{}},
      {std::string("TituloClientes"), std::string("Clientes"), Null{}, Null{}, std::int64_t{0}, Null{}},
      {std::string("TituloProveedores"), std::string("Proveedores"), Null{}, Null{}, std::int64_t{0}, Null{}},
      {std::string("UsaFacturaProforma"), std::string("NO"), Null{}, Null{}, std::int64_t{0}, Null{}},
      {std::string("UNIDADDEMEDIDA_KG"), std::string("KG"), Null{}, Null{}, std::int64_t{0}, Null{}},
      {std::string("PERIODO"), std::string("2026"), Null{}, Null{}, std::int64_t{0}, Null{}},
      {std::string("UTILIZARFECHADIA"), std::string("SI"), Null{}, Null{}, std::int64_t{0}, Null{}},
      {std::string("CONDIVAEMPRESA"), std::string("1"), Null{}, Null{}, std::int64_t{0}, Null{}},
      {std::string("Top_Default"), std::string("1000"), Null{}, Null{}, std::int64_t{0}, Null{}},
  };
  for (const auto& s : settings) db.Insert("TA_CONFIGURACION", cfg, s);
  const std::vector<std::string> menu = {"Menu", "Clave", "Proceso", "Nombre"};
  db.Insert("TA_MENU", menu, {std::string("PRINCIPAL"), std::string("TRANSMAE"), std::string("VELOMAR"), std::string("Transmisión de Maestros")});
  db.Insert("TA_MENU", menu, {std::string("PRINCIPAL"), std::string("ARTICULOS"), std::string("CN000PR"), std::string("Alta de Artículos")});
  const std::vector<std::string> tasks = {"USUARIO", "SISTEMA", "TAREA"};
  db.Insert("TA_TAREAS", tasks, {std::string("ADMIN"), std::string("CN000PR"), std::string("TRANSMAE")});
  db.Insert("TA_TAREAS", tasks, {std::string("JUAN"), std::string("CN000PR"), std::string("TRANSMAE")});

  // ---- transmissions 1 to 3, all finished
  const std::vector<std::string> mv = {"TIPO", "TRANSMISION", "FECHA", "HORA", "Responsable_Envio", "registros_enviados",
                                       "ubicacion_archivo", "ANULADO", "FECHAFIN", "LOG"};
  for (long t = 1; t <= 3; ++t) {
    // Transmission t starts at 09:00 on day t * 7 + 300. FECHA is that day's midnight and FECHAFIN
    // is three minutes after the start; t = 1 falls on day 307.
    const long start = (t * 7 + 300) * 1440 + 9 * 60;
    db.Insert("MV_TRANSMISIONES", mv, {std::string("M"), std::int64_t{t}, Stamp(start - 9 * 60), std::string("09:00:00"),
                                       std::string("ADMIN"), std::int64_t{articles / 3}, std::string("/srv/envios/*.dat"),
                                       std::int64_t{0}, Stamp(start + 3), std::string("V_TA_UNIDAD,V_TA_RUBROS,V_MA_ARTICULOS")});
  }

  // ---- small code tables
  auto simple = [&](const char* table, const char* key, const char* text, const std::vector<std::string>& names,
                    std::size_t width) {
    // Codes run from 1, so the first row gets `Sent(1)` = 0, the second NULL and the third
    // transmission 2.
    for (std::size_t k = 0; k < names.size(); ++k) {
      const long n = static_cast<long>(k) + 1;
      db.Insert(table, {key, text, "TRANSMISION"}, {Code(n, width), names[k], Sent(n)});
    }
  };
  const std::vector<std::pair<std::string, std::string>> units = {
      {"UN", "Unidad"}, {"KG", "Kilogramo"}, {"LT", "Litro"}, {"CJ", "Caja"}, {"MT", "Metro"}, {"GR", "Gramo"}};
  // `Sent` starts from 0 here, so the first unit is already sent by transmission 1.
  for (std::size_t k = 0; k < units.size(); ++k) {
    db.Insert("V_TA_UNIDAD", {"IDUNIDAD", "DESCRIPCION", "TRANSMISION", "RECEPCION"},
              {Right(units[k].first, 4), units[k].second, Sent(static_cast<long>(k)), Null{}});
  }
  const std::vector<std::string> rubros = {"Almacén", "Bebidas", "Limpieza", "Perfumería", "Lácteos", "Fiambrería",
                                           "Panadería", "Congelados", "Bazar", "Golosinas"};
  for (std::size_t k = 0; k < rubros.size(); ++k) {
    const long n = static_cast<long>(k) + 1;
    // Rubro 9 is the only inactive one.
    db.Insert("V_TA_RUBROS", {"IDRUBRO", "DESCRIPCION", "ACTIVO", "TRANSMISION"},
              {Code(n, 4), rubros[k], std::int64_t{n == 9 ? 0 : 1}, Sent(n)});
  }
  simple("V_TA_TIPOARTICULO", "IDTIPO", "DESCRIPCION", {"Reventa", "Fabricación propia", "Servicio"}, 4);
  db.Insert("V_TA_POLITICAPRECIOS", {"CODIGO", "DESCRIPCION", "PORCENTAJE", "TRANSMISION"}, {Code(1, 4), std::string("Mayorista"), 12.5, Sent(1)});
  db.Insert("V_TA_POLITICAPRECIOS", {"CODIGO", "DESCRIPCION", "PORCENTAJE", "TRANSMISION"}, {Code(2, 4), std::string("Minorista"), 30.0, Sent(2)});
  db.Insert("V_TA_PERCEPCION", {"IDPERCEPCION", "DESCRIPCION", "ALICUOTA", "TRANSMISION"}, {Code(1, 4), std::string("Percepción Ingresos Brutos"), 3.5, Sent(1)});
  db.Insert("V_TA_PERCEPCION", {"IDPERCEPCION", "DESCRIPCION", "ALICUOTA", "TRANSMISION"}, {Code(2, 4), std::string("Percepción IVA"), 1.5, Sent(2)});
  const std::vector<std::string> familias = {"Infusiones", "Lácteos", "Harinas y pastas", "Aceites", "Conservas",
                                             "Limpieza del hogar", "Higiene personal", "Bebidas con alcohol",
                                             "Bebidas sin alcohol", "Golosinas", "Panificados", "Especias"};
  simple("V_TA_FAMILIAS", "IDFAMILIA", "DESCRIPCION", familias, 4);
  db.Insert("V_TA_TARIFAFLETE", {"IDTARIFAFLETE", "DESCRIPCION", "IMPORTE", "TRANSMISION"}, {Code(1, 4), std::string("Zona norte"), 1500.0, Sent(1)});
  db.Insert("V_TA_TARIFAFLETE", {"IDTARIFAFLETE", "DESCRIPCION", "IMPORTE", "TRANSMISION"}, {Code(2, 4), std::string("Zona sur"), 1850.5, Sent(2)});
  simple("TA_ESTADOS", "CODIGO", "DESCRIPCION", {"Activo", "Suspendido", "Dado de baja"}, 4);
  const std::vector<std::pair<std::string, std::string>> paises = {
      {"AR", "Argentina"}, {"UY", "Uruguay"}, {"PY", "Paraguay"}, {"CL", "Chile"}, {"ES", "España"}};
  // This table takes no TRANSMISION column, unlike the others here.
  for (const auto& [c, d] : paises) db.Insert("TA_PAISES", {"CODIGO", "DESCRIPCION"}, {Right(c, 4), d});  // no TRANSMISION
  const std::vector<std::pair<std::string, std::string>> docs = {{"80", "CUIT"}, {"86", "CUIL"}, {"96", "DNI"}};
  for (std::size_t k = 0; k < docs.size(); ++k) {
    db.Insert("TA_TIPODOCUMENTO", {"CODIGO", "DESCRIPCION", "TRANSMISION"}, {Right(docs[k].first, 4), docs[k].second, Sent(static_cast<long>(k))});
  }
  const std::vector<std::pair<std::string, std::string>> iva = {
      {"RI", "Responsable Inscripto"}, {"MT", "Monotributo"}, {"EX", "Exento"}, {"CF", "Consumidor Final"}};
  for (std::size_t k = 0; k < iva.size(); ++k) {
    db.Insert("TA_CONDIVA", {"CODIGO", "DESCRIPCION", "TRANSMISION"}, {Right(iva[k].first, 4), iva[k].second, Sent(static_cast<long>(k))});
  }
  const std::vector<std::pair<std::string, long>> condiciones = {{"Contado", 0}, {"Cuenta corriente 30 días", 30}, {"60 días", 60}, {"Cheque a 90 días", 90}};
  for (std::size_t k = 0; k < condiciones.size(); ++k) {
    const long n = static_cast<long>(k) + 1;
    db.Insert("V_TA_CPRA_VTA", {"IDCOND_CPRA_VTA", "DESCRIPCION", "DIAS", "TRANSMISION"},
              {Code(n, 4), condiciones[k].first, std::int64_t{condiciones[k].second}, Sent(n)});
  }
  simple("V_TA_CATEGORIA", "IDCATEGORIA", "DESCRIPCION", {"Categoría A", "Categoría B", "Categoría C"}, 4);
  const std::vector<std::string> vendedores = {"María Gómez", "José Núñez", "Begoña Ibáñez", "Raúl O'Neill", "Sofía Peña"};
  for (std::size_t k = 0; k < vendedores.size(); ++k) {
    const long n = static_cast<long>(k) + 1;
    db.Insert("V_TA_VENDEDORES", {"IDVENDEDOR", "NOMBRE", "COMISION", "TRANSMISION"}, {Code(n, 4), vendedores[k], 1.5 + static_cast<double>(k) * 0.5, Sent(n)});
  }
  simple("V_TA_MOTIVOCPRA", "IDMOTIVOCPRA", "DESCRIPCION", {"Reposición", "Promoción", "Importación"}, 4);
  simple("V_TA_MOTIVOVTA", "IDMOTIVOVTA", "DESCRIPCION", {"Venta mostrador", "Venta telefónica", "Venta en línea"}, 4);
  simple("V_TA_DEPOSITO", "IDDEPOSITO", "DESCRIPCION", {"Depósito central", "Sucursal Córdoba", "Depósito Añelo"}, 4);
  simple("V_TA_TECNICOS", "IDTECNICO", "NOMBRE", {"Iñaki Peña", "Andrés Ruíz", "Lucía Fernández"}, 4);
  const std::vector<std::string> tareas = {"Armado", "Envasado", "Etiquetado", "Control de calidad"};
  for (std::size_t k = 0; k < tareas.size(); ++k) {
    const long n = static_cast<long>(k) + 1;
    db.Insert("V_TA_TAREAS", {"IDTAREA", "DESCRIPCION", "HORAS", "TRANSMISION"}, {Code(n, 4), tareas[k], 0.5 * static_cast<double>(n), Sent(n)});
  }

  // ---- accounts: clients C00001.., every fifth a supplier P0001..
  const long accounts = std::max(40L, articles / 10);
  const std::vector<std::string> acc = {"CODIGO", "CodigoOpcional", "RAZON_SOCIAL", "CUIT", "CONDIVA", "[DEBE-HABER]",
                                        "SALDO", "ACTIVO", "FECHAALTA", "IMAGEN", "TRANSMISION", "RECEPCION"};
  const std::vector<std::string> adic = {"CODIGO", "EMAIL", "OBSERVACIONES", "TRANSMISION"};
  const std::vector<std::string> ivaCodes = {"RI", "MT", "EX", "CF"};
  for (long n = 1; n <= accounts; ++n) {
    const bool supplier = n % 5 == 0;
    const std::string code = supplier ? Fmt("P%04ld", n / 5) : Fmt("C%05ld", n);
    std::string name = std::string(kSurnames[n % std::size(kSurnames)]) + " " +
                       kSurnames[(n / 7) % std::size(kSurnames)] + " " + kKinds[n % std::size(kKinds)];
    if (n == 1) name = "Ñandú S.A.";
    // Odd accounts start with 30, even ones with 20. The middle 10000000 + (n * 7919 % 90000000)
    // always has eight digits, and the last digit is n % 10. For n = 1 that is "30" "10007919"
    // "1", eleven digits as DIGITOS_CUIT says.
    const std::string cuit = (n % 2 ? "30" : "20") + Fmt("%08ld", 10000000 + n * 7919 % 90000000) + std::to_string(n % 10);
    Value image = Null{};
    // The explicit length 16 keeps the embedded zero bytes, which a C string would cut off.
    if (n == 1) image = Blob{std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)};
    // Balances draw from `rng` here, before any article cost. Dates stay within the first 300 days
    // of 2026.
    db.Insert("MA_CUENTAS", acc,
              {code, n % 4 == 0 ? Value(Fmt("OP-%ld", n)) : Value(Null{}), name, cuit,
               Right(ivaCodes[static_cast<std::size_t>(n) % ivaCodes.size()], 4), std::string(supplier ? "H" : "D"),
               rng.Money(-50000, 250000), std::int64_t{n % 11 == 0 ? 0 : 1}, Stamp(n * 97 % (300 * 1440)), image, Sent(n),
               Null{}});
    // Only odd accounts get extra data. `Sent(n + 1)` shifts their pattern against the account's
    // own.
    if (n % 2 == 1) {
      std::string obs = n == 1 ? "Entregar por la mañana\tsolo días hábiles" : "Cliente desde " + std::to_string(2000 + n % 26);
      db.Insert("MA_CUENTASADIC", adic, {code, Fmt("compras%ld@demo.example", n), obs, Sent(n + 1)});
    }
  }

  // ---- articles, their prices in two lists, equivalences and supplies
  const std::vector<std::string> art = {"IDARTICULO", "DESCRIPCION", "IDRUBRO", "IDUNIDAD", "IDFAMILIA", "IDTIPO",
                                        "codigobarra", "CODIGOBARRADUN", "UD_TTE", "CodigoArtProveedor", "CuentaProveedor",
                                        "COSTO", "ACTIVO", "FECHAALTA", "DESDETRIGGER", "TRANSMISION", "RECEPCION"};
  const std::vector<std::string> price = {"IDLISTA", "TipoLista", "IDARTICULO", "IDARTICULOPROVEEDOR", "IDUNIDAD",
                                          "PRECIO", "FECHAMODIF", "DESDETRIGGER", "TRANSMISION"};
  db.Insert("V_MA_PRECIOSCAB", {"IDLISTA", "TIPOLISTA", "NOMBRE", "TRANSMISION"}, {Code(1, 4), std::string("V"), std::string("Lista general"), std::int64_t{1}});
  db.Insert("V_MA_PRECIOSCAB", {"IDLISTA", "TIPOLISTA", "NOMBRE", "TRANSMISION"}, {Code(2, 4), std::string("V"), std::string("Mayoristas"), std::int64_t{0}});
  // Article 5, or the last one when there are fewer, gets no list-1 price and has a BAJA row in
  // the history below. Article 3 loses its list-2 price the same way.
  const long deletedPrice = std::min(articles, 5L);  // its list-1 price was deleted
  const long sentDeletion = std::min(articles, 3L);  // list-2 price deleted and already sent
  for (long n = 1; n <= articles; ++n) {
    // The product cycles every 36 articles and the brand moves on after each full cycle. For n =
    // 37, p = 0 and b = 1, giving "Yerba mate O'Higgins x 12 u.".
    const std::size_t p = static_cast<std::size_t>(n - 1) % std::size(kProducts);
    const std::size_t b = static_cast<std::size_t>((n - 1) / static_cast<long>(std::size(kProducts))) % std::size(kBrands);
    std::string description = std::string(kProducts[p]) + " " + kBrands[b] + " " + kSizes[static_cast<std::size_t>(n) % std::size(kSizes)];
    if (n == 7) description = "Oferta\tespecial " + description;  // a TAB inside a value
    // Only the first three units (UN, KG, LT) go to articles.
    const std::string unit = Right(units[static_cast<std::size_t>(n) % 3].first, 4);
    const double cost = rng.Money(50, 5000);
    // Gives 1 to accounts / 5, the P codes made above. With 40 accounts there are 8 suppliers, and
    // n = 8 maps to P0001.
    const long supplier = (n % std::max(1L, accounts / 5)) + 1;
    db.Insert("V_MA_ARTICULOS", art,
              {Article(n), description, Code(n % 10 + 1, 4), unit, Code(n % 12 + 1, 4), Code(n % 3 + 1, 4), Right(Ean13(n), 25),
               n % 6 == 0 ? Value(Right("1" + Ean13(n).substr(0, 13), 25)) : Value(Null{}), n % 6 == 0 ? Value(Right("CJ", 4)) : Value(Null{}),
               Right(Fmt("A-%ld", n), 25), Fmt("P%04ld", supplier), cost, std::int64_t{n % 17 == 0 ? 0 : 1},
               Stamp(n * 13 % (330 * 1440)), std::int64_t{0}, Sent(n), Null{}});
    // List 1 is cost plus 45%, list 2 cost plus 25%. Multiples of 5 have no list-2 price at all.
    if (n != deletedPrice) {
      db.Insert("V_MA_PRECIOS", price, {Code(1, 4), std::string("V"), Article(n), Null{}, unit, Round2(cost * 1.45),
                                        Stamp(n * 11 % (330 * 1440)), std::int64_t{0}, Sent(n + 1)});
    }
    if (n % 5 != 0 && n != sentDeletion) {
      db.Insert("V_MA_PRECIOS", price, {Code(2, 4), std::string("V"), Article(n), Null{}, unit, Round2(cost * 1.25),
                                        Stamp(n * 11 % (330 * 1440)), std::int64_t{0}, Sent(n + 2)});
    }
    if (n % 4 == 0) {
      // The factor is 6, 12 or 18: n = 4 gives 6 + (4 % 3) * 6 = 12.
      db.Insert("S_TA_EQUIV", {"IDARTICULO", "IDUNIDAD", "IDUNIDAD_EQUIV", "FACTOR", "TRANSMISION"},
                {Article(n), unit, Right("CJ", 4), static_cast<double>(6 + n % 3 * 6), Sent(n)});
    }
    // Each 25th article uses the two articles before it as supplies.
    if (n % 25 == 0 && n > 2) {
      db.Insert("V_MA_INSUMOS", {"IDARTICULO", "IDARTICULOINSUMO", "CANTIDAD", "TRANSMISION"}, {Article(n), Article(n - 1), 0.25, Sent(n)});
      db.Insert("V_MA_INSUMOS", {"IDARTICULO", "IDARTICULOINSUMO", "CANTIDAD", "TRANSMISION"}, {Article(n), Article(n - 2), 1.0, Sent(n + 1)});
    }
    if (n % 50 == 0 && n > 1) {
      db.Insert("V_MA_INSUMOSTAREAS", {"IDARTICULO", "IDTAREA", "IDARTICULOINSUMO", "CANTIDAD", "TRANSMISION"},
                {Article(n), Code(n % 4 + 1, 4), Article(n - 1), 0.5, Sent(n)});
    }
    if (n % 10 == 0) {
      // The first digit of the EAN, 7, becomes 2, so the extra code differs from the article's own
      // barcode.
      db.Insert("B_CODIGOS", {"CODIGO", "IDARTICULO", "TRANSMISION"}, {"2" + Ean13(n).substr(1), Article(n), Sent(n)});
    }
    if (n % 20 == 0) {
      // The alias is the bare product name, so it repeats: articles 20 and 200 both get "Papel
      // higiénico".
      db.Insert("B_ALIAS", {"ALIAS", "IDARTICULO", "TRANSMISION"}, {std::string(kProducts[p]), Article(n), Sent(n)});
    }
  }
  const std::vector<std::string> his = {"FECHAHORA", "IDARTICULO", "USUARIO", "IDLISTA", "TIPOLISTA", "PRECIO", "OBSERVACIONES"};
  // History rows for the two deleted prices chosen above.
  db.Insert("V_MV_PRECIOSHIS", his, {Stamp(330 * 1440 + 600), Article(deletedPrice), std::string("ADMIN"), Code(1, 4), std::string("V"), 1234.5, std::string("BAJA")});
  db.Insert("V_MV_PRECIOSHIS", his, {Stamp(320 * 1440 + 600), Article(sentDeletion), std::string("JUAN"), Code(2, 4), std::string("V"), 99.9, std::string("BAJA/TRANSMITIDO")});
}

}  // namespace

// Exits 2 for bad arguments and 1 when the file exists or building fails.
int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, o)) {
    Usage();
    return 2;
  }
  std::error_code ec;
  if (fs::exists(o.file, ec)) {
    if (!o.force) {
      std::cerr << "velomar-gendb: el archivo ya existe: " << o.file << " (use --force para reemplazarlo)\n";
      return 1;
    }
    // Old journal, WAL and shared-memory files are removed with the database, so none is applied
    // to the new file.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(o.file + suffix, ec);
    if (fs::exists(o.file, ec)) {
      std::cerr << "velomar-gendb: no se pudo reemplazar " << o.file << "\n";
      return 1;
    }
  }
  try {
    {
      Db db(o.file);
      // No journal and no syncing while filling, for speed. A negative cache size is in KiB, here
      // 64 MiB.
      db.Exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-65536;");
      db.Exec(kSchemaSql);
      // One transaction for every row, so inserts are not committed one by one.
      db.Exec("BEGIN");
      Generate(db, o.articles);
      db.Exec("COMMIT");
      // Restores the default journal and full syncing for the program that opens the file, and
      // runs ANALYZE on the finished tables.
      db.Exec("PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; ANALYZE;");
      long total = 0;
      for (const auto& [table, n] : db.Counts()) total += n;
      std::cout << "Base creada: " << o.file << " (" << o.articles << " artículos, " << total << " filas)\n";
    }
  } catch (const std::exception& e) {
    std::cerr << "velomar-gendb: " << e.what() << "\n";
    // Removes the database and any rollback journal, the only journal this mode can leave.
    for (const char* suffix : {"", "-journal"}) fs::remove(o.file + suffix, ec);  // leave nothing half made
    return 1;
  }
  return 0;
}
