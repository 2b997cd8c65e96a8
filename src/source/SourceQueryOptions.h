#pragma once

#include <string>

#include "session/DataConvertModel.h"

namespace vod {

// The SQL text of a query source. Key "Sql": line breaks are written as "{<br>}" so that the
// text stays on one line, and read back as CR LF.
class TSourceQueryOptions : public TDataConvertModel {
 public:
  std::string Sql;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  // Equal when the trimmed texts are equal (line breaks compared by position, not by kind).
  bool SameAs(const TDataConvertModel& other) const override;
};

// The text with every line break (CR LF, LF or CR) as "{<br>}".
std::string EncodeSqlLineBreaks(const std::string& sql);
// Every "{<br>}" as CR LF.
std::string DecodeSqlLineBreaks(const std::string& text);

}  // namespace vod
