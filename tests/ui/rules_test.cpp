// The window's rules that need no window: the application title, what the progress bar is
// given, the scaling of design lengths and the position on first showing.
#include <QTest>
#include <cstdint>
#include <limits>

#include "ui/application_title.h"
#include "ui/behaviour/progress_range.h"
#include "ui/window_geometry.h"

namespace tarvelo::testing {
namespace {

constexpr qint64 kInt64Max = std::numeric_limits<qint64>::max();
constexpr int kIntMax = std::numeric_limits<int>::max();

}  // namespace

// Qt Test runs each slot once for every row that its `_data` slot adds. A `QFETCH` finds its
// column by name and type, so both must match the `addColumn` call.
class RulesTest : public QObject {
  Q_OBJECT

 private slots:
  void application_title_data();
  void application_title();
  void bar_range_data();
  void bar_range();
  void scaled_data();
  void scaled();
  void centred_position_data();
  void centred_position();
};

// The title is the name up to its first full stop, with the first character kept and the rest in
// lower case: "Abc.Def.exe" gives "Abc", "ABCTOOL" gives "Abctool". A name that starts with the
// full stop gives an empty title.
void RulesTest::application_title_data() {
  QTest::addColumn<QString>("file_name");
  QTest::addColumn<QString>("title");
  QTest::newRow("program") << "TarveloMFD"
                           << "Tarvelomfd";
  QTest::newRow("two full stops") << "Abc.Def.exe"
                                  << "Abc";
  QTest::newRow("one full stop") << "Abc.Def"
                                 << "Abc";
  QTest::newRow("capitals") << "ABCTOOL.EXE"
                            << "Abctool";
  QTest::newRow("capitals, no suffix") << "ABCTOOL"
                                       << "Abctool";
  QTest::newRow("first left as it is") << "tarvelo-sync"
                                       << "tarvelo-sync";
  QTest::newRow("one character") << "x"
                                 << "x";
  QTest::newRow("full stop first") << ".hidden"
                                   << "";
  QTest::newRow("beyond ASCII") << "ÉCRAN.exe"
                                << "Écran";
}

void RulesTest::application_title() {
  QFETCH(QString, file_name);
  QFETCH(QString, title);
  // Qualified, because inside the class the plain name means this slot, not the function under
  // test.
  QCOMPARE(tarvelo::application_title(file_name), title);
}

// A maximum below 1 becomes 1 with the value 0, and a position past the end is held at the
// maximum. Beyond int, both numbers are divided by the same step: four times `kIntMax` is divided
// by 4, so a position of twice `kIntMax` becomes `kIntMax / 2` and the bar still stands halfway.
void RulesTest::bar_range_data() {
  QTest::addColumn<qint64>("maximum");
  QTest::addColumn<qint64>("position");
  QTest::addColumn<int>("bar_maximum");
  QTest::addColumn<int>("bar_value");
  QTest::newRow("empty file") << qint64{0} << qint64{0} << 1 << 0;
  QTest::newRow("empty file, old position") << qint64{0} << qint64{7} << 1 << 0;
  QTest::newRow("start") << qint64{100} << qint64{0} << 100 << 0;
  QTest::newRow("middle") << qint64{100} << qint64{40} << 100 << 40;
  QTest::newRow("end") << qint64{100} << qint64{100} << 100 << 100;
  QTest::newRow("past the end") << qint64{100} << qint64{150} << 100 << 100;
  QTest::newRow("negative") << qint64{-5} << qint64{-1} << 1 << 0;
  QTest::newRow("int's largest") << qint64{kIntMax} << qint64{kIntMax} << kIntMax << kIntMax;
  QTest::newRow("beyond int") << qint64{kIntMax} * 4 << qint64{kIntMax} * 2 << kIntMax
                              << kIntMax / 2;
  // 2^63 - 1 is divided by 2^32 + 3, the least step that brings it within int.
  QTest::newRow("largest") << kInt64Max << kInt64Max / 2 << int(kInt64Max / 4294967299)
                           << int(kInt64Max / 2 / 4294967299);
}

void RulesTest::bar_range() {
  QFETCH(qint64, maximum);
  QFETCH(qint64, position);
  QFETCH(int, bar_maximum);
  QFETCH(int, bar_value);
  const BarRange range = tarvelo::bar_range(maximum, position);
  QCOMPARE(range.maximum, bar_maximum);
  QCOMPARE(range.value, bar_value);
  // Qt shows a bar with the range 0 to 0 as a busy indicator, so the maximum must stay positive
  // for any input.
  QVERIFY(range.maximum > 0);
}

// A length grows by the measured text height over the design's 13, rounded to the nearest pixel:
// 933 * 16 / 13 is 1148.3 and gives 1148, and 534 * 12 / 13 is 492.9 and gives 493.
void RulesTest::scaled_data() {
  QTest::addColumn<int>("design");
  QTest::addColumn<int>("measured");
  QTest::addColumn<int>("length");
  QTest::newRow("design font") << 933 << 13 << 933;
  QTest::newRow("larger font") << 933 << 16 << 1148;
  QTest::newRow("smaller font") << 534 << 12 << 493;
  QTest::newRow("double") << 21 << 26 << 42;
  QTest::newRow("zero") << 0 << 16 << 0;
}

void RulesTest::scaled() {
  QFETCH(int, design);
  QFETCH(int, measured);
  QFETCH(int, length);
  QCOMPARE(tarvelo::scaled(design, measured), length);
}

// Each half is truncated before the subtraction: 1280 / 2 - 933 / 2 is 640 - 466 = 174, where
// halving the difference of 347 would give 173. The result is counted from the desktop's corner,
// so it may be negative (-1920 + 1920 - 466 = -466). When the window is the larger, 400 - 466
// would put it outside, and the desktop's own left and top are used instead.
void RulesTest::centred_position_data() {
  QTest::addColumn<QRect>("desktop");
  QTest::addColumn<QSize>("window");
  QTest::addColumn<QPoint>("position");
  QTest::newRow("one screen") << QRect(0, 0, 1280, 800) << QSize(933, 534) << QPoint(174, 133);
  QTest::newRow("odd sizes truncated")
      << QRect(0, 0, 1025, 769) << QSize(933, 534) << QPoint(46, 117);
  QTest::newRow("two screens side by side")
      << QRect(0, 0, 3840, 1080) << QSize(933, 534) << QPoint(1454, 273);
  QTest::newRow("screen left of the primary")
      << QRect(-1920, 0, 3840, 1080) << QSize(933, 534) << QPoint(-466, 273);
  QTest::newRow("desktop smaller than the window")
      << QRect(0, 0, 800, 480) << QSize(933, 534) << QPoint(0, 0);
  QTest::newRow("smaller, away from the origin")
      << QRect(100, 50, 800, 480) << QSize(933, 534) << QPoint(100, 50);
}

void RulesTest::centred_position() {
  QFETCH(QRect, desktop);
  QFETCH(QSize, window);
  QFETCH(QPoint, position);
  QCOMPARE(tarvelo::centred_position(desktop, window), position);
}

}  // namespace tarvelo::testing

// These rules work on plain values, so no application object is made.
QTEST_APPLESS_MAIN(tarvelo::testing::RulesTest)

#include "rules_test.moc"
