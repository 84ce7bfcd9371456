/*
 * Builds the tree lookup dialog: it fills a QTreeWidget from a statement's rows and hands the
 * chosen codes back to the lookup driver. For the family query, each node's parent comes from the
 * query's third column; otherwise the parent is the node with the longest key that begins the new
 * key. Raiz, Agregar and Vaciar keep the nodes in orden_ and in two key maps. copiando_ is raised
 * while nodes are created or changed in code, so itemChanged does not cascade checks. Form_Load
 * chooses the tree kind from SQL and calls Construir, and F5 rewrites SQL and loads again.
 * Accepting or cancelling sets the results and hides the dialog, and each database step runs under
 * Paso.
 */
#include "lookup/Lib_FrmCons3Tree.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/Errores.h"
#include "common/Sesion.h"
#include "db/DB_Dll.h"
#include "lookup/ApoyoConsultas.h"
#include "lookup/Lib_FrmCons3.h"
#include "outside/helpers/ManejoControles.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Strings.h"
#include "outside/runtime/VbError.h"

namespace {
// Item data role that holds each node's key ("A" followed by the code); Clave reads it back.
constexpr int kClave = Qt::UserRole + 1;
// Name of the dynamic property that F5 sets on a filter box.
const char* kPropCampo = "CampoBusqueda";

// Runs one step under the error dialog: 4 again, 5 next, anything else leave (false).
bool Paso(const std::string& rutina, const std::function<void()>& f) {
  for (;;) {
    try {
      f();
      return true;
    } catch (...) {
      // Any exception is turned into a VbError so that the error dialog can show it.
      vb::VbError e = vb::AsVbError(std::current_exception());
      int r = AvisarError(e, std::nullopt, rutina);
      // Retry runs f again from the start, and Ignore reports success, so the caller moves on to
      // its next step or row.
      if (r == vb::vbRetry) continue;
      return r == vb::vbIgnore;
    }
  }
}
}  // namespace

// One hook shared by every instance; it stays set until a test clears it.
std::function<void(Lib_FrmCons3Tree&)>& Lib_FrmCons3Tree::AlMostrar() {
  static std::function<void(Lib_FrmCons3Tree&)> gancho;
  return gancho;
}

// There is a single filter box, index 0. Its event filter lets F5 and the arrow keys reach
// CmbSearch_KeyDown before the combo box handles them, and both typing and picking an entry run
// the search.
Lib_FrmCons3Tree::Lib_FrmCons3Tree(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Consulta...");
  setModal(true);
  auto* v = new QVBoxLayout(this);
  auto* caja = new QComboBox(this);
  caja->setEditable(true);
  caja->setInsertPolicy(QComboBox::NoInsert);
  caja->setToolTip("F5 realiza nueva busqueda");
  caja->installEventFilter(this);
  CmbSearch.push_back(caja);
  connect(caja, &QComboBox::editTextChanged, this, [this] { CmbSearch_Change(0); });
  connect(caja, qOverload<int>(&QComboBox::activated), this, [this] { CmbSearch_Change(0); });
  v->addWidget(caja);
  TreeV = new QTreeWidget(this);
  TreeV->setHeaderHidden(true);
  TreeV->setRootIsDecorated(true);
  TreeV->setColumnCount(1);
  v->addWidget(TreeV);
  connect(TreeV, &QTreeWidget::itemDoubleClicked, this, [this] { CmdAceptar_Click(); });
  // itemChanged also fires for check states set in code; the copiando_ guard stops TreeV_NodeCheck
  // from running again for every child it sets.
  connect(TreeV, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* it, int col) {
    if (col == 0 && !copiando_ && CheckBoxes) TreeV_NodeCheck(it);
  });
  auto* h = new QHBoxLayout();
  CmdAceptar = new QPushButton("&Aceptar", this);
  CmdCancelar = new QPushButton("&Cancelar", this);
  CmdNueva = new QPushButton("&Nueva Busqueda", this);
  for (QPushButton* b : {CmdAceptar, CmdCancelar, CmdNueva}) {
    // Without auto-default, Enter in the filter box does not press one of these buttons.
    b->setAutoDefault(false);
    h->addWidget(b);
  }
  v->addLayout(h);
  connect(CmdAceptar, &QPushButton::clicked, this, [this] { CmdAceptar_Click(); });
  connect(CmdCancelar, &QPushButton::clicked, this, [this] { CmdCancelar_Click(); });
  connect(CmdNueva, &QPushButton::clicked, this, [this] { CmdNueva_Click(); });
  resize(480, 520);
}

// The filter and the tree's connections to this dialog are removed before QObject deletes the
// child widgets.
Lib_FrmCons3Tree::~Lib_FrmCons3Tree() {
  for (QComboBox* c : CmbSearch) c->removeEventFilter(this);
  if (TreeV) TreeV->disconnect(this);
}

// A null node gives an empty key, which Nodo never finds, so Agregar then throws 35601.
std::string Lib_FrmCons3Tree::Clave(QTreeWidgetItem* nodo) {
  return nodo ? nodo->data(0, kClave).toString().toStdString() : std::string();
}

QTreeWidgetItem* Lib_FrmCons3Tree::Nodo(const std::string& clave) const {
  auto it = porClave_.find(clave);
  return it == porClave_.end() ? nullptr : it->second;
}

QTreeWidgetItem* Lib_FrmCons3Tree::PadreAutomatico(const std::string& clave) const {
  // Upper-casing works letter by letter, so the prefixes of the upper-cased key are the
  // upper-cased prefixes of the key; they are tried from the whole key down, a character at a
  // time.
  const std::string texto = vb::UCase(clave);
  const std::string_view v(texto);
  // With "A01" in the tree, the key "A0102" is tried as "A0102", then "A010", then "A01", which is
  // found. The root "A" begins every key, so it is the last fallback.
  for (size_t n = v.size(); n > 0;) {
    auto it = porClaveTexto_.find(v.substr(0, n));
    if (it != porClaveTexto_.end()) return it->second;
    // Steps back over UTF-8 continuation bytes (10xxxxxx), so each prefix tried ends on a whole
    // character.
    do {
      --n;
    } while (n > 0 && (static_cast<unsigned char>(v[n]) & 0xC0) == 0x80);
  }
  return nullptr;
}

// Clears the widget, which deletes the items, together with both maps, so no map keeps a pointer
// to a deleted node.
void Lib_FrmCons3Tree::Vaciar() {
  copiando_ = true;
  TreeV->clear();
  orden_.clear();
  porClave_.clear();
  porClaveTexto_.clear();
  copiando_ = false;
}

std::vector<QTreeWidgetItem*> Lib_FrmCons3Tree::Nodos() const { return orden_; }

// Every load starts from an empty tree with only this root. Its key "A" is stored in both maps.
QTreeWidgetItem* Lib_FrmCons3Tree::Raiz() {
  Vaciar();
  copiando_ = true;
  auto* raiz = new QTreeWidgetItem(TreeV);
  raiz->setText(0, "Consulta...");
  raiz->setData(0, kClave, QString("A"));
  if (CheckBoxes) raiz->setCheckState(0, Qt::Unchecked);
  raiz->setExpanded(true);
  copiando_ = false;
  orden_.push_back(raiz);
  porClave_.emplace("A", raiz);
  porClaveTexto_.emplace("A", raiz);
  return raiz;
}

// Throws 35601 when the parent key is absent and 35602 when the exact key already exists; Paso
// shows both errors to the user.
QTreeWidgetItem* Lib_FrmCons3Tree::Agregar(const std::string& clavePadre, const std::string& clave,
                                           const std::string& texto) {
  QTreeWidgetItem* padre = Nodo(clavePadre);
  if (!padre) throw vb::VbError(35601, "No se encontró el elemento " + clavePadre);
  if (Nodo(clave)) throw vb::VbError(35602, "La clave no es única en la colección: " + clave);
  copiando_ = true;
  auto* n = new QTreeWidgetItem(padre);
  n->setText(0, QString::fromStdString(texto));
  n->setData(0, kClave, QString::fromStdString(clave));
  if (CheckBoxes) n->setCheckState(0, Qt::Unchecked);
  copiando_ = false;
  orden_.push_back(n);
  porClave_.emplace(clave, n);
  porClaveTexto_.emplace(vb::UCase(clave), n);  // an earlier node of equal text stays
  return n;
}

std::vector<std::vector<vb::Variant>> Lib_FrmCons3Tree::Filas(const std::string& sql) {
  ado::Recordset rs;
  {
    lookup::ContextoDeError contexto(ConexionDB());
    ConexionDB().AbrirRecordset(sql, rs, &ConexionDB().gCnn, 0, 1, -1, true);
  }
  // A statement the engine refused opened nothing: its error was told already.
  if (rs.State() != ado::adStateOpen) return {};
  // No rows gives an empty list, and the tree keeps only the root.
  if (rs.BOF() && rs.Eof()) return {};
  // Moving to the last row and back makes RecordCount known before GetRows reads every row in one
  // call.
  rs.MoveFirst();
  rs.MoveLast();
  rs.MoveFirst();
  auto filas = rs.GetRows(rs.RecordCount());
  ConexionDB().CierraRecordset(rs);
  return filas;
}

// In the statement, the third column names a family's parent: the highest shorter IdFamilia that
// sorts before it. Example: for 0102 it is 01, so the node goes under A01. Ordering by IdFamilia
// puts each parent's row before its children's rows, so Agregar finds the parent.
void Lib_FrmCons3Tree::ArmarTreeVFamilias() {
  const std::string rutina = "ArmarTreeVFamilias";
  std::vector<std::vector<vb::Variant>> filas;
  if (!Paso(rutina, [this] { Raiz(); })) return;
  SQL = std::string("SELECT     TOP 100 PERCENT IdFamilia, Descripcion, ") +
        "(SELECT     TOP 1 idfamilia FROM @Admin_v_ta_familias a  " +
        " Where a.IdFamilia < b.IdFamilia And (Len(LTrim(RTrim(a.IdFamilia))) < Len(LTrim(RTrim(b.IdFamilia)))) " +
        " ORDER BY idfamilia DESC) AS [relative] FROM dbo.V_TA_FAMILIAS b Where IdFamilia<>'' ORDER BY IdFamilia";
  if (!Paso(rutina, [&] { filas = Filas(SQL); })) return;
  for (const auto& f : filas) {
    bool sigue = Paso(rutina, [&] {
      const std::string codigo = f.at(0).text();
      // A null or empty parent puts the family directly under the root.
      const std::string padre = f.at(2).isNull() || f.at(2).isEmpty() ? "A" : "A" + f.at(2).text();
      Agregar(padre, "A" + codigo, codigo + " - " + f.at(1).text());
    });
    if (!sigue) return;
  }
}

// Parents depend on the row order. For the rows 01, 0101 and 02, the node A01 goes under A, A0101
// under A01, and A02 under A. A prefix whose row comes later is not used as a parent. Without a
// second column, the text ends in " - ".
void Lib_FrmCons3Tree::ArmarTreeVAutomatico() {
  const std::string rutina = "ArmarTreeVAutomatico";
  std::vector<std::vector<vb::Variant>> filas;
  if (!Paso(rutina, [this] { Raiz(); })) return;
  if (!Paso(rutina, [&] { filas = Filas(SQL); })) return;
  for (const auto& f : filas) {
    bool sigue = Paso(rutina, [&] {
      const std::string codigo = f.at(0).text();
      const std::string clave = "A" + codigo;
      Agregar(Clave(PadreAutomatico(clave)), clave, codigo + " - " + (f.size() > 1 ? f[1].text() : std::string()));
    });
    if (!sigue) return;
  }
}

// The tree is rebuilt from the current SQL, which may already carry F5 filters.
void Lib_FrmCons3Tree::Construir() {
  if (esFamilias_) {
    ArmarTreeVFamilias();
  } else {
    ArmarTreeVAutomatico();
  }
}

void Lib_FrmCons3Tree::Cargar() {
  if (cargado_) return;
  Form_Load();
}

// cargado_ is set first, so a Cargar made during the load does nothing. Valores is a new
// collection on each load.
void Lib_FrmCons3Tree::Form_Load() {
  cargado_ = true;
  const std::string rutina = "FORM_LOAD";
  if (!Paso(rutina, [this] { Valores = vb::NewCollection(); })) return;
  if (!Paso(rutina, [this] { Vaciar(); })) return;
  if (!Paso(rutina, [this] {
        // Statements built by F5 equal textoPropio_, so they keep the tree kind of the statement
        // they filter.
        if (SQL != textoPropio_) esFamilias_ = vb::InStr(SQL, "v_ta_familias") > 0;
      }))
    return;
  Paso(rutina, [this] { Construir(); });
}

// A test hook or a missing operator returns before exec; with no operator, the lookup is cancelled
// and its results are cleared.
void Lib_FrmCons3Tree::MostrarModal() {
  Cargar();
  if (AlMostrar()) {
    AlMostrar()(*this);
    return;
  }
  if (!lookup::HayOperador()) {
    CmdCancelar_Click();
    return;
  }
  exec();
}

// done(0) ends the loop of exec when the dialog is shown; hide also covers a dialog that was never
// shown modally.
void Lib_FrmCons3Tree::Ocultar() {
  if (isVisible()) done(0);
  hide();
}

// Escape and the close box go through cancel, so the results are cleared.
void Lib_FrmCons3Tree::reject() { CmdCancelar_Click(); }

// Resetting cargado_ makes the next Cargar load the tree again.
void Lib_FrmCons3Tree::Form_Unload() {
  try {
    Vaciar();
  } catch (const std::exception& e) {
    ui::dialogs().MsgBox(e.what(), ui::vbCritical, "Aviso al Operador");
  }
  cargado_ = false;
}

// Each node's text is split at its first "-" into code and description, and the typed text is
// compared, ignoring case, with the start of either one. The first match in the order nodes were
// added is selected. Example: "lim" matches "0102 - Limpieza". Empty text matches the root, whose
// text has no dash and so counts as a description.
void Lib_FrmCons3Tree::CmbSearch_Change(int Index) {
  if (Index < 0 || Index >= static_cast<int>(CmbSearch.size())) return;
  const std::string escrito = CmbSearch[static_cast<size_t>(Index)]->currentText().toStdString();
  const long largo = vb::Len(escrito);
  for (QTreeWidgetItem* n : orden_) {
    try {
      std::string texto = n->text(0).toStdString();
      std::string codigo, descripcion;
      long guion = vb::InStr(texto, "-");
      if (guion > 0) {
        codigo = vb::Trim(vb::Left(texto, guion - 1));
        descripcion = vb::Trim(vb::Mid(texto, guion + 1));
      } else {
        descripcion = vb::Trim(texto);
      }
      if (vb::EqualsText(vb::Left(codigo, largo), escrito) || vb::EqualsText(vb::Left(descripcion, largo), escrito)) {
        TreeV->setCurrentItem(n);
        n->setSelected(true);
        TreeV->scrollToItem(n);
        return;
      }
    } catch (...) {
      RegistrarExcepcion("CmbSearch_Change");
    }
  }
}

void Lib_FrmCons3Tree::CmbSearch_KeyDown(int Index, int& KeyCode, int /*Shift*/) {
  try {
    if (Index < 0 || Index >= static_cast<int>(CmbSearch.size())) return;
    QComboBox* caja = CmbSearch[static_cast<size_t>(Index)];
    // Key codes: 116 is F5, and 40, 38, 34 and 33 are Down, Up, Page Down and Page Up. F5 adds a
    // "Descripcion contains" condition, clears the box and loads again even though the form is
    // already loaded.
    if (KeyCode == 116) {
      caja->setProperty(kPropCampo, QString("Descripcion"));
      const std::string texto = caja->currentText().toStdString();
      if (!lookup::FiltroAdmisible(texto)) return;
      // A statement the program set (or the family tree's own query) starts afresh.
      if (SQL != textoPropio_) sentencia_ = lookup::SentenciaFiltrada(SQL);
      sentencia_.Agregar("Descripcion", texto, lookup::FormaLike::ContieneTexto);
      SQL = sentencia_.Texto(ConexionDB().EsOracle());
      caja->setEditText(QString());
      // Recorded after SQL is rebuilt, so the Form_Load that follows sees its own statement.
      textoPropio_ = SQL;
      Form_Load();
    } else if (KeyCode == 40 || KeyCode == 38 || KeyCode == 34 || KeyCode == 33) {
      TreeV->setFocus();
    }
  } catch (...) {
    RegistrarExcepcion("CmbSearch_KeyDown");
  }
}

void Lib_FrmCons3Tree::CmdNueva_Click() { Construir(); }

bool Lib_FrmCons3Tree::BuscarValor(const std::string& tabla, const std::string& columna, const std::string& codigo,
                                   std::string& valor) {
  ado::Recordset rs;
  lookup::ContextoDeError contexto(ConexionDB());
  if (!ConexionDB().ExisteEnTabla(tabla, codigo, columna, &rs, 8, "", true)) return false;
  valor = fg_.TextoDeCampo(rs.Fields(CampoDevuelto).Value());
  ConexionDB().CierraRecordset(rs);
  return true;
}

// A node's code is its key without the leading "A".
void Lib_FrmCons3Tree::CmdAceptar_Click() {
  const std::string rutina = "CmdAceptar_Click";
  if (!CheckBoxes) {
    // The node handed back is the highlighted one; with none, nothing is handed back.
    QTreeWidgetItem* sel = TreeV->currentItem();
    // currentItem may be set while not selected; only a selected node counts.
    if (sel && !sel->isSelected()) sel = nullptr;
    std::string codigo;
    if (sel && !Paso(rutina, [&] { codigo = vb::Mid(Clave(sel), 2); })) return;
    if (sel) {
      bool ok = Paso(rutina, [&] {
        std::string valor;
        if (vb::EqualsText(CampoDevuelto, "IDFAMILIA")) {
          // A code that is not found returns an empty string. A CampoDevuelto other than the three
          // names handled here leaves ValorDevuelto unchanged.
          ValorDevuelto = BuscarValor("@admin_V_TA_FAMILIAS", "IDFAMILIA", codigo, valor) ? valor : std::string();
        } else if (vb::EqualsText(CampoDevuelto, "IDPOSICION")) {
          ValorDevuelto = BuscarValor("MA_POSICIONES", "IDPOSICION", codigo, valor) ? valor : std::string();
        } else if (vb::EqualsText(CampoDevuelto, "CODIGO")) {
          // Cost centres are searched first, and accounts only when the code is not among them.
          if (BuscarValor("TA_CCOSTO", "CODIGO", codigo, valor) || BuscarValor("MA_CUENTAS", "CODIGO", codigo, valor)) {
            ValorDevuelto = valor;
          } else {
            ValorDevuelto = std::string();
          }
        }
      });
      if (!ok) return;
    }
  } else {
    if (!Valores) Valores = vb::NewCollection();
    // Codes are collected in the order their nodes were added. A ticked root has the key "A", so
    // it adds an empty code.
    for (QTreeWidgetItem* n : orden_) {
      if (n->checkState(0) != Qt::Checked) continue;
      bool ok = Paso(rutina, [&] {
        const std::string codigo = vb::Mid(Clave(n), 2);
        if (vb::EqualsText(CampoDevuelto, "IDFAMILIA") || vb::EqualsText(CampoDevuelto, "CODIGO")) {
          Valores->Add(vb::Trim(codigo));
        } else if (vb::EqualsText(CampoDevuelto, "IDPOSICION")) {
          std::string valor;
          if (BuscarValor("MA_POSICIONES", "IDPOSICION", codigo, valor)) Valores->Add(valor);
        }
      });
      // If the user stops at the error dialog, the dialog stays open and Valores keeps the codes
      // added so far.
      if (!ok) return;
    }
  }
  Ocultar();
}

// The collections are reset to null, not emptied.
void Lib_FrmCons3Tree::CmdCancelar_Click() {
  ValorDevuelto = std::string();
  CmpsDevueltos.reset();
  Valores.reset();
  Ocultar();
}

void Lib_FrmCons3Tree::TreeV_NodeCheck(QTreeWidgetItem* nodo) {
  if (!nodo) return;
  copiando_ = true;
  // Six generations below take their parent's state; deeper ones keep theirs.
  std::function<void(QTreeWidgetItem*, int)> bajar = [&](QTreeWidgetItem* padre, int nivel) {
    if (nivel > 6) return;
    for (int i = 0; i < padre->childCount(); ++i) {
      QTreeWidgetItem* hijo = padre->child(i);
      // Each child copies its parent's state, which has just been set, so the six generations
      // below end up matching nodo.
      hijo->setCheckState(0, padre->checkState(0));
      bajar(hijo, nivel + 1);
    }
  };
  bajar(nodo, 1);
  copiando_ = false;
}

bool Lib_FrmCons3Tree::eventFilter(QObject* obj, QEvent* ev) {
  if (ev->type() == QEvent::KeyPress) {
    for (size_t i = 0; i < CmbSearch.size(); ++i) {
      if (obj != CmbSearch[i]) continue;
      auto* ke = static_cast<QKeyEvent*>(ev);
      const int shift = helpers::VbShift(static_cast<int>(ke->modifiers()));
      int code = helpers::VbKeyCode(ke->key(), static_cast<int>(ke->modifiers()));
      // Only these five keys are consumed here; any other key goes on to the box, so typing still
      // edits it.
      if (code == 116 || code == 40 || code == 38 || code == 34 || code == 33) {
        CmbSearch_KeyDown(static_cast<int>(i), code, shift);
        return true;
      }
    }
  }
  return QDialog::eventFilter(obj, ev);
}
