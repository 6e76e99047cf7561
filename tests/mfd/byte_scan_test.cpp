#include "mfd/byte_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace tarvelo {
namespace {

// Texts of every length up to 40 made of ordinary letters with the bytes that matter (and
// their neighbours, where a word test could slip) at random places, checked against a plain
// byte loop from every starting point.
TEST(ByteScan, AgreesWithAByteLoop) {
  const std::string rare("\x00\x09\x0a\x0d\x0e\x1a\x1b\x7f\x80\x81\xc3\xff", 12);
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    std::string text(random() % 41, 'A');
    for (char& c : text) {
      if (random() % 6 == 0) c = rare[random() % rare.size()];
    }
    const char* const end = text.data() + text.size();
    for (const char* begin = text.data(); begin <= end; ++begin) {
      const char* high = begin;
      while (high < end && static_cast<unsigned char>(*high) < 0x80) ++high;
      EXPECT_EQ(find_non_ascii(begin, end), high) << testing::PrintToString(text);
      for (unsigned char limit : {0x01, 0x0E, 0x1B, 0x80}) {
        const char* low = begin;
        while (low < end && static_cast<unsigned char>(*low) >= limit) ++low;
        EXPECT_EQ(find_byte_below(begin, end, limit), low)
            << testing::PrintToString(text) << " below " << int{limit};
      }
    }
  }
}

}  // namespace
}  // namespace tarvelo
