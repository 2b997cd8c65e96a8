#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/base/Object.h"

namespace vod {

class TConvertSession;
class TConvertUIPackage;
class TDataConvertController;
class TDestController;
class TDialogFactory;
class TFieldMapController;
class TConvertSessionExecuteController;
class TSessionManager;

// Load, save and validation over all controllers of a window, in their order.
class TConvertSessionFormMapper {
 public:
  void Add(TDataConvertController& controller) { controllers_.push_back(&controller); }
  // LoadSessionOptions on each.
  void LoadToViews();
  // SaveSessionOptions on each.
  void SaveFromViews();
  // IsValid on each, stopping at the first that refuses (which has shown its message).
  bool ValidateAll();

 private:
  std::vector<TDataConvertController*> controllers_;
};

// Saves and loads the session of one window through its form mapper.
class TConvertSessionSaveLoadAgent {
 public:
  TConvertSessionSaveLoadAgent(TConvertSession& session, TConvertSessionFormMapper& mapper,
                               TDialogFactory& dialogs);

  // May the window close? Copies the views into the models; when the session changed and the
  // user wants it saved, validates every page and runs the save dialog. A page that refuses,
  // and a save that fails (its error is shown), keep the window open.
  bool CloseQuery();
  // Validates every page, copies the views into the models and runs the save dialog; whether
  // the session file exists afterwards.
  bool Save();
  // Loads the session from the file and copies every model into its view.
  void Load(const std::string& fileName);

 private:
  TSessionManager& Manager() const;
  TConvertSession& session_;
  TConvertSessionFormMapper& mapper_;
  TDialogFactory& dialogs_;
};

// The eight controllers of a session's window, bound to their models and package parts, with
// the change notices between them: a new source tells the destination, the item map, the field
// map and the preview; a new destination tells the item map and the field map; a new mapping
// tells the preview.
class TConvertSessionViewConfiguration : public TObject {
 public:
  TConvertSessionViewConfiguration(TConvertSession& session, TConvertUIPackage& package,
                                   TDialogFactory& dialogs);
  ~TConvertSessionViewConfiguration() override;

  TDataConvertController& SourceSet() const { return *sourceSet_; }
  TDestController& DestSet() const { return *destSet_; }
  TDataConvertController& ItemMap() const { return *itemMap_; }
  TFieldMapController& FieldMap() const { return *fieldMap_; }
  TDataConvertController& Preview() const { return *preview_; }
  TDataConvertController& RowsSelect() const { return *rowsSelect_; }
  TConvertSessionExecuteController& Execute() const { return *execute_; }
  TDataConvertController& Misc() const { return *misc_; }
  TConvertSessionFormMapper& Mapper() { return mapper_; }
  TConvertSessionSaveLoadAgent& Agent() { return *agent_; }

 private:
  std::unique_ptr<TDataConvertController> sourceSet_;
  std::unique_ptr<TDestController> destSet_;
  std::unique_ptr<TDataConvertController> itemMap_;
  std::unique_ptr<TFieldMapController> fieldMap_;
  std::unique_ptr<TDataConvertController> preview_;
  std::unique_ptr<TDataConvertController> rowsSelect_;
  std::unique_ptr<TConvertSessionExecuteController> execute_;
  std::unique_ptr<TDataConvertController> misc_;
  TConvertSessionFormMapper mapper_;
  std::unique_ptr<TConvertSessionSaveLoadAgent> agent_;
};

}  // namespace vod
