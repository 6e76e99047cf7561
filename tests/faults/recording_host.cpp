/*
 * Flattens the kept log, then the information boxes, then the messages, and puts the count text
 * last.
 */
#include "tests/faults/recording_host.h"

namespace tarvelo::testing {

std::string RecordingHost::everything_shown() const {
  std::string text;
  for (const auto* texts : {&log, &informations, &messages}) {
    for (const std::string& line : *texts) text += line + '\n';
  }
  return text + count_text + '\n';
}

}  // namespace tarvelo::testing
