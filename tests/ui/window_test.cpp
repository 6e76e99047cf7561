// The main window driven through its controls, with dialogs that record what they show.
#include <QClipboard>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <chrono>
#include <exception>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "mfd/decoder.h"
#include "tests/support/clean_run.h"
#include "tests/support/mfd_generator.h"
#include "tests/support/mfd_lines.h"
#include "tests/support/stored_rows.h"
#include "tests/support/tcp_relay.h"
#include "tests/ui/recording_dialogs.h"
#include "tests/ui/window_fixture.h"
#include "ui/application.h"
#include "ui/window_geometry.h"

namespace tarvelo::testing {
namespace {

const QString kPasswordRefused = "password authentication failed for user \"postgres\"";

// One string for each dialog, so a single comparison checks kind, text, order and number.
QStringList described(const std::vector<ShownDialog>& shown) {
  QStringList lines;
  for (const ShownDialog& dialog : shown) lines << dialog.kind + ": " + dialog.text;
  return lines;
}

// Both tables as a failed comparison shows them.
QString rows_text(const StoredRows& rows) {
  std::ostringstream out;
  PrintTo(rows, &out);
  return QString::fromStdString(out.str());
}

// Empty parts are skipped, so a line break at the end adds no entry; an empty line in the memo
// would go unnoticed too.
QStringList memo_lines(QPlainTextEdit* memo) {
  return memo->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Only `coo` is set; the other fields keep the defaults of `CouponFields`.
std::string coupon_line(const std::string& coo) {
  CouponFields coupon;
  coupon.coo = coo;
  return e14_line(coupon);
}

// Items belong to a coupon by `coo`, so a test gives an item the same value as its coupon's line.
std::string item_line(const std::string& coo, const std::string& item) {
  ItemFields fields;
  fields.coo = coo;
  fields.item = item;
  return e15_line(fields);
}

// The expected text is made by decoding the line and passing it to `texto_log`. The run test
// therefore checks which lines reach the memo and in what order, not a fixed wording.
QString log_of_coupon(const std::string& line) {
  return QString::fromStdString(texto_log(decodifica_cupom(line)));
}

QString log_of_item(const std::string& line) {
  return QString::fromStdString(texto_log(decodifica_item(line)));
}

// The memo's row, counted from its first, that holds the character at `position`.
int row_of(QPlainTextEdit* memo, int position) {
  const QTextBlock block = memo->document()->findBlock(position);
  int row = 0;
  for (QTextBlock before = memo->document()->begin(); before != block; before = before.next()) {
    row += before.layout()->lineCount();
  }
  return row + block.layout()->lineForTextPosition(position - block.position()).lineNumber();
}

// What the pointer shows over the program's windows: the busy cursor, the usual one of each
// widget, or another one put over them all.
QString cursor_shown() {
  const QCursor* cursor = QGuiApplication::overrideCursor();
  if (cursor == nullptr) return "usual";
  return cursor->shape() == Qt::WaitCursor ? "busy" : "another one";
}

// Fails in its event handler with whatever `fail` throws.
class FailingObject : public QObject {
 public:
  explicit FailingObject(std::function<void()> fail) : fail_(std::move(fail)) {}
  bool event(QEvent* event) override {
    // Other event types go on to `QObject`, so the object fails only when a test sends it
    // `QEvent::User`.
    if (event->type() == QEvent::User) fail_();
    return QObject::event(event);
  }

 private:
  std::function<void()> fail_;
};

}  // namespace

class WindowTest : public QObject {
  Q_OBJECT

 public:
  explicit WindowTest(Application& app) : app_(app) {}

 private slots:
  // Qt Test calls this after each test function and each data row, also when a check failed. The
  // recorder is a local of the slot and is gone by then, so the application must not keep its
  // address.
  void cleanup() { app_.replace_dialogs(nullptr); }

  void starts_not_connected();
  void controls_at_their_design_places_data();
  void controls_at_their_design_places();
  void boxes_drawn_whole_beside_the_labels_data();
  void boxes_drawn_whole_beside_the_labels();
  void focus_order_data();
  void focus_order();
  void connect_shows_message_then_enables_run();
  void refused_password_goes_to_error_box();
  void run_through_clicks();
  void run_whose_file_is_missing_goes_to_error_box();
  void long_log_reads_copies_and_scrolls_as_lines();
  void close_during_run_waits_for_its_end();
  void server_lost_during_run_leaves_window_usable();
  void run_waits_for_another_run_and_stays_responsive();
  void connect_to_a_silent_server_stays_responsive();
  void window_run_against_console_run();
  void progress_bar_takes_any_maximum();
  void error_box_text_data();
  void error_box_text();

 private:
  // Dialogs of both the window and the application's failure handling.
  void record_dialogs(RecordingDialogs& dialogs) { app_.replace_dialogs(&dialogs); }

  Application& app_;
};

// The state before any click: nothing connected, the run button disabled, the focus in the memo,
// and the server's address and password already in their boxes.
void WindowTest::starts_not_connected() {
  RecordingDialogs dialogs;
  WindowFixture window(dialogs);
  TForm1& form = window.form();

  QCOMPARE(form.windowTitle(), QString("Tarvelo Cupons"));
  QVERIFY(!(form.windowFlags() & Qt::WindowMinimizeButtonHint));
  QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
  QVERIFY(form.windowFlags() & Qt::WindowCloseButtonHint);
  // Equal limits mean that the window cannot be resized.
  QCOMPARE(form.minimumSize(), form.maximumSize());

  QVERIFY(window.find<QPushButton>("Button1")->isEnabled());
  QVERIFY(!window.find<QPushButton>("Button3")->isEnabled());
  QCOMPARE(QApplication::focusWidget(), window.find<QPlainTextEdit>("Memo1"));

  auto* senha = window.find<QLineEdit>("edt_senha");
  const QString password = QString::fromStdString(window.database().server().password);
  // An empty password would let the two checks below pass without showing anything.
  QVERIFY(!password.isEmpty());
  QCOMPARE(senha->text(), password);
  // One '*' for each character: the box holds the real text but does not display it.
  QCOMPARE(senha->displayText(), QString(password.size(), QLatin1Char('*')));
  QCOMPARE(window.find<QLineEdit>("edt_ip")->text(),
           QString::fromStdString(window.database().server().host));
  QCOMPARE(window.find<QLineEdit>("edt_ip")->displayText(),
           window.find<QLineEdit>("edt_ip")->text());
  QCOMPARE(window.find<QLineEdit>("edt_usuario")->text(), QString());
  QCOMPARE(window.find<QLineEdit>("edt_empresa")->text(), QString());

  // The count label starts as 31 blanks, not as an empty text.
  QCOMPARE(window.find<QLabel>("LCupons")->text(), QString(31, QLatin1Char(' ')));
  auto* barra = window.find<QProgressBar>("barra");
  QCOMPARE(barra->minimum(), 0);
  QCOMPARE(barra->maximum(), 100);
  QCOMPARE(barra->value(), 0);
  QCOMPARE(window.find<QPlainTextEdit>("Memo1")->toPlainText(), QString());

  // No default or cancel button: Enter and Esc in a box press nothing.
  auto* ip = window.find<QLineEdit>("edt_ip");
  ip->setFocus();
  QTest::keyClick(ip, Qt::Key_Return);
  QTest::keyClick(ip, Qt::Key_Escape);
  QVERIFY(dialogs.shown.empty());
  QVERIFY(!window.find<QPushButton>("Button3")->isEnabled());
  // Esc would have hidden a window that treats it as cancel.
  QVERIFY(form.isVisible());
}

// Places are in the pixels of the design font and are scaled in the test. `points` and `bold` are
// checked on each control, `text` only on labels and buttons, so the boxes, the bar and the memo
// leave it empty.
void WindowTest::controls_at_their_design_places_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("design");
  QTest::addColumn<int>("points");
  QTest::addColumn<bool>("bold");
  QTest::addColumn<QString>("text");
  QTest::newRow("Label6") << "Label6" << QRect(207, 8, 678, 23) << 14 << true
                          << "Tarvelo Cupons - ArquivoMFD gerado na ECF - MenuFiscal 'Arq.MFD'";
  QTest::newRow("Label1") << "Label1" << QRect(16, 14, 55, 13) << 8 << false << "IP Postgres";
  QTest::newRow("edt_ip") << "edt_ip" << QRect(16, 33, 169, 21) << 8 << false << "";
  QTest::newRow("Label5") << "Label5" << QRect(207, 37, 657, 23) << 14 << true
                          << "Copiar ArquivoMFD para mesma pasta desse Exe com nome: MFD.txt";
  QTest::newRow("Label2") << "Label2" << QRect(16, 60, 30, 13) << 8 << false << "Senha";
  QTest::newRow("edt_senha") << "edt_senha" << QRect(16, 79, 169, 21) << 8 << false << "";
  QTest::newRow("Button1") << "Button1" << QRect(359, 119, 170, 67) << 8 << false
                           << "conectar postgres";
  QTest::newRow("Button3") << "Button3" << QRect(535, 119, 170, 67) << 8 << false << "Sincronizar";
  QTest::newRow("Label4") << "Label4" << QRect(16, 124, 132, 19) << 12 << false
                          << "Codigo do Usuario";
  QTest::newRow("Label7") << "Label7" << QRect(178, 124, 138, 19) << 12 << false
                          << "Codigo da Empresa";
  QTest::newRow("edt_usuario") << "edt_usuario" << QRect(16, 142, 65, 21) << 8 << false << "";
  QTest::newRow("edt_empresa") << "edt_empresa" << QRect(178, 142, 121, 21) << 8 << false << "";
  QTest::newRow("Label3") << "Label3" << QRect(16, 184, 156, 19) << 12 << false
                          << "Qt.Cupons Inseridos: ";
  QTest::newRow("LCupons") << "LCupons" << QRect(178, 184, 155, 19) << 12 << false
                           << QString(31, QLatin1Char(' '));
  QTest::newRow("barra") << "barra" << QRect(8, 209, 915, 48) << 8 << false << "";
  QTest::newRow("Memo1") << "Memo1" << QRect(8, 263, 915, 263) << 8 << false << "";
}

// One window is built per row. With a text height of 16, for example, the form must be 1148 by
// 657, from 933 * 16 / 13 and 534 * 16 / 13.
void WindowTest::controls_at_their_design_places() {
  QFETCH(QString, name);
  QFETCH(QRect, design);
  QFETCH(int, points);
  QFETCH(bool, bold);
  QFETCH(QString, text);
  RecordingDialogs dialogs;
  WindowFixture window(dialogs);
  // Measured from the form's own font, so the expected places follow whatever font the machine
  // supplies.
  const int text_height = QFontMetrics(window.form().font()).height();
  QCOMPARE(window.form().size(), QSize(scaled(933, text_height), scaled(534, text_height)));

  // The temporary that holds the Latin-1 name lives until the end of this statement, which is long
  // enough for `find`.
  auto* control = window.find<QWidget>(name.toLatin1().constData());
  const QRect expected = scaled(design, text_height);
  QCOMPARE(control->font().pointSize(), points);
  QCOMPARE(control->font().bold(), bold);
  if (auto* label = qobject_cast<QLabel*>(control)) {
    QCOMPARE(label->text(), text);
    QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    QCOMPARE(label->pos(), expected.topLeft());
    // Sized to its text, and never wider than the design, so it runs into nothing.
    QCOMPARE(label->size(), label->sizeHint());
    // The label's width may differ from the design's as fonts differ, so only the upper limit is
    // checked, and a failure prints the width found.
    QVERIFY2(label->width() <= expected.width(), qPrintable(QString::number(label->width())));
  } else {
    QCOMPARE(control->geometry(), expected);
    if (auto* button = qobject_cast<QPushButton*>(control)) {
      QCOMPARE(button->text(), text);
      QVERIFY(!button->isDefault());
      QVERIFY(!button->autoDefault());
    }
  }
}

void WindowTest::boxes_drawn_whole_beside_the_labels_data() {
  QTest::addColumn<QString>("name");
  // In the design, edt_usuario and edt_empresa start a pixel above the bottom of the 12 pt label
  // over each.
  for (const char* name : {"edt_ip", "edt_senha", "edt_usuario", "edt_empresa"}) {
    QTest::newRow(name) << name;
  }
}

// A label is drawn beneath every other control, as the form of the design paints it on itself:
// the top line of each box's frame shows whole, whatever label reaches into it.
void WindowTest::boxes_drawn_whole_beside_the_labels() {
  QFETCH(QString, name);
  RecordingDialogs dialogs;
  WindowFixture window(dialogs);
  const QImage shown = window.form().grab().toImage();
  const QRect box = window.find<QLineEdit>(name.toLatin1().constData())->geometry();
  const QColor background = window.form().palette().color(QPalette::Window);
  // Along the frame's top line, short of its rounded corners.
  int covered = 0;
  for (int x = box.left() + 2; x <= box.right() - 2; ++x) {
    covered += QColor(shown.pixel(x, box.top())) == background;
  }
  QCOMPARE(covered, 0);
}

// Both lists end with the control they began with, so the step from the last control back to the
// first is checked as well. A disabled Button3 is passed over.
void WindowTest::focus_order_data() {
  QTest::addColumn<bool>("connected");
  QTest::addColumn<QStringList>("order");
  QTest::newRow("Button3 disabled")
      << false << QStringList{"Memo1",       "Button1",     "edt_ip", "edt_senha",
                              "edt_usuario", "edt_empresa", "Memo1"};
  QTest::newRow("Button3 enabled")
      << true << QStringList{"Memo1",   "Button1",     "edt_ip",      "edt_senha",
                             "Button3", "edt_usuario", "edt_empresa", "Memo1"};
}

void WindowTest::focus_order() {
  QFETCH(bool, connected);
  QFETCH(QStringList, order);
  RecordingDialogs dialogs;
  WindowFixture window(dialogs);
  if (connected) {
    QTest::mouseClick(window.find<QPushButton>("Button1"), Qt::LeftButton);
    QVERIFY(window.find<QPushButton>("Button3")->isEnabled());
    // The walk must start at the first name of the list, and clicking Button1 may have moved the
    // focus.
    window.find<QPlainTextEdit>("Memo1")->setFocus();
  }
  // The starting control counts as the first entry, so the loop presses Tab one time fewer than
  // the list is long: six times with Button3 disabled, seven with it enabled.
  QStringList seen{QApplication::focusWidget()->objectName()};
  for (int i = 1; i < order.size(); ++i) {
    // The first Tab goes to the memo itself, which has to pass it on and not take it as text.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    seen << QApplication::focusWidget()->objectName();
    // A box reached by Tab has its whole text selected.
    if (auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
      QCOMPARE(box->selectedText(), box->text());
    }
  }
  QCOMPARE(seen, order);
}

void WindowTest::connect_shows_message_then_enables_run() {
  RecordingDialogs dialogs;
  WindowFixture window(dialogs);
  auto* run = window.find<QPushButton>("Button3");
  // Starts as true, so the check below also fails if the hook never ran.
  bool enabled_while_open = true;
  // Runs inside the dialog call, before the window's code goes on, and so sees the button as the
  // operator would.
  dialogs.while_open = [&](const ShownDialog&) { enabled_while_open = run->isEnabled(); };

  QTest::mouseClick(window.find<QPushButton>("Button1"), Qt::LeftButton);
  QCOMPARE(described(dialogs.shown), QStringList{"message: conectado com sucesso"});
  QVERIFY(!enabled_while_open);
  QVERIFY(run->isEnabled());

  // Again, by the keyboard: conecta once more with the texts as they stand, by Space and by
  // Enter on the focused button.
  auto* connect = window.find<QPushButton>("Button1");
  connect->setFocus();
  for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
    // Cleared for each key, so that every press has to give exactly one connect.
    dialogs.shown.clear();
    QTest::keyClick(connect, key);
    QCOMPARE(described(dialogs.shown), QStringList{"message: conectado com sucesso"});
  }
}

void WindowTest::refused_password_goes_to_error_box() {
  RecordingDialogs dialogs;
  // The window and the application's failure handling report to one recorder, so it holds every
  // dialog in the order shown, whichever of the two opened it.
  record_dialogs(dialogs);
  WindowFixture window(dialogs);
  auto* senha = window.find<QLineEdit>("edt_senha");
  // The fixture has put the right password in the box, and typed text would be added to it.
  senha->clear();
  QTest::keyClicks(senha, "not-the-password");
  QTest::mouseClick(window.find<QPushButton>("Button1"), Qt::LeftButton);

  // The message ends in a double quote, whose code is below that of the full stop.
  QCOMPARE(described(dialogs.shown), QStringList{"error: " + kPasswordRefused});
  QVERIFY(!window.find<QPushButton>("Button3")->isEnabled());

  // The window carries on: the right password connects.
  dialogs.shown.clear();
  senha->setText(QString::fromStdString(window.database().server().password));
  QTest::mouseClick(window.find<QPushButton>("Button1"), Qt::LeftButton);
  QCOMPARE(described(dialogs.shown), QStringList{"message: conectado com sucesso"});
  QVERIFY(window.find<QPushButton>("Button3")->isEnabled());
}

// A whole run by way of the controls. Of the six lines two are coupons, three are items and one is
// neither; they are followed into the memo, the bar, the count label and both tables.
void WindowTest::run_through_clicks() {
  RecordingDialogs dialogs;
  record_dialogs(dialogs);
  WindowFixture window(dialogs);
  const std::string lines[] = {coupon_line("000101"),      item_line("000101", "001"),
                               "E01 something else",       coupon_line("000102"),
                               item_line("000102", "001"), item_line("000102", "002")};
  std::string file;
  for (const std::string& line : lines) file += line + "\r\n";
  window.write_mfd(file);

  QTest::mouseClick(window.find<QPushButton>("Button1"), Qt::LeftButton);
  // Without a company code the run ends in a warning and stores nothing.
  QTest::keyClicks(window.find<QLineEdit>("edt_empresa"), "1");
  auto* connect = window.find<QPushButton>("Button1");
  auto* run = window.find<QPushButton>("Button3");
  QStringList states;
  // Notes both buttons while the closing dialog is open. "0 0" means that neither could start
  // anything at that moment, and they must be enabled again only afterwards.
  dialogs.while_open = [&](const ShownDialog& dialog) {
    states << QString("%1 %2 %3").arg(dialog.text).arg(connect->isEnabled()).arg(run->isEnabled());
  };
  // Drops the connect's message, so that only the dialogs of the run are compared.
  dialogs.shown.clear();
  QTest::mouseClick(run, Qt::LeftButton);

  QCOMPARE(described(dialogs.shown), QStringList{"information: Sincronização concluída !"});
  QCOMPARE(states, QStringList{"Sincronização concluída ! 0 0"});
  QVERIFY(connect->isEnabled());
  QVERIFY(run->isEnabled());
  // `lines[2]`, the "E01" line, is missing from the memo although the bar counts it.
  QCOMPARE(memo_lines(window.find<QPlainTextEdit>("Memo1")),
           (QStringList{log_of_coupon(lines[0]), log_of_item(lines[1]), log_of_coupon(lines[3]),
                        log_of_item(lines[4]), log_of_item(lines[5])}));
  auto* barra = window.find<QProgressBar>("barra");
  // The bar goes by lines of the file, all six, while the label counts the coupons inserted: two,
  // not the three items.
  QCOMPARE(barra->maximum(), 6);
  QCOMPARE(barra->value(), 6);
  QCOMPARE(window.find<QLabel>("LCupons")->text(), QString("2"));
  QCOMPARE(window.database().scalar("SELECT count(*) FROM sys_cupom_doc"), std::string("2"));
  QCOMPARE(window.database().scalar("SELECT count(*) FROM sys_cupom_pro"), std::string("3"));

  // A second run over the same file inserts nothing.
  dialogs.shown.clear();
  QTest::mouseClick(run, Qt::LeftButton);
  QCOMPARE(described(dialogs.shown), QStringList{"information: Sincronização concluída !"});
  QCOMPARE(window.find<QLabel>("LCupons")->text(), QString("0"));
  QCOMPARE(window.database().scalar("SELECT count(*) FROM sys_cupom_pro"), std::string("3"));
}

// The memo keeps a run's lines several to a block: they still read, copy and scroll a line at a
// time.
void WindowTest::long_log_reads_copies_and_scrolls_as_lines() {
  RecordingDialogs dialogs;
  record_dialogs(dialogs);
  WindowFixture window(dialogs);
  std::string file;
  QStringList log;
  for (int i = 0; i < 1000; ++i) {
    const std::string line = coupon_line(std::to_string(100100 + i));
    file += line + "\r\n";
    log << log_of_coupon(line);
  }
  window.write_mfd(file);
  QTest::mouseClick(window.find<QPushButton>("Button1"), Qt::LeftButton);
  QTest::keyClicks(window.find<QLineEdit>("edt_empresa"), "1");
  QTest::mouseClick(window.find<QPushButton>("Button3"), Qt::LeftButton);
  QCOMPARE(described(dialogs.shown).last(), QString("information: Sincronização concluída !"));

  auto* memo = window.find<QPlainTextEdit>("Memo1");
  QCOMPARE(memo_lines(memo), log);
  memo->selectAll();
  memo->copy();
  QCOMPARE(QGuiApplication::clipboard()->text(), log.join(QLatin1Char('\n')));

  // The last line in view; then, a step of the scroll bar at a time up to the first, the top row
  // moves by a line's rows at most (a line here wraps into two), as in a memo of a block a line.
  QTextCursor end(memo->document());
  end.movePosition(QTextCursor::End);
  QVERIFY(memo->viewport()->rect().contains(memo->cursorRect(end)));
  QScrollBar* bar = memo->verticalScrollBar();
  std::vector<int> tops{memo->cursorForPosition(QPoint(1, 1)).position()};
  while (bar->value() > 0 && tops.size() <= 10000) {
    bar->setValue(bar->value() - 1);
    tops.push_back(memo->cursorForPosition(QPoint(1, 1)).position());
  }
  QCOMPARE(row_of(memo, tops.back()), 0);
  for (std::size_t i = 1; i < tops.size(); ++i) {
    const int step = row_of(memo, tops[i - 1]) - row_of(memo, tops[i]);
    QVERIFY2(step >= 0 && step <= 2, qPrintable(QString("step %1: %2 rows").arg(i).arg(step)));
  }
}

// The company box is left empty too, yet the one dialog is about the file: a missing file is met
// before a missing company.
void WindowTest::run_whose_file_is_missing_goes_to_error_box() {
  RecordingDialogs dialogs;
  record_dialogs(dialogs);
  WindowFixture window(dialogs);
  QTest::mouseClick(window.find<QPushButton>("Button1"), Qt::LeftButton);
  auto* memo = window.find<QPlainTextEdit>("Memo1");
  // Stands for old contents. The memo must be empty afterwards, which shows that a run clears it
  // even when its file cannot be opened.
  memo->setPlainText("typed by the operator");
  dialogs.shown.clear();

  QTest::mouseClick(window.find<QPushButton>("Button3"), Qt::LeftButton);
  QCOMPARE(dialogs.shown.size(), std::size_t{1});
  QCOMPARE(dialogs.shown[0].kind, QString("error"));
  const QString path = QString::fromStdString((window.folder().path() / "MFD.txt").string());
  // Only the beginning is compared, since the system's reason follows the path and its wording
  // varies.
  QVERIFY2(dialogs.shown[0].text.startsWith("Cannot open file \"" + path + "\". "),
           qPrintable(dialogs.shown[0].text));
  QCOMPARE(memo->toPlainText(), QString());
  // A failed run must give both buttons back, or the operator could not try again.
  QVERIFY(window.find<QPushButton>("Button1")->isEnabled());
  QVERIFY(window.find<QPushButton>("Button3")->isEnabled());
}

void WindowTest::close_during_run_waits_for_its_end() {
  RecordingDialogs dialogs;
  record_dialogs(dialogs);
  WindowFixture window(dialogs);
  std::string file = coupon_line("000101") + "\r\n";
  for (int i = 0; i < 30; ++i) file += "E02 not read\r\n";
  window.write_mfd(file);
  QTest::mouseClick(window.find<QPushButton>("Button1"), Qt::LeftButton);
  QTest::keyClicks(window.find<QLineEdit>("edt_empresa"), "7");

  TForm1& form = window.form();
  bool close_asked = false;
  QString cursor_after_close;
  QStringList while_open;
  dialogs.while_open = [&](const ShownDialog& dialog) {
    while_open << QString("%1 asked %2 visible %3 cursor %4")
                      .arg(dialog.text)
                      .arg(close_asked)
                      .arg(form.isVisible())
                      .arg(cursor_shown());
  };
  dialogs.shown.clear();
  // Armed as the button goes down, delivered by the run's first round of pending messages.
  auto* run = window.find<QPushButton>("Button3");
  QObject::connect(run, &QPushButton::pressed, &form, [&] {
    QTimer::singleShot(0, &form, [&] {
      close_asked = true;
      form.close();
      cursor_after_close = cursor_shown();
    });
  });
  QTest::mouseClick(run, Qt::LeftButton);

  // The run goes on after the close request with the busy cursor, its box with the usual one.
  QCOMPARE(cursor_after_close, QString("busy"));
  QCOMPARE(while_open, QStringList{"Sincronização concluída ! asked 1 visible 1 cursor usual"});
  QCOMPARE(cursor_shown(), QString("usual"));
  QCOMPARE(window.find<QProgressBar>("barra")->value(), 31);
  QCOMPARE(window.find<QLabel>("LCupons")->text(), QString("1"));
  QTRY_VERIFY(!form.isVisible());
}

void WindowTest::server_lost_during_run_leaves_window_usable() {
  PrivateServer server;
  RecordingDialogs dialogs;
  record_dialogs(dialogs);
  WindowFixture window(dialogs, server.address(), {}, 250);
  // Four dozen batches: the bar reaches the widget at the window's next hand-over, which may
  // come only after a few batches, and the server must still go down well before the file's end,
  // though a run sends the inserts of up to eight batches ahead of the lines it shows.
  constexpr int kCoupons = 6000;
  std::string file;
  for (int coupon = 1; coupon <= kCoupons; ++coupon) {
    const std::string coo = QString("%1").arg(coupon, 6, 10, QChar('0')).toStdString();
    file += coupon_line(coo) + "\r\n" + item_line(coo, "001") + "\r\n";
  }
  window.write_mfd(file);
  QTest::mouseClick(window.find<QPushButton>("Button1"), Qt::LeftButton);
  QTest::keyClicks(window.find<QLineEdit>("edt_empresa"), "1");
  auto* barra = window.find<QProgressBar>("barra");
  // Killed the first time the bar moves, while the run is well inside the file.
  bool killed = false;
  const auto killer = QObject::connect(barra, &QProgressBar::valueChanged, [&](int value) {
    if (value > 0 && !killed) {
      killed = true;
      server.kill();
    }
  });
  dialogs.shown.clear();

  auto* run = window.find<QPushButton>("Button3");
  QTest::mouseClick(run, Qt::LeftButton);
  QObject::disconnect(killer);
  QVERIFY(killed);
  QVERIFY2(dialogs.shown.size() == 2, qPrintable(described(dialogs.shown).join(" | ")));
  QCOMPARE(dialogs.shown[0].kind, QString("information"));
  QVERIFY2(!dialogs.shown[0].text.isEmpty(), "the failure has a message");
  QCOMPARE(dialogs.shown[1], (ShownDialog{"message", "cod. produto: 07891000100103"}));
  QVERIFY2(barra->value() > 0 && barra->value() < 2 * kCoupons,
           qPrintable(QString::number(barra->value())));
  QVERIFY(window.find<QPushButton>("Button1")->isEnabled());
  QVERIFY(run->isEnabled());

  // Once the server is back, the next run brings in the rest, nothing twice.
  server.start();
  dialogs.shown.clear();
  QTest::mouseClick(run, Qt::LeftButton);
  QCOMPARE(described(dialogs.shown), QStringList{"information: Sincronização concluída !"});
  const std::string all = std::to_string(kCoupons) + "/" + std::to_string(kCoupons);
  QCOMPARE(window.database().scalar("SELECT count(DISTINCT dcf_numero_cupom) || '/' || count(*) "
                                    "FROM sys_cupom_doc"),
           all);
  QCOMPARE(window.database().scalar("SELECT count(DISTINCT pcf_numero) || '/' || count(*) "
                                    "FROM sys_cupom_pro"),
           all);
}

void WindowTest::run_waits_for_another_run_and_stays_responsive() {
  RecordingDialogs dialogs;
  WindowFixture window(dialogs);
  const TestDatabase& db = window.database();
  BackOffice other(db.settings());
  other.conecta(db.server().host, db.server().password);
  QVERIFY(other.locks().try_run_lock());
  window.write_mfd(coupon_line("000001") + "\r\n");
  QTest::mouseClick(window.find<QPushButton>("Button1"), Qt::LeftButton);
  QTest::keyClicks(window.find<QLineEdit>("edt_empresa"), "1");
  dialogs.shown.clear();

  // Timers keep firing while the run waits; one of them sees what the bar says and lets go.
  auto* barra = window.find<QProgressBar>("barra");
  const QString waiting =
      QString("Aguardando o fim de outra sincronização: servidor %1, porta %2, banco %3")
          .arg(QString::fromStdString(db.server().host))
          .arg(db.server().port)
          .arg(QString::fromStdString(db.name()));
  int ticks_while_waiting = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (!barra->isTextVisible() || barra->format() != waiting) return;
    if (++ticks_while_waiting == 3) other.locks().release_run_lock();
  });
  timer.start(10);
  QTest::mouseClick(window.find<QPushButton>("Button3"), Qt::LeftButton);
  timer.stop();

  QCOMPARE(ticks_while_waiting, 3);
  QVERIFY(!barra->isTextVisible());
  QCOMPARE(described(dialogs.shown), QStringList{"information: Sincronização concluída !"});
  QCOMPARE(window.find<QLabel>("LCupons")->text(), QString("1"));
}

// A server that takes the connection and never answers: the window goes on taking its events
// until the answer time-out, with the busy cursor, a second click starts no second connect, a
// close waits for the connect's end, and the time-out is told in the error box, over which the
// cursor is the usual one again, as after.
void WindowTest::connect_to_a_silent_server_stays_responsive() {
  SilentListener silent;
  RecordingDialogs dialogs;
  record_dialogs(dialogs);
  TempDir folder;
  Settings settings;
  settings.server = "127.0.0.1";
  settings.password = "x";
  settings.connection.port = silent.port();
  settings.connection.answer_timeout = std::chrono::milliseconds(1000);
  TForm1 form(FormSettings{settings, folder.path(), {}}, dialogs);
  form.show();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  auto* connect = form.findChild<QPushButton*>("Button1");

  int ticks = 0;
  bool visible_after_close = false;
  QStringList cursors;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (dialogs.shown.empty()) cursors << "waiting: " + cursor_shown();
    if (++ticks != 3) return;
    QTest::mouseClick(connect, Qt::LeftButton);
    form.close();
    visible_after_close = form.isVisible();
  });
  dialogs.while_open = [&](const ShownDialog& dialog) {
    cursors << dialog.kind + ": " + cursor_shown();
  };
  timer.start(10);
  QTest::mouseClick(connect, Qt::LeftButton);
  timer.stop();

  QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
  QVERIFY(visible_after_close);
  QCOMPARE(described(dialogs.shown),
           QStringList{"error: Socket error on read. WSAGetLastError return 10060($274C)"});
  cursors.removeDuplicates();
  QCOMPARE(cursors, (QStringList{"waiting: busy", "error: usual"}));
  QCOMPARE(cursor_shown(), QString("usual"));
  QCOMPARE(silent.accepted(), 1);
  QTRY_VERIFY(!form.isVisible());
}

// The window and the console program read the same bytes into the same database at the same time.
// Together they must leave exactly the rows that one undisturbed run stores.
void WindowTest::window_run_against_console_run() {
  RecordingDialogs dialogs;
  WindowFixture window(dialogs);
  const TestDatabase& db = window.database();
  const std::string bytes = generated_mfd(41, 1500);
  // The measure for both rounds, taken from a run that has no other beside it.
  const StoredRows clean = rows_of_clean_run(bytes);
  window.write_mfd(bytes);
  // The console program gets a folder of its own, with its copy of the file and settings that lead
  // to the window's database.
  TempDir console;
  std::filesystem::copy_file(TARVELO_SYNC, console.path() / "tarvelo-sync");
  console.write("MFD.txt", bytes);
  console.write("TarveloMFD.ini",
                "[postgres]\nserver=127.0.0.1\nport=" + std::to_string(db.server().port) +
                    "\ndatabase=" + db.name() + "\n");
  QTest::mouseClick(window.find<QPushButton>("Button1"), Qt::LeftButton);
  QTest::keyClicks(window.find<QLineEdit>("edt_empresa"), "1");

  for (int round = 1; round <= 2; ++round) {
    // Each round starts from empty tables; otherwise the second would find every row stored and
    // prove nothing. The order in which the two runs meet may differ between rounds.
    db.exec("TRUNCATE sys_cupom_pro, sys_cupom_doc");
    dialogs.shown.clear();
    QProcess sync;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The settings file written above holds no password, so it is passed in the environment, where
    // libpq looks for `PGPASSWORD`.
    environment.insert("PGPASSWORD", QString::fromStdString(db.server().password));
    sync.setProcessEnvironment(environment);
    sync.start(QString::fromStdString((console.path() / "tarvelo-sync").string()),
               {"--empresa", "1"});
    // The other process must be running before the click, because the click returns only when the
    // window's run has ended.
    QVERIFY(sync.waitForStarted());
    QTest::mouseClick(window.find<QPushButton>("Button3"), Qt::LeftButton);
    QVERIFY(sync.waitForFinished(60000));
    QCOMPARE(sync.exitCode(), 0);
    // Only the last dialog is compared, since the connect's message was cleared and the closing
    // one must end the run.
    QCOMPARE(dialogs.shown.back().text, QString("Sincronização concluída !"));
    // Checked before the comparison, so that doubled rows are reported as such and not as a long
    // difference of tables.
    QCOMPARE(doubled_rows(db), std::int64_t{0});
    const StoredRows rows = stored_rows(db);
    QVERIFY2(rows == clean, qPrintable(QString("round %1, stored:%2\nwhere a clean run stores:%3")
                                           .arg(round)
                                           .arg(rows_text(rows), rows_text(clean))));
  }
}

// Calls the progress methods directly, with no run. Whatever the order of the calls, the bar must
// keep a positive maximum and a value within it.
void WindowTest::progress_bar_takes_any_maximum() {
  RecordingDialogs dialogs;
  WindowFixture window(dialogs);
  SyncHost& form = window.form().behaviour().host();
  auto* barra = window.find<QProgressBar>("barra");
  form.set_progress_position(7);
  form.set_progress_maximum(0);
  // Not the busy indicator of a 0 to 0 range: an empty bar.
  QCOMPARE(barra->maximum(), 1);
  QCOMPARE(barra->value(), 0);
  form.set_progress_maximum(10);
  form.set_progress_position(7);
  // The maximum falls below the position already set: 7 of 10 becomes 5 of 5, a full bar.
  form.set_progress_maximum(5);
  QCOMPARE(barra->maximum(), 5);
  QCOMPARE(barra->value(), 5);
  form.set_progress_position(9);
  QCOMPARE(barra->value(), 5);
}

// A full stop is added when the last character's code is above that of the full stop. Letters,
// digits, ':' and '?' are above it, so "why?" becomes "why?."; '!', ',', ')' and the blank are
// below it and stay as they are. An empty text stays empty. Of nested failures the innermost is
// shown, unless it has no text: "outer" around an empty one gives "outer.".
void WindowTest::error_box_text_data() {
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("inner");  // null: no nested failure
  QTest::addColumn<QString>("shown");
  QTest::newRow("letter") << "ends in a letter" << QString() << "ends in a letter.";
  QTest::newRow("digit") << "code 42" << QString() << "code 42.";
  QTest::newRow("colon") << "cause:" << QString() << "cause:.";
  QTest::newRow("question mark") << "why?" << QString() << "why?.";
  QTest::newRow("full stop") << "done." << QString() << "done.";
  QTest::newRow("exclamation mark") << "stop!" << QString() << "stop!";
  QTest::newRow("comma") << "a," << QString() << "a,";
  QTest::newRow("parenthesis") << "(x)" << QString() << "(x)";
  QTest::newRow("blank") << "trailing " << QString() << "trailing ";
  QTest::newRow("empty") << "" << QString() << "";
  QTest::newRow("accented") << "conexão" << QString() << "conexão.";
  QTest::newRow("innermost") << "outer"
                             << "inner"
                             << "inner.";
  QTest::newRow("empty innermost") << "outer"
                                   << ""
                                   << "outer.";
}

void WindowTest::error_box_text() {
  QFETCH(QString, message);
  QFETCH(QString, inner);
  QFETCH(QString, shown);
  RecordingDialogs dialogs;
  record_dialogs(dialogs);
  // An object whose event handler fails, reached through the application's notify().
  FailingObject failing([&] {
    // A null `inner` means no nesting, while an empty one is a nested failure without text;
    // `isEmpty()` would not tell the two apart.
    if (inner.isNull()) throw std::runtime_error(message.toStdString());
    try {
      throw std::runtime_error(inner.toStdString());
    } catch (const std::exception&) {
      // Thrown inside the catch block, because `std::throw_with_nested` attaches the exception
      // being handled at that moment.
      std::throw_with_nested(std::runtime_error(message.toStdString()));
    }
  });

  QEvent event(QEvent::User);
  // `sendEvent` delivers at once, within this call, so the dialog has been recorded when it
  // returns. The failure must be caught in the application on the way, or it would leave this test
  // function.
  QCoreApplication::sendEvent(&failing, &event);
  QCOMPARE(described(dialogs.shown), QStringList{"error: " + shown});
  // The loop goes on: the same handler fails and is shown again.
  QCoreApplication::sendEvent(&failing, &event);
  // The list was not cleared, so two entries mean one dialog for each failure.
  QCOMPARE(dialogs.shown.size(), std::size_t{2});
}

}  // namespace tarvelo::testing

// One application serves all tests. It is made before any widget and given to the test, which
// swaps its dialogs for recorders.
int main(int argc, char** argv) {
  tarvelo::Application app(argc, argv);
  tarvelo::testing::WindowTest test(app);
  return QTest::qExec(&test, argc, argv);
}

#include "window_test.moc"
