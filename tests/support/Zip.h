// Reading the program's archives in tests: the entry names in order, and one entry's bytes.
#pragma once
#include <zip.h>

#include <string>
#include <utility>
#include <vector>

namespace soporte {

inline std::vector<std::string> EntradasZip(const std::string& archivo) {
  std::vector<std::string> r;
  int err = 0;
  zip_t* za = zip_open(archivo.c_str(), ZIP_RDONLY, &err);
  if (!za) return r;
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i)
    r.push_back(zip_get_name(za, static_cast<zip_uint64_t>(i), 0));
  zip_discard(za);
  return r;
}

// "<sin archivo>" / "<sin entrada NAME>" when there is nothing to read.
inline std::string LeerEntradaZip(const std::string& archivo, const std::string& nombre) {
  int err = 0;
  zip_t* za = zip_open(archivo.c_str(), ZIP_RDONLY, &err);
  if (!za) return "<sin archivo>";
  zip_file_t* f = zip_fopen(za, nombre.c_str(), 0);
  if (!f) {
    zip_discard(za);
    return "<sin entrada " + nombre + ">";
  }
  std::string r;
  char buf[8192];
  zip_int64_t n;
  while ((n = zip_fread(f, buf, sizeof buf)) > 0) r.append(buf, static_cast<size_t>(n));
  zip_fclose(f);
  zip_discard(za);
  return r;
}

// Writes an archive holding the given (name, bytes) entries in order; false when it fails.
inline bool EscribirZip(const std::string& archivo, const std::vector<std::pair<std::string, std::string>>& entradas) {
  int err = 0;
  zip_t* za = zip_open(archivo.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!za) return false;
  for (const auto& [nombre, bytes] : entradas) {
    zip_source_t* src = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
    if (!src || zip_file_add(za, nombre.c_str(), src, ZIP_FL_OVERWRITE) < 0) {
      zip_source_free(src);
      zip_discard(za);
      return false;
    }
  }
  return zip_close(za) == 0;
}

}  // namespace soporte
