#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "engine/IterativeConverter.h"

namespace vod {

class TBadFileCreator;
class TConvertItem;
class TDataReader;
class TDataWriter;

// Moves the rows of a convert item from its reader chain to its writer, column by column, and
// writes the rows the destination refused into the item's rejected-row file. Row errors are
// counted and reported; they never end the item.
class TGridDataConverter : public TIterativeConverter {
 public:
  TGridDataConverter();
  ~TGridDataConverter() override;

  // The session's convert item (not owned).
  void SetItem(TConvertItem* item) { Item = item; }

  TConvertItem* Item = nullptr;
  int FieldCount = 0;
  TDataReader* Reader = nullptr;
  TDataWriter* Writer = nullptr;
  TBadFileCreator* BadFileCreator = nullptr;
  // The writer could not finish the destination (AfterWork failed) in the last run: the rows may
  // have been taken, but the item did not end cleanly.
  bool EndFailed = false;

  // Rows after which write failures are no longer written to the debug log one by one.
  static constexpr int kDebugWriteErrors = 20;

 protected:
  void Init() override;
  bool SkipConvert() override;
  void CalcTotalRows() override;
  void StartConvert() override;
  void ConvertOneRecord() override;
  void Next() override;
  bool HasNext() override;
  bool RowCountUnknown() override;
  int CurrentIndex() override;
  void AfterLoop() override;
  void EndConvert() override;
  void Done() override;

 private:
  void ReadError(const std::exception& e);
  void SetValueError(int column, std::string_view value, const std::exception& e);
  void WriteError(const std::exception& e);
  void BatchWriteError(const std::exception& e);
};

}  // namespace vod
