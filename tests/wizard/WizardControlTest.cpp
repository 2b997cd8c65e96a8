// The wizards' logic without windows: stand-in pages (WizardStandIns.h) on the real servers,
// driven as a user would drive the windowed pages.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../mainwindow/FrontEndTestSupport.h"
#include "gui/control/JobRunner.h"
#include "session/ConvertSession.h"
#include "session/DestOptions.h"
#include "support/IndependentClients.h"
#include "wizard/WizardStandIns.h"
#include "wizard/control/DataConvertView.h"
#include "wizard/control/Packages.h"
#include "wizard/control/ViewConfiguration.h"

namespace vod::test {
namespace {

// One PostgreSQL database loaded with Chinook serves the whole suite; each test gets its own
// MongoDB database and logs on to both.
class WizardControlTest : public FrontEndTest {
 protected:
  // Suite-level setup, so the sample data is loaded once for all tests.
  static void SetUpTestSuite() {
    pgDatabase_ = UniqueName("vod_wizc");
    CreatePgDatabase(pgDatabase_);
    LoadChinook(pgDatabase_);
  }
  static void TearDownTestSuite() { DropPgDatabase(pgDatabase_); }

  void SetUp() override {
    FrontEndTest::SetUp();
    RegisterStandInPages();
    mongoDatabase_ = UniqueName("vod_wizc");
    // An existing collection with the fields of the album table.
    PyMongo(mongoDatabase_, "db.album.insert_one({'album_id': 0, 'title': 'none'})");
    LogOn(pgDatabase_, mongoDatabase_);
    // Clears what the logon recorded, so each test sees only the dialogs it caused.
    dialogs.Clear();
  }
  void TearDown() override {
    // The wizard is released before its database is dropped, and the global Map Fields answer is
    // cleared so the next test does not inherit it.
    wizard.reset();
    MapFieldsAnswer = nullptr;
    DropMongoDatabase(mongoDatabase_);
    FrontEndTest::TearDown();
  }

  // Gives the wizard the fixture's dialog recorder and inline job runner, then starts it and shows
  // it; the returned wizard belongs to the fixture and is replaced by the next Open.
  TConvertWizard& Open(const std::string& convertType) {
    TPageServices services;
    services.Dialogs = &dialogs;
    services.RunRunner = &runRunner;
    wizard = NewConvertWizard(convertType, std::move(services));
    wizard->Start();
    wizard->ShowModal();
    return *wizard;
  }
  static TMemPage& Mem(TPage* page) { return dynamic_cast<TMemPage&>(*page); }
  TMemFrame& Frame() { return dynamic_cast<TMemFrame&>(wizard->Frame()); }
  TMemPage& Current() { return Mem(Frame().CurrentPage()); }
  // The table wizard on the album table, at its destination page.
  void ToAlbumDestination() {
    Open("TableToMongoCollection");
    Mem(wizard->SourcePage).Combo("cbbSourceTable").Type("album");
    wizard->Next(*wizard->SourcePage);
    // A failing ASSERT only leaves this helper, so the test body goes on; the recorded dialogs are
    // printed to explain the stop.
    ASSERT_EQ(Frame().CurrentPage(), wizard->DestPage) << dialogs.Describe();
  }

  // Static because the database is created once for the suite and shared by every test.
  static std::string pgDatabase_;
  std::string mongoDatabase_;
  TInlineJobRunner runRunner;
  std::unique_ptr<TConvertWizard> wizard;
};

std::string WizardControlTest::pgDatabase_;

// For each convert kind, checks the first page shown, the step count on every page with steps, and
// that Cancel closes everything.
TEST_F(WizardControlTest, EachKindShowsItsStepsAndCancelClosesEveryPage) {
  struct TCase {
    std::string ConvertType;
    std::size_t Steps;
    std::string FirstPage;
  };
  for (const TCase& c :
       std::vector<TCase>{{"TableToMongoCollection", 4, "OpenTableDlg"},
                          {"QueryToMongoCollection", 4, "OpenQueryDlg"},
                          {"TableSetToMongoCollection", 4, "SelectSourceDBSchemaDlg"},
                          {"TableSetToMongoCollectionSet", 5, "SelectSourceDBSchemaDlg"}}) {
    SCOPED_TRACE(c.ConvertType);
    Open(c.ConvertType);
    EXPECT_TRUE(Frame().IsOpen());
    EXPECT_EQ(Current().PageName(), c.FirstPage);
    for (TPage* page : wizard->Pages()) {
      auto* steps = dynamic_cast<TMemSteps*>(page->FindPageControl("wimg1"));
      if (!steps) continue;  // the Map Fields dialog has no steps
      EXPECT_EQ(steps->Steps.size(), c.Steps) << page->PageName();
    }
    // The source page is step 0 of the steps control.
    EXPECT_EQ(Mem(wizard->SourcePage).Get<TMemSteps>("wimg1").Current, 0);
    // Cancel on the source page closes the whole wizard, asking nothing.
    Current().Button("btnCancel").Raise("OnClick");
    EXPECT_FALSE(Frame().IsOpen());
    EXPECT_TRUE(dialogs.Calls.empty()) << dialogs.Describe();
    // Releases this kind's wizard before the next case opens another.
    wizard.reset();
  }
}

TEST_F(WizardControlTest, CancelOnTheDestinationPageClosesTheWizard) {
  ToAlbumDestination();
  // The destination page is step 1.
  EXPECT_EQ(Mem(wizard->DestPage).Get<TMemSteps>("wimg1").Current, 1);
  Mem(wizard->DestPage).Button("btnCancel").Raise("OnClick");
  EXPECT_FALSE(Frame().IsOpen());
}

TEST_F(WizardControlTest, ValidateAllStopsAtTheFirstPageThatRefuses) {
  Open("TableToMongoCollection");
  // Nothing chosen anywhere: only the source page speaks.
  EXPECT_FALSE(wizard->Configuration().Mapper().ValidateAll());
  // The message is the source page's refusal; later pages are never asked.
  EXPECT_EQ(dialogs.Texts("message"), std::vector<std::string>{"choice or input table name"});
  // Next keeps the page.
  wizard->Next(*wizard->SourcePage);
  EXPECT_EQ(Frame().CurrentPage(), wizard->SourcePage);
}

TEST_F(WizardControlTest, PreviewShowsTheFirstRowsOfTheChosenSource) {
  Open("TableToMongoCollection");
  TMemPage& source = Mem(wizard->SourcePage);
  TMemGrid& preview = source.Grid("grdData");
  // Nothing chosen: one empty row.
  EXPECT_EQ(preview.RowCount(), 1);
  struct TCase {
    std::string Table;
    int Rows;
    std::string FirstName;
  };
  // Column 0 of the preview numbers the rows from 1, so its last text equals the row count;
  // media_type has no first name to check.
  for (const TCase& c : std::vector<TCase>{{"genre", 10, "Rock"}, {"media_type", 5, ""}}) {
    SCOPED_TRACE(c.Table);
    source.Combo("cbbSourceTable").Type(c.Table);
    EXPECT_EQ(preview.RowCount(), c.Rows);
    EXPECT_EQ(preview.ColumnTexts(0).front(), "1");
    EXPECT_EQ(preview.ColumnTexts(0).back(), std::to_string(c.Rows));
    if (!c.FirstName.empty()) {
      // Cell takes the column first, so this is column 2 of the first row.
      EXPECT_EQ(preview.Cell(2, 0), c.FirstName);
    }
  }
}

TEST_F(WizardControlTest, FieldMapOffersTheCollectionsFieldsButNeverItsId) {
  ToAlbumDestination();
  TMemPage& dest = Current();
  // The destination collection defaults to the album collection created in SetUp.
  EXPECT_EQ(dest.Combo("cbbDestCollection").Text(), "album");
  TMemGrid& fields = dest.Grid("grdFields");
  EXPECT_EQ(fields.ColumnTexts(0), (TStringList{"1", "1", "1"}));
  EXPECT_EQ(fields.ColumnTexts(1), (TStringList{"album_id", "title", "artist_id"}));
  EXPECT_EQ(fields.ColumnTexts(2), (TStringList{"album_id", "title", "artist_id"}));
  // The destination names offered for column 2 come from the pick list.
  const TStringList offered = fields.PickList(2);
  EXPECT_EQ(std::count(offered.begin(), offered.end(), "_id"), 0);
  EXPECT_EQ(std::count(offered.begin(), offered.end(), "title"), 1);

  // A field typed with a slash is stored with an underscore.
  fields.SetCell(2, 1, "album/title");
  // The grid's change handler reads which cell changed from these fields, so they are set before
  // raising OnChange.
  fields.EventColumn = 2;
  fields.EventRow = 1;
  fields.Raise("OnChange");
  EXPECT_EQ(fields.Cell(2, 1), "album_title");
  wizard->Next(*wizard->DestPage);
  ASSERT_EQ(Frame().CurrentPage(), wizard->SummaryPage) << dialogs.Describe();
  // Copies the pages' values into the session, where the stored field names are checked.
  wizard->Configuration().Mapper().SaveFromViews();
  EXPECT_EQ(wizard->Session().CurrentDestOptions().DestFieldNames,
            (TStringList{"album_id", "album_title", "artist_id"}));
}

TEST_F(WizardControlTest, PartShowsTheRowSpinsAndAllHidesThemAndStoresNoCount) {
  ToAlbumDestination();
  wizard->Next(*wizard->DestPage);
  TMemPage& summary = Current();
  ASSERT_EQ(summary.PageName(), "SimpleSummaryDlg");
  auto& rows = summary.Combo("cbbConvertRows");
  auto& count = summary.Get<TMemSpin>("edtConvertRows");
  auto& skip = summary.Get<TMemSpin>("edtSkipRows");
  EXPECT_EQ(rows.Text(), "All");
  EXPECT_FALSE(count.Visible());
  // Item 1 selects a part of the rows, which shows the count and skip spins.
  rows.SetItemIndex(1);
  EXPECT_TRUE(count.Visible());
  EXPECT_TRUE(skip.Visible());
  count.SetValue(5);
  skip.SetValue(2);
  wizard->Configuration().Mapper().SaveFromViews();
  EXPECT_EQ(wizard->Session().RowsSelectOptions().LoadRows, 5);
  EXPECT_EQ(wizard->Session().RowsSelectOptions().SkipRows, 2);
  rows.SetItemIndex(0);
  EXPECT_FALSE(count.Visible());
  EXPECT_FALSE(skip.Visible());
  wizard->Configuration().Mapper().SaveFromViews();
  // Going back to All stores no row count, which reads as 0.
  EXPECT_EQ(wizard->Session().RowsSelectOptions().LoadRows, 0);
}

// A view muted by nested scopes stays silent until the outermost scope ends, and changes made
// while muted are not replayed.
TEST_F(WizardControlTest, MutedViewRaisesNoChangeUntilItsEventsAreBack) {
  TMemPage page("OpenTableDlg");
  TSourceTableUIPackage package;
  package.Bind(page);
  TDataConvertView view(package);
  int changes = 0;
  view.OnChange = [&changes](TControl*) { ++changes; };
  auto& table = page.Combo("cbbSourceTable");
  view.RegisterEvent(table, "OnChange");
  table.Type("album");
  EXPECT_EQ(changes, 1);
  {
    // Two nested mute scopes on the same view.
    TMutedEvents outer(&view);
    {
      TMutedEvents inner(&view);
      table.Type("artist");
    }
    // Still muted: only the outermost scope brings the events back.
    table.Type("genre");
    EXPECT_FALSE(view.EventsEnabled());
  }
  // Only the first typing counted; "artist" and "genre" were typed while muted.
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(view.EventsEnabled());
  table.Type("track");
  EXPECT_EQ(changes, 2);
}

// Binding a package to a page that lacks the control it needs throws, and the message names the
// control and the page.
TEST_F(WizardControlTest, PackageOnAPageWithoutItsControlIsAnError) {
  struct TCase {
    std::function<std::unique_ptr<TUIPackage>()> Make;
    std::string Page;
    std::string Message;
  };
  const std::vector<TCase> cases = {
      {[] { return std::make_unique<TSourceTableUIPackage>(); }, "OpenQueryDlg",
       "Can not find 'cbbSourceTable' in 'OpenQueryDlg'"},
      {[] { return std::make_unique<TConvertRowsSelectUIPackage>(); }, "OutputDlg",
       "Can not find 'cbbConvertRows' in 'OutputDlg'"},
      {[] { return std::make_unique<TSourceSchemaUIPackage>(); }, "ItemMapDlg",
       "Can not find 'cbbSourceSchema' in 'ItemMapDlg'"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Page);
    TMemPage page(c.Page);
    std::unique_ptr<TUIPackage> package = c.Make();
    try {
      package->Bind(page);
      // Reached only when Bind did not throw.
      ADD_FAILURE() << "bound without its control";
    } catch (const std::exception& error) {
      EXPECT_EQ(std::string(error.what()), c.Message);
    }
  }
}

}  // namespace
}  // namespace vod::test
