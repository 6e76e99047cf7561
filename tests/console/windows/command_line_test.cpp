// The command line as the system keeps it, in UTF-16, split into UTF-8 arguments: names beyond
// the ANSI code page come through.
#include "console/windows/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvelo::testing {
namespace {

std::string joined(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) text += "[" + argument + "]";
  return text;
}

TEST(CommandLine, EveryArgumentComesAsUtf8) {
  const struct {
    const wchar_t* command_line;
    std::vector<std::string> arguments;
  } cases[] = {
      {L"tarvelo-sync.exe --empresa 1", {"tarvelo-sync.exe", "--empresa", "1"}},
      {L"\"C:\\Lojas\\Caixa São João\\tarvelo-sync.exe\" --help",
       {"C:\\Lojas\\Caixa São João\\tarvelo-sync.exe", "--help"}},
      {L"tarvelo-sync -e 1 \"C:\\Lojas\\Caixa Ωmega\\MFD Ω.txt\" --report relatório.json",
       {"tarvelo-sync", "-e", "1", "C:\\Lojas\\Caixa Ωmega\\MFD Ω.txt", "--report",
        "relatório.json"}},
      {L"tarvelo-sync \"a \\\"quoted\\\" name\" \"\"", {"tarvelo-sync", "a \"quoted\" name", ""}},
      {L"tarvelo-sync 日本語.txt", {"tarvelo-sync", "日本語.txt"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(joined(arguments_of(c.command_line)), joined(c.arguments)) << joined(c.arguments);
  }
}

}  // namespace
}  // namespace tarvelo::testing
