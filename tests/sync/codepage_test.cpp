/*
 * Checks the decoder that turns the bytes of a single-byte code page into UTF-8, from tables that
 * pair a code page and its bytes with the expected text. Cases that depend on the system come from
 * platform_codepages() and platform_multibyte_codepages() and join the shared tables before the
 * loops run. The last test covers the names the constructor must refuse, with their exact
 * messages.
 */
#include "sync/codepage.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "mfd/columns.h"
#include "tests/sync/platform_cases.h"

namespace tarvelo {
namespace {

using testing::DecodeCase;
using testing::platform_codepages;
using testing::platform_multibyte_codepages;

TEST(CodepageDecoder, BytesBecomeTheirCharacters) {
  std::vector<DecodeCase> cases = {
      {"WINDOWS-1252", "E14 abc~", "E14 abc~"},
      {"WINDOWS-1252", "\xe7", "ç"},
      {"WINDOWS-1252", "Cora\xe7\xe3o S\xc9RIE", "Coração SÉRIE"},
      {"WINDOWS-1252", "\x80\x8a\x9f\xa0\xff", "€Š\u0178\u00a0ÿ"},
      {"WINDOWS-1252", std::string("\0\x1a\r\x7f", 4), std::string("\0\x1a\r\x7f", 4)},
      // Left undefined by the code page: the character of the same number.
      {"WINDOWS-1252", "\x81\x8d\x8f\x90\x9d", "\u0081\u008d\u008f\u0090\u009d"},
      {"CP1252", "\xe7", "ç"},
      {"ISO-8859-1", "\x80\xe7", "\u0080ç"},
      {"ISO-8859-15", "\xa4", "€"},
      {"CP850", "\x87\x80", "çÇ"},
      {"cp1252", "\xe7", "ç"},
  };
  for (DecodeCase& c : platform_codepages()) cases.push_back(std::move(c));
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(CodepageDecoder(c.codepage).to_utf8(c.bytes), c.expected)
        << c.codepage << " " << c.bytes;
  }
}

TEST(CodepageDecoder, AppendsToWhatIsThere) {
  const CodepageDecoder decoder;
  // out already holds ç as UTF-8 (C3 A7), while the ç to append is the single byte E7. Decoding
  // the old content again would turn C3 A7 into two characters.
  std::string out = "a\xc3\xa7";
  decoder.append_utf8("b\xe7", out);
  EXPECT_EQ(out, "açbç");
}

// Each of the 256 bytes is one column of the decoded text.
TEST(CodepageDecoder, EveryByteIsOneColumn) {
  std::string all_bytes;
  for (int byte = 0; byte < 256; ++byte) all_bytes.push_back(static_cast<char>(byte));
  for (const std::string codepage : {"WINDOWS-1252", "ISO-8859-15", "CP850", "KOI8-R"}) {
    const std::string text = CodepageDecoder(codepage).to_utf8(all_bytes);
    const Columns columns(text);
    for (std::size_t column = 1; column <= 256; ++column) {
      const std::string_view character = columns.take(column, 1);
      // Columns count from 1 and bytes from 0: column 232 must equal byte 231 (E7) decoded alone.
      // This holds the whole-text result to the one-byte result, not to a fixed table.
      EXPECT_EQ(CodepageDecoder(codepage).to_utf8(all_bytes.substr(column - 1, 1)), character)
          << codepage << " byte " << column - 1;
    }
    EXPECT_EQ(columns.take(257, 1), "") << codepage;
  }
}

struct RejectCase {
  std::string codepage;
  std::string message;
};

TEST(CodepageDecoder, RejectsUnknownAndMultiByteCodePages) {
  // Starts with the quote that closes the name, so a message is the prefix, the name and this text
  // joined.
  const std::string not_single =
      "\" is not a single-byte code page: every byte must be one character";
  std::vector<RejectCase> cases = {
      {"NO-SUCH-CODEPAGE", "Unknown code page \"NO-SUCH-CODEPAGE\""},
      {"", "Unknown code page \"\""},
      {"UTF-8", "Code page \"UTF-8" + not_single},
      {"SHIFT_JIS", "Code page \"SHIFT_JIS" + not_single},
  };
  for (const std::string& name : platform_multibyte_codepages()) {
    cases.push_back({name, "Code page \"" + name + not_single});
  }
  for (const RejectCase& c : cases) {
    try {
      CodepageDecoder decoder(c.codepage);
      // Reached when the constructor returns; without it an accepted name would pass unnoticed.
      ADD_FAILURE() << "accepted " << c.codepage;
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), c.message) << c.codepage;
    }
  }
}

}  // namespace
}  // namespace tarvelo
