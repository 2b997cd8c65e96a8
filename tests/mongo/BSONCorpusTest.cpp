// Runs the BSON corpus of the MongoDB specifications (../shared/conformance/bson-corpus): every
// valid case of a supported element type must decode and encode back to the same bytes, every
// decode-error case must be rejected, and element types outside this client must be refused with
// an error that names them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "mongo/BSONDocument.h"
#include "mongo/JsonBSON.h"
#include "support/TestEnv.h"

namespace vod {
namespace {

// Gives an empty string when the shared folder is unknown, so the assertion in the test reports
// the missing corpus instead of the test scanning a wrong path.
std::string CorpusDir() {
  const std::string shared = test::SharedDir();
  return shared.empty() ? std::string() : shared + "/conformance/bson-corpus";
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Reads two hex digits at a time, so a trailing odd digit is dropped, and std::stoi throws on a
// pair that is not hex.
std::string Unhex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// Writes upper-case digits, which is why the corpus text passes through Upper before it is
// compared with this output.
std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Files whose valid cases are all of an element type this client refuses.
const std::set<std::string> kRefusedFiles = {"code_w_scope.json", "dbpointer.json",
                                             "undefined.json",    "decimal128-1.json",
                                             "decimal128-2.json", "decimal128-3.json",
                                             "decimal128-4.json", "decimal128-5.json",
                                             "multi-type.json",   "multi-type-deprecated.json"};

TEST(BSONCorpus, ValidCasesRoundTripAndErrorsAreRejected) {
  const std::string dir = CorpusDir();
  ASSERT_FALSE(dir.empty() || !std::filesystem::is_directory(dir))
      << "the BSON corpus folder is missing: expected ../shared/conformance/bson-corpus beside "
         "the project (or VOD_SHARED_DIR/conformance/bson-corpus)";
  int files = 0, roundTrips = 0, refused = 0, rejected = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // Only .json entries are parsed and counted in files.
    if (entry.path().extension() != ".json") continue;
    ++files;
    TDocumentRef spec = JsonToNewDocument(ReadText(entry.path().string()));
    // For a refused file, every valid case must fail to load. The failure must be either an
    // EBSONException that names the unknown element type or an EInvalidOperation saying Not
    // Implemented. Any other exception escapes the loop and fails the whole test.
    const bool refusedFile = kRefusedFiles.count(name) > 0;
    if (const TVarArray* valid = spec->Item("valid").Array()) {
      for (const TVariant& item : valid->Items) {
        IBSONDocument& c = *item.Document();
        const std::string description = name + ": " + c.Item("description").ToText();
        const std::string canonical = Upper(c.Item("canonical_bson").ToText());
        TDocumentRef doc = NewBSONDocument();
        if (refusedFile) {
          try {
            doc->LoadFromBytes(Unhex(canonical));
            ADD_FAILURE() << description << ": an unsupported type was accepted";
          } catch (const EBSONException& e) {
            EXPECT_NE(std::string(e.what()).find("Unknown BSON element type"), std::string::npos)
                << description << ": " << e.what();
            ++refused;
          } catch (const EInvalidOperation& e) {
            EXPECT_NE(std::string(e.what()).find("Not Implemented"), std::string::npos)
                << description;
            ++refused;
          }
          continue;
        }
        try {
          doc->LoadFromBytes(Unhex(canonical));
        } catch (const std::exception& e) {
          ADD_FAILURE() << description << ": " << e.what();
          continue;
        }
        // A round trip must reproduce the canonical bytes exactly, with two exceptions adjusted
        // below.
        std::string expected = canonical;
        if (name == "null.json") {
          // A Null value is left out at document level (an absent value writes no field).
          EXPECT_TRUE(doc->Item("a").IsNull());
          // Saving drops the Null field, so the output is the five-byte empty document rather than
          // the canonical input.
          expected = "0500000000";
        }
        if (c.Item("description").ToText() == "subtype 0x03") {
          // A 16-byte UUID reads as GUID text, which is stored as subtype 4.
          EXPECT_EQ(doc->Item("x"), TVariant("{64D2FF73-B344-694C-90E8-E7D1DFC035D4}"));
          // The saved document carries subtype 4 instead of 3, so the two hex digits of the
          // subtype byte, at positions 22 and 23 of the string, are rewritten to 04 before the
          // comparison.
          expected[22] = '0';
          expected[23] = '4';
        }
        EXPECT_EQ(Hex(doc->SaveToBytes()), expected) << description;
        ++roundTrips;
      }
    }
    // Every decode-error case must throw. Either exception type counts as a rejection, and any
    // other exception type escapes and fails the test.
    if (const TVarArray* errors = spec->Item("decodeErrors").Array()) {
      for (const TVariant& item : errors->Items) {
        IBSONDocument& c = *item.Document();
        const std::string description = name + ": " + c.Item("description").ToText();
        TDocumentRef doc = NewBSONDocument();
        try {
          doc->LoadFromBytes(Unhex(c.Item("bson").ToText()));
          ADD_FAILURE() << description << ": accepted";
        } catch (const EBSONException&) {
          ++rejected;
        } catch (const EInvalidOperation&) {
          ++rejected;
        }
      }
    }
  }
  // These lower bounds keep the test from passing when the loops above ran over only a few cases.
  EXPECT_GE(files, 30);
  EXPECT_GT(roundTrips, 100);
  EXPECT_GT(refused, 600);
  EXPECT_GT(rejected, 70);
}

}  // namespace
}  // namespace vod
