// Setting this process's environment, for libpq to read at a log-in: one implementation per
// platform (tests/support/unix/, tests/support/windows/).
#pragma once

#include <optional>
#include <string>

namespace tarvelo::testing {

// Sets the variable `name` to `value`, or removes it for nullopt.
void set_environment(const std::string& name, const std::optional<std::string>& value);

}  // namespace tarvelo::testing
