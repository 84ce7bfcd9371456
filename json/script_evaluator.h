// cGuionJson: evaluates a small command language written in JSON and returns the text it
// produces. A script is an array of texts, nulls and command objects (alert, input, switch,
// set, get, if, return); other keys come out as "<%NAME(params)%>" placeholders.
// Dialogs go through ui::dialogs().
#pragma once
#include <string>
#include <string_view>

#include "outside/runtime/Variant.h"

namespace json {

class cGuionJson {
 public:
  static constexpr int kMaxNesting = 40;  // ExecCommand calls in progress beyond this are refused

  // Output of every element of the script; "" and a "Parser Error" box when it does not parse.
  // A top-level object is evaluated as one command object.
  std::string Eval(std::string_view script);
  std::string ExecCommand(const vb::Variant& value);

  int Anidamiento() const { return anidamiento_; }

 private:
  std::string Comandos(const vb::Dictionary& comandos);

  vb::Dictionary variables_;  // name -> text; lives as long as the evaluator
  int anidamiento_ = 0;
};

}  // namespace json
