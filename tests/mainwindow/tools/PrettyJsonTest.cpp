/*
 * Tests PrettyJson, which re-indents JSON text with two spaces per level and refuses text that is
 * not strict JSON.
 */
#include <gtest/gtest.h>

#include "mainwindow/tools/control/PrettyJson.h"
#include "mongo/MongoErrors.h"

namespace vod {
namespace {

TEST(PrettyJsonTest, IndentsMembersAndElements) {
  EXPECT_EQ(PrettyJson(R"({"a":1,"b":[true,null,{"c":"x"}],"d":{},"e":[]})"),
            "{\n"
            "  \"a\": 1,\n"
            "  \"b\": [\n"
            "    true,\n"
            "    null,\n"
            "    {\n"
            "      \"c\": \"x\"\n"
            "    }\n"
            "  ],\n"
            "  \"d\": {},\n"
            "  \"e\": []\n"
            "}");
  // Blanks outside strings are dropped, and numbers keep their spelling.
  EXPECT_EQ(PrettyJson(" [ 1 , -2.5e3 ] "), "[\n  1,\n  -2.5e3\n]");
  EXPECT_EQ(PrettyJson("42"), "42");
}

TEST(PrettyJsonTest, StringsKeepTheirEscapesAndPunctuation) {
  // Commas and braces inside a string are not structure, and escapes are copied, not decoded.
  EXPECT_EQ(PrettyJson(R"({"k,{":"a\"},[\\ \u00e9"})"),
            "{\n  \"k,{\": \"a\\\"},[\\\\ \\u00e9\"\n}");
}

TEST(PrettyJsonTest, TextThatIsNotJsonIsRefusedWithItsPosition) {
  for (const char* bad :
       {"{a:1}", "{\"a\" 1}", "[1,]", "{\"a\":1", "[1] x", "tru", "\"open", "{\"a\":01}"}) {
    try {
      PrettyJson(bad);
      ADD_FAILURE() << bad;
    } catch (const EJsonDecodeException& error) {
      EXPECT_NE(std::string(error.what()).find(" at #"), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace vod
