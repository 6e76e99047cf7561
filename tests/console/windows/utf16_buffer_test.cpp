// The stream buffer that writes the console's UTF-16: whole characters whatever the pieces the
// bytes come in, hand-overs a console takes, a refusal that makes the stream bad.
#include "console/windows/utf16_buffer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace tarvelo::testing {
namespace {

// Stands in for the console: it keeps each hand-over apart and answers with `takes`.
struct Recorder {
  std::vector<std::wstring> writes;
  bool takes = true;

  // The writer holds a pointer to this recorder, so the recorder must outlive the buffer, which
  // can still write while it is destroyed.
  Utf16Buffer::Writer writer() {
    return [this](std::wstring_view text) {
      writes.emplace_back(text);
      return takes;
    };
  }
  std::wstring all() const {
    std::wstring text;
    for (const std::wstring& write : writes) text += write;
    return text;
  }
};

TEST(Utf16Buffer, HandsOverWholeCharactersWhateverThePieces) {
  const std::string text = "Sincronização concluída ! Ωmega 𝄞";  // two, three and four bytes
  const std::wstring wide = L"Sincronização concluída ! Ωmega \U0001D11E";
  // Cuts before every byte and after the last, so some fall inside the two-, three- and four-byte
  // characters.
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    Recorder recorder;
    {
      Utf16Buffer buffer(recorder.writer());
      std::ostream stream(&buffer);
      stream << text.substr(0, cut) << std::flush;
      // The first bytes of a split character must wait for the rest; turned into U+FFFD at this
      // flush, they could not be joined again.
      for (const std::wstring& write : recorder.writes) {
        EXPECT_EQ(write.find(L'\xFFFD'), std::wstring::npos) << "cut at " << cut;
      }
      stream << text.substr(cut) << std::flush;
      EXPECT_EQ(recorder.all(), wide) << "cut at " << cut;
    }
    // Destroying the buffer must not write again what was already flushed.
    EXPECT_EQ(recorder.all(), wide) << "cut at " << cut << ", after the end";
  }
}

TEST(Utf16Buffer, WritesOnlyWhenFlushedOrFullAndWhatIsLeftAtTheEnd) {
  Recorder recorder;
  {
    Utf16Buffer buffer(recorder.writer());
    std::ostream stream(&buffer);
    stream << "serie: A\n" << 'x';
    // Neither the line feed nor the single character after it causes a write.
    EXPECT_EQ(recorder.writes.size(), 0u);
    stream << std::flush;
    EXPECT_EQ(recorder.all(), L"serie: A\nx");
    // This byte opens a two-byte character that never ends, so it stays in the buffer until the
    // destructor hands it over as one U+FFFD.
    stream << "\xc3";  // a character cut short by the end of the program
  }
  EXPECT_EQ(recorder.all(), L"serie: A\nx\xFFFD");
}

TEST(Utf16Buffer, BytesThatAreNoUtf8BecomeReplacementCharacters) {
  // A broken start that was valid so far gives one replacement: E2 82 before "(" is one U+FFFD.
  // Bytes that can start nothing count singly: A0 may not follow ED, so ED A0 80 gives three.
  const struct {
    std::string bytes;
    std::wstring wide;
  } cases[] = {
      {"caf\xe9!", L"caf\xFFFD!"},  // Windows-1252
      {"\xff\xfe", L"\xFFFD\xFFFD"},
      {"a\x80"
       "b",
       L"a\xFFFD"
       L"b"},
      {"\xe2\x82(", L"\xFFFD("},                          // a character broken off
      {"\xc0\xaf", L"\xFFFD\xFFFD"},                      // an overlong slash
      {"\xed\xa0\x80x", L"\xFFFD\xFFFD\xFFFDx"},          // a surrogate
      {"\xf4\x90\x80\x80", L"\xFFFD\xFFFD\xFFFD\xFFFD"},  // beyond U+10FFFF
      {"\xf0\x9d\x84\x9e", L"\U0001D11E"},
  };
  for (const auto& c : cases) {
    Recorder recorder;
    {
      Utf16Buffer buffer(recorder.writer());
      std::ostream(&buffer) << c.bytes << std::flush;
    }
    EXPECT_EQ(recorder.all(), c.wide) << c.bytes;
  }
}

TEST(Utf16Buffer, ALongTextGoesInPiecesThatSplitNoSurrogatePair) {
  // With kMostUnits - 1 letters before it, the pair's first half would be the last unit of a full
  // piece and its second half would open the next. With kMostUnits letters, the pair starts right
  // at the border.
  for (const std::size_t before :
       {Utf16Buffer::kMostUnits - 1, Utf16Buffer::kMostUnits, Utf16Buffer::kMostUnits * 3 - 1}) {
    const std::string text = std::string(before, 'a') + "𝄞" + std::string(100, 'b');
    const std::wstring wide = std::wstring(before, L'a') + L"\U0001D11E" + std::wstring(100, L'b');
    Recorder recorder;
    {
      Utf16Buffer buffer(recorder.writer());
      std::ostream(&buffer) << text << std::flush;
    }
    EXPECT_EQ(recorder.all(), wide) << before;
    for (const std::wstring& write : recorder.writes) {
      EXPECT_LE(write.size(), Utf16Buffer::kMostUnits) << before;
      // D800 to DBFF are first halves of pairs; one at the end of a piece means the pair was
      // split.
      EXPECT_EQ(write.back() >= 0xD800 && write.back() <= 0xDBFF, false) << before;
    }
  }
}

TEST(Utf16Buffer, AConsoleThatRefusesMakesTheStreamBad) {
  Recorder recorder;
  // The writer's false has to reach the stream as badbit, which is how code that only sees the
  // ostream learns of it.
  recorder.takes = false;
  Utf16Buffer buffer(recorder.writer());
  std::ostream stream(&buffer);
  stream << "serie: A\n" << std::flush;
  EXPECT_EQ(stream.bad(), true);
}

}  // namespace
}  // namespace tarvelo::testing
