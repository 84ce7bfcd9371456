// Qt's own texts (folder chooser, context menu of text boxes, standard buttons) in Spanish.
#pragma once
#include <string>

namespace sys {

// Installs Qt's Spanish translation (qtbase_es) into the running application, once; `carpeta`
// is where to look (Qt's translations folder when empty). Without it Qt's texts stay in
// English: a line on stderr says so and the program goes on. Returns whether it is installed.
bool CargarTextosQt(const std::string& carpeta = "");

}  // namespace sys
