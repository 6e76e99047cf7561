// A window under test: Form1 on a fresh test database (of the shared private server unless told
// otherwise), with an empty folder of its own as the executable's folder, shown and active.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "sync/sincroniza.h"
#include "tests/support/test_server.h"
#include "ui/UPrincipal.h"
#include "ui/dialogs.h"

namespace tarvelo::testing {

class WindowFixture {
 public:
  // The window starts with the test server's address and password in its boxes, and with
  // `warnings` as the settings file's; `batch` is the settings' batch size.
  explicit WindowFixture(Dialogs& dialogs, ServerAddress server = shared_server(),
                         std::vector<std::string> warnings = {},
                         std::int64_t batch = SyncRequest::kDefaultBatch);

  TForm1& form() { return *form_; }
  TestDatabase& database() { return database_; }
  const TempDir& folder() const { return folder_; }

  // The control of that object name; fails the test when there is none.
  template <typename Control>
  Control* find(const char* name) {
    auto* control = form_->findChild<Control*>(QString::fromLatin1(name));
    if (control == nullptr) throw std::runtime_error(std::string("no control ") + name);
    return control;
  }

  void write_mfd(const std::string& bytes) const { folder_.write("MFD.txt", bytes); }

 private:
  TestDatabase database_;
  TempDir folder_;
  std::unique_ptr<TForm1> form_;
};

}  // namespace tarvelo::testing
