#include "export/frmMailIMaestros.h"

#include <sys/stat.h>

#include <cstdio>
#include <tuple>

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

#include "common/Configuracion.h"
#include "common/Formato.h"
#include "common/Sesion.h"
#include "outside/helpers/Helpers.h"
#include "outside/runtime/Cp1252.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/Process.h"
#include "outside/runtime/Strings.h"
#include "outside/runtime/TextFile.h"
#include "outside/runtime/Variant.h"

namespace envio {

namespace {

const char* const kTituloAviso = "Aviso al Usuario";

// A single-line box never carries a line break into the request file.
std::string UnaLinea(std::string s) {
  for (char& c : s)
    if (c == '\r' || c == '\n') c = ' ';
  return s;
}

// Why the box's text cannot reach the request as shown ("" when it can): a NUL ends the text
// for a reader of C strings, the file is Windows-1252, and a one-line box has one line.
std::string NoCabeEnPedido(const QString& texto, bool unaLinea) {
  for (char32_t c : texto.toUcs4()) {
    if (c == 0) return "un caracter nulo";
    if (unaLinea && (c == '\r' || c == '\n')) return "un salto de linea";
    const std::string letra = QString::fromUcs4(&c, 1).toStdString();
    if (sys::FromCp1252(sys::ToCp1252(letra)) != letra) {
      char codigo[16];
      std::snprintf(codigo, sizeof codigo, "U+%04X", static_cast<unsigned>(c));
      return "el caracter \"" + letra + "\" (" + codigo + "), que el programa de correo no puede recibir";
    }
  }
  return "";
}

// Creates one level of the filed-copy path unless a folder of that name (any letter case)
// is there. Created levels are private to the user: the copies hold customer data.
bool Nivel(std::string& ruta, const std::string& nombre) {
  std::string siguiente = sys::JoinPath(ruta, nombre);
  std::string hallada = sys::ResolvePath(siguiente);
  if (sys::FolderExists(hallada)) {
    ruta = hallada;
    return true;
  }
  if (::mkdir(siguiente.c_str(), 0700) != 0 && !sys::FolderExists(siguiente)) return false;
  ruta = siguiente;
  return true;
}

}  // namespace

frmMailIMaestros::frmMailIMaestros(const std::string& carpetaExportacion, QWidget* parent)
    : QDialog(parent), carpetaExportacion_(carpetaExportacion) {
  setWindowTitle(QStringLiteral("Enviar E-Mail"));
  setModal(true);
  Iniciar = [](const std::string& p, const std::vector<std::string>& a, const std::string& c) {
    return sys::StartDetached(p, a, c);
  };

  auto* lay = new QVBoxLayout(this);
  Frame1 = new QGroupBox(QStringLiteral(" Dirección de E-Mail "), this);
  txtMail0 = new QLineEdit(Frame1);
  (new QVBoxLayout(Frame1))->addWidget(txtMail0);
  Frame2 = new QGroupBox(QStringLiteral(" Asunto "), this);
  txtMail1 = new QLineEdit(Frame2);
  (new QVBoxLayout(Frame2))->addWidget(txtMail1);
  Frame3 = new QGroupBox(QStringLiteral(" Mensaje "), this);
  txtMail2 = new QPlainTextEdit(Frame3);
  txtMail2->setTabChangesFocus(true);
  (new QVBoxLayout(Frame3))->addWidget(txtMail2);
  lay->addWidget(Frame1);
  lay->addWidget(Frame2);
  lay->addWidget(Frame3, 1);
  auto* botones = new QHBoxLayout;
  CmdAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
  CmdCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
  CmdAceptar->setAutoDefault(false);
  CmdCancelar->setAutoDefault(false);
  botones->addStretch(1);
  botones->addWidget(CmdAceptar);
  botones->addWidget(CmdCancelar);
  lay->addLayout(botones);
  setTabOrder(txtMail0, txtMail1);
  setTabOrder(txtMail1, txtMail2);
  setTabOrder(txtMail2, CmdAceptar);
  setTabOrder(CmdAceptar, CmdCancelar);
  for (QWidget* w : {static_cast<QWidget*>(txtMail0), static_cast<QWidget*>(txtMail1),
                     static_cast<QWidget*>(txtMail2)})
    w->installEventFilter(this);
  connect(CmdAceptar, &QPushButton::clicked, this, [this] { CmdAceptar_Click(); });
  connect(CmdCancelar, &QPushButton::clicked, this, [this] { CmdCancelar_Click(); });

  // Form_Load: the default recipient (a missing key reads as one blank).
  std::string aux;
  txtMail0->setText(QString::fromStdString(vb::Trim(Cfg("I4_MAIL", aux))));
}

bool frmMailIMaestros::eventFilter(QObject* obj, QEvent* ev) {
  auto* w = qobject_cast<QWidget*>(obj);
  if (!w) return QDialog::eventFilter(obj, ev);
  if (ev->type() == QEvent::FocusIn || ev->type() == QEvent::FocusOut) {
    const bool foco = ev->type() == QEvent::FocusIn;
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, foco ? QColor(0, 255, 255) : QColor(Qt::white));
    w->setPalette(pal);
    if (foco) {
      if (auto* le = qobject_cast<QLineEdit*>(w)) le->selectAll();
      if (auto* te = qobject_cast<QPlainTextEdit*>(w)) te->selectAll();
    }
  } else if (ev->type() == QEvent::KeyPress && w != txtMail2) {
    auto* k = static_cast<QKeyEvent*>(ev);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      focusNextChild();
      return true;
    }
    // Typed characters of the address arrive in lower case (pasted or preset text keeps its case).
    if (w == txtMail0 && !k->text().isEmpty() && k->text().at(0).isPrint() &&
        !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && k->text() != k->text().toLower()) {
      txtMail0->insert(k->text().toLower());
      return true;
    }
  }
  return QDialog::eventFilter(obj, ev);
}

std::vector<std::string> frmMailIMaestros::LineasPedido(const std::string& direccion, const std::string& asunto,
                                                        const std::string& mensaje, const std::string& archivo) {
  // The box's lines as the family's text boxes hold them (CR LF), then each CR starts a new
  // "MENSAJE=" line; the LF after it stays, as the mail program expects.
  std::string texto;
  for (char c : mensaje) {
    if (c == '\n') texto += "\r\n";
    else if (c != '\r') texto += c;
  }
  texto = vb::Replace(vb::Trim(texto), "\r", "\r\nMENSAJE=");
  return {"DESTINATARIO=" + vb::Trim(UnaLinea(direccion)), "ASUNTO=" + vb::Trim(UnaLinea(asunto)),
          "MENSAJE=" + texto, "ARCHIVO=" + archivo};
}

void frmMailIMaestros::CmdAceptar_Click() {
  auto& fg = gFunciones();
  const std::string direccion = txtMail0->text().toStdString();
  if (vb::Trim(direccion).empty()) {
    ui::dialogs().MsgBox("Debe informar una cuenta de E-Mail!!!", ui::vbInformation, kTituloAviso);
    return;
  }
  // The message as the box shows it: its lines, whether ended by Enter or Shift+Enter.
  QString mensaje = txtMail2->document()->toRawText();
  mensaje.replace(QChar::ParagraphSeparator, '\n').replace(QChar::LineSeparator, '\n');
  for (const auto& [caja, texto, unaLinea] :
       {std::tuple<const char*, QString, bool>{"Dirección de E-Mail", txtMail0->text(), true},
        {"Asunto", txtMail1->text(), true},
        {"Mensaje", mensaje, false}}) {
    const std::string motivo = NoCabeEnPedido(texto, unaLinea);
    if (motivo.empty()) continue;
    ui::dialogs().MsgBox("El campo " + std::string(caja) + " contiene " + motivo + ". Corríjalo antes de enviar.",
                         ui::vbInformation, kTituloAviso);
    return;
  }
  const std::string programa = CarpetaPrograma();
  // The archive as it is on disk (the request used to name it "Archivos.ZIP").
  const std::string archivo = sys::ResolvePath(fg.AgregarBarra(carpetaExportacion_) + "Archivos.zip");
  if (!sys::FileExists(archivo)) {
    ui::dialogs().MsgBox("No se encontró el archivo " + archivo + ". No se envía el correo.", ui::vbExclamation,
                         kTituloAviso);
    return;
  }
  const std::string talmex = sys::ResolvePath(programa + "TALMEX.EXE");
  if (!sys::FileExists(talmex)) {
    ui::dialogs().MsgBox("No se encontró el programa de correo TALMEX.EXE en la carpeta del programa (" +
                             programa + "). No se envía el correo.",
                         ui::vbExclamation, kTituloAviso);
    return;
  }

  // The request is written beside and renamed over the old one (TextFile does): a mail program
  // still reading the previous request never sees half a file.
  const std::string pedido = sys::ResolvePath(programa + "cfgMail.txt");
  try {
    sys::WriteAllLines(pedido, LineasPedido(direccion, txtMail1->text().toStdString(),
                                            mensaje.toStdString(), archivo));
  } catch (const std::exception& e) {
    ui::dialogs().MsgBox("No se pudo escribir el pedido de correo " + pedido + ": " + e.what(), ui::vbCritical,
                         kTituloAviso);
    return;
  }

  if (!Iniciar || !Iniciar(talmex, {pedido, ";qira@"}, programa)) {
    ui::dialogs().MsgBox("No se pudo iniciar el programa de correo " + talmex + ".", ui::vbCritical, kTituloAviso);
    return;
  }

  // The filed copy: E-MAILS / ENVIOS / date / time under the program folder.
  vb::Date ahora = vb::Date::now();
  int y, m, d, hh, mi, ss;
  ahora.toParts(y, m, d, hh, mi, ss);
  const std::string fecha = vb::Replace(vb::Format(vb::Variant(vb::Date::fromParts(y, m, d)), "Short Date"), "/", "-");
  const std::string hora =
      vb::Replace(vb::Format(vb::Variant(vb::Date::fromParts(1899, 12, 30, hh, mi, ss)), "Long Time"), ":", ".");
  std::string ruta = programa;
  while (ruta.size() > 1 && ruta.back() == '/') ruta.pop_back();
  bool ok = true;
  for (const std::string& nivel : {std::string("E-MAILS"), std::string("ENVIOS"), fecha, hora})
    ok = ok && Nivel(ruta, nivel);
  carpetaCopia_ = ruta;
  if (!ok || !CopiarArchivo(archivo, sys::JoinPath(ruta, "Archivos.zip"))) {
    ui::dialogs().MsgBox("El correo se entregó al programa de correo, pero no se pudo guardar la copia del archivo en " +
                             ruta + ".",
                         ui::vbExclamation, kTituloAviso);
  }
  cerrando_ = true;
  accept();
}

void frmMailIMaestros::CmdCancelar_Click() {
  int r = ui::dialogs().MsgBox("Está seguro de cancelar en envío de E-Mail!!!",
                               ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2, "ATENCIÓN");
  if (r == 6) {
    cerrando_ = true;
    QDialog::reject();
  }
}

void frmMailIMaestros::reject() {
  // Esc and the window's close button ask as Cancelar does.
  if (cerrando_) {
    QDialog::reject();
    return;
  }
  CmdCancelar_Click();
}

}  // namespace envio
