// The document writer against a scripted server, for answers that the test servers cannot be made
// to give: a drop refused for another reason than a missing collection, and inserts whose
// documents were stored but whose write concern the server could not confirm.
#include <gtest/gtest.h>

#include "ScriptedPeer.h"
#include "mongo/MongoConnection.h"
#include "mongo/MongoErrors.h"
#include "mongo/MongoWire.h"
#include "mongo/MongoWriter.h"

namespace vod::test {
namespace {

const std::vector<TVariant> kConcernError = {
    "ok", 1.0,    "n", 4,        "writeConcernError",
    "[",  "code", 64,  "errmsg", "waiting for replication timed out",
    "]"};

class ServerAnswersTest : public ::testing::Test {
 protected:
  void Connect(TScriptedPeer& peer) { ConnectWriter(peer, connection_, writer_, {"n"}); }

  // Feeds rows n = 1..count; returns the reports the writer raised.
  TStringList Feed(int count) {
    TStringList reports;
    for (int n = 1; n <= count; ++n) {
      writer_.NewRecord();
      writer_.SetValue(0, std::to_string(n));
      try {
        writer_.Write();
      } catch (const std::exception& e) {
        reports.push_back(e.what());
      }
    }
    try {
      writer_.FlushBatch();
    } catch (const std::exception& e) {
      reports.push_back(e.what());
    }
    return reports;
  }

  // The values of n of every document the peer was sent, in order.
  static std::vector<std::int64_t> Sent(const TScriptedPeer& peer) {
    std::vector<std::int64_t> values;
    for (const TPeerRequest& request : peer.Requests()) {
      if (!request.Query || request.Query->FirstKey() != "insert") continue;
      std::vector<IBSONDocument*> documents;
      for (const TDocumentRef& document : request.Sequence) documents.push_back(document.get());
      if (const TVarArray* array = request.Query->Item("documents").Array())
        for (const TVariant& item : array->Items) documents.push_back(item.Document());
      for (IBSONDocument* document : documents) {
        std::int64_t n = 0;
        if (document != nullptr) document->Item("n").TryInt64(n);
        values.push_back(n);
      }
    }
    return values;
  }

  TMongoConnection connection_;
  TMongoWriter writer_;
};

TEST_F(ServerAnswersTest, AMissedWriteConcernIsReportedAndTheStoredRowsAreNotSentAgain) {
  // Commands of 1, 2 and 4 documents; the third one's write concern is not met. The answers
  // after it would take documents sent again, one by one.
  TScriptedPeer peer({ModernHandshake(), MsgAnswer({"ok", 1.0, "n", 1}),
                      MsgAnswer({"ok", 1.0, "n", 2}), MsgAnswer(kConcernError),
                      MsgAnswer({"ok", 1.0, "n", 1}), MsgAnswer({"ok", 1.0, "n", 1}),
                      MsgAnswer({"ok", 1.0, "n", 1}), MsgAnswer({"ok", 1.0, "n", 1})});
  Connect(peer);
  writer_.BeforeWork();
  EXPECT_EQ(Feed(7), TStringList{}) << "no row was refused";
  EXPECT_EQ(Sent(peer), (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7})) << "each row once";
  EXPECT_EQ(writer_.TakeWarnings(),
            TStringList{"The server stored 4 rows in 1 insert commands (the first from Row 4) "
                        "but could not confirm their write concern: Command \"insert\" failed: "
                        "write concern error: waiting for replication timed out (code 64)"});
  EXPECT_EQ(writer_.TakeWarnings(), TStringList{}) << "taken once";
}

TEST_F(ServerAnswersTest, OnAnOldServerARowWhoseWriteConcernFailedIsStoredNotRefused) {
  std::vector<TVariant> concern = kConcernError;
  concern[3] = 1;  // n
  TScriptedPeer peer({LegacyHandshake(), Answer({"ok", 1.0, "n", 1}), Answer(concern),
                      Answer({"ok", 1.0, "n", 1}), Answer({"ok", 1.0, "n", 1})});
  Connect(peer);
  writer_.BeforeWork();
  EXPECT_EQ(Feed(3), TStringList{});
  EXPECT_EQ(Sent(peer), (std::vector<std::int64_t>{1, 2, 3}));
  const TStringList warnings = writer_.TakeWarnings();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(
      warnings[0].rfind("The server stored 1 rows in 1 insert commands (the first from Row 2)", 0),
      0u)
      << warnings[0];
}

TEST_F(ServerAnswersTest, ADropRefusedForAnotherReasonThanAMissingCollectionStopsTheItem) {
  TScriptedPeer peer(
      {LegacyHandshake(),
       Answer({"ok", 0.0, "errmsg", "not authorized on db to execute command", "code", 13}),
       Answer({"ok", 0.0, "errmsg", "ns not found", "code", 26}),
       Answer({"ok", 0.0, "errmsg", "ns not found"})});
  Connect(peer);
  writer_.LoadType = "Replace";
  try {
    writer_.BeforeWork();
    ADD_FAILURE() << "the refused drop went unnoticed";
  } catch (const EMongoCommandError& e) {
    EXPECT_STREQ(e.what(),
                 "Cannot empty the collection \"people\" for Replace: Command \"drop\" failed: "
                 "not authorized on db to execute command");
    EXPECT_EQ(e.Code, 13);
  }
  // A collection that does not exist needs no emptying, with or without the server's code.
  for (int run = 0; run < 2; ++run) {
    writer_.BeginSessionRun();
    EXPECT_NO_THROW(writer_.BeforeWork());
  }
  EXPECT_EQ(peer.Requests().size(), 4u);
}

}  // namespace
}  // namespace vod::test
