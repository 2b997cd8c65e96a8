#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/base/Exception.h"

// The error classes of the MongoDB client. Every one carries its user-facing message.
namespace vod {

// Malformed, truncated or unencodable BSON. Offset is where in the document (bytes from its first
// byte) the reader found the error, as far as it knows it.
class EBSONException : public Exception {
 public:
  static constexpr std::size_t kNoOffset = static_cast<std::size_t>(-1);
  explicit EBSONException(const std::string& message, std::size_t offset = kNoOffset)
      : Exception(message), Offset(offset) {}
  std::size_t Offset;
};

// An operation that this client does not offer ("Not Implemented", multi-dimensional arrays, ...).
class EInvalidOperation : public Exception {
 public:
  using Exception::Exception;
};

// Socket creation, name resolution, connect, send, receive, time-outs and TLS failures.
class ETcpSocketError : public Exception {
 public:
  using Exception::Exception;
};

class EMongoException : public Exception {
 public:
  using Exception::Exception;
};

class EMongoNotConnected : public EMongoException {
 public:
  using EMongoException::EMongoException;
};

class EMongoTransferError : public EMongoException {
 public:
  using EMongoException::EMongoException;
};

class EMongoQueryError : public EMongoException {
 public:
  using EMongoException::EMongoException;
};

// A command whose reply has "ok" other than 1. Code is the server's error code (0 when the reply
// names none).
class EMongoCommandError : public EMongoException {
 public:
  explicit EMongoCommandError(const std::string& message, int code = 0)
      : EMongoException(message), Code(code) {}
  int Code;
};

// The server's code for a document whose "_id" (or another unique key) is taken.
constexpr int kDuplicateKeyCode = 11000;
// The server's codes for a command refused for want of rights or of a valid logon.
constexpr int kUnauthorizedCode = 13;
constexpr int kAuthenticationFailedCode = 18;

// Codes of a command that failed because the server is going away or not writable for the moment
// (shutting down, stepping down, a network error between servers): the same command may succeed
// on a new connection.
bool IsRetryableWriteCode(int code);

// One document that a write command refused: its position in the batch, the server's code and
// message.
struct TMongoWriteError {
  int Index = 0;
  int Code = 0;
  std::string Message;
};

// A write command that the server answered with "ok" 1 but with "writeErrors" (those documents
// were not written) or a "writeConcernError" (the documents were written, but the server could
// not confirm the write concern asked for), or both.
class EMongoWriteError : public EMongoCommandError {
 public:
  EMongoWriteError(const std::string& message, int code, std::vector<TMongoWriteError> errors,
                   bool writeConcernFailed, std::string writeConcernMessage = "")
      : EMongoCommandError(message, code),
        WriteErrors(std::move(errors)),
        WriteConcernFailed(writeConcernFailed),
        WriteConcernMessage(std::move(writeConcernMessage)) {}
  std::vector<TMongoWriteError> WriteErrors;
  bool WriteConcernFailed;
  // "Command "<name>" failed: write concern error: <errmsg> (code <code>)" when it failed.
  std::string WriteConcernMessage;
};

class EMongoAuthenticationFailed : public EMongoException {
 public:
  using EMongoException::EMongoException;
};

class EJsonDecodeException : public Exception {
 public:
  using Exception::Exception;
};

class EJsonEncodeException : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace vod
