#include "ui/dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <string_view>

#include "ui/behaviour/form_design.h"
#include "ui/window_geometry.h"

namespace tarvelo {
namespace {

QString text_of(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A message box owned by the active window. The plain message centres itself on the work area of
// the screen its owner is on, as the platform the window was made for shows it, rather than
// over its owner as Qt would.
class MessageBox : public QMessageBox {
 public:
  MessageBox(Icon icon, const QString& caption, const QString& text, bool centred_on_screen)
      : QMessageBox(icon, caption, text, NoButton, QApplication::activeWindow()),
        centred_on_screen_(centred_on_screen) {
    // Messages come from the server and from files: never read them as markup.
    setTextFormat(Qt::PlainText);
  }

 protected:
  void showEvent(QShowEvent* event) override {
    // The box takes the size of its text here.
    QMessageBox::showEvent(event);
    if (!centred_on_screen_) return;
    const QScreen* place = parentWidget() != nullptr ? parentWidget()->screen() : screen();
    if (place != nullptr)
      move(centred_position(place->availableGeometry(), frameGeometry().size()));
  }

 private:
  bool centred_on_screen_;
};

}  // namespace

void MessageBoxDialogs::message(const QString& text) {
  MessageBox box(QMessageBox::NoIcon, title_, text, true);
  box.setDefaultButton(box.addButton(text_of(design::kMessageButton), QMessageBox::AcceptRole));
  box.exec();
}

void MessageBoxDialogs::information(const QString& text) {
  MessageBox box(QMessageBox::Information, text_of(design::kInformationCaption), text, false);
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

void MessageBoxDialogs::error(const QString& text) {
  MessageBox box(QMessageBox::Critical, title_, text, false);
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

}  // namespace tarvelo
