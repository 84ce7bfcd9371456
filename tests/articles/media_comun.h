// Shared by the article picture and service tests: one offscreen QApplication for the
// process, and a small HTTP server on 127.0.0.1 serving canned answers.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include "tests/support/Aplicacion.h"

namespace media_prueba {

// Creates the application when no test did; it lives until the process ends.
inline void AsegurarAplicacion() { soporte::App("articles_tests"); }

// A PNG of w by h pixels whose whole decode passes Qt's default image budget (128 MB).
inline bool GuardarFotoGrande(const std::string& ruta, int w, int h) {
  QImage img(w, h, QImage::Format_RGB888);
  img.fill(Qt::darkGreen);
  return img.save(QString::fromStdString(ruta), "PNG");
}

// A PNG whose header claims w by h pixels (of `bits` bits, interlaced or not), with almost no
// pixels behind it.
inline bool GuardarCabeceraPng(const std::string& ruta, uint32_t w, uint32_t h, int bits = 8,
                               bool entrelazada = false) {
  auto crc32 = [](const QByteArray& datos) {
    uint32_t c = 0xFFFFFFFFu;
    for (char ch : datos) {
      c ^= static_cast<uint8_t>(ch);
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
  };
  auto be = [](QByteArray& b, uint32_t v) {
    for (int i = 3; i >= 0; --i) b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  auto trozo = [&](const char* tipo, const QByteArray& datos) {
    const QByteArray cuerpo = QByteArray(tipo) + datos;
    be(png, static_cast<uint32_t>(datos.size()));
    png += cuerpo;
    be(png, crc32(cuerpo));
  };
  QByteArray cabecera;
  be(cabecera, w);
  be(cabecera, h);
  cabecera.append(static_cast<char>(bits));
  cabecera.append("\x02\x00\x00", 3);  // RGB
  cabecera.append(static_cast<char>(entrelazada ? 1 : 0));
  trozo("IHDR", cabecera);
  trozo("IDAT", qCompress(QByteArray(64, '\0')).mid(4));  // a zlib stream: qCompress's without its length
  trozo("IEND", QByteArray());
  QFile f(QString::fromStdString(ruta));
  return f.open(QIODevice::WriteOnly) && f.write(png) == png.size();
}

// What the server answers to one request.
struct Respuesta {
  int estado = 200;
  std::string tipo = "application/json";
  std::string cuerpo;
  bool callar = false;  // accept and never answer (the client's time limit must end it)
  std::vector<std::string> cabeceras{};  // more header lines ("Location: /otra")
  long cortarEn = -1;     // when >= 0: only this many bytes of the body, then the connection drops
  bool cerrar = false;    // accept and close without a word
};

// Answers every request with `responder(path)`; records the request paths.
class ServidorPrueba {
 public:
  std::function<Respuesta(const std::string& ruta)> responder;
  std::vector<std::string> rutas;

  ServidorPrueba() {
    servidor_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&servidor_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = servidor_.nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { Leer(s); });
      }
    });
  }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(servidor_.serverPort()); }

 private:
  void Leer(QTcpSocket* s) {
    QByteArray& pedido = pendientes_[s];
    pedido += s->readAll();
    if (pedido.startsWith('\x16')) {  // a TLS greeting: this server speaks plain HTTP only
      pendientes_.remove(s);
      s->abort();
      return;
    }
    if (!pedido.contains("\r\n\r\n")) return;
    const QList<QByteArray> linea = pedido.left(pedido.indexOf("\r\n")).split(' ');
    const std::string ruta = linea.size() > 1 ? linea[1].toStdString() : "";
    pendientes_.remove(s);
    rutas.push_back(ruta);
    const Respuesta r = responder ? responder(ruta) : Respuesta{};
    if (r.callar) return;
    if (r.cerrar) {
      s->abort();
      return;
    }
    std::string texto = "HTTP/1.1 " + std::to_string(r.estado) + " X\r\nContent-Type: " + r.tipo +
                        "\r\nContent-Length: " + std::to_string(r.cuerpo.size()) + "\r\n";
    for (const std::string& c : r.cabeceras) texto += c + "\r\n";
    texto += "Connection: close\r\n\r\n";
    if (r.cortarEn < 0) {
      texto += r.cuerpo;
    } else {
      texto += r.cuerpo.substr(0, static_cast<size_t>(r.cortarEn));
    }
    s->write(texto.data(), static_cast<qint64>(texto.size()));
    if (r.cortarEn >= 0) {
      // What was written reaches the client; then the transfer ends short of its length.
      while (s->bytesToWrite() > 0 && s->waitForBytesWritten(1000)) {
      }
      s->abort();
      return;
    }
    s->disconnectFromHost();
  }

  QTcpServer servidor_;
  QHash<QTcpSocket*, QByteArray> pendientes_;
};

}  // namespace media_prueba
