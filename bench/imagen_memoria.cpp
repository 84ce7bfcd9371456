// Peak memory of opening a picture file (not a test; prints figures). Writes small files of
// large pictures (16-bit and interlaced PNGs, a plain PNG, baseline and progressive JPEGs, an
// RLE bitmap) and opens each with the article form's reader in a process of its own, whose
// peak resident memory is read when it ends. Target: every file costs at most a few hundred MB
// (read reduced, or refused as too large), however large the picture it claims.
//
//   velomar-bench-imagen [folder]   (default: a new folder under /tmp)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>

#include "articles/ImagenArticulo.h"
#include "outside/runtime/VbError.h"

namespace {

void BigEndian(std::string& b, uint32_t v) {
  for (int i = 3; i >= 0; --i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void Trozo(std::ofstream& out, const char* tipo, const std::string& datos) {
  std::string b;
  BigEndian(b, static_cast<uint32_t>(datos.size()));
  const std::string cuerpo = std::string(tipo, 4) + datos;
  b += cuerpo;
  BigEndian(b, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(cuerpo.data()), static_cast<uInt>(cuerpo.size()))));
  out.write(b.data(), static_cast<std::streamsize>(b.size()));
}

// An RGBA PNG of w x h black pixels, its rows deflated as they are made (a few MB on disk).
void EscribirPng(const std::string& ruta, uint32_t w, uint32_t h, int bits, bool entrelazada) {
  std::ofstream out(ruta, std::ios::binary);
  out.write("\x89PNG\r\n\x1a\n", 8);
  std::string ihdr;
  BigEndian(ihdr, w);
  BigEndian(ihdr, h);
  ihdr += static_cast<char>(bits);
  ihdr += static_cast<char>(6);  // RGBA
  ihdr += '\0';
  ihdr += '\0';
  ihdr += static_cast<char>(entrelazada ? 1 : 0);
  Trozo(out, "IHDR", ihdr);
  z_stream z{};
  deflateInit(&z, 6);
  std::vector<unsigned char> salida(1 << 20);
  auto alimentar = [&](const std::vector<unsigned char>& fila, int flush) {
    z.next_in = const_cast<Bytef*>(fila.data());
    z.avail_in = static_cast<uInt>(fila.size());
    do {
      z.next_out = salida.data();
      z.avail_out = static_cast<uInt>(salida.size());
      deflate(&z, flush);
      const size_t n = salida.size() - z.avail_out;
      if (n > 0) Trozo(out, "IDAT", std::string(reinterpret_cast<char*>(salida.data()), n));
    } while (z.avail_out == 0);
  };
  const uint32_t bpp = 4 * static_cast<uint32_t>(bits) / 8;
  struct Pasada {
    uint32_t x0, y0, dx, dy;
  };
  const std::vector<Pasada> pasadas = entrelazada ? std::vector<Pasada>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8},
                                                                          {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2},
                                                                          {0, 1, 1, 2}}
                                                  : std::vector<Pasada>{{0, 0, 1, 1}};
  for (const Pasada& p : pasadas) {
    const uint32_t pw = w > p.x0 ? (w - p.x0 + p.dx - 1) / p.dx : 0;
    const uint32_t ph = h > p.y0 ? (h - p.y0 + p.dy - 1) / p.dy : 0;
    if (pw == 0 || ph == 0) continue;
    const std::vector<unsigned char> fila(1 + size_t{pw} * bpp, 0);
    for (uint32_t y = 0; y < ph; ++y) alimentar(fila, Z_NO_FLUSH);
  }
  alimentar({}, Z_FINISH);
  deflateEnd(&z);
  Trozo(out, "IEND", "");
}

// An 8-bit RLE bitmap of w x h pixels in runs of 250 (about 1 MB for 10000 x 12000).
void EscribirBmpRle(const std::string& ruta, uint32_t w, uint32_t h) {
  std::string datos;
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; x += 250) {
      datos += static_cast<char>(std::min<uint32_t>(250, w - x));
      datos += '\1';
    }
    datos += std::string("\0\0", 2);
  }
  datos += std::string("\0\1", 2);
  auto le = [](std::string& b, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  std::string b = "BM";
  const uint32_t paleta = 256 * 4, cabecera = 14 + 40 + paleta;
  le(b, cabecera + static_cast<uint32_t>(datos.size()), 4);
  le(b, 0, 4);
  le(b, cabecera, 4);
  le(b, 40, 4);
  le(b, w, 4);
  le(b, h, 4);
  le(b, 1, 2);
  le(b, 8, 2);
  le(b, 1, 4);  // BI_RLE8
  le(b, static_cast<uint32_t>(datos.size()), 4);
  le(b, 2835, 4);
  le(b, 2835, 4);
  le(b, 256, 4);
  le(b, 0, 4);
  for (uint32_t i = 0; i < 256; ++i) le(b, i * 0x010101u, 4);
  std::ofstream(ruta, std::ios::binary) << b << datos;
}

// A JPEG of w x h, in a process of its own so that its pixels do not stay with us.
void EscribirJpeg(const std::string& ruta, int w, int h, bool progresiva, bool color) {
  const pid_t pid = fork();
  if (pid == 0) {
    QImage img(w, h, color ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    img.fill(Qt::gray);
    QImageWriter escritor(QString::fromStdString(ruta), "jpeg");
    escritor.setProgressiveScanWrite(progresiva);
    escritor.setQuality(50);
    _exit(escritor.write(img) ? 0 : 1);
  }
  int estado = 0;
  waitpid(pid, &estado, 0);
}

// Opens the file in a child; its peak resident memory in MB and what the reader said.
std::pair<long, std::string> Abrir(const std::string& ruta, int argc, char** argv) {
  int tubo[2];
  if (pipe(tubo) != 0) return {-1, "pipe"};
  const pid_t pid = fork();
  if (pid == 0) {
    close(tubo[0]);
    QCoreApplication app(argc, argv);
    std::string r;
    try {
      QSize original;
      const QImage img = articles::LeerImagen(ruta, &original);
      r = "leida " + std::to_string(img.width()) + "x" + std::to_string(img.height()) + " (de " +
          std::to_string(original.width()) + "x" + std::to_string(original.height()) + ")";
    } catch (const vb::VbError& e) {
      r = "rechazada: " + e.description();
    }
    if (write(tubo[1], r.data(), r.size()) < 0) _exit(2);
    _exit(0);
  }
  close(tubo[1]);
  std::string r;
  char buf[512];
  for (ssize_t n; (n = read(tubo[0], buf, sizeof buf)) > 0;) r.append(buf, static_cast<size_t>(n));
  close(tubo[0]);
  int estado = 0;
  rusage uso{};
  wait4(pid, &estado, 0, &uso);
  if (!WIFEXITED(estado)) r += " (el proceso termino con la senal " + std::to_string(WTERMSIG(estado)) + ")";
  return {uso.ru_maxrss / 1024, r};
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::string carpeta = argc > 1 ? argv[1] : "";
  if (carpeta.empty()) {
    char plantilla[] = "/tmp/velomar-bench-imagen-XXXXXX";
    carpeta = mkdtemp(plantilla);
  }
  fs::create_directories(carpeta);
  struct Archivo {
    std::string nombre;
    std::function<void(const std::string&)> crear;
  };
  const std::vector<Archivo> archivos = {
      {"chica.png", [](const std::string& r) { EscribirPng(r, 64, 64, 8, false); }},
      {"rgba16_10000x12000.png", [](const std::string& r) { EscribirPng(r, 10000, 12000, 16, false); }},
      {"entrelazada_10000x12000.png", [](const std::string& r) { EscribirPng(r, 10000, 12000, 8, true); }},
      {"entrelazada16_10000x12000.png", [](const std::string& r) { EscribirPng(r, 10000, 12000, 16, true); }},
      {"rgba16_4000x4000.png", [](const std::string& r) { EscribirPng(r, 4000, 4000, 16, false); }},
      {"rgba16_5600x5700.png", [](const std::string& r) { EscribirPng(r, 5600, 5700, 16, false); }},
      {"rle8_5600x5700.bmp", [](const std::string& r) { EscribirBmpRle(r, 5600, 5700); }},
      {"entrelazada_5600x5600.png", [](const std::string& r) { EscribirPng(r, 5600, 5600, 8, true); }},
      {"rgba8_10000x12000.png", [](const std::string& r) { EscribirPng(r, 10000, 12000, 8, false); }},
      {"rle8_10000x12000.bmp", [](const std::string& r) { EscribirBmpRle(r, 10000, 12000); }},
      {"gris_10000x12000.jpg", [](const std::string& r) { EscribirJpeg(r, 10000, 12000, false, false); }},
      {"gris_progresiva_10000x12000.jpg", [](const std::string& r) { EscribirJpeg(r, 10000, 12000, true, false); }},
      {"color_progresiva_8000x8000.jpg", [](const std::string& r) { EscribirJpeg(r, 8000, 8000, true, true); }},
      {"color_progresiva_10000x12000.jpg", [](const std::string& r) { EscribirJpeg(r, 10000, 12000, true, true); }},
  };
  std::printf("%-34s %10s %9s  %s\n", "archivo", "KB", "pico MB", "resultado");
  long peor = 0;
  for (const Archivo& a : archivos) {
    const std::string ruta = carpeta + "/" + a.nombre;
    if (!fs::exists(ruta)) a.crear(ruta);
    const auto [pico, resultado] = Abrir(ruta, argc, argv);
    peor = std::max(peor, pico);
    std::printf("%-34s %10lld %9ld  %s\n", a.nombre.c_str(), static_cast<long long>(fs::file_size(ruta) / 1024), pico,
                resultado.c_str());
    std::fflush(stdout);
  }
  std::printf("pico mayor: %ld MB\n", peor);
  return 0;
}
