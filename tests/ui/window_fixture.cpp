/*
 * Builds a window on a database of its own: the database comes first, its address and password go
 * into the form's settings, and the constructor returns once the form is active or throws if it
 * does not become so in time.
 */
#include "tests/ui/window_fixture.h"

#include <QTest>
#include <utility>

namespace tarvelo::testing {

WindowFixture::WindowFixture(Dialogs& dialogs, ServerAddress server,
                             std::vector<std::string> warnings, std::int64_t batch)
    : database_(std::move(server)) {
  Settings settings;
  settings.batch = batch;
  settings.server = database_.server().host;
  settings.password = database_.server().password;
  settings.connection = database_.settings();
  form_ = std::make_unique<TForm1>(FormSettings{settings, folder_.path(), std::move(warnings)},
                                   dialogs);
  form_->show();
  // Focus and key presses in the tests depend on an active window.
  if (!QTest::qWaitForWindowActive(form_.get())) throw std::runtime_error("window not active");
}

}  // namespace tarvelo::testing
