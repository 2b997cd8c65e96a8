/*
 * Checks the delimited-text writer and the rejected-row file by reading back the exact bytes each
 * one writes. TTxtWriter is given a file name and options, then BeforeWork, then NewRecord,
 * SetValue and Write for each row, then AfterWork; the tests cover quoting, line breaks, headers,
 * backups, appending, date placeholders and refused encodings. TBadFileCreator takes rows from a
 * reader between StartCreate and Finish and writes them to the reader's BadFile, with tests for
 * backups, removal after a clean run, an owner record that limits that removal, a fallback folder,
 * and failures that are logged instead of raised.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <functional>

#include "app/base/Folders.h"
#include "engine/BadFileCreator.h"
#include "engine/FileWriter.h"
#include "support/EngineTestSupport.h"
#include "support/TestEnv.h"

namespace vod::test {
namespace {

// The UTF-8 byte order mark; files written with kEncodingUtf8Bom, and rejected-row files, are
// expected to begin with it.
const std::string kBom = "\xEF\xBB\xBF";

class TextWriterTest : public TempDirTest {};

// Every value is quoted and inner quotes doubled. Each carriage return becomes a space and each
// line feed is dropped: "two\r\nlines\nand\rmore" becomes "two linesand more". Rows end with CR LF
// and non-ASCII text passes unchanged.
TEST_F(TextWriterTest, QuotesEveryValueDoublesQuotesAndRemovesLineBreaks) {
  TTxtWriter writer;
  writer.Encoding = kEncodingUtf8Bom;
  writer.SetFileName(Path("out/rows.csv"));
  writer.SetFieldNames({"id", "text"});
  writer.BeforeWork();
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"1", "plain"}, {"2", "say \"hi\""},  {"3", "two\r\nlines\nand\rmore"},
      {"4", ""},      {"5", "Grüße, 東京"},
  };
  for (const auto& [id, text] : rows) {
    writer.NewRecord();
    writer.SetValue(0, id);
    writer.SetValue(1, text);
    writer.Write();
  }
  writer.AfterWork();
  EXPECT_EQ(ReadFile(Path("out/rows.csv")), kBom +
                                                "\"1\",\"plain\"\r\n"
                                                "\"2\",\"say \"\"hi\"\"\"\r\n"
                                                "\"3\",\"two linesand more\"\r\n"
                                                "\"4\",\"\"\r\n"
                                                "\"5\",\"Grüße, 東京\"\r\n");
}

// With QuoteAll off, the numeric column is written bare while the text column and the header names
// stay quoted. A trailing delimiter ends every line, and the line feed is kept because
// RemoveLineBreaks is off.
TEST_F(TextWriterTest, HeaderTrailingDelimiterAndBareNumbers) {
  TTxtWriter writer;
  writer.SetFileName(Path("rows.txt"));
  writer.SetFieldNames({"id", "name"});
  writer.Delimiter = ";";
  writer.WriteHeader = true;
  writer.TrailingDelimiter = true;
  writer.QuoteAll = false;
  writer.NumericColumns = {true, false};
  writer.RemoveLineBreaks = false;
  writer.BeforeWork();
  writer.NewRecord();
  writer.SetValue(0, "42");
  writer.SetValue(1, "a\nb");
  writer.Write();
  writer.AfterWork();
  EXPECT_EQ(ReadFile(Path("rows.txt")), "\"id\";\"name\";\r\n42;\"a\nb\";\r\n");
}

// The current file is moved to .bak, replacing the older backup, before the new one is written.
TEST_F(TextWriterTest, ExistingFileBecomesTheBackupReplacingAnOlderOne) {
  WriteFile(Path("rows.csv"), "current");
  WriteFile(Path("rows.csv.bak"), "older");
  TTxtWriter writer;
  writer.SetFileName(Path("rows.csv"));
  writer.BeforeWork();
  writer.NewRecord();
  writer.SetValue(0, "new");
  writer.Write();
  writer.AfterWork();
  EXPECT_EQ(ReadFile(Path("rows.csv")), "\"new\"\r\n");
  EXPECT_EQ(ReadFile(Path("rows.csv.bak")), "current");
}

TEST_F(TextWriterTest, AppendingAddsToAFileThatHasRowsAndStartsOneThatHasNone) {
  // Writes one row with appending on and the byte order mark encoding.
  const auto writeOne = [this](const std::string& name, const std::string& value) {
    TTxtWriter writer;
    writer.Encoding = kEncodingUtf8Bom;
    writer.AppendToExisting = true;
    writer.SetFileName(Path(name));
    writer.BeforeWork();
    writer.NewRecord();
    writer.SetValue(0, value);
    writer.Write();
    writer.AfterWork();
  };
  WriteFile(Path("kept.csv"), kBom + "\"old\"\r\n");
  writeOne("kept.csv", "new");
  // A file that already has rows is extended with no second byte order mark and no backup.
  EXPECT_EQ(ReadFile(Path("kept.csv")), kBom + "\"old\"\r\n\"new\"\r\n");
  EXPECT_FALSE(std::filesystem::exists(Path("kept.csv.bak")));
  for (const bool exists : {false, true}) {
    SCOPED_TRACE(exists ? "an empty file" : "no file");
    // Removing first gives each case a known start: no file, or an empty one.
    std::filesystem::remove(Path("fresh.csv"));
    if (exists) WriteFile(Path("fresh.csv"), "");
    writeOne("fresh.csv", "first");
    EXPECT_EQ(ReadFile(Path("fresh.csv")), kBom + "\"first\"\r\n");
  }
}

// The #YYYY# placeholder is replaced by the four-digit local year when the name is set; a name
// without placeholders is kept as given.
TEST_F(TextWriterTest, DatePlaceholdersInTheFileNameAreExpanded) {
  TTxtWriter writer;
  writer.SetFileName(Path("rows_#YYYY#.csv"));
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  EXPECT_EQ(writer.FileName(), Path("rows_" + std::to_string(local.tm_year + 1900) + ".csv"));
  writer.SetFileName(Path("plain.csv"));
  EXPECT_EQ(writer.FileName(), Path("plain.csv"));
}

// An unsupported encoding makes BeforeWork throw, and the target file is not created.
TEST_F(TextWriterTest, UnknownEncodingIsRefusedBeforeAnythingIsCreated) {
  TTxtWriter writer;
  writer.SetFileName(Path("rows.csv"));
  writer.Encoding = "UTF-16";
  EXPECT_THROW(writer.BeforeWork(), Exception);
  EXPECT_FALSE(FileExists(Path("rows.csv")));
}

class BadFileCreatorTest : public TempDirTest {
 protected:
  // A reader whose filtered values differ from its plain ones, to show which ones are written.
  class TReader : public TMemoryReader {
   public:
    using TMemoryReader::TMemoryReader;
    // Prefixing the filtered values makes the output show which values the creator wrote.
    std::string_view FilteredValue(int index) override {
      filtered_ = "filtered:" + std::string(Value(index));
      return filtered_;
    }

   private:
    std::string filtered_;
  };

  // One run of a rejected-row file that takes the reader's current row and finishes; returns
  // the file it wrote.
  static std::string RejectCurrentRow(TReader& reader) {
    TBadFileCreator creator;
    creator.SetReader(&reader);
    creator.StartCreate();
    creator.AddCurrentRow();
    creator.Finish();
    return creator.FileName();
  }
};

// Open puts the reader on row 1 and each Next moves one row, so rows 2 and 3 are rejected. Their
// plain values are written with no "filtered:" prefix, quotes doubled and the CR LF turned into
// one space.
TEST_F(BadFileCreatorTest, WritesThePlainValuesOfRejectedRowsByteForByte) {
  TReader reader({"id", "note"}, {{"1", "ok"}, {"2", "a \"quoted\"\r\nnote"}, {"3", "x"}});
  reader.BadFile = Path("customers_bad.csv");
  reader.Open();
  TBadFileCreator creator;
  creator.SetReader(&reader);
  creator.StartCreate();
  reader.Next();
  creator.AddCurrentRow();
  reader.Next();
  creator.AddCurrentRow();
  EXPECT_TRUE(creator.HasRows());
  creator.Finish();
  EXPECT_EQ(ReadFile(Path("customers_bad.csv")),
            kBom + "\"2\",\"a \"\"quoted\"\" note\"\r\n\"3\",\"x\"\r\n");
  EXPECT_FALSE(FileExists(Path("customers_bad.csv.bak")))
      << "a new rejected-row file leaves no backup behind";
}

// The first run leaves a file behind; a second run with no rejected rows deletes it.
TEST_F(BadFileCreatorTest, CleanRunRemovesTheFileOfAnEarlierRun) {
  TReader reader({"id"}, {{"1"}});
  reader.BadFile = Path("orders_bad.csv");
  reader.Open();
  RejectCurrentRow(reader);
  ASSERT_TRUE(FileExists(Path("orders_bad.csv")));

  TBadFileCreator creator;
  creator.SetReader(&reader);
  creator.StartCreate();
  creator.Finish();
  EXPECT_FALSE(FileExists(Path("orders_bad.csv")));
}

// Each case leaves a file under the same name and then runs a clean pass for the own reader. Only
// a file recorded as written by this source is removed, together with its owner record; one
// written by another source, or with no owner record, is kept.
TEST_F(BadFileCreatorTest, ACleanRunRemovesOnlyAFileItsOwnSourceWrote) {
  // A reader of another source whose rejected-row file has the same name.
  class TOtherSource : public TReader {
   public:
    using TReader::TReader;
    // The two readers differ only in this description, so it is what tells their files apart.
    std::string SourceDescription() const override { return "From Table: s2.orders"; }
  };
  struct Case {
    const char* name;
    // Writes the file before the clean run; returns nothing.
    std::function<void(TReader& own, TReader& other)> before;
    bool removed;
  };
  const std::vector<Case> cases = {
      {"written by this source", [](TReader& own, TReader&) { RejectCurrentRow(own); }, true},
      {"written by another source", [](TReader&, TReader& other) { RejectCurrentRow(other); },
       false},
      {"of unknown origin (no owner recorded)",
       [this](TReader&, TReader&) { WriteFile(Path("orders_bad.csv"), "kept"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both the file and its owner record are removed so each case starts with neither.
    std::filesystem::remove(Path("orders_bad.csv"));
    std::filesystem::remove(TBadFileCreator::OwnerFileName(Path("orders_bad.csv")));
    TReader own({"id"}, {{"1"}});
    TOtherSource other({"id"}, {{"2"}});
    for (TReader* reader : {&own, static_cast<TReader*>(&other)}) {
      reader->BadFile = Path("orders_bad.csv");
      reader->Open();
    }
    c.before(own, other);
    ASSERT_TRUE(FileExists(Path("orders_bad.csv")));
    TBadFileCreator creator;
    creator.SetReader(&own);
    creator.StartCreate();
    creator.Finish();
    EXPECT_EQ(FileExists(Path("orders_bad.csv")), !c.removed);
    if (c.removed) {
      EXPECT_FALSE(FileExists(TBadFileCreator::OwnerFileName(Path("orders_bad.csv"))));
    }
  }
  // The owner record is a dot file in the same folder, named after the file with ".owner" added.
  EXPECT_EQ(TBadFileCreator::OwnerFileName("/a/b/orders_bad.csv"), "/a/b/.orders_bad.csv.owner");
}

// The earlier file becomes the .bak and the new file holds only this run's row.
TEST_F(BadFileCreatorTest, ARunWithRejectedRowsKeepsThePreviousFileAsBackup) {
  WriteFile(Path("orders_bad.csv"), "earlier run");
  TReader reader({"id"}, {{"7"}});
  reader.BadFile = Path("orders_bad.csv");
  reader.Open();
  RejectCurrentRow(reader);
  EXPECT_EQ(ReadFile(Path("orders_bad.csv")), kBom + "\"7\"\r\n");
  EXPECT_EQ(ReadFile(Path("orders_bad.csv.bak")), "earlier run");
}

// A file named "such" blocks the folder from being created, so the creator writes to a folder
// under the documents folder and FileName reports that path.
TEST_F(BadFileCreatorTest, UnwritablePathFallsBackToTheDocumentsFolder) {
  TReader reader({"id"}, {{"1"}});
  reader.BadFile = Path("no/such/folder/items_bad.csv");
  std::filesystem::create_directories(Path("no"));
  WriteFile(Path("no/such"), "a file where the folder should be");
  reader.Open();
  const std::string written = RejectCurrentRow(reader);
  const std::string fallback = DocumentsFolder() + "/Vodrelle/items_bad.csv";
  EXPECT_EQ(written, fallback);
  EXPECT_EQ(ReadFile(fallback), kBom + "\"1\"\r\n");
}

TEST_F(BadFileCreatorTest, FailureToCreateIsLoggedAndNeverRaised) {
  // The documents folder itself cannot be created: a file stands in its place.
  WriteFile(Path("Documents"), "not a folder");
  TReader reader({"id"}, {{"1"}});
  reader.BadFile = Path("missing/x_bad.csv");
  reader.Open();
  // The capture collects debug-level messages; the check below is a prefix match, since rfind at
  // position 0 only finds the text at the start.
  TLogCapture log(TLogLevel::Debug);
  TBadFileCreator creator;
  creator.SetReader(&reader);
  creator.StartCreate();
  // Neither adding a row nor finishing may throw, and the failed row is not counted.
  EXPECT_NO_THROW(creator.AddCurrentRow());
  EXPECT_FALSE(creator.HasRows());
  EXPECT_NO_THROW(creator.Finish());
  bool logged = false;
  for (const std::string& message : log.Messages())
    logged = logged || message.rfind("Create bad file error: ", 0) == 0;
  EXPECT_TRUE(logged);
}

// AddRows quotes lists of values as the current row is quoted, with line feeds dropped ("thr\nee"
// becomes "three"). AddRowsText takes rows already in that form, such as FormatRow output, and
// each ends up on its own CR LF line.
TEST_F(BadFileCreatorTest, RowsOfAFailedBatchGoIntoTheSameFileInTheSameForm) {
  TReader reader({"id", "name"}, {{"1", "one"}});
  reader.BadFile = Path("t_bad.csv");
  reader.Open();
  TBadFileCreator creator;
  creator.SetReader(&reader);
  creator.StartCreate();
  creator.AddCurrentRow();
  creator.AddRows({{"2", "tw\"o"}, {"3", "thr\nee"}});
  creator.AddRowsText(TBadFileCreator::FormatRow({"4", "vier"}) + "\r\n\"5\",\"fünf\"");
  creator.Finish();
  EXPECT_EQ(ReadFile(Path("t_bad.csv")), kBom +
                                             "\"1\",\"one\"\r\n"
                                             "\"2\",\"tw\"\"o\"\r\n"
                                             "\"3\",\"three\"\r\n"
                                             "\"4\",\"vier\"\r\n"
                                             "\"5\",\"fünf\"\r\n");
}

}  // namespace
}  // namespace vod::test
