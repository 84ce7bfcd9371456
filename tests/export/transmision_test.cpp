// The manual transmission on the fixture database: control file, .dat lines, marking,
// the log row, the archive, and the failures that must leave the transmission open.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <random>
#include <regex>
#include <set>

#include "export/Restos.h"
#include "outside/zip/Disco.h"
#include "tests/export/BaseExport.h"
#include "tests/support/Importes.h"

namespace fs = std::filesystem;

namespace prueba_envio {
namespace {

class Transmision : public BaseExport {};

// The statements with the session's temporary tables named "#", whatever their number.
std::vector<std::string> SinNombresTemporales(const std::vector<std::string>& sentencias) {
  static const std::regex kTemporal("#VELOMAR_MARCAS_[0-9]+");
  std::vector<std::string> r;
  for (const auto& s : sentencias) r.push_back(std::regex_replace(s, kTemporal, "#"));
  return r;
}

TEST_F(Transmision, ArchivoDeControlExacto) {
  motor_->TransmitirMaestros();
  ASSERT_TRUE(motor_->Exito()) << motor_->MensajeError() << "\n" << Mensajes();
  const std::string control = LeerEntradaZip(Zip(), "CONTROLMA.DAT");
  const std::string encabezado =
      "Trasmision\r\n15\r\nANA\r\n" + envio_ + "/ControlMA.dat\r\nEMPRESA\r\nPRECIOS_SI\r\n";
  EXPECT_EQ(control.substr(0, encabezado.size()), encabezado);
  const std::string primera = "V_TA_UNIDAD\r\nIDUNIDAD | DESCRIPCION | TRANSMISION | RECEPCION\r\n\r\n";
  EXPECT_EQ(control.substr(encabezado.size(), primera.size()), primera);
  EXPECT_NE(control.find("\r\nMA_CUENTAS\r\nCODIGO | CodigoOpcional | RAZON_SOCIAL | DESCRIPCION | TIPOVISTA | CUIT | CONDIVA | "
                         "[DEBE-HABER] | SALDO | ACTIVO | FECHAALTA | TRANSMISION | RECEPCION\r\n\r\n"),
            std::string::npos);
  // 27 sections in order, no optional table in a manual run.
  size_t pos = encabezado.size();
  for (const char* t : envio::kTablasMaestras) {
    std::string marca = std::string(t) + "\r\n";
    ASSERT_EQ(control.compare(pos, marca.size(), marca), 0) << t;
    pos = control.find("\r\n\r\n", pos);
    ASSERT_NE(pos, std::string::npos);
    pos += 4;
  }
  EXPECT_EQ(pos, control.size());
}

// The archive reaches the disk (flushed, renamed into place, its folder flushed) before any
// row is marked or the transmission closed: a crash in between never leaves marks without it.
// The disk steps and the statements of the engine, in the order they happen. The compression
// threads report their writes while the run executes statements: one list, one lock.
struct PasosDeDisco {
  std::mutex m;
  std::vector<std::string> pasos;
  explicit PasosDeDisco(envio::MotorTransmision& motor) {
    Observar();
    motor.AlEjecutar = [this](const std::string& s) { Anotar(s); };
  }
  ~PasosDeDisco() { zip32::EstablecerGanchoDisco({}); }
  void Anotar(const std::string& paso) {
    std::lock_guard<std::mutex> lk(m);
    pasos.push_back(paso);
  }
  void Observar() {
    zip32::EstablecerGanchoDisco([this](const std::string& p) {
      Anotar(p);
      return 0;
    });
  }
  // The first step that starts so, or -1.
  long posicion(const std::string& comienzo) const {
    for (size_t i = 0; i < pasos.size(); ++i)
      if (pasos[i].rfind(comienzo, 0) == 0) return static_cast<long>(i);
    return -1L;
  }
};

TEST_F(Transmision, ElArchivoLlegaAlDiscoAntesDeMarcarYCerrar) {
  PasosDeDisco disco(*motor_);
  auto& pasos = disco.pasos;
  auto posicion = [&](const std::string& comienzo) { return disco.posicion(comienzo); };
  for (bool automatica : {false, true}) {
    pasos.clear();
    const bool ok = automatica ? motor_->GeneraAutomatica() : (motor_->TransmitirMaestros(), motor_->Exito());
    ASSERT_TRUE(ok) << motor_->MensajeError();
    const long fsyncArchivo = posicion("fsync Archivos.zip.nuevo");
    const long renombre = posicion("rename Archivos.zip.nuevo-");
    const long fsyncCarpeta = posicion("fsync carpeta");
    const long cierre = posicion("UPDATE MV_Transmisiones SET Registros_Enviados");
    ASSERT_GE(fsyncArchivo, 0) << automatica;
    EXPECT_LT(fsyncArchivo, renombre);
    EXPECT_LT(renombre, fsyncCarpeta);
    EXPECT_LT(fsyncCarpeta, cierre);
    // The archive the first run left is kept under a second name before the new one takes its place.
    if (automatica) {
      const long enlace = posicion("link Archivos.zip Archivos.zip.anterior-");
      EXPECT_GE(enlace, 0);
      EXPECT_LT(enlace, renombre);
    }
    if (!automatica) {
      const long primeraMarca = posicion("UPDATE V_TA_UNIDAD SET TRANSMISION");
      EXPECT_LT(fsyncCarpeta, primeraMarca);
    }
  }
}

// Standing alone, a table's file reaches the disk before its rows are marked. Within a run
// only the archive has to: the .dat files are not synced one by one.
TEST_F(Transmision, SoloLaTablaExportadaSolaSeGuardaEnDiscoAntesDeSusMarcas) {
  PasosDeDisco disco(*motor_);
  auto& pasos = disco.pasos;
  auto posicion = [&](const std::string& comienzo) { return disco.posicion(comienzo); };
  EjecutarSql(base_, "INSERT INTO MV_TRANSMISIONES (TIPO, TRANSMISION) VALUES ('M', 15);");
  std::string tabla = "V_TA_UNIDAD", numero = "15", carpeta = envio_;
  ASSERT_TRUE(motor_->ExportarTabla(tabla, numero, carpeta)) << Mensajes();
  const long fsync = posicion("fsync V_TA_UNIDAD.dat");
  ASSERT_GE(fsync, 0);
  EXPECT_EQ(pasos[static_cast<size_t>(fsync) + 1], "fsync carpeta");
  EXPECT_LT(fsync, posicion("UPDATE V_TA_UNIDAD SET TRANSMISION"));

  // A disk that refuses the file: the table fails, nothing is marked and no file stays.
  EjecutarSql(base_, "UPDATE V_TA_UNIDAD SET TRANSMISION = 0");
  zip32::EstablecerGanchoDisco([](const std::string& p) { return p == "fsync V_TA_UNIDAD.dat" ? EIO : 0; });
  EXPECT_FALSE(motor_->ExportarTabla(tabla, numero, carpeta));
  EXPECT_EQ(Consultar("SELECT DISTINCT TRANSMISION FROM V_TA_UNIDAD"), (std::vector<std::string>{"0"}));
  EXPECT_FALSE(fs::exists(envio_ + "/V_TA_UNIDAD.dat"));
  disco.Observar();

  // 15 is the row of the exports standing alone: a run takes a number of its own.
  motor_->entradas.Transmision = "16";
  for (bool automatica : {false, true}) {
    pasos.clear();
    const bool ok = automatica ? motor_->GeneraAutomatica() : (motor_->TransmitirMaestros(), motor_->Exito());
    ASSERT_TRUE(ok) << motor_->MensajeError();
    for (const auto& p : pasos) EXPECT_EQ(p.find(".dat"), std::string::npos) << p;
    EXPECT_GE(posicion("fsync Archivos.zip.nuevo"), 0);
  }
}

// A disk that refuses the archive at any of those steps: no archive in place, nothing marked,
// the transmission open.
TEST_F(Transmision, UnArchivoQueNoLlegaAlDiscoNoMarcaNadaNiCierra) {
  const auto marcas = Marcas();
  for (const std::string fallo : {"fsync Archivos.zip.nuevo", "rename", "fsync carpeta"}) {
    zip32::EstablecerGanchoDisco([&](const std::string& p) { return p.rfind(fallo, 0) == 0 ? ENOSPC : 0; });
    dialogos_->shown.clear();
    motor_->TransmitirMaestros();
    zip32::EstablecerGanchoDisco({});
    EXPECT_FALSE(motor_->Exito()) << fallo;
    EXPECT_FALSE(fs::exists(Zip())) << fallo;
    for (const auto& e : fs::directory_iterator(envio_))
      EXPECT_EQ(e.path().filename().string().find(".nuevo"), std::string::npos) << fallo;
    EXPECT_EQ(Marcas(), marcas) << fallo;
    EXPECT_EQ(Consultar("SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE TRANSMISION = 15 AND FECHAFIN IS NULL"),
              (std::vector<std::string>{"1"}));
    EXPECT_NE(Mensajes().find("disco lleno"), std::string::npos) << Mensajes();
    // As for a table, the full disk is the first cause the closing line names.
    EXPECT_EQ(motor_->MensajeError().rfind("La transmisión N° 15 quedó incompleta: disco lleno en " + envio_ + "; ", 0), 0u)
        << motor_->MensajeError();
    // The exported files stay for the operator; the next attempt uses a new number.
    EXPECT_TRUE(fs::exists(envio_ + "/V_TA_UNIDAD.dat")) << fallo;
    EjecutarSql(base_, "DELETE FROM MV_TRANSMISIONES WHERE TRANSMISION = 15");
  }
}

// A run that fails once the archive of transmission 10 stands as the finished one leaves the
// folder as it found it: that archive, byte for byte, and no other archive beside it.
TEST_F(Transmision, UnaCorridaQueFallaAlCerrarConservaElArchivoAnterior) {
  struct Caso {
    std::string fallo;  // "cierre": the closing update fails; "nombre tomado": the operator has a file
                        // under the name the earlier archive would be kept as, and the archive's
                        // rename fails; otherwise the disk step that fails
    bool automatica;
    bool sinEnlaces;    // a disk without links: the earlier archive is copied aside
  };
  const Caso casos[] = {{"cierre", false, false},       {"cierre", true, false},  {"cierre", false, true},
                        {"fsync carpeta", false, false}, {"rename", false, false}, {"nombre tomado", false, false}};
  motor_->entradas.Transmision = "10";
  motor_->TransmitirMaestros();
  ASSERT_TRUE(motor_->Exito()) << motor_->MensajeError();
  const std::string anterior = LeerArchivo(Zip());
  ASSERT_FALSE(anterior.empty());
  std::string delOperador;
  for (const auto& c : casos) {
    const std::string donde = c.fallo + (c.automatica ? " automatica" : "") + (c.sinEnlaces ? " sin enlaces" : "");
    if (!fs::exists(Zip())) std::ofstream(Zip(), std::ios::binary) << anterior;  // each case on its own
    if (c.fallo == "cierre")
      EjecutarSql(base_, "CREATE TRIGGER falla BEFORE UPDATE OF FECHAFIN ON MV_TRANSMISIONES "
                         "BEGIN SELECT RAISE(ABORT, 'cierre rechazado'); END;");
    zip32::EstablecerGanchoDisco([&](const std::string& p) {
      if (c.fallo == "nombre tomado") {
        // Planted under the very name drawn: the run draws another.
        if (delOperador.empty() && p.rfind("link Archivos.zip ", 0) == 0) {
          delOperador = envio_ + "/" + p.substr(18);
          std::ofstream(delOperador) << "del operador";
        }
        return p.rfind("rename ", 0) == 0 ? ENOSPC : 0;
      }
      if (c.sinEnlaces && p.rfind("link ", 0) == 0) return EPERM;
      return p.rfind(c.fallo, 0) == 0 ? ENOSPC : 0;
    });
    motor_->entradas.Transmision = "11";
    const bool ok = c.automatica ? motor_->GeneraAutomatica() : (motor_->TransmitirMaestros(), motor_->Exito());
    zip32::EstablecerGanchoDisco({});
    EjecutarSql(base_, "DROP TRIGGER IF EXISTS falla");
    EXPECT_FALSE(ok) << donde;
    // It got as far as its closing.
    if (c.fallo == "cierre") {
      EXPECT_NE(motor_->MensajeError().find("cierre rechazado"), std::string::npos) << donde;
    }
    EXPECT_TRUE(LeerArchivo(Zip()) == anterior) << donde;
    std::vector<std::string> archivos;
    for (const auto& e : fs::directory_iterator(envio_))
      if (e.path().filename().string().rfind("Archivos.zip", 0) == 0) archivos.push_back(e.path().filename().string());
    std::sort(archivos.begin(), archivos.end());
    if (c.fallo == "nombre tomado") {
      ASSERT_FALSE(delOperador.empty());
      EXPECT_EQ(archivos, (std::vector<std::string>{"Archivos.zip", fs::path(delOperador).filename().string()})) << donde;
      EXPECT_EQ(LeerArchivo(delOperador), "del operador");
      fs::remove(delOperador);
    } else {
      EXPECT_EQ(archivos, std::vector<std::string>{"Archivos.zip"}) << donde;
    }
    EXPECT_EQ(Consultar("SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE TRANSMISION = 10 AND FECHAFIN IS NOT NULL"),
              std::vector<std::string>{"1"});
    // The next start takes it for what it is: transmission 10's finished archive.
    envio::ApartarRestosDeArchivo(*db_, envio_, true);
    EXPECT_TRUE(LeerArchivo(Zip()) == anterior) << donde;
    EjecutarSql(base_, "DELETE FROM MV_TRANSMISIONES WHERE TRANSMISION <> 10 AND FECHAFIN IS NULL");
  }
  // Once a run closes, only its own archive stays.
  motor_->TransmitirMaestros();
  ASSERT_TRUE(motor_->Exito()) << motor_->MensajeError();
  EXPECT_EQ(LeerEntradaZip(Zip(), "CONTROLMA.DAT").substr(0, 16), "Trasmision\r\n11\r\n");
  EXPECT_FALSE(delOperador.empty() || fs::exists(delOperador));
}

// An error of a compression thread (here a full disk while writing one entry's stream) stops
// the run as a failed table does: no archive, nothing marked, the transmission open.
TEST_F(Transmision, UnErrorDeLaCompresionDetieneLaTransmisionSinMarcarNada) {
  const auto marcas = Marcas();
  zip32::EstablecerGanchoDisco([](const std::string& p) { return p == "escribir MA_CUENTAS.DAT" ? ENOSPC : 0; });
  for (bool automatica : {false, true}) {
    dialogos_->shown.clear();
    const bool ok = automatica ? motor_->GeneraAutomatica() : (motor_->TransmitirMaestros(), motor_->Exito());
    EXPECT_FALSE(ok) << automatica;
    EXPECT_TRUE(motor_->HuboError);
    EXPECT_FALSE(fs::exists(Zip())) << automatica;
    EXPECT_NE(Mensajes().find("disco lleno"), std::string::npos) << Mensajes();
    EXPECT_NE(Mensajes().find("quedó abierta"), std::string::npos) << Mensajes();
  }
  zip32::EstablecerGanchoDisco({});
  EXPECT_EQ(Marcas(), marcas);
  EXPECT_EQ(Consultar("SELECT TRANSMISION FROM MV_TRANSMISIONES WHERE TRANSMISION IN (15, 41) AND FECHAFIN IS NULL "
                      "ORDER BY TRANSMISION"),
            (std::vector<std::string>{"15", "41"}));
}

// A sink that hands each status text to the test.
struct AvisosObservados : AvisosGrabados {
  std::function<void(const std::string&)> alEstado;
  void Estado(const std::string& t) override {
    AvisosGrabados::Estado(t);
    if (alEstado) alEstado(t);
  }
};

// Each table is compressed while the next ones export: by the time the last table exports,
// the first table's stream is being written (waited for, not timed).
TEST_F(Transmision, CadaTablaSeComprimeMientrasSeExportanLasSiguientes) {
  std::mutex m;
  std::condition_variable cv;
  bool escrita = false;
  zip32::EstablecerGanchoDisco([&](const std::string& p) {
    if (p == "escribir V_TA_UNIDAD.DAT") {
      std::lock_guard<std::mutex> lk(m);
      escrita = true;
      cv.notify_all();
    }
    return 0;
  });
  AvisosObservados avisos;
  bool mientrasExporta = false, visto = false;
  avisos.alEstado = [&](const std::string& t) {
    if (visto || t.rfind("Generando Archivo V_MA_PRECIOS.TXT", 0) != 0) return;
    visto = true;
    std::unique_lock<std::mutex> lk(m);
    mientrasExporta = cv.wait_for(lk, std::chrono::seconds(60), [&] { return escrita; });
  };
  envio::MotorTransmision motor(avisos, *db_);
  motor.entradas = motor_->entradas;
  motor.TransmitirMaestros();
  zip32::EstablecerGanchoDisco({});
  ASSERT_TRUE(motor.Exito()) << motor.MensajeError();
  EXPECT_TRUE(visto);
  EXPECT_TRUE(mientrasExporta);
}

TEST_F(Transmision, SinPreciosYEnLaRaizNoDuplicaLaBarra) {
  motor_->entradas.chkPrecios = 0;
  motor_->entradas.Carpeta = envio_ + "/";
  motor_->TransmitirMaestros();
  ASSERT_TRUE(motor_->Exito()) << motor_->MensajeError();
  const std::string control = LeerEntradaZip(Zip(), "CONTROLMA.DAT");
  EXPECT_EQ(control.substr(0, 60).find("//"), std::string::npos);
  EXPECT_NE(control.find("\r\nPRECIOS_NO\r\n"), std::string::npos);
}

TEST_F(Transmision, LineasDatConTabulacionesCrLfYBytesWindows1252) {
  EjecutarSql(base_, "UPDATE V_TA_UNIDAD SET DESCRIPCION = 'Kilo' || char(9) || 'gramo' WHERE IDUNIDAD = '  KG'");
  motor_->TransmitirMaestros();
  ASSERT_TRUE(motor_->Exito()) << motor_->MensajeError();
  // Unsent rows only; ID, TRANSMISION and RECEPCION left out; a TAB inside a value is a blank.
  EXPECT_EQ(LeerEntradaZip(Zip(), "V_TA_UNIDAD.DAT"), "  KG\tKilo gramo\t\r\n  LT\tLitro\t\r\n");
  // A Boolean as 1/0, a text code with its leading blanks, a whole number as plain digits.
  EXPECT_EQ(LeerEntradaZip(Zip(), "V_TA_RUBROS.DAT"), "   5\tBebidas\t1\t\r\n   7\tLimpieza\t0\t\r\n");
  EXPECT_EQ(LeerEntradaZip(Zip(), "V_TA_CPRA_VTA.DAT"), Cp1252("   2\t30 días\t30\t\r\n"));
  // Nulls, decimals with the regional comma, dates with and without time, accents in 1252.
  EXPECT_EQ(LeerEntradaZip(Zip(), "MA_CUENTAS.DAT"),
            Cp1252("O'NEIL\tNULL\tNULL\tNULL\tNULL\tNULL\t  CF\tH\t0\t0\t01/02/2026\t\r\n"
                   "P001\tNULL\tDistribuidora Ávila SRL\tNULL\tNULL\t30698765432\t  RI\tH\t-250,75\t1\tNULL\t\r\n"));
  EXPECT_EQ(LeerEntradaZip(Zip(), "V_TA_POLITICAPRECIOS.DAT"), "   1\tMayorista\t10,5\t\r\n   2\tMinorista\t25\t\r\n");
  // The deleted-price line comes first, with no TAB; one per transmission.
  const std::string precios = LeerEntradaZip(Zip(), "V_MA_PRECIOS.DAT");
  EXPECT_EQ(precios.substr(0, precios.find("\r\n") + 2),
            "DELETE FROM V_MA_PRECIOS WHERE TIPOLISTA='V' AND IDLISTA='   1' AND "
            "IDARTICULO='                      102'\r\n");
  EXPECT_EQ(Consultar("SELECT OBSERVACIONES FROM V_MV_PRECIOSHIS ORDER BY ID"),
            (std::vector<std::string>{"BAJA/TRANSMITIDO", "BAJA", "BAJA/TRANSMITIDO"}));
}

TEST_F(Transmision, MarcaLoEnviadoCierraElRegistroYDejaSoloElArchivo) {
  motor_->TransmitirMaestros();
  ASSERT_TRUE(motor_->Exito()) << motor_->MensajeError();
  EXPECT_FALSE(motor_->HuboError);
  // Unsent rows carry 15, rows sent before keep their number.
  EXPECT_EQ(Consultar("SELECT IDUNIDAD || '=' || TRANSMISION FROM V_TA_UNIDAD ORDER BY ID"),
            (std::vector<std::string>{"  UN=3", "  KG=15", "  LT=15"}));
  EXPECT_EQ(Consultar("SELECT CODIGO || '=' || TRANSMISION FROM MA_CUENTAS ORDER BY ID"),
            (std::vector<std::string>{"C001=3", "O'NEIL=15", "P001=15"}));
  // The table without a dictionary key is marked by its ID: the row sent before keeps 3.
  EXPECT_EQ(Consultar("SELECT TRANSMISION FROM V_MA_INSUMOSTAREAS ORDER BY ID"),
            (std::vector<std::string>{"15", "15", "3"}));
  EXPECT_EQ(Consultar("SELECT TRANSMISION || '/' || DESDETRIGGER FROM V_MA_ARTICULOS ORDER BY ID"),
            (std::vector<std::string>{"3/0", "15/1", "15/1"}));
  // The column the table lacked was added, and its rows marked.
  EXPECT_EQ(Consultar("SELECT TRANSMISION FROM TA_PAISES ORDER BY CODIGO"),
            (std::vector<std::string>{"15", "15", "15"}));
  // Never a marking statement without a condition; values are bound.
  const auto sentencias = SinNombresTemporales(sentencias_);
  for (const auto& s : sentencias_) {
    if (s.rfind("UPDATE", 0) == 0 && s.find("SET TRANSMISION") != std::string::npos) {
      EXPECT_NE(s.find("WHERE"), std::string::npos) << s;
      EXPECT_EQ(s.find("O'NEIL"), std::string::npos) << s;
    }
  }
  // The marking statement of each kind of entry: one per table, by its keys. Nobody else wrote
  // since the tables were read, so the engine tells the exported rows by their key alone.
  for (const std::string esperada : {
           "UPDATE V_TA_UNIDAD SET TRANSMISION= 15  WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) AND [IDUNIDAD] IS "
           "NOT NULL AND VELOMAR_MARCA([IDUNIDAD]) = 1",
           "UPDATE V_MA_ARTICULOS SET DESDETRIGGER = 1, TRANSMISION= 15  WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) "
           "AND [IDARTICULO] IS NOT NULL AND VELOMAR_MARCA([IDARTICULO]) = 1",
           "UPDATE MA_CUENTAS SET TRANSMISION= 15  WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) AND [CODIGO] IS NOT "
           "NULL AND VELOMAR_MARCA([CODIGO]) = 1",
           "UPDATE S_TA_EQUIV SET TRANSMISION= 15 WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) AND [ID] IS NOT NULL "
           "AND VELOMAR_MARCA([ID]) = 1",
           "UPDATE V_MA_INSUMOSTAREAS SET TRANSMISION= 15  WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) AND [ID] IS "
           "NOT NULL AND VELOMAR_MARCA([ID]) = 1",
           "UPDATE V_MA_PRECIOS SET TRANSMISION= 15  WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) AND [IDLISTA] IS NOT "
           "NULL AND [TipoLista] IS NOT NULL AND [IDARTICULO] IS NOT NULL AND VELOMAR_MARCA([IDLISTA], [TipoLista], "
           "[IDARTICULO]) = 1",
       })
    EXPECT_EQ(std::count_if(sentencias.begin(), sentencias.end(),
                            [&](const std::string& s) { return s.rfind(esperada, 0) == 0; }),
              1)
        << esperada;
  // Keys that the embedded engine's unique indexes make unique need no table of keys; where a
  // table of keys is made, its index has a plain name: names that begin with "#" are the
  // server's temporary tables, and the index goes with its table anyway.
  static const std::regex kIndice(R"(CREATE INDEX VELOMAR_MARCAS_([0-9]+)_K ON #VELOMAR_MARCAS_\1 \([^#]+\))");
  for (const auto& s : sentencias_) {
    if (s.rfind("CREATE INDEX", 0) == 0) {
      EXPECT_TRUE(std::regex_match(s, kIndice)) << s;
    }
  }
  // The log row: finished, with the count and every table.
  auto fila = Consultar(
      "SELECT TIPO, TRANSMISION, Responsable_Envio, registros_enviados, ANULADO, FECHAFIN IS NOT NULL, LOG, "
      "ubicacion_archivo FROM MV_TRANSMISIONES WHERE TRANSMISION = 15");
  ASSERT_EQ(fila.size(), 1u);
  std::string tablas;
  for (const char* t : envio::kTablasMaestras) tablas += (tablas.empty() ? "" : ",") + std::string(t);
  EXPECT_EQ(fila[0], "M|15|ANA|" + std::to_string(motor_->RegistrosEnviados) + "|0|1|" + tablas + "|" + envio_ +
                         "/*.dat");
  EXPECT_GT(motor_->RegistrosEnviados, 20);
  // The start time as the regional time text.
  auto hora = Consultar("SELECT HORA FROM MV_TRANSMISIONES WHERE TRANSMISION = 15");
  ASSERT_EQ(hora.size(), 1u);
  EXPECT_EQ(hora[0].size(), 8u);
  EXPECT_EQ(hora[0][2], ':');
  EXPECT_EQ(hora[0][5], ':');
  EXPECT_EQ(motor_->TextoLog.substr(0, 21 + 143 + 2), "TABLAS TRANSMITIDAS\r\n" + std::string(143, '-') + "\r\n");
  // The folder holds the archive only, with the control file and the 27 tables in list order.
  std::vector<std::string> enCarpeta;
  for (const auto& e : fs::directory_iterator(envio_)) enCarpeta.push_back(e.path().filename().string());
  EXPECT_EQ(enCarpeta, (std::vector<std::string>{"Archivos.zip"}));
  std::vector<std::string> esperadas;
  for (const char* m : envio::kMiembrosZip)
    if (std::string(m) != "B_ALIAS.DAT" && std::string(m) != "B_CODIGOS.DAT") esperadas.push_back(m);
  EXPECT_EQ(EntradasZip(Zip()), esperadas);
  EXPECT_DOUBLE_EQ(avisos_.progreso.back(), 100.0);
}

TEST_F(Transmision, UnaSegundaTransmisionNoEnviaNadaNuevo) {
  motor_->TransmitirMaestros();
  ASSERT_TRUE(motor_->Exito());
  const auto marcas = Marcas();
  motor_->entradas.Transmision = "16";
  motor_->TransmitirMaestros();
  ASSERT_TRUE(motor_->Exito()) << motor_->MensajeError();
  EXPECT_EQ(Marcas(), marcas);
  EXPECT_EQ(LeerEntradaZip(Zip(), "V_TA_UNIDAD.DAT"), "");
  // The second deleted price travels with the second transmission, alone in its file.
  EXPECT_EQ(LeerEntradaZip(Zip(), "V_MA_PRECIOS.DAT"),
            "DELETE FROM V_MA_PRECIOS WHERE TIPOLISTA='V' AND IDLISTA='   1' AND "
            "IDARTICULO='                      103'\r\n");
  EXPECT_EQ(Consultar("SELECT registros_enviados FROM MV_TRANSMISIONES WHERE TRANSMISION = 16"),
            (std::vector<std::string>{"0"}));
}

TEST_F(Transmision, RetransmitirEnviaTodoYNoMarcaNada) {
  const auto marcas = Marcas();
  motor_->entradas.ChkMovimientos = 1;
  motor_->TransmitirMaestros();
  ASSERT_TRUE(motor_->Exito()) << motor_->MensajeError();
  EXPECT_EQ(Marcas(), marcas);
  EXPECT_EQ(LeerEntradaZip(Zip(), "V_TA_UNIDAD.DAT"), "  UN\tUnidad\t\r\n  KG\tKilogramo\t\r\n  LT\tLitro\t\r\n");
  const std::string cuentas = LeerEntradaZip(Zip(), "MA_CUENTAS.DAT");
  EXPECT_NE(cuentas.find(Cp1252("C001\tC-77\tÑandú S.A.\tNULL\tNULL\t30712345678\t  RI\tD\t1234,5\t1\t15/01/2026 10:30:00\t\r\n")),
            std::string::npos)
      << cuentas;
  EXPECT_NE(cuentas.find("\xD1" "and\xFA"), std::string::npos);
}

TEST_F(Transmision, ListaDePreciosEnviaArticulosYaEnviadosUnaLineaPorPrecio) {
  motor_->entradas.IdLista = "1";
  motor_->TransmitirMaestros();
  ASSERT_TRUE(motor_->Exito()) << motor_->MensajeError();
  const std::string articulos = LeerEntradaZip(Zip(), "V_MA_ARTICULOS.DAT");
  size_t lineas = 0;
  for (char c : articulos) lineas += c == '\n';
  EXPECT_EQ(lineas, 3u);  // 101 with its V and C prices, 102 with its V price
  // Article 101 was sent before; with a list it travels again and is marked again.
  EXPECT_EQ(Consultar("SELECT TRANSMISION FROM V_MA_ARTICULOS ORDER BY ID"),
            (std::vector<std::string>{"15", "15", ""}));
  // Prices: unsent ones of list 1 only.
  EXPECT_EQ(Consultar("SELECT IDLISTA || TipoLista || '=' || TRANSMISION FROM V_MA_PRECIOS ORDER BY ID"),
            (std::vector<std::string>{"   1V=3", "   1C=15", "   1V=15", "   2V=40"}));
}

TEST_F(Transmision, UnaTablaQueFallaNoMarcaNadaYLaTransmisionQuedaAbierta) {
  // The file of V_TA_RUBROS cannot be created: a folder stands in its place.
  fs::create_directories(envio_ + "/V_TA_RUBROS.dat");
  motor_->TransmitirMaestros();
  EXPECT_FALSE(motor_->Exito());
  EXPECT_TRUE(motor_->HuboError);
  EXPECT_EQ(motor_->TablasFallidas(), (std::vector<std::string>{"V_TA_RUBROS"}));
  EXPECT_EQ(Consultar("SELECT TRANSMISION FROM V_TA_RUBROS ORDER BY ID"), (std::vector<std::string>{"3", "0", ""}));
  // The tables exported before and after it are not marked either: nothing travelled.
  EXPECT_EQ(Consultar("SELECT TRANSMISION FROM V_TA_UNIDAD ORDER BY ID"), (std::vector<std::string>{"3", "0", ""}));
  EXPECT_EQ(Consultar("SELECT TRANSMISION FROM MA_CUENTAS ORDER BY ID"), (std::vector<std::string>{"3", "0", ""}));
  auto fila = Consultar("SELECT FECHAFIN IS NULL, LOG FROM MV_TRANSMISIONES WHERE TRANSMISION = 15");
  ASSERT_EQ(fila.size(), 1u);
  EXPECT_EQ(fila[0].substr(0, 2), "1|");
  EXPECT_EQ(fila[0].find("V_TA_RUBROS"), std::string::npos);
  EXPECT_NE(fila[0].find("V_TA_UNIDAD,V_TA_TIPOARTICULO"), std::string::npos);
  // No archive; the exported files stay in the folder; the operator is told.
  EXPECT_FALSE(fs::exists(Zip()));
  EXPECT_TRUE(fs::exists(envio_ + "/V_TA_UNIDAD.dat"));
  EXPECT_NE(Mensajes().find("V_TA_RUBROS"), std::string::npos) << Mensajes();
  EXPECT_NE(Mensajes().find("quedó abierta"), std::string::npos) << Mensajes();
  // The closing message names the first cause before the tables it left out.
  EXPECT_EQ(motor_->MensajeError().rfind("La transmisión N° 15 quedó incompleta: V_TA_RUBROS: (75) Error de acceso a "
                                         "la ruta o el archivo; no se exportaron las tablas V_TA_RUBROS. ",
                                         0),
            0u)
      << motor_->MensajeError();
}

TEST_F(Transmision, UnMarcadoQueFallaAlFinalNoDejaNingunaFilaMarcada) {
  // One mark per statement, and the second statement of V_MA_PRECIOS fails.
  motor_->FilasPorLote = 1;
  EjecutarSql(base_,
              "CREATE TRIGGER falla BEFORE UPDATE OF TRANSMISION ON V_MA_PRECIOS "
              "WHEN NEW.IDARTICULO LIKE '%102' BEGIN SELECT RAISE(ABORT, 'falla provocada'); END;");
  const auto marcas = Marcas();
  motor_->TransmitirMaestros();
  EXPECT_FALSE(motor_->Exito());
  EXPECT_TRUE(motor_->HuboError);
  EXPECT_TRUE(motor_->TablasFallidas().empty());
  // Every mark of the run, those written before the failing statement included, was undone.
  EXPECT_EQ(Marcas(), marcas);
  // The deleted price was not consumed either: it travels with the next transmission.
  EXPECT_EQ(Consultar("SELECT OBSERVACIONES FROM V_MV_PRECIOSHIS ORDER BY ID"),
            (std::vector<std::string>{"BAJA", "BAJA", "BAJA/TRANSMITIDO"}));
  // Every table was exported and logged, the transmission is open, the archive is gone.
  std::string tablas;
  for (const char* t : envio::kTablasMaestras) tablas += (tablas.empty() ? "" : ",") + std::string(t);
  EXPECT_EQ(Consultar("SELECT LOG FROM MV_TRANSMISIONES WHERE TRANSMISION = 15 AND FECHAFIN IS NULL"),
            (std::vector<std::string>{tablas}));
  EXPECT_FALSE(fs::exists(Zip()));
  EXPECT_NE(Mensajes().find("no se pudieron marcar"), std::string::npos) << Mensajes();
  // Without the fault the next transmission sends and marks all of it.
  EjecutarSql(base_, "DROP TRIGGER falla");
  motor_->entradas.Transmision = "16";
  motor_->TransmitirMaestros();
  EXPECT_TRUE(motor_->Exito()) << motor_->MensajeError();
  EXPECT_EQ(Consultar("SELECT TRANSMISION FROM V_MA_PRECIOS ORDER BY ID"),
            (std::vector<std::string>{"3", "16", "16", "40"}));
}

TEST_F(Transmision, CarpetaInexistenteONumeroInvalidoNoEscribenNada) {
  struct Caso {
    std::string numero, carpeta, mensaje;
  };
  const Caso casos[] = {
      {"15", envio_ + "/no/existe", "La carpeta de exportación no existe"},
      {"15; DELETE FROM MA_CUENTAS", envio_, "número entero"},
      {"", envio_, "número entero"},
  };
  for (const auto& c : casos) {
    dialogos_->shown.clear();
    sentencias_.clear();
    motor_->entradas.Transmision = c.numero;
    motor_->entradas.Carpeta = c.carpeta;
    motor_->TransmitirMaestros();
    EXPECT_FALSE(motor_->Exito());
    EXPECT_TRUE(motor_->HuboError);
    EXPECT_NE(Mensajes().find(c.mensaje), std::string::npos) << Mensajes();
    EXPECT_TRUE(sentencias_.empty()) << sentencias_.front();
  }
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM MV_TRANSMISIONES"), (std::vector<std::string>{"6"}));
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM MA_CUENTAS"), (std::vector<std::string>{"3"}));
}

TEST_F(Transmision, UnArchivoViejoNoViajaConLaNuevaTransmision) {
  // An archive and a stray export file left by an earlier run.
  {
    std::ofstream(envio_ + "/B_ALIAS.DAT") << "viejo\r\n";
  }
  motor_->TransmitirMaestros();
  ASSERT_TRUE(motor_->Exito());
  motor_->entradas.Transmision = "16";
  motor_->TransmitirMaestros();
  ASSERT_TRUE(motor_->Exito());
  auto entradas = EntradasZip(Zip());
  EXPECT_EQ(entradas.size(), 28u);
  EXPECT_EQ(std::find(entradas.begin(), entradas.end(), "B_ALIAS.DAT"), entradas.end());
  EXPECT_TRUE(fs::exists(envio_ + "/B_ALIAS.DAT"));
  EXPECT_EQ(LeerEntradaZip(Zip(), "CONTROLMA.DAT").substr(0, 16), "Trasmision\r\n16\r\n");
}

TEST_F(Transmision, UnaTablaSinClaveNiIdSeMarcaPorTodosSusValores) {
  EjecutarSql(base_,
              "CREATE TABLE X_SINCLAVE (CODIGO CHAR(4) COLLATE SQLSERVER_CI, NOMBRE VARCHAR(20) COLLATE SQLSERVER_CI, "
              "CANTIDAD INTEGER, TRANSMISION INTEGER);"
              "INSERT INTO X_SINCLAVE VALUES ('   1', 'uno', 1, 0), ('   2', NULL, 2, NULL), ('   3', 'tres', 3, 7);"
              "INSERT INTO MV_TRANSMISIONES (TIPO, TRANSMISION) VALUES ('M', 15);");
  std::string tabla = "X_SINCLAVE", numero = "15", carpeta = envio_;
  ASSERT_TRUE(motor_->ExportarTabla(tabla, numero, carpeta)) << Mensajes();
  EXPECT_EQ(LeerArchivo(envio_ + "/X_SINCLAVE.dat"), "   1\tuno\t1\t\r\n   2\tNULL\t2\t\r\n");
  EXPECT_EQ(Consultar("SELECT TRANSMISION FROM X_SINCLAVE ORDER BY rowid"), (std::vector<std::string>{"15", "15", "7"}));
  // A key column that held a Null matches a Null.
  const auto sentencias = SinNombresTemporales(sentencias_);
  EXPECT_NE(std::find(sentencias.begin(), sentencias.end(),
                      "UPDATE X_SINCLAVE SET TRANSMISION= 15  WHERE EXISTS (SELECT 1 FROM # k WHERE k.CODIGO = "
                      "X_SINCLAVE.CODIGO AND (k.NOMBRE = X_SINCLAVE.NOMBRE OR (k.NOMBRE IS NULL AND "
                      "X_SINCLAVE.NOMBRE IS NULL)) AND k.CANTIDAD = X_SINCLAVE.CANTIDAD)"),
            sentencias.end());
  EXPECT_EQ(Consultar("SELECT LOG FROM MV_TRANSMISIONES WHERE TRANSMISION = 15"), (std::vector<std::string>{"X_SINCLAVE"}));
}

// A row gets the run's number only when its own line travels. A key that names more than one
// row (a Null key on the embedded engine, a table without a unique key) marks them only when the
// archive holds a line for each, all alike; otherwise none, and they travel again next time. A
// key that names one row marks it, a Null one included.
TEST_F(Transmision, UnaClaveQueNombraVariasFilasSoloMarcaSiViajanTodas) {
  struct Caso {
    const char* nombre;
    const char* filas;                 // CODIGO, DESCRIPCION, TRANSMISION
    const char* dat;                   // TA_ESTADOS.DAT
    std::vector<std::string> marcas;   // TRANSMISION by rowid afterwards
  } casos[] = {
      {"clave nula enviada antes y otra sin enviar", "(NULL, 'Enviado', 41), (NULL, 'Nuevo', NULL), ('   1', 'Uno', 0)",
       "NULL\tNuevo\t\r\n   1\tUno\t\r\n", {"41", "", "15"}},
      {"una sola clave nula", "(NULL, 'Nuevo', NULL), ('   1', 'Uno', 41)", "NULL\tNuevo\t\r\n", {"15", "41"}},
      {"clave repetida, una enviada antes", "('   2', 'Dos', 41), ('   2', 'Dos', 0), ('   1', 'Uno', 0)",
       "   2\tDos\t\r\n   1\tUno\t\r\n", {"41", "0", "15"}},
      {"filas iguales sin enviar", "('   2', 'Dos', 0), ('   2', 'Dos', NULL)", "   2\tDos\t\r\n   2\tDos\t\r\n",
       {"15", "15"}},
      {"clave nula repetida, filas iguales, una enviada antes", "(NULL, 'Igual', 41), (NULL, 'Igual', NULL)",
       "NULL\tIgual\t\r\n", {"41", ""}},
      {"claves que solo difieren en mayusculas y blancos finales", "('a', 'x', 0), ('A  ', 'y', 41)", "a\tx\t\r\n",
       {"15", "41"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // The embedded engine lets a CHAR primary key hold Nulls.
    EjecutarSql(base_,
                std::string("DROP TABLE TA_ESTADOS; CREATE TABLE TA_ESTADOS (CODIGO CHAR(4) COLLATE SQLSERVER_CI, "
                            "DESCRIPCION VARCHAR(50) COLLATE SQLSERVER_CI, TRANSMISION INTEGER);"
                            "INSERT INTO TA_ESTADOS VALUES ") +
                    c.filas + "; DELETE FROM MV_TRANSMISIONES WHERE TRANSMISION = 15;"
                              "INSERT INTO MV_TRANSMISIONES (TIPO, TRANSMISION) VALUES ('M', 15);");
    std::string tabla = "TA_ESTADOS", numero = "15", carpeta = envio_;
    ASSERT_TRUE(motor_->ExportarTabla(tabla, numero, carpeta)) << Mensajes();
    EXPECT_EQ(LeerArchivo(envio_ + "/TA_ESTADOS.dat"), c.dat);
    EXPECT_EQ(Consultar("SELECT IFNULL(TRANSMISION, '') FROM TA_ESTADOS ORDER BY rowid"), c.marcas);
  }
  // The same within a whole run, as an operator meets it: annulling 41 still finds its row.
  EjecutarSql(base_,
              "DELETE FROM TA_ESTADOS; INSERT INTO TA_ESTADOS VALUES (NULL, 'Enviado', 41), (NULL, 'Nuevo', NULL);"
              "DELETE FROM MV_TRANSMISIONES WHERE TRANSMISION = 15;");
  motor_->TransmitirMaestros();
  ASSERT_TRUE(motor_->Exito()) << motor_->MensajeError();
  EXPECT_EQ(LeerEntradaZip(Zip(), "TA_ESTADOS.DAT"), "NULL\tNuevo\t\r\n");
  EXPECT_EQ(Consultar("SELECT IFNULL(TRANSMISION, '') FROM TA_ESTADOS ORDER BY rowid"),
            (std::vector<std::string>{"41", ""}));
}

// A unique index with a condition keeps the key unique only among the rows it covers: the
// entries of another business unit may repeat the keys of this one's. The unit's export never
// marks a row of the other unit, nor one its key cannot tell apart from it.
TEST_F(Transmision, UnIndiceUnicoConCondicionNoHaceUnicaLaClave) {
  EjecutarSql(base_,
              "DELETE FROM MV_ASIENTOS;"
              "CREATE UNIQUE INDEX UX_ASIENTOS_UNIDAD ON MV_ASIENTOS "
              "(CUENTA, SECUENCIA, MES_OPERATIVO, [NUMERO ASIENTO], PERIODO, TIPO_REG) WHERE UNEGOCIO = '   1';"
              "INSERT INTO MV_ASIENTOS (CUENTA, SECUENCIA, TC, SUCURSAL, NUMERO, LETRA, [NUMERO ASIENTO], "
              "MES_OPERATIVO, PERIODO, TIPO_REG, UNEGOCIO, [DEBE-HABER], IMPORTE, TRANSMISION) VALUES "
              "('1.1.01', 1, 'FA', '0001', '00000124', 'A', 46, 12, '2026', 'V', '   1', 'D', 99, 0),"
              "('1.1.01', 1, 'FA', '0002', '00000777', 'A', 46, 12, '2026', 'V', '   2', 'D', 5, 0),"
              "('4.1.01', 2, 'FA', '0001', '00000124', 'A', 46, 12, '2026', 'V', '   1', 'H', 99, 0);"
              "INSERT INTO MV_TRANSMISIONES (TIPO, TRANSMISION) VALUES ('M', 15);");
  std::string tabla = "MV_ASIENTOS", numero = "15", carpeta = envio_;
  ASSERT_TRUE(motor_->ExportarTabla(tabla, numero, carpeta)) << Mensajes();
  const std::string dat = LeerArchivo(envio_ + "/MV_ASIENTOS.dat");
  EXPECT_EQ(dat.find("00000777"), std::string::npos) << dat;
  EXPECT_EQ(Consultar("SELECT TRIM(UNEGOCIO) || ':' || CUENTA || '=' || TRANSMISION FROM MV_ASIENTOS ORDER BY ID"),
            (std::vector<std::string>{"1:1.1.01=0", "2:1.1.01=0", "1:4.1.01=15"}));
}

TEST_F(Transmision, UnaTablaSinSuColumnaClaveFallaSinMarcarNiAnotar) {
  // The dictionary keys TA_ tables by CODIGO; this one has no such column.
  EjecutarSql(base_,
              "CREATE TABLE TA_RARA (ID INTEGER PRIMARY KEY, NOMBRE VARCHAR(20), TRANSMISION INTEGER);"
              "INSERT INTO TA_RARA (NOMBRE, TRANSMISION) VALUES ('a', 0);"
              "INSERT INTO MV_TRANSMISIONES (TIPO, TRANSMISION) VALUES ('M', 15);");
  std::string tabla = "TA_RARA", numero = "15", carpeta = envio_;
  EXPECT_FALSE(motor_->ExportarTabla(tabla, numero, carpeta));
  EXPECT_NE(Mensajes().find("CODIGO"), std::string::npos) << Mensajes();
  EXPECT_EQ(Consultar("SELECT TRANSMISION FROM TA_RARA"), (std::vector<std::string>{"0"}));
  EXPECT_EQ(Consultar("SELECT IFNULL(LOG, '') FROM MV_TRANSMISIONES WHERE TRANSMISION = 15"),
            (std::vector<std::string>{""}));
  EXPECT_EQ(motor_->TablasTransmitidas, "");
}

TEST_F(Transmision, AccionesDeComprobanteYaAsentadasNoViajan) {
  EjecutarSql(base_, "INSERT INTO MV_TRANSMISIONES (TIPO, TRANSMISION) VALUES ('M', 15);");
  struct Caso {
    std::string letraAsiento;  // LETRA of the accounting entry 45
    std::string archivo;
    std::string transmision;
  };
  // The action's voucher 0001000001234 is branch 0001, number 00000123, letter 4.
  const Caso casos[] = {
      {"A", "FA\t0001000001234\t0\tB\t06/12/2026 09:30:00\tJUAN\tV\t2026\t12\t45\t\r\n", "15"},
      {"4", "", "0"},
  };
  for (const auto& c : casos) {
    EjecutarSql(base_, "UPDATE V_MV_CPTEACCIONES SET TRANSMISION = 0; UPDATE MV_ASIENTOS SET LETRA = '" + c.letraAsiento +
                           "' WHERE [NUMERO ASIENTO] = 45");
    std::string tabla = "V_MV_CPTEACCIONES", numero = "15", carpeta = envio_;
    ASSERT_TRUE(motor_->ExportarTabla(tabla, numero, carpeta)) << Mensajes();
    EXPECT_EQ(LeerArchivo(envio_ + "/V_MV_CPTEACCIONES.dat"), c.archivo);
    EXPECT_EQ(Consultar("SELECT TRANSMISION FROM V_MV_CPTEACCIONES"), (std::vector<std::string>{c.transmision}));
  }
}

TEST_F(Transmision, UnaCarpetaEnUsoPorOtraTransmisionSeRechaza) {
  int fd = ::open(envio_.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  motor_->TransmitirMaestros();
  EXPECT_FALSE(motor_->Exito());
  EXPECT_NE(Mensajes().find("Otra transmisión"), std::string::npos) << Mensajes();
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE TRANSMISION = 15"), (std::vector<std::string>{"0"}));
  EXPECT_FALSE(motor_->GeneraAutomatica());
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM MV_TRANSMISIONES"), (std::vector<std::string>{"6"}));
  ::close(fd);
  // Released, the folder takes the next run.
  motor_->TransmitirMaestros();
  EXPECT_TRUE(motor_->Exito()) << motor_->MensajeError();
}

// A sink that tries to start another transmission while one runs, as a second click would.
struct AvisosReentrantes : AvisosGrabados {
  envio::MotorTransmision* motor = nullptr;
  int intentos = 0;
  void Estado(const std::string& t) override {
    AvisosGrabados::Estado(t);
    if (motor && intentos++ == 0) {
      EXPECT_TRUE(motor->EnCurso());
      motor->TransmitirMaestros();
      EXPECT_FALSE(motor->AnularTransmision(15, "M"));
    }
  }
};

TEST_F(Transmision, UnaTransmisionNoSeReiniciaMientrasCorre) {
  AvisosReentrantes avisos;
  envio::MotorTransmision motor(avisos, *db_);
  motor.entradas = motor_->entradas;
  avisos.motor = &motor;
  motor.TransmitirMaestros();
  EXPECT_TRUE(motor.Exito()) << motor.MensajeError();
  EXPECT_FALSE(motor.EnCurso());
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE TRANSMISION = 15"), (std::vector<std::string>{"1"}));
}

TEST_F(Transmision, FilasSoloDeColumnasExcluidasYAvanceDeDiezFilas) {
  std::string sql = "CREATE TABLE X_SOLOID (ID INTEGER PRIMARY KEY, Imagen BLOB, transmision INTEGER, Recepcion INTEGER);"
                    "INSERT INTO MV_TRANSMISIONES (TIPO, TRANSMISION) VALUES ('M', 15);";
  for (int i = 0; i < 10; ++i) sql += "INSERT INTO X_SOLOID (Imagen, transmision) VALUES (x'00FF', 0);";
  EjecutarSql(base_, sql);
  avisos_.estados.clear();
  avisos_.progreso.clear();
  std::string tabla = "X_SOLOID", numero = "15", carpeta = envio_;
  ASSERT_TRUE(motor_->ExportarTabla(tabla, numero, carpeta)) << Mensajes();
  std::string diezLineas;
  for (int i = 0; i < 10; ++i) diezLineas += "\r\n";
  EXPECT_EQ(LeerArchivo(envio_ + "/X_SOLOID.dat"), diezLineas);
  ASSERT_FALSE(avisos_.estados.empty());
  EXPECT_EQ(avisos_.estados.front(), "Generando Archivo X_SOLOID.TXT : 1 registros");
  EXPECT_EQ(avisos_.estados.back(), "Generando Archivo X_SOLOID.TXT : 10 registros");
  EXPECT_DOUBLE_EQ(avisos_.progreso.back(), 100.0);
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM X_SOLOID WHERE transmision = 15"), (std::vector<std::string>{"10"}));
  EXPECT_EQ(motor_->RegistrosEnviados, 10);
}

TEST_F(Transmision, UnArchivoDeControlQueNoSeAbreDetieneLaTransmisionConUnSoloAviso) {
  fs::create_directories(envio_ + "/ControlMA.dat");
  dialogos_->answers = {vb::vbIgnore};
  motor_->TransmitirMaestros();
  EXPECT_FALSE(motor_->Exito());
  EXPECT_TRUE(motor_->HuboError);
  EXPECT_EQ(dialogos_->shown.size(), 1u) << Mensajes();
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE TRANSMISION = 15"), (std::vector<std::string>{"0"}));
}

// A sink that loses the database in the middle of the run.
struct AvisosQuePierdenLaBase : AvisosGrabados {
  DB_Dll* db = nullptr;
  void Estado(const std::string& t) override {
    AvisosGrabados::Estado(t);
    if (db && t.find("V_TA_CPRA_VTA") != std::string::npos && db->gCnn.State() != 0) db->gCnn.Close();
  }
};

TEST_F(Transmision, LaBasePerdidaEnMedioNoDejaNadaMarcadoNiCerrado) {
  const auto marcas = Marcas();
  AvisosQuePierdenLaBase avisos;
  avisos.db = db_.get();
  envio::MotorTransmision motor(avisos, *db_);
  motor.entradas = motor_->entradas;
  motor.TransmitirMaestros();
  EXPECT_FALSE(motor.Exito());
  EXPECT_TRUE(motor.HuboError);
  EXPECT_FALSE(motor.TablasFallidas().empty());
  EXPECT_FALSE(fs::exists(Zip()));
  EXPECT_EQ(Marcas(), marcas);
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE TRANSMISION = 15 AND FECHAFIN IS NULL"),
            (std::vector<std::string>{"1"}));
  EXPECT_NE(Mensajes().find("quedó abierta"), std::string::npos) << Mensajes();
}

// A sink through which another user edits rows while the run reads them, as the family's
// trigger does it: the new text, and TRANSMISION back to 0.
struct AvisosConOtroUsuario : AvisosGrabados {
  std::string base;
  std::map<std::string, std::string> alLeer;  // table -> SQL committed once its first row is written
  void Estado(const std::string& t) override {
    AvisosGrabados::Estado(t);
    for (auto it = alLeer.begin(); it != alLeer.end(); ++it) {
      if (t != "Generando Archivo " + it->first + ".TXT : 1 registros") continue;
      soporte::Ejecutar(base, it->second);
      alLeer.erase(it);
      return;
    }
  }
};

TEST_F(Transmision, UnaEdicionHechaDuranteLaTransmisionViajaEnLaSiguiente) {
  // Others commit while the run reads, as on a server.
  db_->gCnn.Close();
  EjecutarSql(base_, "PRAGMA journal_mode=WAL");
  db_->gCnn.Open("Provider=SQLite;Data Source=" + base_);
  AvisosConOtroUsuario avisos;
  avisos.base = base_;
  avisos.alLeer["V_MA_ARTICULOS"] =
      "UPDATE V_MA_ARTICULOS SET DESCRIPCION = 'Leche entera 1 L', DESDETRIGGER = 0, TRANSMISION = 0 "
      "WHERE IDARTICULO = '                      102';"
      "INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, DESDETRIGGER, TRANSMISION) "
      "VALUES ('                      104', 'Sal fina', 0, 0);";
  avisos.alLeer["V_MA_PRECIOS"] =
      "UPDATE V_MA_PRECIOS SET PRECIO = 700, TRANSMISION = 0 WHERE IDARTICULO = '                      102';";
  envio::MotorTransmision motor(avisos, *db_);
  motor.entradas = motor_->entradas;
  motor.TransmitirMaestros();
  ASSERT_TRUE(motor.Exito()) << motor.MensajeError();
  EXPECT_TRUE(avisos.alLeer.empty());
  // The run sent the rows as it read them...
  std::string articulos = LeerEntradaZip(Zip(), "V_MA_ARTICULOS.DAT");
  EXPECT_NE(articulos.find("Leche descremada 1 L"), std::string::npos) << articulos;
  EXPECT_EQ(articulos.find("Sal fina"), std::string::npos) << articulos;
  EXPECT_NE(LeerEntradaZip(Zip(), "V_MA_PRECIOS.DAT").find("\t610\t"), std::string::npos);
  // ...so the edited rows and the new one stay unsent, edits kept; the rest is marked.
  const char* kArticulos =
      "SELECT TRIM(IDARTICULO) || '=' || IFNULL(TRANSMISION, '') || '/' || DESDETRIGGER || '/' || DESCRIPCION "
      "FROM V_MA_ARTICULOS ORDER BY ID";
  const char* kPrecios =
      "SELECT IDLISTA || TipoLista || TRIM(IDARTICULO) || '=' || IFNULL(TRANSMISION, '') || '/' || PRECIO "
      "FROM V_MA_PRECIOS ORDER BY ID";
  EXPECT_EQ(Consultar(kArticulos), (std::vector<std::string>{"101=3/0/Yerba mate 1 kg", "102=0/0/Leche entera 1 L",
                                                             "103=15/1/Pan de campaña", "104=0/0/Sal fina"}));
  EXPECT_EQ(Consultar(kPrecios), (std::vector<std::string>{"   1V101=3/1250.5", "   1C101=15/850.25",
                                                           "   1V102=0/700", "   2V101=40/1100"}));
  // The next transmission carries them, with their new text, and marks them.
  motor.entradas.Transmision = "16";
  motor.TransmitirMaestros();
  ASSERT_TRUE(motor.Exito()) << motor.MensajeError();
  articulos = LeerEntradaZip(Zip(), "V_MA_ARTICULOS.DAT");
  EXPECT_EQ(std::count(articulos.begin(), articulos.end(), '\n'), 2) << articulos;
  EXPECT_NE(articulos.find("Leche entera 1 L"), std::string::npos) << articulos;
  EXPECT_NE(articulos.find("Sal fina"), std::string::npos) << articulos;
  EXPECT_NE(LeerEntradaZip(Zip(), "V_MA_PRECIOS.DAT").find("\t700\t"), std::string::npos);
  EXPECT_EQ(Consultar(kArticulos), (std::vector<std::string>{"101=3/0/Yerba mate 1 kg", "102=16/1/Leche entera 1 L",
                                                             "103=15/1/Pan de campaña", "104=16/1/Sal fina"}));
  EXPECT_EQ(Consultar(kPrecios), (std::vector<std::string>{"   1V101=3/1250.5", "   1C101=15/850.25",
                                                           "   1V102=16/700", "   2V101=40/1100"}));
}

// Another user commits after the tables were read and before the marking: the edited row, the
// row whose key changed and the new one stay unsent; the rest of the table is marked.
// Another connection commits `sql` on `base` as the run starts compressing (between the
// export and the marking).
struct EscribeAlComprimir : AvisosGrabados {
  std::string base, sql;
  void Estado(const std::string& t) override {
    AvisosGrabados::Estado(t);
    if (t == "Comprimiendo" && !sql.empty()) soporte::Ejecutar(base, std::exchange(sql, ""));
  }
};

TEST_F(Transmision, LoQueOtroConfirmaAntesDelMarcadoNoSeMarca) {
  db_->gCnn.Close();
  EjecutarSql(base_, "PRAGMA journal_mode=WAL");
  db_->gCnn.Open("Provider=SQLite;Data Source=" + base_);
  EscribeAlComprimir avisos;
  avisos.base = base_;
  avisos.sql = "UPDATE V_TA_UNIDAD SET DESCRIPCION = 'Kilo' WHERE IDUNIDAD = '  KG';"
               "UPDATE V_TA_UNIDAD SET IDUNIDAD = '  LX' WHERE IDUNIDAD = '  LT';"
               "INSERT INTO V_TA_UNIDAD (IDUNIDAD, DESCRIPCION, TRANSMISION) VALUES ('  CJ', 'Caja', 0);";
  envio::MotorTransmision motor(avisos, *db_);
  motor.entradas = motor_->entradas;
  motor.TransmitirMaestros();
  ASSERT_TRUE(motor.Exito()) << motor.MensajeError();
  EXPECT_TRUE(avisos.sql.empty());
  EXPECT_EQ(LeerEntradaZip(Zip(), "V_TA_UNIDAD.DAT"), "  KG\tKilogramo\t\r\n  LT\tLitro\t\r\n");
  EXPECT_EQ(Consultar("SELECT IDUNIDAD || '=' || IFNULL(TRANSMISION, '') || '/' || DESCRIPCION FROM V_TA_UNIDAD "
                      "ORDER BY ID"),
            (std::vector<std::string>{"  UN=3/Unidad", "  KG=0/Kilo", "  LX=/Litro", "  CJ=0/Caja"}));
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM V_TA_RUBROS WHERE TRANSMISION = 15"),
            Consultar("SELECT COUNT(*) FROM V_TA_RUBROS WHERE TRANSMISION <> 3"));
}

// The key alone tells an exported row only while the rows are what was read: a commit by
// anybody else since the reading, even to another table, or a trigger that the run's own
// statements may fire, sends each row's key and line to the check again.
TEST_F(Transmision, LaClaveSolaSoloMientrasNadieCambioLaBase) {
  struct Caso {
    const char* nombre;
    const char* antes;      // run before the transmission
    const char* durante;    // committed by another connection while compressing
    bool claveSola;
    std::vector<std::string> articulos;
  };
  const std::vector<Caso> casos = {
      {"nadie escribe", "", "", true, {"3/0", "15/1", "15/1"}},
      {"otro confirma en otra tabla", "CREATE TABLE OTRA (X INTEGER)", "INSERT INTO OTRA VALUES (1)", false,
       {"3/0", "15/1", "15/1"}},
      // Marking the units changes an exported article: its line never travelled.
      {"un disparador cambia una fila",
       "CREATE TRIGGER CAMBIA AFTER UPDATE OF TRANSMISION ON V_TA_UNIDAD BEGIN "
       "UPDATE V_MA_ARTICULOS SET DESCRIPCION = DESCRIPCION || '*' WHERE ID = 2; END",
       "", false, {"3/0", "0/0", "15/1"}},
  };
  const std::string inicial = base_ + ".inicial";
  db_->gCnn.Close();
  EjecutarSql(base_, "PRAGMA journal_mode=WAL");
  std::filesystem::copy_file(base_, inicial);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    std::filesystem::copy_file(inicial, base_, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(Zip());
    if (*c.antes) EjecutarSql(base_, c.antes);
    db_->gCnn.Open("Provider=SQLite;Data Source=" + base_);
    EscribeAlComprimir avisos;
    avisos.base = base_;
    avisos.sql = c.durante;
    std::vector<std::string> sentencias;
    envio::MotorTransmision motor(avisos, *db_);
    motor.entradas = motor_->entradas;
    motor.AlEjecutar = [&](const std::string& s) { sentencias.push_back(s); };
    motor.TransmitirMaestros();
    db_->gCnn.Close();
    ASSERT_TRUE(motor.Exito()) << motor.MensajeError();
    EXPECT_TRUE(avisos.sql.empty());
    const std::string claveSola = "VELOMAR_MARCA([IDARTICULO]) = 1";
    const auto marcado = std::find_if(sentencias.begin(), sentencias.end(), [](const std::string& s) {
      return s.rfind("UPDATE V_MA_ARTICULOS SET DESDETRIGGER = 1, TRANSMISION", 0) == 0;
    });
    ASSERT_NE(marcado, sentencias.end());
    EXPECT_EQ(marcado->find(claveSola) != std::string::npos, c.claveSola) << *marcado;
    EXPECT_EQ(Consultar("SELECT TRANSMISION || '/' || DESDETRIGGER FROM V_MA_ARTICULOS ORDER BY ID"), c.articulos);
    EXPECT_EQ(Consultar("SELECT IDUNIDAD || '=' || TRANSMISION FROM V_TA_UNIDAD ORDER BY ID"),
              (std::vector<std::string>{"  UN=3", "  KG=15", "  LT=15"}));
  }
  db_->gCnn.Open("Provider=SQLite;Data Source=" + base_);
}

// A table the session's connection finds in another database file attached to it: the database
// counts only its own file's commits, so another user's edit of that file, committed after the
// reading, still keeps the edited row from being marked.
TEST_F(Transmision, UnaTablaDeOtraBaseAdjuntaNoSeMarcaPorLaClaveSola) {
  const std::string adjunta = carpeta_ + "/ADJUNTA.db";
  db_->gCnn.Close();
  fs::copy_file(base_, adjunta);
  EjecutarSql(base_, "DROP TABLE V_TA_UNIDAD");
  db_->gCnn.Open("Provider=SQLite;Data Source=" + base_);
  db_->gCnn.Execute("ATTACH DATABASE '" + adjunta + "' AS ADJUNTA", nullptr, {}, ado::EngineText());
  EscribeAlComprimir avisos;
  avisos.base = adjunta;
  avisos.sql = "UPDATE V_TA_UNIDAD SET DESCRIPCION = 'Kilo' WHERE IDUNIDAD = '  KG'";
  envio::MotorTransmision motor(avisos, *db_);
  motor.entradas = motor_->entradas;
  motor.TransmitirMaestros();
  ASSERT_TRUE(motor.Exito()) << motor.MensajeError() << "\n" << Mensajes();
  EXPECT_TRUE(avisos.sql.empty());
  EXPECT_EQ(LeerEntradaZip(Zip(), "V_TA_UNIDAD.DAT"), "  KG\tKilogramo\t\r\n  LT\tLitro\t\r\n");
  EXPECT_EQ(Filas(adjunta, "SELECT IDUNIDAD || '=' || IFNULL(TRANSMISION, '') || '/' || DESCRIPCION FROM V_TA_UNIDAD "
                           "ORDER BY ID"),
            (std::vector<std::string>{"  UN=3/Unidad", "  KG=0/Kilo", "  LT=15/Litro"}));
}

// The marking reports each table's rows and yields while its statement runs, like the export.
TEST_F(Transmision, ElMarcadoMuestraSuAvanceYCedeMientrasMarca) {
  std::string sql = "BEGIN;";
  for (int i = 0; i < 1000; ++i) sql += "INSERT INTO TA_PAISES (CODIGO, DESCRIPCION) VALUES ('P" + std::to_string(i) + "', 'x');";
  EjecutarSql(base_, sql + "COMMIT;");
  struct Eventos : AvisosGrabados {
    std::vector<std::string> v;  // "E:status", "P:percent", "C" (a yield), "S:statement"
    void Estado(const std::string& t) override { v.push_back("E:" + t); }
    void Progreso(double p) override { v.push_back("P:" + std::to_string(static_cast<int>(p))); }
    void Ceder() override { v.push_back("C"); }
  } avisos;
  envio::MotorTransmision motor(avisos, *db_);
  motor.entradas = motor_->entradas;
  motor.IntervaloAvisosMarcado = std::chrono::milliseconds(0);
  motor.AlEjecutar = [&](const std::string& s) { avisos.v.push_back("S:" + s.substr(0, 24)); };
  motor.TransmitirMaestros();
  ASSERT_TRUE(motor.Exito()) << motor.MensajeError();
  // From the table's marking statement on, until another statement or table: progress, counts
  // and yields.
  const std::string prefijo = "Marcando registros transmitidos: TA_PAISES : ";
  const auto& v = avisos.v;
  auto desde = std::find(v.begin(), v.end(), "S:UPDATE TA_PAISES SET TRA");
  ASSERT_NE(desde, v.end());
  auto hasta = std::find_if(desde + 1, v.end(), [&](const std::string& e) {
    return e.rfind("S:", 0) == 0 || (e.rfind("E:", 0) == 0 && e.rfind("E:" + prefijo, 0) != 0);
  });
  std::vector<std::string> estados;
  std::set<std::string> barras;
  int cesiones = 0;
  for (auto it = desde; it != hasta; ++it) {
    if (it->rfind("E:", 0) == 0) estados.push_back(it->substr(2));
    if (it->rfind("P:", 0) == 0) barras.insert(it->substr(2));
    cesiones += *it == "C";
  }
  EXPECT_GE(cesiones, 3);
  ASSERT_GE(estados.size(), 3u);
  EXPECT_NE(estados.front(), estados.back());
  EXPECT_GE(barras.size(), 3u);
  // The table ends at its count and the bar full.
  EXPECT_EQ(estados.back(), prefijo + "1003 registros");
  EXPECT_EQ(barras.count("100"), 1u);
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM TA_PAISES WHERE TRANSMISION = 15"), (std::vector<std::string>{"1003"}));
}

TEST_F(Transmision, SaltosDeLineaYNulosNoPartenLasLineas) {
  // A NUL inside a value, and a deleted price whose codes carry a line break, a NUL and an
  // apostrophe.
  EjecutarSql(base_,
              "UPDATE V_TA_UNIDAD SET DESCRIPCION = 'Kilo' || char(0) || 'gramo' WHERE IDUNIDAD = '  KG';"
              "UPDATE V_MV_PRECIOSHIS SET IDLISTA = '1' || char(13, 10), IDARTICULO = '10' || char(10) || '2''x' || "
              "char(0) WHERE OBSERVACIONES = 'BAJA'");
  motor_->TransmitirMaestros();
  ASSERT_TRUE(motor_->Exito()) << motor_->MensajeError();
  EXPECT_EQ(LeerEntradaZip(Zip(), "V_TA_UNIDAD.DAT"), "  KG\tKilo gramo\t\r\n  LT\tLitro\t\r\n");
  const std::string precios = LeerEntradaZip(Zip(), "V_MA_PRECIOS.DAT");
  EXPECT_EQ(precios.substr(0, precios.find("\r\n") + 2),
            "DELETE FROM V_MA_PRECIOS WHERE TIPOLISTA='V' AND IDLISTA=' 1  ' AND "
            "IDARTICULO='                  10 2''x '\r\n");
}

// A code that begins with U+FEFF keeps the width of its column in the deletion line: the mark
// is written (as "?", Windows-1252 has none) and counted.
TEST_F(Transmision, UnCodigoQueEmpiezaConFeffConservaSuAncho) {
  EjecutarSql(base_, "UPDATE V_MV_PRECIOSHIS SET IDARTICULO = char(65279) || '5' WHERE OBSERVACIONES = 'BAJA'");
  motor_->TransmitirMaestros();
  ASSERT_TRUE(motor_->Exito()) << motor_->MensajeError();
  const std::string precios = LeerEntradaZip(Zip(), "V_MA_PRECIOS.DAT");
  EXPECT_EQ(precios.substr(0, precios.find("\r\n") + 2),
            "DELETE FROM V_MA_PRECIOS WHERE TIPOLISTA='V' AND IDLISTA='   1' AND IDARTICULO='" + std::string(23, ' ') +
                "?5'\r\n");
}

// Random account rows (balances of up to fifteen digits over DECIMAL(18,2), registration dates
// of any year from 1 to 9999, days the month does not have, a thirteenth month) travel as they
// are stored: a date as dd/MM/yyyy with its time when it has one, a text that is no date as it
// stands, never turned into another date; a balance with all its digits.
TEST_F(Transmision, FechasEImportesDeTodoElRangoViajanComoEstan) {
  const unsigned semilla = soporte::Semilla(3203);
  SCOPED_TRACE("semilla=" + std::to_string(semilla) + " (VELOMAR_SEMILLA la cambia)");
  std::mt19937_64 g(semilla);
  static const int kDias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  std::map<std::string, std::pair<std::string, std::string>> esperado;  // code -> balance, date
  std::string sql;
  for (int i = 0; i < 300; ++i) {
    char codigo[16], fecha[32], texto[40];
    std::snprintf(codigo, sizeof codigo, "Z%04d", i);
    // The balance: cents of up to fifteen digits.
    uint64_t tope = 10;
    for (int k = static_cast<int>(g() % 15); k > 0; --k) tope *= 10;
    const int64_t centavos = static_cast<int64_t>(g() % tope) * ((g() & 1) ? -1 : 1);
    const std::string saldo = soporte::TextoExacto(centavos * 100);
    // The date: of any year, or a day or month that does not exist.
    const int y = 1 + static_cast<int>(g() % 9999), m = 1 + static_cast<int>(g() % 12);
    const bool bisiesto = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    const int dias = m == 2 && bisiesto ? 29 : kDias[m - 1];
    const int clase = static_cast<int>(g() % 4);
    int d = 1 + static_cast<int>(g() % static_cast<unsigned>(dias)), mes = m;
    if (clase == 1 && dias < 31) d = dias + 1 + static_cast<int>(g() % static_cast<unsigned>(31 - dias));
    if (clase == 2) mes = 13;
    const int hh = clase == 3 ? static_cast<int>(g() % 24) : 0, mi = clase == 3 ? static_cast<int>(g() % 60) : 0;
    std::snprintf(fecha, sizeof fecha, "%04d-%02d-%02dT%02d:%02d:00", y, mes, d, hh, mi);
    const bool valida = mes <= 12 && d <= dias;
    if (!valida) std::snprintf(texto, sizeof texto, "%s", fecha);
    else if (hh == 0 && mi == 0) std::snprintf(texto, sizeof texto, "%02d/%02d/%04d", d, mes, y);
    else std::snprintf(texto, sizeof texto, "%02d/%02d/%04d %02d:%02d:00", d, mes, y, hh, mi);
    esperado[codigo] = {soporte::TextoCorto(centavos * 100), texto};
    sql += std::string("INSERT INTO MA_CUENTAS (CODIGO, SALDO, FECHAALTA) VALUES ('") + codigo + "', " + saldo +
           ", '" + fecha + "');";
  }
  EjecutarSql(base_, sql);
  motor_->TransmitirMaestros();
  ASSERT_TRUE(motor_->Exito()) << motor_->MensajeError();
  const std::string dat = LeerEntradaZip(Zip(), "MA_CUENTAS.DAT");
  size_t vistos = 0;
  for (size_t i = 0; i < dat.size();) {
    const size_t fin = dat.find("\r\n", i);
    const std::string linea = dat.substr(i, fin - i);
    i = fin + 2;
    std::vector<std::string> campos;
    for (size_t a = 0, b; (b = linea.find('\t', a)) != std::string::npos; a = b + 1) campos.push_back(linea.substr(a, b - a));
    ASSERT_EQ(campos.size(), 11u) << linea;
    const auto e = esperado.find(campos[0]);
    if (e == esperado.end()) continue;
    ++vistos;
    EXPECT_EQ(campos[8], e->second.first) << linea;
    EXPECT_EQ(campos[10], e->second.second) << linea;
  }
  EXPECT_EQ(vistos, esperado.size());
}

}  // namespace
}  // namespace prueba_envio
