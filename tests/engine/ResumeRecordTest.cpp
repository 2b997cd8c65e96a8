/*
 * Checks that a resume record saved for a session path loads back unchanged: the done list, the
 * emptied names, and the broken items keyed by index with their rows, mode, keys and unconfirmed
 * values. It also checks that the record file is closed to group and others, that each session
 * path has its own record, and that Remove deletes it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/ResumeRecord.h"
#include "support/TestEnv.h"

namespace vod::test {
namespace {

class ResumeRecordTest : public TempDirTest {};

TEST_F(ResumeRecordTest, KeysOfEveryKindOfTextComeBackAsTheyWere) {
  TResumeRecord record;
  record.Done = {0, 2};
  record.Emptied = {"orders", "a,b"};
  // Keys cover no value, one or two empty values, separators, quotes, percent and equals signs,
  // line breaks, spaces and non-ASCII text.
  const std::vector<TStringList> keys = {
      {},
      {""},
      {"", ""},
      {"it's", "back\\slash", "comma, here", "per%cent", "=sign", "line\r\nbreak"},
      {"Grüße 東京", " spaces "},
  };
  for (std::size_t i = 0; i < keys.size(); ++i) {
    TResumeRecord::TItem item;
    item.Rows = 1000 + static_cast<std::int64_t>(i);
    item.Mode = i == 0 ? "Identity" : "Key";
    item.Key = keys[i];
    item.Unconfirmed = {"0123456789abcdef01234567"};
    // Items are keyed 3 to 7, not by their position in keys.
    record.Broken[static_cast<int>(i) + 3] = item;
  }
  const std::string session = Path("orders.uld");
  record.Save(session);

  TResumeRecord loaded;
  ASSERT_TRUE(loaded.Load(session));
  EXPECT_EQ(loaded.Done, record.Done);
  EXPECT_EQ(loaded.Emptied, record.Emptied);
  ASSERT_EQ(loaded.Broken.size(), keys.size());
  for (const auto& [index, item] : record.Broken) {
    SCOPED_TRACE(index);
    const TResumeRecord::TItem& back = loaded.Broken.at(index);
    EXPECT_EQ(back.Key, item.Key);
    EXPECT_EQ(back.Rows, item.Rows);
    EXPECT_EQ(back.Mode, item.Mode);
    EXPECT_EQ(back.Unconfirmed, item.Unconfirmed);
  }
  // Only the owner may read what the source's keys are.
  const auto perms = std::filesystem::status(TResumeRecord::FileFor(session)).permissions();
  EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
}

TEST_F(ResumeRecordTest, EachSessionFileHasItsOwnRecordUntilItIsRemoved) {
  TResumeRecord record;
  record.Done = {1};
  record.Save(Path("a.uld"));
  TResumeRecord other;
  // A path with no saved record makes Load return false and leaves Done empty.
  EXPECT_FALSE(other.Load(Path("b.uld")));
  EXPECT_TRUE(other.Done.empty());
  EXPECT_TRUE(other.Load(Path("a.uld")));
  TResumeRecord::Remove(Path("a.uld"));
  // After Remove, Load fails again and also clears the Done it filled before.
  EXPECT_FALSE(other.Load(Path("a.uld")));
  EXPECT_TRUE(other.Done.empty());
}

}  // namespace
}  // namespace vod::test
