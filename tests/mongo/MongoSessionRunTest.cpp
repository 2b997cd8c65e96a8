// Saved sessions with the real destination options, run by the session executor from PostgreSQL
// into FerretDB: a many-to-many session run twice, the second time from the file saved after the
// first run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "MongoWriterTestSupport.h"
#include "app/base/IniFile.h"
#include "engine/ConvertSessionExecutor.h"
#include "engine/LogConvertOutputer.h"
#include "engine/TerminalProgress.h"
#include "session/ConvertSession.h"
#include "session/product/BrannocSessionObjectFactory.h"
#include "source/DBLogon.h"
#include "source/DBObjectFactory.h"
#include "source/SourceRegistration.h"
#include "source/UniConnection.h"
#include "support/PgTestSupport.h"

namespace vod::test {
namespace {

class MongoSessionRunTest : public MongoTargetTest {
 protected:
  void SetUp() override {
    MongoTargetTest::SetUp();
    source_ = LoggedOnFactory();
    sourceConvert_ = std::make_unique<TDBConvertObjectFactory>(&source_->GetConnection());
    SetSourceObjectFactory(source_.get());
    SetSourceConvertObjectFactory(sourceConvert_.get());
    schema_ = "ms_" + std::to_string(getpid());
    Sql("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
    Sql("CREATE SCHEMA " + schema_);
    sessions_ = std::make_unique<TBrannocSessionObjectFactory>();
  }
  void TearDown() override {
    try {
      Sql("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
    } catch (const std::exception&) {
    }
    SetSourceObjectFactory(nullptr);
    SetSourceConvertObjectFactory(nullptr);
    sessions_.reset();
    sourceConvert_.reset();
    source_.reset();
    MongoTargetTest::TearDown();
  }

  void Sql(const std::string& statement) { source_->GetConnection().Execute(statement); }

  // Runs a session file the way the command line does; the session object stays for saving.
  std::unique_ptr<TConvertSession> Run(const std::string& file, const std::string& logFile) {
    std::unique_ptr<TConvertSession> session = sessions_->CreateSession(file);
    std::unique_ptr<TLogConvertOutputer> outputer = sessions_->CreateOutputer(file, logFile);
    outputer->SetTerminalProgress(nullptr);
    std::unique_ptr<TConvertSessionExecutor> executor = sessions_->CreateExecutor();
    executor->SetSession(session.get());
    executor->SetOutputer(outputer.get());
    EXPECT_TRUE(executor->Execute());
    EXPECT_TRUE(executor->FailedItems.empty()) << ReadFile(logFile);
    return session;
  }

  std::unique_ptr<TDBObjectFactory> source_;
  std::unique_ptr<TDBConvertObjectFactory> sourceConvert_;
  std::unique_ptr<TBrannocSessionObjectFactory> sessions_;
  std::string schema_;
};

TEST_F(MongoSessionRunTest, ManyToManyRecordsTheMapsOfNewCollectionsAndAppliesThemLater) {
  Sql("CREATE TABLE " + schema_ + ".alpha (id integer, name text, joined timestamp)");
  Sql("INSERT INTO " + schema_ +
      ".alpha VALUES (1, 'Ann', '2021-01-02 03:04:05.5'), (2, 'Bob', NULL)");
  Sql("CREATE TABLE " + schema_ + ".beta (id integer, amount numeric(8,2), at timestamptz)");
  Sql("INSERT INTO " + schema_ +
      ".beta VALUES (1, 12.50, '2021-01-02 03:04:05+02'), (2, 7.25, NULL)");
  Sql("CREATE TABLE " + schema_ + ".gamma (x integer)");
  Sql("INSERT INTO " + schema_ + ".gamma VALUES (1)");

  const std::string first = Path("tables.ula");
  WriteFile(first,
            "[Convert]\r\nConvertType=TableSetToMongoCollectionSet\r\nSourceType=TableSet\r\n"
            "DestType=MongoCollectionSet\r\nSourceStoreType=\r\nSourceSchema=" +
                schema_ +
                "\r\nShowViews=0\r\nSelectedItems=alpha,beta\r\nColumns=\r\n"
                "SelectedColumnNames=\r\nMapColumns=0\r\nSourceTable=alpha\r\nLoadType=Replace\r\n"
                "IncludeAllSourceItems=1\r\n"
                "CollectionMaps=-1;alpha;To Be Created|-1;beta;sales/2021|0;gamma;To Be Created\r\n"
                "FieldsMaps=\r\nLoadRowsType=All\r\nLoadRows=0\r\nSkipRows=0\r\n"
                "ErrorsToAllow=0\r\nLogFile=\r\n");
  std::unique_ptr<TConvertSession> session = Run(first, Path("first.log"));
  const TStringList alpha = {"id=int32:1 name=string:Ann joined=date:2021-01-02T03:04:05.500",
                             "id=int32:2 name=string:Bob"};
  EXPECT_EQ(Dump("alpha"), alpha);
  EXPECT_EQ(Dump("sales_2021"), (TStringList{"id=int32:1 amount=double:12.5 "
                                             "at=date:2021-01-02T01:04:05.000",
                                             "id=int32:2 amount=double:7.25"}));
  EXPECT_EQ(Dump("gamma"), TStringList{});
  const std::string log = ReadFile(Path("first.log"));
  EXPECT_NE(log.find("] From Table: " + schema_ + ".beta\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("] To Collection: sales_2021\r\n"), std::string::npos) << log;

  // Both collections were new: each got the map of all its table's columns under their own
  // names, which saving the session keeps.
  const std::string saved = Path("saved.ula");
  session->SaveModels(saved);
  const std::string maps = OpenIniFile(saved)->ReadString("Convert", "FieldsMaps", "");
  EXPECT_EQ(maps,
            "alpha=-1;id;id;;0|-1;name;name;;0|-1;joined;joined;;0,"
            "beta=-1;id;id;;0|-1;amount;amount;;0|-1;at;at;;0");

  // The second run finds both collections. Beta's edited map sends only its amounts, as
  // "price"; alpha, whose map is gone, converts all its columns under their own names.
  auto ini = OpenIniFile(saved);
  ini->WriteString("Convert", "FieldsMaps", "beta=0;id;;;0|-1;amount;price;;0|0;at;;;0");
  ini->UpdateFile();
  Run(saved, Path("second.log"));
  EXPECT_EQ(Dump("alpha"), alpha);
  EXPECT_EQ(Dump("sales_2021"), (TStringList{"price=double:12.5", "price=double:7.25"}));
}

}  // namespace
}  // namespace vod::test
