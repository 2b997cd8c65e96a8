#include "mongo/MongoLogon.h"

#include "app/base/Log.h"
#include "mongo/BSONDocument.h"
#include "mongo/MongoErrors.h"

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
    CheckAccess();
  } catch (const std::exception& e) {
    throw Exception(std::string("Can not via ") + via + " login database " + Option->Database +
                    ". " + e.what());
  }
  return Connection->Ping();
}

void TMongoLogon::CheckAccess() {
  // A server that requires authentication still answers the handshake and "ping" without it: a
  // logon without credentials to such a server shows only when the database is used.
  if (Connection->HasCredentials()) return;
  try {
    TDocumentRef command = BuildBSONDocument({"listCollections", 1, "nameOnly", true});
    Connection->GetWire().Command(*command);
  } catch (const EMongoCommandError& e) {
    if (e.Code == kUnauthorizedCode || e.Code == kAuthenticationFailedCode) {
      Connection->Wire.reset();
      throw Exception(std::string("The server refuses the database without authentication: ") +
                      e.what());
    }
    GlobalLogger().Debug(std::string("TMongoLogon.CheckAccess: ") + e.what());
  }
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
