// Bound text boxes and their control arrays, and the helpers over them.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <QLineEdit>
#include <QPointer>

#include "outside/runtime/VbError.h"

namespace ado { class Connection; class Recordset; }

namespace helpers {

// A text box bound to a column: `dataField` names the column, `tag` the lookup
// ("FECHA" for the date picker, a table name for a lookup dialog).
class BoundLineEdit : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(QString dataField READ dataField WRITE setDataField)
  Q_PROPERTY(QString tag READ tag WRITE setTag)

 public:
  // What FiltrarTecla lets through: set by PrepararControles from the column's type.
  enum class Kind { Text, Numeric, Date };

  explicit BoundLineEdit(QWidget* parent = nullptr);
  BoundLineEdit(const QString& dataField, const QString& tag = {}, QWidget* parent = nullptr);

  QString dataField() const { return dataField_; }
  void setDataField(const QString& f) { dataField_ = f; }
  QString tag() const { return tag_; }
  void setTag(const QString& t) { tag_ = t; }
  Kind kind() const { return kind_; }
  void setKind(Kind k) { kind_ = k; }

  // UTF-8 conveniences for the ported code.
  std::string DataField() const { return dataField_.toStdString(); }
  std::string Tag() const { return tag_.toStdString(); }
  std::string Text() const { return text().toStdString(); }
  void SetText(std::string_view t) { setText(QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()))); }

 private:
  QString dataField_;
  QString tag_;
  Kind kind_ = Kind::Text;
};

// A VB control array: elements by Index (0-based; gaps allowed). The form owns the widgets;
// an element destroyed with its form reads as missing.
template <class T>
class ControlArray {
 public:
  ControlArray() = default;
  ControlArray(std::initializer_list<T*> items) {
    for (T* c : items) add(c);
  }
  // Appends; returns the new element's Index.
  int add(T* c) {
    items_.emplace_back(c);
    return static_cast<int>(items_.size()) - 1;
  }
  void set(int index, T* c) {
    if (index < 0) throw vb::VbError::of(9);
    if (static_cast<size_t>(index) >= items_.size()) items_.resize(static_cast<size_t>(index) + 1);
    items_[static_cast<size_t>(index)] = c;
  }
  bool exists(int index) const {
    return index >= 0 && static_cast<size_t>(index) < items_.size() && !items_[static_cast<size_t>(index)].isNull();
  }
  // txtFields(i): error 9 when there is no element i.
  T* operator()(int index) const {
    if (!exists(index)) throw vb::VbError::of(9);
    return items_[static_cast<size_t>(index)].data();
  }
  T* operator[](int index) const { return (*this)(index); }
  // Raw slot (nullptr for a gap or a destroyed element).
  T* at(int index) const { return exists(index) ? items_[static_cast<size_t>(index)].data() : nullptr; }
  int LBound() const { return 0; }
  int UBound() const { return static_cast<int>(items_.size()) - 1; }
  int Count() const {
    int n = 0;
    for (const auto& p : items_) n += p.isNull() ? 0 : 1;
    return n;
  }
  int size() const { return static_cast<int>(items_.size()); }

 private:
  std::vector<QPointer<T>> items_;
};

// VB key codes the navigation helpers understand (Qt's Key_Return, Key_Enter, Key_Up and
// Key_Down are accepted too).
enum VbKey : int { vbKeyReturn = 13, vbKeyEscape = 27, vbKeyUp = 38, vbKeyDown = 40 };
// The VB key code of a Qt key, chosen by what the key is, never by its Qt number: letters and
// digits keep their codes (65-90, 48-57); the numeric keypad's digits and * + - . / are 96-111;
// F1-F16 are 112-127; Return/Enter 13, Backspace 8, Tab 9, Escape 27, Space 32, PageUp 33,
// PageDown 34, End 35, Home 36, Left 37, Up 38, Right 39, Down 40, Insert 45, Delete 46. Any
// other key (punctuation and every other typed character) is 0: it is text, not a command.
int VbKeyCode(int qtKey, int qtModifiers = 0);
// The VB Shift argument of Qt's modifiers: 1 Shift, 2 Ctrl, 4 Alt.
int VbShift(int qtModifiers);

class ManejoControles {
 public:
  // Index of the element whose dataField equals `campo` ignoring letter case; -1 when none
  // (callers raise error 9, never write element 0).
  int IndiceDeCampo(std::string_view campo, const ControlArray<BoundLineEdit>& txtFields) const;

  // Fills every box whose dataField is a column of rs with TextoDeCampo of that column in the
  // current row. Boxes without a column are left alone; nothing happens without a current row.
  void CargarControles(ControlArray<BoundLineEdit>& txtFields, ado::Recordset& rs) const;

  // Empties every BoundLineEdit of the form (enabled state untouched).
  void InicializarFormulario(QWidget* formulario) const;

  // Binds the boxes to the table's columns: text columns set maxLength, numeric and date
  // columns set the box's Kind. Never raises: a missing table or a bad name leaves a line in
  // the error log.
  void PrepararControles(ControlArray<BoundLineEdit>& txtFields, std::string_view tabla,
                         ado::Connection& cn) const;

  // Installs the key filter (FiltrarTecla on typed characters) on the control.
  void AsociarControl(QWidget* control) const;

  // True for the keys that confirm a field: Return/Enter (13), Up (38) and Down (40).
  // Tab stays Qt's own.
  bool EsTeclaNavegacion(int keyCode) const;

  // Moves the focus on from `desde` (default: the application's focus widget): Up to the
  // previous control, anything else to the next one (visible, enabled, taking focus by Tab,
  // same window).
  void MoverFoco(int keyCode, QWidget* desde = nullptr) const;

  // May change or drop (keyAscii = 0) a typed character. Numeric boxes keep an amount as it
  // is being written: a digit, the regional decimal separator, the other of "." and "," as a
  // group separator when it is the regional one, and a sign at the start pass as typed when
  // the text they make still reads as the start of an amount (one decimal separator, group
  // separators only before it and never first, doubled or next to it); the keypad's decimal
  // key (`teclado`) is the decimal separator; anything else is dropped. Date boxes: digits and
  // "/". Control characters (Backspace, Enter, ...) and other boxes unchanged.
  void FiltrarTecla(BoundLineEdit* caja, int& keyAscii, bool teclado = false) const;
};

}  // namespace helpers
