// What the console writes to a terminal of a text that may hold bytes of the input file (a
// product code, a value the server quotes): a control byte would move the cursor, clear the
// screen or change the terminal's state, so it is written as \xNN, as the messages about values
// write it. Files and pipes get the bytes as they are.
#pragma once

#include <string>
#include <string_view>

namespace tarvelo {

// text with its control bytes as \xNN: those below 32 but the line feed, DEL, and the C1
// controls U+0080 to U+009F as the two bytes of their UTF-8 (\xC2\x9B). Other bytes stay.
std::string terminal_text(std::string_view text);

}  // namespace tarvelo
