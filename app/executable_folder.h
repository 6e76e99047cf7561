// The folder of the running program, where the console looks for its settings file and, without
// a FILE argument, for MFD.txt. As the system knows it (app/unix/, app/windows/); when it cannot
// say, the folder of the name the program was started by.
#pragma once

#include <filesystem>

namespace tarvelo {

std::filesystem::path executable_folder(const char* started_as);

}  // namespace tarvelo
