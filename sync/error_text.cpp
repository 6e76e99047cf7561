#include "sync/error_text.h"

namespace tarvelo {
namespace {

// Walks the chain of nested exceptions from the outside in, keeping the last non-empty message.
void collect_innermost(const std::exception& error, std::string& found) {
  if (const char* text = error.what(); text != nullptr && *text != '\0') found = text;
  try {
    std::rethrow_if_nested(error);
  } catch (const std::exception& inner) {
    collect_innermost(inner, found);
  } catch (...) {
    // an inner failure that is no std::exception carries no message
  }
}

}  // namespace

std::string innermost_message(const std::exception& error) {
  std::string found;
  collect_innermost(error, found);
  return found;
}

std::string with_full_stop(std::string text) {
  // Compared as a byte: the last byte of a character beyond ASCII is above 46 as well.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

std::string error_box_text(const std::exception& error) {
  return with_full_stop(innermost_message(error));
}

}  // namespace tarvelo
