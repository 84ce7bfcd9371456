/*
 * Turns a VB-style filter such as "desc|pats|desc|pats" into the forms the dialogs take, and shows
 * the open-file dialog. Pares splits the filter into (description, pattern list) pairs, and both
 * FiltroSinMayusculas and FiltroQt build their output from those pairs. MostrarAbrir passes the
 * case-widened filter to ui::dialogs().OpenFile, so Titulo, Filtro, IndiceFiltro and
 * CarpetaInicial must be set before it is called.
 */
#include "outside/helpers/DialogoArchivos.h"

#include <QString>

#include <vector>

#include "outside/runtime/Dialogs.h"

namespace helpers {

namespace {

// Always returns at least one piece: an empty input gives one empty string, and "a|" gives "a" and
// "", so a trailing separator keeps its empty field.
std::vector<std::string> Partir(std::string_view s, char sep) {
  std::vector<std::string> r;
  size_t i = 0;
  while (true) {
    size_t p = s.find(sep, i);
    r.emplace_back(s.substr(i, p == std::string_view::npos ? std::string_view::npos : p - i));
    if (p == std::string_view::npos) break;
    i = p + 1;
  }
  return r;
}

// Trims only spaces, not tabs; an all-space string gives "".
std::string Recortar(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

// (description, patterns) pairs of a VB filter.
std::vector<std::pair<std::string, std::vector<std::string>>> Pares(std::string_view filtro) {
  std::vector<std::pair<std::string, std::vector<std::string>>> pares;
  if (filtro.empty()) return pares;
  auto partes = Partir(filtro, '|');
  for (size_t i = 0; i < partes.size(); i += 2) {
    std::vector<std::string> pats;
    if (i + 1 < partes.size())
      for (auto& p : Partir(partes[i + 1], ';'))
        if (auto t = Recortar(p); !t.empty()) pats.push_back(t);
    if (pats.empty()) pats.push_back("*");
    pares.emplace_back(partes[i], pats);
  }
  return pares;
}

}  // namespace

std::string DialogoArchivos::FiltroSinMayusculas(std::string_view filtroVb, int indice) {
  auto pares = Pares(filtroVb);
  // Index 1, or any index out of range, keeps the order; index 3 of four pairs moves the third
  // pair to the front, and the rest keep their order behind it.
  if (indice > 1 && static_cast<size_t>(indice) <= pares.size()) {
    auto elegido = pares[static_cast<size_t>(indice) - 1];
    pares.erase(pares.begin() + (indice - 1));
    pares.insert(pares.begin(), elegido);
  }
  std::string r;
  for (auto& [desc, pats] : pares) {
    std::vector<std::string> todas;
    // Keeps the first-seen order and drops exact duplicates, so an all-lowercase "*.jpg" adds only
    // "*.JPG".
    auto agregar = [&](const std::string& p) {
      for (auto& t : todas)
        if (t == p) return;
      todas.push_back(p);
    };
    for (auto& p : pats) {
      agregar(p);
      QString q = QString::fromStdString(p);
      agregar(q.toLower().toStdString());
      agregar(q.toUpper().toStdString());
    }
    if (!r.empty()) r += '|';
    r += desc + '|';
    for (size_t i = 0; i < todas.size(); ++i) r += (i ? ";" : "") + todas[i];
  }
  return r;
}

std::string DialogoArchivos::FiltroQt(std::string_view filtroVb) {
  std::string r;
  for (auto& [desc, pats] : Pares(filtroVb)) {
    if (!r.empty()) r += ";;";
    std::string lista;
    for (size_t i = 0; i < pats.size(); ++i) lista += (i ? " " : "") + pats[i];
    r += Recortar(desc) + " (" + lista + ")";
  }
  return r;
}

void DialogoArchivos::MostrarAbrir() {
  NombreArchivo = ui::dialogs().OpenFile(Titulo, FiltroSinMayusculas(Filtro, IndiceFiltro), CarpetaInicial);
  // An empty path from the dialog is the only sign of cancelling.
  Cancelado = NombreArchivo.empty();
}

}  // namespace helpers
