#pragma once

#include <string>

#include "app/base/Object.h"

namespace vod {

class TDBObjectFactory;

// A small front of the source database for the main window.
class TDBFacade : public TObject {
 public:
  void SetFactory(TDBObjectFactory* factory) { factory_ = factory; }
  TDBObjectFactory* Factory() const { return factory_; }
  // Closes the connection and the SSH tunnel; true when the connection is closed afterwards.
  bool Disconnect();
  bool IsConnected() const;
  // The catalogue's connection name (the logon name).
  std::string GetConnectionName() const;

 private:
  TDBObjectFactory* factory_ = nullptr;  // not owned
};

}  // namespace vod
