#include "ui/UPrincipal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <utility>

#include "ui/application.h"
#include "ui/behaviour/progress_range.h"

namespace tarvelo {
namespace {

// A title bar with the system menu and the close box only: no minimise, no maximise.
constexpr Qt::WindowFlags kWindowFlags = Qt::Window | Qt::CustomizeWindowHint |
                                         Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowCloseButtonHint;

constexpr int kWindowFontPoints = 8;
constexpr int kNarrowestStretch = 70;
const QSize kClientArea(933, 534);

QString window_font_family() {
  const QString tahoma = QStringLiteral("Tahoma");
  if (QFontDatabase::families().contains(tahoma, Qt::CaseInsensitive)) return tahoma;
  return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

QFont design_font(const QString& family, int points, bool bold) {
  QFont font(family);
  font.setPointSize(points);
  font.setBold(bold);
  return font;
}

// The design's label widths are those of Tahoma; a wider fallback font is narrowed to them, so
// that no label runs into the control beside it or past the window's edge. Where the font
// engine cannot narrow a font, a smaller size does it.
void narrow_to(QLabel* label, int width) {
  QFont font = label->font();
  if (label->width() > width) {
    font.setStretch(std::max(kNarrowestStretch, width * 100 / label->width()));
  }
  for (;;) {
    label->setFont(font);
    label->adjustSize();
    if (label->width() <= width) return;
    if (font.stretch() > kNarrowestStretch) {
      font.setStretch(font.stretch() - 1);
    } else if (font.pointSizeF() > 1) {
      font.setPointSizeF(font.pointSizeF() - 0.5);
    } else {
      return;
    }
  }
}

QString text_of(const std::string& text) { return QString::fromStdString(text); }

// Enter clicks the button that has the focus, as Space does, although no button is a default
// one: that is how the platform the window was made for treats a focused push button.
class PushButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      click();
      return;
    }
    QPushButton::keyPressEvent(event);
  }
};

QRect desktop_rectangle() {
  QRect desktop;
  for (const QScreen* screen : QGuiApplication::screens()) desktop |= screen->geometry();
  return desktop;
}

}  // namespace

TForm1::TForm1(const Settings& settings, std::vector<std::string> warnings, Dialogs& dialogs,
               QWidget* parent)
    : TForm1(FormSettings{settings, Application::executable_folder(), std::move(warnings)}, dialogs,
             parent) {}

TForm1::TForm1(FormSettings form, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, kWindowFlags),
      dialogs_(dialogs),
      behaviour_(*this, form),
      font_family_(window_font_family()) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Tarvelo Cupons"));
  setFont(design_font(font_family_, kWindowFontPoints, false));
  text_height_ = QFontMetrics(font()).height();
  create_controls(form.settings);
  setFixedSize(scaled(kClientArea.width(), text_height_),
               scaled(kClientArea.height(), text_height_));
  behaviour_.controls_created();
  Memo1->setFocus();
}

TForm1::~TForm1() = default;

void TForm1::create_controls(const Settings& settings) {
  Label6 = add_label("Label6", {207, 8, 678, 23},
                     QStringLiteral("Tarvelo Cupons - ArquivoMFD gerado na ECF - MenuFiscal "
                                    "'Arq.MFD'"),
                     14, true);
  Label1 = add_label("Label1", {16, 14, 55, 13}, QStringLiteral("IP Postgres"), 8, false);
  edt_ip = new QLineEdit(QString::fromStdString(settings.server), this);
  place(edt_ip, {16, 33, 169, 21});
  Label5 = add_label("Label5", {207, 37, 657, 23},
                     QStringLiteral("Copiar ArquivoMFD para mesma pasta desse Exe com nome: "
                                    "MFD.txt"),
                     14, true);
  Label2 = add_label("Label2", {16, 60, 30, 13}, QStringLiteral("Senha"), 8, false);
  edt_senha = new QLineEdit(QString::fromStdString(settings.password), this);
  place(edt_senha, {16, 79, 169, 21});
  Button1 = new PushButton(QStringLiteral("conectar postgres"), this);
  place(Button1, {359, 119, 170, 67});
  Button3 = new PushButton(QStringLiteral("Sincronizar"), this);
  place(Button3, {535, 119, 170, 67});
  Label4 = add_label("Label4", {16, 124, 132, 19}, QStringLiteral("Codigo do Usuario"), 12, false);
  Label7 = add_label("Label7", {178, 124, 138, 19}, QStringLiteral("Codigo da Empresa"), 12, false);
  edt_usuario = new QLineEdit(this);
  place(edt_usuario, {16, 142, 65, 21});
  edt_empresa = new QLineEdit(this);
  place(edt_empresa, {178, 142, 121, 21});
  Label3 =
      add_label("Label3", {16, 184, 156, 19}, QStringLiteral("Qt.Cupons Inseridos: "), 12, false);
  LCupons = add_label("LCupons", {178, 184, 155, 19}, QString(31, QLatin1Char(' ')), 12, false);
  barra = new QProgressBar(this);
  place(barra, {8, 209, 915, 48});
  Memo1 = new QPlainTextEdit(this);
  place(Memo1, {8, 263, 915, 263});

  edt_ip->setObjectName(QStringLiteral("edt_ip"));
  edt_senha->setObjectName(QStringLiteral("edt_senha"));
  edt_usuario->setObjectName(QStringLiteral("edt_usuario"));
  edt_empresa->setObjectName(QStringLiteral("edt_empresa"));
  Button1->setObjectName(QStringLiteral("Button1"));
  Button3->setObjectName(QStringLiteral("Button3"));
  barra->setObjectName(QStringLiteral("barra"));
  Memo1->setObjectName(QStringLiteral("Memo1"));

  for (QLineEdit* box : {edt_ip, edt_senha, edt_usuario, edt_empresa}) {
    box->setMaxLength(std::numeric_limits<int>::max());
  }
  edt_senha->setEchoMode(QLineEdit::Password);
  // The style's own mask character is a bullet; the window shows "*" for each character.
  edt_senha->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));

  // Neither button is a default button: Enter in a box does nothing.
  for (QPushButton* button : {Button1, Button3}) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }
  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);

  barra->setTextVisible(false);
  barra->setFocusPolicy(Qt::NoFocus);

  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setTabChangesFocus(true);

  setTabOrder(Memo1, Button1);
  setTabOrder(Button1, edt_ip);
  setTabOrder(edt_ip, edt_senha);
  setTabOrder(edt_senha, Button3);
  setTabOrder(Button3, edt_usuario);
  setTabOrder(edt_usuario, edt_empresa);
}

QLabel* TForm1::add_label(const char* name, const QRect& design, const QString& text, int points,
                          bool bold) {
  auto* label = new QLabel(text, this);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextFormat(Qt::PlainText);
  label->setFocusPolicy(Qt::NoFocus);
  if (points != kWindowFontPoints || bold) label->setFont(design_font(font_family_, points, bold));
  // A label takes its design position and sizes itself to its text.
  const QRect geometry = scaled(design, text_height_);
  label->move(geometry.topLeft());
  label->adjustSize();
  if (label->width() > geometry.width()) narrow_to(label, geometry.width());
  return label;
}

void TForm1::place(QWidget* control, const QRect& design) {
  control->setGeometry(scaled(design, text_height_));
}

std::string TForm1::server_text() { return edt_ip->text().toStdString(); }

std::string TForm1::password_text() { return edt_senha->text().toStdString(); }

std::string TForm1::empresa_text() { return edt_empresa->text().toStdString(); }

std::string TForm1::usuario_text() { return edt_usuario->text().toStdString(); }

void TForm1::clear_log() { Memo1->clear(); }

void TForm1::append_log(const std::vector<std::string>& lines) {
  QStringList text;
  text.reserve(static_cast<qsizetype>(lines.size()));
  for (const std::string& line : lines) text << text_of(line);
  Memo1->appendPlainText(text.join(QLatin1Char('\n')));
}

void TForm1::show_progress(std::int64_t maximum, std::int64_t position) {
  const BarRange range = bar_range(maximum, position);
  barra->setRange(0, range.maximum);
  barra->setValue(range.value);
}

void TForm1::set_count_text(const std::string& text) {
  LCupons->setText(text_of(text));
  LCupons->adjustSize();
}

void TForm1::enable_buttons(bool connect, bool run) {
  const bool run_had_focus = Button3->hasFocus();
  Button1->setEnabled(connect);
  Button3->setEnabled(run);
  if (!run && run_had_focus) focus_moved_to_ = QApplication::focusWidget();
  if (run && focus_moved_to_ != nullptr) {
    // Back to Button3 unless the operator moved the focus on meanwhile.
    if (QApplication::focusWidget() == focus_moved_to_) Button3->setFocus();
    focus_moved_to_ = nullptr;
  }
}

void TForm1::show_message(const std::string& text) { dialogs_.message(text_of(text)); }

void TForm1::show_information(const std::string& text) { dialogs_.information(text_of(text)); }

void TForm1::show_error(const std::string& text) { dialogs_.error(text_of(text)); }

void TForm1::process_pending_messages() { QCoreApplication::processEvents(); }

// The bar, where the operator watches a run move, says why it does not move yet.
void TForm1::show_waiting(const std::string& text) {
  barra->setFormat(text_of(text));
  barra->setTextVisible(!text.empty());
}

// Carried out once control is back in the loop that dispatched the click, so an error box for a
// failure that leaves the run is still shown over the window: a modal dialog's nested loop does
// not carry out a deferred deletion.
void TForm1::close_window() {
  auto* closer = new QObject(this);
  connect(closer, &QObject::destroyed, this, &QWidget::close, Qt::QueuedConnection);
  closer->deleteLater();
}

void TForm1::showEvent(QShowEvent* event) {
  if (!placed_) {
    placed_ = true;
    move(centred_position(desktop_rectangle(), size()));
  }
  QWidget::showEvent(event);
}

// The settings file's warnings come up over the window once it first takes input, owned by it.
void TForm1::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !activated_) {
    activated_ = true;
    QTimer::singleShot(0, this, [this] { behaviour_.shown(); });
  }
  QWidget::changeEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (!behaviour_.close_requested()) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

}  // namespace tarvelo
