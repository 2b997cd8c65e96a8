/*
 * Turns shell-flavoured JSON into documents and documents back into compact JSON, both without
 * recursion. TJsonParser moves a byte cursor through the text and keeps a stack of open
 * containers: object members are set straight into their document as they are read, while array
 * elements pile up in one shared vector until their array closes, when they are moved into a typed
 * array and stored in the parent. Each array's element kind is merged as values arrive, and
 * integer arrays are converted to that common kind when they close. TJsonEncoder walks a stack of
 * frames of key/value pairs or array items, and a nested value pushes a frame rather than
 * recursing. The free functions at the end wrap both classes.
 */
#include "mongo/JsonBSON.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <vector>

#include "app/base/TextUtils.h"
#include "app/base/Utf8.h"

namespace vod {
namespace {

// Parser and encoder both count their open frames against this limit, so both refuse the same
// depth.
constexpr int kMaxJsonNesting = kMaxBSONNesting;

// Any byte up to 32 counts as blank, so control characters separate tokens like spaces; the
// unsigned cast keeps UTF-8 bytes (128 and up) from counting as blank.
bool IsBlank(char c) {
  return static_cast<unsigned char>(c) <= 32;
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsIntegerKind(TVarType t) {
  return t == varInt8 || t == varUInt8 || t == varInt16 || t == varUInt16 || t == varInt32 ||
         t == varUInt32 || t == varInt64 || t == varUInt64;
}

// The common kind of an array after a value of kind next joins values of kind gathered.
TVarType MergeKind(TVarType gathered, TVarType next) {
  // Only narrower integers join a wider gathered kind, so order matters: [200, 1] gives int32 then
  // int16 and stays int32, while [1, 200] gives int16 then int32 and becomes varVariant. An int64
  // array absorbs any integer kind, and any mix with non-integers becomes varVariant.
  if (gathered == next) return gathered;
  if (gathered == varInt16 && (next == varInt8 || next == varUInt8)) return gathered;
  if (gathered == varInt32 &&
      (next == varInt16 || next == varInt8 || next == varUInt8 || next == varUInt16))
    return gathered;
  if (gathered == varInt64 && IsIntegerKind(next)) return gathered;
  return varVariant;
}

// Values that are not integers come back unchanged. The cast cannot lose digits: kind is the
// array's merged kind, and ReadNumber only gives int16 below 128 and int32 below 2^31, so every
// value already fits it.
TVariant ConvertInteger(const TVariant& value, TVarType kind) {
  std::int64_t v = 0;
  if (!value.TryInt64(v)) return value;
  switch (kind) {
    case varInt16:
      return static_cast<std::int16_t>(v);
    case varInt32:
      return static_cast<std::int32_t>(v);
    case varInt64:
      return v;
    default:
      return value;
  }
}

// Used once per text: the cursor, the container stack and the pending array values all belong to
// one parse.
class TJsonParser {
 public:
  explicit TJsonParser(std::string_view text) : text_(text) {}

  // Each pass closes whatever containers end here, then reads one comma, key and value. A value
  // that opens a container only pushes a frame, so the loop handles any depth up to the limit
  // without recursion. The loop ends when the root object's frame is popped.
  void Parse(IBSONDocument& document, std::size_t& endPosition) {
    SkipBlanks();
    if (AtEnd() || Peek() != '{') Fail("JSON doesn't define an object, \"{\" expected.");
    ++p_;
    // The root frame receives members directly into the caller's document, so members assigned
    // before a failure stay in it.
    stack_.push_back(Frame{true, &document, nullptr, "", 0, varVariant, true});
    for (;;) {
      // Close containers while the next character closes the innermost one.
      while (!stack_.empty()) {
        SkipBlanks();
        // Leaving with frames still open lets the check below report how many containers were left
        // unclosed.
        if (AtEnd()) break;
        const Frame& f = stack_.back();
        if ((f.IsObject && Peek() == '}') || (!f.IsObject && Peek() == ']')) {
          ++p_;
          Close();
        } else {
          break;
        }
      }
      if (stack_.empty()) break;
      if (AtEnd()) NotClosed();
      Frame& frame = stack_.back();
      // First is cleared before the element is read, so every later element needs a comma before
      // it, and blanks may surround the comma.
      if (!frame.First) {
        if (Peek() != ',') Fail("JSON element not delimited by comma");
        ++p_;
        SkipBlanks();
        if (AtEnd()) NotClosed();
      }
      frame.First = false;
      // Array elements have no key; the empty key is passed along only so that a container opened
      // inside an array records it.
      std::string key;
      if (frame.IsObject) {
        key = ReadKey();
        SkipBlanks();
        if (AtEnd()) NotClosed();
        if (Peek() != ':') Fail("JSON key, value not separated by colon");
        ++p_;
      }
      ReadValue(key);
    }
    endPosition = CharPosition(p_);
  }

  std::size_t BytePosition() const { return p_; }
  // The number of UTF-8 characters before byteOffset, plus one for the 1-based positions used in
  // messages.
  std::size_t CharPosition(std::size_t byteOffset) const {
    return utf8::Length(text_.substr(0, byteOffset)) + 1;
  }

 private:
  struct Frame {
    bool IsObject;
    IBSONDocument* Doc;   // object frames: the receiving document
    TDocumentRef Holder;  // keeps a document opened inside an array alive
    std::string Key;      // key under which the container was opened in its parent
    // Index in values_ where this array's elements begin; elements of enclosing arrays sit before
    // it.
    std::size_t ValuesStart;
    // The merged kind of the elements read so far; it is only used once at least one element is
    // present.
    TVarType Kind;
    bool First;
  };

  bool AtEnd() const { return p_ >= text_.size(); }
  char Peek() const { return text_[p_]; }
  void SkipBlanks() {
    while (!AtEnd() && IsBlank(text_[p_])) ++p_;
  }

  // Reports how many containers were still open when the text ran out.
  [[noreturn]] void NotClosed() const {
    throw EJsonDecodeException("JSON with " + std::to_string(stack_.size()) +
                               " objects or arrays not closed");
  }

  [[noreturn]] void Fail(const std::string& message) const {
    // Context: the position of the offending character, up to eight characters before it, the
    // character itself between markers, and the eight characters after it.
    const std::u32string before = utf8::ToU32(text_.substr(0, std::min(p_, text_.size())));
    // Characters, not bytes, are counted, so the reported position matches what an editor shows
    // for UTF-8 text.
    const std::size_t position = before.size() + 1;
    std::string context = "\r\n(#" + std::to_string(position) + ")\"";
    if (before.size() <= 8) {
      context += utf8::FromU32(before);
    } else {
      context += "..." + utf8::FromU32(std::u32string_view(before).substr(before.size() - 8));
    }
    context += " >>> ";
    std::string rest(p_ < text_.size() ? text_.substr(p_) : std::string_view());
    context += utf8::Substr(rest, 0, 1);
    context += " <<< ";
    context += utf8::Substr(rest, 1, 8);
    context += "\"";
    throw EJsonDecodeException(message + context);
  }

  // Matches word byte by byte and fails at the first mismatch, so the error context points at the
  // offending character.
  void Expect(std::string_view word, const char* message) {
    for (char c : word) {
      if (AtEnd() || Peek() != c) Fail(message);
      ++p_;
    }
  }

  static void AppendCodeUnit(std::string& out, std::uint32_t unit, std::uint32_t& pendingHigh) {
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (pendingHigh) utf8::Append(out, 0xFFFD);
      pendingHigh = unit;
      return;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      if (pendingHigh) {
        utf8::Append(out, 0x10000 + ((pendingHigh - 0xD800) << 10) + (unit - 0xDC00));
        pendingHigh = 0;
      } else {
        utf8::Append(out, 0xFFFD);  // a lone low surrogate has no UTF-8 form
      }
      return;
    }
    if (pendingHigh) {
      utf8::Append(out, 0xFFFD);
      pendingHigh = 0;
    }
    utf8::Append(out, unit);
  }

  // At the opening double quote: the decoded text up to the closing one.
  std::string ReadString() {
    ++p_;
    std::string out;
    std::uint32_t pendingHigh = 0;
    const auto flush = [&] {
      if (pendingHigh) {
        utf8::Append(out, 0xFFFD);
        pendingHigh = 0;
      }
    };
    for (;;) {
      if (AtEnd()) NotClosed();
      const char c = Peek();
      if (c == '"') {
        flush();
        ++p_;
        return out;
      }
      if (c != '\\') {
        flush();
        // Unescaped bytes are copied as they are, so UTF-8 passes through unchanged.
        out += c;
        ++p_;
        continue;
      }
      ++p_;
      if (AtEnd()) NotClosed();
      const char e = Peek();
      if (e != 'u') flush();
      switch (e) {
        case '"':
        case '/':
        case '\\':
          out += e;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          std::uint32_t unit = 0;
          for (int i = 0; i < 4; ++i) {
            ++p_;
            if (AtEnd()) NotClosed();
            const char h = Peek();
            std::uint32_t digit = 0;
            // Digits give 0 to 9, and the letter mapping gives 10 to 15 for 'a' to 'f' in either
            // case.
            if (IsDigit(h))
              digit = static_cast<std::uint32_t>(h - '0');
            else if (IsLetter(h))
              digit = (static_cast<std::uint32_t>(h) & 31) + 9;
            else
              Fail("JSON Invalid espace sequence");
            // The mask keeps the unit to 16 bits whatever the digits were.
            unit = ((unit << 4) + digit) & 0xFFFF;
          }
          AppendCodeUnit(out, unit, pendingHigh);
          break;
        }
        default:
          Fail("JSON Unknown escape sequence");
      }
      // The cursor sits on the escape's last character; this steps past it.
      ++p_;
    }
  }

  // An unquoted key runs up to a blank, colon or quote, so it is empty when the colon comes first.
  std::string ReadKey() {
    if (Peek() == '"') return ReadString();
    const std::size_t start = p_;
    while (!AtEnd() && !IsBlank(Peek()) && Peek() != ':' && Peek() != '"') ++p_;
    return std::string(text_.substr(start, p_ - start));
  }

  // An integer gets the narrowest kind that holds it: 5 is int16, 200 is int32, 3000000000 is
  // int64. A negative integer is never int16, so -5 is int32. Anything with a fraction or
  // exponent, or any integer too large for int64, goes to from_chars as a double.
  TVariant ReadNumber() {
    const std::size_t start = p_;
    bool negative = false;
    if (Peek() == '-') {
      negative = true;
      ++p_;
    }
    std::uint64_t value = 0;
    bool overflow = false;
    while (!AtEnd() && IsDigit(Peek())) {
      const auto digit = static_cast<std::uint64_t>(Peek() - '0');
      // Flags an integer beyond 64 bits, so it is read as a double rather than wrapped.
      if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) overflow = true;
      value = value * 10 + digit;
      ++p_;
    }
    bool isFloat = false;
    if (!AtEnd() && (Peek() == '.' || Peek() == 'E' || Peek() == 'e')) {
      isFloat = true;
      ++p_;
      // After the first '.', 'e' or 'E', signs and further exponent letters are also taken in;
      // from_chars then rejects any malformed result.
      while (!AtEnd() &&
             (IsDigit(Peek()) || Peek() == '+' || Peek() == '-' || Peek() == 'E' || Peek() == 'e'))
        ++p_;
    }
    // 2^63: a negative number may reach it, since -2^63 is the smallest int64, but a positive one
    // must stay below it.
    constexpr std::uint64_t kLimit = static_cast<std::uint64_t>(1) << 63;
    // Integers that do not fit 64 bits are read as floating-point numbers instead of wrapping.
    if (!isFloat && !overflow && (negative ? value <= kLimit : value < kLimit)) {
      if (negative) {
        // 2^63 cannot be negated inside int64, so that one case is built from the minimum
        // directly.
        const std::int64_t v = value == kLimit ? std::numeric_limits<std::int64_t>::min()
                                               : -static_cast<std::int64_t>(value);
        if (value < (static_cast<std::uint64_t>(1) << 31)) return static_cast<std::int32_t>(v);
        return v;
      }
      if (value < 128) return static_cast<std::int16_t>(value);
      if (value < (static_cast<std::uint64_t>(1) << 31)) return static_cast<std::int32_t>(value);
      return static_cast<std::int64_t>(value);
    }
    const std::string_view number = text_.substr(start, p_ - start);
    double d = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), d);
    if (ec != std::errc() || end != number.data() + number.size())
      throw EConvertError("'" + std::string(number) + "' is not a valid floating point value");
    return d;
  }

  TVariant ReadIsoDateValue() {
    Expect("ISODate(\"", "JSON ISODate misspelled");
    const std::size_t start = p_;
    while (!AtEnd() && Peek() != '"') ++p_;
    const std::string inner(text_.substr(start, p_ - start));
    Expect("\")", "JSON ISODate misspelled");
    // ReadIsoDate locates its fields by searching for the markers, so the whole literal is rebuilt
    // around the quoted text.
    return ReadIsoDate("ISODate(\"" + inner + "\")");
  }

  // The argument text runs up to the first ')', and the cursor is left just past it.
  TVariant ReadNewDateValue() {
    Expect("new Date(", "JSON Date misspelled");
    const std::size_t start = p_;
    while (!AtEnd() && Peek() != ')') ++p_;
    if (AtEnd()) Fail("JSON Date misspelled");
    const std::string inner(text_.substr(start, p_ - start));
    ++p_;
    return ReadNewDate(inner);
  }

  void ReadValue(const std::string& key) {
    SkipBlanks();
    if (AtEnd()) NotClosed();
    // Each value type is picked by its first character; 'n' needs the second one as well, "nu" for
    // null and "ne" for new Date.
    const char c = Peek();
    TVariant value;
    switch (c) {
      case '"':
        value = ReadString();
        break;
      case 'I':
        value = ReadIsoDateValue();
        break;
      case 'n':
        if (p_ + 1 < text_.size() && text_[p_ + 1] == 'u') {
          Expect("null", "JSON null misspelled");
          value = TVariant::Null();
        } else if (p_ + 1 < text_.size() && text_[p_ + 1] == 'e') {
          value = ReadNewDateValue();
        } else {
          Fail("JSON Unrecognized value type");
        }
        break;
      case 't':
        Expect("true", "JSON true misspelled");
        value = true;
        break;
      case 'f':
        Expect("false", "JSON false misspelled");
        value = false;
        break;
      case '{':
        // Containers are not stored here: an object is attached when it opens, and an array is
        // stored when it closes.
        OpenObject(key);
        ++p_;
        return;
      case '[':
        // The depth check comes before the push, so the stack never holds more frames than the
        // limit.
        if (static_cast<int>(stack_.size()) >= kMaxJsonNesting) Fail("JSON nested too deeply");
        stack_.push_back(Frame{false, nullptr, nullptr, key, values_.size(), varVariant, true});
        ++p_;
        return;
      default:
        if (c == '-' || IsDigit(c)) {
          value = ReadNumber();
          break;
        }
        Fail("JSON Unrecognized value type");
    }
    Store(key, std::move(value));
  }

  // Under an object key, members merge into a document the key already holds, and otherwise go
  // into a new one. Inside an array, the new document is appended at once so that it keeps its
  // place among the elements, and it is filled later through the raw pointer.
  void OpenObject(const std::string& key) {
    if (static_cast<int>(stack_.size()) >= kMaxJsonNesting) Fail("JSON nested too deeply");
    Frame& parent = stack_.back();
    if (parent.IsObject) {
      // Members of an object go into a document that the key already holds.
      IBSONDocument* existing = parent.Doc->Item(key).Document();
      if (existing) {
        // The existing value is set again on the same key, so its members are merged rather than
        // replaced.
        parent.Doc->SetItem(key, parent.Doc->Item(key));  // marks the key present and dirty
        stack_.push_back(Frame{true, existing, nullptr, key, 0, varVariant, true});
        return;
      }
      TDocumentRef child = NewBSONDocument();
      parent.Doc->SetItem(key, child);
      stack_.push_back(Frame{true, child.get(), nullptr, key, 0, varVariant, true});
      return;
    }
    TDocumentRef child = NewBSONDocument();
    IBSONDocument* raw = child.get();
    AppendToArray(parent, TVariant(child));
    stack_.push_back(Frame{true, raw, nullptr, key, 0, varVariant, true});
  }

  void AppendToArray(Frame& array, TVariant value) {
    const TVarType kind = value.VarType();
    // The first element of an array sets the kind; each later one is merged with it.
    if (values_.size() == array.ValuesStart)
      array.Kind = kind;
    else
      array.Kind = MergeKind(array.Kind, kind);
    if (values_.size() == values_.capacity()) values_.reserve(values_.size() + 32);
    values_.push_back(std::move(value));
  }

  void Store(const std::string& key, TVariant value) {
    Frame& frame = stack_.back();
    if (frame.IsObject)
      frame.Doc->SetItem(key, std::move(value));
    else
      AppendToArray(frame, std::move(value));
  }

  // Objects need nothing more when they close, because their members were set as they were read.
  // An array moves its elements from ValuesStart onward into a typed array and truncates values_
  // back to that point, so the parent array's elements continue from there. An empty array gets
  // the kind varVariant.
  void Close() {
    Frame frame = std::move(stack_.back());
    stack_.pop_back();
    if (frame.IsObject) return;
    TVarArray array;
    array.ElementType = frame.ValuesStart == values_.size() ? varVariant : frame.Kind;
    array.Items.reserve(values_.size() - frame.ValuesStart);
    for (std::size_t i = frame.ValuesStart; i < values_.size(); ++i)
      array.Items.push_back(IsIntegerKind(array.ElementType)
                                ? ConvertInteger(values_[i], array.ElementType)
                                : std::move(values_[i]));
    values_.resize(frame.ValuesStart);
    if (stack_.empty()) return;
    Store(frame.Key, TVariant(std::move(array)));
  }

  std::string_view text_;
  std::size_t p_ = 0;
  std::vector<Frame> stack_;
  std::vector<TVariant> values_;
};

// --- encoding ---

class TJsonEncoder {
 public:
  // Each frame holds a snapshot of an object's pairs, or a pointer to an array, plus Next, the
  // index of the next element. A comma comes before every element but the first. A frame closes
  // its bracket when Next reaches its count.
  std::string Encode(IBSONDocument& document) {
    out_ += '{';
    frames_.push_back(Frame{true, document.ToKeyValueArray(), nullptr, 0, TVariant()});
    while (!frames_.empty()) {
      Frame& frame = frames_.back();
      const std::size_t count = frame.IsObject ? frame.Pairs.size() : frame.Array->Items.size();
      if (frame.Next >= count) {
        out_ += frame.IsObject ? '}' : ']';
        frames_.pop_back();
        continue;
      }
      const std::size_t index = frame.Next++;
      if (index > 0) out_ += ',';
      if (frame.IsObject) {
        AppendJsonString(out_, frame.Pairs[index].Key, kJsonEncoderEscaping);
        out_ += ':';
        // Copy: writing may push a frame and move the vector of frames.
        const TVariant value = std::move(frame.Pairs[index].Value);
        WriteValue(value);
      } else {
        WriteValue(frame.Array->Items[index]);
      }
    }
    // The output is moved out, so each encoder writes one document.
    return std::move(out_);
  }

 private:
  struct Frame {
    bool IsObject;
    std::vector<TKeyValue> Pairs;
    const TVarArray* Array;
    std::size_t Next;
    // A copy of the array's variant, so that Array points into storage the frame itself owns.
    TVariant ArrayHolder;  // keeps an array taken from an object's pairs alive
  };

  // The trail used in error messages: the key or index being written at each level, such as  "a"
  // #2, taken as Next - 1 because Next has already moved past it.
  std::string Path() const {
    std::string path;
    for (const Frame& f : frames_) {
      const std::size_t index = f.Next == 0 ? 0 : f.Next - 1;
      if (f.IsObject)
        path += " \"" + (index < f.Pairs.size() ? f.Pairs[index].Key : std::string()) + "\"";
      else
        path += " #" + std::to_string(index);
    }
    return path;
  }

  void PushArray(const TVariant& value) {
    if (static_cast<int>(frames_.size()) >= kMaxJsonNesting)
      throw EJsonEncodeException("JSON nested too deeply" + Path());
    Frame frame{false, {}, nullptr, 0, value};
    frames_.push_back(std::move(frame));
    // The pointer is taken after the frame is in the vector, so it points into the stored holder,
    // not into the local that was moved from.
    frames_.back().Array = frames_.back().ArrayHolder.Array();
    out_ += '[';
  }

  // Binary data is written as a JSON array of byte values from 0 to 255.
  void WriteBytes(const TBinary& binary) {
    out_ += '[';
    for (std::size_t i = 0; i < binary.Data.size(); ++i) {
      if (i > 0) out_ += ',';
      out_ += std::to_string(static_cast<unsigned char>(binary.Data[i]));
    }
    out_ += ']';
  }

  // Scalars are written at once. Arrays and documents only push a frame and write their opening
  // bracket, and Encode's loop writes their contents. uint64 values and empty variants raise an
  // error, and dates are written as quoted ISO text.
  void WriteValue(const TVariant& value) {
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, TNull>) {
            out_ += "null";
          } else if constexpr (std::is_same_v<T, bool>) {
            out_ += v ? "true" : "false";
          } else if constexpr (std::is_same_v<T, std::uint64_t> ||
                               std::is_same_v<T, std::monostate>) {
            throw EJsonEncodeException("Unsupported variant type " + VarTypeHex(value.VarType()) +
                                       Path());
          } else if constexpr (std::is_integral_v<T>) {
            out_ += std::to_string(v);
          } else if constexpr (std::is_floating_point_v<T>) {
            out_ += FormatDouble(static_cast<double>(v));
          } else if constexpr (std::is_same_v<T, TDateValue>) {
            out_ += '"' + v.IsoText() + '"';
          } else if constexpr (std::is_same_v<T, std::string>) {
            AppendJsonString(out_, v, kJsonEncoderEscaping);
          } else if constexpr (std::is_same_v<T, TBinary>) {
            WriteBytes(v);
          } else if constexpr (std::is_same_v<T, TArrayBox>) {
            PushArray(value);
          } else if constexpr (std::is_same_v<T, TDocumentRef>) {
            if (!v) {
              out_ += "null";
              return;
            }
            if (static_cast<int>(frames_.size()) >= kMaxJsonNesting)
              throw EJsonEncodeException("JSON nested too deeply" + Path());
            frames_.push_back(Frame{true, v->ToKeyValueArray(), nullptr, 0, TVariant()});
            out_ += '{';
          } else if constexpr (std::is_same_v<T, TTimestamp>) {
            out_ += std::to_string(v.AsInt64());
          } else if constexpr (std::is_same_v<T, TMinKey>) {
            out_ += "{\"$minKey\":1}";
          } else if constexpr (std::is_same_v<T, TMaxKey>) {
            out_ += "{\"$maxKey\":1}";
          } else {
            // ObjectId, regular expression, code and symbol in their text forms.
            AppendJsonString(out_, value.ToText(), kJsonEncoderEscaping);
          }
        },
        value.Value());
  }

  std::string out_;
  std::vector<Frame> frames_;
};

}  // namespace

TDocumentRef JsonToNewDocument(std::string_view text) {
  TDocumentRef document = NewBSONDocument();
  LoadJsonInto(text, *document);
  return document;
}

// Parses the text, then checks that only blanks follow it; the message gives the 1-based character
// position of the first other character.
void LoadJsonInto(std::string_view text, IBSONDocument& document) {
  TJsonParser parser(text);
  std::size_t end = 0;
  parser.Parse(document, end);
  for (std::size_t i = parser.BytePosition(); i < text.size(); ++i)
    if (!IsBlank(text[i]))
      throw EJsonDecodeException("JSON with unexpected data past end #" +
                                 std::to_string(parser.CharPosition(i)));
}

// Unlike LoadJsonInto, text after the object is left unchecked, and its position is returned
// through endPosition.
void ParseJsonObject(std::string_view text, IBSONDocument& document, std::size_t& endPosition) {
  TJsonParser parser(text);
  parser.Parse(document, endPosition);
}

std::string DocumentToJson(IBSONDocument& document) {
  TJsonEncoder encoder;
  return encoder.Encode(document);
}

// When the text has a 'T', the quoted part is cut before "Z\")" or else at the first '+', so an
// offset is never read. The fields are then taken at fixed offsets: year 0 to 3, month 5, day 8,
// hour 11, minute 14, second 17, fraction 20.
TDateValue ReadIsoDate(std::string_view text) {
  const bool hasTime = text.find('T') != std::string_view::npos;
  std::string_view endMarker = "\")";
  if (hasTime) {
    if (text.find("Z\")") != std::string_view::npos)
      endMarker = "Z\")";
    else if (text.find('+') != std::string_view::npos)
      endMarker = "+";
  }
  constexpr std::string_view startMarker = "ISODate(\"";
  std::string_view inner;
  const std::size_t start = text.find(startMarker);
  if (start != std::string_view::npos) {
    inner = text.substr(start + startMarker.size());
    const std::size_t end = inner.find(endMarker);
    if (end != std::string_view::npos) inner = inner.substr(0, end);
  }
  const auto part = [&](std::size_t from, std::size_t count) {
    return from < inner.size() ? inner.substr(from, count) : std::string_view();
  };
  const int year = StrToInt(part(0, 4));
  const int month = StrToInt(part(5, 2));
  const int day = StrToInt(part(8, 2));
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  if (hasTime) {
    hour = StrToIntDef(part(11, 2), 0);
    minute = StrToIntDef(part(14, 2), 0);
    second = StrToIntDef(part(17, 2), 0);
    // A fraction of ".25" gives 2 * 100 + 5 * 10 = 250 milliseconds.
    if (text.find('.') != std::string_view::npos && part(19, 1) == ".") {
      // Fractions of a second: up to three digits count, "5" meaning 500 ms.
      std::string_view digits = part(20, 3);
      std::size_t n = 0;
      while (n < digits.size() && IsDigit(digits[n])) ++n;
      int scale = 100;
      for (std::size_t i = 0; i < n; ++i, scale /= 10) millisecond += (digits[i] - '0') * scale;
    }
  }
  return TDateValue::FromParts(year, month, day, hour, minute, second, millisecond);
}

// The three numbers go to FromParts as year, month and day, unchanged.
TDateValue ReadNewDate(std::string_view text) {
  const TStringList parts = SplitText(text, ",");
  const auto number = [&](std::size_t i) {
    return StrToInt(i < parts.size() ? Trim(parts[i]) : std::string());
  };
  return TDateValue::FromParts(number(0), number(1), number(2));
}

}  // namespace vod
