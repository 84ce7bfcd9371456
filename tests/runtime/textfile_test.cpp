// Windows-1252 text files with CR LF.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <unistd.h>
#include <functional>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include "outside/runtime/Cp1252.h"
#include "outside/runtime/TextFile.h"
#include "outside/runtime/VbError.h"
#include "tests/support/Semilla.h"

using sys::TextFile;

namespace {

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void PutBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

long OpenError(const std::string& path, TextFile::Mode mode) {
  try {
    TextFile f(path, mode);
  } catch (const vb::VbError& e) {
    return e.number();
  }
  return 0;
}

class TextFileTest : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  std::string Path(const std::string& name) { return tmp.path().toStdString() + "/" + name; }
};

}  // namespace

TEST_F(TextFileTest, EveryHighByteSurvivesARoundTrip) {
  std::string all;
  for (int b = 0x80; b <= 0xFF; ++b) all.push_back(static_cast<char>(b));
  const std::string utf8 = sys::FromCp1252(all);
  EXPECT_EQ(sys::ToCp1252(utf8), all);
  // Through a file, as one line.
  const std::string path = Path("bytes.txt");
  PutBytes(path, all + "\r\n");
  std::string line;
  TextFile in(path, TextFile::Mode::Input);
  ASSERT_TRUE(in.readLine(line));
  EXPECT_EQ(line, utf8);
  EXPECT_FALSE(in.readLine(line));
  in.close();
  TextFile out(Path("copy.txt"), TextFile::Mode::Output);
  out.writeLine(line);
  out.close();
  EXPECT_EQ(Bytes(Path("copy.txt")), all + "\r\n");
}

TEST_F(TextFileTest, KnownCharactersAndUnencodableOnes) {
  EXPECT_EQ(sys::ToCp1252("€ Ñ ‘x’ … Ÿ"), "\x80 \xD1 \x91x\x92 \x85 \x9F");
  EXPECT_EQ(sys::FromCp1252("\x80\x8A\x81"), "€Š\u0081");
  EXPECT_EQ(sys::ToCp1252("a😀b"), "a?b");          // one "?" per character
  EXPECT_EQ(sys::ToCp1252("Ω中"), "??");
  EXPECT_EQ(sys::ToCp1252("\u0080"), "?");          // a C1 control the code page lacks
  EXPECT_EQ(sys::ToCp1252(std::string("x\xC3")), "x?");  // a cut UTF-8 sequence
}

TEST_F(TextFileTest, LinesEndInCrLfAndAnyLineEndIsRead) {
  const std::string path = Path("lines.txt");
  sys::WriteAllLines(path, {"año", "", "fin"});
  EXPECT_EQ(Bytes(path), "a\xF1o\r\n\r\nfin\r\n");
  EXPECT_EQ(sys::ReadAllLines(path), (std::vector<std::string>{"año", "", "fin"}));

  PutBytes(path, "a\rb\nc\r\n\r\nd");
  EXPECT_EQ(sys::ReadAllLines(path), (std::vector<std::string>{"a", "b", "c", "", "d"}));
  PutBytes(path, "");
  EXPECT_TRUE(sys::ReadAllLines(path).empty());
}

TEST_F(TextFileTest, AppendKeepsOutputReplaces) {
  const std::string path = Path("log.txt");
  {
    TextFile f(path, TextFile::Mode::Append);  // creates
    f.write("uno");
    f.write(";");
    f.writeLine("dos");
    f.flush();
    EXPECT_EQ(Bytes(path), "uno;dos\r\n");  // flushed before close
  }
  {
    TextFile f(path, TextFile::Mode::Append);
    f.writeLine("tres");
  }
  EXPECT_EQ(Bytes(path), "uno;dos\r\ntres\r\n");
  {
    TextFile f(path, TextFile::Mode::Output);
    f.writeLine("nuevo");
  }
  EXPECT_EQ(Bytes(path), "nuevo\r\n");
}

TEST_F(TextFileTest, OpenErrorsAreVbErrors) {
  EXPECT_EQ(OpenError(Path("missing.txt"), TextFile::Mode::Input), 53);
  EXPECT_EQ(OpenError(Path("nofolder/x.txt"), TextFile::Mode::Input), 76);
  EXPECT_EQ(OpenError(Path("nofolder/x.txt"), TextFile::Mode::Output), 76);
  EXPECT_EQ(OpenError(tmp.path().toStdString(), TextFile::Mode::Input), 75);  // a folder
  EXPECT_EQ(OpenError("", TextFile::Mode::Output), 75);
  if (::geteuid() != 0) {
    const std::string ro = Path("ro.txt");
    PutBytes(ro, "x");
    ::chmod(ro.c_str(), 0444);
    EXPECT_EQ(OpenError(ro, TextFile::Mode::Output), 75);
  }
  TextFile closed;
  EXPECT_THROW(closed.writeLine("x"), vb::VbError);
  TextFile twice(Path("t.txt"), TextFile::Mode::Output);
  EXPECT_THROW(twice.open(Path("t2.txt"), TextFile::Mode::Output), vb::VbError);
}

// What the system says of a failed write, flush, sync or close decides the error: the
// operator acts differently on a full disk than on a folder he may not write to.
TEST(TextFileErrors, TheSystemErrorDecidesTheNumber) {
  struct Caso {
    int err;
    long numero;
  };
  for (const Caso& c : {Caso{ENOSPC, 61}, Caso{EDQUOT, 61}, Caso{EROFS, 75}, Caso{EACCES, 75}, Caso{EPERM, 75},
                        Caso{EIO, 75}}) {
    SCOPED_TRACE(c.err);
    const vb::VbError e = sys::ErrorDeEscritura(c.err);
    EXPECT_EQ(e.number(), c.numero);
    EXPECT_EQ(e.description(), vb::ErrorText(c.numero));
  }
}

TEST_F(TextFileTest, AFullDiskIsReportedAsSuchWhereverTheWriteFails) {
  // /dev/full accepts the open and fails every write that reaches it with "no space".
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  struct Caso {
    const char* donde;
    std::function<void(TextFile&)> hacer;
  };
  const std::string grande(1 << 20, 'x');  // more than the buffer: the write itself fails
  for (const Caso& c : {Caso{"write", [&](TextFile& f) { f.writeLine(grande); }},
                        Caso{"flush", [](TextFile& f) { f.writeLine("dato"); f.flush(); }},
                        Caso{"close", [](TextFile& f) { f.writeLine("dato"); f.close(); }}}) {
    SCOPED_TRACE(c.donde);
    TextFile f("/dev/full", TextFile::Mode::Output);
    try {
      c.hacer(f);
      ADD_FAILURE() << "reported success";
    } catch (const vb::VbError& e) {
      EXPECT_EQ(e.number(), 61);
      EXPECT_EQ(e.description(), "Disco lleno");
    }
  }
}

TEST_F(TextFileTest, NamesAreFoundRegardlessOfCase) {
  PutBytes(Path("CONSULTAS.VQX"), "linea\r\n");
  EXPECT_EQ(sys::ReadAllLines(Path("consultas.vqx")), (std::vector<std::string>{"linea"}));
  // Append to the existing file, not a second one beside it.
  {
    TextFile f(Path("Consultas.Vqx"), TextFile::Mode::Append);
    f.writeLine("otra");
  }
  EXPECT_EQ(Bytes(Path("CONSULTAS.VQX")), "linea\r\notra\r\n");
}

// The export, program and images folders are shared: a link planted under one of the program's
// names is replaced by the program's file, never written through, whether it points at a file
// elsewhere or at one that does not exist yet.
TEST_F(TextFileTest, OutputReplacesAPlantedLinkAndNeverWritesThroughIt) {
  QTemporaryDir fuera;
  const std::string victima = fuera.path().toStdString() + "/victima.txt";
  const std::string ausente = fuera.path().toStdString() + "/nueva.txt";
  PutBytes(victima, "de otro\r\n");
  struct Caso {
    const char* nombre;
    std::string apunta;
    std::function<void(const std::string&)> escribir;
  };
  const std::vector<Caso> casos = {
      {"V_TA_UNIDAD.dat", victima, [](const std::string& p) { TextFile f(p, TextFile::Mode::Output); f.writeLine("fila"); f.close(); }},
      {"ControlMA.dat", ausente, [](const std::string& p) { TextFile f(p, TextFile::Mode::Output); f.writeLine("fila"); }},
      {"CONSULTASLEN.VQX", victima, [](const std::string& p) { sys::WriteAllLines(p, {"fila"}); }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    const std::string ruta = Path(c.nombre);
    ASSERT_EQ(::symlink(c.apunta.c_str(), ruta.c_str()), 0);
    c.escribir(ruta);
    struct stat st {};
    ASSERT_EQ(::lstat(ruta.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link stands";
    EXPECT_EQ(Bytes(ruta), "fila\r\n");
    EXPECT_EQ(Bytes(victima), "de otro\r\n");
    EXPECT_NE(::access(ausente.c_str(), F_OK), 0) << "created through a dangling link";
  }
  // Nothing of the writes stays beside the files.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.path().toStdString()), {}), 3);
}

// A log or list the program appends to is refused when a link stands under its name.
TEST_F(TextFileTest, AppendRefusesALinkWithASpanishMessage) {
  QTemporaryDir fuera;
  const std::string victima = fuera.path().toStdString() + "/victima.txt";
  PutBytes(victima, "de otro\r\n");
  const std::string ruta = Path("BASES.TXT");
  ASSERT_EQ(::symlink(victima.c_str(), ruta.c_str()), 0);
  try {
    TextFile f(ruta, TextFile::Mode::Append);
    f.writeLine("fila");
    ADD_FAILURE() << "written through the link";
  } catch (const vb::VbError& e) {
    EXPECT_EQ(e.number(), 75);
    EXPECT_NE(e.description().find("enlace"), std::string::npos) << e.description();
  }
  EXPECT_EQ(Bytes(victima), "de otro\r\n");
}

// A file being written replaces the old one only once complete: until then readers see the old
// one whole, and a write abandoned by an error leaves it as it was.
TEST_F(TextFileTest, OutputReplacesTheOldFileOnlyWhenComplete) {
  const std::string ruta = Path("ControlMA.dat");
  PutBytes(ruta, "viejo\r\n");
  {
    TextFile f(ruta, TextFile::Mode::Output);
    f.writeLine("nuevo");
    f.flush();
    EXPECT_EQ(Bytes(ruta), "viejo\r\n");
    f.close();
  }
  EXPECT_EQ(Bytes(ruta), "nuevo\r\n");
  try {
    TextFile f(ruta, TextFile::Mode::Output);
    f.writeLine("a medias");
    throw std::runtime_error("falla");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(Bytes(ruta), "nuevo\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.path().toStdString()), {}), 1);
}

// Property: whatever mix of plain files, links to files elsewhere and dangling links stands
// under the names written, every name ends a plain file with the new text and nothing outside
// the folder changes.
TEST_F(TextFileTest, PropertyNoWriteEverLeavesTheFolder) {
  const unsigned seed = soporte::Semilla();
  SCOPED_TRACE(soporte::TextoSemilla(seed));
  std::mt19937 azar(seed);
  QTemporaryDir fuera;
  const std::string otro = fuera.path().toStdString();
  for (int i = 0; i < 40; ++i) {
    const std::string nombre = "T" + std::to_string(i) + ".dat";
    const std::string ruta = Path(nombre);
    const std::string afuera = otro + "/" + nombre;
    switch (azar() % 4) {
      case 0: break;
      case 1: PutBytes(ruta, "viejo"); break;
      case 2: PutBytes(afuera, "ajeno"); ::symlink(afuera.c_str(), ruta.c_str()); break;
      default: ::symlink(afuera.c_str(), ruta.c_str()); break;
    }
    const std::string texto = "fila " + std::to_string(azar());
    switch (azar() % 3) {
      case 0: sys::WriteAllLines(ruta, {texto}); break;
      case 1: { TextFile f(ruta, TextFile::Mode::Output); f.writeLine(texto); f.close(); } break;
      default: { TextFile f(ruta, TextFile::Mode::Output); f.writeLine(texto); } break;
    }
    struct stat st {};
    ASSERT_EQ(::lstat(ruta.c_str(), &st), 0) << nombre;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << nombre;
    EXPECT_EQ(Bytes(ruta), texto + "\r\n") << nombre;
  }
  for (const auto& e : std::filesystem::directory_iterator(otro)) EXPECT_EQ(Bytes(e.path().string()), "ajeno") << e.path();
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.path().toStdString()), {}), 40);
}
