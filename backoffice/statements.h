// The statements run on the back-office connection. Every value is a parameter ($n) of
// unspecified type, so the server gives it the type of its column and compares on the column's
// own index. Each one is prepared under its name once per connection.
#pragma once

#include <cstdint>

namespace tarvelo {

struct Statement {
  const char* name;
  const char* text;
  int parameters;
};

// q_ult_cupom_serv
inline constexpr Statement kUltCupomServ{
    "q_ult_cupom_serv", "SELECT * FROM sys_cupom_doc ORDER BY dcf_numero DESC LIMIT 1", 0};

// q_consulta_doc, for consulta_doc: cancelled coupon documents count.
inline constexpr Statement kConsultaDoc{
    "q_consulta_doc",
    "SELECT dcf_numero FROM sys_cupom_doc WHERE dcf_numero_cupom = $1 AND dcf_serie_ecf = $2", 2};

// q_consulta_doc, for consulta_doc_aberto: only open ones.
inline constexpr Statement kConsultaDocAberto{
    "q_consulta_doc_aberto",
    "SELECT dcf_numero FROM sys_cupom_doc WHERE dcf_numero_cupom = $1 AND dcf_serie_ecf = $2 "
    "AND dcf_cancelado IS NULL",
    2};

// q_insere_cupom_doc: dcf_cancelado is named only for a cancelled coupon, so that any other
// keeps the column's default; dcf_numero is the database's to assign.
inline constexpr Statement kInsereCupomDoc{
    "q_insere_cupom_doc",
    "INSERT INTO sys_cupom_doc (dcf_numero_cupom, dcf_empresa, dcf_serie_ecf, dcf_cod_cliente, "
    "dcf_ddigitado, dcf_dmovimento, dcf_cod_vendedor, dcf_tipo_doc, dcf_usuario, dcf_obs, "
    "dcf_valor_entrada, dcf_valor_desconto) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12)",
    12};
inline constexpr Statement kInsereCupomDocCancelado{
    "q_insere_cupom_doc_cancelado",
    "INSERT INTO sys_cupom_doc (dcf_numero_cupom, dcf_empresa, dcf_serie_ecf, dcf_cod_cliente, "
    "dcf_ddigitado, dcf_dmovimento, dcf_cod_vendedor, dcf_tipo_doc, dcf_usuario, dcf_obs, "
    "dcf_valor_entrada, dcf_valor_desconto, dcf_cancelado) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13)",
    13};

// q_consulta_cp_pro
inline constexpr Statement kConsultaCpPro{
    "q_consulta_cp_pro",
    "SELECT pcf_numero FROM sys_cupom_pro WHERE pcf_numero = $1 AND pcf_item = $2", 2};

// q_insere_item
inline constexpr Statement kInsereItem{
    "q_insere_item",
    "INSERT INTO sys_cupom_pro (pcf_numero, pcf_item, pcf_cod_produto, pcf_quantidade, "
    "pcf_tpreco_venda, pcf_codaliq) VALUES ($1, $2, $3, $4, $5, $6)",
    6};

// The session-level advisory lock that lets one run at a time work on a database: two runs at
// once would both find a coupon missing and both insert it. Its key, fixed for every copy of the
// program, is "Tarvelo" in ASCII; it goes to the server as the statements' parameter.
inline constexpr std::int64_t kRunLockKey = 23751042284219503;  // 0x54617276656C6F
inline constexpr Statement kTryRunLock{"q_try_run_lock", "SELECT pg_try_advisory_lock($1)", 1};
inline constexpr Statement kReleaseRunLock{"q_release_run_lock", "SELECT pg_advisory_unlock($1)",
                                           1};

}  // namespace tarvelo
