#pragma once

#include <memory>
#include <string>

#include "app/Object.h"

namespace vod {

class TBadFileCreator;
class TConvertMiscOptions;
class TConvertRowsSelectOptions;
class TConvertTypeOptions;
class TDataReader;
class TDataWriter;
class TDestOptions;
class TPartRowDataReader;
class TSourceOptions;

// The one conversion item of a session. The session owns it and fills its option pointers for
// every item in ConfigOne; the converter then prepares it (Prepare) and runs it. The options are
// not owned; the rejected-row file creator and the row window put in front of the reader are.
class TConvertItem : public TObject {
 public:
  TConvertItem();
  TConvertItem(const TConvertItem&) = delete;
  TConvertItem& operator=(const TConvertItem&) = delete;
  ~TConvertItem() override;

  // The session's type record (source type, destination type).
  TConvertTypeOptions* ConvertTypeOptions = nullptr;
  // Source and destination options of the current item.
  TSourceOptions* SourceOptions = nullptr;
  TDestOptions* DestOptions = nullptr;
  // The session's rows selection and miscellaneous options.
  TConvertRowsSelectOptions* RowsSelectOptions = nullptr;
  TConvertMiscOptions* MiscOptions = nullptr;
  // The session has more than one item.
  bool MultiItem = false;
  // The reader chain and the writer of the current item, set by Prepare (not owned; a row window
  // that Prepare puts in front of the source's reader is owned by this item).
  TDataReader* DataReader = nullptr;
  TDataWriter* DataWriter = nullptr;
  // The rejected-row file creator; lives as long as the item.
  const std::unique_ptr<TBadFileCreator> BadFileCreator;

  // Builds the reader chain and the writer of the current item and hands the writer what it
  // needs of the source. Raises when the item cannot be converted.
  virtual void Prepare();
  // After the reader is open: gives it to the rejected-row file creator and checks that the
  // writer takes every column the reader delivers.
  virtual void DoAfterDataReaderOpen();

  // What the converter reads of the session's options:
  // the maximum error count (0 = no maximum);
  virtual int ErrorsToAllow() const;
  // whether this item begins its destination (not a many-to-one run, or its first item), so the
  // writer's BeforeWork runs;
  virtual bool StartsDestination() const;
  // whether this item ends its destination (not a many-to-one run, or its last item), so the
  // writer's AfterWork runs.
  virtual bool EndsDestination() const;

 private:
  // Fails the item when the rows to skip reach the reader's known row count.
  void CheckSkipRows(int count) const;
  std::unique_ptr<TPartRowDataReader> rowWindow_;
};

}  // namespace vod
