/*
 * Converts between Qt's geometry types and the design's, leaving the scaling and centring
 * arithmetic to the design functions.
 */
#include "ui/window_geometry.h"

namespace tarvelo {

QRect qt_rect(const design::Rect& rect) { return {rect.left, rect.top, rect.width, rect.height}; }

QRect scaled(const QRect& place, int measured_text_height) {
  // Passes width and height because QRect::right() is left() + width() - 1, one short of the edge.
  return qt_rect(
      design::scaled(design::Rect{place.left(), place.top(), place.width(), place.height()},
                     measured_text_height));
}

QPoint centred_position(const QRect& desktop, const QSize& window) {
  const design::Point at =
      design::centred_position({desktop.left(), desktop.top(), desktop.width(), desktop.height()},
                               {window.width(), window.height()});
  return {at.x, at.y};
}

}  // namespace tarvelo
