// The program's one window, Form1: the server and password boxes, the company and user codes,
// the connect and run buttons, and the log memo, progress bar and count label a run reports
// to. It owns the back-office connection POSTGRES and its statements for its whole life.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>

#include "backoffice/backoffice.h"
#include "sync/host.h"
#include "sync/settings.h"
#include "ui/dialogs.h"
#include "ui/window_geometry.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace tarvelo {

class TForm1 : public QWidget, public SyncHost {
  Q_OBJECT

 public:
  // Connects with the settings' database, user and port; looks for MFD.txt next to the
  // running executable.
  TForm1(const Settings& settings, Dialogs& dialogs, QWidget* parent = nullptr);
  // Connects with `connection`; looks for MFD.txt in `executable_folder`.
  TForm1(const Settings& settings, const ConnectionSettings& connection, Dialogs& dialogs,
         std::filesystem::path executable_folder, QWidget* parent = nullptr);
  ~TForm1() override;

  // The connect action: conecta with the texts as typed, then the message, then Button3.
  void Button1Click();
  // The run action: sincroniza to its end; both buttons are disabled while it goes on.
  void Button3Click();

  void clear_log() override;
  void append_log(const std::string& line) override;
  void set_progress_maximum(std::int64_t maximum) override;
  void set_progress_position(std::int64_t position) override;
  void set_count_text(const std::string& text) override;
  std::string empresa_text() override;
  std::string usuario_text() override;
  void show_information(const std::string& text) override;
  void show_message(const std::string& text) override;
  void process_pending_messages() override;
  void show_waiting(const std::string& text) override;
  std::filesystem::path executable_folder() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void create_controls(const Settings& settings);
  QLabel* add_label(const char* name, const QRect& design, const QString& text, int points,
                    bool bold);
  void place(QWidget* control, const QRect& design);
  void show_progress();
  void show_pending();
  void begin_run();
  void end_run();
  void show_failure(const std::exception& failure);

  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* Label6 = nullptr;
  QLabel* Label7 = nullptr;
  QLineEdit* edt_ip = nullptr;
  QLineEdit* edt_senha = nullptr;
  QLineEdit* edt_usuario = nullptr;
  QLineEdit* edt_empresa = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button3 = nullptr;
  QLabel* LCupons = nullptr;
  QProgressBar* barra = nullptr;
  QPlainTextEdit* Memo1 = nullptr;

  BackOffice POSTGRES;
  Dialogs& dialogs_;
  std::filesystem::path executable_folder_;
  std::string codepage_;
  QString font_family_;
  int text_height_ = kDesignTextHeight;
  std::int64_t progress_maximum_ = 100;
  std::int64_t progress_position_ = 0;
  // During a run, log lines and the bar's position reach the widgets a few times a second.
  QStringList pending_log_;
  QElapsedTimer since_shown_;
  bool placed_ = false;
  bool running_ = false;
  bool close_requested_ = false;
  // Where the focus went when disabling Button3 took it away at the start of a run.
  QPointer<QWidget> focus_moved_to_;
};

}  // namespace tarvelo
