#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/TextUtils.h"

namespace vod {

class TDataReader;
class TTxtWriter;

// Writes the rows that the destination refused into the rejected-row file of the current reader:
// UTF-8 with byte-order mark, comma-separated, every value quoted, one row per line. Every row is
// handed to the operating system as it is written, so a row the file cannot take (a folder that
// cannot be written, a full disk) is known at once: it is counted (LostRows, with the first
// reason) and the file is cut back to its last complete row. The file is
// opened at the first rejected row of a run and removed again by Finish when the run rejected
// nothing, so a clean run also removes the file of an earlier run of the same source. Which
// source wrote a file is kept beside it (OwnerFileName); a file that another source wrote, or
// whose writer is not known, is never removed.
class TBadFileCreator {
 public:
  TBadFileCreator();
  TBadFileCreator(const TBadFileCreator&) = delete;
  TBadFileCreator& operator=(const TBadFileCreator&) = delete;
  ~TBadFileCreator();

  // Begins a run: nothing written, nothing lost.
  void StartCreate();
  // Takes the reader of the run (not owned): the file name, its owner, the field names and the
  // column count.
  void SetReader(TDataReader* reader);
  // Writes the current row of the reader (its plain values). False when it could not be written.
  bool AddCurrentRow();
  // Writes rows given as values, in the same form as AddCurrentRow (used for the rows of a failed
  // batch). Returns how many of the first rows were written; the rest could not be.
  std::size_t AddRows(const std::vector<TStringList>& rows);
  // Writes ready-made lines (CR LF, LF or CR separated) into the same file, in UTF-8.
  void AddRowsText(std::string_view text);
  // Closes the file when it is open.
  void Close();
  // Closes the file; when no row was written in this run, removes it if this source wrote it.
  void Finish();

  // The run goes on from one that broke off: its rejected rows are added to the file of that
  // run, which is kept even when this run rejects nothing.
  bool Continuing = false;

  const std::string& FileName() const { return fileName_; }
  bool HasRows() const { return hasRows_; }
  // Rejected rows of this run that could not be written, and why the first one could not.
  std::int64_t LostRows() const { return lostRows_; }
  const std::string& LostReason() const { return lostReason_; }
  bool Opened() const { return opened_; }
  int ColumnCount() const { return columnCount_; }
  TTxtWriter& TextWriter() { return *textWriter_; }

  // One row in the form of the rejected-row file (without the line end): every value quoted with
  // quotes doubled, line breaks removed, separated by commas.
  static std::string FormatRow(const TStringList& values);
  // The hidden file beside a rejected-row file that names the source that wrote it:
  // folder + "." + name + ".owner".
  static std::string OwnerFileName(const std::string& fileName);

 private:
  // Opens the file on the first rejected row; false (logged) when it cannot be opened.
  bool EnsureOpen();
  // Writes one row and hands it to the operating system; on failure the file is cut back to the
  // rows before, the row is counted as lost and false returned.
  bool WriteRow(const std::vector<std::string_view>& values);
  void CountLost(const std::string& reason);

  // Writes the owner file of the open rejected-row file.
  void RecordOwner();
  // Removes the rejected-row file of an earlier run when this source wrote it.
  void RemoveOwnFile();

  std::string fileName_;
  std::string owner_;
  bool hasRows_ = false;
  std::int64_t lostRows_ = 0;
  std::string lostReason_;
  bool opened_ = false;
  TDataReader* reader_ = nullptr;
  std::unique_ptr<TTxtWriter> textWriter_;
  int columnCount_ = 0;
};

}  // namespace vod
