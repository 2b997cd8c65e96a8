#include <gtest/gtest.h>

#include <set>

#include "FrontEndTestSupport.h"
#include "app/base/AppSettings.h"
#include "app/base/Registry.h"
#include "mainwindow/control/ChildPagerRules.h"
#include "mainwindow/control/DBObjectTreeController.h"
#include "mainwindow/control/MongoObjectTreeController.h"
#include "mainwindow/control/SessionKinds.h"
#include "mainwindow/control/StartTaskController.h"
#include "mongo/MongoConnection.h"
#include "mongo/MongoObjectFactory.h"
#include "session/TaskSession.h"
#include "source/DBObjectFactory.h"
#include "source/UniConnection.h"
#include "support/IndependentClients.h"
#include "support/PgTestSupport.h"

namespace vod::test {
namespace {

// Exercises the main form controller's actions, captions, logon and logoff, busy state, feature
// hooks, database information and start dialog, plus the free helpers for the tab pager and job
// runner. Each action in TMainFormController::Actions() carries a TActionRule. IsAvailable tracks
// whether the action has a handler, and IsEnabled additionally applies the rule to the current
// state. The fixture gives unhandled actions a handler that records their names, so whole sets of
// enabled names can be compared with the sets built from the rules.
class MainFormControllerTest : public FrontEndTest {
 protected:
  // Every action gets a handler, as the windowed front end and the later features give them.
  void HandleEverything() {
    // Only actions without a handler get the recording one, so handlers the controller already has
    // are kept.
    for (const TActionSpec& action : TMainFormController::Actions())
      if (!controller->IsAvailable(action.Name))
        controller->SetActionHandler(action.Name,
                                     [this, name = action.Name] { ran.push_back(name); });
  }
  std::set<std::string> Enabled() const {
    std::set<std::string> names;
    for (const TActionSpec& action : TMainFormController::Actions())
      if (controller->IsEnabled(action.Name)) names.insert(action.Name);
    return names;
  }
  static std::set<std::string> Named(TActionRule rule) {
    std::set<std::string> names;
    for (const TActionSpec& action : TMainFormController::Actions())
      if (action.Rule == rule) names.insert(action.Name);
    return names;
  }
  std::vector<std::string> ran;
};

TEST_F(MainFormControllerTest, LoggedOffOnlyLogonExitWindowAndHelpWork) {
  HandleEverything();
  // Logged off, the enabled set is the Always actions plus actLogon. The three counts confirm that
  // exit, window cascade and the log are among the Always actions.
  std::set<std::string> expected = Named(TActionRule::Always);
  expected.insert("actLogon");
  EXPECT_EQ(Enabled(), expected);
  EXPECT_EQ(expected.count("actExit"), 1u);
  EXPECT_EQ(expected.count("actWindowCascade"), 1u);
  EXPECT_EQ(expected.count("actShowLog"), 1u);
  EXPECT_EQ(controller->Caption(), "Vodrelle");
  EXPECT_EQ(controller->SourceTabCaption(), "Source DB");
  EXPECT_EQ(controller->TargetTabCaption(), "Target MongoDB");
  // Execute refuses a disabled action and returns false.
  EXPECT_FALSE(controller->Execute("actDropTable"));

  // A logon dialog closed with only one side connected leaves the window logged off.
  controller->SourceLogon().Fields = PgFields(PgTestDatabase());
  ASSERT_TRUE(controller->SourceLogon().Connect());
  // Closing the dialog with only the source connected is refused, so the window stays logged off
  // and the source tree is not filled.
  EXPECT_FALSE(controller->LogonDialogClosed());
  EXPECT_EQ(Enabled(), expected);
  EXPECT_FALSE(controller->SourceTree().Filled());
}

TEST_F(MainFormControllerTest, LogonEnablesEverythingAvailableAndLogoffUndoesIt) {
  const std::string mongoDatabase = UniqueName("vod_mf");
  // Without handlers the later features' actions stay unavailable even when logged on.
  LogOn(PgTestDatabase(), mongoDatabase);
  for (const char* name : {"actTableToCollection", "actQueryTarget", "actOpenSql",
                           "actCreateBatchFile", "actTableToCollectionSession"}) {
    EXPECT_FALSE(controller->IsAvailable(name)) << name;
    EXPECT_FALSE(controller->IsEnabled(name)) << name;
  }
  HandleEverything();
  std::set<std::string> expected = Named(TActionRule::Always);
  // Once logged on with every action handled, the enabled set is Always plus the LoggedOn and both
  // tree rules.
  for (TActionRule rule : {TActionRule::LoggedOn, TActionRule::SourceTree, TActionRule::TargetTree})
    for (const std::string& name : Named(rule)) expected.insert(name);
  EXPECT_EQ(Enabled(), expected);

  const std::string pgName = controller->SourceLogon().LogonName();
  const std::string mongoName = controller->TargetLogon().LogonName();
  EXPECT_EQ(controller->Caption(),
            "Vodrelle -- Source PostgreSQL: " + pgName + "  Target Mongo: " + mongoName);
  EXPECT_EQ(controller->SourceTabCaption(), "PostgreSQL (Source)");
  EXPECT_EQ(controller->TargetTabCaption(), "Mongo (Target)");

  int closedChildren = 0;
  controller->OnLoggedOff = [&] { ++closedChildren; };
  // Logoff calls OnLoggedOff once, closes both connections, clears both trees and returns the
  // enabled set to the logged-off one.
  EXPECT_TRUE(controller->Execute("actLogoff"));
  EXPECT_EQ(closedChildren, 1);
  EXPECT_FALSE(controller->LoggedOn());
  EXPECT_EQ(controller->Caption(), "Vodrelle -- Not Logged On");
  EXPECT_FALSE(controller->SourceTree().Filled());
  EXPECT_FALSE(controller->TargetTree().Filled());
  EXPECT_FALSE(app->DBObjectFactory->GetConnection().Connected());
  EXPECT_FALSE(app->MongoObjectFactory->GetConnection().Ping());
  EXPECT_EQ(controller->SourceLogon().Status().Text, "Not Connected.");
  std::set<std::string> loggedOff = Named(TActionRule::Always);
  loggedOff.insert("actLogon");
  EXPECT_EQ(Enabled(), loggedOff);
  DropMongoDatabase(mongoDatabase);
}

TEST_F(MainFormControllerTest, ABusyConnectionDisablesWhatWouldTouchIt) {
  // Local manual runners replace the fixture's inline ones, so each job waits for Flush and the
  // steps in between can be seen.
  TManualJobRunner source;
  TManualJobRunner target;
  TMainFormController form(*app, source, target, dialogs);
  form.SourceLogon().Fields = PgFields(PgTestDatabase());
  form.TargetLogon().Fields = MongoFields(UniqueName("vod_mf"), false);
  form.SourceLogon().Connect();
  form.TargetLogon().Connect();
  EXPECT_EQ(form.SourceLogon().Status().Text, "Connecting ...");
  // The first flushes complete the connects. Closing the dialog then posts the jobs that fill the
  // trees.
  source.Flush();
  target.Flush();
  ASSERT_TRUE(form.LogonDialogClosed()) << dialogs.Describe();
  // The trees are filling: their commands wait.
  EXPECT_TRUE(form.SourceBusy());
  EXPECT_FALSE(form.IsEnabled("actRefreshSource"));
  EXPECT_FALSE(form.IsEnabled("actRefreshTarget"));
  // Each refresh action becomes enabled only once its own side's runner has been flushed.
  source.Flush();
  EXPECT_TRUE(form.IsEnabled("actRefreshSource"));
  EXPECT_FALSE(form.IsEnabled("actRefreshTarget"));
  target.Flush();
  EXPECT_TRUE(form.IsEnabled("actRefreshTarget"));
  // Logoff closes the connections through posted jobs, so the form stays logged on until both
  // runners have run them.
  form.Logoff();
  EXPECT_TRUE(form.LoggedOn());  // until both connections report closed
  source.Flush();
  EXPECT_TRUE(form.LoggedOn());
  target.Flush();
  EXPECT_FALSE(form.LoggedOn());
}

TEST_F(MainFormControllerTest, LaterFeaturesPlugInThroughTheirHooks) {
  LogOn(PgTestDatabase(), UniqueName("vod_mf"));
  std::vector<std::string> calls;
  controller->SetWizardStarter([&](const std::string& type) { calls.push_back("wizard " + type); });
  controller->SetSessionOpener([&](const std::string& type, const std::string& file) {
    calls.push_back("open " + type + " " + file);
  });
  for (const TSessionKind& kind : SessionKinds()) {
    SCOPED_TRACE(kind.ConvertType);
    calls.clear();
    dialogs.Clear();
    // The first open dialog returns a file and the second returns nothing, as if cancelled.
    dialogs.Files = {"/tmp/s." + kind.DefaultExt, std::nullopt};
    EXPECT_TRUE(controller->Execute(kind.WizardAction));
    EXPECT_TRUE(controller->Execute(kind.SessionAction));
    // Cancelled: nothing is opened.
    EXPECT_TRUE(controller->Execute(kind.SessionAction));
    // Over the three Executes, the wizard starter is called once and the session opener only for
    // the returned file, while both session runs showed the kind's open filter.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "wizard " + kind.ConvertType,
                         "open " + kind.ConvertType + " /tmp/s." + kind.DefaultExt}));
    EXPECT_EQ(dialogs.Texts("open"), (std::vector<std::string>{kind.OpenFilter, kind.OpenFilter}));
  }
  EXPECT_EQ(FindSessionKind("QueryToMongoCollection")->OpenFilter,
            "Convert Qeury To Collection Session File (*.ulq)|*.ulq");
  // Removing the wizard starter makes the wizard action unavailable again.
  controller->SetWizardStarter(nullptr);
  EXPECT_FALSE(controller->IsAvailable("actTableToCollection"));
}

TEST_F(MainFormControllerTest, DatabaseInformationNamesBothServers) {
  LogOn(PgTestDatabase(), UniqueName("vod_mf"));
  std::string text;
  controller->ReadDatabaseInfo([&](const std::string& t) { text = t; });
  EXPECT_NE(text.find("System Language: "), std::string::npos) << text;
  // Lines of the information text are separated by "\r\n".
  EXPECT_NE(text.find("\r\nSource DB Version: PostgreSQL 15"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\nDest DB Version: {"), std::string::npos) << text;
  // The same text as the application's own, up to the reply of buildInfo (whose member order
  // the server varies).
  const std::string all = app->GetSystemInfo();
  EXPECT_EQ(text.substr(0, text.find("Dest DB Version: ")),
            all.substr(0, all.find("Dest DB Version: ")));
}

TEST_F(MainFormControllerTest, StartDialogListsRecentSessionsAndShowsOncePerRun) {
  TStartTaskController& start = controller->StartTask();
  TMruList(std::string(RecentListRootKey) + "TableToCollectionSessions").Add("/s/a.uld");
  TMruList(std::string(RecentListRootKey) + "TableToCollectionSessions").Add("/s/b.uld");
  TMruList(std::string(RecentListRootKey) + "SimilarTablesToCollectionSessions").Add("/s/c.uls");
  // Recent files are newest first, so b comes before a. The expected lists follow the order of
  // SessionKinds(), and the second and third kinds have none.
  const std::vector<TStringList> expected = {{"/s/b.uld", "/s/a.uld"}, {}, {}, {"/s/c.uls"}};
  for (std::size_t i = 0; i < SessionKinds().size(); ++i)
    EXPECT_EQ(start.RecentFiles(SessionKinds()[i]), expected[i]) << SessionKinds()[i].ConvertType;

  AppGlobals().ShowLaunch = true;
  EXPECT_FALSE(start.NotShowOnStart());
  start.SetNotShowOnStart(true);
  // The setting is written as "-1" for true and "0" for false.
  EXPECT_EQ(ReadRegistryText(kRegistryKey, "NotShowLaunch"), "-1");
  EXPECT_FALSE(TAppSettings::ReadShowLaunch());
  // While the start dialog is switched off it gets no turn. Once it is switched back on it gets
  // one turn, and the second call returns false.
  EXPECT_FALSE(start.TakeStartTurn());
  start.SetNotShowOnStart(false);
  EXPECT_EQ(ReadRegistryText(kRegistryKey, "NotShowLaunch"), "0");
  EXPECT_TRUE(start.TakeStartTurn());
  EXPECT_FALSE(start.TakeStartTurn());
}

TEST(ChildPagerRulesTest, ClosingATabActivatesTheOneBeforeOrTheLast) {
  struct Case {
    int closed, count, expected;
  } cases[] = {{0, 3, 1}, {1, 3, 0}, {2, 3, 1}, {0, 1, -1}, {0, 2, 0}, {1, 2, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(TabToActivateAfterClose(c.closed, c.count), c.expected)
        << c.closed << " of " << c.count;
}

TEST(ChildPagerRulesTest, RenamingToBlanksChangesNothing) {
  EXPECT_EQ(RenamedTabCaption("   "), std::nullopt);
  EXPECT_EQ(RenamedTabCaption(""), std::nullopt);
  // A name with any non-blank character is returned as given, spaces included.
  EXPECT_EQ(RenamedTabCaption(" Orders "), " Orders ");
}

TEST(JobRunnerTest, InlineRunnerCarriesValuesErrorsAndBusyState) {
  TInlineJobRunner runner;
  std::vector<bool> busy;
  runner.OnBusyChanged = [&](bool b) { busy.push_back(b); };
  int value = 0;
  std::string error;
  // The first job passes its value to the value callback. The second throws an Exception whose
  // message reaches the error callback instead of the value callback.
  RunJob<int>(
      runner, [] { return 42; }, [&](int v) { value = v; }, {});
  RunJob<int>(
      runner, []() -> int { throw Exception("no such table"); }, [&](int) { value = -1; },
      [&](const std::string& e) { error = e; });
  EXPECT_EQ(value, 42);
  EXPECT_EQ(error, "no such table");
  // The inline runner reports busy and then idle around each job, which is four changes for two
  // jobs.
  EXPECT_EQ(busy, (std::vector<bool>{true, false, true, false}));
  // A thrown value that is not an exception becomes the generic "Unknown error." text.
  EXPECT_EQ(RunCatching([] { throw 7; }), std::optional<std::string>("Unknown error."));
}

}  // namespace
}  // namespace vod::test
