/*
 * Fetches an article's master data from a web service and writes it onto the article form.
 * ObtenerHttp does one GET on the calling thread with a time limit and a size limit,
 * DireccionServicio builds its address, and LeerRespuestaMaestra turns the reply into trimmed
 * column texts. ServicioArticulos::ObtenerDescMaestra chains these as a list of steps run by
 * vb::RunSteps. The steps share the flags `fin` (stop) and `encontrado` (found), so each later
 * step checks them before acting. CmdMaestroClick reads the bar code box, calls ObtenerDescMaestra
 * and fills or clears the description box from its flags.
 */
#include "articles/ServicioArticulos.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPalette>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

#include "common/Configuracion.h"
#include "common/Sesion.h"
#include "json/json_parser.h"
#include "outside/helpers/Helpers.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Strings.h"
#include "outside/runtime/VbError.h"

namespace articles {

namespace {

// Trims only blanks, tabs, CR and LF at both ends, e.g. " \t{}\n" becomes "{}"; used to test for
// an empty reply and for a leading "{" or "[".
std::string SinBlancos(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r' || s[a] == '\n')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
  return std::string(s.substr(a, b - a));
}

// The reply as UTF-8: UTF-8 when it is, else read as Windows-1252's Latin-1 part.
std::string ComoUtf8(const QByteArray& bytes) {
  // A strict decoder: any invalid UTF-8 sequence sets hasError, and then every byte is taken as
  // one character instead, e.g. a lone 0xE9 becomes "é" and comes out as two UTF-8 bytes.
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString texto = utf8.decode(bytes);
  if (utf8.hasError()) texto = QString::fromLatin1(bytes);
  return texto.toStdString();
}

// Our own words for the network's errors: Qt's texts may quote the address, and with it
// any user and password written into the setting.
std::string TextoErrorRed(QNetworkReply::NetworkError e) {
  switch (e) {
    case QNetworkReply::ConnectionRefusedError: return "conexion rechazada";
    case QNetworkReply::RemoteHostClosedError: return "el servidor cerro la conexion";
    case QNetworkReply::HostNotFoundError: return "servidor no encontrado";
    case QNetworkReply::SslHandshakeFailedError: return "fallo la conexion segura";
    case QNetworkReply::TooManyRedirectsError: return "demasiadas redirecciones";
    case QNetworkReply::InsecureRedirectError: return "redireccion no permitida";
    case QNetworkReply::ProtocolUnknownError: return "protocolo no admitido";
    // Other codes are reported by their number only.
    default: return "error de red (" + std::to_string(static_cast<int>(e)) + ")";
  }
}

// Error 91 when the form gave no boxes, 9 when no box is bound to `campo`.
helpers::BoundLineEdit* Caja(helpers::ControlArray<helpers::BoundLineEdit>* campos, std::string_view campo) {
  if (!campos) throw vb::VbError::of(91);
  const int i = gControles().IndiceDeCampo(campo, *campos);
  if (i < 0) throw vb::VbError::of(9);
  return (*campos)(i);
}

}  // namespace

RespuestaHttp ObtenerHttp(const std::string& url, int tiempoMs, int64_t maxBytes) {
  RespuestaHttp r;
  // Without an application object there is no event loop to wait on, so no request is made.
  if (!QCoreApplication::instance()) {
    r.error = "No hay aplicacion para la red";
    return r;
  }
  // Only http and https addresses with a host are requested; anything else is refused before any
  // network use.
  const QUrl direccion(QString::fromStdString(url), QUrl::TolerantMode);
  if (!direccion.isValid() || direccion.host().isEmpty() ||
      (direccion.scheme().toLower() != QLatin1String("http") && direccion.scheme().toLower() != QLatin1String("https"))) {
    r.error = "direccion no valida";
    return r;
  }
  QNetworkAccessManager red;
  QNetworkRequest pedido(direccion);
  // This limits inactivity; the single-shot timer below limits the whole call, both with the same
  // `tiempoMs`.
  pedido.setTransferTimeout(tiempoMs);
  QNetworkReply* respuesta = red.get(pedido);
  QEventLoop espera;
  QTimer limite;
  limite.setSingleShot(true);
  QByteArray cuerpo;
  // Bytes are gathered as they arrive, so an oversized reply is aborted as soon as it passes
  // `maxBytes` rather than after it has all been received.
  QObject::connect(respuesta, &QNetworkReply::readyRead, &espera, [&] {
    cuerpo += respuesta->readAll();
    if (static_cast<int64_t>(cuerpo.size()) > maxBytes) {
      r.recortada = true;
      respuesta->abort();
    }
  });
  QObject::connect(&limite, &QTimer::timeout, &espera, [&] {
    r.agotada = true;
    respuesta->abort();
  });
  QObject::connect(respuesta, &QNetworkReply::finished, &espera, &QEventLoop::quit);
  limite.start(tiempoMs);
  // The reply may already be finished, and then quit would never be signalled.
  if (!respuesta->isFinished()) espera.exec(QEventLoop::ExcludeUserInputEvents);
  limite.stop();
  // Collects bytes that arrived after the last readyRead; skipped after a size abort.
  if (!r.recortada && respuesta->isOpen()) cuerpo += respuesta->readAll();
  // With the default limit of 1048576, a 1200000-byte body keeps its first 1048576 bytes and is
  // flagged.
  if (static_cast<int64_t>(cuerpo.size()) > maxBytes) {
    r.recortada = true;
    cuerpo.truncate(static_cast<qsizetype>(maxBytes));
  }
  const QVariant estado = respuesta->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  r.estado = estado.isValid() ? estado.toInt() : 0;
  if (respuesta->error() == QNetworkReply::OperationCanceledError && !r.agotada && !r.recortada)
    r.agotada = true;  // the transfer's own inactivity limit
  if (respuesta->error() == QNetworkReply::TimeoutError) r.agotada = true;
  // A reply cut for size still counts as sent when a status came; a timed-out one never does.
  r.enviada = r.estado != 0 && !r.agotada;
  // Qt reports an HTTP error status as a network error too; that reply still came whole.
  const QNetworkReply::NetworkError e = respuesta->error();
  // These are the content-error and server-error ranges of Qt's enum, which is how Qt reports 4xx
  // and 5xx statuses.
  const bool deEstado = (e >= QNetworkReply::ContentAccessDenied && e <= QNetworkReply::UnknownContentError) ||
                        (e >= QNetworkReply::InternalServerError && e <= QNetworkReply::UnknownServerError);
  if (e != QNetworkReply::NoError && !(r.enviada && deEstado)) r.error = TextoErrorRed(e);
  // A drop after an error status's first bytes may be reported as that status alone: the
  // declared length tells a cut body apart from a whole one.
  // (A compressed body's length is the compressed one: not comparable.)
  const QVariant largo = respuesta->header(QNetworkRequest::ContentLengthHeader);
  const QByteArray codificacion = respuesta->rawHeader("Content-Encoding").trimmed().toLower();
  // E.g. Content-Length 500 with 320 bytes received is reported as a closed connection.
  if (r.enviada && r.error.empty() && !r.recortada && largo.isValid() &&
      (codificacion.isEmpty() || codificacion == "identity") && largo.toLongLong() > cuerpo.size()) {
    r.error = TextoErrorRed(QNetworkReply::RemoteHostClosedError);
  }
  r.cuerpo = cuerpo.toStdString();
  delete respuesta;
  return r;
}

std::string DireccionServicio(std::string_view base, std::string_view codigo) {
  const std::string limpio = vb::Trim(codigo);
  // The encoded code is one path segment, but "." and ".." would still be read as a step up.
  if (limpio.find_first_not_of('.') == std::string::npos && !limpio.empty()) return "";
  // "." is added to the characters to encode, so every dot becomes "%2E"; letters, digits, "-",
  // "_" and "~" stay, and "/", "?" and "#" are encoded.
  const QByteArray cod = QUrl::toPercentEncoding(QString::fromUtf8(limpio.data(), static_cast<qsizetype>(limpio.size())),
                                                 QByteArray(), QByteArray("."));
  return vb::Trim(base) + cod.toStdString();
}

// Bytes from 0x80 up are kept, so multi-byte UTF-8 characters pass intact; DEL is removed.
std::string TextoParaColumna(std::string_view texto) {
  std::string limpio;
  limpio.reserve(texto.size());
  for (char c : texto) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\t' || c == '\r' || c == '\n') limpio += ' ';
    else if (u >= 0x20 && u != 0x7F) limpio += c;
  }
  return limpio;
}

bool LeerRespuestaMaestra(std::string_view respuesta, DatosMaestro& datos) {
  std::string limpia;
  limpia.reserve(respuesta.size());
  // Every bracket is dropped, so a reply wrapped as a one-element array reads as its object.
  for (char c : respuesta)
    if (c != '[' && c != ']') limpia += c;
  const vb::Variant objeto = json::AnalizarJson(limpia);
  // The parse comes first, so a parser failure is raised even before an empty reply is recognised.
  if (SinBlancos(limpia).empty()) return false;
  if (!objeto.isDictionary())
    throw vb::VbError(424, "La respuesta del web service de articulos no es un objeto JSON");
  const vb::Dictionary& d = *objeto.toDictionary();
  // A null description is no description; a null among the others cannot be read as text.
  const vb::Variant& desc = d.Item("descripcion");
  if (desc.isNull() || vb::Trim(desc.toString()).empty()) return false;
  // Cleaned first, then cut, so removed characters do not count toward the column length.
  auto texto = [](const vb::Variant& v, long largo) { return vb::Left(TextoParaColumna(v.toString()), largo); };
  datos.descripcion = texto(desc, kLargoDescripcion);
  datos.descRubro = texto(d.Item("descRubro"), kLargoDescripcionCodigo);
  datos.descMarca = texto(d.Item("descMarca"), kLargoDescripcionCodigo);
  datos.descFamilia = texto(d.Item("descFamilia"), kLargoDescripcionCodigo);
  datos.descUnidad = texto(d.Item("descUnidad"), kLargoDescripcionCodigo);
  return true;
}

// `rgb` is 0xRRGGBB, e.g. 0xFFFF00 gives red 255, green 255 and blue 0; -1 keeps the colour. The
// repaint shows the caption while the event loop is busy.
void ServicioArticulos::Estado(const std::string& caption, int rgb, bool repintar) {
  QLabel* l = vista.lblProceso;
  if (!l) return;
  l->setText(QString::fromStdString(caption));
  if (rgb >= 0) {
    QPalette p = l->palette();
    p.setColor(QPalette::Window, QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
    l->setAutoFillBackground(true);
    l->setPalette(p);
  }
  if (repintar) l->repaint();
}

std::string ServicioArticulos::ObtenerDescMaestra(std::string& codigo, bool& errorFlag, std::string& mensaje) {
  std::string resultado;
  std::string base;
  std::string respuesta;
  DatosMaestro datos;
  std::string codRubro, codMarca, codUnidad;
  bool fin = false;
  bool encontrado = false;

  // The first call repaints the caption at once, and the second only turns the background white.
  // Setting `fin` makes every later step do nothing.
  auto noEncontrado = [&] {
    resultado.clear();
    errorFlag = true;
    mensaje = kNoExiste;
    Estado(mensaje, -1, true);
    Estado(mensaje, 0xFFFFFF, false);
    fin = true;
  };
  auto codigoDe = [&](const char* tabla, std::string& texto) {
    if (!elCodigo) throw vb::VbError(5, "No hay alta de codigos por descripcion disponible");
    return elCodigo(tabla, texto);
  };

  // One lambda per step, so a retry repeats only the failing step.
  std::vector<vb::Step> pasos{
      [&] { Estado("Consultando Base Maestra...", 0xFFFF00, true); },
      [&] {
        base = vb::Trim(direccionBase ? direccionBase() : Cfg("WSArticulos"));
        if (base.empty()) {
          Estado(kNoConfigurado);
          // Not configured is not an error: errorFlag stays false and the caller goes on with an
          // empty description.
          resultado.clear();
          errorFlag = false;
          fin = true;
        }
      },
      [&] {
        if (fin || !vb::Trim(codigo).empty()) return;
        mensaje = "Debe informar el codigo.";
        ui::dialogs().MsgBox("Debe informar el numero de Codigo de Barras", ui::vbCritical | ui::vbOKOnly,
                             "Aviso al Operador");
        errorFlag = true;
        fin = true;
      },
      [&] {
        // Shown before the request, so any failure leaves this caption on the label.
        if (!fin) Estado(kNoConecta);
      },
      [&] {
        if (fin) return;
        const std::string url = DireccionServicio(base, codigo);
        if (url.empty()) throw vb::VbError(5, "Codigo de barras no valido: " + vb::Trim(codigo));
        const RespuestaHttp r = ObtenerHttp(url, tiempoMs, maxBytes);
        // Checked in this order: time-out, size, no reply, then an incomplete reply. The seconds
        // round up, e.g. 1500 ms gives 2.
        if (r.agotada)
          throw vb::VbError(-2147012894, "El web service de articulos no respondio en " +
                                             std::to_string((tiempoMs + 999) / 1000) + " segundos");
        if (r.recortada) throw vb::VbError(7, "La respuesta del web service de articulos es demasiado grande");
        if (!r.enviada)
          throw vb::VbError(-2147012867, "No se pudo conectar al web service de articulos: " + r.error);
        // A transfer cut short or a redirect that led nowhere is no reply, whatever came of it.
        if (!r.error.empty())
          throw vb::VbError(-2147012866, "La respuesta del web service de articulos no llego completa: " + r.error);
        const std::string texto = ComoUtf8(QByteArray::fromStdString(r.cuerpo));
        const bool json = SinBlancos(texto).rfind('{', 0) == 0 || SinBlancos(texto).rfind('[', 0) == 0;
        // Accepted statuses are 2xx, or 400 and above with a JSON body. E.g. a 404 with "{}" goes
        // on to reading and ends as not found.
        if (r.estado < 200 || (r.estado >= 300 && r.estado < 400) || (r.estado >= 400 && !json))
          throw vb::VbError(-2147012866, "El web service de articulos respondio con el estado " +
                                             std::to_string(r.estado));
        respuesta = texto;
      },
      [&] {
        if (fin) return;
        // Read and check in one step: a null key or a reply that is no object fails here.
        bool hay = false;
        try {
          hay = LeerRespuestaMaestra(respuesta, datos);
        } catch (...) {
          // Keeps any description already read when a later key fails.
          resultado = datos.descripcion;  // read before the failing key
          throw;
        }
        if (!hay) {
          noEncontrado();
          return;
        }
        resultado = datos.descripcion;
        encontrado = true;
      },
      [&] { if (!fin && encontrado) codRubro = codigoDe("v_ta_rubros", datos.descRubro); },
      [&] { if (!fin && encontrado) codMarca = codigoDe("V_TA_TipoArticulo", datos.descMarca); },
      [&] { if (!fin && encontrado) codUnidad = codigoDe("v_ta_unidad", datos.descUnidad); },
      [&] { if (!fin && encontrado) Caja(vista.txtFields, "idRubro")->SetText(codRubro); },
      [&] { if (!fin && encontrado) Caja(vista.txtFields, "idTipo")->SetText(codMarca); },
      [&] { if (!fin && encontrado) Caja(vista.txtFields, "idUnidad")->SetText(codUnidad); },
      [&] { if (!fin && encontrado && vista.ponerEtiqueta) vista.ponerEtiqueta("idRubro", datos.descRubro); },
      [&] { if (!fin && encontrado && vista.ponerEtiqueta) vista.ponerEtiqueta("idTipo", datos.descMarca); },
      [&] { if (!fin && encontrado && vista.ponerEtiqueta) vista.ponerEtiqueta("idUnidad", datos.descUnidad); },
      [&] {
        if (fin) return;
        // Reached without a match only when a step was ignored after a failure.
        if (encontrado)
          Estado("Encontrado...", 0x00FF00, true);
        else
          noEncontrado();
      },
  };
  // Each failure goes through the common error handler, whose answer tells RunSteps whether to
  // retry, go on or stop.
  vb::RunSteps(pasos, [](const vb::VbError& e) {
    return gFunciones().TratarError(e, std::nullopt, std::string("AltaArticulos"));
  });
  return resultado;
}

void ServicioArticulos::CmdMaestroClick() {
  std::string codigo, descripcion, mensaje;
  bool errorFlag = false;
  bool sigue = true;
  auto ignorar = [](const vb::VbError&) { return 5; };
  vb::RunSteps(
      {
          [&] { codigo = Caja(vista.txtFields, "Codigo")->Text(); },
          [&] { descripcion = ObtenerDescMaestra(codigo, errorFlag, mensaje); },
          [&] {
            // A configured service that failed or found nothing empties the description; the
            // remaining steps then only move the focus.
            if (!errorFlag) return;
            sigue = false;
            Caja(vista.txtFields, "Descripcion")->SetText("");
          },
          [&] { if (!sigue) Caja(vista.txtFields, "Descripcion")->setFocus(); },
          [&] {
            // Keeps the not-configured notice on the label instead of overwriting it with
            // "Correcto.".
            if (!sigue || !vista.lblProceso || vista.lblProceso->text() == QLatin1String(kNoConfigurado)) return;
            Estado("Correcto.", -1, true);
          },
          [&] { if (sigue) Caja(vista.txtFields, "Descripcion")->SetText(descripcion); },
          [&] { if (sigue) Caja(vista.txtFields, "Precio")->setFocus(); },
      },
      ignorar);
}

}  // namespace articles
