/*
 * Supplies the values that depend on a POSIX system: file errors with their exact words, the code
 * for a refused access, and code page names. Building the error cases also creates their files, a
 * fifo and a link in the given folder, so that folder must outlive the use of the cases.
 */
#include "tests/sync/platform_cases.h"

#include <sys/stat.h>

#include <cerrno>
#include <stdexcept>

namespace tarvelo::testing {
namespace {

// Mode 0600 lets the owner read and write it, so opening it does not fail for want of permission.
std::filesystem::path fifo(const TempDir& dir, const std::string& name) {
  const std::filesystem::path path = dir.path() / name;
  if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
  return path;
}

// Throws if the link cannot be made, for instance when the name is already taken in dir.
std::filesystem::path link_to(const TempDir& dir, const std::string& name,
                              const std::filesystem::path& target) {
  const std::filesystem::path path = dir.path() / name;
  std::filesystem::create_symlink(target, path);
  return path;
}

}  // namespace

std::vector<ErrorCase> platform_file_errors(const TempDir& dir) {
  return {
      {"not a folder", dir.write("plain", "x") / "MFD.txt",
       "Cannot open file \"" + (dir.path() / "plain" / "MFD.txt").string() + "\". Not a directory"},
      // Neither waits for a writer nor reads for ever: only regular files are read, after links.
      {"fifo", fifo(dir, "fifo"),
       "Cannot open file \"" + (dir.path() / "fifo").string() + "\". It is not a regular file"},
      {"device", "/dev/zero", "Cannot open file \"/dev/zero\". It is not a regular file"},
      {"link to a device", link_to(dir, "zero", "/dev/zero"),
       "Cannot open file \"" + (dir.path() / "zero").string() + "\". It is not a regular file"},
      // Reading this one at its start fails with an I/O error.
      {"unreadable", "/proc/self/mem", "Cannot read file \"/proc/self/mem\". Input/output error"},
  };
}

std::string missing_file_words() { return "No such file or directory"; }

SystemFailure access_denied() { return {EACCES, "Permission denied"}; }

// Byte 0xa4 tells LATIN9 from Latin-1, where it is the general currency sign and not the euro.
std::vector<DecodeCase> platform_codepages() { return {{"LATIN9", "\xa4", "€"}}; }

std::vector<std::string> platform_multibyte_codepages() {
  return {"UTF-16LE", "GB18030", "ISO-2022-JP", "IBM930"};
}

}  // namespace tarvelo::testing
