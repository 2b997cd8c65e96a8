#pragma once

#include <string>

#include "app/TextUtils.h"
#include "session/DestOptions.h"

namespace vod {

class TMongoWriter;

// One destination collection: its name, load type and field list. Creates and prepares the
// document writer, which lives as long as these options, so that its per-field type decisions
// carry over from one item of a many-item run to the next.
//
// Keys, in this order: "Collection", "LoadType", "DestFields" (the field names joined by "|").
class TMongoCollectionDestOptions : public TDestOptions {
 public:
  // Creates the writer (through the application's MongoDB convert factory when there is one).
  TMongoCollectionDestOptions();
  ~TMongoCollectionDestOptions() override;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  // Also reads the session's maximum error count and row window (see SetRunLimits), which the
  // writer needs to send several rows per command without changing any row's outcome.
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  // Collection and LoadType equal (exactly) and the base's comparison.
  bool SameAs(const TDataConvertModel& other) const override;
  // CollectionFields := the field names of the collection's first document.
  void AfterLoad() override;
  void CreateWriter() override;
  // Gives the writer Collection, LoadType, the field names and the run limits.
  void PrepareWriter() override;
  bool NeedsRefreshAfterFirst() const override { return true; }
  // The second and later tables of a many-to-one run convert all their columns under their own
  // names: these become the field list, and the writer starts a new document.
  void RefreshAfterNTo1First(const TStringList& names) override;
  // "Collection: " + Collection.
  std::string GetDescription() const override { return "Collection: " + Collection; }
  std::string GetItemText() const override { return Collection; }

  // The maximum error count of the run (0: none) and the rows skipped before the first row that
  // is read. LoadFromFile takes them from the session's keys "ErrorsToAllow", "LoadRowsType" and
  // "SkipRows"; whoever builds or changes a session in memory sets them here. Until they are
  // known the writer sends every row on its own.
  void SetRunLimits(int maxErrors, int rowOffset);
  bool RunLimitsKnown() const { return limitsKnown_; }
  int RunMaxErrors() const { return maxErrors_; }
  int RunRowOffset() const { return rowOffset_; }

  // The writer (the same object as DataWriter()).
  TMongoWriter& Writer() const;

  std::string Collection;
  std::string LoadType;
  // The top-level field names of the collection's first document; refreshed, never saved.
  TStringList CollectionFields;

  // Reads the run limits from a session file's section (the maximum error count defaults to 50,
  // the session's own default). Shared with the collection-set options.
  static void ReadRunLimits(const std::string& fileName, const std::string& section, int& maxErrors,
                            int& rowOffset);

 private:
  bool limitsKnown_ = false;
  int maxErrors_ = 0;
  int rowOffset_ = 0;
};

}  // namespace vod
