// The texts the console writes of its own, one table a language (console/texts_english.cpp,
// console/texts_portuguese.cpp): the help, the usage errors, the messages it adds to a run's, the
// progress bar, the summary and its warnings. The system's own texts are not here and read the
// same in every language: the log lines, "Qt.Cupons Inseridos: ", "Sincronização concluída !",
// "Empresa deve ser definida !", "cod. produto: ", "Erro na conexao", the run's failures and the
// server's messages. A text holds {1}, {2}... where its values go; the values of a key are the
// same in every language, each language free to put them where its sentence needs them.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "console/language.h"

namespace tarvelo {

enum class Text : std::size_t {
  // --help
  kHelpUsage,  // {1} the program
  kHelpAbout,
  kHelpSettings,
  kHelpPassword,  // {1} libpq's password file
  kHelpExitStatus,
  kHelpOptions,
  kHelpArguments,
  kValueCode,
  kValueHost,
  kValuePort,
  kValueNumber,
  kValueFile,
  kValueScope,
  kOptionEmpresa,
  kOptionUsuario,
  kOptionServer,
  kOptionPort,
  kOptionBatch,
  kOptionReport,
  kOptionDryRun,
  kOptionReconcile,
  kOptionCsv,
  kOptionProtectPassword,           // where the system protects passwords
  kOptionProtectPasswordElsewhere,  // where it does not
  kOptionHelp,
  kOptionVersion,
  kArgumentFile,
  // Usage errors
  kTryHelp,          // {1} the program
  kUnknownOption,    // {1} the option
  kUnknownOptions,   // {1} the options
  kUnexpectedValue,  // {1} the option
  kMissingValue,     // {1} the option
  kEmpresaRequired,
  kOneFileOnly,
  kInvalidPort,   // {1} the text given
  kInvalidBatch,  // {1} the text given
  kReportNameEmpty,
  kInvalidProtectScope,  // {1} the text given
  kReconcileAndDryRun,
  kCsvWithoutReconcile,
  kCsvNameEmpty,
  kCsvIsReport,  // {1} the name
  // Why --report may not write to a name: {1} the name
  kReportIsLink,
  kReportIsFolder,
  kReportIsDevice,
  kReportIsFifo,
  kReportCannotBeLookedAt,  // {2} the system's words
  kReportNotLookedAt,
  kReportNotRegular,
  kReportIsInput,
  kReportIsSettings,
  kReportIsStandardOutput,
  kReportIsStandardError,
  kReportReadOnly,
  // A run's messages
  kWaiting,             // {1} server, {2} port, {3} database
  kInterrupted,         // {1} the signal, {2} the last line handled
  kSignalNumber,        // {1} its number
  kLogRefused,          // {1} the system's words
  kWriteFailed,         // the system's words where it gave none
  kReportNotWritten,    // {1} the report, {2} why
  kReportNotCreated,    // {1} the temporary file, {2} the system's words
  kReportWriteFailed,   // {1} the system's words
  kSettingsNotWritten,  // {1} the settings file, {2} why
  // --protect-password
  kPasswordPrompt,
  kProtectionUnavailable,
  kNoPasswordGiven,
  kPasswordKept,  // {1} the settings file, {2} who may read it
  kPasswordForEveryAccount,
  kPasswordForThisAccount,
  // The progress bar: {1} the bar, {2} lines done, {3} of lines, {4} lines a second, {5} time left
  kProgressFrame,
  // The summary
  kSummaryStarted,  // {1} the local date and time
  kSummaryDryRun,
  kSummaryLines,    // {1}
  kSummaryCoupons,  // {1} read, {2} stored, {3} inserted
  kSummaryItems,    // {1} read, {2} stored, {3} inserted, {4} left out, {5}..{8} why
  kSummaryTime,     // {1} seconds, {2} lines a second
  kSummaryNotForeseenExactly,
  kSummaryDropped,  // {1} coupons, {2} items
  kSummaryInsertsRewritten,
  // A reconcile's summary
  kSummaryReconcile,
  kSummaryRecordsRead,  // {1} coupons, {2} items
  kSummaryDifferences,  // {1} in all, {2} the kinds with their counts
  kSummaryAgree,
  kSummaryColumns,  // {1} the columns with their counts
  // The kinds of difference, in the summary and the CSV
  kKindCouponMissing,
  kKindCouponDiffers,
  kKindCouponNotInFile,
  kKindCouponStoredTwice,
  kKindItemMissing,
  kKindItemDiffers,
  kKindItemNotInFile,
  kKindItemStoredTwice,
  kCsvHeader,  // the CSV's first row, its names separated by ';'
  // A file read short: {1} lines counted, {2} lines read
  kShortReadLoneCr,
  kShortReadUtf8Mark,
  kShortReadUtf16Mark,
  kShortReadCtrlZ,  // {3} the line of the Ctrl-Z
  kShortReadFileChanged,
  kCount
};

inline constexpr std::size_t kTextCount = static_cast<std::size_t>(Text::kCount);

struct TextEntry {
  Text key;
  std::string_view text;
};

// A language's table as written, for the tests that each holds every key once.
std::span<const TextEntry> text_table(Language language);

// The texts of one language, chosen once as the program starts and handed to what writes them.
class ConsoleTexts {
 public:
  // REQUIRES: the language's table holds every key.
  explicit ConsoleTexts(Language language);

  Language language() const { return language_; }
  // The text of key with its {1}, {2}... replaced by values, in order.
  std::string operator()(Text key, std::initializer_list<std::string_view> values = {}) const;

 private:
  Language language_;
  std::array<std::string_view, kTextCount> texts_{};
};

}  // namespace tarvelo
