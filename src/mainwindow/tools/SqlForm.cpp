/*
 * Builds the SQL window: a code editor, tool bar, result grid with navigator, info memo and status
 * bar. It hands all query logic to TSqlFormController. The controller reports back through
 * OnChanged, which triggers ShowState to refresh panels, status and buttons from its state, and
 * through OnResultChanged, which triggers ShowResult to give the grid the new result set.
 * ShowResult then hooks that result's row, value and error callbacks to the grid model and the
 * memo. File and paste failures pass through Guard to OnError or to an error dialog.
 */
#include "mainwindow/tools/SqlForm.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFontDialog>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

#include "gui/control/DialogFactory.h"
#include "mainwindow/tools/CodeEditor.h"
#include "mainwindow/tools/PanDBGrid.h"
#include "mainwindow/tools/TextViewerForm.h"
#include "mainwindow/tools/ToolBars.h"
#include "mainwindow/tools/control/SqlFormController.h"
#include "mainwindow/tools/control/SqlResultSet.h"

namespace vod {

TSqlForm::TSqlForm(TUniConnection& connection, TJobRunner& runner, TDialogFactory& dialogs,
                   QWidget* parent)
    : QWidget(parent),
      dialogs_(dialogs),
      controller_(std::make_unique<TSqlFormController>(connection, runner, dialogs)) {
  setObjectName(QStringLiteral("SqlForm"));
  setWindowTitle(QStringLiteral("Query"));
  // The editor must exist before BuildToolBar, whose actions act on it.
  edtSql_ = NewCodeEditor(this, QStringLiteral("edtSql"), TCodeLanguage::Sql);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The tool bar is created first and then looked up by its object name so it can sit at the top
  // of the layout.
  BuildToolBar();
  layout->addWidget(findChild<QToolBar*>(QStringLiteral("tlbSql")));

  auto* results = new QSplitter(Qt::Vertical, this);
  results->setObjectName(QStringLiteral("splResults"));
  // BuildGridPanel creates grid_ as well, and the viewer connection below needs it.
  pnlGrid_ = BuildGridPanel();
  results->addWidget(pnlGrid_);
  pnlInfo_ = new QWidget(results);
  pnlInfo_->setObjectName(QStringLiteral("pnlInfo"));
  memInfo_ = new QPlainTextEdit(pnlInfo_);
  memInfo_->setObjectName(QStringLiteral("memInfo"));
  memInfo_->setReadOnly(true);
  auto* infoLayout = new QVBoxLayout(pnlInfo_);
  infoLayout->setContentsMargins(0, 0, 0, 0);
  infoLayout->addWidget(memInfo_);
  results->addWidget(pnlInfo_);
  results->setStretchFactor(0, 3);
  results->setStretchFactor(1, 1);

  auto* main = new QSplitter(Qt::Vertical, this);
  main->setObjectName(QStringLiteral("splSql"));
  main->addWidget(edtSql_);
  main->addWidget(results);
  main->setStretchFactor(0, 1);
  main->setStretchFactor(1, 2);
  // The editor starts at 200 pixels and the results at 400; the stretch factors 1:2 share later
  // resizes.
  main->setSizes({200, 400});
  layout->addWidget(main, 1);

  status_ = new QStatusBar(this);
  status_->setObjectName(QStringLiteral("SqlStatusBar"));
  status_->setSizeGripEnabled(false);
  statusText_ = new QLabel(status_);
  statusText_->setObjectName(QStringLiteral("lblStatus"));
  status_->addWidget(statusText_, 1);
  layout->addWidget(status_);

  viewer_ = new TTextViewerForm(this);
  connect(grid_, &TPanDBGrid::ShowValue, this,
          [this](const QString& text) { viewer_->ShowText(text); });

  // Values the controller asks for are read through a text dialog with an empty default.
  controller_->AskValue = [this](const std::string& caption, const std::string& prompt) {
    return dialogs_.AskText(caption, prompt, "");
  };
  controller_->OnChanged = [this] { ShowState(); };
  controller_->OnResultChanged = [this] { ShowResult(); };
  // Called once here so the panels, status and buttons match the controller before any run. It
  // needs actPost_ and actCancel_, which BuildGridPanel created.
  ShowState();
}

TSqlForm::~TSqlForm() {
  // The grid drops the result first, and the callbacks are cleared before Close, so Close cannot
  // call back into a form that is being destroyed.
  grid_->SetResult(nullptr);
  controller_->OnChanged = nullptr;
  controller_->OnResultChanged = nullptr;
  controller_->Close();
}

void TSqlForm::BuildToolBar() {
  QToolBar* bar = NewToolBar(this, QStringLiteral("tlbSql"));
  const TEditorTools tools = AddEditorTools(*bar, *this);
  actRun_ = tools.Run;
  connect(tools.Load, &QAction::triggered, this, [this] { OpenFile(); });
  connect(tools.Save, &QAction::triggered, this, [this] { SaveFile(); });
  connect(tools.Clear, &QAction::triggered, this, [this] { edtSql_->clear(); });
  connect(actRun_, &QAction::triggered, this, [this] { Run(); });
  connect(tools.Wrap, &QAction::toggled, this, [this](bool on) { SetWordWrap(*edtSql_, on); });
}

QWidget* TSqlForm::BuildGridPanel() {
  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("pnlGrid"));
  navigator_ = NewToolBar(panel, QStringLiteral("dbnvgr1"));
  navigator_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  grid_ = new TPanDBGrid(panel);
  // Rows are clamped to the fetched range. With 10 rows, Next on row 9 asks for 10 and stays on 9,
  // and Prior on row 0 stays on 0. The current column is kept, or column 0 if there is none.
  const auto move = [this](int row) {
    TSqlResultModel& model = grid_->Model();
    if (model.rowCount() == 0) return;
    row = std::clamp(row, 0, model.rowCount() - 1);
    const int column = std::max(0, grid_->currentIndex().column());
    grid_->setCurrentIndex(model.index(row, column));
    grid_->scrollTo(model.index(row, column));
  };
  const auto current = [this] {
    return grid_->currentIndex().isValid() ? grid_->currentIndex().row() : 0;
  };
  connect(AddToolAction(*navigator_, QStringLiteral("nbFirst"), QStringLiteral("First"),
                        QStringLiteral("First record"), QStyle::SP_MediaSkipBackward),
          &QAction::triggered, this, [move] { move(0); });
  connect(AddToolAction(*navigator_, QStringLiteral("nbPrior"), QStringLiteral("Prior"),
                        QStringLiteral("Prior record"), QStyle::SP_ArrowUp),
          &QAction::triggered, this, [move, current] { move(current() - 1); });
  connect(AddToolAction(*navigator_, QStringLiteral("nbNext"), QStringLiteral("Next"),
                        QStringLiteral("Next record"), QStyle::SP_ArrowDown),
          &QAction::triggered, this, [move, current] { move(current() + 1); });
  connect(AddToolAction(*navigator_, QStringLiteral("nbLast"), QStringLiteral("Last"),
                        QStringLiteral("Last record"), QStyle::SP_MediaSkipForward),
          &QAction::triggered, this, [this, move] {
            if (TSqlResultSet* result = controller_->Result())
              result->FetchAll([this, move] { move(grid_->Model().rowCount() - 1); });
          });
  navigator_->addSeparator();
  actPost_ = AddToolAction(*navigator_, QStringLiteral("nbPost"), QStringLiteral("Post"),
                           QStringLiteral("Post edit"), QStyle::SP_DialogApplyButton);
  actCancel_ = AddToolAction(*navigator_, QStringLiteral("nbCancel"), QStringLiteral("Cancel"),
                             QStringLiteral("Cancel edit"), QStyle::SP_DialogCancelButton);
  connect(actPost_, &QAction::triggered, this, [this] { PostEdits(); });
  connect(actCancel_, &QAction::triggered, this, [this] {
    if (TSqlResultSet* result = controller_->Result()) result->CancelEdits();
    ShowState();
  });
  connect(&grid_->Model(), &TSqlResultModel::Edited, this, [this] { ShowState(); });
  connect(&grid_->Model(), &TSqlResultModel::EditRefused, this,
          [this](const QString& message) { dialogs_.ShowError(message.toStdString()); });

  auto* popup = new QMenu(grid_);
  popup->setObjectName(QStringLiteral("pmGrid"));
  popup->setToolTipsVisible(true);
  QAction* font = popup->addAction(QStringLiteral("Font"));
  font->setObjectName(QStringLiteral("miFont"));
  QAction* copy = popup->addAction(QStringLiteral("Copy"));
  copy->setObjectName(QStringLiteral("miCopy"));
  copy->setToolTip(QStringLiteral("Copy From Grid"));
  copy->setShortcut(QKeySequence::Copy);
  // WidgetShortcut makes Ctrl+C and Ctrl+V act only while the grid has focus. Adding the actions
  // to the grid makes the keys work without opening the menu.
  copy->setShortcutContext(Qt::WidgetShortcut);
  QAction* paste = popup->addAction(QStringLiteral("Paste"));
  paste->setObjectName(QStringLiteral("miPaste"));
  paste->setToolTip(QStringLiteral("Paste To Grid"));
  paste->setShortcut(QKeySequence::Paste);
  paste->setShortcutContext(Qt::WidgetShortcut);
  grid_->addAction(copy);
  grid_->addAction(paste);
  connect(font, &QAction::triggered, this, [this] {
    bool chosen = false;
    const QFont chosenFont = QFontDialog::getFont(&chosen, grid_->font(), this);
    if (chosen) grid_->setFont(chosenFont);
  });
  connect(copy, &QAction::triggered, this, [this] { grid_->Copy(); });
  connect(paste, &QAction::triggered, this, [this] { PasteToGrid(); });
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(grid_, &QWidget::customContextMenuRequested, this,
          [this, popup](const QPoint& at) { popup->popup(grid_->viewport()->mapToGlobal(at)); });

  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(navigator_);
  layout->addWidget(grid_, 1);
  return panel;
}

// Any std::exception thrown by work is reported instead of escaping into Qt's event loop. Other
// exception types are not caught.
template <class F>
void TSqlForm::Guard(F&& work) {
  try {
    work();
  } catch (const std::exception& error) {
    ReportError(error.what());
  }
}

void TSqlForm::ReportError(const std::string& message) {
  // The application's handler, when set, replaces the form's own error dialog.
  if (OnError)
    OnError(message);
  else
    dialogs_.ShowError(message);
}

QString TSqlForm::StatusText() const {
  return statusText_->text();
}

void TSqlForm::SetSqlText(const std::string& text) {
  SetEditorText(*edtSql_, text);
}

void TSqlForm::Run() {
  // After the window is closed, Run does nothing.
  if (closed_) return;
  // The whole text and the current selection both go to the controller, which chooses what to
  // execute.
  Guard([this] { controller_->Run(EditorText(*edtSql_), EditorSelection(*edtSql_)); });
}

void TSqlForm::LoadFromFile(const std::string& fileName) {
  Guard([this, &fileName] { SetEditorText(*edtSql_, controller_->LoadFile(fileName)); });
}

void TSqlForm::OpenFile() {
  TFileDialogRequest request;
  request.Caption = "Open";
  request.Filter = "Sql file (*.sql)|*.sql";
  request.DefaultExt = "sql";
  if (const auto file = dialogs_.AskOpenFileName(request)) LoadFromFile(*file);
}

void TSqlForm::SaveFile() {
  const std::string text = EditorText(*edtSql_);
  // An empty editor saves nothing and opens no dialog.
  if (text.empty()) return;
  TFileDialogRequest request;
  request.Caption = "Save As";
  request.Filter = "Sql file (*.sql)|*.sql";
  request.DefaultExt = "sql";
  if (const auto file = dialogs_.AskSaveFileName(request))
    Guard([this, &file, &text] { controller_->SaveFile(*file, text); });
}

void TSqlForm::PasteToGrid() {
  TSqlResultSet* result = controller_->Result();
  if (!result || !grid_->currentIndex().isValid()) return;
  const int row = grid_->currentIndex().row();
  const int column = grid_->CurrentColumn();
  if (column < 0) return;
  // A read-only column is refused before the clipboard is read, with the result's own explanation.
  if (!result->Editable(column)) {
    dialogs_.ShowError(result->NotEditableText(column));
    return;
  }
  const std::string text = QApplication::clipboard()->text().toStdString();
  // A text the column cannot take is reported through Guard. The repaint and state refresh below
  // still run, so the grid reflects whatever value the result now holds.
  Guard([&] { result->SetValue(row, column, result->ValueOfText(column, text)); });
  grid_->Model().ValuesChanged();
  ShowState();
}

void TSqlForm::PostEdits() {
  controller_->PostEdits();
  ShowState();
}

void TSqlForm::ShowResult() {
  TSqlResultSet* result = controller_->Result();
  grid_->SetResult(result);
  if (!result) return;
  // Each new result gets fresh callbacks. Arriving rows extend the model, and value changes
  // repaint the grid and refresh the Post/Cancel buttons.
  result->OnRowsAdded = [this](int first, int count) { grid_->Model().RowsAdded(first, count); };
  result->OnValuesChanged = [this] {
    grid_->Model().ValuesChanged();
    ShowState();
  };
  // A result error is appended in red and forces the info panel visible, even while the grid is
  // shown.
  result->OnError = [this](const std::string& message) {
    memInfo_->appendPlainText(QString::fromStdString(message));
    memInfo_->setStyleSheet(QStringLiteral("color: red;"));
    pnlInfo_->show();
  };
}

void TSqlForm::ShowState() {
  const TSqlFormController& c = *controller_;
  // CRLF line ends become LF so the memo shows no stray characters.
  memInfo_->setPlainText(QString::fromStdString(ReplaceAll(c.InfoText(), "\r\n", "\n")));
  memInfo_->setStyleSheet(c.InfoRed() ? QStringLiteral("color: red;") : QString());
  pnlGrid_->setVisible(c.GridShown());
  // The info panel is shown whenever the grid is hidden, so one of the two panels is always
  // visible.
  pnlInfo_->setVisible(c.InfoShown() || !c.GridShown());
  statusText_->setText(QString::fromStdString(c.Running() ? "Executing..." : c.StatusText()));
  actRun_->setEnabled(!c.Running());
  TSqlResultSet* result = c.Result();
  // Post and Cancel are enabled only when there are cached edits and none are being applied at
  // that moment.
  const bool edits = result && result->HasEdits() && !result->Applying();
  actPost_->setEnabled(edits);
  actCancel_->setEnabled(edits);
  if (c.Running())
    setCursor(Qt::BusyCursor);
  else
    unsetCursor();
}

void TSqlForm::closeEvent(QCloseEvent* event) {
  // A statement that still runs is canceled on the server; its result goes nowhere.
  closed_ = true;
  controller_->Close();
  event->accept();
}

void TSqlForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Focus goes to the editor each time the window appears, so typing starts there.
  edtSql_->setFocus();
}

}  // namespace vod
