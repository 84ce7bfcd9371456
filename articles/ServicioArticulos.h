// The master article service: one GET of base address + bar code, a JSON answer with the
// article's description and the texts of its category, brand, family and unit.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "outside/helpers/ManejoControles.h"
#include "outside/runtime/Variant.h"

class QLabel;
class QWidget;

namespace articles {

// One bounded HTTP GET on the calling thread (user input is held back while it waits).
struct RespuestaHttp {
  bool enviada = false;      // a reply arrived (any status)
  bool agotada = false;      // the time limit ran out
  int estado = 0;            // HTTP status code, 0 when none
  std::string cuerpo;        // body bytes (cut at the size limit)
  bool recortada = false;    // the body was larger than the limit
  std::string error;         // network error text, "" when the reply arrived whole
};
RespuestaHttp ObtenerHttp(const std::string& url, int tiempoMs, int64_t maxBytes);

// Base address (trimmed) followed by the trimmed bar code, percent-encoded so that the code
// cannot change the address's path or query. "" for a code made of dots only.
std::string DireccionServicio(std::string_view base, std::string_view codigo);

// A text as a column can hold it: NUL and the other control characters are removed (a NUL
// would end the SQL statement early), tabs and line breaks become blanks.
std::string TextoParaColumna(std::string_view texto);

// What the columns take, in characters: the article's description and a code table's.
constexpr long kLargoDescripcion = 100;
constexpr long kLargoDescripcionCodigo = 50;

// The five texts of a reply.
struct DatosMaestro {
  std::string descripcion, descRubro, descMarca, descFamilia, descUnidad;
};

// Reads a reply: "[" and "]" removed, parsed with the lenient JSON reader, texts cleaned with
// TextoParaColumna and cut to what their columns take. Returns false when
// the trimmed reply is empty or its trimmed "descripcion" is blank (absent keys read as "").
// A key holding null raises error 94; a reply that is no JSON object raises error 424.
bool LeerRespuestaMaestra(std::string_view respuesta, DatosMaestro& datos);

// What the service writes on the article form. Every member may be left empty.
struct VistaMaestro {
  QLabel* lblProceso = nullptr;  // status label: caption and back colour, repainted
  // The form's bound boxes (the coded fields "idRubro", "idTipo", "idUnidad", and "Codigo",
  // "Descripcion", "Precio" for CmdMaestroClick), found by DataField.
  helpers::ControlArray<helpers::BoundLineEdit>* txtFields = nullptr;
  // The description label bound to `campo` receives `texto` (lblDesc of the form).
  std::function<void(const std::string& campo, const std::string& texto)> ponerEtiqueta;
};

// ElCodigo of the article form: the code of `texto` in `tabla`, found or created; the text
// comes back without apostrophes, double quotes, commas and control characters; "" when the
// new row was refused.
using ElCodigoFn = std::function<std::string(const std::string& tabla, std::string& texto)>;

class ServicioArticulos {
 public:
  static constexpr const char* kNoConfigurado =
      "NO ESTA CONFIGURADO EL WEB SERVICE DE ARTICULOS,  Vaya a Utilidades, Configuracion del "
      "Sistema, Solapa Articulos";
  static constexpr const char* kNoConecta = "NO SE PUDO CONECTAR AL WEB SERVICE DE ARTICULOS";
  static constexpr const char* kNoExiste = "Actualmente el codigo informado no existe en la base maestra";

  VistaMaestro vista;
  ElCodigoFn elCodigo;           // required when a description is found (error 5 otherwise)
  // Base address; default reads Cfg("WSArticulos").
  std::function<std::string()> direccionBase;
  int tiempoMs = 15000;          // request time limit
  int64_t maxBytes = 1 << 20;    // larger replies are refused

  // Asks the service for `codigo`. errorFlag/mensaje/result as the form's ObtenerDescMaestra.
  // Failures (no answer, a reply cut short or redirected nowhere, time-out, bad reply, a
  // failing ElCodigo) go to the common error dialog with routine "AltaArticulos": retry
  // repeats the failing step, ignore goes on, anything else ends with the result as far as it
  // was set. A failed request writes nothing.
  std::string ObtenerDescMaestra(std::string& codigo, bool& errorFlag, std::string& mensaje);

  // The [F7] button: bar code from the "Codigo" box; on error the "Descripcion" box is emptied
  // and focused, otherwise it receives the description and "Precio" gets the focus.
  void CmdMaestroClick();

 private:
  void Estado(const std::string& caption, int rgb = -1, bool repintar = false);
};

}  // namespace articles
