// The lookup driver: the statement it builds from the mask file, a statement or the table's
// fields, and the results it hands back from the list and tree dialogs.
#include <gtest/gtest.h>

#include <QTreeWidget>
#include <algorithm>
#include <fstream>

#include "Prueba.h"
#include "common/MascarasConsultas.h"
#include "tests/support/SupresionesLsan.h"

namespace {

using prueba::Sesion;

class Driver : public Sesion {
 protected:
  // Runs a lookup; the user cancels. Returns the statement the list dialog was given.
  std::string Sentencia(const std::string& sql, std::string where = "", std::string campo = "",
                        std::string opcional = "") {
    std::string visto = "(sin dialogo)";
    Lib_FrmCons3::AlMostrar() = [&](Lib_FrmCons3& f) {
      visto = f.SQLOriginal();
      f.CmdCancelar_Click();
    };
    vb::CollectionRef ninguna;
    std::string clave, defecto;
    bool arbol = false;
    MotorConsultas().ConsultaSearch(sql, ninguna, clave, campo, where, opcional, arbol, defecto);
    // The load appends one blank to the statement.
    if (visto != "(sin dialogo)" && !visto.empty() && visto.back() == ' ') visto.pop_back();
    return visto;
  }
  void EscribirMascara(const std::vector<RegistroMascaraConsulta>& regs) {
    std::ofstream f(carpeta_ + "/consultas.vqx", std::ios::binary | std::ios::trunc);
    for (const auto& r : regs) f << r.aBytes();
  }
};

TEST_F(Driver, MascaraDaTopCamposYOrden) {
  Lib_ClsCons3& m = MotorConsultas();
  ASSERT_TRUE(m.gUsarMascarasConsultas);  // start-up wrote the default masks
  EXPECT_EQ(Sentencia("V_TA_VENDEDORES"),
            "SELECT TOP 1000 NOMBRE,IDVENDEDOR FROM V_TA_VENDEDORES  with(nolock)  ORDER BY NOMBRE");
  // Articles read the view with the suspension filter; the record's table is found in any case.
  EXPECT_EQ(Sentencia("v_ma_articulos"),
            "SELECT TOP 1000 DESCRIPCION,IDARTICULO FROM VT_MA_ARTICULOS  with(nolock)  WHERE SUSPENDIDO = 0 ORDER BY "
            "DESCRIPCION");
  // The caller's condition wins over the default; it is wrapped in parentheses.
  EXPECT_EQ(Sentencia("VT_CLIENTES", "CODIGO > 'A'"),
            "SELECT TOP 1000 RAZON_SOCIAL,CODIGO,CONTACTO FROM VT_CLIENTES  with(nolock)  WHERE  (CODIGO > 'A')  ORDER "
            "BY RAZON_SOCIAL");
  EXPECT_EQ(Sentencia("VT_PROVEEDORES"),
            "SELECT TOP 1000 RAZON_SOCIAL,CODIGO FROM VT_PROVEEDORES  with(nolock)  WHERE Dada_De_Baja = 0 ORDER BY "
            "RAZON_SOCIAL");
}

TEST_F(Driver, CondicionDelRegistroGanaYCamposVacios) {
  EscribirMascara({{"X", "PRUEBA_A", "|NOMBRE|", ""},
                   {"X", "V_MA_ARTICULOS", "|DESCRIPCION|IDARTICULO|", "IDRUBRO = 1"},
                   {"X", "PRUEBA_B", "||A|B|", ""}});
  EXPECT_EQ(Sentencia("V_MA_ARTICULOS", "IDRUBRO = 2"),
            "SELECT TOP 1000 DESCRIPCION,IDARTICULO FROM VT_MA_ARTICULOS  with(nolock)  WHERE IDRUBRO = 1 ORDER BY "
            "DESCRIPCION");
  // Fields beginning with two bars: no search column, one blank before with(nolock), no order.
  EXPECT_EQ(Sentencia("PRUEBA_B"), "SELECT TOP 1000 ,A,B FROM PRUEBA_B with(nolock) ");
  // One field and no search column from the caller: the message, and no dialog.
  dialogos_->shown.clear();
  EXPECT_EQ(Sentencia("PRUEBA_A"), "(sin dialogo)");
  ASSERT_EQ(dialogos_->shown.size(), 1u);
  EXPECT_EQ(dialogos_->shown[0].prompt, "Debe configurar la consulta para esta tabla");
  EXPECT_EQ(dialogos_->shown[0].title, "Aviso al operador");
  EXPECT_EQ(dialogos_->shown[0].style, ui::vbInformation);
}

TEST_F(Driver, SentenciaConWhereYArticulos) {
  EXPECT_EQ(Sentencia("SELECT NOMBRE FROM V_TA_VENDEDORES ", "IDVENDEDOR <> ''"),
            "SELECT NOMBRE FROM V_TA_VENDEDORES  WHERE  (IDVENDEDOR <> '') ");
  // A one-character condition is not wrapped; one that says WHERE gets no second WHERE.
  EXPECT_EQ(Sentencia("SELECT NOMBRE FROM V_TA_VENDEDORES", "where 1=1"),
            "SELECT NOMBRE FROM V_TA_VENDEDORES (where 1=1) ");
  EXPECT_EQ(Sentencia("select descripcion from v_ma_articulos"), "select descripcion from VT_MA_ARTICULOS");
}

TEST_F(Driver, RecorridoDeCamposSinMascaras) {
  Sql("CREATE TABLE PRUEBA_T (ID INTEGER, CODIGO VARCHAR(10), DESCRIPCION VARCHAR(30), PRECIO DECIMAL(18,2));"
      "INSERT INTO PRUEBA_T VALUES (1, 'A1', 'uno', 1.5);");
  MotorConsultas().gUsarMascarasConsultas = false;
  std::string campo = "OTRO";
  EXPECT_EQ(Sentencia("PRUEBA_T", "CODIGO <> ''", campo),
            "SELECT TOP 1000 PRECIO,DESCRIPCION,CODIGO FROM PRUEBA_T WHERE   (CODIGO <> '')  ORDER BY DESCRIPCION");
  // The optional statement replaces the scan.
  EXPECT_EQ(Sentencia("PRUEBA_T", "", "", "SELECT CODIGO FROM PRUEBA_T"), "SELECT CODIGO FROM PRUEBA_T");
  // A table missing from the masks is scanned too.
  MotorConsultas().gUsarMascarasConsultas = true;
  EXPECT_EQ(Sentencia("PRUEBA_T"), "SELECT TOP 1000 PRECIO,DESCRIPCION,CODIGO FROM PRUEBA_T  ORDER BY DESCRIPCION");
}

TEST_F(Driver, TopConsArt) {
  struct Caso {
    const char* valor;
    const char* top;
  } casos[] = {{nullptr, "1000"}, {"0", "1000"}, {"abc", "1000"}, {"250", "250"}};
  for (const auto& c : casos) {
    Sql("DELETE FROM TA_CONFIGURACION WHERE CLAVE='TopConsArt'");
    if (c.valor) Config("TopConsArt", c.valor);
    EXPECT_EQ(Sentencia("V_TA_VENDEDORES"), std::string("SELECT TOP ") + c.top +
                                                " NOMBRE,IDVENDEDOR FROM V_TA_VENDEDORES  with(nolock)  ORDER BY NOMBRE")
        << (c.valor ? c.valor : "(sin clave)");
  }
}

TEST_F(Driver, AceptarDevuelveValorYValores) {
  Lib_ClsCons3& m = MotorConsultas();
  int filas = -1;
  Lib_FrmCons3::AlMostrar() = [&](Lib_FrmCons3& f) {
    filas = prueba::Filas(f);
    prueba::Seleccionar(f, "José Núñez");
    f.CmdAceptar_Click();
  };
  auto cmps = vb::NewCollection();
  cmps->Add("idvendedor ");
  cmps->Add("NO_EXISTE");
  cmps->Add("NOMBRE");
  std::string clave, campo, where, opcional, defecto;
  bool arbol = false;
  m.CampoDevuelto = "IDVENDEDOR";
  m.ConsultaSearch("V_TA_VENDEDORES", cmps, clave, campo, where, opcional, arbol, defecto);
  EXPECT_EQ(filas, 2);
  EXPECT_EQ(m.ValorDevuelto.text(), "2");  // the row's texts are trimmed
  ASSERT_TRUE(m.Valores);
  ASSERT_EQ(m.Valores->Count(), 3);
  EXPECT_EQ(m.Valores->Item(1).text(), "2");
  EXPECT_EQ(m.Valores->Item(2).text(), "2");  // an unknown column repeats the value taken before
  EXPECT_EQ(m.Valores->Item(3).text(), "José Núñez");
  ASSERT_TRUE(m.Cantidades);
  EXPECT_EQ(m.Cantidades->Count(), 0);
  // The lookup consumed its arguments.
  EXPECT_FALSE(cmps);
  EXPECT_EQ(m.CampoDevuelto, "");
  EXPECT_EQ(campo, "NOMBRE");
}

TEST_F(Driver, CancelarYSinSeleccion) {
  Lib_ClsCons3& m = MotorConsultas();
  m.ValorDevuelto = std::string("viejo");
  Lib_FrmCons3::AlMostrar() = [](Lib_FrmCons3& f) { f.CmdCancelar_Click(); };
  m.CampoDevuelto = "NOMBRE";
  m.ConsultaSearch("V_TA_VENDEDORES");
  EXPECT_EQ(m.ValorDevuelto.text(), "");
  EXPECT_FALSE(m.Valores);
  // Accepting without a selected row leaves ValorDevuelto as the fresh dialog had it.
  Lib_FrmCons3::AlMostrar() = [](Lib_FrmCons3& f) {
    f.ListView1->setCurrentIndex(QModelIndex());
    f.CmdAceptar_Click();
  };
  m.CampoDevuelto = "NOMBRE";
  m.ConsultaSearch("V_TA_VENDEDORES");
  EXPECT_TRUE(m.ValorDevuelto.isEmpty());
  ASSERT_TRUE(m.Valores);
  EXPECT_EQ(m.Valores->Count(), 0);
}

TEST_F(Driver, ChecksDesmarcaLosPredeterminadosYDevuelveLosMarcados) {
  Lib_ClsCons3& m = MotorConsultas();
  bool habiaMarcados = true;
  Lib_FrmCons3::AlMostrar() = [&](Lib_FrmCons3& f) {
    habiaMarcados = false;
    for (int i = 0; i < prueba::Filas(f); ++i)
      if (prueba::Marcada(f, i)) habiaMarcados = true;
    prueba::Marcar(f, 1);
    f.CmdAceptar_Click();
  };
  m.Checks = true;
  m.CampoDevuelto = "IDVENDEDOR";
  vb::CollectionRef ninguna;
  std::string clave, campo, where, opcional, defecto = "1,2";
  bool arbol = false;
  m.ConsultaSearch("SELECT IDVENDEDOR, NOMBRE FROM V_TA_VENDEDORES ORDER BY IDVENDEDOR", ninguna, clave, campo, where,
                   opcional, arbol, defecto);
  EXPECT_FALSE(habiaMarcados);
  EXPECT_FALSE(m.Checks);
  ASSERT_TRUE(m.Valores);
  ASSERT_EQ(m.Valores->Count(), 1);
  EXPECT_EQ(m.Valores->Item(1).text(), "2");
  EXPECT_TRUE(m.ValorDevuelto.isEmpty());
}

TEST_F(Driver, SinGanchoLosDialogosGuionadosNoEsperan) {
  // Scripted dialogs and nobody playing the user: no event loop is entered.
  Lib_ClsCons3& m = MotorConsultas();
  m.CampoDevuelto = "NOMBRE";
  m.ConsultaSearch("V_TA_VENDEDORES");
  EXPECT_EQ(m.ValorDevuelto.text(), "");
  // The first row starts selected: accepting at once returns it.
  Lib_FrmCons3::AlMostrar() = [](Lib_FrmCons3& f) { f.CmdAceptar_Click(); };
  m.CampoDevuelto = "IDVENDEDOR";
  m.ConsultaSearch("SELECT IDVENDEDOR FROM V_TA_VENDEDORES ORDER BY IDVENDEDOR");
  EXPECT_EQ(m.ValorDevuelto.text(), "1");
}

TEST_F(Driver, SinOperadorNoSeMuestraNada) {
  // Unattended: the dialog is never shown and the lookup counts as cancelled.
  ui::DialogsOverride desatendido(std::make_shared<ui::UnattendedDialogs>());
  Lib_ClsCons3& m = MotorConsultas();
  m.CampoDevuelto = "NOMBRE";
  m.ConsultaSearch("V_TA_VENDEDORES");
  EXPECT_EQ(m.ValorDevuelto.text(), "");
  EXPECT_EQ(m.CampoDevuelto, "");
}

}  // namespace

namespace {
// The program's statement and condition are read as code: a literal that holds the articles'
// table name or WHERE keeps its text, and the condition still gets its WHERE.
TEST_F(Driver, LiteralesDeLaSentenciaYDeLaCondicionQuedanComoEstan) {
  EXPECT_EQ(Sentencia("SELECT IDARTICULO, DESCRIPCION FROM V_MA_ARTICULOS WHERE DESCRIPCION <> 'V_MA_ARTICULOS'"),
            "SELECT IDARTICULO, DESCRIPCION FROM VT_MA_ARTICULOS WHERE DESCRIPCION <> 'V_MA_ARTICULOS'");
  const std::string conX = Sentencia("SELECT IDVENDEDOR, NOMBRE FROM V_TA_VENDEDORES", "NOMBRE <> 'x'");
  EXPECT_EQ(Sentencia("SELECT IDVENDEDOR, NOMBRE FROM V_TA_VENDEDORES", "NOMBRE <> 'WHERE'"),
            vb::Replace(conX, "'x'", "'WHERE'"));
  EXPECT_EQ(Sentencia("SELECT IDVENDEDOR, NOMBRE FROM V_TA_VENDEDORES", "NOMBRE <> 'x' /* where */"),
            vb::Replace(conX, "'x'", "'x' /* where */"));
  EXPECT_TRUE(dialogos_->shown.empty()) << dialogos_->shown[0].prompt;
}
}  // namespace

namespace {
// The list sorts its rows itself only when the statement has no ORDER BY of its own: one
// written with a tab, or one in a comment or literal, is read as it is.
TEST_F(Driver, ElOrdenDeLaSentenciaSeRespeta) {
  struct Caso {
    const char* sql;
    bool descendente;
  };
  for (const Caso& c : {Caso{"SELECT IDVENDEDOR, NOMBRE FROM V_TA_VENDEDORES ORDER\tBY IDVENDEDOR DESC", true},
                        Caso{"SELECT IDVENDEDOR, NOMBRE FROM V_TA_VENDEDORES ORDER BY IDVENDEDOR DESC", true},
                        Caso{"SELECT IDVENDEDOR, NOMBRE FROM V_TA_VENDEDORES WHERE NOMBRE <> 'ORDER BY' "
                             "/* order by */",
                             false}}) {
    std::vector<std::string> filas;
    Lib_FrmCons3::AlMostrar() = [&](Lib_FrmCons3& f) {
      filas = prueba::Columna(f, 0);
      f.CmdCancelar_Click();
    };
    MotorConsultas().ConsultaSearch(c.sql);
    ASSERT_GT(filas.size(), 1u) << c.sql;
    std::vector<std::string> ordenadas = filas;
    std::sort(ordenadas.begin(), ordenadas.end());
    if (c.descendente) std::reverse(ordenadas.begin(), ordenadas.end());
    EXPECT_EQ(filas, ordenadas) << c.sql;
  }
}
}  // namespace
