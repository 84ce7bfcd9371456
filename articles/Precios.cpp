// Keeping sale price, cost and margin consistent: price from cost and margin (with VAT added
// when sale prices carry it), margin from price and cost (VAT removed first).
#include <stdexcept>

#include "articles/FrmArtAlta.h"
#include "articles/PasoRegistrado.h"
#include "common/Common.h"
#include "outside/helpers/Helpers.h"
#include "outside/runtime/Strings.h"

namespace articles {

namespace {

// One step; a failing step is logged and skipped, and its value keeps what it had.
template <class F>
void Paso(F&& f) {
  PasoRegistrado("CalcularPrecio", std::forward<F>(f));
}

// Amounts are read by the rule of the amount boxes: the program's own texts always pass it.
vb::Currency Moneda(const std::string& texto) { return gFunciones().MonedaSinDuda(texto); }

// True when a box's text is an amount; false when its validation refuses it (a text beyond
// the range is a failing step, logged).
bool Legible(const std::string& texto) {
  bool ok = false;
  Paso([&] { ok = gFunciones().LeerMoneda(texto).has_value(); });
  return ok;
}

}  // namespace

SalidaPrecio CalcularPrecio(EntradaPrecio e) {
  SalidaPrecio out;
  if (vb::EqualsText(e.campo, "UTL_P1")) e.campo = "Precio";

  // Nothing is derived from a box that holds no amount: the operator sees the refused text,
  // never a price or margin worked out from another reading of it.
  const bool conUtilidad = e.desdeUtilidad || vb::EqualsText(e.campo, "Costo");
  const bool conPrecio = !conUtilidad && vb::EqualsText(e.campo, "Precio");
  if (!Legible(e.costo) || !Legible(e.tasaIva) || (conUtilidad && !Legible(e.utilidad)) ||
      (conPrecio && !Legible(e.precio)))
    return out;

  vb::Currency costo, precio, tasa, utilidad;
  Paso([&] { costo = Moneda(e.costo); });
  if (conPrecio) Paso([&] { precio = Moneda(e.precio); });  // otherwise derived, never read
  Paso([&] { tasa = Moneda(e.tasaIva); });
  Paso([&] {
    if (tasa.scaled == 0 && e.piva) tasa = gFunciones().ValorMoneda(e.piva());  // a setting, as the form reads it
  });

  // The sixth letter of the field's name decides whether second-class settings apply.
  const bool aplicaIva = [&] {
    if (e.exento != 0) return false;
    bool clase2 = vb::EqualsText(vb::Mid(e.campo, 6, 1), "2") && e.clase2ConIva;
    return clase2 || e.maestroConIva;
  }();

  // A price beyond the currency range raises error 6 to the caller: skipping the step would
  // write a price that was never derived.
  auto precioDesdeUtilidad = [&] {
    vb::Currency recargo = vb::Currency::fromDouble((utilidad * costo).toDouble() / 100.0);
    precio = costo + recargo;
    if (aplicaIva) precio = vb::Currency::fromDouble((tasa.toDouble() / 100.0 + 1.0) * precio.toDouble());
    Paso([&] { out.textoPrecio = FmtMoneda(TextoMoneda(precio), vb::Variant(int16_t(-1)), false).text(); });
    out.precioActual = precio;
  };

  if (e.desdeUtilidad) {
    Paso([&] { utilidad = Moneda(e.utilidad); });
    if (!(utilidad.scaled > 0)) return out;
    precioDesdeUtilidad();
    return out;
  }

  if (vb::EqualsText(e.campo, "Costo")) {
    Paso([&] { utilidad = Moneda(e.utilidad); });
    if (utilidad.scaled > 0) precioDesdeUtilidad();
    return out;
  }
  if (!vb::EqualsText(e.campo, "Precio")) return out;

  Paso([&] {
    if (aplicaIva) precio = vb::Currency::fromDouble(precio.toDouble() / (tasa.toDouble() / 100.0 + 1.0));
  });
  // Without a cost there is no margin: it keeps what it had (not an error worth a log line).
  Paso([&] {
    if (costo.scaled == 0) return;
    utilidad = vb::Currency::fromDouble((precio * vb::Currency::fromScaled(1000000)).toDouble() / costo.toDouble() -
                                        100.0);
  });
  Paso([&] { utilidad = Moneda(FmtMoneda(TextoMoneda(utilidad), vb::Variant(int16_t(-1)), false).text()); });
  out.utilidadActual = utilidad;
  Paso([&] { out.textoUtilidad = costo < precio ? TextoMoneda(utilidad) : std::string("0"); });
  return out;
}

void FrmArtAlta::RecalcularPrecio(std::string& campo, const std::string& /*valor*/, bool desdeUtilidad) {
  if (vb::EqualsText(campo, "UTL_P1")) campo = "Precio";
  EntradaPrecio e;
  e.campo = campo;
  e.desdeUtilidad = desdeUtilidad;
  Paso([&] { e.costo = TextoCampo("Costo"); });
  Paso([&] { e.precio = TextoCampo("Precio"); });
  Paso([&] { e.tasaIva = TextoCampo("TasaIva"); });
  Paso([&] { e.utilidad = TextoCampo("Utl_P1"); });
  e.exento = ValorExento();
  e.clase2ConIva = Clase2ConIvaActivo;
  e.maestroConIva = MaestroConIvaActivo;
  e.piva = [] { return Cfg("PIVA"); };
  SalidaPrecio s = CalcularPrecio(e);
  Paso([&] {
    if (s.textoPrecio) PonerTexto("Precio", *s.textoPrecio);
  });
  if (s.precioActual) PrecioActual = *s.precioActual;
  if (s.utilidadActual) UtilidadActual = *s.utilidadActual;
  Paso([&] {
    if (s.textoUtilidad) PonerTexto("Utl_P1", *s.textoUtilidad);
  });
}

}  // namespace articles
