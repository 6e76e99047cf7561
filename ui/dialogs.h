// The three modal dialogs the operator sees. Each call returns when the operator has closed
// the dialog. The window and the application object use this interface; tests put in their own.
#pragma once

#include <QString>
#include <utility>

namespace tarvelo {

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // The plain message: caption the application title, no icon, one button "OK".
  virtual void message(const QString& text) = 0;
  // The information box: caption "Vek-Moru", the information icon, OK.
  virtual void information(const QString& text) = 0;
  // The error box: caption the application title, the error icon, OK.
  virtual void error(const QString& text) = 0;
};

// The dialogs as message boxes owned by the active window, texts shown as plain text; the plain
// message centred on the work area of that window's screen.
class MessageBoxDialogs : public Dialogs {
 public:
  explicit MessageBoxDialogs(QString title) : title_(std::move(title)) {}

  void message(const QString& text) override;
  void information(const QString& text) override;
  void error(const QString& text) override;

 private:
  QString title_;
};

}  // namespace tarvelo
