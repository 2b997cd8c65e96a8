#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Readers of the texts PostgreSQL prints for its values (with DateStyle ISO): dates and time
// stamps, array literals and row (composite) literals. They work on views and keep work buffers
// of their own from value to value, so reading row after row does not allocate.
namespace vod {

// A date or time stamp as PostgreSQL prints it: "yyyy-mm-dd", then for time stamps
// " hh:mi:ss[.f...]", then for time stamps with time zone an offset "+hh[:mi[:ss]]", and " BC"
// for years before year 1. The year has four or more digits.
struct TPgStamp {
  enum class TForm : std::uint8_t { Date, Timestamp, TimestampTz };

  std::int64_t Year = 0;  // as printed: 44 for "0044-03-15 BC"
  int Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
  std::string_view Fraction;  // the digits after the decimal point of the seconds
  int OffsetSeconds = 0;      // east of UTC
  bool Bc = false;

  // The year in astronomical numbering (1 BC is year 0).
  std::int64_t AstronomicalYear() const { return Bc ? 1 - Year : Year; }
  // Milliseconds since 1970-01-01 00:00 UTC: the offset applied, digits below the millisecond
  // dropped (rounded towards the past).
  std::int64_t UnixMilliseconds() const;
};

// Reads text of the given form into stamp; false when text has another shape ("infinity",
// "-infinity", anything unexpected) or names no real date (month 13, February 30).
bool ParsePgStamp(std::string_view text, TPgStamp::TForm form, TPgStamp& stamp);

// Reads PostgreSQL's text form of an array, "{1,2,NULL}", "{{a,b},{c,d}}", "{\"x y\",z}" or with
// explicit bounds "[0:1]={7,8}", as a sequence of tokens, without recursion. Quoted elements
// lose their quotes and backslash escapes; an unquoted NULL (any case) is a null element.
class TPgArrayScanner {
 public:
  enum class TToken : std::uint8_t { Open, Close, Element, Null, End };

  // Starts reading text, whose elements are separated by delimiter.
  void Reset(std::string_view text, char delimiter = ',');
  // The next token. False when the text is not a well-formed array literal (the scanner then
  // stays at the fault).
  bool Next(TToken& token);
  // The text of the last Element token; valid until the next call of Next or Reset.
  std::string_view Element() const { return element_; }
  // The literal began with explicit bounds ("[0:1]=").
  bool HasBounds() const { return bounds_; }

 private:
  bool ReadElement(TToken& token);

  std::string_view text_;
  std::size_t pos_ = 0;
  char delimiter_ = ',';
  int depth_ = 0;
  bool started_ = false;
  bool justOpened_ = false;  // the last token opened an array
  bool afterItem_ = false;   // the last token was an element or closed an array
  bool bounds_ = false;
  std::string buffer_;
  std::string_view element_;
};

// Reads PostgreSQL's text form of a row, "(1,abc,)" or "(\"a, b\",\"x \"\"y\"\"\")", field by
// field. An empty field is NULL; a quoted empty field ("") is an empty text. Inside quotes a
// doubled quote stands for one; a backslash anywhere takes the next character as it is.
class TPgRecordScanner {
 public:
  enum class TToken : std::uint8_t { Field, Null, End };

  void Reset(std::string_view text);
  // The next token; false when the text is not a well-formed row literal.
  bool Next(TToken& token);
  // The text of the last Field token; valid until the next call of Next or Reset.
  std::string_view Field() const { return field_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  bool started_ = false;
  bool done_ = false;
  std::string buffer_;
  std::string_view field_;
};

}  // namespace vod
