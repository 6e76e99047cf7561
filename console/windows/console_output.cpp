#include "console/console_output.h"

#include <io.h>
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <ostream>
#include <streambuf>

#include "console/terminal.h"
#include "console/windows/utf16_buffer.h"

namespace tarvelo {
namespace {

// One of the standard streams, written to its console while this lives.
class ConsoleStream {
 public:
  ConsoleStream(std::ostream& stream, int fd)
      : stream_(stream),
        console_(reinterpret_cast<HANDLE>(::_get_osfhandle(fd))),
        buffer_([this](std::wstring_view text) {
          DWORD written = 0;
          return WriteConsoleW(console_, text.data(), static_cast<DWORD>(text.size()), &written,
                               nullptr) != 0;
        }),
        own_(stream.rdbuf(&buffer_)) {}
  ~ConsoleStream() {
    // The stream outlives this object, so it must get its own buffer back before buffer_ is
    // destroyed.
    stream_.flush();
    stream_.rdbuf(own_);
  }
  ConsoleStream(const ConsoleStream&) = delete;
  ConsoleStream& operator=(const ConsoleStream&) = delete;

 private:
  std::ostream& stream_;
  HANDLE console_;  // the C runtime's, which it keeps
  // Declared between console_, which its destructor may still write to, and own_, whose
  // initializer installs it.
  Utf16Buffer buffer_;
  std::streambuf* own_;
};

// The C runtime leaves a stream to a character device unbuffered, as for a console, and the null
// device is one: `> NUL` would cost a system call for each piece of each log line.
constexpr std::size_t kOutputBuffer = 64 * 1024;

}  // namespace

struct ConsoleOutput::Streams {
  std::unique_ptr<ConsoleStream> out, err;
};

ConsoleOutput::ConsoleOutput() : streams_(std::make_unique<Streams>()) {
  if (is_terminal(kStandardOutput)) {
    streams_->out = std::make_unique<ConsoleStream>(std::cout, kStandardOutput);
  } else {
    // Written out where it must be whole: before each message (ConsoleHost) and at the end.
    std::setvbuf(stdout, nullptr, _IOFBF, kOutputBuffer);
  }
  if (is_terminal(kStandardError)) {
    streams_->err = std::make_unique<ConsoleStream>(std::cerr, kStandardError);
  }
}

ConsoleOutput::~ConsoleOutput() = default;

}  // namespace tarvelo
