// tarvelo-sync: the synchronisation run for scripts and schedules, with the settings file
// beside the program.
#include <QCoreApplication>
#include <iostream>

#include "app/settings_file.h"
#include "console/console.h"

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  const std::filesystem::path folder = QCoreApplication::applicationDirPath().toStdString();
  return tarvelo::run_console(app.arguments(), folder,
                              [&folder] { return tarvelo::load_settings(folder, std::cerr); });
}
