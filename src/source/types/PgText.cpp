/*
 * Parses the text PostgreSQL prints for dates and time stamps, arrays and rows, working by index
 * over string_views. ParsePgStamp fills a TPgStamp whose Fraction views the input, and
 * UnixMilliseconds turns that stamp into epoch milliseconds. The two scanners are pull parsers:
 * Reset binds the text and clears the state, then each Next call yields one token until End or
 * false. Their element and field views point either into the input or into the scanner's buffer_,
 * which the next read overwrites.
 */
#include "source/types/PgText.h"

#include "app/base/DateTime.h"

namespace vod {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Reads exactly n digits at pos.
bool ReadDigits(std::string_view text, std::size_t& pos, std::size_t n, int& value) {
  // Fails when fewer than n characters remain or any of them is not a digit. pos advances only on
  // success.
  if (pos + n > text.size()) return false;
  value = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = text[pos + i];
    if (!IsDigit(c)) return false;
    value = value * 10 + (c - '0');
  }
  pos += n;
  return true;
}

bool Expect(std::string_view text, std::size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

bool IsLeapYear(std::int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(std::int64_t year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // month must already be 1 to 12. A year divisible by 100 but not by 400 gets 28 days in
  // February.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsNullWord(std::string_view text) {
  // OR-ing with 0x20 folds ASCII capitals to lower case, so "NULL", "null" and "Null" all match.
  return text.size() == 4 && (text[0] | 0x20) == 'n' && (text[1] | 0x20) == 'u' &&
         (text[2] | 0x20) == 'l' && (text[3] | 0x20) == 'l';
}

}  // namespace

bool ParsePgStamp(std::string_view text, TPgStamp::TForm form, TPgStamp& stamp) {
  // Resets every field first, so no value from an earlier call survives.
  stamp = TPgStamp();
  std::size_t pos = 0;
  while (pos < text.size() && IsDigit(text[pos])) {
    // The year is capped at nine digits, which keeps the accumulation far inside int64; a tenth
    // digit fails.
    if (pos == 9) return false;
    stamp.Year = stamp.Year * 10 + (text[pos] - '0');
    ++pos;
  }
  // Fewer than four year digits fails, as does a leading sign, so "infinity" and "-infinity" are
  // rejected here.
  if (pos < 4 || !Expect(text, pos, '-') || !ReadDigits(text, pos, 2, stamp.Month) ||
      !Expect(text, pos, '-') || !ReadDigits(text, pos, 2, stamp.Day))
    return false;
  if (form != TPgStamp::TForm::Date) {
    if (!Expect(text, pos, ' ') || !ReadDigits(text, pos, 2, stamp.Hour) ||
        !Expect(text, pos, ':') || !ReadDigits(text, pos, 2, stamp.Minute) ||
        !Expect(text, pos, ':') || !ReadDigits(text, pos, 2, stamp.Second))
      return false;
    // The fraction is optional and keeps every digit. A point with no digit after it fails.
    if (pos < text.size() && text[pos] == '.') {
      const std::size_t start = ++pos;
      while (pos < text.size() && IsDigit(text[pos])) ++pos;
      if (pos == start) return false;
      stamp.Fraction = text.substr(start, pos - start);
    }
  }
  if (form == TPgStamp::TForm::TimestampTz) {
    if (pos >= text.size() || (text[pos] != '+' && text[pos] != '-')) return false;
    // For example, "-03:30" gives sign -1 and -(3 * 3600 + 30 * 60) = -12600 seconds. The minutes
    // and seconds of the offset are optional.
    const int sign = text[pos++] == '-' ? -1 : 1;
    int hours = 0, minutes = 0, seconds = 0;
    if (!ReadDigits(text, pos, 2, hours)) return false;
    if (pos < text.size() && text[pos] == ':') {
      ++pos;
      if (!ReadDigits(text, pos, 2, minutes)) return false;
      if (pos < text.size() && text[pos] == ':') {
        ++pos;
        if (!ReadDigits(text, pos, 2, seconds)) return false;
      }
    }
    stamp.OffsetSeconds = sign * (hours * 3600 + minutes * 60 + seconds);
  }
  // " BC" may come only after the offset, and it must end the text.
  if (text.substr(pos) == " BC") {
    stamp.Bc = true;
    pos = text.size();
  }
  if (pos != text.size()) return false;
  // Year 0 is rejected. The day limit uses the astronomical year, so for BC years the leap rule is
  // shifted by one: 1 BC is year 0, which is a leap year.
  if (stamp.Year == 0 || stamp.Month < 1 || stamp.Month > 12 || stamp.Day < 1 ||
      stamp.Day > DaysInMonth(stamp.AstronomicalYear(), stamp.Month) || stamp.Hour > 23 ||
      stamp.Minute > 59 || stamp.Second > 59)
    return false;
  return true;
}

std::int64_t TPgStamp::UnixMilliseconds() const {
  int milliseconds = 0;
  // Takes the first three fraction digits and pads with zeros: "5" gives 500, "123456" gives 123.
  for (std::size_t i = 0; i < 3; ++i)
    milliseconds = milliseconds * 10 + (i < Fraction.size() ? Fraction[i] - '0' : 0);
  const std::int64_t days = DaysFromCivil(static_cast<int>(AstronomicalYear()), Month, Day);
  // Subtracting the offset turns local time into UTC. With an offset of +19800 seconds, 19800000
  // ms are taken off.
  return days * 86400000 + Hour * 3600000LL + Minute * 60000LL + Second * 1000LL + milliseconds -
         OffsetSeconds * 1000LL;
}

// ---------------------------------------------------------------------------------- arrays

void TPgArrayScanner::Reset(std::string_view text, char delimiter) {
  text_ = text;
  pos_ = 0;
  delimiter_ = delimiter;
  depth_ = 0;
  started_ = false;
  justOpened_ = false;
  afterItem_ = false;
  bounds_ = false;
  element_ = {};
}

// For example, "{1,{2}}" yields Open, Element, Open, Element, Close, Close, End.
bool TPgArrayScanner::Next(TToken& token) {
  while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
  if (!started_) {
    // Only the first token can carry bounds. The text between brackets is skipped unchecked;
    // HasBounds is the only record of it.
    if (pos_ < text_.size() && text_[pos_] == '[') {
      // Explicit bounds: "[lower:upper]" for every dimension, then "=".
      bounds_ = true;
      while (pos_ < text_.size() && text_[pos_] == '[') {
        const std::size_t close = text_.find(']', pos_);
        if (close == std::string_view::npos) return false;
        pos_ = close + 1;
      }
      while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
      if (!Expect(text_, pos_, '=')) return false;
      while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
    }
    if (!Expect(text_, pos_, '{')) return false;
    started_ = true;
    depth_ = 1;
    justOpened_ = true;
    afterItem_ = false;
    token = TToken::Open;
    return true;
  }
  // Once the outer brace has closed, only trailing blanks may follow, and every later call returns
  // End again.
  if (depth_ == 0) {
    if (pos_ != text_.size()) return false;
    token = TToken::End;
    return true;
  }
  if (pos_ >= text_.size()) return false;
  const char c = text_[pos_];
  // A close is valid after an element, after an inner close, or straight after an open, which
  // gives the empty array "{}".
  if (c == '}' && (afterItem_ || justOpened_)) {
    ++pos_;
    --depth_;
    justOpened_ = false;
    afterItem_ = true;
    token = TToken::Close;
    return true;
  }
  // The delimiter is required between items, so "{{1}{2}}" fails here.
  if (afterItem_) {
    if (c != delimiter_) return false;
    ++pos_;
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
    if (pos_ >= text_.size()) return false;
  }
  justOpened_ = false;
  afterItem_ = false;
  if (text_[pos_] == '{') {
    ++pos_;
    ++depth_;
    justOpened_ = true;
    token = TToken::Open;
    return true;
  }
  if (text_[pos_] == '}') return false;  // "{1,}"
  if (!ReadElement(token)) return false;
  afterItem_ = true;
  return true;
}

bool TPgArrayScanner::ReadElement(TToken& token) {
  const std::size_t start = pos_;
  // The closing quote is found by stepping over each backslash together with the character it
  // escapes. Without any backslash the element views the input directly. Otherwise buffer_
  // receives the text with the escaping backslashes removed. A quoted "NULL" stays an Element.
  if (text_[pos_] == '"') {
    ++pos_;
    const std::size_t first = pos_;
    bool escaped = false;
    while (pos_ < text_.size() && text_[pos_] != '"') {
      if (text_[pos_] == '\\') {
        escaped = true;
        ++pos_;
      }
      ++pos_;
    }
    if (pos_ >= text_.size()) return false;
    if (!escaped) {
      element_ = text_.substr(first, pos_ - first);
    } else {
      buffer_.clear();
      for (std::size_t i = first; i < pos_; ++i) {
        if (text_[i] == '\\') ++i;
        buffer_ += text_[i];
      }
      element_ = buffer_;
    }
    ++pos_;
    token = TToken::Element;
    return true;
  }
  // Unquoted: up to the delimiter or a brace; blanks around it do not belong to it.
  bool escaped = false;
  std::size_t end = pos_;  // after the last character that belongs to the element
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    // Leading blanks were already skipped by Next, and trailing ones are excluded through end.
    // Blanks inside stay, so " a b " gives "a b".
    if (c == delimiter_ || c == '}' || c == '{' || c == '"') break;
    if (c == '\\') {
      if (pos_ + 1 >= text_.size()) return false;
      escaped = true;
      // An escaped character always belongs to the element, even a blank. A backslash as the last
      // character of the text fails.
      pos_ += 2;
      end = pos_;
      continue;
    }
    ++pos_;
    if (!IsSpace(c)) end = pos_;
  }
  // An empty element, as in "{,1}", fails.
  if (end == start) return false;
  // A quote or opening brace directly after unquoted text, as in a"b", fails.
  if (pos_ < text_.size() && (text_[pos_] == '{' || text_[pos_] == '"')) return false;
  const std::string_view raw = text_.substr(start, end - start);
  if (!escaped) {
    element_ = raw;
    // Only an unquoted, unescaped NULL is a null; "\NULL" reads as the Element "NULL".
    token = IsNullWord(raw) ? TToken::Null : TToken::Element;
    return true;
  }
  buffer_.clear();
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\\') ++i;
    buffer_ += raw[i];
  }
  element_ = buffer_;
  token = TToken::Element;
  return true;
}

// ------------------------------------------------------------------------------------ rows

void TPgRecordScanner::Reset(std::string_view text) {
  text_ = text;
  pos_ = 0;
  started_ = false;
  done_ = false;
  field_ = {};
}

// For example, "(1,,\"\")" yields Field "1", Null, Field "", End. Blanks around a field are not
// trimmed.
bool TPgRecordScanner::Next(TToken& token) {
  if (!started_) {
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
    if (!Expect(text_, pos_, '(')) return false;
    started_ = true;
  }
  if (done_) {
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
    if (pos_ != text_.size()) return false;
    token = TToken::End;
    return true;
  }
  const std::size_t start = pos_;
  bool plain = true;  // no quotes and no escapes so far: the field is a view of the text
  bool quotedAny = false;
  bool inQuotes = false;
  // On the first quote or backslash, the field read so far is copied into buffer_, and every later
  // character is appended there.
  const auto leavePlain = [&] {
    if (!plain) return;
    plain = false;
    buffer_.assign(text_.substr(start, pos_ - start));
  };
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (inQuotes) {
      if (c == '"') {
        // Inside quotes, a doubled quote is one literal quote. A single quote ends only the quoted
        // part, so unquoted text may follow it in the same field.
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
          buffer_ += '"';
          pos_ += 2;
          continue;
        }
        inQuotes = false;
        ++pos_;
        continue;
      }
      if (c == '\\') {
        if (++pos_ >= text_.size()) return false;
        buffer_ += text_[pos_++];
        continue;
      }
      buffer_ += c;
      ++pos_;
      continue;
    }
    if (c == ',' || c == ')') break;
    if (c == '"') {
      leavePlain();
      quotedAny = true;
      inQuotes = true;
      ++pos_;
      continue;
    }
    if (c == '\\') {
      leavePlain();
      if (++pos_ >= text_.size()) return false;
      buffer_ += text_[pos_++];
      continue;
    }
    if (!plain) buffer_ += c;
    ++pos_;
  }
  if (pos_ >= text_.size()) return false;  // no closing parenthesis
  // A ')' ends the last field. The next call then accepts only trailing blanks and returns End.
  if (text_[pos_] == ')') done_ = true;
  const std::size_t end = pos_++;
  if (plain) {
    field_ = text_.substr(start, end - start);
    token = field_.empty() ? TToken::Null : TToken::Field;
    return true;
  }
  field_ = buffer_;
  // A field that contained quotes is never Null, even when it is empty.
  token = field_.empty() && !quotedAny ? TToken::Null : TToken::Field;
  return true;
}

}  // namespace vod
