#pragma once

namespace vod {

// Registers the wizards' packages and controllers with the session object factory, under the
// class names the factory asks for ("TableSourceController", "ConvertUIPackage", ...). The
// pages themselves ("OpenTableDlg", ...), the frame ("WizardFrame") and the Map Fields dialog
// ("MapFieldsDlg") are registered by whoever draws them.
void RegisterWizardControlClasses();

}  // namespace vod
