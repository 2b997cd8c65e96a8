/*
 * Tests how session file names are checked and completed, and when the session manager asks to
 * save or saves. File-name cases run ValidateSessionFileName directly and then read back the file
 * it leaves behind. Manager cases bind its Confirm, SaveDialog and MakeBatchFile callbacks to
 * lambdas that record what they receive. Sessions come from the fixture's factory, either new from
 * a convert type or read from a copied fixture file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "SessionTestFixture.h"
#include "app/base/Folders.h"
#include "session/SessionManager.h"

namespace vod::test {
namespace {

class SessionManagerTest : public SessionTest {};

// A bare name is placed under Documents/Vodrelle, inner blanks become underscores and surrounding
// blanks are trimmed; a full path keeps its blanks. The default extension is added only when the
// name has none, so "old.ula" keeps ".ula" while "noext" becomes "noext.ulq". Each new name leaves
// a file holding just "\r\n".
TEST_F(SessionManagerTest, FileNameValidationCompletesAndCreatesTheFile) {
  const std::string docs = Path("Documents/Vodrelle/");
  struct Case {
    std::string entered;
    const char* ext;
    std::string expected;
  } cases[] = {{"my session", "uld", docs + "my_session.uld"},
               {"  old.ula  ", "uld", docs + "old.ula"},
               {Path("dir with blank.uls"), "uls", Path("dir with blank.uls")},
               {Path("noext"), "ulq", Path("noext.ulq")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entered);
    const TSessionFileNameCheck check = ValidateSessionFileName(c.entered, c.ext);
    EXPECT_TRUE(check.Valid) << check.Error;
    EXPECT_EQ(check.FileName, c.expected);
    // The check itself creates the file, so it can be read right after a successful validation.
    EXPECT_EQ(ReadFile(c.expected), "\r\n");
  }
  // An existing file is accepted as it is.
  WriteFile(Path("kept.uld"), "[Convert]\r\n");
  EXPECT_TRUE(ValidateSessionFileName(Path("kept.uld"), "uld").Valid);
  EXPECT_EQ(ReadFile(Path("kept.uld")), "[Convert]\r\n");
}

TEST_F(SessionManagerTest, FileNameValidationErrors) {
  // A name of blanks only counts as empty.
  const TSessionFileNameCheck empty = ValidateSessionFileName("   ", "uld");
  EXPECT_FALSE(empty.Valid);
  EXPECT_EQ(empty.Error, "Please choose/enter Sessoin file.");

  const std::string name = Path("no/such/folder/x.uld");
  const TSessionFileNameCheck missing = ValidateSessionFileName(name, "uld");
  EXPECT_FALSE(missing.Valid);
  // The system's reason is put into the message, and the failed attempt must not leave a file
  // behind.
  EXPECT_EQ(missing.Error, "Can not create Session file \"" + name +
                               "\": No such file or directory, please select another file.");
  EXPECT_FALSE(FileExists(name));
}

// QuerySaveChanged returns true only when the session has something to save, has changed, and
// Confirm exists and answers yes.
TEST_F(SessionManagerTest, AskingToSaveOnlyWhenThereIsSomethingToSave) {
  TSessionManager manager;
  std::vector<std::string> questions;
  manager.Confirm = [&questions](const std::string& question) {
    questions.push_back(question);
    return true;
  };

  // Empty session (no item chosen): nothing is asked.
  auto empty = factory_->NewSession(TConvertTypeOptions("TableSetToMongoCollectionSet"));
  EXPECT_FALSE(manager.QuerySaveChanged(*empty));
  EXPECT_TRUE(questions.empty());

  // Saved and unchanged: nothing is asked; changed: the question names the file.
  const std::string path = CopyFixture("customers.uld");
  auto session = factory_->CreateSession(path);
  EXPECT_FALSE(manager.QuerySaveChanged(*session));
  // Changing any option marks the loaded session as changed.
  session->MiscOptions().ErrorsToAllow = 1;
  EXPECT_TRUE(manager.QuerySaveChanged(*session));
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], "Save changed session now?\r\n" + path);

  manager.Confirm = [](const std::string&) { return false; };
  EXPECT_FALSE(manager.QuerySaveChanged(*session));
  manager.Confirm = nullptr;  // no one to ask: nothing is saved
  EXPECT_FALSE(manager.QuerySaveChanged(*session));
}

// With no SaveDialog bound nothing is saved; a bound dialog gets a filled request and may set
// FileName and MakeBatchFile in it.
TEST_F(SessionManagerTest, SaveSessionRunsTheDialogAndTheBatchFileMaker) {
  TSessionManager manager;
  auto session = factory_->NewSession(TConvertTypeOptions("TableToMongoCollection"));
  dynamic_cast<TTestCollectionDestOptions&>(session->CurrentDestOptions()).Collection = "c";
  std::vector<std::string> batchFiles;
  manager.MakeBatchFile = [&batchFiles](const std::string& file) { batchFiles.push_back(file); };

  // No dialog bound: nothing saved.
  EXPECT_FALSE(manager.SaveSession(*session));

  TSessionSaveRequest seen;
  manager.SaveDialog = [&seen](TSessionSaveRequest& request) {
    seen = request;
    // The dialog completes its name the same way as the validation test, so "first try" is saved
    // as Documents/Vodrelle/first_try.uld.
    const TSessionFileNameCheck check = ValidateSessionFileName("first try", request.DefaultExt);
    request.FileName = check.FileName;
    return check.Valid;
  };
  EXPECT_TRUE(manager.SaveSession(*session));
  EXPECT_EQ(seen.Caption, "Save Session");
  // The description names source and destination; the table part is blank because the new session
  // has no table chosen.
  EXPECT_EQ(seen.Description, "Save Session (From : DB: test, Table:   To : Collection: c)");
  EXPECT_EQ(seen.FileName, "");
  EXPECT_EQ(seen.FileFilter, "Table To Collection Session(*.uld)|*.uld");
  EXPECT_EQ(session->FileName, Path("Documents/Vodrelle/first_try.uld"));
  EXPECT_NE(ReadFile(session->FileName).find("Collection=c\r\n"), std::string::npos);
  EXPECT_TRUE(batchFiles.empty());

  // "Save && Make Batch File" runs the batch-file maker for the saved file.
  manager.SaveDialog = [](TSessionSaveRequest& request) {
    request.MakeBatchFile = true;
    return true;
  };
  EXPECT_TRUE(manager.SaveSession(*session));
  EXPECT_EQ(batchFiles, (TStringList{Path("Documents/Vodrelle/first_try.uld")}));

  // A cancelled dialog saves nothing; the answer is whether the file exists.
  manager.SaveDialog = [](TSessionSaveRequest&) { return false; };
  // A cancelled dialog answers whether the session's file exists: true for the session saved
  // above, false for a fresh one with no file.
  EXPECT_TRUE(manager.SaveSession(*session));
  auto fresh = factory_->NewSession(TConvertTypeOptions("TableToMongoCollection"));
  EXPECT_FALSE(manager.SaveSession(*fresh));
  // The cancelled saves add no batch file to the one made before.
  EXPECT_EQ(batchFiles.size(), 1u);
}

}  // namespace
}  // namespace vod::test
