// The measuring stick for a synchronisation run: the statements that a run sends for an MFD
// file, sent straight through libpq in a tight loop. The file is read and its records decoded
// by the run's own reader and decoder before the clock starts, and their values laid out by
// the inserts' own columns; there is no log, no progress and no message processing. Same tables,
// same decisions (look up, insert when absent), prepared statements, autocommit, one round trip per
// statement.
//
//   bench_baseline [--database NAME] [--empresa E] [--usuario U] FILE
//
// Reaches the server through the libpq variables (PGHOST, PGPORT, PGUSER, PGPASSWORD,
// PGDATABASE). Prints one line of key=value figures: seconds is the statements alone (after the
// log-in and the PREPAREs); prep_seconds the reading and decoding of the file, from the start of
// main, which is work of the run's own that the baseline does not count as its cost.
#include <libpq-fe.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "backoffice/statements.h"
#include "mfd/decoder.h"
#include "sync/codepage.h"
#include "sync/line_reader.h"

namespace {

struct BaselineError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;
using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// What the statements of one recognised line send, with the values the run gives them.
struct Record {
  bool coupon = false;
  std::string numero, serie;  // of the look-up: a coupon's cupom, an item's coo_doc
  bool cancelled = false;     // a coupon cancelled (IndCanc "S"), or an item not "N"
  std::string num_item;
  // The insert's values in its columns' order; an item's key, first, is found during the run.
  std::vector<std::string> values;
};

struct File {
  long lines = 0;
  std::vector<Record> records;
};

// Read and decoded as the run reads and decodes it.
File read_file(const std::string& path, const std::string& company_code,
               const std::string& user_code) {
  using namespace tarvelo;
  const CodepageDecoder decoder(ansi_codepage());
  LineReader reader(path, decoder);
  File file;
  std::string line;
  while (reader.next(line)) {
    ++file.lines;
    const std::string_view type = record_type(line);
    if (type == "E14") {
      const Cupom cupom = decodifica_cupom(line);
      const auto values = texts_of(kCupomDocInsert, CupomDocValues{cupom, company_code, user_code});
      file.records.push_back({true,
                              cupom.cupom,
                              cupom.serie,
                              is_cancelled(cupom),
                              {},
                              {values.begin(), values.end()}});
    } else if (type == "E15") {
      const ItemCupom item = decodifica_item(line);
      const auto values = texts_of(kItemInsert, ItemValues{{}, item});
      file.records.push_back({false,
                              item.coo_doc,
                              item.serie,
                              item.cancelado != "N",
                              item.num_item,
                              {values.begin(), values.end()}});
    }
  }
  return file;
}

struct Counts {
  long ult = 0, doc = 0, ins_doc = 0, aberto = 0, cp_pro = 0, ins_item = 0;
  long total() const { return ult + doc + ins_doc + aberto + cp_pro + ins_item; }
};

class Session {
 public:
  explicit Session(const std::string& database) : conn_(connect(database)) { prepare_all(); }

  // Sends as many of values as the statement takes.
  Result run(const tarvelo::Statement& statement, std::span<const std::string> values) {
    const char* params[16];
    int n = 0;
    for (const std::string& value : values.first(statement.parameters.size())) {
      params[n++] = value.c_str();
    }
    Result result(PQexecPrepared(conn_.get(), statement.name, n, params, nullptr, nullptr, 0),
                  &PQclear);
    check(result.get());
    return result;
  }

  // A statement the run sends anew every time, without values.
  Result run_unprepared(const tarvelo::Statement& statement) {
    Result result(
        PQexecParams(conn_.get(), statement.text, 0, nullptr, nullptr, nullptr, nullptr, 0),
        &PQclear);
    check(result.get());
    return result;
  }

 private:
  static Connection connect(const std::string& database) {
    const char* keys[] = {"dbname", nullptr};
    const char* values[] = {database.empty() ? nullptr : database.c_str(), nullptr};
    Connection conn(PQconnectdbParams(keys, values, 1), &PQfinish);
    if (PQstatus(conn.get()) != CONNECTION_OK) throw BaselineError(PQerrorMessage(conn.get()));
    return conn;
  }

  void check(const PGresult* result) const {
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
      throw BaselineError(PQerrorMessage(conn_.get()));
  }

  void prepare(const char* name, const char* sql) {
    Result result(PQprepare(conn_.get(), name, sql, 0, nullptr), &PQclear);
    check(result.get());
  }

  // The run's own statement texts, under the run's own names, those the run prepares.
  void prepare_all() {
    for (const tarvelo::Statement* statement :
         {&tarvelo::kConsultaDoc, &tarvelo::kInsereCupomDoc, &tarvelo::kInsereCupomDocCancelado,
          &tarvelo::kConsultaDocAberto, &tarvelo::kConsultaCpPro, &tarvelo::kInsereItem}) {
      prepare(statement->name, statement->text);
    }
  }

  Connection conn_;
};

Counts send_all(Session& db, File& file) {
  using namespace tarvelo;
  Counts counts;
  db.run_unprepared(kUltCupomServ);
  ++counts.ult;
  for (Record& record : file.records) {
    const std::array key{record.numero, record.serie};
    if (record.coupon) {
      ++counts.doc;
      if (PQntuples(db.run(kConsultaDoc, key).get()) != 0) continue;
      ++counts.ins_doc;
      db.run(record.cancelled ? kInsereCupomDocCancelado : kInsereCupomDoc, record.values);
      continue;
    }
    ++counts.aberto;
    const Result doc = db.run(kConsultaDocAberto, key);
    if (PQntuples(doc.get()) != 1 || record.cancelled) continue;
    record.values[0] = PQgetvalue(doc.get(), 0, 0);
    ++counts.cp_pro;
    const std::array item_key{record.values[0], record.num_item};
    if (PQntuples(db.run(kConsultaCpPro, item_key).get()) != 0) continue;
    ++counts.ins_item;
    db.run(kInsereItem, record.values);
  }
  return counts;
}

struct Arguments {
  std::string database, company_code = "1", user_code = "1", file;
};

Arguments parse(int argc, char** argv) {
  Arguments args;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i + 1 < argc && arg == "--database")
      args.database = argv[++i];
    else if (i + 1 < argc && arg == "--empresa")
      args.company_code = argv[++i];
    else if (i + 1 < argc && arg == "--usuario")
      args.user_code = argv[++i];
    else if (arg.starts_with("--"))
      throw BaselineError("unknown option " + std::string(arg));
    else
      args.file = arg;
  }
  if (args.file.empty())
    throw BaselineError("usage: bench_baseline [--database NAME] [--empresa E] [--usuario U] FILE");
  return args;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const auto main_start = std::chrono::steady_clock::now();
    const Arguments args = parse(argc, argv);
    File file = read_file(args.file, args.company_code, args.user_code);
    const std::chrono::duration<double> prep = std::chrono::steady_clock::now() - main_start;
    Session db(args.database);
    const auto start = std::chrono::steady_clock::now();
    const Counts counts = send_all(db, file);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const double seconds = elapsed.count();
    std::printf(
        "lines=%ld statements=%ld seconds=%.4f prep_seconds=%.4f lines_per_s=%.0f "
        "statements_per_s=%.0f ult=%ld doc=%ld ins_doc=%ld aberto=%ld cp_pro=%ld ins_item=%ld\n",
        file.lines, counts.total(), seconds, prep.count(), file.lines / seconds,
        counts.total() / seconds, counts.ult, counts.doc, counts.ins_doc, counts.aberto,
        counts.cp_pro, counts.ins_item);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_baseline: %s\n", error.what());
    return 1;
  }
}
