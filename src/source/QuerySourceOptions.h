#pragma once

#include <memory>
#include <string>

#include "session/SourceOptions.h"

namespace vod {

class TSourceQueryOptions;
class TUniDBReader;

// The result of one SQL query (or script) as the source of a conversion.
class TQuerySourceOptions : public TSourceOptions {
 public:
  TQuerySourceOptions();
  ~TQuerySourceOptions() override;

  TSourceQueryOptions& QueryOptions() { return *queryOptions_; }
  const TSourceQueryOptions& QueryOptions() const { return *queryOptions_; }
  std::string Sql() const;
  void SetSql(const std::string& sql);

  // The generic keys, then "Sql".
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  std::string GetLogText() const override;

  std::unique_ptr<TTableStruct> CreateTableStruct() override;
  std::unique_ptr<TDataReader> CreateReader() override;
  // Reader kind "Query" on the trimmed text without one trailing ";".
  void OpenReader() override;
  // The columns of the query; the chosen ones are the columns in use.
  void ApplySelectionToStruct() override;
  // The text when shorter than 85 characters, else its first 80 characters + " ...".
  std::string GetSourceText() const override;
  std::string GetItemText() const override { return ItemName; }
  void SetItemName(const std::string& name) override;

 private:
  std::unique_ptr<TSourceQueryOptions> queryOptions_;
};

// The statement the reader runs: trimmed, one trailing ";" removed.
std::string QueryStatement(const std::string& sql);

}  // namespace vod
