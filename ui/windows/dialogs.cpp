#include "ui/windows/dialogs.h"

#include <commctrl.h>

#include "ui/behaviour/form_design.h"
#include "ui/windows/wide_text.h"

namespace tarvelo::win32 {
namespace {

using TaskDialogIndirectFunction = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

// Task dialogs come with version 6 of the common controls, which the manifest asks for; looked
// up by name, so that without them the program still starts and shows a message box instead.
TaskDialogIndirectFunction task_dialog() {
  const HMODULE controls = GetModuleHandleW(L"comctl32.dll");
  if (controls == nullptr) return nullptr;
  return reinterpret_cast<TaskDialogIndirectFunction>(
      reinterpret_cast<void*>(GetProcAddress(controls, "TaskDialogIndirect")));
}

}  // namespace

std::wstring application_title(const std::wstring& executable_file_name) {
  return design::application_title(executable_file_name, [](std::wstring text) {
    CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
  });
}

void Dialogs::message(HWND owner, const std::wstring& text) const {
  if (const TaskDialogIndirectFunction show = task_dialog()) {
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof(config);
    config.hwndParent = owner;
    config.pszWindowTitle = title_.c_str();
    config.pszContent = text.c_str();
    config.dwCommonButtons = TDCBF_OK_BUTTON;
    if (SUCCEEDED(show(&config, nullptr, nullptr, nullptr))) return;
  }
  MessageBoxW(owner, text.c_str(), title_.c_str(), MB_OK);
}

void Dialogs::information(const std::wstring& text) const {
  MessageBoxW(GetActiveWindow(), text.c_str(), widen(design::kInformationCaption).c_str(),
              MB_OK | MB_ICONINFORMATION);
}

void Dialogs::error(const std::wstring& text) const {
  MessageBoxW(GetActiveWindow(), text.c_str(), title_.c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace tarvelo::win32
