#pragma once

#include <functional>
#include <string>

#include "gui/control/ObjectTree.h"

namespace vod {

class TDialogFactory;
class TJobRunner;

// What both database trees share: the content shown, the selected node, and where errors and
// changes are reported. The catalogue work of the derived trees runs on their connection's
// runner; this state lives on the owner's thread.
class TObjectTreeController {
 public:
  TObjectTreeController(TJobRunner& runner, TDialogFactory& dialogs)
      : runner_(runner), dialogs_(dialogs) {}
  virtual ~TObjectTreeController() = default;
  TObjectTreeController(const TObjectTreeController&) = delete;
  TObjectTreeController& operator=(const TObjectTreeController&) = delete;

  // Reads the catalogue again and shows it (popup "Refresh").
  virtual void Refresh() = 0;
  // Empties the tree (after logoff).
  virtual void Clear();
  virtual void Select(const TObjectTreeNode& node);

  const TObjectTreeContent& Content() const { return content_; }
  const TObjectTreeNode& Selected() const { return selected_; }
  bool Filled() const { return !content_.Empty(); }
  // The selected object of a group, or empty.
  std::string SelectedIn(int group) const;

  // The content changed (owner's thread).
  std::function<void()> OnChanged;
  // Another node was selected.
  std::function<void()> OnSelectionChanged;
  // A failed catalogue read or drop; by default shown as an error box.
  std::function<void(const std::string& message)> OnError;

 protected:
  void SetContent(TObjectTreeContent content);
  void ReportError(const std::string& message);
  // Confirms the drop of an object with "Drop <kind> <name>?" (OK / Cancel); true for OK.
  bool ConfirmDrop(const std::string& kind, const std::string& name);

  TJobRunner& runner_;
  TDialogFactory& dialogs_;

 private:
  TObjectTreeContent content_;
  TObjectTreeNode selected_;
};

}  // namespace vod
