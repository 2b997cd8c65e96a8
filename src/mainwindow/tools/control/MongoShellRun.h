#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/base/TextUtils.h"
#include "mainwindow/tools/control/MongoShell.h"
#include "mongo/BSONDocument.h"
#include "mongo/MongoWire.h"

namespace vod {

class TMongoWireQuery;

// Starts the find of a text on the cursor: the collection, the query and the projection of
// db.<collection>.find(query, projection) (an empty projection document when none is given,
// which returns every field), with .sort() and .skip() of the text. Logs "Query: ",
// "QueryJson: " and "SelectorJson: " at debug level. Returns the understood call (its Limit is
// for the caller to keep). A text that is not a find raises EShellTextError.
TShellCall ParseFindText(TMongoWireQuery& cursor, const std::string& text);

// The command a call that is not a find sends: count, distinct, aggregate (with a cursor),
// listCollections or the runCommand document itself.
TDocumentRef BuildShellCommand(const TShellCall& call);

// Runs {"eval": text} on "$cmd" and returns the pretty JSON of the reply's "retval", or of the
// whole reply when it has none.
std::string EvalText(TMongoWire& wire, const std::string& text);
// Whether the server still has the eval command (listCommands names it).
bool ServerOffersEval(TMongoWire& wire);

// The results of one shell text, fetched on request: a find or an aggregate keeps its server
// cursor and hands out its documents a page at a time; commands give their reply at once. Every
// operation (the destructor too) uses the wire: call them on the connection's thread only. A run
// may outlive its wire (a logoff): Next then fails with "MongoWire: not connected" and Close
// only forgets the cursor.
class TShellRun {
 public:
  TShellRun(TMongoWire& wire, std::string text);
  ~TShellRun();
  TShellRun(const TShellRun&) = delete;
  TShellRun& operator=(const TShellRun&) = delete;

  // Runs the text: a find or aggregate opens its cursor, a command runs. Texts that are not
  // understood go to the server's eval command when it has one, else fail with a message that
  // lists what is understood.
  void Start();
  // Up to count further results (0: all that are left), each one pretty JSON text (or one name
  // of "show collections").
  TStringList Next(int count);
  bool AtEnd() const;
  // Results handed out so far.
  std::int64_t Shown() const { return shown_; }
  // Ends the server cursor, if any.
  void Close();

 private:
  bool NextDocument();
  void KillCommandCursor();
  // The wire while it exists; else EMongoNotConnected.
  TMongoWire& Wire();

  TMongoWire& wire_;
  TReplyBuffer alive_;  // tells whether wire_ still exists
  std::string text_;
  std::unique_ptr<TMongoWireQuery> cursor_;  // a find
  std::optional<std::int64_t> limit_;
  // A command cursor (aggregate): the batch held and the cursor on the server.
  std::string commandCollection_;
  std::int64_t commandCursor_ = 0;
  std::vector<TVariant> batch_;
  std::size_t batchIndex_ = 0;
  TStringList ready_;  // results of commands, handed out first
  TDocumentRef document_;
  std::int64_t shown_ = 0;
  bool findDone_ = true;
};

// Runs a shell text and lists one pretty JSON text per result in lines (cleared first). With
// count above 0 at most that many results are listed. shown: the number listed.
void RunShellText(TMongoWire& wire, const std::string& text, TStringList& lines, int count,
                  std::int64_t& shown);

}  // namespace vod
