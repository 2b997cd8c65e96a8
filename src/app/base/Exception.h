#pragma once

#include <stdexcept>
#include <string>

namespace vod {

// Root of every error the program raises on purpose. The message is the user-facing text.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// A silent abort: carries no message and shows nothing.
class EAbort : public Exception {
 public:
  EAbort() : Exception("") {}
};

// A text that does not convert to the wanted number or boolean.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A file that cannot be created, opened, written or renamed.
class EInOutError : public Exception {
 public:
  using Exception::Exception;
};

// Builds the message of an I/O failure from errno: "<what> \"<path>\": <system text>".
std::string IoErrorText(const std::string& what, const std::string& path, int err);

}  // namespace vod
