/*
 * Drives whole sessions through their files. The tests build a new session and compare the saved
 * bytes with a fixture file, and recognise a file's kind from its [Unload] or [Convert] section,
 * its type keys or its extension. They load each of the four kinds and check what saving does
 * besides writing: a .bak copy, kept sections and permissions, no partial write on failure, and
 * per-kind recent-file lists. TableSource and Collection cast the session's current options to the
 * fixture's test classes and throw std::bad_cast when the session holds another kind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "SessionTestFixture.h"
#include "app/base/Exception.h"
#include "app/base/Registry.h"
#include "session/ItemMapOptions.h"
#include "session/SessionManager.h"
#include "session/SourceSetOptions.h"

namespace vod::test {
namespace {

class SessionFileTest : public SessionTest {
 protected:
  TTestTableSourceOptions& TableSource(TConvertSession& session) {
    return dynamic_cast<TTestTableSourceOptions&>(session.CurrentSourceOptions());
  }
  TTestCollectionDestOptions& Collection(TConvertSession& session) {
    return dynamic_cast<TTestCollectionDestOptions&>(session.CurrentDestOptions());
  }
};

TEST_F(SessionFileTest, NewTableSessionIsWrittenLikeTheExampleFile) {
  auto session = factory_->NewSession(TConvertTypeOptions("TableToMongoCollection"));
  TTestTableSourceOptions& source = TableSource(*session);
  source.Schema = "public";
  source.SetItemName("customers");
  source.AfterLoad();
  source.SelectAllColumns();
  source.MapColumns = true;
  TTestCollectionDestOptions& dest = Collection(*session);
  dest.Collection = "customers";
  dest.LoadType = "Append";
  dest.DestFieldNames = {"id", "name", "email"};
  session->RowsSelectOptions().LoadRowsType = "All";
  session->MiscOptions().LogFile = "/home/tester/Documents/Vodrelle/customers.log";

  // The save dialog completes the name and creates the file with one empty line.
  const TSessionFileNameCheck check = ValidateSessionFileName("customers", session->DefaultExt);
  ASSERT_TRUE(check.Valid) << check.Error;
  // The bare name gets the session's default extension and the fixture's documents folder.
  EXPECT_EQ(check.FileName, Path("Documents/Vodrelle/customers.uld"));
  session->SaveToFile(check.FileName);
  EXPECT_EQ(ReadFile(check.FileName), FixtureText("customers.uld"));
  // The file existed (the dialog created it), so a ".bak" copy holds that one empty line.
  EXPECT_EQ(ReadFile(check.FileName + ".bak"), "\r\n");
}

// Recognition reads sections and keys regardless of case and prefers [Unload] over [Convert]. It
// falls back to the extension when a side is missing or the file is absent, and gives three empty
// strings when nothing matches.
TEST_F(SessionFileTest, KindIsRecognisedFromSectionMarkersTypeRecordOrExtension) {
  const std::string convert =
      "[Convert]\r\nConvertType=QueryToMongoCollection\r\nSourceType=Query\r\n"
      "DestType=MongoCollection\r\n";
  struct Case {
    const char* name;
    std::string text;
    const char* convertType;
    const char* sourceType;
    const char* destType;
  } cases[] = {
      {"plain.uls", "; nothing here\r\n", "TableSetToMongoCollection", "TableSet",
       "MongoCollection"},
      {"any.txt", convert, "QueryToMongoCollection", "Query", "MongoCollection"},
      {"upper.uld", "[CONVERT]\r\nSOURCETYPE=TableSet\r\ndesttype=MongoCollectionSet\r\n", "",
       "TableSet", "MongoCollectionSet"},
      // "[unload]" is tested before "[convert]".
      {"both.uld",
       std::string("[Unload]\r\nSourceType=Query\r\nDestType=MongoCollection\r\n") +
           "[Convert]\r\nSourceType=Table\r\nDestType=MongoCollectionSet\r\n",
       "", "Query", "MongoCollection"},
      // ... and when that section lacks a side, the extension decides.
      {"half.ula", "[Unload]\r\nSourceType=Query\r\n" + convert, "TableSetToMongoCollectionSet",
       "TableSet", "MongoCollectionSet"},
      {"missing.ulq", "", "QueryToMongoCollection", "Query", "MongoCollection"},
      {"unknown.xyz", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(c.name);
    // missing.ulq is never written, so recognition must work from the extension of a path that
    // does not exist.
    if (std::string(c.name) != "missing.ulq") WriteFile(path, c.text);
    const auto type = factory_->RecognizeTypeOptions(path);
    EXPECT_EQ(type->ConvertType, c.convertType);
    EXPECT_EQ(type->SourceType, c.sourceType);
    EXPECT_EQ(type->DestType, c.destType);
  }
}

// Unlike RecognizeTypeOptions, CreateSession fills the missing ConvertType from the ".ulq"
// extension.
TEST_F(SessionFileTest, ConvertTypeMissingFromTheFileIsTakenFromTheExtension) {
  const std::string path = Path("typed.ulq");
  WriteFile(path,
            "[Convert]\r\nSourceType=Query\r\nDestType=MongoCollection\r\nSql=select * from "
            "customers\r\n");
  auto session = factory_->CreateSession(path);
  EXPECT_EQ(session->TypeOptions().ConvertType, "QueryToMongoCollection");
  EXPECT_EQ(session->SourceSetOptions().SourceOptions().ClassName(), "TTestQuerySourceOptions");
  // The file lists no columns, so these column names come from the test query options while
  // loading.
  EXPECT_EQ(session->SourceSetOptions().SourceOptions().SourceColumnNames,
            (TStringList{"id", "name", "email"}));
}

// Checks that a file whose kind cannot be recognised, or whose kind is Invalid, is refused by
// CreateSession.
TEST_F(SessionFileTest, UnrecognisedKindFailsWithTheFactoryMessage) {
  const std::string path = Path("strange.xyz");
  WriteFile(path, "[Convert]\r\nLogFile=x\r\n");
  try {
    factory_->CreateSession(path);
    FAIL() << "a file of no known kind must not load";
  } catch (const Exception& e) {
    // Nothing identifies the kind, so the empty source type reaches the role lookup and fails
    // there.
    EXPECT_EQ(e.Message(),
              "TConvertSessionObjectFactory.GetSourceTypeClass Result Empty Error "
              "SourceType/ClassType: /SourceOptions");
  }
  // A single source with a set destination is refused before anything loads.
  WriteFile(path, "[Convert]\r\nSourceType=Table\r\nDestType=MongoCollectionSet\r\n");
  // Single table into a collection set is the Invalid kind.
  EXPECT_THROW(factory_->CreateSession(path), Exception);
}

TEST_F(SessionFileTest, SessionsOfAllFourKindsLoadAndSaveUnchanged) {
  // Gives the in-memory store an existing "clients" collection, which shop.ula's item map names as
  // a destination.
  MemCollections()["clients"].Documents = {{{"id", "0"}}};
  struct Case {
    const char* fixture;
    const char* convertType;
    int itemCount;
    const char* description;
  } cases[] = {
      {"customers.uld", "TableToMongoCollection", 1,
       "From : DB: test, Table: public.customers\r\nTo : Collection: customers"},
      {"names.ulq", "QueryToMongoCollection", 1,
       "From : select id, name\r\nfrom customers\r\nTo : Collection: customer_names"},
      {"orders.uls", "TableSetToMongoCollection", 3, "From : public\r\nTo : Collection: orders"},
      {"shop.ula", "TableSetToMongoCollectionSet", 3, "From : public\r\nTo : testdb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string path = CopyFixture(c.fixture);
    auto session = factory_->CreateSession(path);
    EXPECT_EQ(session->TypeOptions().ConvertType, c.convertType);
    EXPECT_EQ(session->FileName, path);
    // The single kinds count one item; the set fixtures each choose three.
    EXPECT_EQ(session->ItemCount(), c.itemCount);
    EXPECT_EQ(session->GetDescription(), c.description);
    // A session loaded from a file uses its path as the caption.
    EXPECT_EQ(session->GetCaption(), path);
    EXPECT_FALSE(session->IsEmpty());
    EXPECT_FALSE(session->IsModified());

    // Saving an unchanged session rewrites the same bytes. The .bak copy holds the previous
    // contents, which are identical here.
    session->SaveToFile(path);
    EXPECT_EQ(ReadFile(path), FixtureText(c.fixture));
    EXPECT_EQ(ReadFile(path + ".bak"), FixtureText(c.fixture));

    // A reload compares equal; a changed column selection does not.
    auto again = factory_->CreateSession(path);
    EXPECT_TRUE(session->SameAs(*again));
    // One added selected column is enough to make the sessions differ and to mark the session
    // modified.
    session->CurrentSourceOptions().SelectedColumnNames.push_back("extra");
    EXPECT_FALSE(session->SameAs(*again));
    EXPECT_TRUE(session->IsModified());
  }
}

TEST_F(SessionFileTest, LoadedValuesOfEachKind) {
  auto query = factory_->CreateSession(CopyFixture("names.ulq"));
  auto& sql = dynamic_cast<TTestQuerySourceOptions&>(query->CurrentSourceOptions());
  EXPECT_EQ(sql.Sql, "select id, name\r\nfrom customers");
  // Selected columns are stored as index strings in file order: "1" before "0". The destination
  // field names follow that order.
  EXPECT_EQ(sql.SelectedColumnIndexes, (TStringList{"1", "0"}));
  EXPECT_EQ(Collection(*query).DestFieldNames, (TStringList{"full_name", "customer_id"}));
  EXPECT_EQ(query->RowsSelectOptions().LoadRowsType, "Part");
  EXPECT_EQ(query->RowsSelectOptions().LoadRows, 1);
  EXPECT_EQ(query->RowsSelectOptions().SkipRows, 1);
  EXPECT_EQ(query->MiscOptions().ErrorsToAllow, 5);

  auto similar = factory_->CreateSession(CopyFixture("orders.uls"));
  auto& nSet = dynamic_cast<TNItemSourceSetOptions&>(similar->SourceSetOptions());
  // The current source options belong to the first chosen item, so Table is "orders_2021".
  EXPECT_EQ(nSet.ChosenItems(), (TStringList{"orders_2021", "orders_2022", "orders_2023"}));
  EXPECT_EQ(TableSource(*similar).Table, "orders_2021");
  EXPECT_EQ(TableSource(*similar).SourceColumnNames, (TStringList{"id", "customer", "total"}));
  EXPECT_EQ(TableSource(*similar).SelectedColumnNames, (TStringList{"id", "total"}));

  auto many = factory_->CreateSession(CopyFixture("shop.ula"));
  auto& map = dynamic_cast<TNToNItemMapOptions&>(many->ItemMapOptions());
  ASSERT_EQ(map.Items.size(), 3u);
  EXPECT_EQ(map.Items[0], (TItemMapItem{true, "customers", "clients"}));
  // "To Be Created" is kept as the destination of the second item as written in the file.
  EXPECT_EQ(map.Items[1], (TItemMapItem{true, "order lines", "To Be Created"}));
  EXPECT_TRUE(map.SourceColumns().IncludeAllSourceItems);
  EXPECT_EQ(dynamic_cast<TNItemSourceSetOptions&>(many->SourceSetOptions()).ChosenItems(),
            (TStringList{"customers", "order lines", "sales/2023"}));
  EXPECT_EQ(many->MiscOptions().ErrorsToAllow, 10);
}

// Saving rewrites only the session's own keys: [SourceDB] and [TargetDB] survive. Both the file
// and the .bak keep mode 0600.
TEST_F(SessionFileTest, SavingKeepsOtherSectionsAndPermissions) {
  const std::string path = CopyFixture("shop.ula");
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);  // the batch-file maker wrote logon data into it
  auto session = factory_->CreateSession(path);
  session->MiscOptions().ErrorsToAllow = 3;
  session->SaveToFile(path);
  const std::string text = ReadFile(path);
  EXPECT_NE(text.find("ErrorsToAllow=3\r\n"), std::string::npos);
  EXPECT_NE(text.find("[SourceDB]\r\nServer=127.0.0.1\r\nPort=5432\r\nDatabase=shop\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("[TargetDB]\r\nServer=127.0.0.1\r\nPort=27017\r\nDatabase=shopdb\r\n"),
            std::string::npos);
  EXPECT_EQ(ReadFile(path + ".bak"), FixtureText("shop.ula"));
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((path + ".bak").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(SessionFileTest, FailedSaveLeavesTheFileUntouched) {
  const std::string path = CopyFixture("customers.uld");
  auto session = factory_->CreateSession(path);
  session->MiscOptions().ErrorsToAllow = 9;
  TableSource(*session).ClearSelection();
  // FailOnSave is static; it must be reset below, or every later save in this process would throw.
  TTestCollectionDestOptions::FailOnSave = true;
  EXPECT_THROW(session->SaveToFile(path), Exception);
  // The source keys were already written when the destination failed: none reached the file.
  EXPECT_EQ(ReadFile(path), FixtureText("customers.uld"));
  TTestCollectionDestOptions::FailOnSave = false;
  session->SaveToFile(path);
  // A cleared selection saves as two empty keys rather than omitting them.
  EXPECT_NE(ReadFile(path).find("Columns=\r\nSelectedColumnNames=\r\n"), std::string::npos);
}

// Twelve saves leave ten names, newest first, so s1 and s2 fall off the list.
TEST_F(SessionFileTest, RecentListsKeepTenNamesMostRecentFirst) {
  auto session = factory_->NewSession(TConvertTypeOptions("TableToMongoCollection"));
  EXPECT_EQ(session->RecentListKey(), "Software\\Quendrix\\Vodrelle\\TableToCollectionSessions");
  TableSource(*session).SetItemName("customers");
  for (int i = 1; i <= 12; ++i) session->SaveToFile(Path("s" + std::to_string(i) + ".uld"));
  TStringList recent = session->RecentFiles();
  ASSERT_EQ(recent.size(), 10u);
  EXPECT_EQ(recent.front(), Path("s12.uld"));
  EXPECT_EQ(recent.back(), Path("s3.uld"));
  // Saving an already listed name moves it to the top without a duplicate, keeping the count at
  // ten.
  session->SaveToFile(Path("s5.uld"));
  recent = session->RecentFiles();
  EXPECT_EQ(recent.size(), 10u);
  EXPECT_EQ(recent[0], Path("s5.uld"));
  EXPECT_EQ(recent[1], Path("s12.uld"));
  EXPECT_EQ(std::count(recent.begin(), recent.end(), Path("s5.uld")), 1);

  // Loading puts the file on top too; each kind keeps its own list.
  auto query = factory_->CreateSession(CopyFixture("names.ulq"));
  EXPECT_EQ(query->RecentFiles(), (TStringList{Path("names.ulq")}));
  // Reading the list directly by its key shows that each convert type keeps its own list.
  EXPECT_EQ(TMruList("Software\\Quendrix\\Vodrelle\\QueryToCollectionSessions").Items(),
            (TStringList{Path("names.ulq")}));
  // s1.uld had dropped off the list; loading it puts it back on top.
  auto table = factory_->CreateSession(Path("s1.uld"));
  EXPECT_EQ(table->RecentFiles().front(), Path("s1.uld"));
}

TEST_F(SessionFileTest, UnsavedSessionsEmptyCopiesAndCaptions) {
  auto many = factory_->NewSession(TConvertTypeOptions("TableSetToMongoCollectionSet"));
  EXPECT_TRUE(many->IsModified());  // never saved
  EXPECT_TRUE(many->IsEmpty());     // no item chosen
  // An unsaved session's caption is its description; with no item chosen, the From side is empty.
  EXPECT_EQ(many->GetCaption(), "From : \r\nTo : testdb");
  EXPECT_EQ(many->ItemCount(), 0);

  auto table = factory_->CreateSession(CopyFixture("customers.uld"));
  // The empty copy keeps the convert type and file filter but drops the file name and the column
  // selection, so it no longer compares equal to its source.
  auto copy = table->CreateEmptyCopy();
  auto& empty = dynamic_cast<TConvertSession&>(*copy);
  EXPECT_EQ(empty.TypeOptions().ConvertType, "TableToMongoCollection");
  EXPECT_EQ(empty.FileName, "");
  EXPECT_EQ(empty.FileFilter, "Table To Collection Session(*.uld)|*.uld");
  EXPECT_TRUE(empty.CurrentSourceOptions().SelectedColumnNames.empty());
  EXPECT_FALSE(empty.SameAs(*table));

  // A copy of a record with an empty side is completed from ConvertType.
  TConvertTypeOptions partial("TableSetToMongoCollection", "TableSet", "");
  // Copy fills the empty DestType from ConvertType before NewSession sees the record.
  auto session = factory_->NewSession(*partial.Copy());
  EXPECT_EQ(session->TypeOptions().DestType, "MongoCollection");
}

}  // namespace
}  // namespace vod::test
