// Codes of the auxiliary tables found or created from a description (categories, brands,
// units, families, colours, sizes, sex), and the statements that keep the code tables in step
// with a saved article.
#include "articles/FrmArtAlta.h"
#include "articles/ServicioArticulos.h"
#include "common/Common.h"
#include "db/DB_Dll.h"
#include "outside/data/Ado.h"
#include "outside/helpers/Helpers.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Strings.h"

namespace articles {

namespace {

// After a write: the first error of the connection, shown with an OK button.
bool MostrarPrimerError() {
  // Errors are read from the shared connection's collection, so this must run right after the
  // write it judges. Only the first error is shown, and true means there was one.
  ado::Errors& errores = ConexionDB().gCnn.errors();
  if (errores.Count() == 0) return false;
  ui::dialogs().MsgBox(errores.Item(0).Description, ui::vbOKOnly, "");
  return true;
}

// Runs one statement; false (its first error shown) when it failed.
bool Ejecutar(const std::string& sql) {
  // The affected-row count is never looked at. Success means only that the connection reported no
  // error, so a statement that touches no row still counts as done.
  long afectados = 0;
  ConexionDB().EjecutaConsultaSQL(sql, afectados);
  return !MostrarPrimerError();
}

// The field "Maximo" of a maximum query: nullopt when no row came back.
std::optional<vb::Variant> Maximo(const std::string& sql) {
  ado::Recordset rs;
  ConexionDB().AbrirRecordset(sql, rs, nullptr, 0, 1, -1, true);
  // A MAX query normally returns one row even over an empty table, with a NULL maximum. nullopt
  // here means the recordset came back with no row at all, and callers then treat the series as
  // giving no code.
  if (rs.BOF() || rs.Eof()) return std::nullopt;
  return rs.Fields("Maximo").Value();
}

// A number as text without blanks (VB's Trim(Str(n)) of a whole number).
std::string Numero(double n) { return vb::Trim(vb::Variant(n).toString()); }

// One prefix of the four-character code series.
std::string PasoPrefijo(const std::string& tabla, const std::string& columna, const std::string& p) {
  auto& fg = gFunciones();
  // Asks for the greatest code whose first character is p. The prefix is a blank, a digit 1 to 9
  // or a letter, and each one names its own series of codes.
  const std::string sql = "SELECT MAX(" + columna + ") AS Maximo From " + tabla + " WHERE (SUBSTRING(" + columna +
                          ", 1, 1) = " + db::Quote(p) + ") ";
  std::optional<vb::Variant> m = Maximo(sql);
  std::string candidato;
  // The blank series gives nothing when it is empty, so the caller moves on to the digit series.
  const bool blanco = p == " ";
  const bool digito = !blanco && p[0] >= '1' && p[0] <= '9';
  if (!m) {
    candidato.clear();
  } else if (m->isNull() || m->isEmpty()) {
    // For an empty series, digits start at p followed by "000" (e.g. "1000") and letters start at
    // p followed by "1" (e.g. "A1").
    candidato = blanco ? "" : digito ? p + "000" : p + "1";
  } else {
    const std::string texto = fg.TextoDeCampo(*m);
    if (blanco) {
      // For the blank series, the maximum is read as money and one unit is added (10000 in
      // Currency's scaled form). The result goes behind a leading blank.
      candidato = " " + vb::Trim(TextoMoneda(fg.ValorMoneda(texto) + vb::Currency::fromScaled(10000)));
    } else if (digito) {
      // For a digit series, the whole code plus one: "1234" gives "1235". "1999" gives "2000",
      // which has left the series and is refused by NuevoCodigo.
      candidato = Numero(fg.ValorNumerico(texto) + 1);
    } else {
      // For a letter series, the number after the letter plus one: "A123" gives "A124".
      candidato = p + Numero(fg.ValorNumerico(vb::Mid(texto, 2)) + 1);
    }
  }
  // Over four characters the series is full: "A999" gives "A1000". The empty result sends the
  // caller on to the next prefix.
  if (vb::Len(candidato) > 4) candidato.clear();
  return candidato;
}

// The next free four-character code of a code table ("" when every series is used up).
std::string NuevoCodigo(const std::string& tabla, const std::string& columna) {
  // Series are tried in order: blank, digits 1 to 9, capital letters, then lowercase letters. A
  // later series is asked only while the candidate is still empty.
  std::string candidato = PasoPrefijo(tabla, columna, " ");
  std::string prefijo = " ";
  for (char d = '1'; d <= '9'; ++d) {
    if (candidato.empty()) {
      prefijo = std::string(1, d);
      candidato = PasoPrefijo(tabla, columna, prefijo);
    }
    if (!candidato.empty()) {
      // A candidate that carried into the next digit, as "1999" to "2000", is dropped, so the next
      // prefix is asked for its own maximum.
      if (vb::Left(candidato, 1) != prefijo) candidato.clear();
      else break;
    }
  }
  auto letras = [&](char desde, char hasta) {
    for (char l = desde; l <= hasta; ++l) {
      if (candidato.empty()) {
        prefijo = std::string(1, l);
        candidato = PasoPrefijo(tabla, columna, prefijo);
      }
      if (!candidato.empty()) {
        // This also applies to a candidate found in an earlier series. The part after the first
        // character is rewritten with the pattern "000", so "A1" becomes "A001" and " 42" becomes
        // " 042".
        candidato = vb::Left(candidato, 1) + vb::FormatNumber(vb::Val(vb::Mid(candidato, 2)), "000");
        break;
      }
    }
  };
  letras('A', 'Z');
  // The lowercase pass searches only when the capitals gave nothing. Otherwise it re-pads the same
  // candidate, which leaves it unchanged.
  letras('a', 'z');
  return candidato;
}

// With `altas` the statement that registers a new code is handed back there, not run.
std::string CodigoSimple(const std::string& tabla, std::string& descripcion, const char* campo,
                         const char* columnaMax, const char* columnasAlta, bool alinear,
                         std::vector<std::string>* altas = nullptr) {
  DB_Dll& db = ConexionDB();
  ado::Recordset rs;
  // A row with the same description returns its existing code from field campo, and nothing is
  // written.
  if (db.ExisteEnTablaST(tabla, descripcion, "descripcion", &rs, 8, "", false))
    return gFunciones().TextoDeCampo(rs.Fields(campo));
  std::string codigo = NuevoCodigo(tabla, columnaMax);
  if (alinear) codigo = Alinear(codigo, 4);
  // Every series used up: nothing is registered under an empty code.
  if (vb::Trim(codigo).empty()) return std::string();
  const std::string alta = "insert into " + tabla + "(" + columnasAlta + ") values(" + db::Quote(codigo) + "," +
                           db::Quote(descripcion) + ")";
  // With altas the code is returned before its row exists. The row is there only once the caller
  // runs the collected insert.
  if (altas) {
    altas->push_back(alta);
    return codigo;
  }
  // A code whose row was refused names nothing.
  if (!Ejecutar(alta)) return std::string();
  return codigo;
}

// Types, categories and units; nullopt for any other table.
std::optional<std::string> CodigoDeTablaSimple(const std::string& tabla, std::string& descripcion,
                                               std::vector<std::string>* altas) {
  // Table names are compared with EqualsText, and only the type codes are left unaligned. nullopt,
  // unlike an empty string, tells the caller that the table is not one of these three.
  if (vb::EqualsText(tabla, "v_ta_tipoarticulo"))
    return CodigoSimple(tabla, descripcion, "idTipo", "IdTipo", "idtipo,descripcion", false, altas);
  if (vb::EqualsText(tabla, "v_ta_rubros"))
    return CodigoSimple(tabla, descripcion, "idRubro", "IdRubro", "idrubro,descripcion", true, altas);
  if (vb::EqualsText(tabla, "v_ta_Unidad"))
    return CodigoSimple(tabla, descripcion, "idUnidad", "IdUnidad", "idUnidad,descripcion", true, altas);
  return std::nullopt;
}

std::string LimpiarDescripcion(const std::string& descripcion) {
  // The single quote, double quote and comma passed to QuitarCaracteres are removed before the
  // text is used for lookups and quoted into inserts.
  return TextoParaColumna(gFunciones().QuitarCaracteres(descripcion, "'", "\"", ","));
}

std::string CodigoFamilia(const std::string& tabla, std::string& descripcion) {
  auto& fg = gFunciones();
  DB_Dll& db = ConexionDB();
  // The description holds one family level per piece, separated by Chr(255), with the top level
  // first. Each level's code is its parent's code plus two digits.
  const std::vector<std::string> niveles = vb::Split(descripcion, vb::Chr(255));
  std::string padre, resultado;
  for (size_t i = 0; i < niveles.size(); ++i) {
    descripcion = vb::Trim(niveles[i]);
    if (descripcion.empty()) continue;
    // The code length comes from the level's position: 2 for the first level, 4 for the second,
    // and so on. A blank piece is skipped but still counts, so the next level keeps the longer
    // length.
    const int largo = static_cast<int>(i + 1) * 2;
    const std::string L = std::to_string(largo);
    ado::Recordset rs;
    const std::string condicion =
        " where Descripcion = " + db::Quote(descripcion) + " and len(ltrim(rtrim(idfamilia))) = " + L;
    // An existing family is matched by description and code length alone, and it becomes the
    // parent of the next level.
    if (db.ExisteEnTablaST(tabla, descripcion, "descripcion", &rs, 8, condicion, false)) {
      resultado = padre = fg.TextoDeCampo(rs.Fields("IdFamilia"));
      continue;
    }
    std::string sql;
    if (!padre.empty()) {
      sql = "SELECT MAX(Idfamilia) AS Maximo From " + tabla + " WHERE substring(idfamilia,1," +
            std::to_string(vb::Len(padre)) + ") = " + db::Quote(padre) + " and LEN(LTRIM(RTRIM(Idfamilia))) = " + L +
            " ";
    } else {
      sql = "SELECT MAX(Idfamilia) AS Maximo From " + tabla + " WHERE LEN(LTRIM(RTRIM(Idfamilia))) = " + L + " ";
    }
    std::optional<vb::Variant> m = Maximo(sql);
    std::string codigo;
    if (!m) {
      codigo.clear();
    } else if (m->isNull() || m->isEmpty()) {
      // The first code of a level is "01" at the top (1 in a pattern of two zeros), or the parent
      // followed by "01".
      codigo = padre.empty() ? vb::FormatNumber(1, std::string(static_cast<size_t>(largo), '0')) : padre + "01";
    } else {
      const std::string t = vb::Trim(fg.TextoDeCampo(*m));
      if (!padre.empty())
        codigo = padre + vb::FormatNumber(fg.ValorNumerico(vb::Mid(t, vb::Len(padre) + 1)) + 1, "00");
      else
        codigo = vb::FormatNumber(fg.ValorNumerico(t) + 1, std::string(static_cast<size_t>(largo), '0'));
    }
    codigo = vb::Trim(codigo);
    // A level with 99 children already cannot take another two-digit code.
    const long permitido = padre.empty() ? largo : vb::Len(padre) + 2;
    // At the top, "99" plus one gives "100", three characters where two are allowed. Below it,
    // "0399" gives "03100". The operator is told, and the deepest level reached so far is
    // returned, empty if none.
    if (codigo.empty() || vb::Len(codigo) > permitido) {
      ui::dialogs().MsgBox("No hay codigos libres para la familia " + descripcion, ui::vbCritical,
                           "Aviso al operador");
      return resultado;
    }
    if (!Ejecutar("insert into " + tabla + "(idfamilia,descripcion) values(" + db::Quote(codigo) + "," +
                  db::Quote(descripcion) + ")"))
      return std::string();  // the lower levels would hang from a family that does not exist
    // After the loop, descripcion holds the last non-blank level, which the caller sees through
    // the reference.
    resultado = padre = codigo;
  }
  return resultado;
}

std::string CodigoConfiguracion(const std::string& tabla, const std::string& descripcion, bool color) {
  auto& fg = gFunciones();
  // A blank description gets no code, and nothing is looked up or written.
  const std::string T = vb::Trim(descripcion);
  if (T.empty()) return std::string();
  const std::string prefijo = color ? "COLOR_ART_" : "TALLE_ART_";
  ado::Recordset rs;
  // Colours and sizes are kept as TA_CONFIGURACION rows. The key is the prefix plus the text, the
  // value is the text, and the Descripcion column holds the code.
  ConexionDB().AbrirRecordset("SELECT * FROM TA_CONFIGURACION WHERE VALOR = " + db::Quote(T) +
                                  " AND CLAVE LIKE '" + prefijo + "%'",
                              rs, nullptr, 0, 1, -1, true);
  // A value that is already stored returns its stored code.
  if (!rs.BOF() && !rs.Eof()) return fg.TextoDeCampo(rs.Fields("Descripcion"));
  ConexionDB().CierraRecordset(rs);
  // The next code comes from the greatest stored code among keys matching the table name followed
  // by _ART_, e.g. "Color_ART_%".
  std::optional<vb::Variant> m =
      Maximo("SELECT MAX(DESCRIPCION) AS Maximo From TA_CONFIGURACION WHERE CLAVE LIKE " +
             db::Quote(tabla + "_ART_%") + " ");
  std::string codigo;
  if (!m || m->isNull() || m->isEmpty())
    codigo = Alinear("1", 25);
  else
    codigo = Alinear(Numero(fg.ValorNumerico(vb::Mid(fg.TextoDeCampo(*m), 2)) + 1), 25);
  codigo = Alinear(codigo, 25);
  // The row goes into group DATOS. If the insert fails, no code is returned.
  if (!Ejecutar(std::string(color ? "insert into TA_CONFIGURACION(" : "insert into TA_CONFIGURACION (") +
                "Grupo,Clave,Valor,Descripcion) values('DATOS'," + db::Quote(prefijo + T) + "," + db::Quote(T) +
                "," + db::Quote(codigo) + ")"))
    return std::string();
  return codigo;
}

std::string CodigoSexo(const std::string& d) {
  // Each list is compared with EqualsText. An empty description matches the second list and gives
  // "F", and text in none of the lists gives "U".
  for (const char* s : {"M", "MASCULINO", "MAN", "MEN"})
    if (vb::EqualsText(d, s)) return "M";
  for (const char* s : {"F", "FEMENINO", "FEMALE", ""})
    if (vb::EqualsText(d, s)) return "F";
  for (const char* s : {"D", "DERECHO", "DERECHA"})
    if (vb::EqualsText(d, s)) return "D";
  for (const char* s : {"I", "IZQUIERDO", "IZQUIERDA"})
    if (vb::EqualsText(d, s)) return "I";
  return "U";
}

}  // namespace

std::string ElCodigoAuxiliar(const std::string& tabla, std::string& descripcion) {
  // The caller's text is cleaned in place, so the caller also sees the description as it is
  // stored.
  descripcion = LimpiarDescripcion(descripcion);
  // Types, categories and units are tried first, then families, colours, sizes and sex. Any other
  // table name gives an empty code.
  if (auto c = CodigoDeTablaSimple(tabla, descripcion, nullptr)) return *c;
  if (vb::EqualsText(tabla, "v_ta_familias")) return CodigoFamilia(tabla, descripcion);
  if (vb::EqualsText(tabla, "Color")) return CodigoConfiguracion(tabla, descripcion, true);
  if (vb::EqualsText(tabla, "Talle")) return CodigoConfiguracion(tabla, descripcion, false);
  if (vb::EqualsText(tabla, "Sexo")) return CodigoSexo(descripcion);
  return std::string();
}

std::string CodigoParaGuardar(const std::string& tabla, std::string& descripcion, std::vector<std::string>& altas) {
  // Only the three simple tables take part here. Their new-code inserts are appended to altas
  // instead of being run, and any other table gives an empty code.
  descripcion = LimpiarDescripcion(descripcion);
  return CodigoDeTablaSimple(tabla, descripcion, &altas).value_or(std::string());
}

std::string FrmArtAlta::ElCodigo(const std::string& tabla, std::string& descripcion) {
  // The form's service lambdas reach code creation through this method.
  return ElCodigoAuxiliar(tabla, descripcion);
}

std::vector<std::string> SentenciasTablaCodigo(int tabla, const std::string& codigo, const std::string& descAlta,
                                               const std::string& descCambio) {
  DB_Dll& db = ConexionDB();
  // The code is quoted once and reused in all statements, while the two descriptions go through
  // SQLValue.
  const std::string c = db::Quote(codigo);
  const std::string alta = db.SQLValue(descAlta, "'").text();
  const std::string cambio = db.SQLValue(descCambio, "'").text();
  const std::string crlf = "\r\n";
  // 0 is categories, 1 is types, and any other value is units, matching the array order used by
  // SentenciasTablasCodigo.
  switch (tabla) {
    case 0:
      // Each table gets an insert-if-missing with descAlta and an update-if-present with
      // descCambio. Run in this order, the update also finds a row the insert has just added, so
      // the description left is descCambio.
      return {"if not exists(select idrubro from v_ta_rubros where idrubro = " + c + ") " + crlf +
                  " insert into v_ta_rubros (idrubro, descripcion) values (" + c + "," + alta + ")",
              "if exists(select idrubro from v_ta_rubros where idrubro = " + c + ") " + crlf +
                  " update v_ta_rubros set descripcion = " + cambio + " where idrubro = " + c + " "};
    case 1:
      return {"if not exists(select idtipo from v_ta_tipoArticulo where idTipo = " + c + ") " + crlf +
                  " insert into v_ta_TipoArticulo (idTipo, descripcion) values (" + c + "," + alta + ")",
              "if exists(select idtipo from v_ta_tipoArticulo where idTipo = " + c + ") " + crlf +
                  " update v_ta_TipoArticulo set descripcion = " + cambio + " where idTipo = " + c + " "};
    default:
      return {"if not exists(select idunidad from v_ta_unidad where idunidad = " + c + ") " + crlf +
                  " insert into v_ta_unidad (idunidad, descripcion) values (" + c + "," + alta + ")",
              "if exists(select idunidad from v_ta_unidad where idunidad = " + c + ") " + crlf +
                  " update v_ta_unidad set descripcion = " + cambio + " where idunidad = " + c + " "};
  }
}

void SentenciasTablasCodigo(const std::string codigos[3], const std::string descAlta[3],
                            const std::string descCambio[3], std::vector<std::string>& sentencias) {
  // The arrays are indexed 0 categories, 1 types, 2 units. Two statements per non-blank code are
  // appended after whatever sentencias already holds.
  for (int t = 0; t < 3; ++t) {
    // An empty code would register a row under the empty code.
    if (vb::Trim(codigos[t]).empty()) continue;
    for (std::string& s : SentenciasTablaCodigo(t, codigos[t], descAlta[t], descCambio[t]))
      sentencias.push_back(std::move(s));
  }
}

}  // namespace articles
