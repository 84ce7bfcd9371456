// Annulment of a transmission: the rows it marked get TRANSMISION 0 again and its log row is
// flagged as annulled, all or nothing.
#include <functional>
#include <string>
#include <vector>

#include "db/DB_Dll.h"
#include "export/RegistroTransmision.h"
#include "export/ReglasTabla.h"
#include "export/Restos.h"
#include "export/Transmision.h"
#include "outside/data/Ado.h"
#include "outside/data/Transaction.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Strings.h"

namespace envio {

bool MotorTransmision::AnularTransmision(long numero, const std::string& tipo, long id) {
  MarcaEnCurso enCurso(enCurso_);
  if (!enCurso.Tomado()) return false;
  bool r = false;
  if (vb::EqualsText(tipo, "T")) r = AnularT(numero);
  else if (vb::EqualsText(tipo, "M")) r = AnularM(numero, id);
  // Its archive, if a killed run left one in place, must not travel as finished. A folder a run
  // holds now is settled by that run, or by whoever holds it next: the operator is told.
  if (r)
    for (const auto& carpeta : ApartarRestosDeAnulada(db(), numero, vb::EqualsText(tipo, "M") ? id : 0))
      ui::dialogs().MsgBox("La carpeta " + carpeta +
                               " está en uso por una transmisión en curso: su archivo comprimido se revisará "
                               "cuando quede libre.",
                           ui::vbInformation, "");
  return r;
}

namespace {

struct PasoAnulacion {
  std::string tabla;
  std::string sentencia;  // empty: the table is shown but has nothing to reset
};

}  // namespace

// Runs the reset statements and the final flag in one transaction, with one progress window.
// Cancel or any error rolls everything back, so a later annulment starts from the same state.
// `reservar`, first in the transaction, returns "" or why the annulment must not go on.
static bool EjecutarAnulacion(DB_Dll& db, AvisosTransmision& avisos, const std::vector<PasoAnulacion>& pasos,
                              const std::string& marcar,
                              const std::function<long(const std::string&)>& ejecutar,
                              const std::function<std::string()>& reservar = {}) {
  ado::Connection& cn = db.gCnn;
  avisos.MostrarProgreso("Anulando Transmision...", true);  // the family's title, unaccented
  try {
    // Rolled back before the handler below runs when anything fails.
    ado::Transaction tx(cn);
    if (const std::string motivo = reservar ? reservar() : ""; !motivo.empty()) {
      tx.rollback();
      avisos.CerrarProgreso();
      ui::dialogs().MsgBox(motivo, ui::vbInformation, "");
      return false;
    }
    const size_t total = pasos.size();
    for (size_t i = 0; i < total; ++i) {
      avisos.Ceder();
      if (avisos.ActualizarProgreso(pasos[i].tabla, std::to_string(i + 1) + " de " + std::to_string(total))) {
        tx.rollback();
        avisos.CerrarProgreso();
        return false;
      }
      if (!pasos[i].sentencia.empty()) ejecutar(pasos[i].sentencia);
    }
    ejecutar(marcar);
    tx.commit();
  } catch (...) {
    vb::VbError e = vb::AsVbError(std::current_exception());
    avisos.CerrarProgreso();
    std::string texto = cn.errors().Count() > 0 ? cn.errors().Item(0).Description : e.description();
    ui::dialogs().MsgBox(texto, ui::vbOKOnly, "");
    return false;
  }
  avisos.CerrarProgreso();
  return true;
}

// What an annulment of a number without a row says.
static std::string SinTransmision(const std::string& n, const char* tipo) {
  return "No existe la transmisión N° " + n + " de tipo " + tipo + " en MV_TRANSMISIONES: no se anuló nada.";
}

bool MotorTransmision::AnularM(long numero, long id) {
  const std::string n = std::to_string(numero);
  std::vector<PasoAnulacion> pasos;
  auto agregar = [&](const std::string& t) {
    PasoAnulacion p{t, ""};
    // A table without the column holds no mark to undo.
    if (db().ExisteTablaDB(t) && db().ExisteCampoDB(t, "TRANSMISION"))
      p.sentencia = "UPDATE " + t + " SET TRANSMISION = 0 WHERE TRANSMISION = " + n;
    pasos.push_back(std::move(p));
  };
  for (const char* t : kTablasMaestras) agregar(t);
  for (const char* t : kTablasOpcionales)
    if (db().ExisteTablaDB(t)) agregar(t);
  // Only a transmission still unfinished when this commits: one that closed meanwhile stays.
  RegistroTransmision registro = Registro();
  auto reservar = [&]() -> std::string {
    switch (registro.ReservarAnulacion(numero, id)) {
      case EstadoRegistro::Cerrada:
        return "La transmisión N° " + n + " terminó antes de que se anulara: queda como está, sin anular.";
      case EstadoRegistro::Anulada: return "La transmisión N° " + n + " ya estaba anulada.";
      case EstadoRegistro::SinRegistro: return SinTransmision(n, "M");
      default: break;
    }
    // The rows marked with the number were sent by the delivered one: they stay marked.
    if (registro.OtraEntregada(numero, id))
      for (auto& p : pasos) p.sentencia.clear();
    return "";
  };
  return EjecutarAnulacion(db(), avisos_, pasos, RegistroTransmision::SentenciaAnulacion(numero, "M", id),
                           [this](const std::string& s) { return Ejecutar(s); }, reservar);
}

bool MotorTransmision::AnularT(long numero) {
  const std::string n = std::to_string(numero);
  std::vector<PasoAnulacion> pasos;
  for (const char* t : kTablasAnulacionT) {
    PasoAnulacion p{t, ""};
    if (ReglaDe(t).auxiliaresT) {
      // Its own rows keep their number; the auxiliary rows go, every row of an application that
      // this transmission carried (whatever transmission the row itself names).
      if (db().ExisteTablaDB("AUX_MV_APLICACION_TR"))
        p.sentencia = "DELETE AUX_MV_APLICACION_TR WHERE IDAPLICACION IN (SELECT IDAPLICACION FROM "
                      "AUX_MV_APLICACION_TR WHERE TRANSMISION = " + n + ")";
    } else if (db().ExisteTablaDB(t) && db().ExisteCampoDB(t, "TRANSMISION")) {
      p.sentencia = "update " + std::string(t) + " set transmision = 0 WHERE TRANSMISION = " + n;
    }
    pasos.push_back(std::move(p));
  }
  RegistroTransmision registro = Registro();
  auto reservar = [&]() -> std::string { return registro.ExisteTipoT(numero) ? "" : SinTransmision(n, "T"); };
  return EjecutarAnulacion(db(), avisos_, pasos, RegistroTransmision::SentenciaAnulacion(numero, "T"),
                           [this](const std::string& s) { return Ejecutar(s); }, reservar);
}

}  // namespace envio
