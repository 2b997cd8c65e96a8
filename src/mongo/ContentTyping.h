#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vod {

class TBSONWriter;
class TDateFormatParser;
struct TValueNotes;

// What a field typed by content decided on the first value that needed it. The decisions hold
// for the writer's whole life (every item of a many-item run).
struct TMongoFieldDecision {
  enum class TDate : std::uint8_t { Undecided, NotDate, Iso, Format };
  enum class TKind : std::uint8_t { Undecided, Int64, Float, Bool, NotNumber };
  TDate Date = TDate::Undecided;
  // The detected format of a date field.
  std::string DateFormat;
  TKind Kind = TKind::Undecided;
};

// Types a text by its shape, for columns whose type says nothing (text columns when the session
// asks for it, sources that give no types): "{...}" and "[...]" as JSON (strict JSON, then the
// shell's flavour with unquoted keys and ISODate values), NumberInt(n) as int32, NumberLong(n)
// as int64 (a fraction makes it a double), ISODate("...") as a date; every other text by what
// its field's first value looked like: an ISO date-time (an offset names the instant: it is
// applied), a date in another detected format, a 64-bit integer, a floating-point number, a
// boolean, or text. A text in none of these shapes, or one that does not fit its field's kind,
// is stored as the string it is (a misfit is noted); texts in the special shapes of a document
// value (a GUID in braces, ObjectID("<24 hex digits>"), code and regular-expression markers) as
// that type.
class TContentTyper {
 public:
  TContentTyper();
  ~TContentTyper();
  TContentTyper(const TContentTyper&) = delete;
  TContentTyper& operator=(const TContentTyper&) = delete;

  // Writes text (not empty) as the value of key.
  void Encode(TBSONWriter& writer, std::string_view key, TMongoFieldDecision& decision,
              std::string_view text, TValueNotes& notes);

 private:
  void EncodeByDecision(TBSONWriter& writer, std::string_view key, TMongoFieldDecision& decision,
                        std::string_view text, TValueNotes& notes);
  void DecideDate(TMongoFieldDecision& decision, std::string_view text);

  std::unique_ptr<TDateFormatParser> dateParser_;
};

// The text of a content-typed value that fits nothing else: a text in one of the special shapes
// (a GUID in braces with valid digits, ObjectID("...") with 24 hex digits, the code and
// regular-expression markers) becomes that type, every other text a string.
void AppendContentText(TBSONWriter& writer, std::string_view key, std::string_view text);

}  // namespace vod
