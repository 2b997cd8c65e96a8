#pragma once

#include <memory>

#include "app/App.h"

namespace vod {

class TConvertSessionObjectFactory;
class TSessionManager;
class TLogonBatchFileCreator;
class TLogonOption;

// TConvertApp adds the session object factory, the session manager and the batch-file maker.
class TConvertApp : public TDataApp {
 public:
  ~TConvertApp() override;

  virtual void CreateSessionObjectFactory() = 0;
  virtual bool UseStandardDateTimeText() const { return false; }
  virtual TLogonOption* SourceLogonOption() = 0;
  virtual TLogonOption* TargetLogonOption() = 0;

  // The instance as a TConvertApp; raises "TConvertApp not create." when there is none.
  static TConvertApp& Instance();

  std::unique_ptr<TConvertSessionObjectFactory> SessionObjectFactory;
  std::unique_ptr<TSessionManager> SessionManager;
  std::unique_ptr<TLogonBatchFileCreator> LogonBatchFileCreator;

 protected:
  using TDataApp::TDataApp;
  // The construction steps that call the object's own overrides: the factories, the globals,
  // the batch-file maker and the session manager. A failure shows its message and aborts.
  void Construct();
};

}  // namespace vod
