/*
 * Runs a whole conversion from a real table source. The suite creates Orders once. Each test
 * starts from default application settings on a fresh connection, then wires a table reader and an
 * in-memory writer into TGridDataConverter, with TLogConvertOutputer logging the run to a file.
 * The test checks the row window from SkipRows and RowLimit, the status counts, the rejected rows
 * written to the bad file and the log entries they produce.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "app/base/AppSettings.h"
#include "app/base/Folders.h"
#include "engine/GridDataConverter.h"
#include "engine/LogConvertOutputer.h"
#include "source/DBObjectFactory.h"
#include "source/SourceRegistration.h"
#include "source/UniConnection.h"
#include "source/UniDBReader.h"
#include "support/EngineTestSupport.h"
#include "support/PgTestSupport.h"
#include "support/TestEnv.h"

namespace vod::test {
namespace {

// A scratch database for this test binary with one table "Orders" of 1,200 rows; rows 150, 700
// and 1100 carry the value the test writer refuses, row 700 also a quote and a line break.
class RealSourceTest : public TempDirTest {
 protected:
  // Runs once for the suite: source classes are registered before any table is made or read.
  static void SetUpTestSuite() {
    RegisterSourceClasses();
    RunSql(
        "DROP TABLE IF EXISTS \"Orders\"; "
        "CREATE TABLE \"Orders\" AS SELECT g AS id, "
        "CASE WHEN g = 700 THEN E'say \"hi\"\\r\\nbye' ELSE 'note ' || g END AS note, "
        "CASE WHEN g IN (150, 700, 1100) THEN 'write!' END AS flag "
        "FROM generate_series(1, 1200) g");
  }
  void SetUp() override {
    TempDirTest::SetUp();
    // Resets the global settings so that values changed by earlier tests in the process do not
    // leak into this one.
    AppGlobals() = TAppGlobals();
    ApplyTestServer(connection);
    connection.Open();
  }
  void TearDown() override {
    AppGlobals() = TAppGlobals();
    TempDirTest::TearDown();
  }

  TUniConnection connection;
};

TEST_F(RealSourceTest, WindowOfAStreamedTableWithRejectedRows) {
  TSteppedClock clock;
  TDBConvertObjectFactory convert(&connection);
  std::unique_ptr<TUniDBReader> reader = convert.CreateReader();
  reader->SourceKind = "Table";
  reader->Schema = "public";
  reader->TableName = "Orders";
  reader->SQL = "select id, note, flag from \"public\".\"Orders\" order by id";
  TMemoryWriter writer({"id", "note", "flag"});
  TTestConvertItem item;
  item.Reader = reader.get();
  item.Writer = &writer;
  // The window is rows 100..1099. Of the refused rows 150, 700 and 1100, only 150 and 700 fall
  // inside it, which gives 1000 total, 2 errors and 998 stored rows.
  item.SkipRows = 99;
  item.RowLimit = 1000;
  TGridDataConverter converter;
  converter.SetItem(&item);
  TLogConvertOutputer outputer;
  outputer.SetTerminalProgress(nullptr);
  outputer.SetLogFile(Path("run.log"));
  outputer.SetStatus(&converter.Status());
  outputer.BindStatus();

  converter.Execute();

  EXPECT_EQ(converter.Status().Total, 1000);
  EXPECT_EQ(converter.Status().Errors, 2);
  EXPECT_EQ(converter.Status().Converted, 998);
  ASSERT_EQ(writer.Stored.size(), 998u);
  EXPECT_EQ(writer.Stored.front(), (TStringList{"100", "note 100", ""}));
  // Stored[50] would be row 150, which was refused, so it holds row 151.
  EXPECT_EQ(writer.Stored[50], (TStringList{"151", "note 151", ""}));
  EXPECT_EQ(writer.Stored.back(), (TStringList{"1099", "note 1099", ""}));
  const std::string badFile = DocumentsFolder() + "/Vodrelle/orders_bad.csv";
  // Each value is quoted with inner quotes doubled, and the CR LF inside row 700's note becomes
  // one blank.
  EXPECT_EQ(ReadFile(badFile),
            "\xEF\xBB\xBF\"150\",\"note 150\",\"write!\"\r\n"
            "\"700\",\"say \"\"hi\"\" bye\",\"write!\"\r\n");
  const TStringList log = LogFileEntries(ReadFile(Path("run.log")));
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(
      log[0],
      "Write Data Error, at:  Row 150\r\nCol: 0  Value: 150  Length: 3\r\nCol: 1  Value: note "
      "150  Length: 8\r\nCol: 2  Value: write!  Length: 6\r\n\r\nrow refused");
  // The log keeps the raw note with its CR LF: "say \"hi\"\r\nbye" is 13 characters.
  EXPECT_EQ(log[1],
            "Write Data Error, at:  Row 700\r\nCol: 0  Value: 700  Length: 3\r\nCol: 1  Value: say "
            "\"hi\"\r\nbye  Length: 13\r\nCol: 2  Value: write!  Length: 6\r\n\r\nrow refused");
  EXPECT_EQ(log.back(), "998 records    Elapsed: 00:00:00.000.  2 rows can not convert.");
}

}  // namespace
}  // namespace vod::test
