/*
 * Installs Qt's Spanish translation once per application. The translator is a child of the
 * application, and a guarded static pointer remembers it, so later calls return true without
 * loading again. That pointer clears itself when an application's destruction deletes the
 * translator.
 */
#include "outside/runtime/TextosQt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace sys {

bool CargarTextosQt(const std::string& carpeta) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  // Owned by the application: a later application installs its own.
  static QPointer<QTranslator> instalada;
  if (instalada) return true;
  const QString donde =
      carpeta.empty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : QString::fromStdString(carpeta);
  auto* traduccion = new QTranslator(app);
  // On a failed load the translator is deleted at once instead of staying attached to the
  // application.
  if (!traduccion->load(QStringLiteral("qtbase_es"), donde)) {
    delete traduccion;
    qWarning("No se encontraron los textos de Qt en español (qtbase_es.qm en %s): los diálogos de Qt se "
             "muestran en inglés. Instale el paquete qt6-translations-l10n.",
             qUtf8Printable(donde));
    return false;
  }
  QCoreApplication::installTranslator(traduccion);
  instalada = traduccion;
  return true;
}

}  // namespace sys
