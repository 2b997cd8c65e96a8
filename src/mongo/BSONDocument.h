#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mongo/BSONIterator.h"
#include "mongo/MongoErrors.h"
#include "mongo/Variant.h"

namespace vod {

class TBSONWriter;

// Text forms that stand for BSON values without a plain counterpart. A text written in one of
// these shapes is stored as that BSON type, and a value of that type reads back in this shape:
//   ObjectId             ObjectID("<24 hex digits>")
//   GUID (binary 4)      {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
//   JavaScript code      kCodeMarker + code
//   regular expression   kRegexMarker + "/" + pattern + "/" + options
inline constexpr std::string_view kObjectIdPrefix = "ObjectID(\"";
inline constexpr std::string_view kObjectIdSuffix = "\")";
inline constexpr std::string_view kCodeMarker =
    "\xEF\xBF\xB1"
    "bsonJavaScriptCode"
    "\xEF\xBF\xB2";
inline constexpr std::string_view kRegexMarker =
    "\xEF\xBF\xB1"
    "bsonRegEx"
    "\xEF\xBF\xB2";

// Deepest nesting of documents and arrays that is read or written.
inline constexpr int kMaxBSONNesting = 400;

struct TKeyValue {
  std::string Key;
  TVariant Value;
};

// An ordered document: keys in insertion order, values of the kinds of TVariant.
//
// Keys once assigned keep their slot: a reload (Load) that lacks a key makes it invisible (reads
// give Null, Save skips it) until it is assigned again, when it reappears at its old position.
// Embedded documents are reloaded in place, so a loop that loads many results into one document
// allocates only once.
class IBSONDocument {
 public:
  IBSONDocument() = default;
  IBSONDocument(const IBSONDocument&) = delete;
  IBSONDocument& operator=(const IBSONDocument&) = delete;
  virtual ~IBSONDocument() = default;

  // The value of a present key, otherwise Null. Never fails.
  virtual const TVariant& Item(std::string_view key) const = 0;
  // The stored value of a present key for changing it in place, or null.
  virtual TVariant* Find(std::string_view key) = 0;
  bool Contains(std::string_view key) { return Find(key) != nullptr; }
  // Inserts or replaces; the key becomes present and the document dirty. Null keeps the key
  // (Save leaves it out at document level).
  virtual void SetItem(std::string_view key, TVariant value) = 0;
  // Present elements in insertion order.
  virtual std::vector<TKeyValue> ToKeyValueArray() const = 0;
  virtual void ForEach(
      const std::function<void(const std::string&, const TVariant&)>& visit) const = 0;
  // Number of present elements.
  virtual std::size_t Count() const = 0;
  // The first present key (the command name of a command document), or empty.
  virtual std::string FirstKey() const = 0;
  // Clears dirty; documents held as values are emptied by their own Clear (the objects stay for
  // reuse), every other value becomes Empty; keys and slots stay.
  virtual void Clear() = 0;
  virtual bool IsDirty() const = 0;

  // Reads one document at the reader's position and moves past it. Malformed or truncated input
  // raises EBSONException (or EInvalidOperation for element types that are not supported);
  // nothing is read outside the buffer.
  virtual void Load(TBSONReader& reader) = 0;
  // Appends the present elements as one document.
  virtual void Save(TBSONWriter& writer, bool clearDirty) = 0;
  // Raises EInvalidOperation "Not implemented".
  virtual std::uint64_t GetSizeMax() const = 0;

  // Load from a buffer that holds exactly one document.
  void LoadFromBytes(std::string_view bson);
  // Save into a new buffer.
  std::string SaveToBytes(bool clearDirty = false);
};

TDocumentRef NewBSONDocument();

// Builds a document from a flat list: key, value, key, value, ...; a key followed by "[" opens
// an embedded document that a later "]" closes, for example
//   BuildBSONDocument({"a", 1, "b", "[", "c", 2, "]", "d", 3})  ->  {a: 1, b: {c: 2}, d: 3}
// Unbalanced "[" close at the end.
TDocumentRef BuildBSONDocument(const std::vector<TVariant>& list);
inline TDocumentRef BuildBSONDocument(std::initializer_list<TVariant> list) {
  return BuildBSONDocument(std::vector<TVariant>(list));
}
// A document of one member, its value taken as it is: for commands that name a collection or a
// user, whose name may be "[" (which BuildBSONDocument would read as an embedded document).
TDocumentRef NewCommandDocument(std::string_view command, TVariant value);

// Helper for arrays of values.
TVarArray MakeVarArray(std::vector<TVariant> items);

}  // namespace vod
