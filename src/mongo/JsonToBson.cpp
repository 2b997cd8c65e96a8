/*
 * Converts one JSON text into BSON through the writer in a single left-to-right pass, with no
 * recursion. Value writes scalars at once; for a container it opens it in the writer and pushes a
 * frame, and Run's loop then reads members or elements until the matching bracket pops that frame.
 * Member names and decoded strings go to two separate thread-local buffers, which are reused from
 * call to call. AppendJsonValue records the writer's size, depth and the note counts beforehand,
 * and restores all three when parsing fails, so a rejected value leaves no partial output.
 */
#include "mongo/JsonToBson.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <vector>

#include "app/base/Exception.h"
#include "app/base/TextUtils.h"
#include "app/base/Utf8.h"
#include "mongo/BSONWriter.h"
#include "mongo/NumberText.h"
#include "mongo/ValueNotes.h"

namespace vod {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// One pass over a JSON text into the writer. The containers open at a time are on an explicit
// stack; only the writer's own frames hold their lengths.
class TJsonToBson {
 public:
  // The stack, key and text buffers are bound to the thread-local vectors and strings. The stack
  // is cleared so that frames left over from an earlier failed parse on this thread are not read
  // as open containers.
  TJsonToBson(TBSONWriter& writer, std::string_view json, TValueNotes& notes)
      : w_(writer),
        s_(json),
        notes_(notes),
        stack_(Stack()),
        key_(KeyBuffer()),
        text_(TextBuffer()) {
    stack_.clear();
  }

  // A scalar at the top level pushes no frame, so the loop is skipped and only the trailing-blank
  // check runs. The closing bracket is tested before the comma, which lets "[]" and "{}" through;
  // "[1,]" fails because, after the comma, Value is handed ']' and Number rejects it.
  bool Run(std::string_view key) {
    if (!Value(key)) return false;
    while (!stack_.empty()) {
      SkipBlanks();
      if (pos_ >= s_.size()) return false;
      TFrame& frame = stack_.back();
      if (s_[pos_] == (frame.Array ? ']' : '}')) {
        ++pos_;
        w_.End();
        stack_.pop_back();
        continue;
      }
      if (!frame.First) {
        if (s_[pos_] != ',') return false;
        ++pos_;
        SkipBlanks();
      }
      frame.First = false;
      if (frame.Array) {
        // Array element keys are the decimal indexes "0", "1", and so on. A uint32 needs at most
        // 10 characters, so 24 always fits and the error code can be ignored.
        char index[24];
        const auto [end, ec] = std::to_chars(index, index + sizeof index, frame.Index++);
        (void)ec;
        if (!Value(std::string_view(index, static_cast<std::size_t>(end - index)))) return false;
        continue;
      }
      // The name is a view of the text or of its own buffer: a string value does not touch it.
      std::string_view name;
      // An object member needs a quoted name, so a trailing comma as in {"a":1,} fails here on
      // '}'.
      if (!ReadString(key_, name)) return false;
      SkipBlanks();
      if (pos_ >= s_.size() || s_[pos_] != ':') return false;
      ++pos_;
      if (!Value(name)) return false;
    }
    SkipBlanks();
    // Anything left after the value, apart from blanks, is an error. For example, "012" writes 0,
    // because Number stops after a leading zero, and then the frame check or this test fails on
    // the '1'.
    return pos_ == s_.size();
  }

 private:
  // Array selects which bracket closes the frame and whether keys are generated. First suppresses
  // the comma check before the first entry. Index is the next array key.
  struct TFrame {
    bool Array = false;
    bool First = true;
    std::uint32_t Index = 0;
  };

  // Work buffers that keep their capacity from value to value.
  static std::vector<TFrame>& Stack() {
    static thread_local std::vector<TFrame> stack;
    return stack;
  }
  static std::string& KeyBuffer() {
    static thread_local std::string buffer;
    return buffer;
  }
  static std::string& TextBuffer() {
    static thread_local std::string buffer;
    return buffer;
  }

  // Only the four JSON whitespace characters count as blanks.
  void SkipBlanks() {
    while (pos_ < s_.size() &&
           (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
      ++pos_;
  }

  // Matches word exactly at pos_; a shorter remaining text makes substr shorter and the comparison
  // fails.
  bool Literal(std::string_view word) {
    if (s_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  // A scalar is written at once; a container is opened and pushed.
  bool Value(std::string_view key) {
    SkipBlanks();
    if (pos_ >= s_.size()) return false;
    switch (s_[pos_]) {
      case '{':
        ++pos_;
        w_.BeginSubDocument(key);
        stack_.push_back(TFrame{false, true, 0});
        return true;
      case '[':
        ++pos_;
        w_.BeginArray(key);
        stack_.push_back(TFrame{true, true, 0});
        return true;
      case '"': {
        std::string_view text;
        if (!ReadString(text_, text)) return false;
        w_.AppendString(key, text);
        return true;
      }
      case 't':
        if (!Literal("true")) return false;
        w_.AppendBool(key, true);
        return true;
      case 'f':
        if (!Literal("false")) return false;
        w_.AppendBool(key, false);
        return true;
      case 'n':
        if (!Literal("null")) return false;
        w_.AppendNull(key);
        return true;
      default:
        return Number(key);
    }
  }

  // Follows the JSON number grammar: an optional '-', then either a single '0' or a run of digits,
  // then an optional fraction and exponent, each of which needs at least one digit. A fraction or
  // exponent makes the number non-whole. For example, 42 becomes int32, 3000000000 becomes int64,
  // and 1.5e3 becomes a double.
  bool Number(std::string_view key) {
    const std::size_t start = pos_;
    if (pos_ < s_.size() && s_[pos_] == '-') ++pos_;
    if (pos_ >= s_.size() || !IsDigit(s_[pos_])) return false;
    if (s_[pos_] == '0') {
      ++pos_;
    } else {
      while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
    }
    bool whole = true;
    if (pos_ < s_.size() && s_[pos_] == '.') {
      whole = false;
      ++pos_;
      if (pos_ >= s_.size() || !IsDigit(s_[pos_])) return false;
      while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      whole = false;
      ++pos_;
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
      if (pos_ >= s_.size() || !IsDigit(s_[pos_])) return false;
      while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
    }
    const std::string_view token = s_.substr(start, pos_ - start);
    if (whole) {
      std::int64_t number = 0;
      const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), number);
      // from_chars fails with result_out_of_range on a whole number outside int64, such as
      // 99999999999999999999, and that case falls through to the text form. A result inside int32
      // is written as int32.
      if (ec == std::errc() && end == token.data() + token.size()) {
        if (number >= std::numeric_limits<std::int32_t>::min() &&
            number <= std::numeric_limits<std::int32_t>::max())
          w_.AppendInt32(key, static_cast<std::int32_t>(number));
        else
          w_.AppendInt64(key, number);
        return true;
      }
      // Beyond 64 bits: kept as its text.
      w_.AppendString(key, token);
      notes_.Note(TValueNotes::AsText, token);
      return true;
    }
    double number = 0;
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), number);
    // A double out of range, such as 1e400, is written as its text and noted as AsText.
    if (ec != std::errc() || end != token.data() + token.size()) {
      w_.AppendString(key, token);
      notes_.Note(TValueNotes::AsText, token);
      return true;
    }
    // The value is stored even when it is inexact; the note only records that the stored double
    // may not equal the decimal text.
    if (!DoubleHoldsDecimal(token, number)) notes_.Note(TValueNotes::Rounded, token);
    w_.AppendDouble(key, number);
    return true;
  }

  // Returns the value of four hex digits starting at position at, or -1 when fewer than four
  // characters remain or one of them is not a hex digit.
  int Hex4(std::size_t at) const {
    if (at + 4 > s_.size()) return -1;
    int value = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
      const int digit = HexDigitValue(s_[i]);
      if (digit < 0) return -1;
      value = value * 16 + digit;
    }
    return value;
  }

  // A string at pos_: a view of the text itself when it has no escapes, else decoded into
  // buffer.
  bool ReadString(std::string& buffer, std::string_view& text) {
    // The fast path scans to the closing quote or the first backslash. A raw control character
    // below 0x20 is rejected on both paths.
    if (pos_ >= s_.size() || s_[pos_] != '"') return false;
    const std::size_t start = ++pos_;
    while (pos_ < s_.size() && s_[pos_] != '"' && s_[pos_] != '\\') {
      if (static_cast<unsigned char>(s_[pos_]) < 0x20) return false;
      ++pos_;
    }
    if (pos_ >= s_.size()) return false;
    if (s_[pos_] == '"') {
      text = s_.substr(start, pos_ - start);
      ++pos_;
      return true;
    }
    // Once an escape is found, the plain prefix is copied into buffer, and decoding continues from
    // the backslash.
    buffer.assign(s_.substr(start, pos_ - start));
    while (pos_ < s_.size()) {
      const char c = s_[pos_++];
      if (c == '"') {
        text = buffer;
        return true;
      }
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        buffer += c;
        continue;
      }
      if (pos_ >= s_.size()) return false;
      const char e = s_[pos_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          buffer += e;
          break;
        case 'b':
          buffer += '\b';
          break;
        case 'f':
          buffer += '\f';
          break;
        case 'n':
          buffer += '\n';
          break;
        case 'r':
          buffer += '\r';
          break;
        case 't':
          buffer += '\t';
          break;
        case 'u': {
          const int unit = Hex4(pos_);
          if (unit < 0) return false;
          pos_ += 4;
          char32_t code = static_cast<char32_t>(unit);
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            // A high surrogate needs its low one.
            if (pos_ + 1 >= s_.size() || s_[pos_] != '\\' || s_[pos_ + 1] != 'u') return false;
            // Hex4 returns -1 when the low half is short or malformed, so the range check rejects
            // that case too.
            const int low = Hex4(pos_ + 2);
            if (low < 0xDC00 || low > 0xDFFF) return false;
            pos_ += 6;
            code = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                   (static_cast<char32_t>(low) - 0xDC00);
          } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return false;
          }
          utf8::Append(buffer, code);
          break;
        }
        default:
          return false;
      }
    }
    // The text ended inside the string with no closing quote.
    return false;
  }

  TBSONWriter& w_;
  std::string_view s_;
  TValueNotes& notes_;
  std::vector<TFrame>& stack_;
  std::string& key_;
  std::string& text_;
  std::size_t pos_ = 0;
};

}  // namespace

bool AppendJsonValue(TBSONWriter& writer, std::string_view key, std::string_view json,
                     TValueNotes& notes) {
  // These three snapshots let a failed parse be rolled back: bytes written, open writer frames,
  // and the note counts Number may have raised.
  const std::size_t mark = writer.Size();
  const std::size_t depth = writer.Depth();
  std::array<std::int64_t, TValueNotes::kKinds> before{};
  for (std::size_t i = 0; i < before.size(); ++i) before[i] = notes.Counts[i].Count;
  bool ok = false;
  try {
    ok = TJsonToBson(writer, json, notes).Run(key);
  } catch (const Exception&) {
    ok = false;  // a member name BSON cannot hold
  }
  if (!ok) {
    writer.Buffer().resize(mark);
    writer.PopFramesTo(depth);
    // The note counts are restored so that a rejected value reports no AsText or Rounded entries.
    for (std::size_t i = 0; i < before.size(); ++i) notes.Counts[i].Count = before[i];
  }
  return ok;
}

}  // namespace vod
