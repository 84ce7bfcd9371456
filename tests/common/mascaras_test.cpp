#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "BaseDePrueba.h"
#include "common/MascarasConsultas.h"

namespace {

TEST(CrearMascarasConsultas, ArchivoNuevoYSegundaLlamada) {
  QTemporaryDir dir;
  std::string ruta = dir.path().toStdString() + "/consultas.vqx";
  CrearMascarasConsultas(ruta);
  std::string bytes = prueba::LeerArchivo(ruta);
  ASSERT_EQ(bytes.size(), 13222u);
  // Record 4, byte for byte.
  std::string r4 = bytes.substr(3 * 1202, 1202);
  std::string esperado = "CONTACTOS" + std::string(91, ' ') + "MA_CONTACTOS" + std::string(88, ' ') +
                         "|Nombre_y_Apellido|Domicilio|Localidad|Telefono|" + std::string(500 - 48, ' ') +
                         std::string(500, ' ') + "\r\n";
  EXPECT_EQ(r4, esperado);
  RegistroMascaraConsulta r9 = RegistroMascaraConsulta::deBytes(bytes.substr(8 * 1202, 1202));
  EXPECT_EQ(r9.Tabla, "V_TA_Tareas" + std::string(89, ' '));
  EXPECT_EQ(vb::Trim(r9.Campos), "|Descripcion|IdTarea|");
  for (int i = 0; i < 11; ++i) EXPECT_EQ(bytes.substr(i * 1202 + 1200, 2), "\r\n") << i;
  // A second call appends records 12 to 22.
  CrearMascarasConsultas(ruta);
  std::string dos = prueba::LeerArchivo(ruta);
  ASSERT_EQ(dos.size(), 2u * 13222u);
  EXPECT_EQ(dos.substr(13222), bytes);
}

TEST(CrearMascarasConsultas, CarpetaSinPermisoDaError75) {
  try {
    CrearMascarasConsultas("/proc/no/consultas.vqx");
    FAIL() << "sin error";
  } catch (const vb::VbError& e) {
    EXPECT_EQ(e.number(), 75);
  }
}

}  // namespace
