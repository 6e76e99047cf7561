#include "app/executable_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tarvelo::testing {
namespace {

// The program's own file, whatever name it was started by: a scheduler may give a bare name, a
// relative one, or one of another file.
TEST(ExecutableFolder, IsTheSystemsWhateverNameTheProgramWasStartedBy) {
  const std::filesystem::path program = std::filesystem::canonical(TARVELO_THIS_PROGRAM);
  for (const char* started_as :
       {"executable_folder_test", "elsewhere/executable_folder_test", "/usr/bin/env", ""}) {
    EXPECT_EQ(executable_path(started_as), program) << started_as;
    EXPECT_EQ(executable_folder(started_as), program.parent_path()) << started_as;
  }
}

}  // namespace
}  // namespace tarvelo::testing
