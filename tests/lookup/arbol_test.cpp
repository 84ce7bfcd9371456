// The tree dialog: the automatic and family trees, search, F5, accepting and node checks.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTreeWidget>

#include "Prueba.h"

namespace {

using prueba::Sesion;

// Fixture helpers for building a code table, opening the tree dialog on a query and reading a
// node's parent key. Node keys are "A" followed by the code, and the root key is "A".
class Arbol : public Sesion {
 protected:
  // Recreates PRUEBA_COD holding exactly `filas`. Values are spliced in as literals, so each one
  // must be valid inside single quotes.
  void Codigos(const std::vector<std::pair<std::string, std::string>>& filas) {
    std::string sql = "CREATE TABLE IF NOT EXISTS PRUEBA_COD (CODIGO VARCHAR(20), DESCRIPCION VARCHAR(50)); DELETE FROM PRUEBA_COD;";
    for (const auto& f : filas) sql += "INSERT INTO PRUEBA_COD VALUES ('" + f.first + "','" + f.second + "');";
    Sql(sql);
  }
  // The query, check boxes and returned column are set before Cargar, which loads the nodes from
  // SQL.
  std::unique_ptr<Lib_FrmCons3Tree> Abrir(const std::string& sql, bool checks = false, const std::string& campo = "") {
    auto t = std::make_unique<Lib_FrmCons3Tree>();
    t->SQL = sql;
    t->CheckBoxes = checks;
    t->CampoDevuelto = campo;
    t->Cargar();
    return t;
  }
  // Gives "(ninguno)" both for a missing key and for the root, which has no parent.
  static std::string Padre(Lib_FrmCons3Tree& t, const std::string& clave) {
    QTreeWidgetItem* n = t.Nodo(clave);
    return n && n->parent() ? Lib_FrmCons3Tree::Clave(n->parent()) : "(ninguno)";
  }
};

// The result is six rows plus the root, whose text is "Consulta...". "2" and "3456" have no code
// in the tree that begins them, so they hang from the root.
TEST_F(Arbol, AutomaticoCuelgaDelPrefijoMasLargo) {
  Codigos({{"1", "Uno"}, {"10", "Diez"}, {"101", "Ciento uno"}, {"2", "Dos"}, {"3456", "Suelto"}, {"9", "Nueve"}});
  auto t = Abrir("SELECT CODIGO, DESCRIPCION FROM PRUEBA_COD ORDER BY CODIGO");
  ASSERT_EQ(t->Nodos().size(), 7u);
  EXPECT_EQ(t->Nodos()[0]->text(0).toStdString(), "Consulta...");
  EXPECT_EQ(Padre(*t, "A10"), "A1");
  EXPECT_EQ(Padre(*t, "A101"), "A10");
  EXPECT_EQ(Padre(*t, "A2"), "A");
  EXPECT_EQ(Padre(*t, "A3456"), "A");
  EXPECT_EQ(t->Nodo("A101")->text(0).toStdString(), "101 - Ciento uno");
  // No rows: the root alone.
  auto v = Abrir("SELECT CODIGO, DESCRIPCION FROM PRUEBA_COD WHERE 1=0");
  EXPECT_EQ(v->Nodos().size(), 1u);
}

// Row order matters: a code hangs under the longest code already in the tree that begins it,
// compared ignoring case (Latin-1 letters too), counted in characters, the first of equal
// length winning; a repeated key reaches the error dialog and is skipped on "Ignorar".
TEST_F(Arbol, AutomaticoPadresYOrdenPorFilas) {
  // "3456" arrives before "34", so it stays under the root while "345" hangs under "34". "1 " goes
  // under "1" because "10" does not begin it. "AB1" and "AB" both hang under "ab", since case is
  // ignored. Row 14 repeats "10".
  const std::vector<std::pair<std::string, std::string>> filas = {
      {"1", ""},       {"10", "1"},     {"101", "10"},  {"2", ""},       {"1011", "101"}, {"3456", ""},
      {"34", ""},      {"345", "34"},   {"ab", ""},     {"AB1", "ab"},   {"AB", "ab"},    {"AB12", "AB1"},
      {"ñu", ""},      {"ÑU9", "ñu"},   {"10", "1"},    {"1 ", "1"},     {"日本", ""},    {"日本x", "日本"},
      {"日", ""},      {"日本xy", "日本x"}};
  std::string sql = "CREATE TABLE PRUEBA_ORD (N INTEGER, CODIGO VARCHAR(20), DESCRIPCION VARCHAR(50));";
  for (size_t i = 0; i < filas.size(); ++i)
    sql += "INSERT INTO PRUEBA_ORD VALUES (" + std::to_string(i) + ",'" + filas[i].first + "','d" + std::to_string(i) + "');";
  Sql(sql);
  // The answer for the error dialog that the repeated key raises; Ignorar skips that row.
  dialogos_->answers.push_back(vb::vbIgnore);
  auto t = Abrir("SELECT CODIGO, DESCRIPCION FROM PRUEBA_ORD ORDER BY N");
  ASSERT_EQ(dialogos_->shown.size(), 1u);
  // Only the error number and the routine name in the title are checked.
  EXPECT_NE(dialogos_->shown[0].prompt.find("(35602)"), std::string::npos) << dialogos_->shown[0].prompt;
  EXPECT_NE(dialogos_->shown[0].title.find("ArmarTreeVAutomatico"), std::string::npos);
  // Every row but the repeated "10" is a node, in row order, under the expected parent.
  std::vector<std::string> esperadas{"A"}, claves;
  for (size_t i = 0; i < filas.size(); ++i) {
    // Row 14 is the repeated "10", so it has no node of its own.
    if (i == 14) continue;
    esperadas.push_back("A" + filas[i].first);
    QTreeWidgetItem* n = t->Nodo("A" + filas[i].first);
    ASSERT_NE(n, nullptr) << filas[i].first;
    EXPECT_EQ(Padre(*t, "A" + filas[i].first), "A" + filas[i].second) << filas[i].first;
    EXPECT_EQ(n->text(0).toStdString(), filas[i].first + " - d" + std::to_string(i));
  }
  for (QTreeWidgetItem* n : t->Nodos()) claves.push_back(Lib_FrmCons3Tree::Clave(n));
  EXPECT_EQ(claves, esperadas);
  // Children keep the order their rows came in.
  std::vector<std::string> hijos;
  for (int i = 0; i < t->Nodo("Aab")->childCount(); ++i) hijos.push_back(Lib_FrmCons3Tree::Clave(t->Nodo("Aab")->child(i)));
  // "AB1" came before "AB" in the rows, so it is the first child.
  EXPECT_EQ(hijos, (std::vector<std::string>{"AAB1", "AAB"}));
  hijos.clear();
  for (int i = 0; i < t->Nodo("A1")->childCount(); ++i) hijos.push_back(Lib_FrmCons3Tree::Clave(t->Nodo("A1")->child(i)));
  // "1 " came after "10" in the rows, so it is the second child of "1".
  EXPECT_EQ(hijos, (std::vector<std::string>{"A10", "A1 "}));
  // Keys are exact: a key in other letter case is another node or none.
  EXPECT_EQ(t->Nodo("AAb"), nullptr);
}

TEST_F(Arbol, FamiliasConPadresDeLaBase) {
  // Families get their parents from the table's data rather than from code prefixes.
  Sql("DELETE FROM V_TA_FAMILIAS; INSERT INTO V_TA_FAMILIAS (IDFAMILIA, DESCRIPCION) VALUES "
      "('01','Bebidas'),('0101','Gaseosas'),('02','Almacen');");
  auto t = Abrir("select * from v_ta_familias");
  EXPECT_TRUE(dialogos_->shown.empty()) << dialogos_->shown[0].prompt;
  ASSERT_EQ(t->Nodos().size(), 4u);
  EXPECT_EQ(Padre(*t, "A0101"), "A01");
  EXPECT_EQ(Padre(*t, "A01"), "A");
  EXPECT_EQ(Padre(*t, "A02"), "A");
  // Cargar replaces the family query with a statement of its own; the check looks for a fragment
  // of it.
  EXPECT_NE(t->SQL.find("AS [relative] FROM dbo.V_TA_FAMILIAS b"), std::string::npos);
  // Accepting looks the family up and returns its code.
  t->CampoDevuelto = "IDFAMILIA";
  t->TreeV->setCurrentItem(t->Nodo("A0101"));
  t->CmdAceptar_Click();
  EXPECT_EQ(t->ValorDevuelto.text(), "0101");
}

// Typing moves the current node to the first node whose code or description contains the text,
// ignoring case. "aB" finds "Abarrotes" before "abierto". Empty text returns to the root.
TEST_F(Arbol, BusquedaPorCodigoODescripcion) {
  Codigos({{"1", "Uno"}, {"2", "Abarrotes"}, {"3", "abierto"}});
  auto t = Abrir("SELECT CODIGO, DESCRIPCION FROM PRUEBA_COD ORDER BY CODIGO");
  t->CmbSearch[0]->setEditText("aB");
  EXPECT_EQ(Lib_FrmCons3Tree::Clave(t->TreeV->currentItem()), "A2");
  t->CmbSearch[0]->setEditText("3");
  EXPECT_EQ(Lib_FrmCons3Tree::Clave(t->TreeV->currentItem()), "A3");
  t->CmbSearch[0]->setEditText("");
  EXPECT_EQ(Lib_FrmCons3Tree::Clave(t->TreeV->currentItem()), "A");
}

// 116 is passed as the key code. Each press adds a LIKE condition on Descripcion: " where" the
// first time and " and" afterwards. "do" keeps Dos and Doce, giving 2 nodes + the root = 3, and
// "s" then keeps only Dos.
TEST_F(Arbol, F5AgregaCondicionesSobreDescripcion) {
  Codigos({{"1", "Uno"}, {"2", "Dos"}, {"3", "Doce"}});
  auto t = Abrir("SELECT CODIGO, DESCRIPCION FROM PRUEBA_COD");
  int f5 = 116;
  t->CmbSearch[0]->setEditText("do");
  t->CmbSearch_KeyDown(0, f5, 0);
  EXPECT_EQ(t->SQL, "SELECT CODIGO, DESCRIPCION FROM PRUEBA_COD where Descripcion like '%do%' ");
  EXPECT_EQ(t->Nodos().size(), 3u);
  t->CmbSearch[0]->setEditText("s");
  t->CmbSearch_KeyDown(0, f5, 0);
  EXPECT_EQ(t->SQL, "SELECT CODIGO, DESCRIPCION FROM PRUEBA_COD where Descripcion like '%do%'  and Descripcion like '%s%' ");
  EXPECT_EQ(t->Nodos().size(), 2u);
  // Before the ORDER BY part; an apostrophe stays text.
  auto o = Abrir("SELECT CODIGO, DESCRIPCION FROM PRUEBA_COD order by CODIGO");
  o->CmbSearch[0]->setEditText("d'x");
  o->CmbSearch_KeyDown(0, f5, 0);
  EXPECT_EQ(o->SQL, "SELECT CODIGO, DESCRIPCION FROM PRUEBA_COD  where Descripcion like '%d''x%' order by CODIGO");
  EXPECT_TRUE(dialogos_->shown.empty());
  EXPECT_EQ(o->Nodos().size(), 1u);
}

// "%", "_" and "[" typed into the filter are text, as in the list dialog.
TEST_F(Arbol, F5BuscaLoEscritoSinComodines) {
  // Each typed text is paired with a row that would also match if it were read as a pattern: "5000
  // OFF" for "50%", "AXB" for "A_B", and "P x" for "[P]". "0" is a control that really matches two
  // rows.
  Codigos({{"1", "50% OFF"}, {"2", "5000 OFF"}, {"3", "A_B"}, {"4", "AXB"}, {"5", "[P] x"}, {"6", "P x"}});
  int f5 = 116;
  for (const auto& [escrito, filas] : std::vector<std::pair<std::string, size_t>>{
           {"50%", 1}, {"A_B", 1}, {"[P]", 1}, {"0", 2}}) {
    auto t = Abrir("SELECT CODIGO, DESCRIPCION FROM PRUEBA_COD");
    t->CmbSearch[0]->setEditText(QString::fromStdString(escrito));
    t->CmbSearch_KeyDown(0, f5, 0);
    // The root node and the rows listed.
    EXPECT_EQ(t->Nodos().size(), filas + 1) << escrito << ": " << t->SQL;
  }
  EXPECT_TRUE(dialogos_->shown.empty());
}

// Accounts and cost centers come from one UNION, and CampoDevuelto is given in lower case.
// Cancelling clears the value and leaves no collection.
TEST_F(Arbol, AceptarCodigoDeCuentas) {
  Sql("INSERT INTO TA_CCOSTO (CODIGO, DESCRIPCION) VALUES ('CC1', 'Centro');");
  auto t = Abrir("SELECT CODIGO, RAZON_SOCIAL FROM MA_CUENTAS WHERE CODIGO='C001' UNION ALL SELECT CODIGO, DESCRIPCION FROM TA_CCOSTO",
                 false, "codigo");
  t->TreeV->setCurrentItem(t->Nodo("AC001"));
  t->CmdAceptar_Click();
  EXPECT_EQ(t->ValorDevuelto.text(), "C001");
  t->TreeV->setCurrentItem(t->Nodo("ACC1"));
  t->CmdAceptar_Click();
  EXPECT_EQ(t->ValorDevuelto.text(), "CC1");
  // Another returned column leaves the value as it was.
  t->CampoDevuelto = "OTRO";
  t->CmdAceptar_Click();
  EXPECT_EQ(t->ValorDevuelto.text(), "CC1");
  t->CmdCancelar_Click();
  EXPECT_EQ(t->ValorDevuelto.text(), "");
  EXPECT_FALSE(t->Valores);
}

// Ticking "A1" ticks the six levels below it and no deeper. " 2" sorts first, so it heads the
// returned values, which follow tree order. With check boxes, ValorDevuelto keeps its earlier
// text.
TEST_F(Arbol, MarcasBajanSeisNivelesYSeDevuelvenEnOrden) {
  Codigos({{"1", "a"}, {"12", "b"}, {"123", "c"}, {"1234", "d"}, {"12345", "e"}, {"123456", "f"}, {"1234567", "g"},
           {"12345678", "h"}, {"123456789", "i"}, {" 2", "j"}});
  auto t = Abrir("SELECT CODIGO, DESCRIPCION FROM PRUEBA_COD ORDER BY CODIGO", true, "IDFAMILIA");
  t->Nodo("A1")->setCheckState(0, Qt::Checked);
  for (const char* k : {"A12", "A123", "A1234", "A12345", "A123456", "A1234567"})
    EXPECT_EQ(t->Nodo(k)->checkState(0), Qt::Checked) << k;
  EXPECT_EQ(t->Nodo("A12345678")->checkState(0), Qt::Unchecked);
  EXPECT_EQ(t->Nodo("A123456789")->checkState(0), Qt::Unchecked);
  t->Nodo("A 2")->setCheckState(0, Qt::Checked);
  t->ValorDevuelto = std::string("antes");
  t->CmdAceptar_Click();
  ASSERT_TRUE(t->Valores);
  std::vector<std::string> v;
  for (const auto& x : t->Valores->items()) v.push_back(x.text());
  EXPECT_EQ(v, (std::vector<std::string>{"2", "1", "12", "123", "1234", "12345", "123456", "1234567"}));
  EXPECT_EQ(t->ValorDevuelto.text(), "antes");
}

TEST_F(Arbol, DesdeElMotor) {
  Codigos({{"C001", "x"}});
  // Plays the user when the engine shows the dialog: it selects C001 and accepts. TearDown clears
  // the hook.
  Lib_FrmCons3Tree::AlMostrar() = [](Lib_FrmCons3Tree& t) {
    t.TreeV->setCurrentItem(t.Nodo("AC001"));
    t.CmdAceptar_Click();
  };
  Lib_ClsCons3& m = MotorConsultas();
  m.CampoDevuelto = "CODIGO";
  m.Checks = true;
  // The first call runs with check boxes, so accepting without ticks gives an empty collection.
  // Afterward, Checks reads false.
  m.ConsultaSearch("SELECT CODIGO, DESCRIPCION FROM PRUEBA_COD", true);
  // With check boxes nothing was ticked: no value, an empty collection.
  EXPECT_TRUE(m.ValorDevuelto.isEmpty());
  ASSERT_TRUE(m.Valores);
  EXPECT_EQ(m.Valores->Count(), 0);
  EXPECT_FALSE(m.Checks);
  m.CampoDevuelto = "CODIGO";
  // The second call, without check boxes, returns the selected code. CampoDevuelto is set again
  // before this call.
  m.ConsultaSearch("SELECT CODIGO, DESCRIPCION FROM PRUEBA_COD", true);
  EXPECT_EQ(m.ValorDevuelto.text(), "C001");
}

}  // namespace
