/*
 * Shows the connection dialog and keeps the list of registered connections in BASES.TXT in the
 * program folder. Each line holds name, database, user, encoded password and server,
 * comma-separated. CamposBase splits a line, DatosBase looks one up by name and
 * RegistrarBaseEnArchivo appends one. Choosing a list entry fills the server, database and port
 * boxes. Registrar tests the typed data on a separate DB_Dll, appends a line and refills the list.
 * MostrarFrmAcceso fills the dialog from a ConnectionRequest and copies the boxes back only after
 * Aceptar; RegistrarDialogoConexion installs it as the database layer's connection dialog.
 */
#include "common/frmAcceso.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "db/DB_Dll.h"
#include "outside/helpers/FuncionesGenerales.h"
#include "outside/runtime/Cp1252.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/Process.h"
#include "outside/runtime/QtText.h"
#include "outside/runtime/Strings.h"
#include "outside/runtime/TextFile.h"

using vb::Trim;
using vb::UCase;

// When set, starts the helper program after a registration instead of starting it detached.
// carpetaEscritorio replaces the desktop folder when it is not empty. AlMostrar replaces exec() in
// MostrarFrmAcceso.
std::function<bool(const std::string&, const std::vector<std::string>&)> frmAcceso::lanzador;
std::string frmAcceso::carpetaEscritorio;
std::function<void(frmAcceso&)> frmAcceso::AlMostrar;

namespace {

// One instance built on first use and shared by every helper call in this file.
const helpers::FuncionesGenerales& Funciones() {
  static const helpers::FuncionesGenerales fg;
  return fg;
}

using ui::Q;
std::string S(const QString& s) { return s.toStdString(); }

}  // namespace

// Example: "A, B ,C" gives {"A","B","C","",""}. Every comma starts a field, so a trailing comma
// adds one empty field.
std::vector<std::string> CamposBase(const std::string& linea) {
  std::vector<std::string> campos;
  size_t i = 0;
  while (true) {
    size_t c = linea.find(',', i);
    campos.push_back(Trim(linea.substr(i, c == std::string::npos ? std::string::npos : c - i)));
    if (c == std::string::npos) break;
    i = c + 1;
  }
  while (campos.size() < 5) campos.emplace_back();
  return campos;
}

std::string frmAcceso::RutaBases() {
  return sys::ResolvePath(Funciones().AgregarBarra(sys::ProgramFolder()) + "BASES.TXT");
}

// Rejects a comma, CR, LF or NUL, any of which would split or cut the line. Also rejects text that
// does not come back unchanged from a Windows-1252 round trip.
bool CabeEnLineaBases(const std::string& campo) {
  return campo.find_first_of(std::string_view(",\r\n\0", 4)) == std::string::npos &&
         sys::FromCp1252(sys::ToCp1252(campo)) == campo;
}

bool RegistrarBaseEnArchivo(const std::string& nombre, const std::string& database, const std::string& usuario,
                            const std::string& password, const std::string& servidor, const std::string& extra,
                            bool oracle) {
  // Example: extra "x" gives the suffix "/x:". For Oracle the server is written with a leading
  // "#".
  std::string sufijo = extra.empty() ? "" : "/" + extra + ":";
  std::string srv = oracle ? "#" + servidor : servidor;
  for (const std::string& campo : {nombre, database, usuario, srv, sufijo})
    if (!CabeEnLineaBases(campo)) return false;
  std::string ruta = frmAcceso::RutaBases();
  // The file keeps encoded passwords (older lines may hold a typed one): only its owner reads it.
  // Never through a link (its target's mode would change): TextFile then refuses the name.
  const int fd = ::open(sys::ResolvePath(ruta).c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd >= 0) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd, 0600);
    ::close(fd);
  }
  // Append mode, so existing lines are kept.
  sys::TextFile f(ruta, sys::TextFile::Mode::Append);
  // Example: "VENTAS / HOST,ventas,ventas,<encoded>,host:1500". Only the password goes through
  // Codificar.
  f.writeLine(Trim(nombre) + "," + Trim(database) + "," + Trim(usuario) + "," +
              Trim(Funciones().Codificar(password)) + "," + Trim(srv) + sufijo);
  f.close();
  return true;
}

frmAcceso::frmAcceso(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Control de Acceso");
  setModal(true);

  Label1[0] = new QLabel("Conexiones registradas", this);
  lstBases = new QListWidget(this);
  lstBases->setObjectName("lstBases");

  framAcceso = new QGroupBox(this);
  framAcceso->setObjectName("framAcceso");
  Label1[1] = new QLabel("Complete los datos de conexion", framAcceso);
  // Builds each text box inside the group box with its object name and tooltip.
  auto box = [this](const char* name, const char* tip) {
    auto* t = new QLineEdit(framAcceso);
    t->setObjectName(name);
    t->setToolTip(QString::fromUtf8(tip));
    return t;
  };
  TxtServidor = box("TxtServidor", "ingrese el nombre del servidor e instancia");
  TxtDbName = box("TxtDbName", "ingrese el nombre de la base de datos");
  TxtUserId = box("TxtUserId", "Ingrese el nombre de usuario");
  TxtUserPassword = box("TxtUserPassword", "Ingrese la contraseña");
  TxtUserPassword->setEchoMode(QLineEdit::Password);
  TxtPuerto = box("TxtPuerto", "Ingrese el Puerto ");
  TxtPuerto->setText("1433");
  CboPlataformaDB = new QComboBox(framAcceso);
  CboPlataformaDB->setObjectName("CboPlataformaDB");
  CboPlataformaDB->addItem("SQL Server");
  CboPlataformaDB->addItem("ORACLE");
  CboPlataformaDB->setCurrentIndex(0);

  auto* grid = new QGridLayout(framAcceso);
  grid->addWidget(Label1[1], 0, 0, 1, 2);
  grid->addWidget(CboPlataformaDB, 1, 0, 1, 2);
  grid->addWidget(TxtServidor, 2, 0);
  grid->addWidget(TxtPuerto, 2, 1);
  grid->addWidget(TxtDbName, 3, 0, 1, 2);
  grid->addWidget(TxtUserId, 4, 0, 1, 2);
  grid->addWidget(TxtUserPassword, 5, 0, 1, 2);

  bcAceptar = new QPushButton("Aceptar", this);
  bcCancelar = new QPushButton("Cancelar", this);
  CmdRegistrar = new QPushButton("Registrar", this);
  CmdLineaComando = new QPushButton("Crear Acceso Directo", this);
  bcAceptar->setObjectName("bcAceptar");
  bcCancelar->setObjectName("bcCancelar");
  CmdRegistrar->setObjectName("CmdRegistrar");
  CmdLineaComando->setObjectName("CmdLineaComando");
  bcAceptar->setDefault(true);

  auto* left = new QVBoxLayout;
  left->addWidget(Label1[0]);
  left->addWidget(lstBases);
  auto* top = new QHBoxLayout;
  top->addLayout(left);
  top->addWidget(framAcceso);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(CmdRegistrar);
  buttons->addWidget(CmdLineaComando);
  buttons->addStretch();
  buttons->addWidget(bcAceptar);
  buttons->addWidget(bcCancelar);
  auto* main = new QVBoxLayout(this);
  main->addLayout(top);
  main->addLayout(buttons);

  // The slots call the handler methods so that code or tests can call them directly.
  connect(bcAceptar, &QPushButton::clicked, this, [this] { bcAceptar_Click(); });
  connect(bcCancelar, &QPushButton::clicked, this, [this] { bcCancelar_Click(); });
  connect(CmdRegistrar, &QPushButton::clicked, this, [this] { CmdRegistrar_Click(); });
  connect(CmdLineaComando, &QPushButton::clicked, this, [this] { CmdLineaComando_Click(); });
  // Click and any key that moves the selection assign the entry now selected.
  connect(lstBases, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0) lstBases_Click();
  });
  connect(lstBases, &QListWidget::itemClicked, this, [this](QListWidgetItem*) { lstBases_Click(); });
  connect(lstBases, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { lstBases_DblClick(); });

  // Form_Load: centred, the list filled, the hints shown.
  adjustSize();
  // Centres on the primary screen's available area; without a screen the position is left as it
  // is.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect r = screen->availableGeometry();
    move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
  }
  // Runs after the signal connections, so selecting row 0 fills the boxes from the first entry.
  // The hints are set afterwards.
  llenarlist();
  MensajeInicial(TxtUserId);
  MensajeInicial(TxtUserPassword);
  MensajeInicial(TxtDbName);
  MensajeInicial(TxtServidor);
}

frmAcceso::~frmAcceso() = default;

void frmAcceso::llenarlist() {
  rutaLista_ = RutaBases();
  lstBases->clear();
  // A missing file leaves the list empty without an error.
  if (!sys::FileExists(rutaLista_)) return;
  vb::RunSteps({[&] {
                 for (const auto& linea : sys::ReadAllLines(rutaLista_)) {
                   std::string nombre = CamposBase(linea)[0];
                   // Lines whose name field is empty are skipped.
                   if (!nombre.empty()) lstBases->addItem(Q(nombre));
                 }
                 if (lstBases->count() > 0) lstBases->setCurrentRow(0);
               }},
               [](const vb::VbError& e) {
                 // Read or parse errors go to TratarError tagged "FormLoad".
                 return Funciones().TratarError(e, std::nullopt, std::string("FormLoad"));
               });
}

// Stops at the first line whose name matches the trimmed name. The saved fields are set only on a
// match, and the server keeps any ":port" suffix.
bool frmAcceso::DatosBase(const std::string& nombre) {
  std::string ruta = RutaBases();
  if (!sys::FileExists(ruta)) return false;
  try {
    for (const auto& linea : sys::ReadAllLines(ruta)) {
      auto c = CamposBase(linea);
      if (c[0] == Trim(nombre)) {
        servidorGuardado = c[4];
        dbGuardada = c[1];
        usuarioGuardado = c[2];
        passwordGuardado = Funciones().Decodificar(c[3]);
        return true;
      }
    }
  } catch (const vb::VbError& e) {
    // After a reported error the lookup counts as not found.
    Funciones().TratarError(e);
  }
  return false;
}

bool frmAcceso::ExisteBaseDeDatos(const std::string& Servidor, const std::string& Dbname, const std::string& Usuario,
                                  const std::string& Password, const std::string& Proveedor,
                                  const std::string& Puerto) {
  // A connection of its own: the main connection is left as it is.
  DB_Dll prueba;
  prueba.gServidor = Servidor;
  prueba.gDBName = Dbname;
  prueba.gUsuario = Usuario;
  prueba.gUserPassWord = Password;
  prueba.gProveedor = Proveedor;
  prueba.gPuerto = Puerto;
  // Only the result of this open attempt is wanted; the main connection is untouched.
  prueba.OpenServerADODB(false, ado::adUseClient, "", false, false);
  // Read before closing, because the close may throw.
  bool ok = prueba.gOpenFlag;
  try {
    // Close errors are ignored; only whether the open succeeded matters.
    if (prueba.gCnn.State() != ado::adStateClosed) prueba.gCnn.Close();
  } catch (...) {
  }
  return ok;
}

void frmAcceso::AsignarDatosBase() {
  QListWidgetItem* item = lstBases->currentItem();
  if (!item) return;
  servidorGuardado.clear();
  // A name not found leaves every box as it was.
  if (!DatosBase(Trim(S(item->text())))) return;
  std::string servidor = servidorGuardado;
  puertoGuardado.clear();
  // Example: "host:1500" puts "1500" in the port box and "HOST" in the server box.
  size_t colon = servidor.find(':');
  if (colon != std::string::npos) {
    puertoGuardado = servidor.substr(colon + 1);
    servidor = Trim(UCase(servidor.substr(0, colon)));
  }
  TxtServidor->setText(Q(servidor));
  TxtDbName->setText(Q(dbGuardada));
  TxtPuerto->setText(Q(puertoGuardado));
  // Stored credentials are never shown; the operator types them again.
  TxtUserId->clear();
  TxtUserPassword->clear();
}

void frmAcceso::MensajeInicial(QLineEdit* ObjTxt) {
  // Hints are placeholders: an empty box stays empty when read.
  QString hint;
  // Only three boxes get a hint; any other box gets an empty placeholder.
  if (ObjTxt == TxtUserId) hint = "Ingrese el usuario";
  else if (ObjTxt == TxtDbName) hint = "ingrese el nombre de la base de datos";
  else if (ObjTxt == TxtServidor) hint = "ingrese el nombre del servidor e instancia";
  ObjTxt->setPlaceholderText(hint);
  ObjTxt->selectAll();
}

bool frmAcceso::EjecutarCmdRegDB(const std::string& Archivo, std::string& ErrDevuelto) {
  // Only -1 counts as a failure; any exit code the command returns is a success.
  int code = sys::RunAndWait(Archivo, {});
  if (code == -1) {
    ErrDevuelto = "Error al ejecutar el comando";
    return false;
  }
  return true;
}

bool frmAcceso::RechazaNulos() {
  // The driver reads its connection string as a C string: a NUL would end it there.
  for (const auto& [caja, nombre] : {std::pair<QLineEdit*, const char*>{TxtServidor, "Servidor"},
                                     {TxtDbName, "Base de Datos"},
                                     {TxtUserId, "Usuario"},
                                     {TxtUserPassword, "Contraseña"},
                                     {TxtPuerto, "Puerto"}}) {
    // Stops at the first box holding a NUL, reports it once and focuses that box.
    if (!caja->text().contains(QChar(0))) continue;
    ui::dialogs().MsgBox("El dato ingresado en " + std::string(nombre) +
                             " contiene un caracter nulo, que la conexion no admite. Corrijalo e intente nuevamente.",
                         ui::vbInformation, "AVISO AL OPERADOR");
    caja->setFocus();
    return true;
  }
  return false;
}

void frmAcceso::bcAceptar_Click() {
  // Checked before Aceptar is set, so the dialog stays open on a NUL.
  if (RechazaNulos()) return;
  Aceptar = true;
  hide();
  done(QDialog::Accepted);
}

void frmAcceso::bcCancelar_Click() {
  Aceptar = false;
  hide();
  done(QDialog::Rejected);
}

void frmAcceso::lstBases_Click() { AsignarDatosBase(); }

void frmAcceso::lstBases_DblClick() {
  AsignarDatosBase();
  // A double click fills the boxes, then accepts, which includes the NUL check.
  bcAceptar_Click();
}

void frmAcceso::CmdRegistrar_Click() {
  if (RechazaNulos()) return;
  try {
    std::string servidor = Trim(S(TxtServidor->text()));
    std::string parteServidor = UCase(servidor);
    // Example: database "ventas" and server "host:1500" give the entry name "VENTAS / HOST".
    if (size_t c = parteServidor.find(':'); c != std::string::npos) parteServidor = parteServidor.substr(0, c);
    std::string nombre = UCase(Trim(S(TxtDbName->text()))) + " / " + parteServidor;

    // What goes into the line must read back as typed.
    for (const auto& [campo, caja] : {std::pair<const char*, QLineEdit*>{"Servidor", TxtServidor},
                                      {"Base de Datos", TxtDbName},
                                      {"Puerto", TxtPuerto}}) {
      const std::string valor = Trim(S(caja->text()));
      if (CabeEnLineaBases(valor)) continue;
      ui::dialogs().MsgBox("No se puede registrar la conexion: " + std::string(campo) + " \"" + valor +
                               "\" contiene una coma, un salto de linea o un caracter que la lista de conexiones "
                               "no puede guardar.",
                           ui::vbInformation, "AVISO AL OPERADOR");
      return;
    }

    servidorGuardado.clear();
    // A duplicate is found by the built name, checked before any connection test.
    if (DatosBase(nombre)) {
      ui::dialogs().MsgBox("La conexion que intenta registrar ya existe ", ui::vbInformation, "Atencion");
      return;
    }
    // The trimmed values are written back, so what is saved and what is shown match.
    TxtServidor->setText(Q(servidor));
    TxtUserId->setText(Q(Trim(S(TxtUserId->text()))));
    TxtUserPassword->setText(Q(Trim(S(TxtUserPassword->text()))));
    TxtDbName->setText(Q(Trim(S(TxtDbName->text()))));
    std::string db = S(TxtDbName->text());
    std::string usuario = S(TxtUserId->text());
    std::string password = S(TxtUserPassword->text());
    std::string puerto = Trim(S(TxtPuerto->text()));
    // Any item after the first one counts as Oracle.
    bool oracle = CboPlataformaDB->currentIndex() > 0;

    // The database's own login first (its name as user and password), then the one typed. Either
    // way the line carries the database name as user and password: what the operator typed is
    // never stored, and picking a registered connection empties both boxes anyway.
    std::string srvPrueba = oracle && servidor.find('#') == std::string::npos ? "#" + servidor : servidor;
    const std::string proveedor = oracle ? "OraOLEDB.Oracle.1" : "SQLOLEDB";
    // The default port is passed as empty.
    const std::string puertoPrueba = puerto == "1433" ? "" : puerto;
    const std::string propio = UCase(db);
    // The typed credentials are tried only when the database's own login fails.
    if (!ExisteBaseDeDatos(srvPrueba, propio, propio, propio, proveedor, puertoPrueba) &&
        !ExisteBaseDeDatos(srvPrueba, db, usuario, password, proveedor, puertoPrueba)) {
      ui::dialogs().MsgBox("NO SE PUDO CONECTAR AL SERVIDOR " + servidor +
                               " VERIFIQUE EL NOMBRE DE USUARIO Y PASSWORD INGRESADO",
                           ui::vbInformation, "AVISO AL OPERADOR");
      return;
    }
    std::string guardado = servidor;
    // Example: a non-Oracle server "host" with port "1500" is saved as "host:1500". A server that
    // already has ":" is saved as typed.
    if (!oracle && servidor.find(':') == std::string::npos && !puerto.empty() && puerto != "1433")
      guardado += ":" + puerto;
    // The line gets the server as typed; for Oracle the routine puts the "#" in front.
    if (!RegistrarBaseEnArchivo(nombre, db, db, db, oracle ? servidor : guardado, "", oracle))
      throw vb::VbError(75, "No se pudo escribir la conexion en " + RutaBases());

    // The helper program is started only if it exists, with one argument such as
    // "Server=host;DB=ventas;".
    std::string odbc = sys::JoinPath(sys::ProgramFolder(), "ODBC.exe");
    if (sys::FileExists(odbc)) {
      std::vector<std::string> args{"Server=" + servidor + ";DB=" + db + ";"};
      if (lanzador) lanzador(sys::ResolvePath(odbc), args);
      else sys::StartDetached(sys::ResolvePath(odbc), args);
    }
    // Refilling selects row 0, which replaces the boxes with the first entry's data.
    llenarlist();
  } catch (...) {
    // Ends after the box: a persistent error is not retried without end.
    vb::VbError e = vb::AsVbError(std::current_exception());
    ui::dialogs().MsgBox("SQL Server start failed.  \rSQL-DMO error:  " + std::to_string(e.number()) + " " +
                             e.description(),
                         ui::vbOKOnly, "");
  }
}

void frmAcceso::CmdLineaComando_Click() {
  vb::RunSteps(
      {[&] {
        std::string carpeta = carpetaEscritorio.empty()
                                  ? S(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation))
                                  : carpetaEscritorio;
        std::string programa = S(QCoreApplication::applicationFilePath());
        // Used when Qt reports no executable path.
        if (programa.empty()) programa = sys::JoinPath(sys::ProgramFolder(), dbHooks().exeName);
        std::string ruta = sys::JoinPath(carpeta, "Quenzal.desktop");
        // Desktop entries are UTF-8 with LF line ends.
        std::ofstream out(ruta, std::ios::binary | std::ios::trunc);
        // Example: with program "/opt/app/q", Exec and Icon both read /opt/app/q, quoted in Exec.
        out << "[Desktop Entry]\nType=Application\nName=Quenzal\nExec=\"" << programa << "\"\nIcon=" << programa
            << "\nTerminal=false\n";
        out.close();
        // A failed write or close raises error 75, which TratarError handles.
        if (!out) throw vb::VbError::of(75);
        ::chmod(ruta.c_str(), 0755);
      }},
      [](const vb::VbError& e) { return Funciones().TratarError(e); });
}

// Returns false without showing anything when there is no widget application. It also returns
// false under unattended or scripted dialogs unless the AlMostrar hook is set.
bool MostrarFrmAcceso(ConnectionRequest& req) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  ui::Dialogs& d = ui::dialogs();
  if (!frmAcceso::AlMostrar && (dynamic_cast<ui::UnattendedDialogs*>(&d) || dynamic_cast<ui::ScriptedDialogs*>(&d)))
    return false;
  frmAcceso f;
  f.TxtDbName->setText(Q(req.DBName));
  f.TxtServidor->setText(Q(req.Servidor));
  f.TxtUserId->setText(Q(req.Usuario));
  f.TxtUserPassword->setText(Q(req.PassWord));
  if (!req.Puerto.empty()) f.TxtPuerto->setText(Q(req.Puerto));
  // The platform always starts on the first item.
  f.CboPlataformaDB->setCurrentIndex(0);
  if (frmAcceso::AlMostrar) frmAcceso::AlMostrar(f);
  else f.exec();
  // On cancel the request is left unchanged.
  if (!f.Aceptar) return false;
  req.DBName = S(f.TxtDbName->text());
  req.Servidor = S(f.TxtServidor->text());
  req.Usuario = S(f.TxtUserId->text());
  req.PassWord = S(f.TxtUserPassword->text());
  std::string puerto = Trim(S(f.TxtPuerto->text()));
  // "1433" goes back as an empty port, matching the connection test above.
  req.Puerto = puerto == "1433" ? "" : puerto;
  req.Plataforma = f.CboPlataformaDB->currentIndex();
  return true;
}

void RegistrarDialogoConexion() { dbHooks().connectionDialog = MostrarFrmAcceso; }
