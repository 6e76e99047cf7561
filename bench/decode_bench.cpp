// Decoding and reading speed: lines per second for the two record decoders and their log lines,
// bytes per second for the line pass and the line count over a file on disk.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/sample_lines.h"
#include "mfd/decoder.h"
#include "sync/codepage.h"
#include "sync/line_count.h"
#include "sync/line_reader.h"

namespace {

using tarvelo::bench::coupon_line;
using tarvelo::bench::item_line;

// A spread of lines, so that both series rules and every tax-rate form are decoded.
std::vector<std::string> coupon_lines() {
  std::vector<std::string> lines;
  for (int coo = 1; coo <= 64; ++coo) lines.push_back(coupon_line(coo, coo % 4 == 0, coo % 9 == 0));
  return lines;
}

std::vector<std::string> item_lines() {
  std::vector<std::string> lines;
  for (int n = 1; n <= 64; ++n) lines.push_back(item_line(n / 6 + 1, n, n % 4 == 0, n % 9 == 0));
  return lines;
}

void BM_decodifica_cupom(benchmark::State& state) {
  const auto lines = coupon_lines();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tarvelo::decodifica_cupom(lines[i]));
    i = (i + 1) % lines.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_decodifica_cupom);

void BM_decodifica_item(benchmark::State& state) {
  const auto lines = item_lines();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tarvelo::decodifica_item(lines[i]));
    i = (i + 1) % lines.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_decodifica_item);

void BM_texto_log_cupom(benchmark::State& state) {
  std::vector<tarvelo::Cupom> cupons;
  for (const auto& line : coupon_lines()) cupons.push_back(tarvelo::decodifica_cupom(line));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tarvelo::texto_log(cupons[i]));
    i = (i + 1) % cupons.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_texto_log_cupom);

void BM_texto_log_item(benchmark::State& state) {
  std::vector<tarvelo::ItemCupom> itens;
  for (const auto& line : item_lines()) itens.push_back(tarvelo::decodifica_item(line));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tarvelo::texto_log(itens[i]));
    i = (i + 1) % itens.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_texto_log_item);

// What the run does to a coupon or item line before its statements: type, decode, log line.
void BM_linha_completa(benchmark::State& state) {
  auto lines = coupon_lines();
  for (auto& line : item_lines()) lines.push_back(std::move(line));
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string& line = lines[i];
    if (tarvelo::record_type(line) == "E14")
      benchmark::DoNotOptimize(tarvelo::texto_log(tarvelo::decodifica_cupom(line)));
    else
      benchmark::DoNotOptimize(tarvelo::texto_log(tarvelo::decodifica_item(line)));
    i = (i + 1) % lines.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_linha_completa);

// The Windows-1252 bytes of a UTF-8 text whose letters are all below U+0100.
std::string windows_1252(const std::string& utf8) {
  std::string bytes;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if ((byte & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
      bytes += static_cast<char>(((byte & 0x1F) << 6) | (utf8[++i] & 0x3F));
    } else {
      bytes += utf8[i];
    }
  }
  return bytes;
}

// A file of about 40 MB in the temporary folder, written once and removed at exit: 20k
// coupons with 5 items and 4 lines of other types each, CR LF terminated.
class SampleFile {
 public:
  SampleFile() {
    const char* tmp = std::getenv("TMPDIR");
    path_ = std::filesystem::path(tmp ? tmp : "/tmp") /
            ("tarvelo-bench-" + std::to_string(::getpid()) + ".txt");
    std::ofstream out(path_, std::ios::binary);
    for (const auto& line : tarvelo::bench::sample_file_lines(20000, 5, 4)) {
      out << windows_1252(line) << "\r\n";
      ++lines_;
    }
  }
  ~SampleFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }
  std::int64_t bytes() const {
    return static_cast<std::int64_t>(std::filesystem::file_size(path_));
  }
  std::int64_t lines() const { return lines_; }

 private:
  std::filesystem::path path_;
  std::int64_t lines_ = 0;
};

const SampleFile& sample_file() {
  static const SampleFile file;
  return file;
}

void BM_line_pass(benchmark::State& state) {
  const SampleFile& file = sample_file();
  const tarvelo::CodepageDecoder decoder(tarvelo::ansi_codepage());
  for (auto _ : state) {
    tarvelo::LineReader reader(file.path(), decoder);
    std::string line;
    std::int64_t lines = 0;
    while (reader.next(line)) ++lines;
    if (lines != file.lines()) {
      state.SkipWithError("the line pass saw another number of lines");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * file.bytes());
}
BENCHMARK(BM_line_pass)->Unit(benchmark::kMillisecond);

void BM_count_lines(benchmark::State& state) {
  const SampleFile& file = sample_file();
  for (auto _ : state) {
    if (tarvelo::count_lines(file.path()) != file.lines()) {
      state.SkipWithError("the count found another number of lines");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * file.bytes());
}
BENCHMARK(BM_count_lines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
