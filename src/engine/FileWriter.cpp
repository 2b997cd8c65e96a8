/*
 * Writes delimited text files through stdio. TFileWriter opens, appends to or replaces the file in
 * BeforeWork, writes raw text, and flushes and closes it in AfterWork. TFlatFileWriter builds one
 * record line from its values, writes it with a CRLF ending, and writes the header row. BeforeWork
 * must run before any write, since writing to a file that is not open throws EInOutError. Only an
 * empty encoding or UTF-8, with or without a BOM, is accepted.
 */
#include "engine/FileWriter.h"

#include <stdio_ext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "app/base/Exception.h"
#include "app/base/Folders.h"
#include "app/base/TextUtils.h"

namespace vod {

void TFileWriter::FileCloser::operator()(std::FILE* file) const {
  if (file != nullptr) std::fclose(file);
}

TFileWriter::TFileWriter() = default;
TFileWriter::~TFileWriter() = default;

void TFileWriter::SetFileName(const std::string& fileName) {
  // Names with '#' go through ExpandDatePlaceholders; any other name is kept as given.
  fileName_ = fileName.find('#') != std::string::npos ? ExpandDatePlaceholders(fileName) : fileName;
}

void TFileWriter::BeforeWork() {
  const bool bom = Encoding == kEncodingUtf8Bom;
  if (!bom && !Encoding.empty() && Encoding != kEncodingUtf8)
    throw Exception("Unsupported file encoding: " + Encoding);
  if (fileName_.empty()) throw EInOutError("No file name given for the file writer");
  // Closes any file still open from an earlier run before a new one is opened.
  file_.reset();

  const std::string folder = ExtractFilePath(fileName_);
  if (!folder.empty()) ForceDirectories(folder);
  if (AppendToExisting && FileExists(fileName_)) {
    std::FILE* existing = std::fopen(fileName_.c_str(), "r+b");
    if (existing == nullptr) throw EInOutError(IoErrorText("Cannot open file", fileName_, errno));
    file_.reset(existing);
    if (std::fseek(existing, 0, SEEK_END) != 0)
      throw EInOutError(IoErrorText("Cannot write file", fileName_, errno));
    // A non-empty existing file is left positioned at its end, and no BOM or header is written
    // again. An empty one falls through still open, so it is neither renamed nor reopened, and
    // gets the BOM and header at its start.
    if (std::ftell(existing) > 0) return;
  }
  if (FileExists(fileName_) && !file_) {
    // When replacing, the existing file becomes ".bak", and an older backup is deleted first.
    const std::string backup = fileName_ + ".bak";
    if (FileExists(backup) && std::remove(backup.c_str()) != 0)
      throw EInOutError(IoErrorText("Cannot delete file", backup, errno));
    if (std::rename(fileName_.c_str(), backup.c_str()) != 0)
      throw EInOutError(IoErrorText("Cannot rename file", fileName_, errno));
  }
  if (!file_) {
    std::FILE* file = std::fopen(fileName_.c_str(), "wb");
    if (file == nullptr) throw EInOutError(IoErrorText("Cannot create file", fileName_, errno));
    file_.reset(file);
  }
  if (bom) WriteText("\xEF\xBB\xBF");
  WriteHead();
}

void TFileWriter::AfterWork() {
  if (!file_) return;
  // Released first, so file_ is empty even when closing fails; errno from the flush is saved
  // before fclose can change it.
  std::FILE* file = file_.release();
  const bool flushed = std::fflush(file) == 0;
  const int flushError = errno;
  if (std::fclose(file) != 0 || !flushed)
    throw EInOutError(IoErrorText("Cannot write file", fileName_, flushed ? errno : flushError));
}

void TFileWriter::WriteText(std::string_view text) {
  if (!file_) throw EInOutError("File \"" + fileName_ + "\" is not open");
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file_.get()) != text.size())
    throw EInOutError(IoErrorText("Cannot write file", fileName_, errno));
}

void TFileWriter::Flush() {
  if (!file_) throw EInOutError("File \"" + fileName_ + "\" is not open");
  if (std::fflush(file_.get()) != 0)
    throw EInOutError(IoErrorText("Cannot write file", fileName_, errno));
}

long TFileWriter::Position() {
  if (!file_) return 0;
  const long position = std::ftell(file_.get());
  // A failed ftell is reported as position 0.
  return position < 0 ? 0 : position;
}

void TFileWriter::TruncateTo(long position) {
  if (!file_) return;
  std::FILE* file = file_.get();
  // Whatever stdio still holds of the failed record goes; the file ends at position again.
  __fpurge(file);
  std::clearerr(file);
  if (ftruncate(fileno(file), position) == 0) std::fseek(file, position, SEEK_SET);
}

void TFileWriter::WriteRawLine(std::string_view line) {
  WriteText(line);
  WriteText("\r\n");
}

// ---------------------------------------------------------------------------------------------

void AppendDelimitedValue(std::string& line, std::string_view value, char quote,
                          bool removeLineBreaks) {
  // Quotes are doubled only when the quote character is '"'. CR becomes a space and LF is dropped,
  // so a"b CR LF c gives "a""b c".
  if (quote != 0) line += quote;
  for (const char c : value) {
    if (c == '"' && quote == '"') {
      line += "\"\"";
    } else if (removeLineBreaks && c == '\r') {
      line += ' ';
    } else if (removeLineBreaks && c == '\n') {
      // dropped
    } else {
      line += c;
    }
  }
  if (quote != 0) line += quote;
}

void TFlatFileWriter::WriteHead() {
  // Header names are wrapped in the quote character without doubling any quotes inside them.
  if (!WriteHeader) return;
  std::string head;
  for (std::size_t i = 0; i < fieldNames_.size(); ++i) {
    if (i > 0) head += Delimiter;
    if (Quote != 0) head += Quote;
    head += fieldNames_[i];
    if (Quote != 0) head += Quote;
  }
  if (TrailingDelimiter) head += Delimiter;
  WriteRawLine(head);
}

void TFlatFileWriter::NewRecord() {
  line_.clear();
  firstValue_ = true;
}

void TFlatFileWriter::SetValue(int index, std::string_view text) {
  // Values are delimited in the order they arrive; index only chooses whether the value is quoted.
  if (!firstValue_) line_ += Delimiter;
  firstValue_ = false;
  // A value is bare only when QuoteAll is off and its index is flagged in NumericColumns; an index
  // out of range is quoted.
  const bool bare = !QuoteAll && index >= 0 &&
                    static_cast<std::size_t>(index) < NumericColumns.size() &&
                    NumericColumns[static_cast<std::size_t>(index)];
  AppendDelimitedValue(line_, text, bare ? '\0' : Quote, RemoveLineBreaks);
}

void TFlatFileWriter::Write() {
  WriteText(line_);
  // The trailing delimiter follows only a record that received at least one value.
  if (TrailingDelimiter && !firstValue_) WriteText(Delimiter);
  WriteText("\r\n");
}

}  // namespace vod
