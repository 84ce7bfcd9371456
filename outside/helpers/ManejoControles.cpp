/*
 * Gives bound text boxes their column behaviour. PrepararControles reads a table's column types
 * through an empty query and sets each box's Kind and maximum length. CargarControles fills the
 * boxes from the current row. AsociarControl installs a filter whose eventFilter passes each typed
 * character through FiltrarTecla, which uses the Kind to keep, change or drop it. VbKeyCode and
 * VbShift turn Qt keys and modifiers into VB codes, and MoverFoco walks the focus chain when a
 * navigation key is pressed.
 */
#include "outside/helpers/ManejoControles.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "outside/data/Ado.h"
#include "outside/helpers/FuncionesGenerales.h"
#include "outside/runtime/ErrorLog.h"
#include "outside/runtime/QtText.h"
#include "outside/runtime/Regional.h"
#include "outside/runtime/VbError.h"

namespace helpers {

BoundLineEdit::BoundLineEdit(QWidget* parent) : QLineEdit(parent) {}

BoundLineEdit::BoundLineEdit(const QString& dataField, const QString& tag, QWidget* parent)
    : QLineEdit(parent), dataField_(dataField), tag_(tag) {}

int VbKeyCode(int qtKey, int qtModifiers) {
  if (qtModifiers & Qt::KeypadModifier) {
    // Keypad 7 gives 96 + 7 = 103, while the same key on the main row gives 55.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return 96 + (qtKey - Qt::Key_0);
    switch (qtKey) {
      case Qt::Key_Asterisk: return 106;
      case Qt::Key_Plus: return 107;
      case Qt::Key_Minus: return 109;
      case Qt::Key_Period: return 110;
      case Qt::Key_Slash: return 111;
      default: break;
    }
  }
  // Qt numbers digits and A-Z with their ASCII codes, so they pass through unchanged; Key_A is 65.
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return qtKey;
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return qtKey;
  // F5 gives 112 + 4 = 116.
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F16) return 112 + (qtKey - Qt::Key_F1);
  switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return vbKeyReturn;
    case Qt::Key_Space: return 32;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Escape: return vbKeyEscape;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return vbKeyUp;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return vbKeyDown;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return 0;
  }
}

int VbShift(int qtModifiers) {
  int s = 0;
  // Shift+Ctrl gives 1 | 2 = 3.
  if (qtModifiers & Qt::ShiftModifier) s |= 1;
  if (qtModifiers & Qt::ControlModifier) s |= 2;
  if (qtModifiers & Qt::AltModifier) s |= 4;
  return s;
}

namespace {

using ui::Q;

// Runs FiltrarTecla on the characters typed into a box.
class FiltroTeclas : public QObject {
 public:
  explicit FiltroTeclas(QObject* parent) : QObject(parent) {}

 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override {
    if (ev->type() != QEvent::KeyPress) return false;
    auto* caja = qobject_cast<BoundLineEdit*>(obj);
    if (!caja) return false;
    auto* ke = static_cast<QKeyEvent*>(ev);
    const QString t = ke->text();
    // Only presses that produce exactly one character without Ctrl or Alt are filtered; shortcuts
    // and keys with no text go to the box untouched.
    if (t.size() != 1 || (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) return false;
    int codigo = t.at(0).unicode();
    const int original = codigo;
    // A new ManejoControles is enough here because the class holds no state.
    ManejoControles().FiltrarTecla(caja, codigo, ke->modifiers() & Qt::KeypadModifier);
    // An unchanged character returns false so the box inserts it itself; a changed one is inserted
    // here and the original key is swallowed, and 0 inserts nothing. Keypad "." under "," decimals
    // becomes ",".
    if (codigo == original) return false;
    if (codigo != 0) caja->insert(QString(QChar(codigo)));
    return true;
  }
};

bool EsTipoTexto(int t) {
  return t == ado::adChar || t == ado::adWChar || t == ado::adVarChar || t == ado::adVarWChar;
}
bool EsTipoNumerico(int t) {
  switch (t) {
    case ado::adSmallInt: case ado::adInteger: case ado::adSingle: case ado::adDouble:
    case ado::adCurrency: case ado::adDecimal: case ado::adTinyInt: case ado::adUnsignedTinyInt:
    case ado::adBigInt: case ado::adNumeric:
      return true;
    default:
      return false;
  }
}
bool EsTipoFecha(int t) {
  return t == ado::adDate || t == ado::adDBDate || t == ado::adDBTimeStamp;
}

// A table name as the forms pass it: letters, digits, "_", ".", "$", "#", "@" and brackets.
bool NombreDeTablaValido(std::string_view t) {
  // An empty name or one longer than 128 characters is refused before any character is checked.
  if (t.empty() || t.size() > 128) return false;
  for (char c : t) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
              c == '.' || c == '$' || c == '#' || c == '@' || c == '[' || c == ']';
    if (!ok) return false;
  }
  return true;
}

// The start of an amount as it is typed: a sign only first, digits, at most one decimal
// separator, group separators only before it and never first, doubled or next to it.
bool ComienzoDeImporte(const QString& t, char decimal, char miles) {
  const QChar dec = QLatin1Char(decimal), mil = QLatin1Char(miles);
  bool conDecimal = false;
  QChar anterior;
  for (qsizetype i = 0; i < t.size(); ++i) {
    const QChar c = t.at(i);
    if (c == u'-' || c == u'+') {
      if (i != 0) return false;
    } else if (c == dec) {
      if (conDecimal || anterior == mil) return false;
      conDecimal = true;
    } else if (c == mil && mil != dec) {
      if (conDecimal || anterior.isNull() || !anterior.isDigit()) return false;
    } else if (c < u'0' || c > u'9') {
      return false;
    }
    anterior = c;
  }
  return true;
}

}  // namespace

int ManejoControles::IndiceDeCampo(std::string_view campo, const ControlArray<BoundLineEdit>& txtFields) const {
  const QString buscado = Q(campo).trimmed();
  // at() yields null for gaps and destroyed boxes, which are skipped; both names are trimmed, so "
  // Nombre " matches "NOMBRE".
  for (int i = txtFields.LBound(); i <= txtFields.UBound(); ++i) {
    BoundLineEdit* b = txtFields.at(i);
    if (b && b->dataField().trimmed().compare(buscado, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

void ManejoControles::CargarControles(ControlArray<BoundLineEdit>& txtFields, ado::Recordset& rs) const {
  // Eof or BOF means there is no current row, so no box changes.
  if (rs.State() != ado::adStateOpen || rs.Eof() || rs.BOF()) return;
  FuncionesGenerales f;
  for (int i = txtFields.LBound(); i <= txtFields.UBound(); ++i) {
    BoundLineEdit* b = txtFields.at(i);
    if (!b) continue;
    const std::string campo = b->dataField().trimmed().toStdString();
    if (campo.empty() || !rs.HasField(campo)) continue;
    b->SetText(f.TextoDeCampo(rs.Fields(campo)));
  }
}

void ManejoControles::InicializarFormulario(QWidget* formulario) const {
  if (!formulario) return;
  // findChildren returns only descendants, so a form that is itself a box is cleared separately.
  if (auto* propia = qobject_cast<BoundLineEdit*>(formulario)) propia->clear();
  for (BoundLineEdit* b : formulario->findChildren<BoundLineEdit*>()) b->clear();
}

void ManejoControles::PrepararControles(ControlArray<BoundLineEdit>& txtFields, std::string_view tabla,
                                        ado::Connection& cn) const {
  try {
    // The name is pasted into the SQL text, so only the characters NombreDeTablaValido allows get
    // through; any other name leaves a log line and no box changes.
    if (!NombreDeTablaValido(tabla)) {
      sys::AppendErrorLog("PrepararControles", "nombre de tabla no valido: " + std::string(tabla));
      return;
    }
    ado::Recordset rs;
    // WHERE 1=0 returns no rows, only the columns and their types.
    rs.Open("SELECT * FROM " + std::string(tabla) + " WHERE 1=0", cn, ado::adOpenForwardOnly, ado::adLockReadOnly);
    for (int i = txtFields.LBound(); i <= txtFields.UBound(); ++i) {
      BoundLineEdit* b = txtFields.at(i);
      if (!b) continue;
      const std::string campo = b->dataField().trimmed().toStdString();
      if (campo.empty() || !rs.HasField(campo)) continue;
      const ado::Field& f = rs.Fields(campo);
      if (EsTipoTexto(f.Type)) {
        b->setKind(BoundLineEdit::Kind::Text);
        // A varchar(40) column gives a maximum of 40; a size of 0 or of 32768 and above leaves the
        // box's limit as it was.
        if (f.DefinedSize > 0 && f.DefinedSize < 32768) b->setMaxLength(static_cast<int>(f.DefinedSize));
      } else if (EsTipoNumerico(f.Type)) {
        b->setKind(BoundLineEdit::Kind::Numeric);
      } else if (EsTipoFecha(f.Type)) {
        b->setKind(BoundLineEdit::Kind::Date);
      }
    }
    rs.Close();
  } catch (...) {
    // Any exception, including a failed Open, ends as one log line naming the table.
    sys::AppendErrorLog("PrepararControles",
                        std::string(tabla) + ": " + vb::AsVbError(std::current_exception()).description());
  }
}

void ManejoControles::AsociarControl(QWidget* control) const {
  // The property marks the control so a second call installs no second filter; the filter is a
  // child of the control and is deleted with it.
  if (!control || control->property("velomarFiltroTeclas").toBool()) return;
  control->installEventFilter(new FiltroTeclas(control));
  control->setProperty("velomarFiltroTeclas", true);
}

bool ManejoControles::EsTeclaNavegacion(int keyCode) const {
  switch (keyCode) {
    case vbKeyReturn: case vbKeyUp: case vbKeyDown:
    case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Up: case Qt::Key_Down:
      return true;
    default:
      return false;
  }
}

void ManejoControles::MoverFoco(int keyCode, QWidget* desde) const {
  QWidget* w = desde;
  // Without a QApplication (a bare QCoreApplication) there is no focus widget to start from, and
  // nothing moves.
  if (!w && qobject_cast<QApplication*>(QCoreApplication::instance())) w = QApplication::focusWidget();
  if (!w) return;
  const bool atras = keyCode == vbKeyUp || keyCode == Qt::Key_Up;
  QWidget* ventana = w->window();
  QWidget* c = w;
  // The cap bounds the walk; it also stops on a null widget or on coming back to the starting one.
  for (int vueltas = 0; vueltas < 10000; ++vueltas) {
    c = atras ? c->previousInFocusChain() : c->nextInFocusChain();
    if (!c || c == w) return;
    // Widgets of other windows and the window itself are skipped.
    if (c->window() != ventana || c == ventana) continue;
    // Widgets with a focus proxy are skipped, so focus lands on a control that takes it directly.
    if (c->isVisibleTo(ventana) && c->isEnabled() && (c->focusPolicy() & Qt::TabFocus) && !c->focusProxy()) {
      c->setFocus(atras ? Qt::BacktabFocusReason : Qt::TabFocusReason);
      return;
    }
  }
}

void ManejoControles::FiltrarTecla(BoundLineEdit* caja, int& keyAscii, bool teclado) const {
  // Characters below 32 (Backspace, Enter, Tab) always pass unchanged.
  if (!caja || keyAscii < 32) return;
  switch (caja->kind()) {
    case BoundLineEdit::Kind::Text:
      return;
    case BoundLineEdit::Kind::Numeric: {
      const auto& reg = sys::Regional::current();
      // The decimal key of the keypad gives the regional decimal separator whichever of "." or ","
      // it reports.
      if (teclado && (keyAscii == '.' || keyAscii == ',')) keyAscii = static_cast<unsigned char>(reg.decimal);
      // The text the key would leave: the selection replaced, or the character at the cursor.
      QString t = caja->text();
      int pos = caja->cursorPosition();
      if (caja->hasSelectedText()) {
        pos = caja->selectionStart();
        // With "1234" and "23" selected, typing "5" tests "154".
        t.remove(pos, caja->selectedText().size());
      }
      t.insert(pos, QChar(keyAscii));
      // Under "," decimals, typing "," after "12,5" makes "12,5," with two decimals, so the key is
      // dropped.
      if (!ComienzoDeImporte(t, reg.decimal, reg.thousands)) keyAscii = 0;
      return;
    }
    case BoundLineEdit::Kind::Date:
      // Only the characters are checked here, not whether the text forms a date.
      if ((keyAscii >= '0' && keyAscii <= '9') || keyAscii == '/') return;
      keyAscii = 0;
      return;
  }
}

}  // namespace helpers
