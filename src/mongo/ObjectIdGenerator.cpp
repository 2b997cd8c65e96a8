/*
 * Makes 12-byte ObjectIds in two steps: the constructor draws eight random bytes, five kept for
 * every id and three that seed the counter. Next writes the current seconds, then those five
 * bytes, then the counter raised by one, each big endian.
 */
#include "mongo/ObjectIdGenerator.h"

#include <ctime>
#include <string>

#include "app/base/Crypto.h"

namespace vod {

TObjectIdGenerator::TObjectIdGenerator() {
  const std::string bytes = crypto::RandomBytes(sizeof random_ + 3);
  for (std::size_t i = 0; i < sizeof random_; ++i) random_[i] = static_cast<std::uint8_t>(bytes[i]);
  // The three bytes after random_ shift in, so counter_ starts as a 24-bit value.
  for (std::size_t i = sizeof random_; i < bytes.size(); ++i)
    counter_ = (counter_ << 8) | static_cast<std::uint8_t>(bytes[i]);
}

TObjectId TObjectIdGenerator::Next() {
  TObjectId id;
  const auto seconds = static_cast<std::uint32_t>(std::time(nullptr));
  id.Bytes[0] = static_cast<std::uint8_t>(seconds >> 24);
  id.Bytes[1] = static_cast<std::uint8_t>(seconds >> 16);
  id.Bytes[2] = static_cast<std::uint8_t>(seconds >> 8);
  id.Bytes[3] = static_cast<std::uint8_t>(seconds);
  for (std::size_t i = 0; i < sizeof random_; ++i) id.Bytes[4 + i] = random_[i];
  // The mask wraps the counter within three bytes, e.g. 0xFFFFFF + 1 becomes 0.
  counter_ = (counter_ + 1) & 0xFFFFFF;
  id.Bytes[9] = static_cast<std::uint8_t>(counter_ >> 16);
  id.Bytes[10] = static_cast<std::uint8_t>(counter_ >> 8);
  id.Bytes[11] = static_cast<std::uint8_t>(counter_);
  return id;
}

}  // namespace vod
