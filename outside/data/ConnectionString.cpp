// ADO-style connection strings mapped to a provider and, for ODBC, to a driver string.
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#include "outside/data/Driver.h"

namespace ado {

namespace {

struct Pair {
  std::string key, value;
};

// Splits "k=v;k2 = {v;2};k3='x'" into trimmed keys and values. Keys keep their first match.
std::vector<Pair> Split(const std::string& s) {
  std::vector<Pair> out;
  size_t i = 0;
  while (i < s.size()) {
    // A fragment with no "=" before its next ";" is skipped: in "a;b=c" the ";" at 1 comes before
    // the "=" at 3, so reading resumes at "b=c".
    size_t eq = s.find('=', i);
    size_t semi = s.find(';', i);
    if (eq == std::string::npos || (semi != std::string::npos && semi < eq)) {
      // A fragment without "=": skipped.
      if (semi == std::string::npos) break;
      i = semi + 1;
      continue;
    }
    Pair p;
    // The key is trimmed, but quotes around it are kept as written.
    p.key = vb::ascii::TrimSpace(s.substr(i, eq - i));
    size_t j = eq + 1;
    while (j < s.size() && (s[j] == ' ' || s[j] == '\t')) ++j;
    if (j < s.size() && (s[j] == '{' || s[j] == '"' || s[j] == '\'')) {
      // A brace value ends at "}", and a quoted value at its own quote character.
      char close = s[j] == '{' ? '}' : s[j];
      std::string v;
      size_t k = j + 1;
      for (; k < s.size(); ++k) {
        if (s[k] == close) {
          // "k={a}}b}" reads as "a}b"; Brace writes values this way, so they read back whole.
          if (k + 1 < s.size() && s[k + 1] == close) {  // doubled: a literal close
            v += close;
            ++k;
            continue;
          }
          break;
        }
        v += s[k];
      }
      // A quoted value is not trimmed. With no closing quote, it runs to the end of the string.
      p.value = v;
      // Text between the closing quote and the next ";" is dropped: "k='x'y;z=1" gives "x", then
      // "z".
      size_t next = s.find(';', k);
      i = next == std::string::npos ? s.size() : next + 1;
    } else {
      size_t next = s.find(';', j);
      // An unquoted value runs to the next ";" (or the end) and is trimmed.
      p.value = vb::ascii::TrimSpace(s.substr(j, next == std::string::npos ? std::string::npos : next - j));
      i = next == std::string::npos ? s.size() : next + 1;
    }
    // A pair with an empty key, as in "=v", is dropped. Duplicates are kept here; Find picks among
    // them.
    if (!p.key.empty()) out.push_back(std::move(p));
  }
  return out;
}

// The pairs are scanned in string order, so the earliest pair matching any of `keys` wins,
// whatever order the list has: "User=a;UId=b" gives "a". An absent key and an empty value both
// give "".
std::string Find(const std::vector<Pair>& pairs, std::initializer_list<const char*> keys) {
  for (const auto& p : pairs)
    for (const char* k : keys)
      if (vb::ascii::Equals(p.key, k)) return p.value;
  return "";
}

// Only "}" is doubled, because Split looks only for the closing brace: "a}b" becomes "{a}}b}".
std::string Brace(const std::string& v) {
  std::string out = "{";
  for (char c : v) {
    out += c;
    if (c == '}') out += '}';
  }
  out += '}';
  return out;
}

}  // namespace

std::string QuoteConnectionValue(const std::string& v) {
  // Quoted when the reader would otherwise change it: separators, quotes, and any white space
  // that it trims at the value's ends.
  auto trimmed = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  // "x " becomes "{x }", since Split would trim the blank; "a=b" goes bare, because Split splits
  // at the first "=" only.
  bool needs = v.find_first_of(";{}\"'") != std::string::npos || (!v.empty() && (trimmed(v.front()) || trimmed(v.back())));
  return needs ? Brace(v) : v;
}

namespace {

// Some drivers take braces literally; values that need none go without them.
std::string BraceIfNeeded(const std::string& v) {
  // Unlike QuoteConnectionValue, "=" forces braces here, quotes do not, and only a plain space at
  // the ends counts.
  bool needs = v.find_first_of(";{}=") != std::string::npos ||
               (!v.empty() && (v.front() == ' ' || v.back() == ' '));
  return needs ? Brace(v) : v;
}

bool StartsNoCase(const std::string& s, const char* prefix) {
  std::string p(prefix);
  return s.size() >= p.size() && vb::ascii::Equals(std::string_view(s).substr(0, p.size()), p);
}

// Every refusal while parsing is error 3709, with the source ADODB.Connection.
[[noreturn]] void Fail(const std::string& why) {
  throw vb::VbError(adErrInvalidConnection, why, "ADODB.Connection");
}

// The mutex guards the driver name, so a set and a parse on different threads see a whole name.
std::mutex& DriverMutex() {
  static std::mutex m;
  return m;
}
std::string& DriverName() {
  // Until SetSqlServerOdbcDriver is called, the name is FreeTDS.
  static std::string name = kFreeTdsDriver;
  return name;
}
}  // namespace

void SetSqlServerOdbcDriver(const std::string& name) {
  std::lock_guard<std::mutex> lock(DriverMutex());
  // A blank or all-space name restores FreeTDS.
  const std::string t = vb::ascii::TrimSpace(name);
  DriverName() = t.empty() ? kFreeTdsDriver : t;
}

std::string SqlServerOdbcDriver() {
  std::lock_guard<std::mutex> lock(DriverMutex());
  // A copy is returned, so a later set does not change a string already being built.
  return DriverName();
}

ConnectionTarget ParseConnectionString(const std::string& adoString, const std::string& user,
                                       const std::string& password) {
  // A driver reads its string up to the first NUL: the login tried would not be the one given.
  for (const std::string* s : {&adoString, &user, &password})
    if (s->find('\0') != std::string::npos) Fail("La cadena de conexión contiene un carácter nulo");
  auto pairs = Split(adoString);
  ConnectionTarget t;
  std::string provider = Find(pairs, {"Provider"});
  // A non-empty argument overrides the string's own user or password keys.
  std::string uid = user.empty() ? Find(pairs, {"UId", "User ID", "User", "UserID", "User Name"}) : user;
  std::string pwd = password.empty() ? Find(pairs, {"Pwd", "Password"}) : password;
  std::string up = vb::ascii::Upper(provider);
  t.user = uid;

  // Providers are matched by prefix on the upper-cased name, so "SQLOLEDB.1" counts as SQL Server.
  if (StartsNoCase(up, "SQLOLEDB") || StartsNoCase(up, "SQLNCLI") || StartsNoCase(up, "MSOLEDBSQL")) {
    t.provider = Provider::SqlServer;
    std::string server = Find(pairs, {"Server", "Data Source", "Address", "Addr", "Network Address"});
    t.server = server;
    t.database = Find(pairs, {"Database", "Initial Catalog"});
    std::string host = vb::ascii::TrimSpace(server);
    if (StartsNoCase(host, "tcp:")) host = vb::ascii::TrimSpace(host.substr(4));
    std::string port = Find(pairs, {"Port"});
    std::string instance;
    // A comma gives the port: "srv,1444" sets host "srv" and port "1444", overriding any Port key.
    if (auto c = host.find(','); c != std::string::npos) {
      port = vb::ascii::TrimSpace(host.substr(c + 1));
      host = vb::ascii::TrimSpace(host.substr(0, c));
    } else if (auto c2 = host.rfind(':'); c2 != std::string::npos && host.find(':') == c2) {
      port = vb::ascii::TrimSpace(host.substr(c2 + 1));
      host = vb::ascii::TrimSpace(host.substr(0, c2));
    }
    // "srv\SQLEXPRESS" splits into the host "srv" and the instance "SQLEXPRESS".
    if (auto b = host.find('\\'); b != std::string::npos) {
      instance = vb::ascii::TrimSpace(host.substr(b + 1));
      host = vb::ascii::TrimSpace(host.substr(0, b));
    }
    if (host == "." || vb::ascii::Equals(host, "(local)") || vb::ascii::Equals(host, "(localdb)")) host = "localhost";
    if (host.empty()) Fail("La cadena de conexión no indica el servidor");
    int64_t portNumber = 0;
    // The port must parse as 1 to 65535, so "0" or "70000" fails.
    if (!port.empty() && (!detail::ParseInt64(port, portNumber) || portNumber <= 0 || portNumber > 65535))
      Fail("El puerto del servidor " + server + " no es válido");
    const std::string driver = SqlServerOdbcDriver();
    const bool freeTds = vb::ascii::Contains(driver, "FreeTDS");
    std::string s = "DRIVER=" + Brace(driver) + ";";
    if (freeTds) {
      // With an instance and no port, the instance is sent; with a port given, the instance is
      // dropped and the port used.
      if (!instance.empty() && port.empty()) {
        // FreeTDS asks the server's browser service for the instance's port.
        s += "SERVER=" + Brace(host + "\\" + instance) + ";";
      } else {
        // The port is written from the parsed number, so " 1444 " goes as "1444"; with none, 1433.
        s += "SERVER=" + Brace(host) + ";PORT=" + Brace(port.empty() ? "1433" : std::to_string(portNumber)) + ";";
      }
    } else {
      // Other drivers for SQL Server read the port after a comma of the server, as its own
      // clients write it, and find an instance by its name.
      if (!instance.empty() && port.empty()) s += "SERVER=" + Brace(host + "\\" + instance) + ";";
      else s += "SERVER=" + Brace(host + "," + (port.empty() ? "1433" : std::to_string(portNumber))) + ";";
    }
    // The user and password are added only when non-empty, and always braced.
    if (!t.database.empty()) s += "DATABASE=" + Brace(t.database) + ";";
    if (!uid.empty()) s += "UID=" + Brace(uid) + ";";
    if (!pwd.empty()) s += "PWD=" + Brace(pwd) + ";";
    // FreeTDS's own keys; fixed values go bare: it takes a braced ClientCharset literally and
    // fails (HY001).
    if (freeTds) s += "TDS_Version=7.4;ClientCharset=UTF-8";
    t.odbcString = s;
    return t;
  }
  if (StartsNoCase(up, "ORAOLEDB") || StartsNoCase(up, "MSDAORA")) {
    t.provider = Provider::Oracle;
    t.database = Find(pairs, {"Data Source", "DBQ", "Server", "Database"});
    t.server = t.database;
    // An environment variable may name the Oracle driver; when it is unset or empty, the name
    // "Oracle" is used.
    const char* env = std::getenv("VELOMAR_ORACLE_ODBC_DRIVER");
    std::string driver = env && *env ? env : "Oracle";
    std::string s = "DRIVER=" + Brace(driver) + ";DBQ=" + Brace(t.database) + ";";
    if (!uid.empty()) s += "UID=" + Brace(uid) + ";";
    if (!pwd.empty()) s += "PWD=" + Brace(pwd) + ";";
    t.odbcString = s;
    return t;
  }
  // "SQLITE" must match whole, while Jet and ACE strings match by prefix and map to the embedded
  // engine.
  if (up == "SQLITE" || StartsNoCase(up, "MICROSOFT.JET.OLEDB") || StartsNoCase(up, "MICROSOFT.ACE.OLEDB")) {
    t.provider = Provider::Sqlite;
    t.sqlitePath = Find(pairs, {"Data Source", "Database", "DBQ"});
    if (t.sqlitePath.empty()) Fail("La cadena de conexión no indica el archivo de la base de datos");
    t.database = t.sqlitePath;
    return t;
  }
  // MSDASQL, or no provider at all but a Driver or DSN key, passes the string through as ODBC.
  if (StartsNoCase(up, "MSDASQL") ||
      (provider.empty() && (!Find(pairs, {"Driver"}).empty() || !Find(pairs, {"DSN"}).empty()))) {
    t.provider = Provider::Odbc;
    std::string s;
    for (const auto& p : pairs) {
      // These credential keys are skipped here and re-added once below from uid and pwd.
      if (vb::ascii::Equals(p.key, "Provider") || vb::ascii::Equals(p.key, "UID") || vb::ascii::Equals(p.key, "PWD") ||
          vb::ascii::Equals(p.key, "User ID") || vb::ascii::Equals(p.key, "Password"))
        continue;
      // The database and server are kept only for messages.
      if (vb::ascii::Equals(p.key, "Database") || vb::ascii::Equals(p.key, "DBQ")) t.database = p.value;
      if (vb::ascii::Equals(p.key, "Server")) t.server = p.value;
      // The other pairs go on in their order, with their keys as written.
      s += p.key + "=" + BraceIfNeeded(p.value) + ";";
    }
    if (!uid.empty()) s += "UID=" + BraceIfNeeded(uid) + ";";
    // The password is always braced; the user only when BraceIfNeeded asks for it.
    if (!pwd.empty()) s += "PWD=" + Brace(pwd) + ";";
    t.odbcString = s;
    return t;
  }
  // A string with no provider and no Driver or DSN is refused with its own message.
  if (provider.empty()) Fail("La cadena de conexión no indica el proveedor");
  Fail("Proveedor no disponible: " + provider);
}

// The connection string without its password, as ADO shows it once open.
std::string StripPassword(const std::string& adoString) {
  // The string is rebuilt from the parsed pairs, so "a = 1 ;b=2" comes out as "a=1;b=2;", every
  // pair ending in ";".
  auto pairs = Split(adoString);
  std::string out;
  for (const auto& p : pairs) {
    if (vb::ascii::Equals(p.key, "Pwd") || vb::ascii::Equals(p.key, "Password") ||
        vb::ascii::Equals(p.key, "Jet OLEDB:Database Password"))
      continue;
    // Quoting only where needed keeps values bare, and Split reads each one back unchanged.
    out += p.key + "=" + QuoteConnectionValue(p.value) + ";";
  }
  return out;
}

}  // namespace ado
