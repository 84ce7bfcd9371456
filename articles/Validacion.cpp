// The check of one field of the article form as the operator leaves it or confirms it.
#include <QApplication>

#include "articles/FrmArtAlta.h"
#include "articles/ImagenArticulo.h"
#include "common/Common.h"
#include "db/DB_Dll.h"
#include "outside/data/Ado.h"
#include "outside/helpers/Helpers.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Strings.h"

namespace articles {

namespace {

using helpers::BoundLineEdit;

// Kind of check a field gets; no entry of kReglas uses Ninguno, so its case in the switch below
// only ends the switch.
enum class Tipo { Ninguno, Codigo, Utilidad, Iva, Costo, Precio, Auxiliar, Cuenta, CodigoProveedor };

// Ties a bound field's DataField to its check; tabla and columna are read only by Auxiliar rules,
// and every other entry leaves them empty.
struct Regla {
  const char* campo;
  Tipo tipo;
  const char* tabla;
  const char* columna;
};
// Searched with vb::EqualsText against the field's DataField; the search keeps the last match, so
// of two entries for one field the later one would decide.
constexpr Regla kReglas[] = {
    {"Codigo", Tipo::Codigo, "", ""},
    {"Utl_P1", Tipo::Utilidad, "", ""},
    {"TasaIVA", Tipo::Iva, "", ""},
    {"Costo", Tipo::Costo, "", ""},
    {"Precio", Tipo::Precio, "", ""},
    {"IdUnidad", Tipo::Auxiliar, "v_ta_unidad", "idunidad"},
    {"idTipo", Tipo::Auxiliar, "v_ta_tipoarticulo", "idTipo"},
    {"idRubro", Tipo::Auxiliar, "v_ta_rubros", "idRubro"},
    {"CuentaProveedor", Tipo::Cuenta, "", ""},
    {"CodigoArtProveedor", Tipo::CodigoProveedor, "", ""},
};

}  // namespace

// Fills each of the three TxtDesc boxes (0 to 2) from the Descripcion() of the matching label;
// both branches of the code lookup call it after filling the record or the description.
void FrmArtAlta::CopiarDescripciones() {
  // A label's placeholder is no description: copied, the save would register it.
  for (int i = 0; i < 3; ++i) TxtDesc(i)->setText(QString::fromStdString(lblDesc(i)->Descripcion()));
}

// Clears CampoError, refuses a bad code at once, then collects the matched rule's work as steps
// that vb::RunSteps runs in order with one error handler; a collected message is shown only if
// CampoError ends set. A null field returns with CampoError false.
void FrmArtAlta::CampoValida(BoundLineEdit* campo) {
  CampoError = false;
  if (!campo) return;
  std::string valor = campo->Text();
  const std::string nombre = campo->DataField();
  std::string mensaje;

  // A code the family's files cannot carry is refused before it is looked up, also in a code
  // box that has no other rule (the family).
  mensaje = ErrorCodigo(nombre, valor);
  if (!mensaje.empty()) {
    CampoError = true;
    ui::dialogs().MsgBox(mensaje, ui::vbCritical, "Aviso al operador...");
    return;
  }

  // A field with no rule stops here, having passed only the code check.
  const Regla* regla = nullptr;
  for (const Regla& r : kReglas)
    if (vb::EqualsText(nombre, r.campo)) regla = &r;
  if (!regla) return;

  auto& fg = gFunciones();
  DB_Dll& db = ConexionDB();
  // Each step is a lambda capturing valor, mensaje, importe and the locals by reference, so they
  // must run before this function returns; the amount step is pushed first, so it fills importe
  // before the rule's own step reads it.
  std::vector<vb::Step> pasos;
  // Stays empty for a field that is not an amount box, and then the Utilidad, Iva, Costo and
  // Precio steps return without acting.
  std::optional<vb::Currency> importe;

  // A text that is no amount is refused before anything follows from it.
  if (EsCajaDeImporte(nombre)) {
    // mensaje is handed to LeerImporte; a failed read sets CampoError, so the final block shows
    // that message.
    pasos.push_back([&] {
      importe = LeerImporte(nombre, valor, mensaje);
      if (!importe) CampoError = true;
    });
  }
  switch (regla->tipo) {
    case Tipo::Codigo:
      pasos.push_back([&] {
        // A blank code puts the form into new-article mode and drops the loaded id without any
        // lookup.
        if (vb::Trim(valor).empty()) {
          ArticuloNuevo = true;
          Existe = false;
          idCargado_.clear();
          return;
        }
        // The trimmed code goes through fg.AlinearDerecha with 25 before it is looked up in
        // codigobarra; the CodigoProveedor step treats codes the same way.
        std::string codigo = fg.AlinearDerecha(vb::Trim(valor), 25);
        // Made on first use and kept across calls; ExisteEnTabla receives it.
        if (!RsArticulo) RsArticulo = std::make_unique<ado::Recordset>();
        if (db.ExisteEnTabla("V_MA_ARTICULOS", codigo, "codigobarra", RsArticulo.get(), 8, "", true)) {
          // Found: the record's data are assigned and relations shown before the descriptions are
          // copied, then the form marks the article as existing.
          AsignarDatos();
          VerRelacion();
          CopiarDescripciones();
          ArticuloNuevo = false;
          Existe = true;
        } else {
          // Not found: the Descripcion box gets ObtenerDescMaestra's text for the typed code,
          // which CopiarDescripciones then spreads to the three boxes.
          std::string desc = ObtenerDescMaestra(valor, false, "");
          if (BoundLineEdit* d = Campo("Descripcion")) d->SetText(desc);
          CopiarDescripciones();
          ArticuloNuevo = true;
          Existe = false;
          idCargado_.clear();
        }
      });
      // Runs after the lookup whether the code was found or not, and fetches a picture only when
      // the form has none.
      pasos.push_back([&] {
        if (!TieneImagen()) DescargarImagen();
      });
      break;
    case Tipo::Utilidad:
      pasos.push_back([&] {
        if (!importe) return;
        // valor is rewritten as currency text before it reaches RecalcularPrecio; nombre is const,
        // hence the copy n.
        valor = TextoMoneda(*importe);
        if (!Grabando) {
          std::string n = nombre;
          RecalcularPrecio(n, valor, true);
        }
      });
      break;
    case Tipo::Iva:
      pasos.push_back([&] {
        // A blank rate is accepted without the rate check; otherwise CampoError follows exactly
        // whether ErrorAlicuota returned a message.
        if (!importe || vb::Trim(valor).empty()) return;
        mensaje = ErrorAlicuota(*importe, servicios.esAlicuotaIva);
        CampoError = !mensaje.empty();
      });
      break;
    case Tipo::Costo:
      pasos.push_back([&] {
        if (!importe) return;
        // While saving the value is only remembered.
        if (!Grabando && *importe != CostoActual) {
          std::string n = nombre;
          RecalcularPrecio(n, valor, false);
        }
        // Remembered even while saving, so the next edit compares against it: with CostoActual 10,
        // typing 10 again recalculates nothing, typing 12 recalculates and stores 12.
        CostoActual = *importe;
      });
      break;
    case Tipo::Precio:
      pasos.push_back([&] {
        if (!importe) return;
        // While saving the value is only remembered.
        if (!Grabando && *importe != PrecioActual) {
          std::string n = nombre;
          RecalcularPrecio(n, valor, false);
        }
        PrecioActual = *importe;
      });
      break;
    case Tipo::Auxiliar:
      pasos.push_back([&] {
        // The rule's view is searched by its column; on a hit the Descripcion column fills both
        // the label and the description box found by that column name.
        if (!RsAuxiliar) RsAuxiliar = std::make_unique<ado::Recordset>();
        const std::string columna = regla->columna;
        if (db.ExisteEnTabla(regla->tabla, valor, columna, RsAuxiliar.get(), 8, "", true)) {
          const QString desc = QString::fromStdString(fg.TextoDeCampo(RsAuxiliar->Fields("Descripcion")));
          if (EtiquetaDesc* e = Etiqueta(columna)) e->setText(desc);
          if (BoundLineEdit* d = Descripcion(columna)) d->setText(desc);
        } else if (BoundLineEdit* d = Descripcion(columna)) {
          // The save finds or creates the code from the description typed there.
          d->setFocus();
        }
      });
      break;
    case Tipo::Cuenta:
      pasos.push_back([&] {
        // A blank account is accepted untouched.
        if (vb::Trim(valor).empty()) return;
        std::string codigo;
        mensaje = ErrorCuenta(valor, servicios.buscarCuenta, codigo);
        if (codigo != valor) {
          // Found: the box shows the account's code, also when it is refused.
          valor = codigo;
          campo->SetText(valor);
        }
        if (!mensaje.empty()) {
          CampoError = true;
          return;
        }
        // Only an accepted account reaches here: relations are shown, the box text is set again
        // and focus moves on.
        VerRelacion();
        campo->SetText(valor);
        EnfocaProveedor();
      });
      break;
    case Tipo::CodigoProveedor:
      pasos.push_back([&] {
        if (vb::Trim(valor).empty()) return;
        // When there is no cuentaproveedor box the account compared is the empty string.
        std::string cuenta = Campo("cuentaproveedor") ? TextoCampo("cuentaproveedor") : std::string();
        // Both values go through db.SQLValue with a single quote, the code aligned like the
        // article code.
        std::string sql = "select idarticulo from v_ma_articulos where cuentaproveedor= " +
                          db.SQLValue(cuenta, "'").text() + " and codigoartproveedor=" +
                          db.SQLValue(fg.AlinearDerecha(vb::Trim(valor), 25), "'").text();
        ado::Recordset rs;
        db.AbrirRecordset(sql, rs, nullptr, 0, 1, -1, true);
        // BOF and Eof both false means a row matched; only a new article (Existe false) is warned,
        // and the warning leaves CampoError unset.
        if (!rs.BOF() && !rs.Eof() && !Existe) {
          ui::dialogs().MsgBox("El Codigo Ingresado para ese proveedor ya existe!!!\r\nEs solo un aviso, puede continuar",
                               ui::vbInformation, "Atencion");
        }
      });
      break;
    case Tipo::Ninguno:
      break;
  }

  // Any step's error lands here: number 340 returns 5 without further handling, every other error
  // goes to db.TratamientoErrores tagged CAMPO_VALIDA and its result goes back to RunSteps.
  vb::RunSteps(pasos, [&](const vb::VbError& e) -> int {
    if (e.number() == 340) return 5;
    // An amount beyond the range is refused like any other that cannot be stored.
    if (EsCajaDeImporte(nombre)) CampoError = true;
    return db.TratamientoErrores(e, std::nullopt, std::string("CAMPO_VALIDA"));
  });

  // Shown once and cleared; an error set by the handler with no message shows no box here.
  if (CampoError && !mensaje.empty()) {
    ui::dialogs().MsgBox(mensaje, ui::vbCritical, "Aviso al operador...");
    mensaje.clear();
  }
}

}  // namespace articles
