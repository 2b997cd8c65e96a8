#pragma once

#include <string>

#include "wizard/control/DataConvertController.h"
#include "wizard/control/Packages.h"

namespace vod {

class TConvertMiscOptions;
class TConvertRowsSelectOptions;

// "Convert Rows" ("All", "Part"): the two spin edits show only while "Part" is chosen.
class TConvertRowsSelectView : public TDataConvertView {
 public:
  explicit TConvertRowsSelectView(TConvertRowsSelectUIPackage& package);
  TConvertRowsSelectUIPackage& Parts() const { return parts_; }
  void ShowSpins(bool shown);

 private:
  TConvertRowsSelectUIPackage& parts_;
};

class TConvertRowsSelectController : public TDataConvertController {
 public:
  void CreateView() override;
  void LoadFromModel() override;
  void SaveToModel() override;
  TConvertRowsSelectOptions& Options() const;
};

// "Errors to allow" and the log file of a run.
class TConvertMiscView : public TDataConvertView {
 public:
  explicit TConvertMiscView(TConvertMiscUIPackage& package);
  TConvertMiscUIPackage& Parts() const { return parts_; }
  // The file chosen (or set) as log file is created when missing; when that fails:
  // "Can not create log file \"<name>\": <reason>, please select another file." and the edit
  // is emptied.
  void LogFileChanged();

 private:
  TConvertMiscUIPackage& parts_;
};

class TConvertMiscController : public TDataConvertController {
 public:
  void CreateView() override;
  void LoadFromModel() override;
  void SaveToModel() override;
  TConvertMiscOptions& Options() const;
};

// The application data folder's "<yyyymmdd>.log" of today: a new page's log file.
std::string DefaultLogFileName();
// Creates the file holding one empty line when it does not exist; an existing file is only
// opened for appending (nothing of it is lost). Empty on success, else the system's reason.
std::string PrepareLogFile(const std::string& path);

}  // namespace vod
