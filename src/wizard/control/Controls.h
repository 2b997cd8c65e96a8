#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "app/base/Exception.h"
#include "app/base/Object.h"
#include "app/base/TextUtils.h"

namespace vod {

class TDialogFactory;
class TJobRunner;

// A handler of a control's event ("OnChange", "OnClick"). Page views attach theirs and mute
// them while values are written into the controls.
using TNotifyEvent = std::function<void()>;

// One named control of a page, as the page packages and views see it: the wizards' logic works
// on these interfaces, the windowed front end implements them on its widgets (and the tests on
// plain objects). A control raises its events whenever its value changes, also when a program
// sets it; views that write values mute them first.
class TControl {
 public:
  explicit TControl(std::string name) : name_(std::move(name)) {}
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;
  virtual ~TControl() = default;

  const std::string& Name() const { return name_; }
  virtual bool Enabled() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool Visible() const = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual void SetFocus() = 0;
  // The tool tip.
  virtual void SetHint(const std::string& /*hint*/) {}

  // The handler slot of an event by its name.
  TNotifyEvent& Event(const std::string& eventName) { return events_[eventName]; }
  // Runs the handler of the event, when one is attached.
  void Raise(const std::string& eventName);

 private:
  std::string name_;
  std::map<std::string, TNotifyEvent> events_;
};

// An edit, a label, a memo: a text. Event "OnChange".
class TTextControl : public TControl {
 public:
  using TControl::TControl;
  virtual std::string Text() const = 0;
  virtual void SetText(const std::string& text) = 0;
};

// A drop-down list whose text may be typed when it is editable. Event "OnChange" (the text or
// the chosen entry changed).
class TComboControl : public TTextControl {
 public:
  using TTextControl::TTextControl;
  virtual TStringList Items() const = 0;
  virtual void SetItems(const TStringList& items) = 0;
  // -1 when the text is none of the entries.
  virtual int ItemIndex() const = 0;
  virtual void SetItemIndex(int index) = 0;
  // Chooses the entry equal to text (exactly); false when there is none.
  bool Select(const std::string& text);
};

// Event "OnClick" (the box was ticked or cleared).
class TCheckControl : public TControl {
 public:
  using TControl::TControl;
  virtual bool Checked() const = 0;
  virtual void SetChecked(bool checked) = 0;
};

// Event "OnClick".
class TButtonControl : public TControl {
 public:
  using TControl::TControl;
  virtual std::string Caption() const = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  // What a press does: "OnClick" when the button is enabled.
  void Click();
};

// A whole-number edit with a lower bound. Event "OnChange".
class TSpinControl : public TControl {
 public:
  using TControl::TControl;
  virtual std::int64_t Value() const = 0;
  virtual void SetValue(std::int64_t value) = 0;
  virtual void SetMinimum(std::int64_t minimum) = 0;
};

// A group of radio buttons. Event "OnClick".
class TRadioGroupControl : public TControl {
 public:
  using TControl::TControl;
  virtual TStringList Items() const = 0;
  virtual int ItemIndex() const = 0;
  virtual void SetItemIndex(int index) = 0;
  bool Select(const std::string& caption);
  std::string SelectedCaption() const;
};

// The steps of a wizard with the current one marked ("wimg1").
class TStepControl : public TControl {
 public:
  using TControl::TControl;
  struct TStep {
    std::string Name;
    std::string Description;
  };
  virtual void SetSteps(const std::vector<TStep>& steps, int current) = 0;
};

// How a column of a grid shows and edits its cells.
enum class TGridColumnKind {
  Check,     // a check box; the cell text is "1" or ""
  Text,      // an edit
  ReadOnly,  // text that cannot be edited
  PickList,  // a drop-down of the column's pick list (editable: text may be typed too)
  Button,    // read-only text with a "..." button (event "OnButtonClick")
  Image,     // a clickable image (event "OnButtonClick")
};

struct TGridColumn {
  std::string Caption;
  TGridColumnKind Kind = TGridColumnKind::Text;
  bool Visible = true;
  bool Editable = false;  // a pick list whose text may be typed
  int Width = 0;          // pixels; 0: the grid's choice
};

// A grid of text cells with typed columns. Events: "OnChange" when the user changed a cell
// (EventColumn, EventRow name it), "OnButtonClick" when a button or image cell was pressed.
// Programs setting cells raise nothing.
class TGridControl : public TControl {
 public:
  using TControl::TControl;
  virtual int ColumnCount() const = 0;
  virtual const TGridColumn& Column(int column) const = 0;
  virtual void SetColumns(const std::vector<TGridColumn>& columns) = 0;
  virtual void SetColumnVisible(int column, bool visible) = 0;
  virtual void SetColumnWidth(int column, int width) = 0;
  virtual int RowCount() const = 0;
  // New rows are empty; rows beyond count go.
  virtual void SetRowCount(int count) = 0;
  virtual std::string Cell(int column, int row) const = 0;
  virtual void SetCell(int column, int row, const std::string& text) = 0;
  virtual TStringList PickList(int column) const = 0;
  virtual void SetPickList(int column, const TStringList& items) = 0;
  // -1 when none.
  virtual int SelectedRow() const = 0;
  virtual void SetSelectedRow(int row) = 0;
  // The font size in pixels (widths of the preview grids are counted in it).
  virtual int FontSize() const { return 8; }

  bool Checked(int column, int row) const { return Cell(column, row) == "1"; }
  void SetChecked(int column, int row, bool checked) { SetCell(column, row, checked ? "1" : ""); }
  void Clear() { SetRowCount(0); }
  // The cell the last event was about.
  int EventColumn = -1;
  int EventRow = -1;
  // What the user does: change a cell (or tick a box) and tell, or press a button cell.
  void UserSetCell(int column, int row, const std::string& text);
  void UserClickCell(int column, int row);
};

// What the pages of a wizard need from the window around them.
struct TPageServices {
  // Message boxes and questions (never null while a page is shown).
  TDialogFactory* Dialogs = nullptr;
  // Shows the rows of a source statement in the View Data window (modal).
  std::function<void(const std::string& statement)> ShowSourceData;
  // Opens the MongoDB query window modally on a text and runs it; empty while no query window
  // is built into the program.
  std::function<void(const std::string& shellText)> ShowMongoQuery;
  // The runner whose thread runs a conversion (both connections are the run's meanwhile).
  TJobRunner* RunRunner = nullptr;
};

// A page: a form with named controls.
class TPage {
 public:
  TPage() = default;
  TPage(const TPage&) = delete;
  TPage& operator=(const TPage&) = delete;
  virtual ~TPage() = default;
  virtual std::string PageName() const = 0;
  // The control of that name, or null.
  virtual TControl* FindPageControl(const std::string& name) = 0;
  TPageServices& Services() const;
  void SetServices(TPageServices* services) { services_ = services; }

 private:
  TPageServices* services_ = nullptr;
};

// The control of that name and kind; raises "Can not find '<name>' in '<page>'" when the page has
// none, and "Cast Error: <kind> to <name>, Real type: <class>" when it is of another kind.
TControl& FindNamedControl(TPage& page, const std::string& name);
std::string ControlTypeName(const TControl& control);

template <class T>
T& BindControl(TPage& page, const std::string& name) {
  TControl& control = FindNamedControl(page, name);
  if (auto* typed = dynamic_cast<T*>(&control)) return *typed;
  throw Exception("Cast Error: " + TypeDisplayName(typeid(T)) + " to " + name +
                  ", Real type: " + ControlTypeName(control));
}

// The dialogs of the page's wizard.
TDialogFactory& PageDialogs(TPage& page);

}  // namespace vod
