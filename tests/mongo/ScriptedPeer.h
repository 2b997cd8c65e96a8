#pragma once

// A loopback TCP peer that stands in for a server of the legacy wire protocol (OP_QUERY /
// OP_REPLY), which no current server speaks, or for a server answering OP_MSG commands in ways
// the test servers cannot be made to (a write concern that was not met): it accepts one
// connection and answers each request with the frames its script returns.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "mongo/BSONDocument.h"
#include "mongo/BSONWriter.h"
#include "mongo/MongoConnection.h"
#include "mongo/MongoWire.h"
#include "mongo/MongoWriter.h"

namespace vod::test {

struct TPeerRequest {
  std::int32_t RequestID = 0;
  std::int32_t OpCode = 0;
  std::int32_t Flags = 0;
  std::string Namespace;
  std::int32_t NumberToSkip = 0;
  std::int32_t NumberToReturn = 0;
  std::int64_t CursorID = 0;
  TDocumentRef Query;  // OP_QUERY; the body of an OP_MSG
  // The documents of an OP_MSG document sequence (such as the documents of an insert).
  std::vector<TDocumentRef> Sequence;
};

// OP_REPLY frame answering requestID.
inline std::string ReplyFrame(std::int32_t responseTo, const std::vector<TDocumentRef>& documents,
                              std::int32_t flags = 0, std::int64_t cursorID = 0) {
  std::string frame;
  TBSONWriter w(frame);
  w.AppendRawInt32(0);
  w.AppendRawInt32(9000 + responseTo);
  w.AppendRawInt32(responseTo);
  w.AppendRawInt32(kOpReply);
  w.AppendRawInt32(flags);
  w.AppendRawInt64(cursorID);
  w.AppendRawInt32(0);
  w.AppendRawInt32(static_cast<std::int32_t>(documents.size()));
  for (const TDocumentRef& d : documents) d->Save(w, false);
  PutInt32LE(frame.data(), static_cast<std::int32_t>(frame.size()));
  return frame;
}

// OP_MSG frame answering requestID with one body document.
inline std::string MsgReplyFrame(std::int32_t responseTo, const TDocumentRef& document) {
  std::string frame;
  TBSONWriter w(frame);
  w.AppendRawInt32(0);
  w.AppendRawInt32(9000 + responseTo);
  w.AppendRawInt32(responseTo);
  w.AppendRawInt32(kOpMsg);
  w.AppendRawInt32(0);  // flags
  w.AppendRawByte(0);   // section kind 0: the body
  document->Save(w, false);
  PutInt32LE(frame.data(), static_cast<std::int32_t>(frame.size()));
  return frame;
}

// A socket that listens on a free loopback port, which port receives.
inline int ListenOnLoopback(int& port) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(listener, 4);
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return listener;
}

class TScriptedPeer {
 public:
  // Answers one request: the frames to send back (none for a request without reply).
  using Step = std::function<std::vector<std::string>(const TPeerRequest&)>;

  // trickleMs > 0: every answer goes out one byte at a time, trickleMs apart (a peer that keeps a
  // connection busy without ever finishing a reply in time).
  explicit TScriptedPeer(std::vector<Step> script, int trickleMs = 0)
      : script_(std::move(script)), trickleMs_(trickleMs) {
    listener_ = ListenOnLoopback(port_);
    thread_ = std::thread([this] { Serve(); });
  }

  ~TScriptedPeer() {
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    if (client_ >= 0) shutdown(client_, SHUT_RDWR);
    thread_.join();
    if (client_ >= 0) close(client_);
  }

  int Port() const { return port_; }
  // Requests the script has seen.
  int Handled() const { return handled_; }
  std::vector<TPeerRequest> Requests() const { return requests_; }

 private:
  bool ReadAll(char* buffer, std::size_t count) {
    std::size_t got = 0;
    while (got < count) {
      const ssize_t n = recv(client_, buffer + got, count - got, 0);
      if (n <= 0) return false;
      got += static_cast<std::size_t>(n);
    }
    return true;
  }

  bool SendFrame(const std::string& frame) {
    if (trickleMs_ <= 0) return send(client_, frame.data(), frame.size(), MSG_NOSIGNAL) >= 0;
    for (const char byte : frame) {
      if (send(client_, &byte, 1, MSG_NOSIGNAL) < 0) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(trickleMs_));
    }
    return true;
  }

  // The sections of an OP_MSG body from pos: the body document and any document sequence.
  static void ReadMsgSections(const std::string& body, std::size_t pos, TPeerRequest& request) {
    while (pos < body.size()) {
      const char kind = body[pos++];
      if (kind == 0) {
        request.Query = NewBSONDocument();
        TBSONReader reader(body, pos);
        request.Query->Load(reader);
        pos = reader.Position();
        continue;
      }
      const std::size_t end = pos + static_cast<std::size_t>(GetInt32LE(body.data() + pos));
      pos += 4;
      pos += std::string(body.c_str() + pos).size() + 1;  // the sequence's identifier
      while (pos < end) {
        TDocumentRef document = NewBSONDocument();
        TBSONReader reader(body, pos);
        document->Load(reader);
        pos = reader.Position();
        request.Sequence.push_back(document);
      }
    }
  }

  void Serve() {
    client_ = accept(listener_, nullptr, nullptr);
    if (client_ < 0) return;
    for (const Step& step : script_) {
      char header[16];
      if (!ReadAll(header, sizeof header)) return;
      const std::int32_t length = GetInt32LE(header);
      std::string body(static_cast<std::size_t>(length) - 16, '\0');
      if (!ReadAll(body.data(), body.size())) return;
      TPeerRequest request;
      request.RequestID = GetInt32LE(header + 4);
      request.OpCode = GetInt32LE(header + 12);
      std::size_t pos = 0;
      request.Flags = GetInt32LE(body.data());
      pos = 4;
      if (request.OpCode == kOpMsg) {
        ReadMsgSections(body, pos, request);
      } else if (request.OpCode != kOpKillCursors) {
        request.Namespace = body.c_str() + pos;
        pos += request.Namespace.size() + 1;
      }
      if (request.OpCode == kOpMsg) {
        // read above
      } else if (request.OpCode == kOpQuery) {
        request.NumberToSkip = GetInt32LE(body.data() + pos);
        request.NumberToReturn = GetInt32LE(body.data() + pos + 4);
        pos += 8;
        request.Query = NewBSONDocument();
        TBSONReader reader(body, pos);
        request.Query->Load(reader);
      } else if (request.OpCode == kOpGetMore) {
        request.NumberToReturn = GetInt32LE(body.data() + pos);
        request.CursorID = GetInt64LE(body.data() + pos + 4);
      } else if (request.OpCode == kOpKillCursors) {
        request.CursorID = GetInt64LE(body.data() + pos + 4);
      }
      requests_.push_back(request);
      for (const std::string& frame : step(request))
        if (!SendFrame(frame)) return;
      ++handled_;
    }
    // Script done: wait for the client to close.
    char byte;
    while (recv(client_, &byte, 1, 0) > 0) {
    }
  }

  std::vector<Step> script_;
  int trickleMs_ = 0;
  int listener_ = -1;
  int client_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<int> handled_{0};
  std::vector<TPeerRequest> requests_;
};

// Answers the handshake of an old server (wire version 2, no SASL mechanisms named).
inline TScriptedPeer::Step LegacyHandshake() {
  return [](const TPeerRequest& r) {
    return std::vector<std::string>{ReplyFrame(
        r.RequestID, {BuildBSONDocument({"ismaster", true, "maxBsonObjectSize", 16777216,
                                         "maxMessageSizeBytes", 48000000, "maxWriteBatchSize", 1000,
                                         "maxWireVersion", 2, "ok", 1.0})})};
  };
}

// Answers the handshake of a server that takes every command as OP_MSG.
inline TScriptedPeer::Step ModernHandshake() {
  return [](const TPeerRequest& r) {
    return std::vector<std::string>{ReplyFrame(
        r.RequestID, {BuildBSONDocument({"ismaster", true, "maxBsonObjectSize", 16777216,
                                         "maxMessageSizeBytes", 48000000, "maxWriteBatchSize",
                                         100000, "maxWireVersion", 17, "ok", 1.0})})};
  };
}

// Answers an OP_MSG command with one document.
inline TScriptedPeer::Step MsgAnswer(std::vector<TVariant> reply) {
  return [reply](const TPeerRequest& r) {
    return std::vector<std::string>{MsgReplyFrame(r.RequestID, BuildBSONDocument(reply))};
  };
}

// Answers with one document.
inline TScriptedPeer::Step Answer(std::vector<TVariant> reply) {
  return [reply](const TPeerRequest& r) {
    return std::vector<std::string>{ReplyFrame(r.RequestID, {BuildBSONDocument(reply)})};
  };
}

// Connects to the peer (database "db") and points the writer at its collection "people": Append,
// up to 1000 rows per insert command, these field names, the run's limits known.
inline void ConnectWriter(TScriptedPeer& peer, TMongoConnection& connection, TMongoWriter& writer,
                          const TStringList& fields) {
  connection.Wire = std::make_unique<TMongoWire>("db");
  connection.Wire->Socket().ReadTimeoutMs = 5000;
  connection.Wire->Open("127.0.0.1", peer.Port());
  writer.SetConnection(&connection);
  writer.Collection = "people";
  writer.LoadType = "Append";
  writer.BatchSize = 1000;
  writer.SetFieldNames(fields);
  writer.SetRunLimits(0, 0);
}

}  // namespace vod::test
