// The running program's own file and folder: the programs look for their settings file there,
// and for MFD.txt unless told another file. As the system knows them (app/unix/, app/windows/),
// not from the name the program was started by, which a scheduler may give bare or relative; only
// when the system cannot say, from that name (`started_as`, argv[0]) made absolute.
#pragma once

#include <filesystem>

namespace tarvelo {

std::filesystem::path executable_path(const char* started_as);

inline std::filesystem::path executable_folder(const char* started_as) {
  return executable_path(started_as).parent_path();
}

}  // namespace tarvelo
