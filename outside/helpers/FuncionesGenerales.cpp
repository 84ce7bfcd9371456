/*
 * Gathers general helpers for the forms: reading typed numbers under the regional separators,
 * turning field values into text, string cleanup, a reversible password encoding, the error box
 * with its log line, a date picker and window placement. LeerNumero is the shared parser. It
 * yields a sign, a digit string, a decimal count and an exponent, and Escalar rounds those exactly
 * into an integer at a given scale, so ValorMoneda, ValorEntero and CabeEnCuatroDecimales work on
 * the digits and never on a double. LeerMoneda adds SinDuda's check that the separators are
 * unambiguous before ValorMoneda runs. Numbers, dates and the log line all follow
 * sys::Regional::current() at the moment of the call.
 */
#include "outside/helpers/FuncionesGenerales.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QString>
#include <QTime>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "outside/data/Ado.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/ErrorLog.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/QtText.h"
#include "outside/runtime/Regional.h"
#include "outside/runtime/Strings.h"
#include "outside/runtime/TextFile.h"

namespace helpers {

namespace {

using ui::Q;

// A typed number, read under the regional separators: sign, digits, how many of them are
// decimals, and a power-of-ten exponent.
struct Numero {
  bool negativo = false;
  std::string digitos;  // without leading zeros issues: may hold them
  // The number of digits after the decimal separator: "12,50" gives digitos "1250" and decimales
  // 2, so the value is digitos x 10^(exponente - decimales).
  int decimales = 0;
  long exponente = 0;
};

// Returns nullopt for blank text, for any mantissa character other than digits and the two
// separators, for more than one decimal separator, for a group separator after the decimal one,
// for no digits at all, and for a bare or non-digit exponent. Blanks may follow the sign: "- 5"
// reads as -5.
std::optional<Numero> LeerNumero(std::string_view texto) {
  size_t b = 0, e = texto.size();
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (b < e && blank(texto[b])) ++b;
  while (e > b && blank(texto[e - 1])) --e;
  std::string_view s = texto.substr(b, e - b);
  if (s.empty()) return std::nullopt;

  Numero n;
  size_t i = 0;
  if (s[i] == '+' || s[i] == '-') {
    n.negativo = s[i] == '-';
    ++i;
    while (i < s.size() && blank(s[i])) ++i;
  }
  // Mantissa up to an exponent mark.
  size_t fin = s.find_first_of("eE", i);
  std::string_view mant = s.substr(i, fin == std::string_view::npos ? std::string_view::npos : fin - i);
  const auto& reg = sys::Regional::current();
  char dec = reg.decimal, mil = reg.thousands;
  size_t nDec = 0, nMil = 0;
  // Group separators may stand anywhere before the decimal one; they are not checked for groups of
  // three here, because SinDuda does that for LeerMoneda.
  for (char c : mant) {
    if (c == dec) ++nDec;
    else if (c == mil) ++nMil;
    else if (c < '0' || c > '9') return std::nullopt;
  }
  if (nDec > 1) return std::nullopt;
  // With no decimal separator and exactly one group separator, that one is taken as the decimal
  // point. Under comma decimals "12.5" reads as 12.5, while "1.234.567", with two points, stays an
  // integer.
  char punto = dec;
  // With comma decimals and point grouping, "1.234,5" passes but "1,234.5" fails, since its point
  // follows the comma.
  if (nDec == 1) {
    // Group separators only before the decimal separator.
    if (mant.find(mil) != std::string_view::npos && mant.rfind(mil) > mant.find(dec)) return std::nullopt;
  } else if (nMil == 1) {
    punto = mil;  // "12.5" as the server writes it
  }
  // Separators are dropped from digitos, and only digits after `punto` count as decimals:
  // "1.234,56" gives "123456" with 2 decimals.
  bool enDecimales = false;
  for (char c : mant) {
    if (c == punto) {
      enDecimales = true;
    } else if (c >= '0' && c <= '9') {
      n.digitos += c;
      if (enDecimales) ++n.decimales;
    }
  }
  if (n.digitos.empty()) return std::nullopt;
  if (fin != std::string_view::npos) {
    size_t j = fin + 1;
    bool negExp = false;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) negExp = s[j++] == '-';
    if (j >= s.size()) return std::nullopt;
    long ex = 0;
    for (; j < s.size(); ++j) {
      if (s[j] < '0' || s[j] > '9') return std::nullopt;
      // Exponent digits stop accumulating past 100000, so a huge exponent stays within a long; the
      // value then falls out of range or rounds to zero further on.
      if (ex < 100000) ex = ex * 10 + (s[j] - '0');
    }
    n.exponente = negExp ? -ex : ex;
  }
  return n;
}

// |value| x 10^escala rounded half to even into `out`; false when it exceeds `limite`.
bool Escalar(const Numero& n, int escala, unsigned __int128 limite, unsigned __int128& out) {
  // Strip leading zeros so the length tells the magnitude.
  size_t p = n.digitos.find_first_not_of('0');
  // A string of only zeros is exactly 0, whatever the exponent.
  if (p == std::string::npos) {
    out = 0;
    return true;
  }
  std::string d = n.digitos.substr(p);
  long k = n.exponente - n.decimales + escala;  // value = d x 10^k
  long len = static_cast<long>(d.size());
  std::string entero, resto;
  // Three cases. When k >= 0, zeros are appended. When the split falls inside d, the fraction goes
  // to `resto`. When k <= -len, all of d is fractional. For example, "12345" with 3 decimals at
  // scale 4 gives k = 1 and entero "123450"; at scale 0 it gives k = -3, entero "12" and resto
  // "345", which rounds down to 12.
  if (k >= 0) {
    // More than 40 digits exceed any limit that 128 unsigned bits can hold (about 3.4 x 10^38, 39
    // digits), so the value fails before the loop.
    if (len + k > 40) return false;
    entero = d + std::string(static_cast<size_t>(k), '0');
  } else if (len + k > 0) {
    entero = d.substr(0, static_cast<size_t>(len + k));
    resto = d.substr(static_cast<size_t>(len + k));
  } else {
    // Leading zeros place resto below the unit: d "5" with k = -2 gives resto "05", which rounds
    // down.
    resto = (-k - len > 64 ? std::string() : std::string(static_cast<size_t>(-k - len), '0')) + d;
    if (-k - len > 64) resto = "0";  // far below half a unit
  }
  if (entero.size() > 40) return false;
  unsigned __int128 v = 0;
  for (char c : entero) {
    v = v * 10 + static_cast<unsigned>(c - '0');
    // The check runs after each digit, so v never outgrows the 128 bits.
    if (v > limite) return false;
  }
  // Half to even: a resto of exactly "5" keeps v = 2 at 2 and turns v = 3 into 4; "50001" always
  // rounds up.
  if (!resto.empty()) {
    bool subir = false;
    if (resto[0] > '5') subir = true;
    else if (resto[0] == '5') {
      bool masAlla = resto.find_first_not_of('0', 1) != std::string::npos;
      subir = masAlla || (v % 2 == 1);
    }
    if (subir) ++v;
  }
  // Rounding up can step one past the limit, so the limit is checked again.
  if (v > limite) return false;
  out = v;
  return true;
}

// Formats with 15 significant digits, the given decimal separator and "E" for exponents: 0.1 under
// comma decimals gives "0,1", and 1e20 gives "1E+20". Negative zero prints as "0", and infinities
// print in the VB form "1,#INF".
std::string DoubleText(double d, char dec) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d < 0 ? "-1,#INF" : "1,#INF";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", d);
  std::string s(buf);
  for (char& c : s) {
    if (c == '.') c = dec;
    else if (c == 'e') c = 'E';
  }
  if (s == "-0") s = "0";
  return s;
}

// Gives the regional short date pattern, the time pattern, or both joined by a space; it is empty
// when neither is asked for.
QString DatePattern(bool conFecha, bool conHora) {
  const auto& reg = sys::Regional::current();
  QString p;
  if (conFecha) p = Q(reg.shortDate);
  if (conHora) {
    if (!p.isEmpty()) p += ' ';
    p += Q(reg.timeFormat);
  }
  return p;
}

std::string DateText(const vb::Date& d) {
  int y, m, dd, hh, mi, ss;
  d.toParts(y, m, dd, hh, mi, ss);
  bool conFecha = d.hasDate();
  // A Date with no date part prints its time only, even when that time is zero.
  bool conHora = d.hasTime() || !conFecha;
  QDateTime dt(QDate(y, m, dd), QTime(hh, mi, ss));
  return dt.toString(DatePattern(conFecha, conHora)).toStdString();
}

// Our password encoding: bytes mixed with a fixed key, then base64url without padding.
constexpr std::string_view kPrefijo = "v1:";
constexpr std::string_view kClave = "Velomar/clave-de-transporte";
constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Gives the key byte for position i: a byte of kClave, cycling, XORed with (i*37+11) mod 256.
// Codificar and Decodificar use the same positions, so a second XOR undoes the first.
unsigned char Mezcla(size_t i) {
  return static_cast<unsigned char>(kClave[i % kClave.size()] ^ ((i * 37 + 11) & 0xFF));
}

// The inverse of kB64; any character outside the base64url alphabet, "=" padding included, gives
// -1.
int B64Valor(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

// Text that does not parse as the regional short date gives an Empty Variant. A valid date comes
// back reformatted as a string, not as a Date.
vb::Variant FechaDeTexto(const std::string& texto) {
  QString t = Q(vb::Trim(texto));
  if (t.isEmpty()) return vb::Variant();
  QDate d = QDate::fromString(t, Q(sys::Regional::current().shortDate));
  if (!d.isValid()) return vb::Variant();
  return vb::Variant(d.toString(Q(sys::Regional::current().shortDate)).toStdString());
}

// Error texts can quote a connection string: its password never reaches the box or the log.
std::string OcultarClaves(const std::string& texto) { return vb::HideSecrets(texto); }

}  // namespace

// Gives the Spanish word for a MsgBox answer code, used in the log line; codes not listed, 1 among
// them, give "".
std::string PalabraRespuesta(int respuesta) {
  switch (respuesta) {
    case 4: return "Reintentar";
    case 5: return "Ignorar";
    case 3: return "Abortar";
    case 2: return "Cancelar";
    case 6: return "Sí";
    case 7: return "No";
    default: return "";
  }
}

// Returns the folder with "/" separators and one trailing "/"; "" stays "". One trailing separator
// is removed first so that NormalizePath sees the bare folder. When NormalizePath gives "", the
// text is kept as typed, with backslashes turned into "/".
std::string FuncionesGenerales::AgregarBarra(std::string_view carpeta) const {
  if (carpeta.empty()) return "";
  std::string s(carpeta);
  if (s.size() > 1 && (s.back() == '/' || s.back() == '\\')) s.pop_back();
  std::string n = sys::NormalizePath(s);
  if (n.empty()) {
    n = s;
    for (char& c : n)
      if (c == '\\') c = '/';
  }
  if (n.back() != '/') n += '/';
  return n;
}

// Pads with spaces on the left up to `ancho` characters after trimming. Without `ancho`, or when
// the text already reaches that length, only the trimmed text comes back, never cut.
std::string FuncionesGenerales::AlinearDerecha(std::string_view texto, std::optional<int> ancho) const {
  std::string t = vb::Trim(texto);
  if (!ancho) return t;
  // Counted on the characters written, as the runtime decodes them: Qt's conversion would
  // drop a leading U+FEFF, which the file still gets (as "?").
  const long largo = vb::Len(t);
  if (largo >= *ancho) return t;
  return std::string(static_cast<size_t>(*ancho - largo), ' ') + t;
}

// Removes every occurrence of c1, then of c2 and then of c3 from the result, each pass scanning
// left to right without overlaps; an empty or absent one is skipped. A join made by a removal is
// not scanned again: removing "ab" from "aabb" leaves "ab".
std::string FuncionesGenerales::QuitarCaracteres(std::string_view texto, std::string_view c1,
                                                 std::optional<std::string_view> c2,
                                                 std::optional<std::string_view> c3) const {
  std::string s(texto);
  for (std::optional<std::string_view> c : {std::optional<std::string_view>(c1), c2, c3}) {
    if (!c || c->empty()) continue;
    std::string r;
    r.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
      if (s.compare(i, c->size(), *c) == 0) {
        i += c->size();
      } else {
        r += s[i++];
      }
    }
    s.swap(r);
  }
  return s;
}

// Uses the current regional decimal separator; the static overload takes the separator as an
// argument.
std::string FuncionesGenerales::TextoDeCampo(const vb::Variant& valor) const {
  return TextoDeCampo(valor, sys::Regional::current().decimal);
}

// Empty and Null give ""; Booleans give "True" or "False"; doubles go through DoubleText and dates
// through DateText; any other stored type also gives "".
std::string FuncionesGenerales::TextoDeCampo(const vb::Variant& valor, char dec) {
  return std::visit(
      [&](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, vb::Null>) return "";
        else if constexpr (std::is_same_v<T, bool>) return x ? "True" : "False";
        else if constexpr (std::is_same_v<T, int16_t> || std::is_same_v<T, int32_t>) return std::to_string(x);
        else if constexpr (std::is_same_v<T, double>) return DoubleText(x, dec);
        else if constexpr (std::is_same_v<T, vb::Currency>) return x.toText(dec);
        else if constexpr (std::is_same_v<T, vb::Decimal>) return x.toText(dec);
        else if constexpr (std::is_same_v<T, vb::Date>) return DateText(x);
        else if constexpr (std::is_same_v<T, std::string>) return x;
        else return "";
      },
      valor.storage());
}

std::string FuncionesGenerales::TextoDeCampo(const ado::Field& campo) const {
  return TextoDeCampo(campo.Value());
}

// Rounds half to even to four decimals under the regional separators: "1,23455" with comma
// decimals gives 1,2346. Unreadable text gives 0, and a value beyond the Currency range raises
// error 6 (overflow). The limit allows one more unit for negatives so that the minimum int64 can
// be returned.
vb::Currency FuncionesGenerales::ValorMoneda(std::string_view texto) const {
  auto n = LeerNumero(texto);
  if (!n) return vb::Currency{};
  unsigned __int128 v = 0;
  const unsigned __int128 limite =
      static_cast<unsigned __int128>(std::numeric_limits<int64_t>::max()) + (n->negativo ? 1 : 0);
  if (!Escalar(*n, 4, limite, v)) throw vb::VbError::of(6);
  if (n->negativo) {
    // -(max+1) cannot be negated within int64, so the minimum is returned directly.
    if (v == static_cast<unsigned __int128>(std::numeric_limits<int64_t>::max()) + 1)
      return vb::Currency::fromScaled(std::numeric_limits<int64_t>::min());
    return vb::Currency::fromScaled(-static_cast<int64_t>(v));
  }
  return vb::Currency::fromScaled(static_cast<int64_t>(v));
}

namespace {

// The integer part of a mantissa, split on the group separator, is grouped as people write
// it: one to three digits first, then groups of exactly three.
bool GruposDeTres(std::string_view entero, char mil) {
  // With "." as the separator, "1.234.567" passes; "12.34" and "1234.567" fail, and so does the
  // empty group in ".5" or "1..2".
  size_t inicio = 0;
  bool primero = true;
  while (true) {
    const size_t fin = entero.find(mil, inicio);
    const size_t largo = (fin == std::string_view::npos ? entero.size() : fin) - inicio;
    if (primero ? (largo < 1 || largo > 3) : largo != 3) return false;
    if (fin == std::string_view::npos) return true;
    primero = false;
    inicio = fin + 1;
  }
}

// True when the separators of a readable text leave no doubt about its value.
bool SinDuda(std::string_view texto) {
  // Signs and blanks are removed the way LeerNumero reads them; after that, only the separators in
  // the mantissa are judged.
  const auto& reg = sys::Regional::current();
  const char dec = reg.decimal, mil = reg.thousands;
  std::string_view s = texto;
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  const std::string_view mant = s.substr(0, s.find_first_of("eE"));
  const size_t nMil = static_cast<size_t>(std::count(mant.begin(), mant.end(), mil));
  if (nMil == 0) return true;
  const size_t pDec = mant.find(dec);
  // With a decimal separator present, the groups before it must be well formed: "1.234,5" is
  // clear, but "12.34,5" is not.
  if (pDec != std::string_view::npos) return GruposDeTres(mant.substr(0, pDec), mil);
  // Two or more group separators can only mean grouping, so all of them must fall in groups of
  // three.
  if (nMil > 1) return GruposDeTres(mant, mil);
  // One group separator and no decimal one. Only a point is read as a decimal point there (the
  // server writes "12.5"), unless it could as well be a thousands point. Any other group
  // separator stands only in groups of three, where alone it leaves that same doubt ("1,234").
  if (mil != '.') return false;
  const std::string_view antes = mant.substr(0, mant.find(mil));
  // Under "." grouping, "12.5" leaves no doubt and is read as a decimal point. "1.234" is in doubt
  // because it could be a thousand. "0.123" is taken as a decimal, since no grouped number starts
  // with 0.
  return !(GruposDeTres(mant, mil) && antes.front() != '0');
}

}  // namespace

// Blank text gives 0. Text that LeerNumero cannot read, or whose separators leave doubt, gives
// nullopt. Anything else gives ValorMoneda's value, which can still raise error 6 when out of
// range.
std::optional<vb::Currency> FuncionesGenerales::LeerMoneda(std::string_view texto) const {
  if (!LeerNumero(texto)) {
    const bool blanco = texto.find_first_not_of(" \t") == std::string_view::npos;
    if (blanco) return vb::Currency{};
    return std::nullopt;
  }
  if (!SinDuda(texto)) return std::nullopt;
  return ValorMoneda(texto);
}

vb::Currency FuncionesGenerales::MonedaSinDuda(std::string_view texto) const {
  if (std::optional<vb::Currency> v = LeerMoneda(texto)) return *v;
  // Error 13 is VB's type mismatch.
  throw vb::VbError(13, "\"" + std::string(texto) + "\" no es un numero valido");
}

// Unreadable text counts as fitting. For example, "1,23450" has k = 0 - 5 + 4 = -1 and a last
// digit of 0, so it fits; "1,23451" does not.
bool FuncionesGenerales::CabeEnCuatroDecimales(std::string_view texto) const {
  const auto n = LeerNumero(texto);
  if (!n) return true;
  // value = digitos x 10^k with k counted from the fourth decimal: its last -k digits fall
  // beyond it.
  const long k = n->exponente - n->decimales + 4;
  if (k >= 0) return true;
  const size_t mas = std::min(static_cast<size_t>(-k), n->digitos.size());
  return n->digitos.find_first_not_of('0', n->digitos.size() - mas) == std::string::npos;
}

// Rounds half to even to a whole number: "2,5" gives 2 and "3,5" gives 4. Unreadable text gives 0,
// and a value outside -32768..32767 raises error 6.
int16_t FuncionesGenerales::ValorEntero(std::string_view texto) const {
  auto n = LeerNumero(texto);
  if (!n) return 0;
  unsigned __int128 v = 0;
  if (!Escalar(*n, 0, n->negativo ? 32768 : 32767, v)) throw vb::VbError::of(6);
  return static_cast<int16_t>(n->negativo ? -static_cast<int>(v) : static_cast<int>(v));
}

double FuncionesGenerales::ValorNumerico(std::string_view texto) const {
  auto n = LeerNumero(texto);
  if (!n) return 0.0;
  std::string c = n->digitos;
  // The parts are rebuilt as "-digitsEexp" in the locale-free form that from_chars reads, so the
  // regional separators no longer matter: "-1.234,5" becomes "-12345e-1".
  std::string txt = (n->negativo ? "-" : "") + c + "e" + std::to_string(n->exponente - n->decimales);
  double d = 0.0;
  auto r = std::from_chars(txt.data(), txt.data() + txt.size(), d);
  if (r.ec == std::errc::result_out_of_range) {
    // Underflow reads as 0; overflow is error 6.
    long mag = static_cast<long>(n->digitos.size()) + n->exponente - n->decimales;
    if (mag > 0) throw vb::VbError::of(6);
    return 0.0;
  }
  if (std::isinf(d)) throw vb::VbError::of(6);
  return d;
}

// Turns TAB, CR, LF and NUL from `desde` on into blanks, so that a field stays on one line and in
// one column. The `c <= '\r'` test lets ordinary characters skip the rest of the condition.
void LimpiarCampoExport(std::string& linea, size_t desde) {
  // A NUL would cut the line for a reader that takes it as the end of the text.
  for (size_t i = desde; i < linea.size(); ++i) {
    const auto c = static_cast<unsigned char>(linea[i]);
    if (c <= '\r' && (c == '\t' || c == '\r' || c == '\n' || c == 0)) linea[i] = ' ';
  }
}

std::string FuncionesGenerales::FormatearCampoExport(std::string_view texto) const {
  std::string s(texto);
  LimpiarCampoExport(s);
  return s;
}

std::string FuncionesGenerales::ReemplazarTexto(std::string_view texto, std::string_view buscar,
                                                std::string_view reemplazo) const {
  return vb::ReplaceBytes(texto, buscar, reemplazo);
}

std::string FuncionesGenerales::ReemplazarEnSQL(std::string_view sentencia, std::string_view buscar,
                                                std::string_view reemplazo) const {
  // An empty search text returns the statement as it is, without reaching vb::Replace.
  if (buscar.empty()) return std::string(sentencia);
  return vb::Replace(sentencia, buscar, reemplazo, true);
}

// Cuts to n Unicode code points, not bytes, so a multi-byte UTF-8 character is never split. Text
// that is already short enough comes back byte for byte.
std::string FuncionesGenerales::LimitarLargo(std::string_view texto, int n) const {
  if (n <= 0) return "";
  QString q = Q(texto);
  QList<uint> cp = q.toUcs4();
  if (cp.size() <= n) return std::string(texto);
  cp.resize(n);
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(cp.constData()), cp.size()).toStdString();
}

// Counts runs of non-blank characters: "SELECT  a\nFROM t" gives 4. Quotes are not treated
// specially, so a quoted literal with spaces counts as several parts.
int FuncionesGenerales::ContarPartes(std::string_view sql) const {
  int n = 0;
  bool enParte = false;
  for (char c : sql) {
    bool sep = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (!sep && !enParte) ++n;
    enParte = !sep;
  }
  return n;
}

// The output is kPrefijo followed by the 6-bit groups of the mixed bytes. A final partial group is
// filled with zero bits on the right, and no padding follows. Three bytes give four characters;
// one byte gives two.
std::string FuncionesGenerales::Codificar(std::string_view texto) const {
  if (texto.empty()) return "";
  std::string out(kPrefijo);
  unsigned acc = 0;
  int bits = 0;
  for (size_t i = 0; i < texto.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(texto[i]) ^ Mezcla(i);
    acc = (acc << 8) | b;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out += kB64[(acc >> bits) & 0x3F];
    }
  }
  if (bits > 0) out += kB64[(acc << (6 - bits)) & 0x3F];
  return out;
}

// Text without the prefix, a body length of 4k+1 (which no byte count produces), or a character
// outside the alphabet comes back unchanged, so plain stored passwords still read. Leftover bits
// short of a full byte are dropped.
std::string FuncionesGenerales::Decodificar(std::string_view texto) const {
  if (texto.substr(0, kPrefijo.size()) != kPrefijo) return std::string(texto);
  std::string_view cuerpo = texto.substr(kPrefijo.size());
  if (cuerpo.size() % 4 == 1) return std::string(texto);
  std::string out;
  unsigned acc = 0;
  int bits = 0;
  for (char c : cuerpo) {
    int v = B64Valor(c);
    if (v < 0) return std::string(texto);
    acc = (acc << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      // out.size() is the byte's position, which matches the index Codificar mixed it with.
      out += static_cast<char>(((acc >> bits) & 0xFF) ^ Mezcla(out.size()));
    }
  }
  return out;
}

// Error 0 shows nothing and answers 0. Any other error shows a box with its number and its
// description, secrets hidden, with Abort/Retry/Ignore and the critical icon unless `botones` is
// given; the answer goes both to the return value and to *respuesta. A failure while building or
// showing the box is logged, and the answer stays 0.
int FuncionesGenerales::TratarError(const vb::VbError& error, std::optional<int> botones,
                                    std::optional<std::string> rutina, int* respuesta) const {
  int r = 0;
  try {
    if (error.number() == 0) {
      if (respuesta) *respuesta = 0;
      return 0;
    }
    const std::string mensaje = OcultarClaves(vb::Trim("Ha ocurrido el Siguiente Error (" +
                                                       std::to_string(error.number()) + ") " +
                                                       vb::Trim(error.description())));
    const std::string parteRutina = rutina ? " - " + *rutina : std::string();
    const std::string titulo = error.source() + parteRutina + " Aviso al operador!!!";
    r = ui::dialogs().MsgBox(mensaje, botones.value_or(ui::vbAbortRetryIgnore | ui::vbCritical), titulo);

    // The log line must never cost the answer.
    try {
      const auto& reg = sys::Regional::current();
      QDateTime ahora = QDateTime::currentDateTime();
      // One line per error: a line break or TAB inside the texts becomes a blank.
      auto enUnaLinea = [](std::string t) {
        for (char& c : t)
          if (c == '\r' || c == '\n' || c == '\t') c = ' ';
        return vb::Trim(t);
      };
      std::string linea = ahora.date().toString(Q(reg.shortDate)).toStdString() + " " +
                          ahora.time().toString(Q(reg.timeFormat)).toStdString() + " Rutina: " +
                          enUnaLinea(parteRutina) + " Mensaje " + enUnaLinea(mensaje) + " Respondió : " +
                          PalabraRespuesta(r);
      // The line goes to ArchivoErrores when that is set, otherwise to the general error log.
      if (ArchivoErrores.empty()) sys::AppendErrorLog(linea);
      else sys::AppendLogLine(ArchivoErrores, linea);
    } catch (...) {
    }
  } catch (...) {
    sys::AppendErrorLog("TratarError", vb::AsVbError(std::current_exception()).description());
  }
  if (respuesta) *respuesta = r;
  return r;
}

int FuncionesGenerales::TratarError(std::exception_ptr error, std::optional<int> botones,
                                    std::optional<std::string> rutina, int* respuesta) const {
  // Any exception is first turned into its VbError form, so a caller's catch (...) can pass on
  // what it caught.
  return TratarError(vb::AsVbError(error), botones, std::move(rutina), respuesta);
}

// Under scripted dialogs the call is recorded, and the next queued text is taken as the typed
// date. Unattended runs and applications without widgets give Empty and show nothing. Otherwise a
// modal calendar opens on today's date; OK, or a double-click or Enter on a day, accepts it, and
// the date comes back as regional short-date text.
vb::Variant FuncionesGenerales::ElegirFecha(QWidget* padre) const {
  ui::Dialogs& dlg = ui::dialogs();
  if (auto* guion = dynamic_cast<ui::ScriptedDialogs*>(&dlg)) {
    guion->shown.push_back(ui::Shown{"ElegirFecha", "", "Elegir Fecha", 0});
    if (guion->texts.empty()) return vb::Variant();
    std::string t = guion->texts.front();
    guion->texts.pop_front();
    return FechaDeTexto(t);
  }
  if (dynamic_cast<ui::UnattendedDialogs*>(&dlg) || !qobject_cast<QApplication*>(QCoreApplication::instance()))
    return vb::Variant();

  QDialog d(padre);
  d.setWindowTitle(QStringLiteral("Elegir Fecha"));
  d.setObjectName(QStringLiteral("ElegirFecha"));
  auto* lay = new QVBoxLayout(&d);
  auto* cal = new QCalendarWidget(&d);
  cal->setObjectName(QStringLiteral("calendario"));
  cal->setGridVisible(true);
  cal->setSelectedDate(QDate::currentDate());
  lay->addWidget(cal);
  auto* bb = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
  bb->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Aceptar"));
  bb->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
  lay->addWidget(bb);
  QObject::connect(bb, &QDialogButtonBox::accepted, &d, &QDialog::accept);
  QObject::connect(bb, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  QObject::connect(cal, &QCalendarWidget::activated, &d, &QDialog::accept);
  if (d.exec() != QDialog::Accepted) return vb::Variant();
  return vb::Variant(cal->selectedDate().toString(Q(sys::Regional::current().shortDate)).toStdString());
}

// Centres the form on its parent's top-level window, or, when there is none, on the available area
// of the form's screen or of the primary screen.
void FuncionesGenerales::PrepararFormulario(QWidget* formulario, bool) const {
  if (!formulario) return;
  QWidget* padre = formulario->parentWidget() ? formulario->parentWidget()->window() : nullptr;
  QRect zona;
  if (padre && padre != formulario) {
    zona = padre->frameGeometry();
  } else if (QScreen* pantalla = formulario->screen() ? formulario->screen() : QGuiApplication::primaryScreen()) {
    zona = pantalla->availableGeometry();
  }
  if (zona.isValid()) {
    QRect g = formulario->frameGeometry();
    g.moveCenter(zona.center());
    formulario->move(g.topLeft());
  }
}

// Pops every override cursor, since they stack, and re-enables the active window; without a
// QApplication it does nothing.
void FuncionesGenerales::RestablecerEstado(bool) const {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  if (QWidget* w = QApplication::activeWindow()) w->setEnabled(true);
}

// Splits after the last separator of either kind: "C:\dat\inf.v2.txt" gives carpeta "C:/dat/",
// archivo "inf.v2.txt", nombre "inf.v2" and extension "txt". A leading dot, as in ".ini", belongs
// to the name and is not an extension.
void FuncionesGenerales::DividirRuta(std::string_view ruta, std::string& carpeta, std::string& nombre,
                                     std::string& extension, std::string& archivo) const {
  std::string r(ruta);
  for (char& c : r)
    if (c == '\\') c = '/';
  size_t barra = r.rfind('/');
  carpeta = barra == std::string::npos ? std::string() : r.substr(0, barra + 1);
  archivo = barra == std::string::npos ? r : r.substr(barra + 1);
  size_t punto = archivo.rfind('.');
  if (punto == std::string::npos || punto == 0) {
    nombre = archivo;
    extension.clear();
  } else {
    nombre = archivo.substr(0, punto);
    extension = archivo.substr(punto + 1);
  }
}

}  // namespace helpers
