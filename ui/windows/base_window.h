// A top-level window whose messages reach a member function: `this` travels in the creation
// parameters, is kept in GWLP_USERDATA at WM_NCCREATE, and every later message is handed to
// handle_message(). The object must outlive its window.
#pragma once

#include <windows.h>

namespace tarvelo::win32 {

template <typename Derived>
class BaseWindow {
 public:
  HWND window() const { return window_; }

 protected:
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam,
                                           LPARAM lparam) {
    Derived* self = nullptr;
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      self = static_cast<Derived*>(create->lpCreateParams);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
      self->window_ = window;
    } else {
      self = reinterpret_cast<Derived*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    }
    if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
    return self->handle_message(message, wparam, lparam);
  }

  HWND window_ = nullptr;
};

}  // namespace tarvelo::win32
