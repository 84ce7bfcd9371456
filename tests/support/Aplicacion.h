// One offscreen QApplication per test program.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <functional>
#include <string>

namespace soporte {

// The program's application, made on first use and kept to the end; a second call, or a
// program that already has one, gets the one there is.
inline QApplication* App(const char* nombre) {
  static int argc = 1;
  static std::string programa;
  static char* argv[] = {nullptr, nullptr};
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return app;
  static QApplication* app = [nombre] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    programa = nombre;
    argv[0] = programa.data();
    return new QApplication(argc, argv);
  }();
  return app;
}

// The same as a test environment: made before the first test and destroyed after the last,
// `antesDeCerrar` running first (objects that must go before the application).
class EntornoQt : public ::testing::Environment {
 public:
  explicit EntornoQt(std::string nombre, std::function<void()> antesDeCerrar = {})
      : nombre_(std::move(nombre)), antesDeCerrar_(std::move(antesDeCerrar)) {}
  void SetUp() override {
    if (QCoreApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    argv_[0] = nombre_.data();
    app_ = new QApplication(argc_, argv_);
  }
  void TearDown() override {
    if (antesDeCerrar_) antesDeCerrar_();
    delete app_;
    app_ = nullptr;
  }

 private:
  std::string nombre_;
  std::function<void()> antesDeCerrar_;
  int argc_ = 1;
  char* argv_[2] = {nullptr, nullptr};
  QApplication* app_ = nullptr;
};

}  // namespace soporte
