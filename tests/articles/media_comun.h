// Shared by the article picture and service tests: one offscreen QApplication for the
// process, and a small HTTP server on 127.0.0.1 serving canned answers.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include "tests/support/Aplicacion.h"

namespace media_prueba {

// Creates the application when no test did; it lives until the process ends.
inline void AsegurarAplicacion() { soporte::App("articles_tests"); }

// What the server answers to one request.
struct Respuesta {
  int estado = 200;
  std::string tipo = "application/json";
  std::string cuerpo;
  bool callar = false;  // accept and never answer (the client's time limit must end it)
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
    if (!pedido.contains("\r\n\r\n")) return;
    const QList<QByteArray> linea = pedido.left(pedido.indexOf("\r\n")).split(' ');
    const std::string ruta = linea.size() > 1 ? linea[1].toStdString() : "";
    pendientes_.remove(s);
    rutas.push_back(ruta);
    const Respuesta r = responder ? responder(ruta) : Respuesta{};
    if (r.callar) return;
    std::string texto = "HTTP/1.1 " + std::to_string(r.estado) + " X\r\nContent-Type: " + r.tipo +
                        "\r\nContent-Length: " + std::to_string(r.cuerpo.size()) +
                        "\r\nConnection: close\r\n\r\n" + r.cuerpo;
    s->write(texto.data(), static_cast<qint64>(texto.size()));
    s->disconnectFromHost();
  }

  QTcpServer servidor_;
  QHash<QTcpSocket*, QByteArray> pendientes_;
};

}  // namespace media_prueba
