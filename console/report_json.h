// What the JSON reports of a run and of a reconcile share (run_report.h, reconcile_report.h).
// Used inside console/ only.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "console/run_report.h"

namespace tarvelo {

// Lines a second; 0 for no time.
double per_second(std::int64_t lines, std::chrono::duration<double> elapsed);
// A path's name in UTF-8.
std::string utf8(const std::filesystem::path& path);

// Adds "outcome", "exit_status" and "failure" (null for none), in that order.
void add_outcome(nlohmann::ordered_json& report, const RunFacts& facts);
// Adds "file" (its "name", "size" and "sha256", null when it could not be read), "database"
// ("server", "port", "name"), "started", "ended" and "seconds", in that order.
void add_file_and_times(nlohmann::ordered_json& report, const RunFacts& facts);

}  // namespace tarvelo
