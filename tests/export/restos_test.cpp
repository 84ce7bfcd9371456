// What a killed transmission leaves in the export folder: the archive of a transmission that
// never closed is moved aside and temporary archives are removed, before a run uses the folder,
// on annulment, and never while another run holds the folder.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "common/Errores.h"
#include "export/Restos.h"
#include "outside/zip/Disco.h"
#include "tests/export/BaseExport.h"

namespace fs = std::filesystem;

namespace prueba_envio {
namespace {

class Restos : public BaseExport {
 protected:
  // An archive as a run leaves it once renamed into place: its control file names `numero`.
  void ArchivoDe(const std::string& numero, const std::string& nombre = "Archivos.zip") {
    ASSERT_TRUE(soporte::EscribirZip(envio_ + "/" + nombre, {{"CONTROLMA.DAT", "Trasmision\r\n" + numero + "\r\nANA\r\n"},
                                                           {"V_TA_UNIDAD.DAT", "  KG\tKilogramo\t\r\n"}}));
  }
  // Each file of the folder with the transmission its archive names ("" for any other file).
  std::map<std::string, std::string> ArchivosEnCarpeta() const {
    std::map<std::string, std::string> r;
    for (const auto& nombre : EnCarpeta()) {
      const std::string control = soporte::LeerEntradaZip(envio_ + "/" + nombre, "CONTROLMA.DAT");
      const size_t fin = control.find('\r', 12);
      r[nombre] = control.size() > 12 && fin != std::string::npos ? control.substr(12, fin - 12) : "";
    }
    return r;
  }
  void Tocar(const std::string& nombre) { std::ofstream(envio_ + "/" + nombre) << "x"; }
  // "Archivos.zip.anterior-15*" is the name a run marked; any other name is left as written.
  static std::string Nuestro(const std::string& nombre) {
    if (nombre.empty() || nombre.back() != '*') return nombre;
    const std::string base = "Archivos.zip.anterior-";
    return envio::NombreArchivoAnterior(nombre.substr(base.size(), nombre.size() - base.size() - 1), "k2m4p6r8t0v1x3z5");
  }
  std::vector<std::string> EnCarpeta() const {
    std::vector<std::string> r;
    for (const auto& e : fs::directory_iterator(envio_)) r.push_back(e.path().filename().string());
    std::sort(r.begin(), r.end());
    return r;
  }
};

TEST_F(Restos, ApartaElArchivoDeUnaTransmisionNoTerminadaYBorraSoloSusTemporales) {
  struct Caso {
    std::string numero;   // line 2 of the control file ("-" : no control file)
    std::string apartado; // name it is moved to ("" : stays Archivos.zip)
  };
  const Caso casos[] = {
      {"4", "Archivos.zip.incompleta-4"},    // open row
      {"99", "Archivos.zip.incompleta-99"},  // no row
      {"40", "Archivos.zip.incompleta-40"},  // only a closed row of kind T
      {"-", "Archivos.zip.incompleta"},      // unreadable control file
      {"2", "Archivos.zip.incompleta-2"},    // closed, then annulled
      {"3", ""},                             // finished: stays (ANULADO NULL)
      {"1", ""},                             // finished: stays (ANULADO 0)
  };
  EjecutarSql(base_, "UPDATE MV_TRANSMISIONES SET ANULADO = 1 WHERE TRANSMISION = 2");
  for (const auto& c : casos) {
    fs::remove_all(envio_);
    fs::create_directories(envio_);
    if (c.numero == "-")
      ASSERT_TRUE(soporte::EscribirZip(Zip(), {{"V_TA_UNIDAD.DAT", "x"}}));
    else
      ArchivoDe(c.numero);
    // What a killed compression leaves: our temporary name, with the run's mark, and the zip
    // library's beside it.
    for (const char* n : {"Archivos.zip.nuevo-0a1b2c3d4e5f6g7h", "Archivos.zip.nuevo-0a1b2c3d4e5f6g7h.X1y2Z3"}) Tocar(n);
    // The operator's own files, however close their names come to those.
    std::vector<std::string> esperado = {"Archivos.zip.nuevo", "Archivos.zip.nuevo.x1y2z3",
                                         "Archivos.zip.nuevo-0a1b2c3d4e5f6g7", "Archivos.zip.nuevo-0A1B2C3D4E5F6G7H",
                                         "Archivos.zip.backup", "Archivos.zip.viejo1", "Archivos.zip.2024ab",
                                         "PRECIOS.dat.bak001", "V_MA_PRECIOS.dat.copia1", "archivos.zip.Ab12Cd",
                                         "V_TA_UNIDAD.dat.Q1w2E3", "Archivos.zip.nuevo2", "archivos.zip.nuevo",
                                         "Archivos.zip.bak", "Archivos.zip.incompleta-7"};
    for (const auto& n : esperado) Tocar(n);
    auto lineas = envio::ApartarRestosDeArchivo(*db_, envio_, true);
    esperado.push_back(c.apartado.empty() ? "Archivos.zip" : c.apartado);
    std::sort(esperado.begin(), esperado.end());
    EXPECT_EQ(EnCarpeta(), esperado) << c.numero;
    // One line per removed file and one for the archive moved aside, also in the error log.
    EXPECT_EQ(lineas.size(), c.apartado.empty() ? 2u : 3u) << c.numero;
    const std::string log = LeerArchivo(RutaLogErrores());  // in the code page of the log
    for (const auto& l : lineas) EXPECT_NE(log.find(Cp1252(l)), std::string::npos) << l;
  }
}

// A run keeps the archive it replaces under "Archivos.zip.anterior-<its number>.<its mark>"
// until it closes. Killed at any step, the next start leaves the folder as that run would have:
// the earlier archive back when the run did not close, dropped when it did. Only names with
// the run's mark are its own ("*" below stands for one); the others are the operator's.
TEST_F(Restos, ElArchivoAnteriorDeUnaCorridaInterrumpidaVuelveOSeDescarta) {
  struct Caso {
    const char* momento;
    std::vector<std::pair<std::string, std::string>> antes;  // name, transmission of its archive
                                                             // ("=": a link to Archivos.zip, "x": not an archive)
    std::map<std::string, std::string> despues;
  };
  const Caso casos[] = {
      {"apartado, aún sin reemplazar",
       {{"Archivos.zip", "3"}, {"Archivos.zip.anterior-15*", "="}},
       {{"Archivos.zip", "3"}}},
      {"copiado (disco sin enlaces), aún sin reemplazar",
       {{"Archivos.zip", "3"}, {"Archivos.zip.anterior-15*", "3"}},
       {{"Archivos.zip", "3"}}},
      {"reemplazado, sin cerrar",
       {{"Archivos.zip", "15"}, {"Archivos.zip.anterior-15*", "3"}},
       {{"Archivos.zip", "3"}, {"Archivos.zip.incompleta-15", "15"}}},
      {"cerrado, sin descartar el anterior",
       {{"Archivos.zip", "3"}, {"Archivos.zip.anterior-3*", "1"}},
       {{"Archivos.zip", "3"}}},
      {"sin archivo en su lugar",
       {{"Archivos.zip.anterior-15*", "3"}},
       {{"Archivos.zip", "3"}}},
      {"cerrado, sin archivo en su lugar",
       {{"Archivos.zip.anterior-3*", "1"}},
       {}},
      {"el anterior tampoco había terminado",
       {{"Archivos.zip", "15"}, {"Archivos.zip.anterior-15*", "4"}},
       {{"Archivos.zip.incompleta-15", "15"}, {"Archivos.zip.incompleta-4", "4"}}},
      {"archivos del operador",
       {{"Archivos.zip", "3"}, {"Archivos.zip.anterior-15", "1"}, {"Archivos.zip.anterior", "2"},
        {"Archivos.zip.anterior-1x", "x"}, {"archivos.zip.anterior-3", "1"}},
       {{"Archivos.zip", "3"}, {"Archivos.zip.anterior-15", "1"}, {"Archivos.zip.anterior", "2"},
        {"Archivos.zip.anterior-1x", ""}, {"archivos.zip.anterior-3", "1"}}},
      {"archivos del operador, sin archivo en su lugar",
       {{"Archivos.zip.anterior-7", "x"}, {"Archivos.zip.anterior-3", "x"}},
       {{"Archivos.zip.anterior-7", ""}, {"Archivos.zip.anterior-3", ""}}},
      {"archivo del operador junto al de la transmisión que terminó",
       {{"Archivos.zip", "3"}, {"Archivos.zip.anterior-3", "x"}},
       {{"Archivos.zip", "3"}, {"Archivos.zip.anterior-3", ""}}},
  };
  for (const auto& c : casos) {
    fs::remove_all(envio_);
    fs::create_directories(envio_);
    for (const auto& [corto, numero] : c.antes) {
      const std::string nombre = Nuestro(corto);
      if (numero == "=") fs::create_hard_link(Zip(), envio_ + "/" + nombre);
      else if (numero == "x") Tocar(nombre);
      else ArchivoDe(numero, nombre);
    }
    envio::ApartarRestosDeArchivo(*db_, envio_, true);
    std::map<std::string, std::string> despues;
    for (const auto& [corto, numero] : c.despues) despues[Nuestro(corto)] = numero;
    EXPECT_EQ(ArchivosEnCarpeta(), despues) << c.momento;
  }
}

// On a disk without links the earlier archive is copied aside. A run killed before the copy
// is whole on the disk must not leave a part of it under the name of a kept archive, which no
// start would remove; under a temporary name of ours the next start removes it.
TEST_F(Restos, UnaCopiaAparteInterrumpidaNoQuedaComoArchivoAnterior) {
  ArchivoDe("3");
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    zip32::EstablecerGanchoDisco([](const std::string& paso) {
      if (paso.rfind("link ", 0) == 0) return EPERM;  // as a share or a removable disk answers
      if (paso.rfind("fsync ", 0) == 0 && paso != "fsync carpeta") ::_exit(9);  // killed mid-copy
      return 0;
    });
    envio::ArchivoAnterior anterior(Zip(), "15");
    anterior.Apartar();
    ::_exit(0);
  }
  int estado = 0;
  ::waitpid(pid, &estado, 0);
  ASSERT_TRUE(WIFEXITED(estado));
  ASSERT_EQ(WEXITSTATUS(estado), 9) << "the copy aside was never synced";
  for (const auto& nombre : EnCarpeta()) EXPECT_EQ(nombre.find("anterior"), std::string::npos) << nombre;
  envio::ApartarRestosDeArchivo(*db_, envio_, true);
  EXPECT_EQ(ArchivosEnCarpeta(), (std::map<std::string, std::string>{{"Archivos.zip", "3"}}));
}

TEST_F(Restos, NuncaPisaUnArchivoYaApartado) {
  ArchivoDe("4");
  envio::ApartarRestosDeArchivo(*db_, envio_, true);
  ArchivoDe("4");
  envio::ApartarRestosDeArchivo(*db_, envio_, true);
  EXPECT_EQ(EnCarpeta(), (std::vector<std::string>{"Archivos.zip.incompleta-4", "Archivos.zip.incompleta-4-2"}));
}

TEST_F(Restos, UnaCarpetaEnUsoPorOtraTransmisionNoSeToca) {
  ArchivoDe("4");
  Tocar("Archivos.zip.nuevo");
  int fd = ::open(envio_.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  EXPECT_TRUE(envio::ApartarRestosDeArchivo(*db_, envio_, true).empty());
  ::close(fd);
  EXPECT_EQ(EnCarpeta(), (std::vector<std::string>{"Archivos.zip", "Archivos.zip.nuevo"}));
}

// A run that fails must not leave the unfinished archive of an earlier run looking finished.
TEST_F(Restos, UnaTransmisionQueFallaNoDejaComoTerminadoElArchivoDeOtraAbierta) {
  for (bool automatica : {false, true}) {
    fs::remove_all(envio_);
    fs::create_directories(envio_);
    ArchivoDe("4");
    Tocar("Archivos.zip.nuevo-zz9yy8xx7ww6vv5u.zz9yy8");
    fs::create_directories(envio_ + "/V_TA_RUBROS.dat");  // this run's table fails
    if (automatica)
      EXPECT_FALSE(motor_->GeneraAutomatica());
    else
      motor_->TransmitirMaestros();
    EXPECT_FALSE(motor_->Exito());
    EXPECT_FALSE(fs::exists(Zip())) << automatica;
    EXPECT_FALSE(fs::exists(envio_ + "/Archivos.zip.nuevo-zz9yy8xx7ww6vv5u.zz9yy8")) << automatica;
    EXPECT_EQ(soporte::LeerEntradaZip(envio_ + "/Archivos.zip.incompleta-4", "CONTROLMA.DAT").substr(0, 15),
              "Trasmision\r\n4\r\n")
        << automatica;
  }
}

TEST_F(Restos, LaAnulacionApartaElArchivoDeLaTransmisionAnulada) {
  ArchivoDe("4");
  ASSERT_TRUE(motor_->AnularTransmision(4, "M")) << Mensajes();
  EXPECT_EQ(EnCarpeta(), (std::vector<std::string>{"Archivos.zip.incompleta-4"}));
}

// A finished transmission that was annulled all the same (as older programs of the family
// did: the program itself annuls only unfinished ones) no longer stands as the finished
// archive, neither at the next start nor brought back again.
TEST_F(Restos, ElArchivoDeUnaTransmisionCerradaYAnuladaSeAparta) {
  motor_->TransmitirMaestros();
  ASSERT_TRUE(motor_->Exito()) << motor_->MensajeError();
  const std::string enviado = LeerArchivo(Zip());
  EjecutarSql(base_, "UPDATE MV_TRANSMISIONES SET ANULADO = 1 WHERE TRANSMISION = 15");
  envio::ApartarRestosDeArchivo(*db_, envio_, true);
  EXPECT_EQ(EnCarpeta(), (std::vector<std::string>{"Archivos.zip.incompleta-15"}));
  EXPECT_TRUE(LeerArchivo(envio_ + "/Archivos.zip.incompleta-15") == enviado);
  // Brought back as a copy kept elsewhere would be: the next start sets it aside again.
  std::ofstream(Zip(), std::ios::binary) << enviado;
  const auto lineas = envio::ApartarRestosDeArchivo(*db_, envio_, true);
  EXPECT_EQ(EnCarpeta(), (std::vector<std::string>{"Archivos.zip.incompleta-15", "Archivos.zip.incompleta-15-2"}));
  // The operator is told why: it was annulled, not left unfinished.
  ASSERT_EQ(lineas.size(), 1u);
  EXPECT_NE(lineas[0].find("la transmisión N° 15 fue anulada."), std::string::npos) << lineas[0];
}

}  // namespace
}  // namespace prueba_envio
