// Lenient JSON reader: JSON text to Dictionary / Collection trees.
// It never raises to its caller; every problem is collected as text (ObtenerErroresJson).
// Comments (// and /* */), parentheses, single quotes, bare keys and missing commas are
// accepted; text after the top-level value is ignored.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "outside/runtime/Variant.h"

namespace json {

// Parses `text`. The result holds a Dictionary or a Collection, or is Empty ("Nothing") when
// the text does not start (after blanks) with "{" or "[". Strings and keys are returned as
// valid UTF-8: a lone surrogate half (an escape such as "\ud800") becomes U+FFFD.
// Positions in the messages count UTF-16 code units, 1-based.
vb::Variant AnalizarJson(std::string_view utf8);
vb::Variant AnalizarJson(std::u16string_view text);
// The messages of the last AnalizarJson on this thread ("" when it met no problem).
std::string ObtenerErroresJson();

// One reader with its own error text; AnalizarJson uses one of these per thread.
class JsonParser {
 public:
  static constexpr int kMaxDepth = 512;                  // nested containers accepted
  static constexpr size_t kMaxErrorText = 1u << 20;      // code units of collected messages

  vb::Variant Analizar(std::u16string_view text);
  std::u16string Errores() const { return errores_; }

 private:
  vb::Variant AnalizarObjetoJson();
  vb::Variant AnalizarArregloJson();
  vb::Variant AnalizarValorJson();
  std::u16string AnalizarCadenaJson();
  vb::Variant AnalizarNumeroJson();
  vb::Variant AnalizarBooleanoJson();
  vb::Variant AnalizarNuloJson();
  std::u16string AnalizarClaveJson();
  void SaltarBlancosJson();

  bool Dentro() const { return pos_ >= 1 && pos_ <= largo_; }
  char16_t Caracter() const { return Dentro() ? texto_[static_cast<size_t>(pos_ - 1)] : u'\0'; }
  std::u16string_view Medio(int64_t desde, int64_t cuantos = -1) const;
  std::u16string_view Resto() const { return Medio(pos_); }
  std::u16string_view Siguientes20() const { return Medio(pos_, 20); }
  std::u16string_view Ultimos20() const;
  void Agregar(std::u16string_view a, std::u16string_view b = {}, std::u16string_view c = {},
               std::u16string_view d = {});
  std::u16string Posicion() const;

  std::u16string_view texto_;
  int64_t largo_ = 0;
  int64_t pos_ = 1;            // 1-based, on the first character not consumed
  int profundidad_ = 0;        // containers open
  bool detenido_ = false;      // nesting too deep: every container returns as filled
  bool literalInvalido_ = false;
  bool errorSaturado_ = false;
  std::u16string errores_;
};

}  // namespace json
