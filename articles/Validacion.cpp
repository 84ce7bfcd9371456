// The check of one field of the article form as the operator leaves it or confirms it.
#include <QApplication>

#include "articles/FrmArtAlta.h"
#include "articles/ImagenArticulo.h"
#include "common/Common.h"
#include "db/DB_Dll.h"
#include "outside/data/Ado.h"
#include "outside/helpers/Helpers.h"
#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Strings.h"

namespace articles {

namespace {

using helpers::BoundLineEdit;

enum class Tipo { Ninguno, Codigo, Utilidad, Iva, Costo, Precio, Auxiliar, Cuenta, CodigoProveedor };

struct Regla {
  const char* campo;
  Tipo tipo;
  const char* tabla;
  const char* columna;
};
constexpr Regla kReglas[] = {
    {"Codigo", Tipo::Codigo, "", ""},
    {"Utl_P1", Tipo::Utilidad, "", ""},
    {"TasaIVA", Tipo::Iva, "", ""},
    {"Costo", Tipo::Costo, "", ""},
    {"Precio", Tipo::Precio, "", ""},
    {"IdUnidad", Tipo::Auxiliar, "v_ta_unidad", "idunidad"},
    {"idTipo", Tipo::Auxiliar, "v_ta_tipoarticulo", "idTipo"},
    {"idRubro", Tipo::Auxiliar, "v_ta_rubros", "idRubro"},
    {"CuentaProveedor", Tipo::Cuenta, "", ""},
    {"CodigoArtProveedor", Tipo::CodigoProveedor, "", ""},
};

}  // namespace

void FrmArtAlta::CopiarDescripciones() {
  // A label's placeholder is no description: copied, the save would register it.
  for (int i = 0; i < 3; ++i) TxtDesc(i)->setText(QString::fromStdString(lblDesc(i)->Descripcion()));
}

void FrmArtAlta::CampoValida(BoundLineEdit* campo) {
  CampoError = false;
  if (!campo) return;
  std::string valor = campo->Text();
  const std::string nombre = campo->DataField();
  std::string mensaje;

  const Regla* regla = nullptr;
  for (const Regla& r : kReglas)
    if (vb::EqualsText(nombre, r.campo)) regla = &r;
  if (!regla) return;

  auto& fg = gFunciones();
  DB_Dll& db = ConexionDB();
  std::vector<vb::Step> pasos;

  switch (regla->tipo) {
    case Tipo::Codigo:
      pasos.push_back([&] {
        if (vb::Trim(valor).empty()) {
          ArticuloNuevo = true;
          Existe = false;
          return;
        }
        std::string codigo = fg.AlinearDerecha(vb::Trim(valor), 25);
        if (!RsArticulo) RsArticulo = std::make_unique<ado::Recordset>();
        if (db.ExisteEnTabla("V_MA_ARTICULOS", codigo, "codigobarra", RsArticulo.get(), 8, "", true)) {
          AsignarDatos();
          VerRelacion();
          CopiarDescripciones();
          ArticuloNuevo = false;
          Existe = true;
        } else {
          std::string desc = ObtenerDescMaestra(valor, false, "");
          if (BoundLineEdit* d = Campo("Descripcion")) d->SetText(desc);
          CopiarDescripciones();
          ArticuloNuevo = true;
          Existe = false;
        }
      });
      pasos.push_back([&] {
        if (!TieneImagen()) DescargarImagen();
      });
      break;
    case Tipo::Utilidad:
      pasos.push_back([&] {
        valor = TextoMoneda(fg.ValorMoneda(valor));
        if (!Grabando) {
          std::string n = nombre;
          RecalcularPrecio(n, valor, true);
        }
      });
      break;
    case Tipo::Iva:
      pasos.push_back([&] {
        if (vb::Trim(valor).empty()) return;
        vb::Currency tasa = fg.ValorMoneda(valor);
        if (tasa.scaled == 0) return;
        if (tasa.scaled < 0 || tasa > vb::Currency::fromScaled(1000000)) {
          CampoError = true;
          mensaje = "Alicuota de IVA debe ser Mayor o Igual a 0 y menor o igual a 100";
        } else if (!servicios.esAlicuotaIva(static_cast<float>(tasa.toDouble()))) {
          CampoError = true;
          mensaje = "Alicuota de IVA no habilitada en configuración";
        }
      });
      break;
    case Tipo::Costo:
      pasos.push_back([&] {
        // While saving the value is only remembered.
        vb::Currency c = fg.ValorMoneda(valor);
        if (!Grabando && c != CostoActual) {
          std::string n = nombre;
          RecalcularPrecio(n, valor, false);
        }
        CostoActual = c;
      });
      break;
    case Tipo::Precio:
      pasos.push_back([&] {
        // While saving the value is only remembered.
        vb::Currency p = fg.ValorMoneda(valor);
        if (!Grabando && p != PrecioActual) {
          std::string n = nombre;
          RecalcularPrecio(n, valor, false);
        }
        PrecioActual = p;
      });
      break;
    case Tipo::Auxiliar:
      pasos.push_back([&] {
        if (!RsAuxiliar) RsAuxiliar = std::make_unique<ado::Recordset>();
        const std::string columna = regla->columna;
        if (db.ExisteEnTabla(regla->tabla, valor, columna, RsAuxiliar.get(), 8, "", true)) {
          const QString desc = QString::fromStdString(fg.TextoDeCampo(RsAuxiliar->Fields("Descripcion")));
          if (EtiquetaDesc* e = Etiqueta(columna)) e->setText(desc);
          if (BoundLineEdit* d = Descripcion(columna)) d->setText(desc);
        } else if (BoundLineEdit* d = Descripcion(columna)) {
          // The save finds or creates the code from the description typed there.
          d->setFocus();
        }
      });
      break;
    case Tipo::Cuenta:
      pasos.push_back([&] {
        if (vb::Trim(valor).empty()) return;
        std::unique_ptr<ado::Recordset> cuenta;
        if (!servicios.buscarCuenta(valor, cuenta) || !cuenta) {
          CampoError = true;
          mensaje = "El Codigo Ingresado es inexistente!!!";
          return;
        }
        valor = fg.TextoDeCampo(cuenta->Fields("Codigo"));
        campo->SetText(valor);
        std::string tipo = cuenta->HasField("TipoVista") ? fg.TextoDeCampo(cuenta->Fields("TipoVista")) : "";
        if (!vb::EqualsText(tipo, "PR") && !vb::EqualsText(tipo, "CL")) {
          CampoError = true;
          mensaje = "El Codigo Ingresado no Corresponde a un Proveedor ";
          return;
        }
        VerRelacion();
        campo->SetText(valor);
        EnfocaProveedor();
      });
      break;
    case Tipo::CodigoProveedor:
      pasos.push_back([&] {
        if (vb::Trim(valor).empty()) return;
        std::string cuenta = Campo("cuentaproveedor") ? TextoCampo("cuentaproveedor") : std::string();
        std::string sql = "select idarticulo from v_ma_articulos where cuentaproveedor= " +
                          db.SQLValue(cuenta, "'").text() + " and codigoartproveedor=" +
                          db.SQLValue(fg.AlinearDerecha(vb::Trim(valor), 25), "'").text();
        ado::Recordset rs;
        db.AbrirRecordset(sql, rs, nullptr, 0, 1, -1, true);
        if (!rs.BOF() && !rs.Eof() && !Existe) {
          ui::dialogs().MsgBox("El Codigo Ingresado para ese proveedor ya existe!!!\r\nEs solo un aviso, puede continuar",
                               ui::vbInformation, "Atencion");
        }
      });
      break;
    case Tipo::Ninguno:
      break;
  }

  vb::RunSteps(pasos, [&](const vb::VbError& e) -> int {
    if (e.number() == 340) return 5;
    return db.TratamientoErrores(e, std::nullopt, std::string("CAMPO_VALIDA"));
  });

  if (CampoError && !mensaje.empty()) {
    ui::dialogs().MsgBox(mensaje, ui::vbCritical, "Aviso al operador...");
    mensaje.clear();
  }
}

}  // namespace articles
