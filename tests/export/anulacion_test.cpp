// Annulment: kind "M" undoes what a master-data transmission marked; kind "T" resets the 33
// tables and deletes the auxiliary application rows of that number only; any other kind does
// nothing; a cancel or an error leaves everything as it was.
#include <algorithm>

#include "tests/export/BaseExport.h"

namespace prueba_envio {
namespace {

class Anulacion : public BaseExport {};

// The first export marks rows with 15, so the annulment has marks to undo; the first unit keeps 3,
// which belongs to another transmission.
TEST_F(Anulacion, TipoMDesmarcaLoDeEsaTransmisionYLaAnula) {
  motor_->TransmitirMaestros();
  ASSERT_TRUE(motor_->Exito()) << motor_->MensajeError();
  ASSERT_EQ(Consultar("SELECT TRANSMISION FROM V_TA_UNIDAD ORDER BY ID"), (std::vector<std::string>{"3", "15", "15"}));
  // Marked and still unfinished, as its tables exported one by one leave it: only an
  // unfinished transmission is annulled.
  EjecutarSql(base_, "UPDATE MV_TRANSMISIONES SET FECHAFIN = NULL WHERE TRANSMISION = 15");
  // Clearing the record keeps only the annulment's own statements for the WHERE check below.
  sentencias_.clear();
  EXPECT_TRUE(motor_->AnularTransmision(15, "M"));
  // Only the rows marked 15 go back to 0; the row marked 3 keeps its number.
  EXPECT_EQ(Consultar("SELECT TRANSMISION FROM V_TA_UNIDAD ORDER BY ID"), (std::vector<std::string>{"3", "0", "0"}));
  EXPECT_EQ(Consultar("SELECT TRANSMISION FROM MA_CUENTAS ORDER BY ID"), (std::vector<std::string>{"3", "0", "0"}));
  EXPECT_EQ(Consultar("SELECT TRANSMISION FROM TA_PAISES ORDER BY CODIGO"), (std::vector<std::string>{"0", "0", "0"}));
  // Prices of 15 are reset, while those of 40, a kind T transmission, stay as they were.
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM V_MA_PRECIOS WHERE TRANSMISION = 15"), (std::vector<std::string>{"0"}));
  EXPECT_EQ(Consultar("SELECT TRANSMISION FROM V_MA_PRECIOS WHERE TRANSMISION = 40"), (std::vector<std::string>{"40"}));
  // Only transmission 15's row is flagged as annulled: "M1" for it, "T0" for 40.
  EXPECT_EQ(Consultar("SELECT TIPO || ANULADO FROM MV_TRANSMISIONES WHERE TRANSMISION IN (15, 40) ORDER BY TRANSMISION"),
            (std::vector<std::string>{"M1", "T0"}));
  // Every recorded statement must carry a WHERE, so no update resets a whole table.
  for (const auto& s : sentencias_)
    EXPECT_TRUE(s.find("WHERE") != std::string::npos || s.find("where") != std::string::npos) << s;
  // The progress window is opened before the work and closed at the end.
  EXPECT_EQ(avisos_.ventana.front(), "Mostrar:Anulando Transmision...");
  EXPECT_EQ(avisos_.ventana.back(), "Cerrar");
}

TEST_F(Anulacion, TipoTSoloTocaLasFilasDeEseNumero) {
  // The kind is given in lower case here and is still treated as "T".
  EXPECT_TRUE(motor_->AnularTransmision(40, "t"));
  EXPECT_EQ(Consultar("SELECT TRANSMISION FROM MV_ASIENTOS ORDER BY rowid"), (std::vector<std::string>{"0", "0", "0"}));
  // The row marked 3 and the NULL row are left as they were; only the other rows become 0.
  EXPECT_EQ(Consultar("SELECT IDLISTA || '=' || IFNULL(TRANSMISION, '') FROM V_MA_PRECIOS ORDER BY ID"),
            (std::vector<std::string>{"   1=3", "   1=0", "   1=", "   2=0"}));
  EXPECT_EQ(Consultar("SELECT CLAVE || '=' || TRANSMISION FROM TA_CONFIGURACION WHERE TRANSMISION IS NOT NULL ORDER BY CLAVE"),
            (std::vector<std::string>{"DIGITOS_CODIGO=0", "DIGITOS_CUIT=0"}));
  // Applications keep their number; only the auxiliary rows of transmission 40 go.
  EXPECT_EQ(Consultar("SELECT TRANSMISION FROM MV_APLICACION"), (std::vector<std::string>{"40"}));
  // Application 3 appears only under 41, so its row survives.
  EXPECT_EQ(Consultar("SELECT TRANSMISION || '/' || IDAPLICACION FROM AUX_MV_APLICACION_TR"),
            (std::vector<std::string>{"41/3"}));
  // Rows of other transmissions are untouched.
  EXPECT_EQ(Consultar("SELECT TRANSMISION FROM V_TA_UNIDAD ORDER BY ID"), (std::vector<std::string>{"3", "0", ""}));
  EXPECT_EQ(Consultar("SELECT TIPO || ANULADO FROM MV_TRANSMISIONES WHERE TRANSMISION = 40"),
            (std::vector<std::string>{"T1"}));
}

// The DELETE picks rows by IDAPLICACION taken from transmission 40's rows, so application 1's row
// filed under 41 is removed as well.
TEST_F(Anulacion, TipoTBorraTodaAplicacionQueLaTransmisionLlevo) {
  // Application 1 travelled in transmission 40; its row filed under 41 goes with it, while
  // application 3, only in 41, stays.
  EjecutarSql(base_, "INSERT INTO AUX_MV_APLICACION_TR (TRANSMISION, IDAPLICACION) VALUES (41, 1)");
  EXPECT_TRUE(motor_->AnularTransmision(40, "T"));
  EXPECT_EQ(Consultar("SELECT TRANSMISION || '/' || IDAPLICACION FROM AUX_MV_APLICACION_TR"),
            (std::vector<std::string>{"41/3"}));
  const std::vector<std::string> esperadas = {
      "DELETE AUX_MV_APLICACION_TR WHERE IDAPLICACION IN (SELECT IDAPLICACION FROM AUX_MV_APLICACION_TR WHERE "
      "TRANSMISION = 40)",
      "update MV_ASIENTOS set transmision = 0 WHERE TRANSMISION = 40",
      "update MV_TRANSMISIONES set anulado = 1 where transmision = 40 and tipo = 'T'",
  };
  // Whole statement texts are compared, but their order among the recorded ones is not checked.
  for (const auto& e : esperadas)
    EXPECT_NE(std::find(sentencias_.begin(), sentencias_.end(), e), sentencias_.end()) << e;
}

// An unknown or empty kind returns false before any statement, window or dialog.
TEST_F(Anulacion, OtroTipoNoHaceNada) {
  EXPECT_FALSE(motor_->AnularTransmision(40, "X"));
  EXPECT_FALSE(motor_->AnularTransmision(40, ""));
  EXPECT_TRUE(sentencias_.empty());
  EXPECT_TRUE(avisos_.ventana.empty());
  EXPECT_TRUE(dialogos_->shown.empty());
}

TEST_F(Anulacion, CancelarNoDejaNadaAMedias) {
  // The sixth ActualizarProgreso call (index 5, counted from 0) reports a cancel in the middle of
  // the work.
  avisos_.cancelarEn = 5;
  EXPECT_FALSE(motor_->AnularTransmision(40, "T"));
  // All three counts match the seed, so the work done before the cancel was undone.
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM MV_ASIENTOS WHERE TRANSMISION = 40"), (std::vector<std::string>{"2"}));
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM AUX_MV_APLICACION_TR"), (std::vector<std::string>{"3"}));
  EXPECT_EQ(Consultar("SELECT ANULADO FROM MV_TRANSMISIONES WHERE TRANSMISION = 40"), (std::vector<std::string>{"0"}));
  // Done again without cancelling, it finishes the work.
  avisos_.cancelarEn = -1;
  // The call counter keeps running from the first attempt, but -1 never matches it, so this run is
  // not cancelled.
  EXPECT_TRUE(motor_->AnularTransmision(40, "T"));
  EXPECT_EQ(Consultar("SELECT ANULADO FROM MV_TRANSMISIONES WHERE TRANSMISION = 40"), (std::vector<std::string>{"1"}));
}

TEST_F(Anulacion, UnErrorSeMuestraYNoSeAnula) {
  // The trigger aborts any change to TRANSMISION in V_TA_BANCOS, one of the tables a kind T
  // annulment resets.
  EjecutarSql(base_,
              "CREATE TRIGGER falla BEFORE UPDATE OF TRANSMISION ON V_TA_BANCOS "
              "BEGIN SELECT RAISE(ABORT, 'falla provocada'); END;");
  EXPECT_FALSE(motor_->AnularTransmision(40, "T"));
  // The database's error text reaches the user through a dialog.
  EXPECT_NE(Mensajes().find("falla provocada"), std::string::npos) << Mensajes();
  // The updates made before the failing one are undone.
  EXPECT_EQ(Consultar("SELECT COUNT(*) FROM MV_ASIENTOS WHERE TRANSMISION = 40"), (std::vector<std::string>{"2"}));
  EXPECT_EQ(Consultar("SELECT ANULADO FROM MV_TRANSMISIONES WHERE TRANSMISION = 40"), (std::vector<std::string>{"0"}));
}

}  // namespace
}  // namespace prueba_envio
