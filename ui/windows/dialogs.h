// The three modal dialogs of the Win32 window, and the application title they carry. Each call
// returns when the operator has closed the dialog.
#pragma once

#include <windows.h>

#include <string>
#include <utility>

namespace tarvelo::win32 {

// The application title (design::application_title) of a file name as Windows holds it.
std::wstring application_title(const std::wstring& executable_file_name);

class Dialogs {
 public:
  explicit Dialogs(std::wstring title) : title_(std::move(title)) {}

  // The plain message: caption the application title, no icon, one button "OK"; a task dialog
  // centred on the work area of the monitor nearest `owner` where the system offers one, else a
  // message box, which the system centres.
  void message(HWND owner, const std::wstring& text) const;
  // The information box: caption "Vek-Moru", the information icon, OK; owned by the active window.
  void information(const std::wstring& text) const;
  // The error box: caption the application title, the error icon, OK; owned by the active window.
  void error(const std::wstring& text) const;

 private:
  std::wstring title_;
};

}  // namespace tarvelo::win32
