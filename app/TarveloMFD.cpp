// The window program: the application object, the window Form1 and the message loop. Form1
// goes, and with it an open connection, when the loop has ended.
#include "sync/settings.h"
#include "ui/UPrincipal.h"
#include "ui/application.h"

int main(int argc, char* argv[]) {
  tarvelo::Application app(argc, argv);
  tarvelo::TForm1 Form1(tarvelo::Settings{}, app.dialogs());
  Form1.show();
  return app.exec();
}
