// The connection dialog "Control de Acceso" and the registered connections file BASES.TXT.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include <QDialog>

#include "db/DB_Dll.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class frmAcceso : public QDialog {
 public:
  explicit frmAcceso(QWidget* parent = nullptr);
  ~frmAcceso() override;

  bool Aceptar = false;

  QListWidget* lstBases = nullptr;
  QGroupBox* framAcceso = nullptr;
  QLabel* Label1[2] = {nullptr, nullptr};
  QLineEdit* TxtServidor = nullptr;
  QLineEdit* TxtDbName = nullptr;
  QLineEdit* TxtUserId = nullptr;
  QLineEdit* TxtUserPassword = nullptr;
  QLineEdit* TxtPuerto = nullptr;
  QComboBox* CboPlataformaDB = nullptr;
  QPushButton* bcAceptar = nullptr;
  QPushButton* bcCancelar = nullptr;
  QPushButton* CmdRegistrar = nullptr;
  QPushButton* CmdLineaComando = nullptr;

  void llenarlist();
  // Finds the line named `nombre` (exact) and keeps its fields; false when there is none.
  bool DatosBase(const std::string& nombre);
  // True when a test connection with these values opens (on a connection of its own).
  bool ExisteBaseDeDatos(const std::string& Servidor, const std::string& Dbname, const std::string& Usuario,
                         const std::string& Password, const std::string& Proveedor,
                         const std::string& Puerto = "");
  void AsignarDatosBase();
  void MensajeInicial(QLineEdit* ObjTxt);
  bool EjecutarCmdRegDB(const std::string& Archivo, std::string& ErrDevuelto);

  void bcAceptar_Click();
  void bcCancelar_Click();
  void CmdRegistrar_Click();
  void CmdLineaComando_Click();
  void lstBases_Click();
  void lstBases_DblClick();

  // The registered connections file (program folder).
  static std::string RutaBases();
  // Tests: where "ODBC.exe" is started (default sys::StartDetached) and the desktop folder.
  static std::function<bool(const std::string& program, const std::vector<std::string>& args)> lanzador;
  static std::string carpetaEscritorio;  // "" = the desktop of the user
  // Tests: MostrarFrmAcceso hands the filled dialog to this instead of running it modally.
  static std::function<void(frmAcceso&)> AlMostrar;

  // Fields of the line last found by DatosBase.
  std::string servidorGuardado, dbGuardada, usuarioGuardado, passwordGuardado, puertoGuardado;

 private:
  // Says which box holds a NUL and puts the focus there; false when none does.
  bool RechazaNulos();
  std::string rutaLista_;
};

// Appends one line "name,database,user,Codificar(password),[#]server[suffix]" to BASES.TXT,
// keeping it readable by its owner only. Writes nothing and returns false when a field is not
// CabeEnLineaBases.
bool RegistrarBaseEnArchivo(const std::string& nombre, const std::string& database, const std::string& usuario,
                            const std::string& password, const std::string& servidor, const std::string& extra,
                            bool oracle);
// Whether a field reads back from a BASES.TXT line as it was written: no comma, no line break,
// nothing outside Windows-1252.
bool CabeEnLineaBases(const std::string& campo);
// The five fields of a BASES.TXT line (blanks around fields dropped).
std::vector<std::string> CamposBase(const std::string& linea);

// Shows frmAcceso filled with `req` and, when accepted, reads the boxes back into it.
// Returns false without showing anything when no operator can answer (no QApplication,
// unattended or scripted dialogs).
bool MostrarFrmAcceso(ConnectionRequest& req);
// Makes frmAcceso the database class's connection dialog (dbHooks().connectionDialog); the
// program's start calls it, since the database layer knows no windows.
void RegistrarDialogoConexion();
