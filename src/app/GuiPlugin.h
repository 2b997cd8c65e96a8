#pragma once

// The windowed front end is a separate shared library, loaded only when the program starts
// without parameters, so that the command-line mode never needs a display or the GUI toolkit.
// It exports one function with this name and type.
namespace vod {
class TBrannoc;
}

#define VOD_GUI_ENTRY_NAME "vodrelle_run_gui"
#define VOD_GUI_LIBRARY_NAME "libvodrelle-gui.so"
extern "C" {
using TVodrelleRunGui = int (*)(vod::TBrannoc& app);
}
