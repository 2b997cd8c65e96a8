/*
 * Re-indents one JSON value in a single left-to-right pass. TPrettyWriter walks the input by
 * recursive descent. It copies strings, numbers and literals unchanged and writes its own line
 * breaks and indentation in place of the input's whitespace. Any failed check throws with the
 * 1-based position reached.
 */
#include "mainwindow/tools/control/PrettyJson.h"

#include "mongo/MongoErrors.h"

namespace vod {
namespace {

class TPrettyWriter {
 public:
  explicit TPrettyWriter(std::string_view text) : s_(text) {}

  std::string Write() {
    SkipBlanks();
    Value(0);
    SkipBlanks();
    // Text after the first value, such as "{} {}", is rejected rather than dropped.
    if (i_ < s_.size()) Fail("unexpected data past end");
    return std::move(out_);
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw EJsonDecodeException("Invalid JSON: " + what + " at #" + std::to_string(i_ + 1));
  }

  // Every byte up to and including space counts as blank, so any control byte between tokens is
  // skipped, not only the four JSON whitespace characters.
  void SkipBlanks() {
    while (i_ < s_.size() && static_cast<unsigned char>(s_[i_]) <= ' ') ++i_;
  }

  void NewLine(int depth) {
    out_ += '\n';
    out_.append(static_cast<std::size_t>(depth) * 2, ' ');
  }

  void Expect(char c) {
    SkipBlanks();
    if (i_ >= s_.size() || s_[i_] != c) Fail(std::string("\"") + c + "\" expected");
    ++i_;
  }

  void Value(int depth) {
    if (depth > 1000) Fail("nested too deeply");
    SkipBlanks();
    if (i_ >= s_.size()) Fail("value expected");
    const char c = s_[i_];
    if (c == '{' || c == '[') {
      Container(depth, c, c == '{' ? '}' : ']');
    } else if (c == '"') {
      String();
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      Number();
    } else if (s_.compare(i_, 4, "true") == 0 || s_.compare(i_, 4, "null") == 0) {
      out_.append(s_, i_, 4);
      i_ += 4;
    } else if (s_.compare(i_, 5, "false") == 0) {
      out_ += "false";
      i_ += 5;
    } else {
      Fail("value expected");
    }
  }

  void Container(int depth, char open, char close) {
    ++i_;
    out_ += open;
    SkipBlanks();
    // An empty container returns before any NewLine, which keeps it on one line as "{}" or "[]".
    if (i_ < s_.size() && s_[i_] == close) {
      ++i_;
      out_ += close;
      return;
    }
    for (bool first = true;; first = false) {
      if (!first) out_ += ',';
      NewLine(depth + 1);
      if (open == '{') {
        SkipBlanks();
        if (i_ >= s_.size() || s_[i_] != '"') Fail("member name expected");
        String();
        Expect(':');
        out_ += ": ";
      }
      Value(depth + 1);
      SkipBlanks();
      if (i_ < s_.size() && s_[i_] == ',') {
        ++i_;
        continue;
      }
      // The closing bracket goes on its own line at the parent's depth: {"a":1} becomes "{", then
      // "  \"a\": 1", then "}".
      Expect(close);
      NewLine(depth);
      out_ += close;
      return;
    }
  }

  void String() {
    const std::size_t start = i_++;
    while (i_ < s_.size() && s_[i_] != '"') {
      if (static_cast<unsigned char>(s_[i_]) < 0x20) Fail("control character in a string");
      // A backslash skips the character after it, so an escaped quote does not end the string; the
      // escape is copied unchanged.
      if (s_[i_] == '\\') ++i_;
      ++i_;
    }
    if (i_ >= s_.size()) Fail("string not closed");
    ++i_;
    out_.append(s_, start, i_ - start);
  }

  void Number() {
    const std::size_t start = i_;
    if (s_[i_] == '-') ++i_;
    // A zero followed by a digit, such as "012" or "-01", is rejected; a lone "0" or "0.5" passes.
    if (i_ + 1 < s_.size() && s_[i_] == '0' && s_[i_ + 1] >= '0' && s_[i_ + 1] <= '9')
      Fail("leading zero");
    // Each part (integer, fraction, exponent) needs at least one digit, so "1." and "1e" fail.
    const auto digits = [this] {
      const std::size_t from = i_;
      while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
      if (i_ == from) Fail("digit expected");
    };
    digits();
    if (i_ < s_.size() && s_[i_] == '.') {
      ++i_;
      digits();
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      ++i_;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      digits();
    }
    out_.append(s_, start, i_ - start);
  }

  std::string_view s_;
  std::size_t i_ = 0;
  std::string out_;
};

}  // namespace

std::string PrettyJson(std::string_view json) {
  return TPrettyWriter(json).Write();
}

}  // namespace vod
