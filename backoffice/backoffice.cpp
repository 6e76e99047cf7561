#include "backoffice/backoffice.h"

#include <array>
#include <functional>
#include <optional>
#include <set>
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
  void close() {
    connection_.reset();
    whole_number_columns_.reset();
  }

  void open() {
    if (is_open()) return;
    close();
    connection_ = Connection::open(server_, ipv4_addresses(server_), settings_, password_);
  }

  // Every statement operation opens a closed connection first. `values` are the texts as they
  // came; the numbers among them are made ready to bind in place, and a value that is not a
  // number fails before anything is sent.
  Result run(const Statement& statement, std::span<std::string> values = {}) {
    for_each_number(statement, values, [](std::string& value, const char* column) {
      value = number_parameter(value, column);
    });
    open();
    for_each_number(statement, values, [this](std::string& value, const char* column) {
      if (value.find('.') != std::string::npos && whole_number_columns().contains(column)) {
        value = whole_number_parameter(value, column);
      }
    });
    return connection_->execute(statement, values);
  }

 private:
  using Columns = std::set<std::string, std::less<>>;

  template <typename Visit>
  static void for_each_number(const Statement& statement, std::span<std::string> values,
                              Visit visit) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      const Parameter& parameter = statement.parameters[i];
      if (parameter.kind == Kind::kNumber) visit(values[i], parameter.column);
    }
  }

  // Asked of this session's server the first time a number with a fraction is to be bound, so
  // that no schema's types are assumed here.
  const Columns& whole_number_columns() {
    if (!whole_number_columns_) {
      const Result result = connection_->execute(kWholeNumberColumns, {});
      Columns columns;
      for (long row = 0; row < result.rows(); ++row) {
        columns.emplace(result.text(static_cast<int>(row), 0));
      }
      whole_number_columns_ = std::move(columns);
    }
    return *whole_number_columns_;
  }

  ConnectionSettings settings_;
  std::string server_;  // empty: the local machine
  std::string password_;
  std::unique_ptr<Connection> connection_;
  std::optional<Columns> whole_number_columns_;  // of the open session, once asked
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
  std::array values{cupom, serie};
  return impl_->run(kConsultaDoc, values).rows();
}

void BackOffice::insere_cupom_doc(const Cupom& cupom, const std::string& empresa,
                                  const std::string& usuario) {
  std::array<std::string, 13> values{
      cupom.cupom,   empresa,    cupom.serie,
      "1",  // dcf_cod_cliente
      cupom.data,    cupom.data,
      usuario,  // dcf_cod_vendedor
      "8",      // dcf_tipo_doc
      usuario,
      "...",  // dcf_obs
      cupom.liquido, cupom.desc,
      "S",  // dcf_cancelado, sent only for a cancelled coupon
  };
  const Statement& statement = cupom.IndCanc == "S" ? kInsereCupomDocCancelado : kInsereCupomDoc;
  impl_->run(statement, std::span(values).first(statement.parameters.size()));
}

DocAberto BackOffice::consulta_doc_aberto(const std::string& coo_doc, const std::string& serie) {
  std::array values{coo_doc, serie};
  const Result result = impl_->run(kConsultaDocAberto, values);
  DocAberto found;
  found.rows = result.rows();
  if (found.rows > 0) found.dcf_numero = result.text(0, 0);
  return found;
}

long BackOffice::consulta_cp_pro(const std::string& chave, const std::string& num_item) {
  std::array values{chave, num_item};
  return impl_->run(kConsultaCpPro, values).rows();
}

void BackOffice::insere_item(const std::string& chave, const ItemCupom& item) {
  std::array values{chave,           item.num_item,     item.cod_produto,
                    item.quantidade, item.TotalLiquido, item.Aliq};
  impl_->run(kInsereItem, values);
}

bool BackOffice::try_run_lock() {
  std::array values{std::to_string(kRunLockKey)};
  return impl_->run(kTryRunLock, values).text(0, 0) == "t";
}

void BackOffice::release_run_lock() noexcept {
  if (!impl_->is_open()) return;  // the session went, and the lock with it
  try {
    std::array values{std::to_string(kRunLockKey)};
    impl_->run(kReleaseRunLock, values);
  } catch (...) {
    impl_->close();
  }
}

std::string BackOffice::where() const { return impl_->where(); }

}  // namespace tarvelo
