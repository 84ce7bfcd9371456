// The archive's deflate alone, on the run's own files (not a test; prints figures). Each way of
// deflating cuts every file into blocks as the archive writer does and deflates them one after
// another on one thread; it prints the deflated size against zlib 9 in one stream per file (what
// zip -9 stores) and the CPU per input byte. Then the archive writer itself, on all its threads,
// makes an archive of the files: its size and the process's CPU per byte.
//
//   velomar-bench-compresion FILE...   (say, the .dat files of an unattended run at 500,000 articles)
#include <libdeflate.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "outside/zip/Compresor.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> gArchivos;
size_t gBytes = 0;

double CpuDelHilo() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double CpuDelProceso() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return s(u.ru_utime) + s(u.ru_stime);
}

// Calls `bloque(data, size, first offset, last)` for every block of every file.
void PorBloques(size_t tamano, const std::function<size_t(const std::string&, size_t, size_t, bool)>& bloque,
                size_t& salida) {
  for (const auto& d : gArchivos) {
    size_t desde = 0;
    do {
      const size_t n = std::min(tamano, d.size() - desde);
      const bool ultimo = desde + n >= d.size();
      salida += bloque(d, desde, n, ultimo);
      desde += n;
    } while (desde < d.size());
  }
}

// zlib with the given parameters, each block primed with the 32 KiB before it and ended with a
// sync flush (level 9 as the writer did before libdeflate); `tamano` 0: one stream per file.
size_t Zlib(int nivel, size_t tamano, int bueno = 0, int perezoso = 0, int largo = 0, int cadena = 0) {
  z_stream z{};
  deflateInit2(&z, nivel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::vector<unsigned char> out;
  size_t salida = 0;
  PorBloques(tamano ? tamano : SIZE_MAX, [&](const std::string& d, size_t desde, size_t n, bool ultimo) {
    deflateReset(&z);
    if (cadena) deflateTune(&z, bueno, perezoso, largo, cadena);
    if (desde) {
      const size_t k = std::min<size_t>(32 * 1024, desde);
      deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(d.data() + desde - k), static_cast<uInt>(k));
    }
    out.resize(deflateBound(&z, n) + 64);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(d.data() + desde));
    z.avail_in = static_cast<uInt>(n);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, ultimo ? Z_FINISH : Z_SYNC_FLUSH);
    return out.size() - z.avail_out;
  }, salida);
  deflateEnd(&z);
  return salida;
}

// libdeflate, each block on its own; a block not last costs the empty stored block after it.
size_t Libdeflate(int nivel, size_t tamano) {
  libdeflate_compressor* c = libdeflate_alloc_compressor(nivel);
  std::vector<unsigned char> out;
  size_t salida = 0;
  PorBloques(tamano, [&](const std::string& d, size_t desde, size_t n, bool ultimo) {
    out.resize(libdeflate_deflate_compress_bound(c, n));
    return libdeflate_deflate_compress(c, d.data() + desde, n, out.data(), out.size()) + (ultimo ? 0 : 5);
  }, salida);
  libdeflate_free_compressor(c);
  return salida;
}

void Linea(const char* nombre, size_t tamano, double segundos, size_t referencia) {
  std::printf("%-46s %11zu  %+6.2f%%  %6.1f ns/B\n", nombre, tamano,
              (static_cast<double>(tamano) - static_cast<double>(referencia)) * 100.0 / static_cast<double>(referencia),
              segundos * 1e9 / static_cast<double>(gBytes));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "uso: %s ARCHIVO...\n", argv[0]);
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    std::ifstream f(argv[i], std::ios::binary);
    if (!f) {
      std::fprintf(stderr, "no se pudo leer %s\n", argv[i]);
      return 2;
    }
    gArchivos.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    gBytes += gArchivos.back().size();
  }
  std::printf("%d files, %zu bytes; size against zlib 9 in one stream per file, CPU per input byte\n", argc - 1,
              gBytes);
  auto medir = [](const std::function<size_t()>& f) {
    const double t0 = CpuDelHilo();
    const size_t n = f();
    return std::make_pair(n, CpuDelHilo() - t0);
  };
  const auto [referencia, tReferencia] = medir([] { return Zlib(9, 0); });
  Linea("zlib 9, one stream per file", referencia, tReferencia, referencia);
  const size_t antes = 128 * 1024;
  auto [n, t] = medir([&] { return Zlib(9, antes); });
  Linea("zlib 9, 128 KiB blocks", n, t, referencia);
  struct Ajuste {
    int bueno, perezoso, largo, cadena;
  };
  for (const Ajuste a : {Ajuste{32, 258, 258, 1024}, Ajuste{32, 258, 258, 256}, Ajuste{16, 128, 128, 128},
                         Ajuste{8, 32, 128, 64}}) {
    std::tie(n, t) = medir([&] { return Zlib(9, antes, a.bueno, a.perezoso, a.largo, a.cadena); });
    char nombre[64];
    std::snprintf(nombre, sizeof nombre, "zlib deflateTune(%d,%d,%d,%d), 128 KiB", a.bueno, a.perezoso, a.largo,
                  a.cadena);
    Linea(nombre, n, t, referencia);
  }
  for (const size_t tamano : {antes, zip32::Compresor::kBloque})
    for (const int nivel : {6, 7, 8, 9}) {
      std::tie(n, t) = medir([&] { return Libdeflate(nivel, tamano); });
      char nombre[64];
      std::snprintf(nombre, sizeof nombre, "libdeflate %d, %zu KiB blocks", nivel, tamano / 1024);
      Linea(nombre, n, t, referencia);
    }

  // The writer itself, every thread counted, on the files as they are.
  const fs::path carpeta = fs::temp_directory_path() / ("velomar-bench-compresion-" + std::to_string(::getpid()));
  fs::create_directories(carpeta);
  const double t0 = CpuDelProceso();
  zip32::Compresor c;
  std::vector<std::string> orden;
  for (int i = 1; i < argc; ++i) {
    orden.push_back(fs::path(argv[i]).filename().string());
    c.Agregar(orden.back(), argv[i]);
  }
  const auto r = c.Terminar((carpeta / "Archivos.zip").string(), orden);
  const double segundos = CpuDelProceso() - t0;
  if (!r.ok) {
    std::fprintf(stderr, "%s\n", r.error.c_str());
    fs::remove_all(carpeta);
    return 1;
  }
  size_t comprimido = 0;
  for (const auto& e : r.entradas) comprimido += e.tamanoComprimido;
  Linea("the archive writer (all threads, checks)", comprimido, segundos, referencia);
  std::printf("archive %ju bytes\n", static_cast<uintmax_t>(fs::file_size(carpeta / "Archivos.zip")));
  fs::remove_all(carpeta);
  return 0;
}
