#include "outside/zip/Compresor.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <new>
#include <system_error>

#include "outside/zip/Disco.h"

namespace fs = std::filesystem;

namespace zip32 {

struct Compresor::Entrada {
  std::string nombre;
  std::string ruta;
  int temporal = -1;          // the entry's deflate stream, in an anonymous file
  uint64_t tamano = 0;        // bytes read
  uint64_t comprimido = 0;    // bytes of the stream
  uint32_t crc = 0;
  std::time_t fecha = 0;
  bool hecha = false;
  bool flujo = false;         // fed by the caller, not read from the file
  bool descartada = false;    // a stream dropped before it was complete
  // The writer inflates the stream back as it goes.
  z_stream inflador{};
  bool infladorListo = false;
  uint64_t inflados = 0;
  uint32_t crcInflado = 0;
  // libzip's reading of the stream at close.
  uint64_t posicion = 0;
  zip_error_t errorZip{};

  Entrada(std::string n, std::string r) : nombre(std::move(n)), ruta(std::move(r)) { zip_error_init(&errorZip); }
  ~Entrada() {
    if (temporal >= 0) ::close(temporal);
    if (infladorListo) inflateEnd(&inflador);
    zip_error_fini(&errorZip);
  }
};

struct Compresor::Bloque {
  Entrada* entrada = nullptr;
  std::shared_ptr<const std::vector<unsigned char>> datos;
  size_t tamano = 0;
  bool ultimo = false;
  std::vector<unsigned char> salida;
  uint32_t crc = 0;
  bool hecho = false;
};

namespace {

bool IgualSinMayusculas(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto m = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (m(a[i]) != m(b[i])) return false;
  }
  return true;
}

// An anonymous file beside `ruta` (same disk as the archive, never in a memory-backed /tmp);
// it disappears with the process whatever happens.
int CrearTemporal(const std::string& ruta) {
  std::string carpeta = fs::path(ruta).parent_path().string();
  if (carpeta.empty()) carpeta = ".";
  int fd = ::open(carpeta.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // File systems without anonymous files: a named one, unlinked at once.
  std::string plantilla = ruta + ".XXXXXX";
  fd = ::mkostemp(plantilla.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(plantilla.c_str());
  return fd;
}

// Reads up to `n` bytes (fewer only at the end of the file); -1 with errno on failure.
ssize_t LeerCompleto(int fd, unsigned char* p, size_t n) {
  size_t leidos = 0;
  while (leidos < n) {
    ssize_t r = ::read(fd, p + leidos, n - leidos);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    leidos += static_cast<size_t>(r);
  }
  return static_cast<ssize_t>(leidos);
}

int EscribirCompleto(int fd, const unsigned char* p, size_t n) {
  while (n > 0) {
    ssize_t r = ::write(fd, p, n);
    if (r < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += r;
    n -= static_cast<size_t>(r);
  }
  return 0;
}

// Level 6 of libdeflate: on the exports' files 2% smaller than zlib 9 in 512 KiB blocks, at an
// eighth of its time per byte; levels 7 to 9 cost 1.7 to 6.5 times as much as 6.
constexpr int kNivel = 6;

// What a worker deflates with: the compressor, and an inflater and buffer for the check.
struct Deflador {
  libdeflate_compressor* compresor = nullptr;
  z_stream inflador{};
  bool infladorListo = false;
  std::vector<unsigned char> buf;

  bool Iniciar() {
    compresor = libdeflate_alloc_compressor(kNivel);
    infladorListo = inflateInit2(&inflador, -15) == Z_OK;
    buf.resize(64 * 1024);
    return compresor && infladorListo;
  }
  ~Deflador() {
    if (compresor) libdeflate_free_compressor(compresor);
    if (infladorListo) inflateEnd(&inflador);
  }
};

// One block into raw deflate, inflated back at once: it must give the block's bytes and end where
// the output ends. Unless it is the entry's last, its last deflate block then loses the final
// mark and an empty stored block follows it, so the next block's output starts on a byte of its
// own and continues the same stream.
bool Desinflar(Deflador& d, Compresor::Bloque& b) {
  const size_t n = b.datos ? b.datos->size() : 0;
  static const unsigned char vacio = 0;
  const unsigned char* entrada = n ? b.datos->data() : &vacio;
  b.tamano = n;
  b.crc = static_cast<uint32_t>(libdeflate_crc32(0, entrada, n));
  b.salida.resize(libdeflate_deflate_compress_bound(d.compresor, n));
  const size_t escritos = libdeflate_deflate_compress(d.compresor, entrada, n, b.salida.data(), b.salida.size());
  if (escritos == 0) return false;
  b.salida.resize(escritos);

  z_stream& z = d.inflador;
  if (inflateReset(&z) != Z_OK) return false;
  z.next_in = b.salida.data();
  z.avail_in = static_cast<uInt>(escritos);
  // With Z_BLOCK inflate stops between deflate blocks; data_type then holds the unused bits of
  // the last byte taken, plus 64 once the final block was entered, plus 128 at a boundary.
  uint64_t cabecera = 0;  // bit where the last deflate block starts
  int sobrantes = -1;     // padding bits after the final block
  size_t comparados = 0;
  int r = Z_OK;
  do {
    z.next_out = d.buf.data();
    z.avail_out = static_cast<uInt>(d.buf.size());
    r = inflate(&z, Z_BLOCK);
    if (r != Z_OK && r != Z_STREAM_END) return false;
    const size_t hechos = d.buf.size() - z.avail_out;
    if (hechos > n - comparados || std::memcmp(d.buf.data(), entrada + comparados, hechos) != 0) return false;
    comparados += hechos;
    if (r == Z_OK && (z.data_type & 128)) {
      if (z.data_type & 64) sobrantes = z.data_type & 7;
      else cabecera = static_cast<uint64_t>(z.total_in) * 8 - static_cast<uint64_t>(z.data_type & 7);
    }
  } while (r != Z_STREAM_END);
  if (comparados != n || z.avail_in != 0 || sobrantes < 0) return false;
  b.datos.reset();
  if (b.ultimo) return true;

  unsigned char& primero = b.salida[cabecera / 8];
  const auto final = static_cast<unsigned char>(1u << (cabecera % 8));
  if (!(primero & final)) return false;
  primero = static_cast<unsigned char>(primero & ~final);
  // The empty stored block: a 3-bit header of zeros in the padding (or a byte of its own when
  // fewer bits are left), then the lengths 0 and ~0 on the next byte.
  b.salida.back() = static_cast<unsigned char>(b.salida.back() & ((1u << (8 - sobrantes)) - 1));
  if (sobrantes < 3) b.salida.push_back(0);
  for (unsigned char c : {0x00, 0x00, 0xFF, 0xFF}) b.salida.push_back(c);
  return true;
}

// Inflates the block's output as the next part of the entry's stream: the check that the joined
// blocks are one valid stream that gives back the bytes that were read.
bool Comprobar(Compresor::Entrada& e, Compresor::Bloque& b) {
  if (!e.infladorListo) {
    if (inflateInit2(&e.inflador, -15) != Z_OK) return false;
    e.infladorListo = true;
  }
  unsigned char buf[64 * 1024];
  z_stream& z = e.inflador;
  z.next_in = b.salida.data();
  z.avail_in = static_cast<uInt>(b.salida.size());
  int r = Z_OK;
  do {
    z.next_out = buf;
    z.avail_out = sizeof buf;
    r = inflate(&z, Z_NO_FLUSH);
    if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) return false;
    const size_t hechos = sizeof buf - z.avail_out;
    e.crcInflado = static_cast<uint32_t>(libdeflate_crc32(e.crcInflado, buf, hechos));
    e.inflados += hechos;
    if (r == Z_STREAM_END) break;
  } while (z.avail_in > 0 || z.avail_out == 0);
  if (b.ultimo) {
    if (r != Z_STREAM_END || z.avail_in != 0) return false;
    inflateEnd(&z);
    e.infladorListo = false;
    return e.inflados == e.tamano + b.tamano &&
           e.crcInflado == static_cast<uint32_t>(crc32_combine(e.crc, b.crc, static_cast<z_off_t>(b.tamano)));
  }
  return r != Z_STREAM_END;
}

// libzip reads an entry's stream from here, told by the stat that it is deflated already (with
// its CRC and sizes), so it copies the bytes instead of compressing again.
zip_int64_t Fuente(void* ud, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto* e = static_cast<Compresor::Entrada*>(ud);
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
      e->posicion = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const uint64_t quedan = e->comprimido - e->posicion;
      const size_t n = static_cast<size_t>(std::min<uint64_t>(len, quedan));
      ssize_t r;
      do {
        r = ::pread(e->temporal, data, n, static_cast<off_t>(e->posicion));
      } while (r < 0 && errno == EINTR);
      if (r < 0) {
        zip_error_set(&e->errorZip, ZIP_ER_READ, errno);
        return -1;
      }
      e->posicion += static_cast<uint64_t>(r);
      return r;
    }
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &e->errorZip);
      if (!st) return -1;
      zip_stat_init(st);
      st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD | ZIP_STAT_MTIME |
                  ZIP_STAT_ENCRYPTION_METHOD;
      st->size = e->tamano;
      st->comp_size = e->comprimido;
      st->crc = e->crc;
      st->comp_method = ZIP_CM_DEFLATE;
      st->encryption_method = ZIP_EM_NONE;
      st->mtime = e->fecha;
      return sizeof(*st);
    }
    case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
      auto* a = ZIP_SOURCE_GET_ARGS(zip_file_attributes_t, data, len, &e->errorZip);
      if (!a) return -1;
      // General purpose bits 1-2: "maximum compression", as any zip tool records level 9.
      a->valid |= ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS;
      a->general_purpose_bit_flags = 0x0002;
      a->general_purpose_bit_mask = 0x0006;
      return sizeof(*a);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&e->errorZip, data, len);
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
    default:
      zip_error_set(&e->errorZip, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

struct AvisoZip {
  const std::function<void()>* ceder;
};

void AlProgresar(zip_t*, double, void* ud) {
  auto* a = static_cast<AvisoZip*>(ud);
  if (*a->ceder) (*a->ceder)();
}

}  // namespace

Compresor::Compresor(unsigned hilos, size_t bloque) : hilos_(hilos), bloque_(std::max<size_t>(1, bloque)) {
  if (hilos_ == 0) hilos_ = std::max(1u, std::thread::hardware_concurrency());
  // Enough blocks in flight to keep every worker busy while the writer catches up.
  maxEnVuelo_ = 3 * static_cast<size_t>(hilos_) + 2;
}

Compresor::~Compresor() { Detener(); }

void Compresor::Fallar(const std::string& texto) {
  {
    std::lock_guard<std::mutex> lk(m_);
    if (error_.empty() && !texto.empty()) error_ = texto;
    parar_ = true;
  }
  hayEntrada_.notify_all();
  hayTrabajo_.notify_all();
  hayLugar_.notify_all();
  hayHecho_.notify_all();
  hayAvance_.notify_all();
}

void Compresor::Cancelar() { Fallar("se canceló la compresión"); }

void Compresor::Detener() {
  Fallar("");  // stops without an error of its own
  for (auto& h : hilosEnMarcha_)
    if (h.joinable()) h.join();
  hilosEnMarcha_.clear();
}

void Compresor::Arrancar() {
  std::lock_guard<std::mutex> lk(m_);
  if (!hilosEnMarcha_.empty() || parar_) return;
  try {
    hilosEnMarcha_.emplace_back([this] { Lector(); });
    hilosEnMarcha_.emplace_back([this] { Escritor(); });
    for (unsigned i = 0; i < hilos_; ++i) hilosEnMarcha_.emplace_back([this] { Trabajador(); });
  } catch (const std::exception&) {
    // Those already started stop through parar_; Terminar reports it.
    if (error_.empty()) error_ = "no se pudieron iniciar los hilos de compresión";
    parar_ = true;
  }
}

void Compresor::Agregar(const std::string& entrada, const std::string& ruta) {
  {
    std::lock_guard<std::mutex> lk(m_);
    if (parar_ || sinMas_) return;
    entradas_.push_back(std::make_unique<Entrada>(entrada, ruta));
  }
  Arrancar();
  hayEntrada_.notify_one();
}

bool Compresor::Agregada(const std::string& entrada) const {
  std::lock_guard<std::mutex> lk(m_);
  for (const auto& e : entradas_)
    if (!e->descartada && IgualSinMayusculas(e->nombre, entrada)) return true;
  return false;
}

std::unique_ptr<Compresor::Flujo> Compresor::AbrirFlujo(const std::string& entrada, const std::string& ruta) {
  Entrada* e = nullptr;
  {
    std::lock_guard<std::mutex> lk(m_);
    entradas_.push_back(std::make_unique<Entrada>(entrada, ruta));
    e = entradas_.back().get();
    e->flujo = true;
    if (parar_ || sinMas_) e->descartada = true;
    ++flujosAbiertos_;
  }
  std::unique_ptr<Flujo> f(new Flujo(*this, *e));
  if (e->descartada) return f;
  e->temporal = CrearTemporal(ruta);
  if (e->temporal < 0) Fallar("no se pudo crear el archivo temporal de " + entrada + ": " + TextoErrorSistema(errno));
  Arrancar();
  hayEntrada_.notify_one();
  return f;
}

void Compresor::Flujo::Copiar(std::string_view bytes) {
  while (!bytes.empty()) {
    if (!actual_) {
      actual_ = std::make_shared<std::vector<unsigned char>>();
      actual_->reserve(c_.bloque_);
    } else if (actual_->size() == c_.bloque_) {
      // A full block goes once more bytes follow: only then is it known not to be the last.
      Entregar(false);
      continue;
    }
    const size_t n = std::min(bytes.size(), c_.bloque_ - actual_->size());
    actual_->insert(actual_->end(), bytes.data(), bytes.data() + n);
    bytes.remove_prefix(n);
  }
}

void Compresor::Flujo::Entregar(bool ultimo) {
  auto b = std::make_shared<Bloque>();
  b->entrada = &e_;
  if (!actual_) actual_ = std::make_shared<std::vector<unsigned char>>();
  b->datos = std::move(actual_);
  b->ultimo = ultimo;
  actual_.reset();
  entregado_ = true;
  if (!e_.descartada) c_.Encolar(std::move(b));
}

void Compresor::Flujo::Cerrar() {
  if (cerrado_) return;
  if (e_.descartada) return Soltar();  // the compressor had stopped already
  struct stat st {};
  e_.fecha = ::stat(e_.ruta.c_str(), &st) == 0 ? st.st_mtime : std::time(nullptr);
  Entregar(true);
  cerrado_ = true;
  std::lock_guard<std::mutex> lk(c_.m_);
  --c_.flujosAbiertos_;
}

Compresor::Flujo::~Flujo() { Soltar(); }

void Compresor::Flujo::Soltar() {
  if (cerrado_) return;
  cerrado_ = true;
  actual_.reset();
  bool encolados = false;
  {
    std::lock_guard<std::mutex> lk(c_.m_);
    encolados = entregado_ && !e_.descartada;
    e_.descartada = true;
    --c_.flujosAbiertos_;
    if (!encolados) {
      e_.hecha = true;
      ++c_.entradasHechas_;
    }
  }
  if (encolados) {
    // The blocks already queued are ended with an empty last one, so the entry still completes.
    auto b = std::make_shared<Bloque>();
    b->entrada = &e_;
    b->datos = std::make_shared<std::vector<unsigned char>>();
    b->ultimo = true;
    c_.Encolar(std::move(b));
  }
  c_.hayAvance_.notify_all();
}

void Compresor::Lector() {
  try {
    for (;;) {
      Entrada* e = nullptr;
      {
        std::unique_lock<std::mutex> lk(m_);
        hayEntrada_.wait(lk, [&] { return parar_ || sinMas_ || siguienteEntrada_ < entradas_.size(); });
        if (parar_ || siguienteEntrada_ >= entradas_.size()) return;
        e = entradas_[siguienteEntrada_++].get();
      }
      if (e->flujo) continue;
      if (!LeerEntrada(*e)) return;
    }
  } catch (const std::bad_alloc&) {
    Fallar("memoria insuficiente para comprimir");
  } catch (const std::exception& ex) {
    Fallar(std::string("error al leer los archivos a comprimir: ") + ex.what());
  }
}

bool Compresor::LeerEntrada(Entrada& e) {
  const int fd = ::open(e.ruta.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Fallar("no se pudo leer " + e.ruta + ": " + TextoErrorSistema(errno));
    return false;
  }
  struct Cerrar {
    int fd;
    ~Cerrar() { ::close(fd); }
  } cerrar{fd};
  struct stat st {};
  if (::fstat(fd, &st) == 0) e.fecha = st.st_mtime;
  else e.fecha = std::time(nullptr);
  e.temporal = CrearTemporal(e.ruta);
  if (e.temporal < 0) {
    Fallar("no se pudo crear el archivo temporal de " + e.nombre + ": " + TextoErrorSistema(errno));
    return false;
  }
  auto leer = [&](std::shared_ptr<const std::vector<unsigned char>>& destino) {
    auto v = std::make_shared<std::vector<unsigned char>>(bloque_);
    const ssize_t n = LeerCompleto(fd, v->data(), bloque_);
    if (n < 0) {
      Fallar("no se pudo leer " + e.ruta + ": " + TextoErrorSistema(errno));
      return false;
    }
    v->resize(static_cast<size_t>(n));
    destino = std::move(v);
    return true;
  };
  std::shared_ptr<const std::vector<unsigned char>> actual, siguiente;
  if (!leer(actual)) return false;
  for (;;) {
    // A full block may still be the last one: only reading on tells.
    siguiente.reset();
    if (actual->size() == bloque_ && !leer(siguiente)) return false;
    auto b = std::make_shared<Bloque>();
    b->entrada = &e;
    b->datos = actual;
    b->ultimo = !siguiente || siguiente->empty();
    const bool ultimo = b->ultimo;
    if (!Encolar(std::move(b))) return false;
    if (ultimo) return true;
    actual = std::move(siguiente);
  }
}

bool Compresor::Encolar(std::shared_ptr<Bloque> b) {
  {
    std::unique_lock<std::mutex> lk(m_);
    hayLugar_.wait(lk, [&] { return parar_ || enVuelo_ < maxEnVuelo_; });
    if (parar_) return false;
    ++enVuelo_;
    trabajo_.push_back(b);
    orden_.push_back(std::move(b));
  }
  hayTrabajo_.notify_one();
  return true;
}

void Compresor::Trabajador() {
  Deflador d;
  if (!d.Iniciar()) {
    Fallar("memoria insuficiente para comprimir");
    return;
  }
  try {
    for (;;) {
      std::shared_ptr<Bloque> b;
      {
        std::unique_lock<std::mutex> lk(m_);
        hayTrabajo_.wait(lk, [&] { return parar_ || !trabajo_.empty(); });
        if (parar_) break;
        b = std::move(trabajo_.front());
        trabajo_.pop_front();
      }
      if (!Desinflar(d, *b)) {
        Fallar("no se pudo comprimir " + b->entrada->nombre);
        break;
      }
      {
        std::lock_guard<std::mutex> lk(m_);
        b->hecho = true;
      }
      hayHecho_.notify_one();
    }
  } catch (const std::bad_alloc&) {
    Fallar("memoria insuficiente para comprimir");
  }
}

void Compresor::Escritor() {
  try {
    for (;;) {
      std::shared_ptr<Bloque> b;
      {
        std::unique_lock<std::mutex> lk(m_);
        hayHecho_.wait(lk, [&] { return parar_ || (!orden_.empty() && orden_.front()->hecho); });
        if (parar_) return;
        b = std::move(orden_.front());
        orden_.pop_front();
      }
      Entrada& e = *b->entrada;
      int err = PasoDisco("escribir " + e.nombre);
      if (err == 0) err = EscribirCompleto(e.temporal, b->salida.data(), b->salida.size());
      if (err != 0) {
        Fallar("no se pudo escribir el archivo temporal de " + e.nombre + ": " + TextoErrorSistema(err));
        return;
      }
      if (!Comprobar(e, *b)) {
        Fallar("la compresión de " + e.nombre + " no pasó la comprobación");
        return;
      }
      e.crc = static_cast<uint32_t>(crc32_combine(e.crc, b->crc, static_cast<z_off_t>(b->tamano)));
      e.tamano += b->tamano;
      e.comprimido += b->salida.size();
      {
        std::lock_guard<std::mutex> lk(m_);
        --enVuelo_;
        if (b->ultimo) {
          e.hecha = true;
          ++entradasHechas_;
        }
      }
      // The reader and a caller feeding a stream may both wait for room.
      hayLugar_.notify_all();
      if (b->ultimo) hayAvance_.notify_all();
    }
  } catch (const std::bad_alloc&) {
    Fallar("memoria insuficiente para comprimir");
  }
}

ResultadoCompresor Compresor::Terminar(const std::string& archivoZip, const std::vector<std::string>& orden,
                                       const std::function<void()>& ceder) {
  ResultadoCompresor r;
  {
    std::lock_guard<std::mutex> lk(m_);
    sinMas_ = true;
    // A stream still open would never complete.
    if (flujosAbiertos_ > 0 && error_.empty()) error_ = "una entrada del archivo comprimido quedó sin terminar";
    if (flujosAbiertos_ > 0) parar_ = true;
  }
  hayEntrada_.notify_all();
  for (;;) {
    {
      std::unique_lock<std::mutex> lk(m_);
      if (hayAvance_.wait_for(lk, std::chrono::milliseconds(20),
                              [&] { return parar_ || entradasHechas_ == entradas_.size(); }))
        break;
    }
    if (ceder) ceder();
  }
  Detener();
  if (!error_.empty()) {
    r.error = error_;
    return r;
  }
  if (entradasHechas_ != entradas_.size()) {
    r.error = "se canceló la compresión";
    return r;
  }
  if (orden.empty()) {
    r.error = "no hay archivos para comprimir";
    return r;
  }

  std::vector<Entrada*> elegidas;
  for (const auto& nombre : orden) {
    Entrada* e = nullptr;
    for (auto it = entradas_.rbegin(); it != entradas_.rend() && !e; ++it)
      if (!(*it)->descartada && IgualSinMayusculas((*it)->nombre, nombre)) e = it->get();
    if (!e) {
      r.error = "falta " + nombre + " entre los archivos comprimidos";
      return r;
    }
    elegidas.push_back(e);
  }

  std::string nuevo;
  std::error_code ec;
  int err = 0;
  zip_t* za = nullptr;
  // A name of its own, drawn at random: a file that stands under it is somebody else's.
  for (int intento = 0; intento < 10 && !za; ++intento) {
    nuevo = NombreTemporal(archivoZip);
    za = zip_open(nuevo.c_str(), ZIP_CREATE | ZIP_EXCL, &err);
    if (!za && err != ZIP_ER_EXISTS) break;
  }
  if (!za) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, err);
    r.error = "no se pudo crear " + nuevo + ": " + TextoErrorZip(&ze);
    zip_error_fini(&ze);
    return r;
  }
  for (size_t i = 0; i < elegidas.size(); ++i) {
    zip_source_t* src = zip_source_function(za, Fuente, elegidas[i]);
    zip_int64_t idx = src ? zip_file_add(za, orden[i].c_str(), src, ZIP_FL_OVERWRITE) : -1;
    if (idx < 0) {
      if (src) zip_source_free(src);
      r.error = "no se pudo agregar " + orden[i] + " a " + nuevo + ": " + TextoErrorZip(zip_get_error(za));
      zip_discard(za);
      return r;
    }
  }
  AvisoZip aviso{&ceder};
  zip_register_progress_callback_with_state(za, 0.01, AlProgresar, nullptr, &aviso);
  if (zip_close(za) != 0) {
    r.error = "no se pudo escribir " + nuevo + ": " + TextoErrorZip(zip_get_error(za));
    zip_discard(za);
    fs::remove(fs::path(nuevo), ec);
    return r;
  }

  std::string error;
  std::vector<EntradaZip> escritas = ZpListarEntradas(nuevo, &error);
  bool coincide = error.empty() && escritas.size() == elegidas.size();
  for (size_t i = 0; coincide && i < escritas.size(); ++i) {
    const Entrada& e = *elegidas[i];
    coincide = escritas[i].nombre == orden[i] && escritas[i].tamano == e.tamano && escritas[i].crc == e.crc &&
               escritas[i].tamanoComprimido == e.comprimido && escritas[i].metodo == ZIP_CM_DEFLATE;
  }
  if (!coincide) {
    fs::remove(fs::path(nuevo), ec);
    r.error = error.empty() ? "el archivo comprimido no coincide con los archivos exportados" : error;
    return r;
  }
  const std::string fallo = InstalarArchivo(nuevo, archivoZip);
  if (!fallo.empty()) {
    r.error = fallo;
    return r;
  }
  r.ok = true;
  r.entradas = std::move(escritas);
  return r;
}

}  // namespace zip32
