/*
 * Writes rejected rows to a CSV file through a TTxtWriter, opening it lazily on the first row and
 * recording which source owns it. The calls are meant to run in order: StartCreate, SetReader, any
 * of AddCurrentRow, AddRows or AddRowsText, then Finish. Every adder goes through EnsureOpen, and
 * the row adders go through WriteRow, which flushes each row and truncates back on failure. Errors
 * are logged and never thrown out. Lost rows are counted with the first reason kept, and success
 * is reported through return values. The owner file written on open lets RemoveOwnFile delete only
 * files this source produced.
 */
#include "engine/BadFileCreator.h"

#include <cstdio>
#include <exception>

#include "app/base/Exception.h"
#include "app/base/Folders.h"
#include "app/base/Log.h"
#include "engine/FileWriter.h"
#include "engine/contract/DataReader.h"

namespace vod {

namespace {

// Whether the file can be opened for writing. An existing file keeps its content; a file made
// only for this test is removed again, so that it does not turn into an empty ".bak" copy that
// replaces the copy of an earlier run.
bool CanWriteFile(const std::string& path) {
  // This is asked before fopen because "ab" creates a missing file, after which a new file cannot
  // be told from an old one.
  const bool existed = FileExists(path);
  // "ab" does not truncate, so an existing file's rows survive the test.
  std::FILE* file = std::fopen(path.c_str(), "ab");
  if (file == nullptr) return false;
  std::fclose(file);
  if (!existed) std::remove(path.c_str());
  return true;
}

}  // namespace

TBadFileCreator::TBadFileCreator() : textWriter_(std::make_unique<TTxtWriter>()) {
  textWriter_->Encoding = kEncodingUtf8Bom;
}

TBadFileCreator::~TBadFileCreator() {
  Close();
}

void TBadFileCreator::StartCreate() {
  hasRows_ = false;
  lostRows_ = 0;
  lostReason_.clear();
}

void TBadFileCreator::CountLost(const std::string& reason) {
  // The post-increment means only the first lost row sets the reason; later reasons are dropped.
  if (lostRows_++ == 0) lostReason_ = reason;
}

void TBadFileCreator::SetReader(TDataReader* reader) {
  // The previous reader's file is closed before its name and columns are replaced.
  Close();
  reader_ = reader;
  fileName_ = reader->BadFileName();
  owner_ = reader->BadFileOwner();
  textWriter_->Delimiter = ",";
  textWriter_->Quote = '"';
  textWriter_->WriteHeader = reader->WithFieldNameRow();
  columnCount_ = reader->FieldCount();
  TStringList names;
  names.reserve(static_cast<std::size_t>(columnCount_ > 0 ? columnCount_ : 0));
  for (int i = 0; i < columnCount_; ++i) names.push_back(reader->FieldName(i));
  textWriter_->SetFieldNames(std::move(names));
}

bool TBadFileCreator::EnsureOpen() {
  if (opened_) return true;
  try {
    hasRows_ = false;
    if (fileName_.empty()) throw EInOutError("No rejected-row file name");
    // If the intended place cannot be written, the same file name is used in a "Vodrelle" folder
    // under the documents folder.
    if (!CanWriteFile(fileName_)) {
      const std::string folder = DocumentsFolder() + "/Vodrelle";
      ForceDirectories(folder);
      fileName_ = folder + "/" + ExtractFileName(fileName_);
    }
    textWriter_->SetFileName(fileName_);
    // A continuing run appends to the earlier file instead of replacing it.
    textWriter_->AppendToExisting = Continuing;
    // The name is read back from the writer, so FileName, the owner file and RemoveOwnFile use the
    // name the writer works with.
    fileName_ = textWriter_->FileName();
    textWriter_->BeforeWork();
    opened_ = true;
  } catch (const std::exception& e) {
    GlobalLogger().Debug(std::string("Create bad file error: ") + e.what());
    // This reason is what AddCurrentRow and AddRows later pass to CountLost for rows that found
    // the file unopened.
    if (lostReason_.empty()) lostReason_ = e.what();
    return false;
  }
  // This is outside the try, so failing to record the owner only logs and the file stays open.
  RecordOwner();
  return true;
}

bool TBadFileCreator::WriteRow(const std::vector<std::string_view>& values) {
  // The position before the row lets a half-written row be cut off.
  const long before = textWriter_->Position();
  try {
    textWriter_->NewRecord();
    for (std::size_t i = 0; i < values.size(); ++i)
      textWriter_->SetValue(static_cast<int>(i), values[i]);
    textWriter_->Write();
    textWriter_->Flush();
    hasRows_ = true;
    return true;
  } catch (const std::exception& e) {
    GlobalLogger().Debug(std::string("Write bad file error: ") + e.what());
    textWriter_->TruncateTo(before);
    CountLost(e.what());
    return false;
  }
}

std::string TBadFileCreator::OwnerFileName(const std::string& fileName) {
  return ExtractFilePath(fileName) + "." + ExtractFileName(fileName) + ".owner";
}

void TBadFileCreator::RecordOwner() {
  const std::string path = OwnerFileName(fileName_);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  bool written = file != nullptr;
  if (file != nullptr) {
    written = std::fwrite(owner_.data(), 1, owner_.size(), file) == owner_.size();
    // fclose runs even after a short fwrite, and either failure leaves written false.
    written = std::fclose(file) == 0 && written;
  }
  if (!written) GlobalLogger().Debug("Cannot record the owner of the bad file: " + path);
}

void TBadFileCreator::RemoveOwnFile() {
  if (fileName_.empty()) return;
  const std::string ownerFile = OwnerFileName(fileName_);
  std::string recorded;
  try {
    // A read failure leaves recorded empty, which keeps the file.
    if (FileExists(ownerFile)) recorded = ReadWholeFile(ownerFile);
  } catch (const std::exception& e) {
    GlobalLogger().Debug(std::string("Cannot read the owner of the bad file: ") + e.what());
  }
  if (recorded.empty() || recorded != owner_) {
    // Another source's rejected rows, or rows of unknown origin: they stay.
    if (FileExists(fileName_))
      GlobalLogger().Debug("Bad file kept, another source wrote it: " + fileName_);
    return;
  }
  // Removal happens only on an exact owner match, and the owner file goes with it.
  std::remove(fileName_.c_str());
  std::remove(ownerFile.c_str());
}

bool TBadFileCreator::AddCurrentRow() {
  if (!EnsureOpen()) {
    // The row is counted as lost with the reason of the open failure.
    CountLost(lostReason_);
    return false;
  }
  std::vector<std::string> values;
  try {
    if (reader_ == nullptr) throw Exception("No reader for the rejected-row file");
    // The values are held as strings here, so the string_views passed to WriteRow point into
    // storage that lives until the row is written.
    for (int i = 0; i < columnCount_; ++i) values.emplace_back(reader_->Value(i));
  } catch (const std::exception& e) {
    GlobalLogger().Debug(std::string("Write bad file error: ") + e.what());
    CountLost(e.what());
    return false;
  }
  return WriteRow(std::vector<std::string_view>(values.begin(), values.end()));
}

std::size_t TBadFileCreator::AddRows(const std::vector<TStringList>& rows) {
  if (rows.empty()) return 0;
  if (!EnsureOpen()) {
    for (std::size_t i = 0; i < rows.size(); ++i) CountLost(lostReason_);
    return 0;
  }
  std::size_t written = 0;
  for (const TStringList& row : rows) {
    if (!WriteRow(std::vector<std::string_view>(row.begin(), row.end()))) {
      // A file that cannot take a row takes none of the later ones either.
      for (std::size_t i = written + 1; i < rows.size(); ++i) CountLost(lostReason_);
      return written;
    }
    ++written;
  }
  return written;
}

void TBadFileCreator::AddRowsText(std::string_view text) {
  // Unlike the row adders, an open failure here counts no lost rows.
  if (text.empty() || !EnsureOpen()) return;
  try {
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find_first_of("\r\n", start);
      if (end == std::string_view::npos) end = text.size();
      textWriter_->WriteRawLine(text.substr(start, end - start));
      hasRows_ = true;
      // A CR LF pair is one break, so "a\r\nb" gives "a" and "b". "a\n\nb" gives an empty line
      // between them. A break at the very end adds no empty line, because the loop stops at
      // text.size().
      if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
        ++end;
      start = end + 1;
    }
  } catch (const std::exception& e) {
    // Lines already written stay, and nothing is counted as lost.
    GlobalLogger().Debug(std::string("Write bad file error: ") + e.what());
  }
}

void TBadFileCreator::Close() {
  if (!opened_) return;
  // Cleared before AfterWork, so a throwing AfterWork is not retried by a later Close or by the
  // destructor.
  opened_ = false;
  try {
    textWriter_->AfterWork();
  } catch (const std::exception& e) {
    GlobalLogger().Debug(std::string("Close bad file error: ") + e.what());
  }
}

void TBadFileCreator::Finish() {
  Close();
  // A continuing run keeps the earlier file even when it adds no rows.
  if (!hasRows_ && !Continuing) RemoveOwnFile();
}

std::string TBadFileCreator::FormatRow(const TStringList& values) {
  std::string line;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) line += ',';
    AppendDelimitedValue(line, values[i], '"', true);
  }
  return line;
}

}  // namespace vod
