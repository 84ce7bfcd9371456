#include "export/FrmEnvioIMaestros.h"
#include "export/RegistroTransmision.h"
#include "export/Restos.h"

#include <limits>

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcutEvent>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "common/Configuracion.h"
#include "common/Def_QConsulta.h"
#include "common/Formato.h"
#include "common/Arranque.h"
#include "common/Sesion.h"
#include "common/Skins.h"
#include "db/DB_Dll.h"
#include "export/frmMailIMaestros.h"
#include "lookup/Lib_ClsCons3.h"
#include "outside/data/Ado.h"
#include "outside/helpers/Helpers.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/ErrorLog.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/Process.h"
#include "outside/runtime/Strings.h"
#include "outside/runtime/TextFile.h"

namespace envio {

namespace {

const char* const kTituloOperador = "Aviso al operador...";
const char* const kNoCerrarEnCurso = "Hay una transmisión en curso. Espere a que termine para cerrar.";

helpers::FuncionesGenerales& fg() { return gFunciones(); }
helpers::ManejoControles& mc() { return gControles(); }

std::string Texto(const vb::Variant& v) { return fg().TextoDeCampo(v); }

bool EsNumeroDeTransmision(const std::string& t) {
  try {
    NumeroTransmisionValido(t);
    return true;
  } catch (const vb::VbError&) {
    return false;
  }
}

// Input the operator gives while a run works belongs to that run: keys, shortcuts and clicks
// aimed at the form are dropped until it ends, those still waiting in the queue when it ends
// included, so the form then waits for a fresh action. Other windows (the mail dialog, message
// boxes) keep theirs.
class EntradaDeLaCorrida : public QObject {
 public:
  explicit EntradaDeLaCorrida(QWidget* form) : form_(form) { QCoreApplication::instance()->installEventFilter(this); }
  ~EntradaDeLaCorrida() override {
    vaciando_ = true;
    QCoreApplication::processEvents();
    QCoreApplication::instance()->removeEventFilter(this);
  }
  EntradaDeLaCorrida(const EntradaDeLaCorrida&) = delete;
  EntradaDeLaCorrida& operator=(const EntradaDeLaCorrida&) = delete;

 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override {
    switch (ev->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Shortcut:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::ContextMenu:
      case QEvent::InputMethod: {
        auto* w = qobject_cast<QWidget*>(obj);
        return w && form_ && (w == form_ || form_->isAncestorOf(w));
      }
      case QEvent::Close:
        // Closing the window is input too: asked for as the run ended, it goes with the run.
        return vaciando_ && obj == form_;
      default:
        return false;
    }
  }

 private:
  QPointer<QWidget> form_;
  bool vaciando_ = false;
};

}  // namespace

// =============================================================================================
// The command bar

const std::array<const char*, 8> BarraComandos::kComandos = {"NUEVO",     "GRABAR",   "CANCELAR", "BORRAR",
                                                             "CONSULTAR", "PLANILLA", "REPORTE",  "CERRAR"};

BarraComandos::BarraComandos(QWidget* parent) : QWidget(parent) {
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  for (const char* tag : kComandos) {
    auto* b = new QPushButton(QString::fromLatin1(tag), this);
    b->setObjectName(QString::fromLatin1(tag));
    b->setAutoDefault(false);
    botones_.push_back(b);
    connect(b, &QPushButton::clicked, this, [this, tag] { emit click(QString::fromLatin1(tag)); });
  }
  // Shown in the bar's working order; the commands this program does not use stay hidden.
  for (const char* tag : {"GRABAR", "CONSULTAR", "CANCELAR", "CERRAR"}) lay->addWidget(Boton(tag));
  for (const char* tag : {"NUEVO", "BORRAR", "PLANILLA", "REPORTE"}) Boton(tag)->hide();
  Boton("GRABAR")->setToolTip(QStringLiteral("Grabar (F2)"));
  Boton("CONSULTAR")->setToolTip(QStringLiteral("Consultar (F3)"));
  lay->addStretch(1);
  Refrescar();
}

void BarraComandos::SetEstado(int n, bool on) {
  if (n < 1 || n > 8) return;
  estados_[static_cast<size_t>(n - 1)] = on;
  Refrescar();
}

bool BarraComandos::Estado(int n) const { return n >= 1 && n <= 8 && estados_[static_cast<size_t>(n - 1)]; }

QPushButton* BarraComandos::Boton(const std::string& tag) const {
  for (QPushButton* b : botones_)
    if (vb::EqualsText(b->objectName().toStdString(), tag)) return b;
  return nullptr;
}

void BarraComandos::Refrescar() {
  for (size_t i = 0; i < botones_.size(); ++i)
    botones_[i]->setEnabled(std::string(kComandos[i]) == "CERRAR" || estados_[i]);
}

bool BarraComandos::KeyDown(int keyCode, int /*shift*/) {
  const char* tag = nullptr;
  if (keyCode == 113 && Estado(2)) tag = "GRABAR";
  if (keyCode == 114 && Estado(5)) tag = "CONSULTAR";
  if (!tag) return false;
  emit click(QString::fromLatin1(tag));
  return true;
}

// =============================================================================================
// The form

FrmEnvioIMaestros::FrmEnvioIMaestros(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("Envío de Maestros"));
  motor_ = std::make_unique<MotorTransmision>(static_cast<AvisosTransmision&>(*this), ConexionDB());
  rsTabla = std::make_unique<ado::Recordset>();
  AlFinalizar = [] { FinalizarAplicacion(); };
  AbrirArchivo = [](const std::string& ruta) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(ruta)));
  };
  motor_->MostrarMail = [this] {
    frmMailIMaestros dlg(motor_->entradas.Carpeta, this);
    mail_ = &dlg;
    if (AlMostrarMail) AlMostrarMail(dlg);
    else dlg.exec();
    mail_ = nullptr;
  };

  // ---- Controls ----
  auto* lay = new QVBoxLayout(this);
  Parvix1 = new BarraComandos(this);
  lay->addWidget(Parvix1);
  connect(Parvix1, &BarraComandos::click, this, [this](const QString& tag) { Parvix1_click(tag.toStdString()); });

  Frame1 = new QGroupBox(this);
  auto* g = new QGridLayout(Frame1);
  Label1 = new QLabel(QStringLiteral("Transmisión N°:"), Frame1);
  Label2 = new QLabel(QStringLiteral("Responsable:"), Frame1);
  Label3 = new QLabel(QStringLiteral("Lista a Transmitir:"), Frame1);
  auto* numero = new helpers::BoundLineEdit(QStringLiteral("Transmision"), {}, Frame1);
  auto* responsable = new helpers::BoundLineEdit(QStringLiteral("Responsable_Envio"), {}, Frame1);
  auto* ubicacion = new helpers::BoundLineEdit(QStringLiteral("Ubicacion_Archivo"), {}, this);
  auto* lista = new helpers::BoundLineEdit(QStringLiteral("IDLISTA"), {}, Frame1);
  txtFields = {numero, responsable, ubicacion, lista};
  // The responsible name is one line of the control file: a line break or a TAB typed or pasted
  // into its box turns into a blank there, so the box shows what is written and stored.
  connect(responsable, &QLineEdit::textChanged, this, [responsable] {
    const std::string texto = responsable->Text();
    const std::string limpio = fg().FormatearCampoExport(texto);
    if (limpio == texto) return;
    const int cursor = responsable->cursorPosition();
    responsable->SetText(limpio);
    responsable->setCursorPosition(cursor);
  });
  g->addWidget(Label1, 0, 0);
  g->addWidget(numero, 0, 1);
  g->addWidget(Label2, 1, 0);
  g->addWidget(responsable, 1, 1);
  g->addWidget(Label3, 2, 0);
  g->addWidget(lista, 2, 1);
  ChkListas = new QCheckBox(QStringLiteral("&Transmitir Listas de Precios"), Frame1);
  chkPrecios = new QCheckBox(QStringLiteral("&Transmitir Precios del Maestro"), Frame1);
  ChkMaestros = new QCheckBox(QStringLiteral("&Retransmitir Archivos Maestros"), Frame1);
  ChkMovimientos = new QCheckBox(QStringLiteral("&Retransmitir "), Frame1);
  chkMail = new QCheckBox(QStringLiteral("Enviar Correo Electrónico (E-Mail)"), Frame1);
  int fila = 3;
  for (QCheckBox* c : {ChkListas, chkPrecios, ChkMaestros, ChkMovimientos, chkMail}) g->addWidget(c, fila++, 0, 1, 2);
  lay->addWidget(Frame1);

  Frame2 = new QGroupBox(QStringLiteral("Destino del Archivo generado "), this);
  auto* g2 = new QGridLayout(Frame2);
  Label5 = new QLabel(QStringLiteral("Dispositivo de Almacenamiento:"), Frame2);
  Dir1 = new QLineEdit(Frame2);
  Dir1->setReadOnly(true);
  cmdDir1 = new QPushButton(QStringLiteral("..."), Frame2);
  cmdDir1->setAutoDefault(false);
  ubicacion->setParent(Frame2);
  g2->addWidget(Label5, 0, 0, 1, 2);
  g2->addWidget(Dir1, 1, 0);
  g2->addWidget(cmdDir1, 1, 1);
  g2->addWidget(ubicacion, 2, 0, 1, 2);
  connect(cmdDir1, &QPushButton::clicked, this, [this] { ElegirCarpeta(); });
  lay->addWidget(Frame2);

  pbexportar = new QLabel(this);
  pbexportar->setFrameShape(QFrame::Box);
  // The strip takes the width the window gives it and one line of height; what it draws never
  // asks for room.
  pbexportar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  pbexportar->setFixedHeight(pbexportar->fontMetrics().height() + 6 + 2 * pbexportar->frameWidth());
  lay->addWidget(pbexportar);
  lblActualizando = new QLabel(QStringLiteral("..."), this);
  // A long status line is cut at the window's edge rather than widening the window.
  lblActualizando->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  lay->addWidget(lblActualizando);
  txtLog = new QPlainTextEdit(QStringLiteral("Text1"), this);
  txtLog->setReadOnly(true);
  txtLog->setTabChangesFocus(true);
  lay->addWidget(txtLog, 1);

  for (int i = txtFields.LBound(); i <= txtFields.UBound(); ++i) {
    helpers::BoundLineEdit* c = txtFields(i);
    c->setContextMenuPolicy(Qt::NoContextMenu);
    mc().AsociarControl(c);
    c->installEventFilter(this);  // after the key filter: ours runs first
  }
  setTabOrder(numero, responsable);
  setTabOrder(responsable, lista);
  // The bar's commands come after the form's own controls, as the operator works through it.
  QWidget* anterior = txtLog;
  for (const char* tag : {"GRABAR", "CONSULTAR", "CANCELAR", "CERRAR"}) {
    setTabOrder(anterior, Parvix1->Boton(tag));
    anterior = Parvix1->Boton(tag);
  }
  // Nothing reads these two ticks: they show what they hold without inviting a change.
  for (QCheckBox* c : {ChkListas, chkPrecios, ChkMaestros, ChkMovimientos, chkMail}) c->installEventFilter(this);
  ChkListas->setEnabled(false);
  ChkMaestros->setEnabled(false);

  // The export folder: the unattended run's folder when it is there, else the current one.
  std::string inicial = sys::EnviarFolder();
  if (!sys::FolderExists(inicial)) inicial = QDir::currentPath().toStdString();
  Dir1->setText(QString::fromStdString(inicial));

  // ---- Form_Load (start-up has already run) ----
  MotorConsultas().gConnString = ConexionDB().gConnString;
  AplicarSkin(this);
  fg().PrepararFormulario(this, false);
  fg().RestablecerEstado(false);
  Inicializa();
  txtFields(0)->setSelection(0, static_cast<int>(vb::Len(vb::Trim(txtFields(0)->Text()))));
  txtFields(0)->setFocus();
  if (vb::EqualsText(vb::Trim(Cfg("RETAIL")), "SI")) {
    chkPrecios->setChecked(true);
    ChkListas->setChecked(true);
  }
  PrimeraActivacion = true;
}

FrmEnvioIMaestros::~FrmEnvioIMaestros() {
  if (rsTabla && rsTabla->State() != 0) {
    try {
      rsTabla->Close();
    } catch (...) {
    }
  }
}

helpers::BoundLineEdit* FrmEnvioIMaestros::Campo(const std::string& dataField) const {
  int i = mc().IndiceDeCampo(dataField, txtFields);
  if (i < 0) throw vb::VbError::of(9);
  return txtFields(i);
}

std::string FrmEnvioIMaestros::Carpeta() const { return Dir1->text().toStdString(); }

void FrmEnvioIMaestros::SetCarpeta(const std::string& carpeta) {
  Dir1->setText(QString::fromStdString(carpeta));
  Dir1_Change();
}

void FrmEnvioIMaestros::Dir1_Change() { Campo("Ubicacion_archivo")->SetText(fg().AgregarBarra(Carpeta()) + "*.dat"); }

void FrmEnvioIMaestros::ElegirCarpeta() {
  std::string elegida = ui::dialogs().ChooseFolder("Destino del Archivo generado", Carpeta());
  if (elegida.empty()) return;
  if (!sys::FolderExists(elegida)) {
    ui::dialogs().MsgBox("No se puede acceder a la carpeta " + elegida + ".", ui::vbExclamation, kTituloOperador);
    return;
  }
  SetCarpeta(elegida);
}

// ---- Events -------------------------------------------------------------------------------

void FrmEnvioIMaestros::Resaltar(QWidget* w, bool foco) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::Base, foco ? QColor(0, 255, 255) : QColor(Qt::white));
  w->setPalette(pal);
}

void FrmEnvioIMaestros::EstadoLookup() {
  helpers::BoundLineEdit* c = txtFields.at(IndiceCampo);
  Parvix1->SetEstado(5, c && !vb::Trim(c->Tag()).empty());
}

bool FrmEnvioIMaestros::eventFilter(QObject* obj, QEvent* ev) {
  if (auto* casilla = qobject_cast<QCheckBox*>(obj); casilla && ev->type() == QEvent::Shortcut) {
    // A box's shortcut ticks it at once, not after the button's click animation: a command
    // given right after it (F2) reads the box as it shows, and nothing ticks it later.
    if (static_cast<QShortcutEvent*>(ev)->isAmbiguous()) return QWidget::eventFilter(obj, ev);
    if (casilla->focusPolicy() & Qt::ClickFocus) casilla->setFocus(Qt::ShortcutFocusReason);
    casilla->click();
    return true;
  }
  int index = -1;
  for (int i = txtFields.LBound(); i <= txtFields.UBound(); ++i)
    if (txtFields.at(i) == obj) index = i;
  if (index < 0) return QWidget::eventFilter(obj, ev);
  auto* campo = txtFields(index);
  switch (ev->type()) {
    case QEvent::FocusIn:
      IndiceCampo = index;
      EstadoLookup();
      Resaltar(campo, true);
      break;
    case QEvent::FocusOut:
      Resaltar(campo, false);
      break;
    case QEvent::KeyPress: {
      auto* k = static_cast<QKeyEvent*>(ev);
      const int code = helpers::VbKeyCode(k->key(), static_cast<int>(k->modifiers()));
      if (mc().EsTeclaNavegacion(code)) {
        txtFields_KeyDown(index, code, 0);
        return true;
      }
      if (code == helpers::vbKeyEscape) return true;  // Esc is ignored in the fields
      // A key held down is one press: its repeats give no command.
      if (!k->isAutoRepeat() && Parvix1->KeyDown(code, 0)) return true;
      break;
    }
    case QEvent::MouseButtonPress: {
      IndiceCampo = index;
      if (static_cast<QMouseEvent*>(ev)->button() == Qt::RightButton) {
        ConsultarCampoEnvio();
        return true;
      }
      break;
    }
    default:
      break;
  }
  return QWidget::eventFilter(obj, ev);
}

void FrmEnvioIMaestros::keyPressEvent(QKeyEvent* ev) {
  if (ev->isAutoRepeat() || !Parvix1->KeyDown(helpers::VbKeyCode(ev->key(), static_cast<int>(ev->modifiers())), 0))
    QWidget::keyPressEvent(ev);
}

void FrmEnvioIMaestros::txtFields_KeyDown(int index, int keyCode, int /*shift*/) {
  if (mc().EsTeclaNavegacion(keyCode)) {
    CampoValida(txtFields(index));
    if (!HuboError) mc().MoverFoco(keyCode, txtFields(index));
  }
  EstadoLookup();
}

void FrmEnvioIMaestros::showEvent(QShowEvent* ev) {
  QWidget::showEvent(ev);
  if (PrimeraActivacion && !activacionPendiente_) {
    activacionPendiente_ = true;
    QTimer::singleShot(0, this, [this] { Form_Activate(); });
  }
}

void FrmEnvioIMaestros::closeEvent(QCloseEvent* ev) {
  if (motor_->EnCurso()) {
    ev->ignore();
    if (mail_) {
      // The transmission is closed: only the mail dialog is left, and the form closes with it
      // once the dialog agreed to close.
      bool cerrado = false;
      const auto c = connect(mail_.data(), &QDialog::rejected, this, [&cerrado] { cerrado = true; });
      static_cast<QDialog*>(mail_.data())->reject();
      disconnect(c);
      cerrarAlTerminar_ = cerrado;
      return;
    }
    // Closing now would leave a transmission half made. Said on the status line: a box here
    // would stop the run where it is, holding the database, for as long as it stayed open.
    avisoCierreHasta_ = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    lblActualizando->setText(QString::fromUtf8(kNoCerrarEnCurso));
    return;
  }
  // Form_Unload: the form's recordset, then the session.
  if (!finalizado_) {
    finalizado_ = true;
    try {
      if (rsTabla && rsTabla->State() != 0) rsTabla->Close();
    } catch (...) {
    }
    rsTabla = std::make_unique<ado::Recordset>();
    if (AlFinalizar) AlFinalizar();
  }
  ev->accept();
}

// ---- First activation -----------------------------------------------------------------------

void FrmEnvioIMaestros::Form_Activate() {
  if (!PrimeraActivacion) return;
  PrimeraActivacion = false;  // the offer comes once per start, whatever the answer
  DB_Dll& db = ConexionDB();
  ApartarRestosDeArchivo(db, sys::EnviarFolder(), true);
  ado::Recordset rs;
  db.AbrirRecordset(RegistroTransmision::kPendientes, rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1,
                    true);
  if (rs.State() == 0) return;
  struct Pendiente {
    long numero;
    long id;  // its row: another row of the number stays as it is
    std::string texto;
    bool enCurso;
  };
  std::vector<Pendiente> pendientes;
  try {
    // The first one not being generated by a run of this machine is offered.
    for (; !rs.Eof(); rs.MoveNext()) {
      Pendiente p;
      p.numero = rs["Transmision"].toLong();
      p.id = rs.HasField("ID") ? rs["ID"].toLong() : 0;
      p.texto = "Se ha detectado una transmision incompleta!\n Numero: " + Texto(rs["Transmision"]) +
                " Fecha: " + Texto(rs["fecha"]) + " " + Texto(rs["Hora"]) + " Usuario:" + Texto(rs["Responsable_Envio"]) +
                "\n-Desea anular los registros incompletos?";
      const std::string carpeta = RegistroTransmision::CarpetaDeUbicacion(Texto(rs["ubicacion_archivo"]));
      p.enCurso = CorridaEnCarpeta::EnCursoAqui(carpeta, p.numero) ||
                  CorridaEnCarpeta::EnCursoAqui(sys::EnviarFolder(), p.numero);
      pendientes.push_back(std::move(p));
      if (!pendientes.back().enCurso) break;
    }
    db.CierraRecordset(rs);
    for (const Pendiente& p : pendientes) {
      if (p.enCurso) {
        ui::dialogs().MsgBox("La transmisión N° " + std::to_string(p.numero) +
                                 " se está generando en este equipo: no se ofrece anularla.",
                             ui::vbInformation, kTituloOperador);
        continue;
      }
      if (ui::dialogs().MsgBox(p.texto, ui::vbYesNo | ui::vbCritical, "Atencion!") == vb::vbYes) {
        bool anulada = false;
        {
          EntradaDeLaCorrida entrada(this);
          anulada = motor_->AnularTransmision(p.numero, "M", p.id);
        }
        if (anulada)
          lblActualizando->setText(QString::fromStdString("Transmisión N° " + std::to_string(p.numero) + " anulada."));
      }
    }
  } catch (const vb::VbError& e) {
    fg().TratarError(e, {}, std::string("Form_Activate"));
  }
  if (rs.State() != 0) db.CierraRecordset(rs);
}

// ---- Commands -------------------------------------------------------------------------------

void FrmEnvioIMaestros::Parvix1_click(const std::string& tagOriginal) {
  // Nothing starts while a transmission runs (the events of the form still arrive).
  if (motor_->EnCurso()) return;
  const std::string tag = vb::UCase(tagOriginal);
  if (tag == "GRABAR") {
    Grabar();
  } else if (tag == "CONSULTAR") {
    ConsultarCampoEnvio();
  } else if (tag == "CERRAR") {
    close();
  } else if (tag == "CANCELAR") {
    Inicializa();
    EnfocarNumero();
    Grabando = false;
  }
}

void FrmEnvioIMaestros::EnfocarNumero() {
  helpers::BoundLineEdit* c = txtFields(0);
  c->setFocus();
  c->setSelection(0, static_cast<int>(c->text().size()));
}

void FrmEnvioIMaestros::Grabar() {
  Grabando = true;
  if (Datosvalidos()) {
    // The run's inputs are taken once, here: the fields may change while it yields.
    EntradasTransmision& e = motor_->entradas;
    e.Transmision = Campo("Transmision")->Text();
    e.ResponsableEnvio = Campo("Responsable_Envio")->Text();
    e.Carpeta = Carpeta();
    e.IdLista = Campo("IDLISTA")->Text();
    e.chkPrecios = chkPrecios->isChecked() ? 1 : 0;
    e.ChkMovimientos = ChkMovimientos->isChecked() ? 1 : 0;
    e.chkMail = chkMail->isChecked() ? 1 : 0;
    motor_->UnidadNegocio = UnidadNegocio;
    const bool f1 = Frame1->isEnabled(), f2 = Frame2->isEnabled();
    Frame1->setEnabled(false);
    Frame2->setEnabled(false);
    Parvix1->setEnabled(false);
    txtLog->clear();  // what the log shows is this run's
    {
      EntradaDeLaCorrida entrada(this);
      motor_->TransmitirMaestros();
    }
    // A refused close no longer hides how the run ended.
    if (avisoCierreHasta_ != std::chrono::steady_clock::time_point{}) {
      avisoCierreHasta_ = {};
      if (motor_->HuboError && !motor_->MensajeError().empty()) Estado(motor_->MensajeError());
    }
    Frame1->setEnabled(f1);
    Frame2->setEnabled(f2);
    Parvix1->setEnabled(true);
    HuboError = motor_->HuboError;
    if (!HuboError) {
      // The finished run stays in view until the next one: its tables, number and rows.
      const std::string hecho = motor_->TextoLog + "\r\n" + motor_->Resumen();
      Inicializa();
      Log(hecho);
      PFinalizado = true;
      EnfocarNumero();
    }
  }
  Grabando = false;
  if (cerrarAlTerminar_) {
    cerrarAlTerminar_ = false;
    close();
  }
}

// ---- Validation -------------------------------------------------------------------------------

void FrmEnvioIMaestros::CampoValida(helpers::BoundLineEdit* control) {
  std::string mensaje;
  HuboError = false;
  try {
    const std::string valor = vb::Trim(control->Text());
    const std::string campo = control->DataField();
    if (vb::EqualsText(campo, "Transmision")) {
      if (valor.empty()) {
        mensaje = " Debe informar el Número de Transmisión!!!";
        HuboError = true;
      } else if (!EsNumeroDeTransmision(valor)) {
        // The number reaches SQL: only a whole number of the transmissions' range gets that far.
        mensaje = "El Número de Transmisión debe ser un número entero entre 1 y " +
                  std::to_string(kNumeroTransmisionMaximo) + "!!!";
        HuboError = true;
      } else {
        const std::string numero = std::to_string(NumeroTransmisionValido(valor));
        if (ConexionDB().ExisteEnTabla(NombreTabla, numero, "Transmision", rsTabla.get(), 8,
                                       " TRANSMISION= " + numero + " AND TIPO='M'", false)) {
          EnModificacion = true;
          DetalleOn(false);
          if (!Grabando) {
            MostrarTransmision();
          } else {
            // A second run under the number of a recorded one would log it twice.
            mensaje = RegistroTransmision::MensajeYaRegistrada(numero);
            HuboError = true;
          }
        } else {
          EnModificacion = false;
          if (!Grabando) Inicializa();
          DetalleOn(true);
        }
      }
    } else if (vb::EqualsText(campo, "RESPONSABLE_ENVIO")) {
      if (valor.empty() && Grabando) {
        mensaje = "Debe ingresar un Responsable de envío!!!";
        HuboError = true;
      }
    }
    if (!HuboError) {
      if (!vb::Trim(control->Tag()).empty()) VerRelacion();
      return;
    }
  } catch (const std::exception& e) {
    mensaje = e.what();
    HuboError = true;
  }
  ui::dialogs().MsgBox(mensaje, ui::vbInformation, kTituloOperador);
  control->setFocus();
}

bool FrmEnvioIMaestros::Datosvalidos() {
  HuboError = false;
  for (int i = txtFields.LBound(); i <= txtFields.UBound() && !HuboError; ++i)
    if (txtFields.exists(i)) CampoValida(txtFields(i));
  return !HuboError;
}

void FrmEnvioIMaestros::MostrarTransmision() {
  EnModificacion = true;
  try {
    mc().CargarControles(txtFields, *rsTabla);
  } catch (...) {
    // The boxes keep what they showed; the reason is not lost.
    sys::AppendErrorLog("MostrarTransmision", vb::AsVbError(std::current_exception()).description());
  }
}

void FrmEnvioIMaestros::AbrirRecordset(const std::string& tabla) {
  vb::RunSteps({[&] {
                 ConexionDB().AbrirRecordset("SELECT top 1 * FROM " + tabla + " with(nolock)", *rsTabla,
                                             &ConexionDB().gCnn, ado::adOpenDynamic, ado::adLockOptimistic, -1,
                                             true);
               }},
               [](const vb::VbError& e) { return fg().TratarError(e, {}, std::string("AbrirRecordset")); });
}

void FrmEnvioIMaestros::Inicializa() {
  EnModificacion = false;
  NombreTabla = "MV_TRANSMISIONES";
  AbrirRecordset(NombreTabla);
  mc().InicializarFormulario(this);
  mc().PrepararControles(txtFields, NombreTabla, ConexionDB().gCnn);
  vb::Variant ultimo = ConexionDB().BuscaUltimoCodigo("MV_TRANSMISIONES", "Transmision", 8, " TIPO='M'");
  double n = 0;
  if (!ultimo.isEmpty() && !ultimo.isNull()) {
    try {
      n = ultimo.toDouble();
    } catch (...) {
      n = fg().ValorNumerico(Texto(ultimo));
    }
  }
  const long mayor = n >= 9e18 ? std::numeric_limits<long>::max() : n <= 0 ? 0 : static_cast<long>(n);
  const long siguiente = NumeroTransmisionSiguiente(mayor);
  Campo("Transmision")->SetText(siguiente > 0 ? std::to_string(siguiente) : std::string());
  // No number left: said when one would be proposed, and the box stays empty.
  if (siguiente == 0) ui::dialogs().MsgBox(MensajeNumeracionAgotada(mayor), ui::vbExclamation, kTituloOperador);
  UnidadNegocio = gUnidadNegocio();
  motor_->RegistrosEnviados = 0;
  txtLog->clear();
  DetalleOn(false);
  lblActualizando->setText(QStringLiteral("..."));
}

void FrmEnvioIMaestros::DetalleOn(bool on) {
  for (int i = txtFields.LBound() + 1; i <= txtFields.UBound(); ++i)
    if (txtFields.exists(i)) txtFields(i)->setEnabled(on);
  Dir1->setEnabled(on);
  cmdDir1->setEnabled(on);
  for (int s : {8, 7, 6, 5, 4}) Parvix1->SetEstado(s, false);
  Parvix1->SetEstado(2, on);
  Parvix1->SetEstado(3, on);
  Parvix1->SetEstado(1, !on);
  if (on) {
    if (!vb::Trim(gUsuarioLogeado()).empty()) {
      helpers::BoundLineEdit* r = Campo("RESPONSABLE_ENVIO");
      r->SetText(gUsuarioLogeado());
      r->setEnabled(false);
    }
    Dir1_Change();
  }
  if (EnModificacion) {
    Parvix1->SetEstado(1, false);
    Parvix1->SetEstado(3, true);
  }
  Frame2->setEnabled(on);
  Parvix1->SetEstado(3, on);
  Campo("UBICACION_ARCHIVO")->setEnabled(false);
}

// ---- Field lookup ---------------------------------------------------------------------------

void FrmEnvioIMaestros::ConsultarCampoEnvio() {
  helpers::BoundLineEdit* campo = txtFields.at(IndiceCampo);
  if (!campo) return;
  const std::string tag = vb::Trim(campo->Tag());
  if (tag.empty()) return;
  Lib_ClsCons3& motor = MotorConsultas();
  motor.gUsarMascarasConsultas = true;
  motor.gRutaMascaraConsultas = fg().AgregarBarra(CarpetaPrograma()) + "CONSULTAS.VQX";
  std::string valor;
  if (vb::EqualsText(tag, "FECHA")) {
    vb::Variant v = fg().ElegirFecha(this);
    valor = v.isEmpty() || v.isNull() ? "" : Texto(v);
  } else if (vb::EqualsText(tag, "TA_USUARIOS")) {
    motor.CampoDevuelto = "NOMBRE";
    motor.ConsultaSearch("SELECT NOMBRE,SISTEMA  FROM TA_USUARIOS WHERE SISTEMA = 'CN000PR' ORDER BY NOMBRE ", false);
    valor = vb::Trim(Texto(motor.ValorDevuelto));
  } else {
    std::string descripcion, codigo, tercero;
    DefinirQConsulta(tag, descripcion, codigo, tercero, true, "");
    valor = vb::Trim(codigo);
  }
  // Nothing chosen: what the field held stays.
  if (valor.empty()) return;
  campo->SetText(valor);
  txtFields_KeyDown(IndiceCampo, helpers::vbKeyReturn, 0);
}

// ---- The engine's reports ---------------------------------------------------------------------

void FrmEnvioIMaestros::Progreso(double porcentaje) { DibujarProgreso(pbexportar, vb::Variant(porcentaje), 0xFF0000, ""); }
void FrmEnvioIMaestros::Estado(const std::string& texto) {
  // A refused close stays in view a moment; the bar goes on moving.
  if (std::chrono::steady_clock::now() < avisoCierreHasta_) return;
  lblActualizando->setText(QString::fromStdString(texto));
}
void FrmEnvioIMaestros::Log(const std::string& texto) {
  txtLog->setPlainText(QString::fromStdString(texto));
  txtLog->moveCursor(QTextCursor::End);  // the latest table in view
}
void FrmEnvioIMaestros::MostrarProgreso(const std::string& titulo, bool permitirCancelar) {
  ventana_.MostrarProgreso(titulo, permitirCancelar);
}
bool FrmEnvioIMaestros::ActualizarProgreso(const std::string& texto, const std::string& d1, const std::string& d2) {
  return ventana_.ActualizarProgreso(texto, d1, d2);
}
void FrmEnvioIMaestros::CerrarProgreso() { ventana_.CerrarProgreso(); }
void FrmEnvioIMaestros::Ceder() { sys::DoEvents(); }

}  // namespace envio
