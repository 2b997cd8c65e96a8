/*
 * Converts between minute counts and the scheduler's duration texts, and turns settings-page
 * choices into such texts. NumberBefore picks out the digits just before a unit letter.
 * DurationToMinutes splits the text at "P" and "T" and looks for "M" only after the "T", so an "M"
 * in the date part is never read as minutes.
 */
#include "tasks/TaskDuration.h"

#include <cctype>
#include <cstdint>

namespace vod {
namespace {

// The number written just before marker inside part; 0 when there is none.
std::int64_t NumberBefore(const std::string& part, char marker) {
  const std::size_t at = part.find(marker);
  if (at == std::string::npos) return 0;
  std::size_t start = at;
  while (start > 0 && std::isdigit(static_cast<unsigned char>(part[start - 1]))) --start;
  if (start == at) return 0;
  std::int64_t value = 0;
  // Digits stop being added once the value reaches 100000000, so a long run of digits cannot
  // overflow; for "12H" with marker 'H' the scan goes back over "12" and gives 12.
  for (std::size_t i = start; i < at && value < 100000000; ++i)
    value = value * 10 + (part[i] - '0');
  return value;
}

}  // namespace

std::string MinutesToDuration(int minutes) {
  if (minutes < 0) minutes = 0;
  const int d = minutes / 1440, h = (minutes % 1440) / 60, m = minutes % 60;
  if (d > 0)
    return "P" + std::to_string(d) + "DT" + std::to_string(h) + "H" + std::to_string(m) + "M";
  if (h > 0) return "PT" + std::to_string(h) + "H" + std::to_string(m) + "M";
  return "PT" + std::to_string(m) + "M";
}

int DurationToMinutes(const std::string& duration) {
  const std::size_t p = duration.find('P');
  if (p == std::string::npos) return 0;
  const std::string rest = duration.substr(p + 1);
  const std::size_t t = rest.find('T');
  const std::string datePart = t == std::string::npos ? rest : rest.substr(0, t);
  const std::string timePart = t == std::string::npos ? std::string() : rest.substr(t + 1);
  const std::int64_t total = 1440 * NumberBefore(datePart, 'D') + 60 * NumberBefore(timePart, 'H') +
                             NumberBefore(timePart, 'M');
  // Example: "P2DT3H4M" gives 2880 + 180 + 4 = 3064; a sum above INT_MAX is clamped to INT_MAX.
  return total > 0x7fffffff ? 0x7fffffff : static_cast<int>(total);
}

std::string DurationChoiceToText(const std::string& choice) {
  const std::size_t blank = choice.find(' ');
  if (blank == std::string::npos) return choice;
  const std::string number = choice.substr(0, blank);
  // The unit is only the first letter after the blank: "3 days" gives 'd' and "P3D". Any other
  // letter, or none at all, falls through to minutes.
  const char unit = blank + 1 < choice.size() ? choice[blank + 1] : '\0';
  if (unit == 'd') return "P" + number + "D";
  if (unit == 'h') return "PT" + number + "H";
  return "PT" + number + "M";
}

}  // namespace vod
