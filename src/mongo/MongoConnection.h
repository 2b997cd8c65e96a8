#pragma once

#include <memory>
#include <string>

#include "app/base/Object.h"
#include "mongo/MongoWire.h"

namespace vod {

// The one MongoDB connection of the process: owns the wire between Open and Close.
class TMongoConnection : public TObject {
 public:
  TMongoConnection();
  ~TMongoConnection() override;
  TMongoConnection(const TMongoConnection&) = delete;
  TMongoConnection& operator=(const TMongoConnection&) = delete;

  std::unique_ptr<TMongoWire> Wire;
  // A host name or address, or a list "a,b:27018,[::1]" of which the first reachable is used.
  std::string Host;
  int Port = 27017;
  std::string Database;
  std::string Username;
  std::string Password;  // clear text, kept in memory only
  // Database that authenticates the user; empty: Database.
  std::string AuthDatabase;
  bool UseTLS = false;
  std::string TLSCAFile;
  int ConnectTimeout = 10;  // seconds
  int ReadTimeout = 300;    // seconds

  // Connects (replacing any earlier wire) and, when Username and Password are both given,
  // authenticates: SCRAM-SHA-256 when the server offers it, else SCRAM-SHA-1 when offered, and
  // MONGODB-CR then SCRAM-SHA-1 when the server names no mechanisms. A failed authentication
  // destroys the wire and raises Exception with the mechanism's message.
  void Open();
  // Logs out (when authenticated and still connected) and destroys the wire.
  void Close();
  bool Ping();
  // Runs a command given as JSON text and returns the reply as JSON text.
  std::string RunCommand(const std::string& command);
  std::string BuildInfo();

  bool HasCredentials() const { return !Username.empty() && !Password.empty(); }
  std::string AuthDatabaseName() const { return AuthDatabase.empty() ? Database : AuthDatabase; }
  // The open wire; EMongoNotConnected "MongoWire: not connected" when there is none.
  TMongoWire& GetWire();
};

// Implemented by objects that work on a connection they are handed (the document writer).
class IMongoConnectionUser {
 public:
  virtual ~IMongoConnectionUser() = default;
  virtual void SetConnection(TMongoConnection* connection) = 0;
};

}  // namespace vod
