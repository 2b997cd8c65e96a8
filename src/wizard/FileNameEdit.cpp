/*
 * Builds a file-name control from a stretching line edit and a browse button set in a row without
 * margins, with both child names taken from the widget's name.
 */
#include "wizard/FileNameEdit.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

namespace vod {

TFileNameEdit::TFileNameEdit(const QString& name, QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), browse_(new QToolButton(this)) {
  setObjectName(name);
  // The name "edtLogFile" gives the children "edtLogFileText" and "edtLogFileBrowse".
  edit_->setObjectName(name + QStringLiteral("Text"));
  browse_->setObjectName(name + QStringLiteral("Browse"));
  browse_->setText(QStringLiteral("..."));
  browse_->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  browse_->setToolTip(QStringLiteral("Browse"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  layout->addWidget(edit_, 1);
  layout->addWidget(browse_);
  // Focus given to the widget goes to the line edit.
  setFocusProxy(edit_);
  edit_->setMinimumWidth(320);
}

void TFileNameEdit::SetTypingAllowed(bool allowed) {
  // The browse button stays usable when typing is off.
  edit_->setReadOnly(!allowed);
}

}  // namespace vod
