// libFuzzer target: any bytes, read as UTF-8 text and as raw UTF-16 code units, must parse to
// an end without a crash, a hang or a sanitizer report, and leave a well-formed result.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "json/json_parser.h"

namespace {

// Walks the whole tree; containers never nest deeper than the reader's bound.
void Walk(const vb::Variant& v, int depth) {
  if (depth > json::JsonParser::kMaxDepth) __builtin_trap();
  if (v.isDictionary()) {
    for (const auto& [key, item] : (*v.get<vb::DictionaryRef>())->entries()) Walk(item, depth + 1);
  } else if (v.isCollection()) {
    for (const auto& item : (*v.get<vb::CollectionRef>())->items()) Walk(item, depth + 1);
  }
}

void Check(const vb::Variant& result) {
  const std::string errors = json::ObtenerErroresJson();
  if (!(result.isEmpty() || result.isDictionary() || result.isCollection())) __builtin_trap();
  if (result.isEmpty() && errors.empty()) __builtin_trap();  // "Nothing" always says why
  if (result.isObject()) Walk(result, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Check(json::AnalizarJson(bytes));

  std::u16string units(size / 2, u'\0');
  if (!units.empty()) std::memcpy(units.data(), data, units.size() * sizeof(char16_t));
  Check(json::AnalizarJson(std::u16string_view(units)));
  return 0;
}
