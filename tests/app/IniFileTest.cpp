/*
 * Checks the ini file classes: keyed edits made in place that keep comments, blank lines and
 * order, and reads that ignore case. It also covers TMyIniFile's read length limit, batches that
 * hold back writes until Commit, owner-only file modes and errors for unwritable folders.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/base/Exception.h"
#include "app/base/IniFile.h"
#include "support/TestEnv.h"

namespace vod {
namespace {

class IniFileTest : public test::TempDirTest {};

TEST_F(IniFileTest, KeyedWritesKeepEverythingElse) {
  const std::string file = Path("s.uld");
  WriteFile(file,
            "; a comment\r\n"
            "[Convert]\r\n"
            "ConvertType=TableToMongoCollection\r\n"
            "Old=kept\r\n"
            "\r\n"
            "[SourceDB]\r\n"
            "Server=db1\r\n");
  TIniFile ini(file);
  // Section and key match without regard to case, and the replaced line takes the key as it is
  // written here.
  ini.WriteString("convert", "CONVERTTYPE", "QueryToMongoCollection");  // replaced in place
  // The new key goes after the section's last key, ahead of the blank line that ends the section.
  ini.WriteString("Convert", "LoadRows", "10");                         // appended to its section
  ini.WriteString("TargetDB", "Host", "localhost");                     // new section at the end
  ini.UpdateFile();
  // Every line is written with a CRLF ending, and the comment and the blank line stay where they
  // were.
  EXPECT_EQ(ReadFile(file),
            "; a comment\r\n"
            "[Convert]\r\n"
            "CONVERTTYPE=QueryToMongoCollection\r\n"
            "Old=kept\r\n"
            "LoadRows=10\r\n"
            "\r\n"
            "[SourceDB]\r\n"
            "Server=db1\r\n"
            "[TargetDB]\r\n"
            "Host=localhost\r\n");
}

TEST_F(IniFileTest, ReadingMatchesNamesWithoutCaseAndStripsQuotes) {
  const std::string file = Path("r.ini");
  // Spaces around a value are trimmed and its quotes removed. "x1" is not an integer, so
  // ReadInteger returns the default, and "-1" reads as true.
  WriteFile(file, "[Sec]\nKey = \"quoted value\" \nNum=12\nBad=x1\nFlag=-1\n");
  TIniFile ini(file);
  EXPECT_EQ(ini.ReadString("SEC", "key", "d"), "quoted value");
  EXPECT_EQ(ini.ReadString("Sec", "Missing", "d"), "d");
  EXPECT_EQ(ini.ReadInteger("sec", "num", 0), 12);
  EXPECT_EQ(ini.ReadInteger("sec", "bad", 50), 50);
  EXPECT_TRUE(ini.ReadBool("sec", "flag", false));
  EXPECT_TRUE(ini.ValueExists("sec", "NUM"));
  EXPECT_EQ(ini.ReadSections(), TStringList{"Sec"});
  EXPECT_EQ(ini.ReadSection("sec"), (TStringList{"Key", "Num", "Bad", "Flag"}));
}

TEST_F(IniFileTest, NewFileWithOneEmptyLineKeepsIt) {
  const std::string file = Path("new.uld");
  WriteFile(file, "\r\n");
  TIniFile ini(file);
  ini.WriteString("Convert", "ConvertType", "TableToMongoCollection");
  ini.WriteString("Convert", "SourceType", "Table");
  ini.UpdateFile();
  // The single empty line stays first, and the new section follows it.
  EXPECT_EQ(ReadFile(file),
            "\r\n[Convert]\r\nConvertType=TableToMongoCollection\r\nSourceType=Table\r\n");
}

TEST_F(IniFileTest, LongValuesAreReadWholeUpToTheLimit) {
  const std::string file = Path("long.ini");
  const std::string v300(300000, 'a'), v400(400000, 'b');
  {
    TIniFile ini(file);
    ini.WriteString("S", "A", v300);
    ini.WriteString("S", "B", v400);
    ini.UpdateFile();
  }
  TMyIniFile ini(file);
  EXPECT_EQ(ini.ReadString("S", "A", ""), v300);
  // 300000 characters fit, but the 400000-character value is cut at 307200, which is 300 × 1024.
  EXPECT_EQ(ini.ReadString("S", "B", ""), std::string(307200, 'b'));
}

TEST_F(IniFileTest, BatchWritesNothingUntilCommit) {
  const std::string file = Path("batch.ini");
  WriteFile(file, "[A]\r\nx=1\r\n");
  {
    TIniFileBatch batch(file);
    auto ini = OpenIniFile(file);
    // OpenIniFile returns the batch's own document while the batch lives, so writes from any
    // opener collect there.
    EXPECT_EQ(&*ini, &batch.File());  // every opener shares the batch's document
    ini->WriteString("A", "x", "2");
    ini->UpdateFile();  // deferred
    EXPECT_EQ(ReadFile(file), "[A]\r\nx=1\r\n");
    // Not committed: the file stays as it was.
  }
  // The batch ended without Commit, so the write to x was dropped.
  EXPECT_EQ(ReadFile(file), "[A]\r\nx=1\r\n");
  {
    TIniFileBatch batch(file);
    OpenIniFile(file)->WriteString("A", "y", "3");
    batch.Commit();
  }
  EXPECT_EQ(ReadFile(file), "[A]\r\nx=1\r\ny=3\r\n");
}

TEST_F(IniFileTest, OwnerOnlyFilesAndKeptPermissions) {
  const std::string file = Path("secret.ini");
  {
    TIniFile ini(file);
    ini.WriteString("S", "Password", "x");
    ini.RestrictToOwner();
    ini.UpdateFile();
  }
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  // RestrictToOwner leaves read and write for the owner only.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  {
    TIniFile ini(file);  // a later plain save keeps the restricted mode
    ini.WriteString("S", "Other", "y");
    ini.UpdateFile();
  }
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  // The mode survives a save from a TIniFile that never restricted it.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(IniFileTest, EraseAndDelete) {
  const std::string file = Path("e.ini");
  WriteFile(file, "[A]\nx=1\ny=2\n[B]\nz=3\n");
  TIniFile ini(file);
  ini.DeleteKey("a", "X");
  ini.EraseSection("b");
  // Text() renders the document with CRLF endings after the key and the section were removed by
  // names matched without case.
  EXPECT_EQ(ini.Text(), "[A]\r\ny=2\r\n");
}

TEST_F(IniFileTest, UnwritableFolderRaises) {
  TIniFile ini(Path("no/such/folder/x.ini"));
  ini.WriteString("A", "b", "c");
  // The constructor and WriteString succeed; only writing the file raises.
  EXPECT_THROW(ini.UpdateFile(), EInOutError);
}

}  // namespace
}  // namespace vod
