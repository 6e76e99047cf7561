// The window program: the application object, the window Form1 with the settings file beside
// the program (its warnings shown in the window), and the message loop. Form1 goes, and with it
// an open connection, when the loop has ended.
#include <filesystem>
#include <utility>

#include "app/executable_folder.h"
#include "app/memory_use.h"
#include "app/settings_file.h"
#include "app/standard_streams.h"
#include "ui/UPrincipal.h"
#include "ui/application.h"

int main(int argc, char* argv[]) {
  tarvelo::give_large_blocks_back();
  tarvelo::open_closed_standard_descriptors();
  const std::filesystem::path folder = tarvelo::executable_folder(argv[0]);
  tarvelo::Application app(argc, argv);
  tarvelo::SettingsFile file = tarvelo::read_settings_file(folder / tarvelo::kSettingsFileName);
  tarvelo::TForm1 Form1(
      tarvelo::FormSettings{std::move(file.settings), folder, tarvelo::window_texts(file.warnings)},
      app.dialogs());
  Form1.show();
  return app.exec();
}
