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

// Centres the task dialog on the work area of the monitor nearest its owner, where Windows
// places every one; wine places only a program's first one so, and each later one at the top
// left of its owner, where its template puts it.
HRESULT CALLBACK centre_when_created(HWND dialog, UINT notification, WPARAM, LPARAM,
                                     LONG_PTR owner) {
  if (notification != TDN_CREATED) return S_OK;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  const HWND nearest_to = owner != 0 ? reinterpret_cast<HWND>(owner) : dialog;
  RECT box{};
  if (!GetMonitorInfoW(MonitorFromWindow(nearest_to, MONITOR_DEFAULTTONEAREST), &monitor) ||
      !GetWindowRect(dialog, &box)) {
    return S_OK;
  }
  const RECT& work = monitor.rcWork;
  const design::Point at = design::centred_position(
      {work.left, work.top, work.right - work.left, work.bottom - work.top},
      {box.right - box.left, box.bottom - box.top});
  SetWindowPos(dialog, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return S_OK;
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
    config.pfCallback = centre_when_created;
    config.lpCallbackData = reinterpret_cast<LONG_PTR>(owner);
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
