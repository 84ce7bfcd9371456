// The lookup-mask file "consultas.vqx": fixed records of 1202 bytes, Windows-1252.
#pragma once
#include <string>
#include <vector>

struct RegistroMascaraConsulta {
  std::string Titulo;  // 100
  std::string Tabla;   // 100
  std::string Campos;  // 500
  std::string Where;   // 500
  static constexpr size_t kLargo = 1202;
  std::string aBytes() const;  // the 1202 bytes, blank-padded, CR LF at the end
  static RegistroMascaraConsulta deBytes(const std::string& bytes);
};

// The 11 default records, in order.
std::vector<RegistroMascaraConsulta> MascarasPorDefecto();
// Appends the default records to `ruta` (the lookup driver's gRutaMascaraConsultas when empty).
// Raises vb::VbError (75/76) when the file cannot be written.
void CrearMascarasConsultas(const std::string& ruta = "");
