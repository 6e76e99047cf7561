// What the bytes of the line pass show of a file read short, and the causes told from them, the
// count and the file before and after the run.
#include "console/short_read.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvelo::testing {
namespace {

using Cause = ShortReadCause;
using namespace std::string_literals;

std::vector<Cause> causes_of(const std::vector<ShortRead>& reads) {
  std::vector<Cause> causes;
  for (const ShortRead& read : reads) causes.push_back(read.cause);
  return causes;
}

TEST(ShortRead, CausesFromTheBytesTheCountAndTheLinesRead) {
  const std::string coupon = "E14ECF-IF 000123";
  const struct {
    const char* name;
    std::vector<std::string> pieces;  // the bytes, as the pass reads them
    std::int64_t counted, read;
    std::vector<Cause> causes;
  } cases[] = {
      {"lines as the printer writes them", {coupon + "\r\n" + coupon + "\r\n"}, 2, 2, {}},
      {"an empty file", {}, 0, 0, {}},
      {"CR alone between texts", {coupon + "\r" + coupon + "\r"}, 2, 1, {Cause::kLoneCr}},
      {"CR alone, LF in the next piece", {coupon + "\r", "\n" + coupon}, 2, 2, {}},
      {"CR alone, text in the next piece", {coupon + "\r", coupon}, 2, 1, {Cause::kLoneCr}},
      {"CR before CR LF", {coupon + "\r\r\n" + coupon + "\r\n"}, 3, 2, {}},
      {"CR at the end", {coupon + "\r"}, 1, 1, {}},
      {"UTF-8 mark before a coupon", {"\xEF\xBB\xBF" + coupon + "\r\n"}, 1, 1, {Cause::kUtf8Mark}},
      {"UTF-8 mark in pieces",
       {"\xEF",
        "\xBB\xBF"
        "E",
        "15x\r\n"},
       1,
       1,
       {Cause::kUtf8Mark}},
      {"UTF-8 mark before another record",
       {"\xEF\xBB\xBF"
        "E01\r\n" +
        coupon},
       2,
       2,
       {}},
      {"UTF-16 LE",
       {"\xFF\xFE"
        "E\0"
        "1\0"s,
        "4\0\r\0\n\0"s},
       1,
       1,
       {Cause::kUtf16Mark}},
      {"UTF-16 BE", {"\xFE\xFF\0E"s}, 1, 1, {Cause::kUtf16Mark}},
      {"Ctrl-Z alone on a line",
       {coupon + "\r\n\x1a\r\n" + coupon + "\r\n"},
       3,
       1,
       {Cause::kCtrlZ}},
      {"Ctrl-Z before a record", {coupon + "\n\x1a", coupon}, 2, 1, {Cause::kCtrlZ}},
      {"Ctrl-Z at the end", {coupon + "\r\n\x1a"}, 2, 1, {}},
      {"Ctrl-Z and line ends at the end", {coupon + "\r\n\x1a\r\n\x1a"}, 3, 1, {}},
      {"Ctrl-Z inside a line",
       {coupon +
        "\x1a"
        "x\r\n" +
        coupon + "\r\n"},
       2,
       2,
       {}},
      {"Ctrl-Z after a CR at a line's start", {"\r\x1a" + coupon}, 1, 1, {}},
      {"CR alone after the Ctrl-Z that ended the reading",
       {coupon + "\n\x1a\n" + coupon + "\r" + coupon},
       4,
       1,
       {Cause::kCtrlZ}},
  };
  for (const auto& c : cases) {
    ReadClues clues;
    std::size_t size = 0;
    for (const std::string& piece : c.pieces) {
      clues.add(piece);
      size += piece.size();
    }
    EXPECT_EQ(clues.bytes(), size) << c.name;
    const FileState file{FileIdentity{1, 2}, size};
    EXPECT_EQ(causes_of(short_reads(c.counted, c.read, clues, file, file)), c.causes) << c.name;
  }
}

TEST(ShortRead, TheLineOfTheCtrlZIsTheOneAfterTheLinesRead) {
  ReadClues clues;
  clues.add("a\nb\n\x1a\nc\n");
  const FileState file{FileIdentity{1, 2}, 8};
  EXPECT_EQ(short_reads(4, 2, clues, file, file),
            (std::vector<ShortRead>{{Cause::kCtrlZ, 4, 2, 3}}));
}

TEST(ShortRead, AFileCutOrReplacedDuringTheRunChanged) {
  ReadClues clues;
  clues.add("a\nb\n");
  const FileState first{FileIdentity{1, 2}, 4};
  const struct {
    const char* name;
    FileState before, after;
    std::int64_t counted;
    std::vector<Cause> causes;
  } cases[] = {
      {"the same file", first, first, 2, {}},
      {"cut: fewer bytes read than it had",
       {FileIdentity{1, 2}, 9},
       first,
       4,
       {Cause::kFileChanged}},
      {"replaced, fewer lines", first, {FileIdentity{1, 3}, 4}, 3, {Cause::kFileChanged}},
      {"removed, fewer lines", first, {std::nullopt, std::nullopt}, 3, {Cause::kFileChanged}},
      {"replaced after it was read whole", first, {FileIdentity{1, 3}, 4}, 2, {}},
      {"grown: more bytes read", {FileIdentity{1, 2}, 2}, {FileIdentity{1, 2}, 4}, 1, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(causes_of(short_reads(c.counted, 2, clues, c.before, c.after)), c.causes) << c.name;
  }
}

}  // namespace
}  // namespace tarvelo::testing
