// Two programs on one database and one export folder: a run paused at its closing while another
// workstation annuls, and the operator's own files under the names the program uses. The
// database decides between a run and an annulment; the folder keeps every file the program
// did not make.
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#include "db/DB_Dll.h"
#include "export/RegistroTransmision.h"
#include "export/Restos.h"
#include "outside/zip/Disco.h"
#include "tests/export/BaseExport.h"

namespace fs = std::filesystem;

namespace prueba_envio {
namespace {

class Concurrencia : public BaseExport {
 protected:
  void TearDown() override {
    zip32::EstablecerGanchoDisco({});
    otro_.reset();
    if (otraDb_ && otraDb_->gCnn.State() != 0) otraDb_->gCnn.Close();
    otraDb_.reset();
    BaseExport::TearDown();
  }
  // The engine of another workstation: its own connection to the same database.
  envio::MotorTransmision& Otro() {
    if (!otro_) {
      otraDb_ = std::make_shared<DB_Dll>();
      otraDb_->gDBName = base_;
      otraDb_->gEsAdmin = true;
      otraDb_->gCnn.Open("Provider=SQLite;Data Source=" + base_);
      otraDb_->gOpenFlag = true;
      otro_ = std::make_unique<envio::MotorTransmision>(otrosAvisos_, *otraDb_);
    }
    return *otro_;
  }
  // Runs `alCerrar` once, when the run is about to rename its archive into place.
  void PausarAlCerrar(std::function<void()> alCerrar) {
    zip32::EstablecerGanchoDisco([this, f = std::move(alCerrar), hecho = false](const std::string& p) mutable {
      if (!hecho && p.rfind("rename ", 0) == 0 && p.size() > 13 && p.substr(p.size() - 13) == " Archivos.zip") {
        hecho = true;
        f();
      }
      return 0;
    });
  }
  bool Correr(bool automatica) {
    const bool ok = automatica ? motor_->GeneraAutomatica() : (motor_->TransmitirMaestros(), motor_->Exito());
    zip32::EstablecerGanchoDisco({});
    return ok;
  }
  std::vector<std::string> ArchivosZip() const {
    std::vector<std::string> r;
    for (const auto& e : fs::directory_iterator(envio_))
      if (e.path().filename().string().rfind("Archivos.zip", 0) == 0) r.push_back(e.path().filename().string());
    std::sort(r.begin(), r.end());
    return r;
  }
  std::string Fila(const std::string& numero) {
    return Consultar("SELECT IFNULL(ANULADO, '') || '|' || (FECHAFIN IS NULL) FROM MV_TRANSMISIONES WHERE TIPO = 'M' "
                     "AND TRANSMISION = " + numero).at(0);
  }

  std::shared_ptr<DB_Dll> otraDb_;
  AvisosGrabados otrosAvisos_;
  std::unique_ptr<envio::MotorTransmision> otro_;
};

// Annulled from another workstation while it was closing: the run fails as any failed closing
// does and says why; its rows stay unmarked and the earlier archive is back in its place.
TEST_F(Concurrencia, UnaCorridaAnuladaMientrasSeGenerabaNoSeCierra) {
  motor_->entradas.Transmision = "10";
  motor_->TransmitirMaestros();
  ASSERT_TRUE(motor_->Exito()) << motor_->MensajeError();
  const std::string anterior = LeerArchivo(Zip());
  for (bool automatica : {false, true}) {
    SCOPED_TRACE(automatica ? "automatica" : "manual");
    const auto marcas = Marcas();
    motor_->entradas.Transmision = "11";
    dialogos_->shown.clear();
    avisos_.estados.clear();
    std::string numero = automatica ? "" : "11";
    bool anulada = false;
    PausarAlCerrar([&] {
      if (numero.empty()) numero = std::to_string(motor_->NumeroTransmision());
      anulada = Otro().AnularTransmision(std::stol(numero), "M");
    });
    EXPECT_FALSE(Correr(automatica));
    // The status line tells how the run ended, not the step it was in.
    ASSERT_FALSE(avisos_.estados.empty());
    EXPECT_EQ(avisos_.estados.back(), motor_->MensajeError());
    EXPECT_TRUE(anulada) << otrosAvisos_.ventana.size();
    EXPECT_TRUE(motor_->HuboError);
    EXPECT_NE(motor_->MensajeError().find("La transmisión N° " + numero + " fue anulada mientras se generaba"),
              std::string::npos)
        << motor_->MensajeError();
    EXPECT_EQ(Marcas(), marcas);
    EXPECT_EQ(Fila(numero), "1|1");
    EXPECT_TRUE(LeerArchivo(Zip()) == anterior);
    EXPECT_EQ(ArchivosZip(), std::vector<std::string>{"Archivos.zip"});
  }
}

// The other order: the run closed while the operator was still answering the offer. The
// annulment leaves it as it is and says so.
TEST_F(Concurrencia, UnaTransmisionQueTerminoNoSeAnula) {
  motor_->TransmitirMaestros();
  ASSERT_TRUE(motor_->Exito()) << motor_->MensajeError();
  const auto marcas = Marcas();
  const std::string enviado = LeerArchivo(Zip());
  EXPECT_FALSE(Otro().AnularTransmision(15, "M"));
  EXPECT_EQ(Marcas(), marcas);
  EXPECT_EQ(Fila("15"), "0|0");
  EXPECT_TRUE(LeerArchivo(Zip()) == enviado);
  EXPECT_NE(Mensajes().find("La transmisión N° 15 terminó"), std::string::npos) << Mensajes();
}

// An annulment cannot settle a folder a run holds: it says so, and that run, failing, settles
// it before letting it go. An annulled archive never stays as Archivos.zip.
TEST_F(Concurrencia, LaCarpetaQueUnaAnulacionNoPudoRevisarLaRevisaQuienLaTiene) {
  motor_->entradas.Transmision = "10";
  motor_->TransmitirMaestros();
  ASSERT_TRUE(motor_->Exito()) << motor_->MensajeError();
  const std::string archivo10 = LeerArchivo(Zip());
  motor_->entradas.Transmision = "11";
  PausarAlCerrar([&] {
    // Transmission 10 annulled the way an older program of the family did, closed or not.
    EjecutarSql(base_, "UPDATE MV_TRANSMISIONES SET ANULADO = 1 WHERE TRANSMISION = 10");
    ASSERT_TRUE(Otro().AnularTransmision(11, "M"));
  });
  EXPECT_FALSE(Correr(false));
  EXPECT_NE(Mensajes().find("está en uso por una transmisión en curso"), std::string::npos) << Mensajes();
  EXPECT_EQ(ArchivosZip(), std::vector<std::string>{"Archivos.zip.incompleta-10"});
  EXPECT_TRUE(LeerArchivo(envio_ + "/Archivos.zip.incompleta-10") == archivo10);
}

// The operator keeps copies of archives in the export folder, under the names the program's
// leftovers once had. Neither the settlement nor the next run deletes, moves or replaces them.
TEST_F(Concurrencia, LosArchivosDelOperadorNoSeTocan) {
  motor_->entradas.Transmision = "10";
  motor_->TransmitirMaestros();
  ASSERT_TRUE(motor_->Exito()) << motor_->MensajeError();
  const std::string archivo10 = LeerArchivo(Zip());
  motor_->entradas.Transmision = "15";
  motor_->TransmitirMaestros();
  ASSERT_TRUE(motor_->Exito()) << motor_->MensajeError();
  const std::string archivo15 = LeerArchivo(Zip());
  struct Caso {
    const char* nombre;
    std::function<void()> plantar;
    std::map<std::string, std::string> delOperador;  // name -> bytes that must stay
  };
  const Caso casos[] = {
      {"copia del archivo en su lugar", [&] { fs::copy_file(Zip(), envio_ + "/Archivos.zip.anterior-15"); },
       {{"Archivos.zip.anterior-15", archivo15}}},
      {"archivo en su lugar renombrado", [&] { fs::rename(Zip(), envio_ + "/Archivos.zip.anterior-15"); },
       {{"Archivos.zip.anterior-15", archivo15}}},
      {"archivo más viejo guardado", [&] { std::ofstream(envio_ + "/Archivos.zip.anterior-15", std::ios::binary) << archivo10; },
       {{"Archivos.zip.anterior-15", archivo10}}},
      {"bajo los nombres de los temporales de la compresión",
       [&] {
         std::ofstream(envio_ + "/Archivos.zip.nuevo") << "borrador";
         std::ofstream(envio_ + "/Archivos.zip.nuevo.copia1") << "otro borrador";
       },
       {{"Archivos.zip.nuevo", "borrador"}, {"Archivos.zip.nuevo.copia1", "otro borrador"}}},
      {"con el número de la corrida que sigue",
       [&] { std::ofstream(envio_ + "/Archivos.zip.anterior-16", std::ios::binary) << archivo10; },
       {{"Archivos.zip.anterior-16", archivo10}}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    fs::remove_all(envio_);
    fs::create_directories(envio_);
    std::ofstream(Zip(), std::ios::binary) << archivo15;
    c.plantar();
    const auto lineas = envio::ApartarRestosDeArchivo(*db_, envio_, true);
    for (const auto& l : lineas) {
      EXPECT_EQ(l.find("anterior-"), std::string::npos) << l;
    }
    motor_->entradas.Transmision = "16";
    motor_->TransmitirMaestros();
    EXPECT_TRUE(motor_->Exito()) << motor_->MensajeError();
    for (const auto& [nombre, bytes] : c.delOperador) EXPECT_TRUE(LeerArchivo(envio_ + "/" + nombre) == bytes) << nombre;
    envio::ApartarRestosDeArchivo(*db_, envio_, true);
    for (const auto& [nombre, bytes] : c.delOperador) EXPECT_TRUE(LeerArchivo(envio_ + "/" + nombre) == bytes) << nombre;
    EjecutarSql(base_, "DELETE FROM MV_TRANSMISIONES WHERE TRANSMISION = 16");
  }
}

// A file of the operator's stands under the very name the run wants for the earlier archive:
// the run takes another name and the file stays as it was.
TEST_F(Concurrencia, UnNombreTomadoPorElOperadorHaceElegirOtro) {
  motor_->entradas.Transmision = "10";
  motor_->TransmitirMaestros();
  ASSERT_TRUE(motor_->Exito()) << motor_->MensajeError();
  std::string tomado;
  zip32::EstablecerGanchoDisco([&](const std::string& p) {
    if (tomado.empty() && p.rfind("link Archivos.zip ", 0) == 0) {
      tomado = p.substr(18);
      std::ofstream(envio_ + "/" + tomado) << "del operador";
    }
    return 0;
  });
  motor_->entradas.Transmision = "11";
  const bool ok = Correr(false);
  ASSERT_FALSE(tomado.empty());
  EXPECT_TRUE(ok) << motor_->MensajeError();
  EXPECT_EQ(LeerArchivo(envio_ + "/" + tomado), "del operador");
  EXPECT_EQ(ArchivosZip(), (std::vector<std::string>{"Archivos.zip", tomado}));
}

}  // namespace
}  // namespace prueba_envio

namespace prueba_envio {
namespace {

// The states the log row's owner tells, and its statements that take the row: plain SQL, which
// the Oracle dialect leaves as it is.
TEST_F(Concurrencia, ElRegistroSeTomaSoloEnElEstadoQueCorresponde) {
  std::vector<std::string> vistas;
  envio::RegistroTransmision registro(*db_, [&](const std::string& s) { vistas.push_back(s); });
  EjecutarSql(base_, "UPDATE MV_TRANSMISIONES SET ANULADO = 1 WHERE TRANSMISION = 2");
  EXPECT_TRUE(registro.ReservarCierre("4"));
  EXPECT_FALSE(registro.ReservarCierre("2"));
  EXPECT_EQ(registro.ReservarAnulacion(4), envio::EstadoRegistro::Abierta);
  EXPECT_EQ(registro.ReservarAnulacion(3), envio::EstadoRegistro::Cerrada);
  EXPECT_EQ(registro.ReservarAnulacion(2), envio::EstadoRegistro::Anulada);
  EXPECT_EQ(registro.ReservarAnulacion(99), envio::EstadoRegistro::SinRegistro);
  // Taking the row changes nothing in it (ANULADO Null stays Null).
  EXPECT_TRUE(registro.ReservarCierre("3"));
  EXPECT_EQ(Consultar("SELECT TRANSMISION || '=' || IFNULL(ANULADO, 'N') FROM MV_TRANSMISIONES WHERE TIPO = 'M' "
                      "ORDER BY TRANSMISION"),
            (std::vector<std::string>{"1=0", "2=1", "3=N", "4=0", "5=0"}));
  DB_Dll oracle;
  oracle.gConnString = "Provider=OraOLEDB.Oracle.1;Data Source=VENTAS;User Id=u;Password=p;";
  ASSERT_TRUE(oracle.EsOracle());
  size_t tomas = 0;
  for (const auto& s : vistas)
    if (s.rfind("UPDATE MV_TRANSMISIONES SET ANULADO = ANULADO", 0) == 0) {
      ++tomas;
      EXPECT_EQ(oracle.ORACLE_Dicc(s), s);
    }
  EXPECT_EQ(tomas, 7u);
}

}  // namespace
}  // namespace prueba_envio
