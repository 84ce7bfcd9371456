#include "common/LineaComandos.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include "common/Errores.h"
#include "common/Sesion.h"
#include "db/DB_Dll.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/Strings.h"
#include "outside/runtime/VbError.h"

namespace {

// Keys in the order the family's programs read them.
const char* const kClaves[] = {"@ParametroAdicional", "@Menu", "@Server", "@DbName",
                               "@Usuario", "@Password", "@UsuarioLogeado", "@Caja"};

std::string* Destino(ParametrosLinea& p, int i) {
  switch (i) {
    case 0: return &p.ParametroAdicional;
    case 1: return &p.Menu;
    case 2: return &p.Server;
    case 3: return &p.DbName;
    case 4: return &p.Usuario;
    case 5: return &p.Password;
    case 6: return &p.UsuarioLogeado;
    default: return &p.Caja;
  }
}

int IndiceClave(const std::string& clave) {
  for (int i = 0; i < 8; ++i)
    if (vb::EqualsText(clave, kClaves[i])) return i;
  return -1;
}

// A value that holds another known key followed by "=" lost its ";" on the way.
std::string ClaveIncrustada(const std::string& valor) {
  for (const char* k : kClaves) {
    long p = vb::InStr(valor, k);
    while (p > 0) {
      std::string resto = vb::LTrim(vb::Mid(valor, p + vb::Len(k)));
      if (!resto.empty() && resto[0] == '=') return k;
      p = vb::InStr(p + 1, valor, k);
    }
  }
  return "";
}

// The first word of an item, for messages (never the value: it may be a password).
std::string PrimeraPalabra(const std::string& item) {
  auto p = item.find_first_of(" \t");
  return p == std::string::npos ? item : item.substr(0, p);
}

}  // namespace

std::string NormalizarServidor(const std::string& servidor) {
  std::string t = servidor;
  auto barra = t.find('/');
  if (barra != std::string::npos) t = t.substr(barra + 1);
  auto dos = t.find(':');
  if (dos != std::string::npos) t = t.substr(0, dos);
  return t;
}

ResultadoLinea LeerLineaComandos(const std::string& texto) {
  ResultadoLinea r;
  bool visto[8] = {};
  for (const std::string& crudo : vb::Split(texto, ";")) {
    std::string item = vb::Trim(crudo);
    // Tabs and line ends count as blanks around items.
    while (!item.empty() && (item.front() == '\t' || item.front() == '\r' || item.front() == '\n' || item.front() == ' '))
      item.erase(item.begin());
    while (!item.empty() && (item.back() == '\t' || item.back() == '\r' || item.back() == '\n' || item.back() == ' '))
      item.pop_back();
    if (item.empty() || item[0] != '@') continue;  // program name, "qira@", stray words
    auto igual = item.find('=');
    if (igual == std::string::npos) {
      std::string clave = PrimeraPalabra(item);
      if (IndiceClave(clave) < 0) continue;  // an unknown marker of the family; not ours
      r.ok = false;
      r.error = "La línea de comandos no es válida: al parámetro \"" + clave +
                "\" le falta el signo \"=\" y su valor.";
      return r;
    }
    std::string clave = vb::Trim(item.substr(0, igual));
    int i = IndiceClave(clave);
    if (i < 0) {
      if (clave.find_first_of(" \t") != std::string::npos && IndiceClave(PrimeraPalabra(clave)) >= 0) {
        r.ok = false;
        r.error = "La línea de comandos no es válida: el parámetro \"" + PrimeraPalabra(clave) +
                  "\" debe escribirse como " + PrimeraPalabra(clave) + "=valor;";
        return r;
      }
      continue;  // keys of other programs of the family
    }
    std::string crudoValor = item.substr(igual + 1);
    std::string otra = ClaveIncrustada(crudoValor);
    if (!otra.empty()) {
      r.ok = false;
      r.error = "La línea de comandos no es válida: falta el \";\" que cierra el valor de \"" +
                std::string(kClaves[i]) + "\" antes de \"" + otra + "\".";
      return r;
    }
    std::string valor = vb::Trim(vb::Replace(crudoValor, "=", "", false));
    if (visto[i]) continue;  // the first occurrence wins
    visto[i] = true;
    *Destino(r.valores, i) = valor;
  }
  return r;
}

bool PideCorridaAutomatica(const std::string& texto) {
  const std::string clave = vb::UCase(kClaves[0]);
  const std::string mayus = vb::UCase(texto);
  auto blanco = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  for (size_t p = mayus.find(clave); p != std::string::npos; p = mayus.find(clave, p + 1)) {
    size_t i = p + clave.size();
    while (i < mayus.size() && blanco(mayus[i])) ++i;
    if (i >= mayus.size() || mayus[i] != '=') continue;
    const size_t fin = mayus.find_first_of(";@", i + 1);
    std::string valor = vb::Replace(mayus.substr(i + 1, fin == std::string::npos ? std::string::npos : fin - i - 1), "=",
                                    "", false);
    while (!valor.empty() && blanco(valor.front())) valor.erase(valor.begin());
    while (!valor.empty() && blanco(valor.back())) valor.pop_back();
    if (valor == "AUTO") return true;
  }
  return false;
}

std::string ColaLineaComandos(const std::string& parametro) {
  DB_Dll& cn = ConexionDB();
  return " ; @server=" + cn.gServidor + "; @dbname=" + cn.gDBName + "; @usuario=" + cn.gUsuario +
         "; @Password=" + cn.gUserPassWord + "; @ParametroAdicional=" + parametro +
         "; qira@ ; @UsuarioLogeado = " + gUsuarioLogeado() + "; @Caja=" + gCaja() + ";";
}

namespace {

// The family's programs are found in the program folder by name, ignoring letter case and a
// ".exe" ending. Only plain names are accepted: no folders, so "\" and "SHELL" forms can only
// name a program of the folder.
std::string UbicarPrograma(const std::string& nombre) {
  std::string base = vb::Trim(nombre);
  auto barra = base.find_last_of("/\\");
  if (barra != std::string::npos) base = base.substr(barra + 1);
  if (base.empty() || base == "." || base == "..") return "";
  std::string carpeta = sys::ProgramFolder();
  for (const std::string& candidato : {base, vb::EqualsText(vb::Right(base, 4), ".exe") ? vb::Left(base, vb::Len(base) - 4) : base + ".exe"}) {
    std::string ruta = sys::ResolvePath(sys::JoinPath(carpeta, candidato));
    if (sys::FileExists(ruta)) return ruta;
  }
  return "";
}

}  // namespace

void MenuExes(const std::string& programa, std::string& parametro, int32_t& pid) {
  std::string comando;
  std::string ejecutable;
  vb::RunSteps(
      {
          [&] {
            auto blanco = parametro.find(' ');
            if (blanco != std::string::npos) parametro = parametro.substr(blanco + 1);
          },
          [&] {
            std::string cola = ColaLineaComandos(parametro);
            // The program part as the family wrote it; the "\" and SHELL forms drop six characters.
            std::string prog;
            if (vb::InStr(programa, "\\") > 0) prog = vb::Mid(programa, 7);
            else if (vb::InStr(programa, "SHELL") > 0 && vb::EqualsText(vb::Left(programa, 5), "SHELL")) prog = vb::Mid(programa, 7);
            else prog = programa;
            ejecutable = UbicarPrograma(prog);
            comando = cola;
          },
          [&] {
            pid = 0;
            if (ejecutable.empty()) return;
            qint64 id = 0;
            // An argument list, never a shell: the session text goes as one argument.
            QStringList args{QString::fromStdString(comando)};
            if (QProcess::startDetached(QString::fromStdString(ejecutable), args,
                                        QString::fromStdString(sys::ProgramFolder()), &id))
              pid = static_cast<int32_t>(id);
          },
          [&] {
            if (pid == 0)
              ui::dialogs().MsgBox("Opcion no Implementada!\rComuniquese con su proveedor de sistemas",
                                   ui::vbCritical, "Atención");
          },
      },
      ManejadorAvisarError("MenuExes"));
}
