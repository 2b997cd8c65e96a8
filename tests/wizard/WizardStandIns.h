#pragma once

// The wizards' pages without any window: every control is a plain object with the behaviour of
// its widget (a change raises the control's event, also when a program makes it), the pages
// carry the controls the windowed pages have, under the same names, and the wizard's frame
// shows one page at a time. The tests drive them as a user would: type, choose, tick, press.

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/base/Object.h"
#include "engine/ProgressDisplay.h"
#include "wizard/control/ConvertWizard.h"
#include "wizard/control/ItemMap.h"
#include "wizard/control/Packages.h"

namespace vod::test {

template <class Base>
class TStandIn : public Base {
 public:
  explicit TStandIn(const std::string& name) : Base(name) {}
  bool Enabled() const override { return enabled_; }
  void SetEnabled(bool enabled) override { enabled_ = enabled; }
  bool Visible() const override { return visible_; }
  void SetVisible(bool visible) override { visible_ = visible; }
  void SetFocus() override { ++Focused; }
  void SetHint(const std::string& hint) override { Hint = hint; }
  int Focused = 0;
  std::string Hint;

 private:
  bool enabled_ = true;
  bool visible_ = true;
};

class TMemText : public TStandIn<TTextControl>, public TLabelView, public TLogListView {
 public:
  using TStandIn::TStandIn;
  std::string Text() const override { return text_; }
  void SetText(const std::string& text) override;
  void SetHint(const std::string& hint) override { Hint = hint; }
  void SetShowHint(bool) override {}
  void SetTextColor(TColor) override {}
  void AddLine(const std::string& line) override;
  void Clear() override { SetText(""); }
  std::vector<std::string> Lines() const;

 private:
  std::string text_;
};

class TMemFileName : public TStandIn<TFileNameControl> {
 public:
  using TStandIn::TStandIn;
  std::string Text() const override { return text_; }
  void SetText(const std::string& text) override;

 private:
  std::string text_;
};

class TMemCombo : public TStandIn<TComboControl> {
 public:
  TMemCombo(const std::string& name, bool editable) : TStandIn(name), editable_(editable) {}
  std::string Text() const override { return text_; }
  void SetText(const std::string& text) override;
  TStringList Items() const override { return items_; }
  void SetItems(const TStringList& items) override;
  int ItemIndex() const override;
  void SetItemIndex(int index) override;
  // What a user does: types (an editable box) or picks an entry.
  void Type(const std::string& text);

 private:
  bool editable_;
  std::string text_;
  TStringList items_;
};

class TMemCheck : public TStandIn<TCheckControl> {
 public:
  using TStandIn::TStandIn;
  bool Checked() const override { return checked_; }
  void SetChecked(bool checked) override;

 private:
  bool checked_ = false;
};

class TMemButton : public TStandIn<TButtonControl> {
 public:
  using TStandIn::TStandIn;
  std::string Caption() const override { return caption_; }
  void SetCaption(const std::string& caption) override { caption_ = caption; }

 private:
  std::string caption_;
};

class TMemSpin : public TStandIn<TSpinControl> {
 public:
  using TStandIn::TStandIn;
  std::int64_t Value() const override { return value_; }
  void SetValue(std::int64_t value) override;
  void SetMinimum(std::int64_t minimum) override { minimum_ = minimum; }

 private:
  std::int64_t value_ = 0;
  std::int64_t minimum_ = 0;
};

class TMemRadio : public TStandIn<TRadioGroupControl> {
 public:
  TMemRadio(const std::string& name, TStringList items)
      : TStandIn(name), items_(std::move(items)) {}
  TStringList Items() const override { return items_; }
  int ItemIndex() const override { return index_; }
  void SetItemIndex(int index) override;

 private:
  TStringList items_;
  int index_ = -1;
};

class TMemSteps : public TStandIn<TStepControl> {
 public:
  using TStandIn::TStandIn;
  void SetSteps(const std::vector<TStep>& steps, int current) override {
    Steps = steps;
    Current = current;
  }
  std::vector<TStep> Steps;
  int Current = -1;
};

class TMemProgress : public TStandIn<TControl>, public TProgressBarView {
 public:
  using TStandIn::TStandIn;
  void SetMax(int max) override { max_ = max; }
  int Max() const override { return max_; }
  void SetPosition(int position) override { position_ = position; }
  int Position() const override { return position_; }

 private:
  int max_ = 100;
  int position_ = 0;
};

class TMemGrid : public TStandIn<TGridControl>, public TItemGridView {
 public:
  using TStandIn::TStandIn;
  int ColumnCount() const override { return static_cast<int>(columns_.size()); }
  const TGridColumn& Column(int column) const override;
  void SetColumns(const std::vector<TGridColumn>& columns) override;
  void SetColumnVisible(int column, bool visible) override;
  void SetColumnWidth(int column, int width) override;
  int RowCount() const override { return static_cast<int>(cells_.size()); }
  void SetRowCount(int count) override;
  std::string Cell(int column, int row) const override;
  void SetCell(int column, int row, const std::string& text) override;
  TStringList PickList(int column) const override;
  void SetPickList(int column, const TStringList& items) override;
  int SelectedRow() const override { return selected_; }
  void SetSelectedRow(int row) override { selected_ = row; }
  TColumnKind ColumnKind(int column) const override;
  TStringList Choices(int column) const override { return PickList(column); }
  void AddChoice(int column, const std::string& choice) override;
  void SetCellColor(TCellColor colorOf) override { CellColor = std::move(colorOf); }
  // The names of the column's cells, for comparisons.
  TStringList ColumnTexts(int column) const;
  TCellColor CellColor;

 private:
  std::vector<TGridColumn> columns_;
  std::vector<std::vector<std::string>> cells_;
  std::map<int, TStringList> pickLists_;
  int selected_ = -1;
};

// A page with the controls of the windowed page of that name.
class TMemPage : public TObject, public TModalPage {
 public:
  explicit TMemPage(const std::string& name);
  std::string PageName() const override { return name_; }
  TControl* FindPageControl(const std::string& name) override;
  // The Map Fields dialog: runs OnShowModal (the user's work in it); its answer is the result.
  bool ShowModal() override;
  std::function<bool(TMemPage&)> OnShowModal;
  int Shown = 0;

  template <class T>
  T& Get(const std::string& name) {
    auto* control = dynamic_cast<T*>(FindPageControl(name));
    if (!control) throw Exception("no " + name + " on " + name_);
    return *control;
  }
  TMemButton& Button(const std::string& name) { return Get<TMemButton>(name); }
  TMemCombo& Combo(const std::string& name) { return Get<TMemCombo>(name); }
  TMemGrid& Grid(const std::string& name) { return Get<TMemGrid>(name); }
  TMemText& Text(const std::string& name) { return Get<TMemText>(name); }

 private:
  void Add(std::unique_ptr<TControl> control);
  std::string name_;
  std::map<std::string, std::unique_ptr<TControl>> controls_;
};

class TMemFrame : public TWizardFrame {
 public:
  void AddPage(TPage& page) override { pages_.push_back(&page); }
  void ShowPage(TPage& page, const std::string& caption) override {
    current_ = &page;
    Caption = caption;
  }
  TPage* CurrentPage() const override { return current_; }
  void ShowModal() override { open_ = true; }
  void Close() override;
  bool IsOpen() const override { return open_; }
  // The close box: closes when the wizard lets it.
  bool PressCloseBox();
  std::string Caption;

 private:
  std::vector<TPage*> pages_;
  TPage* current_ = nullptr;
  bool open_ = false;
};

// Registers the stand-in pages, frame and Map Fields dialog (and the wizards' controllers).
// MapFieldsAnswer decides what the user does in the dialog.
void RegisterStandInPages();
extern std::function<bool(TMemPage&)> MapFieldsAnswer;

}  // namespace vod::test
