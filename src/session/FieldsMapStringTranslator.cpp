/*
 * Converts a field mapping between the source and destination options and the one-line text
 * described in the header. Encoding writes one entry for each source column. Decoding first clears
 * both sides and then refills them from the entries. The class methods forward to the free
 * functions and pass the options they hold by reference.
 */
#include "session/FieldsMapStringTranslator.h"

#include "app/base/TextUtils.h"
#include "session/DestOptions.h"
#include "session/SourceOptions.h"

namespace vod {

std::string EncodeFieldMap(const TSourceOptions& source, const TDestOptions& dest) {
  TStringList entries;
  entries.reserve(source.SourceColumnNames.size());
  for (std::size_t i = 0; i < source.SourceColumnNames.size(); ++i) {
    const int position = static_cast<int>(i);
    const bool selected = source.IsColumnSelected(position);
    std::string destName, dateFormat;
    bool key = false;
    if (selected) {
      destName = dest.GetFieldName(position);
      dateFormat = dest.GetDateFormat(position);
      key = dest.IsKeyField(position);
    }
    // Unselected columns still get an entry, with empty destination parts and a "0" key flag, so
    // an entry's position stays equal to its source column. For example, columns A and B with only
    // B selected as key field F give "0;A;;;0|-1;B;F;;-1".
    entries.push_back(std::string(selected ? "-1" : "0") + ";" + source.SourceColumnNames[i] + ";" +
                      destName + ";" + dateFormat + ";" + (key ? "-1" : "0"));
  }
  return JoinText(entries, "|");
}

void DecodeFieldMap(TSourceOptions& source, TDestOptions& dest, const std::string& text) {
  source.ClearSelection();
  dest.ClearFields();
  // A text of only blanks leaves both sides empty, because they were cleared first.
  if (Trim(text).empty()) return;
  const TStringList entries = SplitText(text, "|");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TStringList parts = SplitText(entries[i], ";");
    // Missing trailing parts read as empty strings, so a short entry such as "-1;A" selects its
    // column with an empty field name, an empty date format and no key.
    auto part = [&parts](std::size_t n) { return n < parts.size() ? parts[n] : std::string(); };
    // A flag that is not a boolean text leaves the column unselected.
    if (!StrToBoolDef(part(0), false)) continue;
    // The column index is the entry's position in the text, and skipped entries are counted too.
    source.AddSelectedColumn(static_cast<int>(i), part(1));
    TDestItemInfo info;
    info.FieldName = part(2);
    info.DateFormat = part(3);
    info.Key = StrToBoolDef(part(4), false);
    dest.AddMatchedField(info);
  }
}

std::string TFieldsMapStringTranslator::EncodeFieldMap() const {
  return vod::EncodeFieldMap(source_, dest_);
}

void TFieldsMapStringTranslator::DecodeFieldMap(const std::string& text) {
  vod::DecodeFieldMap(source_, dest_, text);
}

}  // namespace vod
