// Form1 of the Win32 window on the system's own controls (under wine here), shown on a screen:
// the labels beneath the boxes, the busy cursor while a connect waits for a server that never
// answers, and where the plain message stands. Dialogs are answered from a timer of the test's,
// which every modal loop of the thread dispatches.
// windows.h comes before the headers that build on it.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include "ui/windows/form_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/backoffice/fake_server.h"
#include "tests/support/test_server.h"
#include "ui/behaviour/form_design.h"
#include "ui/windows/dialogs.h"
#include "ui/windows/wide_text.h"

namespace tarvelo::testing {
namespace {

using std::chrono::milliseconds;

const std::wstring kTitle = L"Testes";

// Calls `tick` every 20 ms for as long as it lives, from a message-only window of its own: in
// the test's own rounds of messages and in those of the window's and the dialogs' loops.
class Ticker {
 public:
  explicit Ticker(std::function<void()> tick) : tick_(std::move(tick)) {
    WNDCLASSEXW kind{};
    kind.cbSize = sizeof(kind);
    kind.lpfnWndProc = procedure;
    kind.hInstance = GetModuleHandleW(nullptr);
    kind.lpszClassName = L"TarveloTestTicker";
    RegisterClassExW(&kind);
    window_ = CreateWindowExW(0, kind.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              kind.hInstance, nullptr);
    if (window_ == nullptr) throw std::runtime_error("no ticker window");
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetTimer(window_, 1, 20, nullptr);
  }
  ~Ticker() { DestroyWindow(window_); }
  Ticker(const Ticker&) = delete;
  Ticker& operator=(const Ticker&) = delete;

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<Ticker*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_TIMER && self != nullptr) {
      self->tick_();
      return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
  }

  std::function<void()> tick_;
  HWND window_ = nullptr;
};

BOOL CALLBACK find_dialog(HWND window, LPARAM into) {
  wchar_t kind[16] = {};
  GetClassNameW(window, kind, 16);
  if (std::wstring(kind) != L"#32770" || !IsWindowVisible(window)) return TRUE;
  *reinterpret_cast<HWND*>(into) = window;
  return FALSE;
}

// The thread's open dialog (a message box or a task dialog), or nullptr.
HWND open_dialog() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), find_dialog, reinterpret_cast<LPARAM>(&found));
  return found;
}

std::string window_text(HWND window) {
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return win32::narrow(text);
}

// The cursor the system shows now, by the name it has among the system's own.
std::string cursor_name(HCURSOR cursor) {
  const struct {
    LPCWSTR id;
    const char* name;
  } known[] = {{IDC_WAIT, "busy"}, {IDC_ARROW, "arrow"}, {IDC_IBEAM, "I-beam"}};
  for (const auto& k : known) {
    if (cursor == LoadCursorW(nullptr, k.id)) return k.name;
  }
  return cursor == nullptr ? "none" : "another";
}

// The cursor that `control` shows when the pointer moves over it.
std::string cursor_over(HWND control) {
  SendMessageW(control, WM_SETCURSOR, reinterpret_cast<WPARAM>(control),
               MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  return cursor_name(GetCursor());
}

bool centred_on_work_area(HWND dialog, HWND owner) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor);
  RECT box{};
  GetWindowRect(dialog, &box);
  const RECT& work = monitor.rcWork;
  // The halvings may each lose a pixel.
  return std::abs((box.left + box.right) - (work.left + work.right)) <= 2 &&
         std::abs((box.top + box.bottom) - (work.top + work.bottom)) <= 2;
}

class FormWindowTest : public ::testing::Test {
 protected:
  FormWindowTest() {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
  }

  ~FormWindowTest() override {
    form_.reset();
    // Its WM_DESTROY asked the thread's message loop to end; the next test's loops must not.
    MSG quit{};
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
  }

  // Form1 on screen, all of it painted, with `settings` (the server's address and password).
  win32::TForm1& show(Settings settings) {
    form_ = std::make_unique<win32::TForm1>(
        GetModuleHandleW(nullptr), FormSettings{std::move(settings), folder_.path(), {}}, dialogs_);
    ShowWindow(form_->window(), SW_SHOWNORMAL);
    SetForegroundWindow(form_->window());
    RedrawWindow(form_->window(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pump(milliseconds(300));
    return *form_;
  }

  static void pump(milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
      MSG message{};
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      Sleep(10);
    }
  }

  HWND control(const design::Control& control) const { return form_->control(control); }

  TempDir folder_;
  win32::Dialogs dialogs_{kTitle};
  std::unique_ptr<win32::TForm1> form_;
};

// A label is painted by the window itself, beneath its controls, as the form of the design paints
// it: the top line of each box's frame shows whole, also where a 12 pt label above reaches into
// it (edt_usuario, edt_empresa), where a label of a window of its own would cover it.
TEST_F(FormWindowTest, TheBoxesFramesShowWholeOverTheLabels) {
  show(Settings{});
  const COLORREF background = GetSysColor(COLOR_BTNFACE);
  for (const design::Control& box :
       {design::kEdtIp, design::kEdtSenha, design::kEdtUsuario, design::kEdtEmpresa}) {
    const HWND window = control(box);
    ASSERT_NE(window, nullptr) << box.name;
    RECT place{};
    GetWindowRect(window, &place);
    // What is on the screen along the frame's top line, short of its corners.
    const HDC dc = GetDCEx(window, nullptr, DCX_WINDOW | DCX_CACHE);
    int covered = 0, shown = 0;
    for (int x = 2; x < place.right - place.left - 2; ++x) {
      const COLORREF pixel = GetPixel(dc, x, 0);
      shown += pixel != CLR_INVALID;
      covered += pixel == background;
    }
    ReleaseDC(window, dc);
    EXPECT_GT(shown, 0) << box.name;
    EXPECT_EQ(covered, 0) << box.name;
  }
  // No label is a window of its own.
  for (const design::Control& label : design::kControls) {
    if (label.kind == design::Kind::label) {
      EXPECT_EQ(control(label), nullptr) << label.name;
    }
  }
}

// While the connect waits for a server that never answers, the pointer is the busy cursor over
// the window and each of its controls, at once and not only once it moves; over the error box
// that ends the wait, and after, each control shows its own again.
TEST_F(FormWindowTest, TheBusyCursorShowsFromTheClickUntilTheAnswer) {
  FakeServer silent(FakeServer::Script::kSilent);
  Settings settings;
  settings.server = "127.0.0.1";
  settings.password = "x";
  settings.connection.port = silent.port();
  settings.connection.answer_timeout = milliseconds(1000);
  show(settings);
  const HWND company_code = control(design::kEdtEmpresa);
  const HWND memo = control(design::kMemo1);
  const HWND connect = control(design::kButton1);
  RECT over{};
  GetWindowRect(company_code, &over);
  SetCursorPos((over.left + over.right) / 2, (over.top + over.bottom) / 2);
  pump(milliseconds(100));
  const auto cursors = [&] {
    return "company box " + cursor_over(company_code) + ", memo " + cursor_over(memo);
  };
  ASSERT_EQ(cursors(), "company box I-beam, memo arrow");

  // The first: what the pointer shows where it stands, before any control is asked again.
  std::vector<std::string> seen;
  const auto note = [&](const std::string& what) {
    if (seen.empty() || seen.back() != what) seen.push_back(what);
  };
  Ticker ticker([&] {
    if (seen.empty()) note("at once " + cursor_name(GetCursor()));
    const HWND box = open_dialog();
    if (box == nullptr) {
      note("waiting: " + cursors());
      return;
    }
    note("error box " + window_text(box) + ": " + cursors());
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  SendMessageW(connect, BM_CLICK, 0, 0);

  EXPECT_EQ(seen, (std::vector<std::string>{"at once busy", "waiting: company box busy, memo busy",
                                            "error box Testes: company box I-beam, memo arrow"}));
  EXPECT_EQ(cursors(), "company box I-beam, memo arrow");
}

// The plain message is centred on the work area of the monitor nearest the window, wherever the
// window stands and however many dialogs came before it: wine itself places only the first.
TEST_F(FormWindowTest, ThePlainMessageIsCentredOnTheWorkArea) {
  win32::TForm1& form = show(Settings{});
  std::vector<std::string> seen;
  HWND answered = nullptr;
  Ticker ticker([&] {
    const HWND box = open_dialog();
    if (box == nullptr || box == answered) return;
    answered = box;
    // The information box, a message box, is the system's to place; it takes the command.
    if (window_text(box) == design::kInformationCaption) {
      PostMessageW(box, WM_COMMAND, IDOK, 0);
      return;
    }
    seen.push_back(window_text(box) +
                   (centred_on_work_area(box, form.window()) ? " centred" : " elsewhere"));
    PostMessageW(box, TDM_CLICK_BUTTON, IDOK, 0);
  });
  const struct {
    POINT at;
    bool information_before;
  } cases[] = {{{0, 0}, false}, {{0, 0}, false}, {{300, 200}, true}, {{40, 300}, false}};
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    SetWindowPos(form.window(), nullptr, c.at.x, c.at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    if (c.information_before) form.show_information("antes");
    form.show_message("em " + std::to_string(c.at.x) + "," + std::to_string(c.at.y));
    expected.push_back(win32::narrow(kTitle) + " centred");
  }
  EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace tarvelo::testing
