/*
 * A query editor over a MongoDB connection: the shell text in the upper editor goes to a
 * TMongoQueryFormController, which runs it on the given job runner and reports back through two
 * callbacks. OnChanged refreshes the status text, the Run and More actions and the busy cursor.
 * OnResultsAdded writes result documents into the read-only JSON pane, replacing it for the first
 * batch and appending later ones. The destructor clears both callbacks before closing the
 * controller, so no late notification reaches a destroyed widget. ShowQueryModal puts the same
 * form inside a blocking dialog.
 */
#include "mainwindow/tools/MongoQueryForm.h"

#include <Qsci/qsciscintilla.h>

#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

#include "gui/control/DialogFactory.h"
#include "mainwindow/tools/CodeEditor.h"
#include "mainwindow/tools/ToolBars.h"
#include "mainwindow/tools/control/MongoQueryFormController.h"

namespace vod {
namespace {

const char* const QueryFileFilter = "Mongo Query File (*.mq)|*.mq";

}  // namespace

TMongoQueryForm::TMongoQueryForm(TMongoConnection& connection, TJobRunner& runner,
                                 TDialogFactory& dialogs, QWidget* parent)
    : QWidget(parent),
      dialogs_(dialogs),
      controller_(std::make_unique<TMongoQueryFormController>(connection, runner, dialogs)) {
  setObjectName(QStringLiteral("MongoQueryForm"));
  setWindowTitle(QStringLiteral("Query"));
  QToolBar* bar = NewToolBar(this, QStringLiteral("tlbQuery"));
  // The More action goes on the extra toolbar through this callback, which sets actMore_ before it
  // is connected below.
  const TEditorTools tools = AddEditorTools(*bar, *this, [this](QToolBar& more) {
    actMore_ = AddToolAction(more, QStringLiteral("tbMore"), QStringLiteral("More"),
                             QStringLiteral("Fetch More"), QStyle::SP_ArrowDown);
  });
  actRun_ = tools.Run;

  edtQuery_ = NewCodeEditor(this, QStringLiteral("edtQuery"), TCodeLanguage::Shell);
  memJson_ = NewCodeEditor(this, QStringLiteral("memJson"), TCodeLanguage::Json, true);
  // Keeps the vertical scrollbar visible on the results pane at all times.
  memJson_->SendScintilla(QsciScintilla::SCI_SETVSCROLLBAR, 1);
  auto* split = new QSplitter(Qt::Vertical, this);
  split->setObjectName(QStringLiteral("splQuery"));
  split->addWidget(edtQuery_);
  split->addWidget(memJson_);
  // The 1:3 stretch and the 120/480 start sizes give most of the height to the results.
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 3);
  split->setSizes({120, 480});
  status_ = new QStatusBar(this);
  status_->setObjectName(QStringLiteral("QueryStatusBar"));
  status_->setSizeGripEnabled(false);
  statusText_ = new QLabel(status_);
  statusText_->setObjectName(QStringLiteral("lblStatus"));
  status_->addWidget(statusText_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(bar);
  layout->addWidget(split, 1);
  layout->addWidget(status_);

  connect(tools.Load, &QAction::triggered, this, [this] { OpenFile(); });
  connect(tools.Save, &QAction::triggered, this, [this] { SaveFile(); });
  connect(tools.Clear, &QAction::triggered, this, [this] { edtQuery_->clear(); });
  connect(actRun_, &QAction::triggered, this, [this] { Run(); });
  connect(actMore_, &QAction::triggered, this, [this] { FetchMore(); });
  connect(tools.Wrap, &QAction::toggled, this, [this](bool on) { SetWordWrap(*edtQuery_, on); });
  // The callbacks are set only after every widget exists, because ShowState uses statusText_,
  // actRun_ and actMore_.
  controller_->OnChanged = [this] { ShowState(); };
  controller_->OnResultsAdded = [this](std::size_t first, std::size_t count) {
    const TStringList& results = controller_->Results();
    // First index 0 marks a new result set, so the whole list replaces the pane and scrolls to the
    // top. With first=20 and count=20, results 20..39 are appended, each after a newline; the loop
    // also stops at results.size().
    if (first == 0) {
      SetEditorText(*memJson_, JoinText(results, "\n"));
      memJson_->setCursorPosition(0, 0);
      memJson_->ensureLineVisible(0);
      return;
    }
    std::string more;
    for (std::size_t i = first; i < first + count && i < results.size(); ++i)
      more += "\n" + results[i];
    memJson_->append(QString::fromStdString(more));
  };
  ShowState();
}

TMongoQueryForm::~TMongoQueryForm() {
  controller_->OnChanged = nullptr;
  controller_->OnResultsAdded = nullptr;
  controller_->Close();
}

QString TMongoQueryForm::StatusText() const {
  return statusText_->text();
}

// Errors go to OnError when a host set it, and otherwise to an error dialog.
void TMongoQueryForm::ReportError(const std::string& message) {
  if (OnError)
    OnError(message);
  else
    dialogs_.ShowError(message);
}

void TMongoQueryForm::SetQueryText(const std::string& text) {
  SetEditorText(*edtQuery_, text);
}

void TMongoQueryForm::Run() {
  controller_->Run(EditorText(*edtQuery_));
}

void TMongoQueryForm::FetchMore() {
  controller_->FetchMore();
}

// A failed load is reported instead of thrown, and the editor keeps its text.
void TMongoQueryForm::LoadFromFile(const std::string& fileName) {
  try {
    SetEditorText(*edtQuery_, controller_->LoadFile(fileName));
  } catch (const std::exception& error) {
    ReportError(error.what());
  }
}

void TMongoQueryForm::OpenFile() {
  TFileDialogRequest request;
  request.Caption = "Open";
  request.Filter = QueryFileFilter;
  request.DefaultExt = "mq";
  if (const auto file = dialogs_.AskOpenFileName(request)) LoadFromFile(*file);
}

void TMongoQueryForm::SaveFile() {
  const std::string text = EditorText(*edtQuery_);
  // An empty query saves nothing and shows no dialog.
  if (text.empty()) return;
  TFileDialogRequest request;
  request.Caption = "Save As";
  request.Filter = QueryFileFilter;
  request.DefaultExt = "mq";
  const auto file = dialogs_.AskSaveFileName(request);
  if (!file) return;
  try {
    controller_->SaveFile(*file, text);
  } catch (const std::exception& error) {
    ReportError(error.what());
  }
}

void TMongoQueryForm::ShowState() {
  const TMongoQueryFormController& c = *controller_;
  // While a query runs, the status shows "Executing..." and Run is disabled; More follows
  // CanFetchMore.
  statusText_->setText(c.Running() ? QStringLiteral("Executing...")
                                   : QString::fromStdString(c.StatusText()));
  actRun_->setEnabled(!c.Running());
  actMore_->setEnabled(c.CanFetchMore());
  if (c.Running())
    setCursor(Qt::BusyCursor);
  else
    unsetCursor();
}

void TMongoQueryForm::closeEvent(QCloseEvent* event) {
  // The controller is stopped before the close is accepted; the destructor calls Close again.
  controller_->Close();
  event->accept();
}

void TMongoQueryForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  edtQuery_->setFocus();
}

void ShowQueryModal(QWidget* parent, TMongoConnection& connection, TJobRunner& runner,
                    TDialogFactory& dialogs, const std::string& text) {
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("MongoQueryDialog"));
  dialog.setWindowTitle(QStringLiteral("Query"));
  auto* form = new TMongoQueryForm(connection, runner, dialogs, &dialog);
  auto* layout = new QVBoxLayout(&dialog);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(form);
  dialog.resize(900, 640);
  // The size is capped at 90% of the available area, so 800x600 gives 720x540 and 1280x720 keeps
  // 900x640; the dialog is then centred. With no screen, it stays 900x640 and is not moved.
  if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    dialog.resize(std::min(900, area.width() * 9 / 10), std::min(640, area.height() * 9 / 10));
    dialog.move(area.center() - dialog.rect().center());
  }
  // The query starts before exec, so results can arrive while the dialog opens; exec blocks until
  // the user closes it.
  form->SetQueryText(text);
  form->Run();
  dialog.exec();
  // The form is a child of this stack dialog and is destroyed on return, so its controller is
  // closed first.
  form->Controller().Close();
}

}  // namespace vod
