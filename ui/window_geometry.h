// The window's geometry rules: design values scaled to the measured font, and the position on
// first showing.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace tarvelo {

// The window font's text height that the design values were drawn for.
inline constexpr int kDesignTextHeight = 13;

// A design length scaled by measured_text_height / 13, rounded; unchanged at 13.
int scaled(int design, int measured_text_height);
QRect scaled(const QRect& design, int measured_text_height);

// The window centred on the desktop (the rectangle spanning all screens), halvings truncated,
// and moved right or down onto the desktop where it would start left of or above it.
QPoint centred_position(const QRect& desktop, const QSize& window);

}  // namespace tarvelo
