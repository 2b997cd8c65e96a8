#include "mongo/ContentTyping.h"

#include <cstdint>
#include <limits>

#include "app/base/DateTime.h"
#include "app/base/Exception.h"
#include "app/base/TextUtils.h"
#include "app/base/Utf8.h"
#include "mongo/BSONDocument.h"
#include "mongo/BSONWriter.h"
#include "mongo/JsonBSON.h"
#include "mongo/JsonToBson.h"
#include "mongo/NumberText.h"
#include "mongo/ValueNotes.h"
#include "source/types/DateFormatParser.h"

namespace vod {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

enum class TIsoResult { NotIso, Invalid, Ok };

// An ISO date-time "yyyy-mm-ddThh:mi:ss", with an optional fraction of any length up to nine
// digits (the first three give the milliseconds) and an optional "Z" or offset (+hh, +hhmm or
// +hh:mm), which is applied: the result is the instant the text names. Month, day, hour, minute and
// second may have one digit. Invalid when the shape fits but the numbers form no date-time.
TIsoResult ParseIsoDateTime(std::string_view v, std::int64_t& ms) {
  std::size_t p = 0;
  const auto number = [&](std::size_t minDigits, std::size_t maxDigits, int& value) {
    std::size_t n = 0;
    value = 0;
    while (p < v.size() && n < maxDigits && IsDigit(v[p])) {
      value = value * 10 + (v[p] - '0');
      ++p;
      ++n;
    }
    return n >= minDigits;
  };
  const auto expect = [&](char c) {
    if (p < v.size() && v[p] == c) {
      ++p;
      return true;
    }
    return false;
  };
  TDateTimeParts parts;
  int offsetMinutes = 0;
  if (!number(4, 4, parts.year) || !expect('-') || !number(1, 2, parts.month) || !expect('-') ||
      !number(1, 2, parts.day) || !expect('T') || !number(1, 2, parts.hour) || !expect(':') ||
      !number(1, 2, parts.minute) || !expect(':') || !number(1, 2, parts.second))
    return TIsoResult::NotIso;
  if (expect('.')) {
    std::size_t n = 0;
    int millisecond = 0;
    while (p < v.size() && IsDigit(v[p])) {
      if (n < 3) millisecond = millisecond * 10 + (v[p] - '0');
      ++n;
      ++p;
    }
    if (n == 0 || n > 9) return TIsoResult::NotIso;
    for (std::size_t k = n; k < 3; ++k) millisecond *= 10;
    parts.millisecond = millisecond;
  }
  if (p < v.size()) {
    if (v[p] == 'Z') {
      ++p;
    } else if (v[p] == '+' || v[p] == '-') {
      ++p;
      const int sign = v[p - 1] == '-' ? -1 : 1;
      int hours = 0, minutes = 0;
      if (!number(1, 2, hours)) return TIsoResult::NotIso;
      expect(':');
      number(0, 2, minutes);
      if (hours > 24 || minutes > 59) return TIsoResult::NotIso;
      offsetMinutes = sign * (hours * 60 + minutes);
    } else {
      return TIsoResult::NotIso;
    }
  }
  if (p != v.size()) return TIsoResult::NotIso;
  if (!IsValidDateTimeParts(parts)) return TIsoResult::Invalid;
  // The offset says which instant the text names.
  ms = PartsToUnixMs(parts) - offsetMinutes * 60000LL;
  return TIsoResult::Ok;
}

// The detected formats that make a field a date field: the ISO-like ones, whose names hold all of
// "yy", "dd", "-" and "T".
bool IsDateFieldFormat(const std::string& format) {
  return format.find("yy") != std::string::npos && format.find("dd") != std::string::npos &&
         format.find('-') != std::string::npos && format.find('T') != std::string::npos;
}

// The formats that differ from "yyyy-mm-ddThh24:mi:ss" only by their fraction and time-zone
// suffix; their values are read by ParseIsoDateTime, whatever suffix each value has.
constexpr std::string_view kIsoFormat = "yyyy-mm-ddThh24:mi:ss";

bool IsIsoFamily(const std::string& format) {
  return StartsWithText(kIsoFormat, format);
}

TMongoFieldDecision::TKind KindOf(std::string_view v) {
  std::int64_t whole = 0;
  double number = 0;
  if (ParseWholeNumber(v, whole)) return TMongoFieldDecision::TKind::Int64;
  if (ParseDecimalNumber(v, number)) return TMongoFieldDecision::TKind::Float;
  if (SameText(v, "true") || SameText(v, "false")) return TMongoFieldDecision::TKind::Bool;
  return TMongoFieldDecision::TKind::NotNumber;
}

bool IsHexText(std::string_view text) {
  for (const char c : text)
    if (HexDigitValue(c) < 0) return false;
  return !text.empty();
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with hexadecimal digits only.
bool IsGuidText(std::string_view text) {
  if (text.size() != 38 || text[0] != '{' || text[37] != '}') return false;
  for (std::size_t i = 1; i < 37; ++i) {
    if (i == 9 || i == 14 || i == 19 || i == 24) {
      if (text[i] != '-') return false;
    } else if (HexDigitValue(text[i]) < 0) {
      return false;
    }
  }
  return true;
}

// The inner text of Name(...): between the first "(" and the last ")", which ends the text.
bool CallArgument(std::string_view text, std::string_view& inner) {
  const std::size_t open = text.find('(');
  if (open == std::string_view::npos || text.back() != ')') return false;
  inner = text.substr(open + 1, text.size() - open - 2);
  return true;
}

// Writes a JSON text ("{...}" or "[...]"): strict JSON first, then the shell's flavour.
bool AppendJsonText(TBSONWriter& w, std::string_view key, std::string_view v, TValueNotes& notes) {
  if (AppendJsonValue(w, key, v, notes)) return true;
  try {
    if (v.front() == '{') {
      w.AppendValue(key, TVariant(JsonToNewDocument(v)), true);
      return true;
    }
    std::string json = "{";
    AppendJsonString(json, key, kJsonEncoderEscaping);
    json += ':';
    json += v;
    json += '}';
    const TDocumentRef holder = NewBSONDocument();
    LoadJsonInto(json, *holder);
    // Only the array itself: a text such as [1], "x": [2] is not one array and must not add
    // other fields to the document.
    if (holder->Count() != 1 || !holder->Item(std::string(key)).IsArray()) return false;
    w.AppendValue(key, holder->Item(std::string(key)), true);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace

void AppendContentText(TBSONWriter& w, std::string_view key, std::string_view text) {
  if (text.size() == 38 && text.front() == '{') {
    if (IsGuidText(text)) {
      w.AppendText(key, text);
      return;
    }
  } else if (text.substr(0, kObjectIdPrefix.size()) == kObjectIdPrefix) {
    if (text.size() == 36 && text.substr(34) == "\")" && IsHexText(text.substr(10, 24))) {
      w.AppendText(key, text);
      return;
    }
  } else if (text.substr(0, kCodeMarker.size()) == kCodeMarker ||
             text.substr(0, kRegexMarker.size()) == kRegexMarker) {
    w.AppendText(key, text);
    return;
  }
  w.AppendString(key, text);
}

TContentTyper::TContentTyper() : dateParser_(std::make_unique<TDateFormatParser>()) {}

TContentTyper::~TContentTyper() = default;

void TContentTyper::Encode(TBSONWriter& w, std::string_view key, TMongoFieldDecision& decision,
                           std::string_view v, TValueNotes& notes) {
  if ((v.front() == '{' && v.back() == '}') || (v.front() == '[' && v.back() == ']')) {
    // Text that only looks like JSON stays the text it is.
    if (!AppendJsonText(w, key, v, notes)) w.AppendString(key, v);
    return;
  }
  std::string_view inner;
  if (StartsWithText("NumberInt", v) && CallArgument(v, inner)) {
    std::int64_t number = 0;
    if (ParseWholeNumber(Trim(inner), number) &&
        number >= std::numeric_limits<std::int32_t>::min() &&
        number <= std::numeric_limits<std::int32_t>::max())
      w.AppendInt32(key, static_cast<std::int32_t>(number));
    else
      w.AppendString(key, v);
    return;
  }
  if (StartsWithText("NumberLong", v) && CallArgument(v, inner)) {
    // A 64-bit integer keeps every digit; only an inner text with a fraction is a double.
    const std::string trimmed = Trim(inner);
    std::int64_t whole = 0;
    double number = 0;
    if (ParseWholeNumber(trimmed, whole))
      w.AppendInt64(key, whole);
    else if (ParseDecimalNumber(trimmed, number))
      w.AppendDouble(key, number);
    else
      w.AppendString(key, v);
    return;
  }
  if (StartsWithText("ISODate", v)) {
    std::int64_t ms = 0;
    const std::string date = TextBetween(v, "(\"", "\")");
    if (ParseIsoDateTime(date, ms) == TIsoResult::Ok) {
      w.AppendDateTime(key, ms);
      return;
    }
    try {
      w.AppendDateTime(key, ReadIsoDate(v).Milliseconds);
    } catch (const Exception&) {
      w.AppendString(key, v);
    }
    return;
  }
  EncodeByDecision(w, key, decision, v, notes);
}

void TContentTyper::DecideDate(TMongoFieldDecision& decision, std::string_view v) {
  const std::string format = dateParser_->DetectFormat(v);
  if (IsDateFieldFormat(format)) {
    decision.Date =
        IsIsoFamily(format) ? TMongoFieldDecision::TDate::Iso : TMongoFieldDecision::TDate::Format;
    decision.DateFormat = format;
    return;
  }
  // ISO date-times whose fraction length or time-zone suffix the format table lacks (such as a
  // time stamp with two fraction digits and "Z") are date-times all the same.
  std::int64_t ms = 0;
  if (ParseIsoDateTime(v, ms) != TIsoResult::NotIso) {
    decision.Date = TMongoFieldDecision::TDate::Iso;
    decision.DateFormat = std::string(kIsoFormat);
    return;
  }
  decision.Date = TMongoFieldDecision::TDate::NotDate;
}

void TContentTyper::EncodeByDecision(TBSONWriter& w, std::string_view key, TMongoFieldDecision& d,
                                     std::string_view v, TValueNotes& notes) {
  if (d.Date == TMongoFieldDecision::TDate::Undecided) DecideDate(d, v);
  if (d.Kind == TMongoFieldDecision::TKind::Undecided) d.Kind = KindOf(v);
  // A value that does not fit its field's kind is stored as its text, and noted.
  const auto misfit = [&] {
    AppendContentText(w, key, v);
    notes.Note(TValueNotes::Misfit, v);
  };
  switch (d.Date) {
    case TMongoFieldDecision::TDate::Iso: {
      std::int64_t ms = 0;
      if (ParseIsoDateTime(v, ms) == TIsoResult::Ok)
        w.AppendDateTime(key, ms);
      else
        misfit();
      return;
    }
    case TMongoFieldDecision::TDate::Format: {
      TDateTimeParts parts;
      bool fits = false;
      try {
        fits =
            dateParser_->ParseDateTimeParts(v, d.DateFormat, parts) && IsValidDateTimeParts(parts);
      } catch (const EConvertError&) {
        fits = false;
      }
      if (fits)
        w.AppendDateTime(key, PartsToUnixMs(parts));
      else
        misfit();
      return;
    }
    case TMongoFieldDecision::TDate::Undecided:
    case TMongoFieldDecision::TDate::NotDate:
      break;
  }
  switch (d.Kind) {
    case TMongoFieldDecision::TKind::Int64: {
      std::int64_t number = 0;
      if (ParseWholeNumber(v, number))
        w.AppendInt64(key, number);
      else
        misfit();
      return;
    }
    case TMongoFieldDecision::TKind::Float: {
      double number = 0;
      if (ParseDecimalNumber(v, number))
        w.AppendDouble(key, number);
      else
        misfit();
      return;
    }
    case TMongoFieldDecision::TKind::Bool: {
      std::int64_t whole = 0;
      double number = 0;
      if (SameText(v, "true"))
        w.AppendBool(key, true);
      else if (SameText(v, "false"))
        w.AppendBool(key, false);
      else if (ParseWholeNumber(v, whole))
        w.AppendBool(key, whole != 0);
      else if (ParseDecimalNumber(v, number))
        w.AppendBool(key, number != 0);
      else
        misfit();
      return;
    }
    case TMongoFieldDecision::TKind::Undecided:
    case TMongoFieldDecision::TKind::NotNumber:
      break;
  }
  AppendContentText(w, key, v);
}

}  // namespace vod
