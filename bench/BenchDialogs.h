#pragma once

// What the windowed benchmarks share: dialogs for a program that has no one to ask, and the
// servers' settings from the environment.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "gui/control/DialogFactory.h"

namespace vod::bench {

// A message goes to stderr, an error ends the program, a question is answered No, a file
// dialog is cancelled.
class TNoDialogs : public TDialogFactory {
 public:
  void ShowMessage(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
  void ShowError(const std::string& text, const std::string& = "") override {
    std::fprintf(stderr, "error: %s\n", text.c_str());
    std::exit(1);
  }
  bool Confirm(const std::string&) override { return false; }
  bool AskYesNo(const std::string&) override { return false; }
  std::optional<std::string> AskOpenFileName(const TFileDialogRequest&) override { return {}; }
  std::optional<std::string> AskSaveFileName(const TFileDialogRequest&) override { return {}; }
  bool OpenDocument(const std::string&) override { return false; }
};

// The variable's value; without one the fallback, or (without a fallback) the program ends
// naming what is missing.
inline std::string Env(const char* program, const char* name, const char* fallback = nullptr) {
  const char* value = std::getenv(name);
  if (value && *value) return value;
  if (fallback) return fallback;
  std::fprintf(stderr, "%s: %s is not set\n", program, name);
  std::exit(2);
}

}  // namespace vod::bench
