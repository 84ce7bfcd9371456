// The mail dialog: hands the archive of a manual transmission to the family's mail program.
// It writes the request file cfgMail.txt in the program folder, starts TALMEX.EXE from the
// program folder with an argument list (never a shell) and files a copy of the archive under
// <program folder>/E-MAILS/ENVIOS/<date>/<time>/.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include <QDialog>

#include "outside/helpers/ManejoControles.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QGroupBox;

namespace envio {

class frmMailIMaestros : public QDialog {
  Q_OBJECT
 public:
  // `carpetaExportacion`: the folder that holds Archivos.zip.
  explicit frmMailIMaestros(const std::string& carpetaExportacion, QWidget* parent = nullptr);

  QGroupBox *Frame1 = nullptr, *Frame2 = nullptr, *Frame3 = nullptr;
  QLineEdit* txtMail0 = nullptr;       // txtMails(0): address
  QLineEdit* txtMail1 = nullptr;       // txtMails(1): subject
  QPlainTextEdit* txtMail2 = nullptr;  // txtMails(2): message
  QPushButton *CmdAceptar = nullptr, *CmdCancelar = nullptr;

  void CmdAceptar_Click();
  void CmdCancelar_Click();

  // The lines of cfgMail.txt for the given box texts (the message with "\n" between lines).
  static std::vector<std::string> LineasPedido(const std::string& direccion, const std::string& asunto,
                                               const std::string& mensaje, const std::string& archivo);

  // Starts the mail program; by default sys::StartDetached (tests replace it).
  std::function<bool(const std::string& programa, const std::vector<std::string>& args,
                     const std::string& carpeta)>
      Iniciar;

  // Where the last send filed its copy ("" before one).
  const std::string& CarpetaCopia() const { return carpetaCopia_; }

 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override;
  void reject() override;

 private:
  std::string carpetaExportacion_;
  std::string carpetaCopia_;
  bool cerrando_ = false;
};

}  // namespace envio
