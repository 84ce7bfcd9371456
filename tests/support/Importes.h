// Amounts for property tests: the seed of a run, random currency values over the whole range,
// and a reference of the currency rules written on their own (decimal texts, no shortcuts):
// a currency value is a 64-bit integer scaled by 10,000; a double becomes one rounded to four
// decimal places, ties to even (a double below 10^10 is read from its fifteen-digit text, so a
// typed tie stays a tie).
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>

#include "tests/support/Semilla.h"

namespace soporte {

// A random currency value: magnitudes spread over every order of the range, from zero to the
// limits themselves, with 0 to 4 decimals.
inline int64_t ImporteAleatorio(std::mt19937_64& g) {
  const int caso = static_cast<int>(g() % 20);
  if (caso == 0) return INT64_MAX;
  if (caso == 1) return INT64_MIN + 1;
  const int cifras = 1 + static_cast<int>(g() % 19);  // digits of the scaled value
  uint64_t tope = 1;
  for (int i = 0; i < cifras && tope <= UINT64_MAX / 10; ++i) tope *= 10;
  uint64_t m = g() % tope;
  if (m > static_cast<uint64_t>(INT64_MAX)) m %= static_cast<uint64_t>(INT64_MAX);
  // Fewer decimals now and then: whole amounts and one or two decimals are the common ones.
  const int ceros = static_cast<int>(g() % 5);
  for (int i = 0; i < ceros; ++i) m -= m % 10;
  const auto v = static_cast<int64_t>(m);
  return (g() & 1) ? -v : v;
}

// "-123.4500": the exact text of a scaled value with all four decimals, `dec` as separator.
inline std::string TextoExacto(int64_t scaled, char dec = '.') {
  const bool neg = scaled < 0;
  const unsigned __int128 m = neg ? static_cast<unsigned __int128>(-(scaled + 1)) + 1
                                  : static_cast<unsigned __int128>(scaled);
  std::string d;
  for (unsigned __int128 w = m; w; w /= 10) d.insert(d.begin(), static_cast<char>('0' + static_cast<int>(w % 10)));
  while (d.size() < 5) d.insert(d.begin(), '0');
  return std::string(neg ? "-" : "") + d.substr(0, d.size() - 4) + dec + d.substr(d.size() - 4);
}

// The text as the program writes a currency value: no trailing zeros, no separator when whole.
inline std::string TextoCorto(int64_t scaled, char dec = ',') {
  std::string t = TextoExacto(scaled, dec);
  while (t.back() == '0') t.pop_back();
  if (t.back() == dec) t.pop_back();
  return t == "-0" ? "0" : t;
}

// A plain decimal text ("-12.34567") rounded half to even at `decimales` places, as the
// integer of that many decimals; nullopt beyond 64 bits.
inline std::optional<__int128> RedondeoPar(const std::string& texto, int decimales) {
  bool neg = false;
  size_t i = 0;
  if (i < texto.size() && (texto[i] == '-' || texto[i] == '+')) neg = texto[i++] == '-';
  std::string ent, frac;
  for (; i < texto.size() && texto[i] != '.'; ++i) ent += texto[i];
  if (i < texto.size()) frac = texto.substr(i + 1);
  while (frac.size() < static_cast<size_t>(decimales)) frac += '0';
  std::string resto = frac.substr(static_cast<size_t>(decimales));
  frac.resize(static_cast<size_t>(decimales));
  __int128 q = 0;
  for (char c : ent + frac) {
    q = q * 10 + (c - '0');
    if (q > (static_cast<__int128>(1) << 80)) return std::nullopt;
  }
  if (!resto.empty()) {
    const bool masDeMedio = resto[0] > '5' || (resto[0] == '5' && resto.find_first_not_of('0', 1) != std::string::npos);
    const bool medio = resto[0] == '5' && !masDeMedio;
    if (masDeMedio || (medio && (q & 1))) ++q;
  }
  return neg ? -q : q;
}

// The reference conversion of a double to a currency value; nullopt beyond the range.
inline std::optional<int64_t> MonedaDeDouble(double d) {
  char buf[512];
  if (d > -1e10 && d < 1e10) {
    // Fifteen significant digits, as a fixed text.
    std::snprintf(buf, sizeof buf, "%.14e", d);
    std::string s(buf);
    const size_t e = s.find('e');
    const int exp = std::atoi(s.c_str() + e + 1);
    std::string mant = s.substr(0, e);
    const bool neg = mant[0] == '-';
    if (neg) mant.erase(0, 1);
    std::string dig = mant.substr(0, 1) + mant.substr(2);
    int punto = 1 + exp;
    std::string fijo;
    if (punto <= 0) fijo = "0." + std::string(static_cast<size_t>(-punto), '0') + dig;
    else if (static_cast<size_t>(punto) >= dig.size()) fijo = dig + std::string(static_cast<size_t>(punto) - dig.size(), '0');
    else fijo = dig.substr(0, static_cast<size_t>(punto)) + "." + dig.substr(static_cast<size_t>(punto));
    std::snprintf(buf, sizeof buf, "%s%s", neg ? "-" : "", fijo.c_str());
  } else {
    std::snprintf(buf, sizeof buf, "%.60f", d);  // the double's exact value
  }
  const auto q = RedondeoPar(buf, 4);
  if (!q || *q > INT64_MAX || *q < INT64_MIN) return std::nullopt;
  return static_cast<int64_t>(*q);
}

}  // namespace soporte
