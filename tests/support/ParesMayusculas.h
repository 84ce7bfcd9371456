// Every letter of Windows-1252 outside ASCII that has a case pair, as UTF-8 (capital,
// small): the letters the family's texts can hold, which every case-insensitive comparison,
// UPPER and LOWER must treat alike.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace soporte {

inline const std::vector<std::pair<std::string, std::string>>& ParesMayusculas() {
  static const std::vector<std::pair<std::string, std::string>> pares = {
      {"À", "à"}, {"Á", "á"}, {"Â", "â"}, {"Ã", "ã"}, {"Ä", "ä"}, {"Å", "å"},
      {"Æ", "æ"}, {"Ç", "ç"}, {"È", "è"}, {"É", "é"}, {"Ê", "ê"}, {"Ë", "ë"},
      {"Ì", "ì"}, {"Í", "í"}, {"Î", "î"}, {"Ï", "ï"}, {"Ð", "ð"}, {"Ñ", "ñ"},
      {"Ò", "ò"}, {"Ó", "ó"}, {"Ô", "ô"}, {"Õ", "õ"}, {"Ö", "ö"}, {"Ø", "ø"},
      {"Ù", "ù"}, {"Ú", "ú"}, {"Û", "û"}, {"Ü", "ü"}, {"Ý", "ý"}, {"Þ", "þ"},
      {"Š", "š"}, {"Œ", "œ"}, {"Ž", "ž"}, {"Ÿ", "ÿ"},
  };
  return pares;
}

}  // namespace soporte
