// The sales form: two grids and a serial-port control with their defaults; its two public
// operations accept their arguments and do nothing.
#pragma once
#include <cstdint>
#include <string>

#include <QDialog>
#include <QObject>
#include <QTableWidget>

namespace articles {

// A grid with fixed rows and columns (shown as headers), two rows and two columns, one of
// each fixed, by default.
class GrillaFlex : public QTableWidget {
  Q_OBJECT
 public:
  explicit GrillaFlex(QWidget* parent = nullptr);
  int Rows() const { return rowCount(); }
  int Cols() const { return columnCount(); }
  int FixedRows() const { return fijasFilas_; }
  int FixedCols() const { return fijasColumnas_; }
  void SetRows(int n);
  void SetCols(int n);
  void SetFixedRows(int n);
  void SetFixedCols(int n);

 private:
  void Pintar();
  int fijasFilas_ = 1;
  int fijasColumnas_ = 1;
};

// A serial-port control holding its settings; the port is never opened here.
class PuertoSerie : public QObject {
  Q_OBJECT
 public:
  explicit PuertoSerie(QObject* parent = nullptr) : QObject(parent) {}
  int16_t CommPort = 1;
  std::string Settings = "9600,n,8,1";
  int16_t Handshaking = 0;
  int16_t InBufferSize = 1024;
  int16_t OutBufferSize = 512;
  int16_t RThreshold = 0;
  int16_t SThreshold = 0;
  bool DTREnable = true;
  bool RTSEnable = false;
  int16_t CommEvent = 0;
  bool PortOpen() const { return false; }
  // Opening is refused: error 8002 (invalid port number), nothing is touched.
  void SetPortOpen(bool abrir);

 signals:
  void OnComm();
};

class FrmMvVentas : public QDialog {
  Q_OBJECT
 public:
  explicit FrmMvVentas(QWidget* parent = nullptr);
  GrillaFlex* MSFlexGrid3 = nullptr;
  GrillaFlex* MSFlexGrid1 = nullptr;
  PuertoSerie* MSComm1 = nullptr;

  void AgregoRegargo(intptr_t cualquierimporte);
  void AnulacionCompleta(intptr_t TC, intptr_t Sucursal, intptr_t Numero, intptr_t letra);

 private:
  void MSComm1_OnComm();
};

}  // namespace articles
