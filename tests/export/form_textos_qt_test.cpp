// Qt's own texts the operator sees (the folder chooser, the context menu of a text box) come
// in Spanish once the program loads Qt's Spanish translation at start-up.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "outside/runtime/Dialogs.h"
#include "outside/runtime/TextosQt.h"
#include "tests/support/Aplicacion.h"

namespace {

// Checks that Qt's built-in widget texts come out in Spanish once sys::CargarTextosQt has loaded
// Qt's Spanish translation. soporte::EntornoQt is registered as a global environment for the whole
// binary. The first test points the loader at an empty temporary folder, captures Qt's log output
// through Guardar, and expects one warning and English menu texts. The second test is skipped when
// qtbase_es.qm is missing from Qt's translations path. Otherwise it loads the file twice, then
// reads the line edit's context menu and the folder chooser's labels and buttons.
[[maybe_unused]] ::testing::Environment* const kEnv =
    ::testing::AddGlobalTestEnvironment(new soporte::EntornoQt("export_textos_qt_test"));

// The actions of a line edit's context menu, without the shortcut column.
QStringList TextosDelMenu() {
  QLineEdit caja;
  std::unique_ptr<QMenu> menu(caja.createStandardContextMenu());
  QStringList textos;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) textos << a->text().section(QLatin1Char('\t'), 0, 0);
  return textos;
}

// This is a global because qInstallMessageHandler takes a plain function pointer, which cannot
// capture a local list.
QStringList mensajes;
void Guardar(QtMsgType, const QMessageLogContext&, const QString& m) { mensajes << m; }

TEST(TextosQt, SinLaTraduccionSeAvisaYSigueEnIngles) {
  QTemporaryDir vacia;
  mensajes.clear();
  QtMessageHandler anterior = qInstallMessageHandler(Guardar);
  const bool cargada = sys::CargarTextosQt(vacia.path().toStdString());
  // The old handler is restored before any ASSERT, so an early return cannot leave Guardar
  // installed.
  qInstallMessageHandler(anterior);
  EXPECT_FALSE(cargada);
  ASSERT_EQ(mensajes.size(), 1);
  EXPECT_TRUE(mensajes[0].contains(QStringLiteral("qtbase_es"))) << mensajes[0].toStdString();
  EXPECT_TRUE(mensajes[0].contains(vacia.path())) << mensajes[0].toStdString();
  EXPECT_TRUE(TextosDelMenu().contains(QStringLiteral("&Undo")));
}

TEST(TextosQt, ElSelectorDeCarpetasYElMenuDeLasCajasEnEspanol) {
  const QString carpeta = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!QFile::exists(carpeta + QStringLiteral("/qtbase_es.qm")))
    GTEST_SKIP() << "Qt's Spanish translation is not installed (package qt6-translations-l10n)";
  ASSERT_TRUE(sys::CargarTextosQt());
  EXPECT_TRUE(sys::CargarTextosQt());  // a second call installs nothing more

  const QStringList menu = TextosDelMenu();
  for (const char* t : {"&Deshacer", "Cor&tar", "&Copiar", "&Pegar", "Seleccionar todo"})
    EXPECT_TRUE(menu.contains(QString::fromUtf8(t))) << t << " in " << menu.join(QLatin1Char('|')).toStdString();

  // The folder chooser the form opens, read while it is shown and then cancelled.
  QStringList vistos;
  QTimer espera;
  int intentos = 0;
  QObject::connect(&espera, &QTimer::timeout, [&] {
    // ChooseFolder blocks in a modal loop, so this 10 ms timer polls for the dialog from inside
    // that loop. It stops after 200 empty ticks, about two seconds.
    auto* dialogo = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialogo) {
      if (++intentos > 200) espera.stop();
      return;
    }
    for (QLabel* l : dialogo->findChildren<QLabel*>()) vistos << l->text();
    for (QPushButton* b : dialogo->findChildren<QPushButton*>()) vistos << b->text();
    espera.stop();
    // Cancelling is what makes ChooseFolder return the empty string checked below.
    dialogo->reject();
  });
  espera.start(10);
  EXPECT_EQ(ui::QtDialogs().ChooseFolder("Destino del Archivo generado", QDir::tempPath().toStdString()), "");
  ASSERT_FALSE(vistos.isEmpty()) << "the folder chooser was not shown";
  const std::string todos = vistos.join(QLatin1Char('|')).toStdString();
  for (const char* t : {"Ver en:", "Directorio:", "Ficheros de tipo:", "Cancelar"})
    EXPECT_TRUE(vistos.contains(QString::fromUtf8(t))) << t << " in " << todos;
  // The English texts must be absent, not merely joined by Spanish ones.
  for (const char* t : {"Look in:", "Directory:", "Files of type:", "Cancel", "&Choose"})
    EXPECT_FALSE(vistos.contains(QString::fromUtf8(t))) << t << " in " << todos;
}

}  // namespace
