// The tree dialog of the lookup driver: codes shown as a tree, either the product-family tree
// (parents from the database) or an automatic tree where a code's parent is the longest code
// already in the tree that begins it.
#pragma once
#include <QDialog>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lookup/ApoyoConsultas.h"
#include "outside/data/Ado.h"
#include "outside/helpers/FuncionesGenerales.h"
#include "outside/runtime/Variant.h"

class QComboBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class Lib_FrmCons3Tree : public QDialog {
  Q_OBJECT

 public:
  explicit Lib_FrmCons3Tree(QWidget* parent = nullptr);
  ~Lib_FrmCons3Tree() override;

  // ---- Public members ----
  std::string SQL;             // first two columns: code and description
  std::string CampoDevuelto;   // "IDFAMILIA", "IDPOSICION" or "CODIGO"
  vb::CollectionRef CmpsDevueltos;
  bool CheckBoxes = false;
  std::string gConnString;     // held for the driver (never logged)
  vb::Variant ValorDevuelto;
  std::string FiltroInicial, CampoBusqueda;
  bool OrdenarPorLwv = false;
  vb::CollectionRef Valores;
  vb::CollectionRef Cantidades;
  bool UsaCantidades = false;

  void ArmarTreeVFamilias();

  // ---- Life cycle ----
  void Form_Load();
  void Cargar();
  void MostrarModal();
  void Form_Unload();
  static std::function<void(Lib_FrmCons3Tree&)>& AlMostrar();

  // ---- Event handlers ----
  void CmdAceptar_Click();
  void CmdCancelar_Click();
  void CmdNueva_Click();
  void CmbSearch_Change(int Index);
  void CmbSearch_KeyDown(int Index, int& KeyCode, int Shift);
  void TreeV_NodeCheck(QTreeWidgetItem* nodo);

  // ---- Controls ----
  QTreeWidget* TreeV = nullptr;
  std::vector<QComboBox*> CmbSearch;
  QPushButton* CmdAceptar = nullptr;
  QPushButton* CmdCancelar = nullptr;
  QPushButton* CmdNueva = nullptr;

  // A node's key ("A" & code) and the node of a key (null when absent).
  static std::string Clave(QTreeWidgetItem* nodo);
  QTreeWidgetItem* Nodo(const std::string& clave) const;
  // Every node in the order it was added (the root first).
  std::vector<QTreeWidgetItem*> Nodos() const;
  void Ocultar();

 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override;
  void reject() override;

 private:
  void ArmarTreeVAutomatico();
  void Construir();
  QTreeWidgetItem* Raiz();
  void Vaciar();
  // The longest key in the tree that begins `clave`, ignoring case; the first added of equals.
  QTreeWidgetItem* PadreAutomatico(const std::string& clave) const;
  QTreeWidgetItem* Agregar(const std::string& clavePadre, const std::string& clave, const std::string& texto);
  std::vector<std::vector<vb::Variant>> Filas(const std::string& sql);
  bool BuscarValor(const std::string& tabla, const std::string& columna, const std::string& codigo,
                   std::string& valor);

  struct HashTexto {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using MapaClaves = std::unordered_map<std::string, QTreeWidgetItem*, HashTexto, std::equal_to<>>;

  std::vector<QTreeWidgetItem*> orden_;  // nodes in the order they were added
  // Every node by its key, and by its key upper-cased (the first node of each): a tree of
  // 100,000 codes must not scan the tree for each node it adds.
  MapaClaves porClave_;
  MapaClaves porClaveTexto_;
  bool cargado_ = false;
  bool copiando_ = false;
  // The F5 filter's statement as its parts; textoPropio_ is its text as this dialog last built
  // it (a SQL that differs from it is a new statement of the program's).
  lookup::SentenciaFiltrada sentencia_;
  std::string textoPropio_;
  bool esFamilias_ = false;  // decided by the program's statement, never by a filter
  helpers::FuncionesGenerales fg_;
};
