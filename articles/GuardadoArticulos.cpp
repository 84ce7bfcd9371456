// Saving an article: the save key, a new article with its automatic code and price row, and
// an existing article written back as one transaction script.
#include "articles/GuardadoArticulos.h"

#include <QString>

#include <cstdlib>

#include "articles/ImagenArticulo.h"
#include "articles/Miniaturas.h"
#include "common/Common.h"
#include "db/DB_Dll.h"
#include "outside/data/Ado.h"
#include "outside/helpers/Helpers.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/QtText.h"
#include "outside/runtime/Strings.h"

namespace articles {

namespace {

// The currency every price row of this program is written in: id 1, aligned to 4.
const char* const kIdMonedaPrecios = "   1";

// After a write: the first error of the connection, shown with an OK button.
bool HuboErrorDb() {
  ado::Errors& errores = ConexionDB().gCnn.errors();
  if (errores.Count() == 0) return false;
  ui::dialogs().MsgBox(errores.Item(0).Description, ui::vbOKOnly, "");
  return true;
}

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

// Codes still blank take the code of their description, found or created; the descriptions are
// cleaned on the way as ElCodigoAuxiliar cleans them.
void CodigosDesdeDescripcion(std::string& codRubro, std::string& codTipo, std::string& codUnidad,
                             std::string& descRubro, std::string& descTipo, std::string& descUnidad) {
  if (vb::Trim(codRubro).empty() && !descRubro.empty()) codRubro = ElCodigoAuxiliar("v_ta_rubros", descRubro);
  if (vb::Trim(codTipo).empty() && !descTipo.empty()) codTipo = ElCodigoAuxiliar("V_TA_TipoArticulo", descTipo);
  if (vb::Trim(codUnidad).empty() && !descUnidad.empty()) codUnidad = ElCodigoAuxiliar("v_ta_unidad", descUnidad);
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

// The picture written to its file, then filed with its thumbnails under the article's name
// (neither result is looked at).
void GuardadoArticulos::GuardarImagen(const std::string& archivo, const std::string& nombre) {
  if (servicios_.guardarImagen) servicios_.guardarImagen(datos_.imagen, archivo);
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
  Agregar("COSTO", TextoMoneda(fg.ValorMoneda(datos_.Texto("COSTO"))), "@");
  Agregar("PRECIO" + ClasePrecio, TextoMoneda(fg.ValorMoneda(datos_.Texto("Precio"))), "@");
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
// An existing article (also complete for a new one)

void GuardadoArticulos::ActualizarDatos() {
  auto& fg = gFunciones();
  DB_Dll& db = ConexionDB();
  std::vector<CampoArticulo>& campos = datos_.campos;
  std::string claseProv, tipoLista, id, archivo, descRubro, descUnidad, descTipo;
  std::string codRubro, codTipo, codUnidad;
  std::string id25;
  const std::string tabla = "v_ma_articulos";
  int posicion = 0;
  bool fin = false;

  std::vector<vb::Step> pasos = {
      [&] {
        claseProv = datos_.esRetail ? ClaseDe("ClasePrecioListaProv") : std::string();
        tipoLista = TipoLista();
      },
      [&] {
        id = vb::Trim(datos_.Texto("idarticulo"));
        id25 = Alinear(id, 25);
        archivo = datos_.TieneImagen() ? ArchivoImagen(datos_.carpetaImagenes, id) : std::string();
        datos_.Poner("RutaImagen", archivo);
      },
      [&] {
        ListaPrecio = datos_.idLista;
        ClasePrecio = ClaseDe("ClasePrecioVenta");
      },
      [&] {
        descRubro = datos_.descRubro;
        descUnidad = datos_.descUnidad;
        descTipo = datos_.descTipo;
      },
      [&] {
        // Twice on purpose, as the saving steps have it: a code the first pass left blank is
        // sought once more with the description the first pass cleaned.
        CodigosDesdeDescripcion(codRubro, codTipo, codUnidad, descRubro, descTipo, descUnidad);
        CodigosDesdeDescripcion(codRubro, codTipo, codUnidad, descRubro, descTipo, descUnidad);
      },
      [&] {
        datos_.Poner("IDRUBRO", Alinear(codRubro, 4));
        datos_.Poner("IDTIPO", Alinear(codTipo, 4));
        datos_.Poner("IDUNIDAD", Alinear(codUnidad, 4));
      },
      [&] {
        const std::string codigos[3] = {codRubro, codTipo, codUnidad};
        const std::string altas[3] = {datos_.etiquetaRubro, datos_.etiquetaTipo, datos_.etiquetaUnidad};
        const std::string cambios[3] = {datos_.descRubro, datos_.descTipo, datos_.descUnidad};
        ActualizarTablasCodigo(codigos, altas, cambios);
      },
      [&] {
        ListaSentencias.assign(1, std::string());
        for (posicion = 0; posicion < static_cast<int>(campos.size()); ++posicion) {
          const CampoArticulo& c = campos[static_cast<size_t>(posicion)];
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
            if (datos_.esRetail) Agregar("Precio" + claseProv, texto, "@");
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
      },
      [&] {
        if (!(Existe || ArticuloNuevo.toBool())) {
          fin = true;  // nothing to write
          return;
        }
        Agregar("DESDETRIGGER", "0", "'");
        std::string condicion = " Where IdArticulo = " + db::Quote(id25);
        ArmarSentenciaSQL(gCamposValores(), ListaSentencias, tabla, Existe, condicion, false);
      },
      [&] {
        if (fin || !Existe || vb::Trim(ListaPrecio).empty()) return;
        ado::Recordset rs;
        db.AbrirRecordset("SELECT * FROM V_MA_PRECIOS WHERE IDLISTA=" + db::Quote(Alinear(ListaPrecio, 4)) +
                              " AND IDARTICULO=" + db::Quote(id25),
                          rs, nullptr, 0, 1, -1, true);
        if (!rs.BOF() && !rs.Eof()) {
          Agregar("PRECIO" + ClasePrecio, datos_.Texto("Precio"), "@", true);
          Agregar("IDMONEDA", kIdMonedaPrecios, "'");
          std::string condicion =
              " Where IdArticulo = " + db::Quote(id25) + " AND IDLISTA=" + db::Quote(Alinear(ListaPrecio, 4));
          ArmarSentenciaSQL(gCamposValores(), ListaSentencias, "V_MA_PRECIOS", true, condicion, false);
        } else {
          SentenciaPrecioAlta(id25, tipoLista);
        }
        db.CierraRecordset(rs);
      },
      [&] {
        if (fin || !ArticuloNuevo.toBool()) return;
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
          ListaSentencias.push_back("delete s_ta_equiv where idarticulo = " + idArticuloSql +
                                    " and idunidad = " + db.SQLValue(unidad, "'").text() +
                                    " and IDUNIDAD_EQUIV = " + db.SQLValue(equiv, "'").text());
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
      },
      [&] {
        if (fin) return;
        int32_t nro = 0;
        std::string script, mensaje;
        GActualizarDatoScript(ListaSentencias, CampoError, nro, false, false, script, mensaje, true);
        if (CampoError) fin = true;
      },
      [&] {
        if (fin || !ArticuloNuevo.toBool()) return;
        gCamposValores().clear();
        ListaSentencias.assign(1, std::string());
        SentenciaPrecioAlta(id25, tipoLista);
        int32_t nro = 0;
        std::string script, mensaje;
        bool error = false;
        GActualizarDatoScript(ListaSentencias, error, nro, false, false, script, mensaje, true);
        CampoError = CampoError || error;
      },
      [&] {
        if (fin) return;
        if (!rsArticulo_) rsArticulo_ = std::make_unique<ado::Recordset>();
        db.AbrirRecordset("SELECT * FROM " + tabla + " WHERE IDARTICULO = " + db::Quote(id25), *rsArticulo_, nullptr,
                          2, 3, -1, true);
        if (!rsArticulo_->BOF() && !rsArticulo_->Eof()) {
          rsArticulo_->MoveFirst();
          if (vb::EqualsText(Cfg("CodigoBarraAutomatico"), "SI")) {
            rsArticulo_->Fields("CodigoBarra").SetValue(Alinear(fg.TextoDeCampo(rsArticulo_->Fields("id")), 25));
            rsArticulo_->Update();
          }
        }
        db.CierraRecordset(*rsArticulo_);
      },
      [&] {
        if (fin || !datos_.TieneImagen() || archivo.empty()) return;
        GuardarImagen(archivo, vb::Trim(datos_.Texto("IDARTICULO")));
      },
  };

  vb::RunSteps(pasos, [&](const vb::VbError& e) -> int {
    fg.RestablecerEstado(false);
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

void GuardadoArticulos::AltaArticulos() {
  auto& fg = gFunciones();
  DB_Dll& db = ConexionDB();
  std::string claseProv, codigo, descripcion, clase, candidato, ruta;
  std::string codRubro, codTipo, codUnidad, cuenta, codProv, descRubro, descUnidad, descTipo;
  bool fin = false;

  std::vector<vb::Step> pasos = {
      [&] { claseProv = datos_.esRetail ? ClaseDe("ClasePrecioListaProv") : std::string(); },
      [&] {
        codigo = datos_.Texto("Codigo");
        descripcion = datos_.Texto("Descripcion");
        clase = ClaseDe("ClasePrecioVenta");
      },
      [&] {
        if (!codigo.empty()) {
          if (!rsArticulo_) rsArticulo_ = std::make_unique<ado::Recordset>();
          if (db.ExisteEnTabla("V_MA_ARTICULOS", codigo, "codigobarra", rsArticulo_.get(), 8, "", true)) {
            ArticuloNuevo = false;
            Existe = true;
            ActualizarDatos();
            CampoError = false;
            fin = true;
          }
        } else if (!descripcion.empty()) {
          ArticuloNuevo = true;
          Existe = false;
        }
      },
      [&] {
        if (fin) return;
        CodArtNuevo.clear();
        bool ok = true;
        candidato = CodigoAutomatico(ok);
        if (!ok || servicios_.buscarArticulo(Alinear(candidato, 25))) {
          ui::dialogs().MsgBox("Error al obtener el nuevo codigo " + candidato + "\r\n" +
                                   "No se pudo dar de alta automaticamente",
                               ui::vbCritical | ui::vbOKOnly, "Atención");
          fin = true;
        }
      },
      [&] {
        if (fin) return;
        ruta = datos_.TieneImagen() ? ArchivoImagen(datos_.carpetaImagenes, vb::Trim(candidato)) : std::string();
        datos_.Poner("RutaImagen", ruta);
      },
      [&] {
        if (fin) return;
        codRubro = Alinear(vb::Trim(datos_.Texto("idRubro")), 4);
        codTipo = Alinear(vb::Trim(datos_.Texto("idTipo")), 4);
        codUnidad = Alinear(vb::Trim(datos_.Texto("idUnidad")), 4);
        cuenta = vb::Trim(datos_.Texto("CuentaProveedor"));
        codProv = Alinear(vb::Trim(datos_.Texto("CodigoArtProveedor")), 25);
        descRubro = datos_.descRubro;
        descUnidad = datos_.descUnidad;
        descTipo = datos_.descTipo;
      },
      [&] {
        if (fin) return;
        CodigosDesdeDescripcion(codRubro, codTipo, codUnidad, descRubro, descTipo, descUnidad);
      },
      [&] {
        if (fin) return;
        const std::string codigos[3] = {codRubro, codTipo, codUnidad};
        const std::string descs[3] = {datos_.descRubro, datos_.descTipo, datos_.descUnidad};
        ActualizarTablasCodigo(codigos, descs, descs);
      },
      [&] {
        if (fin) return;
        const std::string fecha1 = db.SQLValue(vb::Variant(FechaOperacion()), "'").text();
        const std::string fecha2 = db.SQLValue(vb::Variant(FechaOperacion()), "'").text();
        std::string sql = "INSERT INTO V_MA_ARTICULOS (IdArticulo,CodigoBarra,Descripcion,IdUnidad,UsaSerie,UsaLote,"
                          "Exento,Suspendido,idTipo,idRubro, fhultimocosto, fhalta, Costo, precio" + clase;
        if (datos_.esRetail) sql += ", precio" + claseProv;
        sql += ", CuentaProveedor, CodigoArtProveedor,RutaImagen) VALUES (";
        sql += db::Quote(Alinear(candidato, 25)) + "," + db::Quote(Alinear(codigo, 25)) + "," + db::Quote(descripcion) +
               ", " + db.SQLValue(Alinear(vb::Trim(codUnidad), 4), "'").text() + ",0,0,0,0," +
               db.SQLValue(Alinear(vb::Trim(codTipo), 4), "'").text() + "," +
               db.SQLValue(Alinear(vb::Trim(codRubro), 4), "'").text() + "," + fecha1 + "," + fecha2 + "," +
               db.SQLValue(datos_.Texto("costo"), "@").text() + "," + db.SQLValue(datos_.Texto("precio"), "@").text();
        if (datos_.esRetail) sql += "," + db.SQLValue(vb::Trim(datos_.Texto("costo")), "@").text();
        sql += "," + db.SQLValue(cuenta, "'").text() + "," + db.SQLValue(codProv, "'").text() + "," +
               db.SQLValue(vb::Trim(datos_.Texto("RutaImagen")), "'").text() + ")";
        long afectados = 0;
        db.EjecutaConsultaSQL(sql, afectados);
        if (HuboErrorDb()) {
          // No article row: nothing else may name the code.
          fin = true;
          return;
        }
        CodArtNuevo = Alinear(candidato, 25);
      },
      [&] {
        if (fin || !datos_.TieneImagen() || ruta.empty()) return;
        GuardarImagen(ruta, vb::Trim(candidato));
      },
      [&] {
        if (fin) return;
        const std::string tipoLista = TipoLista();
        if (datos_.idLista.empty()) return;
        const std::string lista = Alinear(datos_.idLista, 4);
        const std::string id25 = Alinear(candidato, 25);
        long afectados = 0;
        db.EjecutaConsultaSQL("INSERT INTO V_MA_PRECIOS (IDLISTA,Nombre,IdArticulo,ConIVA,Precio1,Precio2,Precio3,"
                              "Precio4,Precio5,TipoLista) VALUES (" +
                                  db::Quote(lista) + "," + db::Quote(descripcion) + "," + db::Quote(id25) +
                                  ",1,0,0,0,0,0," + db::Quote(tipoLista) + ")",
                              afectados);
        if (HuboErrorDb()) return;
        db.EjecutaConsultaSQL("UPDATE V_MA_PRECIOS SET PRECIO" + vb::Trim(clase) + "=" +
                                  db.SQLValue(fg.ValorMoneda(datos_.Texto("precio")), "@").text() +
                                  " WHERE IDARTICULO=" + db::Quote(id25) + " AND IDLISTA=" + db::Quote(lista),
                              afectados);
        HuboErrorDb();
      },
  };
  vb::RunSteps(pasos, [&](const vb::VbError& e) -> int {
    return fg.TratarError(e, std::nullopt, std::string("AltaArticulos"));
  });
}

}  // namespace articles
