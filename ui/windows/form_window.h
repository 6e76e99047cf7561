// The program's one window, Form1, on the Win32 API and the common controls: the server and
// password boxes, the company and user codes, the connect and run buttons, and the log memo,
// progress bar and count label a run reports to, laid out at their design places in Tahoma 8.
// Its labels are no windows: it paints them itself, beneath its controls, as the form of the
// design paints them on itself. What it does with them is FormBehaviour's, which it holds for
// its whole life.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "sync/settings.h"
#include "ui/behaviour/form_behaviour.h"
#include "ui/behaviour/form_design.h"
#include "ui/behaviour/form_view.h"
#include "ui/behaviour/progress_range.h"
#include "ui/windows/base_window.h"
#include "ui/windows/dialogs.h"
#include "ui/windows/log_list.h"

namespace tarvelo::win32 {

struct FontDeleter {
  void operator()(HFONT font) const { DeleteObject(font); }
};
using Font = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;

class TForm1 : public BaseWindow<TForm1>, public FormView {
 public:
  // Creates the window (not shown yet) with its controls; the boxes start with the settings'
  // server and password. Throws when the system refuses the window.
  TForm1(HINSTANCE instance, FormSettings form, Dialogs dialogs);
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // Shows the window as the program was started (`show`, as WinMain gets it), then runs the
  // message loop until the window is closed; returns the loop's exit code.
  int run(int show);
  // The window of a control of the design; nullptr for a label, which is no window.
  HWND control(const design::Control& control) const;

  std::string server_text() override;
  std::string password_text() override;
  std::string empresa_text() override;
  std::string usuario_text() override;
  void clear_log() override;
  void append_log(const std::vector<std::string>& lines) override;
  void show_progress(std::int64_t maximum, std::int64_t position) override;
  void set_count_text(const std::string& text) override;
  void enable_buttons(bool connect, bool run) override;
  void show_busy(bool busy) override;
  void show_message(const std::string& text) override;
  void show_information(const std::string& text) override;
  void show_error(const std::string& text) override;
  void process_pending_messages() override;
  void show_waiting(const std::string& text) override;
  void close_window() override;

  LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);

 private:
  // A label as the window paints it: its text in its font, the size of the text.
  struct Label {
    std::wstring text;
    HFONT font;
    RECT place;
  };

  LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam);
  // Creates every control of the design; those the window reads or writes are kept below.
  void create_controls();
  void add_control(const design::Control& control);
  HWND create(const wchar_t* kind, const design::Control& control, const std::wstring& text,
              DWORD style, DWORD extended_style, HFONT font);
  void add_label(const design::Control& control, const std::wstring& text, HFONT font);
  static void size_to_text(Label& label);
  // The labels within the part of the window that is to be painted.
  void paint();
  // The label font of `text` in `font` (of the design font `shape`), narrowed to `width`.
  HFONT narrowed(const design::Font& shape, HFONT font, const std::wstring& text, int width);
  // The design font, made once.
  HFONT font_of(const design::Font& font);
  int scaled(int length) const;
  // Gives barra what it is to show.
  void show_bar();
  // Dispatches one message as the loop does: Tab, Enter and Space go the dialog way.
  void dispatch(MSG& message);

  HINSTANCE instance_;
  Dialogs dialogs_;
  FormBehaviour behaviour_;
  std::vector<std::pair<design::Font, Font>> fonts_;
  std::vector<Font> label_fonts_;
  // Memo1's rows; it draws in a font of fonts_.
  std::optional<LogList> log_;
  int text_height_ = design::kDesignTextHeight;
  HWND Memo1 = nullptr, Button1 = nullptr, edt_ip = nullptr, edt_senha = nullptr;
  HWND Button3 = nullptr, edt_usuario = nullptr, edt_empresa = nullptr;
  HWND barra = nullptr;
  // Top to bottom; LCupons is labels_[count_label_].
  std::vector<Label> labels_;
  std::size_t count_label_ = 0;
  bool busy_ = false;
  // The control that had the focus when the window last lost its activation.
  HWND focus_ = nullptr;
  // Button3 had the focus when a run disabled it; it gets it back when the run ends.
  bool run_had_focus_ = false;
  // barra: what it shows (none at first), what it is to show, when it last changed, and whether
  // a timer will show the rest.
  BarRange bar_shown_{-1, -1};
  BarRange bar_wanted_;
  std::chrono::steady_clock::time_point bar_changed_{};
  bool bar_timer_set_ = false;
};

}  // namespace tarvelo::win32
