// The parallel archive writer: entries of every awkward size come back byte for byte from a
// standard zip that other tools accept, the archive is as small as deflating each file in one
// stream, and whatever goes wrong in a thread reaches the result without leaving an archive.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "outside/zip/Compresor.h"
#include "outside/zip/Disco.h"
#include "tests/support/DiscoPequeno.h"
#include "tests/support/Semilla.h"
#include "tests/support/Zip.h"

namespace fs = std::filesystem;

namespace {

// Entry sizes below are built from it, so entries fall one byte short of, exactly on and one byte
// past a multiple of it.
constexpr size_t kB = zip32::Compresor::kBloque;

// Each test gets its own empty folder for sources and archive, and leaves the disk hook cleared
// for the next test.
class Compresor : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep separate test processes, and separate tests, out of
    // each other's folders.
    carpeta_ = fs::temp_directory_path() / ("velomar_compresor_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears whatever an earlier interrupted run with the same process id and test name left.
    fs::remove_all(carpeta_);
    fs::create_directories(carpeta_);
  }
  void TearDown() override {
    // Clears the hook here as well, so a test that stops on a failed assertion before clearing its
    // own hook does not pass injected disk errors on to the next test.
    zip32::EstablecerGanchoDisco({});
    fs::remove_all(carpeta_);
  }
  std::string Ruta(const std::string& nombre) const { return (carpeta_ / nombre).string(); }
  // The stream is a temporary, so it is closed and flushed at the end of the statement, before the
  // returned path is used.
  std::string Escribir(const std::string& nombre, const std::string& bytes) {
    std::ofstream(Ruta(nombre), std::ios::binary) << bytes;
    return Ruta(nombre);
  }
  // Sorted, so comparisons do not depend on the order the directory lists its entries in.
  std::vector<std::string> EnCarpeta() const {
    std::vector<std::string> r;
    for (const auto& e : fs::directory_iterator(carpeta_)) r.push_back(e.path().filename().string());
    std::sort(r.begin(), r.end());
    return r;
  }
  fs::path carpeta_;
};

// Keeps the low byte of each generator output, so the bytes are the same for a given seed and
// barely compress.
std::string Aleatorio(size_t n, unsigned semilla) {
  std::mt19937 g(semilla);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(g() & 0xFF);
  return s;
}

// Lines as the exports write them: codes, descriptions from a small vocabulary, amounts with a
// decimal comma, dates, tabs and CR LF.
std::string LineasDeExportacion(size_t n, unsigned semilla) {
  static const char* palabras[] = {"YERBA", "LECHE", "ACEITE", "HARINA", "AZUCAR", "ARROZ", "FIDEOS", "CAFE",
                                   "DESC.", "x 1 KG", "x 500 GR", "ENTERA", "LIGHT", "PACK", "SUELTO", "PREMIUM"};
  std::mt19937 g(semilla);
  std::string s;
  s.reserve(n + 200);
  // Codes start at 100001, and whole lines are appended until there are at least n bytes; n = 0
  // appends none and returns an empty string.
  for (long i = 1; s.size() < n; ++i) {
    std::string codigo = std::to_string(100000 + i);
    // Right-aligns the code in 25 columns: "100001" has 6 characters, so 19 spaces come before it.
    s += std::string(25 - codigo.size(), ' ') + codigo + "\t";
    // Two to four vocabulary words per description, separated by single spaces.
    for (int k = 0, m = 2 + static_cast<int>(g() % 3); k < m; ++k) s += std::string(k ? " " : "") + palabras[g() % 16];
    // The amount has an integer part from 0 to 99999 and two decimals from 10 to 99, for example
    // "4821,37".
    s += "\t" + std::to_string(g() % 100000) + "," + std::to_string(10 + g() % 90) + "\t";
    s += std::to_string(1 + g() % 28) + "/" + std::to_string(1 + g() % 12) + "/2026\t" + std::to_string(g() % 2) + "\t\r\n";
  }
  // Cuts the text to exactly n bytes, which can end in the middle of a line.
  s.resize(n);
  return s;
}

// The raw deflate size of `datos` in one stream at level 9: what a one-thread writer stores.
size_t UnSoloFlujo(const std::string& datos) {
  z_stream z{};
  // A window of -15 gives raw deflate with no zlib header or checksum, which is how a zip entry
  // stores it; level 9 with memory level 8.
  deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives enough room for a single Z_FINISH call to finish the whole stream.
  std::vector<unsigned char> salida(deflateBound(&z, datos.size()));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(datos.data()));
  z.avail_in = static_cast<uInt>(datos.size());
  z.next_out = salida.data();
  z.avail_out = static_cast<uInt>(salida.size());
  deflate(&z, Z_FINISH);
  const size_t n = z.total_out;
  deflateEnd(&z);
  return n;
}

TEST_F(Compresor, EntradasDeTodoTamanoVuelvenIgualesDeUnZipEstandar) {
  struct Caso {
    std::string nombre, bytes;
  };
  // Covers empty, one byte, around one block, incompressible, highly repetitive and text-like
  // entries.
  const std::vector<Caso> casos = {
      {"VACIO.DAT", ""},
      {"UNO.DAT", "x"},
      {"BLOQUE_MENOS_1.DAT", Aleatorio(kB - 1, 1)},
      {"BLOQUE.DAT", LineasDeExportacion(kB, 2)},
      {"BLOQUE_MAS_1.DAT", LineasDeExportacion(kB + 1, 3)},
      {"TRES_BLOQUES.DAT", LineasDeExportacion(3 * kB, 4)},
      {"ALEATORIO.DAT", Aleatorio(5 * 1024 * 1024 + 17, 5)},
      {"REPETIDO.DAT", std::string(6 * 1024 * 1024, 'a')},
      {"LINEAS.DAT", LineasDeExportacion(4 * 1024 * 1024 + 3, 6)},
  };
  // The folder is rebuilt for each thread count, so the file count checked at the end covers only
  // this pass.
  for (unsigned hilos : {1u, 4u}) {
    fs::remove_all(carpeta_);
    fs::create_directories(carpeta_);
    std::vector<std::string> orden;
    zip32::Compresor c(hilos);
    for (const auto& caso : casos) {
      // Entries are queued in the order of casos.
      c.Agregar(caso.nombre, Escribir(caso.nombre, caso.bytes));
      orden.push_back(caso.nombre);
    }
    // Written in an order other than the queuing one.
    std::swap(orden.front(), orden.back());
    // Collects the id of the thread on which Terminar calls the callback, each time it calls it
    // while waiting.
    std::vector<std::thread::id> cedio;
    auto r = c.Terminar(Ruta("Archivos.zip"), orden, [&] { cedio.push_back(std::this_thread::get_id()); });
    ASSERT_TRUE(r.ok) << r.error;
    // Entries in the archive follow the list given to Terminar, not the order they were queued in.
    EXPECT_EQ(soporte::EntradasZip(Ruta("Archivos.zip")), orden);
    for (const auto& caso : casos)
      EXPECT_TRUE(soporte::LeerEntradaZip(Ruta("Archivos.zip"), caso.nombre) == caso.bytes) << caso.nombre << " " << hilos;
    // Method 8 is deflate, which every entry uses, the empty and the one-byte entries included.
    for (const auto& e : r.entradas) EXPECT_EQ(e.metodo, 8) << e.nombre;
    // Local header of the first entry: general purpose flags record maximum compression.
    std::ifstream zip(Ruta("Archivos.zip"), std::ios::binary);
    unsigned char cabecera[8] = {};
    zip.read(reinterpret_cast<char*>(cabecera), sizeof cabecera);
    // Bytes 6 and 7 of the local header hold the flags; for deflate, bits 1 and 2 set to 1 and 0
    // (mask 0x06 giving 0x02) mean maximum compression.
    EXPECT_EQ(cabecera[6] & 0x06, 0x02);
    // The waiting yielded on the caller's thread only.
    EXPECT_FALSE(cedio.empty());
    for (const auto& id : cedio) EXPECT_EQ(id, std::this_thread::get_id());
    // Another tool accepts it, and nothing temporary is left beside it.
    const std::string orden_unzip = "unzip -tq '" + Ruta("Archivos.zip") + "' > /dev/null 2>&1";
    // unzip -t checks every entry's CRC and exits with 0 only if all of them pass; its output is
    // thrown away.
    EXPECT_EQ(std::system(orden_unzip.c_str()), 0) << "unzip -t";
    for (const auto& n : EnCarpeta()) EXPECT_EQ(n.find(".nuevo"), std::string::npos) << n;
    // The source files plus the archive, and nothing else.
    EXPECT_EQ(EnCarpeta().size(), casos.size() + 1);
  }
}

// Hands `bytes` to the stream in pieces of changing sizes, as an export's lines come.
void Entregar(zip32::Compresor::Flujo& f, const std::string& bytes, unsigned semilla) {
  std::mt19937 g(semilla);
  for (size_t i = 0; i < bytes.size();) {
    // Pieces of 1 to 3000 bytes, the last one trimmed to what is left; empty input makes no Copiar
    // call.
    const size_t n = std::min<size_t>(bytes.size() - i, 1 + g() % 3000);
    f.Copiar(std::string_view(bytes).substr(i, n));
    i += n;
  }
}

// Entries fed as they are written come back byte for byte, beside entries read from files.
TEST_F(Compresor, LasEntradasEscritasEnFlujoVuelvenIguales) {
  struct Caso {
    std::string nombre, bytes;
  };
  const std::vector<Caso> casos = {
      {"VACIO.DAT", ""},
      {"UNO.DAT", "x"},
      {"BLOQUE.DAT", LineasDeExportacion(kB, 11)},
      {"BLOQUE_MAS_1.DAT", LineasDeExportacion(kB + 1, 12)},
      {"TRES_BLOQUES.DAT", LineasDeExportacion(3 * kB, 13)},
      {"LINEAS.DAT", LineasDeExportacion(2 * 1024 * 1024 + 7, 14)},
  };
  for (unsigned hilos : {1u, 4u}) {
    fs::remove_all(carpeta_);
    fs::create_directories(carpeta_);
    zip32::Compresor c(hilos);
    // A file entry is queued first, so entries fed by stream are mixed with one read from disk.
    c.Agregar("ARCHIVO.DAT", Escribir("ARCHIVO.DAT", LineasDeExportacion(kB + 5, 15)));
    std::vector<std::string> orden{"ARCHIVO.DAT"};
    for (size_t i = 0; i < casos.size(); ++i) {
      const auto& caso = casos[i];
      auto f = c.AbrirFlujo(caso.nombre, Escribir(caso.nombre, caso.bytes));
      Entregar(*f, caso.bytes, static_cast<unsigned>(i));
      // Only Cerrar makes the entry count as added.
      f->Cerrar();
      EXPECT_TRUE(c.Agregada(caso.nombre));
      orden.push_back(caso.nombre);
    }
    auto r = c.Terminar(Ruta("Archivos.zip"), orden);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(soporte::EntradasZip(Ruta("Archivos.zip")), orden);
    for (const auto& caso : casos)
      EXPECT_TRUE(soporte::LeerEntradaZip(Ruta("Archivos.zip"), caso.nombre) == caso.bytes) << caso.nombre << " " << hilos;
    const std::string orden_unzip = "unzip -tq '" + Ruta("Archivos.zip") + "' > /dev/null 2>&1";
    EXPECT_EQ(std::system(orden_unzip.c_str()), 0) << "unzip -t";
  }
}

// A stream dropped before it was closed (its file failed) never reaches an archive; the table
// written again takes its place. One still open when the archive is made fails it.
TEST_F(Compresor, UnFlujoSinCerrarNoLlegaAlArchivo) {
  const std::string viejo = LineasDeExportacion(3 * kB + 9, 16), nuevo = LineasDeExportacion(kB / 2, 17);
  {
    zip32::Compresor c(2);
    {
      // The stream is destroyed at the end of this scope without Cerrar, so its entry is dropped.
      auto f = c.AbrirFlujo("T.DAT", Escribir("T.DAT", viejo));
      Entregar(*f, viejo, 1);
    }
    EXPECT_FALSE(c.Agregada("T.DAT"));
    // The dropped name can be opened again.
    auto otra = c.AbrirFlujo("T.DAT", Escribir("T.DAT", nuevo));
    Entregar(*otra, nuevo, 2);
    otra->Cerrar();
    {
      // Opened and dropped with nothing fed; it is not in the list given to Terminar, so it does
      // not fail the archive.
      auto sinNada = c.AbrirFlujo("U.DAT", Escribir("U.DAT", ""));
    }
    auto r = c.Terminar(Ruta("Archivos.zip"), {"T.DAT"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(soporte::LeerEntradaZip(Ruta("Archivos.zip"), "T.DAT") == nuevo);
  }
  // Removed so the final check that no archive exists proves something about the failures below.
  fs::remove(Ruta("Archivos.zip"));
  zip32::Compresor c(2);
  {
    auto f = c.AbrirFlujo("T.DAT", Escribir("T.DAT", viejo));
    Entregar(*f, viejo, 3);
  }
  // Listing an entry whose stream was dropped fails with "falta" and the entry's name.
  auto r = c.Terminar(Ruta("Archivos.zip"), {"T.DAT"});
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("falta T.DAT"), std::string::npos) << r.error;
  zip32::Compresor abierto(2);
  // This stream is still open when Terminar runs, neither closed nor destroyed.
  auto f = abierto.AbrirFlujo("T.DAT", Escribir("T.DAT", nuevo));
  Entregar(*f, nuevo, 4);
  r = abierto.Terminar(Ruta("Archivos.zip"), {"T.DAT"});
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("sin terminar"), std::string::npos) << r.error;
  EXPECT_FALSE(fs::exists(Ruta("Archivos.zip")));
}

TEST_F(Compresor, NoMasDeUnoPorCientoMayorQueUnSoloFlujo) {
  const std::string datos = LineasDeExportacion(8 * 1024 * 1024, 7);
  zip32::Compresor c(4);
  // The file on disk has a lowercase extension while the entry name is uppercase: the entry name
  // and the source path are given separately.
  c.Agregar("V_MA_ARTICULOS.DAT", Escribir("V_MA_ARTICULOS.dat", datos));
  auto r = c.Terminar(Ruta("Archivos.zip"), {"V_MA_ARTICULOS.DAT"});
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.entradas.size(), 1u);
  const size_t unico = UnSoloFlujo(datos);
  // Compressing in blocks may cost at most 1% over one level-9 stream of the same bytes.
  EXPECT_LE(static_cast<double>(r.entradas[0].tamanoComprimido), unico * 1.01)
      << r.entradas[0].tamanoComprimido << " frente a " << unico;
}

TEST_F(Compresor, ElErrorDeUnHiloLlegaAlResultadoSinDejarArchivo) {
  struct Caso {
    std::string nombre;
    std::function<void()> preparar;
    std::string mensaje;
  };
  const std::string grande = LineasDeExportacion(2 * 1024 * 1024, 8);
  // B.DAT is missing; a folder stands in its place; the hook fails the write of B.DAT; or the hook
  // fails the fsync of the folder. The hook returns the errno for the operation it is given, and 0
  // lets it go ahead.
  const Caso casos[] = {
      {"archivo inexistente", [] {}, "no se pudo leer"},
      {"carpeta en lugar de archivo", [&] { fs::create_directories(Ruta("B.DAT")); }, "no se pudo leer"},
      {"disco lleno",
       [] { zip32::EstablecerGanchoDisco([](const std::string& p) { return p == "escribir B.DAT" ? ENOSPC : 0; }); },
       "disco lleno"},
      {"disco lleno al instalar",
       [] { zip32::EstablecerGanchoDisco([](const std::string& p) { return p == "fsync carpeta" ? ENOSPC : 0; }); },
       "disco lleno"},
  };
  for (const auto& caso : casos) {
    fs::remove_all(carpeta_);
    fs::create_directories(carpeta_);
    Escribir("A.DAT", grande);
    // In the first two cases B.DAT must not be a regular file.
    if (caso.nombre != "archivo inexistente" && caso.nombre != "carpeta en lugar de archivo") Escribir("B.DAT", grande);
    caso.preparar();
    {
      // Three threads and three 2 MiB entries, so the failing entry is handled while the others
      // are still being compressed.
      zip32::Compresor c(3);
      c.Agregar("A.DAT", Ruta("A.DAT"));
      c.Agregar("B.DAT", Ruta("B.DAT"));
      c.Agregar("C.DAT", Escribir("C.DAT", grande));
      auto r = c.Terminar(Ruta("Archivos.zip"), {"A.DAT", "B.DAT", "C.DAT"});
      EXPECT_FALSE(r.ok) << caso.nombre;
      EXPECT_NE(r.error.find(caso.mensaje), std::string::npos) << caso.nombre << ": " << r.error;
    }
    // Cleared before the checks, so they see the real disk.
    zip32::EstablecerGanchoDisco({});
    EXPECT_FALSE(fs::exists(Ruta("Archivos.zip"))) << caso.nombre;
    for (const auto& n : EnCarpeta()) EXPECT_EQ(n.find(".nuevo"), std::string::npos) << caso.nombre << ": " << n;
  }
}

// A disk that fills up for real while the archive is written: the cause in Spanish.
TEST_F(Compresor, UnDiscoLlenoAlEscribirElArchivoSeDiceEnCastellano) {
  // Mounts a 64k file system at the folder, or the test is skipped with the reason.
  soporte::DiscoPequeno disco(Ruta("lleno"), "64k");
  if (!disco.Montado()) GTEST_SKIP() << disco.motivo;
  zip32::Compresor c(2);
  // 512 KiB of random bytes cannot deflate to under 64k, so the write really runs out of space.
  c.Agregar("A.DAT", Escribir("A.DAT", Aleatorio(512 * 1024, 3)));
  const auto r = c.Terminar(disco.Carpeta() + "/Archivos.zip", {"A.DAT"});
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("disco lleno"), std::string::npos) << r.error;
  // The English system text for the error must not come through.
  EXPECT_EQ(r.error.find("space"), std::string::npos) << r.error;
  EXPECT_TRUE(fs::is_empty(disco.Carpeta())) << "nothing of the archive is left behind";
}

TEST_F(Compresor, AbandonarOCancelarDetieneLosHilosSinEsperarAlTrabajo) {
  // 16 MiB of random bytes, so compression is still running when the compressor is destroyed or
  // cancelled.
  const std::string ruta = Escribir("GRANDE.DAT", Aleatorio(16 * 1024 * 1024, 9));
  {
    zip32::Compresor c(2);
    c.Agregar("GRANDE.DAT", ruta);
  }  // abandoned mid-work: the destructor joins
  zip32::Compresor c(2);
  c.Agregar("GRANDE.DAT", ruta);
  // Cancels while the large entry is still in progress.
  c.Cancelar();
  c.Agregar("OTRO.DAT", ruta);  // ignored once stopped
  EXPECT_FALSE(c.Agregada("OTRO.DAT"));
  auto r = c.Terminar(Ruta("Archivos.zip"), {"GRANDE.DAT"});
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("cancel"), std::string::npos) << r.error;
  // Only the source file is left: no archive and no temporaries.
  EXPECT_EQ(EnCarpeta(), (std::vector<std::string>{"GRANDE.DAT"}));
}

// An entry's stored bytes, as they are in the archive (the raw deflate stream).
std::string StreamDeLaEntrada(const std::string& archivo, const std::string& nombre) {
  int err = 0;
  zip_t* za = zip_open(archivo.c_str(), ZIP_RDONLY, &err);
  if (!za) return "<sin archivo>";
  // ZIP_FL_COMPRESSED reads the stored bytes without inflating them.
  zip_file_t* f = zip_fopen(za, nombre.c_str(), ZIP_FL_COMPRESSED);
  std::string r;
  if (f) {
    char buf[8192];
    zip_int64_t n;
    while ((n = zip_fread(f, buf, sizeof buf)) > 0) r.append(buf, static_cast<size_t>(n));
    zip_fclose(f);
  }
  // Closes the archive without writing anything back.
  zip_discard(za);
  return r;
}

// Inflates `stream` with zlib alone: it must be one deflate stream that ends exactly where the
// bytes end. "<...>" when it is not.
std::string InflarConZlib(const std::string& stream) {
  z_stream z{};
  // A raw window (-15) matches the stored entry bytes.
  if (inflateInit2(&z, -15) != Z_OK) return "<inflateInit2>";
  std::string r;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  int e = Z_OK;
  // The loop stops at Z_STREAM_END or at an error, such as Z_BUF_ERROR when the input runs out
  // before the stream ends.
  while (e == Z_OK) {
    char buf[16384];
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    e = inflate(&z, Z_NO_FLUSH);
    r.append(buf, sizeof buf - z.avail_out);
  }
  // Needs the stream end with no input left over: two deflate streams laid one after the other
  // would stop at the first with bytes remaining.
  const bool fin = e == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  return fin ? r : "<no es un flujo deflate completo: " + std::to_string(e) + ">";
}

// Blocks of any size, down to one byte, joined into one stream per entry that zlib, libzip and
// unzip read back: empty entries, entries of exactly one block and one more, incompressible and
// repeated bytes, entries read from files and fed as they are written.
TEST_F(Compresor, BloquesDeCualquierTamanoUnidosEnUnSoloFlujoQueLeenZlibYUnzip) {
  // The seed goes into the trace, so a failure can be replayed with it.
  const unsigned semilla = soporte::Semilla(41);
  SCOPED_TRACE(soporte::TextoSemilla(semilla));
  std::mt19937 g(semilla);
  for (size_t bloque : {size_t{1}, size_t{2}, size_t{7}, size_t{100}, size_t{4096}, size_t{65536 + 3}}) {
    SCOPED_TRACE("bloque de " + std::to_string(bloque));
    fs::remove_all(carpeta_);
    fs::create_directories(carpeta_);
    // At least 3000 bytes, or four blocks: block 1 gives 3000, and block 65539 gives 262156.
    const size_t tope = std::max<size_t>(3000, 4 * bloque);
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"VACIO.DAT", ""},
        {"UNO.DAT", "x"},
        {"BLOQUE.DAT", LineasDeExportacion(bloque, g())},
        {"BLOQUE_MAS_1.DAT", LineasDeExportacion(bloque + 1, g())},
        {"DOS_BLOQUES.DAT", Aleatorio(2 * bloque, g())},
        {"LINEAS.DAT", LineasDeExportacion(tope + g() % bloque, g())},
        {"ALEATORIO.DAT", Aleatorio(tope + g() % 999, g())},
        {"REPETIDO.DAT", std::string(tope + g() % 999, 'a')},
    };
    zip32::Compresor c(3, bloque);
    std::vector<std::string> orden;
    for (size_t i = 0; i < casos.size(); ++i) {
      const auto& [nombre, bytes] = casos[i];
      // UNO, BLOQUE_MAS_1, LINEAS and REPETIDO are fed by stream; the other four are read from
      // files.
      if (i % 2) {
        auto f = c.AbrirFlujo(nombre, Escribir(nombre, bytes));
        Entregar(*f, bytes, g());
        f->Cerrar();
      } else {
        c.Agregar(nombre, Escribir(nombre, bytes));
      }
      orden.push_back(nombre);
    }
    auto r = c.Terminar(Ruta("Archivos.zip"), orden);
    ASSERT_TRUE(r.ok) << r.error;
    for (const auto& [nombre, bytes] : casos) {
      // zlib alone must read the stored bytes as one complete stream; libzip must also return the
      // same bytes.
      EXPECT_TRUE(InflarConZlib(StreamDeLaEntrada(Ruta("Archivos.zip"), nombre)) == bytes) << nombre;
      EXPECT_TRUE(soporte::LeerEntradaZip(Ruta("Archivos.zip"), nombre) == bytes) << nombre;
    }
    const std::string orden_unzip = "unzip -tq '" + Ruta("Archivos.zip") + "' > /dev/null 2>&1";
    EXPECT_EQ(std::system(orden_unzip.c_str()), 0) << "unzip -t";
  }
}

// The archive of export-like files is no larger than the one zip -9 makes of the same files.
TEST_F(Compresor, NoMayorQueElZipNueveDeLosMismosArchivos) {
  const unsigned semilla = soporte::Semilla(43);
  SCOPED_TRACE(soporte::TextoSemilla(semilla));
  const std::vector<std::pair<std::string, size_t>> archivos = {
      {"V_MA_ARTICULOS.DAT", 3 * 1024 * 1024 + 77}, {"V_MA_PRECIOS.DAT", kB + 1},
      {"MA_CUENTAS.DAT", 200 * 1024}, {"TA_PAISES.DAT", 900}, {"B_ALIAS.DAT", 0}};
  zip32::Compresor c(4);
  std::vector<std::string> orden, rutas;
  for (size_t i = 0; i < archivos.size(); ++i) {
    // Adding i to the seed gives each file different content.
    rutas.push_back(Escribir(archivos[i].first, LineasDeExportacion(archivos[i].second, semilla + static_cast<unsigned>(i))));
    c.Agregar(archivos[i].first, rutas.back());
    orden.push_back(archivos[i].first);
  }
  // Both archives go into a subfolder, apart from the source files.
  fs::create_directories(Ruta("zip"));
  auto r = c.Terminar(Ruta("zip/Archivos.zip"), orden);
  ASSERT_TRUE(r.ok) << r.error;
  // -9 is maximum compression, -X leaves out extra file attributes, and -j stores bare names like
  // ours, so the two archives differ only in how they compress.
  std::string orden_zip = "zip -9 -q -X -j '" + Ruta("zip/Referencia.zip") + "'";
  for (const auto& ruta : rutas) orden_zip += " '" + ruta + "'";
  ASSERT_EQ(std::system(orden_zip.c_str()), 0) << orden_zip;
  EXPECT_LE(fs::file_size(Ruta("zip/Archivos.zip")), fs::file_size(Ruta("zip/Referencia.zip")));
}

}  // namespace
