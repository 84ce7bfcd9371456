// The list dialog of the lookup driver: runs a statement, shows one column and one filter box
// per field, lets the user filter, pick one row or tick several, and hides itself; the driver
// reads the results and unloads it.
#pragma once
#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lookup/ApoyoConsultas.h"
#include "lookup/FilasLista.h"
#include "outside/data/Ado.h"
#include "outside/helpers/FuncionesGenerales.h"
#include "outside/runtime/Variant.h"

class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QScrollBar;
class QWidget;
class DB_Dll;

class Lib_FrmCons3 : public QDialog {
  Q_OBJECT

 public:
  explicit Lib_FrmCons3(QWidget* parent = nullptr);
  ~Lib_FrmCons3() override;

  // ---- Public members, set by the caller before the load, read after it hides ----
  vb::Variant StkNivel1, StkNivel2, StkNivel3, StkNivel4;  // row colours (VB BGR numbers)
  std::string MuestraStock;      // "SI": article rows coloured by stock
  std::string SQL;               // statement; each load appends one blank
  std::string CampoDevuelto;     // column returned in ValorDevuelto
  vb::CollectionRef CmpsDevueltos;  // columns whose values go into Valores
  bool CheckBoxes = false;
  std::string gConnString;       // kept for the driver (holds the password: never log it)
  vb::Variant ValorDevuelto;
  std::string FiltroInicial;     // put into the first filter box after loading
  std::string CampoBusqueda;
  bool OrdenarPorLwv = false;    // the list sorts its rows itself
  vb::CollectionRef Valores;
  vb::CollectionRef Cantidades;  // created empty by each load, never filled here
  bool UsaCantidades = false;    // the "Cantidad" column takes quantities
  std::string ValoresDefault;    // rows whose CampoDevuelto value is in it start ticked; "@10" widens
  bool CfgUsaConsultaLIKE = false;
  bool GrabarCfg = false;        // column widths saved on unloading
  bool UsarUDBC = false;         // queries run on ConexionAlterna

  // ---- Public methods ----
  void CalcularAncho();
  void Leer(long Cdesde, long Cuantas);
  void Encolumnar();
  // 1-based position of the first row whose column Clave (0 or less: the first column)
  // starts with QueValor, ignoring case; 0 when none.
  long Busqueda(long& Clave, const std::string& QueValor);
  // 1-based position of the column headed Columna (trimmed, case ignored); 0 when none.
  int IndiceColumna(const std::string& Columna);

  // ---- Life cycle ----
  void Form_Load();
  // Loads the form when it was not loaded yet (VB loads a form the first time it is touched).
  void Cargar();
  // Shows the form modally (loading it first). Without an operator nothing is shown and the
  // lookup counts as cancelled.
  void MostrarModal();
  void Form_Unload();
  void Form_Resize();
  // The narrowest width at which Form_Resize leaves every button whole and apart.
  int AnchoMinimo() const;
  void LeerAnchosColumnas();
  void GrabarAnchosColumnas();

  // Tests drive the modal show through this hook: when set, MostrarModal calls it instead of
  // running the dialog's own event loop.
  static std::function<void(Lib_FrmCons3&)>& AlMostrar();
  // Tests compare the two ways rows are read: when set, the embedded engine's rows are read
  // through the recordset's fields, as a server's are.
  static bool& CrudoDesactivado();

  // ---- Event handlers (VB key codes; Shift 1 shift, 2 ctrl, 4 alt) ----
  void CmdAceptar_Click();
  void CmdCancelar_Click();
  void CmdNueva_Click();
  void CmdNuevo_Click();
  void CmdTodos_Click();
  void MNU_Llena_Click();
  void CmbSearch_GotFocus(int Index);
  void CmbSearch_LostFocus(int Index);
  void CmbSearch_KeyDown(int Index, int& KeyCode, int Shift);
  void CmbSearch_Change(int Index);
  void CmbSearch_Click(int Index);
  void ListView1_KeyDown(int& KeyCode, int Shift);
  void ListView1_DblClick();
  void ListView1_ColumnClick(int Index);  // 1-based header index
  void HScroll1_Change();
  void Form_KeyDown(int& KeyCode, int Shift);

  // ---- Controls ----
  lookup::VistaLista* ListView1 = nullptr;
  std::vector<QComboBox*> CmbSearch;
  QWidget* picFields = nullptr;
  QScrollBar* HScroll1 = nullptr;
  QLabel* lblFieldName = nullptr;
  QLabel* Label1 = nullptr;
  QFrame* Frame1 = nullptr;
  QPushButton* CmdAceptar = nullptr;
  QPushButton* CmdCancelar = nullptr;
  QPushButton* CmdNueva = nullptr;
  QPushButton* CmdNuevo = nullptr;
  QPushButton* CmdTodos = nullptr;
  QMenu* MNU_Emergente = nullptr;

  // ---- Read access to the private state (tests, the driver) ----
  const std::string& SQLOriginal() const { return sqlOriginal_; }
  const std::string& TablaConsulta() const { return tablaConsulta_; }
  bool EsConsultaArticulos() const { return esConsultaArticulos_; }
  // The field name a filter box carries.
  std::string CampoDeCaja(int Index) const;
  // Hides the form, ending the modal show.
  void Ocultar();

 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override;
  void resizeEvent(QResizeEvent* ev) override;
  void reject() override;

 private:
  QComboBox* CajaFiltro(int Index);  // loads box Index when missing
  void ReConsulta(int Index);        // F5
  void AplicarFiltroInicial();
  void Ordenar(int columna, Qt::SortOrder orden);  // 0-based column; the header shows it
  void CantidadEntrada();            // Shift+Insert
  void CantidadSumar(int delta);     // Insert / Delete
  void AgregarTextoACaja(const std::string& texto, bool borrar = false);
  void InformarFaltante();           // F12
  DB_Dll& Base();
  std::string TextoColumna(int fila, int k) const;  // fila 0-based, k 1-based
  static std::string RutaAnchos(const std::string& nombre);

  bool cargado_ = false;
  bool enModal_ = false;
  bool esConsultaArticulos_ = false;
  // The statement in use, as its parts; textoPropio_ is its text as this dialog last built it
  // (a SQL that differs from it is a new statement of the program's).
  lookup::SentenciaFiltrada sentencia_;
  std::string textoPropio_;
  std::string sqlOriginal_;
  std::string tablaConsulta_;
  std::string marcaLlenar_;  // "-1" once the pop-up menu's fill entry was chosen; nothing reads it
  int indiceBusqueda_ = 0;
  long filasLeidas_ = 0;
  Qt::SortOrder orden_ = Qt::DescendingOrder;
  // The lines of the width file, read by the first load after the dialog was created or unloaded.
  std::optional<lookup::ArchivoDeAnchos> anchos_;
  std::unique_ptr<ado::Recordset> rs_;
  helpers::FuncionesGenerales fg_;
  std::unique_ptr<QObject> vistaPrevia_;  // application filter: the form sees every key first
};
