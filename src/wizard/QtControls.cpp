/*
 * Adapts the wizard's control interfaces onto Qt widgets. TQtControls::Find looks up a widget by
 * object name under its form, Wrap picks an adapter by the widget's type, and the adapter is
 * cached by name. Adapters connect widget signals to control events through GuardedRaise, so
 * handler exceptions become error dialogs on the page. Members that may run on other threads post
 * work to the widget's thread with OnOwnerThread, or block on it with WaitOnOwnerThread when they
 * must return a value; text crossing over is converted by QtText and CoreText.
 */
#include "wizard/QtControls.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QThread>
#include <QToolButton>

#include <atomic>
#include <limits>
#include <mutex>

#include "engine/ProgressDisplay.h"
#include "gui/control/DialogFactory.h"
#include "wizard/DataGrid.h"
#include "wizard/FileNameEdit.h"
#include "wizard/StepIndicator.h"
#include "wizard/control/Packages.h"

namespace vod {

// Turns Windows line breaks into single newlines, so "a\r\nb" becomes "a\nb".
QString QtText(const std::string& text) {
  return QString::fromStdString(ReplaceAll(text, "\r\n", "\n"));
}

std::string CoreText(const QString& text) {
  return text.toStdString();
}

// Runs the work at once on the thread that owns context; from another thread it is queued to that
// thread and the call returns without waiting. A null context drops the work.
void OnOwnerThread(QObject* context, std::function<void()> work) {
  if (!context) return;
  if (QThread::currentThread() == context->thread()) {
    work();
    return;
  }
  QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

// From another thread the caller blocks until the owner thread has run the work, so anything the
// work writes can be read right after.
void WaitOnOwnerThread(QObject* context, const std::function<void()>& work) {
  if (!context) return;
  if (QThread::currentThread() == context->thread()) {
    work();
    return;
  }
  QMetaObject::invokeMethod(context, work, Qt::BlockingQueuedConnection);
}

// An EAbort from a handler ends it silently, and any other std::exception is shown through the
// page's dialogs.
void GuardedRaise(TPage& page, TControl& control, const std::string& eventName) {
  try {
    control.Raise(eventName);
  } catch (const EAbort&) {
  } catch (const std::exception& error) {
    PageDialogs(page).ShowError(error.what());
  }
}

namespace {

// The parts every adapter shares.
template <class Base, class W>
class TAdapter : public Base {
 public:
  // The control is named by the widget's object name, the same key Find caches under.
  TAdapter(W& widget, TPage& page)
      : Base(widget.objectName().toStdString()), widget_(&widget), page_(page) {}
  // widget_ is a QPointer, so it becomes null once the widget is destroyed, and these members then
  // do nothing or report false.
  bool Enabled() const override { return widget_ && widget_->isEnabled(); }
  void SetEnabled(bool enabled) override {
    if (widget_) widget_->setEnabled(enabled);
  }
  bool Visible() const override { return widget_ && !widget_->isHidden(); }
  void SetVisible(bool visible) override {
    if (widget_) widget_->setVisible(visible);
  }
  void SetFocus() override {
    if (widget_) widget_->setFocus();
  }
  void SetHint(const std::string& hint) override {
    // The lambda keeps its own QPointer and checks it when it runs, since the widget may be gone
    // by the time the queued work arrives.
    OnOwnerThread(widget_, [w = widget_, hint] {
      if (w) w->setToolTip(QtText(hint));
    });
  }

 protected:
  void Dispatch(const char* eventName) { GuardedRaise(page_, *this, eventName); }
  QPointer<W> widget_;
  TPage& page_;
};

class TLineEditAdapter : public TAdapter<TTextControl, QLineEdit> {
 public:
  TLineEditAdapter(QLineEdit& edit, TPage& page) : TAdapter(edit, page) {
    // textChanged fires on SetText as well as on typing, so both raise OnChange.
    QObject::connect(&edit, &QLineEdit::textChanged, &edit, [this] { Dispatch("OnChange"); });
  }
  std::string Text() const override { return CoreText(widget_->text()); }
  void SetText(const std::string& text) override { widget_->setText(QtText(text)); }
};

class TFileEditAdapter : public TAdapter<TFileNameControl, TFileNameEdit> {
 public:
  TFileEditAdapter(TFileNameEdit& edit, TPage& page) : TAdapter(edit, page) {
    QObject::connect(&edit.Edit(), &QLineEdit::textChanged, &edit,
                     [this] { Dispatch("OnChange"); });
    QObject::connect(&edit.Browse(), &QToolButton::clicked, &edit,
                     [this] { Dispatch("OnButtonClick"); });
  }
  std::string Text() const override { return CoreText(widget_->Edit().text()); }
  void SetText(const std::string& text) override { widget_->Edit().setText(QtText(text)); }
};

class TLabelAdapter : public TAdapter<TTextControl, QLabel>, public TLabelView {
 public:
  // The cached text starts from the label as designed.
  TLabelAdapter(QLabel& label, TPage& page)
      : TAdapter(label, page), text_(CoreText(label.text())) {}
  // Reads the cached copy under the mutex, so any thread gets the text without touching the
  // widget.
  std::string Text() const override {
    std::lock_guard lock(mutex_);
    return text_;
  }
  // The cache changes at once, so Text() returns the new value even before the queued widget
  // update has run.
  void SetText(const std::string& text) override {
    {
      std::lock_guard lock(mutex_);
      text_ = text;
    }
    OnOwnerThread(widget_, [w = widget_, text] {
      if (w) w->setText(QtText(text));
    });
  }
  void SetHint(const std::string& hint) override { TAdapter::SetHint(hint); }
  // The request is ignored.
  void SetShowHint(bool /*show*/) override {}
  void SetTextColor(TColor color) override {
    OnOwnerThread(widget_, [w = widget_, color] {
      if (!w) return;
      QPalette palette = w->palette();
      palette.setColor(QPalette::WindowText,
                       QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));
      w->setPalette(palette);
    });
  }

 private:
  mutable std::mutex mutex_;
  std::string text_;
};

class TMemoAdapter : public TAdapter<TTextControl, QPlainTextEdit>, public TLogListView {
 public:
  TMemoAdapter(QPlainTextEdit& memo, TPage& page) : TAdapter(memo, page) {
    QObject::connect(&memo, &QPlainTextEdit::textChanged, &memo, [this] { Dispatch("OnChange"); });
  }
  std::string Text() const override {
    std::string text;
    // The caller waits while the widget's thread copies the text out.
    WaitOnOwnerThread(widget_, [this, &text] {
      if (widget_) text = CoreText(widget_->toPlainText());
    });
    return text;
  }
  void SetText(const std::string& text) override {
    OnOwnerThread(widget_, [w = widget_, text] {
      if (w) w->setPlainText(QtText(text));
    });
  }
  void AddLine(const std::string& line) override {
    OnOwnerThread(widget_, [w = widget_, line] {
      if (w) w->appendPlainText(QtText(line));
    });
  }
  void Clear() override {
    OnOwnerThread(widget_, [w = widget_] {
      if (w) w->clear();
    });
  }
};

class TComboAdapter : public TAdapter<TComboControl, QComboBox> {
 public:
  TComboAdapter(QComboBox& combo, TPage& page) : TAdapter(combo, page) {
    // currentTextChanged covers both a new selection and typing in an editable combo.
    QObject::connect(&combo, &QComboBox::currentTextChanged, &combo,
                     [this] { Dispatch("OnChange"); });
  }
  std::string Text() const override { return CoreText(widget_->currentText()); }
  void SetText(const std::string& text) override {
    const QString value = QtText(text);
    // An editable combo selects a matching entry if one exists and otherwise shows the text as
    // typed; a fixed combo with no match gets index -1, clearing its selection.
    if (widget_->isEditable()) {
      const int at = widget_->findText(value);
      if (at >= 0)
        widget_->setCurrentIndex(at);
      else
        widget_->setEditText(value);
    } else {
      widget_->setCurrentIndex(widget_->findText(value));
    }
  }
  TStringList Items() const override {
    TStringList items;
    for (int i = 0; i < widget_->count(); ++i) items.push_back(CoreText(widget_->itemText(i)));
    return items;
  }
  // Keeps the text; a new list raises nothing.
  void SetItems(const TStringList& items) override {
    // Blocked signals keep OnChange from firing during the refill. The old text is selected again
    // if it is still present; if not, the index becomes -1 and an editable combo shows the old
    // text again.
    const QString text = widget_->currentText();
    const QSignalBlocker blocker(widget_);
    widget_->clear();
    for (const std::string& item : items) widget_->addItem(QtText(item));
    const int at = widget_->findText(text);
    widget_->setCurrentIndex(at);
    if (widget_->isEditable() && at < 0) widget_->setEditText(text);
  }
  int ItemIndex() const override {
    const int at = widget_->currentIndex();
    // Typed text can differ from the item at the current index, and then there is no index: typing
    // "ab" after selecting "abc" gives -1.
    return at >= 0 && widget_->itemText(at) == widget_->currentText() ? at : -1;
  }
  void SetItemIndex(int index) override { widget_->setCurrentIndex(index); }
};

class TCheckAdapter : public TAdapter<TCheckControl, QCheckBox> {
 public:
  TCheckAdapter(QCheckBox& check, TPage& page) : TAdapter(check, page) {
    // toggled fires on SetChecked too whenever the state changes, so changes from code also raise
    // OnClick.
    QObject::connect(&check, &QCheckBox::toggled, &check, [this] { Dispatch("OnClick"); });
  }
  bool Checked() const override { return widget_->isChecked(); }
  void SetChecked(bool checked) override { widget_->setChecked(checked); }
};

class TButtonAdapter : public TAdapter<TButtonControl, QAbstractButton> {
 public:
  TButtonAdapter(QAbstractButton& button, TPage& page) : TAdapter(button, page) {
    QObject::connect(&button, &QAbstractButton::clicked, &button, [this] { Dispatch("OnClick"); });
  }
  std::string Caption() const override { return CoreText(widget_->text()); }
  void SetCaption(const std::string& caption) override { widget_->setText(QtText(caption)); }
};

class TSpinAdapter : public TAdapter<TSpinControl, QSpinBox> {
 public:
  TSpinAdapter(QSpinBox& spin, TPage& page) : TAdapter(spin, page) {
    QObject::connect(&spin, &QSpinBox::valueChanged, &spin, [this] { Dispatch("OnChange"); });
  }
  std::int64_t Value() const override { return widget_->value(); }
  void SetValue(std::int64_t value) override {
    constexpr std::int64_t most = std::numeric_limits<int>::max();
    // The widget holds an int, so values are clamped to 0..INT_MAX: -5 becomes 0 and 3000000000
    // becomes 2147483647; the widget's own range may narrow them further.
    widget_->setValue(static_cast<int>(std::clamp<std::int64_t>(value, 0, most)));
  }
  void SetMinimum(std::int64_t minimum) override {
    // Negative minimums become 0.
    widget_->setMinimum(static_cast<int>(std::max<std::int64_t>(minimum, 0)));
  }
};

class TRadioGroupAdapter : public TAdapter<TRadioGroupControl, QGroupBox> {
 public:
  TRadioGroupAdapter(QGroupBox& group, TPage& page) : TAdapter(group, page) {
    // A switch emits toggled for the radio turned off and for the one turned on; only the latter
    // raises OnClick, so each change raises one event.
    for (QRadioButton* radio : Radios())
      QObject::connect(radio, &QRadioButton::toggled, &group, [this](bool on) {
        if (on) Dispatch("OnClick");
      });
  }
  TStringList Items() const override {
    TStringList items;
    for (QRadioButton* radio : Radios()) items.push_back(CoreText(radio->text()));
    return items;
  }
  int ItemIndex() const override {
    const QList<QRadioButton*> radios = Radios();
    for (int i = 0; i < radios.size(); ++i)
      if (radios[i]->isChecked()) return i;
    return -1;
  }
  void SetItemIndex(int index) override {
    const QList<QRadioButton*> radios = Radios();
    // Out-of-range indexes are ignored.
    if (index >= 0 && index < radios.size()) radios[index]->setChecked(true);
  }

 private:
  QList<QRadioButton*> Radios() const {
    // Only direct children count, in the order findChildren returns them, which sets the indexes
    // used by ItemIndex and SetItemIndex.
    return widget_->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
  }
};

class TProgressAdapter : public TAdapter<TControl, QProgressBar>, public TProgressBarView {
 public:
  // Maximum and position are mirrored in atomics so that Max and Position can be read from any
  // thread without waiting on the widget.
  TProgressAdapter(QProgressBar& bar, TPage& page)
      : TAdapter(bar, page), max_(bar.maximum()), position_(bar.value()) {}
  void SetMax(int max) override {
    max_ = max;
    OnOwnerThread(widget_, [w = widget_, max] {
      if (w) w->setMaximum(max);
    });
  }
  int Max() const override { return max_; }
  void SetPosition(int position) override {
    position_ = position;
    OnOwnerThread(widget_, [w = widget_, position] {
      if (w) w->setValue(position);
    });
  }
  int Position() const override { return position_; }

 private:
  std::atomic<int> max_;
  std::atomic<int> position_;
};

class TStepAdapter : public TAdapter<TStepControl, TStepIndicator> {
 public:
  using TAdapter::TAdapter;
  void SetSteps(const std::vector<TStep>& steps, int current) override {
    widget_->SetSteps(steps, current);
  }
};

class TGridAdapter : public TAdapter<TGridControl, TDataGrid>, public TItemGridView {
 public:
  TGridAdapter(TDataGrid& grid, TPage& page) : TAdapter(grid, page) {
    // The cell is stored in EventColumn and EventRow before dispatch so the handler can read which
    // cell changed; UserChanged comes only from edits in the view.
    QObject::connect(&grid.Model(), &TGridModel::UserChanged, &grid, [this](int column, int row) {
      EventColumn = column;
      EventRow = row;
      Dispatch("OnChange");
    });
    // Button and image presses arrive the same way, as OnButtonClick.
    QObject::connect(&grid.Delegate(), &TGridDelegate::ButtonClicked, &grid,
                     [this](int column, int row) {
                       EventColumn = column;
                       EventRow = row;
                       Dispatch("OnButtonClick");
                     });
  }
  TGridModel& Model() const { return widget_->Model(); }

  // Both interfaces.
  int RowCount() const override {
    int count = 0;
    // The caller blocks while the count is read on the widget's thread.
    WaitOnOwnerThread(widget_, [this, &count] { count = Model().rowCount(); });
    return count;
  }
  int ColumnCount() const override {
    int count = 0;
    WaitOnOwnerThread(widget_, [this, &count] { count = Model().columnCount(); });
    return count;
  }
  std::string Cell(int column, int row) const override {
    std::string text;
    WaitOnOwnerThread(widget_, [&] { text = CoreText(Model().Cell(column, row)); });
    return text;
  }
  void SetCell(int column, int row, const std::string& text) override {
    // Writes are queued and go through the model's SetCell, so they raise no OnChange.
    OnOwnerThread(widget_, [w = widget_, column, row, text] {
      if (w) w->Model().SetCell(column, row, QtText(text));
    });
  }

  // The grid of the pages.
  const TGridColumn& Column(int column) const override {
    // An out-of-range column gets a shared default column instead.
    static const TGridColumn none;
    const auto& columns = Model().Columns();
    return column >= 0 && column < static_cast<int>(columns.size())
               ? columns[static_cast<std::size_t>(column)]
               : none;
  }
  void SetColumns(const std::vector<TGridColumn>& columns) override { Model().SetColumns(columns); }
  void SetColumnVisible(int column, bool visible) override {
    // Goes through the model so that ColumnsChanged makes the view hide or show the column; an
    // out-of-range column changes nothing.
    TGridColumn value = Column(column);
    value.Visible = visible;
    Model().SetColumn(column, value);
  }
  void SetColumnWidth(int column, int width) override { widget_->setColumnWidth(column, width); }
  void SetRowCount(int count) override { Model().SetRowCount(count); }
  TStringList PickList(int column) const override {
    TStringList items;
    for (const QString& item : Model().PickList(column)) items.push_back(CoreText(item));
    return items;
  }
  void SetPickList(int column, const TStringList& items) override {
    QStringList list;
    for (const std::string& item : items) list << QtText(item);
    Model().SetPickList(column, list);
  }
  int SelectedRow() const override {
    const QModelIndex current = widget_->currentIndex();
    return current.isValid() ? current.row() : -1;
  }
  void SetSelectedRow(int row) override { widget_->selectRow(row); }
  int FontSize() const override { return widget_->fontMetrics().averageCharWidth() + 1; }

  // The item grid of a run.
  TColumnKind ColumnKind(int column) const override {
    // Check, text and image columns are all reported as text.
    switch (Column(column).Kind) {
      case TGridColumnKind::PickList:
        return TColumnKind::List;
      case TGridColumnKind::Button:
        return TColumnKind::Button;
      default:
        return TColumnKind::Text;
    }
  }
  TStringList Choices(int column) const override {
    TStringList items;
    // The pick list is read on the widget's thread while the caller waits.
    WaitOnOwnerThread(widget_, [&] { items = PickList(column); });
    return items;
  }
  void AddChoice(int column, const std::string& choice) override {
    OnOwnerThread(widget_, [w = widget_, column, choice] {
      if (!w) return;
      QStringList list = w->Model().PickList(column);
      // A choice already in the list is not added a second time.
      if (!list.contains(QtText(choice))) {
        list << QtText(choice);
        w->Model().SetPickList(column, list);
      }
    });
  }
  void SetCellColor(TCellColor colorOf) override {
    OnOwnerThread(widget_, [w = widget_, colorOf] {
      if (!w) return;
      // A null colour function clears all colouring in the model.
      if (!colorOf) {
        w->Model().SetCellColor(nullptr);
        return;
      }
      w->Model().SetCellColor([colorOf](int column, int row) -> std::optional<QColor> {
        const std::optional<TColor> color = colorOf(column, row);
        if (!color) return std::nullopt;
        // Same byte order as label colours: low byte red, then green, then blue.
        return QColor(*color & 0xFF, (*color >> 8) & 0xFF, (*color >> 16) & 0xFF);
      });
    });
  }
};

// Order matters where types overlap: QCheckBox is itself a QAbstractButton, so it is tested first
// to get the check adapter. A widget of no listed type gives null.
std::unique_ptr<TControl> Wrap(QWidget& widget, TPage& page) {
  if (auto* grid = qobject_cast<TDataGrid*>(&widget))
    return std::make_unique<TGridAdapter>(*grid, page);
  if (auto* file = qobject_cast<TFileNameEdit*>(&widget))
    return std::make_unique<TFileEditAdapter>(*file, page);
  if (auto* steps = qobject_cast<TStepIndicator*>(&widget))
    return std::make_unique<TStepAdapter>(*steps, page);
  if (auto* combo = qobject_cast<QComboBox*>(&widget))
    return std::make_unique<TComboAdapter>(*combo, page);
  if (auto* check = qobject_cast<QCheckBox*>(&widget))
    return std::make_unique<TCheckAdapter>(*check, page);
  if (auto* button = qobject_cast<QAbstractButton*>(&widget))
    return std::make_unique<TButtonAdapter>(*button, page);
  if (auto* edit = qobject_cast<QLineEdit*>(&widget))
    return std::make_unique<TLineEditAdapter>(*edit, page);
  if (auto* memo = qobject_cast<QPlainTextEdit*>(&widget))
    return std::make_unique<TMemoAdapter>(*memo, page);
  if (auto* label = qobject_cast<QLabel*>(&widget))
    return std::make_unique<TLabelAdapter>(*label, page);
  if (auto* spin = qobject_cast<QSpinBox*>(&widget))
    return std::make_unique<TSpinAdapter>(*spin, page);
  if (auto* bar = qobject_cast<QProgressBar*>(&widget))
    return std::make_unique<TProgressAdapter>(*bar, page);
  if (auto* group = qobject_cast<QGroupBox*>(&widget))
    return std::make_unique<TRadioGroupAdapter>(*group, page);
  return nullptr;
}

}  // namespace

TQtControls::TQtControls(QWidget& form, TPage& page) : form_(form), page_(page) {}

TQtControls::~TQtControls() = default;

// Adapters are made on first request and kept by name. A missing widget, or one with no adapter,
// gives null and is not cached, so a later call tries again.
TControl* TQtControls::Find(const std::string& name) {
  const auto found = controls_.find(name);
  if (found != controls_.end()) return found->second.get();
  // Searches all descendants of the form by object name.
  auto* widget = form_.findChild<QWidget*>(QString::fromStdString(name));
  if (!widget) return nullptr;
  std::unique_ptr<TControl> control = Wrap(*widget, page_);
  TControl* result = control.get();
  if (control) controls_.emplace(name, std::move(control));
  return result;
}

}  // namespace vod
