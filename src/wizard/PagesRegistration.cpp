/*
 * Registers the wizard page classes, the Map Fields dialog and the wizard frame with the session
 * object factory under string names. Each factory lambda ignores its arguments and
 * default-constructs its object, except for the frame, which is built with
 * TWizardForm::DefaultOwner().
 */
#include "session/SessionObjectFactory.h"
#include "wizard/Pages.h"
#include "wizard/WizardForm.h"

namespace vod {
namespace {

// Shared registration for page classes that need only default construction.
template <class T>
void Page(const char* name) {
  TConvertSessionObjectFactory::RegisterUIClass(
      name, [](const TUIClassArgs&) -> std::unique_ptr<TObject> { return std::make_unique<T>(); });
}

}  // namespace

void RegisterWizardPages() {
  Page<TOpenTableDlg>("OpenTableDlg");
  Page<TOpenQueryDlg>("OpenQueryDlg");
  Page<TSelectSourceDBSchemaDlg>("SelectSourceDBSchemaDlg");
  Page<TSetMongoCollectionDlg>("SetMongoCollectionDlg");
  Page<TDestMongoCollectionListDlg>("DestMongoCollectionListDlg");
  Page<TItemMapDlg>("ItemMapDlg");
  Page<TSimpleSummaryDlg>("SimpleSummaryDlg");
  Page<TOutputDlg>("OutputDlg");
  Page<TOutputAllDlg>("OutputAllDlg");
  TConvertSessionObjectFactory::RegisterUIClass(
      "MapFieldsDlg", [](const TUIClassArgs&) -> std::unique_ptr<TObject> {
        return std::make_unique<TMapFieldsDlg>();
      });
  TConvertSessionObjectFactory::RegisterUIClass(
      "WizardFrame", [](const TUIClassArgs&) -> std::unique_ptr<TObject> {
        return std::make_unique<TWizardForm>(TWizardForm::DefaultOwner());
      });
}

}  // namespace vod
