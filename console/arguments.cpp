#include "console/arguments.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <optional>

#include "console/password_source.h"

namespace tarvelo {
namespace {

struct OptionText {
  char letter;
  const char* name;
  std::optional<Text> value;  // none: a flag
  Text description;
};

// Every option, in the order of the help text.
const std::array<OptionText, 12> kOptions{{
    {'e', "empresa", Text::kValueCode, Text::kOptionEmpresa},
    {'u', "usuario", Text::kValueCode, Text::kOptionUsuario},
    {'s', "server", Text::kValueHost, Text::kOptionServer},
    {'p', "port", Text::kValuePort, Text::kOptionPort},
    {'b', "batch", Text::kValueNumber, Text::kOptionBatch},
    {'r', "report", Text::kValueFile, Text::kOptionReport},
    {'n', "dry-run", std::nullopt, Text::kOptionDryRun},
    {'R', "reconcile", std::nullopt, Text::kOptionReconcile},
    {'c', "csv", Text::kValueFile, Text::kOptionCsv},
    {'P', "protect-password", Text::kValueScope, kProtectPasswordHelp},
    {'h', "help", std::nullopt, Text::kOptionHelp},
    {'V', "version", std::nullopt, Text::kOptionVersion},
}};

std::string names(const OptionText& option, const ConsoleTexts& texts) {
  std::string text = std::string("-") + option.letter + ", --" + option.name;
  if (option.value) text += " <" + texts(*option.value) + ">";
  return text;
}

// Characters, not bytes, of UTF-8 text: the help's columns line up in any language.
std::size_t width_of(const std::string& utf8) {
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// Names longer than this have their descriptions on the lines below them.
constexpr std::size_t kLongestNameBeside = 24;

// Laid out in two columns, the descriptions two blanks after the longest name beside them, each
// line of a description in that column.
std::string help_text(const std::string& program, const ConsoleTexts& texts) {
  std::size_t width = 0;
  for (const OptionText& option : kOptions) {
    const std::size_t name = width_of(names(option, texts));
    if (name <= kLongestNameBeside) width = std::max(width, name);
  }
  auto row = [width](const std::string& left, const std::string& description) {
    const std::string column(width + 4, ' ');
    std::string text = "  " + left;
    const std::size_t left_width = width_of(left);
    text += left_width > width ? "\n" + column : std::string(width + 2 - left_width, ' ');
    for (const char c : description) text += c == '\n' ? "\n" + column : std::string(1, c);
    return text + "\n";
  };
  std::string text = texts(Text::kHelpUsage, {program}) + "\n" + texts(Text::kHelpAbout) +
                     texts(Text::kHelpSettings) + texts(Text::kHelpPassword, {kPasswordFileName}) +
                     texts(Text::kHelpExitStatus) + "\n" + texts(Text::kHelpOptions) + "\n";
  for (const OptionText& option : kOptions) {
    text += row(names(option, texts), texts(option.description));
  }
  return text + "\n" + texts(Text::kHelpArguments) + "\n" +
         row(texts(Text::kValueFile), texts(Text::kArgumentFile));
}

// The options that were not understood, named without their dashes; single-dash groups
// letter by letter, leaving out the letters that are options.
std::vector<std::string> unknown_options(const std::vector<std::string>& remaining) {
  std::vector<std::string> unknown;
  for (const std::string& argument : remaining) {
    if (argument == "--") continue;
    if (argument.starts_with("--")) {
      unknown.push_back(argument.substr(2, argument.find('=') - 2));
      continue;
    }
    for (const char letter : argument.substr(1)) {
      const bool known = std::any_of(kOptions.begin(), kOptions.end(),
                                     [letter](const OptionText& o) { return o.letter == letter; });
      if (!known) unknown.push_back(std::string(1, letter));
    }
  }
  return unknown;
}

// The command line is UTF-8 on every platform; a path made from a char string is read in another
// code page on Windows.
std::filesystem::path path_of(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string unknown_text(const std::vector<std::string>& unknown, const ConsoleTexts& texts) {
  if (unknown.size() == 1) return texts(Text::kUnknownOption, {unknown.front()});
  std::string list;
  for (std::size_t i = 0; i < unknown.size(); ++i) list += (i > 0 ? ", " : "") + unknown[i];
  return texts(Text::kUnknownOptions, {list});
}

// What the parser below would read otherwise: a value given to a flag ("--help=x") and a name
// of three dashes, which is no positional argument. Empty when neither stands before "--".
std::string misspelled(const std::vector<std::string>& arguments, const ConsoleTexts& texts) {
  for (std::size_t i = 1; i < arguments.size() && arguments[i] != "--"; ++i) {
    const std::string& argument = arguments[i];
    if (argument.starts_with("---")) return unknown_text({argument.substr(2)}, texts);
    if (!argument.starts_with("--") || argument.find('=') == std::string::npos) continue;
    const std::string name = argument.substr(2, argument.find('=') - 2);
    for (const OptionText& o : kOptions) {
      if (!o.value && (name == o.name || name == std::string(1, o.letter))) {
        return texts(Text::kUnexpectedValue, {name});
      }
    }
  }
  return {};
}

}  // namespace

Settings ConsoleArguments::override(Settings settings) const {
  if (server) settings.server = *server;
  if (port) settings.connection.port = *port;
  if (batch) settings.batch = *batch;
  return settings;
}

ParsedArguments parse_arguments(const std::vector<std::string>& arguments,
                                const ConsoleTexts& texts) {
  CLI::App app;
  app.set_help_flag();                              // ours, with the text above
  app.allow_extras();                               // reported below as unknown options
  std::array<std::string, kOptions.size()> values;  // of the options that take one
  std::array<CLI::Option*, kOptions.size()> given{};
  for (std::size_t i = 0; i < kOptions.size(); ++i) {
    const OptionText& o = kOptions[i];
    // "--e" too: a letter may also be written as a long name.
    const std::string spelled = std::string("-") + o.letter + ",--" + o.letter + ",--" + o.name;
    given[i] = o.value ? app.add_option(spelled, values[i]) : app.add_flag(spelled);
    given[i]->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  }
  std::vector<std::string> files;
  app.add_option("FILE", files);

  ParsedArguments parsed;
  auto fail = [&parsed](std::string text) {
    parsed.action = ParsedArguments::Action::kUsageError;
    parsed.text = std::move(text);
    return parsed;
  };
  const std::string program = arguments.empty() ? "tarvelo-sync" : arguments.front();
  // CLI11 takes its arguments last first, without the program's name.
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  if (!reversed.empty()) reversed.pop_back();
  if (std::string wrong = misspelled(arguments, texts); !wrong.empty()) {
    return fail(std::move(wrong));
  }
  try {
    app.parse(reversed);
  } catch (const CLI::ArgumentMismatch&) {
    // Only an option at the end of the line lacks its value: any other takes the next argument.
    return fail(texts(Text::kMissingValue, {arguments.back()}));
  } catch (const CLI::ParseError& error) {
    return fail(error.what());
  }
  if (const auto unknown = unknown_options(app.remaining()); !unknown.empty()) {
    return fail(unknown_text(unknown, texts));
  }
  const auto& [company_code, user_code, server, port, batch, report, dry_run, reconcile, csv,
               protect, help, version] = given;
  if (help->count() > 0) {
    parsed.action = ParsedArguments::Action::kHelp;
    parsed.text = help_text(program, texts);
    return parsed;
  }
  if (version->count() > 0) {
    parsed.action = ParsedArguments::Action::kVersion;
    return parsed;
  }
  if (protect->count() > 0) {
    if (values[9] != "user" && values[9] != "machine") {
      return fail(texts(Text::kInvalidProtectScope, {values[9]}));
    }
    parsed.action = ParsedArguments::Action::kProtectPassword;
    parsed.arguments.protection =
        values[9] == "machine" ? PasswordScope::kMachine : PasswordScope::kUser;
    return parsed;
  }
  if (company_code->count() == 0) return fail(texts(Text::kEmpresaRequired));
  if (files.size() > 1) return fail(texts(Text::kOneFileOnly));

  ConsoleArguments& a = parsed.arguments;
  a.company_code = values[0];
  a.user_code = values[1];
  if (server->count() > 0) a.server = values[2];
  if (port->count() > 0) {
    a.port = port_number(values[3]);
    if (!a.port) return fail(texts(Text::kInvalidPort, {values[3]}));
  }
  if (batch->count() > 0) {
    a.batch = batch_size(values[4]);
    if (!a.batch) return fail(texts(Text::kInvalidBatch, {values[4]}));
  }
  if (!files.empty()) a.file = path_of(files.front());
  if (report->count() > 0) {
    // An empty name would otherwise be a run without a report, which the caller did not ask for.
    if (values[5].empty()) return fail(texts(Text::kReportNameEmpty));
    a.report = path_of(values[5]);
  }
  a.dry_run = dry_run->count() > 0;
  a.reconcile = reconcile->count() > 0;
  if (a.reconcile && a.dry_run) return fail(texts(Text::kReconcileAndDryRun));
  if (csv->count() > 0) {
    if (!a.reconcile) return fail(texts(Text::kCsvWithoutReconcile));
    if (values[8].empty()) return fail(texts(Text::kCsvNameEmpty));
    a.csv = path_of(values[8]);
  }
  return parsed;
}

}  // namespace tarvelo
