// The transmission form: the operator's only window. It proposes the next transmission
// number, validates its fields, drives the transmission engine (MotorTransmision) and reports
// what it says, offers to annul an unfinished transmission once per start, and ends the program
// when it closes. Start-up has run before the form is built; the form never starts it again.
#pragma once
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "export/Transmision.h"
#include "outside/helpers/ManejoControles.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
namespace ado { class Recordset; }

namespace envio {

class frmMailIMaestros;

// The family's command bar: eight commands by tag, eight button states and click(tag).
// State n governs the command kComandos[n-1]; CERRAR is always available (a state that could
// switch it off would leave the operator without a way out).
class BarraComandos : public QWidget {
  Q_OBJECT
 public:
  // In the order of the states 1 to 8 (state 5 is the lookup command).
  static const std::array<const char*, 8> kComandos;
  explicit BarraComandos(QWidget* parent = nullptr);

  void SetEstado(int n, bool on);  // n 1..8
  bool Estado(int n) const;
  // The button of a command (nullptr for an unknown tag).
  QPushButton* Boton(const std::string& tag) const;
  // The form's keys by VB key code: F2 (113) GRABAR, F3 (114) CONSULTAR. Returns whether the
  // bar used the key.
  bool KeyDown(int keyCode, int shift);

 signals:
  void click(const QString& tag);

 private:
  std::array<bool, 8> estados_{};
  std::vector<QPushButton*> botones_;
  void Refrescar();
};

class FrmEnvioIMaestros : public QWidget, private AvisosTransmision {
  Q_OBJECT
 public:
  explicit FrmEnvioIMaestros(QWidget* parent = nullptr);
  ~FrmEnvioIMaestros() override;

  // ---- Controls ----
  helpers::ControlArray<helpers::BoundLineEdit> txtFields;  // Transmision, Responsable_Envio,
                                                           // Ubicacion_Archivo, IDLISTA
  QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label5 = nullptr;
  QCheckBox *ChkListas = nullptr, *chkPrecios = nullptr, *ChkMaestros = nullptr,
            *ChkMovimientos = nullptr, *chkMail = nullptr;
  QLineEdit* Dir1 = nullptr;        // the export folder (read-only; chosen with cmdDir1)
  QPushButton* cmdDir1 = nullptr;
  QGroupBox *Frame1 = nullptr, *Frame2 = nullptr;
  QLabel* pbexportar = nullptr;     // progress strip (DibujarProgreso)
  QPlainTextEdit* txtLog = nullptr;
  QLabel* lblActualizando = nullptr;
  BarraComandos* Parvix1 = nullptr;

  // ---- Variables ----
  std::string NombreTabla;
  bool EnModificacion = false;
  bool Grabando = false;
  int IndiceCampo = 0;
  bool HuboError = false;
  bool PrimeraActivacion = false;
  std::string UnidadNegocio;
  bool PFinalizado = false;

  // ---- Public methods ----
  void Parvix1_click(const std::string& tag);
  std::string GeneraWhere() const { return motor_->GeneraWhere(); }
  void CampoValida(helpers::BoundLineEdit* control);
  bool Datosvalidos();
  void AbrirRecordset(const std::string& tabla);
  void Inicializa();
  void DetalleOn(bool on);
  void VerRelacion() {}
  // Runs a SQL Server script file on the main connection (see the .cpp). `frm` is not used.
  void VerVistas(const std::string& archivo, QWidget* frm = nullptr);
  // Opens a file with the desktop's default application (no shell).
  void Ejecutar2(const std::string& queArchivo, bool mostrarVentana = false);
  bool GeneraAutomatica() { return motor_->GeneraAutomatica(); }

  // Marks every not yet transmitted row of the master tables with the form's number, without
  // writing any file. Nothing in the program offers it as a command.
  void MarcarTransmitidos();

  // The first activation's offer to annul an unfinished transmission (acts once).
  void Form_Activate();
  // The folder list changed: the folder field follows it.
  void Dir1_Change();
  // Sets the export folder (as choosing it in the folder list does).
  void SetCarpeta(const std::string& carpeta);
  std::string Carpeta() const;
  // The field events the key and mouse filters raise (Index is the element of txtFields).
  void txtFields_KeyDown(int index, int keyCode, int shift);

  MotorTransmision& Motor() { return *motor_; }

  // ---- Hooks (tests replace them) ----
  // Shows the mail dialog; by default it runs modally.
  std::function<void(frmMailIMaestros&)> AlMostrarMail;
  // Opens a file for Ejecutar2; by default the desktop's default application.
  std::function<bool(const std::string&)> AbrirArchivo;
  // Ends the session when the form unloads; by default FinalizarAplicacion.
  std::function<void()> AlFinalizar;

 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override;
  void keyPressEvent(QKeyEvent* ev) override;
  void showEvent(QShowEvent* ev) override;
  void closeEvent(QCloseEvent* ev) override;

 private:
  // AvisosTransmision: the form's strip, status line and log box.
  void Progreso(double porcentaje) override;
  void Estado(const std::string& texto) override;
  void Log(const std::string& texto) override;
  void MostrarProgreso(const std::string& titulo, bool permitirCancelar) override;
  bool ActualizarProgreso(const std::string& texto, const std::string& detalle1,
                          const std::string& detalle2) override;
  void CerrarProgreso() override;
  void Ceder() override;

  void ConsultarCampoEnvio();
  void MostrarTransmision();
  void Grabar();
  void ElegirCarpeta();
  void EstadoLookup();
  void Resaltar(QWidget* w, bool foco);
  helpers::BoundLineEdit* Campo(const std::string& dataField) const;
  void EnfocarNumero();

  std::unique_ptr<MotorTransmision> motor_;
  AvisosVentanaProgreso ventana_;
  std::unique_ptr<ado::Recordset> rsTabla;
  bool finalizado_ = false;
  bool activacionPendiente_ = false;
  // The mail dialog of the closed transmission, while it is open.
  QPointer<frmMailIMaestros> mail_;
  // The operator closed the form while only the mail dialog was left: it closes after the run.
  bool cerrarAlTerminar_ = false;
  // A refused close is on the status line until then.
  std::chrono::steady_clock::time_point avisoCierreHasta_{};
};

}  // namespace envio
