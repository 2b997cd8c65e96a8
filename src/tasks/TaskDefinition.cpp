/*
 * Turns a task definition into one text line and back. EncodeProperties writes key=value pairs
 * joined by "&", with each value percent-encoded. Actions are comma-joined encoded fields and
 * triggers are comma-joined key:value pairs, so their values are encoded twice, and
 * DecodeProperties decodes the outer layer before splitting on commas. DecodeProperties ignores
 * unknown keys and pieces without "=". Number falls back to a default when a number is missing or
 * malformed.
 */
#include "tasks/TaskDefinition.h"

#include <cstdio>
#include <map>

namespace vod {
namespace {

std::string DateText(const TTaskDate& date) {
  // An empty date is written as empty text, which DateOf reads back as an empty date because
  // sscanf then matches fewer than three numbers.
  if (date.Empty()) return std::string();
  char buffer[16];
  // Year, month and day are zero-padded to four, two and two digits.
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", date.Year, date.Month, date.Day);
  return buffer;
}

TTaskDate DateOf(const std::string& text) {
  TTaskDate date;
  // Any text without three dash-separated numbers gives the empty date.
  if (std::sscanf(text.c_str(), "%d-%d-%d", &date.Year, &date.Month, &date.Day) != 3) return {};
  return date;
}

// "key:value" pairs joined by ",", values percent-encoded.
std::string EncodeTrigger(const TTrigger& t) {
  const TTriggerDetails& d = t.Details;
  // The start time is stored as minutes since midnight: 14:30 becomes 870, and DecodeTrigger
  // splits it back with / 60 and % 60.
  const std::pair<const char*, std::string> fields[] = {
      {"type", std::to_string(static_cast<int>(t.TriggerType))},
      {"begin", DateText(t.BeginDate)},
      {"at", std::to_string(t.StartHour * 60 + t.StartMinute)},
      {"end", DateText(t.EndDate)},
      {"hasend", t.HasEndDate ? "1" : "0"},
      {"duration", std::to_string(t.Duration)},
      {"interval", std::to_string(t.Interval)},
      {"kill", t.KillAtDurationEnd ? "1" : "0"},
      {"enabled", t.Enabled ? "1" : "0"},
      {"days", std::to_string(d.DaysInterval)},
      {"weeks", std::to_string(d.WeeksInterval)},
      {"dow", std::to_string(d.DaysOfTheWeek)},
      {"dom", std::to_string(d.Days)},
      {"months", std::to_string(d.Months)},
      {"wom", std::to_string(d.WeeksOfMonth)},
      {"lastweek", d.RunOnLastWeekOfMonth ? "1" : "0"},
      {"user", t.UserName},
      {"connection", std::to_string(t.ConnectionType)},
  };
  std::string text;
  // Values are percent-encoded, so a comma or colon inside one, such as in a user name, cannot
  // break the pairs.
  for (const auto& [key, value] : fields)
    text += (text.empty() ? "" : ",") + std::string(key) + ":" + PercentEncode(value);
  return text;
}

long Number(const std::map<std::string, std::string>& fields, const char* key, long def) {
  const auto it = fields.find(key);
  // Returns the default for a missing key, an empty value, or a value with anything after the
  // number: "12x" gives def, while "12" gives 12.
  if (it == fields.end() || it->second.empty()) return def;
  char* end = nullptr;
  const long value = std::strtol(it->second.c_str(), &end, 10);
  return end && *end == '\0' ? value : def;
}

TTrigger DecodeTrigger(const std::string& text) {
  std::map<std::string, std::string> f;
  std::size_t start = 0;
  // Uses <= so that an empty text, or one ending in a comma, yields a last empty piece, which has
  // no colon and is skipped.
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    const std::string pair = text.substr(start, comma - start);
    const std::size_t colon = pair.find(':');
    if (colon != std::string::npos)
      f[pair.substr(0, colon)] = PercentDecode(pair.substr(colon + 1));
    start = comma + 1;
  }
  const long type = Number(f, "type", static_cast<long>(TTriggerType::ttUnknown));
  // A type outside 0 to ttUnknown becomes ttUnknown.
  TTrigger t(type >= 0 && type <= static_cast<long>(TTriggerType::ttUnknown)
                 ? static_cast<TTriggerType>(type)
                 : TTriggerType::ttUnknown);
  t.BeginDate = DateOf(f["begin"]);
  const long at = Number(f, "at", 0);
  // The % 24 keeps the hour in range for values of a day or more: 1500 minutes gives hour 1 and
  // minute 0.
  t.StartHour = static_cast<int>(at / 60 % 24);
  t.StartMinute = static_cast<int>(at % 60);
  t.EndDate = DateOf(f["end"]);
  t.HasEndDate = Number(f, "hasend", 0) != 0;
  t.Duration = static_cast<int>(Number(f, "duration", 0));
  t.Interval = static_cast<int>(Number(f, "interval", 0));
  t.KillAtDurationEnd = Number(f, "kill", 0) != 0;
  // Missing keys give these defaults: enabled, day interval 1, week interval 1 and connection type
  // 1; everything else is 0 or empty.
  t.Enabled = Number(f, "enabled", 1) != 0;
  t.Details.DaysInterval = static_cast<int>(Number(f, "days", 1));
  t.Details.WeeksInterval = static_cast<int>(Number(f, "weeks", 1));
  t.Details.DaysOfTheWeek = static_cast<unsigned>(Number(f, "dow", 0));
  t.Details.Days = static_cast<unsigned>(Number(f, "dom", 0));
  t.Details.Months = static_cast<unsigned>(Number(f, "months", 0));
  t.Details.WeeksOfMonth = static_cast<unsigned>(Number(f, "wom", 0));
  t.Details.RunOnLastWeekOfMonth = Number(f, "lastweek", 0) != 0;
  t.UserName = f["user"];
  t.ConnectionType = static_cast<unsigned>(Number(f, "connection", 1));
  return t;
}

// Indexed by TTaskActionKind, so its order must match that enum: encoding looks up a name by kind,
// and decoding looks up a kind by name.
const char* const ActionKindNames[] = {"exec", "email", "message", "com"};

}  // namespace

std::string PercentEncode(const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  // Letters, digits, -, ., _, ~ and / stay as they are. Every other byte becomes %XX in upper-case
  // hex, so a comma becomes %2C.
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~' || c == '/') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string PercentDecode(const std::string& text) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A % without two hex digits after it is copied literally; hex digits are accepted in either
    // case.
    if (text[i] == '%' && i + 2 < text.size() + 0 && digit(text[i + 1]) >= 0 &&
        digit(text[i + 2]) >= 0) {
      out += static_cast<char>(digit(text[i + 1]) * 16 + digit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string EncodeProperties(const TTaskDefinition& d) {
  // The "v" pair is not read back by DecodeProperties. Idle and deadline minutes are packed into
  // one number with idle in the low 16 bits: idle 10 and deadline 60 give 10 + 60 × 65536 =
  // 3932170.
  std::vector<std::pair<std::string, std::string>> pairs{
      {"v", "1"},
      {"comment", d.Comment},
      {"creator", d.Creator},
      {"vistaflags", std::to_string(d.VistaFlags)},
      {"flags", std::to_string(d.Flags)},
      {"priority", std::to_string(d.Priority)},
      {"idle", std::to_string(d.IdleTime.wIdleMinutes + 65536u * d.IdleTime.wDeadlineMinutes)},
      {"binary", d.BinaryData},
      {"runlevel", std::to_string(d.RunLevel)},
  };
  // One "time" pair is written per entry, in order, and decoding fills them back by position.
  for (const std::string& time : d.TimeProperties) pairs.push_back({"time", time});
  for (const TTaskAction& a : d.Actions) {
    // Eleven fields in a fixed order; DecodeProperties reads them back from the same positions.
    const std::string fields[] = {ActionKindNames[static_cast<int>(a.Kind)],
                                  a.Path,
                                  a.Arguments,
                                  a.WorkingDirectory,
                                  a.From,
                                  a.To,
                                  a.Subject,
                                  a.Server,
                                  a.Body,
                                  a.Title,
                                  a.Text};
    std::string value;
    // Each field is encoded before the comma join, and the whole value is encoded again below, so
    // a comma inside a field survives both splits.
    for (const std::string& field : fields)
      value += (value.empty() ? "" : ",") + PercentEncode(field);
    pairs.push_back({"action", value});
  }
  for (const TTrigger& t : d.Triggers.Items()) pairs.push_back({"trigger", EncodeTrigger(t)});
  std::string line;
  for (const auto& [key, value] : pairs)
    line += (line.empty() ? "" : "&") + key + "=" + PercentEncode(value);
  return line;
}

TTaskDefinition DecodeProperties(const std::string& line) {
  TTaskDefinition d;
  std::size_t time = 0;
  std::size_t start = 0;
  while (start < line.size()) {
    std::size_t amp = line.find('&', start);
    if (amp == std::string::npos) amp = line.size();
    const std::string pair = line.substr(start, amp - start);
    start = amp + 1;
    const std::size_t eq = pair.find('=');
    // A piece without "=" is skipped, as are keys not handled below, including "v".
    if (eq == std::string::npos) continue;
    const std::string key = pair.substr(0, eq), value = PercentDecode(pair.substr(eq + 1));
    // Wrapping the single value in a map lets Number's parsing and default apply; a malformed
    // flags, vistaflags or priority value keeps the field's current value.
    const std::map<std::string, std::string> one{{"x", value}};
    // Times fill TimeProperties by position, only up to its existing size; extra "time" pairs are
    // dropped.
    if (key == "comment")
      d.Comment = value;
    else if (key == "creator")
      d.Creator = value;
    else if (key == "vistaflags")
      d.VistaFlags = static_cast<unsigned>(Number(one, "x", d.VistaFlags));
    else if (key == "flags")
      d.Flags = static_cast<unsigned>(Number(one, "x", d.Flags));
    else if (key == "priority")
      d.Priority = static_cast<int>(Number(one, "x", d.Priority));
    else if (key == "idle") {
      const long idle = Number(one, "x", 0);
      // Unpacks the idle pair packed by EncodeProperties: 3932170 gives idle 10 and deadline 60.
      d.IdleTime.wIdleMinutes = static_cast<unsigned short>(idle & 0xffff);
      d.IdleTime.wDeadlineMinutes = static_cast<unsigned short>((idle >> 16) & 0xffff);
    } else if (key == "binary")
      d.BinaryData = value;
    else if (key == "runlevel")
      d.RunLevel = static_cast<int>(Number(one, "x", 0));
    else if (key == "time" && time < d.TimeProperties.size())
      d.TimeProperties[time++] = value;
    else if (key == "action") {
      std::vector<std::string> fields;
      std::size_t s = 0;
      // Uses <= again, so an empty value or one ending in a comma still yields its last field.
      while (s <= value.size()) {
        std::size_t comma = value.find(',', s);
        if (comma == std::string::npos) comma = value.size();
        fields.push_back(PercentDecode(value.substr(s, comma - s)));
        s = comma + 1;
      }
      // Pads missing fields with empty strings and drops extra ones, so indexes 0 to 10 are always
      // valid.
      fields.resize(11);
      TTaskAction a;
      // An unknown kind name leaves the kind that TTaskAction starts with.
      for (int kind = 0; kind < 4; ++kind)
        if (fields[0] == ActionKindNames[kind]) a.Kind = static_cast<TTaskActionKind>(kind);
      a.Path = fields[1], a.Arguments = fields[2], a.WorkingDirectory = fields[3];
      a.From = fields[4], a.To = fields[5], a.Subject = fields[6], a.Server = fields[7];
      a.Body = fields[8], a.Title = fields[9], a.Text = fields[10];
      d.Actions.push_back(a);
    } else if (key == "trigger") {
      // The trigger made by Add is assigned the decoded trigger, type included.
      d.Triggers.Add(TTriggerType::ttOnce) = DecodeTrigger(value);
    }
  }
  return d;
}

}  // namespace vod
