#include "ui/dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace tarvelo {
namespace {

void show_box(QMessageBox::Icon icon, const QString& caption, const QString& text,
              bool plain_ok_button) {
  QMessageBox box(icon, caption, text, QMessageBox::NoButton, QApplication::activeWindow());
  // Messages come from the server and from files: never read them as markup.
  box.setTextFormat(Qt::PlainText);
  if (plain_ok_button) {
    box.setDefaultButton(box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole));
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
  show_box(QMessageBox::Information, QStringLiteral("Vek-Moru"), text, false);
}

void MessageBoxDialogs::error(const QString& text) {
  show_box(QMessageBox::Critical, title_, text, false);
}

}  // namespace tarvelo
