/*
 * Checks the lookups of the application data folder and the documents folder under the temporary
 * directory, and the file name helpers.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/base/Exception.h"
#include "app/base/Folders.h"
#include "support/TestEnv.h"

namespace vod {
namespace {

class FoldersTest : public test::TempDirTest {};

TEST_F(FoldersTest, ApplicationDataFolderIsCreatedUnderTheConfigHome) {
  const std::string folder = ApplicationDataFolder("Vodrelle");
  // The folder comes back with a trailing slash and exists after the call.
  EXPECT_EQ(folder, Path("config/Vodrelle/"));
  EXPECT_TRUE(DirectoryExists(folder));
}

TEST_F(FoldersTest, ApplicationDataFolderThatCannotBeCreated) {
  // A plain file where the parent folder should be makes creation fail, and the message quotes the
  // full folder path with its slash.
  WriteFile(Path("blocker"), "a file where a folder should be");
  setenv("XDG_CONFIG_HOME", Path("blocker").c_str(), 1);
  try {
    ApplicationDataFolder("Vodrelle");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Cannot create \"" + Path("blocker/Vodrelle/") + "\"");
  }
}

TEST_F(FoldersTest, DocumentsFolderFromTheUserDirsFile) {
  unsetenv("XDG_DOCUMENTS_DIR");
  EXPECT_EQ(DocumentsFolder(), Path("Documents"));
  ForceDirectories(Path("config"));
  WriteFile(Path("config/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  // $HOME in the user-dirs file resolves to the temporary directory here, and the file's entry
  // replaces the default Documents.
  EXPECT_EQ(DocumentsFolder(), Path("Dokumente"));
}

TEST(FileNameTest, Parts) {
  EXPECT_EQ(ExtractFileExt("/a/b.c/x.uld"), ".uld");
  EXPECT_EQ(ExtractFileExt("/a/b.c/x"), "");
  EXPECT_EQ(ExtractFileName("/a/b/x.uld"), "x.uld");
  EXPECT_EQ(ExtractFilePath("/a/b/x.uld"), "/a/b/");
  EXPECT_EQ(ChangeFileExt("/a/b.c/x.uld", ".sh"), "/a/b.c/x.sh");
  // When there is no extension, the new one is appended; a dot in a folder name is not taken as an
  // extension.
  EXPECT_EQ(ChangeFileExt("/a/b.c/x", ".sh"), "/a/b.c/x.sh");
}

}  // namespace
}  // namespace vod
