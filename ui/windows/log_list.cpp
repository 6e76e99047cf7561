/*
 * Feeds a list box that stores no items from rows held beside it: appending adds lines to the rows
 * and then tells the box the new count, and the box asks for each row's text when it has to be
 * painted. Row wrapping depends on character widths measured here in the box's font, so the
 * constructor must fill the width table before lines are appended. A window subclass adds the copy
 * and select-all keys, and copying reads the selection from the box but the text from the rows.
 */
#include "ui/windows/log_list.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "ui/windows/wide_text.h"

namespace tarvelo::win32 {
namespace {

// Space between the box's edges and the text, as the edit box left it.
constexpr int kMargin = 2;
constexpr UINT_PTR kSubclassId = 1;

// The width the rows wrap at, with a margin on both sides: a client area 200 wide leaves 196. It
// is at least 1, even for a box with no width.
int text_width(HWND list) {
  RECT client{};
  GetClientRect(list, &client);
  return std::max<int>(client.right - client.left - 2 * kMargin, 1);
}

// The clipboard, open for as long as it lives.
class OpenClipboardScope {
 public:
  explicit OpenClipboardScope(HWND owner) : open_(OpenClipboard(owner) != 0) {}
  ~OpenClipboardScope() {
    if (open_) CloseClipboard();
  }
  OpenClipboardScope(const OpenClipboardScope&) = delete;
  OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;
  bool open() const { return open_; }

 private:
  bool open_;
};

struct GlobalDeleter {
  void operator()(void* memory) const { GlobalFree(memory); }
};

}  // namespace

// Both the callback given to rows_ and the subclass hold this object's address, so it must not
// move while they are in use.
LogList::LogList(HWND list, HFONT font)
    : list_(list),
      font_(font),
      measuring_(CreateCompatibleDC(nullptr)),
      rows_(text_width(list), [this](char32_t character) { return advance(character); }) {
  if (measuring_ == nullptr) throw std::runtime_error("the log cannot measure its text");
  // The font stays selected for the life of the device context, because advance() measures with it
  // later.
  SelectObject(measuring_.get(), font_);
  if (GetCharWidth32W(measuring_.get(), 0, 255, latin_widths_.data()) == 0) {
    throw std::runtime_error("the log cannot measure its text");
  }
  TEXTMETRICW metrics{};
  GetTextMetricsW(measuring_.get(), &metrics);
  // Never 0, since rows_in_view() divides by it.
  row_height_ = std::max<int>(metrics.tmHeight, 1);
  SendMessageW(list_, LB_SETITEMHEIGHT, 0, row_height_);
  SetWindowSubclass(list_, procedure, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
}

LogList::~LogList() {
  // The box may already be gone, as when its parent was destroyed first; WM_NCDESTROY has then
  // removed the subclass.
  if (IsWindow(list_)) RemoveWindowSubclass(list_, procedure, kSubclassId);
}

// Widths below 256 come from the table; others are measured at first use and remembered.
int LogList::advance(char32_t character) {
  if (character < latin_widths_.size()) return latin_widths_[character];
  if (const auto known = other_widths_.find(character); known != other_widths_.end()) {
    return known->second;
  }
  int width = 0;
  if (character < 0x10000) {
    GetCharWidth32W(measuring_.get(), character, character, &width);
  } else {
    // Characters beyond 16 bits are measured as a surrogate pair: U+1F600 gives offset 0xF600,
    // hence 0xD83D and 0xDE00.
    const char32_t offset = character - 0x10000;
    const wchar_t pair[] = {static_cast<wchar_t>(0xD800 + (offset >> 10)),
                            static_cast<wchar_t>(0xDC00 + (offset & 0x3FF))};
    SIZE size{};
    GetTextExtentPoint32W(measuring_.get(), pair, 2, &size);
    width = size.cx;
  }
  other_widths_.emplace(character, width);
  return width;
}

// Counts whole rows: a height of 100 with rows of 13 gives 7.
int LogList::rows_in_view() const {
  RECT client{};
  GetClientRect(list_, &client);
  return std::max<int>((client.bottom - client.top) / row_height_, 1);
}

void LogList::append(const std::vector<std::string>& lines) {
  // Read before the rows grow, to tell whether the end was in view: with 100 rows, 10 in view and
  // top row 90, it was. After 20 more rows the top becomes 110.
  const auto before = static_cast<LRESULT>(rows_.rows());
  const LRESULT top = SendMessageW(list_, LB_GETTOPINDEX, 0, 0);
  const bool end_in_view = top + rows_in_view() >= before;
  for (const std::string& line : lines) rows_.append(line);
  const auto count = static_cast<WPARAM>(rows_.rows());
  if (SendMessageW(list_, LB_SETCOUNT, count, 0) == LB_ERRSPACE) throw std::bad_alloc();
  if (end_in_view && count > static_cast<WPARAM>(rows_in_view())) {
    SendMessageW(list_, LB_SETTOPINDEX, count - static_cast<WPARAM>(rows_in_view()), 0);
  }
}

void LogList::clear() {
  // The box is emptied first, so that it never counts items whose rows are gone.
  SendMessageW(list_, LB_RESETCONTENT, 0, 0);
  rows_.clear();
}

void LogList::draw(const DRAWITEMSTRUCT& item) const {
  RECT place = item.rcItem;
  // An empty box, or only the focus moving: the focus rectangle is drawn by inverting.
  if (item.itemID == static_cast<UINT>(-1) || item.itemAction == ODA_FOCUS) {
    if (item.itemState & ODS_FOCUS || item.itemAction == ODA_FOCUS) DrawFocusRect(item.hDC, &place);
    return;
  }
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  FillRect(item.hDC, &place, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetTextColor(item.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  SetBkMode(item.hDC, TRANSPARENT);
  // The device context is the caller's, so its former font is put back below.
  const HGDIOBJ old = SelectObject(item.hDC, font_);
  try {
    const std::wstring text = widen(rows_.row_text(item.itemID));
    place.left += kMargin;
    DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &place,
              DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
  } catch (...) {
    // Only an allocation can fail here; the row stays blank until it is drawn again.
  }
  SelectObject(item.hDC, old);
  if (item.itemState & ODS_FOCUS) DrawFocusRect(item.hDC, &item.rcItem);
}

// An empty selection counts as success and leaves the clipboard untouched.
bool LogList::copy() const {
  const LRESULT count = SendMessageW(list_, LB_GETSELCOUNT, 0, 0);
  if (count <= 0) return true;
  std::vector<int> selected(static_cast<std::size_t>(count));
  const LRESULT got = SendMessageW(list_, LB_GETSELITEMS, static_cast<WPARAM>(count),
                                   reinterpret_cast<LPARAM>(selected.data()));
  if (got <= 0) return true;
  selected.resize(static_cast<std::size_t>(got));
  std::sort(selected.begin(), selected.end());
  const std::vector<std::size_t> rows(selected.begin(), selected.end());
  // The system's line break, so that every program the text is pasted into takes it as lines.
  const std::wstring text = widen(rows_.text_of(rows, "\r\n"));

  // The extra character is the terminating null that CF_UNICODETEXT needs.
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  std::unique_ptr<void, GlobalDeleter> memory(GlobalAlloc(GMEM_MOVEABLE, bytes));
  if (memory == nullptr) throw std::bad_alloc();
  void* locked = GlobalLock(memory.get());
  if (locked == nullptr) throw std::bad_alloc();
  std::memcpy(locked, text.c_str(), bytes);
  GlobalUnlock(memory.get());
  // Opened once the text is ready, so that a failed allocation leaves the old contents in place
  // and other programs wait less.
  const OpenClipboardScope clipboard(list_);
  if (!clipboard.open() || EmptyClipboard() == 0) return false;
  // Once the clipboard has it, it is the clipboard's to free.
  if (SetClipboardData(CF_UNICODETEXT, memory.get()) == nullptr) return false;
  memory.release();
  return true;
}

void LogList::select_all() { SendMessageW(list_, LB_SETSEL, TRUE, -1); }

LRESULT CALLBACK LogList::procedure(HWND list, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                    DWORD_PTR self) {
  auto& log = *reinterpret_cast<LogList*>(self);
  switch (message) {
    case WM_KEYDOWN:
      // A key held down makes the state negative.
      if (GetKeyState(VK_CONTROL) >= 0) break;
      if (wparam == 'C' || wparam == VK_INSERT) {
        SendMessageW(list, WM_COPY, 0, 0);
        return 0;
      }
      if (wparam == 'A') {
        log.select_all();
        return 0;
      }
      break;
    case WM_COPY:
      // Nothing may leave a window procedure by an exception; a copy that fails, as one that
      // finds the clipboard held by another program, only sounds.
      try {
        if (!log.copy()) MessageBeep(MB_ICONWARNING);
      } catch (...) {
        MessageBeep(MB_ICONWARNING);
      }
      return 0;
    case WM_NCDESTROY:
      // Removed while the handle is still valid; the message then goes on to the box.
      RemoveWindowSubclass(list, procedure, kSubclassId);
      break;
  }
  return DefSubclassProc(list, message, wparam, lparam);
}

}  // namespace tarvelo::win32
