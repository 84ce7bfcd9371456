// The common error dialog: answers, message, title and the KZERR.LOG line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>

#include "outside/helpers/FuncionesGenerales.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/Regional.h"
#include "outside/runtime/VbError.h"

namespace fs = std::filesystem;
using helpers::FuncionesGenerales;

namespace {

// Each test gets a scripted dialog source whose queued answers stand in for the operator, a
// private temporary folder, and a FuncionesGenerales whose error log is redirected into that
// folder.
class HelpersTratarError : public ::testing::Test {
 protected:
  void SetUp() override {
    // Resets the regional settings to their defaults so the log's timestamp keeps the dd/dd/dddd
    // dd:dd:dd shape the regexes below expect.
    sys::Regional::set(sys::Regional{});
    dir_ = fs::temp_directory_path() / ("velomar_te_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    // Each test reads only its own log lines; TearDown removes the whole folder.
    f_.ArchivoErrores = (dir_ / "KZERR.LOG").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // Members are built in declaration order, so guion_ must stay above override_, which is
  // constructed from it.
  std::shared_ptr<ui::ScriptedDialogs> guion_ = std::make_shared<ui::ScriptedDialogs>();
  ui::DialogsOverride override_{guion_};
  fs::path dir_;
  FuncionesGenerales f_;
};

TEST_F(HelpersTratarError, AnswersAreReturnedShownAndLogged) {
  // Row pairs the scripted answer with the optional dialog style passed in and the word the log
  // line should name for that answer.
  struct Row { int answer; std::optional<int> style; const char* word; };
  const Row rows[] = {{4, {}, "Reintentar"}, {5, {}, "Ignorar"}, {3, {}, "Abortar"}, {1, 0, ""},
                      {6, 4, "S\xED"}, {7, 4, "No"}, {2, 1, "Cancelar"}};
  std::string esperado;
  for (const Row& r : rows) {
    guion_->answers.push_back(r.answer);
    int out = -1;
    // TratarError returns the operator's answer and also stores it through the out pointer.
    EXPECT_EQ(f_.TratarError(vb::VbError(53, " No se encontró el archivo ", "Velomar"), r.style,
                             std::string("AbrirRecordset"), &out),
              r.answer);
    EXPECT_EQ(out, r.answer);
    ASSERT_FALSE(guion_->shown.empty());
    const ui::Shown& s = guion_->shown.back();
    EXPECT_EQ(s.prompt, "Ha ocurrido el Siguiente Error (53) No se encontró el archivo");
    EXPECT_EQ(s.title, "Velomar - AbrirRecordset Aviso al operador!!!");
    // With no style given, the dialog is shown with style 18.
    EXPECT_EQ(s.style, r.style.value_or(18));
    // The log line carries the routine after " - " and the prompt text; answer 1 has no word, so
    // its line ends right after "Respondi\xF3 : ".
    esperado += std::string(" Rutina: - AbrirRecordset Mensaje Ha ocurrido el Siguiente Error (53) No se encontr\xF3"
                            " el archivo Respondi\xF3 : ") + r.word + "\r\n";
  }
  // One CR LF line per call, in Windows-1252, each starting with the regional date and time.
  const std::string log = Bytes(f_.ArchivoErrores);
  const std::regex linea(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d( Rutina: [^\r\n]*\r\n))");
  std::string sinFechas;
  // Group 1 drops the timestamp and keeps the text from the space before "Rutina:" through the CR
  // LF.
  for (std::sregex_iterator it(log.begin(), log.end(), linea), end; it != end; ++it) sinFechas += (*it)[1];
  EXPECT_EQ(sinFechas, esperado);
  // The timestamp is 19 bytes (10 for the date, a space, 8 for the time), so this proves that
  // every byte of the log belongs to a matched line and nothing else was written.
  EXPECT_EQ(sinFechas.size() + 19 * std::size(rows), log.size());
}

TEST_F(HelpersTratarError, WithoutRoutineAndWithNegativeNumbers) {
  guion_->answers.push_back(5);
  EXPECT_EQ(f_.TratarError(vb::VbError(-2147467259, "Error no especificado", "Proveedor")), 5);
  EXPECT_EQ(guion_->shown.back().prompt, "Ha ocurrido el Siguiente Error (-2147467259) Error no especificado");
  // Without a routine the title is just the source, and the log shows "Rutina:" followed by two
  // spaces.
  EXPECT_EQ(guion_->shown.back().title, "Proveedor Aviso al operador!!!");
  const std::string log = Bytes(f_.ArchivoErrores);
  EXPECT_NE(log.find(" Rutina:  Mensaje Ha ocurrido el Siguiente Error (-2147467259) Error no especificado"
                     " Respondi\xF3 : Ignorar\r\n"),
            std::string::npos)
      << log;
}

TEST_F(HelpersTratarError, ADescriptionOfSeveralLinesIsLoggedOnOneLine) {
  guion_->answers.push_back(4);
  // The prompt keeps the control characters; in the log each of CR, LF and tab becomes a space, so
  // "primera\r\nsegunda\tfin" turns into "primera  segunda fin".
  f_.TratarError(vb::VbError(91, "primera\r\nsegunda\tfin", "Velomar"), std::nullopt, std::string("Exportar"));
  EXPECT_EQ(guion_->shown.back().prompt, "Ha ocurrido el Siguiente Error (91) primera\r\nsegunda\tfin");
  const std::string log = Bytes(f_.ArchivoErrores);
  const std::regex linea(
      "\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d Rutina: - Exportar Mensaje Ha ocurrido el Siguiente Error "
      "\\(91\\) primera  segunda fin Respondi\xF3 : Reintentar\r\n");
  EXPECT_TRUE(std::regex_match(log, linea)) << log;
}

// Covers three password forms: a plain Pwd= value up to ';', a braced PWD={...} value that itself
// contains ';', and PassWord with blanks around '='; the UId value stays visible.
TEST_F(HelpersTratarError, PasswordsInTheDescriptionAreHidden) {
  guion_->answers.push_back(3);
  f_.TratarError(vb::VbError(-2147467259, "Fallo al abrir Provider=SQLOLEDB;Server=s;UId=sa;Pwd=Secreto1;"
                                          " o DRIVER={FreeTDS};PWD={Otro;Secreto} PassWord = tercero",
                             "Velomar"));
  const std::string prompt = guion_->shown.back().prompt;
  const std::string log = Bytes(f_.ArchivoErrores);
  for (const std::string& texto : {prompt, log}) {
    for (const char* secreto : {"Secreto1", "Otro", "tercero"})
      EXPECT_EQ(texto.find(secreto), std::string::npos) << texto;
  }
  EXPECT_NE(prompt.find("UId=sa;Pwd=****;"), std::string::npos) << prompt;
}

// Error 0 returns 0 without showing a dialog, and the log file is not even created.
TEST_F(HelpersTratarError, ErrorZeroShowsAndLogsNothing) {
  int out = -1;
  EXPECT_EQ(f_.TratarError(vb::VbError(0, "", ""), {}, std::string("X"), &out), 0);
  EXPECT_EQ(out, 0);
  EXPECT_TRUE(guion_->shown.empty());
  EXPECT_FALSE(fs::exists(f_.ArchivoErrores));
}

// The log's folder does not exist; TratarError must still show the dialog and return the answer
// rather than fail.
TEST_F(HelpersTratarError, AnUnwritableLogLosesOnlyTheLine) {
  f_.ArchivoErrores = (dir_ / "no-existe" / "KZERR.LOG").string();
  guion_->answers.push_back(4);
  EXPECT_EQ(f_.TratarError(vb::VbError(75, "Error de acceso", "Velomar")), 4);
}

// A FuncionesGenerales built with defaults logs into a folder one level below $TMPDIR; the test
// restores TMPDIR afterwards.
TEST_F(HelpersTratarError, DefaultLogIsInThePerUserTemporaryFolder) {
  const char* antes = std::getenv("TMPDIR");
  const std::string guardado = antes ? antes : "";
  setenv("TMPDIR", dir_.c_str(), 1);
  FuncionesGenerales f;
  guion_->answers.push_back(3);
  f.TratarError(vb::VbError(13, "No coinciden los tipos", "Velomar"));
  const fs::path log = fs::path(sys::TempFolder()) / "KZERR.LOG";
  EXPECT_EQ(log.parent_path().parent_path(), dir_);
  EXPECT_NE(Bytes(log).find("Respondi\xF3 : Abortar\r\n"), std::string::npos);
  if (antes) setenv("TMPDIR", guardado.c_str(), 1);
  else unsetenv("TMPDIR");
}

// Trace: step 1 throws once, retry (4) runs it again and it passes; step 2's runtime_error is
// ignored (5) and its text reaches the second prompt; step 3 runs; step 4 aborts (3), so step 5
// never runs and RunSteps returns false.
TEST_F(HelpersTratarError, DrivesTheStepRunner) {
  // A handler answering retry runs the failing step again; ignore goes on; abort leaves.
  guion_->answers = {4, 5, 3};
  int intentos = 0, despues = 0, nunca = 0;
  auto handler = [&](const vb::VbError& e) { return f_.TratarError(e, {}, std::string("Paso")); };
  bool completo = vb::RunSteps({[&] { if (++intentos < 2) throw vb::VbError::of(53); },
                                [&] { throw std::runtime_error("falla"); },
                                [&] { ++despues; },
                                [&] { throw vb::VbError::of(6); },
                                [&] { ++nunca; }},
                               handler);
  EXPECT_FALSE(completo);
  EXPECT_EQ(intentos, 2);
  EXPECT_EQ(despues, 1);
  EXPECT_EQ(nunca, 0);
  ASSERT_EQ(guion_->shown.size(), 3u);
  EXPECT_NE(guion_->shown[1].prompt.find("falla"), std::string::npos);
}

}  // namespace
