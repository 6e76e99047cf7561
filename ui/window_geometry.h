// The window design's places and rules (ui/behaviour/form_design.h) in Qt's own types.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include "ui/behaviour/form_design.h"

namespace tarvelo {

using design::kDesignTextHeight;

QRect qt_rect(const design::Rect& rect);

inline int scaled(int length, int measured_text_height) {
  return design::scaled(length, measured_text_height);
}
QRect scaled(const QRect& place, int measured_text_height);
QPoint centred_position(const QRect& desktop, const QSize& window);

}  // namespace tarvelo
