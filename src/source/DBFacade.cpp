/*
 * Passes the main window's connection questions to the factory set by SetFactory. With no factory
 * it reports not connected, an empty name, and a successful disconnect.
 */
#include "source/DBFacade.h"

#include "app/base/Exception.h"
#include "source/DBDictionary.h"
#include "source/DBLogon.h"
#include "source/DBObjectFactory.h"
#include "source/UniConnection.h"

namespace vod {

bool TDBFacade::Disconnect() {
  if (!factory_) return true;
  factory_->GetLogon().Disconnect();
  return !factory_->GetConnection().Connected();
}

bool TDBFacade::IsConnected() const {
  return factory_ && factory_->GetConnection().Connected();
}

std::string TDBFacade::GetConnectionName() const {
  return factory_ ? factory_->GetDictionary().GetConnectionName() : "";
}

}  // namespace vod
