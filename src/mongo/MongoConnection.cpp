/*
 * Opens, authenticates and closes the process's single MongoDB wire, and decides which request
 * failures count as a lost connection. OpenWire releases any old wire first, builds a new one,
 * tries each listed host and picks an authentication mechanism on the authentication database.
 * Only after that does it raise the read time-out to its working value and install the wire, so a
 * failure on the way leaves Wire empty. RunCommand goes through GetWire, so it throws when not
 * connected, and it logs each command with secrets masked.
 */
#include "mongo/MongoConnection.h"

#include <algorithm>

#include "app/base/Log.h"
#include "app/base/LogonOption.h"
#include "mongo/JsonBSON.h"
#include "mongo/MongoAuth.h"
#include "mongo/MongoUri.h"

namespace vod {
namespace {

// Exact, case-sensitive match of a mechanism name.
bool Offers(const TStringList& mechanisms, const char* name) {
  return std::find(mechanisms.begin(), mechanisms.end(), name) != mechanisms.end();
}

// A copy of the command for the log with passwords replaced.
std::string LoggableCommand(IBSONDocument& command) {
  // Masking works on a copy made through the bytes, so the document that is sent keeps its values.
  TDocumentRef copy = NewBSONDocument();
  copy->LoadFromBytes(command.SaveToBytes());
  // Depth-first walk without recursion: nested documents and documents sitting directly in an
  // array are pushed and visited later; an array inside an array is not searched.
  std::vector<IBSONDocument*> stack{copy.get()};
  while (!stack.empty()) {
    IBSONDocument* doc = stack.back();
    stack.pop_back();
    for (const TKeyValue& pair : doc->ToKeyValueArray()) {
      const std::string key = LowerCase(pair.Key);
      // Keys are compared in lower case, so "PWD" or "Password" are masked as well as "payload".
      if (key == "pwd" || key == "password" || key == "payload") {
        doc->SetItem(pair.Key, "***");
      } else if (IBSONDocument* inner = pair.Value.Document()) {
        stack.push_back(inner);
      } else if (const TVarArray* array = doc->Item(pair.Key).Array()) {
        for (const TVariant& item : array->Items)
          if (IBSONDocument* element = item.Document()) stack.push_back(element);
      }
    }
  }
  return DocumentToJson(*copy);
}

}  // namespace

// Any code not listed, including 0, is not retryable.
bool IsRetryableWriteCode(int code) {
  switch (code) {
    case 6:      // HostUnreachable
    case 7:      // HostNotFound
    case 89:     // NetworkTimeout
    case 91:     // ShutdownInProgress
    case 189:    // PrimarySteppedDown
    case 262:    // ExceededTimeLimit
    case 9001:   // SocketException
    case 10107:  // NotWritablePrimary
    case 11600:  // InterruptedAtShutdown
    case 11602:  // InterruptedDueToReplStateChange
    case 13435:  // NotPrimaryNoSecondaryOk
    case 13436:  // NotPrimaryOrSecondary
      return true;
    default:
      return false;
  }
}

bool BrokeConnection(const std::exception& error, const TMongoConnection& connection) {
  // Socket, not-connected and transfer errors always count as a broken connection; a command error
  // counts only for a retryable code.
  if (dynamic_cast<const ETcpSocketError*>(&error) != nullptr ||
      dynamic_cast<const EMongoNotConnected*>(&error) != nullptr ||
      dynamic_cast<const EMongoTransferError*>(&error) != nullptr)
    return true;
  if (const auto* command = dynamic_cast<const EMongoCommandError*>(&error))
    return IsRetryableWriteCode(command->Code);
  // Any other client error counts only when the wire is gone or its socket is no longer connected;
  // exceptions outside these classes never count.
  if (dynamic_cast<const EMongoException*>(&error) != nullptr)
    return !connection.Wire || !connection.Wire->Socket().Connected();
  return false;
}

TMongoConnection::TMongoConnection() = default;
TMongoConnection::~TMongoConnection() = default;

TMongoWire& TMongoConnection::GetWire() {
  if (!Wire) throw EMongoNotConnected("MongoWire: not connected");
  return *Wire;
}

void TMongoConnection::Open() {
  OpenWire(ReadTimeout);
}

void TMongoConnection::Reopen() {
  // With the defaults of 10 and 300 seconds the logon deadline is 10 seconds.
  OpenWire(std::min(ConnectTimeout, ReadTimeout));
}

int TMongoConnection::ReconnectDelaySeconds(int attempt) {
  // Attempt 1 waits 1 second, 3 waits 4, 5 waits 16, 6 or later 30; attempt 0 or below waits
  // nothing.
  if (attempt < 1) return 0;
  return attempt >= 6 ? 30 : 1 << (attempt - 1);
}

void TMongoConnection::OpenWire(int logonTimeoutSeconds) {
  CheckedPortNumber(Port, "MongoDB port");
  // The old wire is dropped before connecting, so a failed open leaves no wire; the generation
  // moves on even then.
  Wire.reset();
  ++generation_;
  auto wire = std::make_unique<TMongoWire>(Database);
  // Time-outs below one second are raised to one second; the logon deadline holds until
  // authentication is over.
  wire->Socket().ConnectTimeoutMs = std::max(1, ConnectTimeout) * 1000;
  wire->Socket().ReadTimeoutMs = std::max(1, logonTimeoutSeconds) * 1000;
  // Naming a CA file turns TLS on by itself.
  wire->Socket().Tls.Enabled = UseTLS || !TLSCAFile.empty();
  wire->Socket().Tls.CAFile = TLSCAFile;
  if (HasCredentials()) wire->HandshakeUser = AuthDatabaseName() + "." + Username;
  const auto hosts = ParseHostList(Host, Port);
  // An empty host list is reported like a failed name lookup.
  if (hosts.empty()) throw ETcpSocketError("Name or service not known");
  // Every host of a list is tried in turn; the last failure is reported.
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    try {
      wire->Open(hosts[i].first, hosts[i].second);
      break;
    } catch (const ETcpSocketError&) {
      // Only socket errors move on to the next host; any other error leaves the loop at once.
      if (i + 1 == hosts.size()) throw;
    }
  }
  if (HasCredentials()) {
    // Authentication runs on the authentication database, where the offered mechanisms are asked
    // for.
    wire->SetDatabase(AuthDatabaseName());
    const TStringList& mechanisms = wire->SaslSupportedMechs();
    try {
      if (Offers(mechanisms, "SCRAM-SHA-256")) {
        AuthenticateSCRAM(*wire, Username, Password, TScramMechanism::Sha256);
      } else if (Offers(mechanisms, "SCRAM-SHA-1")) {
        AuthenticateSCRAM(*wire, Username, Password, TScramMechanism::Sha1);
      } else {
        // The server offers neither SCRAM variant: MONGODB-CR first, then SCRAM-SHA-1 after any
        // failure.
        try {
          AuthenticateCR(*wire, Username, Password);
        } catch (const std::exception&) {
          AuthenticateSCRAM(*wire, Username, Password, TScramMechanism::Sha1);
        }
      }
    } catch (const std::exception& e) {
      // Whatever its class, an authentication error is raised as a plain Exception, so
      // BrokeConnection does not count it as a lost connection.
      throw Exception(e.what());  // the wire (not yet ours) goes with it
    }
    // Back to the working database before the wire is installed.
    wire->SetDatabase(Database);
  }
  // The working read time-out replaces the logon deadline only after a successful logon.
  wire->Socket().ReadTimeoutMs = std::max(1, ReadTimeout) * 1000;
  Wire = std::move(wire);
}

void TMongoConnection::Close() {
  // Closing without a wire does nothing.
  if (!Wire) return;
  if (HasCredentials() && Wire->Socket().Connected()) {
    const std::string saved = Wire->Database();
    // Logout runs on the authentication database; if it fails, the database is restored and the
    // wire is kept, so Close can be called again.
    Wire->SetDatabase(AuthDatabaseName());
    try {
      Logout(*Wire);
    } catch (...) {
      Wire->SetDatabase(saved);
      throw;
    }
  }
  Wire.reset();
}

bool TMongoConnection::Ping() {
  // No wire gives false rather than an exception.
  return Wire && Wire->Ping();
}

std::string TMongoConnection::RunCommand(const std::string& command) {
  TDocumentRef document = JsonToNewDocument(command);
  // Logged at debug level before the command is sent.
  GlobalLogger().Debug("RunCommand: " + LoggableCommand(*document));
  TDocumentRef result = GetWire().Command(*document);
  return DocumentToJson(*result);
}

std::string TMongoConnection::BuildInfo() {
  return RunCommand("{ \"buildInfo\" : 1 }");
}

}  // namespace vod
