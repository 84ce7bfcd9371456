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
  bool esRetail = false;

  // Index of the box bound to a DataField (blanks and letter case ignored); -1 when none.
  int Indice(const std::string& dataField) const;
  // The text of a box; error 9 when no box is bound to the field.
  std::string Texto(const std::string& dataField) const;
  // Gives a box a new text, cut to what the box can hold; error 9 when there is no box.
  void Poner(const std::string& dataField, const std::string& texto);
  bool TieneImagen() const { return !imagen.isNull(); }
};

// What the save reaches outside itself (the form's services of the same names).
struct ServiciosGuardado {
  std::function<bool(const std::string& codigo)> buscarArticulo;
  std::function<bool(const QImage& imagen, const std::string& ruta)> guardarImagen;
  std::function<bool(const std::string& carpeta, const std::string& origen, const std::string& nombre,
                     int16_t numero, std::string& destino)>
      generarMiniaturas;
};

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
  std::string CodigoAutomatico(bool& ok);
  std::string SentenciaPrecioAlta(const std::string& id25, const std::string& tipoLista);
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
// Runs the statements of the code tables of the three codes, each on its own, showing the
// first error of each; empty codes are skipped.
void ActualizarTablasCodigo(const std::string codigos[3], const std::string descAlta[3],
                            const std::string descCambio[3]);

}  // namespace articles
