// A canonical one-line text of a parsed tree, for comparing results in tables:
// {key:value,...} objects, [a,b] arrays, "text" (non-ASCII and control units as \uXXXX),
// D<decimal>, T / F, N for Null, E for Empty.
#pragma once
#include <cstdio>
#include <string>

#include "json/utf16.h"
#include "outside/runtime/Variant.h"

namespace json::testing {

inline std::string Dump(const vb::Variant& v) {
  if (v.isEmpty()) return "E";
  if (v.isNull()) return "N";
  if (const auto* b = v.get<bool>()) return *b ? "T" : "F";
  if (const auto* d = v.get<vb::Decimal>()) return "D" + d->toText('.');
  if (const auto* s = v.get<std::string>()) {
    std::string out = "\"";
    for (char16_t u : ToUtf16(*s)) {
      if (u == u'"' || u == u'\\') {
        out += '\\';
        out += static_cast<char>(u);
      } else if (u >= 0x20 && u < 0x7F) {
        out += static_cast<char>(u);
      } else {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(u));
        out += buf;
      }
    }
    return out + "\"";
  }
  if (v.isDictionary()) {
    std::string out = "{";
    bool first = true;
    for (const auto& [k, item] : (*v.get<vb::DictionaryRef>())->entries()) {
      if (!first) out += ",";
      out += k + ":" + Dump(item);
      first = false;
    }
    return out + "}";
  }
  if (v.isCollection()) {
    std::string out = "[";
    bool first = true;
    for (const auto& item : (*v.get<vb::CollectionRef>())->items()) {
      if (!first) out += ",";
      out += Dump(item);
      first = false;
    }
    return out + "]";
  }
  return "?";
}

}  // namespace json::testing
