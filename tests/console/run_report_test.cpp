// The report's pieces: SHA-256 against published vectors, the times, the JSON and its atomic
// writing, the summary's figures.
#include "console/run_report.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "console/sha256.h"
#include "tests/console/platform_cases.h"
#include "tests/support/test_server.h"

namespace tarvelo::testing {
namespace {

TEST(Sha256, GivesThePublishedDigests) {
  // The 56-byte message leaves 8 bytes in its 64-byte block, too few for the 0x80 byte and the
  // 8-byte length. The million bytes are exactly 15625 blocks, so their padding is a block of its
  // own.
  const struct {
    std::string bytes;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",  // padding takes a block
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqr"
       "lmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sha256_hex(c.bytes), c.digest) << c.bytes.size() << " bytes";
  }
}

TEST(Sha256, AFileInPiecesHasTheDigestOfItsBytes) {
  std::string bytes;
  // 7 and 256 share no factor, so each byte value occurs once in every 256 bytes, including zero
  // and the line endings that a text-mode read could alter.
  for (int i = 0; i < 200000; ++i) bytes += static_cast<char>(i * 7 % 256);
  TempDir dir;
  EXPECT_EQ(sha256_of_file(dir.write("f", bytes)), sha256_hex(bytes));
  // The sizes lie around the edges of a block: 55 bytes are the most that still fit with the
  // padding, 64 fill a block and 65 run over into the next.
  for (const std::size_t piece : {1u, 55u, 64u, 65u}) {
    Sha256 digest;
    for (std::size_t at = 0; at < 1000; at += piece) {
      // The view reaches far beyond 1000 bytes, so the last piece has to be cut: pieces of 55 end
      // with 10 bytes at 990.
      digest.add(std::string_view(bytes).substr(at, std::min(piece, 1000 - at)));
    }
    EXPECT_EQ(digest.hex(), sha256_hex(bytes.substr(0, 1000))) << piece;
  }
  EXPECT_THROW(sha256_of_file(dir.path() / "missing"), std::runtime_error);
}

TEST(Iso8601, IsUtcToTheMillisecond) {
  using namespace std::chrono;
  // The 45 milliseconds check that the fraction is padded to three digits, .045 and not .45.
  const auto time =
      sys_days{year{2026} / 12 / 19} + hours{1} + minutes{2} + seconds{3} + milliseconds{45};
  EXPECT_EQ(iso8601(time), "2026-12-19T01:02:03.045Z");
  EXPECT_EQ(iso8601(sys_days{year{1999} / 1 / 1}), "1999-01-01T00:00:00.000Z");
}

// The figures differ from one another so that a swapped pair shows up. They add up to 3 coupons
// read, 26 items left out (5 + 6 + 7 + 8) and 33 items read (3 + 4 + 26).
RunCounts some_counts() {
  RunCounts c;
  c.lines = 20;
  c.coupons_stored = 1;
  c.coupons_inserted = 2;
  c.items_stored = 3;
  c.items_inserted = 4;
  c.items_cancelled = 5;
  c.items_coupon_cancelled = 6;
  c.items_coupon_not_stored = 7;
  c.items_coupon_stored_twice = 8;
  return c;
}

TEST(Report, HoldsTheFiguresTheFileAndTheOutcome) {
  RunRecord record{.run = {.outcome = "failed",
                           .exit_status = 1,
                           .failure = "bad \xff byte",
                           .file = "MFD.txt",
                           .file_size = 12,
                           .file_sha256 = "ab",
                           .elapsed = std::chrono::milliseconds(500)},
                   .counts = some_counts()};
  const nlohmann::json report = nlohmann::json::parse(report_text(record));
  EXPECT_EQ(report["outcome"], "failed");
  EXPECT_EQ(report["exit_status"], 1);
  EXPECT_EQ(report["failure"], "bad \xef\xbf\xbd byte");
  EXPECT_EQ(report["file"]["size"], 12);
  EXPECT_EQ(report["file"]["sha256"], "ab");
  EXPECT_EQ(report["lines"], 20);
  EXPECT_EQ(report["lines_per_second"], 40.0);
  EXPECT_EQ(report["coupons"]["read"], 3);
  EXPECT_EQ(report["items"]["read"], 33);
  EXPECT_EQ(report["items"]["left_out"]["total"], 26);
  EXPECT_EQ(report["items"]["left_out"]["coupon_stored_twice"], 8);
  EXPECT_FALSE(report.contains("foreseen_exactly"));
  EXPECT_TRUE(report["lines_counted"].is_null());
  EXPECT_EQ(report["warnings"], nlohmann::json::array());

  record.run.lines_counted = 30;
  record.short_reads = {{ShortReadCause::kUtf8Mark, 30, 20}, {ShortReadCause::kCtrlZ, 30, 20, 21}};
  const nlohmann::json warned = nlohmann::json::parse(report_text(record));
  EXPECT_EQ(warned["lines_counted"], 30);
  EXPECT_EQ(warned["warnings"], nlohmann::json::parse(R"([
      {"cause": "utf8_mark", "lines_counted": 30, "lines_read": 20},
      {"cause": "ctrl_z", "lines_counted": 30, "lines_read": 20, "line": 21}])"));

  record.run.file_size.reset();
  record.run.failure.clear();
  const nlohmann::json unread = nlohmann::json::parse(report_text(record));
  EXPECT_TRUE(unread["file"]["sha256"].is_null());
  EXPECT_TRUE(unread["failure"].is_null());
}

TEST(Summary, NamesEveryFigureInEachLanguage) {
  RunRecord record{.run = {.elapsed = std::chrono::seconds(2)}, .counts = some_counts()};
  EXPECT_EQ(summary_text(record, "2027-01-04 22:30", ConsoleTexts(Language::kEnglish)),
            "Run started 2027-01-04 22:30\n"
            "Lines read: 20\n"
            "Coupons read: 3 (already stored 1, inserted 2)\n"
            "Items read: 33 (already stored 3, inserted 4, left out 26: item cancelled 5, "
            "coupon cancelled 6, coupon not stored 7, coupon stored more than once 8)\n"
            "Time: 2.000 s, 10 lines/s\n");
  EXPECT_EQ(summary_text(record, "2027-01-04 22:30", ConsoleTexts(Language::kPortuguese)),
            "Execução iniciada em 2027-01-04 22:30\n"
            "Linhas lidas: 20\n"
            "Cupons lidos: 3 (já gravados 1, inseridos 2)\n"
            "Itens lidos: 33 (já gravados 3, inseridos 4, deixados de fora 26: item cancelado 5, "
            "cupom cancelado 6, cupom não gravado 7, cupom gravado mais de uma vez 8)\n"
            "Tempo: 2.000 s, 10 linhas/s\n");
  const RunRecord dry{.dry_run = true};
  EXPECT_NE(summary_text(dry, "", ConsoleTexts(Language::kEnglish))
                .find("\nDry run: nothing was written"),
            std::string::npos);
}

TEST(Summary, EndsWithTheWarningsOfAFileReadShort) {
  RunRecord record{.counts = some_counts()};
  record.short_reads = {{ShortReadCause::kLoneCr, 2001, 1}, {ShortReadCause::kCtrlZ, 30, 20, 21}};
  const std::string text = summary_text(record, "", ConsoleTexts(Language::kEnglish));
  EXPECT_TRUE(text.ends_with(
      "\nWarning: the file has lines ended by a CR alone, which the run reads as part of one "
      "line with the next. Lines counted: 2001, read: 1.\n"
      "Warning: a Ctrl-Z at the start of line 21 ended the reading there, and the rest of the "
      "file was not read. Lines counted: 30, read: 20.\n"))
      << text;
}

// Binary mode keeps a carriage return visible on Windows. A file that cannot be opened reads as
// empty text.
std::string contents(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(WriteAtomically, ReplacesTheFileAndLeavesNoTemporaryOne) {
  TempDir dir;
  // The second beyond the ANSI code page of a Windows in Portuguese.
  for (const char8_t* name : {u8"plain", u8"Caixa Ωmega"}) {
    const std::filesystem::path folder = dir.path() / name;
    std::filesystem::create_directory(folder);
    const std::filesystem::path path = folder / u8"relatório.json";
    std::ofstream(path) << "old";
    write_atomically(path, "new\n", ConsoleTexts(Language::kEnglish));
    EXPECT_EQ(contents(path), "new\n") << path.string();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << path.string();
  }
}

// The system's words say why, in the system's language on Windows.
TEST(WriteAtomically, AReportThatCannotBeCreatedSaysWhy) {
  TempDir dir;
  const std::filesystem::path path = dir.path() / "missing" / "r.json";
  try {
    write_atomically(path, "x", ConsoleTexts(Language::kEnglish));
    ADD_FAILURE() << "no failure";
  } catch (const std::runtime_error& error) {
    const std::string text = error.what();
    EXPECT_TRUE(
        text.starts_with("cannot write the report " + path.string() + ": cannot create r.json.tmp"))
        << text;
    EXPECT_TRUE(text.ends_with(": " + missing_folder_words())) << text;
  }
}

}  // namespace
}  // namespace tarvelo::testing
