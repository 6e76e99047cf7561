// The settings file's warnings as each front end words them: the console in English, as it has
// always written them, the window in Portuguese.
#include "app/settings_warning.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "sync/file_system.h"

namespace tarvelo::testing {
namespace {

using Kind = SettingsWarning::Kind;

TEST(SettingsWarning, TheConsoleInEnglishTheWindowInPortuguese) {
  const std::filesystem::path path = std::filesystem::path("loja") / "TarveloMFD.ini";
  const std::string P = "\"" + path.string() + "\"";
  const auto value = [&](Kind kind, const char* key, const char* text, const char* used,
                         std::int64_t least = 0, std::int64_t most = 0) {
    return SettingsWarning{.kind = kind,
                           .file = path,
                           .key = key,
                           .value = text,
                           .used = used,
                           .least = least,
                           .most = most};
  };
  const struct {
    SettingsWarning warning;
    std::string console;
    std::string window;
  } cases[] = {
      {{.kind = Kind::kDanglingLink, .file = path},
       "warning: settings file " + P +
           " is a link to a file that does not exist; the defaults are used",
       "Aviso: o arquivo de configuração " + P +
           " é um link para um arquivo que não existe. Serão usados os valores padrão."},
      {{.kind = Kind::kCannotOpen, .file = path, .error = EACCES},
       "warning: settings file " + P + " cannot be read (Permission denied); the defaults are used",
       "Aviso: o arquivo de configuração " + P +
           " não pode ser lido (Permission denied). Serão usados os valores padrão."},
      {{.kind = Kind::kNotRegularFile, .file = path},
       "warning: settings file " + P + " is not a regular file; the defaults are used",
       "Aviso: o arquivo de configuração " + P +
           " não é um arquivo comum. Serão usados os valores padrão."},
      {{.kind = Kind::kUnreadable, .file = path},
       "warning: settings file " + P + " cannot be read; the defaults are used",
       "Aviso: o arquivo de configuração " + P +
           " não pode ser lido. Serão usados os valores padrão."},
      {{.kind = Kind::kNotText, .file = path},
       "warning: settings file " + P + " cannot be read as text; the defaults are used",
       "Aviso: o arquivo de configuração " + P +
           " não pode ser lido como texto. Serão usados os valores padrão."},
      {{.kind = Kind::kNotUtf8, .file = path, .line = 5},
       "warning: settings file " + P +
           ": line 5 holds bytes that are not UTF-8; its values are used as written",
       "Aviso: a linha 5 do arquivo de configuração " + P +
           " tem bytes que não são UTF-8. Seus valores serão usados como estão escritos."},
      {value(Kind::kNotAPort, "port", "abc", "5432"),
       "warning: settings file " + P + ": port \"abc\" is no port number; 5432 is used",
       "Aviso: no arquivo de configuração " + P +
           ", port \"abc\" não é um número de porta. Será usado 5432."},
      {value(Kind::kNotMilliseconds, "statement_timeout", "-1", "0", 0, 2147483647),
       "warning: settings file " + P +
           ": statement_timeout \"-1\" is no number of milliseconds (0 to 2147483647); 0 is used",
       "Aviso: no arquivo de configuração " + P +
           ", statement_timeout \"-1\" não é um número de milissegundos (de 0 a 2147483647). Será "
           "usado 0."},
      {value(Kind::kNotBatchSize, "batch", "0", "1000", 1, 10000),
       "warning: settings file " + P + ": batch \"0\" is no batch size (1 to 10000); 1000 is used",
       "Aviso: no arquivo de configuração " + P +
           ", batch \"0\" não é um tamanho de lote (de 1 a 10000). Será usado 1000."},
      {{.kind = Kind::kSharedAccess, .file = path},
       "warning: settings file " + P +
           " has group or world access; its password is ignored. Permissions should be u=rw "
           "(0600) or less",
       "Aviso: o arquivo de configuração " + P +
           " pode ser acessado pelo grupo ou por outros usuários. A senha dele será ignorada; as "
           "permissões devem ser u=rw (0600) ou menos."},
      {{.kind = Kind::kNotUnprotected, .file = path, .error = 13, .key = "password_protected"},
       "warning: settings file " + P +
           ": password_protected cannot be unprotected by this user on this computer (" +
           system_text(13) + "); no password is used",
       "Aviso: no arquivo de configuração " + P +
           ", a senha de password_protected não pode ser decifrada por este usuário neste "
           "computador (" +
           system_text(13) + "). Nenhuma senha será usada."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(console_text(c.warning), c.console) << c.console;
    EXPECT_EQ(window_text(c.warning), c.window) << c.console;
  }
}

}  // namespace
}  // namespace tarvelo::testing
