// The legacy wire protocol (OP_QUERY, OP_GET_MORE, OP_KILL_CURSORS, OP_REPLY) and MONGODB-CR
// against a scripted peer, the only stand-in for servers older than the OP_MSG era.
#include <gtest/gtest.h>

#include <functional>

#include "ScriptedPeer.h"
#include "mongo/MongoAuth.h"
#include "mongo/MongoConnection.h"
#include "mongo/MongoInsertBuffer.h"
#include "mongo/MongoWire.h"
#include "mongo/MongoWireQuery.h"
#include "mongo/MongoWriter.h"

namespace vod {
namespace {

using test::Answer;
using test::LegacyHandshake;
using test::ReplyFrame;
using test::TPeerRequest;
using test::TScriptedPeer;

// A connection to the peer's database "db" as the user "u".
void PointAtPeer(TMongoConnection& connection, const TScriptedPeer& peer,
                 const std::string& password) {
  connection.Host = "127.0.0.1";
  connection.Port = peer.Port();
  connection.Database = "db";
  connection.Username = "u";
  connection.Password = password;
}

// Opens a legacy wire to the peer with a 5-second read time-out, so a script that stops answering
// fails the test instead of hanging it; Open itself performs the handshake, which is the first
// scripted exchange.
std::unique_ptr<TMongoWire> OpenWire(TScriptedPeer& peer, const std::string& db = "db") {
  auto wire = std::make_unique<TMongoWire>(db);
  wire->Socket().ReadTimeoutMs = 5000;
  wire->Open("127.0.0.1", peer.Port());
  return wire;
}

TEST(LegacyWire, HandshakeCommandAndCursorAcrossBatches) {
  // The peer answers requests in order, one script entry each: the handshake, the insert command,
  // the query and the get-more. ReplyFrame's last argument is the cursor id the client must
  // continue with, and 0 ends the cursor.
  TScriptedPeer peer({
      LegacyHandshake(),
      Answer({"ok", 1.0, "n", 1}),  // insert
      [](const TPeerRequest& r) {   // query: two documents, cursor 77 stays open
        return std::vector<std::string>{ReplyFrame(
            r.RequestID, {BuildBSONDocument({"_id", 1}), BuildBSONDocument({"_id", 2, "x", "y"})},
            0, 77)};
      },
      [](const TPeerRequest& r) {  // get-more: the last document
        return std::vector<std::string>{
            ReplyFrame(r.RequestID, {BuildBSONDocument({"_id", 3})}, 0, 0)};
      },
  });
  auto wire = OpenWire(peer);
  EXPECT_FALSE(wire->UsesOpMsg());
  TDocumentRef doc = BuildBSONDocument({"_id", 1});
  // Insert is sent as an insert command on db.$cmd carrying a documents array, not as a separate
  // insert message, as the checks on the second request show.
  wire->Insert("people", doc.get());

  TMongoWireQuery query(*wire);
  query.Query("people", nullptr);
  TDocumentRef row = NewBSONDocument();
  std::vector<int> ids;
  // Next fills the same row from the first batch, sends one get-more with cursor 77 when that
  // batch runs out, and stops once a reply brings cursor 0.
  while (query.Next(row.get())) {
    std::int64_t id = 0;
    row->Item("_id").TryInt64(id);
    ids.push_back(static_cast<int>(id));
  }
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(row->Item("x").IsNull());  // the key of the second document is gone again

  const auto requests = peer.Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].Namespace, "admin.$cmd");
  EXPECT_EQ(requests[0].Query->FirstKey(), "isMaster");
  EXPECT_EQ(requests[1].OpCode, kOpQuery);
  EXPECT_EQ(requests[1].Namespace, "db.$cmd");
  EXPECT_EQ(requests[1].Query->FirstKey(), "insert");
  EXPECT_EQ(requests[1].Query->Item("insert"), TVariant("people"));
  EXPECT_EQ(requests[1].Query->Item("documents").Array()->Items.size(), 1u);
  // The query itself addresses the collection namespace, not $cmd.
  EXPECT_EQ(requests[2].Namespace, "db.people");
  EXPECT_EQ(requests[3].OpCode, kOpGetMore);
  EXPECT_EQ(requests[3].CursorID, 77);
  // Once exhausted, Next needs no further traffic.
  EXPECT_FALSE(query.Next(row.get()));
}

TEST(LegacyWire, CloseKillsAnOpenCursor) {
  TScriptedPeer peer({
      LegacyHandshake(),
      [](const TPeerRequest& r) {
        return std::vector<std::string>{
            ReplyFrame(r.RequestID, {BuildBSONDocument({"a", 1})}, 0, 55)};
      },
      [](const TPeerRequest&) { return std::vector<std::string>{}; },  // kill cursors: no reply
      Answer({"ok", 1}),                                               // ping afterwards
  });
  auto wire = OpenWire(peer);
  {
    // The query lives only inside this block, and destroying it while cursor 55 is still open
    // sends a kill-cursors message. That message gets no reply, which is why its script entry
    // returns no frames.
    TMongoWireQuery query(*wire);
    query.Query("c", nullptr);
    TDocumentRef row = NewBSONDocument();
    EXPECT_TRUE(query.Next(row.get()));
  }
  // The ping after the kill gets its own answer, so the kill left no unread reply on the wire.
  EXPECT_TRUE(wire->Ping());
  const auto requests = peer.Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[2].OpCode, kOpKillCursors);
  EXPECT_EQ(requests[2].CursorID, 55);
}

// The script entries answer the calls below one by one, in order; the ReplyFrame argument 2 marks
// a query failure, and its $err text becomes the Get error message.
TEST(LegacyWire, ReplyErrors) {
  TScriptedPeer peer({
      LegacyHandshake(),
      [](const TPeerRequest& r) {  // no documents
        return std::vector<std::string>{ReplyFrame(r.RequestID, {})};
      },
      [](const TPeerRequest& r) {  // query failure
        return std::vector<std::string>{
            ReplyFrame(r.RequestID, {BuildBSONDocument({"$err", "bad query"})}, 2)};
      },
      Answer({"ok", 0, "errmsg", "x", "code", 11000}),
      Answer({"ok", 0.0}),
      Answer({"ok", 1, "n", 0, "writeErrors",
              TVariant(MakeVarArray({TVariant(BuildBSONDocument(
                  {"index", 0, "code", 11000, "errmsg", "E11000 duplicate key"}))}))}),
      Answer({"ok", 1.0, "writeConcernError", "[", "code", 64, "errmsg", "waiting", "]"}),
      [](const TPeerRequest& r) {  // a reply to a request nobody sent, then the right one
        return std::vector<std::string>{
            ReplyFrame(r.RequestID + 100, {BuildBSONDocument({"ok", 1})})};
      },
  });
  auto wire = OpenWire(peer);
  TDocumentRef cmd = BuildBSONDocument({"insert", "c"});
  // Runs one call and returns its Exception message, or a marker when the call succeeds.
  const auto message = [&](auto&& call) -> std::string {
    try {
      call();
    } catch (const Exception& e) {
      return e.Message();
    }
    return "(no error)";
  };
  EXPECT_EQ(message([&] { wire->Get("c", nullptr); }), "MongoWire.Get: no documents returned");
  EXPECT_EQ(message([&] { wire->Get("c", nullptr); }), "MongoWire.Get: bad query");
  try {
    // A reply of ok 0 with errmsg and code gives an EMongoCommandError carrying both; the next
    // reply, ok 0.0 with no errmsg, falls back to a generic message naming the command.
    wire->Command(*cmd);
    FAIL();
  } catch (const EMongoCommandError& e) {
    EXPECT_STREQ(e.what(), "Command \"insert\" failed: x");
    EXPECT_EQ(e.Code, 11000);
  }
  EXPECT_EQ(message([&] { wire->Command(*cmd); }), "Unspecified error with \"insert\"");
  try {
    // ok 1 is not enough: a writeErrors array turns into an EMongoWriteError with the first
    // error's text and code, and a writeConcernError sets WriteConcernFailed along with its code.
    wire->Command(*cmd);
    FAIL();
  } catch (const EMongoWriteError& e) {
    EXPECT_STREQ(e.what(), "Command \"insert\" failed: E11000 duplicate key (code 11000)");
    ASSERT_EQ(e.WriteErrors.size(), 1u);
    EXPECT_EQ(e.WriteErrors[0].Index, 0);
  }
  try {
    wire->Command(*cmd);
    FAIL();
  } catch (const EMongoWriteError& e) {
    EXPECT_TRUE(e.WriteConcernFailed);
    EXPECT_EQ(e.Code, 64);
  }
  // The reply carries a request id 100 above the one sent, and the error names that foreign id.
  const std::string unexpected = message([&] { wire->Command(*cmd); });
  EXPECT_EQ(unexpected, "MongoWire: unexpected response, requestID:" +
                            std::to_string(peer.Requests().back().RequestID + 100));
}

// A reply can arrive after the cursor or insert batch that asked for it went away (its read
// failed on a stray frame first). The reply buffer's registration went with its owner: the late
// reply is read and dropped, never written into freed memory, and the next command on the wire
// gets its own answer.
TEST(LegacyWire, LateReplyOfAnOwnerThatWentAwayIsDropped) {
  // Each owner's request is answered first by a frame for a request id nobody sent, then by its
  // real reply.
  const auto strayThenLate = [](const TPeerRequest& r) {
    return std::vector<std::string>{ReplyFrame(r.RequestID + 100, {BuildBSONDocument({"ok", 1})}),
                                    ReplyFrame(r.RequestID, {BuildBSONDocument({"ok", 1})})};
  };
  struct Case {
    const char* Owner;
    std::function<void(TMongoWire&)> Ask;
  };
  // Each Ask creates an owner, fails on the stray frame with EMongoTransferError, and destroys the
  // owner when the lambda ends, leaving the real reply unread on the socket.
  const Case cases[] = {
      {"cursor",
       [](TMongoWire& wire) {
         TMongoWireQuery query(wire);
         query.Query("c", nullptr);
       }},
      {"insert batch",
       [](TMongoWire& wire) {
         TMongoInsertBuffer batch(wire);
         batch.Start("c");
         batch.AddDocument(*BuildBSONDocument({"_id", 1}));
         batch.Send();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Owner);
    TScriptedPeer peer({LegacyHandshake(), strayThenLate, Answer({"ok", 1.0, "pong", 1})});
    auto wire = OpenWire(peer);
    EXPECT_THROW(c.Ask(*wire), EMongoTransferError);
    // If the late reply were handed to this command, the answer would lack pong.
    TDocumentRef reply = wire->Command(*BuildBSONDocument({"ping", 1}));
    EXPECT_EQ(reply->Item("pong"), TVariant(1));
  }
}

TEST(LegacyWire, AuthenticateCRSendsTheKey) {
  // The getnonce answer hands out this nonce, and it must then reappear in the authenticate
  // request.
  const std::string nonce = "2375531c32080ae8";
  TScriptedPeer peer({
      LegacyHandshake(), Answer({"nonce", nonce, "ok", 1}),
      [nonce](const TPeerRequest& r) {
        const std::string expected = MongoCRKey(nonce, "u", MongoPasswordDigest("u", "pw"));
        const bool good = r.Query->Item("key") == TVariant(expected) &&
                          r.Query->Item("user") == TVariant("u") &&
                          r.Query->Item("nonce") == TVariant(nonce);
        return std::vector<std::string>{
            ReplyFrame(r.RequestID, {BuildBSONDocument({"ok", good ? 1 : 0})})};
      },
      Answer({"ok", 1}),  // logout
  });
  TMongoConnection connection;
  PointAtPeer(connection, peer, "pw");
  connection.Open();
  ASSERT_TRUE(connection.Wire);
  // Close sends logout, the fourth request, and clears Wire.
  connection.Close();
  EXPECT_FALSE(connection.Wire);
  const auto requests = peer.Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[1].Query->FirstKey(), "getnonce");
  EXPECT_EQ(requests[1].Namespace, "db.$cmd");
  EXPECT_EQ(requests[3].Query->FirstKey(), "logout");
}

TEST(LegacyWire, RefusedGetnonceFallsBackToScramSha1) {
  TScriptedPeer peer({
      LegacyHandshake(),
      [](const TPeerRequest& r) {
        return std::vector<std::string>{
            ReplyFrame(r.RequestID, {BuildBSONDocument({"$err", "no such cmd: getnonce"})}, 2)};
      },
      Answer({"ok", 0, "errmsg", "Authentication failed."}),  // saslStart
  });
  TMongoConnection connection;
  PointAtPeer(connection, peer, "wrong");
  try {
    connection.Open();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "MongoWire: failed to authenticate as \"u\"");
  }
  EXPECT_FALSE(connection.Wire);
  const auto requests = peer.Requests();
  // Three requests in all: handshake, getnonce and saslStart; nothing is retried after the
  // refusal.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[2].Query->FirstKey(), "saslStart");
  EXPECT_EQ(requests[2].Query->Item("mechanism"), TVariant("SCRAM-SHA-1"));
}

// A peer posing as the server offers one iteration (a proof anyone listening could attack) or
// two billion (minutes of work): the logon is refused with the reason before any proof is sent.
TEST(LegacyWire, ScramIterationCountOutsideTheBoundsIsRefused) {
  for (const std::string iterations : {"1", "2147483647"}) {
    // Builds the server's first SCRAM message: it takes the client nonce after ",r=" in the
    // saslStart payload, extends it with "peer" so the server nonce starts with the client's, and
    // adds a salt and the iteration count under test.
    const auto serverFirst = [iterations](const TPeerRequest& r) {
      const TBinary* payload = r.Query->Item("payload").GetIf<TBinary>();
      const std::string first = payload ? payload->Data : "";
      const std::string nonce = first.substr(first.find(",r=") + 3);
      const std::string message = "r=" + nonce + "peer,s=QSXCR+Q6sek8bf92,i=" + iterations;
      return std::vector<std::string>{
          ReplyFrame(r.RequestID, {BuildBSONDocument({"conversationId", 1, "done", false, "payload",
                                                      TVariant(TBinary{0, message}), "ok", 1})})};
    };
    TScriptedPeer peer({
        LegacyHandshake(),
        [](const TPeerRequest& r) {
          return std::vector<std::string>{
              ReplyFrame(r.RequestID, {BuildBSONDocument({"$err", "no such cmd: getnonce"})}, 2)};
        },
        serverFirst,
    });
    TMongoConnection connection;
    PointAtPeer(connection, peer, "pw");
    connection.ReadTimeout = 5;
    try {
      connection.Open();
      FAIL() << "logged on with " << iterations << " iterations";
    } catch (const Exception& e) {
      // rfind at position 0 returning 0 is a starts-with test on the message.
      EXPECT_EQ(
          e.Message().rfind("MongoWire: failed to authenticate as \"u\": the server asks for ", 0),
          0u)
          << e.Message();
      EXPECT_NE(e.Message().find("SCRAM iterations"), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(connection.Wire);
    const auto requests = peer.Requests();
    // Exactly three requests means that no further SASL step carrying a proof was sent.
    ASSERT_EQ(requests.size(), 3u) << iterations;
    EXPECT_EQ(requests[2].Query->FirstKey(), "saslStart");
  }
}

TEST(LegacyWire, SilentServerTimesOut) {
  // The only script entry returns no frames, so the handshake inside Open waits out the full 300
  // ms read time-out.
  TScriptedPeer peer({[](const TPeerRequest&) { return std::vector<std::string>{}; }});
  TMongoWire wire("db");
  wire.Socket().ReadTimeoutMs = 300;
  try {
    wire.Open("127.0.0.1", peer.Port());
    FAIL();
  } catch (const ETcpSocketError& e) {
    EXPECT_EQ(e.Message(),
              "No reply from 127.0.0.1:" + std::to_string(peer.Port()) + " within 300 ms");
  }
  // After the time-out the socket is closed: Ping reports false rather than throwing, Get throws
  // EMongoNotConnected, and the database name set at construction is kept.
  EXPECT_FALSE(wire.Socket().Connected());
  EXPECT_FALSE(wire.Ping());
  try {
    wire.Get("$cmd", BuildBSONDocument({"ping", 1}).get());
    FAIL();
  } catch (const EMongoNotConnected& e) {
    EXPECT_STREQ(e.what(), "MongoWire: not connected");
  }
  EXPECT_EQ(wire.Database(), "db");
}

// A peer that sends its answer one byte every 40 ms never lets a single receive wait long, but the
// whole reply takes many seconds: the read time-out is a deadline for the reply, so the logon
// ends with the time-out instead of waiting for the last byte.
TEST(LegacyWire, TricklingServerMeetsTheDeadline) {
  TScriptedPeer peer({LegacyHandshake()}, 40);
  TMongoWire wire("db");
  // Even the fixed part of a legacy reply frame, a 16-byte message header plus 20 bytes of
  // OP_REPLY fields, takes 36 × 40 ms ≈ 1.4 s at this pace, well past the 400 ms deadline.
  wire.Socket().ReadTimeoutMs = 400;
  try {
    wire.Open("127.0.0.1", peer.Port());
    FAIL() << "the handshake finished although its reply took longer than the time-out";
  } catch (const ETcpSocketError& e) {
    EXPECT_EQ(e.Message(),
              "No reply from 127.0.0.1:" + std::to_string(peer.Port()) + " within 400 ms");
  }
  EXPECT_FALSE(wire.Socket().Connected());
}

TEST(LegacyWire, RefusedConnectionAndUnknownHost) {
  // A port nobody listens on: take one from the system and close it again.
  int port = 0;
  {
    TScriptedPeer probe({});
    port = probe.Port();
  }
  TMongoWire wire("db");
  try {
    wire.Open("127.0.0.1", port);
    FAIL();
  } catch (const ETcpSocketError& e) {
    EXPECT_STREQ(e.what(), "Connection refused");
  }
  // The .invalid top-level name is reserved and never resolves, so Open fails at the name lookup,
  // also with ETcpSocketError.
  EXPECT_THROW(wire.Open("no-such-host.invalid", 27017), ETcpSocketError);
}

TEST(LegacyWire, TheWriterSendsOneDocumentPerInsertAndReportsTheRefusedRow) {
  // The script is the handshake, then one answer per insert; the second insert is answered ok 1,
  // but with a write error for index 0.
  TScriptedPeer peer({
      LegacyHandshake(),
      Answer({"ok", 1.0, "n", 1}),
      [](const TPeerRequest& r) {
        TDocumentRef error =
            BuildBSONDocument({"index", 0, "code", 11000, "errmsg", "E11000 duplicate key"});
        TDocumentRef reply = BuildBSONDocument({"ok", 1.0, "n", 0});
        reply->SetItem("writeErrors", TVarArray{varVariant, {TVariant(error)}});
        return std::vector<std::string>{ReplyFrame(r.RequestID, {reply})};
      },
      Answer({"ok", 1.0, "n", 1}),
  });
  TMongoConnection connection;
  TMongoWriter writer;
  ConnectWriter(peer, connection, writer, {"_id"});
  writer.BeforeWork();
  std::vector<std::string> reports;
  // The second record repeats id 1, so its Write throws, and the report joins the writer's row
  // text to the exception text with a | between them.
  for (const char* id : {"1", "1", "2"}) {
    writer.NewRecord();
    writer.SetValue(0, id);
    try {
      writer.Write();
    } catch (const std::exception& e) {
      reports.push_back(writer.BatchErrorText() + "|" + e.what());
    }
  }
  // FlushBatch sends nothing more: each Write has already sent its record as a one-document
  // insert, giving four requests in all.
  writer.FlushBatch();
  EXPECT_EQ(reports, std::vector<std::string>{
                         "Write Data Error, at:  Row 2\r\nCol: 0  Value: 1  Length: 1\r\n|"
                         "Command \"insert\" failed: E11000 duplicate key (code 11000)"});
  const auto requests = peer.Requests();
  ASSERT_EQ(requests.size(), 4u);
  for (std::size_t i = 1; i < requests.size(); ++i) {
    ASSERT_TRUE(requests[i].Query);
    EXPECT_EQ(requests[i].Query->FirstKey(), "insert");
    const TVarArray* documents = requests[i].Query->Item("documents").Array();
    ASSERT_NE(documents, nullptr);
    EXPECT_EQ(documents->Items.size(), 1u);
  }
}

}  // namespace
}  // namespace vod
