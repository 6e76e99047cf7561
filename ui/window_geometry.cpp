#include "ui/window_geometry.h"

#include <algorithm>
#include <cmath>

namespace tarvelo {

int scaled(int design, int measured_text_height) {
  if (measured_text_height == kDesignTextHeight) return design;
  return static_cast<int>(
      std::lround(static_cast<double>(design) * measured_text_height / kDesignTextHeight));
}

QRect scaled(const QRect& design, int measured_text_height) {
  return {scaled(design.left(), measured_text_height), scaled(design.top(), measured_text_height),
          scaled(design.width(), measured_text_height),
          scaled(design.height(), measured_text_height)};
}

QPoint centred_position(const QRect& desktop, const QSize& window) {
  const int left = desktop.left() + desktop.width() / 2 - window.width() / 2;
  const int top = desktop.top() + desktop.height() / 2 - window.height() / 2;
  return {std::max(left, desktop.left()), std::max(top, desktop.top())};
}

}  // namespace tarvelo
