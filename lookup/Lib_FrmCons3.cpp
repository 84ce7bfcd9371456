#include "lookup/Lib_FrmCons3.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

#include "common/Errores.h"
#include "common/LineaComandos.h"
#include "common/Sesion.h"
#include "db/DB_Dll.h"
#include "lookup/ApoyoConsultas.h"
#include "outside/helpers/ManejoControles.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/Regional.h"
#include "outside/runtime/Strings.h"
#include "outside/runtime/TextFile.h"
#include "outside/runtime/VbError.h"

namespace {

// Lengths the family's forms give in twips; the screen has 15 twips to a pixel.
constexpr int kTwips = 15;
constexpr int kNombreCampo = Qt::UserRole + 1;

const char* kPropCampo = "CampoBusqueda";

QColor ColorVB(const vb::Variant& c) {
  long v = 0;
  try {
    v = static_cast<long>(c.toDouble());
  } catch (...) {
    return {};
  }
  return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                static_cast<int>((v >> 16) & 0xFF));
}

bool Vacio(const vb::Variant& v) { return v.isEmpty() || v.isNull() || vb::Trim(v.text()).empty(); }

int AnchoPantalla() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->availableGeometry().width() : 1024;
}

// Key preview: every key pressed anywhere in the form's window reaches Form_KeyDown before the
// control that has the focus, buttons and the bare form included. A key that no control takes
// travels up to the form and passes here again; Form_KeyDown only acts on keys it stops.
class VistaPreviaTeclas : public QObject {
 public:
  explicit VistaPreviaTeclas(Lib_FrmCons3& form) : form_(form) {}

 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override {
    if (ev->type() != QEvent::KeyPress || !obj->isWidgetType()) return false;
    if (static_cast<QWidget*>(obj)->window() != &form_) return false;
    auto* ke = static_cast<QKeyEvent*>(ev);
    const int shift = helpers::VbShift(static_cast<int>(ke->modifiers()));
    int code = helpers::VbKeyCode(ke->key(), static_cast<int>(ke->modifiers()));
    if (code == 0) return false;
    form_.Form_KeyDown(code, shift);
    if (code != 0) return false;
    ke->accept();
    return true;
  }

 private:
  Lib_FrmCons3& form_;
};

}  // namespace

std::function<void(Lib_FrmCons3&)>& Lib_FrmCons3::AlMostrar() {
  static std::function<void(Lib_FrmCons3&)> gancho;
  return gancho;
}

Lib_FrmCons3::Lib_FrmCons3(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Consulta...");
  setModal(true);
  picFields = new QWidget(this);
  ListView1 = new lookup::VistaLista(picFields);
  ListView1->setRootIsDecorated(false);
  ListView1->setUniformRowHeights(true);
  ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);  // labels are never edited
  ListView1->setAllColumnsShowFocus(true);
  ListView1->header()->setSectionsClickable(true);
  ListView1->header()->setStretchLastSection(false);
  ListView1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ListView1->installEventFilter(this);
  connect(ListView1, &QAbstractItemView::doubleClicked, this, [this] { ListView1_DblClick(); });
  connect(ListView1->header(), &QHeaderView::sectionClicked, this,
          [this](int i) { ListView1_ColumnClick(i + 1); });
  CajaFiltro(0)->setToolTip("F5 realiza nueva busqueda");
  HScroll1 = new QScrollBar(Qt::Horizontal, this);
  connect(HScroll1, &QScrollBar::valueChanged, this, [this] { HScroll1_Change(); });
  lblFieldName = new QLabel(this);
  lblFieldName->hide();
  Frame1 = new QFrame(this);
  Label1 = new QLabel("CONSULTA", Frame1);
  CmdAceptar = new QPushButton("&Aceptar", Frame1);
  CmdCancelar = new QPushButton("&Cancelar", Frame1);
  CmdNueva = new QPushButton("&Nueva Busqueda", Frame1);
  CmdNuevo = new QPushButton("N&uevo", Frame1);
  CmdTodos = new QPushButton("&Marcar", Frame1);
  for (QPushButton* b : {CmdAceptar, CmdCancelar, CmdNueva, CmdNuevo, CmdTodos}) b->setAutoDefault(false);
  Frame1->setFixedHeight(40);
  CmdAceptar->move(0, 8);
  CmdCancelar->move(100, 8);
  CmdNueva->move(200, 8);
  CmdNuevo->move(300, 8);
  CmdTodos->move(400, 8);
  Label1->move(500, 12);
  connect(CmdAceptar, &QPushButton::clicked, this, [this] { CmdAceptar_Click(); });
  connect(CmdCancelar, &QPushButton::clicked, this, [this] { CmdCancelar_Click(); });
  connect(CmdNueva, &QPushButton::clicked, this, [this] { CmdNueva_Click(); });
  connect(CmdNuevo, &QPushButton::clicked, this, [this] { CmdNuevo_Click(); });
  connect(CmdTodos, &QPushButton::clicked, this, [this] { CmdTodos_Click(); });
  MNU_Emergente = new QMenu(this);
  QAction* llena = MNU_Emergente->addAction("Llenar Con Posibles Valores");
  MNU_Emergente->addSeparator();
  MNU_Emergente->addAction("Cancelar");
  connect(llena, &QAction::triggered, this, [this] { MNU_Llena_Click(); });
  resize(640, 400);
  if (QCoreApplication* app = QCoreApplication::instance()) {
    vistaPrevia_ = std::make_unique<VistaPreviaTeclas>(*this);
    app->installEventFilter(vistaPrevia_.get());
  }
}

Lib_FrmCons3::~Lib_FrmCons3() {
  if (vistaPrevia_ && QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(vistaPrevia_.get());
  vistaPrevia_.reset();
  // The children outlive this object's members: no event may reach the filter any more.
  for (QComboBox* c : CmbSearch) {
    c->removeEventFilter(this);
    if (c->lineEdit()) c->lineEdit()->removeEventFilter(this);
  }
  if (ListView1) ListView1->removeEventFilter(this);
}

QComboBox* Lib_FrmCons3::CajaFiltro(int Index) {
  while (static_cast<int>(CmbSearch.size()) <= Index) {
    int i = static_cast<int>(CmbSearch.size());
    auto* c = new QComboBox(picFields);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->installEventFilter(this);
    if (c->lineEdit()) c->lineEdit()->installEventFilter(this);
    if (i > 0 && CmbSearch[0]) c->setToolTip(CmbSearch[0]->toolTip());
    connect(c, &QComboBox::editTextChanged, this, [this, i] { CmbSearch_Change(i); });
    connect(c, qOverload<int>(&QComboBox::activated), this, [this, i] { CmbSearch_Click(i); });
    c->setFixedHeight(24);
    CmbSearch.push_back(c);
  }
  return CmbSearch[static_cast<size_t>(Index)];
}

std::string Lib_FrmCons3::CampoDeCaja(int Index) const {
  if (Index < 0 || Index >= static_cast<int>(CmbSearch.size())) return "";
  return CmbSearch[static_cast<size_t>(Index)]->property(kPropCampo).toString().toStdString();
}

DB_Dll& Lib_FrmCons3::Base() { return UsarUDBC ? ConexionAlterna() : ConexionDB(); }

std::string Lib_FrmCons3::TextoColumna(int fila, int k) const {
  if (fila < 0 || k < 1) return "";
  return std::string(ListView1->Modelo().Texto(fila, k - 1));
}

// ---------------------------------------------------------------------------------------------
// Loading

void Lib_FrmCons3::Cargar() {
  if (cargado_) return;
  cargado_ = true;
  Form_Load();
}

void Lib_FrmCons3::Form_Load() {
  cargado_ = true;
  bool parar = false;
  auto paso = [&parar](std::function<void()> f) {
    return vb::Step([&parar, f] {
      if (!parar) f();
    });
  };
  vb::RunSteps(
      {
          paso([this] {
            Valores = vb::NewCollection();
            Cantidades = vb::NewCollection();
            ListView1->Modelo().Vaciar();
          }),
          paso([this] {
            QFont f = ListView1->font();
            f.setBold(true);
            f.setPointSize(10);
            ListView1->setFont(f);
          }),
          paso([this, &parar] {
            if (vb::Trim(SQL).empty()) {
              sentencia_ = {};
              textoPropio_.clear();
              esConsultaArticulos_ = false;
              fg_.PrepararFormulario(this, false);
              parar = true;
            }
          }),
          paso([this] {
            if (!textoPropio_.empty() && SQL == textoPropio_) {
              sentencia_.AgregarBlanco();
            } else {
              sentencia_ = lookup::SentenciaFiltrada(SQL + " ");
            }
            SQL = sentencia_.Texto(Base().EsOracle());
            textoPropio_ = SQL;
          }),
          // What the lookup is comes from the program's statement, never from a typed filter.
          paso([this] { esConsultaArticulos_ = vb::InStr(sentencia_.Programa(), "articulos") > 0; }),
          paso([this] {
            const std::string programa = sentencia_.Programa();
            long p = vb::InStr(programa, "from");
            if (p == 0) {
              tablaConsulta_.clear();
              return;
            }
            std::string resto = vb::Mid(programa, p + 4);
            long b = vb::InStr(2, resto, " ");
            tablaConsulta_ = vb::Trim(b > 0 ? vb::Left(resto, b - 1) : resto);
          }),
          paso([this] {
            if (sqlOriginal_.empty()) sqlOriginal_ = SQL;
          }),
          paso([this] {
            rs_ = std::make_unique<ado::Recordset>();
            // The embedded engine hands the rows over one by one as they are read, so the
            // result is never held twice (whole in the recordset, and in the list). A server's
            // connection keeps its cursor: a forward one would hold the connection meanwhile.
            if (Base().gCnn.provider() == ado::Provider::Sqlite) rs_->CursorLocation = ado::adUseServer;
            lookup::ContextoDeError contexto(Base());
            Base().AbrirRecordset(SQL, *rs_, nullptr, 0, 1, -1, true);
          }),
          paso([this] {
            // Check boxes are per row in this list; Leer gives each row its state.
          }),
          paso([this] { Encolumnar(); }),
          paso([this] { Leer(1, 0); }),
          paso([this] {
            if (OrdenarPorLwv) Ordenar(0, Qt::AscendingOrder);
          }),
          paso([this] { AplicarFiltroInicial(); }),
          paso([this] {
            if (rs_) Base().CierraRecordset(rs_);
            rs_.reset();
          }),
          paso([this] { LeerAnchosColumnas(); }),
          paso([this] { CalcularAncho(); }),
          paso([this] { fg_.PrepararFormulario(this, false); }),
      },
      ManejadorAvisarError("FORM_LOAD"));
  if (rs_) {
    try {
      Base().CierraRecordset(rs_);
    } catch (...) {
    }
    rs_.reset();
  }
}

void Lib_FrmCons3::AplicarFiltroInicial() {
  if (vb::Trim(FiltroInicial).empty()) return;
  QComboBox* caja = CajaFiltro(0);
  const QString texto = QString::fromStdString(FiltroInicial);
  // The box may still hold the text from an earlier load: the search runs all the same.
  if (caja->currentText() == texto) {
    CmbSearch_Change(0);
  } else {
    caja->setEditText(texto);
  }
}

void Lib_FrmCons3::Encolumnar() {
  // A statement the engine refused opened nothing: its error was told already.
  if (!rs_ || rs_->State() != ado::adStateOpen) return;
  try {
    ListView1->Modelo().FijarColumnas({});
    std::vector<std::string> cabeceras;
    std::vector<int> anchos;
    const std::string programa = sentencia_.Programa();
    bool articulos = vb::InStr(programa, "V_MA_ARTICULOS") > 0 || vb::InStr(programa, "STK_MA_ARTICULOS") > 0;
    long n = rs_->FieldCount();
    QFontMetrics fm(font());
    for (long i = 0; i < n; ++i) {
      ado::Field& f = rs_->Fields(i);
      double w = static_cast<double>(f.DefinedSize);
      if (f.Type == ado::adCurrency || f.Type == ado::adNumeric) w = 12;
      QComboBox* caja = CajaFiltro(static_cast<int>(i));
      caja->setProperty(kPropCampo, QString::fromStdString(f.Name));
      caja->setVisible(true);
      if (w >= 60) w = 60;
      std::string cabecera = f.Name;
      if (articulos) {
        for (int k = 1; k <= 8; ++k) {
          if (vb::EqualsText(f.Name, "PRECIO" + std::to_string(k))) cabecera = Cfg("NOM_PCLASE" + std::to_string(k));
        }
      } else if (ValoresDefault == "@10") {
        w += 10;
      }
      int letras = static_cast<int>(vb::RoundHalfEven(w));
      if (letras < 0) letras = 0;
      cabeceras.push_back(cabecera);
      anchos.push_back(fm.horizontalAdvance(QString(letras, QChar('X'))));
    }
    // Tab order: the boxes in column order.
    for (size_t i = 1; i < CmbSearch.size() && i < static_cast<size_t>(n); ++i) {
      QWidget::setTabOrder(CmbSearch[i - 1], CmbSearch[i]);
    }
    ListView1->Modelo().FijarColumnas(cabeceras);
    for (int i = 0; i < static_cast<int>(anchos.size()); ++i) ListView1->setColumnWidth(i, anchos[static_cast<size_t>(i)]);
  } catch (const vb::VbError& e) {
    ui::dialogs().MsgBox(e.description());
  }
}

namespace {

std::string_view Recortado(std::string_view t) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t;
}

// Whole-number columns whose value, when it fits 32 bits, the field holds as that integer.
bool EsTipoEntero(int tipo) {
  switch (tipo) {
    case ado::adSmallInt: case ado::adInteger: case ado::adTinyInt: case ado::adUnsignedTinyInt: case ado::adBigInt:
      return true;
    default:
      return false;
  }
}

// The cells of the row being read, each as TextoDeCampo gives its field's value, trimmed of
// blanks at both ends. On the general road they come from the recordset's fields; on the raw
// road from the engine's row, where a text or a whole number is taken as it is kept and only
// other values go through the value the field would hold, so both roads show the same. A
// number's text depends only on its column and the value kept, and columns such as stock
// repeat few values: the last ones of each column are kept with their texts.
class CeldasDeFila {
 public:
  CeldasDeFila(ado::Recordset& rs, long n)
      : decimal_(sys::Regional::current().decimal), espacio_(static_cast<size_t>(n)),
        valores_(static_cast<size_t>(n)), leidos_(static_cast<size_t>(n), false),
        clases_(static_cast<size_t>(n)), bits_(static_cast<size_t>(n)), numeros_(static_cast<size_t>(n)) {
    for (long i = 0; i < n; ++i) {
      campos_.push_back(&rs.Fields(i));
      tipos_.push_back(rs.Fields(i).Type);
    }
  }

  // The next row: the fields' current one, or the engine's.
  void Fila(const ado::FilaCruda* cruda) {
    cruda_ = cruda;
    std::fill(leidos_.begin(), leidos_.end(), false);
    if (!cruda_) return;
    // Each number is read from the engine once, for its text and its amount alike.
    for (size_t i = 0; i < clases_.size(); ++i) {
      const int c = static_cast<int>(i);
      clases_[i] = cruda_->ClaseDe(c);
      if (clases_[i] == ado::FilaCruda::Clase::Entero) {
        bits_[i] = static_cast<uint64_t>(cruda_->Entero(c));
      } else if (clases_[i] == ado::FilaCruda::Clase::Real) {
        const double d = cruda_->Real(c);
        std::memcpy(&bits_[i], &d, sizeof d);
      }
    }
  }

  const vb::Variant& Valor(size_t i) {
    if (!cruda_) return campos_[i]->Value();
    if (!leidos_[i]) {
      cruda_->Valor(static_cast<int>(i), valores_[i]);
      leidos_[i] = true;
    }
    return valores_[i];
  }

  std::string_view Texto(size_t i) {
    if (cruda_) {
      const int c = static_cast<int>(i);
      switch (clases_[i]) {
        case ado::FilaCruda::Clase::Nulo:
          return {};
        case ado::FilaCruda::Clase::Texto:
          if (ado::EsTipoTexto(tipos_[i])) return Recortado(cruda_->Texto(c));
          break;
        case ado::FilaCruda::Clase::Entero: {
          const auto v = static_cast<int64_t>(bits_[i]);
          const bool cabe = v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
          if (ado::EsTipoTexto(tipos_[i]) || (cabe && EsTipoEntero(tipos_[i]))) {
            char buf[24];
            const auto r = std::to_chars(buf, buf + sizeof buf, v);
            espacio_[i].assign(buf, r.ptr);
            return espacio_[i];
          }
          [[fallthrough]];
        }
        case ado::FilaCruda::Clase::Real: {
          Numero& e = Guardado(i);
          if (!e.conTexto) e.texto = std::string(TextoDeValor(i)), e.conTexto = true;
          return e.texto;
        }
        default:
          break;
      }
    }
    return TextoDeValor(i);
  }

  // ValorMoneda(TextoDeCampo(value)) without the text in between where the value is already an
  // exact amount of at most four decimals: the same Currency either way.
  vb::Currency Moneda(const helpers::FuncionesGenerales& fg, size_t i) {
    if (cruda_ && (clases_[i] == ado::FilaCruda::Clase::Entero || clases_[i] == ado::FilaCruda::Clase::Real)) {
      Numero& e = Guardado(i);
      if (!e.conMoneda) e.moneda = MonedaDeValor(fg, i), e.conMoneda = true;
      return e.moneda;
    }
    return MonedaDeValor(fg, i);
  }

 private:
  // A number kept by the engine, with what it was shown as and counted as.
  struct Numero {
    bool usado = false;
    ado::FilaCruda::Clase clase = ado::FilaCruda::Clase::Nulo;
    uint64_t bits = 0;
    bool conTexto = false, conMoneda = false;
    std::string texto;
    vb::Currency moneda;
  };
  static constexpr size_t kNumeros = 64;

  // The place of the current row's number of column i, emptied when it held another.
  Numero& Guardado(size_t i) {
    const uint64_t bits = bits_[i];
    std::vector<Numero>& tabla = numeros_[i];
    if (tabla.empty()) tabla.resize(kNumeros);
    Numero& e = tabla[static_cast<size_t>((bits * 0x9E3779B97F4A7C15ull) >> 58)];
    if (!e.usado || e.clase != clases_[i] || e.bits != bits) {
      e.usado = true;
      e.clase = clases_[i];
      e.bits = bits;
      e.conTexto = e.conMoneda = false;
    }
    return e;
  }

  std::string_view TextoDeValor(size_t i) {
    const vb::Variant& v = Valor(i);
    if (const auto* s = std::get_if<std::string>(&v.storage())) return Recortado(*s);
    espacio_[i] = helpers::FuncionesGenerales::TextoDeCampo(v, decimal_);
    return Recortado(espacio_[i]);
  }

  vb::Currency MonedaDeValor(const helpers::FuncionesGenerales& fg, size_t i) {
    const vb::Variant& v = Valor(i);
    if (const auto* c = std::get_if<vb::Currency>(&v.storage())) return *c;
    if (const auto* d = std::get_if<vb::Decimal>(&v.storage()); d && d->scale >= 0 && d->scale <= 4) {
      unsigned __int128 m = d->magnitude;  // below 2^96: times 10^4 stays far from the end
      for (int s = d->scale; s < 4; ++s) m *= 10;
      if (m <= static_cast<unsigned __int128>(std::numeric_limits<int64_t>::max())) {
        const auto x = static_cast<int64_t>(m);
        return vb::Currency::fromScaled(d->negative ? -x : x);
      }
    }
    return fg.ValorMoneda(helpers::FuncionesGenerales::TextoDeCampo(v, decimal_));
  }

  const char decimal_;
  std::vector<ado::Field*> campos_;
  std::vector<int> tipos_;
  const ado::FilaCruda* cruda_ = nullptr;
  std::vector<std::string> espacio_;
  std::vector<vb::Variant> valores_;
  std::vector<bool> leidos_;
  std::vector<ado::FilaCruda::Clase> clases_;
  std::vector<uint64_t> bits_;  // the row's number of each column, as kept
  std::vector<std::vector<Numero>> numeros_;
};

// The position of a field in the recordset; -1 when absent.
long Posicion(ado::Recordset& rs, const std::string& nombre) {
  if (!rs.HasField(nombre)) return -1;
  ado::Field* f = &rs.Fields(nombre);
  for (long i = 0; i < rs.FieldCount(); ++i) {
    if (&rs.Fields(i) == f) return i;
  }
  return -1;
}

}  // namespace

void Lib_FrmCons3::Leer(long /*Cdesde*/, long /*Cuantas*/) {
  filasLeidas_ = 0;
  if (!rs_ || rs_->State() != ado::adStateOpen) return;
  if (rs_->BOF() && rs_->Eof()) return;
  const long n = rs_->FieldCount();
  if (n <= 0) return;
  lookup::FilasLista& filas = ListView1->Modelo();
  // The fields a row needs, looked up once: they are the same for every row.
  const bool conStock = esConsultaArticulos_ && rs_->HasField("PUNTOPEDIDO") && rs_->HasField("Stock");
  const long puntoPedido = conStock ? Posicion(*rs_, "PUNTOPEDIDO") : -1;
  const long stock = conStock ? Posicion(*rs_, "Stock") : -1;
  const long devuelto = CheckBoxes && !CampoDevuelto.empty() ? Posicion(*rs_, CampoDevuelto) : -1;
  // Rows are coloured only in an article lookup that shows stock, and only then is the colour
  // worked out; each of the four levels' look once (bold, and its colour when it is one).
  const bool pintar = vb::EqualsText(MuestraStock, "SI") && conStock;
  int estilos[4] = {0, 0, 0, 0};
  const vb::Variant* niveles[4] = {&StkNivel1, &StkNivel2, &StkNivel3, &StkNivel4};
  for (int i = 0; pintar && i < 4; ++i) {
    if (!Vacio(*niveles[i])) estilos[i] = filas.Estilo(true, ColorVB(*niveles[i]));
  }
  CeldasDeFila fila(*rs_, n);
  std::vector<std::string_view> celdas(static_cast<size_t>(n));
  auto agregar = [&] {
    ++filasLeidas_;
    int estilo = 0;
    if (pintar) {
      const vb::Currency p = fila.Moneda(fg_, static_cast<size_t>(puntoPedido));
      const vb::Currency s = fila.Moneda(fg_, static_cast<size_t>(stock));
      const vb::Currency cero{};
      if (p == cero && s > cero) estilo = estilos[0];
      else if (p > cero && s > p) estilo = estilos[1];
      else if (p > cero && s < p) estilo = estilos[2];
      else estilo = estilos[3];
    }
    bool marcado = false;
    if (devuelto >= 0) {
      const std::string_view v = fila.Texto(static_cast<size_t>(devuelto));
      // An empty value would be found in any text: it marks nothing.
      marcado = !v.empty() && vb::InStr(ValoresDefault, std::string(v)) > 0;
    }
    // The first column trimmed, the others right-aligned without a width: trimmed as well.
    for (size_t i = 0; i < celdas.size(); ++i) celdas[i] = fila.Texto(i);
    filas.Agregar(celdas, estilo, CheckBoxes, marcado);
  };
  filas.EmpezarCarga();
  try {
    // The embedded engine's rows are read as it keeps them; a server's through the fields.
    const bool crudo = !CrudoDesactivado() && rs_->RecorrerCrudo([&](const ado::FilaCruda& cruda) {
      fila.Fila(&cruda);
      agregar();
    });
    if (!crudo) {
      fila.Fila(nullptr);
      while (!rs_->Eof()) {
        agregar();
        rs_->MoveNext();
      }
    }
  } catch (...) {
    filas.CancelarCarga();  // as before: a load that failed shows none of its rows
    throw;
  }
  filas.TerminarCarga();
  // As the list control did, the first row starts as the selected one.
  if (filas.Filas() > 0 && ListView1->FilaActual() < 0) ListView1->Elegir(0);
}

bool& Lib_FrmCons3::CrudoDesactivado() {
  static bool desactivado = false;
  return desactivado;
}

void Lib_FrmCons3::CalcularAncho() {
  int total = 0;
  const int columnas = ListView1->columnCount();
  for (int i = 1; i <= columnas; ++i) {
    QComboBox* caja = CajaFiltro(i - 1);
    int izq = ListView1->header()->sectionPosition(i - 1);
    int ancho = ListView1->columnWidth(i - 1);
    caja->setGeometry(izq, 0, std::max(ancho - 50 / kTwips, 8), caja->height());
    total += ancho;
  }
  const int extra = 360 / kTwips;
  ListView1->setFixedWidth(total + extra);
  picFields->resize(total + extra, picFields->height());
  HScroll1->resize(total, HScroll1->height());
  int ancho = picFields->width() * kTwips;
  HScroll1->setMaximum(ancho <= 32700 ? static_cast<int>((ancho + 480) * 0.6) / kTwips : 32700 / kTwips);
  int pantalla = AnchoPantalla();
  if (ListView1->width() + extra >= pantalla) {
    resize(pantalla - 480 / kTwips, height());
  } else {
    resize(ListView1->width() + 280 / kTwips, height());
  }
}

void Lib_FrmCons3::MostrarModal() {
  Cargar();
  if (AlMostrar()) {
    enModal_ = true;
    AlMostrar()(*this);
    enModal_ = false;
    return;
  }
  // Nobody to answer: the lookup counts as cancelled.
  if (!lookup::HayOperador()) {
    CmdCancelar_Click();
    return;
  }
  enModal_ = true;
  exec();
  enModal_ = false;
}

void Lib_FrmCons3::Ocultar() {
  if (isVisible()) {
    done(0);
  }
  hide();
}

void Lib_FrmCons3::reject() { CmdCancelar_Click(); }

// ---------------------------------------------------------------------------------------------
// Accepting a choice

int Lib_FrmCons3::IndiceColumna(const std::string& Columna) {
  const std::string buscado = vb::Trim(Columna);
  for (int i = 0; i < ListView1->columnCount(); ++i) {
    if (vb::EqualsText(vb::Trim(ListView1->Modelo().Cabecera(i)), buscado)) return i + 1;
  }
  return 0;
}

void Lib_FrmCons3::CmdAceptar_Click() {
  int respuesta = 0;
  bool completo = true;
  if (CheckBoxes) {
    completo = vb::RunSteps(
        {
            [this] {
              if (CampoDevuelto.empty() && ListView1->columnCount() > 0)
                CampoDevuelto = ListView1->Modelo().Cabecera(0);
            },
            [this] {
              if (!Valores) Valores = vb::NewCollection();
              const int k = IndiceColumna(CampoDevuelto);
              std::string valor;
              for (int r = 0; r < ListView1->Modelo().Filas(); ++r) {
                if (!ListView1->Modelo().Marcada(r)) continue;
                if (k > 0) valor = TextoColumna(r, k);
                Valores->Add(valor);
              }
            },
        },
        ManejadorAvisarError("CmdAceptar_Click"), &respuesta);
  } else {
    const int sel = ListView1->FilaElegida();
    if (sel >= 0) {
      std::string tomado;
      bool hay = false;
      completo = vb::RunSteps(
          {
              [&] {
                if (!CmpsDevueltos) return;
                if (!Valores) Valores = vb::NewCollection();
                for (const vb::Variant& nombre : CmpsDevueltos->items()) {
                  int k = IndiceColumna(nombre.text());
                  if (k > 0) {
                    tomado = TextoColumna(sel, k);
                    hay = true;
                  }
                  Valores->Add(hay ? tomado : std::string());
                }
              },
              [&] {
                if (vb::Trim(CampoDevuelto).empty()) return;
                int k = IndiceColumna(CampoDevuelto);
                if (k > 0) {
                  tomado = TextoColumna(sel, k);
                  hay = true;
                }
              },
              [&] { ValorDevuelto = hay ? tomado : std::string(); },
          },
          ManejadorAvisarError("CmdAceptar_Click"), &respuesta);
    }
  }
  if (completo) Ocultar();
}

void Lib_FrmCons3::MNU_Llena_Click() { marcaLlenar_ = "-1"; }

// ---------------------------------------------------------------------------------------------
// Filter boxes and search

void Lib_FrmCons3::CmbSearch_GotFocus(int Index) {
  indiceBusqueda_ = Index;
  QComboBox* c = CajaFiltro(Index);
  c->setStyleSheet("QComboBox { background-color: rgb(0,255,255); }");
}

void Lib_FrmCons3::CmbSearch_LostFocus(int Index) {
  CajaFiltro(Index)->setStyleSheet("QComboBox { background-color: rgb(255,255,255); }");
}

void Lib_FrmCons3::CmbSearch_KeyDown(int Index, int& KeyCode, int /*Shift*/) {
  try {
    if (KeyCode == 116) {
      ReConsulta(Index);
    } else if (KeyCode == 40 || KeyCode == 38 || KeyCode == 34 || KeyCode == 33) {
      int k = KeyCode;
      ListView1_KeyDown(k, 0);
      ListView1->setFocus();
    }
  } catch (...) {
    RegistrarExcepcion("CmbSearch_KeyDown");
  }
}

void Lib_FrmCons3::ReConsulta(int Index) {
  QComboBox* caja = CajaFiltro(Index);
  const std::string campo = CampoDeCaja(Index);
  // A list with no field behind it (the option lists) has no statement to narrow.
  if (campo.empty() || textoPropio_.empty()) return;
  const std::string texto = caja->currentText().toStdString();
  if (!lookup::FiltroAdmisible(texto)) return;
  // A statement the program set since the last load starts afresh.
  if (SQL != textoPropio_) sentencia_ = lookup::SentenciaFiltrada(SQL);
  std::string prefijo;
  if (sentencia_.CalificaCon("stk_ma_articulos")) prefijo = "stk_ma_articulos.";
  if (sentencia_.CalificaCon("v_ma_articulos")) prefijo = "v_ma_articulos.";
  sentencia_.Agregar(prefijo + campo, texto,
                     CfgUsaConsultaLIKE ? lookup::FormaLike::Contiene : lookup::FormaLike::EmpiezaCon);
  SQL = sentencia_.Texto(Base().EsOracle());
  caja->setEditText(QString());
  textoPropio_ = SQL;
  Form_Load();
}

long Lib_FrmCons3::Busqueda(long& Clave, const std::string& QueValor) {
  // A column the list does not have reads as empty texts.
  const int col = Clave < 1 ? 0 : static_cast<int>(std::min<long>(Clave, std::numeric_limits<int>::max()));
  return ListView1->Modelo().BuscarPrefijo(col, vb::Trim(QueValor)) + 1;
}

void Lib_FrmCons3::CmbSearch_Change(int Index) {
  try {
    long columna = fg_.ValorEntero(std::to_string(Index));
    long encontrado = Busqueda(columna, vb::Trim(CajaFiltro(Index)->currentText().toStdString()));
    if (encontrado != 0) ListView1->Elegir(static_cast<int>(encontrado - 1));
  } catch (...) {
    RegistrarExcepcion("CmbSearch_Change");
  }
}

void Lib_FrmCons3::CmbSearch_Click(int Index) { CmbSearch_Change(Index); }

void Lib_FrmCons3::CmdNueva_Click() {
  try {
    SQL = sqlOriginal_;
    textoPropio_.clear();  // the first statement, without any filter
    Form_Load();
    CajaFiltro(0)->setFocus();
  } catch (...) {
    RegistrarExcepcion("CmdNueva_Click");
  }
}

void Lib_FrmCons3::CmdTodos_Click() { ListView1->Modelo().MarcarTodas(lookup::FilasLista::Marcas::Invertir); }

void Lib_FrmCons3::ListView1_ColumnClick(int Index) {
  orden_ = orden_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
  Ordenar(Index - 1, orden_);
}

void Lib_FrmCons3::Ordenar(int columna, Qt::SortOrder orden) {
  if (columna < 0 || columna >= ListView1->columnCount()) return;
  ListView1->header()->setSortIndicator(columna, orden);
  ListView1->Modelo().sort(columna, orden);
}

void Lib_FrmCons3::HScroll1_Change() { picFields->move(-HScroll1->value(), picFields->y()); }

// ---------------------------------------------------------------------------------------------
// Keys, quantities and the shortage report

void Lib_FrmCons3::ListView1_DblClick() { CmdAceptar_Click(); }

void Lib_FrmCons3::AgregarTextoACaja(const std::string& texto, bool borrar) {
  QComboBox* caja = CajaFiltro(indiceBusqueda_);
  QString t = caja->currentText();
  if (borrar) {
    if (!t.isEmpty()) t.chop(1);
  } else {
    t += QString::fromStdString(texto);
  }
  caja->setEditText(t);
  caja->setFocus();
}

void Lib_FrmCons3::ListView1_KeyDown(int& KeyCode, int Shift) {
  const int k = KeyCode;
  vb::Step paso;
  if (k == 32 && CheckBoxes) return;  // the list ticks the row itself
  if (k == 13) {
    paso = [this] { CmdAceptar_Click(); };
  } else if (k == 45 && Shift == 1 && UsaCantidades) {
    paso = [this] { CantidadEntrada(); };
  } else if (k == 45 && Shift == 0 && UsaCantidades) {
    paso = [this] { CantidadSumar(1); };
  } else if (k == 46 && Shift == 0 && UsaCantidades) {
    paso = [this] { CantidadSumar(-1); };
  } else if (k >= 47 && k <= 93) {
    paso = [this, k] { AgregarTextoACaja(std::string(1, static_cast<char>(k))); };
  } else if (k == 32) {
    paso = [this] { AgregarTextoACaja(" "); };
  } else if (k == 8) {
    paso = [this] { AgregarTextoACaja("", true); };
  } else if (k >= 97 && k <= 105) {  // keypad 1 to 9: their digit
    paso = [this, k] { AgregarTextoACaja(std::string(1, static_cast<char>('0' + (k - 96)))); };
  } else if (k >= 106 && k <= 111 && k != 108) {  // keypad operators: their sign
    static const char signos[] = {'*', '+', ' ', '-', '.', '/'};
    paso = [this, k] { AgregarTextoACaja(std::string(1, signos[k - 106])); };
  } else {
    return;
  }
  vb::RunSteps({paso}, ManejadorAvisarError("ListView1_KeyDown"));
}

void Lib_FrmCons3::CantidadEntrada() {
  const int sel = ListView1->FilaActual();
  if (sel < 0) return;
  int col = IndiceColumna("Cantidad") - 1;
  if (col < 0) return;
  lookup::FilasLista& filas = ListView1->Modelo();
  bool cancelado = false;
  std::string respuesta = ui::dialogs().InputBox("Ingrese la Cantidad del Articulo...", "Carga de Datos",
                                                 std::string(filas.Texto(sel, col)), false, &cancelado);
  if (cancelado) return;  // a cancelled box leaves the row as it was
  double v = fg_.ValorNumerico(respuesta);
  filas.FijarTexto(sel, col, vb::FormatNumber(v, "########0.00"));
  filas.Marcar(sel, true);
}

void Lib_FrmCons3::CantidadSumar(int delta) {
  const int sel = ListView1->FilaActual();
  if (sel < 0) return;
  int col = IndiceColumna("Cantidad") - 1;
  if (col < 0) return;
  lookup::FilasLista& filas = ListView1->Modelo();
  // Read back under the same number settings the cell was written with.
  double v = fg_.ValorNumerico(std::string(filas.Texto(sel, col))) + delta;
  if (delta > 0) {
    filas.FijarTexto(sel, col, vb::FormatNumber(v, "########0.0"));
    filas.Marcar(sel, true);
  } else if (v <= 0) {
    filas.FijarTexto(sel, col, "0.00");
    filas.Marcar(sel, false);
  } else {
    filas.FijarTexto(sel, col, vb::FormatNumber(v, "########0.0"));
  }
}

void Lib_FrmCons3::Form_KeyDown(int& KeyCode, int /*Shift*/) {
  if (KeyCode != 123 || !esConsultaArticulos_) return;
  KeyCode = 0;
  InformarFaltante();
}

void Lib_FrmCons3::InformarFaltante() {
  const int sel = ListView1->FilaActual();
  if (sel < 0) return;
  int ki = IndiceColumna("idarticulo");
  int kd = IndiceColumna("Descripcion");
  std::string id = ki > 0 ? TextoColumna(sel, ki) : "";
  std::string descr = kd > 0 ? TextoColumna(sel, kd) : "";
  int r = ui::dialogs().MsgBox("Desea informar el articulo " + vb::Trim(id) + " " + vb::Trim(descr) + "\r\n" +
                                   "como un faltante de stock?",
                               ui::vbYesNo + ui::vbQuestion, "Atención!");
  if (r != vb::vbYes) return;
  std::string sql = lookup::SentenciaFaltante(vb::Date::now(), fg_.AlinearDerecha(id, 25), vb::Trim(descr),
                                              ConexionDB().gUsuario);
  long afectados = 0;
  ConexionDB().EjecutaConsultaSQL(sql, afectados);
  // The report the operator asked for must not be lost unseen.
  const ado::Errors& errores = ConexionDB().gCnn.errors();
  if (errores.Count() > 0) {
    ui::dialogs().MsgBox("No se pudo informar el faltante de stock: la base de datos rechazó el registro." +
                             std::string("\r\n") + vb::Trim(OcultarClaves(errores.Item(0).Description)),
                         ui::vbOKOnly + ui::vbCritical, "Aviso al operador");
  }
}

void Lib_FrmCons3::CmdCancelar_Click() {
  ValorDevuelto = std::string();
  CmpsDevueltos.reset();
  Valores.reset();
  Ocultar();
}

void Lib_FrmCons3::CmdNuevo_Click() {
  try {
    const std::string t = vb::Trim(tablaConsulta_);
    std::string programa = "SHELL:V_TA_TABLAS";
    std::string parametro = tablaConsulta_;
    if (vb::EqualsText(t, "V_TA_RUBROS") || vb::EqualsText(t, "V_TA_UNIDAD")) {
    } else if (vb::EqualsText(t, "VT_CLIENTES")) {
      programa = "SHELL:V_MA_CLIENTES";
      parametro = "1";
    } else if (vb::EqualsText(t, "VT_PROVEEDORES")) {
      programa = "SHELL:V_MA_CLIENTES";
      parametro = "0";
    } else if (vb::EqualsText(t, "V_TA_Tecnicos")) {
      programa = "SHELL:V_TA_Tecnicos";
      parametro = "";
    } else if (vb::EqualsText(t, "V_TA_VENDEDORES")) {
      programa = "SHELL:V_TA_VENDEDORES";
      parametro = "";
    } else if (vb::EqualsText(t, "V_MA_ARTICULOS") || vb::EqualsText(t, "VT_MA_ARTICULOS")) {
      programa = "SHELL:V_MA_ARTICULOS";
      parametro = "";
    }
    int32_t tarea = 0;
    MenuExes(programa, parametro, tarea);
  } catch (...) {
    RegistrarExcepcion("CmdNuevo_Click");
  }
}

bool Lib_FrmCons3::eventFilter(QObject* obj, QEvent* ev) {
  int indiceCaja = -1;
  for (size_t i = 0; i < CmbSearch.size(); ++i) {
    if (obj == CmbSearch[i] || obj == CmbSearch[i]->lineEdit()) indiceCaja = static_cast<int>(i);
  }
  if (ev->type() == QEvent::FocusIn && indiceCaja >= 0) CmbSearch_GotFocus(indiceCaja);
  if (ev->type() == QEvent::FocusOut && indiceCaja >= 0) CmbSearch_LostFocus(indiceCaja);
  if (ev->type() == QEvent::KeyPress) {
    // The line edit sees the key after its combo box: handle it once, at the box.
    if (indiceCaja >= 0 && obj != CmbSearch[static_cast<size_t>(indiceCaja)]) return false;
    auto* ke = static_cast<QKeyEvent*>(ev);
    const int shift = helpers::VbShift(static_cast<int>(ke->modifiers()));
    int code = helpers::VbKeyCode(ke->key(), static_cast<int>(ke->modifiers()));
    if (obj == ListView1 && code != 0) {
      if (code == 40 || code == 38 || code == 34 || code == 33 || code == 37 || code == 39 || code == 35 ||
          code == 36 || code == 9 || code == 27)
        return false;
      if (code == 32 && CheckBoxes) return false;
      ListView1_KeyDown(code, shift);
      return true;
    }
    if (indiceCaja >= 0 && code != 0) {
      if (code == 116 || code == 40 || code == 38 || code == 34 || code == 33) {
        CmbSearch_KeyDown(indiceCaja, code, shift);
        return true;
      }
    }
  }
  return QDialog::eventFilter(obj, ev);
}

// ---------------------------------------------------------------------------------------------
// Column widths, layout and unloading

std::string Lib_FrmCons3::RutaAnchos(const std::string& nombre) {
  helpers::FuncionesGenerales fg;
  return fg.AgregarBarra(sys::ProgramFolder()) + nombre;
}

void Lib_FrmCons3::LeerAnchosColumnas() {
  const std::string ruta = RutaAnchos("CONSULTASLEN.VQX");
  // Read once per dialog: F5 and the new search load the dialog again, never the file.
  if (!anchos_) {
    try {
      anchos_ = lookup::LeerArchivoDeAnchos(sys::ResolvePath(ruta), true);
    } catch (...) {
      // There but unreadable: no widths from it, and the log says why.
      anchos_ = lookup::ArchivoDeAnchos{lookup::ArchivoDeAnchos::Estado::Leido, {}};
      RegistrarExcepcion("LeerAnchosColumnas");
    }
    if (anchos_->estado == lookup::ArchivoDeAnchos::Estado::Grande)
      lookup::AvisarArchivoDeAnchosGrande("LeerAnchosColumnas", ruta);
  }
  if (anchos_->estado == lookup::ArchivoDeAnchos::Estado::Falta) return;
  if (vb::EqualsText(tablaConsulta_, "Stk_ma_articulos")) tablaConsulta_ = "VT_MA_ARTICULOS";
  if (anchos_->estado != lookup::ArchivoDeAnchos::Estado::Leido) return;  // the widths of Encolumnar stand
  try {
    const std::string buscada = lookup::TablaEnArchivoDeAnchos(tablaConsulta_);
    for (const std::string& linea : anchos_->lineas) {
      std::string tabla, anchos;
      if (!lookup::PartirLineaAnchos(linea, tabla, anchos)) continue;
      if (!vb::EqualsText(tabla, buscada)) continue;
      for (int i = 1; i <= ListView1->columnCount(); ++i) {
        long bar = vb::InStr(anchos, "|");
        if (bar == 0) break;  // fewer widths than columns: the rest stay
        vb::Currency w = fg_.ValorMoneda(vb::Left(anchos, bar - 1));
        const int px = lookup::AnchoEnPixeles(w.toDouble(), kTwips);
        ListView1->setColumnWidth(i - 1, px);
        QComboBox* caja = CajaFiltro(i - 1);
        caja->setGeometry(ListView1->header()->sectionPosition(i - 1), caja->y(), px, caja->height());
        anchos = vb::Mid(anchos, bar + 1);
      }
    }
  } catch (...) {
    RegistrarExcepcion("LeerAnchosColumnas");
  }
}

void Lib_FrmCons3::GrabarAnchosColumnas() {
  if (!GrabarCfg) return;
  // A file too large to be a width file was told in the log when the dialog loaded; it stays.
  if (anchos_ && anchos_->estado == lookup::ArchivoDeAnchos::Estado::Grande) return;
  std::string anchos;
  for (int i = 0; i < ListView1->columnCount(); ++i) {
    anchos += lookup::NumeroVB(static_cast<double>(ListView1->columnWidth(i) * kTwips)) + "|";
  }
  lookup::GuardarLineaAnchos(RutaAnchos("CONSULTASLEN.VQX"), tablaConsulta_, anchos);
}

void Lib_FrmCons3::Form_Resize() {
  const int W = width();
  const int H = height();
  const int scrollH = HScroll1->sizeHint().height();
  picFields->resize(picFields->width(), std::max(H - Frame1->height() - scrollH - 4, 40));
  const int cajaH = CmbSearch.empty() ? 24 : CmbSearch[0]->height();
  ListView1->setGeometry(0, cajaH, ListView1->width(), std::max(picFields->height() - cajaH, 20));
  Frame1->setGeometry(0, H - Frame1->height(), W, Frame1->height());
  HScroll1->setGeometry(0, H - Frame1->height() - scrollH, W, scrollH);
  const int fw = Frame1->width();
  CmdAceptar->move(7, CmdAceptar->y());
  CmdTodos->move(CmdAceptar->x() + CmdAceptar->width() + 6, CmdTodos->y());
  CmdCancelar->move((fw - CmdCancelar->width()) / 2, CmdCancelar->y());
  CmdNueva->move(fw - (CmdNueva->width() + 10), CmdNueva->y());
  CmdNuevo->move(CmdNueva->x() - CmdNuevo->width() - 6, CmdNuevo->y());
  Label1->setVisible(false);
}

int Lib_FrmCons3::AnchoMinimo() const {
  // A button shows at its natural width; a hidden one keeps its place in the layout.
  auto ancho = [](const QPushButton* b) { return b->isHidden() ? b->width() : b->sizeHint().width(); };
  const int izquierda = 7 + ancho(CmdAceptar) + 6 + ancho(CmdTodos);
  const int derecha = ancho(CmdNuevo) + 6 + ancho(CmdNueva) + 10;
  return 2 * (std::max(izquierda, derecha) + 6) + ancho(CmdCancelar);
}

void Lib_FrmCons3::resizeEvent(QResizeEvent* ev) {
  QDialog::resizeEvent(ev);
  Form_Resize();
}

void Lib_FrmCons3::Form_Unload() {
  try {
    UsarUDBC = false;
    GrabarAnchosColumnas();
    ListView1->Modelo().Vaciar();
  } catch (const vb::VbError& e) {
    ui::dialogs().MsgBox(e.description(), ui::vbCritical, "Aviso al Operador");
    ListView1->Modelo().Vaciar();
  } catch (const std::exception& e) {
    ui::dialogs().MsgBox(e.what(), ui::vbCritical, "Aviso al Operador");
    ListView1->Modelo().Vaciar();
  }
  cargado_ = false;
  anchos_.reset();  // a new load reads the file again, as it stands then
}
