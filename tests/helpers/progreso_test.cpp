// The progress window offscreen (Cancel, Esc, reset) and its console form without an operator.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>

#include "outside/helpers/Helpers.h"
#include "outside/runtime/Dialogs.h"

using helpers::VentanaProgreso;

namespace {

std::string Etiqueta(QDialog* d, const char* nombre) {
  return d->findChild<QLabel*>(nombre)->text().toStdString();
}

TEST(HelpersProgreso, CancelIsReportedUntilTheWindowIsShownAgain) {
  VentanaProgreso v;
  v.ModoConsola(false);
  v.MostrarProgreso("Anulando Transmision...", true);
  QDialog* d = v.Ventana();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(d->windowTitle().toStdString(), "Anulando Transmision...");
  auto* cancelar = d->findChild<QPushButton*>("cancelar");
  ASSERT_NE(cancelar, nullptr);
  EXPECT_TRUE(cancelar->isVisible());

  bool cancel = false;
  v.ActualizarProgreso(cancel, "V_TA_UNIDAD", "1 de 3");
  EXPECT_FALSE(cancel);
  EXPECT_EQ(Etiqueta(d, "texto"), "V_TA_UNIDAD");
  EXPECT_EQ(Etiqueta(d, "detalle1"), "1 de 3");
  EXPECT_EQ(Etiqueta(d, "detalle2"), "");

  QTest::mouseClick(cancelar, Qt::LeftButton);
  v.ActualizarProgreso(cancel, "V_TA_UNIDAD", "2 de 3", "Error al actualizar registro 2");
  EXPECT_TRUE(cancel);
  EXPECT_EQ(Etiqueta(d, "detalle2"), "Error al actualizar registro 2");
  EXPECT_TRUE(v.ActualizarProgreso("V_TA_UNIDAD"));  // stays cancelled

  v.CerrarProgreso();
  EXPECT_FALSE(d->isVisible());
  EXPECT_FALSE(v.Cancelado());
  v.CerrarProgreso();  // harmless twice

  // Each table opens its own window: a new one starts uncancelled.
  v.MostrarProgreso("Anulando Transmision...", true);
  cancel = false;
  v.ActualizarProgreso(cancel, "V_TA_RUBROS");
  EXPECT_FALSE(cancel);
  EXPECT_EQ(Etiqueta(v.Ventana(), "detalle1"), "");

  // Esc and the close box count as Cancel when it is offered.
  QTest::keyClick(v.Ventana(), Qt::Key_Escape);
  EXPECT_TRUE(v.ActualizarProgreso("V_TA_RUBROS"));
  EXPECT_TRUE(v.Ventana()->isVisible());
  v.CerrarProgreso();
}

TEST(HelpersProgreso, WithoutCancelNothingCancels) {
  VentanaProgreso v;
  v.ModoConsola(false);
  v.MostrarProgreso("Cargando", false);
  QDialog* d = v.Ventana();
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(d->findChild<QPushButton*>("cancelar")->isVisible());
  QTest::keyClick(d, Qt::Key_Escape);
  d->close();
  EXPECT_FALSE(v.ActualizarProgreso("Exportando Tablas", "V_TA_UNIDAD", "Campos"));
  EXPECT_TRUE(d->isVisible());
  v.CerrarProgreso();
}

// Without an operator the steps go to stderr for somebody watching a terminal; a scheduler
// mails whatever reaches stderr, so a file or a pipe gets nothing.
TEST(HelpersProgreso, WithoutAnOperatorWritesToAStderrTerminalOnlyAndNeverCancels) {
  ui::DialogsOverride o(std::make_shared<ui::UnattendedDialogs>());
  struct Caso {
    bool terminal;
    std::string salida;
  };
  for (const Caso& c : {Caso{true, "Cargando\nCargando: Exportando Tablas - V_TA_UNIDAD - Campos\nCargando: Comprimiendo\n"},
                        Caso{false, ""}}) {
    SCOPED_TRACE(c.terminal);
    VentanaProgreso v;
    v.SalidaEsTerminal(c.terminal);
    ::testing::internal::CaptureStderr();
    v.MostrarProgreso("Cargando", true);
    bool cancel = false;
    v.ActualizarProgreso(cancel, "Exportando Tablas", "V_TA_UNIDAD", "Campos");
    v.ActualizarProgreso(cancel, "Comprimiendo");
    v.CerrarProgreso();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.salida);
    EXPECT_EQ(v.Ventana(), nullptr);
    EXPECT_FALSE(cancel);
  }
}

TEST(HelpersProgreso, DefaultInstancesAreCreatedOnUseAndReleased) {
  helpers::VentanaProgreso* antes = &helpers::gProgreso();
  helpers::gProgreso().ModoConsola(false);
  helpers::gProgreso().MostrarProgreso("Cargando", false);
  EXPECT_EQ(&helpers::gProgreso(), antes);
  helpers::ReleaseHelperObjects();  // deletes the open window with its object
  EXPECT_FALSE(helpers::gProgreso().Visible());
  helpers::ReleaseProgreso();
}

}  // namespace
