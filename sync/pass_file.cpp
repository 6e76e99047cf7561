#include "sync/pass_file.h"

#include <optional>
#include <stdexcept>
#include <utility>

#include "backoffice/series_lock.h"
#include "mfd/decoder.h"
#include "sync/line_count.h"

namespace tarvelo {
namespace {

// A record of a series that the run did not lock: the file changed after the line count.
class FileChanged : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace

std::int64_t count_lines_and_series(const std::filesystem::path& file, const std::string& codepage,
                                    std::set<std::string>& series) {
  std::optional<CodepageDecoder> decoder;
  try {
    decoder.emplace(codepage);
  } catch (const std::runtime_error&) {
    return count_lines(file);
  }
  SeriesScan scan(*decoder, [&series](const std::string& found) { series.insert(found); });
  const std::int64_t lines =
      count_lines(file, [&scan](std::string_view bytes) { scan.add(bytes); });
  scan.finish();
  return lines;
}

PassFile::PassFile(const std::filesystem::path& file, const std::string& codepage,
                   const std::set<std::string>& series,
                   std::function<void(std::string_view)> bytes_read)
    : decoder(codepage),
      reader(file, decoder, kLastColumnRead),
      locked(series_lock_keys(series)),
      guard(decoder,
            [this](const std::string& found) {
              if (!locked.contains(series_lock_key(found))) {
                throw FileChanged("The file changed during the run: series " + found +
                                  " was not in it when the run started");
              }
            }),
      bytes_read(std::move(bytes_read)) {
  reader.watch_bytes([this](std::string_view bytes) {
    guard.add(bytes);
    if (this->bytes_read) this->bytes_read(bytes);
  });
}

}  // namespace tarvelo
