// mfd-gen: writes a realistic MFD file, the same one for the same seed and line count.
//   mfd-gen [--seed N] [--lines N] [--output FILE]
// Without --output the file goes to standard output; what it holds goes to standard error.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tests/support/mfd_generator.h"

namespace {

struct Arguments {
  std::uint32_t seed = 1;
  std::int64_t lines = 10000;
  std::string output;
};

Arguments parse(int argc, char* argv[]) {
  Arguments args;
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    // Options come in name and value pairs, and this check runs before the name is looked at, so a
    // lone "--help" is reported as a missing value, not as unknown.
    if (i + 1 >= argc) throw std::invalid_argument("missing value after " + std::string(name));
    const std::string value = argv[++i];
    if (name == "--seed") {
      // std::stoul throws on text that does not start with a number, and main turns that into the
      // usage message.
      args.seed = static_cast<std::uint32_t>(std::stoul(value));
    } else if (name == "--lines") {
      args.lines = std::stoll(value);
    } else if (name == "--output") {
      args.output = value;
    } else {
      throw std::invalid_argument("unknown option " + std::string(name));
    }
  }
  return args;
}

}  // namespace

int main(int argc, char* argv[]) {
  Arguments args;
  try {
    args = parse(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "mfd-gen: " << e.what()
              << "\nusage: mfd-gen [--seed N] [--lines N] [--output FILE]\n";
    // Exit code 2 means the arguments were wrong; 1, below, means the file could not be made or
    // written.
    return 2;
  }
  try {
    std::ofstream file;
    if (!args.output.empty()) {
      // Binary mode keeps the generator's CR LF as written; a text stream on Windows would turn it
      // into CR CR LF.
      file.open(args.output, std::ios::binary | std::ios::trunc);
      if (!file) throw std::runtime_error("cannot write " + args.output);
    }
    std::ostream& out = args.output.empty() ? std::cout : file;
    const auto summary = tarvelo::testing::generate_mfd(out, args.seed, args.lines);
    // Flushing first brings a failure of the buffered bytes, such as a full disk, into the
    // stream's state, where the next check sees it. Left to the destructor, it would pass
    // unnoticed.
    out.flush();
    if (!out) throw std::runtime_error("writing the file failed");
    std::cerr << "mfd-gen: " << summary.lines << " lines, " << summary.coupons << " coupons ("
              << summary.cancelled_coupons << " cancelled), " << summary.items << " items ("
              << summary.cancelled_items << " cancelled, " << summary.open_items
              << " of open coupons to bring in)\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "mfd-gen: " << e.what() << "\n";
    return 1;
  }
}
