#include "lookup/Lib_ClsCons3.h"

#include <memory>

void RegistrarMotorConsultas() {
  RegistrarFabricaMotorConsultas([] { return std::make_unique<Lib_ClsCons3>(); });
}

Lib_ClsCons3& MotorConsultas() {
  RegistrarMotorConsultas();
  Sesion& s = SesionActual();
  MotorConsultasBase& actual = s.MotorConsultas();
  if (auto* m = dynamic_cast<Lib_ClsCons3*>(&actual)) return *m;
  // A plain holder was created before the driver was plugged in: carry its values over.
  auto nuevo = std::make_unique<Lib_ClsCons3>();
  nuevo->gConnString = actual.ConnString();
  nuevo->gUsarMascarasConsultas = actual.UsarMascarasConsultas();
  nuevo->gRutaMascaraConsultas = actual.RutaMascaraConsultas();
  Lib_ClsCons3& ref = *nuevo;
  s.ReemplazarMotorConsultas(std::move(nuevo));
  return ref;
}
