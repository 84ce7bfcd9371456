// The article form itself: controls, start-up and reset, keys, field events, lookups, showing
// an existing article and the description labels of its coded fields.
#include "articles/FrmArtAlta.h"

#include <algorithm>
#include <filesystem>

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>

#include "articles/ImagenArticulo.h"
#include "articles/Miniaturas.h"
#include "articles/PasoRegistrado.h"
#include "articles/ServicioArticulos.h"
#include "common/BusquedasArticulos.h"
#include "common/Common.h"
#include "common/Def_QConsulta.h"
#include "lookup/Lib_ClsCons3.h"
#include "db/DB_Dll.h"
#include "outside/data/Ado.h"
#include "outside/helpers/Helpers.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/QtText.h"
#include "outside/runtime/Strings.h"

namespace articles {

namespace {

using helpers::BoundLineEdit;

// The definition of one bound box: its column name, the Tag that names its lookup table, its
// maximum length and whether the box is numeric.
struct DefCampo {
  const char* dataField;
  const char* tag;
  int maxLength;  // 0: none
  bool numerico;
};
// The bound boxes, in array order.
constexpr DefCampo kCampos[] = {
    {"IdArticulo", "v_ma_articulos", 25, false},
    {"Descripcion", "", 150, false},
    {"Precio", "", 0, true},
    {"IdUnidad", "V_ta_unidad", 4, false},
    {"IdRubro", "v_ta_rubros", 4, false},
    {"IdTipo", "v_ta_tipoArticulo", 4, false},
    {"IdFamilia", "v_ta_familias", 4, false},
    {"Costo", "", 0, true},
    {"Codigo", "", 25, false},
    {"TasaIVA", "", 0, true},
    {"Utl_P1", "", 0, true},
    {"CodigoArtProveedor", " ", 25, false},
    {"CuentaProveedor", "vt_proveedores", 15, false},
    {"RutaImagen", " ", 150, false},
};

const char* const kAvisoProveedor = "Este es el codigo de articulo que utiliza el proveedor";
// The name of a dynamic property that is set when a box gains the focus and cleared before its
// check runs, so each entry is validated once.
const char* const kPendiente = "velomarValidar";

using ui::Q;

// Runs one step; its failure is logged and the form goes on (On Error Resume Next).
template <class F>
void Paso(F&& f) {
  // Each step logs its own failure, so the steps after it still run.
  PasoRegistrado("FrmArtAlta", std::forward<F>(f));
}

// The VB key code and shift mask of a key event.
int CodigoTecla(const QKeyEvent* ke) { return helpers::VbKeyCode(ke->key(), static_cast<int>(ke->modifiers())); }
// Used with CodigoTecla, so Form_KeyDown and txtFields_KeyDown receive VB-style key codes and
// shift masks.
int Shift(const QKeyEvent* ke) { return helpers::VbShift(static_cast<int>(ke->modifiers())); }

// Focus that moves because a window was (de)activated or a popup opened: the field itself
// was neither entered nor left.
bool CambioDeVentana(const QFocusEvent* fe) {
  return fe->reason() == Qt::ActiveWindowFocusReason || fe->reason() == Qt::PopupFocusReason;
}

// The file a stored picture path names when it lies in the images folder `carpeta` (ending
// in "/"): that folder and the path's file name; "" for any other path, so a stored path never
// makes the form read a file elsewhere.
std::string ArchivoDeCarpeta(const std::string& carpeta, const std::string& ruta) {
  namespace fs = std::filesystem;
  // Backslashes become slashes, so a stored Windows-style path splits into folder and name the
  // same way.
  std::string r = vb::Trim(ruta);
  std::replace(r.begin(), r.end(), '\\', '/');
  // An empty path or no images folder gives no file.
  if (r.empty() || carpeta.empty()) return {};
  const fs::path p(r);
  const std::string nombre = p.filename().string();
  if (!NombreArchivoSeguro(nombre)) return {};
  // A bare file name has no folder part and is taken as lying in the images folder.
  const fs::path dir = p.parent_path();
  if (!dir.empty()) {
    // Only an absolute path to the folder itself: a relative one would depend on where the
    // program runs.
    if (!dir.is_absolute()) return {};
    // Normalised text without trailing slashes, keeping a lone root slash, so "/img/" and "/img"
    // compare equal.
    auto sinBarra = [](const fs::path& x) {
      std::string t = x.lexically_normal().string();
      while (t.size() > 1 && t.back() == '/') t.pop_back();
      return t;
    };
    std::error_code ec;
    // The text comparison comes first, and fs::equivalent then catches other spellings of the same
    // folder. Any error it reports counts as a different folder. For example, "/img/a.jpg" with
    // folder "/img/" gives "/img/a.jpg".
    if (sinBarra(dir) != sinBarra(fs::path(carpeta)) && !fs::equivalent(dir, fs::path(carpeta), ec)) return {};
  }
  // The result is built from the folder and the file name, not from the stored text.
  return carpeta + nombre;
}

}  // namespace

FrmArtAlta::FrmArtAlta(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Articulos"));
  // Controls are built first, because the default services and the later load both reach them.
  ConstruirControles();
  DefaultServicios();
}

FrmArtAlta::~FrmArtAlta() = default;

void FrmArtAlta::ConstruirControles() {
  // The grid is installed on the dialog itself, and every widget below is parented to the dialog.
  auto* grid = new QGridLayout(this);
  auto etiqueta = [this](const char* texto) { return new QLabel(QString::fromUtf8(texto), this); };

  Label1 = etiqueta("Articulo inexistente...! - Opcion Alta Directa por Codigo de Barra");
  grid->addWidget(Label1, 0, 0, 1, 4);
  Label9 = etiqueta("Codigo de Barras");
  Label10 = etiqueta("Descripción");
  Label11 = etiqueta("Precio de venta....");
  Label4.set(0, etiqueta("Costo......................"));
  Label4.set(1, etiqueta("Alicuota de IVA......"));
  Label6.set(0, etiqueta("%"));
  Label6.set(1, etiqueta("%"));
  lblLabels.set(8, etiqueta("Unidad Medida:"));
  const char* rubros[] = {"Rubro:", "Marca", "Familia ( ** NO **)", "Codigo:", "Utilidad", "Codigo Proveedor",
                          "Artículo Proveedor"};
  // lbRubro indices are 0 category, 1 brand, 2 family, 3 code, 4 profit, 5 supplier account and 6
  // supplier article.
  for (int i = 0; i < 7; ++i) lbRubro.set(i, etiqueta(rubros[i]));
  lblPreciosIva = etiqueta("El precios de Venta informado incluye IVA");
  LblProceso = etiqueta("...");
  LblProceso->setAutoFillBackground(true);
  lblMensaje = etiqueta("...");
  Label3 = etiqueta("Pulse ESC para cerrar esta pantalla. ");
  Label2 = etiqueta(
      "Puede obtener los datos desde la base de codigos de barra (F7) o completar los datos y pulsar F2 para dar "
      "de alta el producto desde esta misma pantalla. El Rubro unidad y Marca pueden ser cambiados.");
  Label2->setWordWrap(true);
  FramAlta = new QFrame(this);

  // Boxes are built in kCampos order, so txtFields(i) is the box of kCampos[i]. The rest of the
  // form reaches boxes by these indices: 8 bar code, 1 description, 0 id, and so on.
  for (int i = 0; i < static_cast<int>(std::size(kCampos)); ++i) {
    const DefCampo& d = kCampos[i];
    auto* caja = new BoundLineEdit(QString::fromLatin1(d.dataField), QString::fromLatin1(d.tag), this);
    caja->setObjectName(QStringLiteral("txtFields"));
    if (d.maxLength > 0) caja->setMaxLength(d.maxLength);
    if (d.numerico) caja->setKind(BoundLineEdit::Kind::Numeric);
    txtFields.set(i, caja);
  }
  // The id box shows the article loaded: the save writes that article, so the box takes no
  // typing, paste or lookup that could name another.
  txtFields(0)->setReadOnly(true);
  txtFields(11)->setToolTip(QString::fromLatin1(kAvisoProveedor));
  txtFields(13)->setToolTip(QString::fromLatin1(kAvisoProveedor));

  // TxtDesc indices are 0 category, 1 type, 2 unit and 3 family. Each box carries the field it
  // describes and Descripcion as its tag.
  const char* descCampos[] = {"IdRubro", "idTipo", "IdUnidad", "idFamilia"};
  const char* descAyuda[] = {"Ingrese la descripcion del rubro", "Ingrese la descripcion de la Marca",
                             "Ingrese la descripcion de la Unidad de Medida", nullptr};
  for (int i = 0; i < 4; ++i) {
    auto* caja = new BoundLineEdit(QString::fromLatin1(descCampos[i]), QStringLiteral("Descripcion"), this);
    caja->setObjectName(QStringLiteral("TxtDesc"));
    if (descAyuda[i]) caja->setToolTip(QString::fromLatin1(descAyuda[i]));
    TxtDesc.set(i, caja);
  }
  // lblDesc 0 to 4 show the descriptions of category, type, unit, family and supplier account.
  // VerRelacion pairs them with boxes by field name.
  const char* etiCampos[][2] = {{"IdRubro", "Descripcion"}, {"idTipo", "Descripcion"}, {"IdUnidad", "descripcion"},
                                {"idFamilia", "Descripcion"}, {"CuentaProveedor", "RazonSocial"}};
  for (int i = 0; i < 5; ++i)
    lblDesc.set(i, new EtiquetaDesc(QString::fromLatin1(etiCampos[i][0]), QString::fromLatin1(etiCampos[i][1]), this));

  auto* exento = new QCheckBox(QStringLiteral("Exento de IVA"), this);
  exento->setProperty("dataField", QStringLiteral("Exento"));
  // The box has three states, which ValorExento reports as 0, 1 and 2.
  exento->setTristate(true);
  ChkFields.set(0, exento);

  PicLogo = new CajaImagen(this);
  PicLogo->setMinimumSize(200, 200);
  imglogo = new CajaImagen(this);
  // A second, hidden picture box that reaches the image services through VistaDeImagen.
  imglogo->hide();

  auto boton = [this](const char* texto) {
    auto* b = new QPushButton(QString::fromUtf8(texto), this);
    // With no default button, Enter in a box goes to the form's key handling instead of clicking a
    // button.
    b->setAutoDefault(false);
    b->setDefault(false);
    // A click leaves the focus in its box, so the click and the button's key are one road:
    // leaving the box would validate it and reload the article or recalculate the price the
    // click then saves unseen.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
  };
  CmdAlta = boton("[F2] Grabar");
  CmdCancelar = boton("[ESC] Cancelar");
  CmdConsultar = boton("[F5] Consultar");
  CmdMaestro = boton("[F7] Obtener de Base Maestra");
  CmdBuscar1 = boton("Buscar");
  CmdPegar = boton("PEGAR");
  CmdQuitar1 = boton("Quitar");
  CmdGoogle = boton("Google");

  // Layout: labels left, boxes right, picture and buttons at the side.
  int fila = 1;
  // Places one row: a label, a box and up to two extras in columns 0 to 3, then moves on to the
  // next row.
  auto linea = [&](QWidget* etq, QWidget* caja, QWidget* extra = nullptr, QWidget* extra2 = nullptr) {
    if (etq) grid->addWidget(etq, fila, 0);
    if (caja) grid->addWidget(caja, fila, 1);
    if (extra) grid->addWidget(extra, fila, 2);
    if (extra2) grid->addWidget(extra2, fila, 3);
    ++fila;
  };
  linea(Label9, txtFields(8));
  linea(Label10, txtFields(1));
  linea(lbRubro(3), txtFields(0));
  linea(lbRubro(0), txtFields(4), TxtDesc(0), lblDesc(0));
  linea(lbRubro(1), txtFields(5), TxtDesc(1), lblDesc(1));
  linea(lbRubro(2), txtFields(6), TxtDesc(3), lblDesc(3));
  linea(lblLabels(8), txtFields(3), TxtDesc(2), lblDesc(2));
  linea(Label4(0), txtFields(7));
  linea(Label4(1), txtFields(9), Label6(0), ChkFields(0));
  linea(lbRubro(4), txtFields(10), Label6(1));
  linea(Label11, txtFields(2), lblPreciosIva);
  linea(lbRubro(5), txtFields(12), lblDesc(4));
  linea(lbRubro(6), txtFields(11));
  linea(nullptr, txtFields(13));
  // The picture spans rows 1 to 8 of columns 4 and 5, with its buttons below it.
  grid->addWidget(PicLogo, 1, 4, 8, 2);
  grid->addWidget(CmdBuscar1, 9, 4);
  grid->addWidget(CmdPegar, 9, 5);
  grid->addWidget(CmdQuitar1, 10, 4);
  grid->addWidget(CmdGoogle, 10, 5);
  linea(LblProceso, lblMensaje);
  auto* botones = new QHBoxLayout();
  for (QPushButton* b : {CmdAlta, CmdConsultar, CmdMaestro, CmdCancelar}) botones->addWidget(b);
  grid->addLayout(botones, fila++, 0, 1, 6);
  grid->addWidget(Label2, fila++, 0, 1, 6);
  grid->addWidget(Label3, fila++, 0, 1, 6);
  grid->addWidget(FramAlta, fila++, 0, 1, 6);

  // Tab order: the boxes in array order, the bar code first.
  QWidget* anterior = txtFields(8);
  // The chain runs 8, 0, 1, up to 7, then 9 up to 13.
  for (int i = 0; i <= txtFields.UBound(); ++i) {
    if (i == 8) continue;
    setTabOrder(anterior, txtFields(i));
    anterior = txtFields(i);
  }

  // Key and focus events of every bound box pass through eventFilter, which routes them to the
  // txtFields_ handlers.
  for (int i = 0; i <= txtFields.UBound(); ++i) {
    txtFields(i)->installEventFilter(this);
    gControles().AsociarControl(txtFields(i));
  }
  // TxtDesc, the check box and the buttons are filtered too, so the form keys work from them. They
  // have no index and get no field handling.
  for (int i = 0; i <= TxtDesc.UBound(); ++i) TxtDesc(i)->installEventFilter(this);
  ChkFields(0)->installEventFilter(this);
  for (QPushButton* b : {CmdAlta, CmdCancelar, CmdConsultar, CmdMaestro, CmdBuscar1, CmdPegar, CmdQuitar1, CmdGoogle})
    b->installEventFilter(this);

  // Clicks run inside Seguro, so a failure reaches the error dialog instead of the event loop.
  connect(CmdAlta, &QPushButton::clicked, this, [this] { Seguro([this] { CmdAlta_Click(); }); });
  connect(CmdCancelar, &QPushButton::clicked, this, [this] { Seguro([this] { CmdCancelar_Click(); }); });
  connect(CmdConsultar, &QPushButton::clicked, this, [this] { Seguro([this] { CmdConsultar_Click(); }); });
  connect(CmdMaestro, &QPushButton::clicked, this, [this] { Seguro([this] { CmdMaestro_Click(); }); });
  // The last argument builds a fresh VistaImagen each time it is called.
  ConectarBotonesImagen(CmdBuscar1, CmdPegar, CmdQuitar1, CmdGoogle, [this] { return VistaDeImagen(); });
}

// ---------------------------------------------------------------------------------------------
// Outside services

void FrmArtAlta::DefaultServicios() {
  // Each call builds a new ServicioArticulos wired to this form: its boxes, its process label, its
  // description labels found by field name, and code creation through ElCodigo. The lambdas hold
  // the form by reference only for that call.
  servicios.obtenerDescMaestra = [](FrmArtAlta& f, std::string& codigo, bool& error, std::string& mensaje) {
    ServicioArticulos s;
    s.vista.lblProceso = f.LblProceso;
    s.vista.txtFields = &f.txtFields;
    s.vista.ponerEtiqueta = [&f](const std::string& campo, const std::string& texto) {
      if (EtiquetaDesc* e = f.Etiqueta(campo)) e->setText(Q(texto));
    };
    s.elCodigo = [&f](const std::string& tabla, std::string& texto) { return f.ElCodigo(tabla, texto); };
    return s.ObtenerDescMaestra(codigo, error, mensaje);
  };
  servicios.cmdMaestro = [](FrmArtAlta& f) {
    // Without a service there is nothing to ask: said, and the operator's boxes stay.
    if (vb::Trim(Cfg("WSArticulos")).empty()) {
      f.LblProceso->setText(QString::fromLatin1(ServicioArticulos::kNoConfigurado));
      ui::dialogs().MsgBox(ServicioArticulos::kNoConfigurado, ui::vbExclamation, "Aviso al operador...");
      return;
    }
    ServicioArticulos s;
    s.vista.lblProceso = f.LblProceso;
    s.vista.txtFields = &f.txtFields;
    s.vista.ponerEtiqueta = [&f](const std::string& campo, const std::string& texto) {
      if (EtiquetaDesc* e = f.Etiqueta(campo)) e->setText(Q(texto));
    };
    s.elCodigo = [&f](const std::string& tabla, std::string& texto) { return f.ElCodigo(tabla, texto); };
    s.CmdMaestroClick();
  };
  // Downloads through an ImagenArticulo that is given this form's image view.
  servicios.descargarImagen = [](FrmArtAlta& f) {
    ImagenArticulo img;
    img.vista = f.VistaDeImagen();
    img.DescargarImagen();
  };
  servicios.generarMiniaturas = [](const std::string& carpeta, const std::string& origen, const std::string& nombre,
                                   int16_t numero, std::string& destino) {
    return GenerarMiniaturas(carpeta, origen, nombre, numero, destino);
  };
  servicios.resolverRuta = [](const std::string& carpeta) { return ResolverRuta(carpeta); };
  // The query engine is registered before each lookup. The chosen code is returned, and the
  // description and third value are dropped.
  servicios.consultarTabla = [](const std::string& tabla) {
    RegistrarMotorConsultas();
    std::string descripcion, codigo, tercero;
    DefinirQConsulta(tabla, descripcion, codigo, tercero, true, "");
    return codigo;
  };
  // BuscarCuenta takes the code by reference, so a copy is passed and any change it makes is
  // dropped.
  servicios.buscarCuenta = [](const std::string& codigo, std::unique_ptr<ado::Recordset>& rs) {
    std::string c = codigo;
    bool porOpcional = false;
    return BuscarCuenta(c, rs, true, porOpcional);
  };
  // Only the result is kept; every other value BuscarArticulo fills is discarded.
  servicios.buscarArticulo = [](const std::string& codigo) {
    std::string c = codigo, descripcion, unidad, lote;
    std::unique_ptr<ado::Recordset> rs;
    bool porBarra = false;
    double cantidad = 0;
    vb::Currency importe;
    int16_t aviso = 0;
    return BuscarArticulo(c, rs, true, porBarra, descripcion, "", unidad, "", cantidad, importe, lote, "", aviso);
  };
  servicios.esAlicuotaIva = EsAlicuotaIva;
  // Always reports success to the caller.
  servicios.guardarImagen = [](const QImage& imagen, const std::string& ruta) {
    GuardarImagenArticulo(imagen, ruta);
    return true;
  };
}

// Gives the image services this form's pictures, message label, boxes and images folder, plus a
// way back to AsignarFoto.
VistaImagen FrmArtAlta::VistaDeImagen() {
  VistaImagen v;
  v.formulario = this;
  v.picLogo = PicLogo;
  v.imgLogo = imglogo;
  v.lblMensaje = lblMensaje;
  v.txtFields = &txtFields;
  v.carpetaImagenes = CarpetaImagenes;
  v.asignarFoto = [this](const std::string& ruta) { AsignarFoto(ruta); };
  return v;
}

// Nothing may escape an event handler: what a handler does not report itself goes to the
// common error dialog.
void FrmArtAlta::Seguro(const std::function<void()>& accion) {
  try {
    accion();
  } catch (...) {
    // The exception is passed on as an exception_ptr for TratarError to inspect.
    gFunciones().TratarError(std::current_exception());
  }
}

// ---------------------------------------------------------------------------------------------
// Finding controls

helpers::BoundLineEdit* FrmArtAlta::Campo(const std::string& dataField) const {
  // Returns nullptr when no box is bound to that field, so callers must check for it.
  int i = gControles().IndiceDeCampo(dataField, txtFields);
  return i < 0 ? nullptr : txtFields.at(i);
}

helpers::BoundLineEdit* FrmArtAlta::Descripcion(const std::string& dataField) const {
  int i = gControles().IndiceDeCampo(dataField, TxtDesc);
  return i < 0 ? nullptr : TxtDesc.at(i);
}

// ---------------------------------------------------------------------------------------------
// Description labels

namespace {
// What a label asks for at most: a code table's description of average letters.
constexpr int kLetrasEtiqueta = 50;
}  // namespace

// Caps the preferred width at 50 average letters plus frame and margin, so a long description does
// not widen the grid.
QSize EtiquetaDesc::sizeHint() const {
  QSize s = QLabel::sizeHint();
  const int marco = 2 * (margin() + frameWidth());
  s.setWidth(std::min(s.width(), fontMetrics().averageCharWidth() * kLetrasEtiqueta + marco));
  return s;
}

QSize EtiquetaDesc::minimumSizeHint() const {
  QSize s = QLabel::minimumSizeHint();
  const int marco = 2 * (margin() + frameWidth());
  // The minimum is wide enough for the no-description text, and never wider than the label's own
  // minimum.
  s.setWidth(std::min(s.width(), fontMetrics().horizontalAdvance(QString::fromLatin1(kSinDescripcion)) + marco));
  return s;
}

void EtiquetaDesc::paintEvent(QPaintEvent* ev) {
  const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  // Text that fits is painted by QLabel as usual.
  if (fontMetrics().horizontalAdvance(text()) <= r.width()) {
    QLabel::paintEvent(ev);
    return;
  }
  QPainter p(this);
  drawFrame(&p);
  // Otherwise the frame is drawn and the text is cut with an ellipsis at the right edge of the
  // contents, less the margin.
  style()->drawItemText(&p, r, QStyle::visualAlignment(layoutDirection(), alignment()), palette(), isEnabled(),
                        fontMetrics().elidedText(text(), Qt::ElideRight, r.width()), foregroundRole());
}

EtiquetaDesc* FrmArtAlta::Etiqueta(const std::string& dataField) const {
  for (int i = 0; i <= lblDesc.UBound(); ++i) {
    EtiquetaDesc* e = lblDesc.at(i);
    // A case-insensitive match on the label's field. The first match wins, and nullptr comes back
    // when there is none.
    if (e && vb::EqualsText(e->dataField().toStdString(), dataField)) return e;
  }
  return nullptr;
}

std::string FrmArtAlta::TextoCampo(const std::string& dataField) const {
  helpers::BoundLineEdit* c = Campo(dataField);
  // A missing box throws a VbError instead of returning empty text, so a wrongly named field fails
  // the Paso step around the call.
  if (!c) throw vb::VbError::of(9);
  return c->Text();
}

void FrmArtAlta::PonerTexto(const std::string& dataField, const std::string& texto) {
  helpers::BoundLineEdit* c = Campo(dataField);
  if (!c) throw vb::VbError::of(9);
  c->SetText(texto);
}

bool FrmArtAlta::TieneImagen() const { return PicLogo && PicLogo->TienePicture(); }

int FrmArtAlta::ValorExento() const {
  QCheckBox* c = ChkFields.at(0);
  if (!c) return 0;
  // 0 for unchecked, 1 for checked, and 2 for the partial state of the tristate box.
  switch (c->checkState()) {
    case Qt::Unchecked: return 0;
    case Qt::Checked: return 1;
    default: return 2;
  }
}

int FrmArtAlta::IndiceDe(QObject* obj) const {
  // -1 for any object that is not a bound box.
  for (int i = 0; i <= txtFields.UBound(); ++i)
    if (txtFields.at(i) == obj) return i;
  return -1;
}

// ---------------------------------------------------------------------------------------------
// Start-up and reset

void FrmArtAlta::showEvent(QShowEvent* ev) {
  // The load runs on the first show, not in the constructor, so flags such as DesdeConsulta that
  // are set between construction and show take effect.
  if (!cargado_) Form_Load();
  QDialog::showEvent(ev);
}

void FrmArtAlta::Form_Load() {
  // Set before anything else, so later shows skip the load.
  cargado_ = true;
  if (DesdeConsulta) Label1->hide();
  Inicializa();
  // Read once per load; AsignarDatos and the image view both use it.
  Paso([&] { CarpetaImagenes = vb::Trim(Cfg("RutaImagenes")); });
  Paso([&] {
    // Without the master service the description follows the bar code.
    if (vb::Trim(Cfg("WSArticulos")).empty()) setTabOrder(txtFields(8), txtFields(1));
  });
}

void FrmArtAlta::Inicializa() {
  // No article counts as loaded until AsignarDatos reads one.
  idCargado_.clear();
  Paso([&] { EsRetail = vb::EqualsText(Cfg("RETAIL"), "SI"); });
  Paso([&] {
    // TxtDesc(3) keeps its text across a reset.
    QString familia = TxtDesc.exists(3) ? TxtDesc(3)->text() : QString();
    // InicializarFormulario resets the form's controls, and the family description is put back
    // afterwards.
    gControles().InicializarFormulario(this);
    if (TxtDesc.exists(3)) TxtDesc(3)->setText(familia);
  });
  Paso([&] { gControles().AsociarControl(txtFields(8)); });
  // Each entry starts at the bar code box.
  Paso([&] { txtFields(8)->setFocus(); });
  Paso([&] { PicLogo->SetPicture(QImage()); });
  Paso([&] {
    Clase2ConIvaActivo = vb::EqualsText(Cfg("Clase2ConIva"), "SI");
    MaestroConIvaActivo = vb::EqualsText(Cfg("MaestroArticuloConIva"), "SI");
  });
  Paso([&] { lblPreciosIva->setVisible(MaestroConIvaActivo); });
  Paso([&] {
    if (!EsRetail) return;
    helpers::BoundLineEdit* precio = Campo("Precio");
    precio->setEnabled(false);
    precio->hide();
    Campo("Utl_P1")->hide();
    Label11->setText(QStringLiteral("Precio (Modificar Lista)"));
    lbRubro(4)->hide();
    lblPreciosIva->hide();
  });
  Paso([&] {
    // The configured IVA rate is read only while IvaDefecto is zero, so later resets reuse it.
    if (IvaDefecto.scaled == 0) IvaDefecto = gFunciones().ValorMoneda(Cfg("PIVA"));
    PonerTexto("TasaIva", TextoMoneda(IvaDefecto));
  });
  Paso([&] {
    // Only the category, type and unit descriptions are cleared; index 3, the family, stays.
    for (int i = 0; i < 3; ++i) TxtDesc(i)->clear();
  });
  Paso([&] {
    QPalette p = LblProceso->palette();
    p.setColor(QPalette::Window, Qt::white);
    LblProceso->setPalette(p);
  });
  // These are reset after the steps, so they hold even when a step failed.
  Grabando = false;
  PrecioActual = CostoActual = UtilidadActual = vb::Currency{};
}

// ---------------------------------------------------------------------------------------------
// Keys and field events

bool FrmArtAlta::Form_KeyDown(int keyCode, int /*shift*/) {
  // VB key codes 113, 27, 118 and 116 are F2, Esc, F7 and F5, the keys shown on the buttons. F5
  // looks up the current box rather than clicking Consultar. true means the key was used.
  switch (keyCode) {
    case 113: CmdAlta_Click(); return true;
    case 27: CmdCancelar_Click(); return true;
    case 118: CmdMaestro_Click(); return true;
    case 116: ConsultarCampo(); return true;
    default: return false;
  }
}

void FrmArtAlta::keyPressEvent(QKeyEvent* ev) {
  bool atendida = false;
  // Keys the form does not take go on to QDialog.
  Seguro([&] { atendida = Form_KeyDown(CodigoTecla(ev), Shift(ev)); });
  if (atendida) return;
  QDialog::keyPressEvent(ev);
}

// Closing the dialog by any route goes through cancel, which hides the dialog rather than
// destroying it.
void FrmArtAlta::reject() { CmdCancelar_Click(); }

bool FrmArtAlta::eventFilter(QObject* obj, QEvent* ev) {
  const int indice = IndiceDe(obj);
  switch (ev->type()) {
    case QEvent::KeyPress: {
      auto* ke = static_cast<QKeyEvent*>(ev);
      bool atendida = false;
      // Form keys are checked first, so F2, Esc, F5 and F7 work from inside any filtered control.
      Seguro([&] { atendida = Form_KeyDown(CodigoTecla(ke), Shift(ke)); });
      if (atendida) return true;
      if (indice >= 0) {
        int codigo = CodigoTecla(ke);
        // Navigation keys in a bound box are validated and moved by txtFields_KeyDown and then
        // swallowed. Other keys reach the box.
        if (gControles().EsTeclaNavegacion(codigo)) {
          Seguro([&] { txtFields_KeyDown(indice, codigo, Shift(ke)); });
          return true;
        }
      }
      return false;
    }
    case QEvent::FocusIn:
      // A window coming back (after a message box) is not the field getting the focus.
      if (indice >= 0 && !CambioDeVentana(static_cast<QFocusEvent*>(ev))) txtFields_GotFocus(indice);
      return false;
    case QEvent::FocusOut:
      // Validation comes before the colour reset. A failure in it is reported, and the colour is
      // still reset.
      if (indice >= 0 && !CambioDeVentana(static_cast<QFocusEvent*>(ev))) {
        Seguro([&] { txtFields_Validate(indice); });
        txtFields_LostFocus(indice);
      }
      return false;
    default:
      return false;
  }
}

void FrmArtAlta::txtFields_GotFocus(int index) {
  // Remembers the box for the F5 lookup in ConsultarCampo.
  CampoActual = static_cast<int16_t>(index);
  Paso([&] {
    BoundLineEdit* c = txtFields(index);
    QPalette p = c->palette();
    p.setColor(QPalette::Base, QColor(0, 255, 255));
    p.setColor(QPalette::Text, Qt::black);
    c->setPalette(p);
    // Selects as many characters from the start as the trimmed text has.
    c->setSelection(0, static_cast<int>(vb::Len(vb::Trim(c->Text()))));
    // Marks the box as entered, so leaving it will validate it.
    c->setProperty(kPendiente, true);
  });
}

void FrmArtAlta::txtFields_LostFocus(int index) {
  Paso([&] {
    BoundLineEdit* c = txtFields(index);
    QPalette p = c->palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    c->setPalette(p);
  });
}

void FrmArtAlta::SinValidarAlSalir(const std::function<void()>& accion) {
  // The previous value is restored on normal exit and on exceptions, so calls can nest.
  const bool antes = sinValidar_;
  sinValidar_ = true;
  try {
    accion();
  } catch (...) {
    sinValidar_ = antes;
    throw;
  }
  sinValidar_ = antes;
}

void FrmArtAlta::txtFields_KeyDown(int index, int keyCode, int /*shift*/) {
  if (!gControles().EsTeclaNavegacion(keyCode)) return;
  BoundLineEdit* c = txtFields(index);
  // Cleared before and after CampoValida, so the focus change this key causes does not validate
  // the box a second time.
  c->setProperty(kPendiente, false);
  CampoValida(c);
  c->setProperty(kPendiente, false);
  // The focus moves only when the check found no error. It starts from the widget that holds the
  // focus now, which CampoValida may have changed.
  if (!CampoError) {
    QWidget* desde = QApplication::focusWidget();
    gControles().MoverFoco(keyCode, desde ? desde : c);
  }
}

void FrmArtAlta::txtFields_Validate(int index) {
  BoundLineEdit* c = txtFields.at(index);
  // No check runs while validation is suppressed, for a box not entered since its last check, or
  // for the description box (index 1).
  if (sinValidar_ || !c || !c->property(kPendiente).toBool() || index == 1) return;
  // Cleared before the check, so focus changes inside it do not run it again.
  c->setProperty(kPendiente, false);
  CampoValida(c);
}

// ---------------------------------------------------------------------------------------------
// Lookups and commands

void FrmArtAlta::ConsultarCampo() {
  std::string tag, valor;
  bool parar = false;
  // Each step runs in turn. An error in one goes to TratarError, and parar decides whether the
  // later steps do anything.
  vb::RunSteps(
      {
          [&] { tag = txtFields(CampoActual)->Tag(); },
          [&] {
            // A box that takes no typing takes no looked-up value either.
            if (tag.empty() || txtFields(CampoActual)->isReadOnly()) {
              parar = true;
              return;
            }
            // FECHA, compared without case, opens the date picker; any other tag opens the lookup
            // of that table.
            if (vb::EqualsText(tag, "FECHA")) valor = gFunciones().ElegirFecha(this).text();
            else valor = servicios.consultarTabla ? servicios.consultarTabla(tag) : std::string();
            if (vb::Trim(valor).empty()) parar = true;
          },
          [&] {
            if (parar) return;
            if (vb::EqualsText(tag, "Fecha")) {
              txtFields(CampoActual)->SetText(valor);
            } else if (vb::EqualsText(tag, "COMPROBANTES")) {
              // A voucher lookup writes nothing into the box.
              parar = true;
            } else {
              txtFields(CampoActual)->SetText(vb::Trim(valor));
            }
          },
          [&] {
            if (parar) return;
            // Then Enter (13) is fed through txtFields_KeyDown for bound boxes, so the value is
            // validated and the focus moves on as if the operator had typed it.
            if (vb::EqualsText(txtFields(CampoActual)->objectName().toStdString(), "txtfields"))
              txtFields_KeyDown(CampoActual, 13, 0);
          },
      },
      [](const vb::VbError& e) -> int { return gFunciones().TratarError(e); });
}

void FrmArtAlta::CmdCancelar_Click() {
  // pAceptar 0 tells the caller nothing was accepted. The form is only hidden, so it keeps its
  // state.
  pAceptar = 0;
  hide();
}

void FrmArtAlta::CmdMaestro_Click() {
  if (servicios.cmdMaestro) servicios.cmdMaestro(*this);
}

// The arguments are copies, so the caller does not see what the service does to codigo, error and
// mensaje. Without a service the result is empty.
std::string FrmArtAlta::ObtenerDescMaestra(std::string codigo, bool error, std::string mensaje) {
  if (!servicios.obtenerDescMaestra) return std::string();
  return servicios.obtenerDescMaestra(*this, codigo, error, mensaje);
}

void FrmArtAlta::DescargarImagen() {
  if (servicios.descargarImagen) servicios.descargarImagen(*this);
}

vb::Variant FrmArtAlta::EnfocaProveedor() {
  Paso([&] {
    if (BoundLineEdit* c = Campo("cuentaproveedor")) c->setFocus();
  });
  // The return value is always empty.
  return vb::Variant();
}

// ---------------------------------------------------------------------------------------------
// Showing an article

void FrmArtAlta::AsignarDatos() {
  Paso([&] {
    // The sales price class defaults to "1", which selects column Precio1 below.
    ClasePrecio = vb::Trim(Cfg("ClasePrecioVenta"));
    if (ClasePrecio.empty()) ClasePrecio = "1";
  });
  Existe = true;
  // Cleared first, so a failed read leaves no id.
  idCargado_.clear();
  Paso([&] { idCargado_ = vb::Trim(gFunciones().TextoDeCampo(RsArticulo->Fields("IdArticulo"))); });
  // Boxes are filled from RsArticulo, which must be on the article before this call.
  Paso([&] { gControles().CargarControles(txtFields, *RsArticulo); });
  Paso([&] {
    LblProceso->setText(QStringLiteral("EL PRODUCTO YA EXISTE EN LA BASE DE DATOS"));
    LblProceso->repaint();
  });
  Paso([&] { CodArtNuevo = TextoCampo("IdArticulo"); });
  Paso([&] {
    // The price shown comes from the column of the configured class, e.g. Precio1 or Precio3.
    PonerTexto("Precio", gFunciones().TextoDeCampo(RsArticulo->Fields("Precio" + ClasePrecio)));
  });
  Paso([&] {
    // A zero rate in the record is replaced by the configured rate.
    if (gFunciones().ValorMoneda(TextoCampo("TasaIva")).scaled == 0) {
      IvaDefecto = gFunciones().ValorMoneda(Cfg("PIVA"));
      PonerTexto("TasaIva", TextoMoneda(IvaDefecto));
    }
  });
  // PrecioActual and CostoActual keep the loaded values for later comparison and recalculation.
  Paso([&] { PrecioActual = gFunciones().ValorMoneda(TextoCampo("Precio")); });
  Paso([&] { CostoActual = gFunciones().ValorMoneda(TextoCampo("Costo")); });
  Paso([&] {
    std::string campo = "Precio";
    RecalcularPrecio(campo, TextoMoneda(PrecioActual), false);
  });
  Paso([&] {
    // The bar code names a file of the images folder only when it cannot leave that folder.
    const std::string codigo = vb::Trim(TextoCampo("Codigo"));
    if (NombreArchivoSeguro(codigo)) {
      // The folder is resolved through the service and given a trailing separator before the bar
      // code is appended.
      std::string base = gFunciones().AgregarBarra(servicios.resolverRuta(CarpetaImagenes)) + codigo;
      // .bmp is tried before .jpg. The first file that exists is shown and written into
      // RutaImagen, so the next save stores it.
      for (const char* ext : {".bmp", ".jpg"}) {
        if (ExisteArchivo(base + ext)) {
          AsignarFoto(base + ext);
          PonerTexto("RutaImagen", base + ext);
          return;
        }
      }
    }
    // Then the picture the article was saved with: shown, the next save keeps it.
    const std::string guardada = ArchivoDeCarpeta(CarpetaImagenesEnDisco(CarpetaImagenes), TextoCampo("RutaImagen"));
    if (!guardada.empty() && ExisteArchivo(guardada)) AsignarFoto(guardada);
  });
}

void FrmArtAlta::AsignarFoto(const std::string& ruta) {
  // A path that cannot be opened leaves the current picture and only changes the tooltip.
  if (PuedeAbrirArchivo(ruta)) {
    QImage imagen;
    try {
      // A read error is shown to the operator and the picture is cleared.
      imagen = LeerImagen(ruta);
    } catch (const vb::VbError& e) {
      ui::dialogs().MsgBox(e.description(), ui::vbCritical, "Aviso al operador!!!");
      PicLogo->SetPicture(QImage());
      return;
    }
    PicLogo->SetPicture(imagen);
    // The tooltip shows the path the picture came from.
    PicLogo->setToolTip(Q(ruta));
  } else {
    PicLogo->setToolTip(QStringLiteral("No existe el archivo..."));
  }
  PicLogo->repaint();
}

void FrmArtAlta::VerRelacion() {
  // Unit fields are looked up by IDUNIDAD and account fields by CODIGO; any other field is looked
  // up by its own name.
  static const char* const kUnidades[] = {"UD_CPRA", "UD_STOCK", "UD_TTE", "UMCB1", "UMCB2", "UMCB3", "UMCB4"};
  static const char* const kCuentas[] = {"CUENTAPROVEEDOR", "CUENTACONTABLE", "CUENTACONTABLEC", "politicaprecios"};
  // Each label is filled from every bound box on the same field that has a lookup table. Boxes
  // with no tag, or with the FECHA tag, are skipped.
  for (int i = 0; i <= lblDesc.UBound(); ++i) {
    EtiquetaDesc* etq = lblDesc.at(i);
    if (!etq) continue;
    const std::string campoEtq = vb::Trim(etq->dataField().toStdString());
    for (int j = 0; j <= txtFields.UBound(); ++j) {
      BoundLineEdit* c = txtFields.at(j);
      if (!c) continue;
      const std::string campo = vb::Trim(c->DataField());
      const std::string tag = vb::Trim(c->Tag());
      if (campo.empty() || tag.empty() || vb::EqualsText(tag, "FECHA")) continue;
      if (!vb::EqualsText(campoEtq, campo)) continue;
      const std::string texto = vb::Trim(c->Text());
      if (texto.empty()) {
        // An empty box shows the no-description text without a lookup.
        etq->setText(QString::fromLatin1(EtiquetaDesc::kSinDescripcion));
        continue;
      }
      std::string clave = campoEtq;
      for (const char* u : kUnidades)
        if (vb::EqualsText(clave, u)) clave = "IDUNIDAD";
      for (const char* k : kCuentas)
        if (vb::EqualsText(clave, k)) clave = "CODIGO";
      vb::Variant desc;
      // Supplier accounts read DESCRIPCION from MA_CUENTAS. For example, label CuentaProveedor
      // with box 12 (tag vt_proveedores) holding "123" looks up CODIGO "123".
      if (vb::EqualsText(tag, "VT_PROVEEDORES"))
        desc = ConexionDB().DatosTabla("MA_CUENTAS", texto, "DESCRIPCION", clave, 8, "", true, false);
      else
        desc = ConexionDB().DatosTabla(c->Tag(), texto, etq->tag().toStdString(), clave, 8, "", true, false);
      etq->setText(Q(desc.text()));
      // The tooltip repeats the text, since the label may show it cut.
      etq->setToolTip(Q(desc.text()));
    }
  }
}

}  // namespace articles
