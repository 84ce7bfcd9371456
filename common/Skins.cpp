/*
 * Turns the user's Styles value from cn000pr.ini into a skin number and style path, and applies
 * the skin to a form. ElegirSkin only maps text to a number and path. AplicarSkin reads the INI,
 * records the number in the session, then calls loadSkin before applyWindow on the engine it is
 * given, or on a local palette engine when given none. Any exception is swallowed, so a form opens
 * even when the skin step fails.
 */
#include "common/Skins.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

#include "common/Sesion.h"
#include "outside/helpers/ArchivoIni.h"
#include "outside/helpers/FuncionesGenerales.h"
#include "outside/helpers/FuncionesSistema.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/Strings.h"
#include "outside/runtime/Variant.h"

// Examples: "3abc" gives 3 and the Royale path; "2.5" rounds half-even to 2; "40000" is out of
// range, becomes 0 and falls to the default path. Only 4 sets an iniName.
SkinElegido ElegirSkin(const std::string& valorIni) {
  // The leading number of the text; out of the 16-bit range it takes the "other" skin.
  double v = vb::Val(vb::Trim(valorIni));
  int n = (v >= -32768 && v <= 32767) ? static_cast<int>(vb::RoundHalfEven(v)) : 0;
  if (v < -32768 || v > 32767) n = 0;
  SkinElegido s;
  s.numero = n;
  switch (n) {
    case 1: s.ruta = "Styles/Vista.cjstyles"; break;
    case 2: s.ruta = "Styles/WinXP.Luna.cjstyles"; break;
    case 3: s.ruta = "Styles/WinXP.Royale.cjstyles"; break;
    case 4:
      s.ruta = "Styles/iTunes";
      s.iniName = "Normalitunes.ini";
      break;
    default: s.ruta = "Styles/Office2007.cjstyles"; break;
  }
  return s;
}

namespace {

// Our stand-in: each skin is a palette. Skin files are not needed (a missing one is ignored).
class SkinPaleta : public SkinEngine {
 public:
  // The colour is chosen from words in the uppercased path, so the file itself need not exist. A
  // path with none of the words gets the same colour as a fresh engine.
  void loadSkin(const std::string& path, const std::string&) override {
    std::string p = vb::UCase(path);
    if (vb::InStr(p, "LUNA") > 0) base_ = QColor(0xEC, 0xE9, 0xD8);
    else if (vb::InStr(p, "ROYALE") > 0) base_ = QColor(0xEB, 0xEB, 0xEE);
    else if (vb::InStr(p, "ITUNES") > 0) base_ = QColor(0xD6, 0xD6, 0xD6);
    else if (vb::InStr(p, "OFFICE2007") > 0) base_ = QColor(0xD5, 0xE4, 0xF2);
    else base_ = QColor(0xF0, 0xF0, 0xF0);
  }
  void applyWindow(QWidget* w) override {
    if (!w) return;
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, base_);
    pal.setColor(QPalette::Button, base_);
    w->setPalette(pal);
    // Without auto-fill the widget would not paint its Window colour.
    w->setAutoFillBackground(true);
  }

 private:
  QColor base_{0xF0, 0xF0, 0xF0};
};

}  // namespace

void AplicarSkin(QWidget* form, SkinEngine* motor) {
  try {
    // The section is the uppercased system user name followed by "Styles". A missing key reads as
    // "1".
    std::string seccion = vb::UCase(gSistema().NombreUsuarioSistema()) + "Styles";
    std::string valor = gIni().LeerIni("cn000pr.ini", seccion, "Styles", "1");
    SkinElegido s = ElegirSkin(valor);
    SesionActual().gNroSkin = static_cast<int16_t>(s.numero);
    std::string ruta = gFunciones().AgregarBarra(sys::ProgramFolder()) + s.ruta;
    SkinPaleta porDefecto;
    // The local engine lives only for this call, which is enough because applyWindow runs inside
    // it.
    SkinEngine& m = motor ? *motor : porDefecto;
    m.loadSkin(ruta, s.iniName);
    m.applyWindow(form);
    m.applyOptions |= 1;
  } catch (...) {
    // The skin is decoration: it never stops a form from opening.
  }
}
