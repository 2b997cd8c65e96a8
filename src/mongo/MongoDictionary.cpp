/*
 * Reads the target's catalogue through a connection it does not own. Database names come from
 * listDatabases on admin, collection names from listCollections and its cursor, and field names
 * from the first document of a collection. Each reader throws EMongoNotConnected when no
 * connection is set or the connection has no wire.
 */
#include "mongo/MongoDictionary.h"

#include "app/base/Log.h"
#include "mongo/JsonBSON.h"
#include "mongo/MongoConnection.h"
#include "mongo/MongoWireQuery.h"

namespace vod {
namespace {

TMongoConnection& Need(TMongoConnection* connection) {
  if (!connection) throw EMongoNotConnected("MongoWire: not connected");
  return *connection;
}

// Collects the "name" of each document in an array; a batch that is not an array, and items that
// are not documents, add nothing.
void AddNames(const TVariant& batch, TStringList& names) {
  if (const TVarArray* items = batch.Array())
    for (const TVariant& item : items->Items)
      if (IBSONDocument* doc = item.Document()) names.push_back(doc->Item("name").ToText());
}

}  // namespace

TStringList TMongoDictionary::GetDatabaseNames() {
  TMongoConnection& connection = Need(Connection);
  TMongoWire& wire = connection.GetWire();
  // The wire's database is switched to admin only for this command and restored whether it
  // succeeds or throws.
  const std::string saved = wire.Database();
  wire.SetDatabase("admin");
  std::string json;
  try {
    json = connection.RunCommand("{ listDatabases: 1 }");
  } catch (...) {
    wire.SetDatabase(saved);
    throw;
  }
  wire.SetDatabase(saved);
  TDocumentRef result = JsonToNewDocument(json);
  TStringList names;
  AddNames(result->Item("databases"), names);
  return names;
}

std::string TMongoDictionary::GetDatabaseName() const {
  return Connection ? Connection->Database : "";
}

TStringList TMongoDictionary::GetCollectionNames() {
  TMongoConnection& connection = Need(Connection);
  // Straight from the reply: no round trip through JSON text.
  TDocumentRef result = connection.GetWire().Command(*NewCommandDocument("listCollections", 1));
  TStringList names;
  IBSONDocument* cursor = result->Item("cursor").Document();
  // A reply without a cursor gives an empty list.
  if (!cursor) return names;
  AddNames(cursor->Item("firstBatch"), names);
  // A large catalogue comes in several batches.
  std::int64_t id = 0;
  std::string ns = cursor->Item("ns").ToText();
  cursor->Item("id").TryInt64(id);
  while (id != 0) {
    // getMore names the collection as the namespace after its first dot; for example "db.a.b"
    // gives "a.b", and a namespace without a dot is used whole.
    const std::string collection =
        ns.substr(ns.find('.') == std::string::npos ? 0 : ns.find('.') + 1);
    TDocumentRef more = NewCommandDocument("getMore", id);
    more->SetItem("collection", collection);
    TDocumentRef reply = connection.GetWire().Command(*more);
    IBSONDocument* next = reply->Item("cursor").Document();
    // A reply without a cursor ends the walk with the names read so far.
    if (!next) break;
    AddNames(next->Item("nextBatch"), names);
    // A missing or unreadable id counts as 0 and ends the loop.
    id = 0;
    next->Item("id").TryInt64(id);
  }
  return names;
}

TStringList TMongoDictionary::GetFieldNames(const std::string& collection) {
  TMongoConnection& connection = Need(Connection);
  TStringList names;
  TMongoWireQuery query(connection.GetWire());
  query.NumberToReturn = 1;
  query.Query(collection, nullptr, 0, nullptr);
  // Errors raised while issuing the query are not caught; only reading the document is guarded.
  try {
    TDocumentRef document = NewBSONDocument();
    if (query.Next(document.get())) {
      // The document goes through JSON text and back before its top-level keys are listed in
      // order.
      TDocumentRef parsed = JsonToNewDocument(DocumentToJson(*document));
      parsed->ForEach([&](const std::string& key, const TVariant&) { names.push_back(key); });
    }
  } catch (const std::exception& e) {
    GlobalLogger().Debug("TMongoDictionary.GetFieldNames(" + collection + ")" + e.what());
  }
  return names;
}

}  // namespace vod
