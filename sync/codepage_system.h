// The system's knowledge of code pages, behind CodepageDecoder: iconv on Linux (sync/unix/),
// MultiByteToWideChar on Windows (sync/windows/).
#pragma once

#include <array>
#include <optional>
#include <stdexcept>
#include <string>

namespace tarvelo {

// The code page a file is read in when the settings name none: on Windows the system's ANSI
// code page (GetACP), elsewhere WINDOWS-1252, that of the Windows machines the files come from.
std::string ansi_codepage();

// The UTF-8 of each of the 256 bytes read on its own in `codepage`; nullopt where the code page
// leaves the byte undefined. Throws std::runtime_error when the system does not know the code
// page or a byte only begins a longer character.
std::array<std::optional<std::string>, 256> codepage_characters(const std::string& codepage);

// The failures both platforms report in the same words.
std::runtime_error unknown_codepage(const std::string& codepage);
std::runtime_error not_single_byte(const std::string& codepage);

}  // namespace tarvelo
