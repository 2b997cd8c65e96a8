#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QAction;
class QLabel;
class QPlainTextEdit;
class QSplitter;
class QStatusBar;
class QToolBar;
class QToolButton;
class QsciScintilla;

namespace vod {

class TDialogFactory;
class TJobRunner;
class TPanDBGrid;
class TSqlFormController;
class TTextViewerForm;
class TUniConnection;

// The SQL window "Query": the editor "edtSql", its tool bar, the result grid "SqlGrid" with the
// navigator "dbnvgr1" on "pnlGrid", the memo "memInfo" on "pnlInfo" and the status bar
// "SqlStatusBar". Its logic is TSqlFormController's; statements run on the source connection's
// runner, and closing the window during a run cancels the statement on the server.
class TSqlForm : public QWidget {
  Q_OBJECT

 public:
  TSqlForm(TUniConnection& connection, TJobRunner& runner, TDialogFactory& dialogs,
           QWidget* parent = nullptr);
  ~TSqlForm() override;

  TSqlFormController& Controller() const { return *controller_; }
  QsciScintilla& Editor() const { return *edtSql_; }
  TPanDBGrid& Grid() const { return *grid_; }
  QPlainTextEdit& Info() const { return *memInfo_; }
  TTextViewerForm& TextViewer() const { return *viewer_; }
  QString StatusText() const;

  void SetSqlText(const std::string& text);
  // "Run" (F8, F5).
  void Run();
  // "Open Sql File" / "Save Sql" with the window's file dialogs.
  void LoadFromFile(const std::string& fileName);
  void OpenFile();
  void SaveFile();
  // Grid menu "Paste": the clipboard's text into the selected field of the current row.
  void PasteToGrid();
  // The navigator's post button: the cached edits go to the table.
  void PostEdits();

  // Failures of files and edits: the application's error handler.
  std::function<void(const std::string& message)> OnError;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void BuildToolBar();
  QWidget* BuildGridPanel();
  void ShowState();
  void ShowResult();
  void ReportError(const std::string& message);
  template <class F>
  void Guard(F&& work);

  TDialogFactory& dialogs_;
  std::unique_ptr<TSqlFormController> controller_;
  QsciScintilla* edtSql_ = nullptr;
  TPanDBGrid* grid_ = nullptr;
  QPlainTextEdit* memInfo_ = nullptr;
  QWidget* pnlGrid_ = nullptr;
  QWidget* pnlInfo_ = nullptr;
  QToolBar* navigator_ = nullptr;
  QStatusBar* status_ = nullptr;
  QLabel* statusText_ = nullptr;
  QAction* actRun_ = nullptr;
  QAction* actPost_ = nullptr;
  QAction* actCancel_ = nullptr;
  TTextViewerForm* viewer_ = nullptr;
  bool closed_ = false;
};

}  // namespace vod
