#pragma once

#include <QDialog>
#include <QWidget>

#include "app/base/Object.h"
#include "wizard/QtControls.h"
#include "wizard/control/ItemMap.h"

class QBoxLayout;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace vod {

class TDataGrid;
class TStepIndicator;

// A page of a wizard on Qt: the step indicator ("wimg1") on the left, the step's title, the
// page's controls, and a row of buttons at the bottom. The wizard's logic finds the controls by
// their names.
class TQtWizardPage : public QWidget, public TObject, public TPage {
  Q_OBJECT

 public:
  explicit TQtWizardPage(const QString& name, QWidget* parent = nullptr);
  std::string PageName() const override { return objectName().toStdString(); }
  TControl* FindPageControl(const std::string& name) override { return controls_.Find(name); }
  TStepIndicator& Steps() const { return *steps_; }

 protected:
  // Where the page puts its controls.
  QVBoxLayout& Content() const { return *content_; }
  // A button of the bottom row, in order from the left; stretch puts it to the right side.
  QPushButton* AddButton(const char* name, const QString& caption, bool right = true);
  // Back, Next and Cancel.
  void AddNavigation(bool back = true);

 private:
  TStepIndicator* steps_;
  QLabel* title_;
  QLabel* description_;
  QVBoxLayout* content_;
  QHBoxLayout* buttons_;
  TQtControls controls_;
};

// Builders of the named controls of the pages.
QLabel* NewCaption(QWidget* parent, const QString& caption, QWidget* buddy,
                   const char* name = nullptr);
TDataGrid* NewGrid(QWidget* parent, const char* name);
QPushButton* NewButton(QWidget* parent, const char* name, const QString& caption);
// A row of "Select All" and "Select None" below a grid.
QHBoxLayout* NewSelectButtons(QWidget* parent);

// The Map Fields dialog ("Map Fields"): the field map grid, "Select All", "Select None", "OK"
// (default) and "Cancel".
class TMapFieldsDlg : public QDialog, public TObject, public TModalPage {
  Q_OBJECT

 public:
  explicit TMapFieldsDlg(QWidget* parent = nullptr);
  std::string PageName() const override { return objectName().toStdString(); }
  TControl* FindPageControl(const std::string& name) override { return controls_.Find(name); }
  bool ShowModal() override;

 private:
  TQtControls controls_;
};

}  // namespace vod
