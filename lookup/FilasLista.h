// The rows of the list dialog, held compactly: the texts of a row one after another, each with
// its length in front, in large shared blocks, and per row only where its texts start and one
// byte of state (tick, style). A million rows cost a few bytes each beyond their texts, and
// the view asks only for the rows it paints.
#pragma once
#include <QAbstractTableModel>
#include <QColor>
#include <QTreeView>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lookup {

class FilasLista final : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit FilasLista(QObject* parent = nullptr);

  // New columns, headed with these texts; every row goes.
  void FijarColumnas(const std::vector<std::string>& cabeceras);
  int Columnas() const { return static_cast<int>(cabeceras_.size()); }
  std::string Cabecera(int col) const;  // "" outside
  // Every row goes; the columns stay.
  void Vaciar();

  // Rows are added between EmpezarCarga and TerminarCarga: the view is told once, at the end.
  // A row holds one text per column (missing ones are empty, extra ones dropped).
  void EmpezarCarga();
  void Agregar(const std::vector<std::string_view>& celdas, int estilo = 0, bool marcable = false,
               bool marcada = false);
  void TerminarCarga();
  // Ends a load that failed: none of its rows stay.
  void CancelarCarga();

  // A row's look: bold and, when valid, this colour for its texts. 0 is the plain look.
  int Estilo(bool negrita, const QColor& color);

  int Filas() const { return static_cast<int>(ubicaciones_.size()); }
  // The text of a cell as the list shows it; empty outside the list. Valid until the next change.
  std::string_view Texto(int fila, int col) const;
  void FijarTexto(int fila, int col, std::string_view texto);
  // A row with a tick box, and whether it is ticked.
  bool Marcable(int fila) const;
  bool Marcada(int fila) const;
  // Ticks or unticks a row, giving it a tick box when it had none.
  void Marcar(int fila, bool marcada);
  // Every row gets a tick box: ticked, unticked, or the opposite of what it showed.
  enum class Marcas { Todas, Ninguna, Invertir };
  void MarcarTodas(Marcas que);

  // The first row, in the present order, whose column `col` (blanks in front skipped) starts with
  // `buscado`, ignoring case; -1 when none. An empty text matches the first row.
  int BuscarPrefijo(int col, std::string_view buscado) const;

  // QAbstractItemModel
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // A stable sort on a column's texts, compared as the list control compared them (case
  // counts, in UTF-16 order); rows that compare equal keep their order, in both directions.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

 private:
  struct Ubicacion {
    uint32_t bloque = 0;
    uint32_t inicio = 0;
  };
  struct Bloque {
    std::unique_ptr<char[]> datos;
    size_t capacidad = 0;
    size_t usado = 0;
  };
  struct EstiloFila {
    bool negrita = false;
    QColor color;
  };
  static constexpr uint8_t kMarcable = 0x80;
  static constexpr uint8_t kMarcada = 0x40;
  static constexpr uint8_t kEstilo = 0x3F;

  void Guardar(const std::vector<std::string_view>& celdas, Ubicacion& donde);
  const char* Inicio(int fila) const;
  void Limpiar();

  std::vector<std::string> cabeceras_;
  std::vector<Bloque> bloques_;
  std::vector<Ubicacion> ubicaciones_;
  std::vector<uint8_t> estados_;  // tick bits and style per row
  std::vector<EstiloFila> estilos_{EstiloFila{}};
  // Scratch of Guardar: the texts of the row being stored, and those made valid UTF-8.
  std::vector<std::string_view> textos_;
  std::vector<std::string> normalizados_;
};

// The list control of the dialog: a view over FilasLista with what the dialog asks of it.
class VistaLista final : public QTreeView {
  Q_OBJECT

 public:
  explicit VistaLista(QWidget* parent = nullptr);
  FilasLista& Modelo() { return *filas_; }
  const FilasLista& Modelo() const { return *filas_; }
  int columnCount() const { return filas_->Columnas(); }
  // The current row (0-based), -1 when none.
  int FilaActual() const;
  // The current row when it is also selected, else -1: the row an accept takes.
  int FilaElegida() const;
  // Makes `fila` the current and only selected row and scrolls it into view; -1 clears both.
  void Elegir(int fila);

 private:
  FilasLista* filas_;
};

}  // namespace lookup
