#include "mongo/MongoLogon.h"

namespace vod {

TMongoLogon::TMongoLogon()
    : Option(std::make_unique<TMongoLogonOption>()),
      Connection(std::make_unique<TMongoConnection>()) {}

TMongoLogon::~TMongoLogon() {
  try {
    if (Connection) Connection->Close();
  } catch (...) {
    // The process is ending its use of the server; a refused logout changes nothing.
  }
}

bool TMongoLogon::Logon(const char* via) {
  Option->ApplyToConnection(*Connection);
  try {
    Connection->Open();
  } catch (const std::exception& e) {
    throw Exception(std::string("Can not via ") + via + " login database " + Option->Database +
                    ". " + e.what());
  }
  return Connection->Ping();
}

bool TMongoLogon::LogonBySection(const std::string& fileName, const std::string& section) {
  Option->LoadFromIniFile(fileName, section);
  return Logon("ini");
}

bool TMongoLogon::LogonByParams(const TStringList& params) {
  Option->LoadFromParams(params);
  return Logon("cmd");
}

void TMongoLogon::Logoff() {
  Connection->Close();
}

bool TMongoLogon::Connected() {
  return Connection->Ping();
}

std::string TMongoLogon::GetLogonName() const {
  return TMongoLogonOption::GetLogonName(*Connection);
}

}  // namespace vod
