// A lookup's own statement is read as the engine reads it: its filters go at its top level,
// outside literals, comments, names and parentheses, whatever shape the statement has, and
// what the operator types stays inside its literal.
#include <gtest/gtest.h>

#include <QComboBox>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Prueba.h"
#include "common/Sesion.h"
#include "db/DB_Dll.h"
#include "lookup/ApoyoConsultas.h"
#include "tests/support/Semilla.h"

namespace {

using prueba::Columna;

constexpr int kF5 = 116;

class LecturaSql : public prueba::Sesion {
 protected:
  void SetUp() override {
    Sesion::SetUp();
    // Builds two tables whose descriptions mix SQL keywords, a doubled apostrophe, comment markers
    // and two-byte UTF-8 letters. A filter for "alfa" must then match codes 1, 3 and 4 in L2_T and
    // 10 and 12 in L2_U, and no other row.
    Sql("CREATE TABLE L2_T (CODIGO VARCHAR(10), DESCRIPCION VARCHAR(60));"
        "INSERT INTO L2_T VALUES ('1','alfa'),('2','beta'),('3','alfa order by x'),('4','A\xc3\xb1o alfa'),"
        "('5','it''s where'),('6','-- /* gamma */');"
        "CREATE TABLE L2_U (CODIGO VARCHAR(10), DESCRIPCION VARCHAR(60));"
        "INSERT INTO L2_U VALUES ('10','alfa dos'),('11','gamma'),('12','\xc3\x91u alfa');");
  }
  // Builds a list dialog over `sql` and runs it once with Cargar before returning it. `contiene`
  // sets CfgUsaConsultaLIKE, which chooses between the contains form and the starts-with form of
  // LIKE.
  std::unique_ptr<Lib_FrmCons3> Lista(const std::string& sql, bool contiene) {
    auto f = std::make_unique<Lib_FrmCons3>();
    f->SQL = sql;
    f->CfgUsaConsultaLIKE = contiene;
    f->Cargar();
    return f;
  }
  // The rows (code, description) the session's connection reads for `sql`, through the
  // embedded engine's dialect as the dialogs read them.
  std::vector<std::vector<std::string>> Filas(const std::string& sql) {
    std::vector<std::vector<std::string>> filas;
    // Any exception from opening or reading the statement is recorded as a non-fatal failure that
    // carries the statement's text. The rows read before the exception are still returned, so the
    // test reports the bad statement and keeps going.
    try {
      ado::Recordset rs;
      rs.Open(sql, ConexionDB().gCnn, ado::adOpenForwardOnly, ado::adLockReadOnly);
      // Only the first two fields are read, as text. A third column, such as N in the sub-select
      // shapes, is ignored.
      for (; !rs.Eof(); rs.MoveNext()) filas.push_back({rs.Fields(0L).Value().text(), rs.Fields(1L).Value().text()});
      rs.Close();
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what() << "\n" << sql;
    }
    return filas;
  }
  // Takes the same path as an operator pressing F5: it sets the box's edit text, then sends the
  // key to that box. In these tests box 1 filters DESCRIPCION.
  static void F5(Lib_FrmCons3& f, int caja, const std::string& texto) {
    f.CmbSearch[static_cast<size_t>(caja)]->setEditText(QString::fromStdString(texto));
    int k = kF5;
    f.CmbSearch_KeyDown(caja, k, 0);
  }
};

// Takes the vector by value so the caller's copy is left unsorted. The sort is by string, so "10"
// comes before "3", which is the order enAmbas lists.
std::vector<std::string> Ordenadas(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Text typed into the box ends a comment of the program's statement and adds a row no table
// holds; it never may: no row is shown, nothing runs.
TEST_F(LecturaSql, LoEscritoNoSaleDeUnComentarioDelPrograma) {
  struct Caso {
    const char* programa;
    const char* escrito;
    bool contiene;
  } casos[] = {
      {"SELECT CODIGO, DESCRIPCION FROM L2_T /* order by DESCRIPCION */ ORDER BY CODIGO",
       "*/union/**/select/**/424242,434343/*", true},
      {"SELECT CODIGO, DESCRIPCION FROM L2_T -- order by DESCRIPCION\r\nORDER BY CODIGO",
       "x\r\nunion select 424242, 434343 --", true},
      {"SELECT CODIGO, DESCRIPCION FROM L2_T -- order by DESCRIPCION\r\nORDER BY CODIGO",
       "x\r\nunion select 424242, 434343 --", false},
      {"SELECT CODIGO, DESCRIPCION FROM L2_T -- lista", "x\r\nunion select 424242, 434343 --", false},
      {"SELECT CODIGO, DESCRIPCION FROM L2_T /* lista", "*/ union select 424242, 434343 --", true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.programa);
    auto f = Lista(c.programa, c.contiene);
    dialogos_->shown.clear();
    F5(*f, 1, c.escrito);
    const auto filas = Columna(*f, 0);
    // The value 424242 could only appear if the typed text ran as a UNION of its own. The second
    // check also rules out any other row.
    EXPECT_EQ(std::find(filas.begin(), filas.end(), "424242"), filas.end()) << f->SQL;
    EXPECT_TRUE(filas.empty()) << f->SQL;
  }
}

// Every shape of statement a mask can hold, narrowed to the rows holding "alfa": exactly
// those, the program's ORDER BY still last, a UNION narrowed in all its arms.
TEST_F(LecturaSql, ElFiltroVaAlNivelDeLaSentencia) {
  const std::vector<std::string> enT = {"1", "3", "4"};
  const std::vector<std::string> enAmbas = {"1", "10", "12", "3", "4"};
  struct Caso {
    const char* programa;
    std::vector<std::string> esperadas;
  } casos[] = {
      {"SELECT CODIGO, DESCRIPCION FROM L2_T WHERE CODIGO IN (SELECT CODIGO FROM L2_T GROUP BY CODIGO) ORDER BY CODIGO", enT},
      {"SELECT CODIGO, DESCRIPCION, (SELECT COUNT(*) FROM L2_U WHERE L2_U.CODIGO > L2_T.CODIGO) AS N FROM L2_T ORDER BY CODIGO", enT},
      {"SELECT CODIGO, DESCRIPCION FROM (SELECT CODIGO, DESCRIPCION FROM L2_T WHERE CODIGO < '9') D ORDER BY CODIGO", enT},
      {"SELECT CODIGO, DESCRIPCION FROM L2_T WHERE CODIGO > '0' UNION SELECT CODIGO, DESCRIPCION FROM L2_U ORDER BY CODIGO", enAmbas},
      {"SELECT CODIGO, DESCRIPCION FROM L2_T UNION ALL SELECT CODIGO, DESCRIPCION FROM L2_U ORDER BY CODIGO", enAmbas},
      {"SELECT CODIGO, DESCRIPCION FROM L2_T UNION ALL SELECT CODIGO, DESCRIPCION FROM L2_U", enAmbas},
      {"SELECT CODIGO, DESCRIPCION FROM L2_T -- where\r\nORDER BY CODIGO", enT},
      {"SELECT CODIGO, DESCRIPCION FROM L2_T /* it's */ ORDER BY CODIGO", enT},
      {"SELECT CODIGO, DESCRIPCION FROM L2_T ORDER\tBY CODIGO", enT},
      {"SELECT CODIGO, DESCRIPCION FROM L2_T /* order by DESCRIPCION */ ORDER BY CODIGO", enT},
      {"SELECT CODIGO, DESCRIPCION FROM L2_T WHERE DESCRIPCION <> 'x order by y where' ORDER BY CODIGO", enT},
      {"SELECT [CODIGO], \"DESCRIPCION\" FROM [L2_T] ORDER BY [CODIGO], \"DESCRIPCION\" DESC", enT},
      {"SELECT CODIGO, DESCRIPCION FROM L2_T GROUP BY CODIGO, DESCRIPCION HAVING COUNT(*) > 0 ORDER BY CODIGO", enT},
      {"SELECT DISTINCT TOP 50 CODIGO, DESCRIPCION FROM L2_T ORDER BY CODIGO", enT},
  };
  // In the starts-with form '*' is a gap, so "*alfa" splits into "" and "alfa". The empty first
  // piece is trivially a prefix, so the search matches "alfa" anywhere, which gives the same rows
  // as "alfa" does in the contains form.
  for (bool contiene : {false, true}) {
    for (const Caso& c : casos) {
      SCOPED_TRACE(std::string(c.programa) + (contiene ? " contiene" : " empieza"));
      auto f = Lista(c.programa, contiene);
      dialogos_->shown.clear();
      F5(*f, 1, contiene ? "alfa" : "*alfa");
      EXPECT_TRUE(dialogos_->shown.empty()) << dialogos_->shown[0].prompt << "\n" << f->SQL;
      EXPECT_EQ(Ordenadas(Columna(*f, 0)), c.esperadas) << f->SQL;
    }
  }
}

// The family tree's own statement: its sub-select's ORDER BY is no cut; the filter joins the
// top-level WHERE.
TEST_F(LecturaSql, ElArbolFiltraSuSentenciaEntera) {
  // Exercises SentenciaFiltrada directly, with no dialog. The expected text puts the condition
  // after the outer "Where IdFamilia<>''" with " and ", before the final ORDER BY. The
  // sub-select's own Where and ORDER BY stay untouched.
  lookup::SentenciaFiltrada s(
      "SELECT TOP 100 PERCENT IdFamilia, Descripcion, (SELECT TOP 1 idfamilia FROM v_ta_familias a "
      "Where a.IdFamilia < b.IdFamilia ORDER BY idfamilia DESC) AS [relative] FROM dbo.V_TA_FAMILIAS b "
      "Where IdFamilia<>'' ORDER BY IdFamilia");
  s.Agregar("Descripcion", "x", lookup::FormaLike::ContieneTexto);
  EXPECT_EQ(s.Texto(false),
            "SELECT TOP 100 PERCENT IdFamilia, Descripcion, (SELECT TOP 1 idfamilia FROM v_ta_familias a "
            "Where a.IdFamilia < b.IdFamilia ORDER BY idfamilia DESC) AS [relative] FROM dbo.V_TA_FAMILIAS b "
            "Where IdFamilia<>''  and Descripcion like '%x%' ORDER BY IdFamilia");
}

// --------------------------------------------------------------- random statements and filters

// Letter case folded as the engine's collation folds it (ASCII and the Latin-1 letters).
std::string Plegar(const std::string& s) {
  // Example: the bytes 41 C3 91 4F become 61 C3 B1 6F. For a 0xC3 lead byte, the next byte is
  // lowered by adding 32 only inside 0x80 to 0x9E and not at 0x97, and is then skipped by the
  // extra ++i.
  std::string out = s;
  for (size_t i = 0; i < out.size(); ++i) {
    auto c = static_cast<unsigned char>(out[i]);
    if (c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c + 32);
    if (c == 0xC3 && i + 1 < out.size()) {
      auto d = static_cast<unsigned char>(out[i + 1]);
      if (d >= 0x80 && d <= 0x9E && d != 0x97) out[i + 1] = static_cast<char>(d + 32);
      ++i;
    }
  }
  return out;
}

// Whether `valor` holds the pieces in order, the first at its start when `anclado`.
bool Coincide(const std::string& valor, const std::vector<std::string>& piezas, bool anclado) {
  const std::string v = Plegar(valor);
  size_t p = 0;
  for (size_t k = 0; k < piezas.size(); ++k) {
    const std::string pieza = Plegar(piezas[k]);
    if (k == 0 && anclado) {
      if (v.compare(0, pieza.size(), pieza) != 0) return false;
      p = pieza.size();
      continue;
    }
    // An empty piece is always found at p, so an empty piece never rejects a value.
    const size_t f = v.find(pieza, p);
    if (f == std::string::npos) return false;
    p = f + pieza.size();
  }
  return true;
}

// Keeps empty pieces and always returns at least one piece. For example, "g*" split at '*' gives
// {"g", ""}, and " " split at ' ' gives {"", ""}.
std::vector<std::string> Partir(const std::string& s, char c) {
  std::vector<std::string> v;
  size_t a = 0;
  for (size_t b; (b = s.find(c, a)) != std::string::npos; a = b + 1) v.push_back(s.substr(a, b - a));
  v.push_back(s.substr(a));
  return v;
}

// Models each LIKE form as a list of pieces. EmpiezaCon anchors the first piece and treats '*' as
// a gap. Contiene treats blanks as gaps and has no anchor. ContieneTexto searches the whole text
// as one piece. Typed '%', '_' and '[' stay literal characters in every form, and the value may
// continue past the last piece.
bool Cumple(const std::string& valor, const std::string& escrito, lookup::FormaLike forma) {
  switch (forma) {
    case lookup::FormaLike::EmpiezaCon: return Coincide(valor, Partir(escrito, '*'), true);
    case lookup::FormaLike::Contiene: return Coincide(valor, Partir(escrito, ' '), false);
    case lookup::FormaLike::ContieneTexto: return Coincide(valor, {escrito}, false);
  }
  return false;
}

// Random statements of the shapes above, with random comments, literals, names and letters of
// Windows-1252, narrowed by random typed filters: the rows are exactly the statement's rows
// that hold every filter's text, and never one more.
TEST_F(LecturaSql, SentenciasYFiltrosAlAzar) {
  const unsigned seed = soporte::Semilla();
  SCOPED_TRACE(soporte::TextoSemilla(seed));
  std::mt19937 g(seed);
  auto uno = [&](const std::vector<std::string>& v) { return v[g() % v.size()]; };
  const std::vector<std::string> trozos = {"'", "''", "order by", "ORDER\tBY", "where", "group by", "union", "--", "/*",
                                           "*/", "[", "]", "\"", "\r\n", "(", ")", "\xc3\x91", "\xc3\xa9", "\xc3\x81",
                                           "alfa", " ", "x", ";"};
  // Joins zero to four random pieces, so the result may be empty.
  auto texto = [&] {
    std::string s;
    for (int k = static_cast<int>(g() % 5); k > 0; --k) s += uno(trozos);
    return s;
  };
  // Removes CR and LF, so a "--" comment built from this text ends only at the "\r\n" that
  // comentario adds.
  auto unaLinea = [&] {
    std::string t = texto();
    t.erase(std::remove_if(t.begin(), t.end(), [](char c) { return c == '\r' || c == '\n'; }), t.end());
    return t;
  };
  auto comentario = [&] {
    std::string t = texto();
    if (g() % 2) {
      while (t.find("*/") != std::string::npos) t.erase(t.find("*/"), 2);
      return " /*" + t + "*/ ";
    }
    return " --" + unaLinea() + "\r\n";
  };
  // Doubles every apostrophe, so the literal ends only at its closing quote.
  auto literal = [&] {
    std::string t = texto(), q;
    for (char c : t) q += c == '\'' ? std::string("''") : std::string(1, c);
    return "'" + q + "'";
  };
  auto nombre = [&](const std::string& n) {
    switch (g() % 3) {
      case 0: return "[" + n + "]";
      case 1: return "\"" + n + "\"";
      default: return n;
    }
  };
  // About one separator in three is a random comment; the rest are a single blank.
  auto c = [&] { return g() % 3 == 0 ? comentario() : std::string(" "); };
  const std::vector<std::string> escritos = {"alfa", "a", "\xc3\xb1o", "\xc3\x91", "order by", "where", "'", "it's",
                                             "*/", "--", "/*", "x\r\nunion select '9','9' --", "*/union select '9','9'/*",
                                             "%", "_", "[a]", "al*fa", "g*", " ", "dos", "s w"};
  for (int i = 0; i < 60; ++i) {
    // Each name is quoted once per round and reused throughout the statement, so all uses of a
    // column in one statement share the same quoting.
    const std::string cod = nombre("CODIGO"), des = nombre("DESCRIPCION");
    const std::string sel = "SELECT" + c() + cod + "," + c() + des + c();
    const std::string t = "FROM" + c() + nombre("L2_T") + c();
    const std::string u = "FROM" + c() + nombre("L2_U") + c();
    const std::string lit = literal();
    // In the last shape "where" follows a "--" comment on the same line, so it is part of the
    // comment and the filter must not join it.
    const std::vector<std::string> formas = {
        sel + t,
        sel + t + "WHERE" + c() + des + " <> " + lit + c(),
        sel + t + "ORDER BY" + c() + cod + "," + c() + des + c(),
        "SELECT DISTINCT TOP 100" + c() + cod + ", " + des + c() + t + "ORDER" + c() + "BY " + cod,
        sel + t + "GROUP BY " + cod + ", " + des + c() + "HAVING COUNT(*) > 0" + c() + "ORDER BY " + cod,
        sel + t + "WHERE " + cod + " IN (SELECT CODIGO FROM L2_T" + c() + "WHERE DESCRIPCION <> " + lit +
            " GROUP BY CODIGO ORDER BY CODIGO)" + c(),
        sel + ", (SELECT COUNT(*) FROM L2_U WHERE DESCRIPCION = " + lit + ") AS N " + t + "ORDER BY " + cod,
        sel + "FROM (SELECT CODIGO, DESCRIPCION FROM L2_T WHERE DESCRIPCION <> " + lit + c() + ") D" + c() +
            "ORDER BY " + cod,
        sel + t + "UNION" + c() + sel + u + "ORDER BY " + cod + c(),
        sel + t + "WHERE " + des + " <> " + lit + c() + "UNION ALL" + c() + sel + u,
        sel + t + "WHERE " + cod + " <> " + lit + c() + "--" + unaLinea() + "where",
    };
    const std::string programa = uno(formas);
    SCOPED_TRACE(programa);
    // Runs the unfiltered statement first. Its rows are the only candidates, and a row is expected
    // after filtering exactly when its description satisfies every filter.
    const std::vector<std::vector<std::string>> filas = Filas(programa);
    lookup::SentenciaFiltrada s(programa);
    std::vector<std::pair<std::string, lookup::FormaLike>> filtros;
    // Adds one or two filters, all on DESCRIPCION, each with its own form. A typed text is
    // sometimes two entries of escritos joined together.
    for (int k = 1 + static_cast<int>(g() % 2); k > 0; --k) {
      const auto forma = static_cast<lookup::FormaLike>(g() % 3);
      const std::string e = uno(escritos) + (g() % 4 == 0 ? uno(escritos) : "");
      s.Agregar("DESCRIPCION", e, forma);
      filtros.push_back({e, forma});
    }
    std::vector<std::string> esperadas;
    for (const auto& f : filas) {
      bool todas = true;
      for (const auto& [e, forma] : filtros) todas = todas && Cumple(f.at(1), e, forma);
      if (todas) esperadas.push_back(f.at(0));
    }
    // The filtered statement does not always have an ORDER BY, so both lists of codes are sorted
    // before they are compared.
    const std::string filtrada = s.Texto(false);
    std::vector<std::string> vistas;
    for (const auto& f : Filas(filtrada)) vistas.push_back(f.at(0));
    ASSERT_EQ(Ordenadas(vistas), Ordenadas(esperadas)) << filtrada;
  }
}

}  // namespace
