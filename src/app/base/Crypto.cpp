// Single DES is only reachable through OpenSSL's legacy interface; stored passwords need it.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "app/base/Crypto.h"

#include <openssl/des.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <memory>

#include "app/base/Exception.h"

namespace vod::crypto {
namespace {

// Reinterprets a string_view's bytes as unsigned char for OpenSSL's byte interfaces; no copy is
// made.
const unsigned char* Bytes(std::string_view data) {
  return reinterpret_cast<const unsigned char*>(data.data());
}

// One-shot digest; the length written depends on md (16 for MD5, 20 for SHA-1, 32 for SHA-256), so
// the result is cut to that length, not to EVP_MAX_MD_SIZE.
std::string Digest(const EVP_MD* md, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(data.data(), data.size(), out, &length, md, nullptr) != 1)
    throw Exception("Digest failed");
  return std::string(reinterpret_cast<char*>(out), length);
}

std::string Hmac(const EVP_MD* md, std::string_view key, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // HMAC returns null on failure; the key goes in as raw bytes of any length, an empty key
  // included.
  if (!HMAC(md, key.data(), static_cast<int>(key.size()), Bytes(data), data.size(), out, &length))
    throw Exception("HMAC failed");
  return std::string(reinterpret_cast<char*>(out), length);
}

std::string Pbkdf2(const EVP_MD* md, std::string_view password, std::string_view salt,
                   int iterations, std::size_t length) {
  // The output string is allocated at the requested length first and filled in place; length is
  // the derived key size in bytes, e.g. 32 for a 256-bit key.
  std::string out(length, '\0');
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), Bytes(salt),
                        static_cast<int>(salt.size()), iterations, md, static_cast<int>(length),
                        reinterpret_cast<unsigned char*>(out.data())) != 1)
    throw Exception("PBKDF2 failed");
  return out;
}

// Each 8-byte block is encrypted or decrypted on its own, with no chaining and no padding, so the
// output is exactly as long as the input; e.g. 24 bytes of data are three blocks.
std::string Des(std::string_view key, std::string_view data, int mode) {
  if (key.size() != 8) throw Exception("DES key must be 8 bytes");
  if (data.size() % 8 != 0) throw Exception("DES data must be a multiple of 8 bytes");
  DES_cblock keyBlock;
  std::copy(key.begin(), key.end(), keyBlock);
  DES_key_schedule schedule;
  // The unchecked setter takes any 8 bytes as the key, with no parity or weak-key check.
  DES_set_key_unchecked(&keyBlock, &schedule);
  std::string out(data.size(), '\0');
  for (std::size_t i = 0; i < data.size(); i += 8) {
    DES_cblock input, output;
    std::copy(data.begin() + static_cast<std::ptrdiff_t>(i),
              data.begin() + static_cast<std::ptrdiff_t>(i + 8), input);
    DES_ecb_encrypt(&input, &output, &schedule, mode);
    std::copy(output, output + 8, out.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return out;
}

}  // namespace

// Digests and HMACs return raw bytes, not hex; Base64Encode turns them into text.
std::string Md5(std::string_view data) {
  return Digest(EVP_md5(), data);
}
std::string Sha1(std::string_view data) {
  return Digest(EVP_sha1(), data);
}
std::string Sha256(std::string_view data) {
  return Digest(EVP_sha256(), data);
}
std::string HmacSha1(std::string_view key, std::string_view data) {
  return Hmac(EVP_sha1(), key, data);
}
std::string HmacSha256(std::string_view key, std::string_view data) {
  return Hmac(EVP_sha256(), key, data);
}
std::string Pbkdf2Sha1(std::string_view password, std::string_view salt, int iterations,
                       std::size_t length) {
  return Pbkdf2(EVP_sha1(), password, salt, iterations, length);
}
std::string Pbkdf2Sha256(std::string_view password, std::string_view salt, int iterations,
                         std::size_t length) {
  return Pbkdf2(EVP_sha256(), password, salt, iterations, length);
}

std::string Base64Encode(std::string_view data) {
  // EVP_EncodeBlock writes 4 characters for each started 3-byte group plus a terminating NUL,
  // hence the +1; e.g. 5 bytes need 4*2+1 = 9 bytes of buffer and return a length of 8, to which
  // the string is cut.
  std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), Bytes(data),
                                     static_cast<int>(data.size()));
  out.resize(static_cast<std::size_t>(length));
  return out;
}

std::string Base64Decode(std::string_view text) {
  // Only standard-alphabet text in whole 4-character groups gets through: whitespace, line breaks
  // and the URL-safe '-' and '_' are rejected before OpenSSL sees them.
  if (text.size() % 4 != 0) throw Exception("Invalid base64 text");
  for (char c : text) {
    const bool valid = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '+' || c == '/' || c == '=';
    if (!valid) throw Exception("Invalid base64 text");
  }
  // 3 bytes for each 4-character group plus one spare; the count EVP_DecodeBlock returns includes
  // the bytes the padding stands for.
  std::string out(3 * (text.size() / 4) + 1, '\0');
  const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), Bytes(text),
                                     static_cast<int>(text.size()));
  if (length < 0) throw Exception("Invalid base64 text");
  std::size_t size = static_cast<std::size_t>(length);
  // EVP_DecodeBlock counts the padding as zero bytes.
  if (!text.empty() && text.back() == '=') --size;
  // With two '=' a second byte is dropped: e.g. "TQ==" decodes to a count of 3, cut to 1, and
  // "TWE=" to 3, cut to 2.
  if (text.size() >= 2 && text[text.size() - 2] == '=') --size;
  out.resize(size);
  return out;
}

std::string RandomBytes(std::size_t count) {
  std::string out(count, '\0');
  // RAND_bytes fills the buffer in place; any result other than 1 raises instead of returning
  // unfilled bytes.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1)
    throw Exception("No random bytes available");
  return out;
}

std::string DesEcbEncrypt(std::string_view key, std::string_view data) {
  // Encrypt and decrypt differ only in the mode passed to Des, so data encrypted with a key comes
  // back unchanged when decrypted with the same key.
  return Des(key, data, DES_ENCRYPT);
}
std::string DesEcbDecrypt(std::string_view key, std::string_view data) {
  return Des(key, data, DES_DECRYPT);
}

}  // namespace vod::crypto
