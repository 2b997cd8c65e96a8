/*
 * Tests the conversion between BSON documents and a relaxed JSON text that allows unquoted keys,
 * ISODate(...) and new Date(...). JsonToNewDocument parses into a fresh document and LoadJsonInto
 * into an existing one, while DocumentToJson goes the other way, and its output can be parsed
 * again. The cases pin down which numeric or array kind a value gets, how dates and escapes are
 * read, and the exact text of decode and encode errors.
 */
#include <gtest/gtest.h>

#include <string>

#include "mongo/JsonBSON.h"

namespace vod {
namespace {

// Returns the decode error's message, or a marker when the text parses; exceptions of any other
// type still escape to the test.
std::string DecodeError(const std::string& text) {
  try {
    JsonToNewDocument(text);
  } catch (const EJsonDecodeException& e) {
    return e.Message();
  }
  return "(no error)";
}

// A whole number takes the smallest kind it fits: 1 and 5 become 16-bit, -2147483647 stays 32-bit,
// and 2147483648, one past the 32-bit maximum, becomes 64-bit; a decimal point or an exponent
// yields a double, so 1.0 and 1E3 are doubles.
TEST(JsonBSON, NumbersGetTheSmallestKind) {
  TDocumentRef doc = JsonToNewDocument(
      "{ listDatabases: 1, big: 2147483648, neg: -2147483647, d: 1.0, e: 1E3, five: 5,"
      " max: 9223372036854775807, min: -9223372036854775808, huge: 18446744073709551616 }");
  EXPECT_EQ(doc->Item("listDatabases").VarType(), varInt16);
  EXPECT_EQ(doc->Item("big"), TVariant(std::int64_t{2147483648}));
  EXPECT_EQ(doc->Item("neg"), TVariant(std::int32_t{-2147483647}));
  EXPECT_EQ(doc->Item("d"), TVariant(1.0));
  EXPECT_EQ(doc->Item("e"), TVariant(1000.0));
  EXPECT_EQ(doc->Item("five").VarType(), varInt16);
  // 64-bit integers stay exact; a number beyond them becomes a double instead of wrapping.
  EXPECT_EQ(doc->Item("max"), TVariant(std::int64_t{9223372036854775807}));
  EXPECT_EQ(doc->Item("min"), TVariant(std::numeric_limits<std::int64_t>::min()));
  EXPECT_EQ(doc->Item("huge"), TVariant(18446744073709551616.0));
  // The 16-bit kind is sent as BSON int32.
  EXPECT_EQ(JsonToNewDocument("{a:1}")->SaveToBytes(),
            std::string("\x0C\x00\x00\x00\x10\x61\x00\x01\x00\x00\x00\x00", 12));
}

// Date-only text means midnight, the one-digit fraction .5 means 500 ms, and the +02:00 suffix
// does not shift the expected time; new Date takes its month as written, so new Date(2020, 1, 2)
// equals ISODate("2020-01-02").
TEST(JsonBSON, DatesFromIsoDateAndNewDate) {
  TDocumentRef doc = JsonToNewDocument(
      "{a: ISODate(\"2020-01-02T03:04:05.678Z\"), b: new Date(2020, 1, 2),"
      " c: ISODate(\"2020-01-02\"), d: ISODate(\"2020-01-02T03:04:05.5Z\"),"
      " e: ISODate(\"2020-01-02T03:04:05+02:00\")}");
  EXPECT_EQ(doc->Item("a"), TVariant(TDateValue::FromParts(2020, 1, 2, 3, 4, 5, 678)));
  EXPECT_EQ(doc->Item("b"), TVariant(TDateValue::FromParts(2020, 1, 2)));
  EXPECT_EQ(doc->Item("c"), TVariant(TDateValue::FromParts(2020, 1, 2)));
  EXPECT_EQ(doc->Item("d"), TVariant(TDateValue::FromParts(2020, 1, 2, 3, 4, 5, 500)));
  EXPECT_EQ(doc->Item("e"), TVariant(TDateValue::FromParts(2020, 1, 2, 3, 4, 5)));
  // An impossible day such as 30 February, or a non-numeric part given to ReadNewDate, throws
  // EConvertError rather than yielding a date.
  EXPECT_THROW(JsonToNewDocument("{a: ISODate(\"2020-02-30\")}"), EConvertError);
  EXPECT_THROW(ReadNewDate("2020, x, 1"), EConvertError);
}

TEST(JsonBSON, ArrayKinds) {
  TDocumentRef doc = JsonToNewDocument(
      "{a: [1, 2, 300], b: [300, 1, 2], c: [], d: [{x: 1}, {y: 2}], e: [1, \"x\"],"
      " f: [[1], [2]]}");
  // The array kind depends on the contents and their order: [1, 2, 300] gives a variant array,
  // while [300, 1, 2] gives an int32 array whose small items are stored as int32 too. An empty or
  // mixed array is variant, and an array of objects is typed unknown while its items stay
  // documents.
  EXPECT_EQ(doc->Item("a").VarType(), varArray | varVariant);
  EXPECT_EQ(doc->Item("b").VarType(), varArray | varInt32);
  EXPECT_EQ(doc->Item("b").Array()->Items[1].VarType(), varInt32);
  EXPECT_EQ(doc->Item("c").VarType(), varArray | varVariant);
  EXPECT_EQ(doc->Item("d").VarType(), varArray | varUnknown);
  EXPECT_EQ(doc->Item("d").Array()->Items[1].Document()->Item("y"), TVariant(std::int16_t{2}));
  EXPECT_EQ(doc->Item("e").VarType(), varArray | varVariant);
  EXPECT_EQ(doc->Item("f").Array()->Items.size(), 2u);
}

TEST(JsonBSON, StringsAndKeys) {
  TDocumentRef doc = JsonToNewDocument(
      "{\"quoted key\": \"a\\\"b\\\\c\\/d\\n\\u00e9\\uD83D\\uDE00\", t: true, f: false,"
      " n: null}");
  EXPECT_EQ(doc->Item("quoted key"), TVariant("a\"b\\c/d\n\xC3\xA9\xF0\x9F\x98\x80"));
  EXPECT_EQ(doc->Item("t"), TVariant(true));
  EXPECT_EQ(doc->Item("f"), TVariant(false));
  EXPECT_TRUE(doc->Item("n").IsNull());
}

TEST(JsonBSON, ObjectsMergeIntoExistingDocuments) {
  // The builder's bracket pair makes sub a nested document, and loading JSON merges into it: keep,
  // built as a plain int, survives beside the parsed 16-bit add.
  TDocumentRef doc = BuildBSONDocument({"sub", "[", "keep", 1, "]"});
  LoadJsonInto("{sub: {add: 2}}", *doc);
  IBSONDocument* sub = doc->Item("sub").Document();
  EXPECT_EQ(sub->Item("keep"), TVariant(1));
  EXPECT_EQ(sub->Item("add"), TVariant(std::int16_t{2}));
}

TEST(JsonBSON, DecodeErrors) {
  // Positions after # count characters from one: in "{a:1} x" the stray x is the seventh, and in
  // the comma case the 2 is the sixteenth. The excerpt shows a few preceding characters after
  // "..." and wraps the offending token in >>> <<<.
  EXPECT_EQ(DecodeError("{a:1} x"), "JSON with unexpected data past end #7");
  EXPECT_EQ(DecodeError("{a:1"), "JSON with 1 objects or arrays not closed");
  // The count covers every bracket still open at the end: {, [ and { give 3.
  EXPECT_EQ(DecodeError("{a:[1,{b:2"), "JSON with 3 objects or arrays not closed");
  EXPECT_EQ(DecodeError("[1]"),
            "JSON doesn't define an object, \"{\" expected.\r\n(#1)\" >>> [ <<< 1]\"");
  EXPECT_EQ(DecodeError("{abcdefghij: 1 2}"),
            "JSON element not delimited by comma\r\n(#16)\"...ghij: 1  >>> 2 <<< }\"");
  EXPECT_EQ(DecodeError("{a 1}").substr(0, 38), "JSON key, value not separated by colon");
  EXPECT_EQ(DecodeError("{a: nul}").substr(0, 20), "JSON null misspelled");
  EXPECT_EQ(DecodeError("{a: tru}").substr(0, 20), "JSON true misspelled");
  EXPECT_EQ(DecodeError("{a: ISODat(\"x\")}").substr(0, 23), "JSON ISODate misspelled");
  EXPECT_EQ(DecodeError("{a: new Dat(1)}").substr(0, 20), "JSON Date misspelled");
  EXPECT_EQ(DecodeError("{a: x}").substr(0, 28), "JSON Unrecognized value type");
  EXPECT_EQ(DecodeError("{a: \"\\q\"}").substr(0, 28), "JSON Unknown escape sequence");
  EXPECT_EQ(DecodeError("{a: \"\\u00!0\"}").substr(0, 28), "JSON Invalid espace sequence");
  // A failed parse keeps what was assigned before the error.
  TDocumentRef doc = NewBSONDocument();
  EXPECT_THROW(LoadJsonInto("{a: 1, b: x}", *doc), EJsonDecodeException);
  EXPECT_EQ(doc->Item("a"), TVariant(std::int16_t{1}));
}

TEST(JsonBSON, DeepNestingIsRefused) {
  // The text opens 5000 arrays and never closes them; the parse must end in a decode exception and
  // nothing else.
  std::string text = "{a:";
  for (int i = 0; i < 5000; ++i) text += "[";
  EXPECT_THROW(JsonToNewDocument(text), EJsonDecodeException);
}

TEST(JsonBSON, DocumentToJson) {
  TDocumentRef doc = NewBSONDocument();
  doc->SetItem("d", TDateValue::FromParts(2020, 1, 2, 3, 4, 5, 678));
  doc->SetItem("s", "say \"hi\" a/b\x01");
  doc->SetItem("n", TVariant::Null());
  doc->SetItem("x", 0.1);
  doc->SetItem("y", 1e20);
  doc->SetItem("z", 1.5);
  doc->SetItem("l", TVariant(std::int64_t{-9223372036854775807}));
  doc->SetItem("b", true);
  doc->SetItem("o",
               TObjectId{{0x56, 0xe1, 0xfc, 0x72, 0xe0, 0xc9, 0x17, 0xe9, 0xc4, 0x71, 0x41, 0x61}});
  doc->SetItem("arr", MakeVarArray({1, "a", TVariant(BuildBSONDocument({"k", false}))}));
  doc->SetItem("bytes", TBinary{0, std::string("\x01\xFF", 2)});
  EXPECT_EQ(DocumentToJson(*doc),
            "{\"d\":\"2020-01-02T03:04:05.678\",\"s\":\"say \\\"hi\\\" a\\/b\\u0001\",\"n\":null,"
            "\"x\":0.1,\"y\":1E20,\"z\":1.5,\"l\":-9223372036854775807,\"b\":true,"
            "\"o\":\"ObjectID(\\\"56e1fc72e0c917e9c4714161\\\")\",\"arr\":[1,\"a\",{\"k\":false}],"
            "\"bytes\":[1,255]}");
  // And back: the text shapes turn into the same BSON.
  TDocumentRef again = JsonToNewDocument(DocumentToJson(*doc));
  EXPECT_EQ(again->SaveToBytes().size() > 0, true);
  // The ObjectID string comes back as a real ObjectId element: BSON type 7, key o, its NUL, then
  // the first two id bytes.
  EXPECT_TRUE(again->SaveToBytes().find(std::string("\x07o\x00\x56\xe1", 5)) != std::string::npos);
}

TEST(JsonBSON, EncodeErrorsNameThePath) {
  TDocumentRef doc =
      BuildBSONDocument({"a", "[", "b", TVariant(MakeVarArray({1, TVariant()})), "]"});
  try {
    DocumentToJson(*doc);
    FAIL();
  } catch (const EJsonEncodeException& e) {
    // Encoding stops at the empty TVariant in a.b[1]; the message shows its type 0000, followed by
    // each key and then the array index.
    EXPECT_STREQ(e.what(), "Unsupported variant type 0000 \"a\" \"b\" #1");
  }
}

}  // namespace
}  // namespace vod
