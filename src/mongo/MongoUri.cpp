#include "mongo/MongoUri.h"

#include "app/base/Exception.h"
#include "app/base/TextUtils.h"

namespace vod {
namespace {

[[noreturn]] void Invalid(const std::string& reason) {
  throw Exception("Invalid MongoDB connection string: " + reason);
}

// Turns each %XX escape into one byte and leaves "+" unchanged. A "%" must be followed by two hex
// digits, so "a%2" or "%zz" throws with what in the message.
std::string PercentDecode(std::string_view text, const char* what) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size() || HexDigitValue(text[i + 1]) < 0 || HexDigitValue(text[i + 2]) < 0)
      Invalid(std::string("bad percent escape in the ") + what);
    out += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
    i += 2;
  }
  return out;
}

// StrToIntDef yields -1 for non-numeric text, so "abc", "0" and "70000" all throw.
int PortNumber(std::string_view text) {
  const int port = StrToIntDef(text, -1);
  if (port < 1 || port > 65535) Invalid("invalid port \"" + std::string(text) + "\"");
  return port;
}

// Case-insensitive but untrimmed, and narrower than SwitchValue (no "on"/"off"). Invalid never
// returns, so no return is needed after it.
bool BoolOption(const std::string& name, const std::string& value) {
  const std::string v = LowerCase(value);
  if (v == "true" || v == "1" || v == "yes") return true;
  if (v == "false" || v == "0" || v == "no") return false;
  Invalid("option " + name + " must be true or false");
}

// Zero is accepted here; SecondsFromMs later treats it as "use the default".
int MillisecondsOption(const std::string& name, const std::string& value) {
  const int ms = StrToIntDef(value, -1);
  if (ms < 0) Invalid("option " + name + " must be a number of milliseconds");
  return ms;
}

}  // namespace

// Entries are trimmed and empty ones between commas are skipped. "[::1]:27018" gives ("::1",
// 27018) and "db1:27018" gives ("db1", 27018), while "db1" or "::1" gets defaultPort.
std::vector<std::pair<std::string, int>> ParseHostList(std::string_view hosts, int defaultPort) {
  std::vector<std::pair<std::string, int>> list;
  for (const std::string& raw : SplitText(hosts, ",")) {
    const std::string entry = Trim(raw);
    if (entry.empty()) continue;
    if (entry[0] == '[') {
      const std::size_t close = entry.find(']');
      if (close == std::string::npos) Invalid("unclosed \"[\" in host \"" + entry + "\"");
      const std::string host = entry.substr(1, close - 1);
      const std::string rest = entry.substr(close + 1);
      if (rest.empty())
        list.emplace_back(host, defaultPort);
      else if (rest[0] == ':')
        list.emplace_back(host, PortNumber(rest.substr(1)));
      else
        Invalid("unexpected text after \"]\" in host \"" + entry + "\"");
      continue;
    }
    const std::size_t colon = entry.find(':');
    // Exactly one colon means name:port; two or more outside brackets are read as an unbracketed
    // IPv6 address.
    if (colon != std::string::npos && entry.find(':', colon + 1) == std::string::npos)
      list.emplace_back(entry.substr(0, colon), PortNumber(entry.substr(colon + 1)));
    else
      list.emplace_back(entry, defaultPort);  // a plain name, or a bare IPv6 address
  }
  return list;
}

TMongoUri ParseMongoUri(std::string_view uri) {
  constexpr std::string_view scheme = "mongodb://";
  if (uri.substr(0, 14) == "mongodb+srv://")
    Invalid("mongodb+srv:// (DNS seed lists) is not supported; list the hosts with mongodb://");
  if (uri.size() < scheme.size() || LowerCase(uri.substr(0, scheme.size())) != scheme)
    Invalid("it must begin with mongodb://");
  std::string_view rest = uri.substr(scheme.size());
  TMongoUri result;
  // Credentials end at the last "@" before the path.
  const std::size_t pathStart =
      rest.find_first_of("/?", rest.rfind('@') == std::string_view::npos ? 0 : rest.rfind('@'));
  std::string_view authority = rest.substr(0, pathStart);
  std::string_view tail =
      pathStart == std::string_view::npos ? std::string_view() : rest.substr(pathStart);
  const std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    const std::string_view credentials = authority.substr(0, at);
    authority = authority.substr(at + 1);
    const std::size_t colon = credentials.find(':');
    result.Username = PercentDecode(credentials.substr(0, colon), "user name");
    if (colon != std::string_view::npos)
      result.Password = PercentDecode(credentials.substr(colon + 1), "password");
    if (result.Username.empty()) Invalid("empty user name");
  }
  if (authority.empty()) Invalid("no host");
  const auto hosts = ParseHostList(authority, 27017);
  if (hosts.empty()) Invalid("no host");
  // With several hosts, Hosts keeps the whole text ("h1:27018,h2") and Port is the first host's. A
  // single host keeps only its name, so "h1:27018" gives Hosts "h1" and Port 27018.
  result.Hosts = std::string(authority);
  result.Port = hosts.front().second;
  if (hosts.size() == 1) result.Hosts = hosts.front().first;
  std::string_view query;
  if (!tail.empty() && tail[0] == '/') {
    tail.remove_prefix(1);
    const std::size_t q = tail.find('?');
    result.Database = PercentDecode(tail.substr(0, q), "database name");
    if (q != std::string_view::npos) query = tail.substr(q + 1);
  } else if (!tail.empty() && tail[0] == '?') {
    query = tail.substr(1);
  }
  // Empty pairs from "&&" or a trailing "&" are skipped. A repeated option is assigned again each
  // time, so the last one wins.
  for (const std::string& pair : SplitText(query, "&")) {
    if (Trim(pair).empty()) continue;
    const std::size_t eq = pair.find('=');
    if (eq == std::string::npos) Invalid("option \"" + pair + "\" has no value");
    const std::string name = LowerCase(pair.substr(0, eq));
    const std::string value = PercentDecode(pair.substr(eq + 1), "options");
    if (name == "authsource")
      result.AuthSource = value;
    else if (name == "tls" || name == "ssl")
      result.Tls = BoolOption(name, value);
    else if (name == "tlscafile" || name == "sslcafile")
      result.TlsCAFile = value;
    else if (name == "connecttimeoutms")
      result.ConnectTimeoutMs = MillisecondsOption(name, value);
    else if (name == "sockettimeoutms")
      result.SocketTimeoutMs = MillisecondsOption(name, value);
  }
  // A CA file turns TLS on even after tls=false.
  if (!result.TlsCAFile.empty()) result.Tls = true;
  return result;
}

}  // namespace vod
