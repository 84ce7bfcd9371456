/*
 * Runs scripts written as JSON. Eval parses the text with AnalizarJson and, only when the parser
 * produced no message, passes each top-level element, or a single top-level object, to ExecCommand
 * and joins their outputs. ExecCommand turns a value into text: scalars directly, arrays by
 * concatenating their elements, objects through Comandos, which treats each key as a command and
 * reads its parameters with Parametro. variables_ keeps values written by "set" across Eval calls
 * on the same evaluator, and anidamiento_ counts ExecCommand calls in progress to bound recursion.
 */
#include "json/script_evaluator.h"

#include <optional>

#include "json/json_parser.h"
#include "json/string_builder.h"
#include "json/utf16.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Strings.h"

namespace json {

namespace {

// Every comma becomes a point, so "1,5" becomes "1.5".
std::string Puntos(std::string s) {
  for (char& c : s)
    if (c == ',') c = '.';
  return s;
}

bool EsNumero(const vb::Variant& v) {
  const auto& st = v.storage();
  return std::holds_alternative<int16_t>(st) || std::holds_alternative<int32_t>(st) ||
         std::holds_alternative<double>(st) || std::holds_alternative<vb::Currency>(st) ||
         std::holds_alternative<vb::Decimal>(st);
}

// The text of a value taken as it stands (not evaluated). Numbers are written with a point,
// as everywhere else in the evaluator. Null and objects have no text.
std::optional<std::string> TextoCrudo(const vb::Variant& v) {
  if (const auto* s = v.get<std::string>()) return *s;
  // Callers treat no text as absent: "set" and "get" skip the variable, a switch item never
  // matches, "if" and "return" use "".
  if (v.isNull() || v.isObject() || v.get<vb::Bytes>()) return std::nullopt;
  if (EsNumero(v)) return Puntos(v.toString());
  return v.toString();  // Empty, Boolean, Date
}

// A parameter of a command. A command given a text instead of an object takes the text as
// its first parameter; any other kind of value leaves its parameters empty.
vb::Variant Parametro(const vb::Variant& valor, const char* nombre, const char* primero) {
  if (valor.isDictionary()) {
    const auto& d = *valor.get<vb::DictionaryRef>();
    if (d) return d->Item(nombre);
    return {};
  }
  // A text stands only for the parameter named as first: {"alert":"hi"} shows "hi" with no title
  // parameter, since "title" is not "message".
  if (valor.isString() && std::string_view(nombre) == primero) return valor;
  return {};
}

// Exact order of UTF-16 code units, as the original's binary comparison.
int Comparar(const std::string& a, const std::string& b) {
  // Code units compare by value, so the order is case-sensitive: "B" comes before "a".
  return ToUtf16(a).compare(ToUtf16(b));
}

}  // namespace

std::string cGuionJson::Eval(std::string_view script) {
  cArmadorTexto salida;
  const vb::Variant resultado = AnalizarJson(script);
  const std::string errores = ObtenerErroresJson();
  // Any message, even from a parse that still built a tree, prevents the run; the box shows
  // instead and the output is "".
  if (errores.empty() && resultado.isObject()) {
    if (resultado.isCollection()) {
      const auto lista = *resultado.get<vb::CollectionRef>();
      // Collection items are 1-based.
      for (long i = 1; i <= lista->Count(); ++i) salida.Append(ToUtf16(ExecCommand(lista->Item(i))));
    } else {
      salida.Append(ToUtf16(ExecCommand(resultado)));
    }
  } else {
    ui::dialogs().MsgBox(errores, ui::vbExclamation, "Parser Error");
  }
  return ToUtf8(salida.toString());
}

std::string cGuionJson::ExecCommand(const vb::Variant& value) {
  // The check comes before the increment, so 41 nested calls run and the 42nd returns this text,
  // which lands in the output.
  if (anidamiento_ > kMaxNesting) return "ERROR: Nesting level exceeded.";
  // The count comes back down on every way out, errors included.
  struct Nivel {
    int& n;
    explicit Nivel(int& c) : n(c) { ++n; }
    ~Nivel() { --n; }
  } nivel(anidamiento_);

  if (value.isNull()) return "null";
  if (const auto* s = value.get<std::string>()) return *s;
  if (value.isDate()) return value.toString();
  if (const auto* b = value.get<bool>()) return *b ? "true" : "false";
  if (value.isDictionary()) {
    const auto& d = *value.get<vb::DictionaryRef>();
    return d ? Comandos(*d) : std::string();
  }
  if (value.isCollection()) {
    const auto& c = *value.get<vb::CollectionRef>();
    std::string out;
    if (c)
      for (const vb::Variant& item : c->items()) out += ExecCommand(item);
    return out;
  }
  if (value.get<vb::Bytes>()) return {};
  return Puntos(value.toString());  // numbers and Empty
}

std::string cGuionJson::Comandos(const vb::Dictionary& comandos) {
  std::string out;
  const auto entradas = comandos.entries();  // a copy: evaluation must not disturb the walk
  for (const auto& entrada : entradas) {
    const std::string& clave = entrada.first;
    const vb::Variant& valor = entrada.second;
    // Command names match case-insensitively; unknown keys are written upper-cased below.
    const std::string nombre = vb::LCase(clave);
    auto p = [&](const char* param, const char* primero) { return Parametro(valor, param, primero); };
    if (nombre == "alert") {
      const std::string mensaje = ExecCommand(p("message", "message"));
      const std::string titulo = ExecCommand(p("title", "message"));
      ui::dialogs().MsgBox(mensaje, ui::vbInformation, titulo);
    } else if (nombre == "input") {
      const std::string prompt = ExecCommand(p("prompt", "prompt"));
      const std::string titulo = ExecCommand(p("title", "prompt"));
      const std::string defecto = ExecCommand(p("default", "prompt"));
      bool cancelado = false;
      const std::string respuesta = ui::dialogs().InputBox(prompt, titulo, defecto, false, &cancelado);
      // A cancelled input adds nothing to the output.
      if (!cancelado) out += respuesta;
    } else if (nombre == "switch") {
      // default is evaluated before any item is seen. Items are checked in order; an item's case
      // is raw text, not evaluated, compared case-insensitively, and only the first match's return
      // is evaluated.
      std::string d = ExecCommand(p("default", "default"));
      const std::string caso = vb::LCase(ExecCommand(p("case", "default")));
      const vb::Variant items = p("items", "default");
      if (items.isCollection() && *items.get<vb::CollectionRef>()) {
        const auto lista = *items.get<vb::CollectionRef>();
        for (const vb::Variant& item : lista->items()) {
          if (!item.isDictionary() || !*item.get<vb::DictionaryRef>()) continue;
          const auto& elemento = **item.get<vb::DictionaryRef>();
          const auto suyo = TextoCrudo(elemento.Item("case"));
          if (suyo && vb::LCase(*suyo) == caso) {
            d = ExecCommand(elemento.Item("return"));
            break;
          }
        }
      }
      out += d;
    } else if (nombre == "set") {
      const auto variable = TextoCrudo(p("name", "name"));
      const std::string texto = ExecCommand(p("value", "name"));
      // The name is raw text; the value is evaluated and stored as its output text.
      if (variable) variables_[*variable] = vb::Variant(texto);
    } else if (nombre == "get") {
      const auto variable = TextoCrudo(p("name", "name"));
      std::string v;
      if (variable) v = ExecCommand(variables_[*variable]);  // an unset name is added, empty
      // A variable holding "" also yields the default.
      if (v.empty()) v = ExecCommand(p("default", "name"));
      out += v;
    } else if (nombre == "if") {
      const std::string v1 = ExecCommand(p("value1", "value1"));
      const std::string v2 = ExecCommand(p("value2", "value1"));
      // An unknown type leaves cumple false, so the "false" branch runs; only the chosen branch is
      // evaluated.
      const std::string tipo = vb::LCase(TextoCrudo(p("type", "value1")).value_or(""));
      bool cumple = false;
      if (tipo == "eq") cumple = vb::EqualsText(v1, v2);
      else if (tipo == "gt") cumple = Comparar(v1, v2) > 0;
      else if (tipo == "lt") cumple = Comparar(v1, v2) < 0;
      else if (tipo == "gte") cumple = Comparar(v1, v2) >= 0;
      else if (tipo == "lte") cumple = Comparar(v1, v2) <= 0;
      out += ExecCommand(p(cumple ? "true" : "false", "value1"));
    } else if (nombre == "return") {
      // The value is written raw, not evaluated, so an object gives "".
      if (valor.isNull()) out += "null";
      else out += TextoCrudo(valor).value_or("");
    } else {
      // Parameters come from a text as it stands, or from an object's values joined by commas,
      // each raw; other values give empty parentheses. {"now":{"a":1,"b":"x"}} gives
      // "<%NOW(1,x)%>".
      std::string parametros;
      if (const auto* s = valor.get<std::string>()) {
        parametros = *s;
      } else if (valor.isDictionary() && *valor.get<vb::DictionaryRef>()) {
        bool primero = true;
        for (const auto& [k, v] : (*valor.get<vb::DictionaryRef>())->entries()) {
          if (!primero) parametros += ",";
          parametros += TextoCrudo(v).value_or("");
          primero = false;
        }
      }
      out += "<%" + vb::UCase(clave) + "(" + parametros + ")%>";
    }
  }
  return out;
}

}  // namespace json
