#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "session/ConvertItemBase.h"

namespace vod {

class TBadFileCreator;
class TDataReader;
class TDataWriter;
class TPartRowDataReader;

// The one conversion item of a session. The session owns it (made by the session object factory)
// and fills its option pointers for every item in ConfigOne; the converter then prepares it
// (Prepare) and runs it. The options are not owned; the rejected-row file creator and the row
// window put in front of the reader are.
class TConvertItem : public TConvertItemBase {
 public:
  TConvertItem();
  TConvertItem(const TConvertItem&) = delete;
  TConvertItem& operator=(const TConvertItem&) = delete;
  ~TConvertItem() override;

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
  void CheckSkipRows(std::int64_t count) const;
  std::unique_ptr<TPartRowDataReader> rowWindow_;
};

}  // namespace vod
