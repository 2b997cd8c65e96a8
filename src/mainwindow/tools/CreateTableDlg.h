#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QComboBox;
class QLineEdit;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QPushButton;
class QsciScintilla;

namespace vod {

class TCreateTableController;
class TDialogFactory;

// "Create Table": the table design dialog. Editable, it validates on "OK" and hands the built
// statements to OnCreate (which runs them on the source connection); view-only ("View Table
// Struct") it shows a table's description and "OK" only closes. "View SQL" shows the statements
// the form stands for.
class TCreateTableDlg : public QDialog {
  Q_OBJECT

 public:
  TCreateTableDlg(std::unique_ptr<TCreateTableController> controller, TDialogFactory& dialogs,
                  QWidget* parent);
  ~TCreateTableDlg() override;

  TCreateTableController& Controller() const { return *controller_; }
  // Shows the controller's content again (after it was filled).
  void ShowContent();
  bool ViewOnly() const;
  // "View SQL" / "View Form".
  void ShowSql();
  void ShowForm();
  // The grids' selected rows (-1 for none).
  int SelectedColumn() const;
  int SelectedIndex() const;
  // "Insert Column" / "Delete Column" of both pages.
  void InsertColumn();
  void DeleteColumn();
  void InsertIndex();
  void DeleteIndex();
  // Whether the statements are being run.
  bool Creating() const { return creating_; }
  bool Created() const { return created_; }

  // Runs the built statements (editable mode, after validation); calls done(error) when they
  // ran: no error closes the dialog, an error keeps it open.
  std::function<void(std::function<void(const std::optional<std::string>& error)> done)> OnCreate;

 public slots:
  void accept() override;
  // Closes without creating; not while the statements run.
  void reject() override;

 private:
  void BuildForm();
  void ReadGrids();
  void FillColumns();
  void FillIndexes();
  void SetCreating(bool creating);

  std::unique_ptr<TCreateTableController> controller_;
  TDialogFactory& dialogs_;
  QLineEdit* edtTableName_ = nullptr;
  QComboBox* cbbSchema_ = nullptr;
  QComboBox* cbbFieldTypeMode_ = nullptr;
  QTabWidget* pcTable_ = nullptr;
  QTableWidget* grdColumns_ = nullptr;
  QTableWidget* grdIndexes_ = nullptr;
  QToolButton* btnChangeView_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  QsciScintilla* synSql_ = nullptr;
  QPushButton* okBtn_ = nullptr;
  QPushButton* cancelBtn_ = nullptr;
  QList<QWidget*> editButtons_;
  bool filling_ = false;
  bool creating_ = false;
  bool created_ = false;
};

}  // namespace vod
