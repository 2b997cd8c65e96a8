/*
 * Implements the dialog interface on Qt widgets, plus three helpers used here and by other
 * windows. UiText turns core text into Qt text, DialogParent picks the window a dialog is shown
 * over, and QtFileFilter converts the bar-separated filter into Qt's filter list. Message boxes
 * and questions are static QMessageBox calls titled with the application name. Open and save share
 * one QFileDialog routine that differs only in accept mode and file mode. Each dialog runs
 * modally, and cancelling maps to false or an empty optional.
 */
#include "gui/QtDialogFactory.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>

#include "app/base/TextUtils.h"

namespace vod {

QString UiText(const std::string& text) {
  // Only CR LF pairs become LF; lone CR characters are kept.
  return QString::fromStdString(ReplaceAll(text, "\r\n", "\n"));
}

QWidget* DialogParent() {
  // A modal dialog that is already open takes precedence, so a box raised from inside it stacks
  // above it.
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  // With no active window this is null, and Qt then shows the dialog as a top-level window.
  return QApplication::activeWindow();
}

QString QtFileFilter(const std::string& filter) {
  const TStringList parts = SplitText(filter, "|");
  QStringList filters;
  // Parts are read in pairs, and with an odd count the last description gets "*". For example,
  // "Text (*.txt)|*.txt|Data|*.csv;*.tsv" gives "Text (*.txt);;Data (*.csv *.tsv);;All Files (*)".
  for (std::size_t i = 0; i < parts.size(); i += 2) {
    const std::string description = Trim(parts[i]);
    const std::string pattern = i + 1 < parts.size() ? Trim(parts[i + 1]) : "*";
    // Qt reads the patterns from the parentheses of the description.
    const std::string patterns = ReplaceAll(pattern, ";", " ");
    // Either spelling inside parentheses counts as already shown, so the patterns are not appended
    // twice.
    const bool shown = description.find("(" + pattern + ")") != std::string::npos ||
                       description.find("(" + patterns + ")") != std::string::npos;
    const std::string entry = shown ? description : description + " (" + patterns + ")";
    filters << QString::fromStdString(entry);
  }
  // The catch-all entry is always appended, even when the input already has one.
  filters << QStringLiteral("All Files (*)");
  return filters.join(QStringLiteral(";;"));
}

namespace {

std::optional<std::string> RunFileDialog(const TFileDialogRequest& request,
                                         QFileDialog::AcceptMode mode) {
  QFileDialog dialog(DialogParent(), UiText(request.Caption),
                     QString::fromStdString(request.FileName), QtFileFilter(request.Filter));
  dialog.setObjectName(QStringLiteral("dlgOpenForm"));
  dialog.setAcceptMode(mode);
  // Opening accepts only existing files, while saving accepts any name, new or existing.
  dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                     : QFileDialog::AnyFile);
  if (!request.DefaultExt.empty())
    dialog.setDefaultSuffix(QString::fromStdString(request.DefaultExt));
  // Cancelling and accepting without a selection both mean no file.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

}  // namespace

void TQtDialogFactory::ShowMessage(const std::string& text) {
  QMessageBox::information(DialogParent(), QApplication::applicationName(), UiText(text));
}

void TQtDialogFactory::ShowError(const std::string& text, const std::string& caption) {
  QMessageBox::critical(DialogParent(), caption.empty() ? QStringLiteral("Error") : UiText(caption),
                        UiText(text));
}

bool TQtDialogFactory::Confirm(const std::string& question) {
  // Cancel is the default button, so pressing Enter alone does not confirm.
  return QMessageBox::question(DialogParent(), QApplication::applicationName(), UiText(question),
                               QMessageBox::Ok | QMessageBox::Cancel,
                               QMessageBox::Cancel) == QMessageBox::Ok;
}

bool TQtDialogFactory::AskYesNo(const std::string& question) {
  return QMessageBox::question(DialogParent(), QApplication::applicationName(), UiText(question),
                               QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

std::optional<std::string> TQtDialogFactory::AskOpenFileName(const TFileDialogRequest& request) {
  return RunFileDialog(request, QFileDialog::AcceptOpen);
}

std::optional<std::string> TQtDialogFactory::AskSaveFileName(const TFileDialogRequest& request) {
  return RunFileDialog(request, QFileDialog::AcceptSave);
}

std::optional<std::string> TQtDialogFactory::AskText(const std::string& caption,
                                                     const std::string& prompt,
                                                     const std::string& initial) {
  QInputDialog dialog(DialogParent());
  dialog.setObjectName(QStringLiteral("InputBox"));
  dialog.setWindowTitle(UiText(caption));
  dialog.setLabelText(UiText(prompt));
  dialog.setTextValue(QString::fromStdString(initial));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.textValue().toStdString();
}

bool TQtDialogFactory::OpenDocument(const std::string& pathOrUrl) {
  const QString text = QString::fromStdString(pathOrUrl);
  // Text starting with a slash is a local path and becomes a file URL. Anything else is parsed as
  // a URL as given, so a relative path is not converted.
  const QUrl url = text.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(text) : QUrl(text);
  return QDesktopServices::openUrl(url);
}

}  // namespace vod
