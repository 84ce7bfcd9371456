// Two workstations of one shop: one database, an export folder each. A transmission number is
// taken by one run only, whatever the other workstation does meanwhile; every statement of a
// run or of an annulment acts on its own log row; an annulment of a number without a row says
// so and changes nothing; a run that waited out the time-out on a lock does not wait again on
// its way out.
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

#include "db/DB_Dll.h"
#include "export/RegistroTransmision.h"
#include "outside/data/Transaction.h"
#include "outside/zip/Disco.h"
#include "tests/export/BaseExport.h"
#include "tests/support/OracleGrabado.h"

namespace fs = std::filesystem;

namespace prueba_envio {
namespace {

// A sink that lets a test act at a moment of the run: each status line, the log of the tables
// (once a table is exported and recorded), and the start of the bar or of the progress window
// (a run's first step).
struct AvisosConMomento : AvisosGrabados {
  std::function<void(const std::string&)> alEstado;
  void Estado(const std::string& t) override {
    AvisosGrabados::Estado(t);
    if (alEstado) alEstado(t);
  }
  void MostrarProgreso(const std::string& t, bool c) override {
    AvisosGrabados::MostrarProgreso(t, c);
    if (alEstado) alEstado("Mostrar:" + t);
  }
  void Log(const std::string& t) override {
    AvisosGrabados::Log(t);
    if (alEstado) alEstado("Log:" + t);
  }
  void Progreso(double p) override {
    AvisosGrabados::Progreso(p);
    if (alEstado && p == 0) alEstado("Progreso:0");
  }
};

// One workstation: its own connection, engine and export folder (its "C:\ENVIAR" as well).
struct Equipo {
  std::string nombre;
  std::string carpeta;
  std::shared_ptr<DB_Dll> db;
  AvisosConMomento avisos;
  std::unique_ptr<envio::MotorTransmision> motor;
};

class DosEquipos : public BaseExport {
 protected:
  void SetUp() override {
    BaseExport::SetUp();
    for (int i = 0; i < 2; ++i) {
      Equipo& e = equipos_[i];
      e.nombre = "equipo " + std::to_string(i + 1);
      e.carpeta = carpeta_ + "/EQUIPO" + std::to_string(i + 1);
      fs::create_directories(e.carpeta);
      e.db = std::make_shared<DB_Dll>();
      e.db->gDBName = base_;
      e.db->gEsAdmin = true;
      e.db->gCnn.Open("Provider=SQLite;Data Source=" + base_);
      e.db->gOpenFlag = true;
      e.motor = std::make_unique<envio::MotorTransmision>(e.avisos, *e.db);
      e.motor->UnidadNegocio = "   1";
      e.motor->UsuarioLogeado = "ADMIN";
      e.motor->entradas = motor_->entradas;
      e.motor->entradas.Carpeta = e.carpeta;
      e.motor->entradas.ResponsableEnvio = i == 0 ? "ANA" : "LUIS";
    }
  }
  void TearDown() override {
    zip32::EstablecerGanchoDisco({});
    for (Equipo& e : equipos_) {
      e.motor.reset();
      if (e.db && e.db->gCnn.State() != 0) e.db->gCnn.Close();
      e.db.reset();
    }
    BaseExport::TearDown();
  }

  // A run of workstation `e`: manual under `numero`, or unattended into its own folder.
  bool Correr(Equipo& e, bool automatica, long numero) {
    const char* antes = std::getenv("VELOMAR_ENVIAR");
    const std::string previa = antes ? antes : "";
    setenv("VELOMAR_ENVIAR", e.carpeta.c_str(), 1);
    bool ok;
    if (automatica) {
      ok = e.motor->GeneraAutomatica();
    } else {
      e.motor->entradas.Transmision = std::to_string(numero);
      e.motor->entradas.Carpeta = e.carpeta;
      e.motor->entradas.ChkMovimientos = 0;
      e.motor->TransmitirMaestros();
      ok = e.motor->Exito();
    }
    setenv("VELOMAR_ENVIAR", previa.c_str(), 1);
    return ok;
  }
  // What the form of a workstation proposes: the largest number of kind M plus 1.
  long Propuesto() { return std::stol(Consultar("SELECT IFNULL(MAX(TRANSMISION), 0) + 1 FROM MV_TRANSMISIONES WHERE TIPO = 'M'").at(0)); }
  long IdDe(long numero) {
    return std::stol(Consultar("SELECT IFNULL(MAX(ID), 0) FROM MV_TRANSMISIONES WHERE TIPO = 'M' AND TRANSMISION = " +
                               std::to_string(numero)).at(0));
  }
  static std::vector<std::string> Contenido(const std::string& carpeta) {
    std::vector<std::string> r;
    for (const auto& e : fs::directory_iterator(carpeta)) r.push_back(e.path().filename().string());
    std::sort(r.begin(), r.end());
    return r;
  }
  // Line 2 of the control file inside a folder's archive.
  static std::string NumeroDelArchivo(const std::string& carpeta) {
    const std::string control = LeerEntradaZip(carpeta + "/Archivos.zip", "CONTROLMA.DAT");
    const size_t a = control.find("\r\n");
    if (a == std::string::npos) return "";
    return control.substr(a + 2, control.find("\r\n", a + 2) - a - 2);
  }
  // Kinds and numbers shared by more than one row.
  std::vector<std::string> Repetidos() {
    return Consultar("SELECT TIPO || TRANSMISION FROM MV_TRANSMISIONES GROUP BY TIPO, TRANSMISION HAVING COUNT(*) > 1");
  }
  std::string Fila(long id) {
    return Consultar("SELECT TIPO || TRANSMISION || '|' || IFNULL(ANULADO, '') || '|' || (FECHAFIN IS NULL) || '|' || "
                     "IFNULL(registros_enviados, '') || '|' || IFNULL(LOG, '') FROM MV_TRANSMISIONES WHERE ID = " +
                     std::to_string(id)).at(0);
  }

  Equipo equipos_[2];
};

// Seeded rounds: the seed is printed with every failure and VELOMAR_SEMILLA replays one.
using soporte::Semilla;

// The form of each workstation proposed the same number; the second run starts while the first
// writes its control file (a busy database makes that step slow). One of them takes the
// number; the other stops with the form's message before writing anything anywhere.
TEST_F(DosEquipos, UnNumeroLoTomaUnaSolaCorrida) {
  Equipo& uno = equipos_[0];
  Equipo& dos = equipos_[1];
  const long n = Propuesto();
  bool segunda = false, hecha = false;
  uno.avisos.alEstado = [&](const std::string& t) {
    if (hecha || t != "Generando Archivo Control.txt...") return;
    hecha = true;
    segunda = Correr(dos, false, n);
  };
  const bool primera = Correr(uno, false, n);
  ASSERT_TRUE(hecha);
  EXPECT_TRUE(primera) << uno.motor->MensajeError();
  EXPECT_FALSE(segunda);
  EXPECT_EQ(Repetidos(), std::vector<std::string>{});
  EXPECT_EQ(Consultar("SELECT Responsable_Envio || '|' || (FECHAFIN IS NULL) FROM MV_TRANSMISIONES WHERE TIPO = 'M' AND "
                      "TRANSMISION = " + std::to_string(n)),
            std::vector<std::string>{"ANA|0"});
  EXPECT_EQ(dos.motor->MensajeError(), "La Transmisión N° " + std::to_string(n) +
                                           " ya fue registrada. Use CANCELAR para obtener el próximo número.");
  EXPECT_NE(Mensajes().find("ya fue registrada"), std::string::npos) << Mensajes();
  EXPECT_EQ(Contenido(dos.carpeta), std::vector<std::string>{});
  EXPECT_EQ(NumeroDelArchivo(uno.carpeta), std::to_string(n));
}

// Two unattended runs at once: the second takes the next free number, and both deliver.
TEST_F(DosEquipos, LaCorridaAutomaticaTomaElSiguienteNumeroLibre) {
  Equipo& uno = equipos_[0];
  Equipo& dos = equipos_[1];
  bool segunda = false, hecha = false;
  uno.avisos.alEstado = [&](const std::string& t) {
    if (hecha || t != "Generando Archivo Control.txt...") return;
    hecha = true;
    segunda = Correr(dos, true, 0);
  };
  ASSERT_TRUE(Correr(uno, true, 0)) << uno.motor->MensajeError();
  ASSERT_TRUE(hecha);
  ASSERT_TRUE(segunda) << dos.motor->MensajeError();
  EXPECT_EQ(uno.motor->NumeroTransmision(), 41);
  EXPECT_EQ(dos.motor->NumeroTransmision(), 42);
  EXPECT_EQ(Repetidos(), std::vector<std::string>{});
  EXPECT_EQ(NumeroDelArchivo(uno.carpeta), "41");
  EXPECT_EQ(NumeroDelArchivo(dos.carpeta), "42");
}

// A log table without the ID column (an older database): the number is still taken once, and
// every run's statements address its row by kind and number, as the family's statements do.
TEST_F(DosEquipos, UnRegistroSinColumnaIdSigueTransmitiendo) {
  for (Equipo& e : equipos_) e.db->gCnn.Close();
  EjecutarSql(base_,
              "CREATE TABLE MV_SIN_ID AS SELECT TIPO, TRANSMISION, FECHA, HORA, Responsable_Envio, registros_enviados, "
              "ubicacion_archivo, ANULADO, FECHAFIN, LOG FROM MV_TRANSMISIONES; DROP TABLE MV_TRANSMISIONES; "
              "ALTER TABLE MV_SIN_ID RENAME TO MV_TRANSMISIONES");
  for (Equipo& e : equipos_) e.db->gCnn.Open("Provider=SQLite;Data Source=" + base_);
  Equipo& uno = equipos_[0];
  Equipo& dos = equipos_[1];
  const long n = Propuesto();
  bool segunda = true, hecha = false;
  uno.avisos.alEstado = [&](const std::string& t) {
    if (hecha || t != "Generando Archivo Control.txt...") return;
    hecha = true;
    segunda = Correr(dos, false, n);
  };
  ASSERT_TRUE(Correr(uno, false, n)) << uno.motor->MensajeError();
  ASSERT_TRUE(hecha);
  EXPECT_FALSE(segunda);
  EXPECT_EQ(Contenido(dos.carpeta), std::vector<std::string>{});
  uno.avisos.alEstado = {};
  ASSERT_TRUE(Correr(dos, true, 0)) << dos.motor->MensajeError();
  const long m = dos.motor->NumeroTransmision();  // the largest number of any kind plus 1
  EXPECT_EQ(Repetidos(), std::vector<std::string>{});
  EXPECT_EQ(Consultar("SELECT TRANSMISION || '|' || (FECHAFIN IS NULL) || '|' || IFNULL(ANULADO, 0) FROM MV_TRANSMISIONES "
                      "WHERE TIPO = 'M' AND TRANSMISION IN (" + std::to_string(n) + ", " + std::to_string(m) +
                      ") ORDER BY TRANSMISION"),
            (std::vector<std::string>{std::to_string(n) + "|0|0", std::to_string(m) + "|0|0"}));
  EXPECT_EQ(NumeroDelArchivo(uno.carpeta), std::to_string(n));
  EXPECT_EQ(NumeroDelArchivo(dos.carpeta), std::to_string(m));
}

// The unattended run reads the largest number and then takes it: a number another run took in
// between is passed over for the next one.
TEST_F(DosEquipos, UnNumeroTomadoEntreLaLecturaYLaTomaSeSalta) {
  Equipo& uno = equipos_[0];
  std::vector<std::string> tomas;
  bool hecha = false;
  uno.motor->AlEjecutar = [&](const std::string& s) {
    if (s.rfind("UPDATE MV_TRANSMISIONES SET ANULADO = ANULADO WHERE TIPO = 'M'", 0) == 0) tomas.push_back(s);
    // Right after the largest number was read, before the run takes the next one.
    if (!hecha && s.rfind("UPDATE MV_TRANSMISIONES SET ANULADO = ANULADO WHERE TIPO = 'M'", 0) == 0) {
      hecha = true;
      // Another workstation's row, committed before this run's transaction gets the database.
      uno.db->gCnn.RollbackTrans();
      EjecutarSql(base_, "INSERT INTO MV_TRANSMISIONES (TIPO, TRANSMISION, ANULADO) VALUES ('M', 41, 0)");
      uno.db->gCnn.BeginTrans();
    }
  };
  ASSERT_TRUE(Correr(uno, true, 0)) << uno.motor->MensajeError();
  EXPECT_EQ(uno.motor->NumeroTransmision(), 42);
  EXPECT_EQ(tomas.size(), 2u);
  EXPECT_EQ(Repetidos(), std::vector<std::string>{});
}

// What a run or an annulment on one workstation may meet from the other, at the worst moments
// of a run: each workstation's number is its own, every statement acts on its own row, and
// each folder holds what its own run left.
TEST_F(DosEquipos, PropiedadCadaCorridaConSuNumeroYSuFila) {
  const unsigned semilla = Semilla();
  SCOPED_TRACE("semilla=" + std::to_string(semilla) + " (VELOMAR_SEMILLA la repite)");
  std::mt19937 azar(semilla);
  const char* momentos[] = {"Progreso:0", "Mostrar:Cargando", "Generando Archivo Control.txt...",
                            "Log:TABLAS TRANSMITIDAS", "cierre"};
  enum Accion { Manual, Automatica, Interrumpida, AnularLaOtra };
  const char* acciones[] = {"manual", "automatica", "interrumpida", "anular la otra"};
  Equipo& uno = equipos_[0];
  Equipo& dos = equipos_[1];
  for (int ronda = 0; ronda < 8; ++ronda) {
    const bool automatica = azar() % 2 == 1;
    // The manual run starts with its bar, the unattended one with its window.
    const unsigned cual = azar() % 4;
    const char* momento = momentos[cual == 0 ? (automatica ? 1 : 0) : cual + 1];
    const Accion accion = static_cast<Accion>(azar() % 4);
    SCOPED_TRACE("ronda " + std::to_string(ronda) + ": equipo 1 " + (automatica ? "automatica" : "manual") +
                 ", equipo 2 " + acciones[accion] + " en " + momento);
    for (Equipo& e : equipos_) {
      fs::remove_all(e.carpeta);
      fs::create_directories(e.carpeta);
    }
    dialogos_->shown.clear();
    const long idAntes = std::stol(Consultar("SELECT IFNULL(MAX(ID), 0) FROM MV_TRANSMISIONES").at(0));
    const long n = Propuesto();
    if (accion == Interrumpida) fs::create_directories(dos.carpeta + "/V_TA_RUBROS.dat");
    const std::vector<std::string> antes[] = {Contenido(uno.carpeta), Contenido(dos.carpeta)};
    bool hecha = false, okDos = false;
    int anulada = -1;  // -1: no annulment; 0/1 its result
    long idAnulado = 0;
    auto actuar = [&] {
      hecha = true;
      switch (accion) {
        case Manual:
        case Interrumpida: okDos = Correr(dos, false, n); break;
        case Automatica: okDos = Correr(dos, true, 0); break;
        case AnularLaOtra: {
          const long suyo = uno.motor->NumeroTransmision() > 0 ? uno.motor->NumeroTransmision() : n;
          idAnulado = IdDe(suyo);
          anulada = dos.motor->AnularTransmision(suyo, "M", idAnulado) ? 1 : 0;
          break;
        }
      }
    };
    uno.avisos.alEstado = [&](const std::string& t) {
      if (!hecha && t.rfind(momento, 0) == 0) actuar();
    };
    if (std::string(momento) == "cierre")
      zip32::EstablecerGanchoDisco([&](const std::string& p) {
        if (!hecha && p.rfind("rename ", 0) == 0 && p.size() > 13 && p.substr(p.size() - 13) == " Archivos.zip") actuar();
        return 0;
      });
    const bool okUno = Correr(uno, automatica, n);
    zip32::EstablecerGanchoDisco({});
    uno.avisos.alEstado = nullptr;
    ASSERT_TRUE(hecha);
    // The interrupted run's workstation offers its row and the operator annuls it: by its row.
    long idInterrumpida = 0;
    std::string otraAntes;
    if (accion == Interrumpida && !okDos && dos.motor->NumeroTransmision() > 0 &&
        dos.motor->MensajeError().find("ya fue registrada") == std::string::npos) {
      idInterrumpida = std::stol(Consultar("SELECT IFNULL(MAX(ID), 0) FROM MV_TRANSMISIONES WHERE Responsable_Envio = "
                                           "'LUIS' AND ID > " + std::to_string(idAntes)).at(0));
      ASSERT_GT(idInterrumpida, 0);
      if (okUno) otraAntes = Fila(IdDe(uno.motor->NumeroTransmision()));
      EXPECT_TRUE(dos.motor->AnularTransmision(dos.motor->NumeroTransmision(), "M", idInterrumpida)) << Mensajes();
      if (okUno) {
        EXPECT_EQ(Fila(IdDe(uno.motor->NumeroTransmision())), otraAntes);
      }
      EXPECT_EQ(Fila(idInterrumpida).substr(0, Fila(idInterrumpida).find('|') + 4),
                "M" + std::to_string(dos.motor->NumeroTransmision()) + "|1|1");
    }

    // The database: a number is one row's, and no row is both closed and annulled.
    EXPECT_EQ(Repetidos(), std::vector<std::string>{});
    EXPECT_EQ(Consultar("SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE FECHAFIN IS NOT NULL AND ANULADO = 1"),
              std::vector<std::string>{"0"});
    // Each run: delivered with its own row and archive, or stopped at its number with nothing
    // written, or failed with its own row open or annulled.
    struct Corrida {
      Equipo& e;
      bool ok;
      bool corrio;
    } corridas[] = {{uno, okUno, true}, {dos, okDos, accion != AnularLaOtra}};
    for (const Corrida& c : corridas) {
      if (!c.corrio) continue;
      SCOPED_TRACE(c.e.nombre);
      const long numero = c.e.motor->NumeroTransmision();
      const bool tomado = c.e.motor->MensajeError().find("ya fue registrada") != std::string::npos;
      if (c.ok) {
        const long id = IdDe(numero);
        ASSERT_GT(id, idAntes);
        EXPECT_EQ(Fila(id), "M" + std::to_string(numero) + "|0|0|" + std::to_string(c.e.motor->RegistrosEnviados) + "|" +
                                c.e.motor->TablasTransmitidas);
        EXPECT_EQ(NumeroDelArchivo(c.e.carpeta), std::to_string(numero));
      } else if (tomado) {
        EXPECT_EQ(Contenido(c.e.carpeta), antes[&c.e == &uno ? 0 : 1]);
        EXPECT_EQ(Consultar("SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE ID > " + std::to_string(idAntes) +
                            " AND Responsable_Envio = '" + (&c.e == &uno ? "ANA" : "LUIS") + "'"),
                  std::vector<std::string>{"0"});
      } else {
        EXPECT_FALSE(fs::exists(c.e.carpeta + "/Archivos.zip")) << c.e.motor->MensajeError();
        const long id = IdDe(numero);
        ASSERT_GT(id, idAntes) << c.e.motor->MensajeError();
        EXPECT_EQ(Consultar("SELECT (FECHAFIN IS NULL) FROM MV_TRANSMISIONES WHERE ID = " + std::to_string(id)),
                  std::vector<std::string>{"1"});
      }
    }
    // An annulment from the other workstation: of the run's own row, only while it ran.
    if (anulada >= 0) {
      if (idAnulado <= idAntes) {
        EXPECT_EQ(anulada, 0);
        EXPECT_NE(Mensajes().find("No existe la transmisión N° " + std::to_string(n)), std::string::npos) << Mensajes();
        EXPECT_TRUE(okUno) << uno.motor->MensajeError();
      } else {
        EXPECT_EQ(anulada, 1) << Mensajes();
        EXPECT_FALSE(okUno);
        EXPECT_EQ(Fila(idAnulado).substr(0, Fila(idAnulado).find('|') + 4),
                  "M" + std::to_string(uno.motor->NumeroTransmision()) + "|1|1");
      }
    }
    EXPECT_EQ(Consultar("SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE ANULADO = 1 AND ID > " + std::to_string(idAntes)),
              std::vector<std::string>{std::to_string((anulada == 1 ? 1 : 0) + (idInterrumpida > 0 ? 1 : 0))});
    if (HasFailure()) break;
  }
}

// An annulment of a number that has no row of the kind: it says so, fails and touches nothing.
TEST_F(DosEquipos, UnaAnulacionSinRegistroLoDiceYNoTocaNada) {
  const auto marcas = Marcas();
  const auto log = Consultar("SELECT * FROM MV_TRANSMISIONES ORDER BY ID");
  const auto aplicaciones = Consultar("SELECT * FROM AUX_MV_APLICACION_TR ORDER BY rowid");
  struct Caso {
    long numero;
    const char* tipo;
    const char* mensaje;
  } casos[] = {{99, "M", "No existe la transmisión N° 99 de tipo M en MV_TRANSMISIONES: no se anuló nada."},
               {40, "M", "No existe la transmisión N° 40 de tipo M en MV_TRANSMISIONES: no se anuló nada."},
               {41, "T", "No existe la transmisión N° 41 de tipo T en MV_TRANSMISIONES: no se anuló nada."},
               {3, "t", "No existe la transmisión N° 3 de tipo T en MV_TRANSMISIONES: no se anuló nada."}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.numero) + c.tipo);
    dialogos_->shown.clear();
    EXPECT_FALSE(motor_->AnularTransmision(c.numero, c.tipo));
    ASSERT_EQ(dialogos_->shown.size(), 1u) << Mensajes();
    EXPECT_EQ(dialogos_->shown[0].prompt, c.mensaje);
    EXPECT_EQ(Marcas(), marcas);
    EXPECT_EQ(Consultar("SELECT * FROM MV_TRANSMISIONES ORDER BY ID"), log);
    EXPECT_EQ(Consultar("SELECT * FROM AUX_MV_APLICACION_TR ORDER BY rowid"), aplicaciones);
  }
}

// An older database holds two rows under one number: one delivered, one that never finished.
// Annulling the unfinished one (the form's offer names its row) leaves the delivered one, its
// marks and its archive as they are; the unfinished one's archive, in its own folder, is set
// aside.
TEST_F(DosEquipos, FilasQueCompartenNumeroQuedanAparte) {
  Equipo& uno = equipos_[0];
  ASSERT_TRUE(Correr(uno, false, 16)) << uno.motor->MensajeError();
  const long entregada = IdDe(16);
  const std::string filaEntregada = Fila(entregada);
  const auto marcas = Marcas();
  const std::string archivo = LeerArchivo(uno.carpeta + "/Archivos.zip");
  EjecutarSql(base_, "INSERT INTO MV_TRANSMISIONES (TIPO, TRANSMISION, FECHA, Responsable_Envio, ubicacion_archivo, "
                     "ANULADO, LOG) VALUES ('M', 16, '2026-12-01', 'LUIS', '" + uno.carpeta + "/*.dat', 0, 'V_TA_UNIDAD')");
  const long abierta = IdDe(16);
  ASSERT_GT(abierta, entregada);
  sentencias_.clear();
  EXPECT_TRUE(motor_->AnularTransmision(16, "M", abierta)) << Mensajes();
  EXPECT_EQ(Fila(entregada), filaEntregada);
  EXPECT_EQ(Fila(abierta), "M16|1|1||V_TA_UNIDAD");
  EXPECT_EQ(Marcas(), marcas);
  EXPECT_TRUE(LeerArchivo(uno.carpeta + "/Archivos.zip") == archivo);
  EXPECT_NE(std::find(sentencias_.begin(), sentencias_.end(),
                      "update MV_TRANSMISIONES set anulado = 1 where transmision = 16 and tipo = 'M' AND ID = " +
                          std::to_string(abierta)),
            sentencias_.end());

  // A third row of the number, killed in the other workstation's folder after its archive took
  // its place.
  const std::string otra = equipos_[1].carpeta;
  fs::copy_file(uno.carpeta + "/Archivos.zip", otra + "/Archivos.zip");
  EjecutarSql(base_, "INSERT INTO MV_TRANSMISIONES (TIPO, TRANSMISION, FECHA, Responsable_Envio, ubicacion_archivo, "
                     "ANULADO, LOG) VALUES ('M', 16, '2026-12-02', 'LUIS', '" + otra + "/*.dat', 0, 'V_TA_UNIDAD')");
  const long tercera = IdDe(16);
  EXPECT_TRUE(motor_->AnularTransmision(16, "M", tercera)) << Mensajes();
  EXPECT_EQ(Fila(entregada), filaEntregada);
  EXPECT_EQ(Marcas(), marcas);
  EXPECT_TRUE(LeerArchivo(uno.carpeta + "/Archivos.zip") == archivo);
  EXPECT_EQ(Contenido(otra), std::vector<std::string>{"Archivos.zip.incompleta-16"});
}

// A program that does not take its number (an older one on the other workstation) writes a
// row under the number of a running transmission. The run's log line and closing leave that
// row alone; annulling that row by itself leaves the delivered one and its marks.
TEST_F(DosEquipos, UnaFilaAjenaConElMismoNumeroNoSeToca) {
  Equipo& uno = equipos_[0];
  bool hecha = false;
  uno.avisos.alEstado = [&](const std::string& t) {
    if (hecha || t.rfind("Log:", 0) != 0) return;
    hecha = true;
    EjecutarSql(base_, "INSERT INTO MV_TRANSMISIONES (TIPO, TRANSMISION, FECHA, Responsable_Envio, registros_enviados, "
                       "ubicacion_archivo, ANULADO, LOG) VALUES ('M', 16, '2026-12-01', 'LUIS', 0, '" +
                           equipos_[1].carpeta + "/*.dat', 0, 'V_TA_UNIDAD')");
  };
  ASSERT_TRUE(Correr(uno, false, 16)) << uno.motor->MensajeError();
  ASSERT_TRUE(hecha);
  const auto ids = Consultar("SELECT ID FROM MV_TRANSMISIONES WHERE TIPO = 'M' AND TRANSMISION = 16 ORDER BY ID");
  ASSERT_EQ(ids.size(), 2u);
  const long propia = std::stol(ids[0]), ajena = std::stol(ids[1]);
  EXPECT_EQ(Fila(propia), "M16|0|0|" + std::to_string(uno.motor->RegistrosEnviados) + "|" + uno.motor->TablasTransmitidas);
  EXPECT_EQ(Fila(ajena), "M16|0|1|0|V_TA_UNIDAD");
  const auto marcas = Marcas();
  EXPECT_TRUE(motor_->AnularTransmision(16, "M", ajena)) << Mensajes();
  EXPECT_EQ(Fila(ajena), "M16|1|1|0|V_TA_UNIDAD");
  EXPECT_EQ(Fila(propia), "M16|0|0|" + std::to_string(uno.motor->RegistrosEnviados) + "|" + uno.motor->TablasTransmitidas);
  EXPECT_EQ(Marcas(), marcas);
  EXPECT_EQ(NumeroDelArchivo(uno.carpeta), "16");
}

// The statements of a run on its row name the row, on the road to Oracle too: the number is
// held by a table lock there (Oracle's reads never wait), the row's ID read back, and the
// per-table log line and the closing carry it.
TEST_F(DosEquipos, EnOracleElNumeroSeTomaConLaTablaBloqueada) {
  soporte::OracleGrabado oracle;
  oracle.respuesta = [](const std::string& sql) -> std::optional<std::string> {
    if (sql.rfind("SELECT MAX(ID) AS ID FROM MV_TRANSMISIONES", 0) == 0) return std::string("7");
    return std::nullopt;
  };
  DB_Dll ora;
  ora.gConnString = soporte::OracleGrabado::Cadena();
  ora.gCnn.Open(ora.gConnString);
  ora.gOpenFlag = true;
  ASSERT_TRUE(ora.EsOracle());
  envio::RegistroTransmision registro(ora);
  EXPECT_EQ(registro.Alta(16, "INSERT INTO MV_TRANSMISIONES (TIPO, TRANSMISION) VALUES ('M', ?)", {vb::Variant("  16")}),
            7);
  try {
    registro.AnotarTablas("16", "V_TA_UNIDAD", "V_TA_UNIDAD", 7);
  } catch (const vb::VbError&) {
    // The stand-in tells no rows changed: only the text matters here.
  }
  // The provider's own count before a streamed selection is no statement of the program.
  std::vector<std::string> textos;
  for (const auto& t : oracle.textos)
    if (t.rfind("SELECT COUNT(*) FROM (", 0) != 0) textos.push_back(t);
  EXPECT_EQ(textos,
            (std::vector<std::string>{
                "LOCK TABLE MV_TRANSMISIONES IN EXCLUSIVE MODE",
                "UPDATE MV_TRANSMISIONES SET ANULADO = ANULADO WHERE TIPO = 'M' AND TRANSMISION = 16",
                "INSERT INTO MV_TRANSMISIONES (TIPO, TRANSMISION) VALUES ('M', ?)",
                "SELECT MAX(ID) AS ID FROM MV_TRANSMISIONES WHERE TIPO = 'M' AND TRANSMISION = 16",
                "UPDATE MV_TRANSMISIONES SET LOG='V_TA_UNIDAD' WHERE TRANSMISION=16 AND TIPO='M' AND ID = 7"}));
  ora.gCnn.Close();
}

// A run's statements on the embedded engine name its row: the per-table log line, the claim of
// the closing and the closing.
TEST_F(DosEquipos, LasSentenciasDeLaCorridaNombranSuFila) {
  Equipo& uno = equipos_[0];
  std::vector<std::string> vistas;
  uno.motor->AlEjecutar = [&](const std::string& s) { vistas.push_back(s); };
  ASSERT_TRUE(Correr(uno, false, 16)) << uno.motor->MensajeError();
  const std::string id = " AND ID = " + std::to_string(IdDe(16));
  int log = 0, reserva = 0, cierre = 0;
  for (const auto& s : vistas) {
    if (s.rfind("UPDATE MV_TRANSMISIONES SET LOG=", 0) == 0) log += s.size() > id.size() && s.substr(s.size() - id.size()) == id ? 1 : -100;
    if (s.rfind("UPDATE MV_TRANSMISIONES SET ANULADO = ANULADO WHERE TRANSMISION", 0) == 0)
      reserva += s.find(id + " AND (ANULADO") != std::string::npos ? 1 : -100;
    if (s.rfind("UPDATE MV_Transmisiones SET Registros_Enviados", 0) == 0)
      cierre += s.size() > id.size() && s.substr(s.size() - id.size()) == id ? 1 : -100;
  }
  EXPECT_EQ(log, 27);
  EXPECT_EQ(reserva, 1);
  EXPECT_EQ(cierre, 1);
}

// The taking itself, raced by two threads with a connection each, on the embedded engine and
// on the ODBC road (SQLite's ODBC driver): exactly one takes the number.
class TomaDelNumero : public ::testing::TestWithParam<bool> {};

bool OdbcSqliteRegistrado() {
  const int r = std::system("odbcinst -q -d -n SQLite3 >/dev/null 2>&1");
  return r == 0;
}

TEST_P(TomaDelNumero, DosHilosUnNumeroUnaFila) {
  const bool odbc = GetParam();
  if (odbc && !OdbcSqliteRegistrado()) GTEST_SKIP() << "SQLite3 ODBC driver not registered";
  const std::string archivo = (fs::temp_directory_path() / ("velomar_toma_" + std::to_string(::getpid()) + ".db")).string();
  fs::remove(archivo);
  EjecutarSql(archivo,
              "CREATE TABLE MV_TRANSMISIONES (ID INTEGER PRIMARY KEY AUTOINCREMENT, TIPO CHAR(1) NOT NULL, "
              "TRANSMISION INTEGER NOT NULL, Responsable_Envio VARCHAR(50), ANULADO INTEGER DEFAULT 0, "
              "FECHAFIN DATETIME, LOG VARCHAR(1000));"
              "CREATE INDEX IX_MV_TRANSMISIONES ON MV_TRANSMISIONES (TIPO, TRANSMISION);");
  const std::string cadena = odbc ? "PROVIDER=MSDASQL;DRIVER={SQLite3};Database=" + archivo + ";Timeout=10000"
                                  : "Provider=SQLite;Data Source=" + archivo;
  const unsigned semilla = Semilla();
  SCOPED_TRACE("semilla=" + std::to_string(semilla) + " (VELOMAR_SEMILLA la repite)");
  std::mt19937 azar(semilla);
  for (long numero = 1; numero <= 12; ++numero) {
    SCOPED_TRACE("número " + std::to_string(numero));
    std::atomic<int> listos{0};
    long ids[2] = {-1, -1};
    std::string errores[2];
    const int pausa[2] = {static_cast<int>(azar() % 3), static_cast<int>(azar() % 3)};
    auto hilo = [&](int i) {
      DB_Dll db;
      try {
        db.gCnn.CommandTimeout = 10;
        db.gCnn.Open(cadena);
        envio::RegistroTransmision registro(db);
        ++listos;
        while (listos < 2) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(pausa[i]));
        ids[i] = registro.Alta(numero,
                               "INSERT INTO MV_TRANSMISIONES (TIPO, TRANSMISION, Responsable_Envio, ANULADO) VALUES "
                               "('M', ?, ?, 0)",
                               {vb::Variant(static_cast<int32_t>(numero)), vb::Variant(std::string(i ? "B" : "A"))});
      } catch (const vb::VbError& e) {
        errores[i] = e.description();
        ++listos;
      }
      if (db.gCnn.State() != 0) db.gCnn.Close();
    };
    std::thread a(hilo, 0), b(hilo, 1);
    a.join();
    b.join();
    EXPECT_EQ(errores[0] + errores[1], "");
    EXPECT_EQ((ids[0] > 0 ? 1 : 0) + (ids[1] > 0 ? 1 : 0), 1) << ids[0] << " " << ids[1];
    EXPECT_EQ(ids[0] == 0 || ids[1] == 0, true);
    EXPECT_EQ(Filas(archivo, "SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE TRANSMISION = " + std::to_string(numero)),
              std::vector<std::string>{"1"});
    EXPECT_EQ(Filas(archivo, "SELECT ID FROM MV_TRANSMISIONES WHERE TRANSMISION = " + std::to_string(numero)),
              std::vector<std::string>{std::to_string(std::max(ids[0], ids[1]))});
    if (HasFailure()) break;
  }
  fs::remove(archivo);
}

INSTANTIATE_TEST_SUITE_P(Caminos, TomaDelNumero, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "OdbcSqlite" : "Sqlite"; });

// A writer holds the database while the run closes: the closing waits out the time-out once,
// and the rest of the run's way out does not wait again; the earlier archive stays in place.
TEST_F(DosEquipos, ConLaBaseBloqueadaLaSalidaEsperaUnaSolaVez) {
  Equipo& uno = equipos_[0];
  ASSERT_TRUE(Correr(uno, true, 0)) << uno.motor->MensajeError();
  const std::string anterior = LeerArchivo(uno.carpeta + "/Archivos.zip");
  uno.db->gCnn.CommandTimeout = 1;
  sqlite3* escritor = nullptr;
  ASSERT_EQ(sqlite3_open(base_.c_str(), &escritor), SQLITE_OK);
  zip32::EstablecerGanchoDisco([&, hecho = false](const std::string& p) mutable {
    if (!hecho && p.rfind("rename ", 0) == 0 && p.size() > 13 && p.substr(p.size() - 13) == " Archivos.zip") {
      hecho = true;
      EXPECT_EQ(sqlite3_exec(escritor, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    return 0;
  });
  const long antes = uno.db->gCnn.TimeOuts();
  EXPECT_FALSE(Correr(uno, true, 0));
  zip32::EstablecerGanchoDisco({});
  sqlite3_exec(escritor, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(escritor);
  EXPECT_EQ(uno.db->gCnn.TimeOuts() - antes, 1);
  EXPECT_TRUE(LeerArchivo(uno.carpeta + "/Archivos.zip") == anterior);
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE TRANSMISION = 42 AND FECHAFIN IS NULL"),
            std::vector<std::string>{"1"});
}

}  // namespace
}  // namespace prueba_envio
