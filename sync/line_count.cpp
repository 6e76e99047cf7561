#include "sync/line_count.h"

#include <cstdint>
#include <vector>

#include "mfd/byte_scan.h"
#include "sync/input_file.h"

namespace tarvelo {

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;  // even, so UTF-16 units never straddle blocks

enum class Encoding { kSingleByte, kUtf16Le, kUtf16Be };

struct Mark {
  Encoding encoding;
  std::size_t size;  // bytes of the byte-order mark, which is not part of the text
};

// UTF-8 is counted byte by byte like a single-byte code page: its multi-byte characters never
// hold the bytes of CR, LF or NUL.
Mark byte_order_mark(const unsigned char* data, std::size_t size) {
  if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
    return {Encoding::kSingleByte, 3};
  }
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) return {Encoding::kUtf16Le, 2};
  if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF) return {Encoding::kUtf16Be, 2};
  return {Encoding::kSingleByte, 0};
}

// Counts lines over the characters of a text, one code unit at a time.
class LineCounter {
 public:
  // Returns false once a NUL has ended the text.
  bool add(std::uint16_t unit) {
    switch (unit) {
      case 0x0000:
        return false;
      case 0x000D:
        ++ended_;
        after_cr_ = true;
        in_line_ = false;
        break;
      case 0x000A:
        if (!after_cr_) ++ended_;  // after a CR, the LF completes that terminator
        after_cr_ = false;
        in_line_ = false;
        break;
      default:
        add_ordinary();
    }
    return true;
  }

  // Any number of characters that are neither terminators nor NUL.
  void add_ordinary() {
    after_cr_ = false;
    in_line_ = true;
  }

  // A text after the last terminator is a line too.
  std::int64_t total() const { return ended_ + (in_line_ ? 1 : 0); }

 private:
  std::int64_t ended_ = 0;  // lines ended by a terminator
  bool after_cr_ = false;
  bool in_line_ = false;
};

// Feeds the bytes of one block as code units; returns false once a NUL has ended the text. A
// lone byte left at the very end of a UTF-16 file is no character and is not counted.
bool feed(Encoding encoding, const unsigned char* data, std::size_t size, LineCounter& counter) {
  if (encoding == Encoding::kSingleByte) {
    // NUL, LF and CR are all below 14: runs of other bytes go by a word at a time.
    const char* p = reinterpret_cast<const char*>(data);
    const char* const end = p + size;
    while (p != end) {
      const char* const stop = find_byte_below(p, end, 0x0E);
      if (stop != p) counter.add_ordinary();
      if (stop == end) break;
      if (!counter.add(static_cast<unsigned char>(*stop))) return false;
      p = stop + 1;
    }
    return true;
  }
  const bool little_endian = encoding == Encoding::kUtf16Le;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const unsigned first = data[i];
    const unsigned second = data[i + 1];
    const auto unit =
        static_cast<std::uint16_t>(little_endian ? first | second << 8 : first << 8 | second);
    if (!counter.add(unit)) return false;
  }
  return true;
}

}  // namespace

std::int64_t count_lines(const std::filesystem::path& path,
                         const std::function<void(std::string_view)>& watch) {
  InputFile file(path);
  std::vector<unsigned char> block(kBlockSize);
  const auto read_block = [&] {
    const std::size_t size = file.read(reinterpret_cast<char*>(block.data()), block.size());
    if (watch && size > 0) watch({reinterpret_cast<const char*>(block.data()), size});
    return size;
  };
  std::size_t size = read_block();
  const Mark mark = byte_order_mark(block.data(), size);
  LineCounter counter;
  std::size_t start = mark.size;
  bool counting = true;  // until a NUL ends the text
  // Blocks are full until the last one, so only the last can be short.
  for (;;) {
    counting = counting && feed(mark.encoding, block.data() + start, size - start, counter);
    if (size != block.size() || (!counting && !watch)) break;
    size = read_block();
    start = 0;
  }
  return counter.total();
}

}  // namespace tarvelo
