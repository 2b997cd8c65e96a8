#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/Exception.h"

namespace vod {

// The shell forms the query window understands.
enum class TShellKind {
  Find,             // db.c.find(q, p) with .sort(s), .skip(n), .limit(n)
  FindOne,          // db.c.findOne(q, p)
  Count,            // db.c.countDocuments(q), db.c.count(q), db.c.find(q).count(),
                    // db.c.estimatedDocumentCount()
  Aggregate,        // db.c.aggregate([stages])
  Distinct,         // db.c.distinct("field", q)
  RunCommand,       // db.runCommand({...}) or db.runCommand("name")
  CollectionNames,  // db.getCollectionNames()
  ShowCollections,  // show collections (or show tables)
};

// One understood shell text. Object and array arguments are kept as their JSON text (shell
// flavoured, read by JsonToNewDocument); an empty text is an argument that was not given.
struct TShellCall {
  TShellKind Kind = TShellKind::Find;
  std::string Collection;
  std::string Query;       // object
  std::string Projection;  // object
  std::string Sort;        // object
  std::optional<std::int64_t> Skip;
  std::optional<std::int64_t> Limit;
  std::string Pipeline;  // array
  std::string Field;     // distinct's field
  std::string Command;   // runCommand's object
};

// A text that has the shape of an understood form but whose arguments are wrong.
class EShellTextError : public Exception {
 public:
  using Exception::Exception;
};

// The understood form of text, or nothing when text has none of the shapes (it is then offered
// to the server's eval command when the server still has one). Wrong arguments of an understood
// shape raise EShellTextError naming what is wrong. A trailing ";" and .pretty() / .toArray()
// are allowed; the collection is given as db.<name>, db["<name>"] or db.getCollection("<name>").
std::optional<TShellCall> ParseShellText(std::string_view text);

// What the window says about a text it does not understand.
std::string NotUnderstoodText();

// The arguments of a call, split at the commas outside brackets, braces, parentheses and quoted
// texts, each trimmed. "" gives no argument.
std::vector<std::string> SplitArguments(std::string_view arguments);

}  // namespace vod
