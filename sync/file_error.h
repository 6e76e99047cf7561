// A failure to open or read the input file. what() is the text the operator sees, e.g.
// Cannot open file "/path/MFD.txt". No such file or directory
#pragma once

#include <stdexcept>

namespace tarvelo {

class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tarvelo
