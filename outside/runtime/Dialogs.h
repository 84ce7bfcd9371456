// Message boxes, input boxes and file dialogs with VB styles and answer codes.
// Three implementations: Qt, scripted (tests) and unattended (no operator; never blocks).
#pragma once
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace ui {

// VB MsgBox styles.
enum MsgBoxStyle : int {
  vbOKOnly = 0, vbOKCancel = 1, vbAbortRetryIgnore = 2, vbYesNoCancel = 3, vbYesNo = 4,
  vbRetryCancel = 5, vbCritical = 16, vbQuestion = 32, vbExclamation = 48, vbInformation = 64,
  vbDefaultButton1 = 0, vbDefaultButton2 = 256, vbDefaultButton3 = 512
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Returns the VB answer code (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No).
  virtual int MsgBox(const std::string& prompt, int style = vbOKOnly, const std::string& title = "") = 0;
  // Returns the typed text; "" and *cancelled = true when cancelled.
  virtual std::string InputBox(const std::string& prompt, const std::string& title = "",
                               const std::string& defaultText = "", bool masked = false,
                               bool* cancelled = nullptr) = 0;
  // VB filter "desc|*.a;*.b|desc2|*.c". Returns the chosen path, "" when cancelled.
  virtual std::string OpenFile(const std::string& title, const std::string& filter,
                               const std::string& initialDir = "") = 0;
  // Picks a folder; "" when cancelled.
  virtual std::string ChooseFolder(const std::string& title, const std::string& initialDir = "") = 0;
};

// The dialogs in force. Default: Qt when a display is there, unattended otherwise.
Dialogs& dialogs();
void setDialogs(std::shared_ptr<Dialogs> d);

// What a scripted dialog was shown.
struct Shown {
  std::string kind;    // "MsgBox", "InputBox", "OpenFile", "ChooseFolder"
  std::string prompt;
  std::string title;
  int style = 0;        // the MsgBox style; for an InputBox 1 when masked
};

// Tests: queue answers, read back what was shown. With no queued answer a MsgBox answers
// as the unattended dialogs do, an input box answers "" (cancelled).
class ScriptedDialogs : public Dialogs {
 public:
  std::deque<int> answers;             // MsgBox answers
  std::deque<std::string> texts;       // InputBox / OpenFile / ChooseFolder answers
  std::vector<Shown> shown;
  int MsgBox(const std::string& prompt, int style, const std::string& title) override;
  std::string InputBox(const std::string& prompt, const std::string& title, const std::string& defaultText,
                       bool masked, bool* cancelled) override;
  std::string OpenFile(const std::string& title, const std::string& filter, const std::string& initialDir) override;
  std::string ChooseFolder(const std::string& title, const std::string& initialDir) override;
};

// No operator: each box is written to stderr and to the error log, and answered
// Abort, No or Cancel (OK when it is the only button). Never blocks.
class UnattendedDialogs : public Dialogs {
 public:
  int MsgBox(const std::string& prompt, int style, const std::string& title) override;
  std::string InputBox(const std::string& prompt, const std::string& title, const std::string& defaultText,
                       bool masked, bool* cancelled) override;
  std::string OpenFile(const std::string& title, const std::string& filter, const std::string& initialDir) override;
  std::string ChooseFolder(const std::string& title, const std::string& initialDir) override;
  static int DefaultAnswer(int style);
};

// An operator at a display: QMessageBox, QInputDialog and QFileDialog.
class QtDialogs : public Dialogs {
 public:
  int MsgBox(const std::string& prompt, int style, const std::string& title) override;
  std::string InputBox(const std::string& prompt, const std::string& title, const std::string& defaultText,
                       bool masked, bool* cancelled) override;
  std::string OpenFile(const std::string& title, const std::string& filter, const std::string& initialDir) override;
  std::string ChooseFolder(const std::string& title, const std::string& initialDir) override;
};

// VB filter "desc|*.a;*.b|desc2|*.c" as a Qt filter "desc (*.[aA] *.[bB]);;desc2 (*.[cC])":
// letters become [xX] sets so patterns match whatever the letter case of the file name.
std::string QtFilterFromVb(const std::string& vbFilter);

// The word the error log writes for an answer ("Reintentar", "Ignorar", "Abortar",
// "Cancelar", "Sí", "No"; "" for OK and anything else).
std::string AnswerWord(int answer);

// Scoped replacement, for tests.
class DialogsOverride {
 public:
  explicit DialogsOverride(std::shared_ptr<Dialogs> d);
  ~DialogsOverride();
 private:
  std::shared_ptr<Dialogs> previous_;
};

}  // namespace ui
