// Memo1 of the Win32 window, a list box of LogList's rows, on the system's own controls (under
// wine here): what it holds, what it copies to the clipboard and where it scrolls.
#include "ui/windows/log_list.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/windows/wide_text.h"

namespace tarvelo::win32 {
namespace {

// Feeds lines to a LogList that drives a real list box, then checks the result through window
// messages and the clipboard. The fixture builds a parent window, a font and the list box for each
// test. Helpers generate lines of varied length, and compare what WM_COPY puts on the clipboard
// with the lines that went in. The clipboard is shared by the whole desktop, so each copy starts
// by emptying it.
struct WindowDeleter {
  void operator()(HWND window) const { DestroyWindow(window); }
};
using Window = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDeleter>;

struct FontDeleter {
  void operator()(HFONT font) const { DeleteObject(font); }
};

// Lets a failed CreateWindowExW throw from inside the constructor's initialiser list, so members
// already built are released and no test runs on a null window.
HWND created(HWND window) {
  if (window == nullptr) throw std::runtime_error("the system refused a window");
  return window;
}

// The clipboard's text, or "(none)".
std::string clipboard_text() {
  if (OpenClipboard(nullptr) == 0) return "(clipboard not open)";
  std::string text = "(none)";
  // The handle stays the clipboard's own: it is locked, copied out through narrow() and unlocked,
  // never freed.
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = narrow(wide);
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

void empty_clipboard() {
  if (OpenClipboard(nullptr) == 0) return;
  EmptyClipboard();
  CloseClipboard();
}

// Members are built in declaration order: list_ needs parent_, and log_ needs both list_ and
// font_, so log_ comes last and is destroyed first.
class LogListTest : public ::testing::Test {
 protected:
  LogListTest()
      : parent_(created(CreateWindowExW(0, L"STATIC", L"log", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480,
                                        nullptr, nullptr, nullptr, nullptr))),
        font_(
            CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma")),
        list_(created(CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"", LogList::kStyle, 0, 0, 400,
                                      200, parent_.get(), nullptr, nullptr, nullptr))),
        log_(list_, font_.get()) {}

  LRESULT count() const { return SendMessageW(list_, LB_GETCOUNT, 0, 0); }
  LRESULT top() const { return SendMessageW(list_, LB_GETTOPINDEX, 0, 0); }
  LRESULT rows_in_view() const {
    RECT client{};
    GetClientRect(list_, &client);
    // Integer division counts whole rows only; a row cut off at the bottom edge is left out.
    return client.bottom / SendMessageW(list_, LB_GETITEMHEIGHT, 0, 0);
  }
  std::string copied() {
    // Without this, text from an earlier copy would pass for the result of a WM_COPY that copied
    // nothing.
    empty_clipboard();
    SendMessageW(list_, WM_COPY, 0, 0);
    return clipboard_text();
  }

  Window parent_;
  std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter> font_;
  HWND list_;  // a child of parent_, destroyed with it
  LogList log_;
};

// Lines of every length up to several rows, with accented letters.
std::vector<std::string> lines_of_every_length(int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    std::string line = "linha " + std::to_string(i) + " ação";
    for (int word = 0; word < i % 40; ++word) line += " palavra" + std::to_string(word);
    lines.push_back(line);
  }
  return lines;
}

// Where two long texts part: "none" when they are the same.
std::string first_difference(const std::string& seen, const std::string& expected) {
  if (seen == expected) return "none";
  std::size_t at = 0;
  while (at < seen.size() && at < expected.size() && seen[at] == expected[at]) ++at;
  // For "abc" against "abd" this gives: at byte 2 of 3: "c" where "d" belongs. If one text is a
  // prefix of the other, its excerpt is empty.
  return "at byte " + std::to_string(at) + " of " + std::to_string(expected.size()) + ": \"" +
         seen.substr(at, 40) + "\" where \"" + expected.substr(at, 40) + "\" belongs";
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\r\n") + line;
  return text;
}

TEST_F(LogListTest, EveryLineIsCopiedBackWhole) {
  const std::vector<std::string> lines = lines_of_every_length(3000);
  // In pieces, as the window hands them over.
  for (std::size_t at = 0; at < lines.size(); at += 250) {
    // 3000 lines make 12 full pieces; a total that is not a multiple of 250 would take the last
    // range past the end.
    log_.append(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(at),
                                         lines.begin() + static_cast<std::ptrdiff_t>(at + 250)));
  }
  EXPECT_GT(count(), static_cast<LRESULT>(lines.size())) << "long lines wrap";
  EXPECT_EQ(copied(), "(none)") << "nothing selected";
  log_.select_all();
  EXPECT_EQ(first_difference(copied(), joined(lines)), "none");
}

TEST_F(LogListTest, SelectedRowsCopyWhatTheyShow) {
  const std::string line = lines_of_every_length(40).back();
  log_.append({line});
  ASSERT_GT(count(), 2) << "the line wraps";
  SendMessageW(list_, LB_SETSEL, TRUE, 0);
  const std::string first_row = copied();
  EXPECT_EQ(first_row.back(), ' ') << "a row ends after a blank: " << first_row;
  // Row 0 is deselected so that the next copy holds only the rows after it.
  SendMessageW(list_, LB_SETSEL, FALSE, 0);
  SendMessageW(list_, LB_SELITEMRANGE, TRUE, MAKELPARAM(1, count() - 1));
  // Plain concatenation matches only if rows of one line are copied with no line break between
  // them.
  EXPECT_EQ(first_row + copied(), line);
}

TEST_F(LogListTest, TheEndStaysInViewUnlessScrolledAway) {
  log_.append(lines_of_every_length(100));
  // The sum equals the row count only when the last row sits at the bottom of the view.
  EXPECT_EQ(top() + rows_in_view(), count());
  log_.append(lines_of_every_length(100));
  EXPECT_EQ(top() + rows_in_view(), count());

  // The operator reads higher up: new lines leave the view where it is.
  SendMessageW(list_, LB_SETTOPINDEX, 5, 0);
  log_.append(lines_of_every_length(100));
  EXPECT_EQ(top(), 5);
}

TEST_F(LogListTest, ClearedItHoldsNothing) {
  log_.append(lines_of_every_length(100));
  log_.clear();
  EXPECT_EQ(count(), 0);
  log_.select_all();
  EXPECT_EQ(copied(), "(none)");
  // A line added after clearing must come back alone, with no earlier text or leading line break.
  log_.append({"depois"});
  log_.select_all();
  EXPECT_EQ(copied(), "depois");
}

}  // namespace
}  // namespace tarvelo::win32
