#include "app/settings_warning.h"

#include <cstring>

#include "sync/file_system.h"

namespace tarvelo {
namespace {

using Kind = SettingsWarning::Kind;

std::string quoted(const std::string& text) { return "\"" + text + "\""; }
// The console writes a path as the system's narrow text; the window takes UTF-8.
std::string quoted(const std::filesystem::path& path) { return quoted(path.string()); }
// u8string gives char8_t characters, which std::string does not take directly; the bytes are
// copied over unchanged.
std::string quoted_utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return quoted(std::string(text.begin(), text.end()));
}

}  // namespace

std::string console_text(const SettingsWarning& w) {
  const std::string file = "warning: settings file " + quoted(w.file);
  const std::string value = file + ": " + w.key + " " + quoted(w.value) + " is no ";
  switch (w.kind) {
    case Kind::kDanglingLink:
      return file + " is a link to a file that does not exist; the defaults are used";
    case Kind::kCannotOpen:
      return file + " cannot be read (" + std::strerror(w.error) + "); the defaults are used";
    case Kind::kNotRegularFile:
      return file + " is not a regular file; the defaults are used";
    case Kind::kUnreadable:
      return file + " cannot be read; the defaults are used";
    case Kind::kNotText:
      return file + " cannot be read as text; the defaults are used";
    case Kind::kNotUtf8:
      return file + ": line " + std::to_string(w.line) +
             " holds bytes that are not UTF-8; its values are used as written";
    case Kind::kNotAPort:
      return value + "port number; " + w.used + " is used";
    case Kind::kNotMilliseconds:
      return value + "number of milliseconds (" + std::to_string(w.least) + " to " +
             std::to_string(w.most) + "); " + w.used + " is used";
    case Kind::kNotBatchSize:
      return value + "batch size (" + std::to_string(w.least) + " to " + std::to_string(w.most) +
             "); " + w.used + " is used";
    case Kind::kSharedAccess:
      return file +
             " has group or world access; its password is ignored. Permissions should be u=rw "
             "(0600) or less";
    case Kind::kNotUnprotected:
      return file + ": " + w.key + " cannot be unprotected by this user on this computer (" +
             system_text(w.error) + "); no password is used";
  }
  return file;
}

std::string window_text(const SettingsWarning& w) {
  const std::string file = "Aviso: o arquivo de configuração " + quoted_utf8(w.file);
  const std::string defaults = ". Serão usados os valores padrão.";
  const std::string value = "Aviso: no arquivo de configuração " + quoted_utf8(w.file) + ", " +
                            w.key + " " + quoted(w.value) + " não é um ";
  switch (w.kind) {
    case Kind::kDanglingLink:
      return file + " é um link para um arquivo que não existe" + defaults;
    case Kind::kCannotOpen:
      return file + " não pode ser lido (" + std::strerror(w.error) + ")" + defaults;
    case Kind::kNotRegularFile:
      return file + " não é um arquivo comum" + defaults;
    case Kind::kUnreadable:
      return file + " não pode ser lido" + defaults;
    case Kind::kNotText:
      return file + " não pode ser lido como texto" + defaults;
    case Kind::kNotUtf8:
      return "Aviso: a linha " + std::to_string(w.line) + " do arquivo de configuração " +
             quoted_utf8(w.file) +
             " tem bytes que não são UTF-8. Seus valores serão usados como estão escritos.";
    case Kind::kNotAPort:
      return value + "número de porta. Será usado " + w.used + ".";
    case Kind::kNotMilliseconds:
      return value + "número de milissegundos (de " + std::to_string(w.least) + " a " +
             std::to_string(w.most) + "). Será usado " + w.used + ".";
    case Kind::kNotBatchSize:
      return value + "tamanho de lote (de " + std::to_string(w.least) + " a " +
             std::to_string(w.most) + "). Será usado " + w.used + ".";
    case Kind::kSharedAccess:
      return file +
             " pode ser acessado pelo grupo ou por outros usuários. A senha dele será ignorada; "
             "as permissões devem ser u=rw (0600) ou menos.";
    case Kind::kNotUnprotected:
      return "Aviso: no arquivo de configuração " + quoted_utf8(w.file) + ", a senha de " + w.key +
             " não pode ser decifrada por este usuário neste computador (" + system_text(w.error) +
             "). Nenhuma senha será usada.";
  }
  return file;
}

}  // namespace tarvelo
