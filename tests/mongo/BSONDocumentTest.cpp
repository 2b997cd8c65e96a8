/*
 * Checks the BSON document encoder and decoder case by case: byte-exact output for known
 * documents, round trips of each scalar, array and nested kind, and the exact texts of decode
 * errors. Most tests build a document with SetItem or BuildBSONDocument, save it, and load the
 * bytes into a fresh document through RoundTrip, so that only the decoder supplies the values that
 * are compared. Other tests cover how reloading and Clear keep existing keys and sub-document
 * objects, that malformed, truncated or deeply nested input is refused, and that TBSONWriter can
 * append a document straight into a caller's buffer.
 */
#include <gtest/gtest.h>

#include <string>

#include "mongo/BSONDocument.h"
#include "mongo/BSONWriter.h"

namespace vod {
namespace {

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string Unhex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

TDocumentRef RoundTrip(IBSONDocument& doc) {
  TDocumentRef copy = NewBSONDocument();
  copy->LoadFromBytes(doc.SaveToBytes());
  return copy;
}

// Only Exception-derived errors are caught. When the input is accepted, the "(no error)" text
// makes the comparison in the caller fail and show the input.
std::string LoadError(const std::string& hex) {
  TDocumentRef doc = NewBSONDocument();
  try {
    doc->LoadFromBytes(Unhex(hex));
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(no error)";
}

TEST(BSONDocument, EmptyDocumentIsFiveBytes) {
  EXPECT_EQ(Hex(NewBSONDocument()->SaveToBytes()), "0500000000");
}

// At document level a Null writes no field, yet the key still counts. Inside an array the Null
// element is written, so index positions stay continuous.
TEST(BSONDocument, NullIsSkippedAtDocumentLevelButWrittenInArrays) {
  TDocumentRef doc = NewBSONDocument();
  doc->SetItem("a", TVariant::Null());
  EXPECT_EQ(Hex(doc->SaveToBytes()), "0500000000");
  EXPECT_EQ(doc->Count(), 1u);  // the key stays present
  doc->SetItem("b", MakeVarArray({TVariant::Null()}));
  // {b: [null]}
  EXPECT_EQ(Hex(doc->SaveToBytes()),
            "10000000046200080000000A300000"
            "00");
}

// The message names the variant type code and the key. An unsigned 64-bit value has no BSON form
// and is refused as well.
TEST(BSONDocument, EmptyValueFailsWithTypeCodeAndKey) {
  TDocumentRef doc = NewBSONDocument();
  doc->SetItem("k", TVariant());
  try {
    doc->SaveToBytes();
    FAIL();
  } catch (const EBSONException& e) {
    EXPECT_STREQ(e.what(), "Unsupported variant type 0000 \"k\"");
  }
  doc->SetItem("k", TVariant(std::uint64_t{1}));
  EXPECT_THROW(doc->SaveToBytes(), EBSONException);
}

TEST(BSONDocument, ScalarKindsRoundTrip) {
  TDocumentRef doc = NewBSONDocument();
  doc->SetItem("i", 7);
  doc->SetItem("l", TVariant(std::int64_t{9007199254740993}));  // not exact as a double
  doc->SetItem("d", 1.5);
  doc->SetItem("s", "h\xC3\xA9llo");
  doc->SetItem("t", true);
  doc->SetItem("dt", TDateValue{-62135596800000});  // 0001-01-01
  doc->SetItem("ts", TTimestamp{123456789, 42});
  doc->SetItem("min", TMinKey{});
  doc->SetItem("max", TMaxKey{});
  // The string is built with an explicit length of 2 because its first byte is NUL, which a
  // C-string constructor would stop at.
  doc->SetItem("bin", TBinary{0x80, std::string("\x00\xFF", 2)});
  doc->SetItem("sym", TSymbol{"x"});
  TDocumentRef copy = RoundTrip(*doc);
  EXPECT_EQ(copy->Item("i"), TVariant(7));
  EXPECT_EQ(copy->Item("l"), TVariant(std::int64_t{9007199254740993}));
  EXPECT_EQ(copy->Item("d"), TVariant(1.5));
  EXPECT_EQ(copy->Item("s"), TVariant("h\xC3\xA9llo"));
  EXPECT_EQ(copy->Item("t"), TVariant(true));
  EXPECT_EQ(copy->Item("dt"), TVariant(TDateValue{-62135596800000}));
  EXPECT_EQ(copy->Item("ts"), TVariant(TTimestamp{123456789, 42}));
  EXPECT_TRUE(copy->Item("min").Is<TMinKey>());
  EXPECT_TRUE(copy->Item("max").Is<TMaxKey>());
  EXPECT_EQ(copy->Item("bin"), TVariant(TBinary{0x80, std::string("\x00\xFF", 2)}));
  EXPECT_EQ(copy->Item("sym"), TVariant(TSymbol{"x"}));
  // Insertion order is kept.
  std::vector<std::string> keys;
  for (const TKeyValue& kv : copy->ToKeyValueArray()) keys.push_back(kv.Key);
  EXPECT_EQ(keys, (std::vector<std::string>{"i", "l", "d", "s", "t", "dt", "ts", "min", "max",
                                            "bin", "sym"}));
}

// Values that fit in 32 bits are written as Int32. The unsigned 4000000000 therefore wraps:
// 4000000000 - 4294967296 = -294967296.
TEST(BSONDocument, SmallIntegerKindsAreWrittenAsInt32) {
  TDocumentRef doc = NewBSONDocument();
  doc->SetItem("a", std::int16_t{5});
  doc->SetItem("b", std::uint8_t{200});
  doc->SetItem("c", std::uint32_t{4000000000u});
  TDocumentRef copy = RoundTrip(*doc);
  EXPECT_EQ(copy->Item("a"), TVariant(5));
  EXPECT_EQ(copy->Item("b"), TVariant(200));
  EXPECT_EQ(copy->Item("c"), TVariant(static_cast<std::int32_t>(4000000000u)));
}

// Day counts run from the same origin as TDateValue{0}, which is day 25569. So 25569.5 days is
// half a day after it: 0.5 * 86400000 = 43200000 ms.
TEST(BSONDocument, DatesConvertFromDayCounts) {
  EXPECT_EQ(TDateValue::FromDays(25569.5).Milliseconds, 43200000);
  EXPECT_DOUBLE_EQ(TDateValue{0}.Days(), 25569.0);
  TDocumentRef doc = NewBSONDocument();
  doc->SetItem("d", TDateValue::FromDays(25569.5));
  EXPECT_EQ(Hex(doc->SaveToBytes()), "10000000096400002E93020000000000");
}

// Both spellings load back as TObjectId, and ToText always prints the id in lower case.
TEST(BSONDocument, ObjectIdTextShapes) {
  TDocumentRef doc = NewBSONDocument();
  doc->SetItem("lower", "ObjectID(\"56e1fc72e0c917e9c4714161\")");
  doc->SetItem("upper", "ObjectID(\"56E1FC72E0C917E9C4714161\")");
  TDocumentRef copy = RoundTrip(*doc);
  ASSERT_TRUE(copy->Item("lower").Is<TObjectId>());
  EXPECT_EQ(copy->Item("lower").ToText(), "ObjectID(\"56e1fc72e0c917e9c4714161\")");
  EXPECT_EQ(copy->Item("upper").ToText(), "ObjectID(\"56e1fc72e0c917e9c4714161\")");
}

TEST(BSONDocument, GuidTextIsBinarySubtype4) {
  TDocumentRef doc = NewBSONDocument();
  doc->SetItem("g", "{73ffd264-44b3-4c69-90e8-e7d1dfc035d4}");
  const std::string bytes = doc->SaveToBytes();
  // Memory order: first group little-endian, then two little-endian 16-bit groups.
  EXPECT_EQ(Hex(bytes),
            "1D000000056700100000000464D2FF73B34469"
            "4C90E8E7D1DFC035D400");
  TDocumentRef copy = NewBSONDocument();
  copy->LoadFromBytes(bytes);
  EXPECT_EQ(copy->Item("g"), TVariant("{73FFD264-44B3-4C69-90E8-E7D1DFC035D4}"));
  // A non-hex GUID digit is caught at save time with EConvertError, not when SetItem stores the
  // text.
  doc->SetItem("g", "{73ffd264-44b3-4c69-90e8-e7d1dfc035zz}");
  EXPECT_THROW(doc->SaveToBytes(), EConvertError);
}

// A marker prefix turns a plain string into code or a regex. Text between slashes splits into
// pattern and options, and without slashes the whole text is the pattern with empty options.
// ToText restores the marker and the slashes.
TEST(BSONDocument, CodeAndRegexMarkers) {
  TDocumentRef doc = NewBSONDocument();
  doc->SetItem("c", std::string(kCodeMarker) + "function(){}");
  doc->SetItem("r", std::string(kRegexMarker) + "/ab+c/i");
  doc->SetItem("p", std::string(kRegexMarker) + "abc");
  TDocumentRef copy = RoundTrip(*doc);
  EXPECT_EQ(copy->Item("c"), TVariant(TCode{"function(){}"}));
  EXPECT_EQ(copy->Item("r"), TVariant(TBSONRegex{"ab+c", "i"}));
  EXPECT_EQ(copy->Item("p"), TVariant(TBSONRegex{"abc", ""}));
  EXPECT_EQ(copy->Item("r").ToText(), std::string(kRegexMarker) + "/ab+c/i");
}

// An array whose elements all decode as Int32 is typed varArray | varInt32. A mixed array, and
// also an empty one, falls back to varArray | varVariant.
TEST(BSONDocument, ArrayKinds) {
  TDocumentRef doc = NewBSONDocument();
  doc->LoadFromBytes(
      Unhex("1B000000046100130000001030000100000010310002000000"
            "0000"));
  ASSERT_NE(doc->Item("a").Array(), nullptr);
  EXPECT_EQ(doc->Item("a").VarType(), varArray | varInt32);
  doc->LoadFromBytes(Unhex("1D00000004610015000000103000010000000231000200000078000000"));
  EXPECT_EQ(doc->Item("a").VarType(), varArray | varVariant);
  doc->LoadFromBytes(Unhex("0D000000046100050000000000"));
  EXPECT_EQ(doc->Item("a").VarType(), varArray | varVariant);
  EXPECT_TRUE(doc->Item("a").Array()->Items.empty());
}

TEST(BSONDocument, NestedArraysAndDocumentsRoundTrip) {
  TDocumentRef inner = BuildBSONDocument({"x", 1});
  TDocumentRef doc = NewBSONDocument();
  doc->SetItem("a", MakeVarArray({TVariant(MakeVarArray({1, 2})), TVariant(inner), "s"}));
  TDocumentRef copy = RoundTrip(*doc);
  const TVarArray* a = copy->Item("a").Array();
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->Items.size(), 3u);
  EXPECT_EQ(a->Items[0].Array()->Items, (std::vector<TVariant>{1, 2}));
  EXPECT_EQ(a->Items[1].Document()->Item("x"), TVariant(1));
  EXPECT_EQ(a->Items[2], TVariant("s"));
}

// Reloading hides keys that are absent from the new bytes: they read as Null, drop out of Count
// and write nothing. They keep their slot, though, so setting b again puts it back between a and
// c, and that SetItem marks the document dirty.
TEST(BSONDocument, ReloadHidesMissingKeysAndKeepsSlots) {
  TDocumentRef doc = BuildBSONDocument({"a", 1, "b", 2, "c", 3});
  TDocumentRef other = BuildBSONDocument({"a", 10, "c", 30});
  doc->LoadFromBytes(other->SaveToBytes());
  EXPECT_TRUE(doc->Item("b").IsNull());
  EXPECT_EQ(doc->Count(), 2u);
  EXPECT_EQ(Hex(doc->SaveToBytes()), Hex(other->SaveToBytes()));
  doc->SetItem("b", 20);  // back at its old position
  std::vector<std::string> keys;
  for (const TKeyValue& kv : doc->ToKeyValueArray()) keys.push_back(kv.Key);
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(doc->IsDirty());
}

// Loading refills an existing sub-document in place, so pointers to it stay valid. Its old key x
// is hidden like a top-level key, and loading leaves the document clean.
TEST(BSONDocument, EmbeddedDocumentsReloadInPlace) {
  TDocumentRef doc = BuildBSONDocument({"sub", "[", "x", 1, "]"});
  IBSONDocument* sub = doc->Item("sub").Document();
  TDocumentRef next = BuildBSONDocument({"sub", "[", "y", 2, "]"});
  doc->LoadFromBytes(next->SaveToBytes());
  EXPECT_EQ(doc->Item("sub").Document(), sub);
  EXPECT_TRUE(sub->Item("x").IsNull());
  EXPECT_EQ(sub->Item("y"), TVariant(2));
  EXPECT_FALSE(doc->IsDirty());
}

// Clear makes values Empty rather than Null, keeps the same sub-document objects and clears them
// too, and leaves the document clean.
TEST(BSONDocument, ClearEmptiesValuesAndKeepsDocuments) {
  TDocumentRef doc = BuildBSONDocument({"a", 1, "sub", "[", "x", 1, "]"});
  IBSONDocument* sub = doc->Item("sub").Document();
  doc->Clear();
  EXPECT_TRUE(doc->Item("a").IsEmpty());
  EXPECT_EQ(doc->Item("sub").Document(), sub);
  EXPECT_TRUE(sub->Item("x").IsEmpty());
  EXPECT_FALSE(doc->IsDirty());
}

// The builder takes alternating keys and values. A "[" in value position opens an embedded
// document under the preceding key, and "]" closes it.
TEST(BSONDocument, BuilderNestsAndReportsErrors) {
  TDocumentRef doc = BuildBSONDocument({"a", 1, "b", "[", "c", 2, "]", "d", 3});
  EXPECT_EQ(Hex(doc->SaveToBytes()), Hex(Unhex("2200000010610001000000036200"
                                               "0C0000001063000200000000"
                                               "1064000300000000")));
  try {
    BuildBSONDocument({"a"});
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "BSON builder: last key is missing value");
  }
  try {
    BuildBSONDocument({"["});
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "BSON builder: embedded document needs key at index 0");
  }
  // An unbalanced "[" closes at the end.
  EXPECT_EQ(BuildBSONDocument({"a", "[", "b", 1})->Item("a").Document()->Item("b"), TVariant(1));
}

// Offsets in the messages are printed as eight hex digits.
TEST(BSONDocument, DecodeErrorsCarryTheSpecifiedTexts) {
  struct Case {
    const char* Hex;
    const char* Message;
  } cases[] = {
      {"05000000", "Unexpected end of stream"},
      {"0C000000026100000000000000", "Invalid BSON string length 0 at offset 00000004"},
      {"0E0000000261000200000062FF00", "BSON string incorrectly terminated at offset 00000004"},
      {"0C0000000261000000000000", "Invalid BSON string length 0 at offset 00000004"},
      {"0800000013610000", "Unknown BSON element type 13 (decimal128) at offset 00000004"},
      {"0800000020610000", "Unknown BSON element type 20 at offset 00000004"},
      {"1200000005610005000000046162636465"
       "00",
       "Unexpected UUID length (5) at offset 00000004"},
      {"0900000008620002"
       "00",
       "Invalid BSON boolean value 02 at offset 00000004"},
      {"1B000000046100130000001030000100000010320002000000"
       "0000",
       "Unexpected BSON array index key: \"2\"<>\"1\" at offset 00000012"},
      {"0E00000002610002000000E90000", "Invalid UTF-8 in BSON string at offset 00000004"},
      {"0500000000"
       "00",
       "Data past the end of the BSON document"},
      {"0700000000"
       "0000",
       "Less BSON data than declared"},
  };
  for (const Case& c : cases) EXPECT_EQ(LoadError(c.Hex), c.Message) << c.Hex;
}

// Each shorter prefix, the empty one included, must raise EBSONException rather than any other
// error.
TEST(BSONDocument, TruncatedInputNeverReadsPastTheBuffer) {
  // Every prefix of a valid document fails cleanly.
  TDocumentRef doc = BuildBSONDocument(
      {"a", "text", "b", "[", "c", 2.5, "]", "d", TVariant(MakeVarArray({1, "x"}))});
  const std::string bytes = doc->SaveToBytes();
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    TDocumentRef target = NewBSONDocument();
    EXPECT_THROW(target->LoadFromBytes(bytes.substr(0, n)), EBSONException) << n;
  }
}

// Builds the nesting by reserving a four-byte length slot for each document. Each document except
// the innermost then gets an element of type 3 with key "a". The literal is split so that \x03
// cannot absorb the a as a hex digit, and the length 3 includes the literal's terminating NUL,
// which ends the key.
TEST(BSONDocument, DeepNestingIsRefused) {
  // 500 nested documents {a:{a:...}}.
  std::string bytes;
  const int depth = 500;
  std::vector<std::size_t> starts;
  for (int i = 0; i < depth; ++i) {
    starts.push_back(bytes.size());
    bytes += std::string(4, '\0');
    if (i + 1 < depth)
      bytes += std::string(
          "\x03"
          "a",
          3);
  }
  // Closes from the innermost document outward: each terminator is appended first, then the length
  // is patched. That way every outer length covers all inner bytes, and the outermost document, at
  // start 0, gets the full size last.
  for (int i = depth - 1; i >= 0; --i) {
    bytes += '\0';
    PutInt32LE(bytes.data() + starts[static_cast<std::size_t>(i)],
               static_cast<std::int32_t>(bytes.size() - starts[static_cast<std::size_t>(i)]));
  }
  TDocumentRef doc = NewBSONDocument();
  EXPECT_THROW(doc->LoadFromBytes(bytes), EBSONException);
}

// The writer appends after the existing "HDR" text, so BeginDocument returns 3. The first End
// closes the array and the second closes the document.
TEST(BSONWriter, AppendsStraightIntoABuffer) {
  std::string buffer = "HDR";
  TBSONWriter w(buffer);
  const std::size_t start = w.BeginDocument();
  w.AppendString("name", "Ann");
  w.AppendInt64("n", -2);
  w.BeginArray("tags");
  w.AppendString("0", "x");
  w.End();
  w.End();
  EXPECT_EQ(start, 3u);
  TDocumentRef doc = NewBSONDocument();
  doc->LoadFromBytes(std::string_view(buffer).substr(3));
  EXPECT_EQ(doc->Item("name"), TVariant("Ann"));
  EXPECT_EQ(doc->Item("n"), TVariant(std::int64_t{-2}));
  EXPECT_EQ(doc->Item("tags").Array()->Items, (std::vector<TVariant>{"x"}));
  // A key containing an embedded NUL cannot be written as a BSON key and throws EBSONException.
  EXPECT_THROW(w.AppendInt32(std::string_view("a\0b", 3), 1), EBSONException);
}

}  // namespace
}  // namespace vod
