// The statements run on the back-office connection. Every value is a parameter ($n) of
// unspecified type, so the server gives it the type of its column and compares on the column's
// own index. Each parameter names the column it meets, which tells how its value is bound.
#pragma once

#include <cstdint>
#include <span>

namespace tarvelo {

// A number is checked and sent in its canonical form; a text goes as it comes.
enum class Kind { kNumber, kText };

struct Parameter {
  const char* column;  // the column its value is stored in or compared with
  Kind kind;
};

// A statement is prepared under its name once per session, unless it is sent anew every time:
// one whose result has the table's own shape (a prepared plan of it fails once the back office
// adds a column), and one that runs once a session.
enum class Sending { kPrepared, kUnprepared };

struct Statement {
  const char* name;
  const char* text;
  std::span<const Parameter> parameters;
  Sending sending = Sending::kPrepared;
};

// q_ult_cupom_serv
inline constexpr Statement kUltCupomServ{
    "q_ult_cupom_serv",
    "SELECT * FROM sys_cupom_doc ORDER BY dcf_numero DESC LIMIT 1",
    {},
    Sending::kUnprepared};

inline constexpr Parameter kCupomSerie[] = {{"dcf_numero_cupom", Kind::kNumber},
                                            {"dcf_serie_ecf", Kind::kText}};

// q_consulta_doc, for consulta_doc: cancelled coupon documents count.
inline constexpr Statement kConsultaDoc{
    "q_consulta_doc",
    "SELECT dcf_numero FROM sys_cupom_doc WHERE dcf_numero_cupom = $1 AND dcf_serie_ecf = $2",
    kCupomSerie};

// q_consulta_doc, for consulta_doc_aberto: only open ones.
inline constexpr Statement kConsultaDocAberto{
    "q_consulta_doc_aberto",
    "SELECT dcf_numero FROM sys_cupom_doc WHERE dcf_numero_cupom = $1 AND dcf_serie_ecf = $2 "
    "AND dcf_cancelado IS NULL",
    kCupomSerie};

// The columns of a coupon document as the inserts name them; dcf_cancelado comes last.
inline constexpr Parameter kCupomDoc[] = {
    {"dcf_numero_cupom", Kind::kNumber},  {"dcf_empresa", Kind::kNumber},
    {"dcf_serie_ecf", Kind::kText},       {"dcf_cod_cliente", Kind::kNumber},
    {"dcf_ddigitado", Kind::kText},       {"dcf_dmovimento", Kind::kText},
    {"dcf_cod_vendedor", Kind::kNumber},  {"dcf_tipo_doc", Kind::kNumber},
    {"dcf_usuario", Kind::kNumber},       {"dcf_obs", Kind::kText},
    {"dcf_valor_entrada", Kind::kNumber}, {"dcf_valor_desconto", Kind::kNumber},
    {"dcf_cancelado", Kind::kText}};

// q_insere_cupom_doc: dcf_cancelado is named only for a cancelled coupon, so that any other
// keeps the column's default; dcf_numero is the database's to assign.
inline constexpr Statement kInsereCupomDoc{
    "q_insere_cupom_doc",
    "INSERT INTO sys_cupom_doc (dcf_numero_cupom, dcf_empresa, dcf_serie_ecf, dcf_cod_cliente, "
    "dcf_ddigitado, dcf_dmovimento, dcf_cod_vendedor, dcf_tipo_doc, dcf_usuario, dcf_obs, "
    "dcf_valor_entrada, dcf_valor_desconto) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12)",
    std::span(kCupomDoc).first<12>()};
inline constexpr Statement kInsereCupomDocCancelado{
    "q_insere_cupom_doc_cancelado",
    "INSERT INTO sys_cupom_doc (dcf_numero_cupom, dcf_empresa, dcf_serie_ecf, dcf_cod_cliente, "
    "dcf_ddigitado, dcf_dmovimento, dcf_cod_vendedor, dcf_tipo_doc, dcf_usuario, dcf_obs, "
    "dcf_valor_entrada, dcf_valor_desconto, dcf_cancelado) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13)",
    kCupomDoc};

// q_consulta_cp_pro
inline constexpr Parameter kNumeroItem[] = {{"pcf_numero", Kind::kNumber},
                                            {"pcf_item", Kind::kNumber}};
inline constexpr Statement kConsultaCpPro{
    "q_consulta_cp_pro",
    "SELECT pcf_numero FROM sys_cupom_pro WHERE pcf_numero = $1 AND pcf_item = $2", kNumeroItem};

// q_insere_item
inline constexpr Parameter kItem[] = {
    {"pcf_numero", Kind::kNumber},       {"pcf_item", Kind::kNumber},
    {"pcf_cod_produto", Kind::kNumber},  {"pcf_quantidade", Kind::kNumber},
    {"pcf_tpreco_venda", Kind::kNumber}, {"pcf_codaliq", Kind::kText}};
inline constexpr Statement kInsereItem{
    "q_insere_item",
    "INSERT INTO sys_cupom_pro (pcf_numero, pcf_item, pcf_cod_produto, pcf_quantidade, "
    "pcf_tpreco_venda, pcf_codaliq) VALUES ($1, $2, $3, $4, $5, $6)",
    kItem};

// The columns of both tables whose type holds whole numbers only: the integer types and
// numeric with no decimals, also behind a domain. A number with a fraction bound to one of
// them would be refused by an integer or rounded by a numeric. The column names are unique
// across the two tables.
inline constexpr Statement kWholeNumberColumns{
    "whole_number_columns",
    "SELECT a.attname FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid, "
    "LATERAL (SELECT CASE WHEN t.typtype = 'd' THEN t.typbasetype ELSE a.atttypid END AS type, "
    "CASE WHEN t.typtype = 'd' THEN t.typtypmod ELSE a.atttypmod END AS modifier) base "
    "WHERE a.attrelid IN (to_regclass('sys_cupom_doc'), to_regclass('sys_cupom_pro')) "
    "AND a.attnum > 0 AND NOT a.attisdropped "
    "AND (base.type IN ('int2'::regtype, 'int4'::regtype, 'int8'::regtype) "
    "OR (base.type = 'numeric'::regtype AND base.modifier >= 4 "
    "AND (base.modifier - 4) & 65535 = 0))",
    {},
    Sending::kUnprepared};

// The session-level advisory lock that lets one run at a time work on a database: two runs at
// once would both find a coupon missing and both insert it. Its key, fixed for every copy of the
// program, is "Tarvelo" in ASCII; it goes to the server as the statements' parameter.
inline constexpr std::int64_t kRunLockKey = 23751042284219503;  // 0x54617276656C6F
inline constexpr Parameter kRunLockParameters[] = {{"the run lock's key", Kind::kNumber}};
inline constexpr Statement kTryRunLock{"q_try_run_lock", "SELECT pg_try_advisory_lock($1)",
                                       kRunLockParameters};
inline constexpr Statement kReleaseRunLock{"q_release_run_lock", "SELECT pg_advisory_unlock($1)",
                                           kRunLockParameters};

}  // namespace tarvelo
