// The console program's standard streams as the system shows them. On Windows, std::cout and
// std::cerr, each where it reaches a console, write to it in UTF-16 (WriteConsoleW): a console
// reads bytes in its own code page (850 in a Brazilian shop), and every text of the program is
// UTF-8. To a file, a pipe or the null device they go on writing UTF-8 bytes, standard output
// fully buffered, also to the null device, which the C runtime would leave unbuffered. On Linux
// nothing changes: the C library buffers such a standard output fully by itself. One object for the
// program's life, made before anything is written; when destroyed it writes what is left and gives
// the streams their own buffers back.
#pragma once

#include <memory>

namespace tarvelo {

class ConsoleOutput {
 public:
  ConsoleOutput();
  ~ConsoleOutput();
  ConsoleOutput(const ConsoleOutput&) = delete;
  ConsoleOutput& operator=(const ConsoleOutput&) = delete;

 private:
  struct Streams;
  std::unique_ptr<Streams> streams_;
};

}  // namespace tarvelo
