#include "ui/UPrincipal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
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
#include <QTimer>
#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "ui/behaviour/progress_range.h"
#include "ui/log_document_layout.h"
#include "ui/window_geometry.h"

namespace tarvelo {
namespace {

// A title bar with the system menu and the close box only: no minimise, no maximise.
constexpr Qt::WindowFlags kWindowFlags = Qt::Window | Qt::CustomizeWindowHint |
                                         Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowCloseButtonHint;

QString text_of(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString window_font_family() {
  const QString tahoma = text_of(design::kFontFamily);
  if (QFontDatabase::families().contains(tahoma, Qt::CaseInsensitive)) return tahoma;
  return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

QFont design_font(const QString& family, const design::Font& font) {
  QFont shape(family);
  shape.setPointSize(font.points);
  shape.setBold(font.bold);
  return shape;
}

// The design's label widths are those of Tahoma; a wider fallback font is narrowed to them, so
// that no label runs into the control beside it or past the window's edge.
void narrow_to(QLabel* label, int width) {
  QFont font = label->font();
  const auto width_at = [&](const design::LabelFont& candidate) {
    font.setStretch(candidate.percent);
    font.setPointSizeF(candidate.points);
    label->setFont(font);
    label->adjustSize();
    return label->width();
  };
  width_at(design::narrowed_label_font(font.pointSizeF(), label->width(), width, width_at));
}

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

// The widget of a control other than a label, with the settings its kind has in the design.
QWidget* new_widget(design::Kind kind, const QString& text, QWidget* parent) {
  switch (kind) {
    case design::Kind::box:
    case design::Kind::password_box: {
      auto* box = new QLineEdit(text, parent);
      box->setMaxLength(std::numeric_limits<int>::max());
      if (kind == design::Kind::password_box) {
        box->setEchoMode(QLineEdit::Password);
        // The style's own mask character is a bullet, not the design's.
        box->setStyleSheet(QStringLiteral("lineedit-password-character: %1;")
                               .arg(static_cast<int>(design::kPasswordCharacter)));
      }
      return box;
    }
    case design::Kind::button: {
      auto* button = new PushButton(text, parent);
      // Neither button is a default button: Enter in a box does nothing.
      button->setAutoDefault(false);
      button->setDefault(false);
      return button;
    }
    case design::Kind::progress_bar: {
      auto* bar = new QProgressBar(parent);
      bar->setTextVisible(false);
      bar->setFocusPolicy(Qt::NoFocus);
      return bar;
    }
    case design::Kind::memo: {
      auto* memo = new QPlainTextEdit(parent);
      LogDocumentLayout::install(*memo);
      if (!text.isEmpty()) memo->setPlainText(text);
      memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
      memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      memo->setTabChangesFocus(true);
      return memo;
    }
    case design::Kind::label:
      break;
  }
  throw std::logic_error("labels are made by TForm1::add_label");
}

QRect desktop_rectangle() {
  QRect desktop;
  for (const QScreen* screen : QGuiApplication::screens()) desktop |= screen->geometry();
  return desktop;
}

}  // namespace

TForm1::TForm1(FormSettings form, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, kWindowFlags),
      dialogs_(dialogs),
      behaviour_(*this, form),
      font_family_(window_font_family()) {
  setObjectName(text_of(design::kInstanceName));
  setWindowTitle(text_of(design::kCaption));
  setFont(design_font(font_family_, design::kWindowFont));
  text_height_ = QFontMetrics(font()).height();
  create_controls(form.settings);
  setFixedSize(scaled(design::kClientArea.width, text_height_),
               scaled(design::kClientArea.height, text_height_));
  behaviour_.controls_created();
  Memo1->setFocus();
}

TForm1::~TForm1() = default;

template <typename Widget>
Widget* TForm1::child(const design::Control& control) const {
  auto* widget = findChild<Widget*>(text_of(control.name), Qt::FindDirectChildrenOnly);
  if (widget == nullptr) throw std::logic_error("no control " + std::string(control.name));
  return widget;
}

void TForm1::create_controls(const Settings& settings) {
  for (const design::Control& control : design::kControls) add_control(control);
  edt_ip = child<QLineEdit>(design::kEdtIp);
  edt_senha = child<QLineEdit>(design::kEdtSenha);
  edt_usuario = child<QLineEdit>(design::kEdtUsuario);
  edt_empresa = child<QLineEdit>(design::kEdtEmpresa);
  Button1 = child<QPushButton>(design::kButton1);
  Button3 = child<QPushButton>(design::kButton3);
  LCupons = child<QLabel>(design::kLCupons);
  barra = child<QProgressBar>(design::kBarra);
  Memo1 = child<QPlainTextEdit>(design::kMemo1);

  edt_ip->setText(QString::fromStdString(settings.server));
  edt_senha->setText(QString::fromStdString(settings.password));
  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);

  QWidget* previous = nullptr;
  for (const design::Control& control : design::focus_order()) {
    QWidget* next = child<QWidget>(control);
    if (previous != nullptr) setTabOrder(previous, next);
    previous = next;
  }
}

void TForm1::add_control(const design::Control& control) {
  if (control.kind == design::Kind::label) {
    add_label(control);
    return;
  }
  QWidget* widget = new_widget(control.kind, text_of(control.text), this);
  widget->setObjectName(text_of(control.name));
  if (control.font != design::kWindowFont) widget->setFont(design_font(font_family_, control.font));
  widget->setGeometry(scaled(qt_rect(control.place), text_height_));
}

void TForm1::add_label(const design::Control& control) {
  auto* label = new QLabel(text_of(control.text), this);
  label->setObjectName(text_of(control.name));
  label->setTextFormat(Qt::PlainText);
  label->setFocusPolicy(Qt::NoFocus);
  // Beneath every other control, as the form of the design paints its labels on itself: a box
  // that a label's lower edge reaches shows its frame whole.
  label->lower();
  if (control.font != design::kWindowFont) label->setFont(design_font(font_family_, control.font));
  // A label takes its design position and sizes itself to its text.
  const QRect geometry = scaled(qt_rect(control.place), text_height_);
  label->move(geometry.topLeft());
  label->adjustSize();
  if (label->width() > geometry.width()) narrow_to(label, geometry.width());
}

std::string TForm1::server_text() { return edt_ip->text().toStdString(); }

std::string TForm1::password_text() { return edt_senha->text().toStdString(); }

std::string TForm1::empresa_text() { return edt_empresa->text().toStdString(); }

std::string TForm1::usuario_text() { return edt_usuario->text().toStdString(); }

void TForm1::clear_log() { Memo1->clear(); }

void TForm1::append_log(const std::vector<std::string>& lines) {
  Memo1->appendPlainText(LogDocumentLayout::text_of(lines));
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

// Over every window of the program, as the database components of the platform the window was
// made for show it while a statement runs; the behaviour ends it before any dialog.
void TForm1::show_busy(bool busy) {
  if (busy) {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  } else {
    QGuiApplication::restoreOverrideCursor();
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
