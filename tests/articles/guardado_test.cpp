// The article service on its own: the form's values as a plain record, no form at all.
#include <gtest/gtest.h>

#include <QImage>

#include "articles/GuardadoArticulos.h"
#include "db/DB_Dll.h"
#include "outside/data/Ado.h"
#include "tests/articles/form_base.h"

namespace {

using articles::DatosArticulo;
using articles::GuardadoArticulos;

// Right-aligns an id in 25 characters, the width the queries below use for IDARTICULO: Id("101")
// is 22 spaces followed by "101".
std::string Id(const std::string& id) { return std::string(25 - id.size(), ' ') + id; }

// What the search for a free code reports.
class AvisosAnotados : public articles::AvisosGuardado {
 public:
  // Keeps each progress text in order, so a test can check both what the code search reported and
  // how often.
  void Proceso(const std::string& texto) override { procesos.push_back(texto); }
  // Counts the times the search yielded, which the give-up test expects to be exactly one.
  void Ceder() override { ++cedidas; }
  std::vector<std::string> procesos;
  int cedidas = 0;
};

// Fixture over formart::BaseArticulos, whose base_, carpeta_, dialogos_, Mensajes, Uno and
// Consultar the tests use to seed and read the database and the dialogs shown.
class Guardado : public formart::BaseArticulos {
 protected:
  // The form's boxes in their order, with the texts given (the others empty); the article
  // named in the id box is the one the form loaded.
  static DatosArticulo Datos(const std::vector<std::pair<std::string, std::string>>& textos) {
    // The order of this list is the box order the service receives, so a focus index such as
    // CampoConFoco is checked against d.Indice of a name from it.
    static const char* const kCampos[] = {"IdArticulo", "Descripcion", "Precio",      "IdUnidad",
                                          "IdRubro",    "IdTipo",      "IdFamilia",   "Costo",
                                          "Codigo",     "TasaIVA",     "Utl_P1",      "CodigoArtProveedor",
                                          "CuentaProveedor", "RutaImagen"};
    DatosArticulo d;
    for (const char* campo : kCampos) {
      articles::CampoArticulo c;
      c.dataField = campo;
      // A name given twice keeps its last text; a name not in the list is ignored and adds no box.
      for (const auto& [nombre, texto] : textos)
        if (nombre == campo) c.texto = texto;
      // Every field gets a box even without a text, so the service always sees all fourteen
      // fields.
      d.campos.push_back(c);
    }
    // Price list code, right-aligned in four characters; the first test expects it back as
    // ListaPrecio unchanged and as ClasePrecio "1".
    d.idLista = "   1";
    // By default the loaded article is the one in the id box; the test of foreign articles
    // overrides this to make the two differ.
    d.idCargado = d.Texto("IdArticulo");
    return d;
  }
  // Builds the service over d by reference, so texts the save puts back into the boxes land in the
  // test's record and Puestos can read them afterwards.
  GuardadoArticulos Servicio(DatosArticulo& d) {
    articles::ServiciosGuardado s;
    // The fake code lookup records each candidate and always answers "not taken", so the first
    // candidate offered is accepted.
    s.buscarArticulo = [this](const std::string& codigo) {
      buscados.push_back(codigo);
      return false;
    };
    // The picture and thumbnail fakes write nothing; they record the paths they were given and
    // report success.
    s.guardarImagen = [this](const QImage&, const std::string& ruta) {
      imagenes.push_back(ruta);
      return true;
    };
    s.generarMiniaturas = [this](const std::string&, const std::string& origen, const std::string& nombre, int16_t,
                                 std::string&) {
      miniaturas.push_back(origen + "|" + nombre);
      return true;
    };
    // The callbacks are moved into the service; the fixture's lambdas capture this, so the service
    // must not outlive the fixture.
    return GuardadoArticulos(d, rs, std::move(s), avisos);
  }
  // The texts the save gave back to the boxes, as "field=text".
  static std::vector<std::string> Puestos(const DatosArticulo& d) {
    std::vector<std::string> v;
    for (const auto& c : d.campos)
      if (c.puesto) v.push_back(c.dataField + "=" + c.texto);
    return v;
  }

  std::unique_ptr<ado::Recordset> rs;
  AvisosAnotados avisos;
  std::vector<std::string> buscados, imagenes;
};

TEST_F(Guardado, ArticuloExistenteSeEscribeConSuPrecioYDevuelveLosCodigos) {
  // The old picture path is given but no image is set, so the save must empty it rather than keep
  // the stale path.
  DatosArticulo d = Datos({{"IdArticulo", "101"}, {"Descripcion", "Yerba Suave"}, {"Precio", "150"},
                           {"Costo", "90"}, {"Codigo", "7790001000012"}, {"TasaIVA", "21"},
                           {"IdRubro", "9"}, {"RutaImagen", "vieja.jpg"}});
  // The codes come from the descriptions only; a code without one is emptied.
  d.descRubro = "Almacen";
  // IdRubro "9" in the box is ignored: the category code comes from "Almacen" and the unit from
  // "Unidad", while IdTipo, which has no description, comes back as four blanks.
  d.descUnidad = "Unidad";
  GuardadoArticulos g = Servicio(d);
  // Existe and ArticuloNuevo are set by hand because ActualizarDatos is called here without the
  // AltaArticulos step that would decide them.
  g.Existe = true;
  g.ArticuloNuevo = false;
  g.ActualizarDatos();

  // On failure the first message shown is printed, to tell which check in the save stopped it.
  EXPECT_TRUE(Mensajes().empty()) << (Mensajes().empty() ? "" : Mensajes()[0]);
  EXPECT_FALSE(g.CampoError);
  EXPECT_EQ(g.CampoConFoco, -1);
  EXPECT_EQ(g.ListaPrecio, "   1");
  EXPECT_EQ(g.ClasePrecio, "1");
  // No picture: the path is emptied; the codes come back right-aligned.
  EXPECT_EQ(Puestos(d), (std::vector<std::string>{"IdUnidad=  UN", "IdRubro=   5", "IdTipo=    ",
                                                  "RutaImagen="}));
  // IFNULL turns a null path into 'null', so the empty field between the pipes shows RUTAIMAGEN
  // stored as an empty string, and DESDETRIGGER is stored as 0.
  EXPECT_EQ(Uno("SELECT DESCRIPCION || '|' || PRECIO1 || '|' || COSTO || '|' || IDRUBRO || '|' || IDUNIDAD || '|' || "
                "IFNULL(RUTAIMAGEN, 'null') || '|' || DESDETRIGGER FROM V_MA_ARTICULOS WHERE IDARTICULO = '" +
                Id("101") + "'"),
            "Yerba Suave|150|90|   5|  UN||0");
  // Only list "   1", the list in the record, takes the new price 150; list "   2" keeps its 130.
  EXPECT_EQ(Consultar("SELECT IDLISTA || '|' || PRECIO1 FROM V_MA_PRECIOS WHERE IDARTICULO = '" + Id("101") +
                      "' ORDER BY IDLISTA"),
            (std::vector<std::string>{"   1|150", "   2|130"}));
  EXPECT_TRUE(imagenes.empty());
  EXPECT_TRUE(miniaturas.empty());
}

TEST_F(Guardado, AltaDeArticuloNuevoConImagen) {
  // No IdArticulo is given, so AltaArticulos must look for a free code; with 101 and 102 stored,
  // it offers 103 first.
  DatosArticulo d = Datos({{"Descripcion", "Galletitas"}, {"Precio", "121"}, {"Costo", "80"},
                           {"IdUnidad", "UN"}, {"Codigo", "7790009999999"}});
  d.descTipo = "Marca Siete";
  // A non-null image makes the save write the picture under the images folder, named after the new
  // code, and produce its thumbnails.
  d.imagen = QImage(8, 8, QImage::Format_RGB32);
  d.carpetaImagenes = "imagenes";
  GuardadoArticulos g = Servicio(d);
  g.AltaArticulos();

  EXPECT_TRUE(Mensajes().empty()) << (Mensajes().empty() ? "" : Mensajes()[0]);
  EXPECT_EQ(g.CodArtNuevo, Id("103"));
  // Exactly one candidate was checked, because the fake lookup reported 103 as free.
  EXPECT_EQ(buscados, (std::vector<std::string>{Id("103")}));
  EXPECT_TRUE(avisos.procesos.empty());  // the first candidate was free
  const std::string archivo = carpeta_ + "/imagenes/103.jpg";
  EXPECT_EQ(Puestos(d), (std::vector<std::string>{"RutaImagen=" + archivo}));
  EXPECT_EQ(imagenes, (std::vector<std::string>{archivo}));
  EXPECT_EQ(miniaturas, (std::vector<std::string>{archivo + "|103"}));
  // The bar code is stored right-aligned in 25 characters, the unit as "  UN", and the type taken
  // from "Marca Siete" as "   7".
  EXPECT_EQ(Uno("SELECT codigobarra || '|' || DESCRIPCION || '|' || IDUNIDAD || '|' || IDTIPO || '|' || RUTAIMAGEN "
                "FROM V_MA_ARTICULOS WHERE IDARTICULO = '" + Id("103") + "'"),
            Id("7790009999999") + "|Galletitas|  UN|   7|" + archivo);
  // A new article gets one price row, on list "   1", with list type V.
  EXPECT_EQ(Uno("SELECT IDLISTA || '|' || PRECIO1 || '|' || TipoLista FROM V_MA_PRECIOS WHERE IDARTICULO = '" +
                Id("103") + "'"),
            "   1|121|V");
}

TEST_F(Guardado, BarraExistentePasaALaActualizacion) {
  // This bar code already belongs to article 102, so the save offered as new turns into an update
  // of that article.
  DatosArticulo d = Datos({{"IdArticulo", "102"}, {"Descripcion", "Azucar Fina"}, {"Precio", "65"},
                           {"Codigo", "7790001000029"}});
  GuardadoArticulos g = Servicio(d);
  g.ArticuloNuevo = true;
  g.AltaArticulos();
  EXPECT_TRUE(g.Existe);
  // ArticuloNuevo is read through toBool, so it holds a variant-like value rather than a plain
  // bool.
  EXPECT_FALSE(g.ArticuloNuevo.toBool());
  EXPECT_FALSE(g.CampoError);
  EXPECT_TRUE(buscados.empty());  // no automatic code
  EXPECT_EQ(Uno("SELECT DESCRIPCION FROM V_MA_ARTICULOS WHERE IDARTICULO = '" + Id("102") + "'"), "Azucar Fina");
  // Still two articles: the article was updated and nothing was inserted.
  EXPECT_EQ(Uno("SELECT COUNT(*) FROM V_MA_ARTICULOS"), "2");
}

// An update writes the article the form loaded and only it: an id box naming another
// article, a bar code of another article or a loaded article deleted meanwhile is refused
// with its message before anything is written, through either way of saving.
TEST_F(Guardado, SoloSeActualizaElArticuloCargado) {
  // One row per refused case: the text its message must contain and the box that should take the
  // focus, or null when no box does.
  const struct {
    const char* caso;
    const char* id;         // the id box
    const char* cargado;    // the article the form loaded
    const char* barra;
    bool borrado;           // the loaded article deleted by another program
    const char* mensaje;
    const char* foco;
  } casos[] = {
      {"id de otro", "101", "102", "7790001000029", false, "no es el del articulo mostrado", "Codigo"},
      {"nada cargado", "102", "", "", false, "no es el del articulo mostrado", "Codigo"},
      {"barra de otro", "102", "102", "7790001000012", false, "pertenece al articulo 101", "Codigo"},
      {"borrado", "102", "102", "7790001000029", true, "El articulo 102 ya no existe", nullptr},
  };
  // The three tables the save could write, read as text rows before and after each case, so any
  // write at all shows up as a difference.
  const char* const tablas[] = {
      "SELECT IDARTICULO || '|' || IFNULL(CODIGOBARRA, '') || '|' || IFNULL(DESCRIPCION, '') || '|' || "
      "IFNULL(PRECIO1, '') FROM V_MA_ARTICULOS ORDER BY 1",
      "SELECT IDLISTA || '|' || IDARTICULO || '|' || IFNULL(PRECIO1, '') FROM V_MA_PRECIOS ORDER BY 1",
      "SELECT IDRUBRO || '|' || DESCRIPCION FROM V_TA_RUBROS ORDER BY 1"};
  for (const auto& c : casos) {
    for (const bool alta : {false, true}) {
      // Without a bar code the save key registers a new article.
      if (alta && !*c.barra) continue;
      SCOPED_TRACE(std::string(c.caso) + (alta ? " por AltaArticulos" : " por ActualizarDatos"));
      // Deletion happens in both passes of this case; the second pass deletes a row that is
      // already gone.
      if (c.borrado) formart::Ejecutar(base_, "DELETE FROM V_MA_ARTICULOS WHERE IDARTICULO = '" + Id("102") + "'");
      std::vector<std::string> antes;
      for (const char* sql : tablas)
        for (const std::string& fila : Consultar(sql)) antes.push_back(fila);
      // The texts are the same in every case; only the id, the bar code and the loaded id vary, so
      // the refusal comes from those alone.
      DatosArticulo d = Datos({{"IdArticulo", c.id}, {"Descripcion", "Otra"}, {"Precio", "99"}, {"Codigo", c.barra}});
      d.idCargado = c.cargado;
      // "Bebidas" is a category that does not exist yet, so a save that got as far as writing
      // would add a row to V_TA_RUBROS and break the comparison.
      d.descRubro = "Bebidas";
      // The dialogs shown by the previous pass are cleared, so the single message checked below
      // belongs to this save.
      dialogos_->shown.clear();
      GuardadoArticulos g = Servicio(d);
      g.Existe = true;
      g.ArticuloNuevo = false;
      if (alta) g.AltaArticulos();
      else g.ActualizarDatos();
      EXPECT_TRUE(g.CampoError);
      ASSERT_EQ(Mensajes().size(), 1u);
      EXPECT_NE(Mensajes()[0].find(c.mensaje), std::string::npos) << Mensajes()[0];
      // A case with no focus box expects -1; otherwise the index of its box, "Codigo" in the
      // listed cases.
      EXPECT_EQ(g.CampoConFoco, c.foco ? d.Indice(c.foco) : -1);
      EXPECT_TRUE(Puestos(d).empty());
      std::vector<std::string> despues;
      for (const char* sql : tablas)
        for (const std::string& fila : Consultar(sql)) despues.push_back(fila);
      // Equal snapshots mean the refusal came before any statement reached the database.
      EXPECT_EQ(despues, antes);
    }
  }
}

// Another program deletes the loaded article after the save saw it but before its script ran:
// the script's update finds no row, so the whole script is undone and said like a deletion seen
// before, never a success that leaves a price row of no article.
TEST_F(Guardado, ArticuloBorradoDuranteLaGrabacionNoEscribeNada) {
  // Runs the same script race once for each way of saving.
  for (const bool alta : {false, true}) {
    SCOPED_TRACE(alta ? "por AltaArticulos" : "por ActualizarDatos");
    const char* const tablas[] = {
        "SELECT IDARTICULO || '|' || IFNULL(CODIGOBARRA, '') || '|' || IFNULL(DESCRIPCION, '') || '|' || "
        "IFNULL(PRECIO1, '') FROM V_MA_ARTICULOS ORDER BY 1",
        "SELECT IDLISTA || '|' || IDARTICULO || '|' || IFNULL(PRECIO1, '') FROM V_MA_PRECIOS ORDER BY 1",
        "SELECT IDRUBRO || '|' || DESCRIPCION FROM V_TA_RUBROS ORDER BY 1"};
    DatosArticulo d = Datos({{"IdArticulo", "102"}, {"Descripcion", "Otra"}, {"Precio", "99"},
                             {"Codigo", "7790001000029"}});
    d.descRubro = "Bebidas";
    dialogos_->shown.clear();
    std::vector<std::string> antes;
    // The hook runs before each statement is sent; when the script that starts with BEGIN
    // TRANSACTION is about to run, it deletes article 102 and takes the snapshot, so the snapshot
    // is the state the script must leave untouched.
    dbHooks().beforeExecute = [&](DB_Dll&, const std::string& sql) {
      // rfind with position 0 is a prefix test: every other statement passes through untouched.
      if (sql.rfind("BEGIN TRANSACTION", 0) != 0) return;
      formart::Ejecutar(base_, "DELETE FROM V_MA_ARTICULOS WHERE IDARTICULO = '" + Id("102") + "'");
      for (const char* t : tablas)
        for (const std::string& fila : Consultar(t)) antes.push_back(fila);
    };
    GuardadoArticulos g = Servicio(d);
    g.Existe = true;
    g.ArticuloNuevo = false;
    if (alta) g.AltaArticulos();
    else g.ActualizarDatos();
    // The hook is cleared so the checking queries below and the next pass run without it.
    dbHooks().beforeExecute = nullptr;

    EXPECT_TRUE(g.CampoError);
    ASSERT_EQ(Mensajes().size(), 1u);
    EXPECT_EQ(Mensajes()[0], "El articulo 102 ya no existe en la base de datos!!!\r\nNo se grabo ningun dato.");
    // Guards that the hook really fired; otherwise the comparison below would compare two empty
    // lists.
    ASSERT_FALSE(antes.empty());
    std::vector<std::string> despues;
    for (const char* t : tablas)
      for (const std::string& fila : Consultar(t)) despues.push_back(fila);
    EXPECT_EQ(despues, antes);
    // No orphan price row of 102 survives the undone script.
    EXPECT_EQ(Uno("SELECT COUNT(*) FROM V_MA_PRECIOS WHERE IDARTICULO = '" + Id("102") + "'"), "0");
    // The next save's script runs on a connection left with no transaction open.
    EXPECT_FALSE(ConexionDB().gCnn.StatementTransactionOpen());
    // Puts 102 back with its bar code, so the second pass again finds the article the hook will
    // delete.
    formart::Ejecutar(base_, "INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CODIGOBARRA) VALUES ('" +
                                 Id("102") + "', 'Vuelve', '7790001000029')");
  }
}

TEST_F(Guardado, CodigoQueNoAvanzaNoSeUsa) {
  // The highest code plus one is taken and the next highest does not pass it: the search
  // reports once and gives up.
  formart::Ejecutar(base_, "DELETE FROM V_MA_ARTICULOS; INSERT INTO V_MA_ARTICULOS (IDARTICULO) VALUES ('" +
                               Id("-5") + "'), ('" + Id("-4") + "')");
  DatosArticulo d = Datos({{"Descripcion", "Fideos"}, {"Precio", "10"}});
  GuardadoArticulos g = Servicio(d);
  g.AltaArticulos();
  // The fake lookup always answers "free", so the give-up comes from the code sequence itself,
  // after one progress report and one yield.
  EXPECT_EQ(avisos.procesos, (std::vector<std::string>{"Buscando Codigo " + Id("-4")}));
  EXPECT_EQ(avisos.cedidas, 1);
  ASSERT_EQ(dialogos_->shown.size(), 1u);
  EXPECT_EQ(dialogos_->shown[0].prompt,
            "Error al obtener el nuevo codigo " + Id("-4") + "\r\nNo se pudo dar de alta automaticamente");
  // No code assigned, no row inserted and no box put back after the failed search.
  EXPECT_EQ(g.CodArtNuevo, "");
  EXPECT_EQ(Uno("SELECT COUNT(*) FROM V_MA_ARTICULOS"), "2");
  EXPECT_TRUE(Puestos(d).empty());
}

TEST_F(Guardado, ConversionFallidaNoEscribeYSenalaSuCampo) {
  // An amount beyond the currency range stops the save at its box, refused like any amount
  // that cannot be stored: its name in the message and the focus on it, whatever the answer.
  const struct {
    int respuesta;
    bool foco;
  } casos[] = {{vb::vbAbort, false}, {vb::vbOK, true}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.respuesta);
    dialogos_->shown.clear();
    // Each case queues exactly one dialog answer.
    dialogos_->answers = {c.respuesta};
    // "9e999" is out of range for any amount, and the message names the box by its label,
    // "Alicuota de IVA".
    DatosArticulo d = Datos({{"IdArticulo", "101"}, {"Descripcion", "Yerba"}, {"TasaIVA", "9e999"}});
    // An image is set so that a save that went further would have called the picture fake.
    d.imagen = QImage(8, 8, QImage::Format_RGB32);
    GuardadoArticulos g = Servicio(d);
    g.Existe = true;
    g.ActualizarDatos();
    EXPECT_TRUE(g.CampoError);
    EXPECT_EQ(g.CampoConFoco, d.Indice("TasaIVA")) << c.foco;
    ASSERT_EQ(dialogos_->shown.size(), 1u);
    EXPECT_EQ(dialogos_->shown[0].prompt,
              "El valor ingresado en Alicuota de IVA excede el importe maximo permitido: \"9e999\"");
    // The stored description is still the fixture's "Yerba 1kg", so nothing of the article was
    // written.
    EXPECT_EQ(Uno("SELECT DESCRIPCION FROM V_MA_ARTICULOS WHERE IDARTICULO = '" + Id("101") + "'"), "Yerba 1kg");
    EXPECT_TRUE(imagenes.empty());
  }
}

// Both ways of saving read an amount alike: it is written as the amount it is, or the save
// stops at the box beyond the range, naming it, before any row of the article is written.
TEST_F(Guardado, ImportesEscritosComoSonODesbordamientoSinGrabar) {
  const struct {
    std::string texto;
    // The text expected when reading the value back as stored; null means the save must refuse it
    // with a message.
    const char* guardado;  // as the database gives it back; null: refused
  } importes[] = {
      {"1e3", "1000"},
      {"12,50", "12.5"},
      {"-0", "0"},
      {"1e20", nullptr},
      {"12345678901234567", nullptr},
      {std::string(400, '9'), nullptr},
  };
  // 103 is the code a new article receives here, since 101 and 102 are the stored articles.
  const std::string id101 = Id("101"), id103 = Id("103");
  for (const auto& imp : importes) {
    // Each amount is tried in both the cost and the price box, as an update and as a new article:
    // twelve saves per amount.
    for (const std::string campo : {"Costo", "Precio"}) {
      for (const bool nuevo : {false, true}) {
        SCOPED_TRACE(imp.texto.substr(0, 20) + " " + campo + (nuevo ? " alta" : " existente"));
        // Each save starts from the same state: 101 is restored to Yerba 1kg with cost 80 and
        // price 121, and any 103 from an earlier pass is removed.
        formart::Ejecutar(base_, "UPDATE V_MA_ARTICULOS SET DESCRIPCION = 'Yerba 1kg', COSTO = 80, PRECIO1 = 121 "
                                 "WHERE IDARTICULO = '" + id101 + "'; UPDATE V_MA_PRECIOS SET PRECIO1 = 121 "
                                 "WHERE IDARTICULO = '" + id101 + "' AND IDLISTA = '   1'; DELETE FROM V_MA_ARTICULOS "
                                 "WHERE IDARTICULO = '" + id103 + "'; DELETE FROM V_MA_PRECIOS WHERE IDARTICULO = '" +
                                     id103 + "'");
        dialogos_->shown.clear();
        // Only the box under test gets the tested text; the other keeps a valid value, so any
        // refusal comes from the tested box.
        const std::string costo = campo == "Costo" ? imp.texto : "90";
        const std::string precio = campo == "Precio" ? imp.texto : "150";
        DatosArticulo d = nuevo ? Datos({{"Descripcion", "Nuevo"}, {"Costo", costo}, {"Precio", precio},
                                         {"IdUnidad", "UN"}})
                                : Datos({{"IdArticulo", "101"}, {"Descripcion", "Yerba Nueva"}, {"Costo", costo},
                                         {"Precio", precio}});
        GuardadoArticulos g = Servicio(d);
        if (nuevo) {
          g.AltaArticulos();
        } else {
          g.Existe = true;
          g.ArticuloNuevo = false;
          g.ActualizarDatos();
        }
        const std::string id = nuevo ? id103 : id101;
        // When the article has no row, these reads give the text "<sin filas>", which the refused
        // new-article case expects.
        const std::string articulo =
            Uno("SELECT DESCRIPCION || '|' || COSTO || '|' || PRECIO1 FROM V_MA_ARTICULOS WHERE IDARTICULO = '" + id +
                "'");
        const std::string lista =
            Uno("SELECT PRECIO1 FROM V_MA_PRECIOS WHERE IDARTICULO = '" + id + "' AND IDLISTA = '   1'");
        if (imp.guardado) {
          EXPECT_TRUE(Mensajes().empty()) << Mensajes()[0];
          const std::string c = campo == "Costo" ? imp.guardado : "90";
          const std::string p = campo == "Precio" ? imp.guardado : "150";
          EXPECT_EQ(articulo, (nuevo ? "Nuevo|" : "Yerba Nueva|") + c + "|" + p);
          EXPECT_EQ(lista, p);
        } else {
          const std::vector<std::string> m = Mensajes();
          EXPECT_EQ(m.size(), 1u);
          // The price box is named by its label, "Precio de venta", in the message.
          EXPECT_EQ(m.empty() ? "" : m[0], "El valor ingresado en " +
                                               std::string(campo == "Costo" ? "Costo" : "Precio de venta") +
                                               " excede el importe maximo permitido: \"" + imp.texto + "\"");
          EXPECT_EQ(articulo, nuevo ? "<sin filas>" : "Yerba 1kg|80|121");
          EXPECT_EQ(lista, nuevo ? "<sin filas>" : "121");
          // A refused new article also leaves no assigned code.
          EXPECT_EQ(g.CodArtNuevo, "");
        }
      }
    }
  }
}

// A valid save sends the statements it always sent, now all in its one script: the new
// category, the code tables, the article and its price row.
TEST_F(Guardado, UnaGrabacionEsUnGuionConLasSentenciasDeSiempre) {
  // "1.234,5" reads the dot as a thousands separator and the comma as the decimal one, which gives
  // 1234.5 in the statements.
  DatosArticulo d = Datos({{"IdArticulo", "101"}, {"Descripcion", "Yerba"}, {"Precio", "1.234,5"},
                           {"Costo", "90"}, {"TasaIVA", "21"}, {"CuentaProveedor", "P001"}});
  // "Bebidas" is a new category, so the script first inserts it under the next code, " 006".
  d.descRubro = "Bebidas";
  d.descUnidad = d.etiquetaUnidad = "Unidad";
  std::vector<std::string> enviadas;
  // Records every statement that is not a SELECT, in any letter case, so only the writes and the
  // transaction statements remain.
  dbHooks().beforeExecute = [&](DB_Dll&, const std::string& sql) {
    if (vb::ascii::Upper(sql).rfind("SELECT", 0) != 0) enviadas.push_back(sql);
  };
  GuardadoArticulos g = Servicio(d);
  g.Existe = true;
  g.ArticuloNuevo = false;
  g.ActualizarDatos();
  dbHooks().beforeExecute = nullptr;
  // Empty bar code and supplier article code are written as 25 blanks.
  const std::string blancos25(25, ' ');
  // Exactly two statements are sent: one script with every write, opened by BEGIN TRANSACTION, and
  // the COMMIT after it.
  EXPECT_EQ(enviadas,
            (std::vector<std::string>{
                "BEGIN TRANSACTION \r\r\r"
                "insert into v_ta_rubros(idrubro,descripcion) values(' 006','Bebidas')\r"
                "if not exists(select idrubro from v_ta_rubros where idrubro = ' 006') \r\n"
                " insert into v_ta_rubros (idrubro, descripcion) values (' 006','')\r"
                "if exists(select idrubro from v_ta_rubros where idrubro = ' 006') \r\n"
                " update v_ta_rubros set descripcion = 'Bebidas' where idrubro = ' 006' \r"
                "if not exists(select idunidad from v_ta_unidad where idunidad = '  UN') \r\n"
                " insert into v_ta_unidad (idunidad, descripcion) values ('  UN','Unidad')\r"
                "if exists(select idunidad from v_ta_unidad where idunidad = '  UN') \r\n"
                " update v_ta_unidad set descripcion = 'Unidad' where idunidad = '  UN' \r"
                "UPDATE v_ma_articulos SET IdArticulo = '" + Id("101") + "',Descripcion = 'Yerba',Precio1 = 1234.5,"
                "IdUnidad = '  UN',IdRubro = ' 006',IdTipo = '    ',IdFamilia = '',Costo = 90,CodigoBarra = '" +
                    blancos25 + "',TasaIVA = 21,CodigoArtProveedor = '" + blancos25 +
                    "',CuentaProveedor = 'P001',RutaImagen = '',DESDETRIGGER = '0'  Where IdArticulo = '" + Id("101") +
                    "'\r"
                    "UPDATE V_MA_PRECIOS SET PRECIO1 = 1234.5,IDMONEDA = '   1'  Where IdArticulo = '" +
                    Id("101") + "' AND IDLISTA='   1'\r",
                "COMMIT TRANSACTION"}));
  // The committed script left the new price and the new category code on the article.
  EXPECT_EQ(Uno("SELECT DESCRIPCION || '|' || PRECIO1 || '|' || IDRUBRO FROM V_MA_ARTICULOS WHERE IDARTICULO = '" +
                Id("101") + "'"),
            "Yerba|1234.5| 006");
}

TEST_F(Guardado, LaCajaCortaLoQueRecibe) {
  DatosArticulo d = Datos({});
  // Limits the picture path box to five characters before any text is put in.
  d.campos[static_cast<size_t>(d.Indice("RutaImagen"))].maxLength = 5;
  // The field name is matched without regard to case or surrounding spaces, and the text is cut to
  // the box's length: "abcdefgh" becomes "abcde".
  d.Poner(" rutaimagen ", "abcdefgh");
  EXPECT_EQ(d.Texto("RUTAIMAGEN"), "abcde");
  // An unknown field name raises VbError for both reading and writing.
  EXPECT_THROW(d.Texto("NoHay"), vb::VbError);
  EXPECT_THROW(d.Poner("NoHay", "x"), vb::VbError);
}

}  // namespace
