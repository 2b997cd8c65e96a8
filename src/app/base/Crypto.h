#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The one place that talks to OpenSSL's libcrypto. Byte strings are std::string.
namespace vod::crypto {

std::string Md5(std::string_view data);
std::string Sha1(std::string_view data);
std::string Sha256(std::string_view data);
std::string HmacSha1(std::string_view key, std::string_view data);
std::string HmacSha256(std::string_view key, std::string_view data);
std::string Pbkdf2Sha1(std::string_view password, std::string_view salt, int iterations,
                       std::size_t length);
std::string Pbkdf2Sha256(std::string_view password, std::string_view salt, int iterations,
                         std::size_t length);
std::string Base64Encode(std::string_view data);
// Raises vod::Exception "Invalid base64 text" on malformed input.
std::string Base64Decode(std::string_view text);
std::string RandomBytes(std::size_t count);
// DES (FIPS 46-3) in ECB mode; data length must be a multiple of 8, key exactly 8 bytes.
std::string DesEcbEncrypt(std::string_view key, std::string_view data);
std::string DesEcbDecrypt(std::string_view key, std::string_view data);

}  // namespace vod::crypto
