// Our own INI reader (QSettings would treat "," as a list separator and mangle "%" and "\").
#pragma once
#include <string>
#include <string_view>

namespace helpers {

class ArchivoIni {
 public:
  // The value of `clave` in `seccion` of the file, or `porDefecto`.
  // - Sections and keys ignore letter case; the first matching section and key win.
  // - Section names may hold "|" (and anything but a line end); "[" name "]" up to the last "]".
  // - The value is trimmed; one pair of surrounding double (or single) quotes is removed.
  //   Everything else is kept: commas, "%", backslashes, ";" inside a value.
  // - Lines starting with ";" or "#" are comments. Windows-1252 or UTF-8 text, CR LF or LF.
  // - A bare file name is looked up ignoring letter case in $VELOMAR_INI (a folder, or the
  //   file itself), then in the program folder (EnlaceExterno's, else sys::ProgramFolder());
  //   a path is resolved ignoring letter case. A missing file gives the default; one that is
  //   there but cannot be read (a folder of that name, no permission) gives the default and a
  //   line in the error log.
  // - Each file is read once per run (again only when it changes). A file of more than 4 MB is
  //   no settings file: every key gets its default, and the error log a line.
  std::string LeerIni(std::string_view archivo, std::string_view seccion, std::string_view clave,
                      std::string_view porDefecto) const;

  // The file LeerIni reads for `archivo`; "" when none is found.
  std::string UbicarArchivo(std::string_view archivo) const;
};

}  // namespace helpers
