// The console's texts in English.
#include "console/text_tables.h"

namespace tarvelo {
namespace {

using enum Text;

constexpr TextEntry kEnglish[] = {
    {kHelpUsage, "Usage: {1} [options] [FILE]"},
    {kHelpAbout,
     "Brings the coupons (E14) and items (E15) of an MFD file that the back-office\n"
     "tables lack into them. The log lines go to standard output; the progress, the\n"
     "messages and the count to standard error.\n"},
    {kHelpSettings,
     "Server, port, database and user come from TarveloMFD.ini beside the program;\n"},
    {kHelpPassword,
     "the password from PGPASSWORD, else from that file, else from libpq's password\n"
     "file ({1}).\n"},
    {kHelpExitStatus,
     "Exit status: 0 concluded (a reconcile: the file and the tables agree), 1 failure,\n"
     "2 usage error or company missing, 3 a reconcile found differences.\n"},
    {kHelpOptions, "Options:"},
    {kHelpArguments, "Arguments:"},
    {kValueCode, "CODE"},
    {kValueHost, "HOST"},
    {kValuePort, "PORT"},
    {kValueNumber, "N"},
    {kValueFile, "FILE"},
    {kValueScope, "SCOPE"},
    {kOptionEmpresa, "Company code (required)."},
    {kOptionUsuario, "User code; 1 when blank."},
    {kOptionServer, "Database server (host name or address)."},
    {kOptionPort, "Database server's port."},
    {kOptionBatch, "Records looked up and inserted together; 1: one at a time."},
    {kOptionReport, "Write what the run did to FILE as JSON."},
    {kOptionDryRun, "Write nothing: show what the run would do now."},
    {kOptionReconcile,
     "Write nothing: show what the tables hold that the\n"
     "file does not say, one line a difference."},
    {kOptionCsv, "With --reconcile: write the differences to FILE\nas CSV for a spreadsheet."},
    {kOptionProtectPassword,
     "Ask for the password and keep it in TarveloMFD.ini,\n"
     "protected by Windows for SCOPE: user (this account\n"
     "on this PC) or machine (every account on this PC,\n"
     "such as a scheduled task's)."},
    {kOptionProtectPasswordElsewhere, "Windows only; on Linux the password goes in ~/.pgpass."},
    {kOptionHelp, "Show this help and exit."},
    {kOptionVersion, "Show the version and exit."},
    {kArgumentFile, "The MFD file (default: MFD.txt beside the program)."},

    {kTryHelp, "Try '{1} --help' for more information."},
    {kUnknownOption, "Unknown option '{1}'."},
    {kUnknownOptions, "Unknown options: {1}."},
    {kUnexpectedValue, "Unexpected value after '--{1}'."},
    {kMissingValue, "Missing value after '{1}'."},
    {kEmpresaRequired, "--empresa is required"},
    {kOneFileOnly, "only one FILE may be given"},
    {kInvalidPort, "invalid port \"{1}\""},
    {kInvalidBatch, "invalid batch size \"{1}\""},
    {kReportNameEmpty, "--report needs a file name, not an empty one"},
    {kInvalidProtectScope, "--protect-password takes user or machine, not \"{1}\""},
    {kReconcileAndDryRun, "--reconcile and --dry-run do not go together"},
    {kCsvWithoutReconcile, "--csv goes with --reconcile only"},
    {kCsvNameEmpty, "--csv needs a file name, not an empty one"},
    {kCsvIsReport, "--csv \"{1}\" is the report's file"},

    {kReportIsLink, "--report \"{1}\" is a symbolic link"},
    {kReportIsFolder, "--report \"{1}\" is a folder"},
    {kReportIsDevice, "--report \"{1}\" is a device"},
    {kReportIsFifo, "--report \"{1}\" is a FIFO"},
    {kReportCannotBeLookedAt, "--report \"{1}\" cannot be looked at ({2})"},
    {kReportNotLookedAt, "--report \"{1}\" cannot be looked at"},
    {kReportNotRegular, "--report \"{1}\" is not a regular file"},
    {kReportIsInput, "--report \"{1}\" is the input file"},
    {kReportIsSettings, "--report \"{1}\" is the settings file"},
    {kReportIsStandardOutput, "--report \"{1}\" is the file standard output goes to"},
    {kReportIsStandardError, "--report \"{1}\" is the file standard error goes to"},
    {kReportReadOnly, "--report \"{1}\" is read-only"},

    {kWaiting, "Waiting for another run on server {1} port {2}, database {3} to end"},
    {kInterrupted, "Interrupted by {1} after line {2}"},
    {kSignalNumber, "signal {1}"},
    {kLogRefused, "Cannot write the log to standard output. {1}"},
    {kWriteFailed, "The write failed"},
    {kReportNotWritten, "cannot write the report {1}: {2}"},
    {kReportNotCreated, "cannot create {1}: {2}"},
    {kReportWriteFailed, "write failed: {1}"},
    {kSettingsNotWritten, "cannot write the settings file {1}: {2}"},

    {kPasswordPrompt, "Password: "},
    {kProtectionUnavailable,
     "--protect-password is for Windows only: on Linux keep the password in ~/.pgpass, or in "
     "TarveloMFD.ini readable by its owner only (chmod 600)"},
    {kNoPasswordGiven, "no password was given"},
    {kPasswordKept, "The password is kept in \"{1}\" as password_protected, for {2}."},
    {kPasswordForEveryAccount, "every account on this computer"},
    {kPasswordForThisAccount, "this account on this computer"},

    {kProgressFrame, "{1} {2}/{3} lines  {4} lines/s  {5} left"},

    {kSummaryStarted, "Run started {1}"},
    {kSummaryDryRun, "Dry run: nothing was written; the figures are those the run would give now."},
    {kSummaryLines, "Lines read: {1}"},
    {kSummaryCoupons, "Coupons read: {1} (already stored {2}, inserted {3})"},
    {kSummaryItems,
     "Items read: {1} (already stored {2}, inserted {3}, left out {4}: item cancelled {5}, "
     "coupon cancelled {6}, coupon not stored {7}, coupon stored more than once {8})"},
    {kSummaryTime, "Time: {1} s, {2} lines/s"},
    {kSummaryNotForeseenExactly,
     "Some keys would be stored in another form than they are looked up in: the real run's "
     "figures may differ."},
    {kSummaryDropped,
     "Dropped by the back office (its trigger or rule kept no row): {1} coupons, "
     "{2} items"},
    {kSummaryInsertsRewritten,
     "The tables have triggers or rules on insert, which a dry run cannot foresee: the real "
     "run's figures may differ."},

    {kSummaryReconcile,
     "Reconcile: nothing was written; the tables were read as they stood at one moment."},
    {kSummaryRecordsRead, "Coupons read: {1}, items read: {2}"},
    {kSummaryDifferences, "Differences: {1} ({2})"},
    {kSummaryAgree, "The file and the tables agree."},
    {kSummaryColumns, "Values that differ: {1}"},
    {kKindCouponMissing, "coupon not stored"},
    {kKindCouponDiffers, "coupon's value differs"},
    {kKindCouponNotInFile, "coupon stored, not in the file"},
    {kKindCouponStoredTwice, "coupon stored more than once"},
    {kKindItemMissing, "item not stored"},
    {kKindItemDiffers, "item's value differs"},
    {kKindItemNotInFile, "item stored, not in the file"},
    {kKindItemStoredTwice, "item stored more than once"},
    {kCsvHeader, "kind;what;line;series;coupon;item;column;in the file;stored;stored key;reason"},

    {kShortReadLoneCr,
     "Warning: the file has lines ended by a CR alone, which the run reads as part of one "
     "line with the next. Lines counted: {1}, read: {2}."},
    {kShortReadUtf8Mark,
     "Warning: the file starts with a UTF-8 byte-order mark, which the run reads as part of "
     "the first line, so that line's record was not read. Lines counted: {1}, read: {2}."},
    {kShortReadUtf16Mark,
     "Warning: the file is in UTF-16 (it starts with a byte-order mark), which the run does not "
     "read: none of its records was read. Lines counted: {1}, read: {2}."},
    {kShortReadCtrlZ,
     "Warning: a Ctrl-Z at the start of line {3} ended the reading there, and the rest of the "
     "file was not read. Lines counted: {1}, read: {2}."},
    {kShortReadFileChanged,
     "Warning: the file changed during the run (it was cut short or replaced), and the run read "
     "it as it then was. Lines counted: {1}, read: {2}."},
};

}  // namespace

std::span<const TextEntry> english_texts() { return kEnglish; }

}  // namespace tarvelo
