#pragma once

#include <memory>
#include <string>

#include "app/base/TextUtils.h"
#include "session/DataConvertModel.h"

namespace vod {

class TDataWriter;

// What is known about one destination field when it is added to the field list.
struct TDestItemInfo {
  std::string FieldName;
  std::string DateFormat;
  std::string NullIf;
  bool Key = false;
};

// Decides which destination fields take a date format when a field map is read from text. The
// plain matcher accepts none.
class TDateFormatMatcher {
 public:
  TDateFormatMatcher() = default;
  TDateFormatMatcher(const TDateFormatMatcher&) = default;
  TDateFormatMatcher& operator=(const TDateFormatMatcher&) = default;
  virtual ~TDateFormatMatcher() = default;
  virtual bool Matches(const std::string& fieldName) const;
};

// Generic options of one destination item: the destination field of every chosen column (in
// selection order) with its date format, null marker and key flag. Writes no keys itself; the
// derived class adds its keys and the actual writer.
class TDestOptions : public TDataConvertModel {
 public:
  TDestOptions();
  ~TDestOptions() override;
  TDestOptions(const TDestOptions&) = delete;
  TDestOptions& operator=(const TDestOptions&) = delete;

  // Nothing is stored by the base.
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  // DestFieldNames, DateFormats and NullIfValues equal as texts (the key list is not compared).
  bool SameAs(const TDataConvertModel& other) const override;

  // Creates the writer and hands it over with SetDataWriter.
  virtual void CreateWriter() = 0;
  // Frees DataWriter.
  virtual void FreeWriter();
  virtual void PrepareWriter() = 0;
  virtual bool NeedsRefreshAfterFirst() const { return false; }
  // Takes these source column names as the field list after the first item of a many-to-one run.
  virtual void RefreshAfterNTo1First(const TStringList& names) = 0;
  virtual bool CanConvert() const { return true; }
  virtual std::string GetDescription() const = 0;
  virtual std::string GetItemText() const = 0;

  // AfterLoad, then PrepareWriter.
  void PrepareConvert();
  // Empties the four field lists.
  void ClearFields();
  void AddField(const TDestItemInfo& info);
  // As AddField, but the date format is kept only when FieldName is not empty and the
  // DateFormatMatcher accepts the field.
  void AddMatchedField(const TDestItemInfo& info);
  // Values of the field at rank (0-based) of DestFieldNames; empty or false when not stored.
  std::string GetFieldName(int rank) const;
  std::string GetDateFormat(int rank) const;
  std::string GetNullIf(int rank) const;
  bool IsKeyField(int rank) const;
  int FieldCount() const { return static_cast<int>(DestFieldNames.size()); }

  // The writer (none until CreateWriter ran); owned.
  TDataWriter* DataWriter() const { return dataWriter_.get(); }
  void SetDataWriter(std::unique_ptr<TDataWriter> writer);
  // The matcher in use: the one set by the derived class (not owned), else the plain one.
  const TDateFormatMatcher& DateFormatMatcher() const;
  void SetDateFormatMatcher(const TDateFormatMatcher* matcher) { dateFormatMatcher_ = matcher; }

  TStringList DestFieldNames;
  TStringList DateFormats;   // "name=value" entries
  TStringList NullIfValues;  // "name=value" entries
  TStringList KeyFields;
  bool MultiItem = false;
  bool FirstItem = false;
  bool LastItem = false;

 private:
  std::unique_ptr<TDataWriter> dataWriter_;
  TDateFormatMatcher plainMatcher_;
  const TDateFormatMatcher* dateFormatMatcher_ = nullptr;
};

// Name-value lists ("name=value" entries, names compared without regard to ASCII case).
std::string NameValueOf(const TStringList& list, const std::string& name);
// Sets the value of name (appending an entry when missing); an empty value removes the entry.
void SetNameValue(TStringList& list, const std::string& name, const std::string& value);

}  // namespace vod
