// The portable folder's desktop entry, as a desktop launches it (gio launch): it starts the
// window program of the folder make-desktop-entry.sh wrote it for, also one whose name holds
// the characters an entry must escape, and after the folder was copied elsewhere and the script
// run there, the copy's. A folder no entry can name is refused.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/test_server.h"

namespace tarvelo::testing {
namespace {

namespace fs = std::filesystem;

// A folder laid out as the install lays it out, with a TarveloMFD that writes where it ran from.
void lay_out(const fs::path& folder, const fs::path& ran) {
  fs::create_directories(folder);
  fs::copy_file(TARVELO_DESKTOP_SCRIPT, folder / "make-desktop-entry.sh");
  std::ofstream(folder / "TarveloMFD") << "#!/bin/sh\nprintf '%s' \"$0\" > '" << ran.string()
                                       << "'\n";
  fs::permissions(folder / "TarveloMFD", fs::perms::owner_all);
}

std::string quoted(const fs::path& path) {
  std::string text = "'";
  for (const char c : path.string()) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

// The program the folder's entry starts, as the file it wrote says; empty when none ran.
std::string launched(const fs::path& folder, const fs::path& ran) {
  fs::remove(ran);
  if (run_shell("sh " + quoted(folder / "make-desktop-entry.sh")) != 0) return "(no entry)";
  if (run_shell("gio launch " + quoted(folder / "TarveloMFD.desktop") + " 2>/dev/null") != 0) {
    return "(not launched)";
  }
  for (int tries = 0; tries < 500 && !fs::exists(ran); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return fs::exists(ran) ? read_bytes(ran) : "";
}

TEST(DesktopEntry, StartsTheWindowOfTheFolderItWasWrittenFor) {
  const TempDir dir;
  const fs::path ran = dir.path() / "ran";
  for (const std::string name :
       {"TarveloMFD", "Caixa 1 $HOME `x` \"aspas\" back\\slash 'um'"}) {
    const fs::path folder = dir.path() / name;
    lay_out(folder, ran);
    EXPECT_EQ(launched(folder, ran), (folder / "TarveloMFD").string()) << name;
    const fs::path copy = dir.path() / ("copy of " + name);
    fs::copy(folder, copy);
    fs::remove(folder / "TarveloMFD");
    EXPECT_EQ(launched(copy, ran), (copy / "TarveloMFD").string()) << name;
  }
  const fs::path unnamed = dir.path() / "100% caixa";
  lay_out(unnamed, ran);
  EXPECT_EQ(launched(unnamed, ran), "(no entry)");
}

}  // namespace
}  // namespace tarvelo::testing
