// Dialog answers without an operator, scripted dialogs, and the dialogs chosen by default.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/Strings.h"
#include "outside/runtime/VbError.h"

using namespace ui;

namespace {

// Each test points TMPDIR at a fresh temporary folder and restores or unsets the old value
// afterwards. Log reads KZERR.LOG from sys::TempFolder() in binary mode, so CR LF bytes are kept
// as written.
class DialogsTest : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  std::string savedTmp;
  bool hadTmp = false;
  void SetUp() override {
    if (const char* t = std::getenv("TMPDIR")) {
      hadTmp = true;
      savedTmp = t;
    }
    setenv("TMPDIR", tmp.path().toStdString().c_str(), 1);
  }
  void TearDown() override {
    if (hadTmp) setenv("TMPDIR", savedTmp.c_str(), 1); else unsetenv("TMPDIR");
  }
  std::string Log() {
    std::ifstream in(sys::TempFolder() + "/KZERR.LOG", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

}  // namespace

// With no operator, each button set gets the answer listed here. Yes/No returns No even when the
// first button is the default, InputBox reports a cancel, and the file and folder choosers return
// "". stderr is captured so the printed boxes stay out of the test output.
TEST_F(DialogsTest, UnattendedAnswersPerStyle) {
  struct Case { int style; int answer; };
  const Case cases[] = {
      {vbOKOnly, vb::vbOK},
      {vbOKCancel, vb::vbCancel},
      {vbAbortRetryIgnore + vbCritical, vb::vbAbort},
      {vbYesNoCancel + vbQuestion + vbDefaultButton1, vb::vbCancel},
      {vbYesNo + vbDefaultButton1, vb::vbNo},  // never Yes, whatever the default button
      {vbRetryCancel + vbExclamation, vb::vbCancel},
      {vbInformation, vb::vbOK},
  };
  UnattendedDialogs unattended;
  Dialogs& d = unattended;
  testing::internal::CaptureStderr();
  for (const Case& c : cases) EXPECT_EQ(d.MsgBox("texto", c.style, "t"), c.answer) << c.style;
  bool cancelled = false;
  EXPECT_EQ(d.InputBox("Clave", "t", "def", true, &cancelled), "");
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(d.OpenFile("Abrir", "Todos|*.*"), "");
  EXPECT_EQ(d.ChooseFolder("Carpeta"), "");
  testing::internal::GetCapturedStderr();
}

// The box is echoed to stderr with its title and answer word. The log gets one line where the
// message's CR LF has become two blanks. find('\n') equal to size - 1 means the log's only newline
// is its final one.
TEST_F(DialogsTest, UnattendedBoxesGoToTheErrorLog) {
  UnattendedDialogs d;
  testing::internal::CaptureStderr();
  d.MsgBox("Ha ocurrido el Siguiente Error (53)\r\nNo se encontró el archivo", vbAbortRetryIgnore + vbCritical,
           "Velomar - Exportar");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Exportar"), std::string::npos);
  EXPECT_NE(err.find("Abortar"), std::string::npos);
  const std::string log = Log();
  // One line, in the code page, with CR LF, in the error log's format.
  EXPECT_NE(log.find(" Rutina: Velomar - Exportar Mensaje Ha ocurrido el Siguiente Error (53)  No se "
                     "encontr\xF3 el archivo Respondi\xF3 : Abortar\r\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find('\n'), log.size() - 1);
}

// Answers and texts are consumed in order. Once a queue is empty the unattended behaviour applies,
// so the second MsgBox returns No and the second InputBox cancels. InputBox and OpenFile draw from
// the same texts queue. Every call is recorded in shown, five in all.
TEST_F(DialogsTest, ScriptedDialogsAnswerFromTheQueueAndRecord) {
  auto s = std::make_shared<ScriptedDialogs>();
  s->answers = {vb::vbRetry};
  s->texts = {"1234", "/tmp/a.txt"};
  {
    DialogsOverride use(s);
    EXPECT_EQ(dialogs().MsgBox("uno", vbAbortRetryIgnore, "T1"), vb::vbRetry);
    EXPECT_EQ(dialogs().MsgBox("dos", vbYesNo, "T2"), vb::vbNo);  // queue empty: unattended answer
    bool cancelled = true;
    EXPECT_EQ(dialogs().InputBox("Clave", "T3", "", true, &cancelled), "1234");
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(dialogs().OpenFile("Abrir", "Textos|*.txt"), "/tmp/a.txt");
    EXPECT_EQ(dialogs().InputBox("Otra", "T4", "", false, &cancelled), "");
    EXPECT_TRUE(cancelled);
  }
  ASSERT_EQ(s->shown.size(), 5u);
  EXPECT_EQ(s->shown[0].kind, "MsgBox");
  EXPECT_EQ(s->shown[0].prompt, "uno");
  EXPECT_EQ(s->shown[0].title, "T1");
  EXPECT_EQ(s->shown[1].style, vbYesNo);
  EXPECT_EQ(s->shown[2].kind, "InputBox");
  EXPECT_EQ(s->shown[3].kind, "OpenFile");
  // The override is gone: without a display the default dialogs are the unattended ones.
  EXPECT_NE(dynamic_cast<UnattendedDialogs*>(&dialogs()), nullptr);
}

TEST_F(DialogsTest, DefaultIsUnattendedOnTheOffscreenPlatform) {
  // With the offscreen platform and no override, dialogs() is the unattended implementation even
  // though an application exists.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "dialogs_test";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  EXPECT_NE(dynamic_cast<UnattendedDialogs*>(&dialogs()), nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(dialogs().MsgBox("¿Continuar?", vbYesNo + vbQuestion, "Pregunta"), vb::vbNo);
  testing::internal::GetCapturedStderr();
}

namespace {

// A QApplication on the offscreen platform for the length of one test.
struct OffscreenApp {
  int argc = 1;
  char name[16] = "dialogs_test";
  char* argv[2] = {name, nullptr};
  std::unique_ptr<QApplication> app;
  OffscreenApp() {
    // The platform is set before QApplication is built so that the choice takes effect.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QApplication>(argc, argv);
  }
};

// Runs `act` on the modal dialog once it is shown.
void WhenModal(std::function<void(QWidget*)> act) {
  // MsgBox and InputBox block in their own event loop, so this timer polls every 5 ms for the
  // active modal widget. It stops and is deleted on the first hit, so act runs once.
  auto* timer = new QTimer(qApp);  // owned by the application, so never leaked
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      timer->stop();
      timer->deleteLater();
      act(w);
    }
  });
  timer->start(5);
}

}  // namespace

// Each case gives a style, the key pressed on the shown box, the expected answer and the expected
// button texts. Escape on an OK-only box still answers OK.
TEST(QtDialogsTest, ButtonsDefaultButtonAndAnswerCodes) {
  OffscreenApp app;
  QtDialogs qt;
  struct Case { int style; int key; int answer; const char* buttons; };
  const Case cases[] = {
      {vbOKOnly, Qt::Key_Return, vb::vbOK, "Aceptar"},
      {vbOKOnly, Qt::Key_Escape, vb::vbOK, "Aceptar"},
      {vbYesNo + vbQuestion + vbDefaultButton2, Qt::Key_Return, vb::vbNo, "&Sí|&No"},
      {vbYesNoCancel, Qt::Key_Escape, vb::vbCancel, "&Sí|&No|Cancelar"},
      {vbAbortRetryIgnore + vbCritical + vbDefaultButton2, Qt::Key_Return, vb::vbRetry, "&Anular|&Reintentar|&Omitir"},
      {vbAbortRetryIgnore + vbDefaultButton3, Qt::Key_Return, vb::vbIgnore, "&Anular|&Reintentar|&Omitir"},
      {vbOKCancel + vbInformation, Qt::Key_Return, vb::vbOK, "Aceptar|Cancelar"},
      {vbRetryCancel + vbExclamation, Qt::Key_Escape, vb::vbCancel, "&Reintentar|Cancelar"},
  };
  for (const Case& c : cases) {
    std::string seen;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    WhenModal([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(box, nullptr);
      icon = box->icon();
      for (QAbstractButton* b : box->buttons()) seen += (seen.empty() ? "" : "|") + b->text().toStdString();
      QTest::keyClick(box, static_cast<Qt::Key>(c.key));
    });
    EXPECT_EQ(qt.MsgBox("texto", c.style, "Titulo"), c.answer) << c.style;
    // Buttons in the order the platform's layout shows them; compare as sets.
    auto sorted = [](std::string t) {
      std::vector<std::string> v = vb::Split(t, "|");
      std::sort(v.begin(), v.end());
      return v;
    };
    EXPECT_EQ(sorted(seen), sorted(c.buttons)) << c.style;
    // The style is masked with 0x70 and compared to the four icon constants; any other value
    // expects no icon.
    const int iconStyle = c.style & 0x70;
    EXPECT_EQ(icon, iconStyle == vbCritical      ? QMessageBox::Critical
                    : iconStyle == vbQuestion    ? QMessageBox::Question
                    : iconStyle == vbExclamation ? QMessageBox::Warning
                    : iconStyle == vbInformation ? QMessageBox::Information
                                                 : QMessageBox::NoIcon);
  }
}

TEST(QtDialogsTest, InputBoxMaskedAndCancelled) {
  OffscreenApp app;
  QtDialogs qt;
  bool masked = false;
  WhenModal([&](QWidget* w) {
    auto* edit = w->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    masked = edit->echoMode() == QLineEdit::Password;
    // selectAll makes the typed text replace the default "x" instead of being appended to it.
    edit->selectAll();
    QTest::keyClicks(edit, "secreto");
    QTest::keyClick(edit, Qt::Key_Return);
  });
  bool cancelled = true;
  EXPECT_EQ(qt.InputBox("Clave", "Acceso", "x", true, &cancelled), "secreto");
  EXPECT_TRUE(masked);
  EXPECT_FALSE(cancelled);

  // Escape returns "" and sets cancelled, even though a default "previo" was given.
  WhenModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
  EXPECT_EQ(qt.InputBox("Dato", "T", "previo", false, &cancelled), "");
  EXPECT_TRUE(cancelled);
}

// Each extension becomes per-letter bracket classes so either letter case matches, and entries are
// joined with ";;". A name that already holds parentheses still gets the pattern appended, and an
// empty filter gives "".
TEST(QtFilterTest, VbFiltersMatchAnyLetterCase) {
  EXPECT_EQ(QtFilterFromVb("Imagenes|*.jpg;*.bmp|Todos|*.*"),
            "Imagenes (*.[jJ][pP][gG] *.[bB][mM][pP]);;Todos (*.*)");
  EXPECT_EQ(QtFilterFromVb("Bases (*.mdb)|*.MDB"), "Bases (*.mdb) (*.[mM][dD][bB])");
  EXPECT_EQ(QtFilterFromVb(""), "");
}

TEST(AnswerWordTest, Words) {
  EXPECT_EQ(AnswerWord(vb::vbRetry), "Reintentar");
  EXPECT_EQ(AnswerWord(vb::vbYes), "Sí");
  // OK has no answer word, so the result is empty.
  EXPECT_EQ(AnswerWord(vb::vbOK), "");
}
