// The road to Oracle. Every statement the engine sends in its main runs (unattended, manual
// with and without a price list, the offer and its annulment, the annulment of kind T) is
// captured from a real run on the embedded database, then sent again through an Oracle
// connection, by the road it took (the statement runner's script road or the one of every other
// text), to an engine that records what Oracle would get. The same for the other places that
// read the database on their own (error row, operation date, the lookups and next codes, the
// family tree, the codes made from the article form). Each text Oracle would get must keep
// Oracle's rules; the texts the embedded engine and SQL Server get stay as they are.
#include <QApplication>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>

#include "common/Errores.h"
#include "common/Formato.h"
#include "db/DB_Dll.h"
#include "db/LiteralesSql.h"
#include "export/FrmEnvioIMaestros.h"
#include "lookup/Lib_FrmCons3Tree.h"
#include "outside/data/Driver.h"
#include "tests/export/BaseExport.h"
#include "tests/support/OracleGrabado.h"
#include "tests/support/SupresionesLsan.h"

namespace prueba_envio {
namespace {

// ---- What Oracle refuses, read on the code outside literals ----

std::vector<int> Profundidades(const std::string& m) {
  std::vector<int> d(m.size() + 1, 0);
  int p = 0;
  for (size_t i = 0; i < m.size(); ++i) {
    if (m[i] == ')') p = p > 0 ? p - 1 : 0;
    d[i] = p;
    if (m[i] == '(') ++p;
  }
  d[m.size()] = p;
  return d;
}

std::vector<std::string> FaltasOracle(const std::string& sql) {
  std::vector<std::string> faltas;
  const std::string m = vb::ascii::Upper(db::sql::CodeMask(sql));
  const auto prof = Profundidades(m);
  auto hay = [&](const char* patron) { return std::regex_search(m, std::regex(patron)); };
  // A word of the masked text at depth d, from position `desde`, before the depth closes.
  auto buscar = [&](const std::string& w, size_t desde, int d) -> size_t {
    for (size_t p = desde; p < m.size(); ++p) {
      if (prof[p] < d) return std::string::npos;
      if (prof[p] == d && m.compare(p, w.size(), w) == 0 && (p == 0 || !db::sql::IsWordChar(m[p - 1])) &&
          (p + w.size() >= m.size() || !db::sql::IsWordChar(m[p + w.size()])))
        return p;
    }
    return std::string::npos;
  };
  const std::string cabeza = vb::ascii::TrimAllSpace(m).substr(0, 7);
  if (cabeza.rfind("UPDATE ", 0) == 0 && buscar("FROM", 0, 0) != std::string::npos) faltas.push_back("UPDATE ... FROM");
  if (hay(R"(\bTOP\b)")) faltas.push_back("TOP");
  if (hay(R"(\b(GETDATE|ISNULL|LEN|CHARINDEX|SUBSTRING|CONVERT|DATEADD|DATEDIFF|DATEPART|LEFT|RIGHT|REPLICATE|SPACE|STUFF|PATINDEX|IIF|NEWID|SCOPE_IDENTITY)\s*\()"))
    faltas.push_back("función de T-SQL");
  if (hay(R"(@@)")) faltas.push_back("variable de T-SQL");
  if (hay(R"(\b(NOLOCK|UPDLOCK|HOLDLOCK|ROWLOCK|READPAST|TABLOCKX?)\b)")) faltas.push_back("hint");
  if (m.find(';') != std::string::npos) faltas.push_back("; dentro de la sentencia");
  if (hay(R"(\bVALUES\s*\([^)]*\)\s*,\s*\()")) faltas.push_back("varias filas en un VALUES");
  if (m.find('[') != std::string::npos || m.find(']') != std::string::npos) faltas.push_back("corchetes");
  if (hay(R"(\bDBO\.)")) faltas.push_back("dbo.");
  if (hay(R"((^|[^\w$])#\w)")) faltas.push_back("tabla temporal de SQL Server");
  if (hay(R"(\b(SET\s+NOCOUNT|BEGIN\s+TRAN|IF\s+(NOT\s+)?EXISTS)\b)")) faltas.push_back("instrucción de T-SQL");
  // Every SELECT reads a table (DUAL when it reads none).
  for (size_t p = 0; p < m.size(); ++p) {
    if (m.compare(p, 6, "SELECT") != 0 || (p > 0 && db::sql::IsWordChar(m[p - 1])) ||
        (p + 6 < m.size() && db::sql::IsWordChar(m[p + 6])))
      continue;
    if (buscar("FROM", p + 6, prof[p]) == std::string::npos) faltas.push_back("SELECT sin FROM");
  }
  // An empty text compared (Oracle stores it as NULL): after WHERE, or with an operator that
  // is no assignment.
  const size_t where = m.find("WHERE");
  for (const auto& seg : db::sql::Segments(sql)) {
    if (!seg.literal || sql.compare(seg.begin, seg.end - seg.begin, "''") != 0) continue;
    size_t a = seg.begin;
    if (a > 0 && (m[a - 1] == 'N')) --a;
    while (a > 0 && m[a - 1] == ' ') --a;
    size_t z = seg.end;
    while (z < m.size() && m[z] == ' ') ++z;
    const bool antes = a > 0 && (m[a - 1] == '=' || m[a - 1] == '>' || m[a - 1] == '<');
    const bool despues = z < m.size() && (m[z] == '=' || m[z] == '<' || m[z] == '>' || m[z] == '!');
    const bool distinto = a > 1 && (m.compare(a - 2, 2, "<>") == 0 || m.compare(a - 2, 2, "!=") == 0);
    if (distinto || despues || (antes && where != std::string::npos && seg.begin > where))
      faltas.push_back("'' comparado");
  }
  // A date written as text reaches a date column only through TO_DATE.
  static const std::regex fechaIso(R"('\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}')");
  for (std::sregex_iterator it(sql.begin(), sql.end(), fechaIso), fin; it != fin; ++it) {
    const std::string previo = vb::ascii::Upper(sql.substr(0, static_cast<size_t>(it->position())));
    if (previo.size() < 8 || previo.compare(previo.size() - 8, 8, "TO_DATE(") != 0) faltas.push_back("fecha sin TO_DATE");
  }
  return faltas;
}

// ---- The embedded engine, watched: each text the program hands it ----

class MotorObservado final : public ado::detail::Driver {
 public:
  MotorObservado(std::unique_ptr<ado::detail::Driver> real, std::vector<std::string>& textos)
      : real_(std::move(real)), textos_(textos) {}
  ado::Provider provider() const override { return real_->provider(); }
  void open(const ado::ConnectionTarget& t, const std::string& p, int s) override { real_->open(t, p, s); }
  void close() override {
    real_->close();
    ++generation_;
  }
  void setLockWait(int s) override { real_->setLockWait(s); }
  std::unique_ptr<ado::detail::Cursor> execute(const std::string& sql, const std::vector<vb::Variant>& params, int t,
                                               bool traducir) override {
    // The texts the layer builds itself (edits of a recordset) are the engine's own.
    if (traducir) textos_.push_back(sql);
    return real_->execute(sql, params, t, traducir);
  }
  long countRows(const std::string& sql, const std::vector<vb::Variant>& params, int t) override {
    return real_->countRows(sql, params, t);
  }
  bool concurrentCursors() const override { return real_->concurrentCursors(); }
  void begin(int i) override { real_->begin(i); }
  void commit() override { real_->commit(); }
  void rollback() override { real_->rollback(); }
  void setIsolation(int i) override { real_->setIsolation(i); }
  int64_t lastInsertId() override { return real_->lastInsertId(); }
  std::string databaseName() override { return real_->databaseName(); }
  std::string quoteIdentifier(const std::string& n) const override { return real_->quoteIdentifier(n); }
  std::vector<std::string> primaryKey(const std::string& t) override { return real_->primaryKey(t); }
  ado::detail::SchemaTable tables(const std::string& a, const std::string& b) override { return real_->tables(a, b); }
  ado::detail::SchemaTable columns(const std::string& a, const std::string& b) override { return real_->columns(a, b); }

 private:
  std::unique_ptr<ado::detail::Driver> real_;
  std::vector<std::string>& textos_;
};

// How a text reaches the server: the statement runner (a script, cut and translated statement by
// statement on Oracle) or any other road (translated whole).
enum class Camino { Guion, Sentencia };

// The program's session, logged in to the recorded Oracle stand-in.
void AbrirEnOracle(DB_Dll& ora) {
  ora.gEsAdmin = true;
  ora.gConnString = soporte::OracleGrabado::Cadena();
  ora.gCnn.Open(ora.gConnString);
  ora.gOpenFlag = true;
}

class CaminoOracle : public BaseExport {
 protected:
  void SetUp() override {
    // The embedded database is opened watched.
    ado::SetDriverFactory([this](ado::Provider p) -> std::shared_ptr<ado::detail::Driver> {
      if (p != ado::Provider::Sqlite) return nullptr;
      return std::make_shared<MotorObservado>(ado::detail::MakeSqliteDriver(), vistos_);
    });
    BaseExport::SetUp();
    dbHooks().beforeExecute = [this](DB_Dll&, const std::string& sql) { guiones_.insert(sql); };
  }
  void TearDown() override {
    dbHooks().beforeExecute = nullptr;
    ado::SetDriverFactory(nullptr);
    BaseExport::TearDown();
  }
  std::vector<std::pair<Camino, std::string>> Capturados() const {
    std::vector<std::pair<Camino, std::string>> r;
    std::set<std::string> ya;
    for (const auto& t : vistos_)
      if (ya.insert(t).second) r.emplace_back(guiones_.count(t) ? Camino::Guion : Camino::Sentencia, t);
    return r;
  }

  std::vector<std::string> vistos_;
  std::set<std::string> guiones_;
};

// The marking keeps the exported keys in a temporary table of the session: on SQL Server a "#"
// table, on Oracle a private temporary table (the engine's Oracle branch). The texts of the
// SQL Server branch are given the form that branch builds on Oracle.
std::vector<std::string> RamaOracleDelMarcado(const std::string& sql) {
  std::string s = vb::ReplaceBytes(sql, "#VELOMAR_MARCAS_", "ORA$PTT_VELOMAR_MARCAS_");
  s = vb::ReplaceBytes(s, " WITH (UPDLOCK, HOLDLOCK)", "");
  if (s.rfind("CREATE INDEX ", 0) == 0) return {};
  // One row per INSERT ... VALUES on Oracle.
  static const std::regex filas(R"(^(INSERT INTO ORA\$PTT\S+ \([^)]*\) VALUES \([^)]*\)),.*$)");
  s = std::regex_replace(s, filas, "$1");
  static const std::regex copia(R"(^SELECT TOP 0 (.*) INTO (\S+) FROM (\S+) t LEFT JOIN \(SELECT 0 AS VEL_Z\) VEL_Z ON 1 = 0$)");
  std::smatch m;
  if (std::regex_match(s, m, copia))
    s = "CREATE PRIVATE TEMPORARY TABLE " + m[2].str() + " ON COMMIT PRESERVE DEFINITION AS SELECT " + m[1].str() +
        " FROM " + m[3].str() + " t WHERE 1 = 0";
  return {s};
}

TEST_F(CaminoOracle, CadaSentenciaLlegaAOracleEnSuDialecto) {
  // The main runs on the embedded database.
  motor_->entradas.IdLista = "1";
  motor_->TransmitirMaestros();
  ASSERT_TRUE(motor_->Exito()) << motor_->MensajeError() << "\n" << Mensajes();
  motor_->entradas.IdLista.clear();
  motor_->entradas.Transmision = "16";
  motor_->TransmitirMaestros();
  ASSERT_TRUE(motor_->Exito()) << motor_->MensajeError();
  ASSERT_TRUE(motor_->GeneraAutomatica()) << motor_->MensajeError();
  {
    // The form: its next number, the offer of an unfinished transmission and its annulment.
    EjecutarSql(base_, "UPDATE MV_TRANSMISIONES SET FECHAFIN = NULL WHERE TRANSMISION = 16");
    envio::FrmEnvioIMaestros form;
    form.SetCarpeta(envio_);
    dialogos_->answers = {vb::vbYes};
    form.PrimeraActivacion = true;
    form.Form_Activate();
  }
  EXPECT_TRUE(motor_->AnularTransmision(40, "T")) << Mensajes();
  const auto capturados = Capturados();
  ASSERT_GT(capturados.size(), 60u);

  // What SQL Server and the embedded engine get stays the family's text.
  bool registro = false;
  for (const auto& [camino, t] : capturados)
    registro = registro || (t.rfind("UPDATE MV_TRANSMISIONES SET LOG='V_TA_UNIDAD", 0) == 0 &&
                            t.find("' FROM MV_TRANSMISIONES WHERE TRANSMISION=15 AND TIPO='M'") != std::string::npos);
  EXPECT_TRUE(registro);
  for (const auto& [camino, t] : capturados)
    EXPECT_TRUE(t.find("ROWNUM") == std::string::npos && t.find("TO_DATE(") == std::string::npos &&
                t.find("ORA$PTT") == std::string::npos)
        << t;

  // The same texts on an Oracle connection, by the road each took.
  soporte::OracleGrabado oracle;
  auto ora = std::make_shared<DB_Dll>();
  AbrirEnOracle(*ora);
  ASSERT_TRUE(ora->EsOracle());
  std::string informe;
  size_t enviados = 0;
  // Oracle answers without rows here: what a caller then reads is no concern of this test.
  auto sinFilas = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const vb::VbError&) {
    }
  };
  auto revisar = [&](const std::string& origen) {
    for (const auto& t : oracle.textos) {
      ++enviados;
      const auto faltas = FaltasOracle(t);
      if (faltas.empty()) continue;
      informe += "\n" + origen + "\n  -> " + t + "\n  :";
      for (const auto& f : faltas) informe += " " + f + ";";
    }
    oracle.textos.clear();
  };
  for (const auto& [camino, original] : capturados) {
    for (const std::string& t : RamaOracleDelMarcado(original)) {
      if (camino == Camino::Guion) {
        ora->EjecutaConsultaSQL(t);
      } else if (vb::ascii::StartsWith(vb::ascii::TrimAllSpace(t), "SELECT")) {
        // Streamed: the provider counts the rows first.
        ado::Recordset rs;
        rs.CursorLocation = ado::adUseServer;
        rs.Open(t, ora->gCnn, ado::adOpenForwardOnly, ado::adLockReadOnly);
      } else {
        ora->gCnn.Execute(t, nullptr, std::vector<vb::Variant>(std::count(t.begin(), t.end(), '?')));
      }
      revisar(t);
    }
  }

  // The places that read the database on their own, on the Oracle connection.
  SetConexionDB(ora);
  std::string proceso = "velomar";
  GrabarErrorAux("UPDATE V_TA_UNIDAD SET TRANSMISION = 1", proceso, 515, "No se permiten nulos");
  revisar("GrabarErrorAux");
  (void)FechaOperacion();
  revisar("FechaOperacion");
  {
    ado::Recordset rs;
    ora->ExisteEnTablaST("v_ta_rubros", "BEBIDAS", "descripcion", &rs, 8, "", false);
    revisar("ExisteEnTablaST (categoría)");
    ora->ExisteEnTablaST("v_ta_familias", "LACTEOS", "descripcion", &rs, 8,
                         " where Descripcion = 'LACTEOS' and len(ltrim(rtrim(idfamilia))) = 4", false);
    revisar("ExisteEnTablaST (familia)");
    ora->ExisteEnTabla("V_TA_UNIDAD", "UN", "IDUNIDAD", nullptr, 8, "", true);
    ora->DatosTabla("ta_usuarios", "ADMIN", "Administrador", "nombre", 8, "", true, true);
    revisar("ExisteEnTabla / DatosTabla");
  }
  sinFilas([&] { ora->BuscaMinimo("MV_TRANSMISIONES", "TRANSMISION", std::nullopt, std::string("TIPO='M'")); });
  revisar("BuscaMinimo");
  sinFilas([&] { ora->BuscaMaximo("V_MA_ARTICULOS", "IDARTICULO", 8, std::string(" substring(ltrim(idarticulo),1,1)<>'0'")); });
  revisar("BuscaMaximo (regla de los artículos)");
  sinFilas([&] { ora->BuscaUltimoCodigo("MV_TRANSMISIONES", "Transmision", 8, " TIPO='M'"); });
  revisar("BuscaUltimoCodigo");
  {
    // The codes the article form makes from a description (its maxima and inserts).
    ado::Recordset rs;
    for (const char* s : {"SELECT MAX(IdRubro) AS Maximo From v_ta_rubros WHERE (SUBSTRING(IdRubro, 1, 1) = ' ') ",
                          "SELECT MAX(Idfamilia) AS Maximo From v_ta_familias WHERE substring(idfamilia,1,2) = '01' and "
                          "LEN(LTRIM(RTRIM(Idfamilia))) = 4 ",
                          "SELECT MAX(Idfamilia) AS Maximo From v_ta_familias WHERE LEN(LTRIM(RTRIM(Idfamilia))) = 2 ",
                          "SELECT MAX(DESCRIPCION) AS Maximo From TA_CONFIGURACION WHERE CLAVE LIKE 'Color_ART_%' "})
      ora->AbrirRecordset(s, rs);
    ora->EjecutaConsultaSQL(std::string("insert into v_ta_familias(idfamilia,descripcion) values('0101','LECHES')"));
    revisar("códigos del formulario de artículos");
  }
  {
    Lib_FrmCons3Tree arbol;
    sinFilas([&] { arbol.ArmarTreeVFamilias(); });
    revisar("árbol de familias");
  }
  SetConexionDB(db_);
  EXPECT_GT(enviados, capturados.size());
  EXPECT_EQ(informe, "") << informe;
}

// ORA-08177 on the serializable closing: the closing, which committed nothing, runs again; a
// closing that keeps failing fails the run with a message that says so; any other failure fails
// at once. The failure is injected where every statement of the engine passes.
TEST_F(BaseExport, ElCierreQueOracleNoSerializaSeReintenta) {
  struct Caso {
    const char* nombre;
    int fallos;           // closings refused before one goes through
    const char* error;    // what the server answers
    bool exito;
    int cierres;          // closing statements sent
  } casos[] = {
      {"dos rechazos y pasa", 2, "[Oracle][ODBC][Ora]ORA-08177: can't serialize access for this transaction", true, 3},
      {"siempre rechazado", 99, "[Oracle][ODBC][Ora]ORA-08177: can't serialize access for this transaction", false, 3},
      {"otro error", 99, "[Oracle][ODBC][Ora]ORA-00054: resource busy", false, 1},
  };
  int numero = 15;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    int cierres = 0;
    motor_->entradas.Transmision = std::to_string(numero++);
    motor_->AlEjecutar = [&](const std::string& sql) {
      if (sql.rfind("UPDATE MV_Transmisiones SET Registros_Enviados", 0) != 0) return;
      if (++cierres <= c.fallos) throw vb::VbError(-2147467259, c.error, "Microsoft OLE DB Provider for Oracle");
    };
    dialogos_->shown.clear();
    motor_->TransmitirMaestros();
    EXPECT_EQ(motor_->Exito(), c.exito) << motor_->MensajeError();
    EXPECT_EQ(cierres, c.cierres);
    const auto abiertas = Filas(base_, "SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE TRANSMISION = " +
                                           motor_->entradas.Transmision + " AND FECHAFIN IS NULL");
    EXPECT_EQ(abiertas, std::vector<std::string>{c.exito ? "0" : "1"});
    const auto marcadas =
        Filas(base_, "SELECT COUNT(*) FROM V_TA_UNIDAD WHERE TRANSMISION = " + motor_->entradas.Transmision);
    EXPECT_EQ(marcadas.at(0) != "0", c.exito);
    if (!c.exito && c.cierres == 3) {
      EXPECT_NE(motor_->MensajeError().find("ORA-08177): otro usuario modificó a la vez las mismas filas. Se intentó 3 "
                                            "veces sin éxito"),
                std::string::npos)
          << motor_->MensajeError();
    }
  }
}

// The marking keeps the exported keys in a private temporary table (Oracle 18c on): an older
// server is told in one line before anything is written; a run that marks nothing goes on.
TEST_F(BaseExport, UnOracleAnteriorA18cSeDiceAntesDeEscribirNada) {
  struct Caso {
    const char* version;
    int retransmitir;
    bool rechazada;
  } casos[] = {{"12.2.0.1.0", 0, true}, {"11.2.0.4.0", 0, true}, {"19.0.0.0.0", 0, false}, {"12.2.0.1.0", 1, false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.version) + (c.retransmitir ? " retransmitiendo" : ""));
    soporte::OracleGrabado oracle;
    oracle.respuesta = [&](const std::string& sql) -> std::optional<std::string> {
      if (sql.find("PRODUCT_COMPONENT_VERSION") != std::string::npos) return std::string(c.version);
      return std::nullopt;
    };
    DB_Dll ora;
    AbrirEnOracle(ora);
    AvisosGrabados avisos;
    envio::MotorTransmision motor(avisos, ora);
    motor.entradas = motor_->entradas;
    motor.entradas.ChkMovimientos = c.retransmitir;
    dialogos_->shown.clear();
    motor.TransmitirMaestros();
    EXPECT_FALSE(motor.Exito());
    const std::string linea = std::string("El servidor es Oracle ") + (c.version[1] == '2' ? "12" : "11") +
                              ": marcar las filas transmitidas necesita Oracle 18c o posterior; no se generó la "
                              "transmisión.";
    if (c.rechazada) {
      EXPECT_EQ(motor.MensajeError(), linea);
      ASSERT_EQ(dialogos_->shown.size(), 1u) << Mensajes();
      EXPECT_EQ(dialogos_->shown[0].prompt, linea);
      // Only the version was asked: nothing written, in the database or the folder.
      EXPECT_EQ(oracle.textos, std::vector<std::string>{
                                   "SELECT VERSION FROM PRODUCT_COMPONENT_VERSION WHERE PRODUCT LIKE 'Oracle%'"});
      EXPECT_TRUE(std::filesystem::is_empty(envio_));
    } else {
      // The run went on past its preparation; a retransmission, which marks nothing, does not ask.
      EXPECT_NE(motor.MensajeError(), linea);
      const auto preguntas = std::count_if(oracle.textos.begin(), oracle.textos.end(), [](const std::string& t) {
        return t.find("PRODUCT_COMPONENT_VERSION") != std::string::npos;
      });
      EXPECT_EQ(preguntas, c.retransmitir ? 0 : 1);
      EXPECT_GT(oracle.textos.size(), static_cast<size_t>(preguntas));
    }
  }
}

// A view script run from the form on Oracle: its statements get Oracle's dialect (a date put in
// by the script's placeholder included) and SQL Server's SET NOCOUNT is not sent.
TEST_F(BaseExport, UnGuionDeVistasLlegaAOracleSinSetNocount) {
  setenv("TMPDIR", carpeta_.c_str(), 1);
  envio::FrmEnvioIMaestros form;
  form.AlFinalizar = [] {};
  form.AbrirArchivo = [](const std::string&) { return true; };
  form.PrimeraActivacion = false;
  const std::string ruta = carpeta_ + "/vistas.sql";
  std::ofstream(ruta, std::ios::binary) << "INSERT INTO PRUEBA_B (X) VALUES ('<DATE>')\r\nGO\r\n"
                                           "UPDATE PRUEBA_B SET X = ISNULL(X, 0) FROM PRUEBA_B WHERE Y <> ''\r\n";
  soporte::OracleGrabado oracle;
  auto ora = std::make_shared<DB_Dll>();
  AbrirEnOracle(*ora);
  SetConexionDB(ora);
  form.VerVistas(ruta);
  SetConexionDB(db_);
  unsetenv("TMPDIR");
  ASSERT_EQ(oracle.textos.size(), 2u) << Mensajes();
  for (const auto& t : oracle.textos) EXPECT_EQ(FaltasOracle(t), std::vector<std::string>{}) << t;
  EXPECT_NE(oracle.textos[0].find("VALUES (TO_DATE('"), std::string::npos) << oracle.textos[0];
}

// On an Oracle connection a text is translated once: the connection translates what it is
// handed, except a text marked as the engine's own (what the database class translated itself).
TEST(ConexionOracle, TraduceUnaVezLoQueNoEsSuyo) {
  soporte::OracleGrabado oracle;
  ado::Connection cn;
  cn.OracleDialect = [](const std::string& s) { return db::TranslateToOracle(s); };
  cn.Open(soporte::OracleGrabado::Cadena());
  cn.Execute("UPDATE T SET A = ISNULL(B, 0) FROM T WHERE C = ''");
  cn.Execute("SELECT TOP 1 A FROM T", nullptr, {}, ado::EngineText());
  ado::Recordset rs;
  rs.CursorLocation = ado::adUseClient;
  rs.Open("select getdate() as f", cn, ado::adOpenForwardOnly, ado::adLockReadOnly);
  rs.Open("SELECT A FROM T WHERE ROWNUM <= 1", cn, ado::adOpenForwardOnly, ado::adLockReadOnly, ado::EngineText(1));
  EXPECT_EQ(oracle.textos, (std::vector<std::string>{"UPDATE T SET A = NVL(B, 0) WHERE C  IS NULL ",
                                                     "SELECT TOP 1 A FROM T", "select SYSDATE as f FROM DUAL",
                                                     "SELECT A FROM T WHERE ROWNUM <= 1"}));
}

// The rules the check applies, on texts Oracle refuses and on their Oracle forms.
TEST(ReglasOracle, SeñalanLoQueOracleRechaza) {
  struct Caso {
    const char* sql;
    bool valida;
  } casos[] = {
      {"UPDATE T SET A=1 FROM T WHERE K=1", false},
      {"UPDATE T SET A=(SELECT MAX(B) FROM U) WHERE K=1", true},
      {"SELECT TOP 1 * FROM T", false},
      {"select  getDate() as fecha", false},
      {"select  SYSDATE as fecha FROM DUAL", true},
      {"SELECT * FROM T with(nolock) WHERE A = 1", false},
      {"SELECT * FROM T WHERE A <> ''", false},
      {"SELECT * FROM T WHERE A IS NOT NULL", true},
      {"UPDATE T SET A = '' WHERE B = 1", true},
      {"SELECT 1", false},
      {"SELECT A FROM T; SELECT B FROM U", false},
      {"SELECT * FROM T WHERE OBS = 'a;b TOP 5 with(nolock)'", true},
      {"SELECT (SELECT 1) AS X FROM T", false},
      {"SELECT * FROM T WHERE Len(A) = 2", false},
      {"SELECT * FROM T WHERE D >= '2026-12-12T18:30:00'", false},
      {"INSERT INTO T (A) VALUES (?),(?)", false},
      {"INSERT INTO T (A) VALUES (?)", true},
  };
  for (const auto& c : casos) EXPECT_EQ(FaltasOracle(c.sql).empty(), c.valida) << c.sql;
}

}  // namespace
}  // namespace prueba_envio
