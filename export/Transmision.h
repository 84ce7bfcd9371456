// The transmission engine: the control file, the export of each master table, the marking
// of what was sent, the transmission log, the archive, the unattended run and the annulment.
//
// The engine holds the variables the transmission form shares with these procedures and takes
// the values of the form's controls as inputs (EntradasTransmision). It reports through a small
// sink (AvisosTransmision) that the form, the unattended progress window and the tests implement.
//
// What it guarantees beyond the original procedures:
//  - Rows stream from the selection to the file. A row is never marked unless its line reached
//    the file: the keys of the exported rows and a fingerprint of each line are kept aside
//    (a local file; on the servers a temporary table of the session), and the marks are set
//    from them after the files are complete and on disk, only on rows whose line still holds (a row edited meanwhile travels next time). Within a run (manual or unattended) the marks of every table wait for
//    the archive and go in one transaction with the closing update, so a run that fails leaves
//    no row marked; ExportarTabla called on its own marks its table in one transaction with the
//    table's log update. A table that fails marks nothing.
//  - The transmission is closed (FECHAFIN, registros_enviados) only when every table and the
//    archive succeeded; otherwise it stays open, HuboError is True and Exito() is false.
//  - The archive is made fresh for each transmission and the exported files leave the folder
//    only once it is written and checked.
#pragma once
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "export/RegistroTransmision.h"
#include "outside/runtime/Variant.h"
#include "outside/runtime/VbError.h"

class DB_Dll;
namespace sys { class TextFile; }
namespace zip32 { class Compresor; }
namespace ado { class Recordset; }

namespace envio {

// The 27 master tables, in the order of the control file and of the exports.
extern const std::array<const char*, 27> kTablasMaestras;
// The two tables only the unattended run exports, each when it exists.
extern const std::array<const char*, 2> kTablasOpcionales;
// The 33 tables the annulment of a transmission of kind "T" walks.
extern const std::array<const char*, 33> kTablasAnulacionT;

// Where a transmission reports. Every operation has an empty default.
class AvisosTransmision {
 public:
  virtual ~AvisosTransmision() = default;
  // The form's progress strip (pbexportar), 0 to 100.
  virtual void Progreso(double /*porcentaje*/) {}
  // The form's status line (lblActualizando).
  virtual void Estado(const std::string& /*texto*/) {}
  // The form's log box (txtLog): its whole new text.
  virtual void Log(const std::string& /*texto*/) {}
  // The helper library's progress window (unattended run, annulment).
  virtual void MostrarProgreso(const std::string& /*titulo*/, bool /*permitirCancelar*/) {}
  // Returns true once the operator asked to cancel.
  virtual bool ActualizarProgreso(const std::string& /*texto*/, const std::string& /*detalle1*/ = "",
                                  const std::string& /*detalle2*/ = "") {
    return false;
  }
  virtual void CerrarProgreso() {}
  // Lets the window system run pending events (called throttled).
  virtual void Ceder() {}
};

// The sink of the unattended run and of the annulment when no form is shown: the window calls
// go to the helper library's progress window (stderr without a display), events are yielded.
class AvisosVentanaProgreso : public AvisosTransmision {
 public:
  void MostrarProgreso(const std::string& titulo, bool permitirCancelar) override;
  bool ActualizarProgreso(const std::string& texto, const std::string& detalle1,
                          const std::string& detalle2) override;
  void CerrarProgreso() override;
  void Ceder() override;
};

// The values of the form's controls a manual transmission takes.
struct EntradasTransmision {
  std::string Transmision;       // text of the box bound to "Transmision"
  std::string ResponsableEnvio;  // text of the box bound to "Responsable_Envio"
  std::string Carpeta;           // export folder (Dir1.Path)
  std::string IdLista;           // text of the box bound to "IDLISTA" (price list)
  int chkPrecios = 0;            // 1: "PRECIOS_SI" in the control file
  int ChkMovimientos = 0;        // 1: retransmit (all rows, none marked)
  int chkMail = 0;               // 1: the mail dialog after the run
};

// The result of the archive step.
struct ResultadoZip {
  bool ok = false;
  std::string archivo;                // path of Archivos.zip
  std::vector<std::string> entradas;  // entry names, in order
  std::string error;                  // Spanish text when !ok
};

// ComprimirArchivosDat: the files of the fixed member list found in `carpeta` (names
// regardless of letter case) into a fresh `archivoZip`, in list order, under the names as the
// list spells them, highest compression. The archive is written beside, synced, renamed over
// an older one and its folder synced, so once this returns ok it survives a crash.
// The member files are removed from the folder only after the archive is written and checked.
// `mascara` is not used. `ceder` is called while the archive is made.
// When `soloEstos` is not empty, only the member names it holds (upper case, as listed) are
// taken, so a file left in the folder by an earlier run never travels with this one.
// `compresor`: the run's compressor, already fed with some of the members as they were
// written; the others are added to it. Without one the step makes its own.
ResultadoZip ComprimirArchivosDat(const std::string& carpeta, const std::string& mascara,
                                  const std::string& archivoZip,
                                  const std::function<void()>& ceder = {},
                                  const std::vector<std::string>& soloEstos = {},
                                  zip32::Compresor* compresor = nullptr);
// The zip library's callbacks: the print callback lets pending events run; the password
// callback (never called: nothing is encrypted) asks for a password that fits the library's
// buffer of `tamano` bytes (0 when one was given, 1 when not); the comment callback echoes.
int RecibirMensajeZip(const std::string& mensaje);
int PedirClaveZip(std::string& clave, int tamano, const std::string& indicacion, const std::string& archivo);
std::string DevolverComentarioZip(const std::string& comentario);
// The 30 member names of the archive, in their order.
extern const std::array<const char*, 30> kMiembrosZip;

// What a run leaves: whether the whole transmission succeeded, its number, the tables sent and
// those that failed, the archive, the log box's text and, when it failed, why.
struct ResultadoTransmision {
  bool exito = false;
  long numero = 0;  // 0 when the run took none
  long registrosEnviados = 0;
  std::string tablasTransmitidas;  // the tables recorded, comma separated
  std::vector<std::string> tablasFallidas;
  ResultadoZip archivo;
  std::string archivoControl;  // path of ControlMA.dat
  std::string textoLog;        // what txtLog shows
  std::string mensajeError;    // Spanish text; "" when it succeeded
  bool mensajeMostrado = false;  // a box of the run already told mensajeError
  // "Transmisión N° n: rows registros de t tablas en <archive>", what a finished run reports.
  std::string Resumen() const;
};

class MotorTransmision {
 public:
  // `db` is the database object to work on (the session's ConexionDB() by default).
  explicit MotorTransmision(AvisosTransmision& avisos);
  MotorTransmision(AvisosTransmision& avisos, DB_Dll& db);
  ~MotorTransmision();
  MotorTransmision(const MotorTransmision&) = delete;
  MotorTransmision& operator=(const MotorTransmision&) = delete;

  // ---- Inputs: the controls' values (filled by the form before a run) ----
  EntradasTransmision entradas;

  // ---- The form's variables these procedures share ----
  bool HuboError = false;
  long RegistrosEnviados = 0;
  std::string TablasTransmitidas;
  std::string UnidadNegocio;      // business unit (accounting-entry selections)
  std::string UsuarioLogeado;     // responsible user of the unattended run
  long MaximoProgreso = 2500;
  long AvanceProgreso = 0;
  std::string ArchivoControl;     // path of ControlMA.dat of the last run
  std::string TextoLog;           // what txtLog shows

  // The mail dialog, shown after a successful manual run when chkMail is 1.
  std::function<void()> MostrarMail;
  // Every statement text the engine runs (SQL Server dialect), for logs and tests.
  std::function<void(const std::string&)> AlEjecutar;
  // Rows per statement that stores exported keys (tests may lower it).
  int FilasPorLote = 250;
  // On the embedded engine a run reads its big tables (ReglaTabla::leerAparte) on read-only
  // connections of their own, on other threads, while it goes on with the rest; the files are
  // the same. False: every table on the session's connection, one after the other.
  bool LeerAparte = true;
  // About how many rows a table must hold to be read aside.
  long FilasParaLeerAparte = 20000;
  // How often the marking reports its progress and yields, at most (tests may lower it).
  std::chrono::milliseconds IntervaloAvisosMarcado{50};

  // ---- Operations ----
  // The manual transmission. Failure: HuboError True, Exito() false.
  ResultadoTransmision TransmitirMaestros();
  // Appends one table's section (name, column line, empty line) to the open control file.
  void GrabarCamposControl(sys::TextFile& control, const std::string& tabla);
  // Exports one table to <carpeta>/<tabla>.dat, marks its rows (unless retransmitting; within
  // a run, at its end) and logs it. An empty number or folder takes the inputs'. Handles its
  // own errors through the common error dialog; returns whether the table was exported and
  // recorded.
  bool ExportarTabla(std::string& tabla, std::string& transmision, std::string& carpeta);
  // The accounting-entry selections append it; it is empty.
  std::string GeneraWhere() const { return ""; }
  // The unattended transmission into sys::EnviarFolder(). Returns Exito().
  bool GeneraAutomatica();
  // Annulment. Kind "M": every row of the master tables (and the optional ones) that carries
  // the number gets TRANSMISION 0, then its MV_TRANSMISIONES row is annulled, in one
  // transaction; `id`, when given, names that row (another row of the number stays as it is,
  // and when that one was delivered, the marks are its own and stay too). Kind "T": the 33
  // tables and the auxiliary application rows, set-based, then ANULADO. A number without a
  // row of the kind is told and nothing changes. Any other kind does nothing. Errors are
  // shown; returns whether it was annulled.
  bool AnularTransmision(long numero, const std::string& tipo, long id = 0);

  // A transmission or annulment is running (a call made meanwhile does nothing).
  bool EnCurso() const { return enCurso_; }

  // ---- Results of the last run ----
  const ResultadoTransmision& Resultado() const { return resultado_; }
  // Every table, the archive and the closing update succeeded.
  bool Exito() const { return resultado_.exito; }
  // The transmission number of the last run (0 before one).
  long NumeroTransmision() const { return resultado_.numero; }
  // "Transmisión N° n: rows registros de t tablas en <archive>", what a finished run reports.
  std::string Resumen() const;
  // Tables that failed in the last run, and the archive of the last run.
  const std::vector<std::string>& TablasFallidas() const { return resultado_.tablasFallidas; }
  const ResultadoZip& Archivo() const { return resultado_.archivo; }
  // Spanish text describing why the last run failed ("" when it succeeded).
  const std::string& MensajeError() const { return resultado_.mensajeError; }
  // Whether a box of the last run already showed that cause (its closing box, or the box of
  // the step that failed), so that it is not told twice.
  bool MensajeMostrado() const { return resultado_.mensajeMostrado; }

  // ---- Statement texts, exposed for the tests ----
  // The selection of a table (SQL Server dialect, exact blanks).
  static std::string SentenciaSeleccion(const std::string& tabla, const std::string& condicion,
                                        const std::string& lista, const std::string& unidad);
  // The column line of a control-file section from the columns in database order.
  static std::string LineaColumnas(const std::vector<std::string>& columnas);
  // The text one value takes in a .dat line (Null, Boolean, regional text of the rest).
  static void AgregarValorExport(std::string& linea, const vb::Variant& valor, int tipoAdo);

 private:
  struct Exportacion;
  struct Corrida;
  struct EstadoCorrida;
  // Marks a run or an annulment in progress; one started while another is in progress (events
  // handled meanwhile) is refused.
  class MarcaEnCurso {
   public:
    explicit MarcaEnCurso(bool& bandera) : bandera_(bandera), tomado_(!bandera) { bandera_ = true; }
    ~MarcaEnCurso() {
      if (tomado_) bandera_ = false;
    }
    MarcaEnCurso(const MarcaEnCurso&) = delete;
    MarcaEnCurso& operator=(const MarcaEnCurso&) = delete;
    bool Tomado() const { return tomado_; }

   private:
    bool& bandera_;
    bool tomado_;
  };
  AvisosTransmision& avisos_;
  DB_Dll* db_;
  // What the last run leaves; its phases fill it and the run returns it.
  ResultadoTransmision resultado_;
  // The first cause of a table that failed in the run ("disco lleno en <carpeta>").
  std::string primeraCausa_;
  // A table of the run met a full disk: the run stops exporting.
  bool discoLleno_ = false;
  std::string pasoActual_;
  bool enCurso_ = false;

  DB_Dll& db() const { return *db_; }
  long Ejecutar(const std::string& sql, const std::vector<vb::Variant>& params = {});
  // `anotar`: the statement goes to AlEjecutar first.
  void AbrirSeleccion(const std::string& sql, ado::Recordset& rs, bool leerEnFlujo, bool anotar = true);
  std::optional<std::string> LineaDeBaja(Exportacion& ex, const std::string& lista, bool anotar);
  int ManejarErrorTransmision(const vb::VbError& e);
  // The manual and the unattended run: one run, told apart by `corrida`, one sequence of phases.
  ResultadoTransmision Transmitir(const Corrida& corrida);
  // The shared variables of the run go into its result, which is returned.
  ResultadoTransmision Publicar();
  // The run's phases, in order; each but the last returns false when the run stops there.
  void EmpezarCorrida();
  bool PrepararCorrida(EstadoCorrida& r);
  bool GenerarArchivoControl(EstadoCorrida& r);
  std::vector<vb::Variant> ValoresAlta(const Corrida& c, long numero) const;
  std::vector<std::string> ExportarTablas(EstadoCorrida& r, zip32::Compresor& compresor);
  bool CerrarCorrida(EstadoCorrida& r, const std::vector<std::string>& exportadas, zip32::Compresor& compresor);
  void EscribirEncabezadoControl(sys::TextFile& control, const std::string& numero,
                                 const std::string& responsable, const std::string& carpeta,
                                 bool precios);
  bool TerminarTransmision(const std::string& carpeta, const std::vector<std::string>& tablas,
                           zip32::Compresor* compresor = nullptr);
  void EscribirArchivo(Exportacion& ex);
  void PrepararMarcas(Exportacion& ex);
  void CargarClaves(Exportacion& ex);
  void SoltarTemporal(Exportacion& ex);
  void Marcar(Exportacion& ex);
  bool SinCambiosDesde(int64_t version);
  void Registrar(Exportacion& ex, bool marcarAhora);
  // The closing's transaction, one call: false when the transmission was annulled meanwhile
  // (nothing changed).
  bool MarcarPendientesYCerrar(const std::string& numero);
  // The owner of the transmission's log row, on this engine's connection.
  RegistroTransmision Registro() const { return RegistroTransmision(db(), AlEjecutar); }
  // The ID of the running transmission's log row (0 outside a run): every statement of the
  // run on its row names it.
  long idRegistro_ = 0;
  // The connection's time-outs when the run began.
  long esperasAlEmpezar_ = 0;
  long IdDeLaCorrida() const { return diferirMarcas_ ? idRegistro_ : 0; }
  void DescartarPendientes();
  // Within a run the tables' marks wait for the archive: then all of them and the closing
  // update are written in one transaction, so a run that fails leaves no row marked.
  bool diferirMarcas_ = false;
  std::vector<std::unique_ptr<Exportacion>> pendientes_;
  // The run's compressor: each table's file is compressed as it is written.
  zip32::Compresor* compresor_ = nullptr;
  friend class CompresorDeLaEjecucion;
  // The big tables of a run read aside, each into its file and its compressor entry.
  class LecturaAparte;
  std::unique_ptr<LecturaAparte> lecturaAparte_;
  void EmpezarLecturaAparte(const std::vector<std::string>& tablas, const std::string& numero,
                            const std::string& carpeta, zip32::Compresor& compresor);
  void TerminarLecturaAparte();
  // The table's reading once it is done, when it was read aside (nullptr otherwise).
  std::unique_ptr<Exportacion> TomarLeidaAparte(const std::string& tabla);
  void AdoptarLeidaAparte(Exportacion& ex);
  // A table read aside waited out a lock: the others would wait as long.
  bool esperaAparte_ = false;
  bool AnularM(long numero, long id);
  bool AnularT(long numero);
};

// The numbers a transmission can take. The form's proposal and check, the unattended run's
// numbering and every run's check keep to this one range.
constexpr long kNumeroTransmisionMaximo = 999999999;
// Checks that a transmission number is a whole number from 1 to kNumeroTransmisionMaximo
// (blanks around it allowed) and returns it; raises VbError 13 with a Spanish text otherwise.
long NumeroTransmisionValido(const std::string& texto);
// The number after `ultimo`, the largest one recorded; 0 when the numbering is exhausted.
long NumeroTransmisionSiguiente(long ultimo);
// What an exhausted numbering tells the operator: the largest number, the limit, what to do.
std::string MensajeNumeracionAgotada(long ultimo);

// The unattended run of the session in force (the program started with "AUTO"): unattended
// dialogs for the run, progress in the helper library's progress window (stderr without a
// display). Returns the exit code: 0 when the whole transmission succeeded, 1 otherwise.
// The caller ends the session afterwards (FinalizarAplicacion) and exits with that code.
int EjecutarTransmisionAutomatica();

}  // namespace envio
