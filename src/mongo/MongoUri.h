#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vod {

// The parts of a standard connection string
//   mongodb://[user[:password]@]host[:port][,host[:port]...][/[database]][?option=value&...]
// that the logon uses. User, password and database are percent-decoded. Options read:
// authSource, tls / ssl, tlsCAFile, connectTimeoutMS, socketTimeoutMS; others are ignored.
struct TMongoUri {
  std::string Hosts;  // the host list as written ("a:27018,b"), for the logon's Host field
  int Port = 27017;   // the first host's port
  std::string Database;
  std::string Username;
  std::string Password;
  std::string AuthSource;
  bool Tls = false;
  std::string TlsCAFile;
  int ConnectTimeoutMs = 0;  // 0: not given
  int SocketTimeoutMs = 0;
};

// Raises Exception "Invalid MongoDB connection string: <reason>" (the reason never repeats the
// password).
TMongoUri ParseMongoUri(std::string_view uri);

// "a,b:27018,[::1]:27019" -> (a, defaultPort), (b, 27018), (::1, 27019). A bare IPv6 address
// ("::1") is one host. Raises Exception for an invalid port.
std::vector<std::pair<std::string, int>> ParseHostList(std::string_view hosts, int defaultPort);

}  // namespace vod
