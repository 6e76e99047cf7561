#include "tests/ui/window_fixture.h"

#include <QTest>

namespace tarvelo::testing {

WindowFixture::WindowFixture(Dialogs& dialogs) {
  Settings settings;
  settings.server = database_.server().host;
  settings.password = database_.server().password;
  form_ = std::make_unique<TForm1>(settings, database_.settings(), dialogs, folder_.path());
  form_->show();
  if (!QTest::qWaitForWindowActive(form_.get())) throw std::runtime_error("window not active");
}

}  // namespace tarvelo::testing
