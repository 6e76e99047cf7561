// The real message boxes of the window and of the application's failure handling, each closed
// from a timer once it is open, with what it showed written down.
#include <sys/stat.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <string>

#include "app/settings_file.h"
#include "tests/ui/window_fixture.h"
#include "ui/application.h"

namespace tarvelo::testing {
namespace {

// Writes down every message box that opens while it lives, and presses its only button.
class BoxCloser {
 public:
  // The timer fires inside the box's own event loop, which is what lets a test go on although its
  // click is still blocked in the open box. Without a `window_state` the line ends at the buttons.
  explicit BoxCloser(std::function<QString()> window_state = {})
      : window_state_(std::move(window_state)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { close_open_box(); });
    timer_.start(20);
  }

  QStringList seen;

 private:
  // Finding no message box, or one not yet visible, is no failure: the next tick, 20 ms later,
  // looks again.
  void close_open_box() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    QStringList buttons;
    // The '&' that marks a button's shortcut letter is dropped, so the line reads "OK" whether or
    // not the style adds one.
    for (QAbstractButton* button : box->buttons()) buttons << button->text().remove('&');
    // For example "ui_dialogs_test | conectado com sucesso | icon 0 | OK", with 0 for
    // `QMessageBox::NoIcon`.
    QString line = QString("%1 | %2 | icon %3 | %4")
                       .arg(box->windowTitle(), box->text())
                       .arg(int(box->icon()))
                       .arg(buttons.join(','));
    // Asked before the click, so it tells how the window stands while the box is still open.
    if (window_state_) line += " | " + window_state_();
    seen << line;
    // The click comes last because it ends the box; the line is already in `seen`.
    box->buttons().first()->click();
  }

  std::function<QString()> window_state_;
  QTimer timer_;
};

}  // namespace

class DialogsTest : public QObject {
  Q_OBJECT

 public:
  explicit DialogsTest(Application& app) : app_(app) {}

 private slots:
  void title_from_the_executable();
  void connect_and_company_missing();
  void refused_password();
  void settings_warnings_as_the_window_opens();
  void plain_message_centred_on_the_screen();

 private:
  Application& app_;
};

// The title comes from the name of the test's own executable, which must stay "ui_dialogs_test".
// It has no capitals and no full stop, so the title rules leave it unchanged.
void DialogsTest::title_from_the_executable() {
  QCOMPARE(app_.title(), QString("ui_dialogs_test"));
}

// `edt_empresa` is left empty, so the run stops at its company check. Both boxes see Button3
// disabled: the first opens before connecting has enabled it, the second while the run holds it
// disabled.
void DialogsTest::connect_and_company_missing() {
  WindowFixture window(app_.dialogs());
  auto* run = window.find<QPushButton>("Button3");
  // Declared after the window, so the timer is gone before the button that its hook reads.
  BoxCloser closer([&] { return QString("Button3 %1").arg(run->isEnabled()); });
  window.write_mfd("E01\r\n");

  QTest::mouseClick(window.find<QPushButton>("Button1"), Qt::LeftButton);
  QVERIFY(run->isEnabled());
  QTest::mouseClick(run, Qt::LeftButton);

  const int no_icon = QMessageBox::NoIcon;
  const int information = QMessageBox::Information;
  QCOMPARE(
      closer.seen,
      (QStringList{QString("ui_dialogs_test | conectado com sucesso | icon %1 | OK | Button3 0")
                       .arg(no_icon),
                   QString("Vek-Moru | Empresa deve ser definida ! | icon %1 | OK | Button3 0")
                       .arg(information)}));
  QVERIFY(run->isEnabled());
}

// The failed connect shows the critical icon and leaves Button3 disabled.
void DialogsTest::refused_password() {
  WindowFixture window(app_.dialogs());
  BoxCloser closer;
  auto* senha = window.find<QLineEdit>("edt_senha");
  senha->setText("not-the-password");
  QTest::mouseClick(window.find<QPushButton>("Button1"), Qt::LeftButton);

  QCOMPARE(closer.seen,
           QStringList{QString("ui_dialogs_test | password authentication failed for user "
                               "\"postgres\" | icon %1 | OK")
                           .arg(int(QMessageBox::Critical))});
  QVERIFY(!window.find<QPushButton>("Button3")->isEnabled());
}

// A settings file that others may read, with a port that is no number: both warnings in one
// plain message, in Portuguese, modal over the window as soon as it first takes input.
void DialogsTest::settings_warnings_as_the_window_opens() {
  TempDir folder;
  const auto ini = folder.write(kSettingsFileName, "[postgres]\npassword=secret\nport=x\n");
  // Set explicitly, since the mode a new file gets depends on the umask; 0644 lets the group and
  // others read it.
  QCOMPARE(::chmod(ini.c_str(), 0644), 0);
  const SettingsFile file = read_settings_file(ini);
  QCOMPARE(file.warnings.size(), std::size_t{2});

  // Must exist before the window, whose constructor may already be held up by the box. For the
  // same reason the hook looks for "Form1" among the top-level widgets: `window` is not built yet.
  BoxCloser closer([] {
    QWidget* form = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() == "Form1") form = widget;
    }
    return QString("Form1 visible %1 | modal %2")
        .arg(form != nullptr && form->isVisible())
        .arg(int(QApplication::activeModalWidget()->windowModality()));
  });
  WindowFixture window(app_.dialogs(), shared_server(), window_texts(file.warnings));
  const QString where = QString::fromStdString(ini.string());
  const QString text =
      QString(
          "Aviso: no arquivo de configuração \"%1\", port \"x\" não é um número de porta. "
          "Será usado 5432.\nAviso: o arquivo de configuração \"%1\" pode ser acessado pelo "
          "grupo ou por outros usuários. A senha dele será ignorada; as permissões devem ser "
          "u=rw (0600) ou menos.")
          .arg(where);
  // Retried, because the box may open only after the constructor has returned.
  QTRY_COMPARE(closer.seen,
               QStringList{QString("ui_dialogs_test | %1 | icon %2 | OK | Form1 visible "
                                   "1 | modal %3")
                               .arg(text)
                               .arg(int(QMessageBox::NoIcon))
                               .arg(int(Qt::ApplicationModal))});
}

// Wherever the window stands, the plain message is centred on the work area of its screen, not
// over the window; the boxes' halvings may each lose a pixel.
void DialogsTest::plain_message_centred_on_the_screen() {
  WindowFixture window(app_.dialogs());
  TForm1& form = window.form();
  const QRect screen = form.screen()->availableGeometry();
  BoxCloser closer([&] {
    const QRect box = QApplication::activeModalWidget()->frameGeometry();
    const QPoint off = box.center() - screen.center();
    return QString("centred %1").arg(std::abs(off.x()) <= 1 && std::abs(off.y()) <= 1);
  });
  const QPoint places[] = {screen.topLeft(), screen.topLeft() + QPoint(300, 200),
                           screen.bottomRight() - QPoint(200, 100)};
  QStringList expected;
  for (const QPoint& place : places) {
    form.move(place);
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.show_message("em " + std::to_string(place.x()) + "," + std::to_string(place.y()));
    expected << QString("ui_dialogs_test | em %1,%2 | icon %3 | OK | centred 1")
                    .arg(place.x())
                    .arg(place.y())
                    .arg(int(QMessageBox::NoIcon));
  }
  QCOMPARE(closer.seen, expected);
}

}  // namespace tarvelo::testing

// The application is built first, as widgets need one, and it is destroyed after the test that
// refers to it.
int main(int argc, char** argv) {
  tarvelo::Application app(argc, argv);
  tarvelo::testing::DialogsTest test(app);
  return QTest::qExec(&test, argc, argv);
}

#include "dialogs_test.moc"
