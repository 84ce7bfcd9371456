/*
 * Reads lenient JSON text, held as UTF-16 code units, into Dictionary and Collection variants by
 * recursive descent over the 1-based cursor pos_. Analizar resets the reader and opens the
 * top-level object or array; each container loop reads members through AnalizarValorJson, which
 * dispatches on the first character to strings, literals, numbers or nested containers. A VbError
 * raised while reading a member is caught by the innermost container, which records a message
 * through Agregar and closes. The flags detenido_ and literalInvalido_ carry a stop from an inner
 * reader up to the loops around it.
 */
#include "json/json_parser.h"

#include <algorithm>
#include <exception>
#include <new>

#include "json/utf16.h"
#include "outside/runtime/VbError.h"

namespace json {

namespace {

constexpr char16_t CR = u'\r';
constexpr char16_t LF = u'\n';
constexpr char16_t TAB = u'\t';

using u128 = unsigned __int128;
// Largest magnitude that fits in 96 bits, the bound every Decimal result is checked against.
constexpr u128 kMaxMagnitude = (static_cast<u128>(1) << 96) - 1;

bool EsDigito(char16_t c) { return c >= u'0' && c <= u'9'; }

// Callers pass at most 29 digits, and 10^29 is far below 2^128, so the accumulation cannot wrap.
u128 Magnitud(const std::string& digits, size_t count) {
  u128 v = 0;
  for (size_t i = 0; i < count; ++i) v = v * 10 + static_cast<unsigned>(digits[i] - '0');
  return v;
}

// A JSON number run ("+-0123456789.eE" characters) as a Decimal. The point is always the
// decimal sign, whatever the regional settings. Malformed text is error 13, a value out of the
// Decimal range error 6; digits beyond the 28th decimal place round half to even.
vb::Decimal NumeroDecimal(std::u16string_view s) {
  size_t i = 0;
  bool negative = false;
  // Only a leading sign is read here; a sign later in the mantissa stops the loop and fails the
  // end check, so "1-2" is error 13.
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
  std::string digits;  // significant digits, leading zeros dropped
  int64_t fraction = 0;
  bool anyDigit = false;
  bool point = false;
  for (; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (EsDigito(c)) {
      anyDigit = true;
      // Zeros after the point still count in fraction even when not stored: "0.05" keeps digits
      // "5" with fraction 2.
      if (!(digits.empty() && c == u'0')) digits += static_cast<char>(c);
      if (point) ++fraction;
    } else if (c == u'.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // A run without any digit, such as "-", "." or "e5", is malformed.
  if (!anyDigit) throw vb::VbError::of(13);
  int64_t exponent = 0;
  if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
    ++i;
    bool negExp = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negExp = s[i++] == u'-';
    bool expDigit = false;
    for (; i < s.size() && EsDigito(s[i]); ++i) {
      expDigit = true;
      // Accumulation stops near 10^9 so a very long exponent cannot overflow int64; its digits are
      // still consumed.
      if (exponent < 1000000000) exponent = exponent * 10 + (s[i] - u'0');
    }
    if (!expDigit) throw vb::VbError::of(13);
    if (negExp) exponent = -exponent;
  }
  // Anything left over, as in "1e5e" or "1.2.3", makes the whole run malformed.
  if (i != s.size()) throw vb::VbError::of(13);

  vb::Decimal d;
  // Trailing zeros move into the exponent: "1.2300e2" gives digits "12300", fraction 4, exponent
  // 2, pointExp -2; trimming leaves "123" with pointExp 0, so the magnitude is 123 at scale 0.
  int64_t pointExp = exponent - fraction;  // value = digits x 10^pointExp
  while (!digits.empty() && digits.back() == '0') {
    digits.pop_back();
    ++pointExp;
  }
  // The sign is never set on this path, so "-0" gives a positive zero.
  if (digits.empty()) return d;  // zero
  d.negative = negative;
  const int64_t count = static_cast<int64_t>(digits.size());
  if (pointExp >= 0) {
    // An integer of 30 or more digits is at least 10^29, above 2^96, so it fails without
    // arithmetic; up to 29 digits the product fits 128 bits and is checked against 96 bits next.
    if (count + pointExp > 29) throw vb::VbError::of(6);
    u128 v = Magnitud(digits, digits.size());
    for (int64_t k = 0; k < pointExp; ++k) v *= 10;
    if (v > kMaxMagnitude) throw vb::VbError::of(6);
    d.magnitude = v;
    return d;
  }
  const int64_t scale = -pointExp;
  if (count - scale > 29) throw vb::VbError::of(6);
  // drop is the count of digits cut from the right: enough to bring the scale down to 28 and to
  // leave Magnitud at most 29 digits. Example: 30 digits at scale 29 give drop 1, keeping 29
  // digits at scale 28.
  int64_t drop = std::max<int64_t>({0, scale - 28, count - 29});
  for (;;) {
    if (drop > scale) throw vb::VbError::of(6);  // the whole part alone is too large
    if (drop > count) return vb::Decimal{};       // below the smallest step: zero
    const size_t keep = static_cast<size_t>(count - drop);
    u128 v = Magnitud(digits, keep);
    // When drop equals count nothing is kept and only the rounding digit decides: "6e-29" gives v
    // 0 rounded up to 1 at scale 28, while "5e-29" is a tie with nothing odd kept and gives zero.
    if (drop > 0 && keep < digits.size()) {
      // Trailing zeros were trimmed, so any digit after r is nonzero and sticky means the dropped
      // part is more than half; a lone '5' rounds up only when the last kept digit is odd.
      const char r = digits[keep];
      const bool sticky = keep + 1 < digits.size();
      const bool odd = keep > 0 && ((digits[keep - 1] - '0') & 1);
      if (r > '5' || (r == '5' && (sticky || odd))) ++v;
    }
    // Rounding up, or 29 kept digits, can pass 96 bits; one more digit is then dropped at a
    // smaller scale. drop grows each pass, so the loop ends at one of the returns.
    if (v > kMaxMagnitude) {
      ++drop;
      continue;
    }
    if (v == 0) return vb::Decimal{};
    d.magnitude = v;
    d.scale = static_cast<int>(scale - drop);
    return d;
  }
}

std::u16string Numero(int64_t n) { return ToUtf16(std::to_string(n)); }

}  // namespace

// Works like VB Mid with 1-based positions: a start below 1 reads from 1, a start past the end
// gives empty text, a negative count reads to the end. On "abcdef", Medio(5, 4) gives "ef".
std::u16string_view JsonParser::Medio(int64_t desde, int64_t cuantos) const {
  if (desde < 1) desde = 1;
  if (desde > largo_) return {};
  const size_t from = static_cast<size_t>(desde - 1);
  return cuantos < 0 ? texto_.substr(from) : texto_.substr(from, static_cast<size_t>(cuantos));
}

std::u16string_view JsonParser::Ultimos20() const {
  return largo_ <= 20 ? texto_ : texto_.substr(static_cast<size_t>(largo_ - 20));
}

std::u16string JsonParser::Posicion() const { return Numero(pos_); }

// Messages are kept whole until the collected text reaches its bound; after that one notice
// closes it, so a long reply with many bad literals cannot copy its rest again and again.
void JsonParser::Agregar(std::u16string_view a, std::u16string_view b, std::u16string_view c,
                         std::u16string_view d) {
  // Once saturated every later message is dropped, so the closing notice is written once; the text
  // can pass the bound by that notice's length.
  if (errorSaturado_) return;
  if (errores_.size() + a.size() + b.size() + c.size() + d.size() > kMaxErrorText) {
    errorSaturado_ = true;
    errores_ += u"Too many errors at position " + Posicion() + u"\r\n";
    return;
  }
  errores_ += a;
  errores_ += b;
  errores_ += c;
  errores_ += d;
  errores_ += u"\r\n";
}

// The reader is reused for every parse on its thread, so each field is reset before reading.
vb::Variant JsonParser::Analizar(std::u16string_view text) {
  texto_ = text;
  largo_ = static_cast<int64_t>(text.size());
  pos_ = 1;
  profundidad_ = 0;
  detenido_ = false;
  literalInvalido_ = false;
  errorSaturado_ = false;
  errores_.clear();
  vb::Variant result;
  try {
    SaltarBlancosJson();
    const char16_t c = Caracter();
    if (c == u'{') {
      result = AnalizarObjetoJson();
    } else if (c == u'[') {
      result = AnalizarArregloJson();
    } else {
      // Replaces any messages and leaves the result Empty; this message has no line break.
      errores_ = u"Invalid JSON";
    }
  } catch (const std::exception&) {
    // Only a failure of the machine itself (memory) gets here; the containers catch the rest.
    const vb::VbError e = vb::AsVbError(std::current_exception());
    result = vb::Variant();
    errores_ += ToUtf16(e.description()) + u"\r\n";
  }
  // The view points into the caller's text, which for the UTF-8 overload is a local of
  // AnalizarJson, so it is dropped before returning.
  texto_ = {};
  return result;
}

void JsonParser::SaltarBlancosJson() {
  bool enComentario = false;
  bool enBloque = false;
  bool pendiente = false;
  while (Dentro()) {
    const char16_t c = Caracter();
    if (c == CR || c == LF) {
      if (!enBloque) {
        enComentario = false;
        pendiente = false;
      }
    } else if (c == TAB || c == u' ' || c == u'(' || c == u')') {
      // skipped
    } else if (c == u'/') {
      if (enBloque) {
        if (pendiente) {
          enBloque = false;
          enComentario = false;
          pendiente = false;
        }
      } else if (pendiente) {
        enComentario = true;
        pendiente = false;
      } else {
        enComentario = false;
        enBloque = false;
        pendiente = true;
      }
    } else if (c == u'*') {
      if (pendiente) {
        enComentario = true;
        enBloque = true;
        pendiente = false;
      } else {
        pendiente = true;
      }
    } else if (!enComentario) {
      return;
    }
    ++pos_;
  }
}

vb::Variant JsonParser::AnalizarObjetoJson() {
  auto dict = vb::NewDictionary();
  SaltarBlancosJson();
  if (Caracter() != u'{') {
    Agregar(u"Invalid Object at position ", Posicion(), u" : ", Resto());
    return dict;
  }
  // Past kMaxDepth the container is not opened and Empty comes back with detenido_ set; the
  // container holding it skips that Empty, and each one above stores its child and closes.
  if (profundidad_ >= kMaxDepth) {
    Agregar(u"Nesting too deep at position ", Posicion(), u" : ", Siguientes20());
    detenido_ = true;
    return vb::Variant();
  }
  ++profundidad_;
  ++pos_;
  // Commas are optional and may repeat: "{a:1 b:2}" and "{,a:1}" read as if written normally.
  for (;;) {
    SaltarBlancosJson();
    const char16_t c = Caracter();
    if (c == u'}' && Dentro()) {
      ++pos_;
      break;
    }
    if (c == u',' && Dentro()) {
      ++pos_;
      SaltarBlancosJson();
    } else if (!Dentro()) {
      Agregar(u"Missing '}': ", Ultimos20());
      break;
    }
    const std::u16string clave = AnalizarClaveJson();
    // A VbError thrown by the value or by Add becomes a message naming the key, and the object
    // ends there.
    try {
      vb::Variant valor = AnalizarValorJson();
      // Nesting too deep below: keep what the inner containers hold, stop here.
      if (detenido_ && !valor.isObject()) break;
      dict->Add(ToValidUtf8(clave), std::move(valor));
      if (detenido_) break;
    } catch (const vb::VbError& e) {
      Agregar(ToUtf16(e.description()), u": ", clave);
      break;
    }
  }
  literalInvalido_ = false;  // a bad literal of a member is not one of the enclosing array
  // Only paths that raised the depth reach here; the early returns leave before the increment.
  --profundidad_;
  return dict;
}

vb::Variant JsonParser::AnalizarArregloJson() {
  auto list = vb::NewCollection();
  SaltarBlancosJson();
  if (Caracter() != u'[') {
    Agregar(u"Invalid Array at position ", Posicion(), u" : ", Siguientes20());
    return list;
  }
  if (profundidad_ >= kMaxDepth) {
    Agregar(u"Nesting too deep at position ", Posicion(), u" : ", Siguientes20());
    detenido_ = true;
    return vb::Variant();
  }
  ++profundidad_;
  ++pos_;
  for (;;) {
    SaltarBlancosJson();
    const char16_t c = Caracter();
    if (c == u']' && Dentro()) {
      ++pos_;
      break;
    }
    if (c == u',' && Dentro()) {
      ++pos_;
      SaltarBlancosJson();
    } else if (!Dentro()) {
      Agregar(u"Missing ']': ", Ultimos20());
      break;
    }
    try {
      // Cleared before each element so only a bad literal of this element ends the array.
      literalInvalido_ = false;
      vb::Variant valor = AnalizarValorJson();
      // A bad true/false/null does not move the position: the array ends there, as after a
      // failing element (its message is already written), instead of reading it forever.
      if (literalInvalido_ || (detenido_ && !valor.isObject())) break;
      list->Add(std::move(valor));
      if (detenido_) break;
    } catch (const vb::VbError& e) {
      Agregar(ToUtf16(e.description()), u": ", Siguientes20());
      break;
    }
  }
  literalInvalido_ = false;
  --profundidad_;
  return list;
}

vb::Variant JsonParser::AnalizarValorJson() {
  SaltarBlancosJson();
  // Any other character goes to the number reader: "[x]" gives an empty run, NumeroDecimal raises
  // error 13 and the array records it.
  switch (Caracter()) {
    case u'{':
      return AnalizarObjetoJson();
    case u'[':
      return AnalizarArregloJson();
    case u'"':
    case u'\'':
      return vb::Variant(ToValidUtf8(AnalizarCadenaJson()));
    case u't':
    case u'f':
      return AnalizarBooleanoJson();
    case u'n':
      return AnalizarNuloJson();
    default:
      return AnalizarNumeroJson();
  }
}

std::u16string JsonParser::AnalizarCadenaJson() {
  SaltarBlancosJson();
  // Either quote opens, and only the same character closes, so 'say "hi"' keeps its double quotes.
  const char16_t comilla = Caracter();
  ++pos_;
  std::u16string s;
  while (Dentro()) {
    const char16_t c = Caracter();
    if (c == u'\\') {
      ++pos_;
      const char16_t letra = Caracter();
      // A backslash as the last character ends the string; an unclosed string returns what it
      // gathered without a message.
      if (!Dentro()) break;
      switch (letra) {
        case u'"':
        case u'\\':
        case u'/':
        case u'\'':
          s += letra;
          ++pos_;
          break;
        case u'b':
          s += u'\b';
          ++pos_;
          break;
        case u'f':
          s += u'\f';
          ++pos_;
          break;
        case u'n':
          s += LF;
          ++pos_;
          break;
        case u'r':
          s += CR;
          ++pos_;
          break;
        case u't':
          s += TAB;
          ++pos_;
          break;
        case u'u': {
          // The next four characters read as hexadecimal up to the first non-digit (none:
          // code 0); all four are skipped whatever they hold.
          const std::u16string_view hex = Medio(pos_ + 1, 4);
          unsigned code = 0;
          for (const char16_t h : hex) {
            unsigned v;
            if (h >= u'0' && h <= u'9') v = h - u'0';
            else if (h >= u'a' && h <= u'f') v = h - u'a' + 10;
            else if (h >= u'A' && h <= u'F') v = h - u'A' + 10;
            else break;
            code = code * 16 + v;
          }
          s += static_cast<char16_t>(code);
          pos_ += 5;
          break;
        }
        default:
          break;  // the backslash is dropped; the letter is read as an ordinary character
      }
    } else if (c == comilla) {
      ++pos_;
      return s;
    } else {
      s += c;
      ++pos_;
    }
  }
  return s;
}

vb::Variant JsonParser::AnalizarNumeroJson() {
  SaltarBlancosJson();
  const int64_t inicio = pos_;
  while (Dentro()) {
    const char16_t c = Caracter();
    if (!(EsDigito(c) || c == u'+' || c == u'-' || c == u'.' || c == u'e' || c == u'E')) {
      // A malformed or out-of-range run throws to the container being read; pos_ stays on the
      // character that ended the run.
      return vb::Variant(NumeroDecimal(Medio(inicio, pos_ - inicio)));
    }
    ++pos_;
  }
  return vb::Variant();  // the text ended inside the number: Empty, no message
}

vb::Variant JsonParser::AnalizarBooleanoJson() {
  SaltarBlancosJson();
  // The comparison is exact, so "True" fails; pos_ then does not move.
  if (Medio(pos_, 4) == u"true") {
    pos_ += 4;
    return vb::Variant(true);
  }
  if (Medio(pos_, 5) == u"false") {
    pos_ += 5;
    return vb::Variant(false);
  }
  Agregar(u"Invalid Boolean at position ", Posicion(), u" : ", Resto());
  literalInvalido_ = true;
  // An array stops on literalInvalido_, but an object stores this false under its key.
  return vb::Variant(false);
}

vb::Variant JsonParser::AnalizarNuloJson() {
  SaltarBlancosJson();
  if (Medio(pos_, 4) == u"null") {
    pos_ += 4;
    // Null here is distinct from the Empty that a bad literal gives.
    return vb::Variant::null();
  }
  Agregar(u"Invalid null value at position ", Posicion(), u" : ", Resto());
  literalInvalido_ = true;
  return vb::Variant();
}

// Collects the characters before the first colon outside quotes. Quotes of either kind toggle
// quoting and are not kept; blanks are dropped everywhere, so "a b":1 gives ab.
std::u16string JsonParser::AnalizarClaveJson() {
  SaltarBlancosJson();
  std::u16string clave;
  bool enDoble = false;
  bool enSimple = false;
  while (Dentro()) {
    const char16_t c = Caracter();
    if ((c == u'"' && !enSimple) || (c == u'\'' && !enDoble)) {
      // Inside quotes of one kind the other kind is an ordinary character.
      ++pos_;
      bool& bandera = c == u'"' ? enDoble : enSimple;
      bandera = !bandera;
      if (bandera) continue;
      // After a closing quote only blanks and comments may precede the colon; otherwise the key is
      // returned with pos_ on the offending character.
      SaltarBlancosJson();
      // The colon is left for the next pass, which consumes it and returns the key.
      if (Caracter() == u':' && Dentro()) continue;
      Agregar(u"Invalid Key at position ", Posicion(), u" : ", clave);
      return clave;
    }
    if (c == u':') {
      ++pos_;
      if (enDoble || enSimple) {
        clave += c;
        continue;
      }
      return clave;
    }
    ++pos_;
    if (c == CR || c == LF || c == TAB || c == u' ') continue;  // dropped, also inside quotes
    clave += c;
  }
  return clave;
}

// Module façade: one reader per thread.
namespace {
JsonParser& Lector() {
  // Parses on different threads use different readers and never share messages.
  thread_local JsonParser parser;
  return parser;
}
}  // namespace

vb::Variant AnalizarJson(std::u16string_view text) { return Lector().Analizar(text); }

vb::Variant AnalizarJson(std::string_view utf8) {
  const std::u16string text = ToUtf16(utf8);
  return Lector().Analizar(text);
}

// Messages quote input text that may hold lone surrogates, so they go through the same UTF-8
// conversion as strings.
std::string ObtenerErroresJson() { return ToValidUtf8(Lector().Errores()); }

}  // namespace json
