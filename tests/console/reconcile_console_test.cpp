// tarvelo-sync --reconcile, the real program in a folder of its own, against tables that a run
// filled from a file and that each case then changes as a back office or an operator would: a
// table of cases, one a kind of difference, on both test schemas. The lines on standard output,
// the exit status, the report and the CSV; a file that agrees gives no line and exit status 0.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/mfd_lines.h"
#include "tests/support/other_schema.h"
#include "tests/support/test_server.h"

namespace tarvelo::testing {
namespace {

// Coupons 101, 103 and 105 and their items, in the order a printer writes them: the coupons,
// then the items.
std::string the_file(const std::vector<std::string>& more = {}) {
  std::vector<std::string> lines{
      e14_line({.coo = "000101"}),
      e14_line({.coo = "000103"}),
      e14_line({.coo = "000105"}),
      e15_line({.coo = "000101", .item = "001", .codigo = "00000000000111"}),
      e15_line({.coo = "000101", .item = "002", .codigo = "00000000000222"}),
      e15_line({.coo = "000103", .item = "001", .codigo = "00000000000333"}),
      e15_line({.coo = "000105", .item = "001", .codigo = "00000000000444"}),
      e15_line({.coo = "000105", .item = "002", .codigo = "00000000000555"})};
  lines.insert(lines.end(), more.begin(), more.end());
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

struct Outcome {
  int status;
  std::string out, err;
};

// The lines of standard output, without the stored rows' keys, which the database gives.
std::vector<std::string> without_keys(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(std::regex_replace(line, std::regex(" key=[^ ]+"), ""));
  }
  return lines;
}

const std::string kSerie{kFabricacao};

struct Case {
  const char* name;
  std::vector<std::string> more_lines;     // of the file reconciled, after the run's
  const char* change;                      // SQL run on the tables after the run
  std::vector<std::string> lines;          // standard output, without keys
  std::vector<std::string> other_lines{};  // where the other schema's differ
};

const std::vector<Case> kCases{
    {"agree", {}, "", {}},
    {"coupon missing",
     {e14_line({.coo = "000107"})},
     "",
     {"coupon_missing line=9 serie=" + kSerie + " cupom=000107"}},
    {"coupon's amount",
     {},
     "UPDATE sys_cupom_doc SET dcf_valor_entrada = 12.34 WHERE dcf_numero_cupom = 103",
     {"coupon_differs line=2 serie=" + kSerie +
      " cupom=000103 column=dcf_valor_entrada file=10.00 stored=12.34"}},
    {"coupon's discount",
     {},
     "UPDATE sys_cupom_doc SET dcf_valor_desconto = 1 WHERE dcf_numero_cupom = 103",
     {"coupon_differs line=2 serie=" + kSerie +
      " cupom=000103 column=dcf_valor_desconto file=0.00 stored=1.00"},
     {"coupon_differs line=2 serie=" + kSerie +
      " cupom=000103 column=dcf_valor_desconto file=0.00 stored=1"}},
    {"cancellation that never reached the back office",
     {},
     "UPDATE sys_cupom_doc SET dcf_cancelado = 'S' WHERE dcf_numero_cupom = 105",
     {"coupon_differs line=3 serie=" + kSerie +
      " cupom=000105 column=dcf_cancelado file=\"\" stored=S"}},
    {"another company",
     {},
     "UPDATE sys_cupom_doc SET dcf_empresa = 9 WHERE dcf_numero_cupom = 101",
     {"coupon_differs line=1 serie=" + kSerie +
      " cupom=000101 column=dcf_empresa file=5 stored=9"}},
    {"dates",
     {},
     "UPDATE sys_cupom_doc SET dcf_ddigitado = '2024-03-16' WHERE dcf_numero_cupom = 101",
     {"coupon_differs line=1 serie=" + kSerie +
      " cupom=000101 column=dcf_ddigitado file=2024-03-15 stored=2024-03-16"},
     {"coupon_differs line=1 serie=" + kSerie +
      " cupom=000101 column=dcf_ddigitado file=2024-03-15 stored=\"2024-03-16 00:00:00\""}},
    // Only the one within the numbers and the dates of the file.
    {"coupons the file does not hold",
     {},
     "INSERT INTO sys_cupom_doc (dcf_numero_cupom, dcf_empresa, dcf_serie_ecf, dcf_ddigitado, "
     "dcf_dmovimento, dcf_valor_entrada) SELECT n, 5, dcf_serie_ecf, d, d, 7 FROM sys_cupom_doc, "
     "(VALUES (104, date '2024-03-15'), (106, date '2024-03-15'), (102, date '2024-02-01')) "
     "AS v(n, d) WHERE dcf_numero_cupom = 101",
     {"coupon_not_in_file serie=" + kSerie +
      " cupom=104 dcf_ddigitado=2024-03-15 dcf_dmovimento=2024-03-15 dcf_valor_entrada=7.00 "
      "dcf_valor_desconto=\"\" dcf_empresa=5 dcf_cancelado=\"\""},
     {"coupon_not_in_file serie=" + kSerie +
      " cupom=104 dcf_ddigitado=\"2024-03-15 00:00:00\" dcf_dmovimento=\"2024-03-15 00:00:00\" "
      "dcf_valor_entrada=7.00 dcf_valor_desconto=\"\" dcf_empresa=5 dcf_cancelado=\"\""}},
    {"coupon stored twice",
     {},
     "INSERT INTO sys_cupom_doc (dcf_numero_cupom, dcf_empresa, dcf_serie_ecf) "
     "SELECT dcf_numero_cupom, 5, dcf_serie_ecf FROM sys_cupom_doc WHERE dcf_numero_cupom = 103",
     {"coupon_stored_twice line=2 serie=" + kSerie + " cupom=000103"}},
    {"item lost",
     {},
     "DELETE FROM sys_cupom_pro WHERE pcf_item = 2 AND pcf_numero = "
     "(SELECT dcf_numero FROM sys_cupom_doc WHERE dcf_numero_cupom = 101)",
     {"item_missing line=5 serie=" + kSerie + " cupom=000101 item=002 reason=would_be_inserted"}},
    {"item's values",
     {},
     "UPDATE sys_cupom_pro SET pcf_cod_produto = 999, pcf_quantidade = 2.5 WHERE pcf_numero = "
     "(SELECT dcf_numero FROM sys_cupom_doc WHERE dcf_numero_cupom = 103)",
     {"item_differs line=6 serie=" + kSerie +
          " cupom=000103 item=001 column=pcf_cod_produto file=333 stored=999",
      "item_differs line=6 serie=" + kSerie +
          " cupom=000103 item=001 column=pcf_quantidade file=1.000 stored=2.500"}},
    {"item's total and rate",
     {},
     "UPDATE sys_cupom_pro SET pcf_tpreco_venda = 3, pcf_codaliq = 'FF' WHERE pcf_item = 1 AND "
     "pcf_numero = (SELECT dcf_numero FROM sys_cupom_doc WHERE dcf_numero_cupom = 105)",
     {"item_differs line=7 serie=" + kSerie +
          " cupom=000105 item=001 column=pcf_tpreco_venda file=10.00 stored=3.00",
      "item_differs line=7 serie=" + kSerie +
          " cupom=000105 item=001 column=pcf_codaliq file=1800 stored=FF"}},
    {"item the file does not hold",
     {},
     "INSERT INTO sys_cupom_pro (pcf_numero, pcf_item, pcf_cod_produto, pcf_quantidade, "
     "pcf_tpreco_venda, pcf_codaliq) SELECT dcf_numero, 9, 42, 1, 4.5, 'II' FROM sys_cupom_doc "
     "WHERE dcf_numero_cupom = 101",
     {"item_not_in_file serie=" + kSerie +
      " cupom=101 item=9 pcf_cod_produto=42 pcf_quantidade=1.000 pcf_tpreco_venda=4.50 "
      "pcf_codaliq=II"}},
    // Under a second row of its coupon, since the other schema keys an item by its coupon's row.
    {"item stored twice",
     {},
     "INSERT INTO sys_cupom_doc (dcf_numero_cupom, dcf_empresa, dcf_serie_ecf, dcf_cancelado) "
     "SELECT dcf_numero_cupom, 5, dcf_serie_ecf, 'S' FROM sys_cupom_doc "
     "WHERE dcf_numero_cupom = 103; "
     "INSERT INTO sys_cupom_pro (pcf_numero, pcf_item, pcf_cod_produto, pcf_quantidade, "
     "pcf_tpreco_venda, pcf_codaliq) SELECT max(dcf_numero), 1, 333, 1, 10, '1800' "
     "FROM sys_cupom_doc WHERE dcf_numero_cupom = 103",
     {"coupon_stored_twice line=2 serie=" + kSerie + " cupom=000103",
      "item_stored_twice line=6 serie=" + kSerie + " cupom=000103 item=001"}},
};

class ReconcileTest : public ::testing::TestWithParam<bool> {
 protected:
  ReconcileTest() {
    if (GetParam()) db.exec(kOtherSchema);
    std::filesystem::copy_file(TARVELO_SYNC, dir.path() / "tarvelo-sync");
    const auto path = dir.write(
        "TarveloMFD.ini", "[postgres]\nserver=127.0.0.1\nport=" + std::to_string(db.server().port) +
                              "\ndatabase=" + db.name() + "\nuser=postgres\n");
    ::chmod(path.c_str(), 0600);
  }

  Outcome run(const std::vector<std::string>& arguments, const std::string& language = "C") const {
    std::string command = "cd " + shell_quoted(dir.path().string()) +
                          " && env -u PGHOST -u PGPORT -u PGUSER -u PGDATABASE -u LC_ALL "
                          "-u LC_MESSAGES HOME=. LANG=" +
                          language + " PGPASSWORD=" + shell_quoted(db.server().password) +
                          " ./tarvelo-sync";
    for (const std::string& a : arguments) command += " " + shell_quoted(a);
    const int status = run_shell(command + " >out.txt 2>err.txt");
    return {status, read_bytes(dir.path() / "out.txt"), read_bytes(dir.path() / "err.txt")};
  }

  // The tables as a run of the_file() leaves them, then changed.
  void prepare(const std::string& change) {
    dir.write("MFD.txt", the_file());
    const Outcome brought = run({"-e", "5"});
    ASSERT_EQ(brought.status, 0) << brought.err;
    if (!change.empty()) db.exec(change);
  }

  TestDatabase db;
  TempDir dir;
};

TEST_P(ReconcileTest, EachKindOfDifference) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    db.exec("TRUNCATE sys_cupom_pro, sys_cupom_doc");
    prepare(c.change);
    dir.write("MFD.txt", the_file(c.more_lines));
    const Outcome o = run({"-e", "5", "--reconcile", "--batch", "3", "--report", "r.json"});
    const std::vector<std::string>& lines =
        GetParam() && !c.other_lines.empty() ? c.other_lines : c.lines;
    EXPECT_EQ(without_keys(o.out), lines) << o.err;
    EXPECT_EQ(o.status, lines.empty() ? 0 : 3) << o.err;
    const nlohmann::json report = nlohmann::json::parse(read_bytes(dir.path() / "r.json"));
    EXPECT_EQ(report["format_version"], 1);
    EXPECT_EQ(report["differences_found"], lines.size());
    EXPECT_EQ(report["differences"].size(), lines.size());
    EXPECT_EQ(report["exit_status"], o.status);
    EXPECT_EQ(report["outcome"], lines.empty() ? "agree" : "differences found");
    std::vector<std::string> kinds;
    for (const std::string& line : lines) kinds.push_back(line.substr(0, line.find(' ')));
    for (std::size_t i = 0; i < report["differences"].size() && i < kinds.size(); ++i) {
      const nlohmann::json& d = report["differences"][i];
      EXPECT_EQ(d["kind"], kinds[i]) << d;
      const bool stored = kinds[i] != "coupon_missing" && kinds[i] != "item_missing";
      EXPECT_EQ(d["stored_key"].empty(), !stored) << d;
    }
    if (lines.empty()) {
      EXPECT_NE(o.err.find("\nThe file and the tables agree.\n"), std::string::npos) << o.err;
    }
  }
}

// Nothing a reconcile does reaches the tables, their sequences or the run's locks it leaves.
TEST_P(ReconcileTest, WritesNothing) {
  prepare(
      "UPDATE sys_cupom_doc SET dcf_valor_entrada = 1; DELETE FROM sys_cupom_pro "
      "WHERE pcf_item = 2");
  dir.write("MFD.txt", the_file({e14_line({.coo = "000107"})}));
  const std::string tables =
      "SELECT (SELECT string_agg(d::text, ',' ORDER BY d::text) FROM sys_cupom_doc AS d) || "
      "(SELECT string_agg(p::text, ',' ORDER BY p::text) FROM sys_cupom_pro AS p) || "
      "(SELECT string_agg(last_value::text, ',') FROM pg_sequences)";
  const std::string before = db.scalar(tables);
  const Outcome o = run({"-e", "5", "--reconcile"});
  EXPECT_EQ(o.status, 3) << o.err;
  EXPECT_EQ(db.scalar(tables), before);
  // Its session has ended, and its locks with it, once its server process is gone.
  const std::string locks =
      "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND database = "
      "(SELECT oid FROM pg_database WHERE datname = current_database())";
  for (int tries = 0; tries < 100 && db.scalar(locks) != "0"; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(db.scalar(locks), "0");
}

// The CSV as a Brazilian office's spreadsheet opens it, the summary in Portuguese.
TEST_P(ReconcileTest, CsvForASpreadsheet) {
  prepare("UPDATE sys_cupom_doc SET dcf_valor_entrada = 12.34 WHERE dcf_numero_cupom = 103");
  const Outcome o = run({"-e", "5", "--reconcile", "--csv", "d.csv"}, "pt_BR.UTF-8");
  EXPECT_EQ(o.status, 3) << o.err;
  const std::string csv = read_bytes(dir.path() / "d.csv");
  EXPECT_EQ(std::regex_replace(csv, std::regex("dcf_numero=[0-9]+"), "dcf_numero=N"),
            "\xEF\xBB\xBFtipo;o que;linha;série;cupom;item;coluna;no arquivo;gravado;chave "
            "gravada;motivo\r\n"
            "coupon_differs;valor do cupom difere;2;" +
                kSerie + ";000103;;dcf_valor_entrada;10,00;12,34;dcf_numero=N;\r\n");
  EXPECT_NE(o.err.find("\nDiferenças: 1 (cupom não gravado 0, valor do cupom difere 1, "),
            std::string::npos)
      << o.err;
  EXPECT_NE(o.err.find("\nValores que diferem: dcf_valor_entrada 1\n"), std::string::npos) << o.err;
}

INSTANTIATE_TEST_SUITE_P(BothSchemas, ReconcileTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "other_schema" : "own_schema";
                         });

}  // namespace
}  // namespace tarvelo::testing
