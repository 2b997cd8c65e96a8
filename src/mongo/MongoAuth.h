#pragma once

#include <string>
#include <string_view>

namespace vod {

class TMongoWire;

enum class TScramMechanism { Sha1, Sha256 };

// "SCRAM-SHA-1" or "SCRAM-SHA-256".
const char* ScramMechanismName(TScramMechanism mechanism);

// Lowercase hex MD5 of user + ":mongo:" + password: the password MONGODB-CR and SCRAM-SHA-1 use.
std::string MongoPasswordDigest(std::string_view user, std::string_view password);
// Lowercase hex MD5 of nonce + user + password digest.
std::string MongoCRKey(std::string_view nonce, std::string_view user, std::string_view digest);
// 24 random bytes in base64 (32 characters).
std::string MakeClientNonce();

// The client side of one SCRAM conversation (RFC 5802 with SHA-1, RFC 7677 with SHA-256).
// password is the SCRAM password as the mechanism defines it: the MongoDB password digest for
// SCRAM-SHA-1, the SASLprepared password for SCRAM-SHA-256.
class TScramClient {
 public:
  TScramClient(TScramMechanism mechanism, std::string_view user, std::string password,
               std::string clientNonce);
  // "n,," + "n=" + escaped user + ",r=" + client nonce.
  std::string ClientFirstMessage() const { return "n,," + firstBare_; }
  // The iteration counts accepted from a server: the drivers' minimum, and a bound that keeps
  // the key derivation within about a second.
  static constexpr int MinIterations = 4096;
  static constexpr int MaxIterations = 1000000;

  // Reads r, s and i; false when one is missing, i is not a number from MinIterations to
  // MaxIterations (Refusal says why) or r does not begin with the client nonce.
  bool HandleServerFirst(std::string_view serverFirst);
  // Why HandleServerFirst refused the server's message, for the error text; empty otherwise.
  const std::string& Refusal() const { return refusal_; }
  // "c=biws,r=" + r + ",p=" + base64 proof.
  std::string ClientFinalMessage() const { return finalMessage_; }
  // Whether the server's final message carries the expected server signature.
  bool VerifyServerFinal(std::string_view serverFinal) const;

  // Parsed attributes (for tests).
  const std::string& CombinedNonce() const { return nonce_; }
  int Iterations() const { return iterations_; }

 private:
  std::string Hmac(std::string_view key, std::string_view data) const;
  std::string Hash(std::string_view data) const;

  TScramMechanism mechanism_;
  std::string password_;
  std::string clientNonce_;
  std::string firstBare_;
  std::string nonce_;
  std::string salt_;
  int iterations_ = 0;
  std::string refusal_;
  std::string finalMessage_;
  std::string expectedServerFinal_;
};

// MONGODB-CR ("getnonce", then "authenticate") on the wire's current database.
void AuthenticateCR(TMongoWire& wire, const std::string& user, const std::string& password);
// SCRAM ("saslStart", "saslContinue", and a closing empty "saslContinue" when the server has not
// finished) on the wire's current database. Failures raise EMongoAuthenticationFailed
// "MongoWire: failed to authenticate as \"<user>\""; transport errors propagate.
void AuthenticateSCRAM(TMongoWire& wire, const std::string& user, const std::string& password,
                       TScramMechanism mechanism = TScramMechanism::Sha1);
// {"logout": 1}; "MongoWire: logout failed" when refused.
void Logout(TMongoWire& wire);

}  // namespace vod
