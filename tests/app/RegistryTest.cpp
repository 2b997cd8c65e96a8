/*
 * Checks the registry store used for settings: values kept across instances, case-insensitive
 * lookup, sub-key listing and deletion, implicit creation of missing text values, and the
 * most-recent-first list. Each TRegistry opens a key path with OpenKey, creating the path only
 * when the second argument is true, then reads and writes values under that key.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "app/base/Exception.h"
#include "app/base/Registry.h"
#include "support/TestEnv.h"

namespace vod {
namespace {

class RegistryTest : public test::TempDirTest {};

TEST_F(RegistryTest, ValuesSurviveAndKeysMatchWithoutCase) {
  {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("Software\\Quendrix\\PostgresList\\u@h:5432:db", true));
    // Quotes, backslashes and a line break must come back unchanged.
    registry.WriteString("Server", "h \"quoted\" \\ back\nslash");
    registry.WriteInteger("Port", 5432);
    registry.WriteBool("Save Password", true);
  }
  TRegistry registry;
  EXPECT_FALSE(registry.OpenKey("Software\\Quendrix\\Nothing", false));
  // Key path and value name both match regardless of case.
  ASSERT_TRUE(registry.OpenKey("software\\QUENDRIX\\postgreslist\\U@H:5432:DB", false));
  EXPECT_EQ(registry.ReadString("server"), "h \"quoted\" \\ back\nslash");
  EXPECT_EQ(registry.ReadInteger("Port"), 5432);
  EXPECT_TRUE(registry.ReadBool("Save Password"));
  // A string value read as an integer raises, and so does reading a missing value.
  EXPECT_THROW(registry.ReadInteger("Server"), Exception);  // wrong kind
  EXPECT_THROW(registry.ReadString("Missing"), Exception);
  EXPECT_FALSE(registry.ValueExists("Missing"));

  struct stat info {};
  ASSERT_EQ(stat(TRegistry::StoreFileName().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);  // it holds scrambled passwords
}

TEST_F(RegistryTest, SubKeysAreListedOnceInStoredOrder) {
  TRegistry registry;
  registry.OpenKey("Root\\b", true);
  registry.OpenKey("Root\\a\\deep", true);
  // "A" matches the existing "a" regardless of case, so no second child appears. "Rooted" shares
  // only a prefix and "deep" is a grandchild, so only b and a are listed, in creation order.
  registry.OpenKey("Root\\A", true);
  registry.OpenKey("Rooted", true);
  registry.OpenKey("Root", false);
  EXPECT_EQ(registry.GetKeyNames(), (TStringList{"b", "a"}));
  // DeleteKey removes the child together with its sub-keys; Root is opened again before listing.
  EXPECT_TRUE(registry.DeleteKey("Root\\a"));
  registry.OpenKey("Root", false);
  EXPECT_EQ(registry.GetKeyNames(), TStringList{"b"});
}

TEST_F(RegistryTest, ReadingAMissingTextCreatesItEmpty) {
  // Reading a missing text returns "" and also stores it, so the value exists afterwards.
  EXPECT_EQ(ReadRegistryText("Software\\Quendrix\\Vodrelle", "NotShowLaunch"), "");
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey("Software\\Quendrix\\Vodrelle", false));
  EXPECT_TRUE(registry.ValueExists("NotShowLaunch"));
  EXPECT_EQ(registry.ReadString("NotShowLaunch"), "");
}

TEST_F(RegistryTest, RecentListHoldsTenDistinctNamesMostRecentFirst) {
  TMruList list("Software\\Quendrix\\Vodrelle\\TableToCollectionSessions");
  // Twelve names go into a list of ten: the two oldest, 0 and 1, fall out, leaving 11 first and 2
  // last.
  for (int i = 0; i < 12; ++i) list.Add("/s/" + std::to_string(i) + ".uld");
  TStringList items = list.Items();
  ASSERT_EQ(items.size(), 10u);
  EXPECT_EQ(items.front(), "/s/11.uld");
  EXPECT_EQ(items.back(), "/s/2.uld");
  // A name already in the list moves to the front instead of being added twice, and the size stays
  // ten.
  list.Add("/s/5.uld");
  items = list.Items();
  ASSERT_EQ(items.size(), 10u);
  EXPECT_EQ(items.front(), "/s/5.uld");
  EXPECT_EQ(std::count(items.begin(), items.end(), "/s/5.uld"), 1);
}

}  // namespace
}  // namespace vod
