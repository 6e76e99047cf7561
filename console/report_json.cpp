#include "console/report_json.h"

namespace tarvelo {

double per_second(std::int64_t lines, std::chrono::duration<double> elapsed) {
  return elapsed.count() > 0 ? static_cast<double>(lines) / elapsed.count() : 0.0;
}

std::string utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

void add_outcome(nlohmann::ordered_json& report, const RunFacts& facts) {
  using Json = nlohmann::ordered_json;
  report["outcome"] = facts.outcome;
  report["exit_status"] = facts.exit_status;
  report["failure"] = facts.failure.empty() ? Json(nullptr) : Json(facts.failure);
}

void add_file_and_times(nlohmann::ordered_json& report, const RunFacts& facts) {
  using Json = nlohmann::ordered_json;
  report["file"] = {{"name", utf8(facts.file)},
                    {"size", facts.file_size ? Json(*facts.file_size) : Json(nullptr)},
                    {"sha256", facts.file_size ? Json(facts.file_sha256) : Json(nullptr)}};
  report["database"] = {{"server", facts.server}, {"port", facts.port}, {"name", facts.database}};
  report["started"] = iso8601(facts.started);
  report["ended"] = iso8601(facts.ended);
  report["seconds"] = facts.elapsed.count();
}

}  // namespace tarvelo
