#include "tests/ui/window_fixture.h"

#include <QTest>
#include <utility>

namespace tarvelo::testing {

WindowFixture::WindowFixture(Dialogs& dialogs, ServerAddress server,
                             std::vector<std::string> warnings)
    : database_(std::move(server)) {
  Settings settings;
  settings.server = database_.server().host;
  settings.password = database_.server().password;
  FormSettings form;
  form.connection = database_.settings();
  form.executable_folder = folder_.path();
  form.codepage = settings.codepage;
  form.warnings = std::move(warnings);
  form_ = std::make_unique<TForm1>(settings, std::move(form), dialogs);
  form_->show();
  if (!QTest::qWaitForWindowActive(form_.get())) throw std::runtime_error("window not active");
}

}  // namespace tarvelo::testing
