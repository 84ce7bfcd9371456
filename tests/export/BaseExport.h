// The fixture database (schema + seed) in a temporary folder, a database object on it,
// scripted dialogs and a sink that records what the engine reports.
#pragma once
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <zip.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/ModGlobal.h"
#include "db/DB_Dll.h"
#include "export/Transmision.h"
#include "outside/data/SqliteDialect.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/Regional.h"

namespace prueba_envio {

inline QApplication* App() {
  static int argc = 1;
  static char nombre[] = "export_tests";
  static char* argv[] = {nombre, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return app;
}

inline std::string LeerArchivo(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

inline void EjecutarSql(const std::string& archivo, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(archivo.c_str(), &db), SQLITE_OK);
  ado::sqlite::RegisterSqlServerCompat(db);
  char* err = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
  std::string msg = err ? err : "";
  sqlite3_free(err);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << msg;
}

// Rows as text ("" for NULL), columns joined by "|".
inline std::vector<std::string> Filas(const std::string& archivo, const std::string& sql) {
  std::vector<std::string> filas;
  sqlite3* db = nullptr;
  if (sqlite3_open(archivo.c_str(), &db) != SQLITE_OK) return filas;
  ado::sqlite::RegisterSqlServerCompat(db);
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::string f;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        if (i) f += "|";
        const unsigned char* t = sqlite3_column_text(st, i);
        f += t ? reinterpret_cast<const char*>(t) : "";
      }
      filas.push_back(f);
    }
  } else {
    ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql;
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return filas;
}

// Entry names of an archive, in order, and the bytes of one entry.
inline std::vector<std::string> EntradasZip(const std::string& archivo) {
  std::vector<std::string> r;
  int err = 0;
  zip_t* za = zip_open(archivo.c_str(), ZIP_RDONLY, &err);
  if (!za) return r;
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) r.push_back(zip_get_name(za, static_cast<zip_uint64_t>(i), 0));
  zip_discard(za);
  return r;
}

inline std::string LeerEntradaZip(const std::string& archivo, const std::string& nombre) {
  int err = 0;
  zip_t* za = zip_open(archivo.c_str(), ZIP_RDONLY, &err);
  if (!za) return "<sin archivo>";
  std::string r;
  zip_file_t* f = zip_fopen(za, nombre.c_str(), 0);
  if (!f) {
    zip_discard(za);
    return "<sin entrada " + nombre + ">";
  }
  char buf[4096];
  zip_int64_t n;
  while ((n = zip_fread(f, buf, sizeof buf)) > 0) r.append(buf, static_cast<size_t>(n));
  zip_fclose(f);
  zip_discard(za);
  return r;
}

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

class BaseExport : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_TRUE(dir_.isValid());
    raiz_ = dir_.path().toStdString();
    base_ = raiz_ + "/EMPRESA.db";
    carpeta_ = raiz_ + "/ENVIAR";
    std::filesystem::create_directories(carpeta_);
    sys::SetProgramFolder(raiz_);
    setenv("VELOMAR_ENVIAR", carpeta_.c_str(), 1);
    setenv("temp", raiz_.c_str(), 1);
    sys::Regional::set(sys::Regional{});
    const std::string fixtures = VELOMAR_FIXTURES_DIR;
    EjecutarSql(base_, LeerArchivo(fixtures + "/schema_sqlite.sql"));
    EjecutarSql(base_, LeerArchivo(fixtures + "/seed.sql"));
    dialogos_ = std::make_shared<ui::ScriptedDialogs>();
    override_ = std::make_unique<ui::DialogsOverride>(dialogos_);
    NuevaSesion();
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
    motor_->entradas.Carpeta = carpeta_;
    motor_->entradas.chkPrecios = 1;
  }
  void TearDown() override {
    motor_.reset();
    SetConexionDB(nullptr);
    if (db_->gCnn.State() != 0) db_->gCnn.Close();
    db_.reset();
    CerrarSesion();
    override_.reset();
    unsetenv("VELOMAR_ENVIAR");
    unsetenv("temp");
    sys::SetProgramFolder("");
  }

  std::vector<std::string> Consultar(const std::string& sql) const { return Filas(base_, sql); }
  std::string Zip() const { return carpeta_ + "/Archivos.zip"; }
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

  QTemporaryDir dir_;
  std::string raiz_, base_, carpeta_;
  std::shared_ptr<ui::ScriptedDialogs> dialogos_;
  std::unique_ptr<ui::DialogsOverride> override_;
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
