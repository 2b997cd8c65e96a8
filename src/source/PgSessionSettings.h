#pragma once

#include <string>
#include <vector>

namespace vod {

// The settings that decide the texts the server prints for values (dates, intervals, bytes,
// money, floating-point numbers). Every session pins them, so that a value reads the same
// whatever the server's, the database's or the user's defaults are: DateStyle ISO, MDY;
// IntervalStyle postgres; bytea_output hex; lc_monetary C; extra_float_digits 3.

// The value of the "options" start-up parameter that sets them ("-c DateStyle=ISO,MDY ...").
std::string PinnedSettingsOption();
// Whether message is a refusal of the "options" start-up parameter, as connection poolers
// answer ("unsupported startup parameter: options").
bool RefusesOptionsParameter(const std::string& message);
// The SET statements that set them on an open session (where the start-up parameter was
// refused).
std::vector<std::string> PinnedSettingStatements();

}  // namespace vod
