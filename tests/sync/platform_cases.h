// Cases of the reader and code-page tests whose outcome is the platform's own: how its system
// words a failure, which code pages it knows. One file per platform (tests/sync/unix/,
// tests/sync/windows/).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_server.h"

namespace tarvelo::testing {

struct ErrorCase {
  std::string name;
  std::filesystem::path path;
  std::string message;
};

struct DecodeCase {
  std::string codepage;
  std::string bytes;
  std::string expected;
};

// Files that fail to open or read here, in the folder dir, and the messages that say so.
std::vector<ErrorCase> platform_file_errors(const TempDir& dir);

// The system's words for a file that is not there.
std::string missing_file_words();

// The system's code for a file it refuses to open to the user, and its words for it.
struct SystemFailure {
  int code;
  std::string words;
};
SystemFailure access_denied();

// Names of code pages this system reads byte by byte, beyond those every platform knows.
std::vector<DecodeCase> platform_codepages();

// Code pages this system knows that are not single-byte, beyond those every platform knows.
std::vector<std::string> platform_multibyte_codepages();

}  // namespace tarvelo::testing
