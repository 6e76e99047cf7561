#include "app/settings_file.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string_view>

#define SI_NO_CONVERSION   // the file's bytes are our UTF-8 text
#define SI_IMPLEMENTATION  // SimpleIni's definitions, in this one translation unit
#include <SimpleIni.h>

#include "app/file_access.h"
#include "app/ini_value.h"
#include "app/protected_password.h"
#include "app/settings_text.h"

namespace tarvelo {
namespace {

// The server's largest time-out in milliseconds.
constexpr std::int64_t kLargestMilliseconds = 2147483647;

// One value of the file and the warnings of the file it comes from.
class Value {
 public:
  Value(std::string text, const char* key, const std::filesystem::path& path,
        std::vector<SettingsWarning>& warnings)
      : text_(std::move(text)), key_(key), path_(path), warnings_(warnings) {}

  const std::string& text() const { return text_; }

  // A file named by the text: a relative path is taken from the settings file's folder, so
  // that a file beside the programs is found whatever folder they were started from.
  std::string file() const {
    if (text_.empty() || std::filesystem::path(text_).is_absolute()) return text_;
    return (path_.parent_path() / text_).string();
  }

  // The port the text names; otherwise a warning, and fallback stays.
  int port(int fallback) const {
    if (const std::optional<int> number = port_number(text_)) return *number;
    warn(SettingsWarning::Kind::kNotAPort, std::to_string(fallback));
    return fallback;
  }

  // A number of milliseconds, 0 up to the server's largest; otherwise a warning, and fallback
  // stays.
  std::chrono::milliseconds milliseconds(std::chrono::milliseconds fallback) const {
    std::string_view digits = text_;
    while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
    while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
    std::int64_t count = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    if (!digits.empty() && error == std::errc() && end == digits.data() + digits.size() &&
        count >= 0 && count <= kLargestMilliseconds) {
      return std::chrono::milliseconds(count);
    }
    warn(SettingsWarning::Kind::kNotMilliseconds, std::to_string(fallback.count()), 0,
         kLargestMilliseconds);
    return fallback;
  }

  // The password the text protects; otherwise a warning, and none.
  std::string unprotected() const {
    try {
      return unprotect_password(text_);
    } catch (const ProtectionError& error) {
      warnings_.push_back({.kind = SettingsWarning::Kind::kNotUnprotected,
                           .file = path_,
                           .error = error.error_code(),
                           .key = key_});
      return {};
    }
  }

  // The batch size the text names; otherwise a warning, and fallback stays.
  std::int64_t batch(std::int64_t fallback) const {
    if (const std::optional<std::int64_t> size = batch_size(text_)) return *size;
    warn(SettingsWarning::Kind::kNotBatchSize, std::to_string(fallback), 1, SyncRequest::kMaxBatch);
    return fallback;
  }

 private:
  void warn(SettingsWarning::Kind kind, std::string used, std::int64_t least = 0,
            std::int64_t most = 0) const {
    warnings_.push_back({.kind = kind,
                         .file = path_,
                         .key = key_,
                         .value = text_,
                         .used = std::move(used),
                         .least = least,
                         .most = most});
  }

  std::string text_;
  const char* key_;
  const std::filesystem::path& path_;
  std::vector<SettingsWarning>& warnings_;
};

// A key of the file and the setting its value goes to.
struct Key {
  const char* section;
  const char* name;
  bool secret;  // ignored when the file's group or others may access it
  void (*store)(const Value& value, Settings& settings);
};

// Every key the file may hold: adding one is adding its line here.
constexpr Key kKeys[] = {
    {"postgres", "server", false, [](const Value& v, Settings& s) { s.server = v.text(); }},
    {"postgres", "password", true, [](const Value& v, Settings& s) { s.password = v.text(); }},
    // In place of password when both are there.
    {"postgres", "password_protected", true,
     [](const Value& v, Settings& s) { s.password = v.unprotected(); }},
    {"postgres", "port", false,
     [](const Value& v, Settings& s) { s.connection.port = v.port(s.connection.port); }},
    {"postgres", "database", false,
     [](const Value& v, Settings& s) { s.connection.database = v.text(); }},
    {"postgres", "user", false, [](const Value& v, Settings& s) { s.connection.user = v.text(); }},
    {"postgres", "statement_timeout", false,
     [](const Value& v, Settings& s) {
       s.connection.statement_timeout = v.milliseconds(s.connection.statement_timeout);
     }},
    {"postgres", "sslmode", false,
     [](const Value& v, Settings& s) { s.connection.sslmode = v.text(); }},
    {"postgres", "sslrootcert", false,
     [](const Value& v, Settings& s) { s.connection.sslrootcert = v.file(); }},
    {"mfd", "codepage", false, [](const Value& v, Settings& s) { s.codepage = v.text(); }},
    {"mfd", "batch", false, [](const Value& v, Settings& s) { s.batch = v.batch(s.batch); }},
};

std::optional<std::string> contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.good() && !in.eof()) return std::nullopt;
  return bytes;
}

// A line that opens a section without closing it makes the whole file unreadable.
bool well_formed(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first != std::string::npos && line[first] == '[' &&
        line.find(']', first) == std::string::npos) {
      return false;
    }
  }
  return true;
}

}  // namespace

SettingsFile read_settings_file(const std::filesystem::path& path) {
  using Kind = SettingsWarning::Kind;
  SettingsFile file;
  const auto warn = [&](Kind kind) { file.warnings.push_back({.kind = kind, .file = path}); };
  const FileAccess access = file_access(path);
  if (access.error != 0) {
    if (access.dangling_link) {
      // A link to nothing is a file meant to be there: its settings would be lost unsaid.
      warn(Kind::kDanglingLink);
    } else if (access.error != ENOENT) {
      file.warnings.push_back({.kind = Kind::kCannotOpen, .file = path, .error = access.error});
    }
    return file;
  }
  // A FIFO would wait for a writer, a device give bytes without end.
  if (!access.regular) {
    warn(Kind::kNotRegularFile);
    return file;
  }
  const std::optional<std::string> bytes = contents(path);
  const std::optional<SettingsText> text = bytes ? settings_text(*bytes) : std::nullopt;
  if (bytes && !text) {
    warn(Kind::kNotText);
    return file;
  }
  CSimpleIniCaseA ini(/*a_bIsUtf8=*/true, /*a_bMultiKey=*/false, /*a_bMultiLine=*/false);
  if (!text || !well_formed(text->utf8) || ini.LoadData(text->utf8) != SI_OK) {
    warn(Kind::kUnreadable);
    return file;
  }
  if (text->kept_line != 0) {
    file.warnings.push_back({.kind = Kind::kNotUtf8, .file = path, .line = text->kept_line});
  }
  const bool shared = access.shared;
  for (const Key& key : kKeys) {
    const char* written = ini.GetValue(key.section, key.name);
    if (written == nullptr || (key.secret && shared)) continue;
    key.store(Value(ini_value(written), key.name, path, file.warnings), file.settings);
  }
  if (shared) warn(Kind::kSharedAccess);
  return file;
}

Settings load_settings(const std::filesystem::path& folder, std::ostream& warnings,
                       std::string (*wording)(const SettingsWarning&)) {
  SettingsFile file = read_settings_file(folder / kSettingsFileName);
  for (const SettingsWarning& warning : file.warnings) warnings << wording(warning) << '\n';
  return std::move(file.settings);
}

std::vector<std::string> window_texts(const std::vector<SettingsWarning>& warnings) {
  std::vector<std::string> texts;
  for (const SettingsWarning& warning : warnings) texts.push_back(window_text(warning));
  return texts;
}

}  // namespace tarvelo
