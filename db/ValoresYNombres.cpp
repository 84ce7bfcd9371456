// Values and names in the database class's SQL: dates, numbers and Variants written as SQL,
// the ADO type groups, the restricted-table synonyms and the object-name helpers.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "db/DB_Dll.h"
#include "outside/helpers/FuncionesGenerales.h"
#include "outside/runtime/Strings.h"

using namespace db::sql;

namespace db {

namespace {

// Deletes the @Admin_ marker through ReplaceOutsideLiterals, so a name written as @Admin_X reaches
// the engine as X and not as its synonym.
std::string RemoveMarker(std::string_view s) { return ReplaceOutsideLiterals(s, "@Admin_", ""); }

}  // namespace

std::string SqlDate(const vb::Date& d) {
  int y, m, dd, hh, mi, ss;
  d.toParts(y, m, dd, hh, mi, ss);
  char buf[48];
  // Zero-padded parts with a T between date and time, the same shape for every value and
  // independent of regional settings.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", y, m, dd, hh, mi, ss);
  return buf;
}

std::string SqlNumber(double v) {
  // Infinities and NaN raise VB error 6 instead of being written as text the engine cannot parse.
  if (!std::isfinite(v)) throw vb::VbError::of(6);
  if (v == 0) return "0";  // a negative zero too
  // The shortest digits that read back as this very double; the exponent decides the form.
  char buf[64];
  // to_chars without a precision gives the shortest digits that round-trip, e.g. 1500.0 becomes
  // "1.5e+03".
  auto sci = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string text(buf, sci.ptr);
  const size_t e = text.find('e');
  int exponent = 0;
  // Reads the exponent after 'e', skipping a '+' sign: "1.5e+03" gives 3 and "2.5e-08" gives -8.
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
  // Ordinary magnitudes as plain decimals, as the family always wrote them; beyond, the
  // exponent form every engine reads, never hundreds of zeros.
  if (exponent >= -7 && exponent < 21) {
    // With the exponent in [-7, 21) the fixed form is used: 1.5e+03 becomes "1500" and 2.5e-07
    // becomes "0.00000025". At 1e+21 the scientific text is kept.
    auto fixed = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    // If the fixed form does not fit the buffer, the scientific text below is returned.
    if (fixed.ec == std::errc()) return std::string(buf, fixed.ptr);
  }
  return text;
}

// Always uses a point as the decimal separator, whatever the locale.
std::string SqlCurrency(vb::Currency c) { return c.toText('.'); }

std::string SynonymRewrite(const std::string& sql, bool esAdmin, bool confidencialidad) {
  // For an administrator, no synonym is applied; only the marker is removed.
  if (esAdmin) return RemoveMarker(sql);
  // Without confidentiality, a statement whose code, as CodeMask sees it, names MV_ASIENTOS keeps
  // the real tables.
  if (!confidencialidad && vb::ascii::Contains(CodeMask(sql), "MV_ASIENTOS")) return RemoveMarker(sql);
  struct Group { const char* table; const char* synonym; bool brace; };
  static const Group groups[] = {
      {"MA_CUENTAS", "SS_MA_CUENTAS", true},
      {"V_TA_DEPOSITO", "SS_V_TA_DEPOSITO", false},
      {"MV_ASIENTOS", "SS_MV_ASIENTOS", false},
      {"V_TA_FAMILIAS", "SS_V_TA_FAMILIAS", false},
      {"V_TA_CAJAS", "SS_V_TA_CAJAS", false},
      {"AC_CUENTASDIARIO", "SS_AC_CUENTASDIARIO", false},
      {"AC_CUENTASDIARIO_CCOSTO", "SS_AC_CUENTAS_DIARIO_CCOSTO", false},
  };
  // Each pair is the character before and the character after a table name. The sixth pair, "{"
  // with ".", applies only to groups with brace set.
  static const std::pair<const char*, const char*> contexts[] = {
      {" ", " "}, {"(", " "}, {" ", "."}, {"(", "."}, {",", "."}, {"{", "."}};
  std::string s = sql;
  bool first = true;
  for (const auto& g : groups) {
    // MapCode hands over only the code pieces, so a table name inside a literal stays as it is.
    s = MapCode(s, [&](std::string_view code) {
      std::string c(code);
      for (size_t k = 0; k < 6; ++k) {
        if (k == 5 && !g.brace) break;
        std::string pre = contexts[k].first, post = contexts[k].second;
        // Because a delimiter is required on both sides, a name inside a longer one is left alone.
        // "SS_MA_CUENTAS" has '_' before MA_CUENTAS, and " AC_CUENTASDIARIO " does not match
        // inside AC_CUENTASDIARIO_CCOSTO. "FROM MA_CUENTAS WHERE" becomes "FROM SS_MA_CUENTAS
        // WHERE".
        c = vb::ascii::Replace(c, pre + g.table + post, pre + g.synonym + post);
      }
      return c;
    });
    // Runs once, after the MA_CUENTAS pass. The marked name was not rewritten there because '_'
    // precedes MA_CUENTAS, so it comes out here as the plain table name.
    if (first) s = ReplaceOutsideLiterals(s, "@Admin_MA_CUENTAS", "MA_CUENTAS");
    first = false;
  }
  return RemoveMarker(s);
}

}  // namespace db

std::string DB_Dll::SS_TSinonimos(const std::string& sql) const {
  // If the confidentiality hook is not set, confidentiality counts as off.
  bool conf = dbHooks().confidencialidad ? dbHooks().confidencialidad() : false;
  return db::SynonymRewrite(sql, gEsAdmin, conf);
}

namespace {

long TypeCode(const vb::Variant& q, bool& valid) {
  // A Null or Empty type matches no group.
  valid = !(q.isNull() || q.isEmpty());
  if (!valid) return 0;
  return q.toLong();
}

bool InGroup(const vb::Variant& q, std::initializer_list<long> codes) {
  bool valid = false;
  long c = TypeCode(q, valid);
  if (!valid) return false;
  return std::find(codes.begin(), codes.end(), c) != codes.end();
}

}  // namespace

bool DB_Dll::adodate(const vb::Variant& Qtype) const { return InGroup(Qtype, {7, 133, 134, 135, 137, 64}); }
bool DB_Dll::ADOText(const vb::Variant& Qtype) const {
  return InGroup(Qtype, {8, 129, 130, 200, 201, 202, 203});
}
bool DB_Dll::ADONumeric(const vb::Variant& Qtype) const {
  return InGroup(Qtype, {2, 3, 4, 5, 14, 16, 17, 18, 19, 20, 21, 131});
}
bool DB_Dll::ADOCurrency(const vb::Variant& Qtype) const { return InGroup(Qtype, {6}); }
bool DB_Dll::ADOBoolean(const vb::Variant& Qtype) const { return InGroup(Qtype, {11}); }
std::string DB_Dll::ADOComilla(const vb::Variant& Qtype) const {
  // A quote for date and text types and nothing for the rest, e.g. 200 gives "'" and 3 gives "".
  return (adodate(Qtype) || ADOText(Qtype)) ? "'" : "";
}

namespace {

// An amount as the operator types it, read by the helper library: regional or point decimals,
// exponents, four decimals; beyond Currency it is VB's overflow (error 6), never 0. Values other
// than texts go through their text, as a VB String argument would take them.
vb::Currency Amount(const vb::Variant& v) {
  static const helpers::FuncionesGenerales fg;
  if (const auto* c = v.get<vb::Currency>()) return *c;
  if (const auto* d = v.get<double>(); d && !std::isfinite(*d)) throw vb::VbError::of(6);
  if (const auto* s = v.get<std::string>()) return fg.ValorMoneda(*s);
  return fg.ValorMoneda(fg.TextoDeCampo(v));
}

bool IsNumberVariant(const vb::Variant& v) {
  switch (v.varType()) {
    case vb::vbInteger: case vb::vbLong: case vb::vbSingle: case vb::vbDouble:
    case vb::vbCurrency: case vb::vbDecimal: case vb::vbByte:
      return true;
    default:
      return false;
  }
}

}  // namespace

vb::Variant DB_Dll::SQLValue(const vb::Variant& Valor, const std::string& Tipo) const {
  if (Tipo == "@") {
    // In currency mode a Null amount is written as 0, not as NULL.
    if (Valor.isNull()) return std::string("0");
    return db::SqlCurrency(Amount(Valor));
  }
  if (Valor.isNull()) return std::string("NULL");
  // A date is quoted whatever Tipo asks for.
  if (const auto* d = Valor.get<vb::Date>()) return db::Quote(db::SqlDate(*d));
  if (Tipo == "'") {
    // A Decimal is written with a point before it is quoted, not through the Variant's general
    // text.
    if (const auto* dec = Valor.get<vb::Decimal>()) return db::Quote(dec->toText('.'));
    return db::Quote(Valor.text());
  }
  if (const auto* b = Valor.get<bool>()) return std::string(*b ? "1" : "0");
  if (const auto* c = Valor.get<vb::Currency>()) return db::SqlCurrency(*c);
  if (const auto* dec = Valor.get<vb::Decimal>()) return dec->toText('.');
  // Integer and floating kinds go through SqlNumber, e.g. Long 12 gives "12" and Double 1e22 gives
  // "1e+22".
  if (IsNumberVariant(Valor)) return db::SqlNumber(Valor.toDouble());
  // Any other type goes in as its unquoted text.
  return Valor.text();
}

// ---- Name helpers ----

std::string DB_Dll::StripOwner(std::string& rsTblName) const {
  // Changes the caller's string too, cutting at the first dot: "dbo.T" becomes "T" and "a.b.c"
  // becomes "b.c".
  size_t p = rsTblName.find('.');
  if (p != std::string::npos) rsTblName = rsTblName.substr(p + 1);
  return rsTblName;
}

std::string DB_Dll::stSTF(std::string& rsName, bool rnPart) const {
  size_t dots = std::count(rsName.begin(), rsName.end(), '.');
  // With two or more dots, the result is StripOwner's and rsName is changed as well.
  if (dots >= 2) return StripOwner(rsName);
  size_t p = rsName.find('.');
  if (rnPart) return p == std::string::npos ? rsName : rsName.substr(p + 1);
  // When the left part is asked for and there is no dot, VB error 5 is raised. "dbo.T" gives
  // "dbo".
  if (p == std::string::npos) throw vb::VbError::of(5);
  return rsName.substr(0, p);
}

std::string DB_Dll::AddBrackets(const std::string& rObjName) const {
  // Only a name with a space that is not already bracketed is wrapped: "Mi Tabla" becomes "[Mi
  // Tabla]".
  if (rObjName.find(' ') != std::string::npos && (rObjName.empty() || rObjName[0] != '['))
    return "[" + rObjName + "]";
  return rObjName;
}

std::string DB_Dll::StripBrackets(const std::string& rsObjName) const {
  if (rsObjName.empty() || rsObjName[0] != '[') return rsObjName;
  // A lone "[" raises error 5. "[Mi Tabla]" gives "Mi Tabla".
  if (rsObjName.size() < 2) throw vb::VbError::of(5);
  return rsObjName.substr(1, rsObjName.size() - 2);
}

std::string DB_Dll::StripConnect(const std::string& rsTblName) const {
  size_t p = rsTblName.find("->");
  if (p == std::string::npos) return rsTblName;
  if (p == 0) throw vb::VbError::of(5);
  // Drops one more character before "->" as well, so "TABLA ->cn" gives "TABLA".
  return rsTblName.substr(0, p - 1);
}

std::string DB_Dll::StripFileName(const std::string& rsFileName) const {
  // Windows and our own separators alike.
  size_t p = rsFileName.find_last_of("\\/");
  // With no separator the result is empty. "dir/f.txt" gives "dir", without the trailing
  // separator.
  if (p == std::string::npos) return "";
  return rsFileName.substr(0, p);
}
