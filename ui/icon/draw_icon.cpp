// Draws the application icon, a coupon strip in front of a database drum, into image files.
//   draw_icon SIZE FILE [SIZE FILE]...
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <cstdio>

namespace {

// The drawing is laid out on a 64-unit square and scaled to the size asked for.
constexpr double kUnits = 64.0;

void draw_drum(QPainter& painter) {
  const QColor body(0x1f, 0x5f, 0xa8);
  const QColor rim(0x4a, 0x8f, 0xd8);
  const QColor top(0x9c, 0xc8, 0xf4);
  const QRectF lid(24, 24, 36, 12);
  const QRectF base(24, 50, 36, 12);
  QPainterPath path;
  path.moveTo(lid.left(), lid.center().y());
  path.lineTo(base.left(), base.center().y());
  path.arcTo(base, 180, 180);
  path.lineTo(lid.right(), lid.center().y());
  path.closeSubpath();
  painter.setPen(QPen(body.darker(140), 1.5));
  painter.setBrush(body);
  painter.drawPath(path);
  // Two rings round the drum, like the platters of a disk.
  painter.setPen(QPen(rim, 2.0));
  painter.setBrush(Qt::NoBrush);
  for (double y : {34.0, 42.0}) painter.drawArc(QRectF(24, y, 36, 12), 180 * 16, 180 * 16);
  painter.setPen(QPen(body.darker(140), 1.5));
  painter.setBrush(top);
  painter.drawEllipse(lid);
}

void draw_coupon(QPainter& painter) {
  // A till receipt with a torn, zig-zag lower edge.
  QPainterPath paper;
  paper.moveTo(6, 3);
  paper.lineTo(34, 3);
  paper.lineTo(34, 44);
  for (int tooth = 0; tooth < 7; ++tooth) {
    const double right = 34 - 4.0 * tooth;
    paper.lineTo(right - 2, 47);
    paper.lineTo(right - 4, 44);
  }
  paper.closeSubpath();
  painter.setPen(QPen(QColor(0x55, 0x55, 0x55), 1.5));
  painter.setBrush(QColor(0xff, 0xfd, 0xf2));
  painter.drawPath(paper);
  painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 3.0, Qt::SolidLine, Qt::FlatCap));
  for (double y : {11.0, 19.0, 27.0}) painter.drawLine(QPointF(11, y), QPointF(29, y));
  painter.setPen(QPen(QColor(0x2e, 0x9e, 0x3e), 4.0, Qt::SolidLine, Qt::FlatCap));
  painter.drawLine(QPointF(11, 36), QPointF(22, 36));
}

QImage draw(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(size / kUnits, size / kUnits);
  draw_drum(painter);
  draw_coupon(painter);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc % 2 == 0) {
    std::fprintf(stderr, "usage: %s SIZE FILE [SIZE FILE]...\n", argv[0]);
    return 2;
  }
  for (int i = 1; i + 1 < argc; i += 2) {
    const int size = QString::fromLocal8Bit(argv[i]).toInt();
    // The format follows the name: .png for the window on Linux, .ico for the Win32 resource.
    if (size <= 0 || !draw(size).save(QString::fromLocal8Bit(argv[i + 1]))) {
      std::fprintf(stderr, "draw_icon: cannot write %s at size %s\n", argv[i + 1], argv[i]);
      return 1;
    }
  }
  return 0;
}
