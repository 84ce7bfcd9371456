#include "lookup/ApoyoConsultas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>

#include "db/DB_Dll.h"
#include "db/LiteralesSql.h"
#include "outside/data/SqlTokens.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/ErrorLog.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/Strings.h"
#include "outside/runtime/Cp1252.h"
#include "outside/runtime/TextFile.h"

namespace lookup {

std::string SentenciaFaltante(const vb::Date& cuando, const std::string& idAlineado,
                              const std::string& descripcion, const std::string& usuario) {
  return "INSERT INTO V_MV_FALTANTES (FechaHora,IdArticulo,Descripcion,Usuario) values(" +
         db::Quote(db::SqlDate(cuando)) + "," + db::Quote(idAlineado) + "," + db::Quote(descripcion) + "," +
         db::Quote(usuario) + ")";
}

std::string CondicionLike(const std::string& columna, const std::string& texto, FormaLike forma, bool oracle) {
  const std::string literal = db::EscapeLike(texto, oracle);
  const std::string escape = literal != texto ? db::kLikeEscapeClause : "";
  std::string patron = literal;
  std::string inicio = "%";
  if (forma == FormaLike::EmpiezaCon) {
    patron = vb::Replace(literal, "*", "%");
    inicio.clear();
  } else if (forma == FormaLike::Contiene) {
    patron = vb::Replace(literal, " ", "%");
  }
  return columna + " like '" + inicio + db::QuoteInner(patron) + "%'" + escape;
}

namespace {
using ado::sql::TokenKind;
constexpr size_t kNinguno = std::string::npos;

// What must follow the body so that text added after it is code: the closer of a literal,
// comment or name the body ends inside, a line end after a closing line comment.
std::string Cierre(const std::string& cuerpo) {
  const auto v = ado::sql::Tokenize(cuerpo);
  for (size_t k = v.size(); k-- > 0;) {
    const auto& t = v[k];
    const std::string_view texto = ado::sql::TextOf(cuerpo, t);
    if (t.kind == TokenKind::Blank) {
      if (texto.find_first_of("\r\n") != std::string_view::npos) return "";
      continue;
    }
    if (t.kind == TokenKind::LineComment) return "\r\n";
    if (t.closed) return "";
    switch (t.kind) {
      case TokenKind::Literal: return "'";
      case TokenKind::BlockComment: return "*/";
      case TokenKind::BracketName: return "]";
      case TokenKind::QuotedName: return "\"";
      default: return "";
    }
  }
  return "";
}
}  // namespace

bool OrdenaSusFilas(const std::string& sql) {
  return ado::sql::FindClause(sql, ado::sql::Tokenize(sql), "ORDER", "BY") != kNinguno;
}

SentenciaFiltrada::SentenciaFiltrada(const std::string& programa) {
  const auto v = ado::sql::Tokenize(programa);
  // A UNION (EXCEPT, INTERSECT) at the top level is narrowed as a whole: its ORDER BY is the
  // one after the last arm, and the filters go around the union.
  size_t desde = 0;
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i].depth == 0 && (ado::sql::IsWord(programa, v[i], "UNION") || ado::sql::IsWord(programa, v[i], "EXCEPT") ||
                            ado::sql::IsWord(programa, v[i], "INTERSECT"))) {
      union_ = true;
      desde = i + 1;
    }
  // Rows are filtered before they are grouped: the filters go before a GROUP BY.
  size_t corte = union_ ? kNinguno : ado::sql::FindClause(programa, v, "GROUP", "BY");
  if (corte == kNinguno) corte = ado::sql::FindClause(programa, v, "ORDER", "BY", desde);
  const size_t p = corte == kNinguno ? programa.size() : v[corte].begin;
  cuerpo_ = programa.substr(0, p);
  orden_ = programa.substr(p);
  // A top-level OR in the program's condition binds looser than the AND of a filter: the
  // condition is then put in parentheses, or its rows would show whatever was typed.
  size_t condicion = kNinguno;
  for (size_t i = 0; i < v.size() && v[i].begin < p && !union_; ++i) {
    if (v[i].depth != 0) continue;
    if (ado::sql::IsWord(programa, v[i], "WHERE")) {
      conWhere_ = true;
      condicion = ado::sql::NextCode(v, i);
    } else if (condicion != kNinguno && ado::sql::IsWord(programa, v[i], "OR")) {
      abreCondicion_ = v[condicion].begin;
    }
  }
  cierre_ = Cierre(cuerpo_);
}

bool SentenciaFiltrada::CalificaCon(std::string_view tabla) const {
  if (union_) return false;
  const auto v = ado::sql::Tokenize(cuerpo_);
  const std::string mayusculas = vb::ascii::Upper(tabla);
  for (size_t i = 0; i + 1 < v.size(); ++i)
    if (v[i].depth == 0 && ado::sql::IsWord(cuerpo_, v[i], mayusculas) && ado::sql::TextOf(cuerpo_, v[i + 1]) == ".")
      return true;
  return false;
}

void SentenciaFiltrada::Agregar(const std::string& columna, const std::string& texto, FormaLike forma) {
  filtros_.push_back({columna, texto, forma, ""});
}

void SentenciaFiltrada::AgregarBlanco() {
  if (!orden_.empty()) {
    orden_ += ' ';
  } else if (!filtros_.empty()) {
    filtros_.back().blancos += ' ';
  } else {
    cuerpo_ += ' ';
  }
}

std::string SentenciaFiltrada::Texto(bool oracle) const {
  if (filtros_.empty()) return cuerpo_ + orden_;
  std::string s = union_ ? "SELECT * FROM (" + cuerpo_ + cierre_ + ") consulta" : cuerpo_ + cierre_;
  if (abreCondicion_ != kNinguno) s = cuerpo_.substr(0, abreCondicion_) + "(" + cuerpo_.substr(abreCondicion_) + cierre_ + ")";
  bool conWhere = conWhere_;
  for (const Filtro& f : filtros_) {
    s += conWhere ? " and " : " where ";
    conWhere = true;
    s += CondicionLike(f.columna, f.texto, f.forma, oracle) + " " + f.blancos;
  }
  return s + orden_;
}

bool FiltroAdmisible(const std::string& texto) {
  if (texto.find('\0') != std::string::npos) {
    ui::dialogs().MsgBox("El texto buscado tiene un carácter nulo (pegado de otro programa), que ninguna búsqueda "
                         "puede usar. Quítelo y vuelva a buscar.",
                         ui::vbOKOnly + ui::vbExclamation, "Aviso al operador");
    return false;
  }
  // The pattern with its escapes and both wildcards, in bytes: Oracle takes no longer literal and
  // SQL Server no longer pattern; a refused statement would keep its filter and fail every search.
  if (db::EscapeLike(texto, false).size() + 2 > kLargoMaximoPatron) {
    ui::dialogs().MsgBox("El texto buscado es demasiado largo para una búsqueda. Acórtelo y vuelva a buscar.",
                         ui::vbOKOnly + ui::vbExclamation, "Aviso al operador");
    return false;
  }
  return true;
}

ContextoDeError::ContextoDeError(DB_Dll& db) : db_(db), antes_(db.gContextoError) {
  db_.gContextoError = "La base de datos no pudo realizar la consulta de esta búsqueda.";
}

ContextoDeError::~ContextoDeError() { db_.gContextoError = antes_; }

namespace {
// One field as VB's Input # reads it: quoted (up to the closing quote) or bare (up to a comma).
bool LeerCampo(const std::string& s, size_t& i, std::string& campo) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  if (i >= s.size()) return false;
  campo.clear();
  if (s[i] == '"') {
    size_t fin = s.find('"', i + 1);
    if (fin == std::string::npos) {
      campo = s.substr(i + 1);
      i = s.size();
      return true;
    }
    campo = s.substr(i + 1, fin - i - 1);
    i = fin + 1;
    while (i < s.size() && s[i] != ',') ++i;
  } else {
    size_t fin = s.find(',', i);
    if (fin == std::string::npos) fin = s.size();
    campo = vb::Trim(s.substr(i, fin - i));
    i = fin;
  }
  if (i < s.size() && s[i] == ',') ++i;
  return true;
}
}  // namespace

bool PartirLineaAnchos(const std::string& linea, std::string& tabla, std::string& anchos) {
  size_t i = 0;
  if (!LeerCampo(linea, i, tabla)) return false;
  if (!LeerCampo(linea, i, anchos)) return false;
  return true;
}

std::string LineaAnchos(const std::string& tabla, const std::string& anchos) {
  return "\"" + tabla + "\",\"" + anchos + "\"";
}

ArchivoDeAnchos LeerArchivoDeAnchos(const std::string& ruta, bool seguirEnlaces) {
  ArchivoDeAnchos leido;
  // Without blocking: a pipe planted under the name must not stop the dialog.
  const int fd = ::open(ruta.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (seguirEnlaces ? 0 : O_NOFOLLOW));
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR || (!seguirEnlaces && errno == ELOOP)) return leido;
    throw vb::VbError::of(75);
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uintmax_t>(st.st_size) > kLimiteArchivoAnchos) {
    ::close(fd);
    leido.estado = ArchivoDeAnchos::Estado::Grande;
    return leido;
  }
  // At most one byte past the limit: a file that grew meanwhile is not read whole either.
  std::string bytes(static_cast<size_t>(st.st_size) + 1, '\0');
  size_t usados = 0;
  while (usados < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + usados, bytes.size() - usados);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      throw vb::VbError::of(57);
    }
    if (n == 0) break;
    usados += static_cast<size_t>(n);
    if (usados == bytes.size() && usados <= kLimiteArchivoAnchos) bytes.resize(std::min(usados * 2, kLimiteArchivoAnchos + 1));
  }
  ::close(fd);
  if (usados > kLimiteArchivoAnchos) {
    leido.estado = ArchivoDeAnchos::Estado::Grande;
    return leido;
  }
  bytes.resize(usados);
  leido.estado = ArchivoDeAnchos::Estado::Leido;
  // Lines end in CR LF, LF or CR, as TextFile reads them.
  size_t inicio = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') continue;
    leido.lineas.push_back(sys::FromCp1252(bytes.substr(inicio, i - inicio)));
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    inicio = i + 1;
  }
  if (inicio < bytes.size()) leido.lineas.push_back(sys::FromCp1252(bytes.substr(inicio)));
  return leido;
}

void AvisarArchivoDeAnchosGrande(const std::string& rutina, const std::string& ruta) {
  sys::AppendErrorLog(rutina, ruta + " tiene más de " + std::to_string(kLimiteArchivoAnchos >> 20) +
                                  " MB o no es un archivo común: no es un archivo de anchos de columna; se usan los "
                                  "anchos por defecto y no se graban");
}

void GuardarLineaAnchos(const std::string& ruta, const std::string& tabla, const std::string& anchos) {
  const std::string propia = TablaEnArchivoDeAnchos(tabla);
  // A link planted in the shared program folder is not our file: what it points to (another
  // user's private file) must not be copied into the new file others can read.
  const ArchivoDeAnchos actual = LeerArchivoDeAnchos(sys::ResolvePath(ruta), false);
  if (actual.estado == ArchivoDeAnchos::Estado::Grande) {
    AvisarArchivoDeAnchosGrande("GrabarAnchosColumnas", ruta);
    return;
  }
  std::vector<std::string> lineas;
  for (const std::string& linea : actual.lineas) {
    std::string t, a;
    if (!PartirLineaAnchos(linea, t, a)) {
      lineas.push_back(linea);  // kept as it is, though this dialog cannot read it
      continue;
    }
    if (vb::EqualsText(t, propia)) continue;
    lineas.push_back(LineaAnchos(t, a));
  }
  lineas.push_back(LineaAnchos(tabla, anchos));
  // Written under a name of this writer's own and renamed over the file: the file is never
  // missing, so another program saving at the same time never reads it as empty.
  sys::WriteAllLines(ruta, lineas);
}

int AnchoEnPixeles(double twips, int twipsPorPixel) {
  const double px = twips / twipsPorPixel;
  if (!(px > 0)) return 0;
  if (px >= kAnchoMaximo) return kAnchoMaximo;
  return static_cast<int>(std::lround(px));
}

std::string TablaEnArchivoDeAnchos(const std::string& tabla) { return sys::FromCp1252(sys::ToCp1252(tabla)); }

bool HayOperador() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  if (QGuiApplication::platformName() == "offscreen" || QGuiApplication::platformName() == "minimal") return false;
  ui::Dialogs* d = &ui::dialogs();
  return dynamic_cast<ui::UnattendedDialogs*>(d) == nullptr && dynamic_cast<ui::ScriptedDialogs*>(d) == nullptr;
}

std::string NumeroVB(double v) {
  char buf[64];
  if (v == std::floor(v) && std::fabs(v) < 1e15) {
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
  } else {
    std::snprintf(buf, sizeof buf, "%.15g", v);
  }
  std::string s = buf;
  return v >= 0 ? " " + s : s;
}

}  // namespace lookup
