#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/TextUtils.h"
#include "engine/contract/DataWriter.h"

namespace vod {

// Encodings a file writer can write. Text in this program is UTF-8 throughout.
inline constexpr const char* kEncodingUtf8 = "UTF-8";
inline constexpr const char* kEncodingUtf8Bom = "UTF-8 + BOM";

// A writer into one text file. BeforeWork creates the file (an existing file of that name is kept
// as name + ".bak", replacing an older copy) and AfterWork closes it.
class TFileWriter : public TDataWriter {
 public:
  TFileWriter();
  TFileWriter(const TFileWriter&) = delete;
  TFileWriter& operator=(const TFileWriter&) = delete;
  ~TFileWriter() override;

  // A name holding "#" has its date placeholders (#yyyy#, #mm#, #dd#, #hh#, #mi#, #ss#) expanded.
  void SetFileName(const std::string& fileName);
  const std::string& FileName() const { return fileName_; }
  // kEncodingUtf8Bom writes the byte-order mark first; kEncodingUtf8 (or empty) does not.
  std::string Encoding = kEncodingUtf8;
  // BeforeWork adds to a file of that name that is not empty (no byte-order mark, no head, no
  // ".bak") instead of replacing it.
  bool AppendToExisting = false;

  void BeforeWork() override;
  void AfterWork() override;
  bool NeedsSourceStruct() const override { return false; }
  std::string DestDescription() const override { return "To File: " + fileName_; }
  bool IsOpen() const { return file_ != nullptr; }
  // Writes a ready-made line and CR LF into the open file.
  void WriteRawLine(std::string_view line);
  // Hands what was written to the operating system; raises EInOutError when it cannot take it
  // (a full disk).
  void Flush();
  // The size of the file written so far (after Flush).
  long Position();
  // Cuts the file back to position (after a record that could be written only in part).
  void TruncateTo(long position);

 protected:
  // Writes the bytes as they are; raises EInOutError when the file cannot take them.
  void WriteText(std::string_view text);
  // Called by BeforeWork right after the byte-order mark.
  virtual void WriteHead() {}

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const;
  };
  std::string fileName_;
  std::unique_ptr<std::FILE, FileCloser> file_;
};

// Adds a value to a delimited line: between two quote characters (a quote character in the value
// doubled when it is the double quote), with line breaks removed (CR becomes a blank, LF is
// dropped) when removeLineBreaks. quote 0 adds the value bare.
void AppendDelimitedValue(std::string& line, std::string_view value, char quote,
                          bool removeLineBreaks);

// A writer of delimited text, one record per line.
class TFlatFileWriter : public TFileWriter {
 public:
  std::string Delimiter = ",";
  char Quote = '"';
  // A first line of the field names, each between quote characters.
  bool WriteHeader = false;
  // A delimiter after the last value too.
  bool TrailingDelimiter = false;
  // With QuoteAll false, values of the columns marked in NumericColumns are written bare.
  bool QuoteAll = true;
  bool RemoveLineBreaks = true;
  std::vector<bool> NumericColumns;

  void SetFieldNames(TStringList names) { fieldNames_ = std::move(names); }
  TStringList FieldNames() override { return fieldNames_; }

  void NewRecord() override;
  void SetValue(int index, std::string_view text) override;
  void Write() override;
  // The record being built.
  const std::string& Line() const { return line_; }

 protected:
  void WriteHead() override;

 private:
  TStringList fieldNames_;
  std::string line_;
  bool firstValue_ = true;
};

// The delimited text writer of the rejected-row file.
class TTxtWriter : public TFlatFileWriter {};

}  // namespace vod
