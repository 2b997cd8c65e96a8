// The document writer driven by the real converter (TGridDataConverter) over rows held in memory,
// against FerretDB: rows the server refuses give the same counts, rejected-row file, log and
// stored documents whatever the number of documents per insert command.
#include <gtest/gtest.h>

#include <cstdint>

#include "MongoWriterTestSupport.h"
#include "app/base/AppSettings.h"
#include "app/base/Folders.h"
#include "engine/BadFileCreator.h"
#include "engine/ConvertItem.h"
#include "engine/GridDataConverter.h"
#include "engine/LogConvertOutputer.h"
#include "engine/Tick.h"
#include "engine/contract/DataReader.h"
#include "mongo/MongoCollectionDestOptions.h"
#include "mongo/MongoWriter.h"
#include "source/types/TableStruct.h"

namespace vod::test {
namespace {

class TRowsReader : public TDataReader {
 public:
  TRowsReader(TStringList names, TRows rows, std::string badFile)
      : names_(std::move(names)), rows_(std::move(rows)), badFile_(std::move(badFile)) {}
  void Open() override {
    opened_ = true;
    SetRecordIndex(1);
  }
  void Close() override { opened_ = false; }
  void GotoIndex(std::int64_t index) override { SetRecordIndex(index); }
  bool HasNext() override { return opened_ && RecordIndex() <= static_cast<int>(rows_.size()); }
  void Next() override { SetRecordIndex(RecordIndex() + 1); }
  std::string FieldName(int index) const override {
    return names_.at(static_cast<std::size_t>(index));
  }
  std::string_view Value(int index) override {
    return rows_.at(static_cast<std::size_t>(RecordIndex() - 1))
        .at(static_cast<std::size_t>(index));
  }
  std::int64_t RecordCount() const override {
    return opened_ ? static_cast<std::int64_t>(rows_.size()) : 0;
  }
  int FieldCount() const override { return static_cast<int>(names_.size()); }
  std::string SourceDescription() const override { return "From Table: public.dups"; }
  std::string BadFileName() const override { return badFile_; }

 private:
  TStringList names_;
  TRows rows_;
  std::string badFile_;
  bool opened_ = false;
};

// A convert item whose source is the rows reader and whose destination the real collection
// options with their writer.
class TRowsItem : public TConvertItem {
 public:
  void Prepare() override {
    DestOptions->PrepareConvert();
    DataReader = Reader;
    DataWriter = DestOptions->DataWriter();
    TTableStruct source;
    for (int i = 0; i < Reader->FieldCount(); ++i)
      source.FieldNames.push_back(Reader->FieldName(i));
    source.Fields = source.FieldNames;
    DataWriter->InitBySourceTableStruct(source);
  }
  int ErrorsToAllow() const override { return MaxErrors; }

  TDataReader* Reader = nullptr;
  int MaxErrors = 0;
};

struct TRunResult {
  TStringList Log;  // entries, time stamps removed
  std::string BadFile;
  TStringList Documents;
  int Converted = 0;
  int Errors = 0;
  int Total = 0;
  int Commands = 0;  // insert commands sent
};

// The log file's entries without their time stamps; continuation lines stay with their entry.
TStringList Entries(const std::string& content) {
  TStringList entries;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find("\r\n", start);
    if (end == std::string::npos) end = content.size();
    const std::string line = content.substr(start, end - start);
    if (line.size() > 26 && line[0] == '[' && line[24] == ']')
      entries.push_back(line.substr(26));
    else if (!entries.empty())
      entries.back() += "\r\n" + line;
    start = end + 2;
  }
  return entries;
}

// 30 rows (_id, label, n): n is the row number, _id mostly too; some rows repeat an earlier _id
// (consecutive ones, one as the very last row; one of them carries a text that only looks like
// JSON, which is stored as it is where its row is stored).
TRows DupRows() {
  TRows rows;
  for (int i = 1; i <= 30; ++i)
    rows.push_back({std::to_string(i), "row " + std::to_string(i), std::to_string(i)});
  rows[2][0] = "2";
  rows[3][0] = "2";
  rows[9][0] = "9";
  rows[10][0] = "5";
  rows[10][1] = "{not json}";
  rows[11][0] = "1";
  rows[19][0] = "19";
  rows[20][0] = "19";
  rows[29][0] = "29";
  rows[29][1] = "last \"one\"\r\nwith a line break";
  return rows;
}

class MongoWriterEngineTest : public MongoTargetTest {
 protected:
  TRunResult Run(const std::string& name, int batchSize, int maxErrors) {
    Command("{drop: \"dups\"}");
    WriteFile(ConfigIniFileName(),
              "[MongoWrite]\r\nBatchSize=" + std::to_string(batchSize) + "\r\n");
    const std::string logFile = Path(name + ".log");
    const std::string badFile = Path(name + "_bad.csv");

    TMongoCollectionDestOptions dest;
    dest.Collection = "dups";
    dest.LoadType = "Replace";
    TRowsReader reader({"_id", "label", "n"}, DupRows(), badFile);
    TRowsItem item;
    item.Reader = &reader;
    item.DestOptions = &dest;
    item.MaxErrors = maxErrors;

    TGridDataConverter converter;
    converter.SetItem(&item);
    TLogConvertOutputer outputer;
    outputer.SetTerminalProgress(nullptr);
    outputer.SetLogFile(logFile);
    outputer.SetStatus(&converter.Status());
    outputer.BindStatus();
    // A clock that makes every run take the same time.
    std::int64_t now = 7000000;
    SetTickSource([&now] { return now; });
    converter.ProcessMessages = [&now] { now = 7000000 + 1250; };
    converter.Execute();
    SetTickSource({});

    TRunResult result;
    result.Log = Entries(ReadFile(logFile));
    for (std::string& entry : result.Log) entry = ReplaceAll(entry, badFile, "<BAD>");
    result.BadFile = FileExists(badFile) ? ReadFile(badFile) : "";
    result.Documents = Dump("dups");
    result.Converted = converter.Status().Converted;
    result.Errors = converter.Status().Errors;
    result.Total = converter.Status().Total;
    result.Commands = dest.Writer().InsertCommands();
    return result;
  }

  static std::string WriteText(int row, const TStringList& values) {
    std::string text = "Write Data Error, at:  Row " + std::to_string(row) + "\r\n";
    for (std::size_t i = 0; i < values.size(); ++i)
      text += "Col: " + std::to_string(i) + "  Value: " + values[i] +
              "  Length: " + std::to_string(values[i].size()) + "\r\n";
    return text + "\r\nCommand \"insert\" failed: ";
  }
};

TEST_F(MongoWriterEngineTest, RefusedRowsAreTheSameForEveryBatchSize) {
  const TRunResult one = Run("one", 1, 0);
  // Rows 3, 4, 10, 11, 12, 20, 21 and 30 repeat an _id: every other row is stored, in order.
  TStringList stored;
  const TRows rows = DupRows();
  for (int r : {1, 2, 5, 6, 7, 8, 9, 13, 14, 15, 16, 17, 18, 19, 22, 23, 24, 25, 26, 27, 28, 29})
    stored.push_back("_id=int64:" + rows[static_cast<std::size_t>(r - 1)][0] +
                     " label=string:row " + std::to_string(r) + " n=int64:" + std::to_string(r));
  EXPECT_EQ(one.Documents, stored);
  EXPECT_EQ(one.Errors, 8);
  EXPECT_EQ(one.Converted, 22);
  EXPECT_EQ(one.Total, 30);
  EXPECT_EQ(one.Commands, 30) << "one insert per row";

  // Every refused row is one entry naming its row and the server's reason, in row order.
  ASSERT_GE(one.Log.size(), 8u);
  EXPECT_EQ(one.Log[0].rfind(WriteText(3, {"2", "row 3", "3"}) + "E11000", 0), 0u) << one.Log[0];
  EXPECT_EQ(one.Log[1].rfind(WriteText(4, {"2", "row 4", "4"}), 0), 0u) << one.Log[1];
  EXPECT_EQ(one.Log[3].rfind(WriteText(11, {"5", "{not json}", "11"}) + "E11000", 0), 0u)
      << one.Log[3];
  EXPECT_EQ(one.Log[7].rfind("Write Data Error, at:  Row 30\r\n", 0), 0u) << one.Log[7];
  EXPECT_EQ(one.Log.back(), "22 records    Elapsed: 00:00:01.250.  8 rows can not convert.")
      << "the converted count after the last flush";
  EXPECT_EQ(one.Log[one.Log.size() - 2], "To Collection: dups");
  EXPECT_NE(std::find(one.Log.begin(), one.Log.end(),
                      "On record index 31, Please see the Bad File: <BAD>."),
            one.Log.end());
  // The rejected rows as the converter writes refused rows: quoted, quotes doubled, line breaks
  // gone.
  EXPECT_EQ(
      one.BadFile,
      "\xEF\xBB\xBF\"2\",\"row 3\",\"3\"\r\n\"2\",\"row 4\",\"4\"\r\n\"9\",\"row 10\",\"10\"\r\n"
      "\"5\",\"{not json}\",\"11\"\r\n\"1\",\"row 12\",\"12\"\r\n\"19\",\"row 20\",\"20\"\r\n"
      "\"19\",\"row 21\",\"21\"\r\n\"29\",\"last \"\"one\"\" with a line break\",\"30\"\r\n");

  for (int batchSize : {2, 3, 7, 1000}) {
    SCOPED_TRACE(batchSize);
    const TRunResult many = Run("batch" + std::to_string(batchSize), batchSize, 0);
    EXPECT_LT(many.Commands, one.Commands) << "rows shared their insert commands";
    EXPECT_EQ(many.Log, one.Log);
    EXPECT_EQ(many.BadFile, one.BadFile);
    EXPECT_EQ(many.Documents, one.Documents);
    EXPECT_EQ(many.Converted, one.Converted);
    EXPECT_EQ(many.Errors, one.Errors);
  }
}

TEST_F(MongoWriterEngineTest, MaximumErrorCountStopsAtTheSameRowForEveryBatchSize) {
  // Five refused rows are tolerated; the sixth (row 20) stops the item before row 21.
  const TRunResult one = Run("one", 1, 5);
  EXPECT_EQ(one.Errors, 6);
  EXPECT_EQ(one.Documents.size(), 14u);
  EXPECT_NE(std::find(one.Log.begin(), one.Log.end(), "Maxinum error count (5) exceeded. "),
            one.Log.end());
  EXPECT_EQ(one.Log.back(), "14 records    Elapsed: 00:00:01.250.  6 rows can not convert.");
  for (int batchSize : {2, 4, 1000}) {
    SCOPED_TRACE(batchSize);
    const TRunResult many = Run("batch" + std::to_string(batchSize), batchSize, 5);
    EXPECT_EQ(many.Log, one.Log);
    EXPECT_EQ(many.BadFile, one.BadFile);
    EXPECT_EQ(many.Documents, one.Documents);
    EXPECT_EQ(many.Converted, one.Converted);
    EXPECT_EQ(many.Errors, one.Errors);
  }
}

TEST_F(MongoWriterEngineTest, RowsHeldForTheNextInsertAreStoredWhenAnExceptionLeavesTheLoop) {
  // The user interface's turn after row 12 fails: rows 8 to 12 wait for the next insert command
  // at that moment. They are stored and counted all the same.
  Command("{drop: \"held\"}");
  TMongoCollectionDestOptions dest;
  dest.Collection = "held";
  dest.LoadType = "Append";
  TRows rows;
  for (int i = 1; i <= 30; ++i) rows.push_back({std::to_string(i)});
  TRowsReader reader({"n"}, rows, Path("held_bad.csv"));
  TRowsItem item;
  item.Reader = &reader;
  item.DestOptions = &dest;
  TGridDataConverter converter;
  converter.SetItem(&item);
  int turns = 0;
  converter.ProcessMessages = [&turns] {
    if (++turns == 12) throw Exception("the window was closed");
  };
  EXPECT_THROW(converter.Execute(), Exception);
  TStringList expected;
  for (int i = 1; i <= 12; ++i) expected.push_back("n=int64:" + std::to_string(i));
  EXPECT_EQ(Dump("held"), expected);
  EXPECT_EQ(converter.Status().Converted, 12);
  EXPECT_EQ(converter.Status().Errors, 0);
}

}  // namespace
}  // namespace vod::test
