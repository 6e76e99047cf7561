// tarvelo-sync: the synchronisation run for scripts and schedules, with the settings file
// beside the program.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/executable_folder.h"
#include "app/memory_use.h"
#include "app/settings_file.h"
#include "app/settings_password.h"
#include "app/standard_streams.h"
#include "console/command_line.h"
#include "console/console.h"
#include "console/console_output.h"
#include "console/language.h"
#include "console/texts.h"

int main(int argc, char* argv[]) {
  tarvelo::give_large_blocks_back();
  tarvelo::open_closed_standard_descriptors();
  tarvelo::ignore_broken_pipes();
  const tarvelo::ConsoleOutput console_output;
  const std::filesystem::path folder = tarvelo::executable_folder(argv[0]);
  const std::vector<std::string> arguments = tarvelo::command_line(argc, argv);
  // The user's language, once: the console's own texts and the settings file's warnings.
  const tarvelo::ConsoleTexts texts(tarvelo::system_language());
  const auto wording = texts.language() == tarvelo::Language::kPortuguese ? tarvelo::window_text
                                                                          : tarvelo::console_text;
  const std::filesystem::path settings_file = folder / tarvelo::kSettingsFileName;
  return tarvelo::run_console(
      texts, arguments, folder, settings_file,
      [&] { return tarvelo::load_settings(folder, std::cerr, wording); },
      [&settings_file](const std::string& password, tarvelo::PasswordScope scope) {
        return tarvelo::settings_with_protected_password(settings_file, password,
                                                         scope == tarvelo::PasswordScope::kMachine
                                                             ? tarvelo::ProtectionScope::kMachine
                                                             : tarvelo::ProtectionScope::kUser);
      });
}
