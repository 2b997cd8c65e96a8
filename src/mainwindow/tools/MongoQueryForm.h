#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QAction;
class QLabel;
class QStatusBar;
class QsciScintilla;

namespace vod {

class TDialogFactory;
class TJobRunner;
class TMongoConnection;
class TMongoQueryFormController;

// The MongoDB query window "Query": the editor "edtQuery" for a shell text, the result memo
// "memJson" with one indented JSON text per result, and the status bar "QueryStatusBar". The
// text runs on the MongoDB connection's runner; a find or aggregate shows its first page and
// "More" fetches the next one from the open cursor.
class TMongoQueryForm : public QWidget {
  Q_OBJECT

 public:
  TMongoQueryForm(TMongoConnection& connection, TJobRunner& runner, TDialogFactory& dialogs,
                  QWidget* parent = nullptr);
  ~TMongoQueryForm() override;

  TMongoQueryFormController& Controller() const { return *controller_; }
  QsciScintilla& Editor() const { return *edtQuery_; }
  QsciScintilla& Results() const { return *memJson_; }
  QString StatusText() const;

  void SetQueryText(const std::string& text);
  // "Run" (F8, F5).
  void Run();
  // "More": the next page of the open cursor.
  void FetchMore();
  void LoadFromFile(const std::string& fileName);
  void OpenFile();
  void SaveFile();

  // Failures of files: the application's error handler.
  std::function<void(const std::string& message)> OnError;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void ShowState();
  void ReportError(const std::string& message);

  TDialogFactory& dialogs_;
  std::unique_ptr<TMongoQueryFormController> controller_;
  QsciScintilla* edtQuery_ = nullptr;
  QsciScintilla* memJson_ = nullptr;
  QStatusBar* status_ = nullptr;
  QLabel* statusText_ = nullptr;
  QAction* actRun_ = nullptr;
  QAction* actMore_ = nullptr;
};

// Runs text in a query window shown as a modal dialog over parent (centred on the screen) and
// returns when the user closes it. The wizard's "View" of a destination collection uses it with
// "db.<collection>.find()".
void ShowQueryModal(QWidget* parent, TMongoConnection& connection, TJobRunner& runner,
                    TDialogFactory& dialogs, const std::string& text);

}  // namespace vod
