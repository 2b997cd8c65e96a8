/*
 * Runs a parsed shell text over a MongoDB wire and turns the results into pretty JSON texts.
 * TShellRun::Start picks one of three sources. A find or findOne gets a find cursor, an aggregate
 * gets a command cursor id with its batch, and every other kind, eval included, gets ready_, a
 * list of finished texts. Next drains ready_ first, then pulls documents one at a time through
 * NextDocument up to the count, and AtEnd tells whether any source still has more. Close ends the
 * find cursor and kills a command cursor on the server; the destructor calls it and swallows its
 * errors. Every wire access goes through Wire(), which throws once the wire is detached.
 */
#include "mainwindow/tools/control/MongoShellRun.h"

#include <algorithm>
#include <climits>

#include "app/base/Log.h"
#include "mainwindow/tools/control/PrettyJson.h"
#include "mongo/JsonBSON.h"
#include "mongo/MongoWire.h"
#include "mongo/MongoWireQuery.h"

namespace vod {
namespace {

// An empty text means the argument was not given and becomes an empty document.
TDocumentRef ObjectOrEmpty(const std::string& json) {
  return json.empty() ? NewBSONDocument() : JsonToNewDocument(json);
}

// The JSON text of a value that is not a document (an array, a number, a text).
std::string ValueJson(const TVariant& value) {
  TDocumentRef holder = NewBSONDocument();
  holder->SetItem("v", value);
  const std::string json = DocumentToJson(*holder);
  // {"v":<value>}
  return json.substr(5, json.size() - 6);
}

std::string DocumentText(IBSONDocument& document) {
  return PrettyJson(DocumentToJson(document));
}

// The cursor part of a command reply: its id and first batch.
void ReadCursorReply(IBSONDocument& reply, std::int64_t& id, std::vector<TVariant>& batch,
                     const char* batchName) {
  IBSONDocument* cursor = reply.Item("cursor").Document();
  // A missing cursor throws; an id that is not an integer counts as 0, meaning no further batches.
  if (!cursor) throw EMongoException("MongoWire: invalid response");
  id = 0;
  if (!cursor->Item("id").TryInt64(id)) id = 0;
  batch.clear();
  // A missing batch, or one that is not an array, leaves the batch empty.
  if (const TVarArray* items = cursor->Item(batchName).Array()) batch = items->Items;
}

}  // namespace

TShellCall ParseFindText(TMongoWireQuery& cursor, const std::string& text) {
  const std::optional<TShellCall> parsed = ParseShellText(text);
  // Only find and findOne pass here; the other kinds run as commands.
  if (!parsed || (parsed->Kind != TShellKind::Find && parsed->Kind != TShellKind::FindOne))
    throw EShellTextError("Not a find: " + text);
  const TShellCall& call = *parsed;
  GlobalLogger().Debug("Query: " + text);
  GlobalLogger().Debug("QueryJson: " + call.Query);
  GlobalLogger().Debug("SelectorJson: " + call.Projection);
  TDocumentRef query = ObjectOrEmpty(call.Query);
  if (!call.Sort.empty()) {
    // The legacy wrapped form, which the cursor turns into find's filter and sort.
    query = BuildBSONDocument({"$query", query, "$orderby", JsonToNewDocument(call.Sort)});
  }
  TDocumentRef selector = ObjectOrEmpty(call.Projection);
  cursor.NumberToSkip = static_cast<std::int32_t>(
      std::min<std::int64_t>(call.Skip.value_or(0), std::numeric_limits<std::int32_t>::max()));
  std::optional<std::int64_t> limit = call.Limit;
  // findOne runs as a find with limit 1.
  if (call.Kind == TShellKind::FindOne) limit = 1;
  // A batch need not be larger than what is listed (0 stays the server's default).
  if (limit && *limit > 0 && *limit < 1000)
    cursor.NumberToReturn = static_cast<std::int32_t>(*limit);
  cursor.Query(call.Collection, query.get(), 0, selector.get());
  return call;
}

TDocumentRef BuildShellCommand(const TShellCall& call) {
  switch (call.Kind) {
    case TShellKind::Count: {
      TDocumentRef command = BuildBSONDocument({"count", call.Collection});
      if (!call.Query.empty()) command->SetItem("query", JsonToNewDocument(call.Query));
      // Skip and limit are sent only when positive, so .skip(0) or .limit(0) leaves the count
      // unbounded.
      if (call.Skip && *call.Skip > 0) command->SetItem("skip", *call.Skip);
      if (call.Limit && *call.Limit > 0) command->SetItem("limit", *call.Limit);
      return command;
    }
    case TShellKind::Distinct: {
      TDocumentRef command = BuildBSONDocument({"distinct", call.Collection, "key", call.Field});
      if (!call.Query.empty()) command->SetItem("query", JsonToNewDocument(call.Query));
      return command;
    }
    case TShellKind::Aggregate: {
      // The pipeline text is parsed inside a wrapper object, because JsonToNewDocument builds a
      // document; the array is then read back from "pipeline".
      TDocumentRef holder = JsonToNewDocument("{\"pipeline\": " + call.Pipeline + "}");
      const TVarArray* stages = holder->Item("pipeline").Array();
      if (!stages) throw EShellTextError("aggregate takes an array of stages: " + call.Pipeline);
      for (const TVariant& stage : stages->Items)
        if (!stage.Document())
          throw EShellTextError("Every stage of aggregate must be an object: " + call.Pipeline);
      TDocumentRef command =
          BuildBSONDocument({"aggregate", call.Collection, "pipeline", holder->Item("pipeline")});
      // The empty cursor object asks for a cursor reply, which Start reads with ReadCursorReply.
      command->SetItem("cursor", NewBSONDocument());
      return command;
    }
    case TShellKind::RunCommand:
      return JsonToNewDocument(call.Command);
    case TShellKind::CollectionNames:
    case TShellKind::ShowCollections:
      // Both listing forms send the same listCollections command; Start shapes the reply
      // differently for each.
      return BuildBSONDocument({"listCollections", 1, "nameOnly", true});
    case TShellKind::Find:
    case TShellKind::FindOne:
      break;
  }
  // Reached only for the find kinds.
  throw EShellTextError("A find is run through a cursor, not as a command.");
}

std::string EvalText(TMongoWire& wire, const std::string& text) {
  TDocumentRef command = BuildBSONDocument({"eval", text});
  TDocumentRef reply = wire.Get("$cmd", command.get());
  const TVariant& value = reply->Item("retval");
  // A document retval prints as pretty JSON and any other non-null value goes through ValueJson;
  // with no retval, the whole reply is shown.
  if (IBSONDocument* document = value.Document()) return DocumentText(*document);
  if (!value.IsNull() && !value.IsEmpty()) return PrettyJson(ValueJson(value));
  return DocumentText(*reply);
}

bool ServerOffersEval(TMongoWire& wire) {
  try {
    TDocumentRef command = BuildBSONDocument({"listCommands", 1});
    TDocumentRef reply = wire.Command(*command);
    IBSONDocument* commands = reply->Item("commands").Document();
    // Eval counts as offered only when listCommands lists an "eval" entry; any EMongoException
    // counts as not offered.
    return commands && commands->Item("eval").Document() != nullptr;
  } catch (const EMongoException&) {
    return false;
  }
}

// alive_ is built from the wire, and Wire() and KillCommandCursor check it; document_ is the one
// buffer NextDocument refills for every document.
TShellRun::TShellRun(TMongoWire& wire, std::string text)
    : wire_(wire), alive_(wire), text_(std::move(text)), document_(NewBSONDocument()) {}

TMongoWire& TShellRun::Wire() {
  if (!alive_.Attached()) throw EMongoNotConnected("MongoWire: not connected");
  return wire_;
}

TShellRun::~TShellRun() {
  try {
    Close();
  } catch (...) {
    // The server ends idle cursors by itself.
  }
}

void TShellRun::Start() {
  const std::optional<TShellCall> call = ParseShellText(text_);
  if (!call) {
    // An unparsed text runs through eval only when the server lists that command, and its whole
    // result becomes one ready text.
    if (!ServerOffersEval(Wire()))
      throw EShellTextError(
          "The text is not understood, and the server has no eval command to "
          "run it. " +
          NotUnderstoodText());
    ready_.push_back(EvalText(Wire(), text_));
    return;
  }
  switch (call->Kind) {
    case TShellKind::Find:
    case TShellKind::FindOne: {
      cursor_ = std::make_unique<TMongoWireQuery>(Wire());
      const TShellCall find = ParseFindText(*cursor_, text_);
      // The cursor has already sent the query here; limit_ is 1 for findOne, otherwise the parsed
      // limit.
      limit_ = call->Kind == TShellKind::FindOne ? std::optional<std::int64_t>(1) : find.Limit;
      // limit(0) means no limit, as in the shell.
      if (limit_ && *limit_ == 0) limit_.reset();
      findDone_ = false;
      return;
    }
    case TShellKind::Aggregate: {
      TDocumentRef command = BuildShellCommand(*call);
      TDocumentRef reply = Wire().Command(*command);
      // A non-empty commandCollection_ marks a command-cursor run; NextDocument and AtEnd test for
      // it.
      commandCollection_ = call->Collection;
      ReadCursorReply(*reply, commandCursor_, batch_, "firstBatch");
      batchIndex_ = 0;
      return;
    }
    case TShellKind::CollectionNames:
    case TShellKind::ShowCollections: {
      TDocumentRef command = BuildShellCommand(*call);
      TDocumentRef reply = Wire().Command(*command);
      std::int64_t id = 0;
      std::vector<TVariant> batch;
      ReadCursorReply(*reply, id, batch, "firstBatch");
      TStringList names;
      for (;;) {
        for (const TVariant& item : batch)
          if (IBSONDocument* entry = item.Document()) names.push_back(entry->Item("name").ToText());
        // getMore is repeated until the server's id is 0, so every name is gathered before
        // sorting.
        if (id == 0) break;
        TDocumentRef more =
            BuildBSONDocument({"getMore", id, "collection", std::string("$cmd.listCollections")});
        TDocumentRef next = Wire().Command(*more);
        ReadCursorReply(*next, id, batch, "nextBatch");
      }
      std::sort(names.begin(), names.end());
      if (call->Kind == TShellKind::ShowCollections) {
        // show collections gives one text per name, while getCollectionNames gives one JSON array
        // text.
        ready_ = names;
      } else {
        TVarArray array;
        array.ElementType = varText;
        for (const std::string& name : names) array.Items.emplace_back(name);
        ready_.push_back(PrettyJson(ValueJson(TVariant(array))));
      }
      return;
    }
    case TShellKind::Count: {
      TDocumentRef command = BuildShellCommand(*call);
      TDocumentRef reply = Wire().Command(*command);
      std::int64_t n = 0;
      // A reply without an integer n throws instead of showing a count.
      if (!reply->Item("n").TryInt64(n)) throw EMongoException("MongoWire: invalid response");
      ready_.push_back(std::to_string(n));
      return;
    }
    case TShellKind::Distinct: {
      TDocumentRef command = BuildShellCommand(*call);
      TDocumentRef reply = Wire().Command(*command);
      ready_.push_back(PrettyJson(ValueJson(reply->Item("values"))));
      return;
    }
    case TShellKind::RunCommand: {
      TDocumentRef command = BuildShellCommand(*call);
      TDocumentRef reply = Wire().Command(*command);
      ready_.push_back(DocumentText(*reply));
      return;
    }
  }
}

bool TShellRun::NextDocument() {
  if (cursor_) {
    if (findDone_) return false;
    // Called only for its check, so a detached wire throws before the cursor is used.
    Wire();
    // Once shown_, counted by Next, reaches the limit, the cursor is closed instead of reading one
    // more document.
    if (limit_ && shown_ >= *limit_) {
      findDone_ = true;
      cursor_->Close();
      return false;
    }
    if (!cursor_->Next(document_.get())) {
      findDone_ = true;
      return false;
    }
    return true;
  }
  // With neither cursor, only ready_ texts exist, so no document follows.
  if (commandCollection_.empty()) return false;
  // A used-up batch triggers getMore, and an empty batch with a live id fetches again; an id of 0
  // ends the run.
  while (batchIndex_ >= batch_.size()) {
    if (commandCursor_ == 0) return false;
    TDocumentRef more =
        BuildBSONDocument({"getMore", commandCursor_, "collection", commandCollection_});
    TDocumentRef reply = Wire().Command(*more);
    ReadCursorReply(*reply, commandCursor_, batch_, "nextBatch");
    batchIndex_ = 0;
  }
  IBSONDocument* item = batch_[batchIndex_++].Document();
  if (!item) throw EMongoException("MongoWire: invalid response");
  // The item is copied into document_ through its bytes, so both cursor kinds leave the current
  // document in the same buffer.
  document_->LoadFromBytes(item->SaveToBytes());
  return true;
}

TStringList TShellRun::Next(int count) {
  // A count of 0 or less means no bound.
  const std::int64_t most = count > 0 ? count : LLONG_MAX;
  TStringList results;
  // Ready texts come first and count toward shown_ like documents; a count result gives one text
  // and shown_ 1.
  while (!ready_.empty() && static_cast<std::int64_t>(results.size()) < most) {
    results.push_back(std::move(ready_.front()));
    ready_.erase(ready_.begin());
    ++shown_;
  }
  while (static_cast<std::int64_t>(results.size()) < most && NextDocument()) {
    results.push_back(DocumentText(*document_));
    ++shown_;
  }
  return results;
}

bool TShellRun::AtEnd() const {
  if (!ready_.empty()) return false;
  // A find also counts as ended when the limit is reached before NextDocument has noticed: with
  // limit 100 and a page of 100, shown_ 100 ends it, so "More" is not offered.
  if (cursor_) return findDone_ || (limit_ && shown_ >= *limit_);
  // A command cursor ends only when its batch is used up and the server's id is 0.
  if (!commandCollection_.empty()) return batchIndex_ >= batch_.size() && commandCursor_ == 0;
  return true;
}

void TShellRun::KillCommandCursor() {
  if (commandCursor_ == 0) return;
  const std::int64_t id = commandCursor_;
  // The id is cleared before the kill, so a failing kill is not tried again by a later Close or
  // the destructor.
  commandCursor_ = 0;
  if (!alive_.Attached()) return;  // gone with the connection
  TDocumentRef kill = BuildBSONDocument({"killCursors", commandCollection_});
  kill->SetItem("cursors", TVarArray{varInt64, {TVariant(id)}});
  Wire().Command(*kill);
}

void TShellRun::Close() {
  // Marking the find done first makes later Next calls return no documents.
  findDone_ = true;
  if (cursor_) cursor_->Close();
  batch_.clear();
  batchIndex_ = 0;
  KillCommandCursor();
}

void RunShellText(TMongoWire& wire, const std::string& text, TStringList& lines, int count,
                  std::int64_t& shown) {
  lines.clear();
  shown = 0;
  TShellRun run(wire, text);
  run.Start();
  // A count of 0 or less asks Next for everything.
  lines = run.Next(count > 0 ? count : 0);
  shown = run.Shown();
  // The explicit Close lets its errors reach the caller, whereas the destructor's Close would
  // swallow them.
  run.Close();
}

}  // namespace vod
