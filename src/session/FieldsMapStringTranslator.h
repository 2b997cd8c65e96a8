#pragma once

#include <string>

namespace vod {

class TSourceOptions;
class TDestOptions;

// The one-line text form of the mapping of all columns of one source item: one entry per source
// column, entries joined by "|", parts by ";": selected flag ("-1"/"0"), source column, destination
// field, date format, key flag ("-1"/"0"). Names are not escaped.
class TFieldsMapStringTranslator {
 public:
  TFieldsMapStringTranslator(TSourceOptions& source, TDestOptions& dest)
      : source_(source), dest_(dest) {}
  std::string EncodeFieldMap() const;
  void DecodeFieldMap(const std::string& text);

 private:
  TSourceOptions& source_;
  TDestOptions& dest_;
};

std::string EncodeFieldMap(const TSourceOptions& source, const TDestOptions& dest);
void DecodeFieldMap(TSourceOptions& source, TDestOptions& dest, const std::string& text);

}  // namespace vod
