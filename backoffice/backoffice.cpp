#include "backoffice/backoffice.h"

#include <array>
#include <span>
#include <string>

#include "backoffice/connection.h"
#include "backoffice/number.h"
#include "backoffice/server_address.h"
#include "backoffice/statements.h"

namespace tarvelo {

// POSTGRES: the settings in force and the session, when one is open.
class BackOffice::Impl {
 public:
  explicit Impl(ConnectionSettings settings) : settings_(std::move(settings)) {}

  // A changed value closes an open connection; the same one changes nothing.
  void set_server(const std::string& server) {
    if (server != server_) close();
    server_ = server;
  }
  void set_password(const std::string& password) {
    if (password != password_) close();
    password_ = password;
  }

  std::string where() const {
    return "server " + (server_.empty() ? std::string("localhost") : server_) + " port " +
           std::to_string(settings_.port) + ", database " + settings_.database;
  }

  bool is_open() const { return connection_ && connection_->is_open(); }
  void close() { connection_.reset(); }

  void open() {
    if (is_open()) return;
    close();
    connection_ = Connection::open(ipv4_addresses(server_), settings_, password_);
  }

  // Every statement operation opens a closed connection first.
  Result run(const Statement& statement, std::span<const std::string> values = {}) {
    open();
    return connection_->execute(statement, values);
  }

 private:
  ConnectionSettings settings_;
  std::string server_;  // empty: the local machine
  std::string password_;
  std::unique_ptr<Connection> connection_;
};

BackOffice::BackOffice(ConnectionSettings settings)
    : impl_(std::make_unique<Impl>(std::move(settings))) {}

BackOffice::~BackOffice() = default;

bool BackOffice::conecta(const std::string& server, const std::string& password) {
  impl_->set_server(server);
  impl_->set_password(password);
  impl_->open();
  return connected();
}

bool BackOffice::connected() const { return impl_->is_open(); }

void BackOffice::consulta_ult_cupom_serv() { impl_->run(kUltCupomServ); }

long BackOffice::consulta_doc(const std::string& cupom, const std::string& serie) {
  const std::array values{number_parameter(cupom, "dcf_numero_cupom"), serie};
  return impl_->run(kConsultaDoc, values).rows();
}

void BackOffice::insere_cupom_doc(const Cupom& cupom, const std::string& empresa,
                                  const std::string& usuario) {
  const std::array<std::string, 13> values{
      number_parameter(cupom.cupom, "dcf_numero_cupom"),
      number_parameter(empresa, "dcf_empresa"),
      cupom.serie,
      "1",  // dcf_cod_cliente
      cupom.data,
      cupom.data,
      number_parameter(usuario, "dcf_cod_vendedor"),
      "8",  // dcf_tipo_doc
      number_parameter(usuario, "dcf_usuario"),
      "...",  // dcf_obs
      number_parameter(cupom.liquido, "dcf_valor_entrada"),
      number_parameter(cupom.desc, "dcf_valor_desconto"),
      "S",  // dcf_cancelado, sent only for a cancelled coupon
  };
  const Statement& statement = cupom.IndCanc == "S" ? kInsereCupomDocCancelado : kInsereCupomDoc;
  impl_->run(statement, std::span(values).first(statement.parameters));
}

DocAberto BackOffice::consulta_doc_aberto(const std::string& coo_doc, const std::string& serie) {
  const std::array values{number_parameter(coo_doc, "dcf_numero_cupom"), serie};
  const Result result = impl_->run(kConsultaDocAberto, values);
  DocAberto found;
  found.rows = result.rows();
  if (found.rows > 0) found.dcf_numero = result.text(0, 0);
  return found;
}

long BackOffice::consulta_cp_pro(const std::string& chave, const std::string& num_item) {
  const std::array values{number_parameter(chave, "pcf_numero"),
                          number_parameter(num_item, "pcf_item")};
  return impl_->run(kConsultaCpPro, values).rows();
}

void BackOffice::insere_item(const std::string& chave, const ItemCupom& item) {
  const std::array values{
      number_parameter(chave, "pcf_numero"),
      number_parameter(item.num_item, "pcf_item"),
      number_parameter(item.cod_produto, "pcf_cod_produto"),
      number_parameter(item.quantidade, "pcf_quantidade"),
      number_parameter(item.TotalLiquido, "pcf_tpreco_venda"),
      item.Aliq,
  };
  impl_->run(kInsereItem, values);
}

bool BackOffice::try_run_lock() {
  const std::array values{std::to_string(kRunLockKey)};
  return impl_->run(kTryRunLock, values).text(0, 0) == "t";
}

void BackOffice::release_run_lock() noexcept {
  if (!impl_->is_open()) return;  // the session went, and the lock with it
  try {
    const std::array values{std::to_string(kRunLockKey)};
    impl_->run(kReleaseRunLock, values);
  } catch (...) {
    impl_->close();
  }
}

std::string BackOffice::where() const { return impl_->where(); }

}  // namespace tarvelo
