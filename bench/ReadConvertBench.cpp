// Measures the read-and-convert path of a conversion without any destination: the PostgreSQL
// reader streams a table through the engine's converter loop into a writer that takes every value
// and throws the document away. Compared with "psql \copy ... to /dev/null", it shows how close
// the source side comes to the speed at which the server can hand out the rows.
//
// Usage: vod_bench_read [schema.]table
// The source comes from VOD_PG_HOST, VOD_PG_PORT, VOD_PG_DATABASE, VOD_PG_USER and
// VOD_PG_PASSWORD. Prints one line of JSON: rows, fields, value bytes, seconds (from opening the
// reader to the last row) and rows per second. Exits non-zero on any failure.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/base/AppSettings.h"
#include "app/base/TextUtils.h"
#include "engine/BadFileCreator.h"
#include "engine/ConvertItem.h"
#include "engine/GridDataConverter.h"
#include "engine/contract/DataReader.h"
#include "engine/contract/DataWriter.h"
#include "source/DBLogon.h"
#include "source/DBObjectFactory.h"
#include "source/SourceRegistration.h"
#include "source/UniDBReader.h"

namespace {

// Takes every value of every row and keeps nothing but a count of rows, values and bytes.
class TDiscardWriter : public vod::TDataWriter {
 public:
  vod::TStringList Names;
  std::uint64_t Rows = 0;
  std::uint64_t Values = 0;
  std::uint64_t Bytes = 0;

  vod::TStringList FieldNames() override { return Names; }
  void SetValue(int /*index*/, std::string_view text) override {
    ++Values;
    Bytes += text.size();
  }
  void Write() override { ++Rows; }
  std::string DestDescription() const override { return "Discarded"; }
  bool NeedsSourceStruct() const override { return false; }
};

// A convert item that hands the converter a ready reader and the discarding writer.
class TBenchItem : public vod::TConvertItem {
 public:
  TBenchItem(vod::TDataReader& reader, TDiscardWriter& writer) : reader_(reader), writer_(writer) {}

  void Prepare() override {
    DataReader = &reader_;
    DataWriter = &writer_;
  }
  void DoAfterDataReaderOpen() override {
    BadFileCreator->SetReader(&reader_);
    writer_.Names.clear();
    for (int i = 0; i < reader_.FieldCount(); ++i) writer_.Names.push_back(reader_.FieldName(i));
  }
  int ErrorsToAllow() const override { return 0; }
  bool StartsDestination() const override { return true; }
  bool EndsDestination() const override { return true; }

 private:
  vod::TDataReader& reader_;
  TDiscardWriter& writer_;
};

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') throw std::runtime_error(std::string(name) + " not set");
  return value;
}

// A name as a quoted SQL identifier.
std::string QuoteIdent(std::string_view name) {
  std::string quoted = "\"";
  for (char c : name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

int Run(const std::string& qualified) {
  vod::RegisterSourceClasses();
  vod::LoadConfigIni();

  std::string schema = "public";
  std::string table = qualified;
  if (const auto dot = qualified.find('.'); dot != std::string::npos) {
    schema = qualified.substr(0, dot);
    table = qualified.substr(dot + 1);
  }

  vod::TDBObjectFactory factory("Postgres");
  const vod::TStringList params = {
      "postgres_server=" + Env("VOD_PG_HOST"), "postgres_port=" + Env("VOD_PG_PORT"),
      "postgres_database=" + Env("VOD_PG_DATABASE"), "postgres_username=" + Env("VOD_PG_USER"),
      "postgres_password=" + Env("VOD_PG_PASSWORD")};
  if (!factory.GetLogon().LogonByParams(params)) throw std::runtime_error("not connected");

  vod::TDBConvertObjectFactory convertFactory(&factory.GetConnection());
  std::unique_ptr<vod::TUniDBReader> reader = convertFactory.CreateReader();
  reader->SourceKind = "Table";
  reader->Schema = schema;
  reader->TableName = table;
  reader->SQL = "select * from " + QuoteIdent(schema) + "." + QuoteIdent(table);

  TDiscardWriter writer;
  TBenchItem item(*reader, writer);
  vod::TGridDataConverter converter;
  converter.SetItem(&item);

  const auto start = std::chrono::steady_clock::now();
  converter.Execute();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  const vod::TConvertStatus& status = converter.Status();
  if (status.Errors != 0 || !status.ErrorText.empty())
    throw std::runtime_error("conversion reported errors: " + status.ErrorText);
  std::printf(
      "{\"rows\": %llu, \"fields\": %zu, \"values\": %llu, \"bytes\": %llu, \"seconds\": %.3f, "
      "\"rows_per_second\": %.0f, \"fetch_rows\": %d}\n",
      static_cast<unsigned long long>(writer.Rows), writer.Names.size(),
      static_cast<unsigned long long>(writer.Values), static_cast<unsigned long long>(writer.Bytes),
      seconds, seconds > 0 ? static_cast<double>(writer.Rows) / seconds : 0.0,
      reader->GetFetchRows());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s [schema.]table\n", argv[0]);
    return 2;
  }
  try {
    return Run(argv[1]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vod_bench_read: %s\n", error.what());
    return 1;
  }
}
