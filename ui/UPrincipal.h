// The program's one window, Form1, as Qt widgets: the server and password boxes, the company and
// user codes, the connect and run buttons, and the log memo, progress bar and count label a run
// reports to. What it does with them is FormBehaviour's, which it holds for its whole life.
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "sync/settings.h"
#include "ui/behaviour/form_behaviour.h"
#include "ui/behaviour/form_design.h"
#include "ui/behaviour/form_view.h"
#include "ui/dialogs.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace tarvelo {

class TForm1 : public QWidget, public FormView {
  Q_OBJECT

 public:
  // Connects with the settings' connection settings and reads MFD.txt in their code page, in the
  // folder `form` names; the boxes start with their server and password; shows the settings
  // file's warnings when it opens.
  explicit TForm1(FormSettings form, Dialogs& dialogs, QWidget* parent = nullptr);
  ~TForm1() override;

  // The connect action and the run action, as a click on their buttons.
  void Button1Click() { behaviour_.Button1Click(); }
  void Button3Click() { behaviour_.Button3Click(); }
  FormBehaviour& behaviour() { return behaviour_; }

  std::string server_text() override;
  std::string password_text() override;
  std::string empresa_text() override;
  std::string usuario_text() override;
  void clear_log() override;
  void append_log(const std::vector<std::string>& lines) override;
  void show_progress(std::int64_t maximum, std::int64_t position) override;
  void set_count_text(const std::string& text) override;
  void enable_buttons(bool connect, bool run) override;
  void show_busy(bool busy) override;
  void show_message(const std::string& text) override;
  void show_information(const std::string& text) override;
  void show_error(const std::string& text) override;
  void process_pending_messages() override;
  void show_waiting(const std::string& text) override;
  void close_window() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // Creates every control of the design, named as there; those the window reads or writes are
  // kept below.
  void create_controls(const Settings& settings);
  void add_control(const design::Control& control);
  void add_label(const design::Control& control);
  template <typename Widget>
  Widget* child(const design::Control& control) const;

  QLineEdit* edt_ip = nullptr;
  QLineEdit* edt_senha = nullptr;
  QLineEdit* edt_usuario = nullptr;
  QLineEdit* edt_empresa = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button3 = nullptr;
  QLabel* LCupons = nullptr;
  QProgressBar* barra = nullptr;
  QPlainTextEdit* Memo1 = nullptr;

  Dialogs& dialogs_;
  FormBehaviour behaviour_;
  QString font_family_;
  int text_height_ = design::kDesignTextHeight;
  bool placed_ = false;
  bool activated_ = false;
  // Where the focus went when disabling Button3 took it away at the start of a run.
  QPointer<QWidget> focus_moved_to_;
};

}  // namespace tarvelo
