// The transmission form on the fixture database: the proposed number, the validation of its
// fields, GRABAR driving a whole transmission, CANCELAR, the offer to annul an unfinished
// transmission, the field lookup by tag and the close that ends the session.
#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <fstream>
#include <random>

#include "export/FrmEnvioIMaestros.h"
#include "export/frmMailIMaestros.h"
#include "lookup/Lib_ClsCons3.h"
#include "lookup/Lib_FrmCons3.h"
#include "outside/zip/Disco.h"
#include "tests/export/BaseExport.h"
#include "tests/support/SupresionesLsan.h"

namespace prueba_envio {
namespace {

class FormEnvio : public BaseExport {
 protected:
  void SetUp() override {
    BaseExport::SetUp();
    gUsuarioLogeado() = "ADMIN";
    gUnidadNegocio() = "   1";
  }
  void TearDown() override {
    form_.reset();
    BaseExport::TearDown();
  }
  envio::FrmEnvioIMaestros& Form() {
    if (!form_) {
      form_ = std::make_unique<envio::FrmEnvioIMaestros>();
      form_->AlFinalizar = [this] { ++finalizado_; };
      form_->PrimeraActivacion = false;  // the offer has tests of its own
      form_->SetCarpeta(envio_);
    }
    return *form_;
  }
  helpers::BoundLineEdit* Campo(int i) { return Form().txtFields(i); }
  std::string Texto(int i) { return Campo(i)->Text(); }
  void Escribir(int i, const std::string& texto) {
    Campo(i)->setText(QString());
    Campo(i)->SetText(texto);
  }
  void Enter(int i) { QTest::keyClick(Campo(i), Qt::Key_Return); }
  QPushButton* Boton(const char* tag) { return Form().Parvix1->Boton(tag); }

  std::unique_ptr<envio::FrmEnvioIMaestros> form_;
  int finalizado_ = 0;
};

TEST_F(FormEnvio, ProponeElSiguienteNumeroDeTipoM) {
  struct Caso {
    const char* preparar;
    const char* esperado;
  } casos[] = {
      {"", "6"},                                                          // M 1..5 and a T 40
      {"UPDATE MV_TRANSMISIONES SET TRANSMISION = 41 WHERE TRANSMISION = 5", "42"},
      {"DELETE FROM MV_TRANSMISIONES WHERE TIPO = 'M'", "1"},            // no M row
  };
  for (const Caso& c : casos) {
    if (*c.preparar) EjecutarSql(base_, c.preparar);
    form_.reset();
    EXPECT_EQ(Texto(0), c.esperado) << c.preparar;
  }
  // The detail waits for a validated number; closing is always possible.
  EXPECT_FALSE(Campo(1)->isEnabled());
  EXPECT_FALSE(Campo(2)->isEnabled());
  EXPECT_FALSE(Boton("GRABAR")->isEnabled());
  EXPECT_TRUE(Boton("CERRAR")->isEnabled());
  EXPECT_EQ(Form().windowTitle().toStdString(), "Envío de Maestros");
  // RETAIL is SI in the fixture.
  EXPECT_TRUE(Form().chkPrecios->isChecked());
  EXPECT_TRUE(Form().ChkListas->isChecked());
  EXPECT_EQ(Form().lblActualizando->text().toStdString(), "...");
}

// The form's numbers keep to the range of every number check: the last one is proposed and
// transmitted; then the form says no number is left instead of proposing one it would refuse.
TEST_F(FormEnvio, ElUltimoNumeroSeTransmiteYDespuesSeAvisaQueNoQuedan) {
  EjecutarSql(base_, "UPDATE MV_TRANSMISIONES SET TRANSMISION = 999999998 WHERE TIPO = 'M' AND TRANSMISION = 5");
  EXPECT_EQ(Texto(0), "999999999");
  Escribir(0, "1000000000");
  Enter(0);
  ASSERT_EQ(dialogos_->shown.size(), 1u) << Mensajes();
  EXPECT_EQ(dialogos_->shown[0].prompt, "El Número de Transmisión debe ser un número entero entre 1 y 999999999!!!");
  dialogos_->shown.clear();
  Escribir(0, "999999999");
  Enter(0);
  Form().chkMail->setChecked(false);
  Form().Parvix1_click("GRABAR");
  ASSERT_TRUE(Form().Motor().Exito()) << Mensajes();
  EXPECT_EQ(Form().Motor().NumeroTransmision(), 999999999);
  for (const char* paso : {"tras la transmision", "CANCELAR"}) {
    SCOPED_TRACE(paso);
    if (std::string(paso) == "CANCELAR") Form().Parvix1_click("CANCELAR");
    EXPECT_EQ(Texto(0), "");
    ASSERT_EQ(dialogos_->shown.size(), 1u) << Mensajes();
    EXPECT_NE(dialogos_->shown[0].prompt.find("agotada"), std::string::npos) << Mensajes();
    EXPECT_NE(dialogos_->shown[0].prompt.find("999999999"), std::string::npos) << Mensajes();
    dialogos_->shown.clear();
  }
  // Nothing more is transmitted.
  Form().Parvix1_click("GRABAR");
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE TRANSMISION > 999999999"),
            (std::vector<std::string>{"0"}));
}

// With no logged user the responsible box takes what is typed or pasted; a line break or a TAB
// in it shows as a blank, and the control file keeps its fixed lines with the name the box shows.
TEST_F(FormEnvio, UnResponsableConSaltosDeLineaQuedaEnUnaLinea) {
  gUsuarioLogeado() = "";
  Enter(0);
  ASSERT_TRUE(Campo(1)->isEnabled());
  Campo(1)->clear();
  Campo(1)->setFocus();
  QGuiApplication::clipboard()->setText(QStringLiteral("ANA\r\nPEREZ\tGOMEZ"));
  Campo(1)->paste();
  QTest::keyClicks(Campo(1), "!");
  const std::string visto = Texto(1);
  EXPECT_EQ(visto, "ANA  PEREZ GOMEZ!");
  Form().chkMail->setChecked(false);
  Form().Parvix1_click("GRABAR");
  ASSERT_TRUE(Form().Motor().Exito()) << Mensajes();
  const QStringList lineas = QString::fromLatin1(LeerEntradaZip(Zip(), "CONTROLMA.DAT")).split(QStringLiteral("\r\n"));
  ASSERT_GT(lineas.size(), 7);
  EXPECT_EQ(lineas[2].toStdString(), visto);
  EXPECT_EQ(lineas[5].toStdString(), "PRECIOS_SI");
  EXPECT_EQ(lineas[6].toStdString(), "V_TA_UNIDAD");
  EXPECT_EQ(Consultar("SELECT Responsable_Envio FROM MV_TRANSMISIONES WHERE TIPO = 'M' AND TRANSMISION = 6"),
            std::vector<std::string>{visto});
}

TEST_F(FormEnvio, UnNumeroNuevoConEnterVuelveAlPropuestoYHabilitaElDetalle) {
  Escribir(0, "99");
  Enter(0);
  EXPECT_EQ(Texto(0), "6");
  EXPECT_FALSE(Form().EnModificacion);
  EXPECT_TRUE(Boton("GRABAR")->isEnabled());
  EXPECT_TRUE(Boton("CANCELAR")->isEnabled());
  // The logged user is the responsible one, locked; the folder field follows the folder list.
  EXPECT_EQ(Texto(1), "ADMIN");
  EXPECT_FALSE(Campo(1)->isEnabled());
  EXPECT_EQ(Texto(2), envio_ + "/*.dat");
  EXPECT_FALSE(Campo(2)->isEnabled());
  EXPECT_TRUE(Campo(3)->isEnabled());
  EXPECT_TRUE(dialogos_->shown.empty()) << Mensajes();
}

TEST_F(FormEnvio, UnNumeroExistenteMuestraEsaTransmisionSinDetalle) {
  Escribir(0, "3");
  Enter(0);
  EXPECT_TRUE(Form().EnModificacion);
  EXPECT_EQ(Texto(0), "3");
  EXPECT_EQ(Texto(1), "ADMIN");
  EXPECT_EQ(Texto(2), "/srv/envios/*.dat");
  EXPECT_FALSE(Boton("GRABAR")->isEnabled());
}

TEST_F(FormEnvio, GrabarTransmiteYPreparaLaSiguiente) {
  Enter(0);
  Escribir(3, "");
  Form().chkMail->setChecked(false);
  QTest::mouseClick(Boton("GRABAR"), Qt::LeftButton);
  EXPECT_TRUE(dialogos_->shown.empty()) << Mensajes();
  EXPECT_TRUE(Form().Motor().Exito()) << Form().Motor().MensajeError();
  EXPECT_TRUE(std::filesystem::exists(Zip()));
  EXPECT_FALSE(std::filesystem::exists(envio_ + "/V_TA_UNIDAD.dat"));
  EXPECT_EQ(Consultar("SELECT Responsable_Envio || '|' || ubicacion_archivo || '|' || (FECHAFIN IS NOT NULL) "
                      "FROM MV_TRANSMISIONES WHERE TIPO = 'M' AND TRANSMISION = 6"),
            (std::vector<std::string>{"ADMIN|" + envio_ + "/*.dat|1"}));
  EXPECT_EQ(Consultar("SELECT TRANSMISION FROM V_TA_UNIDAD ORDER BY ID"), (std::vector<std::string>{"3", "6", "6"}));
  // The form is ready for the next one.
  EXPECT_TRUE(Form().PFinalizado);
  EXPECT_FALSE(Form().Grabando);
  EXPECT_EQ(Texto(0), "7");
  EXPECT_FALSE(Boton("GRABAR")->isEnabled());
  EXPECT_EQ(Form().lblActualizando->text().toStdString(), "...");
}

// The progress strip draws inside its own area: neither a run nor a resize by the operator
// makes the window or the strip grow.
TEST_F(FormEnvio, ElFormularioConservaSuTamanoTransmisionTrasTransmision) {
  Form().chkMail->setChecked(false);
  Form().show();
  auto texto = [](QSize s) { return std::to_string(s.width()) + "x" + std::to_string(s.height()); };
  auto medidas = [&] {
    QCoreApplication::processEvents();
    return "form " + texto(Form().size()) + ", strip " + texto(Form().pbexportar->size()) + ", log " +
           texto(Form().txtLog->size());
  };
  auto transmitir = [&] {
    Enter(0);
    Form().Parvix1_click("GRABAR");
    ASSERT_TRUE(Form().Motor().Exito()) << Mensajes();
  };
  const std::string antes = medidas();
  for (int i = 0; i < 3; ++i) {
    transmitir();
    EXPECT_EQ(medidas(), antes) << "run " << i;
  }
  Form().resize(Form().size() + QSize(150, 80));
  const std::string agrandado = medidas();
  ASSERT_NE(agrandado, antes);
  // What the strip shows is drawn again for the new width, inside the frame.
  const QLabel* strip = Form().pbexportar;
  EXPECT_EQ(texto(strip->pixmap().size()), texto(strip->contentsRect().size()));
  transmitir();
  EXPECT_EQ(medidas(), agrandado);
  // Nothing the runs drew keeps the operator from making it small again.
  Form().resize(Form().size() - QSize(150, 80));
  EXPECT_EQ(medidas(), antes);
}

// After the last table the run compresses, marks what travelled and tells the finished run: the
// status and the strip say so, in that order, instead of staying on the last table.
TEST_F(FormEnvio, TrasLaUltimaTablaSeVenLaCompresionYElMarcado) {
  struct Secuencia : envio::AvisosTransmision {
    std::vector<std::string> vista;  // "E:status" and "P:percent"
    void Estado(const std::string& t) override { vista.push_back("E:" + t); }
    void Progreso(double p) override { vista.push_back("P:" + std::to_string(static_cast<int>(p))); }
  } sink;
  envio::MotorTransmision motor(sink, *db_);
  motor.entradas = motor_->entradas;
  motor.UnidadNegocio = motor_->UnidadNegocio;
  motor.TransmitirMaestros();
  ASSERT_TRUE(motor.Exito()) << motor.MensajeError();
  const auto& v = sink.vista;
  auto ultimaTabla = std::find_if(v.rbegin(), v.rend(), [](const std::string& x) {
                       return x.rfind("E:Generando Archivo ", 0) == 0;
                     }).base();
  ASSERT_NE(ultimaTabla, v.begin());
  std::vector<std::string> cierre;
  for (auto it = ultimaTabla; it != v.end(); ++it)
    if (cierre.empty() || *it != cierre.back()) cierre.push_back(*it);
  // The marking shows each table and its rows as the export does, its bar from 0 to 100.
  std::vector<std::string> marcado;
  for (const auto& x : cierre)
    if (x.rfind("E:Marcando registros transmitidos: ", 0) == 0) marcado.push_back(x.substr(35, x.find(' ', 35) - 35));
  std::vector<std::string> tablas(envio::kTablasMaestras.begin(), envio::kTablasMaestras.end());
  marcado.erase(std::unique(marcado.begin(), marcado.end()), marcado.end());
  EXPECT_EQ(marcado, tablas);
  std::vector<std::string> resto;
  for (const auto& x : cierre)
    if (x.rfind("E:Marcando registros transmitidos: ", 0) != 0 && x.rfind("P:", 0) != 0) resto.push_back(x);
  EXPECT_EQ(resto, (std::vector<std::string>{"E:Comprimiendo", "E:Marcando registros transmitidos",
                                              "E:" + motor.Resumen()}));
  ASSERT_GE(cierre.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(cierre.end() - 3, cierre.end()),
            (std::vector<std::string>{"P:100", "E:" + motor.Resumen(), "P:100"}));
  EXPECT_EQ(std::find(cierre.begin(), cierre.end(), "P:50"), cierre.end());

  // The form shows the marking until the transmission is closed.
  std::string visto;
  Form().Motor().AlEjecutar = [&](const std::string& sql) {
    if (sql.rfind("UPDATE MV_Transmisiones SET Registros_Enviados", 0) == 0)
      visto = Form().lblActualizando->text().toStdString();
  };
  Enter(0);
  Form().Parvix1_click("GRABAR");
  ASSERT_TRUE(Form().Motor().Exito()) << Mensajes();
  EXPECT_EQ(visto.rfind("Marcando registros transmitidos", 0), 0u) << visto;
}

// A finished run leaves its tables, its number and its rows in the log until the next one; the
// check boxes keep what the operator chose (the form's reset clears only the fields).
TEST_F(FormEnvio, AlTerminarElLogMuestraLaTransmisionYSusFilas) {
  Enter(0);
  Form().chkMail->setChecked(false);
  Form().ChkMovimientos->setChecked(true);
  Form().Parvix1_click("GRABAR");
  ASSERT_TRUE(Form().Motor().Exito()) << Mensajes();
  const QStringList lineas = Form().txtLog->toPlainText().split(QLatin1Char('\n'));
  const auto filas = Consultar("SELECT registros_enviados FROM MV_TRANSMISIONES WHERE TIPO = 'M' AND TRANSMISION = 6");
  ASSERT_EQ(filas.size(), 1u);
  EXPECT_EQ(lineas.first().toStdString(), "TABLAS TRANSMITIDAS");
  EXPECT_EQ(lineas.last().toStdString(),
            "Transmisión N° 6: " + filas[0] + " registros de 27 tablas en " + envio_ + "/Archivos.zip");
  EXPECT_EQ(Texto(0), "7");
  EXPECT_TRUE(Form().ChkMovimientos->isChecked());
  // The next run starts from an empty log.
  Enter(0);
  std::string logAlEmpezar = "sin leer";
  Form().Motor().AlEjecutar = [&](const std::string& sql) {
    if (logAlEmpezar == "sin leer" && sql.rfind("INSERT INTO MV_TRANSMISIONES", 0) == 0)
      logAlEmpezar = Form().txtLog->toPlainText().toStdString();
  };
  Form().Parvix1_click("GRABAR");
  EXPECT_EQ(logAlEmpezar, "");
}

// Every command of the bar is reachable from the keyboard: F2 and F3, and Tab after the fields.
TEST_F(FormEnvio, LosComandosDeLaBarraSeAlcanzanConElTeclado) {
  Enter(0);
  std::vector<QWidget*> orden;
  QWidget* w = Campo(0);
  do {
    if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(&Form())) orden.push_back(w);
    w = w->nextInFocusChain();
  } while (w != Campo(0));
  auto pos = [&](QWidget* x) { return std::find(orden.begin(), orden.end(), x) - orden.begin(); };
  ASSERT_LT(pos(Campo(3)), static_cast<long>(orden.size()));
  for (const char* tag : {"GRABAR", "CANCELAR", "CERRAR"}) {
    EXPECT_LT(pos(Boton(tag)), static_cast<long>(orden.size())) << tag;
    EXPECT_GT(pos(Boton(tag)), pos(Campo(3))) << tag;
  }
}

// Closing the form while a run marks is refused on the status line: no box stops the run where
// it is, holding the database, while it waits for the operator. The run ends and the form stays.
TEST_F(FormEnvio, CerrarDuranteLaCorridaNoLaDetieneConUnaCaja) {
  Enter(0);
  Form().chkMail->setChecked(false);
  Form().show();
  size_t cajas = 99;
  std::string estado;
  bool cerrado = false;
  Form().Motor().AlEjecutar = [&](const std::string& sql) {
    if (cerrado || sql.rfind("UPDATE V_TA_UNIDAD SET TRANSMISION", 0) != 0) return;
    cerrado = true;
    dialogos_->shown.clear();
    Form().close();
    cajas = dialogos_->shown.size();
    estado = Form().lblActualizando->text().toStdString();
  };
  Form().Parvix1_click("GRABAR");
  ASSERT_TRUE(cerrado);
  EXPECT_EQ(cajas, 0u) << Mensajes();
  EXPECT_EQ(estado, "Hay una transmisión en curso. Espere a que termine para cerrar.");
  EXPECT_TRUE(Form().Motor().Exito()) << Mensajes();
  EXPECT_EQ(Consultar("SELECT TRANSMISION FROM V_TA_UNIDAD WHERE IDUNIDAD = '  KG'"), (std::vector<std::string>{"6"}));
  EXPECT_EQ(finalizado_, 0);
  EXPECT_TRUE(Form().isVisible());
}

// With the transmission closed and only the mail dialog open, closing the form is no refusal:
// the mail dialog asks whether to give up the mail, and the form closes with it.
TEST_F(FormEnvio, CerrarConSoloElCorreoAbiertoCierraElFormulario) {
  Enter(0);
  Form().chkMail->setChecked(true);
  Form().show();
  dialogos_->answers = {vb::vbYes};
  std::vector<std::string> cajas;
  Form().AlMostrarMail = [&](envio::frmMailIMaestros&) {
    dialogos_->shown.clear();
    Form().close();
    for (const auto& c : dialogos_->shown) cajas.push_back(c.prompt);
  };
  Form().Parvix1_click("GRABAR");
  EXPECT_TRUE(Form().Motor().Exito()) << Mensajes();
  EXPECT_EQ(cajas, (std::vector<std::string>{"Está seguro de cancelar en envío de E-Mail!!!"}));
  EXPECT_EQ(finalizado_, 1);
  EXPECT_FALSE(Form().isVisible());
}

TEST_F(FormEnvio, GrabarConCorreoAbreElDialogoDeCorreo) {
  Enter(0);
  Form().chkMail->setChecked(true);
  std::string carpetaDelDialogo;
  Form().AlMostrarMail = [&](envio::frmMailIMaestros& d) {
    carpetaDelDialogo = "abierto";
    EXPECT_EQ(d.windowTitle().toStdString(), "Enviar E-Mail");
    EXPECT_EQ(d.txtMail0->text().toStdString(), "envios@example.test");
  };
  Form().Parvix1_click("grabar");
  EXPECT_EQ(carpetaDelDialogo, "abierto");
  EXPECT_EQ(Texto(0), "7");
}

// While the mail dialog waits for the operator the transmission is closed: the status says so
// with the summary the log gets. A retransmission marks no row and never says it marks.
TEST_F(FormEnvio, ElDialogoDeCorreoSeAbreConLaTransmisionTerminadaALaVista) {
  struct Caso {
    bool retransmitir;
    std::string alCerrar;  // the status while the closing update runs
  };
  long numero = 6;
  for (const Caso& c : {Caso{false, "Marcando registros transmitidos"}, Caso{true, "Cerrando la transmisión"}}) {
    SCOPED_TRACE(c.retransmitir);
    Enter(0);
    Form().chkMail->setChecked(true);
    Form().ChkMovimientos->setChecked(c.retransmitir);
    std::vector<std::string> estados;
    std::string alCerrar, alAbrirCorreo;
    Form().Motor().AlEjecutar = [&](const std::string& sql) {
      estados.push_back(Form().lblActualizando->text().toStdString());
      if (sql.rfind("UPDATE MV_Transmisiones SET Registros_Enviados", 0) == 0) alCerrar = estados.back();
    };
    Form().AlMostrarMail = [&](envio::frmMailIMaestros&) {
      alAbrirCorreo = Form().lblActualizando->text().toStdString();
    };
    Form().Parvix1_click("GRABAR");
    ASSERT_TRUE(Form().Motor().Exito()) << Mensajes();
    const auto filas = Consultar("SELECT registros_enviados FROM MV_TRANSMISIONES WHERE TIPO = 'M' AND TRANSMISION = " +
                                 std::to_string(numero));
    ASSERT_EQ(filas.size(), 1u);
    EXPECT_EQ(alAbrirCorreo, "Transmisión N° " + std::to_string(numero) + ": " + filas[0] + " registros de 27 tablas en " +
                                 envio_ + "/Archivos.zip");
    EXPECT_EQ(alCerrar.rfind(c.alCerrar, 0), 0u) << alCerrar;
    if (c.retransmitir) {
      for (const auto& e : estados) EXPECT_EQ(e.find("Marcando"), std::string::npos) << e;
    }
    ++numero;
  }
}

TEST_F(FormEnvio, LaValidacionDeGrabarAvisaYNoTransmite) {
  struct Caso {
    const char* nombre;
    const char* numero;
    const char* usuario;
    const char* mensaje;
  } casos[] = {
      {"numero vacio", "", "ADMIN", " Debe informar el Número de Transmisión!!!"},
      {"responsable vacio", "6", "", "Debe ingresar un Responsable de envío!!!"},
      {"numero con letras", "6; DELETE FROM MA_CUENTAS", "ADMIN",
       "El Número de Transmisión debe ser un número entero entre 1 y 999999999!!!"},
      {"numero ya registrado", "3", "ADMIN",
       "La Transmisión N° 3 ya fue registrada. Use CANCELAR para obtener el próximo número."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    form_.reset();
    dialogos_->shown.clear();
    gUsuarioLogeado() = c.usuario;
    Enter(0);
    Escribir(1, "");
    Escribir(0, c.numero);
    Form().Parvix1_click("GRABAR");
    ASSERT_EQ(dialogos_->shown.size(), 1u) << Mensajes();
    EXPECT_EQ(dialogos_->shown[0].prompt, c.mensaje);
    EXPECT_EQ(dialogos_->shown[0].title, "Aviso al operador...");
    EXPECT_EQ(dialogos_->shown[0].style, ui::vbInformation);
    EXPECT_TRUE(Form().HuboError);
    EXPECT_FALSE(Form().Grabando);
    EXPECT_FALSE(std::filesystem::exists(Zip()));
    EXPECT_EQ(Consultar("SELECT COUNT(*) FROM MV_TRANSMISIONES"), (std::vector<std::string>{"6"}));
  }
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM MA_CUENTAS"), (std::vector<std::string>{"3"}));
}

TEST_F(FormEnvio, GrabarConUnNumeroNuevoSinEnterUsaElNumeroEscrito) {
  Enter(0);
  Escribir(0, "20");
  Form().Parvix1_click("GRABAR");
  EXPECT_TRUE(Form().Motor().Exito()) << Mensajes();
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE TIPO = 'M' AND TRANSMISION = 20"),
            (std::vector<std::string>{"1"}));
  EXPECT_EQ(Texto(0), "21");
}

TEST_F(FormEnvio, UnaTransmisionFallidaConservaLosCampos) {
  Enter(0);
  Escribir(3, "7");
  std::filesystem::remove_all(envio_);
  Form().Parvix1_click("GRABAR");
  EXPECT_TRUE(Form().HuboError);
  EXPECT_FALSE(dialogos_->shown.empty());
  EXPECT_EQ(Texto(0), "6");
  EXPECT_EQ(Texto(3), "7");
  EXPECT_TRUE(Boton("GRABAR")->isEnabled());
  EXPECT_FALSE(Form().PFinalizado);
}

TEST_F(FormEnvio, CancelarVuelveAlNumeroPropuesto) {
  Enter(0);
  Escribir(3, "1");
  Escribir(0, "123");
  QTest::mouseClick(Boton("CANCELAR"), Qt::LeftButton);
  EXPECT_EQ(Texto(0), "6");
  EXPECT_EQ(Texto(3), "");
  EXPECT_FALSE(Campo(3)->isEnabled());
  EXPECT_FALSE(Boton("GRABAR")->isEnabled());
  EXPECT_FALSE(Form().Grabando);
}

TEST_F(FormEnvio, LaTransmisionIncompletaSeOfreceUnaVezYSeAnulaConSi) {
  Form().PrimeraActivacion = true;
  dialogos_->answers = {vb::vbYes};
  Form().Form_Activate();
  ASSERT_EQ(dialogos_->shown.size(), 1u) << Mensajes();
  EXPECT_EQ(dialogos_->shown[0].prompt,
            "Se ha detectado una transmision incompleta!\n Numero: 4 Fecha: 04/12/2026 09:00:00 Usuario:ADMIN\n"
            "-Desea anular los registros incompletos?");
  EXPECT_EQ(dialogos_->shown[0].title, "Atencion!");
  EXPECT_EQ(dialogos_->shown[0].style, ui::vbYesNo | ui::vbCritical);
  EXPECT_EQ(Consultar("SELECT TRANSMISION || '=' || IFNULL(ANULADO, '') FROM MV_TRANSMISIONES WHERE TIPO = 'M' ORDER BY TRANSMISION"),
            (std::vector<std::string>{"1=0", "2=0", "3=", "4=1", "5=0"}));
  Form().Form_Activate();
  EXPECT_EQ(dialogos_->shown.size(), 1u);
}

// An older database holds a delivered transmission under the number of the unfinished one
// offered: Yes annuls the row offered, and the delivered one stays as it was.
TEST_F(FormEnvio, LaOfertaAnulaSuFilaYNoOtraDelMismoNumero) {
  EjecutarSql(base_, "INSERT INTO MV_TRANSMISIONES (TIPO, TRANSMISION, FECHA, Responsable_Envio, registros_enviados, "
                     "ANULADO, FECHAFIN, LOG) VALUES ('M', 4, '2026-12-03', 'LUIS', 200, 0, '2026-12-03T10:00:00', "
                     "'V_TA_UNIDAD')");
  Form().PrimeraActivacion = true;
  dialogos_->answers = {vb::vbYes};
  Form().Form_Activate();
  ASSERT_EQ(dialogos_->shown.size(), 1u) << Mensajes();
  EXPECT_EQ(Consultar("SELECT Responsable_Envio || '|' || IFNULL(ANULADO, '') || '|' || (FECHAFIN IS NULL) FROM "
                      "MV_TRANSMISIONES WHERE TIPO = 'M' AND TRANSMISION = 4 ORDER BY ID"),
            (std::vector<std::string>{"ADMIN|1|1", "LUIS|0|0"}));
}

// While a run of this workstation generates a transmission, the offer does not propose to
// annul it: it says that one is running.
TEST_F(FormEnvio, NoSeOfreceAnularLaTransmisionQueSeGeneraEnEsteEquipo) {
  EjecutarSql(base_, "UPDATE MV_TRANSMISIONES SET ANULADO = 1 WHERE TRANSMISION = 4");
  Form().PrimeraActivacion = true;
  dialogos_->answers = {vb::vbYes};
  bool ofrecida = false;
  zip32::EstablecerGanchoDisco([&](const std::string& p) {
    if (!ofrecida && p.rfind("rename ", 0) == 0) {
      ofrecida = true;
      Form().Form_Activate();
    }
    return 0;
  });
  motor_->TransmitirMaestros();
  zip32::EstablecerGanchoDisco({});
  ASSERT_TRUE(ofrecida);
  EXPECT_TRUE(motor_->Exito()) << motor_->MensajeError();
  ASSERT_EQ(dialogos_->shown.size(), 1u) << Mensajes();
  EXPECT_NE(dialogos_->shown[0].prompt.find("La transmisión N° 15 se está generando en este equipo"), std::string::npos)
      << Mensajes();
  EXPECT_NE(dialogos_->shown[0].style, ui::vbYesNo | ui::vbCritical);
  EXPECT_EQ(Consultar("SELECT ANULADO || '|' || (FECHAFIN IS NULL) FROM MV_TRANSMISIONES WHERE TRANSMISION = 15"),
            (std::vector<std::string>{"0|0"}));
}

// At start-up the default export folder is cleared of what a killed run left: the archive
// of transmission 5 (open, nothing to annul) is moved aside, a temporary archive removed.
TEST_F(FormEnvio, AlArrancarApartaLoQueDejoUnaTransmisionInterrumpida) {
  ASSERT_TRUE(soporte::EscribirZip(Zip(), {{"CONTROLMA.DAT", "Trasmision\r\n5\r\nADMIN\r\n"}}));
  std::ofstream(envio_ + "/Archivos.zip.nuevo-q1w2e3r4t5y6u7i8") << "x";
  Form().PrimeraActivacion = true;
  dialogos_->answers = {vb::vbNo};
  Form().Form_Activate();
  EXPECT_FALSE(std::filesystem::exists(Zip()));
  EXPECT_FALSE(std::filesystem::exists(envio_ + "/Archivos.zip.nuevo-q1w2e3r4t5y6u7i8"));
  EXPECT_TRUE(std::filesystem::exists(envio_ + "/Archivos.zip.incompleta-5"));
}

TEST_F(FormEnvio, SoloSeOfrecenLasAbiertasConLogSinAnularDesde2005) {
  struct Caso {
    const char* nombre;
    const char* preparar;
    bool ofrecida;
  } casos[] = {
      {"abierta con log", "", true},
      {"cerrada", "UPDATE MV_TRANSMISIONES SET FECHAFIN = '2026-12-04T09:10:00' WHERE TRANSMISION = 4", false},
      {"anulada", "UPDATE MV_TRANSMISIONES SET ANULADO = 1 WHERE TRANSMISION = 4", false},
      {"sin log", "UPDATE MV_TRANSMISIONES SET LOG = NULL WHERE TRANSMISION = 4", false},
      {"anterior a 2005", "UPDATE MV_TRANSMISIONES SET FECHA = '2005-09-27T00:00:00' WHERE TRANSMISION = 4", false},
      {"el mismo dia de 2005", "UPDATE MV_TRANSMISIONES SET FECHA = '2005-09-28T00:00:00' WHERE TRANSMISION = 4", true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    EjecutarSql(base_, "UPDATE MV_TRANSMISIONES SET FECHAFIN = NULL, ANULADO = 0, LOG = 'V_TA_UNIDAD', "
                       "FECHA = '2026-12-04T00:00:00' WHERE TRANSMISION = 4");
    if (*c.preparar) EjecutarSql(base_, c.preparar);
    dialogos_->shown.clear();
    dialogos_->answers = {vb::vbNo};
    form_.reset();
    Form().PrimeraActivacion = true;
    Form().Form_Activate();
    EXPECT_EQ(dialogos_->shown.size(), c.ofrecida ? 1u : 0u) << Mensajes();
    EXPECT_FALSE(Form().PrimeraActivacion);
  }
  // No leaves it open.
  EXPECT_EQ(Consultar("SELECT ANULADO FROM MV_TRANSMISIONES WHERE TRANSMISION = 4"), (std::vector<std::string>{"0"}));
}

TEST_F(FormEnvio, LaConsultaPorEtiquetaLlenaYValidaElCampo) {
  Enter(0);
  // No field carries a tag: a right click does nothing.
  QTest::mouseClick(Campo(3), Qt::RightButton);
  EXPECT_TRUE(dialogos_->shown.empty());
  // A date picker when something gives the field the tag.
  Campo(3)->setTag("FECHA");
  dialogos_->texts = {"15/12/2026"};
  QTest::mouseClick(Campo(3), Qt::RightButton);
  ASSERT_EQ(dialogos_->shown.size(), 1u);
  EXPECT_EQ(dialogos_->shown[0].kind, "ElegirFecha");
  EXPECT_EQ(Texto(3), "15/12/2026");
  // Cancelled: the field keeps what it held.
  dialogos_->texts = {""};
  Form().Parvix1_click("CONSULTAR");
  EXPECT_EQ(Texto(3), "15/12/2026");
}

TEST_F(FormEnvio, LaConsultaDeUsuariosDevuelveElNombreYValida) {
  db_->gConnString = "Provider=SQLite;Data Source=" + base_;
  gUsuarioLogeado() = "";
  Enter(0);
  Campo(1)->setTag("TA_USUARIOS");
  std::string visto;
  int filas = -1;
  Lib_FrmCons3::AlMostrar() = [&](Lib_FrmCons3& f) {
    visto = f.SQLOriginal();
    QAbstractItemModel* lista = f.ListView1->model();
    filas = lista->rowCount();
    for (int i = 0; i < filas; ++i)
      if (lista->index(i, 0).data().toString() == "JUAN") f.ListView1->setCurrentIndex(lista->index(i, 0));
    f.CmdAceptar_Click();
  };
  QTest::mouseClick(Campo(1), Qt::RightButton);
  Lib_FrmCons3::AlMostrar() = nullptr;
  EXPECT_EQ(visto.rfind("SELECT NOMBRE,SISTEMA  FROM TA_USUARIOS WHERE SISTEMA = 'CN000PR' ORDER BY NOMBRE", 0), 0u)
      << visto;
  EXPECT_EQ(filas, 3);
  EXPECT_EQ(Texto(1), "JUAN");
  EXPECT_TRUE(MotorConsultas().gUsarMascarasConsultas);
  EXPECT_EQ(MotorConsultas().gRutaMascaraConsultas, carpeta_ + "/CONSULTAS.VQX");
  EXPECT_TRUE(dialogos_->shown.empty()) << Mensajes();
}

TEST_F(FormEnvio, LasTeclasDeLaBarraYDelCampo) {
  Enter(0);
  // Esc in a field is ignored; F2 is GRABAR.
  QTest::keyClick(Campo(3), Qt::Key_Escape);
  EXPECT_TRUE(Boton("GRABAR")->isEnabled());
  EXPECT_EQ(Texto(1), "ADMIN");
  QTest::keyClick(Campo(3), Qt::Key_F2);
  EXPECT_TRUE(Form().Motor().Exito()) << Mensajes();
  EXPECT_EQ(Texto(0), "7");
}

// "(" and "&" share their Qt numbers with VB's Down and Up: typed, they are text, the box
// keeps them and the focus stays; the real arrow and function keys keep their meaning.
TEST_F(FormEnvio, LaPuntuacionEsTextoYLasFlechasMueven) {
  Enter(0);
  Form().show();
  Form().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
  for (const char* escrito : {"1(2", "3&4", "!\"#$%'),-./*+"}) {
    Campo(3)->setFocus(Qt::TabFocusReason);
    Campo(3)->clear();
    QTest::keyClicks(Campo(3), escrito);
    EXPECT_EQ(Texto(3), escrito);
    EXPECT_EQ(QApplication::focusWidget(), Campo(3)) << escrito;
  }
  EXPECT_TRUE(dialogos_->shown.empty()) << Mensajes();
  // Up goes back to the number (the two boxes between are locked), Down on again.
  Campo(3)->clear();
  Campo(3)->setTag("FECHA");
  QTest::keyClick(Campo(3), Qt::Key_Up);
  EXPECT_EQ(QApplication::focusWidget(), Campo(0));
  QTest::keyClick(Campo(0), Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), Campo(3));
  // F3 is the bar's lookup on a box with a tag.
  dialogos_->texts = {"15/12/2026"};
  QTest::keyClick(Campo(3), Qt::Key_F3);
  ASSERT_EQ(dialogos_->shown.size(), 1u);
  EXPECT_EQ(dialogos_->shown[0].kind, "ElegirFecha");
  EXPECT_EQ(Texto(3), "15/12/2026");
}

TEST_F(FormEnvio, AlMostrarseOfreceLaTransmisionIncompleta) {
  Form().PrimeraActivacion = true;
  dialogos_->answers = {vb::vbNo};
  Form().show();
  for (int i = 0; i < 20 && dialogos_->shown.empty(); ++i) QCoreApplication::processEvents();
  ASSERT_EQ(dialogos_->shown.size(), 1u);
  EXPECT_EQ(dialogos_->shown[0].title, "Atencion!");
  Form().hide();
  Form().show();
  QCoreApplication::processEvents();
  EXPECT_EQ(dialogos_->shown.size(), 1u);
}

TEST_F(FormEnvio, DuranteLaTransmisionNoSeCierraNiSeReinicia) {
  Enter(0);
  Form().chkMail->setChecked(true);
  Form().show();
  bool visto = false;
  // The mail dialog opens while the run is still in progress.
  Form().AlMostrarMail = [&](envio::frmMailIMaestros&) {
    visto = true;
    Form().Parvix1_click("CANCELAR");
    EXPECT_EQ(Texto(3), "9");
    Form().close();
    EXPECT_TRUE(Form().isVisible());
    EXPECT_EQ(finalizado_, 0);
  };
  Escribir(3, "9");
  Form().Parvix1_click("GRABAR");
  EXPECT_TRUE(visto);
  // The transmission is closed: the close asks the mail dialog, which the operator keeps open.
  ASSERT_EQ(dialogos_->shown.size(), 1u) << Mensajes();
  EXPECT_EQ(dialogos_->shown[0].prompt, "Está seguro de cancelar en envío de E-Mail!!!");
  EXPECT_TRUE(Form().Motor().Exito());
  EXPECT_TRUE(Form().isVisible());
  EXPECT_EQ(finalizado_, 0);
}

// Keys and clicks given while a run finishes wait in the event queue: they are dropped with the
// run. One press runs one transmission, and the form then waits for a fresh action.
TEST_F(FormEnvio, LoQueSeTecleaDuranteLaTransmisionSeDescartaConElla) {
  Enter(0);
  Form().chkMail->setChecked(false);
  Form().show();
  Form().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
  int enviadas = 0;
  Form().Motor().AlEjecutar = [&](const std::string& sql) {
    if (sql.rfind("UPDATE MV_Transmisiones SET Registros_Enviados", 0) != 0) return;
    ++enviadas;
    for (int tecla : {Qt::Key_Return, Qt::Key_F2}) {
      QCoreApplication::postEvent(Campo(0), new QKeyEvent(QEvent::KeyPress, tecla, Qt::NoModifier));
      QCoreApplication::postEvent(Campo(0), new QKeyEvent(QEvent::KeyRelease, tecla, Qt::NoModifier));
    }
    QPushButton* grabar = Boton("GRABAR");
    const QPointF centro = QRectF(grabar->rect()).center();
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
      QCoreApplication::postEvent(grabar, new QMouseEvent(t, centro, grabar->mapToGlobal(centro), Qt::LeftButton,
                                                          t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                          Qt::NoModifier));
    QCoreApplication::postEvent(&Form(), new QCloseEvent);
  };
  QTest::keyClick(Campo(3), Qt::Key_F2);
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(enviadas, 1);
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE TIPO = 'M' AND TRANSMISION >= 6"),
            (std::vector<std::string>{"1"}));
  EXPECT_EQ(Texto(0), "7");
  EXPECT_FALSE(Boton("GRABAR")->isEnabled());
  EXPECT_TRUE(Form().isVisible());
  EXPECT_EQ(finalizado_, 0);
  EXPECT_TRUE(dialogos_->shown.empty()) << Mensajes();
  // A fresh action is taken as always.
  Form().Motor().AlEjecutar = nullptr;
  Enter(0);
  QTest::keyClick(Campo(3), Qt::Key_F2);
  EXPECT_TRUE(Form().Motor().Exito()) << Mensajes();
  EXPECT_EQ(Form().Motor().NumeroTransmision(), 7);
}

// A check box's shortcut followed at once by F2: the run goes with what the box shows when it
// starts, and nothing changes the box afterwards.
TEST_F(FormEnvio, UnAtajoSeguidoDeF2TransmiteLoQueMuestraLaCasilla) {
  struct Caso {
    Qt::Key tecla;
    QCheckBox* envio::FrmEnvioIMaestros::*casilla;
  };
  const Caso casos[] = {{Qt::Key_R, &envio::FrmEnvioIMaestros::ChkMovimientos},
                        {Qt::Key_T, &envio::FrmEnvioIMaestros::chkPrecios}};
  Form().chkMail->setChecked(false);
  Form().show();
  Form().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
  for (const Caso& c : casos) {
    QCheckBox* casilla = Form().*c.casilla;
    SCOPED_TRACE(casilla->text().toStdString());
    Enter(0);
    const bool antes = casilla->isChecked();
    int usado = -1;
    Form().Motor().AlEjecutar = [&](const std::string& sql) {
      if (usado < 0 && sql.rfind("INSERT INTO MV_TRANSMISIONES", 0) == 0)
        usado = c.tecla == Qt::Key_R ? Form().Motor().entradas.ChkMovimientos : Form().Motor().entradas.chkPrecios;
    };
    Campo(3)->setFocus();
    QTest::keyClick(Campo(3), c.tecla, Qt::AltModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    ASSERT_TRUE(Form().Motor().Exito()) << Mensajes();
    QTest::qWait(250);  // longer than a button's click animation
    EXPECT_EQ(usado, antes ? 0 : 1);
    EXPECT_EQ(casilla->isChecked(), usado == 1);
    casilla->setChecked(antes);
  }
}

// As a property: random sequences of keys and clicks, with keys given during the runs and
// shortcuts right before F2. After each action at most one run ran, only for F2 or GRABAR, with
// exactly what the form showed when the action came, and the boxes still show it afterwards.
TEST_F(FormEnvio, PropiedadUnaAccionUnaCorridaConLoQueMuestraElFormulario) {
  const unsigned semilla = SemillaDePrueba();
  SCOPED_TRACE(TrazaSemilla(semilla));
  std::mt19937 g(semilla);
  struct Vista {
    std::string numero, responsable, lista;
    bool retransmitir = false, precios = false, mail = false;
    bool operator==(const Vista&) const = default;
    std::string Texto() const {
      return numero + "|" + responsable + "|" + lista + "|" + (retransmitir ? "R" : "-") + (precios ? "P" : "-") +
             (mail ? "M" : "-");
    }
  };
  auto vista = [&] {
    return Vista{Texto(0), Texto(1), Texto(3), Form().ChkMovimientos->isChecked(), Form().chkPrecios->isChecked(),
                 Form().chkMail->isChecked()};
  };
  std::vector<Vista> corridas;
  std::string durante;  // what the test gives during the run in progress
  Form().AlMostrarMail = [](envio::frmMailIMaestros&) {};
  Form().Motor().AlEjecutar = [&](const std::string& sql) {
    if (sql.rfind("INSERT INTO MV_TRANSMISIONES", 0) == 0) {
      const auto& e = Form().Motor().entradas;
      corridas.push_back(Vista{e.Transmision, e.ResponsableEnvio, e.IdLista, e.ChkMovimientos == 1,
                               e.chkPrecios == 1, e.chkMail == 1});
    }
    const bool cierre = sql.rfind("UPDATE MV_Transmisiones SET Registros_Enviados", 0) == 0;
    if (durante.empty() || !(cierre || sql.rfind("UPDATE MV_TRANSMISIONES SET LOG=", 0) == 0)) return;
    // Keys handled while the run works, and keys left waiting in the queue when it ends.
    QWidget* foco = QApplication::focusWidget() ? QApplication::focusWidget() : &Form();
    if (durante == "teclas") {
      QTest::keyClick(foco, Qt::Key_R, Qt::AltModifier);
      QTest::keyClick(foco, Qt::Key_T, Qt::AltModifier);
      QTest::keyClick(foco, Qt::Key_Return);
      QTest::keyClick(foco, Qt::Key_F2);
    } else if (cierre) {
      for (int tecla : {Qt::Key_Return, Qt::Key_F2, Qt::Key_Space}) {
        QCoreApplication::postEvent(Campo(0), new QKeyEvent(QEvent::KeyPress, tecla, Qt::NoModifier));
        QCoreApplication::postEvent(Campo(0), new QKeyEvent(QEvent::KeyRelease, tecla, Qt::NoModifier));
      }
    }
    durante.clear();
  };
  Form().show();
  Form().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
  const Qt::Key atajos[] = {Qt::Key_R, Qt::Key_T};
  std::string hechas;
  for (int accion = 0; accion < 30; ++accion) {
    const Vista antes = vista();
    const size_t corridasAntes = corridas.size();
    bool puedeCorrer = false;
    std::string a;
    // Mostly a number validated and F2, so that runs come often.
    const int tipo = static_cast<int>(g() % 15);
    switch (tipo < 4 ? 0 : tipo < 8 ? 4 : tipo - 7) {
      case 0:
        a = "numero+Enter";
        Campo(0)->setFocus();
        Campo(0)->selectAll();
        // An existing transmission, or a number that does not exist (Enter proposes the next).
        QTest::keyClicks(Campo(0), std::to_string(g() % 4 == 0 ? 3 : 1000 + g() % 90000).c_str());
        QTest::keyClick(Campo(0), Qt::Key_Return);
        break;
      case 1: {
        const Qt::Key k = atajos[g() % 2];
        a = std::string("Alt+") + (k == Qt::Key_R ? "R" : "T");
        QTest::keyClick(QApplication::focusWidget(), k, Qt::AltModifier);
        break;
      }
      case 2: {
        QCheckBox* c = g() % 2 ? Form().ChkMovimientos : Form().chkMail;
        a = "clic " + c->text().toStdString();
        QTest::mouseClick(c, Qt::LeftButton);
        break;
      }
      case 3:
        a = "lista";
        if (Campo(3)->isEnabled()) {
          Campo(3)->setFocus();
          Campo(3)->selectAll();
          QTest::keyClicks(Campo(3), g() % 2 ? "1" : " ");
        }
        break;
      case 4:
      case 5: {
        // A shortcut at once followed by F2, or F2 alone; sometimes keys during the run.
        const bool atajo = g() % 2;
        durante = g() % 3 == 0 ? "teclas" : g() % 2 ? "cola" : "";
        a = std::string(atajo ? "atajo+" : "") + "F2" + (durante.empty() ? "" : " (" + durante + ")");
        const Vista alPulsar = [&] {
          if (!atajo) return vista();
          const Qt::Key k = atajos[g() % 2];
          QTest::keyClick(QApplication::focusWidget(), k, Qt::AltModifier);
          return vista();
        }();
        puedeCorrer = Boton("GRABAR")->isEnabled();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &Form(), Qt::Key_F2);
        if (atajo) QTest::qWait(150);  // past a button's click animation
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        if (corridas.size() > corridasAntes) {
          EXPECT_EQ(corridas.back().Texto(), alPulsar.Texto()) << hechas << a;
          EXPECT_EQ(Form().ChkMovimientos->isChecked(), corridas.back().retransmitir) << hechas << a;
          EXPECT_EQ(Form().chkPrecios->isChecked(), corridas.back().precios) << hechas << a;
        }
        break;
      }
      case 6:
        a = "GRABAR";
        puedeCorrer = Boton("GRABAR")->isEnabled();
        QTest::mouseClick(Boton("GRABAR"), Qt::LeftButton);
        if (corridas.size() > corridasAntes) {
          EXPECT_EQ(corridas.back().Texto(), antes.Texto()) << hechas << a;
        }
        break;
      default:
        a = "CANCELAR";
        QTest::mouseClick(Boton("CANCELAR"), Qt::LeftButton);
        break;
    }
    durante.clear();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    hechas += a + "; ";
    const size_t nuevas = corridas.size() - corridasAntes;
    EXPECT_LE(nuevas, puedeCorrer ? 1u : 0u) << hechas;
    if (nuevas > 0) {
      EXPECT_TRUE(Form().Motor().Exito()) << hechas << Mensajes();
      // The next number waits for a fresh action.
      EXPECT_EQ(Texto(0), std::to_string(Form().Motor().NumeroTransmision() + 1)) << hechas;
      EXPECT_FALSE(Boton("GRABAR")->isEnabled()) << hechas;
    }
    dialogos_->shown.clear();
  }
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE TIPO = 'M' AND TRANSMISION > 5"),
            std::vector<std::string>{std::to_string(corridas.size())});
}

TEST_F(FormEnvio, LaCarpetaElegidaLlenaElCampoDeUbicacion) {
  Enter(0);
  const std::string otra = carpeta_ + "/OTRA";
  std::filesystem::create_directories(otra);
  dialogos_->texts = {otra, carpeta_ + "/NO_EXISTE", ""};
  QTest::mouseClick(Form().cmdDir1, Qt::LeftButton);
  EXPECT_EQ(Texto(2), otra + "/*.dat");
  EXPECT_EQ(Form().Carpeta(), otra);
  QTest::mouseClick(Form().cmdDir1, Qt::LeftButton);
  ASSERT_EQ(dialogos_->shown.size(), 3u);
  EXPECT_EQ(dialogos_->shown[2].prompt, "No se puede acceder a la carpeta " + carpeta_ + "/NO_EXISTE.");
  QTest::mouseClick(Form().cmdDir1, Qt::LeftButton);
  EXPECT_EQ(Form().Carpeta(), otra);
}

TEST_F(FormEnvio, CerrarTerminaLaSesionUnaVez) {
  Form().show();
  QTest::mouseClick(Boton("CERRAR"), Qt::LeftButton);
  EXPECT_FALSE(Form().isVisible());
  EXPECT_EQ(finalizado_, 1);
  Form().show();
  Form().close();
  EXPECT_EQ(finalizado_, 1);
}

}  // namespace
}  // namespace prueba_envio
