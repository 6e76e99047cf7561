#include "sync/sincroniza.h"

#include <cstdint>
#include <exception>
#include <string_view>

#include "mfd/decoder.h"
#include "sync/codepage.h"
#include "sync/line_reader.h"
#include "sync/run_lock.h"

namespace tarvelo {
namespace {

constexpr std::string_view kCompanyMissing = "Empresa deve ser definida !";
constexpr std::string_view kConcluded = "Sincronização concluída !";
constexpr std::string_view kProductLabel = "cod. produto: ";

// Whether nothing is left once the characters of code 32 or lower are taken off both ends.
bool blank(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) > 32) return false;
  }
  return true;
}

// What one line pass works with and counts. Lives as long as the run.
struct LinePass {
  LinePass(SyncHost& host, BackOffice& banco, const std::string& empresa,
           const std::string& usuario)
      : host(host), banco(banco), empresa(empresa), usuario(usuario) {}

  SyncHost& host;
  BackOffice& banco;
  const std::string& empresa;
  const std::string& usuario;
  std::int64_t lines = 0;
  std::int64_t inserted = 0;
  std::string last_product_code;

  void coupon_line(std::string_view line) {
    const Cupom cupom = decodifica_cupom(line);
    host.append_log(texto_log(cupom));
    if (banco.consulta_doc(cupom.cupom, cupom.serie) > 0) return;
    // Raised first: a failed insert ends the run before the count is shown.
    ++inserted;
    banco.insere_cupom_doc(cupom, empresa, usuario);
  }

  void item_line(std::string_view line) {
    const ItemCupom item = decodifica_item(line);
    last_product_code = item.cod_produto;
    host.append_log(texto_log(item));
    const DocAberto doc = banco.consulta_doc_aberto(item.coo_doc, item.serie);
    if (doc.rows != 1 || item.cancelado != "N") return;
    if (banco.consulta_cp_pro(doc.dcf_numero, item.num_item) == 0) {
      banco.insere_item(doc.dcf_numero, item);
    }
  }

  void read_all(const std::filesystem::path& path, const std::string& codepage) {
    const CodepageDecoder decoder(codepage);
    LineReader reader(path, decoder);
    std::string line;
    while (reader.next(line)) {
      const std::string_view tipo = tipo_registro(line);
      if (tipo == "E14") {
        coupon_line(line);
      } else if (tipo == "E15") {
        item_line(line);
      }
      ++lines;
      host.set_progress_position(lines);
      host.process_pending_messages();
    }
  }
};

}  // namespace

SyncOutcome sincroniza(SyncHost& host, BackOffice& banco, const SyncRequest& request) {
  host.clear_log();
  host.set_progress_maximum(count_lines(request.input_file));
  banco.consulta_ult_cupom_serv();

  if (blank(request.empresa)) {
    host.show_information(std::string(kCompanyMissing));
    return SyncOutcome::kCompanyMissing;
  }
  const std::string usuario = blank(request.usuario) ? std::string("1") : request.usuario;

  LinePass pass(host, banco, request.empresa, usuario);
  try {
    {
      // Held for the line pass only: a second run goes on while this one's dialogs are open.
      const RunLock lock(host, banco);
      pass.read_all(request.input_file,
                    request.codepage);  // the file is released when this returns or throws
    }
    host.set_count_text(std::to_string(pass.inserted));
    host.show_information(std::string(kConcluded));
    return SyncOutcome::kConcluded;
  } catch (const std::exception& error) {
    host.show_information(error.what());
    host.show_message(std::string(kProductLabel) + pass.last_product_code);
    return SyncOutcome::kFailed;
  }
}

}  // namespace tarvelo
