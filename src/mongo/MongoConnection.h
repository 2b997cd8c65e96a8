#pragma once

#include <cstdint>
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
  // Attempts to connect again after the connection broke during a conversion (0: none). Before
  // attempt n the writer waits ReconnectDelaySeconds(n).
  int ReconnectAttempts = 6;

  // Connects (replacing any earlier wire) and, when Username and Password are both given,
  // authenticates: SCRAM-SHA-256 when the server offers it, else SCRAM-SHA-1 when offered, and
  // MONGODB-CR then SCRAM-SHA-1 when the server names no mechanisms. A failed authentication
  // destroys the wire and raises Exception with the mechanism's message.
  void Open();
  // Open again with the same logon (hosts, TLS, authentication) after the connection broke. The
  // logon exchange has the shorter of the connect and the read time-out as its deadline, so that
  // a server that accepts connections but does not answer is not waited for long.
  void Reopen();
  // Counts the wires Open made: a user of the connection tells a new wire from the one it knew.
  std::uint64_t Generation() const { return generation_; }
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

  // Seconds to wait before reconnect attempt n (1-based): 1, 2, 4, 8, 16, then 30 for every
  // later attempt. The default six attempts span about a minute.
  static int ReconnectDelaySeconds(int attempt);

 private:
  void OpenWire(int logonTimeoutSeconds);

  std::uint64_t generation_ = 0;
};

// Whether a failed request means the connection is gone and must be made again: socket errors and
// time-outs, a request on a closed connection, a reply the client could not read, or a command
// refused with a code of IsRetryableWriteCode.
bool BrokeConnection(const std::exception& error, const TMongoConnection& connection);

// Implemented by objects that work on a connection they are handed (the document writer).
class IMongoConnectionUser {
 public:
  virtual ~IMongoConnectionUser() = default;
  virtual void SetConnection(TMongoConnection* connection) = 0;
};

}  // namespace vod
