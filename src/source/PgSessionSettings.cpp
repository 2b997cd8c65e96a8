/*
 * Keeps one fixed list of session settings and renders it two ways: as "-c name=value" pairs for
 * the options start-up parameter, and as SET statements for an open session.
 * RefusesOptionsParameter recognises a refusal by its wording.
 */
#include "source/PgSessionSettings.h"

#include "app/base/TextUtils.h"

namespace vod {
namespace {

struct TSetting {
  const char* Name;
  const char* Value;
};

constexpr TSetting kPinned[] = {
    {"DateStyle", "ISO,MDY"}, {"IntervalStyle", "postgres"}, {"bytea_output", "hex"},
    {"lc_monetary", "C"},     {"extra_float_digits", "3"},
};

}  // namespace

std::string PinnedSettingsOption() {
  std::string option;
  for (const TSetting& setting : kPinned) {
    // The pairs are separated by single spaces, giving "-c DateStyle=ISO,MDY -c
    // IntervalStyle=postgres ...".
    if (!option.empty()) option += ' ';
    option += std::string("-c ") + setting.Name + "=" + setting.Value;
  }
  return option;
}

bool RefusesOptionsParameter(const std::string& message) {
  // The check ignores case and looks for both phrases anywhere in the message.
  const std::string lower = LowerCase(message);
  return lower.find("startup parameter") != std::string::npos &&
         lower.find("options") != std::string::npos;
}

std::vector<std::string> PinnedSettingStatements() {
  std::vector<std::string> statements;
  // Names and values are the fixed ones above: nothing of the user's is in a statement.
  for (const TSetting& setting : kPinned)
    statements.push_back(std::string("SET ") + setting.Name + " = '" + setting.Value + "'");
  return statements;
}

}  // namespace vod
