/*
 * Checks that FrmMvVentas builds with two 2x2 flex grids whose fixed row and column are
 * non-editable headers, a comm control on port 1 at 9600,n,8,1 that will not open, and sale
 * operations that accept any arguments without effect. The application object must exist before
 * the form is built.
 */
#include <gtest/gtest.h>

#include "articles/FrmVentas.h"
#include "outside/runtime/VbError.h"
#include "tests/articles/media_comun.h"

namespace {

TEST(FrmMvVentas, CarriesTwoDefaultGridsAndAClosedPort) {
  media_prueba::AsegurarAplicacion();
  articles::FrmMvVentas form;
  EXPECT_EQ(form.windowTitle(), "Form1");
  for (articles::GrillaFlex* g : {form.MSFlexGrid3, form.MSFlexGrid1}) {
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Rows(), 2);
    EXPECT_EQ(g->Cols(), 2);
    EXPECT_EQ(g->FixedRows(), 1);
    EXPECT_EQ(g->FixedCols(), 1);
    EXPECT_FALSE(g->item(0, 1)->flags() & Qt::ItemIsEditable);  // fixed cells are headers
    EXPECT_TRUE(g->item(1, 1)->flags() & Qt::ItemIsEditable);
  }
  form.MSFlexGrid1->SetRows(5);
  EXPECT_EQ(form.MSFlexGrid1->Rows(), 5);
  // Asking for three fixed columns on a two-column grid raises VbError instead of widening the
  // grid.
  EXPECT_THROW(form.MSFlexGrid1->SetFixedCols(3), vb::VbError);

  ASSERT_NE(form.MSComm1, nullptr);
  EXPECT_EQ(form.MSComm1->CommPort, 1);
  EXPECT_EQ(form.MSComm1->Settings, "9600,n,8,1");
  EXPECT_FALSE(form.MSComm1->PortOpen());
  // Opening the port raises VbError, and the port stays closed afterwards.
  EXPECT_THROW(form.MSComm1->SetPortOpen(true), vb::VbError);
  EXPECT_FALSE(form.MSComm1->PortOpen());

  // The operations and the port event accept anything and do nothing.
  form.AgregoRegargo(125);
  form.AnulacionCompleta(1, 2, 3, 'A');
  emit form.MSComm1->OnComm();
  EXPECT_EQ(form.MSFlexGrid1->Rows(), 5);
}

}  // namespace
