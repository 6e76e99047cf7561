// The statements run on the back-office connection. Every value is a parameter ($n) of
// unspecified type, so the server gives it the type of its column and compares on the column's
// own index. Each parameter names the column it meets, which tells how its value is bound.
// The inserts' columns stand once, each with the value it takes; the inserts' texts are built
// from them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "backoffice/insert_text.h"
#include "backoffice/parameter.h"
#include "mfd/records.h"

namespace tarvelo {

// A value as the columns below give it: a text of the record, or a constant.
constexpr std::string_view column_text(const std::string& text) { return text; }
constexpr std::string_view column_text(const char* text) { return text; }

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

// q_ult_cupom_serv: the newest coupon document, as the run's first contact with the server.
inline constexpr Statement kUltCupomServ{
    "q_ult_cupom_serv",
    "SELECT * FROM sys_cupom_doc ORDER BY dcf_numero DESC LIMIT 1",
    {},
    Sending::kUnprepared};

inline constexpr Parameter kCupomSerie[] = {{"dcf_numero_cupom", Kind::kNumber},
                                            {"dcf_serie_ecf", Kind::kText}};

// q_consulta_doc, for consulta_doc: the coupon documents of a number and series, cancelled or
// not.
inline constexpr Statement kConsultaDoc{
    "q_consulta_doc",
    "SELECT dcf_numero FROM sys_cupom_doc WHERE dcf_numero_cupom = $1 AND dcf_serie_ecf = $2",
    kCupomSerie};

// q_consulta_doc_aberto, for consulta_doc_aberto: the same, only those not cancelled
// (dcf_cancelado null); their dcf_numero is the key of their items.
inline constexpr Statement kConsultaDocAberto{
    "q_consulta_doc_aberto",
    "SELECT dcf_numero FROM sys_cupom_doc WHERE dcf_numero_cupom = $1 AND dcf_serie_ecf = $2 "
    "AND dcf_cancelado IS NULL",
    kCupomSerie};

// What the columns of a coupon document take their values from.
struct CupomDocValues {
  const Cupom& cupom;
  const std::string& company_code;  // as typed
  const std::string& user_code;     // "1" for a blank user
};

// A column of an insert and the value it takes.
template <typename Values>
struct Column {
  Parameter parameter;
  std::string_view (*value)(const Values& values);
};

// The columns of q_insere_cupom_doc_cancelado, in the order the statement names them;
// q_insere_cupom_doc names all but dcf_cancelado, the last, so that a coupon not cancelled
// keeps the column's default. dcf_numero is the database's to assign.
inline constexpr Column<CupomDocValues> kCupomDocInsert[] = {
    {{"dcf_numero_cupom", Kind::kNumber},
     [](const CupomDocValues& v) { return column_text(v.cupom.cupom); }},
    {{"dcf_empresa", Kind::kNumber},
     [](const CupomDocValues& v) { return column_text(v.company_code); }},
    {{"dcf_serie_ecf", Kind::kText},
     [](const CupomDocValues& v) { return column_text(v.cupom.serie); }},
    {{"dcf_cod_cliente", Kind::kNumber}, [](const CupomDocValues&) { return column_text("1"); }},
    {{"dcf_ddigitado", Kind::kText},
     [](const CupomDocValues& v) { return column_text(v.cupom.data); }},
    {{"dcf_dmovimento", Kind::kText},
     [](const CupomDocValues& v) { return column_text(v.cupom.data); }},
    {{"dcf_cod_vendedor", Kind::kNumber},
     [](const CupomDocValues& v) { return column_text(v.user_code); }},
    {{"dcf_tipo_doc", Kind::kNumber}, [](const CupomDocValues&) { return column_text("8"); }},
    {{"dcf_usuario", Kind::kNumber},
     [](const CupomDocValues& v) { return column_text(v.user_code); }},
    {{"dcf_obs", Kind::kText}, [](const CupomDocValues&) { return column_text("..."); }},
    {{"dcf_valor_entrada", Kind::kNumber},
     [](const CupomDocValues& v) { return column_text(v.cupom.liquido); }},
    {{"dcf_valor_desconto", Kind::kNumber},
     [](const CupomDocValues& v) { return column_text(v.cupom.desc); }},
    {{"dcf_cancelado", Kind::kText}, [](const CupomDocValues&) { return column_text("S"); }},
};

// The values of an insert's columns as they come, in the columns' order.
template <typename Values, std::size_t N>
std::array<std::string, N> texts_of(const Column<Values> (&columns)[N], const Values& values) {
  std::array<std::string, N> texts;
  for (std::size_t i = 0; i < N; ++i) texts[i] = columns[i].value(values);
  return texts;
}

// What the columns of a coupon item take their values from.
struct ItemValues {
  std::string_view open_key;  // the dcf_numero of its coupon
  const ItemCupom& item;
};

// The columns of q_insere_item, in the order the statement names them.
inline constexpr Column<ItemValues> kItemInsert[] = {
    {{"pcf_numero", Kind::kNumber}, [](const ItemValues& v) { return v.open_key; }},
    {{"pcf_item", Kind::kNumber}, [](const ItemValues& v) { return column_text(v.item.num_item); }},
    {{"pcf_cod_produto", Kind::kNumber},
     [](const ItemValues& v) { return column_text(v.item.cod_produto); }},
    {{"pcf_quantidade", Kind::kNumber},
     [](const ItemValues& v) { return column_text(v.item.quantidade); }},
    {{"pcf_tpreco_venda", Kind::kNumber},
     [](const ItemValues& v) { return column_text(v.item.TotalLiquido); }},
    {{"pcf_codaliq", Kind::kText}, [](const ItemValues& v) { return column_text(v.item.Aliq); }},
};

template <typename Values, std::size_t N>
constexpr std::array<Parameter, N> parameters_of(const Column<Values> (&columns)[N]) {
  std::array<Parameter, N> parameters{};
  for (std::size_t i = 0; i < N; ++i) parameters[i] = columns[i].parameter;
  return parameters;
}

// The columns' parameters, as the statements take them.
inline constexpr std::array kCupomDoc = parameters_of(kCupomDocInsert);
inline constexpr std::array kItem = parameters_of(kItemInsert);
inline constexpr std::span<const Parameter, kCupomDoc.size() - 1> kCupomDocOpen =
    std::span(kCupomDoc).first<kCupomDoc.size() - 1>();
inline constexpr std::span<const Parameter, kCupomDoc.size()> kCupomDocCancelled{kCupomDoc};
inline constexpr std::span<const Parameter, kItem.size()> kItemAll{kItem};
inline constexpr std::string_view kCupomDocTable = "sys_cupom_doc";
inline constexpr std::string_view kItemTable = "sys_cupom_pro";

// q_insere_cupom_doc, q_insere_cupom_doc_cancelado
inline constexpr Statement kInsereCupomDoc{
    "q_insere_cupom_doc", kInsertText<kCupomDocTable, kCupomDocOpen>.c_str(), kCupomDocOpen};
inline constexpr Statement kInsereCupomDocCancelado{
    "q_insere_cupom_doc_cancelado", kInsertText<kCupomDocTable, kCupomDocCancelled>.c_str(),
    kCupomDocCancelled};

// q_consulta_cp_pro: the items of a coupon key and item number.
inline constexpr Parameter kNumeroItem[] = {{"pcf_numero", Kind::kNumber},
                                            {"pcf_item", Kind::kNumber}};
inline constexpr Statement kConsultaCpPro{
    "q_consulta_cp_pro",
    "SELECT pcf_numero FROM sys_cupom_pro WHERE pcf_numero = $1 AND pcf_item = $2", kNumeroItem};

// q_insere_item
inline constexpr Statement kInsereItem{"q_insere_item", kInsertText<kItemTable, kItemAll>.c_str(),
                                       kItemAll};

// The columns of both tables whose type holds whole numbers only: the integer types and
// numeric with no decimals, also behind a domain or domains over domains. A number with a
// fraction bound to one of them would be refused by an integer or rounded by a numeric. The
// column names are unique across the two tables.
inline constexpr Statement kWholeNumberColumns{
    "whole_number_columns",
    "WITH RECURSIVE c (attname, base, modifier) AS ("
    "SELECT a.attname, a.atttypid, a.atttypmod FROM pg_attribute AS a "
    "WHERE a.attrelid IN (to_regclass('sys_cupom_doc'), to_regclass('sys_cupom_pro')) "
    "AND a.attnum > 0 AND NOT a.attisdropped UNION ALL "
    "SELECT c.attname, t.typbasetype, t.typtypmod FROM c JOIN pg_type AS t ON t.oid = c.base "
    "WHERE t.typtype = 'd') "
    "SELECT c.attname FROM c WHERE c.base IN ('int2'::regtype, 'int4'::regtype, 'int8'::regtype) "
    "OR (c.base = 'numeric'::regtype AND c.modifier >= 4 AND (c.modifier - 4) & 65535 = 0)",
    {},
    Sending::kUnprepared};

// Whether either table has an enabled trigger of its own or a rule on INSERT, which may drop or
// change the rows an insert gives it: one row, "t" or "f".
inline constexpr Statement kInsertsRewritten{
    "q_inserts_rewritten",
    "SELECT EXISTS (SELECT FROM pg_trigger AS t WHERE t.tgrelid IN "
    "(to_regclass('sys_cupom_doc'), to_regclass('sys_cupom_pro')) AND NOT t.tgisinternal "
    "AND t.tgenabled <> 'D' AND t.tgtype & 4 <> 0) OR EXISTS (SELECT FROM pg_rewrite AS r "
    "WHERE r.ev_class IN (to_regclass('sys_cupom_doc'), to_regclass('sys_cupom_pro')) "
    "AND r.ev_type = '3')",
    {},
    Sending::kUnprepared};

// Sent once a session is logged in: the server's bound on each statement and its own watch over
// the link (see LinkWatch), as far as the server's version knows the settings, and commits that
// wait for their record to be written (synchronous_commit), so that what a run tells is committed
// survives a crash of the server; a stronger default than that stays. $1 is the server process
// that libpq was told of at the log-in (PQbackendPID): the session is the program's own when it
// is the one that answers, and the settings are then the session's. Otherwise a pooler stands
// between (it tells a number of its own), and the server connection that answers serves other
// clients too: the settings are then the transaction's alone (set_config's is_local), to be sent
// ahead of every transaction. The first column says whether the session is its own.
inline constexpr Parameter kSessionSettingValues[] = {
    {"the server process", Kind::kNumber},
    {"statement_timeout", Kind::kNumber},
    {"tcp_keepalives_idle", Kind::kNumber},
    {"tcp_keepalives_interval", Kind::kNumber},
    {"tcp_keepalives_count", Kind::kNumber},
    {"tcp_user_timeout", Kind::kNumber},
    {"client_connection_check_interval", Kind::kNumber}};
inline constexpr Statement kSessionSettings{
    "q_session_settings",
    "SELECT s.own, set_config('statement_timeout', $2, NOT s.own), "
    "set_config('tcp_keepalives_idle', $3, NOT s.own), "
    "set_config('tcp_keepalives_interval', $4, NOT s.own), "
    "set_config('tcp_keepalives_count', $5, NOT s.own), "
    "CASE WHEN current_setting('synchronous_commit') = 'off' "
    "THEN set_config('synchronous_commit', 'on', NOT s.own) END "
    "FROM (SELECT pg_backend_pid() = $1::integer AS own) AS s",
    std::span(kSessionSettingValues).first(5), Sending::kUnprepared};
// PostgreSQL 12 on, where the server compiles a statement it deems costly (JIT) by default:
// that takes longer than a batch's statements take to run, at hundreds of milliseconds each.
inline constexpr Statement kSessionSettings12{
    "q_session_settings_12",
    "SELECT s.own, set_config('jit', 'off', NOT s.own), set_config('statement_timeout', $2, NOT "
    "s.own), "
    "set_config('tcp_keepalives_idle', $3, NOT s.own), "
    "set_config('tcp_keepalives_interval', $4, NOT s.own), "
    "set_config('tcp_keepalives_count', $5, NOT s.own), "
    "set_config('tcp_user_timeout', $6, NOT s.own), "
    "CASE WHEN current_setting('synchronous_commit') = 'off' "
    "THEN set_config('synchronous_commit', 'on', NOT s.own) END "
    "FROM (SELECT pg_backend_pid() = $1::integer AS own) AS s",
    std::span(kSessionSettingValues).first(6), Sending::kUnprepared};
// PostgreSQL 14 on.
inline constexpr Statement kSessionSettings14{
    "q_session_settings_14",
    "SELECT s.own, set_config('jit', 'off', NOT s.own), set_config('statement_timeout', $2, NOT "
    "s.own), "
    "set_config('tcp_keepalives_idle', $3, NOT s.own), "
    "set_config('tcp_keepalives_interval', $4, NOT s.own), "
    "set_config('tcp_keepalives_count', $5, NOT s.own), "
    "set_config('tcp_user_timeout', $6, NOT s.own), "
    "set_config('client_connection_check_interval', $7, NOT s.own), "
    "CASE WHEN current_setting('synchronous_commit') = 'off' "
    "THEN set_config('synchronous_commit', 'on', NOT s.own) END "
    "FROM (SELECT pg_backend_pid() = $1::integer AS own) AS s",
    kSessionSettingValues, Sending::kUnprepared};

// The session-level advisory lock that older copies of the program take, alone and exclusively,
// so that one run at a time works on a database: two runs at once would both find a coupon
// missing and both insert it. Its key, fixed for every copy of the program, is "Tarvelo" in
// ASCII; it goes to the server as the statements' parameter. A run of this copy holds it shared
// (kTryRunLocks): an older copy's run and this copy's runs still exclude each other, while runs
// of this copy exclude each other only where their files share a series.
inline constexpr std::int64_t kRunLockKey = 23751042284219503;  // 0x54617276656C6F
inline constexpr Parameter kRunLockParameters[] = {{"the run lock's key", Kind::kNumber}};
inline constexpr Statement kTryRunLock{"q_try_run_lock", "SELECT pg_try_advisory_lock($1)",
                                       kRunLockParameters};
inline constexpr Statement kReleaseRunLock{"q_release_run_lock", "SELECT pg_advisory_unlock($1)",
                                           kRunLockParameters};

// The first of the two keys of every series lock (series_lock.h), "Tarv" in ASCII: the locks
// of two keys are apart from those of one, and this class keeps them apart from another
// program's.
inline constexpr std::int32_t kSeriesLockClass = 0x54617276;

// One try of a run's locks: kRunLockKey shared, then a lock of each series' key, in the keys'
// order, never waiting. True when every try took its lock; what a try took is held whatever
// the answer, so a false one is followed by kReleaseRunLocks. Session-level locks would stay
// with a pooler's server connection, for other clients: the tries are made only when the
// session is the program's own, the server process that answers the one libpq was told of ($4,
// as in kSessionSettings), and the answer is NULL otherwise, nothing taken. Sent anew each time,
// since the session may not be one to prepare statements in.
inline constexpr Parameter kRunLocksParameters[] = {{"the run lock's key", Kind::kNumber},
                                                    {"the series locks' class", Kind::kNumber},
                                                    {"the series locks' keys", Kind::kText},
                                                    {"the server process", Kind::kNumber}};
inline constexpr Statement kTryRunLocks{
    "q_try_run_locks",
    "SELECT CASE WHEN pg_backend_pid() = $4::integer THEN bool_and(taken) END FROM ("
    "SELECT pg_try_advisory_lock_shared($1::bigint) AS taken WHERE pg_backend_pid() = $4::integer "
    "UNION ALL SELECT pg_try_advisory_lock($2::integer, series.key) FROM "
    "(SELECT key FROM unnest($3::integer[]) AS key ORDER BY key) AS series "
    "WHERE pg_backend_pid() = $4::integer) AS tries",
    kRunLocksParameters, Sending::kUnprepared};
// Every advisory lock of the session at once, when the session is the back office's own ($1 as
// in kTryRunLocks): no lock a try took, nor one taken twice, is left behind.
inline constexpr Statement kReleaseRunLocks{
    "q_release_run_locks", "SELECT pg_advisory_unlock_all() WHERE pg_backend_pid() = $1::integer",
    std::span(kRunLocksParameters).last(1)};

// Behind a pooler the run's locks are held by a session of their own in an open transaction
// (which keeps one server connection of the pool to itself until it ends), as transaction-level
// locks, which end with it or with the connection: kBeginTransaction, then q_try_run_xact_locks,
// the same tries as kTryRunLocks, with the server process that holds them; a try that does not
// take them all is rolled back.
inline constexpr Statement kBeginTransaction{"q_begin", "BEGIN", {}, Sending::kUnprepared};
inline constexpr Statement kRollback{"q_rollback", "ROLLBACK", {}, Sending::kUnprepared};
inline constexpr Statement kTryRunXactLocks{
    "q_try_run_xact_locks",
    "SELECT bool_and(taken), pg_backend_pid() FROM ("
    "SELECT pg_try_advisory_xact_lock_shared($1::bigint) AS taken "
    "UNION ALL SELECT pg_try_advisory_xact_lock($2::integer, series.key) FROM "
    "(SELECT key FROM unnest($3::integer[]) AS key ORDER BY key) AS series) AS tries",
    std::span(kRunLocksParameters).first(3), Sending::kUnprepared};
// The lock transaction is idle for as long as the run goes on, and must not be ended for that
// (PostgreSQL 9.6 on).
inline constexpr Statement kKeepIdleTransaction{
    "q_keep_idle_transaction",
    "SELECT set_config('idle_in_transaction_session_timeout', '0', true)",
    {},
    Sending::kUnprepared};

// The class of the write keys, "TarW" in ASCII, with the keys of the series locks: behind a
// pooler each write transaction holds the write key of each series of its run shared
// (kTakeWriteKeys), from before it makes sure that the run still holds its locks
// (kCheckRunLocks) to its end. A run that takes the locks of a series then waits once for its
// write key exclusively (kWaitWriteKeys), so that a write of another run that passed that check
// before its locks were lost is committed, and seen, before this run looks a coupon up.
inline constexpr std::int32_t kWriteKeyClass = 0x54617257;
inline constexpr Parameter kWriteKeysParameters[] = {{"the write keys' class", Kind::kNumber},
                                                     {"the series locks' keys", Kind::kText}};
inline constexpr Statement kWaitWriteKeys{
    "q_wait_write_keys",
    "SELECT pg_advisory_lock($1::integer, series.key), pg_advisory_unlock($1::integer, series.key) "
    "FROM (SELECT key FROM unnest($2::integer[]) AS key ORDER BY key) AS series",
    kWriteKeysParameters, Sending::kUnprepared};
inline constexpr Statement kTakeWriteKeys{
    "q_take_write_keys",
    "SELECT pg_advisory_xact_lock_shared($1::integer, series.key) "
    "FROM (SELECT key FROM unnest($2::integer[]) AS key ORDER BY key) AS series",
    kWriteKeysParameters, Sending::kUnprepared};
// Fails, naming kRunLockLostSetting (a setting that no session has), unless the server process $1
// holds every lock of the run: kRunLockKey ($2) shared and each series' key ($4) of the class $3.
inline constexpr std::string_view kRunLockLostSetting = "tarvelo.run_lock_lost";
inline constexpr Parameter kCheckRunLocksParameters[] = {{"the server process", Kind::kNumber},
                                                         {"the run lock's key", Kind::kNumber},
                                                         {"the series locks' class", Kind::kNumber},
                                                         {"the series locks' keys", Kind::kText}};
inline constexpr Statement kCheckRunLocks{
    "q_check_run_locks",
    "SELECT CASE WHEN count(*) = 1 + cardinality($4::integer[]) THEN true "
    "ELSE (current_setting('tarvelo.run_lock_lost') || pg_backend_pid())::boolean END "
    "FROM pg_locks AS l "
    "WHERE l.locktype = 'advisory' AND l.granted AND l.pid = $1::integer "
    "AND l.database = (SELECT oid FROM pg_database WHERE datname = current_database()) "
    "AND ((l.objsubid = 1 AND l.mode = 'ShareLock' AND l.classid = ($2::bigint >> 32)::oid "
    "AND l.objid = ($2::bigint & 4294967295)::oid) OR (l.objsubid = 2 "
    "AND l.mode = 'ExclusiveLock' AND l.classid = $3::integer::oid "
    "AND l.objid IN (SELECT key::oid FROM unnest($4::integer[]) AS key)))",
    kCheckRunLocksParameters, Sending::kUnprepared};

}  // namespace tarvelo
