// What the system says of a name or an open descriptor when a file must not be taken for another:
// what the name itself is, and which file it reaches, so that two names of one file (a hard link,
// a symbolic link, another spelling of the path) are known to be one. The identity is the device
// and inode on Unix (console/unix/), the volume serial number and file index on Windows
// (console/windows/).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

namespace tarvelo {

struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// What the name itself is, a link not followed: std::filesystem::symlink_status, with the names
// Windows gives its devices (NUL, CON) known as devices and its links as links.
std::filesystem::file_status status_of_name(const std::filesystem::path& path,
                                            std::error_code& error);

// The file path reaches after links; none when there is none or the system cannot say.
std::optional<FileIdentity> identity_of_path(const std::filesystem::path& path);

// The file behind the descriptor fd; none when it is closed or the system cannot say.
std::optional<FileIdentity> identity_of_descriptor(int fd);

}  // namespace tarvelo
