// The transmission drivers: the manual run, the control file, the closing of a transmission
// and the unattended run.
#include "export/Transmision.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "common/Errores.h"
#include "common/Sesion.h"
#include "db/DB_Dll.h"
#include "export/RegistroTransmision.h"
#include "export/Restos.h"
#include "outside/data/Ado.h"
#include "outside/helpers/Helpers.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/ErrorLog.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/Process.h"
#include "outside/runtime/Strings.h"
#include "outside/runtime/TextFile.h"
#include "outside/zip/Compresor.h"
#include "outside/zip/Disco.h"

namespace fs = std::filesystem;

namespace envio {

namespace {

constexpr const char* kTituloAviso = "Aviso al operador";

helpers::FuncionesGenerales& fg() { return gFunciones(); }

// The database name line of the control file: the embedded engine names its database by a
// file, whose name without folder and extension is the database's name.
std::string NombreBase(DB_Dll& db) {
  std::string nombre = vb::Trim(db.gDBName);
  if (db.gCnn.State() == ado::adStateOpen && db.gCnn.provider() == ado::Provider::Sqlite)
    nombre = fs::path(nombre).stem().string();
  return nombre;
}

// The responsible name is one line of the control file, whose lines have fixed places, and the
// log row stores the same text: a line break or a TAB in it is a blank.
std::string ResponsableEnUnaLinea(const std::string& responsable) {
  return vb::Trim(fg().FormatearCampoExport(responsable));
}

std::string ListaParaMensaje(const std::vector<std::string>& v) {
  std::string r;
  for (const auto& s : v) r += (r.empty() ? "" : ", ") + s;
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Sinks and small helpers

void AvisosVentanaProgreso::MostrarProgreso(const std::string& titulo, bool permitirCancelar) {
  gProgreso().MostrarProgreso(titulo, permitirCancelar);
}

bool AvisosVentanaProgreso::ActualizarProgreso(const std::string& texto, const std::string& detalle1,
                                               const std::string& detalle2) {
  std::optional<std::string_view> d1, d2;
  if (!detalle1.empty()) d1 = detalle1;
  if (!detalle2.empty()) d2 = detalle2;
  return gProgreso().ActualizarProgreso(texto, d1, d2);
}

void AvisosVentanaProgreso::CerrarProgreso() { gProgreso().CerrarProgreso(); }

void AvisosVentanaProgreso::Ceder() { sys::DoEvents(); }

long NumeroTransmisionValido(const std::string& texto) {
  std::string t = vb::Trim(texto);
  bool ok = !t.empty() && t.size() <= 9;
  for (char c : t) ok = ok && c >= '0' && c <= '9';
  long n = ok ? std::stol(t) : 0;
  if (!ok || n <= 0 || n > kNumeroTransmisionMaximo)
    throw vb::VbError(13, "El número de transmisión debe ser un número entero entre 1 y " +
                              std::to_string(kNumeroTransmisionMaximo) + ": '" + texto + "'");
  return n;
}

long NumeroTransmisionSiguiente(long ultimo) {
  if (ultimo >= kNumeroTransmisionMaximo) return 0;
  return ultimo < 1 ? 1 : ultimo + 1;
}

std::string MensajeNumeracionAgotada(long ultimo) {
  return "La numeración de las transmisiones está agotada: la mayor registrada en MV_TRANSMISIONES es la N° " +
         std::to_string(ultimo) + " y ningún número puede pasar de " + std::to_string(kNumeroTransmisionMaximo) +
         ". No se puede generar otra transmisión hasta que el administrador de la base de datos corrija los "
         "números más altos de MV_TRANSMISIONES.";
}

long MotorTransmision::Ejecutar(const std::string& sql, const std::vector<vb::Variant>& params) {
  if (AlEjecutar) AlEjecutar(sql);
  long afectadas = 0;
  db().gCnn.Execute(sql, &afectadas, params);
  return afectadas;
}

// Opens a selection with the restricted-table rules applied (the connection applies the Oracle
// dialect). A streamed selection reads rows as they are needed instead of all at once.
void MotorTransmision::AbrirSeleccion(const std::string& sql, ado::Recordset& rs, bool leerEnFlujo, bool anotar) {
  if (anotar && AlEjecutar) AlEjecutar(sql);
  std::string texto = db().SS_TSinonimos(sql);
  if (rs.State() != ado::adStateClosed) rs.Close();
  rs.CursorLocation = leerEnFlujo ? ado::adUseServer : ado::adUseClient;
  rs.Open(texto, db().gCnn, ado::adOpenForwardOnly, ado::adLockReadOnly, -1);
}

int MotorTransmision::ManejarErrorTransmision(const vb::VbError& e) {
  fg().RestablecerEstado(false);
  HuboError = true;
  int r = InformarErrorConversion(ErrInfo::From(e), "");
  if (r != vb::vbRetry) {
    std::string fallo = pasoActual_.empty() ? e.description() : pasoActual_ + ": " + e.description();
    if (resultado_.mensajeError.empty()) {
      resultado_.mensajeError = fallo;
      resultado_.mensajeMostrado = true;  // the error box above told it
    }
  }
  return r;
}

// ---------------------------------------------------------------------------------------------
// Control file

std::string MotorTransmision::LineaColumnas(const std::vector<std::string>& columnas) {
  std::string linea;
  const size_t n = columnas.size();
  for (size_t i = 0; i < n; ++i) {
    const std::string& nombre = columnas[i];
    if (vb::EqualsText(nombre, "ID") || vb::EqualsText(nombre, "IMAGEN")) continue;
    if (i + 1 < n) {
      bool entreCorchetes = vb::EqualsText(nombre, "DEBE-HABER") || vb::EqualsText(nombre, "NUMERO ASIENTO");
      linea += entreCorchetes ? "[" + nombre + "]" : nombre;
      linea += " | ";
    } else {
      linea += nombre;
    }
  }
  return linea;
}

void MotorTransmision::GrabarCamposControl(sys::TextFile& control, const std::string& tabla) {
  ado::Recordset rs;
  AbrirSeleccion("SELECT TOP 1 * FROM " + tabla, rs, false);
  std::vector<std::string> columnas;
  const long n = rs.FieldCount();
  columnas.reserve(static_cast<size_t>(n));
  for (long i = 0; i < n; ++i) {
    columnas.push_back(rs.Fields(i).Name);
    avisos_.Ceder();
  }
  // The bar shows the section's column count over the run's maximum, as it always did.
  avisos_.Progreso(static_cast<double>(n + 5) * 100.0 / static_cast<double>(MaximoProgreso));
  rs.Close();
  control.writeLine(tabla);
  control.writeLine(LineaColumnas(columnas));
  control.writeLine("");
}

void MotorTransmision::EscribirEncabezadoControl(sys::TextFile& control, const std::string& numero,
                                                 const std::string& responsable, const std::string& carpeta,
                                                 bool precios) {
  control.writeLine("Trasmision");  // the family's spelling, as its files carry it
  control.writeLine(vb::Trim(numero));
  control.writeLine(ResponsableEnUnaLinea(responsable));
  control.writeLine(fg().AgregarBarra(carpeta) + "ControlMA.dat");
  control.writeLine(NombreBase(db()));
  control.writeLine(precios ? "PRECIOS_SI" : "PRECIOS_NO");
}

namespace {

// The export folder must exist and take new files before anything is written or recorded.
void ComprobarCarpeta(const std::string& carpeta) {
  std::error_code ec;
  if (vb::Trim(carpeta).empty()) throw vb::VbError(76, "No se indicó la carpeta de exportación");
  if (!fs::is_directory(fs::path(carpeta), ec))
    throw vb::VbError(76, "La carpeta de exportación no existe: " + carpeta);
  if (::access(carpeta.c_str(), W_OK | X_OK) != 0)
    throw vb::VbError(75, "No se puede escribir en la carpeta de exportación: " + carpeta);
}

// A run defers the tables' marks to its end; whatever happens, nothing stays pending.
class MarcasDiferidas {
 public:
  MarcasDiferidas(bool& diferir, std::function<void()> limpiar) : diferir_(diferir), limpiar_(std::move(limpiar)) {
    diferir_ = true;
  }
  ~MarcasDiferidas() {
    diferir_ = false;
    limpiar_();
  }

 private:
  bool& diferir_;
  std::function<void()> limpiar_;
};

// An exported table's file goes to the run's compressor at once, unless it went as it was written.
void EntregarAlCompresor(zip32::Compresor& compresor, const std::string& carpeta, const std::string& tabla) {
  if (compresor.Agregada(vb::UCase(tabla) + ".DAT")) return;
  compresor.Agregar(vb::UCase(tabla) + ".DAT", zip32::ResolverSinMayusculas(fg().AgregarBarra(carpeta) + tabla + ".dat"));
}

}  // namespace

// The engine writes each table's file into the run's compressor while the run lasts.
class CompresorDeLaEjecucion {
 public:
  CompresorDeLaEjecucion(MotorTransmision& m, zip32::Compresor& c) : m_(m) { m_.compresor_ = &c; }
  ~CompresorDeLaEjecucion() { m_.compresor_ = nullptr; }
  CompresorDeLaEjecucion(const CompresorDeLaEjecucion&) = delete;
  CompresorDeLaEjecucion& operator=(const CompresorDeLaEjecucion&) = delete;

 private:
  MotorTransmision& m_;
};

// ---------------------------------------------------------------------------------------------
// Closing of a transmission: the archive first, then the closing update.

bool MotorTransmision::TerminarTransmision(const std::string& carpeta, const std::vector<std::string>& tablas,
                                           zip32::Compresor* compresor) {
  const std::string numero = std::to_string(resultado_.numero);
  if (!resultado_.tablasFallidas.empty()) {
    DescartarPendientes();
    resultado_.mensajeError = "La transmisión N° " + numero + " quedó incompleta: " +
                    (primeraCausa_.empty() ? "" : primeraCausa_ + "; ") + "no se exportaron las tablas " +
                    ListaParaMensaje(resultado_.tablasFallidas) +
                    ". No se generó el archivo comprimido, no se marcó ninguna fila y la transmisión quedó abierta.";
    return false;
  }
  std::vector<std::string> esperados{"CONTROLMA.DAT"};
  for (const auto& t : tablas) esperados.push_back(vb::UCase(t) + ".DAT");
  const std::string dir = fg().AgregarBarra(carpeta);
  // The closing takes a while on a large run: the operator sees which step it is in.
  avisos_.Estado("Comprimiendo");
  avisos_.Progreso(0);
  // A run that fails leaves the archive that stood there before it.
  ArchivoAnterior anterior(dir + "Archivos.zip", numero);
  const std::string sinApartar = anterior.Apartar();
  if (sinApartar.empty()) {
    resultado_.archivo = ComprimirArchivosDat(dir, "*.DAT", dir + "Archivos.zip", [this] { avisos_.Ceder(); }, esperados, compresor);
  } else {
    resultado_.archivo = ResultadoZip();
    resultado_.archivo.archivo = dir + "Archivos.zip";
    resultado_.archivo.error = sinApartar;
  }
  if (resultado_.archivo.ok) {
    for (const auto& e : esperados) {
      bool esta = false;
      for (const auto& n : resultado_.archivo.entradas) esta = esta || vb::EqualsText(n, e);
      if (!esta) {
        resultado_.archivo.ok = false;
        resultado_.archivo.error = "falta " + e + " en el archivo comprimido";
      }
    }
  }
  if (!resultado_.archivo.ok) {
    DescartarPendientes();
    // As for a table, a full disk is the folder's and the first thing the operator reads. The
    // archive's errors end with the system's cause.
    const bool discoLleno = resultado_.archivo.error.ends_with(": " + zip32::TextoErrorSistema(ENOSPC)) ||
                            resultado_.archivo.error.ends_with(": " + zip32::TextoErrorSistema(EDQUOT));
    resultado_.mensajeError = "La transmisión N° " + numero + " quedó incompleta: " +
                    (discoLleno ? "disco lleno en " + carpeta + "; " : "") + "no se pudo generar " + dir +
                    "Archivos.zip (" + resultado_.archivo.error + "). Los archivos exportados quedan en la carpeta, no se marcó " +
                    "ninguna fila y la transmisión quedó abierta.";
    return false;
  }
  // The rows that travel in the archive are marked, and the transmission closed, together. A
  // retransmission marks none: only its closing update runs.
  avisos_.Estado(entradas.ChkMovimientos == 0 ? "Marcando registros transmitidos" : "Cerrando la transmisión");
  avisos_.Progreso(0);
  bool cerrada = false, anulada = false;
  pasoActual_ = "Cierre de la transmisión";
  vb::RunSteps({[&] {
                 // Oracle may refuse the serializable closing when another user commits meanwhile.
                 db::ReintentarSiNoSerializa(db(), [&] { anulada = !MarcarPendientesYCerrar(numero); });
                 cerrada = !anulada;
               }},
               [this](const vb::VbError& e) { return ManejarErrorTransmision(e); });
  if (anulada) {
    DescartarPendientes();
    anterior.Restituir();
    resultado_.archivo.ok = false;
    resultado_.mensajeError = "La transmisión N° " + numero +
                    " fue anulada mientras se generaba: no se cerró, se eliminó su archivo comprimido y no se marcó "
                    "ninguna fila.";
  } else if (!cerrada) {
    DescartarPendientes();
    // An archive whose rows are not marked must not travel as a finished transmission.
    anterior.Restituir();
    resultado_.archivo.ok = false;
    // A retransmission (the unattended run) marks nothing: only its closing update failed.
    const bool marcaba = entradas.ChkMovimientos == 0;
    resultado_.mensajeError = "La transmisión N° " + numero + " quedó incompleta: " +
                    (marcaba ? "no se pudieron marcar las filas enviadas"
                             : "no se pudo cerrar su registro en MV_TRANSMISIONES") +
                    " (" + resultado_.mensajeError + "). Se eliminó el archivo comprimido, " +
                    (marcaba ? "no se marcó ninguna fila y la transmisión" : "y la transmisión") + " quedó abierta.";
  } else {
    anterior.Descartar();
  }
  return cerrada;
}

// ---------------------------------------------------------------------------------------------
// One transmission run. The manual and the unattended run differ only in what Corrida holds.

namespace {

// The log row of a transmission, open until the closing update. The number travels as text,
// right-aligned in 4, and the time as the text of a time of day, as the family's programs
// read them.
// The manual run binds the kind and the annulled flag; the unattended run has them in its
// text, with two blanks before VALUES: both are the family's own statements.
struct AltaRegistro {
  const char* sql;
  bool tipoYAnulado;  // the kind and the annulled flag are bound values
};
constexpr AltaRegistro kAltaManual{"INSERT INTO MV_TRANSMISIONES (Tipo,Transmision,fecha,Hora,Responsable_Envio,"
                                   "registros_enviados,ubicacion_archivo,anulado) VALUES (?,?,?,?,?,?,?,?)",
                                   true};
constexpr AltaRegistro kAltaAutomatica{"INSERT INTO MV_TRANSMISIONES (TIPO,TRANSMISION,FECHA,HORA,Responsable_Envio,"
                                       "registros_enviados,ubicacion_archivo,ANULADO)  VALUES('M',?,?,?,?,?,?,0)",
                                       false};

}  // namespace

struct MotorTransmision::Corrida {
  std::string carpeta;
  // The next number after the largest of the log (the unattended run) instead of the inputs'.
  bool numeroSiguiente = false;
  // The send folder is made when missing (one step), instead of only checked.
  bool crearCarpeta = false;
  // The steps show in the sink's progress window, which closes on any failure and at the end.
  bool ventanaProgreso = false;
  // Every row again, none marked, no price list: the inputs the exports read are set so.
  bool retransmitir = false;
  // The optional tables too, each when it exists.
  bool opcionales = false;
  // The responsible of the control file and the log row, read where it is written.
  const std::string* responsable = nullptr;
  bool precios = false;  // "PRECIOS_SI"
  AltaRegistro alta = kAltaManual;
  std::string ubicacion;  // ubicacion_archivo of the log row
  // What a preparation that failed without saying why reports.
  const char* sinPreparar = "";
  // The mail dialog after a successful run, when chkMail is 1.
  bool ofrecerMail = false;
};

// What the phases of one run share: its kind, the folder's lock, its number once taken, and
// the run's own handling of progress and failures.
struct MotorTransmision::EstadoCorrida {
  MotorTransmision& m;
  const Corrida& c;
  // One run at a time per export folder: a second run into the same folder (another process,
  // a scheduled run overlapping a manual one) would overwrite and move the first one's files.
  CorridaEnCarpeta bloqueo;
  std::string numero;  // empty until the preparation took a valid one

  // The progress window's lines, when the run shows one.
  void Ventana(const std::string& texto, const std::string& d1 = "", const std::string& d2 = "") {
    if (c.ventanaProgreso) m.avisos_.ActualizarProgreso(texto, d1, d2);
  }
  void ArrancarBarra() {
    m.AvanceProgreso = 0;
    m.MaximoProgreso = 2500;
    m.avisos_.Progreso(0);
  }
  int Manejar(const vb::VbError& e) {
    if (c.ventanaProgreso) {
      fg().RestablecerEstado(false);
      m.avisos_.CerrarProgreso();
    }
    return m.ManejarErrorTransmision(e);
  }
  vb::ErrorHandler Manejador() {
    return [this](const vb::VbError& e) { return Manejar(e); };
  }
  // A step that names itself in a failure's message.
  vb::Step Paso(std::string nombre, std::function<void()> f) {
    return [this, nombre = std::move(nombre), f = std::move(f)] {
      m.pasoActual_ = nombre;
      f();
    };
  }
  bool Fallar(const std::string& porDefecto) {
    if (m.resultado_.mensajeError.empty()) m.resultado_.mensajeError = porDefecto;
    m.HuboError = true;
    if (c.ventanaProgreso) m.avisos_.CerrarProgreso();
    return false;
  }
};

ResultadoTransmision MotorTransmision::Transmitir(const Corrida& c) {
  MarcaEnCurso enCurso(enCurso_);
  if (!enCurso.Tomado()) return ResultadoTransmision{};
  MarcasDiferidas diferidas(diferirMarcas_, [this] { DescartarPendientes(); });
  EmpezarCorrida();
  EstadoCorrida r{*this, c, {}, {}};
  // A run that stops before anything of it was sent gives its number back.
  auto devolver = [this] {
    // After a wait on a lock it would only wait again: the row stays open without tables,
    // never offered, as a killed run leaves it.
    if (idRegistro_ == 0 || db().gCnn.TimeOuts() != esperasAlEmpezar_) return;
    try {
      Registro().Devolver(resultado_.numero, idRegistro_);
    } catch (...) {
      // Left open without tables, it is never offered for annulment.
    }
  };
  if (!PrepararCorrida(r) || !GenerarArchivoControl(r)) {
    devolver();
    return Publicar();
  }
  // Compressed while the tables export.
  zip32::Compresor compresor;
  compresor.Agregar("CONTROLMA.DAT", ArchivoControl);
  CompresorDeLaEjecucion enUso(*this, compresor);
  const std::vector<std::string> exportadas = ExportarTablas(r, compresor);
  CerrarCorrida(r, exportadas, compresor);
  return Publicar();
}

ResultadoTransmision MotorTransmision::Publicar() {
  resultado_.registrosEnviados = RegistrosEnviados;
  resultado_.tablasTransmitidas = TablasTransmitidas;
  resultado_.archivoControl = ArchivoControl;
  resultado_.textoLog = TextoLog;
  if (HuboError) resultado_.exito = false;
  return resultado_;
}

// Nothing of the previous run's results is left.
void MotorTransmision::EmpezarCorrida() {
  resultado_ = ResultadoTransmision{};
  discoLleno_ = false;
  esperaAparte_ = false;
  idRegistro_ = 0;
  esperasAlEmpezar_ = db().gCnn.TimeOuts();
  primeraCausa_.clear();
  HuboError = false;
  TablasTransmitidas.clear();
  // Counted afresh for each run (a failed run left its count behind).
  RegistrosEnviados = 0;
  TextoLog.clear();
}

// The number and the folder are checked before anything is written. The inputs' number is
// checked first; once the folder is taken, the number is taken in the log, and only then is
// anything written in the folder.
bool MotorTransmision::PrepararCorrida(EstadoCorrida& r) {
  const Corrida& c = r.c;
  // An exhausted numbering stops the run before it touches anything, with one message. A
  // failing read is told by the numbering step below.
  if (c.numeroSiguiente) {
    long mayor = 0;
    try {
      mayor = Registro().SiguienteNumero() - 1;
    } catch (...) {
    }
    if (NumeroTransmisionSiguiente(mayor) == 0) {
      resultado_.mensajeError = MensajeNumeracionAgotada(mayor);
      HuboError = true;
      return false;
    }
  }
  // A server that cannot mark what is sent is told before anything is written.
  if (!c.retransmitir && entradas.ChkMovimientos == 0 && !db::OracleAdmiteMarcado(db(), resultado_.mensajeError)) {
    resultado_.mensajeMostrado = true;
    return r.Fallar("");
  }
  // The form's bar starts with the run; the progress window's once the run is prepared.
  if (c.ventanaProgreso) avisos_.MostrarProgreso("Cargando", false);
  else r.ArrancarBarra();

  const std::string& carpeta = c.carpeta;
  bool tomado = false;  // the number was another run's
  std::vector<vb::Step> preparacion;
  if (!c.numeroSiguiente)
    preparacion.push_back(
        r.Paso("Número de transmisión", [&] { resultado_.numero = NumeroTransmisionValido(entradas.Transmision); }));
  if (c.crearCarpeta) {
    preparacion.push_back(r.Paso("Carpeta de envío", [&] {
      std::error_code ec;
      fs::create_directories(fs::path(carpeta), ec);
      ComprobarCarpeta(carpeta);
      r.bloqueo.Tomar(carpeta);
    }));
  } else {
    preparacion.push_back(r.Paso("Carpeta de exportación", [&] { ComprobarCarpeta(carpeta); }));
    preparacion.push_back(r.Paso("Carpeta de exportación", [&] { r.bloqueo.Tomar(carpeta); }));
  }
  preparacion.push_back(r.Paso("MV_TRANSMISIONES", [&] {
    if (!r.bloqueo.Tomada()) return;  // the folder's failure is already told
    idRegistro_ = 0;
    if (!c.numeroSiguiente) {
      if (resultado_.numero <= 0) return;
      idRegistro_ = Registro().Alta(resultado_.numero, c.alta.sql, ValoresAlta(c, resultado_.numero));
      tomado = idRegistro_ == 0;
      return;
    }
    // The next free number: one another run took between the reading and the taking is
    // passed over.
    for (int intento = 0; intento < 100 && idRegistro_ == 0; ++intento) {
      const long mayor = Registro().SiguienteNumero() - 1;
      resultado_.numero = NumeroTransmisionSiguiente(mayor);
      if (resultado_.numero == 0) throw vb::VbError(6, MensajeNumeracionAgotada(mayor));
      idRegistro_ = Registro().Alta(resultado_.numero, c.alta.sql, ValoresAlta(c, resultado_.numero));
    }
  }));
  preparacion.push_back(r.Paso("Carpeta de exportación", [&] {
    if (idRegistro_ != 0) ApartarRestosDeArchivo(db(), carpeta, false);
  }));
  vb::RunSteps(preparacion, r.Manejador());
  r.numero = resultado_.numero > 0 ? std::to_string(resultado_.numero) : std::string();
  if (tomado && resultado_.mensajeError.empty()) {
    resultado_.mensajeError = RegistroTransmision::MensajeYaRegistrada(r.numero);
    ui::dialogs().MsgBox(resultado_.mensajeError, ui::vbInformation, kTituloAviso);
    resultado_.mensajeMostrado = true;
  }
  if (idRegistro_ == 0 && resultado_.mensajeError.empty() && !r.numero.empty())
    resultado_.mensajeError = "No se pudo registrar la transmisión N° " + r.numero + " en MV_TRANSMISIONES";
  if (r.numero.empty() || idRegistro_ == 0 || !resultado_.mensajeError.empty()) return r.Fallar(c.sinPreparar);
  // The form of this machine does not offer to annul what is being generated here.
  r.bloqueo.Anunciar(resultado_.numero);

  if (c.ventanaProgreso) r.ArrancarBarra();
  if (c.retransmitir) {
    entradas.ChkMovimientos = 1;
    entradas.Carpeta = carpeta;
    entradas.Transmision = r.numero;
    entradas.IdLista.clear();
  }
  return true;
}

// ControlMA.dat: the header, then each table's column line.
bool MotorTransmision::GenerarArchivoControl(EstadoCorrida& r) {
  const Corrida& c = r.c;
  r.Ventana("Generando Archivo de Control");
  avisos_.Estado("Generando Archivo Control.txt...");
  ArchivoControl = fg().AgregarBarra(c.carpeta) + "ControlMA.dat";
  sys::TextFile control;
  bool controlCompleto = false;
  std::vector<vb::Step> pasos;
  pasos.push_back(r.Paso("ControlMA.dat", [&] {
    control.open(ArchivoControl, sys::TextFile::Mode::Output);
    EscribirEncabezadoControl(control, r.numero, *c.responsable, c.carpeta, c.precios);
    AvanceProgreso = 10;
    r.Ventana("Exportando Tablas", "Nombre Campos");
  }));
  for (const char* t : kTablasMaestras)
    pasos.push_back(r.Paso(std::string("ControlMA.dat, ") + t, [&, t] {
      if (control.isOpen()) GrabarCamposControl(control, t);  // not after a failed opening
    }));
  if (c.opcionales)
    for (const char* t : kTablasOpcionales)
      pasos.push_back(r.Paso(std::string("ControlMA.dat, ") + t, [&, t] {
        if (control.isOpen() && db().ExisteTablaDB(t)) GrabarCamposControl(control, t);
      }));
  pasos.push_back(r.Paso("ControlMA.dat", [&] {
    if (!control.isOpen()) return;
    control.close();
    controlCompleto = resultado_.mensajeError.empty();
  }));
  vb::RunSteps(pasos, r.Manejador());
  if (control.isOpen()) {
    try {
      control.close();
    } catch (...) {
      // Only after a failure already reported: the run stops here anyway.
    }
  }
  if (!controlCompleto) return r.Fallar("No se pudo generar " + ArchivoControl);
  return true;
}

// The values of the log row's statement for `numero`.
std::vector<vb::Variant> MotorTransmision::ValoresAlta(const Corrida& c, long numero) const {
  vb::Date ahora = vb::Date::now();
  int y, m, d, hh, mi, ss;
  ahora.toParts(y, m, d, hh, mi, ss);
  std::vector<vb::Variant> valores;
  if (c.alta.tipoYAnulado) valores.emplace_back("M");
  valores.insert(valores.end(),
                 {vb::Variant(fg().AlinearDerecha(std::to_string(numero), 4)), vb::Variant(vb::Date::fromParts(y, m, d)),
                  vb::Variant(vb::Variant(vb::Date::fromParts(1899, 12, 30, hh, mi, ss)).toString()),
                  vb::Variant(ResponsableEnUnaLinea(*c.responsable)), vb::Variant(static_cast<int32_t>(RegistrosEnviados)),
                  vb::Variant(c.ubicacion)});
  if (c.alta.tipoYAnulado) valores.emplace_back(static_cast<int32_t>(0));
  return valores;
}

// Every table to its file, each file to the compressor as soon as it is written; a table that
// fails is noted and the others go on. Returns the tables exported.
std::vector<std::string> MotorTransmision::ExportarTablas(EstadoCorrida& r, zip32::Compresor& compresor) {
  const Corrida& c = r.c;
  r.Ventana("Exportando Tablas", "Campos");
  std::vector<std::string> exportadas;
  bool bloqueada = false;  // a table failed after waiting out the time-out on a lock
  // The big tables are read aside meanwhile; whatever was not taken is dropped at the end.
  std::vector<std::string> tablas(kTablasMaestras.begin(), kTablasMaestras.end());
  if (c.opcionales) tablas.insert(tablas.end(), kTablasOpcionales.begin(), kTablasOpcionales.end());
  EmpezarLecturaAparte(tablas, r.numero, c.carpeta, compresor);
  struct AlTerminar {
    MotorTransmision& m;
    ~AlTerminar() { m.TerminarLecturaAparte(); }
  } alTerminar{*this};
  auto exportar = [&](const std::string& t) {
    // Once the disk is full no other table can be written either, and once a table waited out
    // the time-out the others would wait as long: they are not tried.
    if (discoLleno_ || bloqueada) {
      resultado_.tablasFallidas.push_back(t);
      return;
    }
    r.Ventana("Exportando Tablas", t, "Campos");
    std::string tabla = t, num = r.numero, dir = c.carpeta;
    const long esperas = db().gCnn.TimeOuts();
    if (ExportarTabla(tabla, num, dir)) {
      exportadas.push_back(tabla);
      EntregarAlCompresor(compresor, c.carpeta, tabla);
    } else {
      resultado_.tablasFallidas.push_back(tabla);
      bloqueada = db().gCnn.TimeOuts() != esperas || esperaAparte_;
    }
  };
  for (const char* t : kTablasMaestras) exportar(t);
  if (c.opcionales)
    for (const char* t : kTablasOpcionales) {
      // Whether they exist is not asked of a database that just kept a table waiting.
      if (bloqueada) break;
      bool existe = false;
      try {
        existe = db().ExisteTablaDB(t);
      } catch (...) {
        // The table is left out as if it were missing, but not silently.
        sys::AppendErrorLog("GeneraAutomatica", std::string(t) + ": " +
                                                    vb::AsVbError(std::current_exception()).description());
      }
      if (existe) exportar(t);
    }
  return exportadas;
}

// The archive and the closing update; then the run's outcome is told.
bool MotorTransmision::CerrarCorrida(EstadoCorrida& r, const std::vector<std::string>& exportadas,
                                     zip32::Compresor& compresor) {
  const Corrida& c = r.c;
  if (resultado_.tablasFallidas.empty()) r.Ventana("Comprimiendo");
  resultado_.exito = TerminarTransmision(c.carpeta, exportadas, &compresor);
  AvanceProgreso = 2500;
  avisos_.Progreso(100);
  if (c.ventanaProgreso) avisos_.CerrarProgreso();
  if (!resultado_.exito) {
    // The archive put back may be one an annulment could not set aside while this run held
    // the folder: it is settled before the folder is let go. Not when a statement of this run
    // waited out the time-out on a lock: the lock is likely still held, the database could not
    // tell anyway, and the next start settles the folder.
    if (db().gCnn.TimeOuts() == esperasAlEmpezar_ && !esperaAparte_)
      ApartarRestosDeArchivo(db(), c.carpeta, false);
    else
      RegistrarEnLog("Archivos.zip", "No se revisó " + c.carpeta +
                                         ": la base de datos está bloqueada; se revisará al usarla de nuevo.");
    HuboError = true;
    // The status line no longer tells a step the run left: it tells how the run ended.
    avisos_.Estado(resultado_.mensajeError);
    ui::dialogs().MsgBox(resultado_.mensajeError, ui::vbCritical, kTituloAviso);
    resultado_.mensajeMostrado = true;
    return false;
  }
  // Closed: the status tells the finished run, also while the mail dialog waits.
  avisos_.Estado(Resumen());
  if (c.ofrecerMail) {
    if (entradas.chkMail == 1 && MostrarMail) MostrarMail();
    // Full again once the mail dialog is closed.
    AvanceProgreso = 2500;
    avisos_.Progreso(100);
  }
  return true;
}

ResultadoTransmision MotorTransmision::TransmitirMaestros() {
  Corrida c;
  c.carpeta = entradas.Carpeta;
  c.responsable = &entradas.ResponsableEnvio;
  c.precios = entradas.chkPrecios == 1;
  c.alta = kAltaManual;
  c.ubicacion = fg().AgregarBarra(entradas.Carpeta) + "*.dat";
  c.sinPreparar = "Número de transmisión no válido";
  c.ofrecerMail = true;
  return Transmitir(c);
}

bool MotorTransmision::GeneraAutomatica() {
  const std::string usuario = vb::Trim(UsuarioLogeado);
  Corrida c;
  c.carpeta = sys::EnviarFolder();
  c.numeroSiguiente = true;
  c.crearCarpeta = true;
  c.ventanaProgreso = true;
  c.retransmitir = true;
  c.opcionales = true;
  c.responsable = &usuario;
  c.precios = true;
  c.alta = kAltaAutomatica;
  c.ubicacion = c.carpeta;
  c.sinPreparar = "No se pudo preparar la transmisión automática";
  return Transmitir(c).exito;
}

namespace {
std::string TextoResumen(long numero, long registros, const std::string& tablasTransmitidas, const std::string& archivo) {
  const size_t tablas = tablasTransmitidas.empty() ? 0 : vb::Split(tablasTransmitidas, ",").size();
  return "Transmisión N° " + std::to_string(numero) + ": " + std::to_string(registros) + " registros de " +
         std::to_string(tablas) + " tablas en " + archivo;
}
}  // namespace

std::string ResultadoTransmision::Resumen() const {
  return TextoResumen(numero, registrosEnviados, tablasTransmitidas, archivo.archivo);
}

std::string MotorTransmision::Resumen() const {
  return TextoResumen(resultado_.numero, RegistrosEnviados, TablasTransmitidas, resultado_.archivo.archivo);
}

int EjecutarTransmisionAutomatica() {
  ui::DialogsOverride desatendido(std::make_shared<ui::UnattendedDialogs>());
  AvisosVentanaProgreso avisos;
  if (!ConexionDB().gOpenFlag || ConexionDB().gCnn.State() != ado::adStateOpen) {
    std::cerr << "Transmisión automática: no hay conexión con la base de datos." << std::endl;
    return 1;
  }
  MotorTransmision motor(avisos);
  bool ok = false;
  try {
    ok = motor.GeneraAutomatica();
  } catch (...) {
    vb::VbError e = vb::AsVbError(std::current_exception());
    std::cerr << "Transmisión automática: error " << e.number() << " " << vb::HideSecrets(e.description()) << std::endl;
    return 1;
  }
  if (ok) {
    std::cout << motor.Resumen() << std::endl;
    return 0;
  }
  // The unattended dialogs wrote a box that told the cause to stderr already.
  if (!motor.MensajeMostrado())
    std::cerr << "Transmisión automática: " << vb::HideSecrets(motor.MensajeError()) << std::endl;
  return 1;
}

}  // namespace envio
