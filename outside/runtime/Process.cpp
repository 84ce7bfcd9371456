/*
 * Starts other programs through QProcess from a program path and an argument list, either detached
 * or waited for, and pumps pending events on request. RunAndWait and DoEvents both ask
 * OnGuiThread: only the thread that owns the QCoreApplication runs events while it waits, and any
 * other thread blocks plainly.
 */
#include "outside/runtime/Process.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <chrono>

namespace sys {

namespace {

QStringList ToQt(const std::vector<std::string>& args) {
  QStringList list;
  for (const std::string& a : args) list << QString::fromStdString(a);
  return list;
}

// False before any QCoreApplication exists, so early callers block instead of running an event
// loop.
bool OnGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

}  // namespace

bool StartDetached(const std::string& program, const std::vector<std::string>& args, const std::string& workDir) {
  if (program.empty()) return false;
  QProcess p;
  p.setProgram(QString::fromStdString(program));
  p.setArguments(ToQt(args));
  if (!workDir.empty()) p.setWorkingDirectory(QString::fromStdString(workDir));
  return p.startDetached();
}

int RunAndWait(const std::string& program, const std::vector<std::string>& args, const std::string& workDir) {
  if (program.empty()) return -1;
  QProcess p;
  p.setProgram(QString::fromStdString(program));
  p.setArguments(ToQt(args));
  if (!workDir.empty()) p.setWorkingDirectory(QString::fromStdString(workDir));
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  p.start();
  // A program that cannot be found or started ends here with -1; the -1 argument means no timeout.
  if (!p.waitForStarted(-1)) return -1;
  if (OnGuiThread()) {
    // The window system keeps running while the program works (VB's Shell-and-wait with DoEvents).
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&p, &QProcess::errorOccurred, &loop, [&p, &loop] {
      if (p.state() == QProcess::NotRunning) loop.quit();
    });
    // The program may already have ended before the connections were made, and exec() would then
    // wait for a signal that was already sent.
    if (p.state() != QProcess::NotRunning) loop.exec();
  } else {
    p.waitForFinished(-1);
  }
  if (p.exitStatus() != QProcess::NormalExit) return -1;
  return p.exitCode();
}

void DoEvents() {
  if (!OnGuiThread()) return;
  using Clock = std::chrono::steady_clock;
  // Shared by every call: processEvents runs at most once per 15 ms, so loops that call DoEvents
  // for each record stay cheap.
  static Clock::time_point last{};
  const Clock::time_point now = Clock::now();
  if (now - last < std::chrono::milliseconds(15)) return;
  last = now;
  QCoreApplication::processEvents();
}

}  // namespace sys
