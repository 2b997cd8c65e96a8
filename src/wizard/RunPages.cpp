/*
 * The two pages of a conversion run are built here: a summary page with row and error options and
 * a log file, and an output page with a read-only monospace log, progress groups and the run's
 * buttons. Every widget gets an object name, and the controls layer finds it by that name. The
 * anonymous helpers make spin edits, status labels and progress bars in one style.
 * TFollowVisibility ties each progress group's frame to its bar, so whatever hides the bar also
 * hides the frame.
 */
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include "wizard/FileNameEdit.h"
#include "wizard/Pages.h"

namespace vod {
namespace {

// Spin edit for row counts. Its range is 0 to 2,000,000,000, which still fits in an int, and it
// shows thousands separators.
QSpinBox* NewSpin(QWidget* parent, const char* name) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(QString::fromLatin1(name));
  spin->setRange(0, 2000000000);
  spin->setGroupSeparatorShown(true);
  spin->setMinimumWidth(140);
  return spin;
}

// Status label whose text can be selected with the mouse and which wraps onto more lines. Callers
// that need a single line turn wrapping off again.
QLabel* NewStatus(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setWordWrap(true);
  return label;
}

QProgressBar* NewBar(QWidget* parent, const char* name) {
  auto* bar = new QProgressBar(parent);
  bar->setObjectName(QString::fromLatin1(name));
  // setMaximum(100) below replaces this 0..0 range, so the bar ends up at 0 to 100 with value 0.
  // It shows no text of its own; a separate label shows the percent.
  bar->setRange(0, 0);
  bar->setValue(0);
  bar->setTextVisible(false);
  bar->setMaximum(100);
  return bar;
}

// A box that is shown only while the control it frames is (hidden by a controller that does not
// use it, the box would stand empty).
class TFollowVisibility : public QObject {
 public:
  // The filter's parent is the box, so it is deleted with the box. Installing it on the watched
  // widget lets eventFilter see that widget's show and hide events.
  TFollowVisibility(QWidget& watched, QWidget& box) : QObject(&box), box_(box) {
    watched.installEventFilter(this);
  }
  // HideToParent and ShowToParent arrive when the watched widget itself is hidden or shown, not
  // when an ancestor is. The event is passed on and never consumed.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::HideToParent) box_.hide();
    if (event->type() == QEvent::ShowToParent) box_.show();
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget& box_;
};

}  // namespace

TSimpleSummaryDlg::TSimpleSummaryDlg(QWidget* parent)
    : TQtWizardPage(QStringLiteral("SimpleSummaryDlg"), parent) {
  auto* box = new QGroupBox(QStringLiteral("Summary"), this);
  auto* layout = new QVBoxLayout(box);
  auto* summary = new QPlainTextEdit(box);
  summary->setObjectName(QStringLiteral("memSummary"));
  summary->setReadOnly(true);
  summary->setMinimumHeight(80);
  layout->addWidget(summary);
  Content().addWidget(box, 1);

  auto* options = new QGroupBox(QStringLiteral("Options"), this);
  // The convert-rows combo and count sit on row 0, with skip rows in columns 3 and 4. Errors are
  // on row 1, and the log file spans columns 1 to 5 on row 2. Column 5 takes the spare width.
  auto* form = new QGridLayout(options);
  auto* rows = new QComboBox(options);
  rows->setObjectName(QStringLiteral("cbbConvertRows"));
  QSpinBox* count = NewSpin(options, "edtConvertRows");
  QSpinBox* skip = NewSpin(options, "edtSkipRows");
  QSpinBox* errors = NewSpin(options, "edtErrorsToAllow");
  auto* log = new TFileNameEdit(QStringLiteral("edtLogFile"), options);
  log->SetTypingAllowed(false);
  form->addWidget(NewCaption(options, QStringLiteral("Convert &Rows "), rows), 0, 0);
  form->addWidget(rows, 0, 1);
  form->addWidget(count, 0, 2);
  form->addWidget(NewCaption(options, QStringLiteral("S&kip Rows"), skip, "lblSkipRows"), 0, 3);
  form->addWidget(skip, 0, 4);
  form->addWidget(NewCaption(options, QStringLiteral("&Errors to allow"), errors), 1, 0);
  form->addWidget(errors, 1, 1);
  form->addWidget(NewCaption(options, QStringLiteral("&Log File"), log), 2, 0);
  form->addWidget(log, 2, 1, 1, 5);
  form->setColumnStretch(5, 1);
  Content().addWidget(options);
  AddNavigation();
  setFocusProxy(rows);
  // This lookup comes after AddNavigation, so a button added there is found. When no child is
  // named btnNext, the page is left unchanged.
  if (auto* next = findChild<QPushButton*>(QStringLiteral("btnNext"))) {
    next->setToolTip(QStringLiteral("Run the conversion"));
    next->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
  }
}

TOutputDlg::TOutputDlg(QWidget* parent, bool batch)
    : TQtWizardPage(batch ? QStringLiteral("OutputAllDlg") : QStringLiteral("OutputDlg"), parent) {
  auto* box = new QGroupBox(QStringLiteral("Output"), this);
  auto* layout = new QVBoxLayout(box);
  auto* output = new QPlainTextEdit(box);
  output->setObjectName(QStringLiteral("memOutput"));
  output->setReadOnly(true);
  output->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont mono(QStringLiteral("Monospace"));
  mono.setStyleHint(QFont::TypeWriter);
  output->setFont(mono);
  layout->addWidget(output, 1);
  Content().addWidget(box, 1);
  setFocusProxy(output);

  const auto addProgress = [this](const char* bar, const char* message, const char* notify,
                                  const char* percent, const QString& title) {
    auto* group = new QGroupBox(title, this);
    auto* grid = new QGridLayout(group);
    QProgressBar* progress = NewBar(group, bar);
    // Each group is hidden and shown with its bar, so a controller that hides the bar leaves no
    // empty frame.
    new TFollowVisibility(*progress, *group);
    grid->addWidget(progress, 0, 0);
    QLabel* percentLabel = NewStatus(group, percent);
    percentLabel->setMinimumWidth(48);
    percentLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    percentLabel->setWordWrap(false);
    grid->addWidget(percentLabel, 0, 1);
    grid->addWidget(NewStatus(group, message), 1, 0, 1, 2);
    grid->addWidget(NewStatus(group, notify), 2, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    Content().addWidget(group);
  };
  if (batch)
    addProgress("pbBatch", "lblBatchMessage", "lblBatchNotify", "lblBatchPercent",
                QStringLiteral("Items"));
  addProgress("pbConvert", "lblMessage", "lblNotify", "lblPercent", QStringLiteral("Rows"));

  AddButton("btnBack", QStringLiteral("&Back"))
      ->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
  AddButton("btnStop", QStringLiteral("S&top"))
      ->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
  AddButton("btnSaveSession", QStringLiteral("&Save Session"))
      ->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  AddButton("btnView", QStringLiteral("&View"));
  AddButton("btnClose", QStringLiteral("&Close"))
      ->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
}

}  // namespace vod
