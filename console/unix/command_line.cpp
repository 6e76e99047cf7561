/*
 * Copies the arguments, program name first, into strings of their own.
 */
#include "console/command_line.h"

namespace tarvelo {

std::vector<std::string> command_line(int argc, char* argv[]) {
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace tarvelo
