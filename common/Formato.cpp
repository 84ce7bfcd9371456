#include "common/Formato.h"

#include <QColor>
#include <QDateTime>
#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>
#include <unistd.h>

#include "common/Configuracion.h"
#include "common/Errores.h"
#include "common/Sesion.h"
#include "db/DB_Dll.h"
#include "outside/data/Ado.h"
#include "outside/helpers/FuncionesGenerales.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/Regional.h"
#include "outside/runtime/Strings.h"

namespace fs = std::filesystem;

std::string FormatoFechaHora() { return "dd/mm/yy hh:mm"; }
std::string FormatoFecha() { return "dd/mm/yy"; }
std::string FormatoHora() { return "hh:mm"; }

std::string FechaHoraAuditoria(const vb::Date& cuando) {
  // VB Format: "mm" after "hh" is minutes; "/" and ":" are the regional separators.
  return vb::FormatDate(cuando, FormatoFechaHora());
}

std::string AhoraFechaHora() { return FechaHoraAuditoria(vb::Date::now()); }

bool TextoABooleano(const std::string& texto, bool porDefecto) {
  std::string t = vb::UCase(texto);
  if (porDefecto) return !(t == "FALSE" || t == "FALSO" || t == "0" || t == "NO" || t == "N");
  return t == "TRUE" || t == "VERDADERO" || t == "1" || t == "SI" || t == "S";
}

namespace {

std::string SinComillas(const std::string& ruta) { return vb::Replace(ruta, "\"", "", false); }

bool Legible(const std::string& ruta) {
  if (ruta.empty()) return false;
  std::string r = sys::ResolvePath(ruta);
  std::error_code ec;
  // A folder "opens" on Linux; it is not a file.
  if (!fs::is_regular_file(r, ec)) return false;
  std::ifstream f(r, std::ios::binary);
  return f.is_open();
}

}  // namespace

bool PuedeAbrirArchivo(const std::string& ruta) {
  try {
    return Legible(ruta);
  } catch (...) {
    return false;
  }
}

bool ExisteArchivo(const std::string& ruta) {
  try {
    return Legible(SinComillas(ruta));
  } catch (...) {
    return false;
  }
}

bool CopiarArchivo(const std::string& origen, const std::string& destino) {
  try {
    if (!ExisteArchivo(origen)) return false;
    std::string src = sys::ResolvePath(SinComillas(origen));
    std::string dst = sys::ResolvePath(SinComillas(destino));
    std::error_code ec;
    // Copying a file onto itself would empty it first: refuse.
    if (fs::exists(dst, ec) && fs::equivalent(src, dst, ec)) return false;
    fs::path destinoPath(dst);
    fs::path carpeta = destinoPath.parent_path();
    if (carpeta.empty()) carpeta = ".";
    // Written beside the destination, then renamed: a failure leaves the old file intact.
    std::string plantilla = (carpeta / (".~" + destinoPath.filename().string() + ".XXXXXX")).string();
    std::vector<char> nombre(plantilla.begin(), plantilla.end());
    nombre.push_back('\0');
    int fd = ::mkstemp(nombre.data());
    if (fd < 0) return false;
    std::string temporal(nombre.data());
    bool ok = true;
    {
      std::ifstream in(src, std::ios::binary);
      if (!in) ok = false;
      std::vector<char> buf(32768);
      while (ok && in) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        std::streamsize n = in.gcount();
        if (n <= 0) break;
        const char* p = buf.data();
        while (n > 0) {
          ssize_t w = ::write(fd, p, static_cast<size_t>(n));
          if (w <= 0) {
            ok = false;
            break;
          }
          p += w;
          n -= w;
        }
      }
      if (in.bad()) ok = false;
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok) {
      // Keep the source's permission bits, as a copy does.
      fs::permissions(temporal, fs::status(src, ec).permissions(), ec);
      fs::rename(temporal, dst, ec);
      if (ec) ok = false;
    }
    if (!ok) fs::remove(temporal, ec);
    return ok;
  } catch (...) {
    return false;
  }
}

namespace {
// n rounded half to even to a multiple of paso; error 6 when that leaves the currency range.
int64_t RedondearPar(int64_t n, int64_t paso) {
  const __int128 q0 = n / paso, r = n % paso;
  __int128 q = q0;
  const __int128 doble = 2 * (r < 0 ? -r : r);
  if (doble > paso || (doble == paso && (q0 & 1))) q += n < 0 ? -1 : 1;
  const __int128 res = q * paso;
  if (res > std::numeric_limits<int64_t>::max() || res < std::numeric_limits<int64_t>::min())
    throw vb::VbError::of(6);
  return static_cast<int64_t>(res);
}
}  // namespace

vb::Variant FmtMoneda(const std::string& valor, const vb::Variant& decimales, bool separadorMiles) {
  int d = decimales.toInt();
  if (d == -3) return vb::Variant(valor);
  if (d == -1) {
    // The setting is bounded when loaded; a value set otherwise is bounded here too.
    const double n = vb::Val(gCfg().gCantidadDecimales);
    d = n > kMaximoDecimalesMoneda ? kMaximoDecimalesMoneda : (n < -3 ? -1 : static_cast<int>(n));
  }
  if (d == 0) d = sys::Regional::current().currencyDigits;
  if (d == -2) d = 0;
  if (d < 0) throw vb::VbError::of(5);
  d = std::min(d, kMaximoDecimalesMoneda);
  std::string patron = separadorMiles ? "###,###,###,###0." : "############0.";
  patron += std::string(static_cast<size_t>(d), '0');
  // Rounded on the currency value itself: a double would lose digits above 2^53.
  vb::Currency v = gFunciones().ValorMoneda(valor);
  if (d < 4) {
    int64_t paso = 1;
    for (int i = d; i < 4; ++i) paso *= 10;
    v = vb::Currency::fromScaled(RedondearPar(v.scaled, paso));
  }
  std::string r = vb::FormatNumber(v, patron);
  if (d == 0 && !r.empty() && (r.back() == '.' || r.back() == ',')) r.pop_back();
  return vb::Variant(r);
}

std::string AdaptarSQLOracle(const std::string& sql, bool esOracle) {
  if (!esOracle) return sql;
  if (gFunciones().ContarPartes(sql) < 2) return vb::EqualsText(sql, "LEN") ? "LENGTH" : sql;
  if (vb::InStr(sql, "top ") == 0) return sql;
  long p = vb::InStr(sql, "top");
  std::string antes = vb::Left(sql, p - 1);
  std::string resto = vb::Mid(sql, p + 3);
  long estrella = vb::InStr(resto, "*");
  if (estrella == 0) return sql;  // only "TOP n *" is handled
  std::string numero = vb::Left(resto, estrella - 1);
  std::string despues = vb::Mid(resto, estrella + 1);
  return antes + " * " + despues + " WHERE ROWNUM <= " + numero;
}

std::string AdaptarSQLOracle(const std::string& sql) {
  bool oracle = false;
  try {
    oracle = vb::InStr(ConexionDB().gConnString, "oracle") > 0;
  } catch (...) {
  }
  return AdaptarSQLOracle(sql, oracle);
}

std::string TextoProgreso(const vb::Variant& porcentaje, const std::string& texto) {
  double v = porcentaje.isEmpty() || porcentaje.isNull() ? 0 : porcentaje.toDouble();
  return texto + " " + vb::FormatNumber(v, "###") + "%";
}

namespace {

// Paints what the strip's properties hold into a picture the size of its contents area. The
// frame stays outside: a picture as large as the whole box would make the box ask for more
// room on every drawing, and the window would grow run after run.
void PintarProgreso(QWidget* caja) {
  const double pct = caja->property("velomarProgresoPorcentaje").toDouble();
  const int32_t color = caja->property("velomarProgresoColor").toInt();
  const QString t = caja->property("velomarProgresoTexto").toString();
  QSize tam = caja->contentsRect().size();
  if (tam.isEmpty()) tam = QSize(100, 20);
  QPixmap pm(tam);
  pm.fill(Qt::white);
  // VB colours are 0x00BBGGRR.
  QColor barra(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
  QColor inversa(255 - barra.red(), 255 - barra.green(), 255 - barra.blue());
  int ancho = static_cast<int>(tam.width() * pct / 100.0 + 0.5);
  {
    QPainter p(&pm);
    QRect todo(QPoint(0, 0), tam);
    QRect lleno(0, 0, ancho, tam.height());
    p.fillRect(lleno, barra);
    // The text in black over the empty part and inverted over the bar (the XOR look).
    p.setClipRect(QRect(ancho, 0, tam.width() - ancho, tam.height()));
    p.setPen(Qt::black);
    p.drawText(todo, Qt::AlignCenter, t);
    p.setClipRect(lleno);
    p.setPen(inversa == barra ? QColor(Qt::white) : inversa);
    p.drawText(todo, Qt::AlignCenter, t);
  }
  if (auto* etiqueta = qobject_cast<QLabel*>(caja)) etiqueta->setPixmap(pm);
  caja->setProperty("velomarProgresoAncho", ancho);
  caja->update();
}

// Draws the strip again when the operator resizes the window, so the bar keeps its fraction.
class RedibujoProgreso : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* obj, QEvent* ev) override {
    if (ev->type() == QEvent::Resize)
      if (auto* caja = qobject_cast<QWidget*>(obj)) PintarProgreso(caja);
    return false;
  }
};

}  // namespace

void DibujarProgreso(QWidget* caja, const vb::Variant& porcentaje, int32_t color, const std::string& texto) {
  if (!caja) throw vb::VbError::of(91);
  double pct = porcentaje.isEmpty() || porcentaje.isNull() ? 0 : porcentaje.toDouble();
  if (pct < 0) pct = 0;
  if (pct > 100) pct = 100;
  caja->setProperty("velomarProgresoPorcentaje", pct);
  caja->setProperty("velomarProgresoColor", color);
  caja->setProperty("velomarProgresoTexto", QString::fromStdString(TextoProgreso(porcentaje, texto)));
  if (!caja->property("velomarProgresoRedibujo").toBool()) {
    caja->setProperty("velomarProgresoRedibujo", true);
    caja->installEventFilter(new RedibujoProgreso(caja));
  }
  PintarProgreso(caja);
}

vb::Date FechaOperacion() {
  try {
    ado::Recordset rs;
    std::string sql = "select  getDate() as fecha";
    ConexionDB().gCnn.errors().Clear();
    if (ConexionDB().gOpenFlag) {
      rs.Open(sql, ConexionDB().gCnn, ado::adOpenForwardOnly, ado::adLockReadOnly);
      if (!rs.Eof()) {
        // The server's value itself: no round trip through regional text.
        vb::Variant v = rs["fecha"];
        rs.Close();
        if (v.isDate()) return *v.get<vb::Date>();
        if (v.isString()) {
          QDateTime dt = QDateTime::fromString(QString::fromStdString(v.text()), Qt::ISODate);
          if (!dt.isValid())
            dt = QDateTime::fromString(QString::fromStdString(v.text()), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
          if (dt.isValid())
            return vb::Date::fromParts(dt.date().year(), dt.date().month(), dt.date().day(),
                                       dt.time().hour(), dt.time().minute(), dt.time().second());
        }
        return v.toDate();
      }
      rs.Close();
    }
  } catch (...) {
    RegistrarExcepcion("FechaOperacion");
  }
  try {
    if (gCfg().gUsaFechaDia) {
      std::string hasta = vb::Trim(Cfg("FECHAOPERHASTA"));
      if (vb::IsDate(hasta)) return vb::Variant(hasta).toDate();
    }
  } catch (...) {
    RegistrarExcepcion("FechaOperacion");
  }
  return vb::Date::now();
}
