// Runs the real tarvelo-sync, copied into a folder of its own with its TarveloMFD.ini and
// MFD.txt, against a test database.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "console/sha256.h"
#include "mfd/decoder.h"
#include "tests/support/mfd_lines.h"
#include "tests/support/test_server.h"

namespace tarvelo::testing {
namespace {

std::string coupon(const std::string& coo, const std::string& data = "20240315") {
  return e14_line({.coo = coo, .data = data});
}

std::string item(const std::string& coo, const std::string& num, const std::string& codigo) {
  return e15_line({.coo = coo, .item = num, .codigo = codigo});
}

std::string crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The summary of a run's standard error after its first line, which must name the run's start
// by its local date and time to the minute; empty when there is none such.
std::string summary_of(const std::string& err, const std::string& started = "Run started ") {
  const std::size_t at = err.find("\n" + started);
  if (at == std::string::npos) return {};
  const std::size_t end = err.find('\n', at + 1);
  const std::string line = err.substr(at + 1 + started.size(), end - at - 1 - started.size());
  if (!std::regex_match(line, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}")))
    return {};
  return err.substr(end + 1);
}

struct Outcome {
  int status;
  std::string out, err;
};

// What a name holds, to tell that a run left it alone: its kind, mode and identity, and with
// bytes the content of a regular file.
std::string fingerprint(const std::filesystem::path& path, bool bytes) {
  struct stat status;
  if (::lstat(path.c_str(), &status) != 0) return "missing";
  std::string print = std::to_string(status.st_mode) + " " + std::to_string(status.st_dev) + " " +
                      std::to_string(status.st_ino);
  if (bytes && S_ISREG(status.st_mode)) print += " " + read_bytes(path);
  return print;
}

// The report a run wrote; an empty object when there is none or it is no JSON.
nlohmann::json report_at(const std::filesystem::path& path) {
  nlohmann::json report = nlohmann::json::parse(read_bytes(path), nullptr, false);
  return report.is_object() ? report : nlohmann::json::object();
}

// A report that took the null device's name would leave the system without one: as root, which
// is what may take it, put it back.
void restore_null_device() {
  struct stat status;
  if (::stat("/dev/null", &status) == 0 && S_ISCHR(status.st_mode)) return;
  ADD_FAILURE() << "/dev/null was replaced; making it again";
  ::unlink("/dev/null");
  if (::mknod("/dev/null", S_IFCHR | 0666, ::makedev(1, 3)) == 0) ::chmod("/dev/null", 0666);
}

// A pseudo-terminal for a run's standard error, and what the run wrote to it.
class Terminal {
 public:
  Terminal() : master_(::posix_openpt(O_RDWR | O_NOCTTY)) {
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
    name_ = ::ptsname(master_);
    // Ours stays open, so that the terminal does not hang up when the run closes its own.
    slave_ = ::open(name_.c_str(), O_RDWR | O_NOCTTY);
    if (slave_ < 0) throw std::runtime_error("cannot open " + name_);
  }
  ~Terminal() {
    ::close(slave_);
    ::close(master_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  const std::string& name() const { return name_; }

  // What reached the terminal so far: everything before a mark written after it.
  std::string shown() {
    const std::string mark = "\nend of what was shown\n";
    if (::write(slave_, mark.data(), mark.size()) != static_cast<ssize_t>(mark.size())) return {};
    std::string text;
    char buffer[4096];
    // The terminal writes a line feed as CR LF.
    while (text.find("end of what was shown\r\n") == std::string::npos) {
      pollfd entry{master_, POLLIN, 0};
      if (::poll(&entry, 1, 10000) <= 0) break;
      const ssize_t got = ::read(master_, buffer, sizeof buffer);
      if (got <= 0) break;
      text.append(buffer, static_cast<std::size_t>(got));
    }
    return text.substr(0, text.rfind("\r\nend of what was shown"));
  }

 private:
  int master_;
  int slave_ = -1;
  std::string name_;
};

class TarveloSyncTest : public ::testing::Test {
 protected:
  TarveloSyncTest() {
    std::filesystem::copy_file(TARVELO_SYNC, dir.path() / "tarvelo-sync");
    settings(db.server().password);
  }

  // The settings file beside the program, pointing at the test database.
  void settings(const std::string& password, mode_t mode = 0600) const {
    const auto path =
        dir.write("TarveloMFD.ini", "[postgres]\nserver=127.0.0.1\npassword=\"" + password +
                                        "\"\nport=" + std::to_string(db.server().port) +
                                        "\ndatabase=" + db.name() + "\nuser=postgres\n");
    ::chmod(path.c_str(), mode);
  }

  // The command that runs the program in its folder, which is also HOME and holds the only
  // password file, with the libpq variables of the test run removed and in English (LANG=C);
  // environment adds assignments such as PGPASSWORD=x or LANG=pt_BR.UTF-8. Its standard streams
  // are left to the caller.
  std::string command(const std::vector<std::string>& arguments,
                      const std::string& environment =
                          "PGPASSWORD=" + shell_quoted(shared_server().password)) const {
    std::string command =
        "cd " + shell_quoted(dir.path().string()) +
        " && env -u PGHOST -u PGPORT -u PGUSER -u PGDATABASE -u PGPASSWORD "
        "-u PGPASSFILE -u LC_ALL -u LC_MESSAGES HOME=. PGPASSFILE=.pgpass LANG=C " +
        environment + " ./tarvelo-sync";
    for (const std::string& a : arguments) command += " " + shell_quoted(a);
    return command;
  }

  // Runs command(arguments, environment) with standard output and error in out.txt and err.txt.
  Outcome run(const std::vector<std::string>& arguments,
              const std::string& environment = "PGPASSWORD=" +
                                               shell_quoted(shared_server().password)) const {
    const int status = run_shell(command(arguments, environment) + " >out.txt 2>err.txt");
    return {status, read_bytes(dir.path() / "out.txt"), read_bytes(dir.path() / "err.txt")};
  }

  TestDatabase db;
  TempDir dir;
};

TEST_F(TarveloSyncTest, StandardOutputHoldsOnlyTheLogLines) {
  const std::vector<std::string> lines = {RecordLine("E01").put(4, 20, kFabricacao).str(),
                                          coupon("000101"), item("000101", "001", "00000000000111"),
                                          item("000101", "002", "00000000000222"),
                                          RecordLine("EAD").put(4, 8, "0A1B2C3D").str()};
  dir.write("MFD.txt", crlf(lines));
  const std::string logs = texto_log(decodifica_cupom(lines[1])) + "\n" +
                           texto_log(decodifica_item(lines[2])) + "\n" +
                           texto_log(decodifica_item(lines[3])) + "\n";
  for (const std::string count : {"1", "0"}) {
    const Outcome o = run({"--empresa", "5"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, logs) << count;
    EXPECT_EQ(without_summary(o.err),
              "Qt.Cupons Inseridos: " + std::string(count) + "\nSincronização concluída !\n");
  }
  EXPECT_EQ(db.scalar("SELECT count(*) FROM sys_cupom_pro"), "2");
}

// The summary and the report of a dry run, the real run after it and a failing run; a report
// that cannot be written fails the run.
TEST_F(TarveloSyncTest, SummaryAndReportOfADryRunTheRealRunAndAFailure) {
  const std::string bytes =
      crlf({coupon("000101"), item("000101", "001", "00000000000111"),
            item("000101", "002", "00000000000222"), item("000109", "001", "00000000000333")});
  dir.write("MFD.txt", bytes);
  const std::string figures =
      "Lines read: 4\n"
      "Coupons read: 1 (already stored 0, inserted 1)\n"
      "Items read: 3 (already stored 0, inserted 2, left out 1: item cancelled 0, coupon "
      "cancelled 0, coupon not stored 1, coupon stored more than once 0)\n";
  auto report = [this] {
    nlohmann::json r = nlohmann::json::parse(read_bytes(dir.path() / "r.json"));
    for (const char* varying : {"started", "ended", "seconds", "lines_per_second"}) {
      EXPECT_TRUE(r.contains(varying)) << varying;
      r.erase(varying);
    }
    return r;
  };
  const Outcome dry = run({"-e", "5", "--dry-run", "--report", "r.json", "MFD.txt"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_NE(dry.err.find("Qt.Cupons Inseridos: 1\nSincronização concluída !\n"), std::string::npos)
      << dry.err;
  EXPECT_TRUE(summary_of(dry.err).starts_with(
      "Dry run: nothing was written; the figures are those the run would give now.\n" + figures +
      "Time: "))
      << dry.err;
  EXPECT_EQ(db.scalar("SELECT count(*) FROM sys_cupom_doc"), "0");
  nlohmann::json foreseen = report();
  EXPECT_EQ(foreseen["dry_run"], true);
  EXPECT_EQ(foreseen["foreseen_exactly"], true);
  EXPECT_EQ(foreseen["file"]["sha256"], sha256_hex(bytes));
  EXPECT_EQ(foreseen["file"]["size"], bytes.size());
  EXPECT_EQ(foreseen["file"]["name"], "MFD.txt");

  const Outcome real = run({"-e", "5", "--report", "r.json", "MFD.txt"});
  EXPECT_EQ(real.status, 0) << real.err;
  EXPECT_NE(real.err.find("Sincronização concluída !\nRun started "), std::string::npos)
      << real.err;
  EXPECT_TRUE(summary_of(real.err).starts_with(figures + "Time: ")) << real.err;
  EXPECT_EQ(db.scalar("SELECT count(*) FROM sys_cupom_pro"), "2");
  foreseen.erase("foreseen_exactly");
  foreseen.erase("inserts_rewritten");
  foreseen["dry_run"] = false;
  EXPECT_EQ(report(), foreseen);

  // The back office's own trigger on insert, which a dry run cannot foresee: it says so, and the
  // real run tells what the tables kept.
  db.exec(
      "CREATE FUNCTION no_222() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN IF "
      "NEW.pcf_cod_produto = 222 THEN RETURN NULL; END IF; RETURN NEW; END$$; "
      "CREATE TRIGGER no_222 BEFORE INSERT ON sys_cupom_pro FOR EACH ROW EXECUTE FUNCTION no_222();"
      "DELETE FROM sys_cupom_pro");
  const Outcome unforeseen = run({"-e", "5", "--dry-run", "--report", "r.json", "MFD.txt"});
  EXPECT_NE(unforeseen.err.find("The tables have triggers or rules on insert, which a dry run "
                                "cannot foresee"),
            std::string::npos)
      << unforeseen.err;
  EXPECT_EQ(report()["foreseen_exactly"], false);
  EXPECT_EQ(report()["inserts_rewritten"], true);
  const Outcome triggered = run({"-e", "5", "--report", "r.json", "MFD.txt"});
  EXPECT_NE(triggered.err.find("Dropped by the back office (its trigger or rule kept no row): 0 "
                               "coupons, 1 items\n"),
            std::string::npos)
      << triggered.err;
  EXPECT_EQ(report()["items"]["inserted"], 1);
  EXPECT_EQ(report()["items"]["left_out"]["dropped"], 1);
  EXPECT_EQ(db.scalar("SELECT count(*) FROM sys_cupom_pro"), "1");

  dir.write("bad.txt", crlf({coupon("000102"), coupon("000103", "20241345")}));
  const Outcome bad = run({"-e", "5", "--report", "r.json", "bad.txt"});
  EXPECT_EQ(bad.status, 1);
  const nlohmann::json failed = report();
  EXPECT_EQ(failed["outcome"], "failed");
  EXPECT_EQ(failed["exit_status"], 1);
  EXPECT_NE(failed["failure"].get<std::string>().find("2024-13-45"), std::string::npos) << failed;
  EXPECT_EQ(failed["lines"], 1);
  EXPECT_EQ(failed["coupons"]["inserted"], 1);

  const Outcome unwritable = run({"-e", "5", "--report", "no/such/folder/r.json"});
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_NE(unwritable.err.find("cannot write the report no/such/folder/r.json"), std::string::npos)
      << unwritable.err;
}

TEST_F(TarveloSyncTest, ExitStatusTellsHowTheRunEnded) {
  dir.write("MFD.txt", crlf({coupon("000101")}));
  dir.write("bad.txt",
            crlf({item("000101", "001", "00000000000333"), coupon("000102", "20241345")}));
  const std::string missing = (dir.path() / "missing.txt").string();
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string err;  // a part of standard error
    bool empty_out;
  };
  const std::vector<Case> cases = {
      {{"--help"}, 0, "", false},
      {{"--version"}, 0, "", false},
      {{}, 2, "tarvelo-sync: --empresa is required\n", true},
      {{"--empresa", "5", "--senha", "x"}, 2, "Unknown option 'senha'", true},
      {{"--empresa", "5", "--port", "http"}, 2, "invalid port \"http\"", true},
      {{"--empresa", "5", "a.txt", "b.txt"}, 2, "only one FILE", true},
      {{"--empresa", "   "}, 2, "Empresa deve ser definida !\n", true},
      {{"--empresa", "5", missing},
       1,
       "Cannot open file \"" + missing + "\". No such file or directory.\n",
       true},
      {{"--empresa", "5", "--port", std::to_string(unused_port())},
       1,
       "Socket error on connect",
       true},
      {{"--empresa", "5", "--server", "127.0.0.1", "bad.txt"},
       1,
       "\ncod. produto: 00000000000333\n",
       false},
      {{"-e", "5", "-u", " 7"}, 0, "Qt.Cupons Inseridos: 1\n", false},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& a : c.arguments) name += "[" + a + "]";
    const Outcome o = run(c.arguments);
    EXPECT_EQ(o.status, c.status) << name << "\n" << o.err;
    EXPECT_NE(o.err.find(c.err), std::string::npos) << name << "\n" << o.err;
    EXPECT_EQ(o.out.empty(), c.empty_out) << name << "\n" << o.out;
  }
  EXPECT_EQ(run({"--version"}).out, "tarvelo-sync " TARVELO_VERSION "\n");
  EXPECT_NE(run({"--help"}).out.find("--empresa <CODE>"), std::string::npos);
  EXPECT_EQ(db.scalar("SELECT dcf_usuario FROM sys_cupom_doc WHERE dcf_numero_cupom = 101"), "7");
}

// The console's own texts follow the locale's LC_MESSAGES (LC_ALL, LC_MESSAGES, LANG): Portuguese
// for pt_BR, English for C; the system's texts read the same in both.
TEST_F(TarveloSyncTest, SpeaksTheLanguageOfTheLocaleAndKeepsTheSystemsTexts) {
  dir.write("MFD.txt", crlf({coupon("000101"), item("000101", "001", "00000000000111")}));
  dir.write("bad.txt",
            crlf({item("000101", "001", "00000000000333"), coupon("000102", "20241345")}));
  const std::string pgpassword = "PGPASSWORD=" + shell_quoted(shared_server().password);
  const std::string pt = pgpassword + " LANG=pt_BR.UTF-8", en = pgpassword + " LANG=C";
  struct Case {
    std::string environment;
    std::vector<std::string> arguments;
    std::vector<std::string> shown;  // parts of standard output and standard error, in order
  };
  const std::vector<Case> cases = {
      {en,
       {"-e", "5"},
       {"Qt.Cupons Inseridos: 1\nSincronização concluída !\nRun started ",
        "\nLines read: 2\nCoupons read: 1 (already stored 0, inserted 1)\n"}},
      {pt,
       {"-e", "5"},
       {"Qt.Cupons Inseridos: 0\nSincronização concluída !\nExecução iniciada em ",
        "\nLinhas lidas: 2\nCupons lidos: 1 (já gravados 1, inseridos 0)\n", "\nTempo: "}},
      {pgpassword + " LC_ALL=pt_BR.UTF-8", {"-e", "5"}, {"\nLinhas lidas: 2\n"}},
      {pgpassword + " LC_MESSAGES=pt_BR.UTF-8", {"-e", "5"}, {"\nLinhas lidas: 2\n"}},
      {pgpassword + " LC_MESSAGES=C LANG=pt_BR.UTF-8", {"-e", "5"}, {"\nLines read: 2\n"}},
      {pt,
       {"--help"},
       {"Uso: ./tarvelo-sync [opções] [ARQUIVO]\n", "\nOpções:\n",
        "  -e, --empresa <CÓDIGO>   Código da empresa (obrigatório).\n"}},
      {en, {"--help"}, {"Usage: ./tarvelo-sync [options] [FILE]\n", "\nOptions:\n"}},
      {pt,
       {"--senha", "x"},
       {"tarvelo-sync: Opção desconhecida: 'senha'.\n"
        "Use 'tarvelo-sync --help' para mais informações.\n"}},
      {pt,
       {"-e", "5", "--report", "MFD.txt"},
       {"tarvelo-sync: --report \"MFD.txt\" é o arquivo de entrada\n"}},
      {pt, {"-e", "   "}, {"Empresa deve ser definida !\nExecução iniciada em "}},
      {pt,
       {"-e", "5", "bad.txt"},
       {"date/time field value out of range: \"2024-13-45\". Perhaps you need a different "
        "\"datestyle\" setting.\ncod. produto: 00000000000333\nExecução iniciada em "}},
      {pt,
       {"-e", "5", "--dry-run"},
       {"Sincronização concluída !\nExecução iniciada em ",
        "\nSimulação: nada foi gravado; os números são os que a execução daria agora.\n"}},
  };
  for (const Case& c : cases) {
    std::string name = c.environment.substr(pgpassword.size());
    for (const std::string& a : c.arguments) name += " [" + a + "]";
    const Outcome o = run(c.arguments, c.environment);
    const std::string shown = o.out + o.err;
    std::size_t at = 0;
    for (const std::string& part : c.shown) {
      at = shown.find(part, at);
      ASSERT_NE(at, std::string::npos) << name << ": " << part << "\n" << shown;
    }
  }
  // The settings file's warnings as the window words them.
  settings(db.server().password, 0644);
  const Outcome warned = run({"-e", "5"}, pt);
  EXPECT_TRUE(warned.err.starts_with("Aviso: o arquivo de configuração \"" +
                                     (dir.path() / "TarveloMFD.ini").string() +
                                     "\" pode ser acessado pelo grupo ou por outros usuários."))
      << warned.err;
}

TEST_F(TarveloSyncTest, PasswordFromTheEnvironmentElseTheFileElsePgpass) {
  dir.write("MFD.txt", crlf({coupon("000101")}));
  const std::string right = db.server().password;
  struct Case {
    std::string name;
    std::string file_password;
    mode_t mode;
    std::string environment;
    std::string pgpass;  // for ~/.pgpass; empty: none
    int status;
  };
  const std::vector<Case> cases = {
      {"environment wins over a wrong file", "errada", 0600, "PGPASSWORD=" + shell_quoted(right),
       "", 0},
      {"wrong environment wins over the file", right, 0600, "PGPASSWORD=errada", "", 1},
      {"file without environment", right, 0600, "", "", 0},
      {"file readable by others is ignored", right, 0644, "", "", 1},
      {"both empty: ~/.pgpass", "", 0600, "", right, 0},
  };
  for (const Case& c : cases) {
    settings(c.file_password, c.mode);
    std::filesystem::remove(dir.path() / ".pgpass");
    if (!c.pgpass.empty()) {
      const auto pgpass = dir.write(".pgpass", "*:*:*:postgres:" + c.pgpass + "\n");
      ::chmod(pgpass.c_str(), 0600);
    }
    const Outcome o = run({"--empresa", "5"}, c.environment);
    EXPECT_EQ(o.status, c.status) << c.name << "\n" << o.err;
    if (c.mode != 0600) {
      EXPECT_NE(o.err.find("its password is ignored"), std::string::npos) << c.name << "\n"
                                                                          << o.err;
    }
  }
}

// Linux keeps a password from others by ~/.pgpass and the settings file's mode: there
// --protect-password says so and leaves the settings file as it was; the help names the
// password file libpq reads there.
TEST_F(TarveloSyncTest, ProtectPasswordIsForWindowsOnly) {
  const auto settings_file = dir.path() / "TarveloMFD.ini";
  const std::string before = read_bytes(settings_file);
  dir.write("typed.txt", "segredo\n");
  for (const char* scope : {"user", "machine"}) {
    const int status =
        run_shell(command({"--protect-password", scope}) + " <typed.txt >out.txt 2>err.txt");
    EXPECT_EQ(status, 2) << scope;
    EXPECT_EQ(read_bytes(dir.path() / "err.txt"),
              "tarvelo-sync: --protect-password is for Windows only: on Linux keep the password in "
              "~/.pgpass, or in TarveloMFD.ini readable by its owner only (chmod 600)\nTry "
              "'tarvelo-sync --help' for more information.\n")
        << scope;
    EXPECT_EQ(read_bytes(settings_file), before) << scope;
  }
  EXPECT_NE(run({"--help"}).out.find("libpq's password\nfile (~/.pgpass).\n"), std::string::npos);
}

// The report never takes the name of a file the run reads, or of the file behind standard output
// or standard error, however that file is named, and only a regular file or a missing name: each
// refusal is a usage error before the run, which leaves the file and the tables alone.
TEST_F(TarveloSyncTest, ReportNeverReplacesAFileTheRunReadsNorAnythingButARegularFile) {
  namespace fs = std::filesystem;
  const std::string bytes = crlf({coupon("000101"), item("000101", "001", "00000000000111")});
  const auto at = [this](const char* name) { return dir.path() / name; };
  struct Case {
    std::string name;
    std::string report;
    std::vector<std::string> file;  // the FILE argument; none: MFD.txt beside the program
    std::function<void()> prepare;  // lays out what the report's name holds
    std::string err;                // the usage error's first line
    bool same_bytes = true;         // false for the streams' files, which the run itself writes
  };
  const std::vector<Case> cases = {
      {"input file", "MFD.txt", {}, [] {}, "--report \"MFD.txt\" is the input file"},
      {"input file by another path",
       "sub/../MFD.txt",
       {},
       [&] { fs::create_directory(at("sub")); },
       "--report \"sub/../MFD.txt\" is the input file"},
      {"input file named through a link",
       "MFD.txt",
       {"via-link.txt"},
       [&] { fs::create_symlink("MFD.txt", at("via-link.txt")); },
       "--report \"MFD.txt\" is the input file"},
      {"hard link to the input file",
       "hard.txt",
       {},
       [&] { fs::create_hard_link(at("MFD.txt"), at("hard.txt")); },
       "--report \"hard.txt\" is the input file"},
      {"settings file",
       "TarveloMFD.ini",
       {},
       [] {},
       "--report \"TarveloMFD.ini\" is the settings file"},
      {"null device", "/dev/null", {}, [] {}, "--report \"/dev/null\" is a device"},
      {"FIFO",
       "fifo",
       {},
       [&] { ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0); },
       "--report \"fifo\" is a FIFO"},
      {"folder",
       "folder",
       {},
       [&] { fs::create_directory(at("folder")); },
       "--report \"folder\" is a folder"},
      {"symbolic link to a regular file",
       "link.json",
       {},
       [&] {
         dir.write("old.json", "old\n");
         fs::create_symlink("old.json", at("link.json"));
       },
       "--report \"link.json\" is a symbolic link"},
      {"symbolic link to nothing",
       "dangling.json",
       {},
       [&] { fs::create_symlink("nowhere.json", at("dangling.json")); },
       "--report \"dangling.json\" is a symbolic link"},
      {"read-only file",
       "read-only.json",
       {},
       [&] { ::chmod(dir.write("read-only.json", "old\n").c_str(), 0444); },
       "--report \"read-only.json\" is read-only"},
      {"standard output's file",
       "out.txt",
       {},
       [&] { dir.write("out.txt", ""); },
       "--report \"out.txt\" is the file standard output goes to",
       false},
      {"standard error's file",
       "err.txt",
       {},
       [&] { dir.write("err.txt", ""); },
       "--report \"err.txt\" is the file standard error goes to",
       false},
      {"empty name", "", {}, [] {}, "--report needs a file name, not an empty one"},
  };
  for (const Case& c : cases) {
    dir.write("MFD.txt", bytes);
    settings(db.server().password);
    c.prepare();
    const fs::path report = c.report.empty() ? fs::path() : fs::path(dir.path()) / c.report;
    const std::string before = fingerprint(report, c.same_bytes);
    std::vector<std::string> arguments = {"--empresa", "5", "--report", c.report};
    arguments.insert(arguments.end(), c.file.begin(), c.file.end());
    const Outcome o = run(arguments);
    restore_null_device();
    EXPECT_EQ(o.status, 2) << c.name << "\n" << o.err;
    EXPECT_EQ(o.err.substr(0, o.err.find('\n')), "tarvelo-sync: " + c.err) << c.name;
    EXPECT_EQ(o.out, "") << c.name;
    EXPECT_EQ(fingerprint(report, c.same_bytes), before) << c.name;
    EXPECT_EQ(read_bytes(at("MFD.txt")), bytes) << c.name;
    EXPECT_EQ(db.scalar("SELECT (SELECT count(*) FROM sys_cupom_doc) + "
                        "(SELECT count(*) FROM sys_cupom_pro)"),
              "0")
        << c.name;
  }

  // A missing name is written, a regular file replaced.
  dir.write("previous.json", "old\n");
  for (const char* name : {"new.json", "previous.json"}) {
    const Outcome o = run({"--empresa", "5", "--report", name});
    EXPECT_EQ(o.status, 0) << name << "\n" << o.err;
    EXPECT_EQ(report_at(at(name)).value("outcome", ""), "concluded") << name;
  }
  EXPECT_EQ(db.scalar("SELECT count(*) FROM sys_cupom_pro"), "1");
}

// A pipe whose reader has gone refuses the log as a full disk does: the run fails with the
// refusal's message first, and still gives its summary and its report.
TEST_F(TarveloSyncTest, APipeWithoutReaderFailsTheRunWithItsSummaryAndReport) {
  dir.write("MFD.txt", crlf({coupon("000101"), item("000101", "001", "00000000000111")}));
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);  // gone before the first line is written
  const int status = run_shell(command({"--empresa", "5", "--report", "r.json"}) + " >&" +
                               std::to_string(ends[1]) + " 2>err.txt");
  ::close(ends[1]);
  const std::string failure = "Cannot write the log to standard output. Broken pipe";
  EXPECT_EQ(status, 1);
  const std::string err = read_bytes(dir.path() / "err.txt");
  EXPECT_NE(err.find(failure), std::string::npos) << err;
  EXPECT_NE(err.find("\nLines read: 2\n"), std::string::npos) << err;
  const nlohmann::json report = report_at(dir.path() / "r.json");
  EXPECT_EQ(report.value("outcome", ""), "failed") << err;
  EXPECT_EQ(report.value("exit_status", 0), 1);
  EXPECT_EQ(report.value("failure", "").substr(0, failure.size()), failure);
}

// A product code's control bytes reach a terminal as \xNN on the closing "cod. produto: " line, so
// that they cannot clear the screen or move the cursor; a file gets them as they are.
TEST_F(TarveloSyncTest, ControlBytesOfAProductCodeReachOnlyATerminalEscaped) {
  const std::string code =
      "00\x1b[2J\x07"
      "0000001";
  const std::string escaped = "00\\x1B[2J\\x070000001";
  dir.write("MFD.txt", crlf({coupon("000101"), item("000101", "001", code)}));
  Terminal terminal;
  const struct {
    const char* name;
    std::string err;  // where standard error goes
    std::string line;
  } cases[] = {
      {"terminal", terminal.name(), "cod. produto: " + escaped + "\r\n"},
      {"file", "err.txt", "\ncod. produto: " + code + "\n"},
  };
  for (const auto& c : cases) {
    const int status = run_shell(command({"--empresa", "5"}) + " >out.txt 2>" + c.err);
    const std::string err =
        c.err == "err.txt" ? read_bytes(dir.path() / "err.txt") : terminal.shown();
    EXPECT_EQ(status, 1) << c.name << "\n" << err;
    EXPECT_NE(err.find(c.line), std::string::npos) << c.name << "\n" << err;
    if (c.err != "err.txt") {
      EXPECT_EQ(err.find("\x1b[2J"), std::string::npos) << c.name;
      EXPECT_EQ(err.find('\x07'), std::string::npos) << c.name;
    }
  }
}

// Started with standard descriptors closed, as cron and some service managers start programs,
// the run takes none of their numbers for its own descriptors, and concludes.
TEST_F(TarveloSyncTest, RunsWithItsStandardDescriptorsClosed) {
  const struct {
    const char* closed;
    const char* coo;
  } cases[] = {
      {">&- 2>&-", "000101"},
      {"<&- >&- 2>&-", "000102"},
      {"2>&-", "000103"},
  };
  for (const auto& c : cases) {
    dir.write("MFD.txt", crlf({coupon(c.coo), item(c.coo, "001", "00000000000111")}));
    std::filesystem::remove(dir.path() / "r.json");
    const int status =
        run_shell(command({"--empresa", "5", "--report", "r.json"}) + " " + c.closed);
    EXPECT_EQ(status, 0) << c.closed;
    const nlohmann::json report = report_at(dir.path() / "r.json");
    EXPECT_EQ(report.value("outcome", ""), "concluded") << c.closed << "\n" << report;
    EXPECT_EQ(db.scalar("SELECT count(*) FROM sys_cupom_pro p JOIN sys_cupom_doc d ON "
                        "d.dcf_numero = p.pcf_numero WHERE d.dcf_numero_cupom = " +
                        std::to_string(std::stoi(c.coo))),
              "1")
        << c.closed;
  }
}

}  // namespace
}  // namespace tarvelo::testing
