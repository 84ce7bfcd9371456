// The form's maintenance procedures: marking whole tables as sent (MarcarTransmitidos) and
// running view scripts (VerVistas, Ejecutar2). Nothing in the program calls them.
#include <QLabel>

#include "common/Formato.h"
#include "common/Sesion.h"
#include "db/DB_Dll.h"
#include "db/LiteralesSql.h"
#include "export/FrmEnvioIMaestros.h"
#include "outside/data/Ado.h"
#include "outside/data/SqlTokens.h"
#include "outside/helpers/Helpers.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/ErrorLog.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/Process.h"
#include "outside/runtime/Strings.h"
#include "outside/runtime/TextFile.h"

namespace envio {

namespace {

helpers::FuncionesGenerales& fg() { return gFunciones(); }

// The statement read so far ends inside a literal, block comment or name: a line of the script
// is then part of it, whatever it says.
bool TerminaAbierta(const std::string& sentencia) {
  bool abierta = false;
  ado::sql::ScanOpaque(sentencia, [&](const ado::sql::Token& t) { abierta = !t.closed; });
  return abierta;
}

// A DROP statement: the word in its code, never in a literal, comment or name.
bool EsDrop(const std::string& sentencia) {
  bool hay = false;
  ado::sql::ScanTokens(sentencia, [&](const ado::sql::Token& t) { if (ado::sql::IsWord(sentencia, t, "DROP")) hay = true; });
  return hay;
}

struct Marca {
  const char* tabla;
  const char* condicion;
};

const Marca kMarcas[] = {
    {"V_TA_UNIDAD", " where (transmision=0 or transmision is null) "},
    {"V_TA_RUBROS", " where transmision=0 or transmision is null"},
    {"V_TA_TIPOARTICULO", " where transmision=0 or transmision is null"},
    {"V_TA_POLITICAPRECIOS", " WHERE TRANSMISION =0 or transmision is null"},
    {"V_TA_PERCEPCION", " WHERE TRANSMISION =0 or transmision is null"},
    {"@ADMIN_V_TA_FAMILIAS", " WHERE TRANSMISION =0 or transmision is null"},
    {"V_MA_INSUMOS", " WHERE TRANSMISION =0 or transmision is null"},
    {"V_MA_INSUMOSTAREAS", " WHERE TRANSMISION =0 or transmision is null"},
    {"V_TA_TARIFAFLETE", " WHERE TRANSMISION =0 or transmision is null"},
    {"@ADMIN_MA_CUENTAS", " WHERE TRANSMISION=0 or transmision is null"},
    {"MA_CUENTASADIC", " WHERE TRANSMISION =0 or transmision is null"},
    {"TA_ESTADOS", " WHERE TRANSMISION =0 or transmision is null"},
    {"TA_PAISES", " WHERE TRANSMISION =0 or transmision is null"},
    {"TA_TIPODOCUMENTO", " WHERE TRANSMISION =0 or transmision is null"},
    {"TA_CONDIVA", " WHERE TRANSMISION = 0 or transmision is null"},
    {"V_TA_CPRA_VTA", " WHERE TRANSMISION = 0 or transmision is null"},
    {"V_TA_CATEGORIA", " WHERE TRANSMISION = 0 or transmision is null"},
    {"V_TA_VENDEDORES", " WHERE TRANSMISION=0 or transmision is null"},
    {"V_TA_MOTIVOCPRA", " WHERE TRANSMISION =0 or transmision is null"},
    {"V_TA_MOTIVOVTA", " WHERE TRANSMISION = 0 or transmision is null"},
    {"@ADMIN_V_TA_DEPOSITO", " WHERE TRANSMISION = 0 or transmision is null"},
    {"V_TA_TAREAS", " WHERE TRANSMISION = 0 or transmision is null"},
    {"V_TA_TECNICOS", " WHERE TRANSMISION = 0 or transmision is null"},
    {"V_MA_PRECIOSCAB", " WHERE TRANSMISION = 0 or transmision is null"},
};

// A key may name several rows (prices of one article and list differ by kind): a row already
// sent keeps the number it travelled with.
const char* const kNoEnviada = " AND (TRANSMISION = 0 OR TRANSMISION IS NULL)";

}  // namespace

// ---------------------------------------------------------------------------------------------
// Row marking by list

void FrmEnvioIMaestros::MarcarTransmitidos() {
  DB_Dll& db = ConexionDB();
  // The number is taken once and must be a whole number: it is spliced into every statement.
  long n = 0;
  try {
    n = NumeroTransmisionValido(Campo("transmision")->Text());
  } catch (const vb::VbError& e) {
    ui::dialogs().MsgBox(e.description(), ui::vbInformation, "Aviso al operador...");
    return;
  }
  const std::string numero = std::to_string(n);
  const std::string lista = vb::Trim(Campo("IDLISTA")->Text());
  auto estado = [this](const std::string& t) {
    lblActualizando->setText(QString::fromStdString(t));
    sys::DoEvents();
  };

  estado("Actualizando Transmisión ");
  for (const Marca& m : kMarcas) {
    long afectadas = 0;
    db.EjecutaConsultaSQL(std::string("UPDATE ") + m.tabla + " SET TRANSMISION = " + numero + m.condicion, afectadas);
    sys::DoEvents();
  }

  // Articles and prices, row by row.
  auto porFila = [&](const std::string& titulo, const std::string& seleccion,
                     const std::function<std::string(ado::Recordset&)>& sentencia) {
    estado(titulo);
    ado::Recordset rs;
    db.AbrirRecordset(seleccion, rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly);
    if (rs.State() == 0) return;
    long fila = 0;
    if (!rs.Eof()) {
      rs.MoveFirst();
      const long total = rs.RecordCount();
      while (!rs.Eof()) {
        sys::DoEvents();
        ++fila;
        DibujarProgreso(pbexportar, vb::Variant(total > 0 ? fila * 100.0 / total : 0.0), 0xFF0000, "");
        lblActualizando->setText(QString::fromStdString(titulo + " (" + std::to_string(fila) + " de " +
                                                        std::to_string(total) + ")"));
        long afectadas = 0;
        db.EjecutaConsultaSQL(sentencia(rs), afectadas);
        sys::DoEvents();
        rs.MoveNext();
      }
    }
    db.CierraRecordset(rs);
  };
  auto texto = [](ado::Recordset& rs, const char* campo) {
    const vb::Variant& v = rs[campo];
    return v.isNull() || v.isEmpty() ? std::string() : v.toString();
  };

  porFila("Actualizando Transmisión de Artículos",
          "SELECT  IDARTICULO FROM V_MA_ARTICULOS WHERE (TRANSMISION = 0 OR TRANSMISION IS NULL)",
          [&](ado::Recordset& rs) {
            return "UPDATE V_MA_ARTICULOS SET DESDETRIGGER = 1, TRANSMISION = " + numero + " WHERE idarticulo =" +
                   db::Quote(texto(rs, "IdArticulo")) + kNoEnviada;
          });
  std::string precios = "SELECT  IDARTICULO, IDLISTA FROM V_MA_PRECIOS WHERE (TRANSMISION = 0 OR TRANSMISION IS NULL)";
  if (!lista.empty()) precios += " AND IDLISTA = " + db::Quote(fg().AlinearDerecha(lista, 4));
  porFila("Actualizando Transmisión de Precios", precios, [&](ado::Recordset& rs) {
    return "UPDATE V_MA_PRECIOS SET DESDETRIGGER = 1, TRANSMISION = " + numero + " WHERE idlista = " +
           db::Quote(texto(rs, "IdLista")) + " and idarticulo =" + db::Quote(texto(rs, "IdArticulo")) + kNoEnviada;
  });
}

// ---------------------------------------------------------------------------------------------
// View scripts

void FrmEnvioIMaestros::VerVistas(const std::string& archivo, QWidget* /*frm*/) {
  if (archivo.empty()) return;
  DB_Dll& db = ConexionDB();
  // The log goes to the per-user temporary folder (private to the user: no one else can
  // plant a file of that name there).
  vb::Date ahora = vb::Date::now();
  int y, m, d, hh, mi, ss;
  ahora.toParts(y, m, d, hh, mi, ss);
  const std::string log = sys::JoinPath(sys::TempFolder(), "Script" + std::to_string(hh) + std::to_string(mi) +
                                                               std::to_string(ss) + ".TXT");
  std::vector<std::string> sentencias;
  sys::TextFile salida;
  bool conErrores = false;

  auto anotar = [&](const std::string& texto, const std::string& sentencia) {
    const std::string asteriscos(112, '*');
    vb::Date t = vb::Date::now();
    salida.writeLine(asteriscos);
    salida.writeLine(vb::Format(vb::Variant(t), "Short Date") + " - " + vb::Format(vb::Variant(t), "Long Time"));
    salida.writeLine("  " + texto);
    salida.writeLine(asteriscos);
    salida.writeLine(sentencia);
    salida.writeLine(asteriscos);
    conErrores = true;
  };
  auto escribirError = [&](long nativo, const std::string& descripcion, const std::string& sentencia) {
    anotar("Error " + std::to_string(nativo) + " " + descripcion, sentencia);
  };

  bool preparado = vb::RunSteps(
      {[&] { salida.open(log, sys::TextFile::Mode::Append); },
       [&] {
         sentencias.assign(1, std::string());
         sys::TextFile script(sys::ResolvePath(archivo), sys::TextFile::Mode::Input);
         std::string linea;
         long numero = 0;
         while (script.readLine(linea)) {
           ++numero;
           // The engine would read a statement only up to a NUL: nothing of such a script runs.
           if (linea.find('\0') != std::string::npos)
             throw vb::VbError(5, "El script " + archivo + " tiene un carácter nulo en la línea " +
                                      std::to_string(numero) + ": no se ejecutó ninguna de sus sentencias.");
           const std::string t = vb::Trim(linea);
           if ((vb::EqualsText(t, "GO") || t == "/") && !TerminaAbierta(sentencias.back())) sentencias.emplace_back();
           else sentencias.back() += linea + "\r\n";
           sys::DoEvents();
         }
         script.close();
       },
       [&] {
         // SQL Server's own setting: Oracle has none (the statements reach it in its dialect).
         if (!db.EsOracle()) db.gCnn.Execute("SET NOCOUNT ON");
       }},
      [](const vb::VbError& e) { return fg().TratarError(e, {}, std::string("Ejecutar")); });
  if (!preparado) {
    if (salida.isOpen()) salida.close();
    return;
  }

  auto fecha = [&](int anios) {
    int dd = d;
    if (m == 2 && d == 29 && anios != 0) dd = 28;
    // With its time part: SQL Server reads a date alone per login language.
    return db::SqlDate(vb::Date::fromParts(y + anios, m, dd));
  };
  // Errors that only say an object is (or is not yet) there.
  auto ignorado = [](long nativo) {
    return nativo == 208 || nativo == 1779 || nativo == 1781 || nativo == 1913 || nativo == 2714 || nativo == 2729;
  };
  // Only the statements that met a missing object run again: repeating the rest would insert
  // their rows twice.
  std::vector<bool> pendiente(sentencias.size(), true);
  std::vector<std::string> ultimoError(sentencias.size());
  bool faltan = false;
  for (int pasada = 1; pasada <= 20; ++pasada) {
    faltan = false;
    for (size_t i = 0; i < sentencias.size(); ++i) {
      if (!pendiente[i]) continue;
      pendiente[i] = false;
      std::string s = sentencias[i];
      // Dates inside SQL as ISO text, read the same by every server.
      s = fg().ReemplazarEnSQL(s, "<DATE+YEAR>", fecha(1));
      s = fg().ReemplazarEnSQL(s, "<DATE-YEAR>", fecha(-1));
      s = fg().ReemplazarEnSQL(s, "<DATE>", fecha(0));
      s = fg().ReemplazarEnSQL(s, "<NOW>", db::SqlDate(vb::Date::now()));
      if (pasada > 1 && EsDrop(s)) continue;
      if (vb::Trim(vb::Replace(s, "\r\n", "")).empty()) continue;
      db.gCnn.errors().Clear();
      try {
        db.gCnn.Execute(s);
      } catch (...) {
        // A database error lands in the connection's errors, read below; any other must not
        // vanish.
        if (db.gCnn.errors().Count() == 0)
          sys::AppendErrorLog("Ejecutar", vb::AsVbError(std::current_exception()).description());
      }
      ado::Errors& errores = db.gCnn.errors();
      if (errores.Count() > 0) {
        const ado::Error& e = errores.Item(0);
        if (e.NativeError == 208) {
          pendiente[i] = true;
          faltan = true;
          ultimoError[i] = e.Description;
        } else if (!ignorado(e.NativeError)) {
          escribirError(e.NativeError, e.Description, s);
        }
      }
      errores.Clear();
      sys::DoEvents();
    }
    if (!faltan) break;
  }
  // What still misses an object after the last pass is reported, not passed over.
  if (faltan)
    for (size_t i = 0; i < sentencias.size(); ++i)
      if (pendiente[i]) escribirError(208, ultimoError[i], sentencias[i]);
  // A transaction the script opened and never closed would keep its rows uncommitted and lock
  // every other connection out for as long as the session lives.
  if (db.gCnn.StatementTransactionOpen()) {
    std::string resultado = "se deshizo: sus cambios no quedaron grabados.";
    try {
      db.gCnn.Execute("ROLLBACK TRANSACTION");
    } catch (...) {
      resultado = "no se pudo deshacer (" + vb::AsVbError(std::current_exception()).description() + ").";
    }
    db.gCnn.errors().Clear();
    anotar("El script dejó abierta una transacción (BEGIN TRANSACTION sin COMMIT): " + resultado,
           "ROLLBACK TRANSACTION");
  }
  try {
    salida.close();
  } catch (...) {
    // The operator is sent to this file below: a part of it may be missing.
    sys::AppendErrorLog("Ejecutar", "No se pudo cerrar " + log + ": " +
                                        vb::AsVbError(std::current_exception()).description());
  }
  if (conErrores) {
    ui::dialogs().MsgBox("Se detectaron errores, consulte el archivo " + log, ui::vbOKOnly);
    Ejecutar2(log, true);
  }
}

void FrmEnvioIMaestros::Ejecutar2(const std::string& queArchivo, bool /*mostrarVentana*/) {
  // Opened by the desktop's default application, never through a shell.
  std::string ruta = queArchivo;
  if (ruta.size() >= 2 && ruta.front() == '"' && ruta.back() == '"') ruta = ruta.substr(1, ruta.size() - 2);
  if (AbrirArchivo) AbrirArchivo(ruta);
}

}  // namespace envio
