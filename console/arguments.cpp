#include "console/arguments.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>

namespace tarvelo {

ParsedArguments parse_arguments(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Brings the coupons (E14) and items (E15) of an MFD file that the back-office\n"
      "tables lack into them. The log lines go to standard output; the progress, the\n"
      "messages and the count to standard error.\n"
      "Server, port, database and user come from TarveloMFD.ini beside the program;\n"
      "the password from PGPASSWORD, else from that file, else from ~/.pgpass.\n"
      "Exit status: 0 concluded, 1 failure, 2 usage error or company missing.");
  const QCommandLineOption empresa({"e", "empresa"}, "Company code (required).", "CODE");
  const QCommandLineOption usuario({"u", "usuario"}, "User code; 1 when blank.", "CODE");
  const QCommandLineOption server({"s", "server"}, "Database server (host name or address).",
                                  "HOST");
  const QCommandLineOption port({"p", "port"}, "Database server's port.", "PORT");
  const QCommandLineOption help({"h", "help"}, "Show this help and exit.");
  const QCommandLineOption version({"V", "version"}, "Show the version and exit.");
  parser.addOptions({empresa, usuario, server, port, help, version});
  parser.addPositionalArgument("FILE", "The MFD file (default: MFD.txt beside the program).",
                               "[FILE]");

  ParsedArguments parsed;
  auto fail = [&parsed](const QString& text) {
    parsed.action = ParsedArguments::Action::usage_error;
    parsed.text = text.toStdString();
    return parsed;
  };
  if (!parser.parse(arguments)) return fail(parser.errorText());
  if (parser.isSet(help)) {
    parsed.action = ParsedArguments::Action::help;
    parsed.text = parser.helpText().toStdString();
    return parsed;
  }
  if (parser.isSet(version)) {
    parsed.action = ParsedArguments::Action::version;
    return parsed;
  }
  if (!parser.isSet(empresa)) return fail("--empresa is required");
  const QStringList files = parser.positionalArguments();
  if (files.size() > 1) return fail("only one FILE may be given");

  ConsoleArguments& a = parsed.arguments;
  a.empresa = parser.value(empresa).toStdString();
  a.usuario = parser.value(usuario).toStdString();
  if (parser.isSet(server)) a.server = parser.value(server).toStdString();
  if (parser.isSet(port)) {
    bool ok = false;
    const int number = parser.value(port).toInt(&ok);
    if (!ok || number < 1 || number > 65535) {
      return fail("invalid port \"" + parser.value(port) + "\"");
    }
    a.port = number;
  }
  if (!files.isEmpty()) a.file = QFile::encodeName(files.front()).toStdString();
  return parsed;
}

}  // namespace tarvelo
