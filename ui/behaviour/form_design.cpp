/*
 * Computes window geometry, label fonts and the Tab order from the design constants; screen and
 * font measurements come in as arguments, so no widget is touched here.
 */
#include "ui/behaviour/form_design.h"

#include <algorithm>
#include <cmath>

namespace tarvelo::design {

std::vector<Control> focus_order() {
  std::vector<Control> order;
  for (const Control& control : kControls) {
    if (control.focus > 0) order.push_back(control);
  }
  // kControls is in creation order, which differs: Memo1 is created last but has focus 1.
  std::sort(order.begin(), order.end(),
            [](const Control& a, const Control& b) { return a.focus < b.focus; });
  return order;
}

int scaled(int length, int measured_text_height) {
  if (measured_text_height == kDesignTextHeight) return length;
  // At a measured height of 16, a length of 21 gives 25.85, rounded to 26.
  return static_cast<int>(
      std::lround(static_cast<double>(length) * measured_text_height / kDesignTextHeight));
}

Rect scaled(const Rect& place, int measured_text_height) {
  return {scaled(place.left, measured_text_height), scaled(place.top, measured_text_height),
          scaled(place.width, measured_text_height), scaled(place.height, measured_text_height)};
}

Point centred_position(const Rect& desktop, const Size& window) {
  const int left = desktop.left + desktop.width / 2 - window.width / 2;
  const int top = desktop.top + desktop.height / 2 - window.height / 2;
  return {std::max(left, desktop.left), std::max(top, desktop.top)};
}

LabelFont narrowed_label_font(double points, int text_width, int width,
                              const std::function<int(const LabelFont&)>& width_at) {
  // A text 200 wide in a width of 150 starts at 75 percent; real glyph widths may not shrink in
  // proportion, so the loop measures and goes on down.
  LabelFont font{std::max(kNarrowestLabelPercent, width * 100 / text_width), points};
  for (;;) {
    if (width_at(font) <= width) return font;
    if (font.percent > kNarrowestLabelPercent) {
      --font.percent;
    } else if (font.points > 1) {
      font.points -= 0.5;
    } else {
      return font;
    }
  }
}

}  // namespace tarvelo::design
