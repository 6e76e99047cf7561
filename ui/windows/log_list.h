// Memo1 on Windows: the run's log in a list box that holds no data of its own (LBS_NODATA,
// owner-drawn rows of one height), each item a row of LogRows, which owns the text and wraps
// the lines at the box's width as the edit box did. An edit box lays out and copies its whole
// text at every append, so that a day's file of 200,000 lines took it hours; a list box draws
// only the rows in view, and its count is all it is told, so that the millionth line costs
// what the first did. A rich edit box, tried too, slowed as the edit box did.
//
// The operator scrolls it by keys and wheel, selects rows (click, Shift, Ctrl, Ctrl+A) and
// copies them (Ctrl+C, Ctrl+Insert, WM_COPY) as text, the rows of a line joined again.
#pragma once

#include <windows.h>

#include <array>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "ui/behaviour/log_rows.h"

namespace tarvelo::win32 {

class LogList {
 public:
  // The style of the list box that `LogList` takes over.
  static constexpr DWORD kStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | LBS_NODATA |
                                  LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT | LBS_EXTENDEDSEL;

  // Takes over `list`, a list box of kStyle that must outlive it, drawing in `font`, which must
  // outlive it too. Throws when the system refuses what it needs.
  LogList(HWND list, HFONT font);
  ~LogList();
  LogList(const LogList&) = delete;
  LogList& operator=(const LogList&) = delete;

  // Lines at the end; the last row is brought into view when it was in view before.
  void append(const std::vector<std::string>& lines);
  void clear();
  // What WM_DRAWITEM asks of one of its items.
  void draw(const DRAWITEMSTRUCT& item) const;
  // The selected rows onto the clipboard as text; false when the clipboard could not be had.
  bool copy() const;
  void select_all();

 private:
  struct DcDeleter {
    void operator()(HDC dc) const { DeleteDC(dc); }
  };
  using MemoryDc = std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter>;

  static LRESULT CALLBACK procedure(HWND list, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                    DWORD_PTR self);
  int advance(char32_t character);
  int rows_in_view() const;

  HWND list_;
  HFONT font_;
  // The font's character widths, measured once each.
  MemoryDc measuring_;
  std::array<int, 256> latin_widths_{};
  std::unordered_map<char32_t, int> other_widths_;
  int row_height_ = 1;
  LogRows rows_;
};

}  // namespace tarvelo::win32
