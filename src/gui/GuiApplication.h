#pragma once

#include <QApplication>

#include <exception>
#include <functional>

namespace vod {

// The Qt application of the windowed mode. An exception that escapes an event handler (a slot,
// a queued result, a paint) does not unwind through Qt: it goes to OnUnexpectedError, which the
// front end binds to the application object's error handler (logged into exception.log and
// shown), and the event loop goes on.
class TGuiApplication : public QApplication {
  Q_OBJECT

 public:
  TGuiApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  std::function<void(const std::exception& error)> OnUnexpectedError;
};

// Looks and settings the front end wants in every Qt application that shows its windows (the
// program and the tests): the application's names and masked password characters.
void PrepareGuiApplication(QApplication& application);

}  // namespace vod
