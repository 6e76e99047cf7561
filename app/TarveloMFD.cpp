// The window program: the application object, the window Form1 with the settings file beside
// the program, and the message loop. Form1 goes, and with it an open connection, when the loop
// has ended.
#include <iostream>

#include "app/settings_file.h"
#include "ui/UPrincipal.h"
#include "ui/application.h"

int main(int argc, char* argv[]) {
  tarvelo::Application app(argc, argv);
  tarvelo::TForm1 Form1(tarvelo::load_settings(app.executable_folder(), std::cerr), app.dialogs());
  Form1.show();
  return app.exec();
}
