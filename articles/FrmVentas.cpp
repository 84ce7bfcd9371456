/*
 * Builds the sales form's controls: a table grid that keeps fixed rows and columns painted as
 * read-only headers, a serial-port control that refuses to open, and the dialog that stacks two
 * grids over that port. Each grid setter checks its argument, stores the count and then repaints
 * every cell, so cell flags always follow the current fixed counts.
 */
#include "articles/FrmVentas.h"

#include <QBrush>
#include <QHeaderView>
#include <QPalette>
#include <QVBoxLayout>

#include "outside/runtime/VbError.h"

namespace articles {

// Starts at two rows by two columns with one of each fixed, so its headers are the fixed cells.
GrillaFlex::GrillaFlex(QWidget* parent) : QTableWidget(2, 2, parent) {
  horizontalHeader()->hide();
  verticalHeader()->hide();
  Pintar();
}

// A negative count raises error 380; the repaint gives any added cells their items and flags.
void GrillaFlex::SetRows(int n) {
  if (n < 0) throw vb::VbError::of(380);
  setRowCount(n);
  Pintar();
}

void GrillaFlex::SetCols(int n) {
  if (n < 0) throw vb::VbError::of(380);
  setColumnCount(n);
  Pintar();
}

// The count may range from 0 to the row count (2 rows: 0, 1 or 2); outside that, error 30009.
void GrillaFlex::SetFixedRows(int n) {
  if (n < 0 || n > rowCount()) throw vb::VbError::of(30009);
  fijasFilas_ = n;
  Pintar();
}

void GrillaFlex::SetFixedCols(int n) {
  if (n < 0 || n > columnCount()) throw vb::VbError::of(30009);
  fijasColumnas_ = n;
  Pintar();
}

// Fixed cells look like headers and cannot be edited.
void GrillaFlex::Pintar() {
  const QBrush fondoFijo = palette().brush(QPalette::Button);
  for (int f = 0; f < rowCount(); ++f) {
    for (int c = 0; c < columnCount(); ++c) {
      QTableWidgetItem* celda = item(f, c);
      if (!celda) {
        celda = new QTableWidgetItem();
        setItem(f, c, celda);
      }
      // A cell is fixed when either its row or its column is: with one of each, (0,1) is fixed and
      // (1,1) editable.
      const bool fija = f < fijasFilas_ || c < fijasColumnas_;
      celda->setFlags(fija ? Qt::ItemIsEnabled : (Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable));
      celda->setBackground(fija ? fondoFijo : QBrush());
    }
  }
}

void PuertoSerie::SetPortOpen(bool abrir) {
  // This form only carries the control; no port is ever opened from here.
  if (abrir) throw vb::VbError(8002, "Numero de puerto no valido");
}

FrmMvVentas::FrmMvVentas(QWidget* parent) : QDialog(parent) {
  setObjectName("FrmMvVentas");
  setWindowTitle("Form1");
  auto* capa = new QVBoxLayout(this);
  MSFlexGrid3 = new GrillaFlex(this);
  MSFlexGrid3->setObjectName("MSFlexGrid3");
  MSFlexGrid1 = new GrillaFlex(this);
  MSFlexGrid1->setObjectName("MSFlexGrid1");
  capa->addWidget(MSFlexGrid3);
  capa->addWidget(MSFlexGrid1);
  MSComm1 = new PuertoSerie(this);
  MSComm1->setObjectName("MSComm1");
  // OnComm reaches a handler that does nothing.
  connect(MSComm1, &PuertoSerie::OnComm, this, &FrmMvVentas::MSComm1_OnComm);
}

void FrmMvVentas::AgregoRegargo(intptr_t) {}

void FrmMvVentas::AnulacionCompleta(intptr_t, intptr_t, intptr_t, intptr_t) {}

void FrmMvVentas::MSComm1_OnComm() {}

}  // namespace articles
