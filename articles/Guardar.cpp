// Saving the article of the form: the save key, a new article with its automatic code and
// price row, and an existing article written back as one transaction script.
#include <QApplication>
#include <QImage>

#include <cstdlib>

#include "articles/FrmArtAlta.h"
#include "articles/ImagenArticulo.h"
#include "articles/Miniaturas.h"
#include "common/Common.h"
#include "db/DB_Dll.h"
#include "outside/data/Ado.h"
#include "outside/helpers/Helpers.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Strings.h"

namespace articles {

namespace {

using helpers::BoundLineEdit;

const char* const kLista1 = "   1";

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

}  // namespace

std::string FrmArtAlta::SentenciaPrecioAlta(const std::string& id25, const std::string& tipoLista) {
  auto& fg = gFunciones();
  DB_Dll& db = ConexionDB();
  const std::string nombre =
      db.DatosTabla("V_MA_PRECIOSCAB", Alinear(ListaPrecio, 4), "Nombre", "IdLista", 8, "", true, false).text();
  Agregar("IDLISTA", ListaPrecio, "'", true);
  Agregar("NOMBRE", nombre, "'");
  Agregar("IDARTICULO", id25, "'");
  Agregar("COSTO", TextoMoneda(fg.ValorMoneda(TextoCampo("COSTO"))), "@");
  Agregar("PRECIO" + ClasePrecio, TextoMoneda(fg.ValorMoneda(TextoCampo("Precio"))), "@");
  Agregar("IDMONEDA", kLista1, "'");
  Agregar("TIPOLISTA", tipoLista, "'");
  Agregar("DESCRIPCIONARTICULO", TextoCampo("descripcion"), "'");
  Agregar("RUBRO", Alinear(TextoCampo("IdRubro"), 4), "'");
  Agregar("Idunidad", Alinear(TextoCampo("IdUnidad"), 4), "'");
  std::string sinCondicion;
  ArmarSentenciaSQL(gCamposValores(), ListaSentencias, "V_MA_PRECIOS", false, sinCondicion, false);
  return ListaSentencias.size() >= 2 ? ListaSentencias[ListaSentencias.size() - 2] : std::string();
}

// ---------------------------------------------------------------------------------------------
// An existing article (also complete for a new one)

void FrmArtAlta::ActualizarDatos() {
  auto& fg = gFunciones();
  DB_Dll& db = ConexionDB();
  std::string claseProv, tipoLista, id, archivo, descRubro, descUnidad, descTipo;
  std::string codRubro, codTipo, codUnidad;
  std::string id25;
  const std::string tabla = "v_ma_articulos";
  int posicion = 0;
  bool fin = false;

  auto codigosDesdeDescripcion = [&] {
    if (vb::Trim(codRubro).empty() && !descRubro.empty()) codRubro = ElCodigo("v_ta_rubros", descRubro);
    if (vb::Trim(codTipo).empty() && !descTipo.empty()) codTipo = ElCodigo("V_TA_TipoArticulo", descTipo);
    if (vb::Trim(codUnidad).empty() && !descUnidad.empty()) codUnidad = ElCodigo("v_ta_unidad", descUnidad);
  };

  std::vector<vb::Step> pasos = {
      [&] {
        claseProv = EsRetail ? ClaseDe("ClasePrecioListaProv") : std::string();
        tipoLista = TipoLista();
      },
      [&] {
        id = vb::Trim(TextoCampo("idarticulo"));
        id25 = Alinear(id, 25);
        archivo = TieneImagen() ? ArchivoImagen(CarpetaImagenes, id) : std::string();
        PonerTexto("RutaImagen", archivo);
      },
      [&] {
        ListaPrecio = pIdLista;
        ClasePrecio = ClaseDe("ClasePrecioVenta");
      },
      [&] {
        descRubro = Descripcion("idRubro")->Text();
        descUnidad = Descripcion("idunidad")->Text();
        descTipo = Descripcion("idTipo")->Text();
      },
      [&] {
        codigosDesdeDescripcion();
        codigosDesdeDescripcion();
      },
      [&] {
        PonerTexto("IDRUBRO", Alinear(codRubro, 4));
        PonerTexto("IDTIPO", Alinear(codTipo, 4));
        PonerTexto("IDUNIDAD", Alinear(codUnidad, 4));
      },
      [&] {
        const std::string codigos[3] = {codRubro, codTipo, codUnidad};
        const std::string altas[3] = {Etiqueta("idRubro")->Descripcion(), Etiqueta("idTipo")->Descripcion(),
                                      Etiqueta("idunidad")->Descripcion()};
        const std::string cambios[3] = {Descripcion("idRubro")->Text(), Descripcion("idTipo")->Text(),
                                        Descripcion("idunidad")->Text()};
        ActualizarTablasCodigo(codigos, altas, cambios);
      },
      [&] {
        ListaSentencias.assign(1, std::string());
        for (posicion = txtFields.LBound(); posicion <= txtFields.UBound(); ++posicion) {
          BoundLineEdit* c = txtFields.at(posicion);
          if (!c) continue;
          const std::string campo = c->DataField();
          const std::string texto = vb::Trim(c->Text());
          if (vb::EqualsText(campo, "IdArticulo")) {
            Agregar(campo, Alinear(texto, 25), "'", true);
          } else if (vb::EqualsText(campo, "Codigo")) {
            Agregar("CodigoBarra", Alinear(texto, 25), "'");
          } else if (vb::EqualsText(campo, "Precio")) {
            Agregar("Precio" + ClasePrecio, texto, "@");
          } else if (vb::EqualsText(campo, "Costo")) {
            if (EsRetail) Agregar("Precio" + claseProv, texto, "@");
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
            std::string col = campo, valor = c->Text();
            AgregarCampoSegunTipo(*RsArticulo, col, valor, false);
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
          Agregar("PRECIO" + ClasePrecio, TextoCampo("Precio"), "@", true);
          Agregar("IDMONEDA", kLista1, "'");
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
        const std::string A = Alinear(TextoCampo("IDARTICULO"), 25);
        const std::string U = db::Quote(Alinear(TextoCampo("IDUNIDAD"), 4));
        const std::string qa = db::Quote(A);
        ado::Recordset rs;
        db.AbrirRecordset("SELECT IDUNIDAD,IDUNIDAD_EQUIV,COEFICIENTE FROM S_TA_EQUIV WHERE (IDARTICULO <> " + qa +
                              " AND IDUNIDAD=" + U + " AND PARATODOS=1) OR (IDARTICULO <> " + qa +
                              " AND IDUNIDAD_EQUIV=" + U +
                              " AND PARATODOS=1) GROUP BY IDUNIDAD,IDUNIDAD_EQUIV,COEFICIENTE",
                          rs, nullptr, 0, 1, -1, true);
        while (!rs.BOF() && !rs.Eof()) {
          const vb::Variant unidad = rs.Fields("idUnidad").Value();
          const vb::Variant equiv = rs.Fields("IDUNIDAD_EQUIV").Value();
          ListaSentencias.push_back("delete s_ta_equiv where idarticulo = " + qa +
                                    " and idunidad = " + db.SQLValue(unidad, "'").text() +
                                    " and IDUNIDAD_EQUIV = " + db.SQLValue(equiv, "'").text());
          Agregar("IdArticulo", A, "'", true);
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
        if (!RsArticulo) RsArticulo = std::make_unique<ado::Recordset>();
        db.AbrirRecordset("SELECT * FROM " + tabla + " WHERE IDARTICULO = " + db::Quote(id25), *RsArticulo, nullptr,
                          2, 3, -1, true);
        if (!RsArticulo->BOF() && !RsArticulo->Eof()) {
          RsArticulo->MoveFirst();
          if (vb::EqualsText(Cfg("CodigoBarraAutomatico"), "SI")) {
            RsArticulo->Fields("CodigoBarra").SetValue(Alinear(fg.TextoDeCampo(RsArticulo->Fields("id")), 25));
            RsArticulo->Update();
          }
        }
        db.CierraRecordset(*RsArticulo);
      },
      [&] {
        if (fin || !TieneImagen() || archivo.empty()) return;
        if (servicios.guardarImagen) servicios.guardarImagen(PicLogo->Picture(), archivo);
        std::string copia;
        if (servicios.generarMiniaturas)
          servicios.generarMiniaturas(CarpetaImagenes, vb::Trim(TextoCampo("RutaImagen")),
                                      vb::Trim(TextoCampo("IDARTICULO")), 0, copia);
      },
  };

  vb::RunSteps(pasos, [&](const vb::VbError& e) -> int {
    fg.RestablecerEstado(false);
    CampoError = true;
    BoundLineEdit* c = txtFields.at(posicion <= txtFields.UBound() ? posicion : -1);
    const int r = InformarErrorConversion(ErrInfo::From(e), c ? c->DataField() : std::string());
    if (r == 4 || r == 5) return r;
    if (r != 3 && c) c->setFocus();
    return 0;
  });
}

// ---------------------------------------------------------------------------------------------
// A new article

std::string FrmArtAlta::CodigoAutomatico(bool& ok) {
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
    LblProceso->setText(QString::fromStdString("Buscando Codigo " + candidato));
    QCoreApplication::processEvents();
    if (fg.ValorNumerico(candidato) <= fg.ValorNumerico(anterior)) break;
  }
  ok = false;
  return candidato;
}

vb::Variant FrmArtAlta::AltaArticulos() {
  auto& fg = gFunciones();
  DB_Dll& db = ConexionDB();
  std::string claseProv, codigo, descripcion, clase, candidato, ruta;
  std::string codRubro, codTipo, codUnidad, cuenta, codProv, descRubro, descUnidad, descTipo;
  bool fin = false;

  std::vector<vb::Step> pasos = {
      [&] { claseProv = EsRetail ? ClaseDe("ClasePrecioListaProv") : std::string(); },
      [&] {
        codigo = TextoCampo("Codigo");
        descripcion = TextoCampo("Descripcion");
        clase = ClaseDe("ClasePrecioVenta");
      },
      [&] {
        if (!codigo.empty()) {
          if (!RsArticulo) RsArticulo = std::make_unique<ado::Recordset>();
          if (db.ExisteEnTabla("V_MA_ARTICULOS", codigo, "codigobarra", RsArticulo.get(), 8, "", true)) {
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
        if (!ok || servicios.buscarArticulo(Alinear(candidato, 25))) {
          ui::dialogs().MsgBox("Error al obtener el nuevo codigo " + candidato + "\r\n" +
                                   "No se pudo dar de alta automaticamente",
                               ui::vbCritical | ui::vbOKOnly, "Atención");
          fin = true;
        }
      },
      [&] {
        if (fin) return;
        ruta = TieneImagen() ? ArchivoImagen(CarpetaImagenes, vb::Trim(candidato)) : std::string();
        PonerTexto("RutaImagen", ruta);
      },
      [&] {
        if (fin) return;
        codRubro = Alinear(vb::Trim(TextoCampo("idRubro")), 4);
        codTipo = Alinear(vb::Trim(TextoCampo("idTipo")), 4);
        codUnidad = Alinear(vb::Trim(TextoCampo("idUnidad")), 4);
        cuenta = vb::Trim(TextoCampo("CuentaProveedor"));
        codProv = Alinear(vb::Trim(TextoCampo("CodigoArtProveedor")), 25);
        descRubro = Descripcion("idRubro")->Text();
        descUnidad = Descripcion("idunidad")->Text();
        descTipo = Descripcion("idTipo")->Text();
      },
      [&] {
        if (fin) return;
        if (vb::Trim(codRubro).empty() && !descRubro.empty()) codRubro = ElCodigo("v_ta_rubros", descRubro);
        if (vb::Trim(codTipo).empty() && !descTipo.empty()) codTipo = ElCodigo("V_TA_TipoArticulo", descTipo);
        if (vb::Trim(codUnidad).empty() && !descUnidad.empty()) codUnidad = ElCodigo("v_ta_unidad", descUnidad);
      },
      [&] {
        if (fin) return;
        const std::string codigos[3] = {codRubro, codTipo, codUnidad};
        const std::string descs[3] = {Descripcion("idRubro")->Text(), Descripcion("idTipo")->Text(),
                                      Descripcion("idunidad")->Text()};
        ActualizarTablasCodigo(codigos, descs, descs);
      },
      [&] {
        if (fin) return;
        const std::string fecha1 = db.SQLValue(vb::Variant(FechaOperacion()), "'").text();
        const std::string fecha2 = db.SQLValue(vb::Variant(FechaOperacion()), "'").text();
        std::string sql = "INSERT INTO V_MA_ARTICULOS (IdArticulo,CodigoBarra,Descripcion,IdUnidad,UsaSerie,UsaLote,"
                          "Exento,Suspendido,idTipo,idRubro, fhultimocosto, fhalta, Costo, precio" + clase;
        if (EsRetail) sql += ", precio" + claseProv;
        sql += ", CuentaProveedor, CodigoArtProveedor,RutaImagen) VALUES (";
        sql += db::Quote(Alinear(candidato, 25)) + "," + db::Quote(Alinear(codigo, 25)) + "," + db::Quote(descripcion) +
               ", " + db.SQLValue(Alinear(vb::Trim(codUnidad), 4), "'").text() + ",0,0,0,0," +
               db.SQLValue(Alinear(vb::Trim(codTipo), 4), "'").text() + "," +
               db.SQLValue(Alinear(vb::Trim(codRubro), 4), "'").text() + "," + fecha1 + "," + fecha2 + "," +
               db.SQLValue(TextoCampo("costo"), "@").text() + "," + db.SQLValue(TextoCampo("precio"), "@").text();
        if (EsRetail) sql += "," + db.SQLValue(vb::Trim(TextoCampo("costo")), "@").text();
        sql += "," + db.SQLValue(cuenta, "'").text() + "," + db.SQLValue(codProv, "'").text() + "," +
               db.SQLValue(vb::Trim(TextoCampo("RutaImagen")), "'").text() + ")";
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
        if (fin || !TieneImagen() || ruta.empty()) return;
        if (servicios.guardarImagen) servicios.guardarImagen(PicLogo->Picture(), ruta);
        std::string copia;
        if (servicios.generarMiniaturas)
          servicios.generarMiniaturas(CarpetaImagenes, vb::Trim(TextoCampo("RutaImagen")), vb::Trim(candidato), 0,
                                      copia);
      },
      [&] {
        if (fin) return;
        const std::string tipoLista = TipoLista();
        if (pIdLista.empty()) return;
        const std::string lista = Alinear(pIdLista, 4);
        const std::string id25 = Alinear(candidato, 25);
        long afectados = 0;
        db.EjecutaConsultaSQL("INSERT INTO V_MA_PRECIOS (IDLISTA,Nombre,IdArticulo,ConIVA,Precio1,Precio2,Precio3,"
                              "Precio4,Precio5,TipoLista) VALUES (" +
                                  db::Quote(lista) + "," + db::Quote(descripcion) + "," + db::Quote(id25) +
                                  ",1,0,0,0,0,0," + db::Quote(tipoLista) + ")",
                              afectados);
        if (HuboErrorDb()) return;
        db.EjecutaConsultaSQL("UPDATE V_MA_PRECIOS SET PRECIO" + vb::Trim(clase) + "=" +
                                  db.SQLValue(fg.ValorMoneda(TextoCampo("precio")), "@").text() +
                                  " WHERE IDARTICULO=" + db::Quote(id25) + " AND IDLISTA=" + db::Quote(lista),
                              afectados);
        HuboErrorDb();
      },
  };
  vb::RunSteps(pasos, [&](const vb::VbError& e) -> int {
    return fg.TratarError(e, std::nullopt, std::string("AltaArticulos"));
  });
  return vb::Variant();
}

void FrmArtAlta::CmdAlta_Click() {
  pAceptar = -1;
  Grabando = true;
  BoundLineEdit* desc = txtFields.at(1);
  if (desc && !vb::Trim(desc->Text()).empty()) {
    AltaArticulos();
    if (!CampoError) Inicializa();
  }
  if (!DesdeConsulta) hide();
}

vb::Variant FrmArtAlta::PonerCodigo() {
  PonerTexto("Codigo", vb::Trim(CodArtNuevo));
  CodArtNuevo.clear();
  return vb::Variant();
}

}  // namespace articles
