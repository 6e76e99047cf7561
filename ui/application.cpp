/*
 * Passes event delivery through one catch, so a handler that throws ends in whichever Dialogs
 * dialogs_ points to at that moment.
 */
#include "ui/application.h"

#include <QFileInfo>
#include <QIcon>
#include <exception>

#include "sync/error_text.h"
#include "ui/application_title.h"

namespace tarvelo {

// The base comes first because applicationFilePath() needs an existing application object; title_
// precedes message_boxes_, which is built from it.
Application::Application(int& argc, char** argv)
    : QApplication(argc, argv),
      title_(application_title(QFileInfo(applicationFilePath()).fileName())),
      message_boxes_(title_),
      dialogs_(&message_boxes_) {
  QIcon icon(QStringLiteral(":/icons/tarvelo.png"));
  icon.addFile(QStringLiteral(":/icons/tarvelo-256.png"));
  setWindowIcon(icon);
  setDesktopFileName(QStringLiteral("TarveloMFD"));
}

void Application::replace_dialogs(Dialogs* dialogs) {
  dialogs_ = dialogs != nullptr ? dialogs : &message_boxes_;
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& failure) {
    dialogs_->error(QString::fromStdString(error_box_text(failure)));
  } catch (...) {
    // Nothing of ours throws anything else; there is no message to show.
    dialogs_->error(QString());
  }
  // An event whose handler threw counts as handled.
  return true;
}

}  // namespace tarvelo
