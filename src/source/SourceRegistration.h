#pragma once

namespace vod {

// Registers the creatable classes of the PostgreSQL source with the class registry: logon
// option, dialect, catalogue, date-text parsers and the table, query and schema source options.
// Safe to call more than once.
void RegisterSourceClasses();

}  // namespace vod
