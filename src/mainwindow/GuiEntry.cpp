// Entry of the windowed front end: vodrelle_run_gui is the one symbol libvodrelle-gui.so exports
// (src/windowed). The program loads that library only when it starts without parameters, so that
// the command-line mode never needs Qt or a display.
#include <QThread>
#include <QTimer>

#include <cstdlib>

#include "app/Brannoc.h"
#include "app/GuiPlugin.h"
#include "app/base/Log.h"
#include "gui/GuiApplication.h"
#include "gui/QtDialogFactory.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/WizardInstall.h"

extern "C" __attribute__((visibility("default"))) int vodrelle_run_gui(vod::TBrannoc& app) {
  using namespace vod;
  static int argc = 1;
  static char program[] = "vodrelle";
  static char* argv[] = {program, nullptr};
  TGuiApplication application(argc, argv);
  TQtDialogFactory dialogs;
  // Errors the core reports (also from a connection's thread) appear as error boxes.
  SetErrorDisplay([&dialogs, &application](const std::string& message) {
    if (QThread::currentThread() == application.thread())
      dialogs.ShowError(message);
    else
      QMetaObject::invokeMethod(
          &application, [&dialogs, message] { dialogs.ShowError(message); }, Qt::QueuedConnection);
  });
  application.OnUnexpectedError = [&app](const std::exception& error) {
    app.HandleException(error);
  };
  int code = 0;
  {
    TMainForm form(app, dialogs);
    form.InstallTools();
    // The wizards go before the main window (they hold its connections while open).
    TWizardInstall wizards(form, dialogs);
    form.showMaximized();
    // For the start-up test: the window came up, the library and Qt work; close again.
    if (const char* quit = std::getenv("VOD_GUI_QUIT_AFTER_START"); quit && *quit == '1')
      QTimer::singleShot(0, &form, [&form] { form.close(); });
    code = application.exec();
  }
  SetErrorDisplay(nullptr);
  return code;
}
