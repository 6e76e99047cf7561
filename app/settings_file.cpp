#include "app/settings_file.h"

#include <sys/stat.h>

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cerrno>
#include <cstring>

namespace tarvelo {
namespace {

std::string quoted(const std::filesystem::path& path) { return "\"" + path.string() + "\""; }

// An unquoted value with commas comes back from QSettings as a list: it is the text as written.
std::string text(const QSettings& ini, const char* key, const std::string& fallback) {
  const QVariant value = ini.value(key);
  if (!value.isValid()) return fallback;
  if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(',').toStdString();
  return value.toString().toStdString();
}

int port(const QSettings& ini, int fallback, const std::filesystem::path& path,
         std::vector<std::string>& warnings) {
  const QVariant value = ini.value("postgres/port");
  if (!value.isValid()) return fallback;
  bool ok = false;
  const int number = value.toString().trimmed().toInt(&ok);
  if (ok && number >= 1 && number <= 65535) return number;
  warnings.push_back("warning: settings file " + quoted(path) + ": port \"" +
                     value.toString().toStdString() + "\" is no port number; " +
                     std::to_string(fallback) + " is used");
  return fallback;
}

}  // namespace

SettingsFile read_settings_file(const std::filesystem::path& path) {
  SettingsFile file;
  Settings& s = file.settings;
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) {
    if (errno != ENOENT) {
      file.warnings.push_back("warning: settings file " + quoted(path) + " cannot be read (" +
                              std::strerror(errno) + "); the defaults are used");
    }
    return file;
  }

  const QSettings ini(QString::fromStdString(path.string()), QSettings::IniFormat);
  if (ini.status() != QSettings::NoError) {
    file.warnings.push_back("warning: settings file " + quoted(path) +
                            " cannot be read; the defaults are used");
    return file;
  }
  s.server = text(ini, "postgres/server", s.server);
  s.port = port(ini, s.port, path, file.warnings);
  s.database = text(ini, "postgres/database", s.database);
  s.user = text(ini, "postgres/user", s.user);
  s.codepage = text(ini, "mfd/codepage", s.codepage);
  if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    file.warnings.push_back("warning: settings file " + quoted(path) +
                            " has group or world access; its password is ignored. Permissions "
                            "should be u=rw (0600) or less");
  } else {
    s.password = text(ini, "postgres/password", s.password);
  }
  return file;
}

Settings load_settings(const std::filesystem::path& folder, std::ostream& warnings) {
  SettingsFile file = read_settings_file(folder / kSettingsFileName);
  for (const std::string& warning : file.warnings) warnings << warning << '\n';
  return std::move(file.settings);
}

}  // namespace tarvelo
