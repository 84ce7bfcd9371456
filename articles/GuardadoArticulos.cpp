// Saving an article: a new article with its automatic code and price row, or an existing one
// written back. Each save first gathers and checks every value (no statement is sent), then
// runs all its statements, code tables included, as one transaction script.
#include "articles/GuardadoArticulos.h"

#include <filesystem>

#include <QString>

#include <cstdio>
#include <cstdlib>

#include "articles/ImagenArticulo.h"
#include "articles/Miniaturas.h"
#include "common/BusquedasArticulos.h"
#include "common/Common.h"
#include "db/DB_Dll.h"
#include "outside/data/Ado.h"
#include "outside/helpers/Helpers.h"
#include "outside/runtime/Cp1252.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/QtText.h"
#include "outside/runtime/Strings.h"

namespace articles {

namespace {

// The currency every price row of this program is written in: id 1, aligned to 4.
const char* const kIdMonedaPrecios = "   1";

std::string ClaseDe(const std::string& clave) {
  std::string c = vb::Trim(Cfg(clave));
  return c.empty() ? "1" : c;
}

// Price lists of the purchases program are purchase lists ("C").
std::string TipoLista() {
  const char* compras = std::getenv("VELOMAR_PROGRAMA_COMPRAS");
  const std::string nombre = compras && *compras ? compras : "COMPRAS";
  return vb::EqualsText(NombreExe(), nombre) ? "C" : "V";
}

void Agregar(const std::string& campo, std::string valor, const std::string& tipo, bool nuevo = false) {
  AgregarCampoValor(campo, valor, tipo, nuevo);
}

// The picture file of an article in the images folder; "" when the id cannot name a file.
std::string ArchivoImagen(const std::string& carpeta, const std::string& id) {
  if (!NombreArchivoSeguro(id)) return std::string();
  return CarpetaImagenesEnDisco(vb::Trim(carpeta)) + id + ".jpg";
}

using ui::Q;

// An amount box's text as a statement's number, read by the boxes' own rule.
std::string Importe(const std::string& texto) {
  return ConexionDB().SQLValue(vb::Variant(gFunciones().MonedaSinDuda(texto)), "@").text();
}

}  // namespace

std::string Alinear(const std::string& texto, int ancho) { return gFunciones().AlinearDerecha(texto, ancho); }

std::string TextoMoneda(vb::Currency c) { return vb::Variant(c).toString(); }

// ---------------------------------------------------------------------------------------------
// The form's values

int DatosArticulo::Indice(const std::string& dataField) const {
  const QString buscado = Q(dataField).trimmed();
  for (size_t i = 0; i < campos.size(); ++i) {
    const CampoArticulo& c = campos[i];
    if (c.presente && Q(c.dataField).trimmed().compare(buscado, Qt::CaseInsensitive) == 0)
      return static_cast<int>(i);
  }
  return -1;
}

std::string DatosArticulo::Texto(const std::string& dataField) const {
  const int i = Indice(dataField);
  if (i < 0) throw vb::VbError::of(9);
  return campos[static_cast<size_t>(i)].texto;
}

void DatosArticulo::Poner(const std::string& dataField, const std::string& texto) {
  const int i = Indice(dataField);
  if (i < 0) throw vb::VbError::of(9);
  CampoArticulo& c = campos[static_cast<size_t>(i)];
  // A box cuts what it is given to its length; what is read back afterwards is the cut text.
  c.texto = Q(texto).left(c.maxLength).toStdString();
  c.puesto = true;
}

// ---------------------------------------------------------------------------------------------

GuardadoArticulos::GuardadoArticulos(DatosArticulo& datos, std::unique_ptr<ado::Recordset>& rsArticulo,
                                     ServiciosGuardado servicios, AvisosGuardado& avisos)
    : datos_(datos), rsArticulo_(rsArticulo), servicios_(std::move(servicios)), avisos_(avisos) {}

// The picture written to its file, then filed with its thumbnails under the article's name.
// A picture that cannot be written is a run-time error of the save, said by its handler; the
// thumbnails are made only from a picture written whole.
void GuardadoArticulos::GuardarImagen(const std::string& archivo, const std::string& nombre) {
  if (servicios_.guardarImagen && !servicios_.guardarImagen(datos_.imagen, archivo))
    throw vb::VbError(75, "No se pudo guardar la imagen en la carpeta " +
                              std::filesystem::path(archivo).parent_path().string());
  std::string copia;
  if (servicios_.generarMiniaturas)
    servicios_.generarMiniaturas(datos_.carpetaImagenes, vb::Trim(datos_.Texto("RutaImagen")), nombre, 0, copia);
}

std::string GuardadoArticulos::SentenciaPrecioAlta(const std::string& id25, const std::string& tipoLista) {
  auto& fg = gFunciones();
  DB_Dll& db = ConexionDB();
  const std::string nombre =
      db.DatosTabla("V_MA_PRECIOSCAB", Alinear(ListaPrecio, 4), "Nombre", "IdLista", 8, "", true, false).text();
  Agregar("IDLISTA", ListaPrecio, "'", true);
  Agregar("NOMBRE", nombre, "'");
  Agregar("IDARTICULO", id25, "'");
  Agregar("COSTO", TextoMoneda(fg.MonedaSinDuda(datos_.Texto("COSTO"))), "@");
  Agregar("PRECIO" + ClasePrecio, TextoMoneda(fg.MonedaSinDuda(datos_.Texto("Precio"))), "@");
  Agregar("IDMONEDA", kIdMonedaPrecios, "'");
  Agregar("TIPOLISTA", tipoLista, "'");
  Agregar("DESCRIPCIONARTICULO", datos_.Texto("descripcion"), "'");
  Agregar("RUBRO", Alinear(datos_.Texto("IdRubro"), 4), "'");
  Agregar("Idunidad", Alinear(datos_.Texto("IdUnidad"), 4), "'");
  std::string sinCondicion;
  ArmarSentenciaSQL(gCamposValores(), ListaSentencias, "V_MA_PRECIOS", false, sinCondicion, false);
  return ListaSentencias.size() >= 2 ? ListaSentencias[ListaSentencias.size() - 2] : std::string();
}

// ---------------------------------------------------------------------------------------------
// The checks a box's validation makes, made again by the save

namespace {

// The boxes whose text becomes a written amount, with the name the operator knows them by.
struct CajaNombrada {
  const char* campo;
  const char* nombre;
};
constexpr CajaNombrada kImportes[] = {
    {"Precio", "Precio de venta"}, {"Costo", "Costo"}, {"TasaIVA", "Alicuota de IVA"}, {"Utl_P1", "Utilidad"}};

const CajaNombrada* CajaDe(const std::string& dataField) {
  for (const CajaNombrada& c : kImportes)
    if (vb::EqualsText(vb::Trim(dataField), c.campo)) return &c;
  return nullptr;
}

}  // namespace

bool EsCajaDeImporte(const std::string& dataField) { return CajaDe(dataField) != nullptr; }

std::optional<vb::Currency> LeerImporte(const std::string& dataField, const std::string& texto,
                                        std::string& mensaje) {
  const CajaNombrada* c = CajaDe(dataField);
  const std::string nombre = c ? c->nombre : dataField;
  std::optional<vb::Currency> v;
  try {
    v = gFunciones().LeerMoneda(texto);
  } catch (const vb::VbError& e) {
    if (e.number() != 6) throw;
    mensaje = "El valor ingresado en " + nombre + " excede el importe maximo permitido: \"" + texto + "\"";
    return std::nullopt;
  }
  if (!v) {
    mensaje = "El valor ingresado en " + nombre + " no es un numero valido: \"" + texto + "\"";
  } else if (!vb::EqualsText(vb::Trim(dataField), "Utl_P1") && !gFunciones().CabeEnCuatroDecimales(texto)) {
    // A stored amount keeps four decimals: more would be rounded away unseen. The margin is
    // never stored.
    mensaje = "El valor ingresado en " + nombre + " tiene más de 4 decimales: \"" + texto +
              "\". Ingrese a lo sumo 4 decimales";
    v.reset();
  }
  return v;
}

std::string ErrorImporteGuardable(const std::string& dataField, const std::string& texto, vb::Currency importe,
                                  int cifras) {
  if (cifras <= 0 || importe.scaled % 10000 == 0 || vb::EqualsText(vb::Trim(dataField), "Utl_P1")) return {};
  int64_t m = importe.scaled;
  while (m % 10 == 0) m /= 10;
  int significativas = 0;
  for (; m != 0; m /= 10) ++significativas;
  if (significativas <= cifras) return {};
  const CajaNombrada* c = CajaDe(dataField);
  return "El importe ingresado en " + std::string(c ? c->nombre : dataField.c_str()) + " (\"" + texto +
         "\") tiene más de " + std::to_string(cifras) +
         " cifras significativas: la base de datos no lo guarda exacto. Ingrese a lo sumo " +
         std::to_string(cifras) + " cifras (las enteras son siempre exactas)";
}

namespace {

// The code boxes, with the names the operator knows them by.
constexpr CajaNombrada kCodigos[] = {
    {"Codigo", "Codigo de Barras"}, {"IdUnidad", "Unidad Medida"},  {"IdRubro", "Rubro"},
    {"IdTipo", "Marca"},            {"IdFamilia", "Familia"},       {"CodigoArtProveedor", "Artículo Proveedor"},
    {"CuentaProveedor", "Codigo Proveedor"},
};

}  // namespace

std::string ErrorCodigo(const std::string& dataField, const std::string& texto) {
  const CajaNombrada* caja = nullptr;
  for (const CajaNombrada& c : kCodigos)
    if (vb::EqualsText(vb::Trim(dataField), c.campo)) caja = &c;
  if (!caja) return {};
  // A letter the code page lacks would be stored and sent as "?", and the widths the codes
  // are aligned to would count it otherwise than the box does.
  // A control letter or a no-break space shows as nothing: a code holding one looks like
  // another and names no row the operator meant.
  for (char32_t c : Q(texto).toUcs4()) {
    const bool invisible = c < 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0xAD;
    const std::string letra = QString::fromUcs4(&c, 1).toStdString();
    if (!invisible && sys::FromCp1252(sys::ToCp1252(letra)) == letra) continue;
    char codigo[16];
    std::snprintf(codigo, sizeof codigo, "U+%04X", static_cast<unsigned>(c));
    return std::string("El valor ingresado en ") + caja->nombre + " contiene el caracter " +
           (invisible ? std::string() : "\"" + letra + "\" ") + "(" + codigo + "), que no puede guardarse en un codigo";
  }
  return {};
}

std::string ErrorAlicuota(vb::Currency tasa, const EsAlicuotaFn& esAlicuotaIva) {
  if (tasa.scaled == 0) return std::string();
  if (tasa.scaled < 0 || tasa > vb::Currency::fromScaled(1000000))
    return "Alicuota de IVA debe ser Mayor o Igual a 0 y menor o igual a 100";
  const bool habilitada = esAlicuotaIva ? esAlicuotaIva(static_cast<float>(tasa.toDouble()))
                                        : EsAlicuotaIva(static_cast<float>(tasa.toDouble()));
  return habilitada ? std::string() : "Alicuota de IVA no habilitada en configuración";
}

std::string ErrorCuenta(const std::string& texto, const BuscarCuentaFn& buscarCuenta, std::string& codigo) {
  codigo = texto;
  if (vb::Trim(texto).empty()) return std::string();
  std::unique_ptr<ado::Recordset> cuenta;
  bool hallada = false;
  if (buscarCuenta) {
    hallada = buscarCuenta(texto, cuenta);
  } else {
    std::string c = texto;
    bool porOpcional = false;
    hallada = BuscarCuenta(c, cuenta, true, porOpcional);
  }
  if (!hallada || !cuenta) return "El Codigo Ingresado es inexistente!!!";
  auto& fg = gFunciones();
  codigo = fg.TextoDeCampo(cuenta->Fields("Codigo"));
  const std::string tipo = cuenta->HasField("TipoVista") ? fg.TextoDeCampo(cuenta->Fields("TipoVista")) : "";
  if (!vb::EqualsText(tipo, "PR") && !vb::EqualsText(tipo, "CL"))
    return "El Codigo Ingresado no Corresponde a un Proveedor ";
  return std::string();
}

// ---------------------------------------------------------------------------------------------
// Gathering and checking: everything a save writes is read, converted and checked before its
// first statement, so that a refused box, an overflow or a failing script writes nothing.

struct GuardadoArticulos::Preparacion {
  std::string claseProv, tipoLista, id25, archivo;
  std::string codRubro, codTipo, codUnidad;
  // New article
  std::string codigo, descripcion, candidato, ruta;
};

GuardadoArticulos::Preparacion GuardadoArticulos::Preparar() {
  Preparacion p;
  p.claseProv = datos_.esRetail ? ClaseDe("ClasePrecioListaProv") : std::string();
  p.tipoLista = TipoLista();
  const std::string id = vb::Trim(datos_.Texto("idarticulo"));
  p.id25 = Alinear(id, 25);
  p.archivo = datos_.TieneImagen() ? ArchivoImagen(datos_.carpetaImagenes, id) : std::string();
  ListaPrecio = datos_.idLista;
  ClasePrecio = ClaseDe("ClasePrecioVenta");
  return p;
}

// Every box checked as its validation checks it, in the form's order; the first refused one
// is reported and keeps the focus. `posicion` follows the box being read, for the error
// handler (an amount beyond the range raises error 6 there).
bool GuardadoArticulos::VerificarCampos(int& posicion) {
  std::vector<CampoArticulo>& campos = datos_.campos;
  for (posicion = 0; posicion < static_cast<int>(campos.size()); ++posicion) {
    CampoArticulo& c = campos[static_cast<size_t>(posicion)];
    if (!c.presente) continue;
    std::string mensaje = ErrorCodigo(c.dataField, c.texto);
    if (mensaje.empty() && EsCajaDeImporte(c.dataField)) {
      const std::optional<vb::Currency> v = LeerImporte(c.dataField, c.texto, mensaje);
      if (v) mensaje = ErrorImporteGuardable(c.dataField, c.texto, *v, ado::ExactDigits(ConexionDB().gCnn.provider()));
      if (v && vb::EqualsText(vb::Trim(c.dataField), "TasaIVA") && !vb::Trim(c.texto).empty())
        mensaje = ErrorAlicuota(*v, servicios_.esAlicuotaIva);
    } else if (mensaje.empty() && vb::EqualsText(vb::Trim(c.dataField), "CuentaProveedor")) {
      std::string codigo;
      mensaje = ErrorCuenta(c.texto, servicios_.buscarCuenta, codigo);
      if (mensaje.empty() && codigo != c.texto) datos_.Poner(c.dataField, codigo);
    }
    if (mensaje.empty()) continue;
    ui::dialogs().MsgBox(mensaje, ui::vbCritical, "Aviso al operador...");
    CampoError = true;
    CampoConFoco = posicion;
    return false;
  }
  return true;
}

// An update writes the article the form loaded and nothing else: the id box must still name
// it, its bar code may belong to no other article, and its row must still be there (another
// program may have deleted it). The first failure is reported; false refuses the save.
bool GuardadoArticulos::VerificarArticulo() {
  DB_Dll& db = ConexionDB();
  auto rechazar = [&](const std::string& mensaje, const char* campo) {
    ui::dialogs().MsgBox(mensaje, ui::vbCritical, "Aviso al operador...");
    CampoError = true;
    if (campo) CampoConFoco = datos_.Indice(campo);
    return false;
  };
  const std::string cargado = vb::Trim(datos_.idCargado);
  const std::string barra = vb::Trim(datos_.Texto("Codigo"));
  if (!barra.empty()) {
    ado::Recordset rs;
    if (db.ExisteEnTabla("V_MA_ARTICULOS", barra, "codigobarra", &rs, 8, "", true)) {
      const std::string dueno = vb::Trim(gFunciones().TextoDeCampo(rs.Fields("IdArticulo")));
      if (!vb::EqualsText(dueno, cargado))
        return rechazar("El Codigo de Barras " + barra + " pertenece al articulo " + dueno +
                            "!!!\r\nPulse Enter en el Codigo de Barras para mostrarlo antes de grabar.",
                        "Codigo");
    }
  }
  if (cargado.empty() || !vb::EqualsText(vb::Trim(datos_.Texto("IdArticulo")), cargado))
    return rechazar("El Codigo de Articulo no es el del articulo mostrado!!!\r\nNo se grabo ningun dato.",
                    "Codigo");
  return CargadoPresente();
}

// The article the form loaded, when it shows one, is still stored; reported here otherwise.
bool GuardadoArticulos::CargadoPresente() {
  const std::string cargado = vb::Trim(datos_.idCargado);
  if (cargado.empty() || ConexionDB().ExisteEnTabla("V_MA_ARTICULOS", cargado, "IdArticulo", nullptr, 8, "", true))
    return true;
  ui::dialogs().MsgBox("El articulo " + cargado + " ya no existe en la base de datos!!!\r\nNo se grabo ningun dato.",
                       ui::vbCritical, "Aviso al operador...");
  CampoError = true;
  return false;
}

// The codes of category, type and unit come from their descriptions only; a code found or
// made here is registered by the save's script, never before it.
void GuardadoArticulos::CodigosDesdeDescripciones(Preparacion& p) {
  std::string descs[3] = {datos_.descRubro, datos_.descTipo, datos_.descUnidad};
  std::string* codigos[3] = {&p.codRubro, &p.codTipo, &p.codUnidad};
  static const char* const kTablas[3] = {"v_ta_rubros", "V_TA_TipoArticulo", "v_ta_unidad"};
  for (int t = 0; t < 3; ++t)
    if (vb::Trim(*codigos[t]).empty() && !descs[t].empty())
      *codigos[t] = CodigoParaGuardar(kTablas[t], descs[t], ListaSentencias);
}

// The article row from the boxes, in the form's order.
void GuardadoArticulos::SentenciaArticulo(const Preparacion& p) {
  for (const CampoArticulo& c : datos_.campos) {
    if (!c.presente) continue;
    const std::string& campo = c.dataField;
    const std::string texto = vb::Trim(c.texto);
    if (vb::EqualsText(campo, "IdArticulo")) {
      Agregar(campo, Alinear(texto, 25), "'", true);
    } else if (vb::EqualsText(campo, "Codigo")) {
      Agregar("CodigoBarra", Alinear(texto, 25), "'");
    } else if (vb::EqualsText(campo, "Precio")) {
      Agregar("Precio" + ClasePrecio, texto, "@");
    } else if (vb::EqualsText(campo, "Costo")) {
      if (datos_.esRetail) Agregar("Precio" + p.claseProv, texto, "@");
      Agregar("Costo", texto, "@");
    } else if (vb::EqualsText(campo, "Utl_P1")) {
      // The margin is derived, never stored.
    } else if (vb::EqualsText(campo, "Descripcion") || vb::EqualsText(campo, "IdFamilia") ||
               vb::EqualsText(campo, "CuentaProveedor") || vb::EqualsText(campo, "RutaImagen")) {
      Agregar(campo, texto, "'");
    } else if (vb::EqualsText(campo, "TasaIVA")) {
      Agregar(campo, texto, "@");
    } else if (vb::EqualsText(campo, "IdUnidad") || vb::EqualsText(campo, "IdRubro") ||
               vb::EqualsText(campo, "IdTipo")) {
      Agregar(campo, Alinear(texto, 4), "'");
    } else if (vb::EqualsText(campo, "CodigoArtProveedor")) {
      Agregar(campo, Alinear(texto, 25), "'");
    } else {
      std::string col = campo, valor = c.texto;
      AgregarCampoSegunTipo(*rsArticulo_, col, valor, false);
    }
  }
  Agregar("DESDETRIGGER", "0", "'");
  std::string condicion = " Where IdArticulo = " + db::Quote(p.id25);
  ArmarSentenciaSQL(gCamposValores(), ListaSentencias, "v_ma_articulos", Existe, condicion, false);
}

// The article's row of the price list: its price changed, or a new row.
void GuardadoArticulos::SentenciaPrecioExistente(const Preparacion& p) {
  DB_Dll& db = ConexionDB();
  ado::Recordset rs;
  db.AbrirRecordset("SELECT * FROM V_MA_PRECIOS WHERE IDLISTA=" + db::Quote(Alinear(ListaPrecio, 4)) +
                        " AND IDARTICULO=" + db::Quote(p.id25),
                    rs, nullptr, 0, 1, -1, true);
  if (!rs.BOF() && !rs.Eof()) {
    Agregar("PRECIO" + ClasePrecio, datos_.Texto("Precio"), "@", true);
    Agregar("IDMONEDA", kIdMonedaPrecios, "'");
    std::string condicion =
        " Where IdArticulo = " + db::Quote(p.id25) + " AND IDLISTA=" + db::Quote(Alinear(ListaPrecio, 4));
    ArmarSentenciaSQL(gCamposValores(), ListaSentencias, "V_MA_PRECIOS", true, condicion, false);
  } else {
    SentenciaPrecioAlta(p.id25, p.tipoLista);
  }
  db.CierraRecordset(rs);
}

// A new article takes the unit equivalences that other articles hold for all.
void GuardadoArticulos::SentenciasEquivalencias() {
  auto& fg = gFunciones();
  DB_Dll& db = ConexionDB();
  const std::string idArticulo25 = Alinear(datos_.Texto("IDARTICULO"), 25);
  const std::string idUnidadSql = db::Quote(Alinear(datos_.Texto("IDUNIDAD"), 4));
  const std::string idArticuloSql = db::Quote(idArticulo25);
  ado::Recordset rs;
  db.AbrirRecordset("SELECT IDUNIDAD,IDUNIDAD_EQUIV,COEFICIENTE FROM S_TA_EQUIV WHERE (IDARTICULO <> " +
                        idArticuloSql + " AND IDUNIDAD=" + idUnidadSql + " AND PARATODOS=1) OR (IDARTICULO <> " +
                        idArticuloSql + " AND IDUNIDAD_EQUIV=" + idUnidadSql +
                        " AND PARATODOS=1) GROUP BY IDUNIDAD,IDUNIDAD_EQUIV,COEFICIENTE",
                    rs, nullptr, 0, 1, -1, true);
  while (!rs.BOF() && !rs.Eof()) {
    const vb::Variant unidad = rs.Fields("idUnidad").Value();
    const vb::Variant equiv = rs.Fields("IDUNIDAD_EQUIV").Value();
    ListaSentencias.push_back("delete s_ta_equiv where idarticulo = " + idArticuloSql + " and idunidad = " +
                              db.SQLValue(unidad, "'").text() + " and IDUNIDAD_EQUIV = " +
                              db.SQLValue(equiv, "'").text());
    Agregar("IdArticulo", idArticulo25, "'", true);
    Agregar("IdUnidad", fg.TextoDeCampo(unidad), "'");
    Agregar("IDUNIDAD_EQUIV", fg.TextoDeCampo(equiv), "'");
    Agregar("Coeficiente", fg.TextoDeCampo(rs.Fields("Coeficiente")), "@");
    Agregar("PARATODOS", "1", "'");
    std::string sinCondicion;
    ArmarSentenciaSQL(gCamposValores(), ListaSentencias, "S_TA_EQUIV", false, sinCondicion, false);
    rs.MoveNext();
  }
  db.CierraRecordset(rs);
}

// ---------------------------------------------------------------------------------------------
// Writing

// The statements gathered, as one transaction; false (CampoError set, reported by the
// script runner) when it failed and was rolled back. An update is kept only when the loaded
// article is still there inside the script's transaction: deleted after the save's check, its
// UPDATE changed no row and the price row would name no article.
bool GuardadoArticulos::EjecutarGuion(bool esActualizacion) {
  int32_t nro = 0;
  std::string script, mensaje;
  std::function<bool()> confirmar;
  if (esActualizacion) confirmar = [this] { return CargadoPresente(); };
  GActualizarDatoScript(ListaSentencias, CampoError, nro, false, false, script, mensaje, true, confirmar);
  return !CampoError;
}

void GuardadoArticulos::CodigoBarraAutomatico(const std::string& id25) {
  DB_Dll& db = ConexionDB();
  if (!rsArticulo_) rsArticulo_ = std::make_unique<ado::Recordset>();
  db.AbrirRecordset("SELECT * FROM v_ma_articulos WHERE IDARTICULO = " + db::Quote(id25), *rsArticulo_, nullptr, 2,
                    3, -1, true);
  if (!rsArticulo_->BOF() && !rsArticulo_->Eof()) {
    rsArticulo_->MoveFirst();
    if (vb::EqualsText(Cfg("CodigoBarraAutomatico"), "SI")) {
      rsArticulo_->Fields("CodigoBarra").SetValue(Alinear(gFunciones().TextoDeCampo(rsArticulo_->Fields("id")), 25));
      rsArticulo_->Update();
    }
  }
  db.CierraRecordset(*rsArticulo_);
}

// ---------------------------------------------------------------------------------------------
// An existing article (also complete for a new one)

void GuardadoArticulos::ActualizarDatos() {
  CampoError = false;
  Preparacion p;
  int posicion = 0;
  bool fin = false;
  std::vector<vb::Step> pasos = {
      [&] { p = Preparar(); },
      [&] { fin = !VerificarCampos(posicion); },
      [&] {
        if (!fin && Existe) fin = !VerificarArticulo();
      },
      [&] {
        if (fin) return;
        ListaSentencias.assign(1, std::string());
        CodigosDesdeDescripciones(p);
        datos_.Poner("RutaImagen", p.archivo);
        datos_.Poner("IDRUBRO", Alinear(p.codRubro, 4));
        datos_.Poner("IDTIPO", Alinear(p.codTipo, 4));
        datos_.Poner("IDUNIDAD", Alinear(p.codUnidad, 4));
        const std::string codigos[3] = {p.codRubro, p.codTipo, p.codUnidad};
        const std::string altas[3] = {datos_.etiquetaRubro, datos_.etiquetaTipo, datos_.etiquetaUnidad};
        const std::string cambios[3] = {datos_.descRubro, datos_.descTipo, datos_.descUnidad};
        SentenciasTablasCodigo(codigos, altas, cambios, ListaSentencias);
      },
      [&] {
        // Without either flag there is no article to write: the codes alone are.
        if (fin || !(Existe || ArticuloNuevo.toBool())) return;
        SentenciaArticulo(p);
        if (Existe && !vb::Trim(ListaPrecio).empty()) SentenciaPrecioExistente(p);
        if (ArticuloNuevo.toBool()) SentenciasEquivalencias();
        if (ArticuloNuevo.toBool()) SentenciaPrecioAlta(p.id25, p.tipoLista);
      },
      [&] { if (!fin) fin = !EjecutarGuion(Existe) || !(Existe || ArticuloNuevo.toBool()); },
      [&] { if (!fin) CodigoBarraAutomatico(p.id25); },
      [&] {
        if (fin || !datos_.TieneImagen() || p.archivo.empty()) return;
        GuardarImagen(p.archivo, vb::Trim(datos_.Texto("IDARTICULO")));
      },
  };
  std::vector<CampoArticulo>& campos = datos_.campos;
  vb::RunSteps(pasos, [&](const vb::VbError& e) -> int {
    gFunciones().RestablecerEstado(false);
    CampoError = true;
    const int indice = posicion < static_cast<int>(campos.size()) ? posicion : -1;
    const CampoArticulo* c = indice >= 0 && campos[static_cast<size_t>(indice)].presente
                                 ? &campos[static_cast<size_t>(indice)]
                                 : nullptr;
    const int r = InformarErrorConversion(ErrInfo::From(e), c ? c->dataField : std::string());
    if (r == 4 || r == 5) return r;
    if (r != 3 && c) CampoConFoco = indice;
    return 0;
  });
}

// ---------------------------------------------------------------------------------------------
// A new article

std::string GuardadoArticulos::CodigoAutomatico(bool& ok) {
  auto& fg = gFunciones();
  DB_Dll& db = ConexionDB();
  ok = true;
  const std::string filtro = " SUBSTRING(IDARTICULO,1,1) = ' ' AND CHARINDEX('e',IDARTIculo,1) = 0";
  // Leading zeros of the highest code are kept (0099 -> 0100).
  auto siguiente = [&](const vb::Variant& maximo) {
    const std::string m = vb::Trim(fg.TextoDeCampo(maximo));
    std::string c = vb::Trim(vb::Variant(fg.ValorNumerico(m) + 1).toString());
    if (vb::Len(m) > vb::Len(c)) c = vb::FormatNumber(fg.ValorNumerico(c), std::string(static_cast<size_t>(vb::Len(m)), '0'));
    return c;
  };

  ado::Recordset rs;
  db.AbrirRecordset("SELECT MAX(IDARTICULO) AS MAXIMO FROM V_MA_ARTICULOS WHERE" + filtro, rs, nullptr, 0, 1, -1, true);
  std::string candidato;
  if (rs.BOF()) {
    candidato = "1";
  } else {
    const vb::Variant m = rs.Fields("Maximo").Value();
    candidato = m.isNull() ? "1" : siguiente(m);
  }
  candidato = Alinear(candidato, 25);

  // Bounded: a code that does not advance past the highest one ends the search.
  for (int vueltas = 0; vueltas < 10000; ++vueltas) {
    if (!db.ExisteEnTabla("V_MA_ARTICULOS", candidato, "IdArticulo", nullptr, 8, "", true)) return candidato;
    db.AbrirRecordset("SELECT MAX(IDARTICULO) AS MAXIMO FROM V_MA_ARTICULOS WHERE IDARTICULO > " + db::Quote(candidato) +
                          " and" + filtro,
                      rs, nullptr, 0, 1, -1, true);
    if (rs.BOF() || rs.Eof() || rs.Fields("Maximo").Value().isNull()) break;
    const std::string anterior = candidato;
    candidato = Alinear(siguiente(rs.Fields("Maximo").Value()), 25);
    avisos_.Proceso("Buscando Codigo " + candidato);
    avisos_.Ceder();
    if (fg.ValorNumerico(candidato) <= fg.ValorNumerico(anterior)) break;
  }
  ok = false;
  return candidato;
}

// The new article's values: its automatic code, picture path and codes, with the statements
// that register the codes; false when no free code was found (reported here).
bool GuardadoArticulos::PrepararAlta(Preparacion& p) {
  bool ok = true;
  p.candidato = CodigoAutomatico(ok);
  if (!ok || servicios_.buscarArticulo(Alinear(p.candidato, 25))) {
    ui::dialogs().MsgBox("Error al obtener el nuevo codigo " + p.candidato + "\r\n" +
                             "No se pudo dar de alta automaticamente",
                         ui::vbCritical | ui::vbOKOnly, "Atención");
    CampoError = true;  // nothing was written: the form keeps the article to save
    return false;
  }
  p.ruta = datos_.TieneImagen() ? ArchivoImagen(datos_.carpetaImagenes, vb::Trim(p.candidato)) : std::string();
  datos_.Poner("RutaImagen", p.ruta);
  p.codRubro = Alinear(vb::Trim(datos_.Texto("idRubro")), 4);
  p.codTipo = Alinear(vb::Trim(datos_.Texto("idTipo")), 4);
  p.codUnidad = Alinear(vb::Trim(datos_.Texto("idUnidad")), 4);
  ListaSentencias.assign(1, std::string());
  CodigosDesdeDescripciones(p);
  const std::string codigos[3] = {p.codRubro, p.codTipo, p.codUnidad};
  const std::string descs[3] = {datos_.descRubro, datos_.descTipo, datos_.descUnidad};
  SentenciasTablasCodigo(codigos, descs, descs, ListaSentencias);
  return true;
}

std::string GuardadoArticulos::SentenciaArticuloAlta(const Preparacion& p) {
  DB_Dll& db = ConexionDB();
  const std::string clase = ClaseDe("ClasePrecioVenta");
  const std::string fecha1 = db.SQLValue(vb::Variant(FechaOperacion()), "'").text();
  const std::string fecha2 = db.SQLValue(vb::Variant(FechaOperacion()), "'").text();
  std::string sql = "INSERT INTO V_MA_ARTICULOS (IdArticulo,CodigoBarra,Descripcion,IdUnidad,UsaSerie,UsaLote,"
                    "Exento,Suspendido,idTipo,idRubro, fhultimocosto, fhalta, Costo, precio" + clase;
  if (datos_.esRetail) sql += ", precio" + p.claseProv;
  sql += ", CuentaProveedor, CodigoArtProveedor,RutaImagen) VALUES (";
  sql += db::Quote(Alinear(p.candidato, 25)) + "," + db::Quote(Alinear(p.codigo, 25)) + "," +
         db::Quote(p.descripcion) + ", " + db.SQLValue(Alinear(vb::Trim(p.codUnidad), 4), "'").text() + ",0,0,0,0," +
         db.SQLValue(Alinear(vb::Trim(p.codTipo), 4), "'").text() + "," +
         db.SQLValue(Alinear(vb::Trim(p.codRubro), 4), "'").text() + "," + fecha1 + "," + fecha2 + "," +
         Importe(datos_.Texto("costo")) + "," + Importe(datos_.Texto("precio"));
  if (datos_.esRetail) sql += "," + Importe(vb::Trim(datos_.Texto("costo")));
  sql += "," + db.SQLValue(vb::Trim(datos_.Texto("CuentaProveedor")), "'").text() + "," +
         db.SQLValue(Alinear(vb::Trim(datos_.Texto("CodigoArtProveedor")), 25), "'").text() + "," +
         db.SQLValue(vb::Trim(datos_.Texto("RutaImagen")), "'").text() + ")";
  return sql;
}

namespace {

// The article's row of the opener's price list, then its sale price.
std::vector<std::string> SentenciasPrecioNuevo(const std::string& lista, const std::string& descripcion,
                                               const std::string& id25, const std::string& tipoLista,
                                               const std::string& clase, const std::string& precio) {
  return {"INSERT INTO V_MA_PRECIOS (IDLISTA,Nombre,IdArticulo,ConIVA,Precio1,Precio2,Precio3,Precio4,Precio5,"
          "TipoLista) VALUES (" +
              db::Quote(lista) + "," + db::Quote(descripcion) + "," + db::Quote(id25) + ",1,0,0,0,0,0," +
              db::Quote(tipoLista) + ")",
          "UPDATE V_MA_PRECIOS SET PRECIO" + vb::Trim(clase) + "=" +
              Importe(precio) + " WHERE IDARTICULO=" + db::Quote(id25) +
              " AND IDLISTA=" + db::Quote(lista)};
}

}  // namespace

void GuardadoArticulos::AltaArticulos() {
  // The save's own checks decide; a refusal left by an earlier validation does not.
  CampoError = false;
  Preparacion p;
  bool fin = false;
  bool registrado = false;  // the article's row is stored
  int posicion = 0;
  std::vector<vb::Step> pasos = {
      [&] {
        p.claseProv = datos_.esRetail ? ClaseDe("ClasePrecioListaProv") : std::string();
        p.codigo = datos_.Texto("Codigo");
        p.descripcion = datos_.Texto("Descripcion");
      },
      [&] {
        // The article shown, deleted meanwhile, is neither updated nor copied into a new one.
        fin = !CargadoPresente();
      },
      [&] {
        if (fin) return;
        if (!p.codigo.empty()) {
          if (!rsArticulo_) rsArticulo_ = std::make_unique<ado::Recordset>();
          if (ConexionDB().ExisteEnTabla("V_MA_ARTICULOS", p.codigo, "codigobarra", rsArticulo_.get(), 8, "", true)) {
            // An existing bar code: the whole save is the update's, and so is its outcome.
            ArticuloNuevo = false;
            Existe = true;
            ActualizarDatos();
            fin = true;
          }
        } else if (!p.descripcion.empty()) {
          ArticuloNuevo = true;
          Existe = false;
        }
      },
      [&] {
        if (fin) return;
        CodArtNuevo.clear();
        fin = !VerificarCampos(posicion) || !PrepararAlta(p);
      },
      [&] {
        if (fin) return;
        ListaSentencias.push_back(SentenciaArticuloAlta(p));
        if (!datos_.idLista.empty())
          for (std::string& s : SentenciasPrecioNuevo(Alinear(datos_.idLista, 4), p.descripcion,
                                                      Alinear(p.candidato, 25), TipoLista(),
                                                      ClaseDe("ClasePrecioVenta"), datos_.Texto("precio")))
            ListaSentencias.push_back(std::move(s));
        // No article row: nothing else may name the code.
        fin = !EjecutarGuion(false);
        registrado = !fin;
        if (!fin) CodArtNuevo = Alinear(p.candidato, 25);
      },
      [&] {
        if (fin || !datos_.TieneImagen() || p.ruta.empty()) return;
        GuardarImagen(p.ruta, vb::Trim(p.candidato));
      },
  };
  // A save left by its error dialog before the row was stored wrote nothing and keeps the form
  // as it is. Once stored (the picture failed, said by the dialog), the form must not stay as
  // before the save: F2 again would register the same article a second time.
  if (!vb::RunSteps(pasos, [&](const vb::VbError& e) -> int {
        return gFunciones().TratarError(e, std::nullopt, std::string("AltaArticulos"));
      }) &&
      !registrado)
    CampoError = true;
}

}  // namespace articles
