// The texts the engine builds without a database: control-file column lines, selections,
// the rendering of one value in a .dat line, the transmission number check.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "export/Transmision.h"
#include "outside/data/Ado.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Regional.h"
#include "outside/runtime/VbError.h"

namespace {

using envio::MotorTransmision;

// Each column named ID or IMAGEN, in any case, is dropped. Each kept name is followed by " | "
// unless it is the list's last entry, and is bracketed when it holds a space or hyphen, again
// unless it is last. So {"CUENTA","DEBE-HABER","ID"} gives "CUENTA | [DEBE-HABER] | ": the dropped
// ID still counts as last, while {"IMAGEN","CODIGO"} gives just "CODIGO".
TEST(LineaColumnas, SaltaIdEImagenYCorcheteaSalvoLaUltima) {
  struct Caso {
    std::vector<std::string> columnas;
    std::string linea;
  };
  const Caso casos[] = {
      {{"ID", "CODIGO", "DESCRIPCION", "IMAGEN"}, "CODIGO | DESCRIPCION | "},
      {{"CUENTA", "DEBE-HABER", "IMPORTE"}, "CUENTA | [DEBE-HABER] | IMPORTE"},
      {{"CUENTA", "DEBE-HABER"}, "CUENTA | DEBE-HABER"},
      {{"NUMERO ASIENTO", "CUENTA"}, "[NUMERO ASIENTO] | CUENTA"},
      {{"ID", "IMAGEN"}, ""},
      {{"Id", "imagen"}, ""},
      {{"CÓDIGO", "Año"}, "CÓDIGO | Año"},
      // Bracketed unless it is the table's very last column, a left-out one included.
      {{"CUENTA", "DEBE-HABER", "ID"}, "CUENTA | [DEBE-HABER] | "},
      {{"Debe-Haber", "numero asiento"}, "[Debe-Haber] | numero asiento"},
      {{"NUMERO ASIENTO"}, "NUMERO ASIENTO"},
      {{"IMAGEN", "CODIGO"}, "CODIGO"},
      {{}, ""},
  };
  // The whole returned line is compared, so the trailing separator and the spacing are part of
  // what is checked.
  for (const auto& c : casos) EXPECT_EQ(MotorTransmision::LineaColumnas(c.columnas), c.linea);
}

// The expected statements are compared byte for byte, so their doubled spaces and the spacing
// around with(nolock) matter. Some tables get the "@ADMIN_" prefix; a list value of "1" is padded
// to four characters; with a list, V_MA_ARTICULOS and S_TA_EQUIV are joined with V_MA_Precios.
TEST(SentenciaSeleccion, TextosExactosPorReglaRetransmisionYLista) {
  // C selects rows with TRANSMISION 0 or NULL; the cases that pass " " instead get no WHERE from
  // it.
  const std::string C = " WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) ";
  struct Caso {
    std::string tabla, condicion, lista, sql;
  };
  const Caso casos[] = {
      {"V_TA_UNIDAD", C, "", "SELECT * FROM V_TA_UNIDAD  with(nolock)  WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) "},
      {"V_TA_UNIDAD", " ", "", "SELECT * FROM V_TA_UNIDAD  with(nolock)  "},
      {"V_TA_DEPOSITO", C, "", "SELECT * FROM @ADMIN_V_TA_DEPOSITO  with(nolock)  WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) "},
      {"V_TA_FAMILIAS", " ", "1", "SELECT * FROM @ADMIN_V_TA_FAMILIAS  with(nolock)  "},
      {"MA_CUENTAS", C, "", "SELECT * FROM @ADMIN_MA_CUENTAS with(nolock)   WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) "},
      {"V_MA_PRECIOS", C, "", "SELECT * FROM V_MA_PRECIOS with(nolock)   WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) "},
      {"V_MA_PRECIOS", C, "1",
       "SELECT * FROM V_MA_PRECIOS with(nolock)  WHERE (TRANSMISION=0 OR TRANSMISION IS NULL)  and IDLISTA = '   1' "},
      {"V_MA_PRECIOSCAB", " ", "1", "SELECT * FROM V_MA_PRECIOSCAB with(nolock)   where  IDLISTA = '   1' "},
      {"V_MA_ARTICULOS", C, "", "SELECT * FROM V_MA_ARTICULOS with(nolock)  WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) "},
      {"V_MA_ARTICULOS", C, "1",
       "SELECT * FROM V_MA_ARTICULOS V_MA_ARTICULOS with(nolock)  INNER JOIN V_MA_Precios ON "
       "V_MA_ARTICULOS.IDARTICULO = V_MA_Precios.IdArticulo  and IDLISTA = '   1' "},
      {"S_TA_EQUIV", " ", "1",
       "SELECT * FROM S_TA_EQUIV S_TA_EQUIV with(nolock)  INNER JOIN V_MA_Precios ON "
       "S_TA_EQUIV.IDARTICULO = V_MA_Precios.IdArticulo  where  IDLISTA = '   1' "},
      {"S_TA_EQUIV", C, "", "SELECT * FROM S_TA_EQUIV with(nolock)   WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) "},
      // A typed list cannot leave its quotes.
      {"V_MA_PRECIOS", C, "1' OR '1'='1",
       "SELECT * FROM V_MA_PRECIOS with(nolock)  WHERE (TRANSMISION=0 OR TRANSMISION IS NULL)  and IDLISTA = "
       "'1'' OR ''1''=''1' "},
      {"TA_CONFIGURACION", C, "",
       "SELECT * FROM TA_CONFIGURACION with(nolock)   WHERE( (TRANSMISION=0 OR TRANSMISION IS NULL) ) AND CLAVE LIKE "
       "'%DIGITOS%'"},
      {"TA_CONFIGURACION", " ", "", "SELECT * FROM TA_CONFIGURACION with(nolock)   WHERE CLAVE LIKE '%DIGITOS%'"},
      {"V_MV_CPTEACCIONES", " ", "", "SELECT * FROM V_MV_CPTEACCIONES  WHERE TIPO_ACCION='B' "},
      {"MV_APLICACION", C, "",
       "SELECT * FROM MV_APLICACION with(nolock)   WHERE (TRANSMISION=0 OR TRANSMISION IS NULL)  AND  LTRIM(UNEGOCIO) = "
       "'1'"},
      {"MV_ASIENTOS", C, "",
       "SELECT * FROM MV_ASIENTOS with(nolock) WHERE (TRANSMISION=0 OR TRANSMISION IS NULL)  AND LTRIM(UNEGOCIO ) ='1' "
       "ORDER BY PERIODO, TIPO_REG, MES_OPERATIVO, [NUMERO ASIENTO], SECUENCIA, CUENTA"},
      {"MV_ASIENTOSCCOSTO", " ", "",
       "SELECT * FROM MV_ASIENTOSCCOSTO with(nolock) WHERE (TRANSMISION<>0 OR TRANSMISION=0 OR TRANSMISION IS NULL)  and "
       "LTRIM(UNEGOCIO) = '1' ORDER BY PERIODO, TIPO_REG, MES_OPERATIVO, [NUMERO ASIENTO], SECUENCIA, CUENTA"},
  };
  // The fourth argument "1" is the value the MV_ tables compare with LTRIM(UNEGOCIO). The message
  // brackets the condition and list so a blank one is visible on failure.
  for (const auto& c : casos)
    EXPECT_EQ(MotorTransmision::SentenciaSeleccion(c.tabla, c.condicion, c.lista, "1"), c.sql)
        << c.tabla << " [" << c.condicion << "] [" << c.lista << "]";
}

// AgregarValorExport appends the text of one value to a .dat line, chosen by the ADO column type;
// with default regional settings decimals use a comma and dates read dd/MM/yyyy.
TEST(ValorExport, NuloBooleanoNumerosFechasYTextos) {
  // Reset first so regional settings left by another test cannot change the expected texts.
  sys::Regional::set(sys::Regional{});
  // The text is parsed with a point; the expected "12,5" shows trailing zeros dropped and the
  // regional comma used.
  vb::Decimal doceYMedio = vb::Decimal::fromText("12.5000");
  struct Caso {
    vb::Variant valor;
    int tipo;
    std::string texto;
  };
  // Null gives the word NULL for any type. A tab becomes one space and CR LF two spaces. Binary
  // becomes uppercase hex: {0x0A, 0xFF} gives "0AFF". Currency::fromScaled(12345000) gives
  // "1234,5", a scale of 10000. A Single keeps 7 digits, so 12345678 gives "1,234568E+07". A date
  // of 30/12/1899 gives only its time.
  const Caso casos[] = {
      {vb::Variant::null(), ado::adVarChar, "NULL"},
      {vb::Variant::null(), ado::adBoolean, "NULL"},
      {vb::Variant(true), ado::adBoolean, "1"},
      {vb::Variant(false), ado::adBoolean, "0"},
      {vb::Variant(static_cast<int32_t>(0)), ado::adBoolean, "0"},
      {vb::Variant(static_cast<int32_t>(1)), ado::adBoolean, "1"},
      {vb::Variant(static_cast<int32_t>(15)), ado::adInteger, "15"},
      {vb::Variant(static_cast<int32_t>(-7)), ado::adInteger, "-7"},
      {vb::Variant(doceYMedio), ado::adNumeric, "12,5"},
      {vb::Variant(-250.75), ado::adDouble, "-250,75"},
      {vb::Variant(vb::Date::fromParts(2005, 9, 28)), ado::adDBTimeStamp, "28/09/2005"},
      {vb::Variant(vb::Date::fromParts(2005, 9, 28, 14, 5, 3)), ado::adDBTimeStamp, "28/09/2005 14:05:03"},
      {vb::Variant("   1"), ado::adChar, "   1"},
      {vb::Variant("a\tb"), ado::adVarChar, "a b"},
      {vb::Variant("línea 1\r\nlínea 2"), ado::adVarChar, "línea 1  línea 2"},
      {vb::Variant("Ñandú"), ado::adVarChar, "Ñandú"},
      {vb::Variant(""), ado::adVarChar, ""},
      {vb::Variant(vb::Bytes{0x0A, 0xFF}), ado::adLongVarBinary, "0AFF"},
      // Booleans stored as texts or numbers: only the "false" words and 0 give 0.
      {vb::Variant("N"), ado::adBoolean, "0"},
      {vb::Variant("Falso"), ado::adBoolean, "0"},
      {vb::Variant("S"), ado::adBoolean, "1"},
      {vb::Variant(0.0), ado::adBoolean, "0"},
      // A Boolean value in a column that is not Boolean keeps VB's text.
      {vb::Variant(true), ado::adVarChar, "True"},
      {vb::Variant(static_cast<int16_t>(-3)), ado::adSmallInt, "-3"},
      // Currency and decimals: no thousands separator, no trailing zeros.
      {vb::Variant(vb::Currency::fromScaled(12345000)), ado::adCurrency, "1234,5"},
      {vb::Variant(vb::Currency::fromScaled(-5000)), ado::adCurrency, "-0,5"},
      {vb::Variant(vb::Currency::fromScaled(1000000)), ado::adCurrency, "100"},
      {vb::Variant(vb::Decimal::fromText("-0.0100")), ado::adNumeric, "-0,01"},
      {vb::Variant(1234567.25), ado::adDouble, "1234567,25"},
      {vb::Variant(1e20), ado::adDouble, "1E+20"},
      {vb::Variant(0.00001), ado::adDouble, "1E-05"},
      // A 64-bit integer beyond a Long keeps all its digits.
      {vb::Variant(static_cast<int64_t>(1234567890123456LL)), ado::adBigInt, "1234567890123456"},
      {vb::Variant(static_cast<int64_t>(-3000000000LL)), ado::adBigInt, "-3000000000"},
      {vb::Variant(static_cast<int64_t>(42)), ado::adBigInt, "42"},
      // A single-precision column has the 7 digits of a Single.
      {vb::Variant(static_cast<double>(0.1f)), ado::adSingle, "0,1"},
      {vb::Variant(static_cast<double>(-2.5f)), ado::adSingle, "-2,5"},
      {vb::Variant(static_cast<double>(12345678.0f)), ado::adSingle, "1,234568E+07"},
      {vb::Variant(static_cast<double>(1e-5f)), ado::adSingle, "1E-05"},
      {vb::Variant(static_cast<double>(3.0f)), ado::adSingle, "3"},
      // A time alone is written without a date; midnight of a date without a time.
      {vb::Variant(vb::Date::fromParts(1899, 12, 30, 8, 5, 0)), ado::adDBTimeStamp, "08:05:00"},
      {vb::Variant(vb::Date::fromParts(2026, 12, 31, 0, 0, 0)), ado::adDBTimeStamp, "31/12/2026"},
  };
  for (const auto& c : casos) {
    // Starting from "x" checks that the value is appended to the line rather than replacing it.
    std::string linea = "x";
    MotorTransmision::AgregarValorExport(linea, c.valor, c.tipo);
    EXPECT_EQ(linea, "x" + c.texto) << "tipo " << c.tipo;
  }
}

// The same function follows changed regional settings: a point for decimals, month-first dates
// with hyphens, and the time format's dots, so 14:05:03 gives "14.05.03".
TEST(ValorExport, NumerosYFechasSiguenLaConfiguracionRegional) {
  sys::Regional r;
  r.shortDate = "MM-dd-yyyy";
  r.timeFormat = "hh.mm.ss";
  r.decimal = '.';
  r.thousands = ',';
  sys::Regional::set(r);
  struct Caso {
    vb::Variant valor;
    int tipo;
    std::string texto;
  };
  const Caso casos[] = {
      {vb::Variant(-250.75), ado::adDouble, "-250.75"},
      {vb::Variant(vb::Currency::fromScaled(12345000)), ado::adCurrency, "1234.5"},
      {vb::Variant(vb::Decimal::fromText("12.5000")), ado::adNumeric, "12.5"},
      {vb::Variant(vb::Date::fromParts(2005, 9, 28)), ado::adDBTimeStamp, "09-28-2005"},
      {vb::Variant(vb::Date::fromParts(2005, 9, 28, 14, 5, 3)), ado::adDBTimeStamp, "09-28-2005 14.05.03"},
  };
  for (const auto& c : casos) {
    std::string linea;
    MotorTransmision::AgregarValorExport(linea, c.valor, c.tipo);
    EXPECT_EQ(linea, c.texto) << "tipo " << c.tipo;
  }
  // Restored so later tests in the same process see the default settings again.
  sys::Regional::set(sys::Regional{});
}

// ComprimirArchivosDat packs the exported .dat files into one archive under uppercase member names
// in a fixed order, and removes the files it packed.
TEST(ComprimirArchivosDat, LosTreintaMiembrosEnSuOrdenYConSusNombres) {
  // The receiving program reads the archive's members under these names, in this order.
  const std::vector<std::string> miembros = {
      "CONTROLMA.DAT",       "V_TA_UNIDAD.DAT",      "V_TA_RUBROS.DAT",        "V_TA_TIPOARTICULO.DAT",
      "V_TA_POLITICAPRECIOS.DAT", "V_TA_PERCEPCION.DAT", "V_TA_FAMILIAS.DAT", "V_MA_INSUMOS.DAT",
      "V_MA_INSUMOSTAREAS.DAT", "V_TA_TARIFAFLETE.DAT", "MA_CUENTAS.DAT",      "MA_CUENTASADIC.DAT",
      "V_MA_ARTICULOS.DAT",  "TA_ESTADOS.DAT",       "TA_PAISES.DAT",          "TA_TIPODOCUMENTO.DAT",
      "TA_CONDIVA.DAT",      "V_TA_CPRA_VTA.DAT",    "V_TA_CATEGORIA.DAT",     "V_TA_VENDEDORES.DAT",
      "V_TA_MOTIVOCPRA.DAT", "V_TA_MOTIVOVTA.DAT",   "V_TA_DEPOSITO.DAT",      "V_TA_TAREAS.DAT",
      "V_TA_TECNICOS.DAT",   "V_MA_PRECIOSCAB.DAT",  "V_MA_PRECIOS.DAT",       "S_TA_EQUIV.DAT",
      "B_ALIAS.DAT",         "B_CODIGOS.DAT"};
  // QTemporaryDir removes the folder and what is left in it when it goes out of scope.
  QTemporaryDir dir;
  const std::string carpeta = dir.path().toStdString() + "/";
  auto escribir = [&](const std::string& nombre, const std::string& texto) {
    std::ofstream(carpeta + nombre, std::ios::binary) << texto;
  };
  // Written as the export names them (the table, then ".dat"), in reverse order; plus a stranger.
  for (auto it = miembros.rbegin(); it != miembros.rend(); ++it) {
    // Strips ".DAT" (4 characters). The control file is written as "ControlMA.dat" and the rest
    // with a lowercase ".dat", so the uppercase member names come from the function itself.
    // Writing them in reverse means the expected order cannot come from the order in which the
    // files were created.
    const std::string base = it->substr(0, it->size() - 4);
    escribir(base == "CONTROLMA" ? "ControlMA.dat" : base + ".dat", base + "\t\r\n");
  }
  escribir("OTRA.DAT", "no viaja");
  // The "*.DAT" pattern still finds the lowercase ".dat" files, as the thirty entries show.
  envio::ResultadoZip r = envio::ComprimirArchivosDat(carpeta, "*.DAT", carpeta + "Archivos.zip");
  ASSERT_TRUE(r.ok) << r.error;
  // entradas holds the member names in the order they were written to the archive.
  EXPECT_EQ(r.entradas, miembros);
  std::vector<std::string> quedan;
  for (const auto& e : std::filesystem::directory_iterator(dir.path().toStdString()))
    quedan.push_back(e.path().filename().string());
  std::sort(quedan.begin(), quedan.end());
  // Only the archive and OTRA.DAT remain. The thirty packed files were removed, and OTRA.DAT was
  // left out though it matches the pattern.
  EXPECT_EQ(quedan, (std::vector<std::string>{"Archivos.zip", "OTRA.DAT"}));
}

// This order differs from the archive's member order. For example, V_TA_TARIFAFLETE comes before
// TA_ESTADOS here but after V_MA_INSUMOSTAREAS in the archive.
TEST(TablasMaestras, OrdenDeLasSeccionesDeControlYDeLasExportaciones) {
  const std::vector<std::string> orden = {
      "V_TA_UNIDAD",    "V_TA_RUBROS",       "V_TA_TIPOARTICULO", "V_TA_POLITICAPRECIOS", "V_TA_PERCEPCION",
      "V_TA_FAMILIAS",  "V_TA_TARIFAFLETE",  "TA_ESTADOS",        "TA_PAISES",            "TA_TIPODOCUMENTO",
      "TA_CONDIVA",     "V_TA_CPRA_VTA",     "V_TA_CATEGORIA",    "V_TA_VENDEDORES",      "V_TA_MOTIVOCPRA",
      "V_TA_MOTIVOVTA", "V_TA_DEPOSITO",     "V_TA_TECNICOS",     "MA_CUENTAS",           "MA_CUENTASADIC",
      "V_TA_TAREAS",    "V_MA_INSUMOS",      "V_MA_INSUMOSTAREAS", "V_MA_ARTICULOS",      "S_TA_EQUIV",
      "V_MA_PRECIOSCAB", "V_MA_PRECIOS"};
  EXPECT_EQ(std::vector<std::string>(envio::kTablasMaestras.begin(), envio::kTablasMaestras.end()), orden);
  // The optional tables run B_CODIGOS then B_ALIAS, the reverse of their order among the archive
  // members.
  EXPECT_EQ(std::vector<std::string>(envio::kTablasOpcionales.begin(), envio::kTablasOpcionales.end()),
            (std::vector<std::string>{"B_CODIGOS", "B_ALIAS"}));
}

// NumeroTransmisionValido trims surrounding spaces and returns the number. It throws VbError for
// anything else: empty, zero, negative, fractional, spaced or non-numeric text, or ten digits.
// kNumeroTransmisionMaximo is the nine-digit 999999999.
TEST(NumeroTransmision, SoloEnterosPositivosDeHastaNueveCifras) {
  EXPECT_EQ(envio::NumeroTransmisionValido("15"), 15);
  EXPECT_EQ(envio::NumeroTransmisionValido("  16 "), 16);
  EXPECT_EQ(envio::NumeroTransmisionValido("999999999"), envio::kNumeroTransmisionMaximo);
  // The next number stays within the range the check accepts, or there is none.
  const std::pair<long, long> siguientes[] = {{-4, 1}, {0, 1}, {15, 16}, {999999998, 999999999}, {999999999, 0},
                                              {1000000005, 0}};
  for (const auto& [ultimo, siguiente] : siguientes) {
    EXPECT_EQ(envio::NumeroTransmisionSiguiente(ultimo), siguiente) << ultimo;
    // Only a positive next number is run through the check; 0 stands for none and would throw.
    if (siguiente > 0) {
      EXPECT_EQ(envio::NumeroTransmisionValido(std::to_string(siguiente)), siguiente);
    }
  }
  for (const char* malo : {"", "   ", "0", "-3", "1.5", "15; DELETE FROM MA_CUENTAS", "1234567890", "1 5", "abc"}) {
    EXPECT_THROW(envio::NumeroTransmisionValido(malo), vb::VbError) << malo;
  }
}

// PedirClaveZip puts the answer in clave and returns 0, keeping at most the buffer size minus one
// characters. An empty answer returns 1 and leaves clave as it was.
TEST(PedirClaveZip, RespuestaCortadaAlBufferOVaciaEsSinClave) {
  auto dialogos = std::make_shared<ui::ScriptedDialogs>();
  // While sobre lives, the dialogs the code shows take their answers from dialogos->texts, in
  // order, and record each prompt in shown.
  ui::DialogsOverride sobre(dialogos);
  dialogos->texts = {"secreta", "", "muy larga para el buffer"};
  std::string clave;
  EXPECT_EQ(envio::PedirClaveZip(clave, 80, "", "a.zip"), 0);
  EXPECT_EQ(clave, "secreta");
  clave = "sin tocar";
  EXPECT_EQ(envio::PedirClaveZip(clave, 80, "", "a.zip"), 1);
  EXPECT_EQ(clave, "sin tocar");
  // A buffer of 4 keeps 3 characters, "muy", as a C buffer that needs room for its terminator.
  EXPECT_EQ(envio::PedirClaveZip(clave, 4, "", "a.zip"), 0);
  EXPECT_EQ(clave, "muy");
  // One dialog per call, the empty answer included.
  ASSERT_EQ(dialogos->shown.size(), 3u);
  EXPECT_EQ(dialogos->shown[0].prompt, "Por Favor ingrese el PassWord!!!");
}

}  // namespace
