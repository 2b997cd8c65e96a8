/*
 * Prepares a Qt Test run: it filters one recurring log message, creates the folders that HOME,
 * XDG_CONFIG_HOME and XDG_RUNTIME_DIR name, and makes the runtime folder owner-only. It then
 * builds the front end's application object, and only after that the suite, before handing control
 * to QTest::qExec.
 */
#include "support/QtTestMain.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cstdlib>

#include "gui/GuiApplication.h"

namespace vod::test {

int RunQtTestSuite(int argc, char** argv,
                   const std::function<std::unique_ptr<QObject>()>& makeSuite) {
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
  // The suite is built only after the application object exists, because widgets created by the
  // suite need one.
  const std::unique_ptr<QObject> suite = makeSuite();
  return QTest::qExec(suite.get(), argc, argv);
}

}  // namespace vod::test
