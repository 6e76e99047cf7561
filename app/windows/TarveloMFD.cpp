// The window program on Windows: the common controls, the window Form1 with the settings file
// beside the program (its warnings shown in the window), and the message loop. Form1 goes, and
// with it an open connection, when the loop has ended.
// windows.h comes before the headers that build on it.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <utility>

#include "app/executable_folder.h"
#include "app/settings_file.h"
#include "sync/error_text.h"
#include "ui/behaviour/form_behaviour.h"
#include "ui/windows/dialogs.h"
#include "ui/windows/form_window.h"
#include "ui/windows/wide_text.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  // WinMain is given no argv; the C runtime keeps it in __argv.
  const std::filesystem::path executable = tarvelo::executable_path(__argv[0]);
  const tarvelo::win32::Dialogs dialogs(
      tarvelo::win32::application_title(executable.filename().wstring()));
  try {
    tarvelo::SettingsFile file =
        tarvelo::read_settings_file(executable.parent_path() / tarvelo::kSettingsFileName);
    tarvelo::win32::TForm1 Form1(
        instance,
        tarvelo::FormSettings{std::move(file.settings), executable.parent_path(),
                              tarvelo::window_texts(file.warnings)},
        dialogs);
    return Form1.run(show);
  } catch (const std::exception& failure) {
    dialogs.error(tarvelo::win32::widen(tarvelo::error_box_text(failure)));
    return 1;
  }
}
