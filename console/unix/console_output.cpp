#include "console/console_output.h"

namespace tarvelo {

// A terminal takes the UTF-8 of the program's locale as it comes.
struct ConsoleOutput::Streams {};

ConsoleOutput::ConsoleOutput() = default;
ConsoleOutput::~ConsoleOutput() = default;

}  // namespace tarvelo
