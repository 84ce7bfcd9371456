// The family's session command line: "@Key=value;" items in any order.
#pragma once
#include <cstdint>
#include <string>

struct ParametrosLinea {
  std::string ParametroAdicional;
  std::string Menu;
  std::string Server;
  std::string DbName;
  std::string Usuario;
  std::string Password;
  std::string UsuarioLogeado;
  std::string Caja = "1";  // "1" only when the key is missing
};

struct ResultadoLinea {
  bool ok = true;
  std::string error;       // Spanish text for the operator when !ok
  ParametrosLinea valores;
};

// Splits at ";", splits each item at its first "=", matches keys whole and without regard to
// case (@Usuario never matches inside @UsuarioLogeado). Values lose every "=" and are trimmed.
// The first occurrence of a key wins. Items that are not "@key" items (the program name,
// "qira@") are ignored. Never raises. (Start-up reads the password from standard input when
// the value of @Password is "-", so that it need not show in the process list.)
ResultadoLinea LeerLineaComandos(const std::string& texto);

// Whether the line asks for the unattended run (@ParametroAdicional=AUTO), however else it is
// malformed: a value ends at its ";", at the next "@" or at the end. Such a run never waits
// for an operator, not even to say that its line is wrong.
bool PideCorridaAutomatica(const std::string& texto);

// "tcp/SRV01:1433" -> "SRV01".
std::string NormalizarServidor(const std::string& servidor);

// The tail that hands the current session to another program of the family.
// Never logged: it holds the password.
std::string ColaLineaComandos(const std::string& parametro);

// Starts another program of the family with the current session on its command line.
// `parametro` loses what precedes its first blank (the caller's variable too); `pid` is 0 when
// nothing was started ("Opcion no Implementada!" is shown).
void MenuExes(const std::string& programa, std::string& parametro, int32_t& pid);
