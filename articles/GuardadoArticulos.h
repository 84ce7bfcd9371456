// Saving an article: an existing one written back as one transaction script with its
// price-list row, a new one registered with its automatic code, code tables and price row.
//
// The service never touches a widget. The form reads its boxes once into DatosArticulo, hands
// over the flags it shares with the save, and afterwards writes back the boxes the save filled
// (codes, picture path), takes the flags back and gives the focus to the box of a failed
// conversion. Messages still go through ui::dialogs(); progress goes to a small sink.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "outside/runtime/Variant.h"

namespace ado { class Recordset; }

namespace articles {

// One bound box of the form.
struct CampoArticulo {
  std::string dataField;
  std::string texto;
  int maxLength = 32767;  // the box keeps at most this many characters
  bool presente = true;   // false: an empty slot of the box array
  bool puesto = false;    // the save gave it a new text, which the form shows afterwards
};

// The values of the article form a save reads.
struct DatosArticulo {
  std::vector<CampoArticulo> campos;  // the bound boxes (txtFields) in array order
  // Texts of the description boxes of category, brand and unit.
  std::string descRubro, descTipo, descUnidad;
  // Descriptions of their labels ("" while a label shows its placeholder).
  std::string etiquetaRubro, etiquetaTipo, etiquetaUnidad;
  QImage imagen;                // the article's picture; null when the picture box is empty
  std::string carpetaImagenes;  // setting RutaImagenes as the form read it
  std::string idLista;          // the price list of the save (pIdLista)
  // The article the form loaded ("" none): the only one an update may write.
  std::string idCargado;
  bool esRetail = false;

  // Index of the box bound to a DataField (blanks and letter case ignored); -1 when none.
  int Indice(const std::string& dataField) const;
  // The text of a box; error 9 when no box is bound to the field.
  std::string Texto(const std::string& dataField) const;
  // Gives a box a new text, cut to what the box can hold; error 9 when there is no box.
  void Poner(const std::string& dataField, const std::string& texto);
  bool TieneImagen() const { return !imagen.isNull(); }
};

// A supplier account by code (or optional code): leaves the row in rs (Codigo, TipoVista).
using BuscarCuentaFn = std::function<bool(const std::string& codigo, std::unique_ptr<ado::Recordset>& rs)>;
// True when the rate is one of the configured VAT rates.
using EsAlicuotaFn = std::function<bool(float tasa)>;

// What the save reaches outside itself (the form's services of the same names). The account
// search and the VAT rates default to the session's own.
struct ServiciosGuardado {
  std::function<bool(const std::string& codigo)> buscarArticulo;
  std::function<bool(const QImage& imagen, const std::string& ruta)> guardarImagen;
  std::function<bool(const std::string& carpeta, const std::string& origen, const std::string& nombre,
                     int16_t numero, std::string& destino)>
      generarMiniaturas;
  BuscarCuentaFn buscarCuenta;
  EsAlicuotaFn esAlicuotaIva;
};

// ---- The checks of a box's validation, made again by the save before it writes ----

// True for the boxes whose text is written as an amount (sale price, cost, VAT rate) or
// feeds one (margin).
bool EsCajaDeImporte(const std::string& dataField);
// The amount of such a box: nullopt, with `mensaje` naming the box and the text, when the
// text is no amount under the regional settings, or (a stored box, not the margin) when it has
// more than four decimals, or (naming the box too) when it passes the currency range. Blank is 0.
std::optional<vb::Currency> LeerImporte(const std::string& dataField, const std::string& texto,
                                        std::string& mensaje);
// An amount written by a save that the engine would not keep exactly (more than `cifras`
// significant digits in a number that is not whole; 0: every amount is kept): the refusal
// naming the box and the limit, "" when it is kept. The margin is never written.
std::string ErrorImporteGuardable(const std::string& dataField, const std::string& texto, vb::Currency importe,
                                  int cifras);
// A code box (bar code, unit, category, brand, family, supplier article code and account):
// the refusal naming the box and the first letter the family's Windows-1252 files cannot hold,
// "" when there is none or the box holds no code.
std::string ErrorCodigo(const std::string& dataField, const std::string& texto);
// The VAT rate's rule: "" when accepted (0 always is).
std::string ErrorAlicuota(vb::Currency tasa, const EsAlicuotaFn& esAlicuotaIva);
// The supplier account's rule on the typed text: "" when blank or when it names a supplier or
// a client. `codigo` receives the code of the account found (the typed text may be its
// optional code).
std::string ErrorCuenta(const std::string& texto, const BuscarCuentaFn& buscarCuenta, std::string& codigo);

// Where the save reports while it searches a free article code.
class AvisosGuardado {
 public:
  virtual ~AvisosGuardado() = default;
  // The form's process line (LblProceso).
  virtual void Proceso(const std::string& /*texto*/) {}
  // Lets the window system run pending events.
  virtual void Ceder() {}
};

class GuardadoArticulos {
 public:
  GuardadoArticulos(DatosArticulo& datos, std::unique_ptr<ado::Recordset>& rsArticulo, ServiciosGuardado servicios,
                    AvisosGuardado& avisos);

  // The article of the form written back (also complete for a new article).
  void ActualizarDatos();
  // The save key's work: an existing bar code goes to ActualizarDatos, otherwise a new article.
  void AltaArticulos();

  // ---- State shared with the form: set by it before a save, read back after ----
  bool Existe = false;
  vb::Variant ArticuloNuevo;
  bool CampoError = false;
  std::string CodArtNuevo;
  std::string ClasePrecio;
  std::string ListaPrecio;
  std::vector<std::string> ListaSentencias;
  // The box that gets the focus after a failed conversion; -1 none.
  int CampoConFoco = -1;

 private:
  struct Preparacion;
  // Gathering and checking: no statement is sent.
  Preparacion Preparar();
  bool VerificarCampos(int& posicion);
  bool VerificarArticulo();
  bool CargadoPresente();
  void CodigosDesdeDescripciones(Preparacion& p);
  void SentenciaArticulo(const Preparacion& p);
  void SentenciaPrecioExistente(const Preparacion& p);
  void SentenciasEquivalencias();
  bool PrepararAlta(Preparacion& p);
  std::string CodigoAutomatico(bool& ok);
  std::string SentenciaPrecioAlta(const std::string& id25, const std::string& tipoLista);
  std::string SentenciaArticuloAlta(const Preparacion& p);
  // Writing: the statements gathered, run as one script; an update's also confirms, in its
  // transaction, that the loaded article is still there.
  bool EjecutarGuion(bool esActualizacion);
  void CodigoBarraAutomatico(const std::string& id25);
  void GuardarImagen(const std::string& archivo, const std::string& nombre);

  DatosArticulo& datos_;
  std::unique_ptr<ado::Recordset>& rsArticulo_;
  ServiciosGuardado servicios_;
  AvisosGuardado& avisos_;
};

// The text of a code right-aligned to a width (AlinearDerecha of the helper library).
std::string Alinear(const std::string& texto, int ancho);

// A currency value as the platform writes it: regional decimal sign, no thousands
// separators, no trailing zeros.
std::string TextoMoneda(vb::Currency c);

// The code of a description in an auxiliary table, found or created (see FrmArtAlta::ElCodigo);
// "" when the new row was refused. The description loses apostrophes, double quotes, commas and
// control characters.
std::string ElCodigoAuxiliar(const std::string& tabla, std::string& descripcion);
// The two statements that keep one code table in step with the form (insert when missing,
// update the description when present); `tabla` 0 categories, 1 types, 2 units.
std::vector<std::string> SentenciasTablaCodigo(int tabla, const std::string& codigo,
                                               const std::string& descAlta, const std::string& descCambio);
// ElCodigoAuxiliar for a save, which writes nothing before its script: the code of a
// category, type or unit description found, or the next free one, with the statement that
// registers it appended to `altas`.
std::string CodigoParaGuardar(const std::string& tabla, std::string& descripcion, std::vector<std::string>& altas);
// The statements of the code tables of the three codes appended to `sentencias`, for a save's
// script; empty codes are skipped.
void SentenciasTablasCodigo(const std::string codigos[3], const std::string descAlta[3],
                            const std::string descCambio[3], std::vector<std::string>& sentencias);

}  // namespace articles
