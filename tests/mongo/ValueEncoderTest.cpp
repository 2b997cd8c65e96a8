// What a column's values become in BSON, byte for byte: the typed encoder, JSON into BSON, the
// decimal128 reader (against the BSON corpus of the MongoDB specifications) and the check of the
// digits a double holds. Expected bytes were made with pymongo's bson module.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/base/TextUtils.h"
#include "mongo/BSONDocument.h"
#include "mongo/BSONWriter.h"
#include "mongo/Decimal128.h"
#include "mongo/JsonBSON.h"
#include "mongo/JsonToBson.h"
#include "mongo/NumberText.h"
#include "mongo/ValueEncoder.h"
#include "source/types/FieldType.h"
#include "support/TestEnv.h"

namespace vod {
namespace {

// Builds a column type with only its Oid set, so every other member of TColumnType keeps its
// default value.
TColumnTypeRef Scalar(std::uint32_t oid) {
  auto type = std::make_shared<TColumnType>();
  type->Oid = oid;
  return type;
}

// The one element type serves nested literals too: the case with "{{1,2},{3,NULL}}" uses
// ArrayOf(Scalar(pgoid::Int4)) with no inner array type, so Element describes the innermost values
// at any depth.
TColumnTypeRef ArrayOf(TColumnTypeRef element, char delimiter = ',') {
  auto type = std::make_shared<TColumnType>();
  type->Shape = TColumnType::TShape::Array;
  type->Element = std::move(element);
  type->Delimiter = delimiter;
  return type;
}

// The attributes are matched by position, so their order must follow the literal. In "(\"Main St,
// 1\",,3)" street takes the quoted text with its comma, the empty slot makes zip the NULL
// attribute, and floor takes 3.
TColumnTypeRef Address() {
  auto type = std::make_shared<TColumnType>();
  type->Shape = TColumnType::TShape::Composite;
  type->Attributes = {{"street", Scalar(pgoid::Text)},
                      {"zip", Scalar(pgoid::Varchar)},
                      {"floor", Scalar(pgoid::Int4)}};
  return type;
}

// The document {v: <text as type>} as upper-case hexadecimal.
struct TEncoded {
  std::string Hex;
  TValueNotes Notes;
};

// Plans the type once with the given options, then writes the single field "v" into a fresh
// document and closes it. The notes gathered while encoding come back beside the bytes, so a
// caller can check both the stored value and what was reported about it.
TEncoded Encode(const TColumnTypeRef& type, std::string_view text, TValueOptions options = {}) {
  TValueEncoder encoder;
  // The plan pointer is only used while this encoder is alive, within this function.
  const TValuePlan* plan = encoder.PlanFor(type.get(), options);
  std::string buffer;
  TBSONWriter writer(buffer);
  writer.BeginDocument();
  TEncoded encoded;
  encoder.Encode(writer, "v", *plan, text, encoded.Notes);
  writer.End();
  encoded.Hex = HexText(buffer);
  return encoded;
}

// {v: text} as a string, as upper-case hexadecimal.
std::string StringDocument(std::string_view text) {
  // Gives the reference bytes for every value that is stored as its own text, whether as the
  // expected form of a type or as the fallback for one BSON cannot hold.
  std::string buffer;
  TBSONWriter writer(buffer);
  writer.BeginDocument();
  writer.AppendString("v", text);
  writer.End();
  return HexText(buffer);
}

// Each case gives a type, its input text and the expected document bytes. A case must also leave
// the notes empty, since these are all values BSON holds as they are.
TEST(ValueEncoder, EachTypeGivesItsBsonBytes) {
  struct Case {
    const char* name;
    TColumnTypeRef type;
    const char* text;
    const char* hex;
    TValueOptions options;
  };
  // Only the two numeric cases that name decimal128 pass these options; cases given {} use the
  // default TValueOptions.
  const TValueOptions decimal{TNumericType::Decimal128, false};
  const std::vector<Case> cases = {
      {"integer", Scalar(pgoid::Int4), "-2147483648", "0C0000001076000000008000", {}},
      {"bigint",
       Scalar(pgoid::Int8),
       "9223372036854775807",
       "10000000127600FFFFFFFFFFFFFF7F00",
       {}},
      {"double NaN", Scalar(pgoid::Float8), "NaN", "10000000017600000000000000F87F00", {}},
      {"double -Infinity",
       Scalar(pgoid::Float8),
       "-Infinity",
       "10000000017600000000000000F0FF00",
       {}},
      {"real -0", Scalar(pgoid::Float4), "-0", "10000000017600000000000000008000", {}},
      {"numeric as decimal128", Scalar(pgoid::Numeric), "1.50",
       "1800000013760096000000000000000000000000003C3000", decimal},
      {"numeric NaN as decimal128", Scalar(pgoid::Numeric), "NaN",
       "180000001376000000000000000000000000000000007C00", decimal},
      {"numeric as string", Scalar(pgoid::Numeric), "1.50", "1100000002760005000000312E35300000",
       TValueOptions{TNumericType::String, false}},
      {"boolean", Scalar(pgoid::Bool), "t", "090000000876000100", {}},
      {"date", Scalar(pgoid::Date), "2024-02-29", "10000000097600002829F28D01000000", {}},
      {"timestamp, digits below the millisecond dropped",
       Scalar(pgoid::Timestamp),
       "1999-12-31 23:59:59.9999",
       "10000000097600FFABCF6ADC00000000",
       {}},
      {"timestamptz at the instant it names",
       Scalar(pgoid::TimestampTz),
       "2021-03-05 03:04:05+05:30",
       "10000000097600C87C29FF7701000000",
       {}},
      {"uuid",
       Scalar(pgoid::Uuid),
       "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11",
       "1D0000000576001000000004A0EEBC999C0B4EF8BB6D6BB9BD380A1100",
       {}},
      {"bytea", Scalar(pgoid::Bytea), "\\x12e4", "0F000000057600020000000012E400", {}},
      {"nested array with a NULL",
       ArrayOf(Scalar(pgoid::Int4)),
       "{{1,2},{3,NULL}}",
       "350000000476002D000000043000130000001030000100000010310002000000000431000F0000001030000300"
       "00000A3100000000",
       {}},
      {"json names with dots and dollars, null kept",
       Scalar(pgoid::Jsonb),
       R"({"a.b": 1, "$x": {"y": null}})",
       "220000000376001A00000010612E62000100000003247800080000000A7900000000",
       {}},
      {"json string scalar",
       Scalar(pgoid::Json),
       "\"scalar\"",
       "13000000027600070000007363616C61720000",
       {}},
      {"jsonb null", Scalar(pgoid::Jsonb), "null", "080000000A760000", {}},
      {"composite with a NULL attribute",
       Address(),
       R"(("Main St, 1",,3))",
       "340000000376002C00000002737472656574000B0000004D61696E2053742C2031000A7A69700010666C6F6F"
       "7200030000000000",
       {}},
      {"text stays text whatever its shape",
       Scalar(pgoid::Text),
       R"(ObjectID("zzzzzzzzzzzzzzzzzzzzzzzz"))",
       nullptr,
       {}},
      {"interval as printed", Scalar(pgoid::Interval), "1 day 02:00:00", nullptr, {}},
      {"money as printed", Scalar(pgoid::Money), "-$1,234.50", nullptr, {}},
      {"an enum or other type of its own", Scalar(70000), "happy", nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TEncoded encoded = Encode(c.type, c.text, c.options);
    // A null hex means the value must come out as the unchanged input string, e.g. "-$1,234.50" is
    // stored as exactly that text.
    EXPECT_EQ(encoded.Hex, c.hex ? std::string(c.hex) : StringDocument(c.text));
    EXPECT_TRUE(encoded.Notes.Empty());
  }
}

// Each case must raise exactly one note, of its own kind, with a count of zero for every other
// kind. Where stored is given, the bytes must also be that string.
TEST(ValueEncoder, ValuesBsonCannotHoldAreTheirTextAndNoted) {
  struct Case {
    const char* name;
    TColumnTypeRef type;
    const char* text;
    TValueNotes::TKind kind;
    const char* stored;  // the string stored, or null for the value of the type
  };
  const std::vector<Case> cases = {
      {"infinite date", Scalar(pgoid::Date), "infinity", TValueNotes::AsText, "infinity"},
      {"BC date", Scalar(pgoid::Date), "0044-03-15 BC", TValueNotes::AsText, "0044-03-15 BC"},
      {"year 10000", Scalar(pgoid::Timestamp), "10000-01-01 00:00:00", TValueNotes::AsText,
       "10000-01-01 00:00:00"},
      {"a UTC instant before year 1", Scalar(pgoid::TimestampTz), "0001-01-01 00:30:00+01",
       TValueNotes::AsText, "0001-01-01 00:30:00+01"},
      {"numeric beyond the double range", Scalar(pgoid::Numeric),
       "1000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "00000000000000000000000000000000000000000000000000000000000000000000000000000",
       TValueNotes::AsText, nullptr},
      {"numeric with more digits than a double", Scalar(pgoid::Numeric), "9007199254740993",
       TValueNotes::Rounded, nullptr},
      {"json whole number beyond 64 bits", Scalar(pgoid::Json), "[123456789012345678901234]",
       TValueNotes::AsText, nullptr},
      {"an element of an array", ArrayOf(Scalar(pgoid::Date)), "{2024-01-01,infinity}",
       TValueNotes::AsText, nullptr},
      {"decimal128 with 35 digits", Scalar(pgoid::Numeric), "1.0000000000000000000000000000000001",
       TValueNotes::AsText, "1.0000000000000000000000000000000001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The options are picked from the case name: only "decimal128 with 35 digits" contains
    // "decimal", so it alone is encoded as decimal128, which holds at most 34 significant digits.
    // Every other case uses doubles.
    const TValueOptions options{std::string_view(c.name).find("decimal") != std::string_view::npos
                                    ? TNumericType::Decimal128
                                    : TNumericType::Double,
                                false};
    const TEncoded encoded = Encode(c.type, c.text, options);
    // For example "9007199254740993" is 2^53 + 1, which no double holds exactly, so Rounded counts
    // 1 and AsText and the other kinds count 0.
    for (int kind = 0; kind < TValueNotes::kKinds; ++kind)
      EXPECT_EQ(encoded.Notes.Counts[static_cast<std::size_t>(kind)].Count, kind == c.kind ? 1 : 0)
          << kind;
    // With no stored text the bytes are not compared; only the notes are.
    if (c.stored) {
      EXPECT_EQ(encoded.Hex, StringDocument(c.stored));
    }
  }
}

// Each literal is cut short or has trailing text. The whole input must be one string with one
// AsText note, so any array or subdocument opened before the error was found must not be left in
// the buffer.
TEST(ValueEncoder, AMalformedLiteralIsStoredAsItsTextWithNothingHalfWritten) {
  for (const char* text : {"{1,2", "{1,{2}", "{1,}", "(a,b", "(a,b)x"}) {
    SCOPED_TRACE(text);
    // A leading '{' marks an array literal; anything else is read with the composite type.
    const TColumnTypeRef type = text[0] == '{' ? ArrayOf(Scalar(pgoid::Int4)) : Address();
    const TEncoded encoded = Encode(type, text);
    EXPECT_EQ(encoded.Hex, StringDocument(text));
    EXPECT_EQ(encoded.Notes.Counts[TValueNotes::AsText].Count, 1);
  }
}

// JSON text as {v: ...}, decoded again by the document reader into its JSON form.
std::string JsonRoundTrip(std::string_view json, TValueNotes& notes) {
  std::string buffer;
  TBSONWriter writer(buffer);
  writer.BeginDocument();
  // The early return skips End, so the size reported shows how many bytes the refused value left
  // behind.
  if (!AppendJsonValue(writer, "v", json, notes))
    return "refused, size " + std::to_string(buffer.size());
  writer.End();
  // The bytes are read back and printed as JSON, so the cases compare JSON text rather than bytes:
  // "1e3" comes back as 1000 and "-0" as 0.
  TDocumentRef document = NewBSONDocument();
  document->LoadFromBytes(buffer);
  return DocumentToJson(*document);
}

// Valid JSON of every kind must come back as the same value with no notes. Escapes are decoded,
// including the surrogate pair that stands for one character.
TEST(JsonToBson, EveryJsonValueAndWhatItHolds) {
  struct Case {
    const char* json;
    const char* stored;  // the document as JSON text
  };
  const std::vector<Case> cases = {
      {R"({"a": null, "b": [1, 2.5, true, false, null], "c": {}})",
       R"({"v":{"a":null,"b":[1,2.5,true,false,null],"c":{}}})"},
      {"  [1, \"two\"]  ", R"({"v":[1,"two"]})"},
      {R"("esc \"q\" \\ \/ \n \u00e9 \ud83d\ude00")", "{\"v\":\"esc \\\"q\\\" \\\\ \\/ \\n é 😀\"}"},
      {"-0", R"({"v":0})"},
      {"2147483648", R"({"v":2147483648})"},
      {"1e3", R"({"v":1000})"},
      {"0.1", R"({"v":0.1})"},
      {"[[[]]]", R"({"v":[[[]]]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    TValueNotes notes;
    EXPECT_EQ(JsonRoundTrip(c.json, notes), c.stored);
    EXPECT_TRUE(notes.Empty());
  }
  // Invalid JSON, and what BSON cannot hold as a name: refused, and the buffer as it was (the
  // size of the open document: its four length bytes).
  for (const char* bad : {"", "{", "[1,]", "{\"a\" 1}", "{'a': 1}", "tru", "01", "1.", "\"\\x\"",
                          "\"\\ud800\"", "{\"a\\u0000b\": 1}", "[1] 2", "\"line\nbreak\""}) {
    SCOPED_TRACE(bad);
    TValueNotes notes;
    EXPECT_EQ(JsonRoundTrip(bad, notes), "refused, size 4");
  }
  // Numbers beyond what BSON holds are their text; digits a double cannot hold are noted.
  TValueNotes notes;
  // 18446744073709551616 is 2^64, past any 64-bit integer, and 1e400 is past the double range, so
  // both become strings and AsText counts 2. 0.30000000000000000001 fits but loses digits as 0.3,
  // so Rounded counts 1.
  EXPECT_EQ(JsonRoundTrip("[18446744073709551616, 1e400, 0.30000000000000000001]", notes),
            R"({"v":["18446744073709551616","1e400",0.3]})");
  EXPECT_EQ(notes.Counts[TValueNotes::AsText].Count, 2);
  EXPECT_EQ(notes.Counts[TValueNotes::Rounded].Count, 1);
}

// A case is held when the parsed double keeps every digit of the text. Trailing zeros ("1.500",
// "0.0000") and "-0" count as held, while 9007199254740993 (2^53 + 1) does not.
TEST(NumberText, DigitsADoubleHolds) {
  struct Case {
    const char* text;
    bool held;
  };
  for (const Case& c : {Case{"0.1", true}, Case{"1.500", true}, Case{"123456789012345", true},
                        Case{"9007199254740992", true}, Case{"9007199254740993", false},
                        Case{"0.30000000000000004", true}, Case{"0.30000000000000000001", false},
                        Case{"1e22", true}, Case{"-0", true}, Case{"0.0000", true},
                        Case{"12345678901234567890.123456789", false}}) {
    double value = 0;
    // Parsing must succeed first, since the check compares the text with the value parsed from it.
    ASSERT_TRUE(ParseDecimalNumber(c.text, value)) << c.text;
    EXPECT_EQ(DoubleHoldsDecimal(c.text, value), c.held) << c.text;
  }
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writes Low before High and each word low byte first: the 16 bytes in BSON's little-endian order,
// upper-case as HexText gives them. For example Low = 0x0102 starts with "0201", followed by six
// "00" bytes and then the eight bytes of High.
std::string LittleEndianHex(const TDecimal128& value) {
  std::string bytes;
  for (const std::uint64_t half : {value.Low, value.High})
    for (int i = 0; i < 8; ++i) bytes += static_cast<char>((half >> (8 * i)) & 0xFF);
  return HexText(bytes);
}

// Reads decimal128-1.json to decimal128-7.json. Every non-lossy valid entry must parse to its
// canonical bytes, and every parseErrors string must be refused.
TEST(Decimal128, TheCorpusStringsGiveTheirCanonicalBytesAndParseErrorsAreRefused) {
  const std::string shared = test::SharedDir();
  // An empty shared dir leaves dir empty, so the assertion below fails with its message rather
  // than opening paths from the root.
  const std::string dir = shared.empty() ? std::string() : shared + "/conformance/bson-corpus";
  ASSERT_FALSE(dir.empty() || !std::filesystem::is_directory(dir))
      << "the BSON corpus folder is missing: expected ../shared/conformance/bson-corpus beside "
         "the project (or VOD_SHARED_DIR/conformance/bson-corpus)";
  int parsed = 0, refused = 0;
  for (int n = 1; n <= 7; ++n) {
    const std::string file = dir + "/decimal128-" + std::to_string(n) + ".json";
    TDocumentRef spec = JsonToNewDocument(ReadText(file));
    if (const TVarArray* valid = spec->Item("valid").Array()) {
      for (const TVariant& item : valid->Items) {
        IBSONDocument& c = *item.Document();
        // Only entries without a lossy flag of true are compared.
        if (c.Item("lossy") == TVariant(true)) continue;
        const std::string description = c.Item("description").ToText();
        TDocumentRef json = JsonToNewDocument(c.Item("canonical_extjson").ToText());
        const std::string text = json->Item("d").Document()->Item("$numberDecimal").ToText();
        // The value follows the document's length, type byte and key "d".
        const std::string expected = UpperCase(c.Item("canonical_bson").ToText()).substr(14, 32);
        TDecimal128 value;
        ASSERT_TRUE(ParseDecimal128(text, value)) << description << ": " << text;
        EXPECT_EQ(LittleEndianHex(value), expected) << description << ": " << text;
        ++parsed;
      }
    }
    if (const TVarArray* errors = spec->Item("parseErrors").Array()) {
      for (const TVariant& item : errors->Items) {
        const std::string text = item.Document()->Item("string").ToText();
        TDecimal128 value;
        EXPECT_FALSE(ParseDecimal128(text, value)) << text;
        ++refused;
      }
    }
  }
  // Both counts guard against a corpus that was found but gave few or no entries, which would
  // otherwise pass with nothing checked.
  EXPECT_GT(parsed, 400);
  EXPECT_GT(refused, 100);
}

}  // namespace
}  // namespace vod
