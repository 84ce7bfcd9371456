// Program, temporary and export folders, and file names found regardless of case.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "outside/runtime/Paths.h"

namespace fs = std::filesystem;

namespace {

class PathsTest : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  std::string root;
  void SetUp() override {
    root = tmp.path().toStdString();
    fs::create_directories(root + "/Datos/SubCarpeta");
    std::ofstream(root + "/Datos/SubCarpeta/Archivo.TXT") << "x";
    unsetenv("VELOMAR_HOME");
    unsetenv("VELOMAR_ENVIAR");
    sys::SetProgramFolder("");
  }
  void TearDown() override {
    unsetenv("VELOMAR_HOME");
    unsetenv("VELOMAR_ENVIAR");
    sys::SetProgramFolder("");
  }
};

// The whole file under a new name, renamed into place: a link standing at the name is
// replaced and its target left alone; a failure leaves the file as it was and nothing beside it.
TEST_F(PathsTest, ReplaceFileReplacesALinkAndKeepsTheFileOnFailure) {
  const std::string dir = root + "/Datos";
  std::ofstream(dir + "/ajeno.txt") << "del operador";
  fs::create_symlink(dir + "/ajeno.txt", dir + "/foto.jpg");
  ASSERT_EQ(sys::ReplaceFile(dir + "/foto.jpg", "nueva"), 0);
  EXPECT_FALSE(fs::is_symlink(dir + "/foto.jpg"));
  auto leer = [](const std::string& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(leer(dir + "/foto.jpg"), "nueva");
  EXPECT_EQ(leer(dir + "/ajeno.txt"), "del operador");
  EXPECT_EQ(fs::status(dir + "/foto.jpg").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);

  // A name that cannot take a file (a folder there): the error, and nothing left behind.
  fs::create_directories(dir + "/ocupado");
  std::ofstream(dir + "/ocupado/x") << "x";
  EXPECT_NE(sys::ReplaceFile(dir + "/ocupado", "y"), 0);
  EXPECT_TRUE(fs::is_directory(dir + "/ocupado"));
  EXPECT_EQ(sys::ReplaceFile(dir + "/no-existe/foto.jpg", "y"), ENOENT);
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_NE(e.path().filename().string().rfind(".~", 0), 0u) << e.path();
  EXPECT_EQ(sys::SystemErrorText(ENOSPC), "disco lleno");
  EXPECT_EQ(sys::SystemErrorText(EFBIG), "el archivo supera el tamaño permitido");
}

}  // namespace

TEST_F(PathsTest, ResolveIgnoresCaseInEveryComponent) {
  const std::string real = root + "/Datos/SubCarpeta/Archivo.TXT";
  EXPECT_EQ(sys::ResolvePath(root + "/datos/subcarpeta/archivo.txt"), real);
  EXPECT_EQ(sys::ResolvePath(root + "\\DATOS\\SUBCARPETA\\ARCHIVO.TXT"), real);
  EXPECT_EQ(sys::ResolvePath(real), real);
  // A name not there keeps what it is written as, under the folders that are found.
  EXPECT_EQ(sys::ResolvePath(root + "/datos/Nuevo.txt"), root + "/Datos/Nuevo.txt");
  EXPECT_EQ(sys::ResolvePath(root + "/nada/x/y"), root + "/nada/x/y");
  EXPECT_TRUE(sys::FileExists(root + "/DATOS/subcarpeta/ARCHIVO.txt"));
  EXPECT_FALSE(sys::FileExists(root + "/datos/subcarpeta"));  // a folder is not a file
  EXPECT_TRUE(sys::FolderExists(root + "/datos/subcarpeta"));
  EXPECT_FALSE(sys::FileExists(""));
  EXPECT_FALSE(sys::FileExists(root + "/datos/otro.txt"));
}

TEST_F(PathsTest, ResolveRelativeToTheWorkingFolder) {
  const fs::path old = fs::current_path();
  fs::current_path(root);
  EXPECT_EQ(sys::ResolvePath("DATOS/subcarpeta/archivo.txt"), "Datos/SubCarpeta/Archivo.TXT");
  fs::current_path(old);
}

TEST_F(PathsTest, ProgramAndExportFolders) {
  // Without settings: the executable's folder.
  EXPECT_EQ(sys::ProgramFolder(), fs::canonical("/proc/self/exe").parent_path().string());
  setenv("VELOMAR_HOME", (root + "/").c_str(), 1);
  EXPECT_EQ(sys::ProgramFolder(), root);
  EXPECT_EQ(sys::EnviarFolder(), root + "/ENVIAR");
  EXPECT_EQ(sys::NormalizePath("C:\\ENVIAR\\ControlMA.dat"), root + "/ENVIAR/ControlMA.dat");
  EXPECT_EQ(sys::NormalizePath("c:\\enviar"), root + "/ENVIAR");
  EXPECT_EQ(sys::NormalizePath("C:\\ENVIAR2\\x"), "C:/ENVIAR2/x");
  setenv("VELOMAR_ENVIAR", "/srv/envios/", 1);
  EXPECT_EQ(sys::EnviarFolder(), "/srv/envios");
  EXPECT_EQ(sys::NormalizePath("C:\\ENVIAR\\A.dat"), "/srv/envios/A.dat");
  sys::SetProgramFolder("/opt/velomar/");
  EXPECT_EQ(sys::ProgramFolder(), "/opt/velomar");
}

TEST_F(PathsTest, TempFolderIsPrivatePerUser) {
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  setenv("TMPDIR", root.c_str(), 1);
  const std::string t = sys::TempFolder();
  EXPECT_EQ(t, root + "/velomar-" + std::to_string(::geteuid()));
  struct stat st {};
  ASSERT_EQ(::stat(t.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A folder of that name left open to others is closed again.
  ::chmod(t.c_str(), 0777);
  EXPECT_EQ(sys::TempFolder(), t);
  ASSERT_EQ(::stat(t.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A link in its place is not followed.
  fs::remove(t);
  fs::create_directory_symlink(root + "/Datos", t);
  const std::string other = sys::TempFolder();
  EXPECT_NE(other, t);
  ASSERT_EQ(::lstat(other.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  if (other.rfind(root, 0) == 0) fs::remove_all(other);
  if (old) setenv("TMPDIR", saved.c_str(), 1); else unsetenv("TMPDIR");
}

TEST(JoinPathTest, OneSeparator) {
  EXPECT_EQ(sys::JoinPath("/a/", "/b.txt"), "/a/b.txt");
  EXPECT_EQ(sys::JoinPath("/a", "b.txt"), "/a/b.txt");
  EXPECT_EQ(sys::JoinPath("/", "b"), "/b");
  EXPECT_EQ(sys::JoinPath("", "b"), "b");
  EXPECT_EQ(sys::JoinPath("C:\\x\\", "y"), "C:/x/y");
}
