// The big tables read on connections of their own, on other threads: on random databases the
// run leaves what the one-thread run leaves (outcome, archive entries byte for byte, the control
// file among them, statements, marks, log row, folder); a reading that fails fails the run as
// that table fails the one-thread run; a writer that commits meanwhile gets no row marked whose
// line did not travel, and each table travels as one consistent whole.
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <regex>
#include <set>

#include "outside/runtime/Strings.h"
#include "tests/export/BaseExport.h"

namespace fs = std::filesystem;

namespace prueba_envio {
namespace {

// Text of the engine's kinds: blanks, tabs, line breaks, accents, quotes; sometimes a number
// where text is declared, as the engine lets one be stored.
std::string Texto(std::mt19937& g) {
  static const char* const kTrozos[] = {"a", "Z", "ñ", "á", "\t", "\r\n", "\n", "''", "\"", " ", "0", "€", "x y"};
  switch (g() % 10) {
    case 0: return "NULL";
    case 1: return std::to_string(static_cast<int>(g() % 100000) - 500);
    default: break;
  }
  std::string t = "'";
  for (unsigned n = g() % 12; n > 0; --n) t += kTrozos[g() % std::size(kTrozos)];
  return t + "'";
}

std::string Decimal(std::mt19937& g) {
  switch (g() % 8) {
    case 0: return "NULL";
    case 1: return std::to_string(static_cast<int>(g() % 2000) - 1000);
    case 2: return "123456789012.5";
    case 3: return "'7,5'";
    default: break;
  }
  const int decimales = static_cast<int>(g() % 5);
  std::string d = std::to_string(g() % 1000000);
  if (decimales > 0) d += "." + std::to_string(g() % 10000).substr(0, static_cast<size_t>(decimales));
  return (g() % 4 == 0 ? "-" : "") + d;
}

std::string Bit(std::mt19937& g) {
  static const char* const k[] = {"NULL", "0", "1", "1", "'1'", "2"};
  return k[g() % std::size(k)];
}

std::string Fecha(std::mt19937& g) {
  switch (g() % 6) {
    case 0: return "NULL";
    case 1: return "'2024-02-29 00:00:00'";  // repeated: the same text for many rows
    case 2: return "'2023-11-05'";
    default: break;
  }
  char b[40];
  std::snprintf(b, sizeof b, "'%04lu-%02lu-%02lu %02lu:%02lu:%02lu'", 1990 + g() % 40, 1 + g() % 12, 1 + g() % 28, g() % 24,
                g() % 60, g() % 60);
  return b;
}

std::string Marca(std::mt19937& g) {
  static const char* const k[] = {"NULL", "0", "0", "7"};
  return k[g() % std::size(k)];
}

// Articles with their prices in two lists, equivalences, codes and aliases, every value drawn.
void Llenar(const std::string& base, std::mt19937& g, int articulos) {
  std::string sql = "BEGIN;";
  for (int i = 1; i <= articulos; ++i) {
    const std::string id = "'Z" + std::to_string(i) + "'";
    sql += "INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, IDRUBRO, codigobarra, CuentaProveedor, COSTO, PRECIO1, "
           "TASAIVA, EXENTO, ACTIVO, FHULTIMOCOSTO, FHALTA, FECHAALTA, IMAGEN, DESDETRIGGER, TRANSMISION) VALUES (" +
           id + "," + Texto(g) + "," + Texto(g) + "," + Texto(g) + "," + Texto(g) + "," + Decimal(g) + "," + Decimal(g) +
           "," + Decimal(g) + "," + Bit(g) + "," + Bit(g) + "," + Fecha(g) + "," + Fecha(g) + "," + Fecha(g) + "," +
           (g() % 3 == 0 ? "X'00FF10'" : "NULL") + "," + std::to_string(g() % 3) + "," + Marca(g) + ");";
    for (const char* lista : {"'   1'", "'   2'"}) {
      if (lista[4] == '2' && g() % 2) continue;
      sql += std::string("INSERT INTO V_MA_PRECIOS (IDLISTA, TipoLista, IDARTICULO, PRECIO, NOMBRE, CONIVA, FECHAMODIF, "
                         "TRANSMISION) VALUES (") +
             lista + ",'V'," + id + "," + Decimal(g) + "," + Texto(g) + "," + Bit(g) + "," + Fecha(g) + "," + Marca(g) +
             ");";
    }
    sql += "INSERT INTO S_TA_EQUIV (IDARTICULO, IDUNIDAD, IDUNIDAD_EQUIV, FACTOR, COEFICIENTE, PARATODOS, TRANSMISION) "
           "VALUES (" + id + ",'UN','CJ'," + Decimal(g) + "," + Decimal(g) + "," + Bit(g) + "," + Marca(g) + ");";
    sql += "INSERT INTO B_CODIGOS (CODIGO, IDARTICULO, TRANSMISION) VALUES (" + Texto(g) + "," + id + "," + Marca(g) + ");";
    sql += "INSERT INTO B_ALIAS (ALIAS, IDARTICULO, TRANSMISION) VALUES (" + Texto(g) + "," + id + "," + Marca(g) + ");";
  }
  if (g() % 2)
    sql += "INSERT INTO V_MV_PRECIOSHIS (FECHAHORA, IDARTICULO, USUARIO, IDLISTA, TIPOLISTA, PRECIO, OBSERVACIONES) "
           "VALUES ('2024-01-01 10:00:00', 'Z1', 'ANA', '   1', 'V', 1.5, 'BAJA');";
  EjecutarSql(base, sql + "COMMIT;");
}

class LecturaAparte : public BaseExport {
 protected:
  // What a run leaves behind.
  struct Resultado {
    bool ok = false;
    std::string mensaje;
    std::vector<std::string> entradas;
    std::map<std::string, std::string> contenido;
    std::vector<std::string> sentencias;
    std::map<std::string, std::vector<std::string>> marcas;
    std::vector<std::string> registro;
    std::vector<std::string> carpeta;
  };
  // What the folder holds before each run.
  std::function<void()> preparar_;

  Resultado Correr(bool aparte, bool automatica) {
    if (preparar_) preparar_();
    sentencias_.clear();
    dialogos_->shown.clear();
    motor_->LeerAparte = aparte;
    motor_->FilasParaLeerAparte = 0;
    Resultado r;
    r.ok = automatica ? motor_->GeneraAutomatica() : motor_->TransmitirMaestros().exito;
    r.mensaje = motor_->MensajeError() + "\n" + Mensajes();
    if (fs::exists(Zip())) {
      r.entradas = EntradasZip(Zip());
      for (const auto& e : r.entradas) r.contenido[e] = LeerEntradaZip(Zip(), e);
    }
    // The temporary tables of the keys are numbered per process; the closing names its time.
    static const std::regex kTemporal("VELOMAR_MARCAS_[0-9]+"), kHora("'[0-9-]+T[0-9:]+'");
    for (const auto& s : sentencias_)
      r.sentencias.push_back(std::regex_replace(std::regex_replace(s, kTemporal, "VELOMAR_MARCAS_n"), kHora, "'hora'"));
    r.marcas = Marcas();
    r.registro = Filas(base_, "SELECT TIPO, TRANSMISION, registros_enviados, LOG, ANULADO, FECHAFIN IS NULL "
                              "FROM MV_TRANSMISIONES ORDER BY ID");
    for (const auto& e : fs::directory_iterator(envio_)) r.carpeta.push_back(e.path().filename().string());
    std::sort(r.carpeta.begin(), r.carpeta.end());
    return r;
  }

  void Reabrir() {
    if (db_->gCnn.State() != 0) db_->gCnn.Close();
    db_->gCnn.Open("Provider=SQLite;Data Source=" + base_);
  }

  // The same database run on one thread, then again read aside; both leave the same.
  void Comparar(bool automatica, const std::string& traza) {
    SCOPED_TRACE(traza);
    const std::string copia = carpeta_ + "/antes.db";
    db_->gCnn.Close();
    fs::copy_file(base_, copia, fs::copy_options::overwrite_existing);
    Reabrir();
    const Resultado uno = Correr(false, automatica);
    db_->gCnn.Close();
    fs::copy_file(copia, base_, fs::copy_options::overwrite_existing);
    for (const auto& e : fs::directory_iterator(envio_)) fs::remove_all(e.path());
    Reabrir();
    const Resultado dos = Correr(true, automatica);
    EXPECT_EQ(uno.ok, dos.ok);
    EXPECT_EQ(uno.mensaje, dos.mensaje);
    EXPECT_EQ(uno.entradas, dos.entradas);
    for (const auto& [nombre, bytes] : uno.contenido) EXPECT_TRUE(bytes == dos.contenido.at(nombre)) << nombre;
    EXPECT_EQ(uno.sentencias.size(), dos.sentencias.size());
    for (size_t i = 0; i < std::min(uno.sentencias.size(), dos.sentencias.size()); ++i)
      if (uno.sentencias[i] != dos.sentencias[i]) {
        ADD_FAILURE() << "sentencia " << i << ":\n" << uno.sentencias[i] << "\n" << dos.sentencias[i];
        break;
      }
    EXPECT_EQ(uno.marcas, dos.marcas);
    EXPECT_EQ(uno.registro, dos.registro);
    EXPECT_EQ(uno.carpeta, dos.carpeta);
  }
};

TEST_F(LecturaAparte, DejaLoMismoQueUnSoloHiloEnBasesAlAzar) {
  const unsigned semilla = SemillaDePrueba();
  std::mt19937 g(semilla);
  Llenar(base_, g, 60 + static_cast<int>(g() % 90));
  for (int vuelta = 0; vuelta < 2; ++vuelta) {
    motor_->entradas.IdLista = g() % 2 ? "1" : "";
    motor_->entradas.ChkMovimientos = static_cast<int>(g() % 2);
    motor_->entradas.Transmision = std::to_string(15 + vuelta);
    Comparar(false, TrazaSemilla(semilla) + ", manual, vuelta " + std::to_string(vuelta) + ", lista '" +
                        motor_->entradas.IdLista + "', retransmitir " + std::to_string(motor_->entradas.ChkMovimientos));
  }
  Comparar(true, TrazaSemilla(semilla) + ", automática");
}

// A table whose file cannot take its name fails, in its turn, the same way on both roads.
TEST_F(LecturaAparte, UnaLecturaQueFallaHaceFallarLaCorrida) {
  const unsigned semilla = SemillaDePrueba();
  std::mt19937 g(semilla);
  Llenar(base_, g, 10);
  const auto antes = Marcas();
  preparar_ = [this] { fs::create_directory(envio_ + "/V_MA_ARTICULOS.dat"); };
  Comparar(false, TrazaSemilla(semilla));
  EXPECT_FALSE(motor_->Exito());
  EXPECT_EQ(std::vector<std::string>{"V_MA_ARTICULOS"}, motor_->TablasFallidas());
  EXPECT_NE(std::string::npos, motor_->MensajeError().find("V_MA_ARTICULOS")) << motor_->MensajeError();
  EXPECT_EQ(antes, Marcas());
  EXPECT_FALSE(fs::exists(Zip()));
  EXPECT_EQ(std::vector<std::string>{"1"},
            Filas(base_, "SELECT FECHAFIN IS NULL FROM MV_TRANSMISIONES WHERE TRANSMISION = 15"));
}

// Another program changes articles while the run reads them: the file holds each table as of one
// moment, and only rows whose line is in the archive get the number.
TEST_F(LecturaAparte, UnaEscrituraDuranteLaCorridaNoMarcaLoQueNoViajo) {
  const unsigned semilla = SemillaDePrueba();
  std::mt19937 g(semilla);
  EjecutarSql(base_, "DELETE FROM V_MA_PRECIOS; DELETE FROM V_MA_ARTICULOS; DELETE FROM S_TA_EQUIV;");
  Llenar(base_, g, 1500);
  EjecutarSql(base_, "UPDATE V_MA_ARTICULOS SET TRANSMISION = 0, DESCRIPCION = 'ANTES'");
  db_->gCnn.Close();
  EjecutarSql(base_, "PRAGMA journal_mode=WAL");
  Reabrir();
  motor_->FilasParaLeerAparte = 0;
  sqlite3* otro = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(base_.c_str(), &otro));
  sqlite3_busy_timeout(otro, 10000);
  bool escrito = false;
  motor_->AlEjecutar = [&](const std::string& s) {
    sentencias_.push_back(s);
    // The articles are being read aside by now, or about to be.
    if (!escrito && s.rfind("SELECT * FROM V_TA_RUBROS", 0) == 0) {
      escrito = true;
      ASSERT_EQ(SQLITE_OK, sqlite3_exec(otro, "UPDATE V_MA_ARTICULOS SET DESCRIPCION = 'DESPUES' WHERE ID % 3 = 0",
                                        nullptr, nullptr, nullptr));
    }
  };
  motor_->TransmitirMaestros();
  sqlite3_close(otro);
  ASSERT_TRUE(escrito);
  ASSERT_TRUE(motor_->Exito()) << motor_->MensajeError() << "\n" << Mensajes() << TrazaSemilla(semilla);
  // IDARTICULO and DESCRIPCION open each line.
  std::map<std::string, std::string> viajo;
  const std::string dat = LeerEntradaZip(Zip(), "V_MA_ARTICULOS.DAT");
  size_t desde = 0;
  while (desde < dat.size()) {
    const size_t fin = dat.find("\r\n", desde);
    const std::string linea = dat.substr(desde, fin - desde);
    desde = fin + 2;
    const size_t t1 = linea.find('\t'), t2 = linea.find('\t', t1 + 1);
    viajo[linea.substr(0, t1)] = linea.substr(t1 + 1, t2 - t1 - 1);
  }
  std::set<std::string> vistas;
  for (const auto& fila : Filas(base_, "SELECT IDARTICULO, DESCRIPCION, TRANSMISION, ID % 3 = 0 FROM V_MA_ARTICULOS")) {
    const auto c = vb::Split(fila, "|");
    ASSERT_EQ(4u, c.size());
    const std::string id = vb::Trim(c[0]);
    ASSERT_EQ(1u, viajo.count(c[0])) << id << " " << TrazaSemilla(semilla);
    if (c[3] == "1") vistas.insert(viajo[c[0]]);
    // Marked exactly when the line that travelled is the row as it stands.
    EXPECT_EQ(viajo[c[0]] == c[1], c[2] == "15") << id << ": " << viajo[c[0]] << " / " << c[1] << " "
                                                  << TrazaSemilla(semilla);
  }
  // The changed rows travelled all changed or all as they were.
  EXPECT_EQ(1u, vistas.size()) << TrazaSemilla(semilla);
  // The table read aside was marked by the engine's own check of each line, as one read in its
  // turn would be.
  EXPECT_EQ(1, std::count_if(sentencias_.begin(), sentencias_.end(), [](const std::string& s) {
              return s.rfind("UPDATE V_MA_ARTICULOS", 0) == 0 && s.find("VELOMAR_MARCA(") != std::string::npos;
            }));
}

}  // namespace
}  // namespace prueba_envio
