/*
 * Builds and tears down the conversion application's shared objects. Construct runs the derived
 * class's factory overrides first, publishes the session object factory globally, then makes the
 * batch-file maker and wires it into the session manager through a callback. The destructor clears
 * the global registration before it destroys the objects that registration points at.
 */
#include "app/ConvertApp.h"

#include "app/base/AppSettings.h"
#include "app/base/Exception.h"
#include "session/SessionManager.h"
#include "session/SessionObjectFactory.h"
#include "tasks/LogonBatchFileCreator.h"

namespace vod {

TConvertApp::~TConvertApp() {
  // The global is cleared only when it is this object's own factory, so a factory some other owner
  // installed stays registered; clearing it before the reset keeps the global from pointing at a
  // destroyed object.
  if (HasGlobalSessionObjectFactory() &&
      &GlobalSessionObjectFactory() == SessionObjectFactory.get())
    SetGlobalSessionObjectFactory(nullptr);
  SessionObjectFactory.reset();
  // The object factories go with the derived class; the manager and the batch-file maker last.
  SessionManager.reset();
  LogonBatchFileCreator.reset();
}

// Existence is checked first so TApp::Instance is never reached without an application; an
// application of another kind fails the cast and raises the same message.
TConvertApp& TConvertApp::Instance() {
  if (!TApp::Exists()) throw Exception("TConvertApp not create.");
  auto* app = dynamic_cast<TConvertApp*>(&TApp::Instance());
  if (!app) throw Exception("TConvertApp not create.");
  return *app;
}

void TConvertApp::Construct() {
  try {
    CreateSessionObjectFactory();
    CreateObjectFactories();
    SetGlobalSessionObjectFactory(SessionObjectFactory.get());
    AppGlobals().UseStandardDateTimeText = UseStandardDateTimeText();

    LogonBatchFileCreator = std::make_unique<TLogonBatchFileCreator>();
    LogonBatchFileCreator->SourceLogonOption = SourceLogonOption();
    LogonBatchFileCreator->TargetLogonOption = TargetLogonOption();

    SessionManager = std::make_unique<TSessionManager>();
    TLogonBatchFileCreator* creator = LogonBatchFileCreator.get();
    // The callback holds a raw pointer to the batch-file maker, so it may run only while
    // LogonBatchFileCreator lives; the destructor resets SessionManager before it.
    SessionManager->MakeBatchFile = [creator](const std::string& sessionFile) {
      creator->ShowForSession(sessionFile);
    };
  } catch (const EAbort&) {
    // An EAbort passes on unchanged; only other errors have their message shown before they turn
    // into EAbort.
    throw;
  } catch (const std::exception& error) {
    ShowErrorMessage(error.what());
    throw EAbort();
  }
}

}  // namespace vod
