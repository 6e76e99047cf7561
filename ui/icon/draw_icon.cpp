// Draws the application icon, a coupon strip in front of a database drum, into image files.
//   draw_icon SIZE FILE [SIZE FILE]...
// SIZE is a side in pixels, or for a .ico file a list of them (16,32,48,256): one icon file that
// holds the drawing at each size, as Windows picks among them for the title bar, the taskbar,
// Explorer's views and the Properties.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QStringList>
#include <QtEndian>
#include <cstdint>
#include <cstdio>
#include <vector>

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

void append16(QByteArray& bytes, std::uint16_t value) {
  const auto little = qToLittleEndian(value);
  bytes.append(reinterpret_cast<const char*>(&little), sizeof little);
}

void append32(QByteArray& bytes, std::uint32_t value) {
  const auto little = qToLittleEndian(value);
  bytes.append(reinterpret_cast<const char*>(&little), sizeof little);
}

// An icon image as the icon format holds one below 256 pixels: a bitmap header of twice the
// height, the 32-bit colours bottom-up (alpha not premultiplied), then the 1-bit mask of the
// fully transparent pixels, each of its rows padded to 32 bits, for systems that ignore alpha.
QByteArray bitmap_image(const QImage& drawn) {
  const QImage image = drawn.convertToFormat(QImage::Format_ARGB32);
  const int side = image.width();
  const int mask_row = ((side + 31) / 32) * 4;
  QByteArray bytes;
  append32(bytes, 40);
  append32(bytes, static_cast<std::uint32_t>(side));
  append32(bytes, static_cast<std::uint32_t>(2 * side));
  append16(bytes, 1);   // planes
  append16(bytes, 32);  // bits a pixel
  append32(bytes, 0);   // no compression
  append32(bytes, static_cast<std::uint32_t>(side * side * 4 + mask_row * side));
  for (int unused = 0; unused < 4; ++unused) append32(bytes, 0);
  for (int y = side - 1; y >= 0; --y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < side; ++x) append32(bytes, row[x]);
  }
  for (int y = side - 1; y >= 0; --y) {
    QByteArray mask(mask_row, '\0');
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < side; ++x) {
      if (qAlpha(row[x]) == 0) mask[x / 8] = static_cast<char>(mask[x / 8] | (0x80 >> (x % 8)));
    }
    bytes.append(mask);
  }
  return bytes;
}

// The 256-pixel image as PNG, which the icon format takes there since Windows Vista.
QByteArray png_image(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// An icon file of the drawing at each of `sizes` (1 to 256), smallest first.
bool write_icon(const std::vector<int>& sizes, const QString& name) {
  std::vector<QByteArray> images;
  for (const int size : sizes) {
    images.push_back(size == 256 ? png_image(draw(size)) : bitmap_image(draw(size)));
  }
  QByteArray file;
  append16(file, 0);
  append16(file, 1);  // an icon, not a cursor
  append16(file, static_cast<std::uint16_t>(sizes.size()));
  auto offset = static_cast<std::uint32_t>(6 + 16 * sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    // A side of 256 is written as 0.
    file.append(static_cast<char>(sizes[i] % 256));
    file.append(static_cast<char>(sizes[i] % 256));
    file.append(2, '\0');  // no palette, reserved
    append16(file, 1);
    append16(file, 32);
    append32(file, static_cast<std::uint32_t>(images[i].size()));
    append32(file, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const QByteArray& image : images) file.append(image);
  QFile out(name);
  return out.open(QIODevice::WriteOnly) && out.write(file) == file.size();
}

// Each size of a list such as 16,32,48,256, or none when one is not a side from 1 to 256.
std::vector<int> sizes_of(const QString& list) {
  std::vector<int> sizes;
  for (const QString& item : list.split(',')) {
    bool number = false;
    const int size = item.toInt(&number);
    if (!number || size <= 0 || size > 256) return {};
    sizes.push_back(size);
  }
  return sizes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc % 2 == 0) {
    std::fprintf(stderr, "usage: %s SIZE FILE [SIZE FILE]...\n", argv[0]);
    return 2;
  }
  for (int i = 1; i + 1 < argc; i += 2) {
    const QString name = QString::fromLocal8Bit(argv[i + 1]);
    const QString size_text = QString::fromLocal8Bit(argv[i]);
    bool written = false;
    if (name.endsWith(".ico", Qt::CaseInsensitive)) {
      const std::vector<int> sizes = sizes_of(size_text);
      written = !sizes.empty() && write_icon(sizes, name);
    } else {
      // The format follows the name, such as .png for the window on Linux.
      const int size = size_text.toInt();
      written = size > 0 && draw(size).save(name);
    }
    if (!written) {
      std::fprintf(stderr, "draw_icon: cannot write %s at size %s\n", argv[i + 1], argv[i]);
      return 1;
    }
  }
  return 0;
}
