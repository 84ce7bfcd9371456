/*
 * Picks the dialogs in force and implements the three backends behind them. dialogs() returns a
 * replacement installed by setDialogs or DialogsOverride; failing that, the Qt backend when a real
 * display exists, otherwise the unattended one. The unattended backend answers from DefaultAnswer
 * and reports every box to stderr and the error log. The scripted backend records each box and
 * pops queued answers, falling back to the same defaults. The Qt backend maps VB styles to Spanish
 * buttons and returns their VB codes. Prompts and titles pass through HideSecrets before they are
 * shown, logged or recorded, and the replacement is guarded by one mutex.
 */
#include "outside/runtime/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <cctype>
#include <cstdio>
#include <mutex>

#include "outside/runtime/ErrorLog.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/QtText.h"
#include "outside/runtime/Strings.h"
#include "outside/runtime/TextFile.h"
#include "outside/runtime/Variant.h"
#include "outside/runtime/VbError.h"

namespace ui {

namespace {

// Guards Current(), which tests may swap while other threads call dialogs().
std::mutex& Mutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<Dialogs>& Current() {
  static std::shared_ptr<Dialogs> d;
  return d;
}

// The offscreen and minimal platforms draw nothing for an operator, so they count as no display.
bool DisplayAvailable() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app) return false;
  const QString platform = QGuiApplication::platformName();
  return platform != "offscreen" && platform != "minimal";
}

// What a box shows, to an operator or to nobody: never a password.
std::string Visible(const std::string& s) { return vb::HideSecrets(s); }

// Hides secrets, turns CR, LF and tab into spaces and trims, so each box takes one line of stderr
// and of the log.
std::string OneLine(std::string s) {
  s = Visible(s);
  for (char& c : s)
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  return vb::Trim(s);
}

// One box without an operator: to stderr and one line in the error log of the temporary folder.
void Report(const std::string& kind, const std::string& title, const std::string& prompt, int answer) {
  // The error dialogs log no word for OK; an unattended box says what it answered.
  const std::string word = answer == vb::vbOK ? std::string("Aceptar") : AnswerWord(answer);
  // When AnswerWord has no word for the answer, the number itself is printed.
  std::fprintf(stderr, "[%s] %s: %s -> %s\n", kind.c_str(), OneLine(title).c_str(), OneLine(prompt).c_str(),
               word.empty() ? std::to_string(answer).c_str() : word.c_str());
  std::fflush(stderr);
  sys::AppendErrorLog(OneLine(title), OneLine(prompt), word);
}

// The low three bits hold the button set; for example style 17 (vbCritical + vbOKCancel) gives 1.
int Buttons(int style) { return style & 7; }

// May be null, in which case the box opens as a top-level window.
QWidget* Parent() { return QApplication::activeWindow(); }

QString TitleOr(const std::string& title) {
  if (!title.empty()) return Q(title);
  // An empty title shows the application name instead.
  return QCoreApplication::applicationName();
}

}  // namespace

// Both backends are built before the lock is taken; an installed replacement always wins over
// them.
Dialogs& dialogs() {
  static QtDialogs qt;
  static UnattendedDialogs unattended;
  std::lock_guard<std::mutex> lock(Mutex());
  if (Current()) return *Current();
  if (DisplayAvailable()) return qt;
  return unattended;
}

void setDialogs(std::shared_ptr<Dialogs> d) {
  std::lock_guard<std::mutex> lock(Mutex());
  Current() = std::move(d);
}

DialogsOverride::DialogsOverride(std::shared_ptr<Dialogs> d) {
  std::lock_guard<std::mutex> lock(Mutex());
  // Restores whatever was in force at construction, so nested overrides unwind correctly when
  // destroyed in reverse order.
  previous_ = Current();
  Current() = std::move(d);
}

DialogsOverride::~DialogsOverride() {
  std::lock_guard<std::mutex> lock(Mutex());
  Current() = std::move(previous_);
}

std::string AnswerWord(int answer) {
  switch (answer) {
    case vb::vbRetry: return "Reintentar";
    case vb::vbIgnore: return "Ignorar";
    case vb::vbAbort: return "Abortar";
    case vb::vbCancel: return "Cancelar";
    case vb::vbYes: return "Sí";
    case vb::vbNo: return "No";
    default: return "";
  }
}

// ---------------------------------------------------------------------------------------
// Unattended

int UnattendedDialogs::DefaultAnswer(int style) {
  // Answers with the most cautious button present: Abort, No or Cancel, and OK only where OK is
  // the only choice.
  switch (Buttons(style)) {
    case vbOKOnly: return vb::vbOK;
    case vbOKCancel: return vb::vbCancel;
    case vbAbortRetryIgnore: return vb::vbAbort;
    case vbYesNoCancel: return vb::vbCancel;
    case vbYesNo: return vb::vbNo;
    case vbRetryCancel: return vb::vbCancel;
    default: return vb::vbOK;
  }
}

int UnattendedDialogs::MsgBox(const std::string& prompt, int style, const std::string& title) {
  const int answer = DefaultAnswer(style);
  Report("MsgBox", title, prompt, answer);
  return answer;
}

std::string UnattendedDialogs::InputBox(const std::string& prompt, const std::string& title, const std::string&,
                                        bool, bool* cancelled) {
  // An input box without an operator is always cancelled.
  Report("InputBox", title, prompt, vb::vbCancel);
  if (cancelled) *cancelled = true;
  return "";
}

std::string UnattendedDialogs::OpenFile(const std::string& title, const std::string&, const std::string&) {
  Report("OpenFile", title, "", vb::vbCancel);
  return "";
}

std::string UnattendedDialogs::ChooseFolder(const std::string& title, const std::string&) {
  Report("ChooseFolder", title, "", vb::vbCancel);
  return "";
}

// ---------------------------------------------------------------------------------------
// Scripted

int ScriptedDialogs::MsgBox(const std::string& prompt, int style, const std::string& title) {
  // Recorded before answering, so `shown` also lists boxes that took a default.
  shown.push_back({"MsgBox", Visible(prompt), Visible(title), style});
  if (answers.empty()) return UnattendedDialogs::DefaultAnswer(style);
  const int a = answers.front();
  answers.pop_front();
  return a;
}

std::string ScriptedDialogs::InputBox(const std::string& prompt, const std::string& title, const std::string&,
                                      bool masked, bool* cancelled) {
  shown.push_back({"InputBox", Visible(prompt), Visible(title), masked ? 1 : 0});
  // An empty queue means cancelled, as the unattended dialogs answer.
  if (texts.empty()) {
    if (cancelled) *cancelled = true;
    return "";
  }
  std::string t = texts.front();
  texts.pop_front();
  if (cancelled) *cancelled = false;
  return t;
}

std::string ScriptedDialogs::OpenFile(const std::string& title, const std::string& filter, const std::string&) {
  // The filter is recorded in the prompt field.
  shown.push_back({"OpenFile", filter, title, 0});
  if (texts.empty()) return "";
  std::string t = texts.front();
  texts.pop_front();
  return t;
}

std::string ScriptedDialogs::ChooseFolder(const std::string& title, const std::string&) {
  shown.push_back({"ChooseFolder", "", title, 0});
  if (texts.empty()) return "";
  std::string t = texts.front();
  texts.pop_front();
  return t;
}

// ---------------------------------------------------------------------------------------
// Qt

std::string QtFilterFromVb(const std::string& vbFilter) {
  const std::vector<std::string> parts = vb::Split(vbFilter, "|");
  std::string out;
  // A single part (no "|") is both description and patterns and ends the loop; otherwise parts are
  // taken in pairs, and a trailing description without patterns is skipped. Example: "*.csv" gives
  // "*.csv (*.[cC][sS][vV])".
  for (size_t i = 0; i + 1 < parts.size() || (i < parts.size() && parts.size() == 1); i += 2) {
    const std::string desc = parts.size() == 1 ? parts[0] : parts[i];
    const std::string pats = parts.size() == 1 ? parts[0] : parts[i + 1];
    std::string qtPats;
    for (const std::string& raw : vb::Split(pats, ";")) {
      const std::string pat = vb::Trim(raw);
      if (pat.empty()) continue;
      std::string p;
      for (char c : pat) {
        // Each letter becomes a two-case set, since Qt's matching may be case-sensitive.
        if (std::isalpha(static_cast<unsigned char>(c))) {
          p += '[';
          p += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
          p += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
          p += ']';
        } else {
          p += c;
        }
      }
      if (!qtPats.empty()) qtPats += ' ';
      qtPats += p;
    }
    // push_back, not = "*": g++ 12 flags that assignment after appends with a false -Wrestrict.
    if (qtPats.empty()) qtPats.push_back('*');
    if (!out.empty()) out += ";;";
    // Qt reads the patterns from the last parentheses, so a description's own are harmless.
    out += desc + " (" + qtPats + ")";
    if (parts.size() == 1) break;
  }
  return out;
}

int QtDialogs::MsgBox(const std::string& prompt, int style, const std::string& title) {
  QMessageBox box(Parent());
  box.setWindowTitle(TitleOr(Visible(title)));
  box.setText(Q(Visible(prompt)));
  // Bits 0x70 hold the icon; for example style 17 gives 16 (vbCritical).
  switch (style & 0x70) {
    case vbCritical: box.setIcon(QMessageBox::Critical); break;
    case vbQuestion: box.setIcon(QMessageBox::Question); break;
    case vbExclamation: box.setIcon(QMessageBox::Warning); break;
    case vbInformation: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
  }
  struct B { QString text; QMessageBox::ButtonRole role; int code; };
  std::vector<B> buttons;
  switch (Buttons(style)) {
    case vbOKCancel:
      buttons = {{"Aceptar", QMessageBox::AcceptRole, vb::vbOK}, {"Cancelar", QMessageBox::RejectRole, vb::vbCancel}};
      break;
    case vbAbortRetryIgnore:
      buttons = {{"&Anular", QMessageBox::RejectRole, vb::vbAbort},
                 {"&Reintentar", QMessageBox::AcceptRole, vb::vbRetry},
                 {"&Omitir", QMessageBox::AcceptRole, vb::vbIgnore}};
      break;
    case vbYesNoCancel:
      buttons = {{"&Sí", QMessageBox::YesRole, vb::vbYes}, {"&No", QMessageBox::NoRole, vb::vbNo},
                 {"Cancelar", QMessageBox::RejectRole, vb::vbCancel}};
      break;
    case vbYesNo:
      buttons = {{"&Sí", QMessageBox::YesRole, vb::vbYes}, {"&No", QMessageBox::NoRole, vb::vbNo}};
      break;
    case vbRetryCancel:
      buttons = {{"&Reintentar", QMessageBox::AcceptRole, vb::vbRetry},
                 {"Cancelar", QMessageBox::RejectRole, vb::vbCancel}};
      break;
    default:
      buttons = {{"Aceptar", QMessageBox::AcceptRole, vb::vbOK}};
      break;
  }
  std::vector<QPushButton*> made;
  for (const B& b : buttons) made.push_back(box.addButton(b.text, b.role));
  // Bits 0x300 select the default button: 260 (vbYesNo + vbDefaultButton2) gives index 1, "No"; an
  // index past the last button falls back to the first.
  const size_t def = static_cast<size_t>((style & 0x300) >> 8);
  box.setDefaultButton(made[def < made.size() ? def : 0]);
  // Esc answers Cancel when there is one, else (OK only) OK; abort/retry/ignore has no escape.
  for (size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i].code == vb::vbCancel || (buttons.size() == 1)) box.setEscapeButton(made[i]);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  for (size_t i = 0; i < made.size(); ++i)
    if (clicked == made[i]) return buttons[i].code;
  // When the clicked button is none of those made, the box answers as the unattended dialogs
  // would.
  return UnattendedDialogs::DefaultAnswer(style);
}

std::string QtDialogs::InputBox(const std::string& prompt, const std::string& title, const std::string& defaultText,
                                bool masked, bool* cancelled) {
  QInputDialog dlg(Parent());
  dlg.setWindowTitle(TitleOr(Visible(title)));
  dlg.setLabelText(Q(Visible(prompt)));
  dlg.setTextValue(Q(defaultText));
  dlg.setTextEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
  dlg.setOkButtonText("Aceptar");
  dlg.setCancelButtonText("Cancelar");
  const bool ok = dlg.exec() == QDialog::Accepted;
  // Only an accepted dialog returns text; Cancel and Esc both give "" and cancelled.
  if (cancelled) *cancelled = !ok;
  return ok ? dlg.textValue().toStdString() : std::string();
}

std::string QtDialogs::OpenFile(const std::string& title, const std::string& filter, const std::string& initialDir) {
  // An empty folder lets Qt choose its own starting place; otherwise the path is resolved first.
  const QString dir = initialDir.empty() ? QString() : Q(sys::ResolvePath(initialDir));
  const QString chosen = QFileDialog::getOpenFileName(Parent(), Q(title), dir, Q(QtFilterFromVb(filter)));
  return chosen.toStdString();
}

std::string QtDialogs::ChooseFolder(const std::string& title, const std::string& initialDir) {
  const QString dir = initialDir.empty() ? QString() : Q(sys::ResolvePath(initialDir));
  return QFileDialog::getExistingDirectory(Parent(), Q(title), dir).toStdString();
}

}  // namespace ui
