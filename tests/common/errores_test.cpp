/*
 * Tests the error-reporting paths. It checks AvisarError's prompt, title, style and returned
 * answer, and the single CRLF-ended Cp1252 line each report appends to KZERR.LOG. It checks that
 * passwords are hidden, and how the log is opened when the temp folder is shared or holds a
 * symbolic link. It also checks GrabarErrorAux's row in AUX_ERR, InformarErrorConversion's choice
 * of dialog from the native error, and RegistrarExcepcion's line for the exception being handled.
 * Dialogs are scripted through dialogos_: its answers queue feeds each box in turn, and its shown
 * list records what appeared.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <regex>

#include "BaseDePrueba.h"
#include "common/Errores.h"
#include "common/Sesion.h"
#include "outside/data/Ado.h"
#include "db/DB_Dll.h"
#include "outside/helpers/FuncionesGenerales.h"
#include "outside/helpers/FuncionesSistema.h"
#include "outside/runtime/Cp1252.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/TextFile.h"

namespace {

using prueba::SesionSqlite;

// Splits the log on CRLF and decodes each line from Cp1252; a last line without CRLF is still
// returned, and an empty file gives no lines.
std::vector<std::string> LineasLog(const std::string& carpeta) {
  std::string bytes = prueba::LeerArchivo(carpeta + "/KZERR.LOG");
  std::vector<std::string> lineas;
  size_t p = 0;
  while (p < bytes.size()) {
    size_t q = bytes.find("\r\n", p);
    if (q == std::string::npos) q = bytes.size();
    lineas.push_back(sys::FromCp1252(bytes.substr(p, q - p)));
    p = q + 2;
  }
  return lineas;
}

TEST_F(SesionSqlite, AvisarErrorRespuestasYLinea) {
  struct {
    int respuesta;
    const char* palabra;
  } casos[] = {{4, "Reintentar"}, {5, "Ignorar"}, {3, "Abortar"}, {2, "Cancelar"}, {6, "Sí"}, {7, "No"}};
  // Each call consumes one queued answer, and the log must name the button matching that answer
  // code.
  for (const auto& c : casos) {
    dialogos_->answers.push_back(c.respuesta);
    EXPECT_EQ(AvisarError(ErrInfo{-2147217900, "  mal  ", "Velomar"}, std::nullopt, std::string("Rutina1")), c.respuesta);
  }
  ASSERT_EQ(dialogos_->shown.size(), 6u);
  // The description is trimmed, and the error number appears in parentheses.
  EXPECT_EQ(dialogos_->shown[0].prompt, "Ha ocurrido el Siguiente Error (-2147217900) mal");
  // The title joins the source and the routine with " - ", then adds the fixed warning text.
  EXPECT_EQ(dialogos_->shown[0].title, "Velomar - Rutina1 Aviso al operador!!! - 2 ");
  EXPECT_EQ(dialogos_->shown[0].style, 18);
  auto lineas = LineasLog(carpeta_);
  ASSERT_EQ(lineas.size(), 6u);
  // Only each line's tail is compared, because the line starts with the date and time.
  for (size_t i = 0; i < 6; ++i) {
    std::string cola = " Rutina: - Rutina1 Mensaje Ha ocurrido el Siguiente Error (-2147217900) mal Respondió : " +
                       std::string(casos[i].palabra);
    ASSERT_GE(lineas[i].size(), cola.size());
    EXPECT_EQ(lineas[i].substr(lineas[i].size() - cola.size()), cola);
  }
}

TEST_F(SesionSqlite, AvisarErrorSinRutinaEstiloCeroYNumeroCero) {
  dialogos_->answers.push_back(1);
  // With no routine, the title drops the " - Rutina" part and the log keeps an empty routine
  // field.
  EXPECT_EQ(AvisarError(ErrInfo{5, "x", "Fuente"}, 0), 1);
  ASSERT_EQ(dialogos_->shown.size(), 1u);
  EXPECT_EQ(dialogos_->shown[0].title, "Fuente Aviso al operador!!! - 2 ");
  auto lineas = LineasLog(carpeta_);
  ASSERT_EQ(lineas.size(), 1u);
  EXPECT_NE(lineas[0].find(" Rutina:  Mensaje Ha ocurrido el Siguiente Error (5) x Respondió : "), std::string::npos);
  // Answer 1 has no button word, so the line ends right after the label.
  const std::string fin = "Respondió : ";
  EXPECT_EQ(lineas[0].substr(lineas[0].size() - fin.size()), fin);
  // Error 0: nothing shown or logged.
  EXPECT_EQ(AvisarError(ErrInfo{0, "nada", "Fuente"}), 0);
  EXPECT_EQ(dialogos_->shown.size(), 1u);
  EXPECT_EQ(LineasLog(carpeta_).size(), 1u);
}

TEST_F(SesionSqlite, AvisarErrorEscribeUnaSolaLineaExacta) {
  // A description of several lines is shown as it is, but logged on one line.
  dialogos_->answers.push_back(5);
  // The prompt keeps the CR, LF and tab, but in the log each becomes a blank after trimming, so
  // each report stays on one line.
  AvisarError(ErrInfo{-7, " primera\r\nsegunda\tfin ", "Fuente"}, std::nullopt, std::string("Exportar"));
  ASSERT_EQ(dialogos_->shown.size(), 1u);
  EXPECT_EQ(dialogos_->shown[0].prompt, "Ha ocurrido el Siguiente Error (-7) primera\r\nsegunda\tfin");
  const std::string bytes = prueba::LeerArchivo(carpeta_ + "/KZERR.LOG");
  // Matched against the raw bytes: four-digit year and seconds, \xF3 as the Cp1252 byte for the
  // accented o, and a closing CRLF.
  const std::regex linea(
      "\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d Rutina: - Exportar Mensaje Ha ocurrido el Siguiente Error "
      "\\(-7\\) primera  segunda fin Respondi\xF3 : Ignorar\r\n");
  EXPECT_TRUE(std::regex_match(bytes, linea)) << bytes;
}

TEST_F(SesionSqlite, AvisarErrorNoMuestraNiRegistraClaves) {
  dialogos_->answers.push_back(3);
  // The description carries a connection string with PWD; neither the prompt nor the log may
  // contain its value.
  AvisarError(ErrInfo{3709, "No se pudo abrir: Server=S;UID=u;PWD=secreta1;", "Velomar"});
  ASSERT_EQ(dialogos_->shown.size(), 1u);
  EXPECT_EQ(dialogos_->shown[0].prompt.find("secreta1"), std::string::npos);
  EXPECT_EQ(prueba::LeerArchivo(carpeta_ + "/KZERR.LOG").find("secreta1"), std::string::npos);
}

// The error log may sit in a folder others can write to (temp / TEMP naming a shared folder):
// a link planted there under the log's name must not make any writer of the log append to
// the link's target, and the log is never readable by others.
class RegistroDeErrores : public SesionSqlite {
 protected:
  // Points TMPDIR at a private folder made for the test, remembering the old value; the victim
  // holds known text, so any write through a link shows.
  void SetUp() override {
    SesionSqlite::SetUp();
    privada_ = carpeta_ + "/privada";
    victima_ = carpeta_ + "/victima.txt";
    std::filesystem::create_directories(privada_);
    std::ofstream(victima_) << "intacto\n";
    const char* antes = std::getenv("TMPDIR");
    if (antes) tmpdirAntes_ = antes;
    setenv("TMPDIR", privada_.c_str(), 1);
  }
  // Restores TMPDIR, or removes it when it had no value before.
  void TearDown() override {
    if (tmpdirAntes_.empty()) unsetenv("TMPDIR");
    else setenv("TMPDIR", tmpdirAntes_.c_str(), 1);
    SesionSqlite::TearDown();
  }
  // A folder of the given mode holding KZERR.LOG as a link to the victim, named by "temp".
  std::string CarpetaConEnlace(const std::string& nombre, mode_t modo) {
    const std::string carpeta = carpeta_ + "/" + nombre;
    std::filesystem::create_directories(carpeta);
    ::chmod(carpeta.c_str(), modo);
    // The log's name in that folder is a link to the victim, and "temp" is then set to the folder
    // so that log writers look there.
    std::filesystem::create_symlink(victima_, carpeta + "/KZERR.LOG");
    setenv("temp", carpeta.c_str(), 1);
    return carpeta;
  }
  // Reads the log in the folder TempFolder resolves to, which SetUp pointed at the private folder
  // through TMPDIR.
  std::string RegistroPrivado() const { return prueba::LeerArchivo(sys::TempFolder() + "/KZERR.LOG"); }
  // Permission bits of a path, following links, or 0 when stat fails.
  static mode_t Modo(const std::string& ruta) {
    struct stat st {};
    return ::stat(ruta.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
  }

  // An empty tmpdirAntes_ means TMPDIR was unset.
  std::string privada_, victima_, tmpdirAntes_;
};

TEST_F(RegistroDeErrores, CarpetaCompartidaOAjenaNoSeUsaYElEnlaceNoSeSigue) {
  struct Caso {
    const char* carpeta;
    mode_t modo;
    bool ajena;  // owned by someone else (only root can set that up)
  } casos[] = {{"abierta", 0777, false}, {"pegajosa", 01777, false}, {"propia", 0700, false}, {"ajena", 0700, true}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.carpeta);
    // Changing a folder's owner needs root, so that case is skipped otherwise.
    if (c.ajena && ::geteuid() != 0) continue;
    const std::string carpeta = CarpetaConEnlace(c.carpeta, c.modo);
    if (c.ajena) {
      // Gives the folder another owner, uid and gid 65534.
      ASSERT_EQ(::chown(carpeta.c_str(), 65534, 65534), 0);
    }
    // A mark unique to the case lets the private log be searched for this report alone.
    const std::string marca = std::string("marca-") + c.carpeta;
    dialogos_->answers.push_back(3);
    AvisarError(ErrInfo{7, marca, "Velomar"});
    EXPECT_EQ(prueba::LeerArchivo(victima_), "intacto\n");
    EXPECT_NE(RegistroPrivado().find(marca), std::string::npos);
  }
}

TEST_F(RegistroDeErrores, CadaEscritorAbreElRegistroSinSeguirEnlaces) {
  const std::string compartida = CarpetaConEnlace("propia", 0700);
  // Writers that name the file themselves, and the database class's default beside the program.
  const std::string propio = compartida + "/propio.log";
  std::filesystem::create_symlink(victima_, propio);
  // Links also stand at propio.log and at the log name in the program folder, so writers that
  // choose their own file meet a link as well.
  std::filesystem::create_symlink(victima_, carpeta_ + "/KZERR.LOG");
  helpers::FuncionesGenerales funciones;
  struct Escritor {
    const char* nombre;
    std::function<void(const std::string& marca)> escribir;
    // Writers given propio.log only have to leave the victim alone.
    bool alRegistroPrivado;  // the line is kept in the private folder instead
  } escritores[] = {
      {"AvisarError", [](const std::string& m) { AvisarError(ErrInfo{7, m, "Velomar"}); }, true},
      {"RegistrarEnLog", [](const std::string& m) { RegistrarEnLog("Rutina", m); }, true},
      {"TratarError", [&](const std::string& m) { funciones.TratarError(vb::VbError(7, m, "Velomar")); }, true},
      {"desatendido", [](const std::string& m) { ui::UnattendedDialogs().MsgBox(m, ui::vbOKOnly, "Velomar"); }, true},
      {"TratamientoErrores", [](const std::string& m) { DB_Dll().TratamientoErrores(vb::VbError(7, m, "Velomar")); },
       true},
      {"TratarError con su archivo",
       [&](const std::string& m) {
         helpers::FuncionesGenerales f;
         f.ArchivoErrores = propio;
         f.TratarError(vb::VbError(7, m, "Velomar"));
       },
       false},
      {"TratamientoErrores con su archivo",
       [&](const std::string& m) {
         DB_Dll db;
         db.gLogErr = propio;
         db.TratamientoErrores(vb::VbError(7, m, "Velomar"));
       },
       false},
  };
  // Writers run in order against the same links, and the victim is checked after each one.
  for (const Escritor& e : escritores) {
    SCOPED_TRACE(e.nombre);
    const std::string marca = std::string("marca de ") + e.nombre;
    e.escribir(marca);
    EXPECT_EQ(prueba::LeerArchivo(victima_), "intacto\n");
    if (e.alRegistroPrivado) {
      EXPECT_NE(RegistroPrivado().find(marca), std::string::npos);
    }
  }
  // Once every writer has run, the private log has only owner read and write.
  EXPECT_EQ(Modo(sys::TempFolder() + "/KZERR.LOG"), 0600u);
}

TEST_F(RegistroDeErrores, ElRegistroSeCreaYQuedaSoloParaSuDuenio) {
  const std::string carpeta = carpeta_ + "/temporal";
  std::filesystem::create_directories(carpeta);
  ::chmod(carpeta.c_str(), 0700);
  setenv("temp", carpeta.c_str(), 1);
  const std::string registro = carpeta + "/KZERR.LOG";
  // An unattended message box writes the log, and a newly created log gets mode 0600.
  ui::UnattendedDialogs().MsgBox("nuevo", ui::vbOKOnly, "Velomar");
  EXPECT_EQ(Modo(registro), 0600u);
  // A log an older version left readable by all is closed again.
  ::chmod(registro.c_str(), 0644);
  // The next write brings a loosened mode back to 0600 and still appends.
  RegistrarEnLog("Rutina", "otra linea");
  EXPECT_EQ(Modo(registro), 0600u);
  EXPECT_NE(prueba::LeerArchivo(registro).find("otra linea"), std::string::npos);
}

TEST_F(SesionSqlite, GrabarErrorAuxCortaLaDescripcion) {
  ASSERT_TRUE(Iniciar(Linea()).ok);
  std::string proceso;
  // A 300-character description is stored cut to 250, and proceso is an output set to the program
  // name.
  GrabarErrorAux("INSERT INTO X VALUES (1)", proceso, 547, std::string(300, 'd'));
  EXPECT_EQ(proceso, "VELOMAR");
  auto filas = Consultar("SELECT Proceso, Error, length(Descripcion), SQL, Usuario FROM AUX_ERR");
  ASSERT_EQ(filas.size(), 1u);
  // Columns come back joined with "|", and Usuario is the session user.
  EXPECT_EQ(filas[0], "VELOMAR|547|250|INSERT INTO X VALUES (1)|juan");
  // The time as "dd/mm/yy hh:mm" text, and the computer's name.
  auto otros = Consultar("SELECT fecha, PC FROM AUX_ERR");
  ASSERT_EQ(otros.size(), 1u);
  EXPECT_TRUE(std::regex_match(otros[0], std::regex(R"(\d\d/\d\d/\d\d \d\d:\d\d\|.+)"))) << otros[0];
  // The time fills the first fourteen characters and the separator the fifteenth, so the rest is
  // the computer name.
  EXPECT_EQ(otros[0].substr(15), gSistema().NombreEquipo());
  // A missing table loses the row quietly (logged), never raises.
  prueba::Ejecutar(base_, "DROP TABLE AUX_ERR;");
  EXPECT_NO_THROW(GrabarErrorAux("x", proceso, 1, "d"));
  // The lost row still leaves a log line naming GrabarErrorAux.
  EXPECT_NE(prueba::LeerArchivo(carpeta_ + "/KZERR.LOG").find("GrabarErrorAux"), std::string::npos);
}

TEST_F(SesionSqlite, InformarErrorConversion) {
  ASSERT_TRUE(Iniciar(Linea()).ok);
  dialogos_->shown.clear();
  // The main connection's error collection decides which dialog appears, and each case refills it.
  ado::Errors& errores = ConexionDB().gCnn.errors();
  struct {
    long numero;
    long nativo;  // 0: no database error
    const char* titulo;
    int respuesta;  // the scripted answer (for the general dialog)
    int devuelve;
  } casos[] = {{3421, 0, "Error en conversion de datos", 0, 0},
               {-2147217873, 1010, "Error en conversion de datos ", 0, 0},
               {-2147217873, 515, "Error en conversion de datos - NULOS NO PERMITIDO", 0, 0},
               {-2147217873, 2627, "Clave Duplicada", 0, 0},
               {-2147217873, 547, "Velomar - Actualizar Datos Aviso al operador!!! - 2 ", 5, 5},
               {13, 0, "Velomar - Actualizar Datos Aviso al operador!!! - 2 ", 6, 0}};
  // Per case: 3421, and native errors 1010, 515 and 2627, get fixed titles and return 0; native
  // 547 and error 13 use the general dialog, which returns 5 for 547 but 0 for 13 despite the
  // queued 6.
  for (const auto& c : casos) {
    errores.Clear();
    if (c.nativo) errores.Add(ado::Error{c.numero, "descripcion", "SQLite", "23000", c.nativo});
    if (c.respuesta) dialogos_->answers.push_back(c.respuesta);
    dialogos_->shown.clear();
    EXPECT_EQ(InformarErrorConversion(ErrInfo{c.numero, "desc", "Velomar"}, "CAMPO1"), c.devuelve) << c.nativo;
    ASSERT_EQ(dialogos_->shown.size(), 1u) << c.nativo;
    EXPECT_EQ(dialogos_->shown[0].title, c.titulo);
    // After these three native codes are reported, the connection's errors are cleared.
    if (c.nativo == 1010 || c.nativo == 515 || c.nativo == 2627) {
      EXPECT_EQ(errores.Count(), 0);
    }
  }
  // Emptied so that later tests start with no stale errors.
  errores.Clear();
}

TEST_F(SesionSqlite, RegistrarExcepcionDejaLaLineaDelErrorQueSeTrata) {
  struct {
    std::function<void()> lanzar;
    const char* mensaje;
  } casos[] = {
      {[] { throw vb::VbError(3709, "sin conexion"); }, "(3709) sin conexion"},
      {[] { throw std::runtime_error("fallo propio"); }, "(5) fallo propio"},
  };
  // Each case throws inside try and reports from catch, so RegistrarExcepcion reads the exception
  // being handled.
  for (const auto& c : casos) {
    try {
      c.lanzar();
    } catch (...) {
      RegistrarExcepcion("CmbSearch_KeyDown");
    }
  }
  auto lineas = LineasLog(carpeta_);
  ASSERT_EQ(lineas.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    // A VbError keeps its own number, while a std::runtime_error is logged as 5.
    const std::string cola = std::string(" Rutina: - CmbSearch_KeyDown Mensaje ") + casos[i].mensaje + " Respondió : ";
    ASSERT_GE(lineas[i].size(), cola.size());
    EXPECT_EQ(lineas[i].substr(lineas[i].size() - cola.size()), cola);
  }
}

}  // namespace
