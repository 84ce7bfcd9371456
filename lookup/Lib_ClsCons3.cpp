/*
 * Builds the SQL for a record lookup, runs the pick dialog and hands the picked values back
 * through the driver's public members. ConsultaSearch reads the row cap and has ArmarSentencia
 * turn a statement, a bare table name or a mask-file entry into a SELECT. It then opens the tree
 * dialog or the list dialog, copies settings in, shows it modally and copies ValorDevuelto,
 * Valores and Cantidades out. CampoDevuelto and Checks are cleared by each lookup, so a caller
 * sets them before every call. MostrarOpciones reuses the list dialog, with no query, for menus,
 * tick lists and file lines.
 */
#include "lookup/Lib_ClsCons3.h"

#include "db/LiteralesSql.h"
#include "lookup/ApoyoConsultas.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "common/Configuracion.h"
#include "common/Def_QConsulta.h"
#include "common/Errores.h"
#include "common/Formato.h"
#include "common/MascarasConsultas.h"
#include "db/DB_Dll.h"
#include "outside/data/SqlTokens.h"
#include "lookup/Lib_FrmCons3.h"
#include "lookup/Lib_FrmCons3Tree.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/Strings.h"
#include "outside/runtime/TextFile.h"

namespace {

// A guarded statement: a failing one is skipped, with a line in the log.
template <class F>
void Seguro(F&& f) {
  try {
    f();
  } catch (...) {
    // Every exception type is caught here, so the caller cannot tell that the step failed:
    // whatever the step was assigning keeps its previous value and the next step still runs.
    RegistrarExcepcion("Lib_ClsCons3");
  }
}

// A setting that is blank after trimming becomes the integer 0; any other setting is kept as its
// trimmed text.
vb::Variant Nivel(const std::string& clave) {
  std::string v = vb::Trim(Cfg(clave));
  if (v.empty()) return vb::Variant(int32_t{0});
  return vb::Variant(v);
}

// True only when the application object is a QApplication, so widgets can be built; a console
// QCoreApplication, or no application at all, gives false.
bool HayOperador() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

}  // namespace

void RegistrarMotorConsultas() {
  RegistrarFabricaMotorConsultas([] { return std::make_unique<Lib_ClsCons3>(); });
  // The registered search runs the convenience overload, which always uses the list dialog, with
  // `campo` as the returned column. It answers with the text of ValorDevuelto, which is empty when
  // the user cancels or no widgets exist.
  RegistrarBuscadorConsultas([](const std::string& sql, const std::string& campo) {
    Lib_ClsCons3& m = MotorConsultas();
    m.CampoDevuelto = campo;
    m.ConsultaSearch(sql);
    return m.ValorDevuelto.text();
  });
}

Lib_ClsCons3& MotorConsultas() {
  RegistrarMotorConsultas();
  Sesion& s = SesionActual();
  MotorConsultasBase& actual = s.MotorConsultas();
  // When the session already holds this driver, it is returned as it is and no values are copied.
  if (auto* m = dynamic_cast<Lib_ClsCons3*>(&actual)) return *m;
  // A plain holder was created before the driver was plugged in: carry its values over.
  auto nuevo = std::make_unique<Lib_ClsCons3>();
  nuevo->gConnString = actual.ConnString();
  nuevo->gUsarMascarasConsultas = actual.UsarMascarasConsultas();
  nuevo->gRutaMascaraConsultas = actual.RutaMascaraConsultas();
  // The reference is taken before the move; moving the unique_ptr into the session does not move
  // the driver, so `ref` stays valid.
  Lib_ClsCons3& ref = *nuevo;
  s.ReemplazarMotorConsultas(std::move(nuevo));
  return ref;
}

Lib_ClsCons3::Lib_ClsCons3() {
  // Each setting is read in its own guard: a failing read leaves only that member at its default.
  Seguro([&] { MuestraStock = Cfg("MostrarStockenConsultas"); });
  Seguro([&] { StkNivel1 = Nivel("Stk_Nivel1"); });
  Seguro([&] { StkNivel2 = Nivel("Stk_Nivel2"); });
  Seguro([&] { StkNivel3 = Nivel("Stk_Nivel3"); });
  Seguro([&] { StkNivel4 = Nivel("Stk_Nivel4"); });
  Seguro([&] { usaConsultaLike_ = vb::EqualsText(vb::Trim(Cfg("UsaConsultaLike")), "SI"); });
}

Lib_ClsCons3::~Lib_ClsCons3() {
  CmpsDevueltos.reset();
  Valores.reset();
}

// ---------------------------------------------------------------------------------------------
// Building the statement

bool Lib_ClsCons3::SentenciaDeMascara(std::string& texto, std::string& CampoBusqueda, const std::string& Where,
                                      long n, bool& encontrada) {
  encontrada = false;
  // Returning true with `encontrada` still false lets ArmarSentencia fall back to the field scan.
  std::FILE* f = std::fopen(sys::ResolvePath(gRutaMascaraConsultas).c_str(), "rb");
  if (!f) return true;  // unreadable: the field scan builds the query
  const std::string nul("\0", 1);
  const std::string y = "\xC3\xBF";  // Chr(255) as read from the file
  const std::string buscado = vb::Trim(texto);
  RegistroMascaraConsulta reg;
  std::string bytes(RegistroMascaraConsulta::kLargo, ' ');
  // The mask file is a run of fixed-size records. A short last record still counts, with the rest
  // of the buffer left as the spaces put there after the previous non-matching record.
  while (std::fread(bytes.data(), 1, bytes.size(), f) > 0) {
    reg = RegistroMascaraConsulta::deBytes(bytes);
    std::string tabla = vb::Trim(fg_.QuitarCaracteres(reg.Tabla, nul, y));
    if (!vb::EqualsText(tabla, buscado)) {
      bytes.assign(RegistroMascaraConsulta::kLargo, ' ');
      continue;
    }
    encontrada = true;
    // Fields are stored separated by "|". For example "|Codigo|Descripcion|" becomes
    // ",Codigo,Descripcion,", and removing one leading and one trailing comma gives
    // "Codigo,Descripcion".
    std::string campos = vb::Trim(fg_.ReemplazarTexto(reg.Campos, "|", ","));
    if (vb::Left(campos, 1) == ",") campos = vb::Mid(campos, 2);
    if (vb::Right(campos, 1) == ",") campos = vb::Left(campos, vb::Len(campos) - 1);
    if (campos.empty()) campos = "*";
    // With no search field from the caller, the first listed field is taken: "Codigo,Descripcion"
    // has its comma at 7, so Left(campos, 6) gives "Codigo". A single field, "*" included, has no
    // comma, so the operator is told and false ends the lookup without a dialog.
    if (CampoBusqueda.empty()) {
      long coma = vb::InStr(campos, ",");
      if (coma == 0) {
        std::fclose(f);
        ui::dialogs().MsgBox("Debe configurar la consulta para esta tabla", ui::vbInformation, "Aviso al operador");
        return false;
      }
      CampoBusqueda = vb::Left(campos, coma - 1);
    }
    std::string condicion = vb::Trim(fg_.QuitarCaracteres(reg.Where, nul, y));
    // The condition stored in the record wins; the caller's Where is used only when the record has
    // none.
    if (condicion.empty() && !vb::Trim(Where).empty()) condicion = Where;
    // Supplier and client views default to rows not deactivated. V_MA_ARTICULOS is queried as
    // VT_MA_ARTICULOS and defaults to rows not suspended.
    if (vb::EqualsText(tabla, "VT_PROVEEDORES") || vb::EqualsText(tabla, "VT_CLIENTES")) {
      if (condicion.empty()) condicion = "Dada_De_Baja = 0";
    } else if (vb::EqualsText(tabla, "V_MA_ARTICULOS")) {
      tabla = "VT_MA_ARTICULOS";
      if (condicion.empty()) condicion = "SUSPENDIDO = 0";
    }
    const std::string where = vb::Trim(condicion).empty() ? "" : " WHERE ";
    if (!CampoBusqueda.empty()) {
      texto = "SELECT TOP " + std::to_string(n) + " " + campos + " FROM " + tabla + "  with(nolock) " + where +
              condicion + " ORDER BY " + CampoBusqueda;
    } else {
      texto = "SELECT TOP " + std::to_string(n) + " " + campos + " FROM " + tabla + " with(nolock) " + where +
              condicion;
    }
    // Only the first record whose table matches is used.
    break;
  }
  std::fclose(f);
  return true;
}

void Lib_ClsCons3::SentenciaDeCampos(std::string& texto, std::string& CampoBusqueda, const std::string& Where,
                                     const std::string& SentenciaOpcional, long n) {
  // A caller-supplied statement replaces everything, and `texto` is then taken as it stands, with
  // no row cap or Where added.
  if (!SentenciaOpcional.empty()) {
    texto = SentenciaOpcional;
    return;
  }
  const std::string tabla = texto;
  std::string campos;
  if (vb::EqualsText(tabla, "V_TA_DEPOSITO")) {
    campos = "Descripcion,IdDeposito,UnidadNegocio,";
    CampoBusqueda = "IDDEPOSITO";
  } else {
    Seguro([&] {
      ado::Recordset rs;
      // One row is read only to learn the column names of the table.
      ConexionDB().AbrirRecordset("select top 1 * from " + tabla, rs, nullptr, 0, 1, -1, true);
      const bool conId = vb::EqualsText(tabla, "v_mv_mutuales") || vb::EqualsText(tabla, "V_MV_TROPA_STOCK");
      bool alguno = false;
      for (long i = 0; i < rs.FieldCount(); ++i) {
        const std::string nombre = rs.Fields(i).Name;
        if (vb::EqualsText(nombre, "ID") || vb::EqualsText(nombre, "FECHAHORA_MODIFICACION") ||
            vb::EqualsText(nombre, "FECHAHORA_GRABACION")) {
          // ID and the two timestamp columns are left out of the list, except in these two views,
          // where they are kept and become the search field.
          if (!conId) continue;
          CampoBusqueda = nombre;
        } else if (vb::EqualsText(nombre, "DESCRIPCION") || vb::EqualsText(nombre, "NOMBRE") ||
                   vb::EqualsText(nombre, "DETALLE")) {
          // Later columns override earlier ones: the last DESCRIPCION, NOMBRE or DETALLE column
          // becomes the search field. Without one, the first listed column stays the search field.
          CampoBusqueda = nombre;
        } else if (!alguno) {
          CampoBusqueda = nombre;
        }
        // Names are put in front, so the list comes out reversed with a trailing comma: columns
        // Codigo then Descripcion give "Descripcion,Codigo,".
        campos = nombre + "," + campos;
        alguno = true;
      }
      ConexionDB().CierraRecordset(rs);
    });
  }
  // When the scan yielded no columns, for instance because opening the table failed, every column
  // is asked for.
  if (vb::Trim(campos).empty()) {
    campos = " * ";
  } else {
    campos = vb::Left(campos, vb::Len(campos) - 1);
  }
  // The leading space means WHERE is added only when the caller's Where is not blank.
  const std::string condicion = " " + Where;
  texto = "SELECT TOP " + std::to_string(n) + " " + campos + " FROM " + tabla +
          (vb::Trim(condicion).empty() ? "" : " WHERE ") + condicion + " ORDER BY " + CampoBusqueda;
}

bool Lib_ClsCons3::ArmarSentencia(std::string& texto, std::string& CampoBusqueda, std::string& Where,
                                  const std::string& SentenciaOpcional, long n) {
  const bool esSelect = vb::InStr(texto, "SELECT") > 0;
  // Three paths follow. A bare table name without masks goes to the field scan. A statement gets
  // its table renamed and the caller's Where appended. A bare table name with masks tries the mask
  // file first.
  if (esSelect || !gUsarMascarasConsultas) {
    if (!esSelect) {
      SentenciaDeCampos(texto, CampoBusqueda, Where, SentenciaOpcional, n);
      return true;
    }
    Seguro([&] {
      // The table in code only: a literal keeps the text the program wrote.
      texto = db::sql::ReplaceOutsideLiterals(texto, "V_MA_ARTICULOS", "VT_MA_ARTICULOS");
    });
    if (!vb::Trim(Where).empty()) {
      // The caller's Where variable is changed in place, gaining a WHERE prefix unless its masked
      // code already holds one.
      if (vb::InStr(db::sql::PlainCodeMask(Where), "WHERE") == 0) Where = " WHERE " + Where;
      texto += Where;
    }
    return true;
  }
  bool encontrada = false;
  if (sys::FileExists(gRutaMascaraConsultas)) {
    if (!SentenciaDeMascara(texto, CampoBusqueda, Where, n, encontrada)) return false;
  }
  // A table missing from the masks (or a missing mask file) is read from the table itself.
  if (!encontrada) SentenciaDeCampos(texto, CampoBusqueda, Where, SentenciaOpcional, n);
  return true;
}

// ---------------------------------------------------------------------------------------------
// The lookup

void Lib_ClsCons3::ConsultaSearch(const std::string& SQL, bool TreeView) {
  // The by-reference arguments are locals, so the clearing at the end of the lookup only touches
  // these locals.
  vb::CollectionRef ninguna;
  std::string clave, campo, where, opcional, defecto;
  ConsultaSearch(SQL, ninguna, clave, campo, where, opcional, TreeView, defecto);
}

void Lib_ClsCons3::ConsultaSearch(std::string SQL, vb::CollectionRef& CmpsDevueltosArg, std::string& Clave,
                                  std::string& CampoBusqueda, std::string& Where, std::string& SentenciaOpcional,
                                  bool& TreeView, std::string& ValoresDefault) {
  std::string texto = SQL;
  // A condition of two or more characters not already starting with "(" is bracketed: "A=1 OR B=2"
  // becomes " (A=1 OR B=2) ", so an OR inside it cannot widen a condition it is joined to.
  if (vb::Len(vb::Trim(Where)) > 1 && vb::Left(Where, 1) != "(") Where = " (" + Where + ") ";
  long n = 1000;
  // TopConsArt caps the rows. A value of 0, or text that is not a number, gives 1000; "250" gives
  // TOP 250.
  Seguro([&] {
    double v = vb::Val(vb::Trim(Cfg("TopConsArt")));
    if (v == 0) v = 1000;
    n = static_cast<long>(vb::RoundHalfEven(v));
  });
  bool seguir = true;
  // If building the statement throws, `seguir` stays true and the dialog opens with whatever
  // `texto` holds by then.
  Seguro([&] { seguir = ArmarSentencia(texto, CampoBusqueda, Where, SentenciaOpcional, n); });
  if (!seguir) return;

  if (!HayOperador()) {
    // No widgets can exist without the application object: nothing can be chosen.
    ValorDevuelto = std::string();
  } else if (TreeView) {
    auto arbol = std::make_unique<Lib_FrmCons3Tree>();
    Seguro([&] { arbol->SQL = texto; });
    Seguro([&] { arbol->CampoDevuelto = CampoDevuelto; });
    Seguro([&] { arbol->CheckBoxes = Checks; });
    // Valores is emptied before the dialog is shown, so it holds only what this dialog returns.
    Valores.reset();
    Seguro([&] { arbol->MostrarModal(); });
    Seguro([&] { ValorDevuelto = arbol->ValorDevuelto; });
    Seguro([&] { Valores = arbol->Valores; });
    Checks = false;
    Seguro([&] { arbol->Form_Unload(); });
  } else {
    auto lista = std::make_unique<Lib_FrmCons3>();
    Lib_FrmCons3& frm = *lista;
    Seguro([&] {
      frm.StkNivel1 = StkNivel1;
      frm.StkNivel2 = StkNivel2;
      frm.StkNivel3 = StkNivel3;
      frm.StkNivel4 = StkNivel4;
      frm.MuestraStock = MuestraStock;
      frm.CfgUsaConsultaLIKE = usaConsultaLike_;
    });
    frm.OrdenarPorLwv = !lookup::OrdenaSusFilas(texto);
    frm.FiltroInicial = Clave;
    frm.CampoBusqueda = CampoBusqueda;
    Seguro([&] {
      // The connection string is taken from the database connection once and kept for later
      // lookups.
      if (gConnString.empty()) gConnString = ConexionDB().gConnString;
    });
    frm.SQL = texto;
    frm.gConnString = gConnString;
    frm.CampoDevuelto = CampoDevuelto;
    frm.CheckBoxes = Checks;
    frm.UsaCantidades = UsaCantidades;
    frm.ValoresDefault = ValoresDefault;
    Valores.reset();
    Cantidades.reset();
    // The dialog shares the caller's collection; both result collections are emptied on both sides
    // before it is shown.
    frm.CmpsDevueltos = CmpsDevueltosArg;
    frm.Valores.reset();
    frm.Cantidades.reset();
    // In tick mode the rows are loaded before the dialog is shown, and every row is given an
    // unticked box.
    if (Checks) {
      Seguro([&] {
        frm.Cargar();
        frm.ListView1->Modelo().MarcarTodas(lookup::FilasLista::Marcas::Ninguna);
      });
    }
    Seguro([&] { frm.MostrarModal(); });
    Checks = false;
    Valores = frm.Valores;
    Cantidades = frm.Cantidades;
    ValorDevuelto = frm.ValorDevuelto;
    frm.CampoDevuelto.clear();
    frm.Valores.reset();
    frm.Cantidades.reset();
    Seguro([&] { frm.Form_Unload(); });
  }
  CampoDevuelto.clear();
  // The caller's collection is emptied one item at a time from position 1, and then the caller's
  // own variable is reset.
  if (CmpsDevueltosArg) {
    while (CmpsDevueltosArg->Count() > 0) CmpsDevueltosArg->Remove(1);
  }
  CmpsDevueltosArg.reset();
}

// ---------------------------------------------------------------------------------------------
// Option lists and the file lookup

std::string Lib_ClsCons3::MostrarOpciones(const std::string& Titulo, const std::vector<std::string>& filas,
                                          int modo) {
  // modo 0: menu, 1: ticks, 2: file lines
  if (!HayOperador()) return "";
  auto lista = std::make_unique<Lib_FrmCons3>();
  Lib_FrmCons3& frm = *lista;
  std::string resultado;
  Seguro([&] { frm.Cargar(); });
  Seguro([&] {
    frm.setWindowTitle(QString::fromStdString(Titulo));
    // Option lists have no query, so the button labelled as creating a new record is hidden and no
    // connection string is passed.
    frm.CmdNueva->setVisible(false);
    frm.OrdenarPorLwv = true;
    frm.SQL.clear();
    frm.gConnString.clear();
    frm.CampoDevuelto = Titulo;
    frm.CheckBoxes = modo == 1;
    frm.ListView1->Modelo().FijarColumnas({Titulo});
    frm.ListView1->setColumnWidth(0, frm.ListView1->width());
    if (!frm.CmbSearch.empty()) frm.CmbSearch[0]->resize(frm.ListView1->width(), frm.CmbSearch[0]->height());
  });
  // In character count, the raw row is measured, tick flag included.
  long ancho = vb::Len(Titulo);
  // The texts as the list draws them, with room for a check box and the margins.
  const QFontMetrics letras(frm.ListView1->font());
  int medido = letras.horizontalAdvance(QString::fromStdString(Titulo));
  Seguro([&] {
    lookup::FilasLista& lista = frm.ListView1->Modelo();
    lista.EmpezarCarga();
    try {
      for (const std::string& fila : filas) {
        const std::string texto = modo == 1 ? vb::Mid(fila, 2) : fila;
        // In tick mode the first character is the flag: "1Rojo" becomes a ticked row "Rojo", and
        // "0Rojo" an unticked one.
        lista.Agregar({texto}, 0, modo == 1, modo == 1 && vb::Left(fila, 1) == "1");
        if (vb::Len(fila) > ancho) ancho = vb::Len(fila);
        medido = std::max(medido, letras.horizontalAdvance(QString::fromStdString(texto)));
      }
    } catch (...) {
      // The load is ended before the exception goes on, so the view is told of the rows added so
      // far.
      lista.TerminarCarga();  // the rows added so far stay, as the steps after a failure go on
      throw;
    }
    lista.TerminarCarga();
  });
  Seguro([&] {
    QScreen* s = QGuiApplication::primaryScreen();
    const int pantalla = s ? s->availableGeometry().width() : 1024;
    // Wide enough for the title, the options and the buttons; never wider than the screen.
    const int minimo = std::min(frm.AnchoMinimo(), pantalla);
    // Each character of the longest row counts 8 pixels (120/15): 30 characters give 240. The
    // result is the largest of that, the measured text plus 48, and the minimum, then cut to the
    // screen width.
    const int px = std::max({static_cast<int>(ancho * 120 / 15), medido + 48, minimo});
    frm.setMinimumWidth(minimo);
    frm.resize(px < pantalla ? px : pantalla, frm.height());
    frm.ListView1->setColumnWidth(0, std::max(frm.ListView1->columnWidth(0), frm.width() - 24));
  });
  Seguro([&] { frm.MostrarModal(); });
  // Tick mode answers through Valores and returns ""; a menu or file line returns the text of the
  // chosen row.
  if (modo == 1) {
    Valores = frm.Valores;
  } else {
    resultado = frm.ValorDevuelto.text();
  }
  Seguro([&] { frm.Form_Unload(); });
  return resultado;
}

namespace {
std::vector<std::string> TextosDeOpciones(const std::vector<vb::Variant>& Opciones) {
  std::vector<vb::Variant> items = Opciones;
  // When the first option is a collection, its items become the options and every option after it
  // is dropped.
  if (!Opciones.empty() && Opciones[0].isCollection()) items = Opciones[0].toCollection()->items();
  std::vector<std::string> textos;
  for (const auto& v : items) textos.push_back(v.text());
  return textos;
}
}  // namespace

std::string Lib_ClsCons3::CheckOpciones(const std::string& Titulo, const vb::Variant& /*NoUsado*/,
                                        const std::vector<vb::Variant>& Opciones) {
  // The text returned by the dialog is discarded; callers read the ticked texts from Valores.
  MostrarOpciones(Titulo, TextosDeOpciones(Opciones), 1);
  return "";
}

std::string Lib_ClsCons3::MenuOpciones(const std::string& Titulo, const std::vector<vb::Variant>& Opciones) {
  return MostrarOpciones(Titulo, TextosDeOpciones(Opciones), 0);
}

std::string Lib_ClsCons3::ConsultaDesdeArchivo(const std::string& Titulo, const std::string& Ruta,
                                               const std::string& /*Separador*/) {
  // The path is checked as given but opened with its quotes removed. If reading fails partway, the
  // lines read so far are still offered.
  if (!ExisteArchivo(Ruta)) {
    ui::dialogs().MsgBox("No existe el archivo " + Ruta + " que desea consultar consulta ", ui::vbOKOnly,
                         "Velomar");
    return "";
  }
  std::vector<std::string> lineas;
  Seguro([&] {
    std::string ruta = vb::Replace(Ruta, "\"", "");
    sys::TextFile f(sys::ResolvePath(ruta), sys::TextFile::Mode::Input);
    std::string l;
    while (f.readLine(l)) lineas.push_back(l);
    f.close();
  });
  return MostrarOpciones(Titulo, lineas, 2);
}
