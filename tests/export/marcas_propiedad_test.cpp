// Marking as a property: random tables with Null keys and rows that look alike, exported alone
// and within whole runs. A row gets the run's number exactly when its line travels and its key
// cannot stand for a row whose line does not; every other row keeps the number it had.
#include <random>
#include <set>

#include "export/Marcado.h"
#include "tests/export/BaseExport.h"

namespace prueba_envio {
namespace {

class MarcasPropiedad : public BaseExport {};

struct Fila {
  std::string rowid;
  std::vector<std::string> clave;  // "\x1e" for Null
  std::string linea;               // the .dat line the row gives
  std::string transmision;         // "" for Null
  bool viaja() const { return transmision.empty() || transmision == "0"; }
};

struct Tabla {
  const char* nombre;
  const char* crear;
  // Columns: the key ones, then the rest of the line; TRANSMISION last.
  std::vector<std::vector<const char*>> valores;  // per column, the SQL values drawn from
  size_t columnasClave;
};

const Tabla kTablas[] = {
    {"TA_ESTADOS",
     "DROP TABLE TA_ESTADOS; CREATE TABLE TA_ESTADOS (CODIGO CHAR(4) COLLATE SQLSERVER_CI, "
     "DESCRIPCION VARCHAR(50) COLLATE SQLSERVER_CI, TRANSMISION INTEGER);",
     {{"NULL", "'   1'", "'   2'", "'   3'"}, {"'x'", "'y'", "NULL"}},
     1},
    {"V_TA_CPTE",
     "DROP TABLE V_TA_CPTE; CREATE TABLE V_TA_CPTE (CODIGO CHAR(4) COLLATE SQLSERVER_CI, "
     "TALONARIO CHAR(4) COLLATE SQLSERVER_CI, NOMBRE VARCHAR(20) COLLATE SQLSERVER_CI, TRANSMISION INTEGER);",
     {{"NULL", "'  FA'", "'  FB'"}, {"NULL", "'0001'"}, {"'n'", "NULL"}},
     2},
};
const char* const kTransmisiones[] = {"NULL", "0", "41"};

std::string Texto(const std::string& sql) { return sql == "NULL" ? "\x1e" : sql.substr(1, sql.size() - 2); }

// Fills the table with up to eight random rows; returns them in rowid order.
std::vector<Fila> Llenar(const std::string& base, const Tabla& t, std::mt19937& g) {
  EjecutarSql(base, t.crear);
  std::vector<Fila> filas;
  const int n = static_cast<int>(g() % 9);
  for (int i = 0; i < n; ++i) {
    Fila f;
    std::string valores;
    for (size_t c = 0; c < t.valores.size(); ++c) {
      const std::string v = t.valores[c][g() % t.valores[c].size()];
      valores += v + ", ";
      if (c < t.columnasClave) f.clave.push_back(Texto(v));
      f.linea += (v == "NULL" ? std::string("NULL") : Texto(v)) + "\t";
    }
    const std::string tr = kTransmisiones[g() % 3];
    f.transmision = tr == "NULL" ? "" : tr;
    EjecutarSql(base, std::string("INSERT INTO ") + t.nombre + " VALUES (" + valores + tr + ")");
    f.rowid = std::to_string(i + 1);
    filas.push_back(f);
  }
  return filas;
}

// What the table holds afterwards: the rows that travel and that their key tells apart from
// every row that does not travel (all rows of the key travel, with one same line) take the
// number; the rest keep theirs.
std::vector<std::string> Esperadas(const std::vector<Fila>& filas, const std::string& numero) {
  std::vector<std::string> r;
  for (const Fila& f : filas) {
    bool marca = f.viaja();
    for (const Fila& o : filas)
      if (o.clave == f.clave && (!o.viaja() || o.linea != f.linea)) marca = false;
    r.push_back(marca ? numero : f.transmision);
  }
  return r;
}

std::string Lineas(const std::vector<Fila>& filas) {
  std::string r;
  for (const Fila& f : filas)
    if (f.viaja()) r += f.linea + "\r\n";
  return r;
}

TEST_F(MarcasPropiedad, SoloSeMarcanLasFilasCuyaLineaViajaYQueSuClaveDistingue) {
  const unsigned semilla = SemillaDePrueba();
  SCOPED_TRACE(TrazaSemilla(semilla));
  std::mt19937 g(semilla);
  int marcadas = 0, sinMarcar = 0;
  for (int vuelta = 0; vuelta < 40; ++vuelta) {
    SCOPED_TRACE("vuelta " + std::to_string(vuelta));
    const std::string numero = std::to_string(100 + vuelta);
    // Every eighth round is a whole transmission, whose lines are read from its archive.
    const bool corrida = vuelta % 8 == 7;
    std::vector<std::vector<Fila>> filas;
    for (const Tabla& t : kTablas) filas.push_back(Llenar(base_, t, g));
    if (corrida) {
      motor_->entradas.Transmision = numero;
      motor_->TransmitirMaestros();
      ASSERT_TRUE(motor_->Exito()) << motor_->MensajeError() << "\n" << Mensajes();
    } else {
      EjecutarSql(base_, "INSERT INTO MV_TRANSMISIONES (TIPO, TRANSMISION) VALUES ('M', " + numero + ")");
    }
    for (size_t i = 0; i < std::size(kTablas); ++i) {
      std::string tabla = kTablas[i].nombre, num = numero, carpeta = envio_;
      SCOPED_TRACE(tabla);
      std::string dat;
      if (corrida) {
        if (tabla != "TA_ESTADOS") continue;  // the run exports the 27 master tables only
        dat = LeerEntradaZip(Zip(), "TA_ESTADOS.DAT");
      } else {
        ASSERT_TRUE(motor_->ExportarTabla(tabla, num, carpeta)) << Mensajes();
        dat = LeerArchivo(envio_ + "/" + tabla + ".dat");
      }
      EXPECT_EQ(dat, Lineas(filas[i]));
      const auto esperadas = Esperadas(filas[i], numero);
      EXPECT_EQ(Consultar("SELECT IFNULL(TRANSMISION, '') FROM " + tabla + " ORDER BY rowid"), esperadas);
      for (const auto& e : esperadas) (e == numero ? marcadas : sinMarcar) += 1;
    }
  }
  // The draws reach both outcomes.
  EXPECT_GT(marcadas, 0);
  EXPECT_GT(sinMarcar, 0);
  EXPECT_TRUE(dialogos_->shown.empty()) << Mensajes();
}

// A key the table's unique index keeps unique lets the engine mark the rows itself: the line it
// computes from each row's columns, dates, amounts, Booleans and doubles among them, must be
// the line the export wrote, or the row would not be marked. A Null key still happens, and
// the engine's marking then gives way to the table of keys.
TEST_F(MarcasPropiedad, ConClaveUnicaSeMarcanLasFilasCuyaLineaViaja) {
  const unsigned semilla = SemillaDePrueba();
  SCOPED_TRACE(TrazaSemilla(semilla));
  std::mt19937 g(semilla);
  const std::vector<std::vector<const char*>> valores = {
      {"'x'", "'y'", "NULL", "'a b'"},
      {"'2026-12-01T10:30:00'", "'2026-01-31T00:00:00'", "NULL"},
      {"12.5", "0", "NULL", "-3.1416", "1234567.8901"},
      {"1", "0", "NULL"},
      {"0.1", "25000000000.0", "NULL", "-2.5"},
  };
  int marcadas = 0, sinMarcar = 0;
  for (int vuelta = 0; vuelta < 40; ++vuelta) {
    SCOPED_TRACE("vuelta " + std::to_string(vuelta));
    const std::string numero = std::to_string(100 + vuelta);
    EjecutarSql(base_,
                "DROP TABLE TA_ESTADOS; CREATE TABLE TA_ESTADOS (CODIGO CHAR(4) COLLATE SQLSERVER_CI UNIQUE, "
                "DESCRIPCION VARCHAR(50) COLLATE SQLSERVER_CI, FECHA DATETIME, IMPORTE DECIMAL(18,4), ACTIVO BIT, "
                "FACTOR FLOAT, TRANSMISION INTEGER);");
    std::vector<Fila> filas;
    std::set<std::string> usadas;
    const int n = static_cast<int>(g() % 12);
    for (int i = 0; i < n; ++i) {
      const std::string codigo = g() % 10 == 0 ? "NULL" : "'" + std::to_string(g() % 20) + "'";
      if (codigo != "NULL" && !usadas.insert(codigo).second) continue;
      Fila f;
      f.clave.push_back(Texto(codigo));
      std::string sql = codigo;
      for (const auto& dominio : valores) {
        const std::string v = dominio[g() % dominio.size()];
        sql += ", " + v;
        f.linea += v + "|";  // rows alike exactly when their values are
      }
      const std::string tr = kTransmisiones[g() % 3];
      f.transmision = tr == "NULL" ? "" : tr;
      EjecutarSql(base_, "INSERT INTO TA_ESTADOS VALUES (" + sql + ", " + tr + ")");
      filas.push_back(f);
    }
    // Every other round somebody else commits just as the table is read: the engine then checks
    // each row's line again, instead of its key alone; the marks are the same.
    const bool otroEscribe = vuelta % 2 == 1;
    bool escribio = false;
    std::vector<std::string> sentencias;
    motor_->AlEjecutar = [&](const std::string& s) {
      sentencias.push_back(s);
      if (otroEscribe && !escribio && s.rfind("SELECT * FROM TA_ESTADOS", 0) == 0) {
        escribio = true;
        EjecutarSql(base_, "CREATE TABLE IF NOT EXISTS AJENA (X INTEGER); INSERT INTO AJENA VALUES (1);");
      }
    };
    if (vuelta % 8 == 7) {
      motor_->entradas.Transmision = numero;
      motor_->TransmitirMaestros();
      ASSERT_TRUE(motor_->Exito()) << motor_->MensajeError() << "\n" << Mensajes();
    } else {
      EjecutarSql(base_, "INSERT INTO MV_TRANSMISIONES (TIPO, TRANSMISION) VALUES ('M', " + numero + ")");
      std::string tabla = "TA_ESTADOS", num = numero, carpeta = envio_;
      ASSERT_TRUE(motor_->ExportarTabla(tabla, num, carpeta)) << Mensajes();
    }
    EXPECT_EQ(escribio, otroEscribe);
    for (const auto& s : sentencias) {
      if (s.rfind("UPDATE TA_ESTADOS", 0) == 0 && s.find("VELOMAR_MARCA(") != std::string::npos) {
        EXPECT_EQ(s.find("VELOMAR_MARCA([CODIGO]) = 1") != std::string::npos, !otroEscribe) << s;
      }
    }
    const auto esperadas = Esperadas(filas, numero);
    EXPECT_EQ(Consultar("SELECT IFNULL(TRANSMISION, '') FROM TA_ESTADOS ORDER BY rowid"), esperadas);
    for (const auto& e : esperadas) (e == numero ? marcadas : sinMarcar) += 1;
  }
  EXPECT_GT(marcadas, 0);
  EXPECT_GT(sinMarcar, 0);
  EXPECT_TRUE(dialogos_->shown.empty()) << Mensajes();
}

// A pass's fingerprints answer exactly whether a row's is among them, whatever order the rows
// are met in: as exported, with rows edited, left out, added, exported twice, or shuffled.
TEST(HuellasDePasada, DicenSiUnaHuellaEstaEnCualquierOrden) {
  const unsigned semilla = SemillaDePrueba();
  SCOPED_TRACE(TrazaSemilla(semilla));
  std::mt19937_64 g(semilla);
  envio::HuellasDePasada huellas;
  for (int vuelta = 0; vuelta < 300; ++vuelta) {
    SCOPED_TRACE("vuelta " + std::to_string(vuelta));
    // The table's rows in the order the engine meets them, each with its own fingerprint
    // (small values, so that look-ups share the directory's slots too).
    const size_t n = g() % 200;
    std::vector<uint64_t> tabla;
    std::set<uint64_t> distintas;
    while (tabla.size() < n)
      if (const uint64_t h = g() % 4 == 0 ? g() % 1000 : g(); distintas.insert(h).second) tabla.push_back(h);
    std::vector<uint64_t> exportadas;
    for (uint64_t h : tabla) {
      if (g() % 6 == 0) continue;               // left out, or inserted after the reading
      if (g() % 8 == 0) h ^= 1;                 // edited since: another fingerprint
      exportadas.push_back(h);
      if (g() % 20 == 0) exportadas.push_back(h);  // read twice (a join)
    }
    switch (g() % 4) {
      case 0: break;
      case 1: std::shuffle(exportadas.begin(), exportadas.end(), g); break;
      case 2: std::reverse(exportadas.begin(), exportadas.end()); break;
      default:
        for (size_t i = 0; i + 1 < exportadas.size(); ++i)
          if (g() % 5 == 0) std::swap(exportadas[i], exportadas[i + 1]);
    }
    const std::set<uint64_t> conjunto(exportadas.begin(), exportadas.end());
    huellas.Limpiar();
    for (uint64_t h : exportadas) huellas.Agregar(h);
    for (uint64_t h : tabla) ASSERT_EQ(huellas.Contiene(h), conjunto.count(h) > 0) << h;
  }
  huellas.Soltar();
}

}  // namespace
}  // namespace prueba_envio
