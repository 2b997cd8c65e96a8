/*
 * Checks the batch-file dialog for logon sessions: the password-masking and shell-quoting helpers,
 * and the log and script names derived from the session file. It also checks the order of checks
 * in Ok(), with nothing written on failure, and a successful Ok() that adds logon sections to the
 * session file and writes a script that really runs. TFakeLogonOption supplies options whose
 * validity and host are fixed at construction.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "app/base/IniFile.h"
#include "app/base/LogonOption.h"
#include "support/TestEnv.h"
#include "tasks/LogonBatchFileCreator.h"

namespace vod {
namespace {

// Validate returns the valid flag given at construction and sets ErrorMessage to match.
// SaveIniValues writes DBType and Host, which the last test reads back from the SourceDB and
// TargetDB sections.
class TFakeLogonOption : public TLogonOption {
 public:
  TFakeLogonOption(std::string kind, std::string host, bool valid)
      : kind_(std::move(kind)), host_(std::move(host)), valid_(valid) {}
  std::string GetRegistryKey() const override { return "Software\\Quendrix\\FakeList"; }
  bool Validate() override {
    ErrorMessage = valid_ ? "" : "Please enter Host (hostname or ip).";
    return valid_;
  }
  std::string GetDBTypeName() const override { return kind_; }
  void LoadFromParams(const TStringList&) override {}
  std::string GetCmdLineParams() const override {
    // Password goes into the parameters so that masking in the dialog's label can be checked.
    return " x_username=\"u\" x_password=\"" + Password + "\" x_host=\"" + host_ + "\"";
  }

 protected:
  void SaveIniValues(TIniFile& ini, const std::string& section) override {
    ini.WriteString(section, "DBType", kind_);
    ini.WriteString(section, "Host", host_);
  }

 private:
  std::string kind_, host_;
  bool valid_;
};

class BatchFileTest : public test::TempDirTest {};

TEST(MaskPasswordTest, HidesOnlyTheFirstPasswordValue) {
  // Any password length is replaced by six asterisks: "secret" and "a" both come out as ******.
  EXPECT_EQ(MaskPasswordParams(" postgres_password=\"secret\" postgres_server=\"h\""),
            " postgres_password=\"******\" postgres_server=\"h\"");
  EXPECT_EQ(MaskPasswordParams(" password=\"a\" password=\"b\""),
            " password=\"******\" password=\"b\"");
  // A password holding a double quote is hidden only up to that quote.
  EXPECT_EQ(MaskPasswordParams(" password=\"ab\"cd\" x=\"1\""), " password=\"******\"cd\" x=\"1\"");
  EXPECT_EQ(MaskPasswordParams(" server=\"h\""), " server=\"h\"");
}

TEST(ShellQuoteTest, SurvivesEveryCharacter) {
  EXPECT_EQ(ShellQuote("/a b/c.uld"), "'/a b/c.uld'");
  // The apostrophe ends the quoted part, is escaped, and then quoting resumes: it's becomes
  // 'it'\''s'.
  EXPECT_EQ(ShellQuote("it's"), "'it'\\''s'");
}

TEST_F(BatchFileTest, FileNamesFollowTheSessionFile) {
  TLogonBatchFileCreateDlg dialog(nullptr, nullptr);
  // Only the final extension changes. The folder named x.uld is left alone, giving a.log and a.sh
  // beside a.uld.
  dialog.FillFromSessionFile("/data/x.uld/a.uld");
  EXPECT_EQ(dialog.LogFile, "/data/x.uld/a.log");
  EXPECT_EQ(dialog.BatchFile, "/data/x.uld/a.sh");
}

// The first dialog shows the target option's message although no log or script name is set, so
// options are checked before those names. The third dialog, with nothing set, fails first on the
// session file name.
TEST_F(BatchFileTest, ValidationOrderAndNothingWrittenOnFailure) {
  TFakeLogonOption source("PostgreSQL", "db", true), badTarget("Mongo", "", false);
  TLogonBatchFileCreateDlg dialog(&source, &badTarget);
  std::string shown;
  dialog.ShowMessage = [&](const std::string& m) { shown = m; };
  dialog.SessionFile = Path("s.uld");
  WriteFile(dialog.SessionFile, "[Convert]\r\nConvertType=TableToMongoCollection\r\n");
  EXPECT_FALSE(dialog.Ok());
  EXPECT_EQ(shown, "Please enter Host (hostname or ip).");

  TFakeLogonOption target("Mongo", "mongo.local", true);
  TLogonBatchFileCreateDlg second(&source, &target);
  second.ShowMessage = [&](const std::string& m) { shown = m; };
  second.SessionFile = Path("s.uld");
  second.BatchFile = Path("s.sh");
  EXPECT_FALSE(second.Ok());
  EXPECT_EQ(shown, "Please enter log file name.");
  EXPECT_EQ(ReadFile(Path("s.uld")), "[Convert]\r\nConvertType=TableToMongoCollection\r\n");
  struct stat info {};
  // stat failing shows that the script file was never created.
  EXPECT_NE(stat(Path("s.sh").c_str(), &info), 0);

  TLogonBatchFileCreateDlg third(nullptr, nullptr);
  third.ShowMessage = [&](const std::string& m) { shown = m; };
  EXPECT_FALSE(third.Ok());
  EXPECT_EQ(shown, "Please enter sessoin file name.");
}

TEST_F(BatchFileTest, OkWritesLogonSectionsAndARunnableScript) {
  // A stand-in program that records its arguments shows that the quoting survives the shell.
  const std::string program = Path("my prog's dir/vodrelle");
  const std::string record = Path("args.txt");
  // The folder name's apostrophe is shell-quoted the same way ShellQuote does, so mkdir receives
  // it literally.
  std::system(("mkdir -p '" + Path("my prog'\\''s dir") + "'").c_str());
  // The script writes each argument it receives on its own line into args.txt, so the exact words
  // left after shell parsing can be compared.
  WriteFile(program,
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record + "'\n");
  chmod(program.c_str(), 0755);
  // The script generator is pointed at this program, and the override is cleared at the test's
  // end.
  TBatchOptions::SetProgramPathForTesting(program);

  TFakeLogonOption source("PostgreSQL", "db", true), target("Mongo", "mongo.local", true);
  source.Password = "pw";
  TLogonBatchFileCreateDlg dialog(&source, &target);
  std::string shown, opened;
  dialog.ShowMessage = [&](const std::string& m) { shown = m; };
  dialog.OpenInEditor = [&](const std::string& f) { opened = f; };
  dialog.FillFromSessionFile(Path("a session.uld"));
  WriteFile(dialog.SessionFile, "\r\n[Convert]\r\nConvertType=TableToMongoCollection\r\n");
  dialog.FillLabels();
  EXPECT_EQ(dialog.SourceDBType, "PostgreSQL (Source DB)");
  EXPECT_EQ(dialog.DestDBType, "Mongo (Target DB)");
  EXPECT_EQ(dialog.SourceDBOptionString, " x_username=\"u\" x_password=\"******\" x_host=\"db\"");

  ASSERT_TRUE(dialog.Ok());
  EXPECT_EQ(shown, "File " + Path("a session.sh") + " Created.");
  EXPECT_EQ(opened, Path("a session.sh"));

  TIniFile session(Path("a session.uld"));
  EXPECT_EQ(session.ReadString("Convert", "ConvertType", ""), "TableToMongoCollection");
  EXPECT_EQ(session.ReadString("SourceDB", "Host", ""), "db");
  EXPECT_EQ(session.ReadString("TargetDB", "Host", ""), "mongo.local");
  // The password is stored scrambled, so only inequality with the plain text is checked.
  EXPECT_NE(session.ReadString("SourceDB", "Password", ""), "pw");  // scrambled

  const std::string script = ReadFile(Path("a session.sh"));
  EXPECT_EQ(script, "#!/bin/sh\n'" + program.substr(0, program.find('\'')) + "'\\''" +
                        program.substr(program.find('\'') + 1) + "'  session='" +
                        Path("a session.uld") + "' logfile='" + Path("a session.log") + "'\n");
  struct stat info {};
  ASSERT_EQ(stat(Path("a session.sh").c_str(), &info), 0);
  // The owner execute bit is what lets the script be run by its path below.
  EXPECT_TRUE(info.st_mode & S_IXUSR);

  ASSERT_EQ(std::system(("'" + Path("a session.sh") + "'").c_str()), 0);
  // Exactly two arguments arrive, with the spaces in the paths kept.
  EXPECT_EQ(ReadFile(record),
            "session=" + Path("a session.uld") + "\nlogfile=" + Path("a session.log") + "\n");
  TBatchOptions::SetProgramPathForTesting("");
}

}  // namespace
}  // namespace vod
