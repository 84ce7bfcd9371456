// The progress window: a modeless dialog with a title, a main text, two detail texts and
// an optional Cancel button. Without a display (no QApplication, or nobody to answer: the
// unattended dialogs are in force) it writes its texts to stderr when that is a terminal and
// never reports cancel.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QDialog;

namespace helpers {

class VentanaProgreso {
 public:
  VentanaProgreso();
  ~VentanaProgreso();
  VentanaProgreso(const VentanaProgreso&) = delete;
  VentanaProgreso& operator=(const VentanaProgreso&) = delete;

  // Shows the window (and clears a previous cancel). With `permitirCancelar` a Cancel
  // button is shown.
  void MostrarProgreso(std::string_view titulo, bool permitirCancelar = false);

  // Updates the texts (a missing detail is shown empty), lets pending events run, and sets
  // `cancelar` to true once the operator has pressed Cancel (it stays so until the window
  // is shown again). Never sets it to false.
  void ActualizarProgreso(bool& cancelar, std::string_view texto,
                          std::optional<std::string_view> detalle1 = {},
                          std::optional<std::string_view> detalle2 = {});
  // The same for callers that pass a literal False: returns whether the operator cancelled.
  bool ActualizarProgreso(std::string_view texto, std::optional<std::string_view> detalle1 = {},
                          std::optional<std::string_view> detalle2 = {});

  // Hides and resets the window; harmless when it is not shown.
  void CerrarProgreso();

  // State, for callers and tests.
  bool Visible() const;
  bool Cancelado() const;
  std::string Titulo() const;
  std::string Texto() const;
  std::string Detalle1() const;
  std::string Detalle2() const;
  // The window (nullptr before the first MostrarProgreso or in console mode).
  QDialog* Ventana() const;

  // Console mode: forced on or off, or (nullopt, the default) decided at each
  // MostrarProgreso as described above.
  void ModoConsola(std::optional<bool> forzado);
  // Console mode writes its lines only when stderr is a terminal (a scheduler mails whatever
  // reaches stderr). Forced on or off, or (nullopt, the default) asked at each line.
  void SalidaEsTerminal(std::optional<bool> forzado);

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace helpers
