#include "common/ScriptSQL.h"

#include <cstdio>

#include "common/Errores.h"
#include "common/Formato.h"
#include "common/Sesion.h"
#include "db/DB_Dll.h"
#include "outside/data/Ado.h"
#include "outside/data/SqlTokens.h"
#include "outside/helpers/FuncionesGenerales.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Strings.h"
#include "outside/runtime/Variant.h"

std::vector<CampoValor>& gCamposValores() { return SesionActual().gCamposValores; }

namespace {

// A number as SQL text with "." (through Currency, as the family does: 4 decimals), read by
// the rule of the amount boxes: a text that is no amount is an error, never another number.
std::string NumeroSQL(const std::string& valor) {
  return db::SqlCurrency(gFunciones().MonedaSinDuda(valor));
}

// The condition's own WHERE: a word of its code, never one inside a literal, comment or name.
bool TieneWhere(const std::string& condicion) {
  bool hay = false;
  ado::sql::ScanTokens(condicion, [&](const ado::sql::Token& t) { hay = hay || ado::sql::IsWord(condicion, t, "WHERE"); });
  return hay;
}

}  // namespace

void AgregarCampoValor(const std::string& campo, std::string& valor, const std::string& tipo, bool nuevo) {
  auto& lista = gCamposValores();
  if (nuevo) lista.assign(1, CampoValor{});
  else lista.emplace_back();
  CampoValor& cv = lista.back();
  cv.Campo = campo;
  // A text keeps its apostrophes, doubled inside the literal; a number or a bare value cannot
  // hold one, so there it is dropped and cannot end the statement early.
  if (vb::EqualsText(valor, "NULL")) cv.Valor = "Null";
  else if (tipo == "'") cv.Valor = db::Quote(valor);
  else if (tipo == "@") cv.Valor = NumeroSQL(vb::Replace(valor, "'", "", false));
  else cv.Valor = vb::Replace(valor, "'", "", false);
}

void AgregarCampoSegunTipo(ado::Recordset& rs, std::string& campo, std::string& valor, bool nuevo) {
  campo = vb::Replace(vb::Replace(campo, "[", "", false), "]", "", false);
  ado::Field& f = rs.Fields(campo);
  DB_Dll& cn = ConexionDB();
  vb::Variant tipo(static_cast<int32_t>(f.Type));
  if (cn.ADOText(tipo)) {
    if (vb::Trim(valor).empty()) {
      std::string nulo = "Null";
      AgregarCampoValor(campo, nulo, "'", nuevo);
    } else if (f.DefinedSize >= 30) {
      std::string v = vb::Trim(valor);
      AgregarCampoValor(campo, v, "'", nuevo);
    } else {
      std::string v = gFunciones().AlinearDerecha(valor, static_cast<int>(f.DefinedSize));
      AgregarCampoValor(campo, v, "'", nuevo);
    }
  } else if (cn.ADONumeric(tipo)) {
    AgregarCampoValor(campo, valor, "@", nuevo);
  } else if (cn.ADOBoolean(tipo)) {
    std::string v = TextoABooleano(valor, true) ? "1" : "0";
    AgregarCampoValor(campo, v, "'", nuevo);
  } else if (cn.ADOCurrency(tipo)) {
    AgregarCampoValor(campo, valor, "@", nuevo);
  } else if (cn.adodate(tipo)) {
    if (!vb::IsDate(valor)) {
      std::string nulo = "Null";
      AgregarCampoValor(campo, nulo, "'", nuevo);
    } else {
      // ISO text: read the same by the server under any language setting.
      int y, m, d, hh, mi, ss;
      vb::Variant(valor).toDate().toParts(y, m, d, hh, mi, ss);
      char iso[32];
      std::snprintf(iso, sizeof iso, "%04d-%02d-%02dT%02d:%02d:%02d", y, m, d, hh, mi, ss);
      std::string texto = iso;
      AgregarCampoValor(campo, texto, "'", nuevo);
    }
  } else {
    AgregarCampoValor(campo, valor, "'", nuevo);
  }
}

void ArmarSentenciaSQL(std::vector<CampoValor>& campos, std::vector<std::string>& sentencias,
                       const std::string& tabla, bool esUpdate, std::string& condicion,
                       bool conservarLista) {
  std::string sentencia;
  if (esUpdate) {
    std::string pares;
    for (size_t i = 0; i < campos.size(); ++i) {
      if (i) pares += ",";
      pares += campos[i].Campo + " = " + campos[i].Valor;
    }
    if (!TieneWhere(condicion)) condicion = " WHERE " + condicion;
    sentencia = "UPDATE " + tabla + " SET " + pares + " " + condicion;
  } else {
    std::string nombres, valores;
    for (size_t i = 0; i < campos.size(); ++i) {
      if (i) {
        nombres += ",";
        valores += ",";
      }
      nombres += campos[i].Campo;
      valores += campos[i].Valor;
    }
    sentencia = "INSERT INTO " + tabla + " (" + nombres + ") VALUES (" + valores + ")";
  }
  sentencias.push_back(sentencia);
  sentencias.emplace_back();
  if (!conservarLista) campos.assign(1, CampoValor{});
}

std::string ArmarScript(const std::vector<std::string>& sentencias) {
  std::string parte;
  for (const auto& s : sentencias)
    if (!vb::Trim(s).empty()) parte += "\r" + s;
  if (parte.empty()) return "";
  return "BEGIN TRANSACTION \r\r" + parte + "\r";
}

namespace {

struct ErroresLeidos {
  bool hubo = false;
  bool tiempoAgotado = false;  // a statement waited out the time-out (a lock another process holds)
  long primerNativo = 0;
  std::string primeraDescripcion;
  std::string texto;  // one line per error, all of them
};

ErroresLeidos LeerErrores(ado::Errors& errores) {
  ErroresLeidos r;
  if (errores.Count() == 0) return r;
  r.hubo = true;
  r.primerNativo = errores.Item(0).NativeError;
  r.primeraDescripcion = errores.Item(0).Description;
  for (const ado::Error& e : errores.items()) {
    r.texto += std::to_string(e.NativeError) + " : " + e.Description + "\r\n";
    if (e.Number == ado::adErrTimeout) r.tiempoAgotado = true;
  }
  errores.Clear();
  return r;
}

}  // namespace

void GActualizarDatoScript(const std::vector<std::string>& sentencias, bool& huboError,
                           int32_t& nroError, bool devolverDuplicado, bool devolverReferencia,
                           std::string& script, std::string& mensaje, bool mostrarMensaje,
                           const std::function<bool()>& confirmar) {
  huboError = false;
  std::string texto = ArmarScript(sentencias);
  if (texto.empty()) return;
  script = texto;
  DB_Dll& cn = ConexionDB();
  ErroresLeidos err;
  std::string ejecutado = texto;
  std::string textoMensaje;
  bool rechazado = false;  // ran without error, but `confirmar` did not find what it must have written
  auto deshacer = [&] {
    long afectados = 0;
    cn.EjecutaConsultaSQL(std::string("ROLLBACK TRANSACTION"), afectados);
    cn.gCnn.errors().Clear();
  };
  bool listo = vb::RunSteps(
      {
          [&] {
            long afectados = 0;
            // Errors of every statement, the later ones included, are in the collection.
            cn.EjecutaConsultaSQL(ejecutado, afectados);
            err = LeerErrores(cn.gCnn.errors());
          },
          [&] {
            if (err.hubo || !confirmar) return;
            try {
              rechazado = !confirmar();
            } catch (...) {
              // Never leaves the transaction open behind the error, nor commits after it.
              rechazado = huboError = true;
              deshacer();
              throw;
            }
            if (!rechazado) return;
            deshacer();
            huboError = true;
          },
          [&] {
            if (!err.hubo && !rechazado) {
              // The COMMIT is checked like the script: its failure is a failure of the script.
              long afectados = 0;
              cn.EjecutaConsultaSQL(std::string("COMMIT TRANSACTION"), afectados);
              err = LeerErrores(cn.gCnn.errors());
            }
          },
          [&] {
            if (!err.hubo) return;
            huboError = true;
            textoMensaje = err.texto;
            mensaje = OcultarClaves(textoMensaje);
            if ((devolverDuplicado && err.primerNativo == 2627) ||
                (devolverReferencia && err.primerNativo == 547)) {
              mensaje = OcultarClaves(err.primeraDescripcion);
              textoMensaje.clear();
            }
            deshacer();
            std::string proceso = NombreExe();
            // The row about a wait that ran out would wait as long on the same lock: the error
            // log keeps it instead.
            if (err.tiempoAgotado)
              RegistrarEnLog("GrabarErrorAux", "No se grabó la fila de AUX_ERR del error " +
                                                   std::to_string(err.primerNativo) +
                                                   ": la base de datos no respondió a tiempo y no se la espera otra vez.");
            else
              GrabarErrorAux(ejecutado, proceso, static_cast<int32_t>(err.primerNativo), textoMensaje);
            if (!vb::Trim(textoMensaje).empty() && mostrarMensaje)
              ui::dialogs().MsgBox(OcultarClaves(textoMensaje), ui::vbCritical | ui::vbOKOnly,
                                   "Aviso al Operador!");
          },
      },
      ManejadorAvisarError("GActualizarDatoScript"));
  if (listo) nroError = static_cast<int32_t>(err.primerNativo);
}
