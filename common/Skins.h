// Skins: the skin number selects a Qt style and palette of ours; the skin step never fails.
#pragma once
#include <string>

class QWidget;

struct SkinElegido {
  int numero = 1;
  std::string ruta;     // Styles/... (kept for the record; the files are optional)
  std::string iniName;
};

// Stand-in for the skin control.
class SkinEngine {
 public:
  virtual ~SkinEngine() = default;
  virtual void loadSkin(const std::string& path, const std::string& iniName) = 0;
  virtual void applyWindow(QWidget* w) = 0;
  int applyOptions = 0;
};

// Skin number from the INI text ("3abc" -> 3; out of range or not a number -> the "other" skin).
SkinElegido ElegirSkin(const std::string& valorIni);
// Reads the user's Styles key and applies the skin to the form; `motor` may be null (default
// Qt engine). Never raises.
void AplicarSkin(QWidget* form, SkinEngine* motor = nullptr);
