// The lookup driver: the one way in which a form lets the user pick a record. The caller sets
// CampoDevuelto (and Checks, UsaCantidades when wanted), calls ConsultaSearch and reads
// ValorDevuelto, Valores and Cantidades. It also offers option lists and a file lookup.
#pragma once
#include <string>
#include <vector>

#include "common/Sesion.h"
#include "outside/helpers/FuncionesGenerales.h"
#include "outside/runtime/Variant.h"

class Lib_ClsCons3 : public MotorConsultasBase {
 public:
  // Reads its settings (stock colours, MostrarStockenConsultas, UsaConsultaLike) once.
  Lib_ClsCons3();
  ~Lib_ClsCons3() override;

  // ---- Public members, in declaration order ----
  vb::Variant StkNivel1, StkNivel2, StkNivel3, StkNivel4;  // colours of article rows by stock
  std::string MuestraStock;       // "SI": stock colouring on
  vb::CollectionRef CmpsDevueltos = vb::NewCollection();  // a spare collection for callers
  vb::CollectionRef Valores = vb::NewCollection();        // values of the chosen rows
  vb::CollectionRef Cantidades;   // the list dialog's quantity collection
  bool Checks = false;            // the next lookup ticks rows; reset by every lookup
  vb::Variant ValorDevuelto;      // the CampoDevuelto column of the chosen row
  // Connection string handed to the list dialog (holds the password: never log it).
  std::string gConnString;
  std::string gRutaMascaraConsultas;  // full path of "consultas.vqx"
  bool gUsarMascarasConsultas = false;  // bare table names take their query from the mask file
  bool UsaCantidades = false;     // the list offers the quantity column; not reset
  std::string CampoDevuelto;      // column returned; consumed by each lookup

  // ---- Public methods, in interface order ----
  // Options whose first character is the tick flag ("1" ticked). Result always ""; the ticked
  // texts end in Valores. One collection as the only option gives its items as the options.
  std::string CheckOpciones(const std::string& Titulo, const vb::Variant& NoUsado,
                            const std::vector<vb::Variant>& Opciones);
  // One option chosen: its text, "" when cancelled.
  std::string MenuOpciones(const std::string& Titulo, const std::vector<vb::Variant>& Opciones);
  // SQL: a table or view name, or a statement containing "SELECT". See the members above.
  void ConsultaSearch(std::string SQL, vb::CollectionRef& CmpsDevueltosArg, std::string& Clave,
                      std::string& CampoBusqueda, std::string& Where, std::string& SentenciaOpcional,
                      bool& TreeView, std::string& ValoresDefault);
  // Convenience: all the by-reference arguments empty.
  void ConsultaSearch(const std::string& SQL, bool TreeView = false);
  // One line of a text file chosen; "" when cancelled or when the file does not exist.
  std::string ConsultaDesdeArchivo(const std::string& Titulo, const std::string& Ruta,
                                   const std::string& Separador = "");

  // ---- MotorConsultasBase ----
  void SetConnString(const std::string& cs) override { gConnString = cs; }
  std::string ConnString() const override { return gConnString; }
  void SetUsarMascarasConsultas(bool v) override { gUsarMascarasConsultas = v; }
  bool UsarMascarasConsultas() const override { return gUsarMascarasConsultas; }
  void SetRutaMascaraConsultas(const std::string& p) override { gRutaMascaraConsultas = p; }
  std::string RutaMascaraConsultas() const override { return gRutaMascaraConsultas; }

  bool UsaConsultaLike() const { return usaConsultaLike_; }

 private:
  // Builds the statement of a table name or statement; false when the lookup must end
  // without a dialog.
  bool ArmarSentencia(std::string& texto, std::string& CampoBusqueda, std::string& Where,
                      const std::string& SentenciaOpcional, long n);
  bool SentenciaDeMascara(std::string& texto, std::string& CampoBusqueda, const std::string& Where, long n,
                          bool& encontrada);
  void SentenciaDeCampos(std::string& texto, std::string& CampoBusqueda, const std::string& Where,
                         const std::string& SentenciaOpcional, long n);
  std::string MostrarOpciones(const std::string& Titulo, const std::vector<std::string>& filas, int modo);

  bool usaConsultaLike_ = false;
  helpers::FuncionesGenerales fg_;
};

// Plugs the driver into the session (idempotent). main() calls it before start-up.
void RegistrarMotorConsultas();
// The session's one driver, created on first use.
Lib_ClsCons3& MotorConsultas();
