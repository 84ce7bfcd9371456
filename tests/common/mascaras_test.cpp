/*
 * Tests CrearMascarasConsultas, which writes eleven fixed-length records of lookup masks to a
 * file. Each record is 1202 bytes: fields of 100, 100 and 500 bytes, a blank 500-byte field, then
 * CR LF, so eleven records make 13222 bytes. The tests check the bytes, appending on a second
 * call, overwriting a partial last record, replacing a link under the file's name, and error 75
 * for a folder that cannot be written.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdio>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include "BaseDePrueba.h"
#include "common/MascarasConsultas.h"

namespace {

TEST(CrearMascarasConsultas, ArchivoNuevoYSegundaLlamada) {
  QTemporaryDir dir;
  std::string ruta = dir.path().toStdString() + "/consultas.vqx";
  CrearMascarasConsultas(ruta);
  std::string bytes = prueba::LeerArchivo(ruta);
  // 11 × 1202 = 13222.
  ASSERT_EQ(bytes.size(), 13222u);
  // Every record byte for byte: fields left-aligned and padded with blanks, then CR LF.
  const char* const registros[][3] = {
      {"ARTICULOS", "V_MA_ARTICULOS", "|DESCRIPCION|IDARTICULO|"},
      {"CLIENTES", "VT_CLIENTES", "|RAZON_SOCIAL|CODIGO|CONTACTO|"},
      {"PROVEEDORES", "VT_PROVEEDORES", "|RAZON_SOCIAL|CODIGO|"},
      {"CONTACTOS", "MA_CONTACTOS", "|Nombre_y_Apellido|Domicilio|Localidad|Telefono|"},
      {"VENDEDORES", "V_TA_VENDEDORES", "|NOMBRE|IDVENDEDOR|"},
      {"TECNICOS", "V_TA_TECNICOS", "|NOMBRE|IDTECNICO|"},
      {"MANTENIMIENTOS", "V_MA_MANTENIMIENTOS", "|DESCRIPCION|CODIGO|"},
      {"CUENTAS", "MA_CUENTAS", "|DESCRIPCION|CODIGO|"},
      {"TAREAS", "V_TA_Tareas", "|Descripcion|IdTarea|"},
      {"UnidadNegocio", "V_TA_UnidadNegocio", "|Descripcion|Codigo|"},
      {"DEPOSITO", "V_TA_DEPOSITO", "|Descripcion|IdDeposito|"},
  };
  // Pads text with blanks on the right up to the field width. Every text in the table is shorter
  // than its field.
  auto campo = [](const std::string& t, size_t largo) { return t + std::string(largo - t.size(), ' '); };
  for (size_t i = 0; i < std::size(registros); ++i) {
    const std::string esperado = campo(registros[i][0], 100) + campo(registros[i][1], 100) +
                                 campo(registros[i][2], 500) + std::string(500, ' ') + "\r\n";
    EXPECT_EQ(bytes.substr(i * 1202, 1202), esperado) << "registro " << i + 1;
  }
  // Record 4, byte for byte.
  std::string r4 = bytes.substr(3 * 1202, 1202);
  // "CONTACTOS" is 9 bytes plus 91 blanks, "MA_CONTACTOS" is 12 plus 88, and the field list is 48
  // plus 452, giving 100, 100 and 500.
  std::string esperado = "CONTACTOS" + std::string(91, ' ') + "MA_CONTACTOS" + std::string(88, ' ') +
                         "|Nombre_y_Apellido|Domicilio|Localidad|Telefono|" + std::string(500 - 48, ' ') +
                         std::string(500, ' ') + "\r\n";
  EXPECT_EQ(r4, esperado);
  // deBytes keeps each field's padding: "V_TA_Tareas" is 11 bytes plus 89 blanks, while Campos is
  // compared only after trimming.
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

TEST(CrearMascarasConsultas, UnRegistroIncompletoSeCompletaConElPrimeroNuevo) {
  // Record number = length / 1202 + 1: a trailing partial record is written over.
  QTemporaryDir dir;
  std::string ruta = dir.path().toStdString() + "/consultas.vqx";
  // 1207 bytes: 1207 / 1202 = 1 gives record 2 at offset 1202, so "resto" is overwritten and the
  // file ends at 12 × 1202 bytes.
  std::string previo(1202, 'x');
  previo += "resto";
  {
    std::FILE* f = std::fopen(ruta.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(previo.data(), 1, previo.size(), f);
    std::fclose(f);
  }
  CrearMascarasConsultas(ruta);
  std::string bytes = prueba::LeerArchivo(ruta);
  ASSERT_EQ(bytes.size(), 12u * 1202u);
  EXPECT_EQ(bytes.substr(0, 1202), std::string(1202, 'x'));
  EXPECT_EQ(bytes.substr(1202, 9), "ARTICULOS");
}

// The program folder may be shared: a dangling link under the masks file's name makes start-up
// replace the link, never create the file it points to.
TEST(CrearMascarasConsultas, UnEnlaceBajoElNombreSeReemplazaSinSeguirlo) {
  QTemporaryDir dir, fuera;
  const std::string ruta = dir.path().toStdString() + "/consultas.vqx";
  const std::string destino = fuera.path().toStdString() + "/creado.vqx";
  // A dangling link whose target lies in another folder. Afterwards lstat must see a regular file,
  // and the target must still not exist.
  ASSERT_EQ(::symlink(destino.c_str(), ruta.c_str()), 0);
  CrearMascarasConsultas(ruta);
  struct stat st {};
  ASSERT_EQ(::lstat(ruta.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(prueba::LeerArchivo(ruta).size(), 13222u);
  EXPECT_NE(::access(destino.c_str(), F_OK), 0);
}

TEST(CrearMascarasConsultas, CarpetaSinPermisoDaError75) {
  try {
    // No folder can be created under /proc, so the call must throw VbError number 75.
    CrearMascarasConsultas("/proc/no/consultas.vqx");
    FAIL() << "sin error";
  } catch (const vb::VbError& e) {
    EXPECT_EQ(e.number(), 75);
  }
}

}  // namespace
