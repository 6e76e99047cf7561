// What the window's behaviour (FormBehaviour) needs of the widgets that show it: the texts typed
// into the boxes, the memo, the bar, the count label, the two buttons, the mouse pointer, the
// three modal dialogs and a round of pending messages. Each window (Qt's, Win32's) implements it
// with its own controls and decides nothing here; tests record the calls. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvelo {

class FormView {
 public:
  virtual ~FormView() = default;

  // The current texts of edt_ip, edt_senha, edt_empresa and edt_usuario, as typed.
  virtual std::string server_text() = 0;
  virtual std::string password_text() = 0;
  virtual std::string empresa_text() = 0;
  virtual std::string usuario_text() = 0;

  // Memo1: clear it; append lines at its end, in one piece.
  virtual void clear_log() = 0;
  virtual void append_log(const std::vector<std::string>& lines) = 0;
  // barra: the range 0 to maximum with the position within it (0 <= position <= maximum).
  virtual void show_progress(std::int64_t maximum, std::int64_t position) = 0;
  // LCupons.
  virtual void set_count_text(const std::string& text) = 0;
  // Button1 ("conectar postgres") and Button3 ("Sincronizar").
  virtual void enable_buttons(bool connect, bool run) = 0;
  // The mouse pointer over the window: the system's busy cursor (true), or the one each control
  // shows of itself (false), at once where the pointer stands. Must not throw.
  virtual void show_busy(bool busy) = 0;

  // The modal dialogs; each returns when the operator has closed it.
  // The plain message: caption the application title, no icon, one button "OK".
  virtual void show_message(const std::string& text) = 0;
  // The information box: caption "Vek-Moru", the information icon, OK.
  virtual void show_information(const std::string& text) = 0;
  // The error box: caption the application title, the error icon, OK.
  virtual void show_error(const std::string& text) = 0;

  // Lets the window repaint and take input, then returns.
  virtual void process_pending_messages() = 0;
  // The run waits for another run to end (text says so, and where), or no longer (""). Must
  // not throw.
  virtual void show_waiting(const std::string& text) = 0;
  // Closes the window for good once control is back in its message loop; asked for when a run
  // that a close request waited for has ended.
  virtual void close_window() = 0;
};

}  // namespace tarvelo
