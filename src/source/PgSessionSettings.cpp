#include "source/PgSessionSettings.h"

#include <libpq-fe.h>

#include "app/base/TextUtils.h"
#include "source/UniConnection.h"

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
    if (!option.empty()) option += ' ';
    option += std::string("-c ") + setting.Name + "=" + setting.Value;
  }
  return option;
}

bool RefusesOptionsParameter(const std::string& message) {
  const std::string lower = LowerCase(message);
  return lower.find("startup parameter") != std::string::npos &&
         lower.find("options") != std::string::npos;
}

std::string SetPinnedSettings(pg_conn* conn) {
  for (const TSetting& setting : kPinned) {
    // Names and values are the fixed ones above: nothing of the user's is in the statement.
    const std::string statement = std::string("SET ") + setting.Name + " = '" + setting.Value + "'";
    TPgResult result(PQexec(conn, statement.c_str()));
    if (PQresultStatus(result.Handle()) != PGRES_COMMAND_OK) {
      const char* message = PQresultErrorField(result.Handle(), PG_DIAG_MESSAGE_PRIMARY);
      return message ? std::string(message) : Trim(PQerrorMessage(conn));
    }
  }
  return "";
}

}  // namespace vod
