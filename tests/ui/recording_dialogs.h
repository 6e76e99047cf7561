// Dialogs for window tests: each call is written down with its kind and text, and runs a hook
// while "open", so a test can look at the window as it stands while the operator would read it.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "ui/dialogs.h"

namespace tarvelo::testing {

struct ShownDialog {
  QString kind;  // "message", "information" or "error"
  QString text;

  bool operator==(const ShownDialog&) const = default;
};

class RecordingDialogs : public Dialogs {
 public:
  std::vector<ShownDialog> shown;
  std::function<void(const ShownDialog&)> while_open;

  void message(const QString& text) override { show({"message", text}); }
  void information(const QString& text) override { show({"information", text}); }
  void error(const QString& text) override { show({"error", text}); }

 private:
  void show(const ShownDialog& dialog) {
    shown.push_back(dialog);
    if (while_open) while_open(dialog);
  }
};

}  // namespace tarvelo::testing
