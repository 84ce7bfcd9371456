// The save key of the article form: the form's values go to the article service once, and
// what the save left comes back to the boxes and flags.
#include <QCoreApplication>

#include "articles/FrmArtAlta.h"
#include "articles/ImagenArticulo.h"
#include "outside/helpers/Helpers.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Strings.h"

namespace articles {

namespace {

using helpers::BoundLineEdit;

const char* const kFaltaDescripcion = "Debe ingresar la Descripción del articulo antes de grabar";

// The form's process line and event pump, for the search of a free article code.
class AvisosFormulario : public AvisosGuardado {
 public:
  explicit AvisosFormulario(QLabel* proceso) : proceso_(proceso) {}
  void Proceso(const std::string& texto) override { proceso_->setText(QString::fromStdString(texto)); }
  void Ceder() override { QCoreApplication::processEvents(); }

 private:
  QLabel* proceso_;
};

}  // namespace

DatosArticulo FrmArtAlta::LeerDatos() const {
  DatosArticulo d;
  for (int i = txtFields.LBound(); i <= txtFields.UBound(); ++i) {
    CampoArticulo c;
    if (BoundLineEdit* caja = txtFields.at(i)) {
      c.dataField = caja->DataField();
      c.texto = caja->Text();
      c.maxLength = caja->maxLength();
    } else {
      c.presente = false;
    }
    d.campos.push_back(std::move(c));
  }
  auto desc = [this](const char* campo) {
    BoundLineEdit* c = Descripcion(campo);
    return c ? c->Text() : std::string();
  };
  auto etiqueta = [this](const char* campo) {
    EtiquetaDesc* e = Etiqueta(campo);
    return e ? e->Descripcion() : std::string();
  };
  d.descRubro = desc("idRubro");
  d.descTipo = desc("idTipo");
  d.descUnidad = desc("idunidad");
  d.etiquetaRubro = etiqueta("idRubro");
  d.etiquetaTipo = etiqueta("idTipo");
  d.etiquetaUnidad = etiqueta("idunidad");
  if (TieneImagen()) d.imagen = PicLogo->Picture();
  d.carpetaImagenes = CarpetaImagenes;
  d.idLista = pIdLista;
  d.idCargado = idCargado_;
  d.esRetail = EsRetail;
  return d;
}

void FrmArtAlta::Guardar(const std::function<void(GuardadoArticulos&)>& accion) {
  DatosArticulo datos = LeerDatos();
  AvisosFormulario avisos(LblProceso);
  ServiciosGuardado s{servicios.buscarArticulo, servicios.guardarImagen, servicios.generarMiniaturas,
                      servicios.buscarCuenta, servicios.esAlicuotaIva};
  GuardadoArticulos g(datos, RsArticulo, std::move(s), avisos);
  g.Existe = Existe;
  g.ArticuloNuevo = ArticuloNuevo;
  g.CampoError = CampoError;
  g.CodArtNuevo = CodArtNuevo;
  g.ClasePrecio = ClasePrecio;
  g.ListaPrecio = ListaPrecio;
  g.ListaSentencias = std::move(ListaSentencias);

  auto mostrar = [&] {
    // A refused or rolled-back save leaves the boxes and the form's mode as the operator had
    // them: what it filled in was never stored.
    if (!g.CampoError) {
      for (size_t i = 0; i < datos.campos.size(); ++i)
        if (datos.campos[i].puesto)
          if (BoundLineEdit* c = txtFields.at(static_cast<int>(i))) c->SetText(datos.campos[i].texto);
      Existe = g.Existe;
      ArticuloNuevo = g.ArticuloNuevo;
    }
    CampoError = g.CampoError;
    CodArtNuevo = g.CodArtNuevo;
    ClasePrecio = g.ClasePrecio;
    ListaPrecio = g.ListaPrecio;
    ListaSentencias = std::move(g.ListaSentencias);
    if (BoundLineEdit* c = txtFields.at(g.CampoConFoco)) SinValidarAlSalir([&] { c->setFocus(); });
  };
  try {
    accion(g);
  } catch (...) {
    mostrar();
    throw;
  }
  mostrar();
}

void FrmArtAlta::ActualizarDatos() {
  Guardar([](GuardadoArticulos& g) { g.ActualizarDatos(); });
}

vb::Variant FrmArtAlta::AltaArticulos() {
  Guardar([](GuardadoArticulos& g) { g.AltaArticulos(); });
  return vb::Variant();
}

void FrmArtAlta::CmdAlta_Click() {
  BoundLineEdit* desc = txtFields.at(1);
  if (!desc || vb::Trim(desc->Text()).empty()) {
    // Nothing to save: said, and the form stays with the operator's values.
    ui::dialogs().MsgBox(kFaltaDescripcion, ui::vbCritical, "Aviso al operador...");
    if (desc) SinValidarAlSalir([&] { desc->setFocus(); });
    return;
  }
  Grabando = true;
  // The save's outcome decides: the focus it moves and the reset validate no box, so nothing
  // clears a refusal once it was said. The opener hears "accepted" only of a save that wrote.
  bool guardado = false;
  SinValidarAlSalir([&] {
    AltaArticulos();
    guardado = !CampoError;
    if (guardado) {
      pAceptar = -1;
      Inicializa();
    }
  });
  if (!guardado) {
    // Refused or rolled back: the operator's values stay on screen to be mended.
    Grabando = false;
    return;
  }
  if (!DesdeConsulta) hide();
}

vb::Variant FrmArtAlta::PonerCodigo() {
  PonerTexto("Codigo", vb::Trim(CodArtNuevo));
  CodArtNuevo.clear();
  return vb::Variant();
}

}  // namespace articles
