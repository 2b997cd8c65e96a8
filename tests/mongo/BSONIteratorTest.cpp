// The element walker that reads server replies: the same checks and error offsets as the
// document loader, without decoding the values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/base/TextUtils.h"
#include "mongo/BSONDocument.h"
#include "mongo/BSONIterator.h"
#include "mongo/BSONWriter.h"

namespace vod {
namespace {

// Turns a hex string into raw bytes, two digits per byte; with an odd digit count the last digit
// is dropped, because the loop only takes a pair when both of its digits are there.
std::string Unhex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(HexDigitValue(hex[i]) * 16 + HexDigitValue(hex[i + 1]));
  return out;
}

TEST(BSONIterator, WalksEveryElementAndItsValue) {
  // {d: 2.5, s: "hi", o: {n: 7}, a: [true, 9], x: decimal128, l: 5 (int64), z: null, b: false}
  std::string bytes;
  TBSONWriter w(bytes);
  // Each Begin is closed by the next End, innermost first, so the three End calls below close the
  // sub-document, then the array, then the top document.
  w.BeginDocument();
  w.AppendDouble("d", 2.5);
  w.AppendString("s", "hi");
  w.BeginSubDocument("o");
  w.AppendInt32("n", 7);
  w.End();
  w.BeginArray("a");
  w.AppendBool("0", true);
  w.AppendInt32("1", 9);
  w.End();
  // The value is handed over already encoded as 16 bytes, and Value at the x element returns
  // exactly those bytes without decoding them.
  w.AppendEncoded("x", TBSONType::Decimal128, std::string(16, '\x01'));
  w.AppendInt64("l", 5);
  w.AppendNull("z");
  w.AppendBool("b", false);
  w.End();

  TBSONIterator it(bytes);
  std::vector<std::string> keys;
  std::vector<TBSONType> types;
  while (it.Next()) {
    keys.emplace_back(it.Key());
    types.push_back(it.Type());
    if (it.Key() == "d") {
      EXPECT_EQ(it.AsDouble(), 2.5);
    } else if (it.Key() == "s") {
      EXPECT_EQ(it.AsString(), "hi");
    } else if (it.Key() == "l") {
      EXPECT_EQ(it.AsInt64(), 5);
    } else if (it.Key() == "b") {
      EXPECT_FALSE(it.AsBool());
    } else if (it.Key() == "x") {
      EXPECT_EQ(it.Value(), std::string(16, '\x01'));
    }
    if (it.Key() == "o") {
      // Recurse gives an iterator over the embedded document alone, and its offsets count from
      // that document's start: n sits at 4, just past the 4-byte length prefix.
      TBSONIterator inner = it.Recurse();
      ASSERT_TRUE(inner.Find("n"));
      EXPECT_EQ(inner.AsInt32(), 7);
      EXPECT_EQ(inner.Offset(), 4u);
      EXPECT_FALSE(inner.Next());
    }
    if (it.Key() == "a") {
      TBSONIterator items = it.Recurse();
      ASSERT_TRUE(items.Next());
      EXPECT_TRUE(items.AsBool());
      ASSERT_TRUE(items.Next());
      EXPECT_EQ(items.AsInt32(), 9);
      EXPECT_FALSE(items.Next());
    }
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"d", "s", "o", "a", "x", "l", "z", "b"}));
  EXPECT_EQ(types, (std::vector<TBSONType>{
                       TBSONType::Double, TBSONType::String, TBSONType::Document, TBSONType::Array,
                       TBSONType::Decimal128, TBSONType::Int64, TBSONType::Null, TBSONType::Bool}));
  EXPECT_FALSE(it.Next()) << "stays at the end";

  TBSONIterator find(bytes);
  EXPECT_TRUE(find.Find("l"));
  // Under the BSON layout, each element is a type byte, the NUL-ended key and the value, so 4
  // (length) + d 11 + s 10 + o 15 + a 19 + x 19 = 78, which is where l begins.
  EXPECT_EQ(find.Offset(), 78u);
  EXPECT_FALSE(find.Find("d")) << "Find looks only at later elements";
  TBSONIterator wrongType(bytes);
  ASSERT_TRUE(wrongType.Next());
  // The first element is a double, so the typed readers and Recurse throw EInvalidOperation on the
  // type mismatch instead of converting.
  EXPECT_THROW(wrongType.AsInt32(), EInvalidOperation);
  EXPECT_THROW(wrongType.Recurse(), EInvalidOperation);
}

// Each case is a whole document that must fail somewhere during the walk. The numeric Offset is
// checked even where the message has no offset text, and messages print offsets as eight hex
// digits, so 11 reads 0000000B.
TEST(BSONIterator, MalformedElementsFailWithTheirOffset) {
  struct Case {
    const char* Hex;
    const char* Message;
    std::size_t Offset;
  };
  const Case cases[] = {
      // A string whose last byte is not its NUL terminator.
      {"0E0000000261000200000062FF00", "BSON string incorrectly terminated at offset 00000004", 4},
      {"0C000000026100000000000000", "Invalid BSON string length 0 at offset 00000004", 4},
      {"0E00000002610002000000E90000", "Invalid UTF-8 in BSON string at offset 00000004", 4},
      {"10000000106100010000000861000200", "Invalid BSON boolean value 02 at offset 0000000B", 11},
      {"0C0000001061000100000020", "Less BSON data than declared", 11},
      {"0E00000010610001000000206200", "Unknown BSON element type 20 at offset 0000000B", 11},
      {"1200000005610005000000046162636465"
       "00",
       "Unexpected UUID length (5) at offset 00000004", 4},
      // An embedded document that claims more bytes than its parent has.
      {"0D000000036100FF00000000"
       "00",
       "More BSON data than declared", 4},
      {"0D000000046100FF00000000"
       "00",
       "More BSON array data than declared at offset 00000004", 4},
      // A document without its terminator; a value cut off by the document's end.
      {"0800000010616263", "Less BSON data than declared", 7},
      {"0800000010616200", "More BSON data than declared", 4},
      {"05000000", "Unexpected end of stream", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Hex);
    const std::string bytes = Unhex(c.Hex);
    // Any EBSONException, whether from the constructor or from any Next, ends the case; walking to
    // the end without one is reported as accepted.
    try {
      TBSONIterator it(bytes);
      while (it.Next()) {
      }
      ADD_FAILURE() << "accepted";
    } catch (const EBSONException& e) {
      EXPECT_EQ(e.Message(), c.Message);
      EXPECT_EQ(e.Offset, c.Offset);
    }
  }
}

TEST(BSONIterator, ErrorsOfTheLoaderCarryTheSameOffsets) {
  // The loader reads with the same checked cursor: its errors name the offset too.
  TDocumentRef doc = NewBSONDocument();
  try {
    // These are the same bytes as the bad-boolean case above, so the loader must produce the
    // identical message and offset.
    doc->LoadFromBytes(Unhex("10000000106100010000000861000200"));
    FAIL() << "accepted";
  } catch (const EBSONException& e) {
    EXPECT_EQ(e.Message(), "Invalid BSON boolean value 02 at offset 0000000B");
    EXPECT_EQ(e.Offset, 11u);
  }
}

}  // namespace
}  // namespace vod
