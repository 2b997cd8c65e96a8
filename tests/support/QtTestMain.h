#pragma once

#include <QDir>
#include <QFile>
#include <QTest>

#include <cstdlib>

#include "gui/GuiApplication.h"

namespace vod::test {

// The body of a Qt Test suite's main: the folders the test environment names exist (the runtime
// folder private), the application object of the windowed front end, then the suite T.
template <class T>
int RunQtTestSuite(int argc, char** argv) {
  // The offscreen platform says so at every dialog; nothing to learn from it.
  static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
  qInstallMessageHandler(
      [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (!text.contains(QStringLiteral("propagateSizeHints"))) previous(type, context, text);
      });
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
    if (const char* dir = std::getenv(name)) QDir().mkpath(QString::fromLocal8Bit(dir));
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"))
    QFile::setPermissions(QString::fromLocal8Bit(runtime),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  TGuiApplication application(argc, argv);
  T suite;
  return QTest::qExec(&suite, argc, argv);
}

}  // namespace vod::test
