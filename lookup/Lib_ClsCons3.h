// The lookup driver. These are the members start-up sets; the dialogs and the search itself
// build on them.
#pragma once
#include <string>

#include "common/ModGlobal.h"

class Lib_ClsCons3 : public MotorConsultasBase {
 public:
  // Connection string the lookup dialogs open their queries with (holds the password:
  // never log it).
  std::string gConnString;
  // True: a lookup by table takes its title, table, columns and filter from the mask file.
  bool gUsarMascarasConsultas = false;
  // Full path of the lookup-mask file ("consultas.vqx" in the program folder).
  std::string gRutaMascaraConsultas;

  void SetConnString(const std::string& cs) override { gConnString = cs; }
  std::string ConnString() const override { return gConnString; }
  void SetUsarMascarasConsultas(bool v) override { gUsarMascarasConsultas = v; }
  bool UsarMascarasConsultas() const override { return gUsarMascarasConsultas; }
  void SetRutaMascaraConsultas(const std::string& p) override { gRutaMascaraConsultas = p; }
  std::string RutaMascaraConsultas() const override { return gRutaMascaraConsultas; }
};

// Plugs the driver into the session (idempotent). main() calls it before start-up.
void RegistrarMotorConsultas();
// The session's one driver, created on first use.
Lib_ClsCons3& MotorConsultas();
