// The application object of the window program. Its title comes from the executable's name;
// it carries the application icon; and an exception that escapes an event handler is shown in
// the error box, after which the loop goes on and the window stays usable.
#pragma once

#include <QApplication>
#include <QString>

#include "ui/dialogs.h"

namespace tarvelo {

class Application : public QApplication {
 public:
  Application(int& argc, char** argv);

  const QString& title() const { return title_; }
  // The real message boxes unless replace_dialogs() put others in.
  Dialogs& dialogs() { return *dialogs_; }
  // Not owned; nullptr goes back to the message boxes.
  void replace_dialogs(Dialogs* dialogs);

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  QString title_;
  MessageBoxDialogs message_boxes_;
  Dialogs* dialogs_;
};

}  // namespace tarvelo
