// The fixture database (schema + seed) in a temporary folder, a database object on it,
// scripted dialogs and a sink that records what the engine reports.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "export/Transmision.h"
#include "tests/support/Sesion.h"
#include "tests/support/Zip.h"
#include "tests/support/Semilla.h"

namespace prueba_envio {

using soporte::LeerArchivo;
inline void EjecutarSql(const std::string& archivo, const std::string& sql) { soporte::Ejecutar(archivo, sql); }
// Rows as text ("" for NULL), columns joined by "|"; a statement that does not prepare fails the test.
inline std::vector<std::string> Filas(const std::string& archivo, const std::string& sql) {
  return soporte::Filas(archivo, sql, soporte::SiFalla::Falla);
}

using soporte::EntradasZip;

// The seed of a property test: VELOMAR_SEMILLA when set (to repeat a failure), else a fresh one.
// Tests print it in every failure.
inline unsigned SemillaDePrueba() { return soporte::Semilla(); }
inline std::string TrazaSemilla(unsigned semilla) { return soporte::TextoSemilla(semilla); }
using soporte::LeerEntradaZip;

// What the engine reported.
struct AvisosGrabados : envio::AvisosTransmision {
  std::vector<double> progreso;
  std::vector<std::string> estados;
  std::vector<std::string> logs;
  std::vector<std::string> ventana;  // "Mostrar:t", "texto|d1|d2", "Cerrar"
  int cancelarEn = -1;               // ActualizarProgreso number (0-based) that reports cancel
  int actualizaciones = 0;
  void Progreso(double p) override { progreso.push_back(p); }
  void Estado(const std::string& t) override { estados.push_back(t); }
  void Log(const std::string& t) override { logs.push_back(t); }
  void MostrarProgreso(const std::string& t, bool) override { ventana.push_back("Mostrar:" + t); }
  bool ActualizarProgreso(const std::string& t, const std::string& d1, const std::string& d2) override {
    ventana.push_back(t + "|" + d1 + "|" + d2);
    return actualizaciones++ == cancelarEn;
  }
  void CerrarProgreso() override { ventana.push_back("Cerrar"); }
};

// The program folder holds the database EMPRESA.db and the export folder ENVIAR.
class BaseExport : public soporte::SesionDePrueba {
 protected:
  void SetUp() override {
    siFalla_ = soporte::SiFalla::Falla;
    PrepararPrograma("export_tests", "EMPRESA.db");
    envio_ = carpeta_ + "/ENVIAR";
    std::filesystem::create_directories(envio_);
    setenv("VELOMAR_ENVIAR", envio_.c_str(), 1);
    soporte::CrearBaseDeFixture(base_, true);
    EmpezarSesion(false);
    db_ = std::make_shared<DB_Dll>();
    db_->gDBName = base_;
    db_->gEsAdmin = true;
    db_->gCnn.Open("Provider=SQLite;Data Source=" + base_);
    db_->gOpenFlag = true;
    SetConexionDB(db_);
    motor_ = std::make_unique<envio::MotorTransmision>(avisos_, *db_);
    motor_->UnidadNegocio = "   1";
    motor_->UsuarioLogeado = "ADMIN";
    motor_->AlEjecutar = [this](const std::string& s) { sentencias_.push_back(s); };
    motor_->entradas.Transmision = "15";
    motor_->entradas.ResponsableEnvio = "ANA";
    motor_->entradas.Carpeta = envio_;
    motor_->entradas.chkPrecios = 1;
  }
  void TearDown() override {
    motor_.reset();
    SetConexionDB(nullptr);
    if (db_->gCnn.State() != 0) db_->gCnn.Close();
    db_.reset();
    unsetenv("VELOMAR_ENVIAR");
    SesionDePrueba::TearDown();
  }

  std::string Zip() const { return envio_ + "/Archivos.zip"; }
  // TRANSMISION of every row of the master tables (and the optional ones), for snapshots.
  std::map<std::string, std::vector<std::string>> Marcas() const {
    std::map<std::string, std::vector<std::string>> r;
    // TA_PAISES starts without the column; the export adds it.
    for (const char* t : envio::kTablasMaestras)
      if (std::string(t) != "TA_PAISES") r[t] = Filas(base_, std::string("SELECT TRANSMISION FROM ") + t + " ORDER BY rowid");
    r["TA_PAISES"] = Filas(base_, "SELECT COUNT(*) FROM pragma_table_info('TA_PAISES') WHERE name = 'TRANSMISION'");
    if (r["TA_PAISES"] == std::vector<std::string>{"1"})
      r["TA_PAISES"] = Filas(base_, "SELECT IFNULL(TRANSMISION, '') FROM TA_PAISES ORDER BY rowid");
    else
      r["TA_PAISES"] = {"", "", ""};
    for (const char* t : envio::kTablasOpcionales)
      r[t] = Filas(base_, std::string("SELECT TRANSMISION FROM ") + t + " ORDER BY rowid");
    return r;
  }
  // The messages the scripted dialogs showed.
  std::string Mensajes() const {
    std::string r;
    for (const auto& s : dialogos_->shown) r += s.prompt + "\n";
    return r;
  }

  std::string envio_;  // the export folder
  std::shared_ptr<DB_Dll> db_;
  AvisosGrabados avisos_;
  std::unique_ptr<envio::MotorTransmision> motor_;
  std::vector<std::string> sentencias_;
};

// UTF-8 text as the Windows-1252 bytes the files hold.
inline std::string Cp1252(const std::string& utf8) {
  std::string r;
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      r.push_back(static_cast<char>(c));
    } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
      unsigned cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
      r.push_back(static_cast<char>(cp));  // Latin-1 range only, enough for the fixture
      ++i;
    }
  }
  return r;
}

}  // namespace prueba_envio
