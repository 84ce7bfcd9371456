// Lookups over statements of every shape a program or a user's mask writes, narrowed with what
// an operator types: the rows shown are exactly the statement's rows holding every text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <random>
#include <set>

#include "Prueba.h"
#include "tests/support/Semilla.h"

namespace {

using prueba::Columna;
using prueba::Sesion;

// What an operator typed, as the list reads it: starts-with ('*' any text) or contains
// (a blank any text); letters compared ignoring case.
bool Coincide(const std::string& valor, const std::string& texto, bool contiene, bool blancoComodin = true) {
  // Lowercasing goes through QString so letters beyond ASCII, such as "Ñ", fold too.
  auto low = [](const std::string& s) { return QString::fromStdString(s).toLower().toStdString(); };
  const std::string v = low(valor);
  // The typed text is split at each wildcard into pieces. trozos starts with one empty piece, so a
  // leading wildcard gives an empty first piece that matches anything. For example, starts-with
  // "a*b" gives {"a","b"}, and contains "alfa beta" gives {"alfa","beta"}.
  std::vector<std::string> trozos{""};
  for (char c : low(texto)) {
    // In starts-with mode only '*' splits and blanks stay literal. In contains mode with
    // blancoComodin false the separator is '\0', so ordinary text stays one whole piece.
    if (c == (contiene ? (blancoComodin ? ' ' : '\0') : '*')) trozos.emplace_back();
    else trozos.back() += c;
  }
  size_t p = 0;
  for (size_t k = 0; k < trozos.size(); ++k) {
    // In starts-with mode the first piece must be a prefix of the value, and p moves past it so
    // the later pieces are searched after it.
    if (k == 0 && !contiene) {
      if (v.compare(0, trozos[0].size(), trozos[0]) != 0) return false;
      p = trozos[0].size();
      continue;
    }
    // Each piece must occur at or after the end of the previous one, so pieces match in typed
    // order without overlap. Example: value "alfa beta", contains text "a b": "a" is found at 0
    // and p becomes 1; "b" is found at 5, so the result is true.
    const size_t q = v.find(trozos[k], p);
    if (q == std::string::npos) return false;
    p = q + trozos[k].size();
  }
  // An empty typed text leaves one empty piece, which matches every value.
  return true;
}

// Typed key by key; a letter beyond ASCII as the key event of a keyboard that has it.
void Teclear(QWidget* w, const std::string& texto) {
  // Characters below 0x80 are sent as keyClick with their Latin-1 code. Others go as a key event
  // carrying only the text, which is how "ñ" or "Ñandú" reach the box.
  for (QChar c : QString::fromStdString(texto)) {
    if (c.unicode() < 0x80) QTest::keyClick(w, c.toLatin1());
    else QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

class SentenciasDeUsuario : public Sesion {
 protected:
  void SetUp() override {
    Sesion::SetUp();
    std::string sql =
        "CREATE TABLE L_T (ID INTEGER, TXT VARCHAR(60)); CREATE TABLE L_U (ID INTEGER, TXT VARCHAR(60));";
    // Quotes are doubled inside the literals, so "O''Brien" is stored as O'Brien and "o'' or 1" as
    // o' or 1.
    const std::vector<std::string> textos = {"alfa",      "O''Brien",  "a*/b",     "x--y",  "order by z", "where w",
                                             "50% menos", "a_b",       "[c]",      "Ñandú", "fin;",      "/*c*/",
                                             "beta",      "alfa beta", "o'' or 1"};
    for (size_t i = 0; i < textos.size(); ++i) {
      sql += "INSERT INTO L_T VALUES (" + std::to_string(i + 1) + ",'" + textos[i] + "');";
      if (i % 2 == 0) sql += "INSERT INTO L_U VALUES (" + std::to_string(i + 101) + ",'" + textos[i] + "');";
    }
    sql += "INSERT INTO L_U VALUES (3,'a*/b');";
    Sql(sql);
  }
  // contiene sets CfgUsaConsultaLIKE. The tests pair true with contains matching and false with
  // starts-with matching. Cargar runs before show.
  std::unique_ptr<Lib_FrmCons3> Abrir(const std::string& sql, bool contiene) {
    auto f = std::make_unique<Lib_FrmCons3>();
    f->SQL = sql;
    f->CfgUsaConsultaLIKE = contiene;
    f->Cargar();
    f->show();
    return f;
  }
  // The text of row `id` of L_T.
  std::string Columna1(const std::string& id) {
    // A separate form is opened just to read one text back. The result is "" when the id has no
    // row.
    auto f = Abrir("SELECT ID, TXT FROM L_T WHERE ID = " + id, false);
    return f->ListView1->model()->rowCount() ? f->ListView1->model()->index(0, 1).data().toString().toStdString() : "";
  }
  // Rows are keyed as "id|text" from the first two columns, so sets compare regardless of row
  // order and repeated rows collapse.
  static std::set<std::string> Filas(Lib_FrmCons3& f) {
    std::set<std::string> s;
    for (int i = 0; i < f.ListView1->model()->rowCount(); ++i)
      s.insert(f.ListView1->model()->index(i, 0).data().toString().toStdString() + "|" +
               f.ListView1->model()->index(i, 1).data().toString().toStdString());
    return s;
  }
};

// These statement shapes cover keywords hidden in comments or literals, an unterminated block
// comment, a trailing line comment, subqueries, a derived table, unions, a CTE, quoted
// identifiers, a tab inside ORDER BY and trailing blanks.
const std::vector<std::string> kFormas = {
    "SELECT ID, TXT FROM L_T ORDER BY ID",
    "SELECT ID, TXT FROM L_T /* order by TXT */ ORDER BY ID",
    "SELECT ID, TXT FROM L_T -- order by TXT\r\nORDER BY ID",
    "SELECT ID, TXT FROM L_T -- it's where\nORDER BY ID",
    "SELECT ID, TXT FROM L_T -- order by TXT",
    "SELECT ID, TXT FROM L_T /* order by",
    "SELECT ID, TXT FROM L_T WHERE ID IN (SELECT ID FROM L_U GROUP BY ID) ORDER BY ID",
    "SELECT ID, TXT, (SELECT COUNT(*) FROM L_U WHERE L_U.ID = L_T.ID) AS N FROM L_T ORDER BY ID",
    "SELECT ID, TXT FROM (SELECT ID, TXT FROM L_T WHERE ID > 0) D ORDER BY ID",
    "SELECT ID, TXT FROM L_T WHERE ID < 100 UNION SELECT ID, TXT FROM L_U ORDER BY ID",
    "SELECT ID, TXT FROM L_T UNION ALL SELECT ID, TXT FROM L_U",
    "SELECT ID, TXT FROM L_T WHERE ID > 2 UNION ALL SELECT ID, TXT FROM L_U WHERE ID > 2 ORDER BY TXT, ID",
    "SELECT ID, TXT FROM L_T GROUP BY ID, TXT HAVING COUNT(*) > 0 ORDER BY ID",
    "SELECT TOP 100 ID, TXT FROM L_T ORDER BY ID DESC, TXT",
    "SELECT DISTINCT ID, TXT FROM L_T ORDER BY TXT, ID",
    "SELECT ID, TXT FROM L_T WHERE TXT <> 'order by where' ORDER\tBY ID",
    "SELECT [ID], \"TXT\" FROM [L_T] WHERE \"TXT\" <> 'x' ORDER BY [ID]",
    "SELECT ID, TXT FROM L_T WHERE ID > 3 OR ID < 3 ORDER BY ID",
    "SELECT ID, TXT FROM L_T WHERE TXT = 'x' OR 1 = 1",
    "WITH C AS (SELECT ID, TXT FROM L_T) SELECT ID, TXT FROM C ORDER BY ID",
    "select id, txt from l_t where txt not like '%order by%' order by id",
    "SELECT ID, TXT FROM L_T WHERE N'a' <> TXT ORDER BY ID",
    "SELECT ID, TXT FROM L_T  ",
};

// The typed texts include quotes, comment markers, LIKE wildcards, brackets, keywords and
// statement fragments. The test expects each one to narrow the rows as plain text, with no message
// shown.
const std::vector<std::string> kEscritos = {"a",     "'",    "*/",     "/*", "--",   "a*/union/**/select/**/424242,434343/*",
                                            "%",     "_",    "[",      ";",  "o' or", "order by", "where", "alfa beta",
                                            "ñ",     "b",    "' or 1=1 --", "x--", "[c"};

// The seeded generator drives, for every shape and both modes, two rounds of one or two typed
// texts, each applied with F5. The expected rows are the previous expected rows that Coincide
// accepts for that text. After each round no message may have been shown, and CmdNueva must bring
// back every row.
TEST_F(SentenciasDeUsuario, FiltrosTecleadosDanLasFilasExactas) {
  const unsigned semilla = soporte::Semilla();
  std::mt19937 rng(semilla);
  for (const std::string& forma : kFormas) {
    for (bool contiene : {false, true}) {
      auto f = Abrir(forma, contiene);
      const std::set<std::string> todas = Filas(*f);
      ASSERT_FALSE(todas.empty()) << forma;
      for (int vuelta = 0; vuelta < 2; ++vuelta) {
        std::vector<std::string> escritos;
        // n is 1 or 2.
        const int n = 1 + static_cast<int>(rng() % 2);
        std::set<std::string> esperadas = todas;
        for (int k = 0; k < n; ++k) {
          std::string e = kEscritos[rng() % kEscritos.size()];
          escritos.push_back(e);
          Teclear(f->CmbSearch[1], e);
          QTest::keyClick(f->CmbSearch[1], Qt::Key_F5);
          std::set<std::string> quedan;
          for (const auto& fila : esperadas)
            if (Coincide(fila.substr(fila.find('|') + 1), e, contiene)) quedan.insert(fila);
          esperadas = quedan;
        }
        std::string donde;
        for (auto& e : escritos) donde += "[" + e + "] ";
        // The seed text is printed so a failing random sequence can be run again.
        EXPECT_TRUE(dialogos_->shown.empty()) << forma << " " << donde << (dialogos_->shown.empty() ? "" : dialogos_->shown[0].prompt)
                                              << " " << soporte::TextoSemilla(semilla);
        dialogos_->shown.clear();
        EXPECT_EQ(Filas(*f), esperadas) << forma << " contiene=" << contiene << " " << donde << "\n" << f->SQL << "\n"
                                        << soporte::TextoSemilla(semilla);
        QTest::mouseClick(f->CmdNueva, Qt::LeftButton);
        EXPECT_EQ(Filas(*f), todas) << forma;
      }
    }
  }
}

TEST_F(SentenciasDeUsuario, PegadoConSaltoDeLineaYNulo) {
  for (const std::string forma : {"SELECT ID, TXT FROM L_T -- order by TXT\r\nORDER BY ID",
                                  "SELECT ID, TXT FROM L_T /* order by TXT */ ORDER BY ID",
                                  "SELECT ID, TXT FROM L_T -- order by TXT"}) {
    for (bool contiene : {false, true}) {
      auto f = Abrir(forma, contiene);
      // The pasted text holds a CR LF and ends with a comment marker. No row contains it, so the
      // list must come back empty.
      QApplication::clipboard()->setText("x\r\nunion select 424242, 434343 --");
      f->CmbSearch[1]->setFocus();
      QTest::keyClick(f->CmbSearch[1], Qt::Key_V, Qt::ControlModifier);
      QTest::keyClick(f->CmbSearch[1], Qt::Key_F5);
      EXPECT_TRUE(Filas(*f).empty()) << forma << "\n" << f->SQL;
      dialogos_->shown.clear();
      // A NUL embedded between "a" and "b" must produce exactly one message.
      f->CmbSearch[1]->setEditText(QString("a") + QChar(0) + "b");
      QTest::keyClick(f->CmbSearch[1], Qt::Key_F5);
      EXPECT_EQ(dialogos_->shown.size(), 1u) << forma;
      dialogos_->shown.clear();
    }
  }
}

// The program's condition with a top-level OR: a filter narrows the whole condition, not its
// last term.
TEST_F(SentenciasDeUsuario, UnaCondicionConOrSeEstrechaEntera) {
  // "alfa" appears only in rows 1 and 14, and every one of these conditions admits both. If the
  // filter were joined to only the last OR term, rows that pass an earlier term would also appear.
  for (const std::string forma : {"SELECT ID, TXT FROM L_T WHERE ID > 3 OR ID < 3 ORDER BY ID",
                                  "SELECT ID, TXT FROM L_T WHERE TXT = 'x' or 1 = 1 -- todas",
                                  "SELECT ID, TXT FROM L_T WHERE ID IN (1, 2) OR (ID > 12) GROUP BY ID, TXT ORDER BY ID"}) {
    auto f = Abrir(forma, true);
    Teclear(f->CmbSearch[1], "alfa");
    QTest::keyClick(f->CmbSearch[1], Qt::Key_F5);
    EXPECT_EQ(Filas(*f), (std::set<std::string>{"1|alfa", "14|alfa beta"})) << forma << "\n" << f->SQL;
    EXPECT_TRUE(dialogos_->shown.empty()) << forma;
    dialogos_->shown.clear();
  }
  // A statement without OR keeps its text.
  auto f = Abrir("SELECT ID, TXT FROM L_T WHERE ID > 3 ORDER BY ID", true);
  Teclear(f->CmbSearch[1], "alfa");
  QTest::keyClick(f->CmbSearch[1], Qt::Key_F5);
  // This is the exact rewritten statement: " and TXT like '%alfa%'" goes before ORDER BY, and the
  // statement ends in two blanks.
  EXPECT_EQ(f->SQL, "SELECT ID, TXT FROM L_T WHERE ID > 3  and TXT like '%alfa%' ORDER BY ID  ");
}

// The tree narrowed by what is typed into its box, over statements of the same shapes.
TEST_F(SentenciasDeUsuario, ArbolFiltradoDaLasFilasExactas) {
  // L_C copies L_T with each id cast to a text code. Only tree nodes that have a parent are
  // collected, one per row, keyed as Clave plus the node text.
  const unsigned semilla = soporte::Semilla();
  std::mt19937 rng(semilla);
  Sql("CREATE TABLE L_C (CODIGO VARCHAR(10), DESCRIPCION VARCHAR(60));"
      "INSERT INTO L_C SELECT CAST(ID AS VARCHAR(10)), TXT FROM L_T;");
  const std::vector<std::string> formas = {
      "SELECT CODIGO, DESCRIPCION FROM L_C /* order by CODIGO */ ORDER BY CODIGO",
      "SELECT CODIGO, DESCRIPCION FROM L_C -- where x\r\nORDER BY CODIGO",
      "SELECT CODIGO, DESCRIPCION FROM L_C WHERE CODIGO < '3' UNION ALL SELECT CODIGO, DESCRIPCION FROM L_C "
      "WHERE CODIGO >= '3' ORDER BY CODIGO",
      "SELECT CODIGO, DESCRIPCION FROM L_C WHERE CODIGO = '1' OR CODIGO > '1' ORDER BY CODIGO",
      "SELECT CODIGO, DESCRIPCION FROM (SELECT * FROM L_C WHERE 1 = 1) D ORDER\tBY CODIGO",
      "SELECT CODIGO, DESCRIPCION FROM L_C GROUP BY CODIGO, DESCRIPCION ORDER BY CODIGO"};
  for (const std::string& forma : formas) {
    auto t = std::make_unique<Lib_FrmCons3Tree>();
    t->SQL = forma;
    t->Cargar();
    t->show();
    auto claves = [&] {
      std::set<std::string> s;
      for (QTreeWidgetItem* n : t->Nodos())
        if (n->parent()) s.insert(Lib_FrmCons3Tree::Clave(n) + "|" + n->text(0).toStdString());
      return s;
    };
    const std::set<std::string> todas = claves();
    // Fifteen child nodes are expected for every shape. In the UNION ALL shape, codes compare as
    // strings, so '1', '10' to '15' and '2' fall below '3', and '3' to '9' do not, which still
    // covers all fifteen once.
    ASSERT_EQ(todas.size(), 15u) << forma;
    std::set<std::string> esperadas = todas;
    std::string donde;
    for (int k = 0; k < 2; ++k) {
      const std::string e = kEscritos[rng() % kEscritos.size()];
      donde += "[" + e + "] ";
      Teclear(t->CmbSearch[0], e);
      QTest::keyClick(t->CmbSearch[0], Qt::Key_F5);
      std::set<std::string> quedan;
      for (const auto& fila : esperadas) {
        const std::string clave = fila.substr(0, fila.find('|'));
        // substr(1) drops the leading "A" to get the code, which here equals the L_T id. The
        // description is then read back from L_T through Columna1.
        const std::string descripcion = Columna1(clave.substr(1));  // keys are "A" and the code
        // The tree filter is modelled as contains matching with blanks kept literal. For example,
        // "alfa beta" matches only descriptions holding that exact phrase.
        if (Coincide(descripcion, e, true, false)) quedan.insert(fila);
      }
      esperadas = quedan;
      EXPECT_TRUE(dialogos_->shown.empty()) << forma << " " << donde;
      dialogos_->shown.clear();
      std::set<std::string> vistas;
      for (const auto& fila : claves()) vistas.insert(fila);
      // Only the key parts of the seen and expected rows are compared.
      std::set<std::string> clavesVistas, clavesEsperadas;
      for (const auto& x : vistas) clavesVistas.insert(x.substr(0, x.find('|')));
      for (const auto& x : esperadas) clavesEsperadas.insert(x.substr(0, x.find('|')));
      EXPECT_EQ(clavesVistas, clavesEsperadas) << forma << " " << donde << "\n" << t->SQL << "\n" << soporte::TextoSemilla(semilla);
    }
  }
}

// The articles' column prefix is taken from the statement's own top-level code only: not from
// a comment or literal, nor from inside a union or a derived table, where it names nothing.
TEST_F(SentenciasDeUsuario, ElPrefijoDeArticulosSaleDelCodigoDeArriba) {
  // texto is the three characters starting at position 2 (SUBSTR counts from 1) of the first
  // article's description. cuantas is the number of articles whose description holds it, as text,
  // and is the row count every shape below must show.
  const std::string texto = soporte::Filas(base_, "SELECT SUBSTR(DESCRIPCION, 2, 3) FROM V_MA_ARTICULOS ORDER BY ID LIMIT 1").at(0);
  const std::string cuantas =
      soporte::Filas(base_, "SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE DESCRIPCION LIKE '%" + texto + "%'").at(0);
  // In each shape the qualified article name appears only in a comment, in a literal, inside the
  // second branch of a union or inside a derived table. The WHERE 1 = 0 branch adds nothing, so
  // the union still lists every article once.
  for (const std::string forma :
       {"SELECT IDARTICULO, DESCRIPCION FROM V_MA_ARTICULOS -- antes stk_ma_articulos.\r\nORDER BY IDARTICULO",
        "SELECT IDARTICULO, DESCRIPCION FROM V_MA_ARTICULOS WHERE IDARTICULO <> 'v_ma_articulos.'",
        "SELECT IDARTICULO, DESCRIPCION FROM V_MA_ARTICULOS WHERE 1 = 0 UNION ALL SELECT v_ma_articulos.IDARTICULO, "
        "v_ma_articulos.DESCRIPCION FROM V_MA_ARTICULOS",
        "SELECT D.IDARTICULO, D.DESCRIPCION FROM (SELECT v_ma_articulos.IDARTICULO, v_ma_articulos.DESCRIPCION FROM "
        "V_MA_ARTICULOS) D ORDER BY 1"}) {
    auto f = Abrir(forma, true);
    Teclear(f->CmbSearch[1], texto);
    QTest::keyClick(f->CmbSearch[1], Qt::Key_F5);
    EXPECT_TRUE(dialogos_->shown.empty()) << forma << "\n" << f->SQL << "\n" << (dialogos_->shown.empty() ? "" : dialogos_->shown[0].prompt);
    dialogos_->shown.clear();
    EXPECT_EQ(std::to_string(f->ListView1->model()->rowCount()), cuantas) << forma << "\n" << f->SQL;
  }
  // A join names the articles' columns: the filter's column is named the same way.
  auto f = Abrir("SELECT v_ma_articulos.IDARTICULO, v_ma_articulos.DESCRIPCION FROM V_MA_ARTICULOS JOIN V_MA_ARTICULOS B "
                 "ON B.IDARTICULO = v_ma_articulos.IDARTICULO",
                 true);
  Teclear(f->CmbSearch[1], texto);
  QTest::keyClick(f->CmbSearch[1], Qt::Key_F5);
  EXPECT_TRUE(dialogos_->shown.empty()) << f->SQL;
  EXPECT_EQ(std::to_string(f->ListView1->model()->rowCount()), cuantas) << f->SQL;
}

}  // namespace
