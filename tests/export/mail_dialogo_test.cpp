// The mail dialog: the request file cfgMail.txt byte for byte, the mail program started from
// the program folder with an argument list, the filed copy of the archive, and the checks that
// keep the dialog open.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QPushButton>
#include <QTest>
#include <random>

#include "export/frmMailIMaestros.h"
#include "outside/runtime/Cp1252.h"
#include "outside/runtime/Strings.h"
#include "tests/export/BaseExport.h"
#include "tests/support/Semilla.h"
#include "tests/support/SupresionesLsan.h"
#include "tests/support/Sustituto.h"

namespace prueba_envio {
namespace {

// Drives the mail dialog in a test folder and checks what Aceptar leaves behind: the request
// file's bytes, the program and arguments it would start, the dated copy of the archive, and the
// warnings that keep the dialog open. SetUp writes a shell script named talmex.exe that prints
// each of its arguments on its own line into argumentos.txt beside it, and a short archive.
// Dialogo replaces the dialog's Iniciar with a recorder, so most tests see the launch in
// programa_, argumentos_ and carpetaInicio_ without starting anything. Messages land in
// dialogos_->shown, and answers must be queued in dialogos_->answers before the click that asks.
class MailDialogo : public BaseExport {
 protected:
  void SetUp() override {
    BaseExport::SetUp();
    // The mail program as a file of the program folder, in another letter case.
    std::ofstream(carpeta_ + "/talmex.exe")
        << "#!/bin/sh\n" << soporte::PrintfEntero("'%s\\n' \"$@\"", "\"$(dirname \"$0\")/argumentos.txt\"") << "\n";
    // Owner read, write and execute only; permissions replaces the whole mode by default, and the
    // script must be executable for the test that really launches it.
    std::filesystem::permissions(carpeta_ + "/talmex.exe", std::filesystem::perms::owner_all);
    // The archive is a short marker text, not a real zip: the copy test compares it byte for byte,
    // and the missing-archive case deletes it.
    std::ofstream(envio_ + "/Archivos.zip", std::ios::binary) << "PK-contenido";
  }
  // Each call gives a fresh dialog whose launcher only records the program path, argument list and
  // start folder and reports success, so Aceptar completes without a process.
  std::unique_ptr<envio::frmMailIMaestros> Dialogo() {
    auto d = std::make_unique<envio::frmMailIMaestros>(envio_);
    d->Iniciar = [this](const std::string& p, const std::vector<std::string>& a, const std::string& c) {
      programa_ = p;
      argumentos_ = a;
      carpetaInicio_ = c;
      return true;
    };
    return d;
  }
  // The request is read from the program folder, not from the sending folder the dialog was given.
  std::string Pedido() const { return LeerArchivo(carpeta_ + "/cfgMail.txt"); }

  // Left empty unless the recorder ran; tests read an empty programa_ as the program not having
  // been started.
  std::string programa_, carpetaInicio_;
  std::vector<std::string> argumentos_;
};

TEST_F(MailDialogo, ElPedidoSeEscribeComoLoLeeElProgramaDeCorreo) {
  // Every expected request ends with this CRLF-ended line naming the archive in the sending
  // folder.
  const std::string archivo = "ARCHIVO=" + envio_ + "/Archivos.zip\r\n";
  struct Caso {
    const char* nombre;
    const char* asunto;
    const char* mensaje;
    // No case types an address, so each expects the one the dialog starts with. Blanks are
    // trimmed: the subject "  Envio 6 " becomes "Envio 6" and "Hola " becomes "Hola". A three-line
    // message gives three MENSAJE= lines, the later two keeping their leading \n.
    std::string esperado;
  } casos[] = {
      {"una linea", "  Envio 6 ", "Hola ",
       "DESTINATARIO=envios@example.test\r\nASUNTO=Envio 6\r\nMENSAJE=Hola\r\n" + archivo},
      {"mensaje vacio", "", "", "DESTINATARIO=envios@example.test\r\nASUNTO=\r\nMENSAJE=\r\n" + archivo},
      {"tres lineas", "x", "a\nb\nc",
       "DESTINATARIO=envios@example.test\r\nASUNTO=x\r\nMENSAJE=a\r\nMENSAJE=\nb\r\nMENSAJE=\nc\r\n" + archivo},
      {"acentos", "Envío de Maestros", "ñandú",
       "DESTINATARIO=envios@example.test\r\nASUNTO=Env\xEDo de Maestros\r\nMENSAJE=\xF1" "and\xFA\r\n" + archivo},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // A new dialog per case, so one case's text and result do not reach the next.
    auto d = Dialogo();
    d->txtMail1->setText(QString::fromUtf8(c.asunto));
    d->txtMail2->setPlainText(QString::fromUtf8(c.mensaje));
    d->CmdAceptar_Click();
    EXPECT_EQ(Pedido(), c.esperado);
    EXPECT_EQ(d->result(), QDialog::Accepted);
  }
  // The launch is checked once, after the loop, because each case records the same program and
  // arguments.
  EXPECT_TRUE(dialogos_->shown.empty()) << Mensajes();
  // The program folder's mail program, whatever its letter case, with two arguments (no shell).
  EXPECT_EQ(programa_, carpeta_ + "/talmex.exe");
  EXPECT_EQ(argumentos_, (std::vector<std::string>{carpeta_ + "/cfgMail.txt", ";qira@"}));
}

TEST_F(MailDialogo, LaCopiaSeArchivaPorFechaYHora) {
  auto d = Dialogo();
  d->CmdAceptar_Click();
  // CarpetaCopia is taken apart below as E-MAILS/ENVIOS/<date>/<time> under the program folder.
  const std::string copia = d->CarpetaCopia();
  const std::string fecha = std::filesystem::path(copia).parent_path().filename().string();
  const std::string hora = std::filesystem::path(copia).filename().string();
  EXPECT_EQ(std::filesystem::path(copia).parent_path().parent_path(), std::filesystem::path(carpeta_ + "/E-MAILS/ENVIOS"));
  // dd-mm-yyyy and hh.mm.ss under the regional formats in force.
  ASSERT_EQ(fecha.size(), 10u) << fecha;
  // Only lengths and separator positions are checked, so the result does not depend on the clock.
  EXPECT_EQ(fecha[2], '-');
  EXPECT_EQ(fecha[5], '-');
  ASSERT_EQ(hora.size(), 8u) << hora;
  EXPECT_EQ(hora[2], '.');
  EXPECT_EQ(hora[5], '.');
  EXPECT_EQ(LeerArchivo(copia + "/Archivos.zip"), "PK-contenido");
  // The levels are the user's own, and writable (a later send still files its copy).
  auto permisos = std::filesystem::status(carpeta_ + "/E-MAILS").permissions();
  // Masking with perms::all drops the set-id and sticky bits before the comparison.
  EXPECT_EQ(permisos & std::filesystem::perms::all, std::filesystem::perms::owner_all);
  // An existing level in another letter case is used as it is.
  std::filesystem::rename(carpeta_ + "/E-MAILS", carpeta_ + "/e-mails");
  auto otro = Dialogo();
  otro->CmdAceptar_Click();
  // rfind at 0 is a prefix test: the copy must sit under the lowercase level that already exists.
  EXPECT_EQ(otro->CarpetaCopia().rfind(carpeta_ + "/e-mails/ENVIOS/", 0), 0u) << otro->CarpetaCopia();
  EXPECT_FALSE(std::filesystem::exists(carpeta_ + "/E-MAILS"));
}

TEST_F(MailDialogo, LoQueFaltaSeAvisaYNoSeEscribeNada) {
  struct Caso {
    const char* nombre;
    std::function<void(envio::frmMailIMaestros&)> preparar;
    const char* mensaje;
  } casos[] = {
      {"direccion en blanco", [](envio::frmMailIMaestros& d) { d.txtMail0->setText("   "); },
       "Debe informar una cuenta de E-Mail!!!"},
      {"sin programa de correo",
       [this](envio::frmMailIMaestros&) { std::filesystem::remove(carpeta_ + "/talmex.exe"); },
       "No se encontró el programa de correo TALMEX.EXE"},
      {"sin archivo", [this](envio::frmMailIMaestros&) { std::filesystem::remove(envio_ + "/Archivos.zip"); },
       "No se encontró el archivo "},
  };
  // The cases share the fixture folders, so removals carry over: the last case runs without the
  // program as well and still expects the archive message.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    dialogos_->shown.clear();
    auto d = Dialogo();
    c.preparar(*d);
    d->CmdAceptar_Click();
    ASSERT_EQ(dialogos_->shown.size(), 1u);
    // Only the start is compared, since the missing-archive message continues past the expected
    // text.
    EXPECT_EQ(dialogos_->shown[0].prompt.rfind(c.mensaje, 0), 0u) << dialogos_->shown[0].prompt;
    EXPECT_EQ(dialogos_->shown[0].title, "Aviso al Usuario");
    EXPECT_NE(d->result(), QDialog::Accepted);
    // Nothing of a send may remain: no request, no copy level, no launch.
    EXPECT_FALSE(std::filesystem::exists(carpeta_ + "/cfgMail.txt"));
    EXPECT_FALSE(std::filesystem::exists(carpeta_ + "/E-MAILS"));
    EXPECT_TRUE(programa_.empty());
  }
}

TEST_F(MailDialogo, CancelarPreguntaYSoloCierraConSi) {
  auto d = Dialogo();
  d->show();
  // The queued answer is what the captured question returns; No must leave the dialog shown.
  dialogos_->answers = {vb::vbNo};
  QTest::mouseClick(d->CmdCancelar, Qt::LeftButton);
  EXPECT_TRUE(d->isVisible());
  ASSERT_EQ(dialogos_->shown.size(), 1u);
  EXPECT_EQ(dialogos_->shown[0].prompt, "Está seguro de cancelar en envío de E-Mail!!!");
  EXPECT_EQ(dialogos_->shown[0].title, "ATENCIÓN");
  EXPECT_EQ(dialogos_->shown[0].style, ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2);
  dialogos_->answers = {vb::vbYes};
  // Escape asks too, and with Yes queued it closes the dialog as rejected, still with no request
  // written.
  QTest::keyClick(d.get(), Qt::Key_Escape);
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(d->result(), QDialog::Rejected);
  EXPECT_FALSE(std::filesystem::exists(carpeta_ + "/cfgMail.txt"));
}

TEST_F(MailDialogo, LaDireccionTecleadaLlegaEnMinusculasYEnterPasaAlSiguiente) {
  auto d = Dialogo();
  d->show();
  d->activateWindow();
  d->txtMail0->setText("Preset@X");
  d->txtMail0->setCursorPosition(8);
  // Typed letters arrive in lowercase, while text set by code keeps its case: Preset@X stays and
  // AbC becomes abc.
  QTest::keyClicks(d->txtMail0, "AbC");
  EXPECT_EQ(d->txtMail0->text().toStdString(), "Preset@Xabc");
  QTest::keyClicks(d->txtMail2, "uno");
  // Return in the message box makes a new line instead of leaving the box.
  QTest::keyClick(d->txtMail2, Qt::Key_Return);
  QTest::keyClicks(d->txtMail2, "dos");
  EXPECT_EQ(d->txtMail2->toPlainText().toStdString(), "uno\ndos");
  d->txtMail0->setFocus();
  QTest::keyClick(d->txtMail0, Qt::Key_Return);
  // Without an active window there may be no focus widget, so the move to the subject is checked
  // only when there is one.
  if (QApplication::focusWidget()) {
    EXPECT_EQ(QApplication::focusWidget(), d->txtMail1);
  }
  // Return in the address box moves on without typing anything into the subject.
  EXPECT_EQ(d->txtMail1->text().toStdString(), "");
}

TEST_F(MailDialogo, ElProgramaDeCorreoArrancaConSusArgumentos) {
  // Built directly rather than through Dialogo, so the real launcher starts the script.
  envio::frmMailIMaestros d(envio_);
  d.CmdAceptar_Click();
  ASSERT_TRUE(dialogos_->shown.empty()) << Mensajes();
  // The program runs on its own; wait for what it wrote.
  const std::string salida = carpeta_ + "/argumentos.txt";
  // The script prints one argument per line, so the two arguments read back as two lines.
  EXPECT_EQ(soporte::EsperarArchivo(salida), carpeta_ + "/cfgMail.txt\n;qira@\n");
}


// What the request cannot carry as the dialog shows it (a NUL, a letter outside Windows-1252,
// a line break in a one-line box) is refused at Aceptar with a message naming the box; no
// request is written and the mail program is not started.
TEST_F(MailDialogo, LoQueElPedidoNoPuedeLlevarSeRechazaNombrandoLaCaja) {
  using namespace std::string_literals;
  struct Caso {
    int caja;
    std::string texto;
    std::string mensaje;
  } casos[] = {
      {0, "ead\0cola@x.test"s, "El campo Dirección de E-Mail contiene un caracter nulo. Corríjalo antes de enviar."},
      {1, "Env\0io"s, "El campo Asunto contiene un caracter nulo. Corríjalo antes de enviar."},
      {2, "uno\ndo\0s"s, "El campo Mensaje contiene un caracter nulo. Corríjalo antes de enviar."},
      {0, "αβ@x.test", "El campo Dirección de E-Mail contiene el caracter \"α\" (U+03B1), que el programa de "
                       "correo no puede recibir. Corríjalo antes de enviar."},
      {1, "Łódź", "El campo Asunto contiene el caracter \"Ł\" (U+0141), que el programa de correo no puede "
                  "recibir. Corríjalo antes de enviar."},
      {1, "a\u2028b", "El campo Asunto contiene el caracter \"\u2028\" (U+2028), que el programa de correo no "
                      "puede recibir. Corríjalo antes de enviar."},
      {2, "Ωmega", "El campo Mensaje contiene el caracter \"Ω\" (U+03A9), que el programa de correo no puede "
                   "recibir. Corríjalo antes de enviar."},
      {0, "a@x.test\nb@y.test", "El campo Dirección de E-Mail contiene un salto de linea. Corríjalo antes de enviar."},
      {1, "uno\rdos", "El campo Asunto contiene un salto de linea. Corríjalo antes de enviar."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mensaje);
    dialogos_->shown.clear();
    auto d = Dialogo();
    // fromStdString reads the bytes as UTF-8 and keeps embedded NULs, because the s-suffixed
    // literals carry their full length.
    const QString texto = QString::fromStdString(c.texto);
    if (c.caja == 0) d->txtMail0->setText(texto);
    if (c.caja == 1) d->txtMail1->setText(texto);
    if (c.caja == 2) d->txtMail2->setPlainText(texto);
    d->CmdAceptar_Click();
    ASSERT_EQ(dialogos_->shown.size(), 1u);
    // The whole message is compared: it names the box, and for a refused letter shows it with its
    // code point.
    EXPECT_EQ(dialogos_->shown[0].prompt, c.mensaje);
    EXPECT_EQ(dialogos_->shown[0].title, "Aviso al Usuario");
    EXPECT_NE(d->result(), QDialog::Accepted);
    EXPECT_FALSE(std::filesystem::exists(carpeta_ + "/cfgMail.txt"));
    EXPECT_TRUE(programa_.empty());
  }
}

// Random operators on the dialog: typed and pasted texts with NUL, tabs and line breaks at the
// ends, accents in either case, letters outside Windows-1252. After Aceptar the request holds
// exactly what the dialog showed, or a message was shown and nothing was written.
TEST_F(MailDialogo, PropiedadElPedidoEsLoQueMuestraElDialogo) {
  const unsigned semilla = soporte::Semilla();
  SCOPED_TRACE(soporte::TextoSemilla(semilla));
  std::mt19937 g(semilla);
  const std::vector<QString> letras = {"a", "Z", "ñ", "Ñ", "é", "É", "ü", "@", ".", " ", "€", "ß", "x",
                                       "\t", "Ł", "α", QString(QChar(0x2028)), "ÿ", "Ÿ", "="};
  // Edges go around pasted text; two of the eight are empty, so about a quarter of edges add
  // nothing.
  const std::vector<QString> bordes = {"\t", "\r", "\n", QString(QChar(0)), " ", "\r\n", "", ""};
  auto texto = [&](size_t max) {
    QString s;
    for (size_t n = g() % (max + 1); n > 0; --n) s += letras[g() % letras.size()];
    return s;
  };
  int enviados = 0;
  // Stops at the first failure, so a seed reports one broken sequence.
  for (int i = 0; i < 200 && !HasFailure(); ++i) {
    SCOPED_TRACE("secuencia " + std::to_string(i));
    std::filesystem::remove(carpeta_ + "/cfgMail.txt");
    dialogos_->shown.clear();
    programa_.clear();
    auto d = Dialogo();
    d->show();
    QWidget* cajas[] = {d->txtMail0, d->txtMail1, d->txtMail2};
    // g() % 6 gives 0 to 5 and the loop runs down to 0 inclusive, so one to six steps, each typing
    // or pasting into a random box.
    for (int paso = static_cast<int>(g() % 6); paso >= 0; --paso) {
      QWidget* caja = cajas[g() % 3];
      caja->setFocus();
      if (g() % 2) {
        // Tabs are skipped when typing and reach a box only through pasting.
        for (QChar c : texto(6))
          if (c != '\t') QTest::sendKeyEvent(QTest::Click, caja, Qt::Key_unknown, QString(c), Qt::NoModifier);
      } else {
        QApplication::clipboard()->setText(bordes[g() % bordes.size()] + texto(6) + bordes[g() % bordes.size()]);
        // Half the pastes select all first, replacing the box's text instead of inserting at the
        // cursor.
        if (g() % 2) QTest::keyClick(caja, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(caja, Qt::Key_V, Qt::ControlModifier);
      }
    }
    // What the dialog shows: the boxes' texts, the message's lines as its document holds them.
    const std::string direccion = d->txtMail0->text().toStdString();
    const std::string asunto = d->txtMail1->text().toStdString();
    QString bruto = d->txtMail2->document()->toRawText();
    // Paragraph and line separators both become \n, so the expectation splits the message where
    // the dialog shows line breaks.
    bruto.replace(QChar::ParagraphSeparator, '\n').replace(QChar::LineSeparator, '\n');
    const std::string mensaje = bruto.toStdString();
    QTest::mouseClick(d->CmdAceptar, Qt::LeftButton);
    const std::string archivo = carpeta_ + "/cfgMail.txt";
    // A warning means a refused send: exactly one message, and nothing written or started.
    if (!dialogos_->shown.empty()) {
      EXPECT_EQ(dialogos_->shown.size(), 1u);
      EXPECT_FALSE(std::filesystem::exists(archivo));
      EXPECT_TRUE(programa_.empty());
      EXPECT_NE(d->result(), QDialog::Accepted);
      continue;
    }
    ++enviados;
    std::string esperado;
    // The expected lines come from the dialog's own LineasPedido over what it showed, each ended
    // by CRLF.
    for (const std::string& l : envio::frmMailIMaestros::LineasPedido(direccion, asunto, mensaje, envio_ + "/Archivos.zip"))
      esperado += l + "\r\n";
    const std::string bytes = LeerArchivo(archivo);
    EXPECT_EQ(bytes.find('\0'), std::string::npos);
    EXPECT_EQ(sys::FromCp1252(bytes), esperado);
    // The address line is checked directly as well: trimmed, encoded, and first in the file.
    EXPECT_EQ(LeerArchivo(archivo).rfind("DESTINATARIO=" + sys::ToCp1252(vb::Trim(direccion)) + "\r\n", 0), 0u);
  }
  // At least one of the 200 sequences must get through, or the property was never checked on a
  // written request.
  EXPECT_GT(enviados, 0);
}

}  // namespace
}  // namespace prueba_envio
