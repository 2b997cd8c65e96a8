/*
 * Runs MongoDB authentication commands over a TMongoWire: MONGODB-CR with getnonce and
 * authenticate, SCRAM with saslStart and saslContinue, and logout. TScramClient holds the state of
 * one SCRAM exchange and must be used in a set order: ClientFirstMessage, then HandleServerFirst,
 * which computes both the client proof and the expected server signature, then ClientFinalMessage
 * and VerifyServerFinal. AuthenticateSCRAM drives that order and turns every refusal into
 * EMongoAuthenticationFailed. The SCRAM password differs by mechanism, and that choice is made
 * before the client is built.
 */
#include "mongo/MongoAuth.h"

#include <algorithm>

#include "app/base/Crypto.h"
#include "app/base/TextUtils.h"
#include "mongo/MongoWire.h"
#include "mongo/SaslPrep.h"

namespace vod {
namespace {

std::string FailureText(const std::string& user) {
  return "MongoWire: failed to authenticate as \"" + user + "\"";
}

// A reply counts as successful only when "ok" reads as a number equal to 1; a missing or
// non-numeric "ok" is a failure.
bool IsOk(IBSONDocument& reply) {
  double ok = 0;
  return reply.Item("ok").TryDouble(ok) && ok == 1.0;
}

// A SASL payload read as a byte string.
std::string PayloadBytes(const TVariant& value) {
  if (const TBinary* binary = value.GetIf<TBinary>()) return binary->Data;
  if (value.IsText()) return value.Text();
  return "";
}

}  // namespace

const char* ScramMechanismName(TScramMechanism mechanism) {
  return mechanism == TScramMechanism::Sha256 ? "SCRAM-SHA-256" : "SCRAM-SHA-1";
}

std::string MongoPasswordDigest(std::string_view user, std::string_view password) {
  return HexText(crypto::Md5(std::string(user) + ":mongo:" + std::string(password)), false);
}

std::string MongoCRKey(std::string_view nonce, std::string_view user, std::string_view digest) {
  return HexText(crypto::Md5(std::string(nonce) + std::string(user) + std::string(digest)), false);
}

std::string MakeClientNonce() {
  return crypto::Base64Encode(crypto::RandomBytes(24));
}

TScramClient::TScramClient(TScramMechanism mechanism, std::string_view user, std::string password,
                           std::string clientNonce)
    : mechanism_(mechanism), password_(std::move(password)), clientNonce_(std::move(clientNonce)) {
  // '=' must be escaped before ',', otherwise the '=' in "=2C" would be escaped again. Done in
  // this order, "a,b" becomes "a=2Cb" rather than "a=3D2Cb".
  const std::string escaped = ReplaceAll(ReplaceAll(user, "=", "=3D"), ",", "=2C");
  firstBare_ = "n=" + escaped + ",r=" + clientNonce_;
}

std::string TScramClient::Hmac(std::string_view key, std::string_view data) const {
  return mechanism_ == TScramMechanism::Sha256 ? crypto::HmacSha256(key, data)
                                               : crypto::HmacSha1(key, data);
}

std::string TScramClient::Hash(std::string_view data) const {
  return mechanism_ == TScramMechanism::Sha256 ? crypto::Sha256(data) : crypto::Sha1(data);
}

bool TScramClient::HandleServerFirst(std::string_view serverFirst) {
  // Cleared first so that a reason from an earlier call does not outlive it.
  refusal_.clear();
  std::string r, s, i;
  std::size_t pos = 0;
  // Reads "x=value" attributes separated by commas and stops at the first token not of that form.
  // Unknown letters are ignored, and a repeated letter keeps its last value.
  while (pos < serverFirst.size()) {
    if (pos + 1 >= serverFirst.size() || serverFirst[pos + 1] != '=') break;
    const char letter = serverFirst[pos];
    std::size_t end = serverFirst.find(',', pos + 2);
    if (end == std::string_view::npos) end = serverFirst.size();
    const std::string_view value = serverFirst.substr(pos + 2, end - pos - 2);
    if (letter == 'r')
      r = value;
    else if (letter == 's')
      s = value;
    else if (letter == 'i')
      i = value;
    pos = end + 1;
  }
  if (r.empty() || s.empty() || i.empty()) return false;
  // A server that asks for few iterations weakens the proof an eavesdropper could attack; one
  // that asks for very many keeps the client busy for minutes. Both are refused.
  long long iterations = 0;
  for (char c : i) {
    if (c < '0' || c > '9') {
      refusal_ = "the server's SCRAM iteration count is not a number";
      return false;
    }
    // Clamping at MaxIterations + 1 keeps the running value from overflowing.
    // "99999999999999999999" stops at 1000001 and is then refused as too many.
    iterations = std::min(iterations * 10 + (c - '0'), MaxIterations + 1LL);
  }
  if (iterations < MinIterations) {
    refusal_ = "the server asks for only " + std::to_string(iterations) +
               " SCRAM iterations; at least " + std::to_string(MinIterations) + " are needed";
    return false;
  }
  if (iterations > MaxIterations) {
    refusal_ = "the server asks for more than " + std::to_string(MaxIterations) +
               " SCRAM iterations, which this client does not accept";
    return false;
  }
  // The server's nonce must extend the client's own; a reply that does not begin with it is
  // refused without a refusal reason.
  if (r.compare(0, clientNonce_.size(), clientNonce_) != 0) return false;
  std::string salt;
  try {
    salt = crypto::Base64Decode(s);
  } catch (const Exception&) {
    return false;
  }
  // Nonce, salt and iteration count are stored only after every check has passed.
  nonce_ = r;
  salt_ = salt;
  iterations_ = static_cast<int>(iterations);
  // The derived key is the hash's output length: 32 bytes for SHA-256, 20 for SHA-1.
  const std::size_t keyLength = mechanism_ == TScramMechanism::Sha256 ? 32 : 20;
  const std::string salted = mechanism_ == TScramMechanism::Sha256
                                 ? crypto::Pbkdf2Sha256(password_, salt_, iterations_, keyLength)
                                 : crypto::Pbkdf2Sha1(password_, salt_, iterations_, keyLength);
  const std::string clientKey = Hmac(salted, "Client Key");
  const std::string storedKey = Hash(clientKey);
  const std::string withoutProof = "c=biws,r=" + nonce_;
  // RFC 5802's AuthMessage is client-first-bare, server-first and client-final-without-proof
  // joined by commas. Both signatures are computed over it.
  const std::string authMessage = firstBare_ + "," + std::string(serverFirst) + "," + withoutProof;
  const std::string signature = Hmac(storedKey, authMessage);
  // ClientProof is ClientKey XOR ClientSignature. Both come from the same hash, so they have the
  // same length.
  std::string proof = clientKey;
  for (std::size_t k = 0; k < proof.size(); ++k)
    proof[k] = static_cast<char>(proof[k] ^ signature[k]);
  finalMessage_ = withoutProof + ",p=" + crypto::Base64Encode(proof);
  const std::string serverKey = Hmac(salted, "Server Key");
  // Computed now, because the salted password is not kept after this call.
  expectedServerFinal_ = "v=" + crypto::Base64Encode(Hmac(serverKey, authMessage));
  return true;
}

bool TScramClient::VerifyServerFinal(std::string_view serverFinal) const {
  // An empty expected value means HandleServerFirst never succeeded, so nothing is accepted.
  return !expectedServerFinal_.empty() && serverFinal == expectedServerFinal_;
}

void AuthenticateCR(TMongoWire& wire, const std::string& user, const std::string& password) {
  TDocumentRef getnonce = BuildBSONDocument({"getnonce", 1});
  TDocumentRef reply = wire.Get("$cmd", getnonce.get());
  // The CR key binds the server's nonce to the user and the password digest; see MongoCRKey.
  const std::string nonce = reply->Item("nonce").ToText();
  const std::string key = MongoCRKey(nonce, user, MongoPasswordDigest(user, password));
  TDocumentRef authenticate = NewCommandDocument("authenticate", 1);
  authenticate->SetItem("nonce", nonce);
  authenticate->SetItem("user", user);
  authenticate->SetItem("key", key);
  reply = wire.Get("$cmd", authenticate.get());
  if (!IsOk(*reply)) throw EMongoAuthenticationFailed(FailureText(user));
}

void AuthenticateSCRAM(TMongoWire& wire, const std::string& user, const std::string& password,
                       TScramMechanism mechanism) {
  std::string scramPassword;
  if (mechanism == TScramMechanism::Sha256) {
    try {
      // SASLprep can reject a password. That is reported as an authentication failure that
      // includes the reason.
      scramPassword = SaslPrep(password);
    } catch (const Exception& e) {
      throw EMongoAuthenticationFailed(FailureText(user) + ": the password is not usable (" +
                                       e.Message() + ")");
    }
  } else {
    // SCRAM-SHA-1 uses the MongoDB MD5 digest, not the raw password.
    scramPassword = MongoPasswordDigest(user, password);
  }
  TScramClient client(mechanism, user, std::move(scramPassword), MakeClientNonce());
  // SASL payloads are sent as BSON binary with subtype 0.
  const auto binary = [](std::string bytes) { return TVariant(TBinary{0, std::move(bytes)}); };

  TDocumentRef start =
      BuildBSONDocument({"saslStart", 1, "mechanism", ScramMechanismName(mechanism), "payload",
                         binary(client.ClientFirstMessage())});
  TDocumentRef reply1 = wire.Get("$cmd", start.get());
  // A missing conversationId means the server did not begin the exchange.
  if (reply1->Item("conversationId").IsNull()) throw EMongoAuthenticationFailed(FailureText(user));
  if (!client.HandleServerFirst(PayloadBytes(reply1->Item("payload"))))
    throw EMongoAuthenticationFailed(FailureText(user) +
                                     (client.Refusal().empty() ? "" : ": " + client.Refusal()));

  TDocumentRef next =
      BuildBSONDocument({"saslContinue", 1, "payload", binary(client.ClientFinalMessage()),
                         "conversationId", reply1->Item("conversationId")});
  TDocumentRef reply2 = wire.Get("$cmd", next.get());
  if (reply2->Item("conversationId").IsNull()) throw EMongoAuthenticationFailed(FailureText(user));
  // The server signature is checked before "done" is looked at, so a server that does not prove it
  // knows the password is refused even when it claims success.
  if (!client.VerifyServerFinal(PayloadBytes(reply2->Item("payload"))))
    throw EMongoAuthenticationFailed(FailureText(user));
  const TVariant& done = reply2->Item("done");
  // When the server has not finished, one empty saslContinue closes the conversation; its reply is
  // not checked.
  if (done.Is<bool>() && done.Get<bool>()) return;
  TDocumentRef last = BuildBSONDocument(
      {"saslContinue", 1, "payload", binary(""), "conversationId", reply2->Item("conversationId")});
  wire.Get("$cmd", last.get());
}

void Logout(TMongoWire& wire) {
  TDocumentRef logout = BuildBSONDocument({"logout", 1});
  TDocumentRef reply = wire.Get("$cmd", logout.get());
  if (!IsOk(*reply)) throw EMongoException("MongoWire: logout failed");
}

}  // namespace vod
