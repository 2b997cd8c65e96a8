#pragma once

#include <cstdint>

#include "mongo/Variant.h"

namespace vod {

// Makes ObjectIds on the client, in the usual layout: four bytes of seconds since 1970 (big
// endian), five random bytes chosen once per generator, and a three-byte counter (big endian) that
// starts at a random value. Ids of one generator never repeat while its counter has not wrapped
// within the same second, and generators of other processes differ in their random bytes.
class TObjectIdGenerator {
 public:
  TObjectIdGenerator();
  TObjectId Next();

 private:
  std::uint8_t random_[5] = {};
  std::uint32_t counter_ = 0;
};

}  // namespace vod
