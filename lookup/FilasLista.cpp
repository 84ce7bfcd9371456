/*
 * Holds the rows of a lookup list for a Qt table model, packed into large byte blocks instead of
 * one object per cell. Each row is written once as its cells in column order, each cell a varint
 * length followed by its UTF-8 bytes. The ubicaciones_ vector gives each row's block and offset,
 * and estados_ gives one byte per row holding its style index and its checkable and checked bits.
 * Loading runs EmpezarCarga, then Agregar for each row, then TerminarCarga or CancelarCarga, which
 * close the model reset. Sorting and edits move only those per-row entries, never the stored
 * bytes; VistaLista is the tree view that owns the model.
 */
#include "lookup/FilasLista.h"

#include <QFont>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <algorithm>
#include <bit>
#include <cstring>

#include "outside/runtime/Utf8.h"

namespace lookup {

namespace {

// Blocks start small (most lists are short) and grow to this size.
constexpr size_t kBloqueMinimo = 4096;
constexpr size_t kBloqueMaximo = size_t{4} << 20;

// Each varint byte carries 7 bits, so for example 127 takes 1 byte and 300 takes 2.
size_t LargoVarint(size_t v) {
  size_t n = 1;
  while (v >= 0x80) {
    v >>= 7;
    ++n;
  }
  return n;
}

// The low 7 bits come first, and a set high bit means another byte follows: 300 (0x12C) is written
// as AC 02.
char* EscribirVarint(char* p, size_t v) {
  while (v >= 0x80) {
    *p++ = static_cast<char>((v & 0x7F) | 0x80);
    v >>= 7;
  }
  *p++ = static_cast<char>(v);
  return p;
}

// Reads back what EscribirVarint wrote: AC 02 gives 0x2C | 2<<7 = 300.
const char* LeerVarint(const char* p, size_t& v) {
  v = 0;
  int desplazamiento = 0;
  while (true) {
    const auto b = static_cast<unsigned char>(*p++);
    v |= static_cast<size_t>(b & 0x7F) << desplazamiento;
    if (b < 0x80) return p;
    desplazamiento += 7;
  }
}

// The cell of column `col` of a row starting at `p`.
std::string_view Celda(const char* p, int col) {
  // Reaching a column means skipping every cell before it, so the cost grows with the column
  // number.
  size_t largo = 0;
  for (int i = 0; i < col; ++i) {
    p = LeerVarint(p, largo);
    p += largo;
  }
  p = LeerVarint(p, largo);
  return {p, largo};
}

// True when `s` is UTF-8 the list shows as it is; other bytes are shown (and so held) as Qt
// reads them, with U+FFFD in place of what is not UTF-8.
bool EsUtf8(std::string_view s) {
  size_t i = 0;
  // Most texts are ASCII: eight bytes at a time while no byte has its high bit set.
  for (uint64_t w; i + 8 <= s.size(); i += 8) {
    std::memcpy(&w, s.data() + i, 8);
    if ((w & 0x8080808080808080ull) != 0) break;
  }
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const size_t antes = i;
    // Next gives the replacement character both for bytes that are not UTF-8 and for a real
    // U+FFFD; only the literal bytes EF BF BD count as valid.
    if (vb::utf8::Next(s, i) == vb::utf8::kReplacement && s.compare(antes, 3, "\xEF\xBF\xBD") != 0) return false;
  }
  return true;
}

// A byte as it orders in UTF-16: the lead bytes of U+E000..U+FFFF (EE, EF) go after those of
// the characters beyond U+FFFF (F0..F4), which UTF-16 writes with code units from D800 on.
// Every other byte keeps its place, so valid UTF-8 compared this way byte by byte orders as
// QString orders it.
inline unsigned Orden16(unsigned char b) {
  if (b < 0xEE || b > 0xF4) return b;
  if (b <= 0xEF) return b + 5u;  // F3, F4
  return b - 2u;                 // EE..F2
}

// The first position where a and b differ, up to n.
size_t Diferencia(const char* a, const char* b, size_t n) {
  size_t i = 0;
  // On little-endian hardware the first byte loads into the lowest bits, so the lowest set bit of
  // x^y lies in the first differing byte: a difference at byte 3 gives a count between 24 and 31,
  // divided by 8 to give 3.
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= n; i += 8) {
      uint64_t x, y;
      std::memcpy(&x, a + i, 8);
      std::memcpy(&y, b + i, 8);
      if (x != y) return i + static_cast<size_t>(std::countr_zero(x ^ y) / 8);
    }
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// a < b as QString compares them (UTF-16 code units, case counts), on valid UTF-8.
bool MenorUtf16(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  const size_t i = Diferencia(a.data(), b.data(), n);
  // When one text is a prefix of the other, the shorter one sorts first.
  if (i == n) return a.size() < b.size();
  return Orden16(static_cast<unsigned char>(a[i])) < Orden16(static_cast<unsigned char>(b[i]));
}

// A row's text to sort by, its first sixteen bytes in two integers that order as the text:
// most comparisons end there, without reaching the text itself in the store.
struct ClaveOrden {
  uint64_t prefijo[2];
  std::string_view texto;
  uint32_t fila;
};

ClaveOrden HacerClave(std::string_view t, uint32_t fila) {
  // Bytes are packed most significant first, so comparing the integers compares the bytes in
  // order: "AB" gives 0x4142000000000000 and an empty second half. Texts shorter than 16 bytes are
  // padded with zeros.
  ClaveOrden c{{0, 0}, t, fila};
  for (size_t i = 0; i < 16; ++i) {
    c.prefijo[i / 8] = (c.prefijo[i / 8] << 8) | (i < t.size() ? Orden16(static_cast<unsigned char>(t[i])) : 0u);
  }
  return c;
}

bool Menor(const ClaveOrden& a, const ClaveOrden& b) {
  // Equal prefixes, including those whose padding ties, fall through to the full comparison, which
  // also settles length.
  if (a.prefijo[0] != b.prefijo[0]) return a.prefijo[0] < b.prefijo[0];
  if (a.prefijo[1] != b.prefijo[1]) return a.prefijo[1] < b.prefijo[1];
  return MenorUtf16(a.texto, b.texto);
}

}  // namespace

FilasLista::FilasLista(QObject* parent) : QAbstractTableModel(parent) {}

// The headers stay; the style table is reset to the single plain style, so style 0 always exists.
void FilasLista::Limpiar() {
  bloques_.clear();
  bloques_.shrink_to_fit();
  ubicaciones_.clear();
  ubicaciones_.shrink_to_fit();
  estados_.clear();
  estados_.shrink_to_fit();
  estilos_.assign(1, EstiloFila{});
}

void FilasLista::FijarColumnas(const std::vector<std::string>& cabeceras) {
  beginResetModel();
  Limpiar();
  cabeceras_ = cabeceras;
  endResetModel();
}

std::string FilasLista::Cabecera(int col) const {
  if (col < 0 || col >= Columnas()) return "";
  return cabeceras_[static_cast<size_t>(col)];
}

void FilasLista::Vaciar() {
  beginResetModel();
  Limpiar();
  endResetModel();
}

// Opens a model reset without closing it; TerminarCarga or CancelarCarga must follow, or views
// stay in the reset.
void FilasLista::EmpezarCarga() {
  beginResetModel();
  Limpiar();
}

void FilasLista::TerminarCarga() {
  ubicaciones_.shrink_to_fit();
  estados_.shrink_to_fit();
  endResetModel();
}

void FilasLista::CancelarCarga() {
  Limpiar();
  endResetModel();
}

// An existing look is reused by its index; once the table is full, new looks fall back to style 0.
int FilasLista::Estilo(bool negrita, const QColor& color) {
  for (size_t i = 0; i < estilos_.size(); ++i) {
    if (estilos_[i].negrita == negrita && estilos_[i].color == color) return static_cast<int>(i);
  }
  if (estilos_.size() > kEstilo) return 0;  // more looks than a row can name: the plain one
  estilos_.push_back({negrita, color});
  return static_cast<int>(estilos_.size() - 1);
}

// Works in two passes: first it measures each cell and turns invalid UTF-8 into valid UTF-8, then
// it writes all the cells in one run. Because of this, every stored byte is valid UTF-8, as the
// sort comparison requires. The views in textos_ point into the caller's cells or into
// normalizados_, and are used only within this call.
void FilasLista::Guardar(const std::vector<std::string_view>& celdas, Ubicacion& donde) {
  const size_t columnas = cabeceras_.size();
  textos_.resize(columnas);
  size_t largo = 0;
  for (size_t c = 0; c < columnas; ++c) {
    std::string_view t = c < celdas.size() ? celdas[c] : std::string_view();
    if (!EsUtf8(t)) {
      normalizados_.resize(columnas);
      normalizados_[c] = QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size())).toStdString();
      t = normalizados_[c];
    }
    textos_[c] = t;
    largo += LargoVarint(t.size()) + t.size();
  }
  if (bloques_.empty() || bloques_.back().capacidad - bloques_.back().usado < largo) {
    // Block sizes double from 4096 up to 4 MiB, but a block is never smaller than the row, so a
    // row never spans two blocks. For example, a 10000-byte row after a full 4096-byte block gets
    // a 10000-byte block, not an 8192-byte one.
    size_t capacidad = bloques_.empty() ? kBloqueMinimo : std::min(bloques_.back().capacidad * 2, kBloqueMaximo);
    capacidad = std::max(capacidad, largo);
    Bloque b;
    b.datos = std::make_unique_for_overwrite<char[]>(capacidad);
    b.capacidad = capacidad;
    bloques_.push_back(std::move(b));
  }
  Bloque& b = bloques_.back();
  donde.bloque = static_cast<uint32_t>(bloques_.size() - 1);
  donde.inicio = static_cast<uint32_t>(b.usado);
  char* p = b.datos.get() + b.usado;
  for (std::string_view t : textos_) {
    p = EscribirVarint(p, t.size());
    if (!t.empty()) std::memcpy(p, t.data(), t.size());
    p += t.size();
  }
  b.usado += largo;
}

void FilasLista::Agregar(const std::vector<std::string_view>& celdas, int estilo, bool marcable, bool marcada) {
  Ubicacion u;
  Guardar(celdas, u);
  ubicaciones_.push_back(u);
  // The style is masked to its bits, and the checked bit is set only on a checkable row.
  uint8_t e = static_cast<uint8_t>(estilo) & kEstilo;
  if (marcable) e |= kMarcable;
  if (marcable && marcada) e |= kMarcada;
  estados_.push_back(e);
}

const char* FilasLista::Inicio(int fila) const {
  const Ubicacion& u = ubicaciones_[static_cast<size_t>(fila)];
  return bloques_[u.bloque].datos.get() + u.inicio;
}

std::string_view FilasLista::Texto(int fila, int col) const {
  if (fila < 0 || fila >= Filas() || col < 0 || col >= Columnas()) return {};
  return Celda(Inicio(fila), col);
}

// Cells are packed end to end, so a new length cannot fit in place and the whole row is stored
// again.
void FilasLista::FijarTexto(int fila, int col, std::string_view texto) {
  if (fila < 0 || fila >= Filas() || col < 0 || col >= Columnas()) return;
  // The row is written again at the end of the store; its old bytes stay unused (an edit is
  // a key press of the operator's, never a bulk change).
  std::vector<std::string> copia;
  for (int c = 0; c < Columnas(); ++c) copia.emplace_back(c == col ? texto : Texto(fila, c));
  const std::vector<std::string_view> celdas(copia.begin(), copia.end());
  Guardar(celdas, ubicaciones_[static_cast<size_t>(fila)]);
  emit dataChanged(index(fila, col), index(fila, col), {Qt::DisplayRole});
}

bool FilasLista::Marcable(int fila) const {
  return fila >= 0 && fila < Filas() && (estados_[static_cast<size_t>(fila)] & kMarcable) != 0;
}

bool FilasLista::Marcada(int fila) const {
  return fila >= 0 && fila < Filas() && (estados_[static_cast<size_t>(fila)] & kMarcada) != 0;
}

// Checking or clearing a row also makes it checkable.
void FilasLista::Marcar(int fila, bool marcada) {
  if (fila < 0 || fila >= Filas()) return;
  uint8_t& e = estados_[static_cast<size_t>(fila)];
  e = static_cast<uint8_t>((e & ~kMarcada) | kMarcable | (marcada ? kMarcada : 0));
  emit dataChanged(index(fila, 0), index(fila, 0), {Qt::CheckStateRole});
}

// Every row becomes checkable and keeps only its style bits; Invertir flips each row's checked
// bit, so checked rows become unchecked and the rest become checked.
void FilasLista::MarcarTodas(Marcas que) {
  if (estados_.empty()) return;
  for (uint8_t& e : estados_) {
    bool marcada = que == Marcas::Todas || (que == Marcas::Invertir && (e & kMarcada) == 0);
    e = static_cast<uint8_t>((e & kEstilo) | kMarcable | (marcada ? kMarcada : 0));
  }
  emit dataChanged(index(0, 0), index(Filas() - 1, 0), {Qt::CheckStateRole});
}

// The match ignores letter case by comparing upper-cased code points, and skips leading blanks in
// the row's text but not in the searched text. An empty search matches the first row; -1 means no
// row matches.
int FilasLista::BuscarPrefijo(int col, std::string_view buscado) const {
  std::u32string clave;
  for (size_t i = 0; i < buscado.size();) clave.push_back(vb::utf8::Upper(vb::utf8::Next(buscado, i)));
  for (int r = 0; r < Filas(); ++r) {
    const std::string_view t = Texto(r, col);
    size_t i = 0;
    while (i < t.size() && t[i] == ' ') ++i;
    size_t k = 0;
    while (k < clave.size() && i < t.size() && vb::utf8::Upper(vb::utf8::Next(t, i)) == clave[k]) ++k;
    if (k == clave.size()) return r;
  }
  return -1;
}

int FilasLista::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Filas(); }

int FilasLista::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Columnas(); }

QVariant FilasLista::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= Filas() || index.column() >= Columnas()) return {};
  const uint8_t e = estados_[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
      const std::string_view t = Texto(index.row(), index.column());
      return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
    }
    case Qt::CheckStateRole:
      if (index.column() != 0 || (e & kMarcable) == 0) return {};
      return (e & kMarcada) != 0 ? Qt::Checked : Qt::Unchecked;
    case Qt::ForegroundRole: {
      const EstiloFila& s = estilos_[e & kEstilo];
      if (!s.color.isValid()) return {};
      return QBrush(s.color);
    }
    case Qt::FontRole: {
      if (!estilos_[e & kEstilo].negrita) return {};
      QFont f;
      f.setBold(true);
      return f;
    }
    default:
      return {};
  }
}

bool FilasLista::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Only the checkbox of column 0 of a checkable row can be changed from the view.
  if (role != Qt::CheckStateRole || !index.isValid() || index.column() != 0 || !Marcable(index.row())) return false;
  Marcar(index.row(), value.toInt() == Qt::Checked);
  return true;
}

QVariant FilasLista::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= Columnas()) return {};
  return QString::fromStdString(cabeceras_[static_cast<size_t>(section)]);
}

Qt::ItemFlags FilasLista::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
  if (index.column() == 0 && Marcable(index.row())) f |= Qt::ItemIsUserCheckable;
  return f;
}

// The stable sort keeps rows with equal text in their current order, in both directions.
// Afterwards only ubicaciones_ and estados_ are permuted, and persistent indexes are moved through
// the old-to-new map: an order of [2,0,1] gives new rows 1, 2 and 0 to old rows 0, 1 and 2.
void FilasLista::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= Columnas() || Filas() < 2) return;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const size_t n = ubicaciones_.size();
  std::vector<ClaveOrden> claves(n);
  for (size_t r = 0; r < n; ++r) claves[r] = HacerClave(Celda(Inicio(static_cast<int>(r)), column), static_cast<uint32_t>(r));
  if (order == Qt::AscendingOrder) {
    std::stable_sort(claves.begin(), claves.end(), [](const ClaveOrden& x, const ClaveOrden& y) { return Menor(x, y); });
  } else {
    std::stable_sort(claves.begin(), claves.end(), [](const ClaveOrden& x, const ClaveOrden& y) { return Menor(y, x); });
  }
  std::vector<uint32_t> orden(n);
  for (size_t r = 0; r < n; ++r) orden[r] = claves[r].fila;
  // The keys are freed before the new arrays are built, so both are never held at the same time.
  claves = {};
  std::vector<Ubicacion> ubicaciones(n);
  std::vector<uint8_t> estados(n);
  std::vector<uint32_t> nueva(n);  // old row -> new row
  for (size_t r = 0; r < n; ++r) {
    ubicaciones[r] = ubicaciones_[orden[r]];
    estados[r] = estados_[orden[r]];
    nueva[orden[r]] = static_cast<uint32_t>(r);
  }
  ubicaciones_.swap(ubicaciones);
  estados_.swap(estados);
  const QModelIndexList antes = persistentIndexList();
  QModelIndexList despues;
  despues.reserve(antes.size());
  for (const QModelIndex& i : antes) despues.append(index(static_cast<int>(nueva[static_cast<size_t>(i.row())]), i.column()));
  changePersistentIndexList(antes, despues);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// The model has the view as its parent, so the model lives exactly as long as the view.
VistaLista::VistaLista(QWidget* parent) : QTreeView(parent), filas_(new FilasLista(this)) { setModel(filas_); }

int VistaLista::FilaActual() const {
  const QModelIndex i = currentIndex();
  return i.isValid() ? i.row() : -1;
}

// The current row counts only while it is also selected; otherwise the result is -1.
int VistaLista::FilaElegida() const {
  const QModelIndex i = currentIndex();
  if (!i.isValid() || !selectionModel()->isSelected(filas_->index(i.row(), 0))) return -1;
  return i.row();
}

// A row outside the list clears the selection instead of choosing a row.
void VistaLista::Elegir(int fila) {
  if (fila < 0 || fila >= filas_->Filas()) {
    selectionModel()->clear();
    return;
  }
  const QModelIndex i = filas_->index(fila, 0);
  selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(i);
}

}  // namespace lookup
