#include "console/arguments.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tarvelo::testing {
namespace {

using Action = ParsedArguments::Action;

ParsedArguments parsed_in_english(const std::vector<std::string>& arguments) {
  return parse_arguments(arguments, ConsoleTexts(Language::kEnglish));
}

TEST(ConsoleArguments, ReadsEveryFormOfAnOptionAndNamesWhatIsWrong) {
  struct Case {
    std::vector<std::string> arguments;
    Action action;
    std::string text;  // the usage error's text, or for a run the company, user and file
  };
  const std::vector<Case> cases = {
      {{"-e", "5", "-u", " 7", "f.txt"}, Action::kRun, "5| 7|f.txt"},
      {{"--empresa=5", "--usuario", ""}, Action::kRun, "5||"},
      {{"-e5", "-ue"}, Action::kRun, "5|e|"},
      {{"--e", "5", "--empresa", "6"}, Action::kRun, "6||"},
      {{"--empresa", "--port"}, Action::kRun, "--port||"},
      {{"-e", "5", "--", "-x"}, Action::kRun, "5||-x"},
      {{"--empresa", "5", "--help"}, Action::kHelp, ""},
      {{"-hV"}, Action::kHelp, ""},
      {{"--version"}, Action::kVersion, ""},
      {{}, Action::kUsageError, "--empresa is required"},
      {{"--senha", "x", "-e", "5"}, Action::kUsageError, "Unknown option 'senha'."},
      {{"--help", "--bogus"}, Action::kUsageError, "Unknown option 'bogus'."},
      {{"-xyz"}, Action::kUsageError, "Unknown options: x, y, z."},
      {{"---empresa", "5"}, Action::kUsageError, "Unknown option '-empresa'."},
      {{"--help=x"}, Action::kUsageError, "Unexpected value after '--help'."},
      {{"-e"}, Action::kUsageError, "Missing value after '-e'."},
      {{"--version", "--empresa"}, Action::kUsageError, "Missing value after '--empresa'."},
      {{"-e", "5", "a", "b"}, Action::kUsageError, "only one FILE may be given"},
      {{"-e", "5", "--port", "0"}, Action::kUsageError, "invalid port \"0\""},
      {{"-e", "5", "--port", "65536"}, Action::kUsageError, "invalid port \"65536\""},
      {{"-e", "5", "--batch", "0"}, Action::kUsageError, "invalid batch size \"0\""},
      {{"-e", "5", "-b", "1x"}, Action::kUsageError, "invalid batch size \"1x\""},
      {{"-e", "5", "--report", ""},
       Action::kUsageError,
       "--report needs a file name, not an empty one"},
      {{"--protect-password", "user"}, Action::kProtectPassword, "user"},
      {{"-P", "machine", "-e", "5"}, Action::kProtectPassword, "machine"},
      {{"--protect-password=machine"}, Action::kProtectPassword, "machine"},
      {{"--protect-password", "Machine"},
       Action::kUsageError,
       "--protect-password takes user or machine, not \"Machine\""},
      {{"--protect-password"}, Action::kUsageError, "Missing value after '--protect-password'."},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"tarvelo-sync"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    std::string name;
    for (const std::string& a : c.arguments) name += "[" + a + "]";
    const ParsedArguments parsed = parsed_in_english(arguments);
    EXPECT_EQ(parsed.action, c.action) << name;
    if (c.action == Action::kUsageError) {
      EXPECT_EQ(parsed.text, c.text) << name;
    } else if (c.action == Action::kRun) {
      const ConsoleArguments& a = parsed.arguments;
      EXPECT_EQ(a.company_code + "|" + a.user_code + "|" + a.file.string(), c.text) << name;
    } else if (c.action == Action::kProtectPassword) {
      EXPECT_EQ(parsed.arguments.protection == PasswordScope::kMachine ? "machine" : "user", c.text)
          << name;
    }
  }
}

// In Portuguese the same errors read in Portuguese, and the help's columns line up by characters,
// whatever their bytes.
TEST(ConsoleArguments, SpeaksThePortugueseOfThoseTexts) {
  const ConsoleTexts portuguese(Language::kPortuguese);
  const struct {
    std::vector<std::string> arguments;
    std::string text;
  } cases[] = {
      {{"tarvelo-sync"}, "--empresa é obrigatório"},
      {{"tarvelo-sync", "--senha", "x"}, "Opção desconhecida: 'senha'."},
      {{"tarvelo-sync", "-xy"}, "Opções desconhecidas: x, y."},
      {{"tarvelo-sync", "-e", "5", "--port", "0"}, "porta inválida \"0\""},
      {{"tarvelo-sync", "-e"}, "Falta o valor depois de '-e'."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_arguments(c.arguments, portuguese).text, c.text) << c.text;
  }
  const std::string help = parse_arguments({"tarvelo-sync", "-h"}, portuguese).text;
  EXPECT_TRUE(help.starts_with("Uso: tarvelo-sync [opções] [ARQUIVO]\n")) << help;
  EXPECT_NE(help.find("\n  -e, --empresa <CÓDIGO>   Código da empresa (obrigatório).\n"),
            std::string::npos)
      << help;
  EXPECT_NE(help.find("\n  -n, --dry-run            Não grava nada"), std::string::npos) << help;
}

// The command line is UTF-8 on every platform, so that a name beyond the ANSI code page of
// Windows names its file.
TEST(ConsoleArguments, FileAndReportNamesAreUtf8) {
  const ParsedArguments parsed = parsed_in_english({"tarvelo-sync", "-e", "1", "--report",
                                                    "C:/Lojas/Caixa Ωmega/relatório.json",
                                                    "C:/Lojas/Caixa São João/MFD Ω.txt"});
  ASSERT_EQ(parsed.action, Action::kRun) << parsed.text;
  EXPECT_EQ(parsed.arguments.file.native(),
            std::filesystem::path(u8"C:/Lojas/Caixa São João/MFD Ω.txt").native());
  EXPECT_EQ(parsed.arguments.report.native(),
            std::filesystem::path(u8"C:/Lojas/Caixa Ωmega/relatório.json").native());
}

TEST(ConsoleArguments, ServerPortAndBatchSizeOverrideTheSettings) {
  Settings settings;
  settings.server = "far";
  settings.connection.database = "OUTRA";
  const Settings kept = parsed_in_english({"tarvelo-sync", "-e", "1"}).arguments.override(settings);
  EXPECT_EQ(kept, settings);
  const Settings changed =
      parsed_in_english({"tarvelo-sync", "-e", "1", "-s", "near", "-p", " 6000", "--batch", "7"})
          .arguments.override(settings);
  EXPECT_EQ(changed.batch, 7);
  EXPECT_EQ(changed.server, "near");
  EXPECT_EQ(changed.connection.port, 6000);
  EXPECT_EQ(changed.connection.database, "OUTRA");
}

}  // namespace
}  // namespace tarvelo::testing
