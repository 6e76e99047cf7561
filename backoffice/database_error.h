// The failure of anything the back-office database reports: connecting, logging in, a statement
// the server rejects, a value that is not a number, a broken link. Callers use only what().
#pragma once

#include <stdexcept>

namespace tarvelo {

class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tarvelo
