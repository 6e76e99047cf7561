// How a failure that escapes an action is shown in the error box: the innermost non-empty
// message of a chain of nested exceptions, with a full stop appended when its last character's
// code is above that of the full stop.
#pragma once

#include <exception>
#include <string>

namespace tarvelo {

std::string innermost_message(const std::exception& error);
std::string with_full_stop(std::string text);
std::string error_box_text(const std::exception& error);

}  // namespace tarvelo
