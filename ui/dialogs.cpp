/*
 * Shows each message in a modal QMessageBox: the public calls choose icon, caption and button
 * kind, and show_box builds the box and blocks in exec() until the operator closes it.
 */
#include "ui/dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <string_view>

#include "ui/behaviour/form_design.h"

namespace tarvelo {
namespace {

QString text_of(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void show_box(QMessageBox::Icon icon, const QString& caption, const QString& text,
              bool plain_ok_button) {
  // With no active window, activeWindow() is null and the box opens without a parent.
  QMessageBox box(icon, caption, text, QMessageBox::NoButton, QApplication::activeWindow());
  // Messages come from the server and from files: never read them as markup.
  box.setTextFormat(Qt::PlainText);
  if (plain_ok_button) {
    // A button added by text keeps the design's wording, while the standard Ok button below takes
    // its label from Qt.
    box.setDefaultButton(box.addButton(text_of(design::kMessageButton), QMessageBox::AcceptRole));
  } else {
    box.setStandardButtons(QMessageBox::Ok);
  }
  box.exec();
}

}  // namespace

void MessageBoxDialogs::message(const QString& text) {
  show_box(QMessageBox::NoIcon, title_, text, true);
}

void MessageBoxDialogs::information(const QString& text) {
  show_box(QMessageBox::Information, text_of(design::kInformationCaption), text, false);
}

void MessageBoxDialogs::error(const QString& text) {
  show_box(QMessageBox::Critical, title_, text, false);
}

}  // namespace tarvelo
