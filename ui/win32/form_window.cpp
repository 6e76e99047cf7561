#include "ui/win32/form_window.h"

#include <commctrl.h>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include "sync/error_text.h"
#include "ui/behaviour/progress_range.h"
#include "ui/win32/wide_text.h"

namespace tarvelo::win32 {
namespace {

constexpr wchar_t kClassName[] = L"TForm1";
constexpr wchar_t kCaption[] = L"Tarvelo Cupons";
// A fixed single border with the system menu and the close box only: no minimise, no maximise.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
// The window font's text height that the design values were drawn for.
constexpr int kDesignTextHeight = 13;
constexpr int kClientWidth = 933;
constexpr int kClientHeight = 534;
constexpr int kNarrowestPercent = 60;

// Control identifiers stay clear of IDOK and IDCANCEL, which Enter in a box and Esc send.
enum ControlId : int {
  kMemo1 = 100,
  kButton1,
  kEdtIp,
  kEdtSenha,
  kButton3,
  kEdtUsuario,
  kEdtEmpresa,
  kLabel = 200,
  kBarra = 300,
};

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kBox = kChild | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
// Long lines wrap at the right edge; no scroll bars; Enter starts a new line.
constexpr DWORD kMemo = kChild | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;

Font design_font(int points, bool bold) {
  HDC screen = GetDC(nullptr);
  const int dots_per_inch = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return Font(CreateFontW(-MulDiv(points, dots_per_inch, 72), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL,
                          FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                          L"Tahoma"));
}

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

std::wstring window_text(HWND control) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The memo takes Enter and every other key for itself, but leaves Tab (the focus moves on) and
// Esc (which would close the window) to the message loop's dialog handling.
LRESULT CALLBACK memo_procedure(HWND memo, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                DWORD_PTR) {
  LRESULT result = DefSubclassProc(memo, message, wparam, lparam);
  if (message == WM_GETDLGCODE && lparam != 0) {
    const auto* key = reinterpret_cast<const MSG*>(lparam);
    if (key->message == WM_KEYDOWN && (key->wParam == VK_TAB || key->wParam == VK_ESCAPE)) {
      result &= ~(DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTMESSAGE);
    }
  }
  return result;
}

// The window centred on the desktop (the rectangle spanning all monitors), halvings truncated,
// and moved right or down onto it where it would start left of or above it.
POINT centred_position(SIZE window) {
  const LONG left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  const LONG top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  const LONG width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
  const LONG height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  return {std::max(left + width / 2 - window.cx / 2, left),
          std::max(top + height / 2 - window.cy / 2, top)};
}

}  // namespace

Form1Window::Form1Window(HINSTANCE instance, FormSettings form, Dialogs dialogs)
    : instance_(instance),
      dialogs_(std::move(dialogs)),
      behaviour_(*this, form),
      window_font_(design_font(8, false)),
      large_font_(design_font(12, false)),
      title_font_(design_font(14, true)) {
  text_height_ = measure(window_font_.get(), nullptr).cy;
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
  kind.lpszClassName = kClassName;
  RegisterClassExW(&kind);

  RECT frame{0, 0, scaled(kClientWidth), scaled(kClientHeight)};
  AdjustWindowRectEx(&frame, kWindowStyle, FALSE, 0);
  const SIZE size{frame.right - frame.left, frame.bottom - frame.top};
  const POINT at = centred_position(size);
  if (CreateWindowExW(0, kClassName, kCaption, kWindowStyle, at.x, at.y, size.cx, size.cy, nullptr,
                      nullptr, instance_, this) == nullptr) {
    throw std::runtime_error("the window cannot be created");
  }
  create_controls();
  SetWindowTextW(edt_ip, widen(form.settings.server).c_str());
  SetWindowTextW(edt_senha, widen(form.settings.password).c_str());
  behaviour_.controls_created();
  focus_ = Memo1;
}

Form1Window::~Form1Window() {
  if (window_ != nullptr) DestroyWindow(window_);
}

int Form1Window::scaled(int design) const {
  if (text_height_ == kDesignTextHeight) return design;
  return MulDiv(design, text_height_, kDesignTextHeight);
}

// Created in the focus order, which is the order Tab follows; labels and the bar take no focus.
void Form1Window::create_controls() {
  const HFONT font = window_font_.get();
  Memo1 = add_control(L"EDIT", kMemo1, {8, 263, 915, 263}, L"", kMemo, WS_EX_CLIENTEDGE, font);
  Button1 =
      add_control(L"BUTTON", kButton1, {359, 119, 170, 67}, L"conectar postgres", kButton, 0, font);
  edt_ip = add_control(L"EDIT", kEdtIp, {16, 33, 169, 21}, L"", kBox, WS_EX_CLIENTEDGE, font);
  edt_senha = add_control(L"EDIT", kEdtSenha, {16, 79, 169, 21}, L"", kBox | ES_PASSWORD,
                          WS_EX_CLIENTEDGE, font);
  Button3 = add_control(L"BUTTON", kButton3, {535, 119, 170, 67}, L"Sincronizar", kButton, 0, font);
  edt_usuario =
      add_control(L"EDIT", kEdtUsuario, {16, 142, 65, 21}, L"", kBox, WS_EX_CLIENTEDGE, font);
  edt_empresa =
      add_control(L"EDIT", kEdtEmpresa, {178, 142, 121, 21}, L"", kBox, WS_EX_CLIENTEDGE, font);

  add_label({207, 8, 678, 23}, L"Tarvelo Cupons - ArquivoMFD gerado na ECF - MenuFiscal 'Arq.MFD'",
            title_font_.get());
  add_label({16, 14, 55, 13}, L"IP Postgres", font);
  add_label({207, 37, 657, 23}, L"Copiar ArquivoMFD para mesma pasta desse Exe com nome: MFD.txt",
            title_font_.get());
  add_label({16, 60, 30, 13}, L"Senha", font);
  add_label({16, 124, 132, 19}, L"Codigo do Usuario", large_font_.get());
  add_label({178, 124, 138, 19}, L"Codigo da Empresa", large_font_.get());
  add_label({16, 184, 156, 19}, L"Qt.Cupons Inseridos: ", large_font_.get());
  LCupons = add_label({178, 184, 155, 19}, std::wstring(31, L' '), large_font_.get());
  barra = add_control(PROGRESS_CLASSW, kBarra, {8, 209, 915, 48}, L"", kChild, 0, nullptr);

  for (HWND box : {Memo1, edt_ip, edt_senha, edt_usuario, edt_empresa}) {
    SendMessageW(box, EM_SETLIMITTEXT, 0, 0);  // no length limit
  }
  // The common controls' own mask character is a bullet; the window shows "*".
  SendMessageW(edt_senha, EM_SETPASSWORDCHAR, L'*', 0);
  SetWindowSubclass(Memo1, memo_procedure, 1, 0);
}

HWND Form1Window::add_control(const wchar_t* kind, int id, const Design& design,
                              const std::wstring& text, DWORD style, DWORD extended_style,
                              HFONT font) {
  HWND control =
      CreateWindowExW(extended_style, kind, text.c_str(), style, scaled(design.left),
                      scaled(design.top), scaled(design.width), scaled(design.height), window_,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
  if (control == nullptr) throw std::runtime_error("a control of the window cannot be created");
  if (font != nullptr) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return control;
}

// A label takes its design position and sizes itself to its text.
HWND Form1Window::add_label(const Design& design, const std::wstring& text, HFONT font) {
  HWND label = add_control(L"STATIC", kLabel, design, text, kChild | SS_LEFT | SS_NOPREFIX, 0,
                           narrowed(font, text, scaled(design.width)));
  size_to_text(label);
  return label;
}

// The design's label widths are those of Tahoma; where the system's Tahoma (or the font that
// stands in for it) is wider, the label's font is condensed to the design width, so that no
// label runs into the control beside it or past the window's edge.
HFONT Form1Window::narrowed(HFONT font, const std::wstring& text, int width) {
  const int text_width = measure(font, &text).cx;
  if (text_width <= width) return font;
  LOGFONTW shape{};
  GetObjectW(font, sizeof(shape), &shape);
  const int average = measure(font, nullptr).cx;
  for (int percent = 100 * width / text_width; percent >= kNarrowestPercent; --percent) {
    shape.lfWidth = average * percent / 100;
    Font candidate(CreateFontIndirectW(&shape));
    if (candidate != nullptr && measure(candidate.get(), &text).cx <= width) {
      label_fonts_.push_back(std::move(candidate));
      return label_fonts_.back().get();
    }
  }
  return font;
}

void Form1Window::size_to_text(HWND label) {
  const auto font = reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0));
  const std::wstring text = window_text(label);
  const SIZE size = measure(font, &text);
  SetWindowPos(label, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
}

int Form1Window::run(int show) {
  ShowWindow(window_, show);
  UpdateWindow(window_);
  behaviour_.shown();
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) dispatch(message);
  return static_cast<int>(message.wParam);
}

void Form1Window::dispatch(MSG& message) {
  if (window_ != nullptr && IsDialogMessageW(window_, &message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

LRESULT Form1Window::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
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

LRESULT Form1Window::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wparam) == BN_CLICKED && LOWORD(wparam) == kButton1) behaviour_.Button1Click();
      if (HIWORD(wparam) == BN_CLICKED && LOWORD(wparam) == kButton3) behaviour_.Button3Click();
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

std::string Form1Window::server_text() { return narrow(window_text(edt_ip)); }

std::string Form1Window::password_text() { return narrow(window_text(edt_senha)); }

std::string Form1Window::empresa_text() { return narrow(window_text(edt_empresa)); }

std::string Form1Window::usuario_text() { return narrow(window_text(edt_usuario)); }

void Form1Window::clear_log() { SetWindowTextW(Memo1, L""); }

void Form1Window::append_log(const std::vector<std::string>& lines) {
  const int length = GetWindowTextLengthW(Memo1);
  std::wstring text;
  for (const std::string& line : lines) {
    if (length > 0 || !text.empty()) text += L"\r\n";
    text += widen(line);
  }
  SendMessageW(Memo1, EM_SETSEL, length, length);
  SendMessageW(Memo1, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

void Form1Window::show_progress(std::int64_t maximum, std::int64_t position) {
  const BarRange range = bar_range(maximum, position);
  SendMessageW(barra, PBM_SETRANGE32, 0, range.maximum);
  SendMessageW(barra, PBM_SETPOS, range.value, 0);
}

void Form1Window::set_count_text(const std::string& text) {
  SetWindowTextW(LCupons, widen(text).c_str());
  size_to_text(LCupons);
}

void Form1Window::enable_buttons(bool connect, bool run) {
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

void Form1Window::show_message(const std::string& text) { dialogs_.message(window_, widen(text)); }

void Form1Window::show_information(const std::string& text) { dialogs_.information(widen(text)); }

void Form1Window::show_error(const std::string& text) { dialogs_.error(widen(text)); }

void Form1Window::process_pending_messages() {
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
void Form1Window::show_waiting(const std::string& text) {
  try {
    const std::wstring caption = text.empty() ? kCaption : kCaption + (L" - " + widen(text));
    SetWindowTextW(window_, caption.c_str());
  } catch (...) {
    // Only an allocation can fail here; the caption then stays as it was.
  }
}

void Form1Window::close_window() {
  if (window_ != nullptr) PostMessageW(window_, WM_CLOSE, 0, 0);
}

}  // namespace tarvelo::win32
