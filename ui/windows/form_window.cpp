#include "ui/windows/form_window.h"

#include <commctrl.h>

#include <chrono>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <utility>

#include "sync/error_text.h"
#include "ui/behaviour/progress_range.h"
#include "ui/windows/wide_text.h"

namespace tarvelo::win32 {
namespace {

// A fixed single border with the system menu and the close box only: no minimise, no maximise.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;

// The bar changes at most this often (see show_progress), by this timer of the window's.
constexpr std::chrono::milliseconds kBarEvery{250};
constexpr UINT_PTR kBarTimer = 1;

// Control identifiers stay clear of IDOK and IDCANCEL, which Enter in a box and Esc send.
constexpr int kFirstFocusId = 100;
constexpr int kFirstOtherId = 200;

// The controls that take the focus from 100 in the focus order; the others from 200, top to
// bottom.
int control_id(const design::Control& control) {
  if (control.focus > 0) return kFirstFocusId + control.focus - 1;
  int id = kFirstOtherId;
  for (const design::Control& other : design::kControls) {
    if (other.name == control.name) break;
    if (other.focus == 0) ++id;
  }
  return id;
}

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kBox = kChild | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;

// The average character width and text height of `font`, or the size of `text` in it.
SIZE measure(HFONT font, const std::wstring* text) {
  HDC screen = GetDC(nullptr);
  const HGDIOBJ old = SelectObject(screen, font);
  SIZE size{};
  if (text == nullptr) {
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    size = {metrics.tmAveCharWidth, metrics.tmHeight};
  } else {
    RECT box{};
    DrawTextW(screen, text->c_str(), static_cast<int>(text->size()), &box,
              DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    size = {box.right - box.left, box.bottom - box.top};
  }
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  return size;
}

// The design's font family at `points`, at `percent` of its normal width.
Font design_font(double points, bool bold, int percent = 100) {
  HDC screen = GetDC(nullptr);
  const int dots_per_inch = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  LOGFONTW shape{};
  shape.lfHeight = -std::lround(points * dots_per_inch / 72);
  shape.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  shape.lfCharSet = DEFAULT_CHARSET;
  shape.lfOutPrecision = OUT_DEFAULT_PRECIS;
  shape.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  shape.lfQuality = DEFAULT_QUALITY;
  shape.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  widen(design::kFontFamily).copy(shape.lfFaceName, LF_FACESIZE - 1);
  Font font(CreateFontIndirectW(&shape));
  if (percent == 100 || font == nullptr) return font;
  // GDI condenses a font to the average character width it is asked for.
  shape.lfWidth = measure(font.get(), nullptr).cx * percent / 100;
  return Font(CreateFontIndirectW(&shape));
}

std::wstring window_text(HWND control) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The desktop: the rectangle spanning all monitors.
design::Rect desktop_rectangle() {
  return {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
          GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

}  // namespace

TForm1::TForm1(HINSTANCE instance, FormSettings form, Dialogs dialogs)
    : instance_(instance), dialogs_(std::move(dialogs)), behaviour_(*this, form) {
  text_height_ = measure(font_of(design::kWindowFont), nullptr).cy;
  const std::wstring class_name = widen(design::kClassName);
  WNDCLASSEXW kind{};
  kind.cbSize = sizeof(kind);
  kind.lpfnWndProc = window_procedure;
  kind.hInstance = instance_;
  kind.hIcon = LoadIconW(instance_, L"MAINICON");
  kind.hIconSm = static_cast<HICON>(LoadImageW(instance_, L"MAINICON", IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), 0));
  kind.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  kind.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  kind.lpszClassName = class_name.c_str();
  RegisterClassExW(&kind);

  RECT frame{0, 0, scaled(design::kClientArea.width), scaled(design::kClientArea.height)};
  AdjustWindowRectEx(&frame, kWindowStyle, FALSE, 0);
  const design::Size size{frame.right - frame.left, frame.bottom - frame.top};
  const design::Point at = design::centred_position(desktop_rectangle(), size);
  if (CreateWindowExW(0, class_name.c_str(), widen(design::kCaption).c_str(), kWindowStyle, at.x,
                      at.y, size.width, size.height, nullptr, nullptr, instance_,
                      this) == nullptr) {
    throw std::runtime_error("the window cannot be created");
  }
  create_controls();
  SetWindowTextW(edt_ip, widen(form.settings.server).c_str());
  SetWindowTextW(edt_senha, widen(form.settings.password).c_str());
  behaviour_.controls_created();
  focus_ = Memo1;
}

TForm1::~TForm1() {
  if (window_ != nullptr) DestroyWindow(window_);
}

int TForm1::scaled(int length) const { return design::scaled(length, text_height_); }

HFONT TForm1::font_of(const design::Font& font) {
  for (const auto& [shape, made] : fonts_) {
    if (shape == font) return made.get();
  }
  fonts_.emplace_back(font, design_font(font.points, font.bold));
  return fonts_.back().second.get();
}

// Created in the focus order, which is the order Tab follows, then the others top to bottom.
void TForm1::create_controls() {
  for (const design::Control& control : design::focus_order()) add_control(control);
  for (const design::Control& control : design::kControls) {
    if (control.focus == 0) add_control(control);
  }
  Memo1 = control(design::kMemo1);
  Button1 = control(design::kButton1);
  edt_ip = control(design::kEdtIp);
  edt_senha = control(design::kEdtSenha);
  Button3 = control(design::kButton3);
  edt_usuario = control(design::kEdtUsuario);
  edt_empresa = control(design::kEdtEmpresa);
  barra = control(design::kBarra);
}

HWND TForm1::control(const design::Control& control) const {
  if (control.kind == design::Kind::label) return nullptr;
  return GetDlgItem(window_, control_id(control));
}

void TForm1::add_control(const design::Control& control) {
  const std::wstring text = widen(control.text);
  const HFONT font = font_of(control.font);
  switch (control.kind) {
    case design::Kind::label:
      add_label(control, text, font);
      return;
    case design::Kind::box:
    case design::Kind::password_box: {
      const DWORD style = control.kind == design::Kind::password_box ? kBox | ES_PASSWORD : kBox;
      HWND box = create(L"EDIT", control, text, style, WS_EX_CLIENTEDGE, font);
      SendMessageW(box, EM_SETLIMITTEXT, 0, 0);  // no length limit
      // The common controls' own mask character is a bullet, not the design's.
      if (control.kind == design::Kind::password_box) {
        SendMessageW(box, EM_SETPASSWORDCHAR, static_cast<WPARAM>(design::kPasswordCharacter), 0);
      }
      return;
    }
    case design::Kind::button:
      create(L"BUTTON", control, text, kButton, 0, font);
      return;
    case design::Kind::progress_bar:
      // It shows no text, so it takes no font.
      create(PROGRESS_CLASSW, control, text, kChild, 0, nullptr);
      return;
    case design::Kind::memo: {
      // Long lines wrap at the right edge; no scroll bars.
      log_.emplace(create(L"LISTBOX", control, text, LogList::kStyle, WS_EX_CLIENTEDGE, font),
                   font);
      if (!control.text.empty()) log_->append({std::string(control.text)});
      return;
    }
  }
}

HWND TForm1::create(const wchar_t* kind, const design::Control& control, const std::wstring& text,
                    DWORD style, DWORD extended_style, HFONT font) {
  const design::Rect place = design::scaled(control.place, text_height_);
  HWND made = CreateWindowExW(extended_style, kind, text.c_str(), style, place.left, place.top,
                              place.width, place.height, window_,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(control_id(control))),
                              instance_, nullptr);
  if (made == nullptr) throw std::runtime_error("a control of the window cannot be created");
  if (font != nullptr) SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return made;
}

// A label takes its design position and sizes itself to its text.
void TForm1::add_label(const design::Control& control, const std::wstring& text, HFONT font) {
  const design::Rect place = design::scaled(control.place, text_height_);
  Label label{text,
              narrowed(control.font, font, text, place.width),
              {place.left, place.top, place.left, place.top}};
  size_to_text(label);
  if (control.name == design::kLCupons.name) count_label_ = labels_.size();
  labels_.push_back(std::move(label));
}

// The design's label widths are those of Tahoma; where the system's Tahoma (or the font that
// stands in for it) is wider, the label's font is narrowed to the design width, so that no
// label runs into the control beside it or past the window's edge.
HFONT TForm1::narrowed(const design::Font& design_shape, HFONT font, const std::wstring& text,
                       int width) {
  const int text_width = measure(font, &text).cx;
  if (text_width <= width) return font;
  Font candidate;
  const auto width_at = [&](const design::LabelFont& shape) {
    candidate = design_font(shape.points, design_shape.bold, shape.percent);
    return candidate == nullptr ? text_width : static_cast<int>(measure(candidate.get(), &text).cx);
  };
  const design::LabelFont shape =
      design::narrowed_label_font(design_shape.points, text_width, width, width_at);
  width_at(shape);
  if (candidate == nullptr) return font;
  label_fonts_.push_back(std::move(candidate));
  return label_fonts_.back().get();
}

void TForm1::size_to_text(Label& label) {
  const SIZE size = measure(label.font, &label.text);
  label.place.right = label.place.left + size.cx;
  label.place.bottom = label.place.top + size.cy;
}

// The device context of WM_PAINT leaves out the controls (WS_CLIPCHILDREN): a label that reaches
// into a box is covered by it, and the box's frame shows whole.
void TForm1::paint() {
  PAINTSTRUCT painting{};
  const HDC dc = BeginPaint(window_, &painting);
  if (dc == nullptr) return;
  // The background is the class brush's, which WM_ERASEBKGND has laid.
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  HGDIOBJ old = nullptr;
  for (const Label& label : labels_) {
    RECT overlap{};
    if (!IntersectRect(&overlap, &label.place, &painting.rcPaint)) continue;
    const HGDIOBJ before = SelectObject(dc, label.font);
    if (old == nullptr) old = before;
    RECT place = label.place;
    DrawTextW(dc, label.text.c_str(), static_cast<int>(label.text.size()), &place,
              DT_SINGLELINE | DT_NOPREFIX);
  }
  if (old != nullptr) SelectObject(dc, old);
  EndPaint(window_, &painting);
}

int TForm1::run(int show) {
  ShowWindow(window_, show);
  UpdateWindow(window_);
  behaviour_.shown();
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) dispatch(message);
  return static_cast<int>(message.wParam);
}

void TForm1::dispatch(MSG& message) {
  if (window_ != nullptr && IsDialogMessageW(window_, &message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

LRESULT TForm1::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
  // Nothing may leave a window procedure by an exception: what escapes an action is shown.
  try {
    return on_message(message, wparam, lparam);
  } catch (const std::exception& failure) {
    dialogs_.error(widen(error_box_text(failure)));
  } catch (...) {
    dialogs_.error(L"");
  }
  return 0;
}

LRESULT TForm1::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wparam) == BN_CLICKED && LOWORD(wparam) == control_id(design::kButton1)) {
        behaviour_.Button1Click();
      }
      if (HIWORD(wparam) == BN_CLICKED && LOWORD(wparam) == control_id(design::kButton3)) {
        behaviour_.Button3Click();
      }
      return 0;
    case DM_GETDEFID: {
      // Enter presses the focused button; with no default button, Enter in a box does nothing.
      const HWND focus = GetFocus();
      if (focus == Button1 || focus == Button3) {
        return MAKELRESULT(GetDlgCtrlID(focus), DC_HASDEFID);
      }
      return 0;
    }
    case WM_ACTIVATE:
      // The focus returns to where it was, as when a dialog over the window closes.
      if (LOWORD(wparam) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (focus != nullptr && IsChild(window_, focus)) focus_ = focus;
        return 0;
      }
      if (focus_ != nullptr && IsWindowEnabled(focus_)) {
        SetFocus(focus_);
        return 0;
      }
      break;
    case WM_TIMER:
      if (wparam == kBarTimer) {
        KillTimer(window_, kBarTimer);
        bar_timer_set_ = false;
        show_bar();
        return 0;
      }
      break;
    case WM_PAINT:
      paint();
      return 0;
    case WM_SETCURSOR:
      // The client areas of the window and of every control in it: a control asks its parent
      // first.
      if (busy_ && LOWORD(lparam) == HTCLIENT) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case WM_DRAWITEM:
      if (wparam == static_cast<WPARAM>(control_id(design::kMemo1)) && log_) {
        log_->draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
        return TRUE;
      }
      break;
    case WM_CLOSE:
      if (behaviour_.close_requested()) DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
      window_ = nullptr;
      return 0;
  }
  return DefWindowProcW(window_, message, wparam, lparam);
}

std::string TForm1::server_text() { return narrow(window_text(edt_ip)); }

std::string TForm1::password_text() { return narrow(window_text(edt_senha)); }

std::string TForm1::empresa_text() { return narrow(window_text(edt_empresa)); }

std::string TForm1::usuario_text() { return narrow(window_text(edt_usuario)); }

void TForm1::clear_log() { log_->clear(); }

void TForm1::append_log(const std::vector<std::string>& lines) { log_->append(lines); }

// The themed bar is repainted whole at every change, which costs tens of milliseconds for the
// design's bar under a theme: it changes at most every kBarEvery, the last position that came
// meanwhile shown by a timer, so that the bar always ends where the run left it.
void TForm1::show_progress(std::int64_t maximum, std::int64_t position) {
  bar_wanted_ = bar_range(maximum, position);
  if (bar_timer_set_ || bar_wanted_ == bar_shown_) return;
  const auto since = std::chrono::steady_clock::now() - bar_changed_;
  if (since >= kBarEvery) {
    show_bar();
    return;
  }
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(kBarEvery - since);
  bar_timer_set_ = SetTimer(window_, kBarTimer, static_cast<UINT>(left.count()), nullptr) != 0;
  // Without a timer, the bar changes now rather than never.
  if (!bar_timer_set_) show_bar();
}

void TForm1::show_bar() {
  if (bar_wanted_.maximum != bar_shown_.maximum) {
    SendMessageW(barra, PBM_SETRANGE32, 0, bar_wanted_.maximum);
  }
  SendMessageW(barra, PBM_SETPOS, bar_wanted_.value, 0);
  bar_shown_ = bar_wanted_;
  bar_changed_ = std::chrono::steady_clock::now();
}

void TForm1::set_count_text(const std::string& text) {
  Label& LCupons = labels_[count_label_];
  InvalidateRect(window_, &LCupons.place, TRUE);
  LCupons.text = widen(text);
  size_to_text(LCupons);
  InvalidateRect(window_, &LCupons.place, TRUE);
}

void TForm1::enable_buttons(bool connect, bool run) {
  if (!run && GetFocus() == Button3) run_had_focus_ = true;
  EnableWindow(Button1, connect);
  EnableWindow(Button3, run);
  if (run && run_had_focus_) {
    run_had_focus_ = false;
    // Back to Button3 unless the operator moved the focus on meanwhile.
    const HWND focus = GetFocus();
    if (focus == nullptr || focus == window_ || focus == Button3) SetFocus(Button3);
  }
}

void TForm1::show_busy(bool busy) {
  busy_ = busy;
  // The pointer changes where it stands now, not only once it moves: the window or control
  // under it is asked for its cursor as a move would ask it.
  POINT at{};
  if (window_ == nullptr || !GetCursorPos(&at)) return;
  const HWND under = WindowFromPoint(at);
  if (under == nullptr || (under != window_ && !IsChild(window_, under))) return;
  const LRESULT hit = SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y));
  SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
               MAKELPARAM(static_cast<WORD>(hit), WM_MOUSEMOVE));
}

void TForm1::show_message(const std::string& text) { dialogs_.message(window_, widen(text)); }

void TForm1::show_information(const std::string& text) { dialogs_.information(widen(text)); }

void TForm1::show_error(const std::string& text) { dialogs_.error(widen(text)); }

void TForm1::process_pending_messages() {
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // Left for the message loop that the run returns to.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    dispatch(message);
  }
}

// The common controls' bar shows no text: the caption says why the run does not move yet.
void TForm1::show_waiting(const std::string& text) {
  try {
    const std::wstring caption =
        widen(design::kCaption) + (text.empty() ? std::wstring() : L" - " + widen(text));
    SetWindowTextW(window_, caption.c_str());
  } catch (...) {
    // Only an allocation can fail here; the caption then stays as it was.
  }
}

void TForm1::close_window() {
  if (window_ != nullptr) PostMessageW(window_, WM_CLOSE, 0, 0);
}

}  // namespace tarvelo::win32
