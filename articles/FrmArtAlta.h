// The article registration form: an article is typed by its bar code, shown when it exists,
// completed by the operator (prices follow cost, margin and VAT) and saved with its price-list
// row, its code tables and its picture.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>
#include <QLabel>

#include "articles/GuardadoArticulos.h"
#include "outside/helpers/ManejoControles.h"
#include "outside/runtime/Variant.h"

class QCheckBox;
class QPushButton;
class QFrame;
namespace ado { class Recordset; }

namespace articles {

class CajaImagen;
class FrmArtAlta;
struct VistaImagen;

// A description label bound to a coded field: dataField names the field it describes, tag the
// column shown. Its text is plain and shown on one line within the width the form gives it
// (cut with "…"), so a long description never widens the form.
class EtiquetaDesc : public QLabel {
 public:
  // The caption of a label with nothing to describe.
  static constexpr const char* kSinDescripcion = "...";
  EtiquetaDesc(const QString& dataField, const QString& tag, QWidget* parent = nullptr)
      : QLabel(QString::fromLatin1(kSinDescripcion), parent), dataField_(dataField), tag_(tag) {
    setTextFormat(Qt::PlainText);
  }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  QString dataField() const { return dataField_; }
  QString tag() const { return tag_; }
  std::string Caption() const { return text().toStdString(); }
  // The description shown: "" while the label shows its placeholder.
  std::string Descripcion() const {
    const std::string c = Caption();
    return c == kSinDescripcion ? std::string() : c;
  }

 protected:
  void paintEvent(QPaintEvent* ev) override;

 private:
  QString dataField_;
  QString tag_;
};

// What the form reaches outside itself: the master article service, the picture sources and
// thumbnails, the lookup dialogs and the account and article searches. The form fills the
// defaults; tests and callers may replace any of them.
struct ServiciosArticulo {
  // Description from the master article service (empty when none).
  std::function<std::string(FrmArtAlta&, std::string& codigo, bool& error, std::string& mensaje)>
      obtenerDescMaestra;
  // [F7]: fills the form from the master article service.
  std::function<void(FrmArtAlta&)> cmdMaestro;
  // Picture of the typed bar code from the image server into PicLogo.
  std::function<void(FrmArtAlta&)> descargarImagen;
  // Files the picture with its thumbnails; result not used by the form.
  std::function<bool(const std::string& carpeta, const std::string& origen, const std::string& nombre,
                     int16_t numero, std::string& destino)>
      generarMiniaturas;
  // The images folder resolved against the program folder, ending in "/".
  std::function<std::string(const std::string& carpeta)> resolverRuta;
  // The lookup of a table (the field's Tag): the chosen key value, "" when nothing was chosen.
  std::function<std::string(const std::string& tabla)> consultarTabla;
  // A supplier account by code (or optional code): leaves the row in rs (Codigo, TipoVista).
  std::function<bool(const std::string& codigo, std::unique_ptr<ado::Recordset>& rs)> buscarCuenta;
  // True when an article answers to the code.
  std::function<bool(const std::string& codigo)> buscarArticulo;
  // True when the rate is one of the configured VAT rates.
  std::function<bool(float tasa)> esAlicuotaIva;
  // The picture chosen for the article is written here (the platform's picture save).
  std::function<bool(const QImage& imagen, const std::string& ruta)> guardarImagen;
};

// Inputs of one price recalculation, read from the form's boxes.
struct EntradaPrecio {
  std::string campo;           // "Utl_P1", "Costo" or "Precio" (any case)
  bool desdeUtilidad = false;  // price from margin
  std::string costo, precio, tasaIva, utilidad;  // texts of the boxes
  int exento = 0;              // value of the exempt check box (0 unchecked, 1 checked, 2 grayed)
  bool clase2ConIva = false;
  bool maestroConIva = false;
  std::function<std::string()> piva;  // setting PIVA, asked only when the rate is 0
};
// What the recalculation writes (unset: left alone).
struct SalidaPrecio {
  std::optional<std::string> textoPrecio;
  std::optional<std::string> textoUtilidad;
  std::optional<vb::Currency> precioActual;
  std::optional<vb::Currency> utilidadActual;
};
// A derived price beyond the currency range raises error 6; other failing steps are skipped.
SalidaPrecio CalcularPrecio(EntradaPrecio e);

class FrmArtAlta : public QDialog {
  Q_OBJECT

 public:
  explicit FrmArtAlta(QWidget* parent = nullptr);
  ~FrmArtAlta() override;

  // ---- Public members ----
  int16_t pAceptar = 0;       // -1 after the save key, 0 after cancel
  std::string CodArtNuevo;    // id of the article last shown / pending code for PonerCodigo
  std::string pIdLista;       // price list of the save (stored form, "   1")
  bool DesdeConsulta = false; // opened from a lookup: no banner, stays visible after saving

  ServiciosArticulo servicios;

  // ---- Controls ----
  helpers::ControlArray<helpers::BoundLineEdit> txtFields;
  helpers::ControlArray<helpers::BoundLineEdit> TxtDesc;
  helpers::ControlArray<EtiquetaDesc> lblDesc;
  helpers::ControlArray<QCheckBox> ChkFields;
  CajaImagen* PicLogo = nullptr;
  CajaImagen* imglogo = nullptr;
  QPushButton *CmdAlta = nullptr, *CmdCancelar = nullptr, *CmdConsultar = nullptr, *CmdMaestro = nullptr,
              *CmdBuscar1 = nullptr, *CmdPegar = nullptr, *CmdQuitar1 = nullptr, *CmdGoogle = nullptr;
  QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label9 = nullptr, *Label10 = nullptr,
         *Label11 = nullptr, *lblPreciosIva = nullptr, *LblProceso = nullptr, *lblMensaje = nullptr;
  helpers::ControlArray<QLabel> Label4, Label6, lbRubro, lblLabels;
  QFrame* FramAlta = nullptr;

  // ---- Public operations ----
  void AsignarDatos();
  void AsignarFoto(const std::string& ruta);
  void Inicializa();
  vb::Variant PonerCodigo();
  void ActualizarDatos();
  vb::Variant AltaArticulos();
  std::string ObtenerDescMaestra(std::string codigo, bool error, std::string mensaje);
  void CmdAlta_Click();
  void CmdCancelar_Click();
  void CmdMaestro_Click();
  void CampoValida(helpers::BoundLineEdit* campo);
  vb::Variant EnfocaProveedor();
  void VerRelacion();
  std::string ElCodigo(const std::string& tabla, std::string& descripcion);
  void DescargarImagen();

  // Form_Load: runs once, at the first show (or when called).
  void Form_Load();
  // Form_KeyDown: F2 save, Esc cancel, F7 master service, F5 lookup. True when handled.
  bool Form_KeyDown(int keyCode, int shift);
  void ConsultarCampo();
  void CmdConsultar_Click() { ConsultarCampo(); }
  void txtFields_GotFocus(int index);
  void txtFields_LostFocus(int index);
  void txtFields_KeyDown(int index, int keyCode, int shift);
  void txtFields_Validate(int index);

  // ---- State, readable by the form's helpers and by tests ----
  int16_t CampoActual = 0;
  bool CampoError = false;
  std::unique_ptr<ado::Recordset> RsArticulo;
  std::unique_ptr<ado::Recordset> RsAuxiliar;
  std::vector<std::string> ListaSentencias;
  std::string ClasePrecio;
  vb::Variant ArticuloNuevo;
  bool Existe = false;
  vb::Currency IvaDefecto;
  bool Grabando = false;
  bool Clase2ConIvaActivo = false;
  bool MaestroConIvaActivo = false;
  vb::Currency PrecioActual, CostoActual, UtilidadActual;
  bool EsRetail = false;
  std::string CarpetaImagenes;
  std::string ListaPrecio;

  // The bound box of a DataField (any case); nullptr when none.
  helpers::BoundLineEdit* Campo(const std::string& dataField) const;
  helpers::BoundLineEdit* Descripcion(const std::string& dataField) const;  // TxtDesc by DataField
  EtiquetaDesc* Etiqueta(const std::string& dataField) const;               // lblDesc by DataField
  std::string TextoCampo(const std::string& dataField) const;
  void PonerTexto(const std::string& dataField, const std::string& texto);
  bool TieneImagen() const;
  // Value of the exempt check box (0, 1 or 2 for grayed).
  int ValorExento() const;

  // What the picture helpers work on: the form's picture boxes, boxes and images folder now.
  VistaImagen VistaDeImagen();

  // RecalcularPrecio(campo, valor, desdeUtilidad): keeps price, cost and margin consistent.
  // A derived price beyond the currency range raises error 6 and leaves the boxes alone.
  void RecalcularPrecio(std::string& campo, const std::string& valor, bool desdeUtilidad);

 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override;
  void showEvent(QShowEvent* ev) override;
  void keyPressEvent(QKeyEvent* ev) override;
  void reject() override;

 private:
  void ConstruirControles();
  void DefaultServicios();
  int IndiceDe(QObject* obj) const;
  void Seguro(const std::function<void()>& accion);
  // The form's boxes, descriptions, picture and settings as the save reads them.
  DatosArticulo LeerDatos() const;
  // Runs one save on the form's values and shows what it left: the boxes it filled, the
  // shared flags and the focus on a box whose conversion failed.
  void Guardar(const std::function<void(GuardadoArticulos&)>& accion);
  // TxtDesc(0) to (2) take the descriptions of the labels with the same index.
  void CopiarDescripciones();
  // Runs an action whose focus moves are the form's own (the save giving the focus to a
  // refused box, the reset): the box the focus leaves is not validated then.
  void SinValidarAlSalir(const std::function<void()>& accion);
  bool cargado_ = false;
  bool sinValidar_ = false;
  // The id of the article shown (AsignarDatos); "" while the form shows none. Only this
  // article is ever updated by a save.
  std::string idCargado_;
};

}  // namespace articles
