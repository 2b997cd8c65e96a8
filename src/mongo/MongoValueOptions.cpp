/*
 * Stores TValueOptions in one section of an INI-style session file and reads them back. Saving
 * writes the numeric type by name and the content-typing flag, then flushes the file. Loading
 * trims the stored name and keeps the default numeric type when the name is empty. A name that
 * NumericTypeFromName does not know is rejected.
 */
#include "mongo/MongoValueOptions.h"

#include "app/base/Exception.h"
#include "app/base/IniFile.h"
#include "app/base/TextUtils.h"

namespace vod {

void SaveValueOptions(const std::string& fileName, const std::string& section,
                      const TValueOptions& options) {
  auto ini = OpenIniFile(fileName);
  ini->WriteString(section, "NumericType", NumericTypeName(options.Numeric));
  ini->WriteBool(section, "TextContentTyping", options.TextByContent);
  ini->UpdateFile();
}

TValueOptions LoadValueOptions(const std::string& fileName, const std::string& section) {
  auto ini = OpenIniFile(fileName);
  TValueOptions options;
  const std::string numeric = Trim(ini->ReadString(section, "NumericType", ""));
  if (!numeric.empty() && !NumericTypeFromName(numeric, options.Numeric))
    throw EConvertError("Unknown NumericType \"" + numeric + "\" in section " + section +
                        ": it is Double, Decimal128 or String");
  options.TextByContent = ini->ReadBool(section, "TextContentTyping", false);
  return options;
}

}  // namespace vod
