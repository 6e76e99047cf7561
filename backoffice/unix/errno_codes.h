// The Windows Sockets numbers of the POSIX errno values a socket can fail with, so that the
// messages read on Linux as they do on Windows.
#pragma once

#include <string>

namespace tarvelo {

// The Windows Sockets code of the same condition as a POSIX errno; an errno with no such
// counterpart is returned as it is.
int windows_socket_code(int error_number);

// The errno whose text libpq wrote into `libpq_message`, among those with a Windows Sockets
// counterpart; 0 when none is there.
int errno_named_in(const std::string& libpq_message);

}  // namespace tarvelo
