/*
 * Shows progress either in a modeless Qt dialog or, in console mode, as lines on stderr, and keeps
 * the title and texts in strings so the getters answer the same in both modes. Impl owns the
 * dialog, which is built on the first graphical MostrarProgreso and reused afterwards. Cancel from
 * the button, Esc or the close box only sets Impl::cancelado; ActualizarProgreso runs pending
 * events and then copies that flag into the caller's. A static set of live Impls and a Qt post
 * routine delete the dialogs while the application still exists. The expected order is
 * MostrarProgreso, any number of ActualizarProgreso calls, then CerrarProgreso.
 */
#include "outside/helpers/VentanaProgreso.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <unistd.h>

#include <cstdio>
#include <set>

#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Process.h"
#include "outside/runtime/QtText.h"

namespace helpers {

namespace {

using ui::Q;

// The window: Esc and the close box count as Cancel when Cancel is offered, else do nothing.
class Dialogo : public QDialog {
 public:
  // Points at Impl::cancelado; Crear sets it, and while it is null a cancel is ignored.
  bool* cancelado = nullptr;
  bool permitirCancelar = false;

 protected:
  // Replaces QDialog's hide-on-reject: the window stays up and only the flag changes, so the
  // caller decides when to stop.
  void reject() override {
    if (permitirCancelar && cancelado) *cancelado = true;
  }
  // Ignoring the event keeps the window open; the close box is then treated exactly like Esc.
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    reject();
  }
};

}  // namespace

struct VentanaProgreso::Impl {
  // Reads null once the dialog has been deleted, which the destructor, Crear and
  // ActualizarProgreso rely on.
  QPointer<Dialogo> dlg;
  QLabel* texto = nullptr;
  QLabel* detalle1 = nullptr;
  QLabel* detalle2 = nullptr;
  QPushButton* cancelar = nullptr;
  // Sticky: reset only by MostrarProgreso and CerrarProgreso.
  bool cancelado = false;
  bool visible = false;
  // Decided again at each MostrarProgreso; Ventana reports no dialog while it is true.
  bool consola = false;
  std::optional<bool> forzado;
  std::optional<bool> terminal;
  // Mirror of what is shown, filled in console mode too.
  std::string titulo, txt, d1, d2;

  // Windows still alive when the application ends are deleted while it still exists.
  static std::set<Impl*>& Vivas() {
    static std::set<Impl*> v;
    return v;
  }
  // The application the post routine was added for, so it is added once per application instance.
  static QCoreApplication*& Registrada() {
    static QCoreApplication* app = nullptr;
    return app;
  }
  // Deletes each live dialog and marks its window hidden; the destructor then finds dlg null and
  // deletes nothing.
  static void AlTerminarAplicacion() {
    Registrada() = nullptr;  // a later application registers again
    for (Impl* i : Vivas()) {
      delete i->dlg.data();
      i->dlg = nullptr;
      i->visible = false;
    }
  }

  void Crear() {
    // A new application created after the previous one ended registers the routine again.
    if (Registrada() != QCoreApplication::instance()) {
      Registrada() = QCoreApplication::instance();
      qAddPostRoutine(&Impl::AlTerminarAplicacion);
    }
    // No parent widget: the dialog is owned through dlg and deleted by the destructor or the post
    // routine.
    dlg = new Dialogo;
    dlg->cancelado = &cancelado;
    dlg->setObjectName(QStringLiteral("VentanaProgreso"));
    dlg->setModal(false);
    dlg->setMinimumWidth(360);
    auto* lay = new QVBoxLayout(dlg);
    texto = new QLabel(dlg);
    texto->setObjectName(QStringLiteral("texto"));
    QFont f = texto->font();
    f.setBold(true);
    texto->setFont(f);
    detalle1 = new QLabel(dlg);
    detalle1->setObjectName(QStringLiteral("detalle1"));
    detalle2 = new QLabel(dlg);
    detalle2->setObjectName(QStringLiteral("detalle2"));
    lay->addWidget(texto);
    lay->addWidget(detalle1);
    lay->addWidget(detalle2);
    auto* fila = new QHBoxLayout;
    fila->addStretch();
    cancelar = new QPushButton(QStringLiteral("Cancelar"), dlg);
    cancelar->setObjectName(QStringLiteral("cancelar"));
    fila->addWidget(cancelar);
    lay->addLayout(fila);
    // The dialog is the connection's context, so the lambda, which captures this, goes away with
    // the dialog.
    QObject::connect(cancelar, &QPushButton::clicked, dlg, [this] { cancelado = true; });
  }

  void Escribir(const std::string& linea) {
    // With no override, only a terminal gets the line; stderr redirected to a file writes nothing.
    if (!(terminal ? *terminal : ::isatty(STDERR_FILENO) == 1)) return;
    std::fprintf(stderr, "%s\n", linea.c_str());
    std::fflush(stderr);
  }
};

// Registered so that AlTerminarAplicacion can reach this window's dialog.
VentanaProgreso::VentanaProgreso() : d_(std::make_unique<Impl>()) { Impl::Vivas().insert(d_.get()); }

VentanaProgreso::~VentanaProgreso() {
  Impl::Vivas().erase(d_.get());
  // After the application has ended the post routine has already deleted the dialog and cleared
  // dlg.
  if (d_->dlg && QCoreApplication::instance()) delete d_->dlg.data();
}

void VentanaProgreso::ModoConsola(std::optional<bool> forzado) { d_->forzado = forzado; }

void VentanaProgreso::SalidaEsTerminal(std::optional<bool> forzado) { d_->terminal = forzado; }

void VentanaProgreso::MostrarProgreso(std::string_view titulo, bool permitirCancelar) {
  Impl& d = *d_;
  if (d.forzado) {
    d.consola = *d.forzado;
  } else {
    // Without a QApplication (for example a bare QCoreApplication), or with the unattended dialogs
    // in force, nobody can see the window.
    d.consola = !qobject_cast<QApplication*>(QCoreApplication::instance()) ||
                dynamic_cast<ui::UnattendedDialogs*>(&ui::dialogs()) != nullptr;
  }
  // Widgets need a QApplication, whatever was forced.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) d.consola = true;
  d.titulo = std::string(titulo);
  d.txt.clear();
  d.d1.clear();
  d.d2.clear();
  d.cancelado = false;
  d.visible = true;
  // Console mode prints only the title here; each update prints its own line.
  if (d.consola) {
    d.Escribir(d.titulo);
    return;
  }
  // Built lazily on the first graphical show and reused by later shows.
  if (!d.dlg) d.Crear();
  d.dlg->permitirCancelar = permitirCancelar;
  d.dlg->setWindowTitle(Q(titulo));
  d.texto->clear();
  d.detalle1->clear();
  d.detalle2->clear();
  d.cancelar->setVisible(permitirCancelar);
  d.cancelar->setEnabled(true);
  d.dlg->show();
  d.dlg->raise();
  // Lets the window paint before the caller's work takes the thread.
  sys::DoEvents();
}

void VentanaProgreso::ActualizarProgreso(bool& cancelar, std::string_view texto,
                                         std::optional<std::string_view> detalle1,
                                         std::optional<std::string_view> detalle2) {
  Impl& d = *d_;
  d.txt = std::string(texto);
  d.d1 = detalle1 ? std::string(*detalle1) : std::string();
  d.d2 = detalle2 ? std::string(*detalle2) : std::string();
  // With no dialog (an update before any graphical show, or after the application ended) the texts
  // go to stderr. Example: title "Copia", text "Archivo 3", detail1 "10%" give "Copia: Archivo 3 -
  // 10%".
  if (d.consola || !d.dlg) {
    std::string linea = d.titulo.empty() ? d.txt : d.titulo + ": " + d.txt;
    if (!d.d1.empty()) linea += " - " + d.d1;
    if (!d.d2.empty()) linea += " - " + d.d2;
    d.Escribir(linea);
    return;  // nobody can cancel
  }
  d.texto->setText(Q(d.txt));
  d.detalle1->setText(Q(d.d1));
  d.detalle2->setText(Q(d.d2));
  // A click can only arrive while pending events run, so the flag is read after DoEvents.
  sys::DoEvents();
  if (d.cancelado) cancelar = true;
}

bool VentanaProgreso::ActualizarProgreso(std::string_view texto, std::optional<std::string_view> detalle1,
                                         std::optional<std::string_view> detalle2) {
  bool cancelar = false;
  ActualizarProgreso(cancelar, texto, detalle1, detalle2);
  return cancelar;
}

void VentanaProgreso::CerrarProgreso() {
  Impl& d = *d_;
  // The dialog is hidden, not deleted, so the next MostrarProgreso reuses it.
  if (d.dlg) {
    d.dlg->hide();
    d.texto->clear();
    d.detalle1->clear();
    d.detalle2->clear();
  }
  d.visible = false;
  d.cancelado = false;
  d.titulo.clear();
  d.txt.clear();
  d.d1.clear();
  d.d2.clear();
}

bool VentanaProgreso::Visible() const { return d_->visible; }
bool VentanaProgreso::Cancelado() const { return d_->cancelado; }
std::string VentanaProgreso::Titulo() const { return d_->titulo; }
std::string VentanaProgreso::Texto() const { return d_->txt; }
std::string VentanaProgreso::Detalle1() const { return d_->d1; }
std::string VentanaProgreso::Detalle2() const { return d_->d2; }
// Null in console mode even when a dialog remains from an earlier graphical show.
QDialog* VentanaProgreso::Ventana() const { return d_->consola ? nullptr : d_->dlg.data(); }

}  // namespace helpers
