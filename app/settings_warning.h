// What the settings file's reader found wrong, as data: the kind and its details. Each front end
// words it: the console in English (console_text), the window in Portuguese (window_text), the
// operator's language.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace tarvelo {

struct SettingsWarning {
  enum class Kind {
    kDanglingLink,     // the file is a link to nothing: the defaults stand
    kCannotOpen,       // the system refused it (error): the defaults stand
    kNotRegularFile,   // a FIFO, a device or a folder: the defaults stand
    kUnreadable,       // no settings file can be read from it: the defaults stand
    kNotText,          // its bytes are no text (a NUL, broken UTF-16): the defaults stand
    kNotUtf8,          // line holds bytes that are not UTF-8: its values stand as written
    kNotAPort,         // key's value is no port number: used stands instead
    kNotMilliseconds,  // key's value is no number of milliseconds, least to most: used stands
    kNotBatchSize,     // key's value is no batch size, least to most: used stands
    kSharedAccess,     // its group or others may access it: its password is ignored
    kNotUnprotected,   // key's protected password cannot be unprotected here (error): none is used
  };

  Kind kind;
  std::filesystem::path file;
  int error = 0;         // kCannotOpen: the errno; kNotUnprotected: the system's code
  std::size_t line = 0;  // kNotUtf8: counted from 1
  std::string key{};     // the kinds of a value: its key, its text and what stands instead
  std::string value{};
  std::string used{};
  std::int64_t least = 0;  // kNotMilliseconds, kNotBatchSize: the values allowed
  std::int64_t most = 0;

  bool operator==(const SettingsWarning&) const = default;
};

// One line, as the console has always written it: "warning: settings file ...".
std::string console_text(const SettingsWarning& warning);
// One line of short Portuguese sentences, as the window shows it.
std::string window_text(const SettingsWarning& warning);

}  // namespace tarvelo
