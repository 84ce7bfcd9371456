// Windows-1252 text files with CR LF.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cerrno>
#include <functional>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include "outside/runtime/Cp1252.h"
#include "outside/runtime/TextFile.h"
#include "outside/runtime/VbError.h"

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
