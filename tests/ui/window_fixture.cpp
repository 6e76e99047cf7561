#include "tests/ui/window_fixture.h"

#include <QTest>
#include <utility>

namespace tarvelo::testing {

WindowFixture::WindowFixture(Dialogs& dialogs, ServerAddress server)
    : database_(std::move(server)) {
  Settings settings;
  settings.server = database_.server().host;
  settings.password = database_.server().password;
  form_ = std::make_unique<TForm1>(settings, database_.settings(), dialogs, folder_.path());
  form_->show();
  if (!QTest::qWaitForWindowActive(form_.get())) throw std::runtime_error("window not active");
}

}  // namespace tarvelo::testing
