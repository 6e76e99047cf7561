// The measuring stick for a synchronisation run: the statements that a run sends for an MFD
// file, sent straight through libpq in a tight loop. The fields are cut from the lines before
// the clock starts; there is no log, no progress and no message processing. Same tables, same
// decisions (look up, insert when absent), prepared statements, autocommit, one round trip per
// statement.
//
//   bench_baseline [--database NAME] [--empresa E] [--usuario U] FILE
//
// Reaches the server through the libpq variables (PGHOST, PGPORT, PGUSER, PGPASSWORD,
// PGDATABASE). Prints one line of key=value figures: seconds is the statements alone (after the
// log-in and the PREPAREs); prep_seconds the reading and cutting of the file, from the start of
// main, which is work of the run's own that the baseline does not count as its cost.
#include <libpq-fe.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "backoffice/statements.h"

namespace {

struct BaselineError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;
using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// What the statements of one recognised line need, cut from fixed columns.
struct Line {
  bool coupon = false;
  std::string serie, numero;  // coupon: cupom; item: coo_doc
  // coupon
  std::string data, desc, liquido;
  bool cancelled = false;
  // item
  std::string num_item, cod_produto, quantidade, total, aliq, cancelado;
};

std::string cut(std::string_view line, std::size_t column, std::size_t count) {
  if (column - 1 >= line.size()) return {};
  return std::string(line.substr(column - 1, count));
}

std::string with_point(const std::string& text, std::size_t whole) {
  if (text.size() <= whole) return text + ".";
  return text.substr(0, whole) + "." + text.substr(whole);
}

std::string serie(std::string_view line) {
  if (cut(line, 4, 2) == "DR") return "000" + cut(line, 12, 12);
  return cut(line, 4, 20);
}

std::string aliquota(std::string value) {
  for (const char* code : {"I1", "F1", "N1"})
    if (value.starts_with(code)) value = std::string(2, code[0]);
  if (value.size() > 2 && value[2] == 'T') value = value.substr(3, 4);
  return value;
}

// Column 266 holding a digit 0 to 3 gives the quantity's decimals; otherwise the fixed point.
std::string quantidade(std::string_view text) {
  const std::string value = cut(text, 176, 7), casas = cut(text, 266, 1);
  if (casas.size() != 1 || casas[0] < '0' || casas[0] > '3') return with_point(value, 4);
  const auto places = static_cast<std::size_t>(casas[0] - '0');
  return places == 0 ? value : with_point(value, 7 - places);
}

Line cut_coupon(std::string_view text) {
  Line line;
  line.coupon = true;
  line.serie = serie(text);
  line.numero = cut(text, 53, 6);
  const std::string d = cut(text, 59, 8);
  line.data = cut(d, 1, 4) + "-" + cut(d, 5, 2) + "-" + cut(d, 7, 2);
  line.desc = with_point(cut(text, 81, 13), 11);
  line.liquido = with_point(cut(text, 109, 14), 12);
  line.cancelled = cut(text, 123, 1) != "N";
  return line;
}

Line cut_item(std::string_view text) {
  Line line;
  line.serie = serie(text);
  line.numero = cut(text, 47, 6);
  line.num_item = cut(text, 59, 3);
  line.cod_produto = cut(text, 62, 14);
  line.quantidade = quantidade(text);
  line.total = with_point(cut(text, 210, 14), 12);
  line.aliq = aliquota(cut(text, 224, 7));
  line.cancelado = cut(text, 231, 1);
  return line;
}

struct File {
  long lines = 0;
  std::vector<Line> records;
};

// The generated files are plain ASCII, so the bytes are the characters.
File read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw BaselineError("cannot open " + path);
  File file;
  std::string text;
  while (std::getline(in, text)) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    ++file.lines;
    if (text.starts_with("E14")) file.records.push_back(cut_coupon(text));
    if (text.starts_with("E15")) file.records.push_back(cut_item(text));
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

  // Sends the first `count` of values (all of them by default).
  Result run(const char* name, std::initializer_list<const std::string*> values,
             std::size_t count = 16) {
    const char* params[16];
    int n = 0;
    for (const std::string* value : values) {
      if (static_cast<std::size_t>(n) == count) break;
      params[n++] = value->c_str();
    }
    Result result(PQexecPrepared(conn_.get(), name, n, params, nullptr, nullptr, 0), &PQclear);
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

Counts send_all(Session& db, const File& file, const std::string& empresa,
                const std::string& usuario) {
  using namespace tarvelo;
  // The values the run writes as they are, besides those of the file and the command line.
  const std::string cliente = "1", tipo_doc = "8", obs = "...", cancelado = "S";
  Counts counts;
  db.run_unprepared(kUltCupomServ);
  ++counts.ult;
  for (const Line& line : file.records) {
    if (line.coupon) {
      ++counts.doc;
      if (PQntuples(db.run(kConsultaDoc.name, {&line.numero, &line.serie}).get()) != 0) continue;
      ++counts.ins_doc;
      const auto values = {&line.numero,  &empresa,   &line.serie, &cliente, &line.data,
                           &line.data,    &usuario,   &tipo_doc,   &usuario, &obs,
                           &line.liquido, &line.desc, &cancelado};
      db.run(line.cancelled ? kInsereCupomDocCancelado.name : kInsereCupomDoc.name, values,
             line.cancelled ? 13 : 12);
      continue;
    }
    ++counts.aberto;
    const Result doc = db.run(kConsultaDocAberto.name, {&line.numero, &line.serie});
    if (PQntuples(doc.get()) != 1 || line.cancelado != "N") continue;
    const std::string chave = PQgetvalue(doc.get(), 0, 0);
    ++counts.cp_pro;
    if (PQntuples(db.run(kConsultaCpPro.name, {&chave, &line.num_item}).get()) != 0) continue;
    ++counts.ins_item;
    db.run(kInsereItem.name,
           {&chave, &line.num_item, &line.cod_produto, &line.quantidade, &line.total, &line.aliq});
  }
  return counts;
}

struct Arguments {
  std::string database, empresa = "1", usuario = "1", file;
};

Arguments parse(int argc, char** argv) {
  Arguments args;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i + 1 < argc && arg == "--database")
      args.database = argv[++i];
    else if (i + 1 < argc && arg == "--empresa")
      args.empresa = argv[++i];
    else if (i + 1 < argc && arg == "--usuario")
      args.usuario = argv[++i];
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
    const File file = read_file(args.file);
    const std::chrono::duration<double> prep = std::chrono::steady_clock::now() - main_start;
    Session db(args.database);
    const auto start = std::chrono::steady_clock::now();
    const Counts counts = send_all(db, file, args.empresa, args.usuario);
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
