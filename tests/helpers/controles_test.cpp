// Bound boxes (offscreen), the date picker, the file dialog object and web addresses.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "outside/data/Ado.h"
#include "outside/helpers/DialogoArchivos.h"
#include "outside/helpers/FuncionesGenerales.h"
#include "outside/helpers/FuncionesSistema.h"
#include "outside/helpers/ManejoControles.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Regional.h"
#include "tests/support/RegionalIngles.h"

using helpers::BoundLineEdit;
using helpers::ControlArray;
using helpers::ManejoControles;

namespace {

// A form with the transmission form's bound boxes, one gap and one unbound box.
struct Formulario {
  QWidget w;
  ControlArray<BoundLineEdit> txtFields;
  QLineEdit* libre = nullptr;
  Formulario() {
    auto* lay = new QVBoxLayout(&w);
    // add appends in order, so these three boxes take indices 0, 1 and 2; every test below
    // addresses them by those numbers.
    for (const char* campo : {"Transmision", "Responsable_Envio", "Ubicacion_archivo"}) {
      // Each box has the form's widget as its Qt parent, so Qt deletes it along with the
      // Formulario.
      auto* b = new BoundLineEdit(campo, {}, &w);
      lay->addWidget(b);
      txtFields.add(b);
    }
    auto* lista = new BoundLineEdit("IDLISTA", "V_MA_PRECIOSCAB", &w);
    lay->addWidget(lista);
    // set places the list box at index 4 and leaves index 3 empty. IndiceDeCampo has to step over
    // this gap, and element access rejects it.
    txtFields.set(4, lista);
    // A plain QLineEdit, not a BoundLineEdit, so the tests can check that helpers leave unbound
    // boxes alone.
    libre = new QLineEdit(&w);
    lay->addWidget(libre);
  }
};

class HelpersControles : public ::testing::Test {
 protected:
  // Regional::set is a static call, so an English setting left by an earlier test would carry over
  // unless each test restarts from the default settings.
  void SetUp() override { sys::Regional::set(sys::Regional{}); }
  ManejoControles mc;
};

TEST_F(HelpersControles, IndiceDeCampoFindsByDataFieldIgnoringCase) {
  Formulario f;
  // Names match regardless of case. No match and an empty name both give -1.
  EXPECT_EQ(mc.IndiceDeCampo("transmision", f.txtFields), 0);
  EXPECT_EQ(mc.IndiceDeCampo("UBICACION_ARCHIVO", f.txtFields), 2);
  EXPECT_EQ(mc.IndiceDeCampo("IdLista", f.txtFields), 4);  // past the gap at 3
  EXPECT_EQ(mc.IndiceDeCampo("nada", f.txtFields), -1);
  EXPECT_EQ(mc.IndiceDeCampo("", f.txtFields), -1);
  // Element access outside the array or on the gap is error 9, as a VB control array.
  EXPECT_THROW(f.txtFields(3), vb::VbError);
  // A negative index is refused the same way as the gap.
  EXPECT_THROW(f.txtFields(-1), vb::VbError);
  // A box destroyed with its form is no longer found.
  delete f.txtFields(0);
  EXPECT_EQ(mc.IndiceDeCampo("transmision", f.txtFields), -1);
  // Four boxes were placed (0, 1, 2 and 4) and one is now gone, so the count of 3 is of live
  // boxes, not the highest index plus one.
  EXPECT_EQ(f.txtFields.Count(), 3);
}

class HelpersConBase : public HelpersControles {
 protected:
  void SetUp() override {
    HelpersControles::SetUp();
    // A fresh in-memory SQLite database for each test, so the table and its row exist only for
    // that test.
    cn.Open("Provider=SQLITE;Data Source=:memory:");
    cn.Execute(
        "CREATE TABLE MV_T (TRANSMISION int, RESPONSABLE_ENVIO varchar(30), IMPORTE money, FECHA datetime, "
        "UBICACION_ARCHIVO varchar(10))");
    // One row: text with leading blanks that must survive, a money value, a datetime, and a NULL
    // in UBICACION_ARCHIVO that must empty its box.
    cn.Execute(
        "INSERT INTO MV_T VALUES (15, '  Juan', 12.5, '2026-12-12T18:30:00', NULL)");
  }
  ado::Connection cn;
};

TEST_F(HelpersConBase, CargarControlesFillsTheBoxesOfTheRowsColumns) {
  Formulario f;
  // Boxes 2 and 4 get text first, so the test can tell "emptied by Null" apart from "left alone".
  f.txtFields(2)->setText("previo");
  f.txtFields(4)->setText("sin columna");
  ado::Recordset rs;
  rs.Open("SELECT * FROM MV_T", cn, ado::adOpenStatic, ado::adLockReadOnly);
  // Each box's field is looked up among the current row's columns. Transmision gets "15",
  // Responsable_Envio keeps its blanks, the NULL clears box 2, and IDLISTA has no column in MV_T
  // so box 4 keeps its text.
  mc.CargarControles(f.txtFields, rs);
  EXPECT_EQ(f.txtFields(0)->Text(), "15");
  EXPECT_EQ(f.txtFields(1)->Text(), "  Juan");
  EXPECT_EQ(f.txtFields(2)->Text(), "");             // Null empties the box
  EXPECT_EQ(f.txtFields(4)->Text(), "sin columna");  // no such column: left alone
  // Past the last row nothing is touched.
  rs.MoveNext();
  f.txtFields(0)->setText("x");
  mc.CargarControles(f.txtFields, rs);
  EXPECT_EQ(f.txtFields(0)->Text(), "x");
}

TEST_F(HelpersConBase, PrepararControlesBindsSizesAndKindsAndNeverFails) {
  Formulario f;
  auto* importe = new BoundLineEdit("importe", {}, &f.w);
  // Appended so the money column IMPORTE is covered too.
  f.txtFields.add(importe);
  // The table's column definitions drive the boxes: varchar(30) and varchar(10) become maximum
  // lengths 30 and 10, and the int and money columns make their boxes Numeric.
  mc.PrepararControles(f.txtFields, "MV_T", cn);
  EXPECT_EQ(f.txtFields(1)->maxLength(), 30);
  EXPECT_EQ(f.txtFields(2)->maxLength(), 10);
  EXPECT_EQ(importe->kind(), BoundLineEdit::Kind::Numeric);
  EXPECT_EQ(f.txtFields(0)->kind(), BoundLineEdit::Kind::Numeric);
  // An unknown table must be skipped quietly, not raised as an error.
  EXPECT_NO_THROW(mc.PrepararControles(f.txtFields, "NO_EXISTE", cn));
  // A name carrying a second statement must be refused as a table name, not run.
  EXPECT_NO_THROW(mc.PrepararControles(f.txtFields, "MV_T; DROP TABLE MV_T", cn));
  ado::Recordset rs;
  // Opening MV_T still works afterwards, so the DROP in the previous name was never executed.
  EXPECT_NO_THROW(rs.Open("SELECT * FROM MV_T", cn, ado::adOpenStatic, ado::adLockReadOnly));
}

TEST_F(HelpersConBase, PrepararControlesLeavesALogLineForWhatItSkips) {
  QTemporaryDir carpeta;
  ASSERT_TRUE(carpeta.isValid());
  // The log is expected as KZERR.LOG in the folder named by "temp". Pointing that variable at a
  // fresh directory keeps this test's lines apart from any others.
  setenv("temp", carpeta.path().toLocal8Bit().constData(), 1);
  const std::string log = carpeta.path().toStdString() + "/KZERR.LOG";
  // Reads the whole log as bytes. Before anything is written the file does not exist and this
  // gives an empty string.
  auto lineas = [&] {
    std::ifstream in(log, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  struct Caso {
    const char* tabla;
    const char* linea;  // nullptr: bound, no line
  };
  const Caso casos[] = {
      {"MV_T", nullptr},
      {"NO_EXISTE", "Rutina: PrepararControles Mensaje NO_EXISTE: "},
      {"MV_T; DROP TABLE MV_T", "Rutina: PrepararControles Mensaje nombre de tabla no valido: MV_T; DROP TABLE MV_T "},
  };
  // Each case reads the log before and after a single call, so only the lines that call added are
  // checked.
  for (const Caso& c : casos) {
    Formulario f;
    const std::string antes = lineas();
    mc.PrepararControles(f.txtFields, c.tabla, cn);
    // The log is appended to, so what lies past the old size is exactly the new text.
    const std::string nuevo = lineas().substr(antes.size());
    if (!c.linea) {
      EXPECT_EQ(nuevo, "") << c.tabla;
      continue;
    }
    // A known table logs nothing. An unknown one logs the routine and its name, and a refused name
    // is echoed back in full.
    EXPECT_NE(nuevo.find(c.linea), std::string::npos) << c.tabla << ": " << nuevo;
    // The first CRLF must be the last two bytes, so exactly one line was written and it is
    // terminated.
    EXPECT_EQ(nuevo.find("\r\n"), nuevo.size() - 2) << c.tabla << ": one line, " << nuevo;
  }
  // Removed so that later tests do not log into the deleted temporary folder.
  unsetenv("temp");
}

TEST_F(HelpersControles, InicializarFormularioEmptiesOnlyBoundBoxes) {
  Formulario f;
  // Every bound box gets text, box 1 is also disabled, and the unbound box gets text as well.
  for (int i : {0, 1, 2, 4}) f.txtFields(i)->setText("algo");
  f.txtFields(1)->setEnabled(false);
  f.libre->setText("libre");
  // Only the form's widget is given. Bound boxes are found among its children and emptied, the
  // disabled one included without enabling it, while the plain QLineEdit keeps its text.
  mc.InicializarFormulario(&f.w);
  for (int i : {0, 1, 2, 4}) EXPECT_TRUE(f.txtFields(i)->text().isEmpty());
  EXPECT_FALSE(f.txtFields(1)->isEnabled());
  EXPECT_EQ(f.libre->text(), "libre");
}

TEST_F(HelpersControles, TypedCharactersAreFilteredByTheBoxKind) {
  Formulario f;
  BoundLineEdit* numero = f.txtFields(0);
  BoundLineEdit* fecha = f.txtFields(1);
  BoundLineEdit* texto = f.txtFields(2);
  numero->setKind(BoundLineEdit::Kind::Numeric);
  fecha->setKind(BoundLineEdit::Kind::Date);
  // Key filtering is attached by each box's kind. The repeated call on numero must not install a
  // second filter.
  for (int i : {0, 1, 2}) mc.AsociarControl(f.txtFields(i));
  mc.AsociarControl(numero);  // a second call installs nothing more
  // Numeric keeps digits, sign and one decimal separator. With "-1a2,5,x" under Spanish settings
  // the letters are dropped, and so is the second comma, because the text already holds a decimal
  // separator.
  QTest::keyClicks(numero, "-1a2,5,x");
  EXPECT_EQ(numero->text(), "-12,5");
  // A date box keeps digits and slashes, so "12-0x1/2026" loses the '-' and the 'x'.
  QTest::keyClicks(fecha, "12-0x1/2026");
  EXPECT_EQ(fecha->text(), "1201/2026");
  // A text box filters nothing, so punctuation and minus pass.
  QTest::keyClicks(texto, "a.b-c");
  EXPECT_EQ(texto->text(), "a.b-c");
  // Backspace and other control characters pass.
  QTest::keyClick(numero, Qt::Key_Backspace);
  EXPECT_EQ(numero->text(), "-12,");
}

// An amount box keeps what its keys mean: the decimal separator of the settings, the other of
// "." and "," as a group separator before it, a sign first; a key that would make the text no
// amount is dropped. The keypad's decimal key is the decimal separator.
TEST_F(HelpersControles, AmountKeysKeepTheirMeaningOrAreDropped) {
  struct Row {
    const char* keys;
    const char* es;  // the box under Spanish settings
    const char* en;  // under English ones
  };
  // Tracing "1.234,56" under English settings: '.' is the decimal separator, so the later ','
  // would be a group separator after it and is dropped, giving "1.23456".
  const Row rows[] = {
      {"1.234,56", "1.234,56", "1.23456"},
      {"1,234.56", "1,23456", "1,234.56"},
      {"1.234.567", "1.234.567", "1.234567"},
      {"12,5", "12,5", "12,5"},  // English: a group separator, read as the server's point
      {"1,2,3", "1,23", "1,2,3"},
      {"1..2", "1.2", "1.2"},
      {".5", "5", ".5"},
      {",5", ",5", "5"},
      {"1.,5", "1.5", "1.5"},
      {"7-", "7", "7"},
      {"-7", "-7", "-7"},
      {"+7", "+7", "+7"},
      {"--7", "-7", "-7"},
      {"1e3", "13", "13"},
      {"7 ", "7", "7"},
      {"(7)", "7", "7"},
  };
  // Every row runs twice, first under the default Spanish settings and then under English ones;
  // the default is restored after the loop.
  for (const bool ingles : {false, true}) {
    sys::Regional::set(ingles ? soporte::RegionalIngles() : sys::Regional{});
    for (const Row& r : rows) {
      // A fresh box for each row, so no text carries over from one row to the next.
      BoundLineEdit caja;
      caja.setKind(BoundLineEdit::Kind::Numeric);
      mc.AsociarControl(&caja);
      QTest::keyClicks(&caja, QString::fromUtf8(r.keys));
      EXPECT_EQ(caja.text().toStdString(), ingles ? r.en : r.es) << r.keys << " ingles " << ingles;
    }
    // A character no amount holds is dropped (the euro sign of the keyboard).
    BoundLineEdit caja;
    caja.setKind(BoundLineEdit::Kind::Numeric);
    mc.AsociarControl(&caja);
    // A raw key press with no key code and only text, so the character alone decides whether it is
    // kept.
    QKeyEvent euro(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("€"));
    QApplication::sendEvent(&caja, &euro);
    EXPECT_EQ(caja.text().toStdString(), "");
    // Typed in the middle: a group separator before the decimal one, none after it.
    QTest::keyClicks(&caja, ingles ? "1234.5" : "1234,5");
    caja.setCursorPosition(1);
    QTest::keyClicks(&caja, ingles ? "," : ".");
    caja.setCursorPosition(7);
    QTest::keyClicks(&caja, ingles ? "," : ".");
    EXPECT_EQ(caja.text().toStdString(), ingles ? "1,234.5" : "1.234,5");
    // The keypad's key is the decimal separator whichever it prints.
    caja.clear();
    QTest::keyClicks(&caja, "12");
    // The keypad key is sent with the character that is not the decimal separator, and still comes
    // out as the settings' decimal separator: '.' becomes ',' under Spanish settings.
    QTest::keyClick(&caja, ingles ? ',' : '.', Qt::KeypadModifier);
    QTest::keyClicks(&caja, "5");
    EXPECT_EQ(caja.text().toStdString(), ingles ? "12.5" : "12,5");
    // A selection is replaced: a second decimal separator over the first one is fine.
    caja.selectAll();
    QTest::keyClicks(&caja, ingles ? "." : ",");
    EXPECT_EQ(caja.text().toStdString(), ingles ? "." : ",");
  }
  sys::Regional::set(sys::Regional{});
}

TEST_F(HelpersControles, NavigationKeysMoveTheFocus) {
  // Enter counts as navigation whether given as 13 or through VbKeyCode, and so does Down. Tab (9)
  // and a letter do not.
  EXPECT_TRUE(mc.EsTeclaNavegacion(13));
  EXPECT_TRUE(mc.EsTeclaNavegacion(helpers::VbKeyCode(Qt::Key_Enter)));
  EXPECT_TRUE(mc.EsTeclaNavegacion(Qt::Key_Down));
  EXPECT_FALSE(mc.EsTeclaNavegacion(9));
  EXPECT_FALSE(mc.EsTeclaNavegacion(Qt::Key_Tab));
  EXPECT_FALSE(mc.EsTeclaNavegacion('A'));

  Formulario f;
  f.txtFields(1)->setEnabled(false);
  // The form must be shown for setFocus to take effect and for focusWidget to report the focus
  // changes.
  f.w.show();
  f.txtFields(0)->setFocus();
  // Enter moves forward from box 0. Box 1 is disabled, so focus lands on box 2.
  mc.MoverFoco(13, f.txtFields(0));
  EXPECT_EQ(f.w.focusWidget(), f.txtFields(2));  // the disabled box is skipped
  // Up moves back from box 2, again passing over disabled box 1, to box 0.
  mc.MoverFoco(helpers::vbKeyUp, f.txtFields(2));
  EXPECT_EQ(f.w.focusWidget(), f.txtFields(0));
}

// A key's VB code follows what the key is; a typed character whose Qt number happens to be a
// VB code (38 "&" is Up, 40 "(" is Down) is text, code 0.
TEST_F(HelpersControles, KeyCodesByWhatTheKeyIs) {
  const int kp = Qt::KeypadModifier;
  struct Caso {
    int tecla, modificadores, esperado;
  } casos[] = {
      {Qt::Key_A, 0, 65}, {Qt::Key_Z, Qt::ShiftModifier, 90}, {Qt::Key_0, 0, 48}, {Qt::Key_9, 0, 57},
      {Qt::Key_0, kp, 96}, {Qt::Key_9, kp, 105}, {Qt::Key_Asterisk, kp, 106}, {Qt::Key_Plus, kp, 107},
      {Qt::Key_Minus, kp, 109}, {Qt::Key_Period, kp, 110}, {Qt::Key_Slash, kp, 111}, {Qt::Key_Enter, kp, 13},
      {Qt::Key_F1, 0, 112}, {Qt::Key_F2, 0, 113}, {Qt::Key_F5, 0, 116}, {Qt::Key_F7, 0, 118},
      {Qt::Key_F12, 0, 123}, {Qt::Key_F16, 0, 127}, {Qt::Key_Return, 0, 13}, {Qt::Key_Backspace, 0, 8},
      {Qt::Key_Tab, 0, 9}, {Qt::Key_Escape, 0, 27}, {Qt::Key_Space, 0, 32}, {Qt::Key_PageUp, 0, 33},
      {Qt::Key_PageDown, 0, 34}, {Qt::Key_End, 0, 35}, {Qt::Key_Home, 0, 36}, {Qt::Key_Left, 0, 37},
      {Qt::Key_Up, 0, 38}, {Qt::Key_Right, 0, 39}, {Qt::Key_Down, 0, 40}, {Qt::Key_Insert, 0, 45},
      {Qt::Key_Delete, 0, 46}, {Qt::Key_Home, kp, 36},
      // Punctuation typed on the main keyboard: never a navigation or editing key.
      {Qt::Key_Exclam, 0, 0}, {Qt::Key_QuoteDbl, 0, 0}, {Qt::Key_NumberSign, 0, 0}, {Qt::Key_Dollar, 0, 0},
      {Qt::Key_Percent, 0, 0}, {Qt::Key_Ampersand, 0, 0}, {Qt::Key_Apostrophe, 0, 0}, {Qt::Key_ParenLeft, 0, 0},
      {Qt::Key_ParenRight, 0, 0}, {Qt::Key_Asterisk, 0, 0}, {Qt::Key_Plus, 0, 0}, {Qt::Key_Comma, 0, 0},
      {Qt::Key_Minus, 0, 0}, {Qt::Key_Period, 0, 0}, {Qt::Key_Slash, 0, 0}, {Qt::Key_Colon, 0, 0},
      {Qt::Key_BracketLeft, 0, 0}, {Qt::Key_ParenLeft, Qt::ShiftModifier, 0}, {Qt::Key_Ntilde, 0, 0},
      {Qt::Key_Shift, Qt::ShiftModifier, 0},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(helpers::VbKeyCode(c.tecla, c.modificadores), c.esperado) << std::hex << "0x" << c.tecla;
  // Shift alone gives 1 and Shift with Ctrl and Alt gives 7, while the keypad flag adds nothing to
  // the result.
  EXPECT_EQ(helpers::VbShift(0), 0);
  EXPECT_EQ(helpers::VbShift(static_cast<int>(Qt::ShiftModifier | Qt::KeypadModifier)), 1);
  EXPECT_EQ(helpers::VbShift(static_cast<int>(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)), 7);
}

// Dialogs that are neither scripted nor unattended: the real date picker is shown.
class DialogosQt : public ui::Dialogs {
 public:
  int MsgBox(const std::string&, int, const std::string&) override { return 1; }
  // Reports a cancelled input through the flag when one is given, along with empty text.
  std::string InputBox(const std::string&, const std::string&, const std::string&, bool, bool* c) override {
    if (c) *c = true;
    return "";
  }
  std::string OpenFile(const std::string&, const std::string&, const std::string&) override { return ""; }
  std::string ChooseFolder(const std::string&, const std::string&) override { return ""; }
};

TEST_F(HelpersControles, ElegirFechaOffersACalendar) {
  helpers::FuncionesGenerales fg;
  {
    auto guion = std::make_shared<ui::ScriptedDialogs>();
    // Answers are used in order: a valid date, an empty answer, and an impossible 31 February.
    // Only the first yields a date, but all three dialogs count as shown.
    guion->texts = {"05/03/2026", "", "31/02/2026"};
    ui::DialogsOverride o(guion);
    EXPECT_EQ(fg.ElegirFecha(), vb::Variant("05/03/2026"));
    EXPECT_TRUE(fg.ElegirFecha().isEmpty());
    EXPECT_TRUE(fg.ElegirFecha().isEmpty());
    EXPECT_EQ(guion->shown.size(), 3u);
  }
  {
    // Unattended dialogs give no date.
    ui::DialogsOverride o(std::make_shared<ui::UnattendedDialogs>());
    EXPECT_TRUE(fg.ElegirFecha().isEmpty());
  }
  ui::DialogsOverride o(std::make_shared<DialogosQt>());
  // ElegirFecha blocks inside the modal dialog, so the answer is queued beforehand. A zero-delay
  // timer fires from the dialog's event loop, picks 24 December 2026 on its calendar and then
  // accepts or rejects.
  auto responder = [](bool aceptar) {
    QTimer::singleShot(0, [aceptar] {
      auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      d->findChild<QCalendarWidget*>()->setSelectedDate(QDate(2026, 12, 24));
      aceptar ? d->accept() : d->reject();
    });
  };
  responder(true);
  // An accepted pick comes back as dd/mm/yyyy text.
  EXPECT_EQ(fg.ElegirFecha(), vb::Variant("24/12/2026"));
  responder(false);
  // A rejected dialog gives an empty value, whatever date was selected.
  EXPECT_TRUE(fg.ElegirFecha().isEmpty());
}

TEST_F(HelpersControles, DialogoArchivosOffersEveryLetterCase) {
  // Each pattern gains its lowercase and uppercase forms, and index 2 moves the second
  // description|pattern pair to the front. "*.*" has no letters to vary, so it stays as it is.
  EXPECT_EQ(helpers::DialogoArchivos::FiltroSinMayusculas("Archivos de Imagenes|*.Bmp;*.Jpg|Todos|*.*", 2),
            "Todos|*.*|Archivos de Imagenes|*.Bmp;*.bmp;*.BMP;*.Jpg;*.jpg;*.JPG");
  // Pairs "desc|pat;pat" become Qt's "desc (pat pat)", joined by ";;".
  EXPECT_EQ(helpers::DialogoArchivos::FiltroQt("Bases|*.mdb;*.MDB|Todos|*.*"), "Bases (*.mdb *.MDB);;Todos (*.*)");

  auto guion = std::make_shared<ui::ScriptedDialogs>();
  guion->texts = {"/fotos/A.JPG"};
  ui::DialogsOverride o(guion);
  helpers::DialogoArchivos d;
  d.Filtro = "Archivos de Imagenes|*.Bmp;*.Wmf;*.Jpg;*.Gif;*.ico";
  d.Titulo = "Buscar Archivos";
  d.MostrarAbrir();
  EXPECT_EQ(d.NombreArchivo, "/fotos/A.JPG");
  EXPECT_FALSE(d.Cancelado);
  ASSERT_EQ(guion->shown.size(), 1u);
  EXPECT_EQ(guion->shown[0].title, "Buscar Archivos");
  // The uppercase variant appears in what was shown, so the filter is expanded before the dialog
  // sees it.
  EXPECT_NE(guion->shown[0].prompt.find("*.JPG"), std::string::npos);
  d.MostrarAbrir();  // nothing queued: cancelled
  EXPECT_EQ(d.NombreArchivo, "");
  EXPECT_TRUE(d.Cancelado);
}

TEST_F(HelpersControles, AbrirDocumentoOpensOnlyWebAddresses) {
  std::vector<std::string> abiertas;
  bool exito = true;
  // Replaces the function that opens an address. It records each address and returns exito, and it
  // is reset to nullptr at the end of the test.
  helpers::FuncionesSistema::SetAbridor([&](const std::string& u) {
    abiertas.push_back(u);
    return exito;
  });
  helpers::FuncionesSistema s;
  // A result above 32 means the address was opened; 32 or less means it was not.
  EXPECT_GT(s.AbrirDocumento(nullptr, "open", "https://www.google.com/search?q=tornillo+8mm", "", "", 0), 32);
  // The scheme is lowered to "http" and the space is percent-encoded, as abiertas[1] shows.
  EXPECT_GT(s.AbrirDocumento(nullptr, "open", "HTTP://ejemplo.com/a b", "", "", 0), 32);
  for (const char* malo : {"file:///etc/passwd", "/usr/bin/xterm", "javascript:alert(1)", "http://",
                           "ftp://ejemplo.com/x", "calc.exe", ""})
    EXPECT_LE(s.AbrirDocumento(nullptr, "open", malo, "", "", 0), 32) << malo;
  ASSERT_EQ(abiertas.size(), 2u);
  EXPECT_EQ(abiertas[0], "https://www.google.com/search?q=tornillo+8mm");
  EXPECT_EQ(abiertas[1], "http://ejemplo.com/a%20b");
  exito = false;
  // A failing opener also gives 32 or less.
  EXPECT_LE(s.AbrirDocumento(nullptr, "open", "https://ejemplo.com", "", "", 0), 32);
  helpers::FuncionesSistema::SetAbridor(nullptr);
}

TEST_F(HelpersControles, NombresDelEquipo) {
  helpers::FuncionesSistema s;
  EXPECT_FALSE(s.NombreEquipo().empty());
  // The computer name is the short host name, without a domain part.
  EXPECT_EQ(s.NombreEquipo().find('.'), std::string::npos);
  EXPECT_FALSE(s.NombreUsuarioSistema().empty());
  // The temporary folder always ends with '/', ready for a file name to be appended.
  EXPECT_EQ(s.CarpetaTemporal().back(), '/');
}

}  // namespace
