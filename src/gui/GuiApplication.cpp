#include "gui/GuiApplication.h"

#include "app/base/Exception.h"
#include "gui/Icons.h"

namespace vod {

TGuiApplication::TGuiApplication(int& argc, char** argv) : QApplication(argc, argv) {
  PrepareGuiApplication(*this);
}

bool TGuiApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const EAbort&) {
    return false;
  } catch (const std::exception& error) {
    if (OnUnexpectedError) OnUnexpectedError(error);
  } catch (...) {
    if (OnUnexpectedError) OnUnexpectedError(Exception("Unknown error."));
  }
  return false;
}

void PrepareGuiApplication(QApplication& application) {
  // No display name: Qt would append it to every window's title, and the titles are exact texts.
  application.setApplicationName(QStringLiteral("Vodrelle"));
  application.setOrganizationName(QStringLiteral("Quendrix"));
  application.setWindowIcon(AppIcon(TIconKind::Import));
  // Passwords show one "*" per character.
  application.setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
}

}  // namespace vod
