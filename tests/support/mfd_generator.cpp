#include "tests/support/mfd_generator.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/mfd_lines.h"

namespace tarvelo::testing {
namespace {

// A file gets one day for each full 3000 lines, so 7001 lines make 2 days; make_plan decides what
// shorter files get.
constexpr std::int64_t kLinesPerDay = 3000;
constexpr std::int64_t kDayLines = 10;  // an E12 and nine E13 lines for every day
constexpr std::string_view kEnd = "\r\n";

// Only the generator's own word lists reach this: UTF-8 letters of Latin-1 to single bytes,
// which Windows-1252 shares.
std::string latin1(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
      // The lead byte's low two bits become the top two of the result: "Ç" is C3 87, which gives
      // C0 | 07 = C7. One byte per letter matters because RecordLine::put counts its columns in
      // bytes.
      out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Takes remainders by hand because the standard distributions may give different numbers in
// different libraries, which would break the promise of equal bytes for equal seeds. A draw is at
// most 4294967295, even for a larger n. n must be above 0. The order of calls is part of the
// result: an added or moved draw changes what follows it.
class Random {
 public:
  explicit Random(std::uint32_t seed) : engine_(seed) {}
  // A number from 0 to n - 1; mt19937's output is the same everywhere.
  std::int64_t below(std::int64_t n) { return static_cast<std::int64_t>(engine_() % n); }
  // Both ends can come up; high must not be below low, or below would get an n of 0 or less.
  std::int64_t between(std::int64_t low, std::int64_t high) { return low + below(high - low + 1); }
  bool chance(int percent) { return below(100) < percent; }

 private:
  std::mt19937 engine_;
};

std::int64_t power10(int n) {
  std::int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// Amounts are whole numbers whose decimals are counted beside them, as in the file: a preco of
// 1990 is 19.90 with 2 casas_preco and 1.990 with 3. Texts are already in single bytes.
struct Product {
  std::string codigo;
  std::string descricao;
  std::string unidade;
  std::string totalizador;
  std::int64_t preco = 0;  // in units of 10^-casas_preco
  int casas_preco = 2;
  int casas_quantidade = 3;
  bool pesado = false;
};

// Twelve digits and their EAN-13 check digit, with a zero in front to fill the 14 columns of the
// code. The digits weigh 1 and 3 in turn: 789000000001 sums to 43, so the check digit is 7. The
// outer remainder turns a 10 into 0 when the sum already ends in 0.
std::string ean_code(Random& random) {
  std::string ean = "789" + digits(random.below(1000000000), 9);
  int sum = 0;
  for (std::size_t i = 0; i < ean.size(); ++i) sum += (ean[i] - '0') * (i % 2 == 0 ? 1 : 3);
  return "0" + ean + static_cast<char>('0' + (10 - sum % 10) % 10);
}

// Draws each product's values in a fixed order, so a product put in or moved changes the generated
// files. The single units come first, then the goods sold by weight.
std::vector<Product> catalogue(Random& random) {
  static constexpr std::array<std::string_view, 24> kUnit = {
      "ARROZ TIPO 1 5KG",       "FEIJÃO CARIOCA 1KG",   "AÇÚCAR CRISTAL 2KG",
      "CAFÉ TORRADO 500G",      "ÓLEO DE SOJA 900ML",   "MACARRÃO ESPAGUETE 500G",
      "LEITE INTEGRAL 1L",      "SABÃO EM PÓ 1KG",      "DETERGENTE NEUTRO 500ML",
      "BISCOITO MAISENA 400G",  "FARINHA DE TRIGO 1KG", "SAL REFINADO 1KG",
      "REFRIGERANTE COLA 2L",   "ÁGUA MINERAL 500ML",   "CERVEJA PILSEN 350ML",
      "PAPEL HIGIÊNICO 4UN",    "CREME DENTAL 90G",     "SABONETE 90G",
      "MARGARINA 500G",         "ACHOCOLATADO 400G",    "MOLHO DE TOMATE 340G",
      "EXTRATO DE TOMATE 190G", "IOGURTE MORANGO 170G", "PÃO DE FORMA 500G"};
  static constexpr std::array<std::string_view, 10> kWeighed = {
      "BANANA PRATA KG", "TOMATE KG",         "CEBOLA KG",           "BATATA INGLESA KG",
      "CARNE MOÍDA KG",  "FRANGO INTEIRO KG", "QUEIJO MUSSARELA KG", "PRESUNTO FATIADO KG",
      "PÃO FRANCÊS KG",  "MAÇÃ GALA KG"};
  // The repeats are weights: 01T1800 comes up three times in seven. A name added here must also go
  // into kFixed in write_reductions, or its sales would be missing from the E13 lines.
  static constexpr std::array<std::string_view, 7> kTotalizador = {
      "01T1800", "01T1800", "01T1800", "02T1200", "03T0700", "F1", "I1"};

  std::vector<Product> products;
  for (const std::string_view name : kUnit) {
    Product p;
    p.codigo = ean_code(random);
    p.descricao = latin1(name);
    p.unidade = "UN";
    p.totalizador = kTotalizador[random.below(kTotalizador.size())];
    p.preco = random.between(149, 4999);
    // Both numbers of decimals have to occur, so that a reader of the file cannot assume 3.
    p.casas_quantidade = random.chance(40) ? 2 : 3;
    products.push_back(p);
  }
  for (std::size_t i = 0; i < kWeighed.size(); ++i) {
    Product p;
    p.codigo = digits(static_cast<std::int64_t>(i) + 101, 14);  // the shop's own codes
    p.descricao = latin1(kWeighed[i]);
    p.unidade = "KG";
    // Chosen by position in kWeighed, so reordering that list moves products to other totalizers:
    // the first four get I1, the last N1, the rest F1.
    p.totalizador = i < 4 ? "I1" : (i == 9 ? "N1" : "F1");
    p.casas_preco = 3;
    p.preco = random.between(1990, 49900);
    p.pesado = true;
    products.push_back(p);
  }
  return products;
}

// One sold line of a coupon. A cancelled item keeps its quantity and total, which the E15 line and
// the day's cancelled sum still need.
struct Item {
  const Product* product = nullptr;
  std::int64_t quantidade = 0;  // in units of 10^-casas_quantidade
  std::int64_t desconto = 0;    // cents
  std::int64_t total = 0;       // cents, after the discount
  bool arredonda = false;
  bool cancelado = false;
};

// Amounts are in cents. subtotal leaves out cancelled items and is taken before the coupon's own
// desconto; a cancelled coupon keeps both figures.
struct Coupon {
  std::int64_t day = 0;
  std::int64_t coo = 0;
  std::int64_t ccf = 0;
  std::vector<Item> items;
  int payments = 1;
  bool cancelado = false;
  std::int64_t subtotal = 0;
  std::int64_t desconto = 0;
  std::string cpf;
};

// The fixed part of a file: its ECF, its first day, its counters.
struct Plan {
  std::uint32_t seed = 0;
  std::string fabricacao;
  std::string modelo;
  std::string marca;
  std::int64_t lines = 0;
  std::int64_t days = 0;          // Z reductions in the file
  std::int64_t coupon_lines = 0;  // E14, E15 and E21 lines together
  std::int64_t first_coo = 0;
  std::int64_t first_ccf = 0;
  std::int64_t first_crz = 0;
  std::chrono::sys_days first_day;
  std::vector<Product> products;
};

// Settles everything that stays the same throughout the file, and shares out the lines so that the
// fixed records, the days and the coupons add up to the number asked for.
Plan make_plan(std::uint32_t seed, std::int64_t lines) {
  Random random(seed);
  Plan plan;
  plan.seed = seed;
  // Made-up makers and models. A third of the files have series beginning "DR", which the
  // decoder shortens.
  if (seed % 3 == 0) {
    plan.fabricacao = "DR0911BR" + digits(random.below(1000000000000), 12);
    plan.modelo = "DV 310 FI";
    plan.marca = "DRUVENTA";
  } else {
    plan.fabricacao = "ZQ0910" + digits(random.below(100000000000000), 14);
    plan.modelo = "ZQ-88 TH";
    plan.marca = "ZELMORIQ";
  }
  plan.lines = lines;
  const std::int64_t fixed = 3;  // E01, E02, EAD
  // A file under 3000 lines has one day if a coupon still fits beside it: 3 + 10 + 3 = 16 lines.
  // At 15 there is no reduction and 12 lines are left for coupons; at 16 there is one reduction
  // and exactly one coupon of 3 lines.
  plan.days =
      lines >= kLinesPerDay ? lines / kLinesPerDay : (lines >= fixed + kDayLines + 3 ? 1 : 0);
  plan.coupon_lines = lines - fixed - kDayLines * plan.days;
  plan.first_coo = random.between(1000, 99999);
  // Bounded by first_coo so that the coupon counter does not start ahead of the COO, which counts
  // the reductions as well.
  plan.first_ccf = random.between(100, plan.first_coo);
  plan.first_crz = random.between(10, 900);
  plan.first_day =
      std::chrono::sys_days(std::chrono::year(2024) / 1 / 2) + std::chrono::days(random.below(300));
  // Drawn last, so that a change to the catalogue leaves the counters and the first day of a seed
  // as they were.
  plan.products = catalogue(random);
  return plan;
}

// Fills one item from a random product and works out its total in whole numbers, so that no
// floating-point rounding gets into the file.
void fill_item(Random& random, const Plan& plan, Item& item) {
  const Product& p = plan.products[random.below(plan.products.size())];
  item.product = &p;
  if (p.pesado) {
    item.quantidade = random.between(150, 3500);  // grams, 3 decimals
  } else {
    // Scaled to the product's decimals: 2 units are 200 with 2 decimals and 2000 with 3.
    item.quantidade = (random.chance(85) ? 1 : random.between(2, 12)) * power10(p.casas_quantidade);
  }
  item.arredonda = random.chance(20);
  const std::int64_t raw = item.quantidade * p.preco;
  // raw carries the decimals of both factors, and dividing by all but two of them leaves cents.
  // For 0.155 kg at 1.990, raw is 308450 and the divisor 10000: cut off that is 30 cents, rounded
  // 31.
  const std::int64_t divisor = power10(p.casas_quantidade + p.casas_preco - 2);
  const std::int64_t gross = item.arredonda ? (raw + divisor / 2) / divisor : raw / divisor;
  item.desconto = random.chance(5) ? gross / 10 : 0;
  item.total = gross - item.desconto;
  // Decided after the total is set, since the cancelled value is written to the file too.
  item.cancelado = random.chance(4);
}

// Draws the coupons of a plan one after the other, filling exactly its coupon lines.
class CouponSource {
 public:
  // The changed seed starts a sequence of its own, so the coupons do not repeat the numbers
  // make_plan drew. The plan is kept by reference and must outlive the source.
  explicit CouponSource(const Plan& plan) : plan_(plan), random_(plan.seed ^ 0x9E3779B9u) {}

  // Replaces coupon with the next one, or returns false and leaves it alone when the lines are
  // used up.
  bool next(Coupon& coupon) {
    const std::int64_t left = plan_.coupon_lines - used_;
    // The smallest coupon takes 3 lines: an E14, one E15 and one E21.
    if (left < 3) return false;
    coupon = Coupon{};
    // The day follows from the share of coupon lines already used, so days never go backwards:
    // with 2 days and 6978 lines, a coupon starting after 3489 lines falls on day 1. Without
    // reductions it is day 0, as plan_.days - 1 would be -1 and no index.
    coupon.day =
        plan_.days == 0 ? 0 : std::min(plan_.days - 1, used_ * plan_.days / plan_.coupon_lines);
    coupon.coo = plan_.first_coo + count_ + coupon.day;  // each Z reduction takes a COO
    coupon.ccf = plan_.first_ccf + count_;
    coupon.payments = random_.chance(15) ? 2 : 1;
    std::int64_t items = random_.chance(10) ? random_.between(9, 30) : random_.between(1, 8);
    items = std::min(items, left - 1 - coupon.payments);
    // Two payments can leave no room for an item. With 3 lines left, items comes out as 0, so the
    // coupon drops to one payment and one item.
    if (items < 1) {
      coupon.payments = 1;
      items = left - 2;
    }
    // A rest of 1 or 2 lines could not hold another coupon, so this one takes it as items. With 10
    // lines left, 6 items and 1 payment leave 2, and the coupon gets 8 items. This is what makes
    // the line count come out exactly.
    if (const std::int64_t rest = left - 1 - items - coupon.payments; rest < 3) items += rest;
    coupon.items.resize(static_cast<std::size_t>(items));
    for (Item& item : coupon.items) {
      fill_item(random_, plan_, item);
      if (!item.cancelado) coupon.subtotal += item.total;
    }
    coupon.cancelado = random_.chance(3);
    if (random_.chance(10)) coupon.desconto = coupon.subtotal * random_.between(1, 5) / 100;
    if (random_.chance(8)) coupon.cpf = digits(random_.below(100000000000), 11);
    // Both counters move after the coupon is built, because its day, COO and CCF come from their
    // values before it.
    used_ += 1 + items + coupon.payments;
    ++count_;
    return true;
  }

 private:
  const Plan& plan_;
  Random random_;
  std::int64_t used_ = 0;
  std::int64_t count_ = 0;
};

// Replays the plan's coupons from the first. The same Coupon object is filled again for each
// visit, so a visitor must copy what it wants to keep.
void for_each_coupon(const Plan& plan, const std::function<void(const Coupon&)>& visit) {
  CouponSource source(plan);
  Coupon coupon;
  while (source.next(coupon)) visit(coupon);
}

std::string date_text(std::chrono::sys_days day) {
  const std::chrono::year_month_day ymd(day);
  return digits(static_cast<int>(ymd.year()), 4) + digits(static_cast<unsigned>(ymd.month()), 2) +
         digits(static_cast<unsigned>(ymd.day()), 2);
}

// What the Z reduction of one day totals.
struct DayTotals {
  // -1 marks a day without coupons, for which write_reductions numbers the reduction from the one
  // before.
  std::int64_t last_coo = -1;
  std::int64_t venda_bruta = 0;
  std::int64_t cancelado = 0;
  std::int64_t desconto = 0;
  std::vector<std::pair<std::string, std::int64_t>> totalizadores;

  // Keeps one sum per name. A plain search is enough for the handful of totalizers in the
  // catalogue.
  void add(const std::string& totalizador, std::int64_t value) {
    for (auto& [name, sum] : totalizadores) {
      if (name == totalizador) {
        sum += value;
        return;
      }
    }
    totalizadores.emplace_back(totalizador, value);
  }
};

// Sums up what the E12 and E13 lines will state and counts the coupons and items into summary,
// which must come in zeroed.
std::vector<DayTotals> day_totals(const Plan& plan, MfdSummary& summary) {
  // At least one entry, even for a plan without days: its coupons carry day 0 and are still
  // counted through this list.
  std::vector<DayTotals> days(static_cast<std::size_t>(std::max<std::int64_t>(plan.days, 1)));
  for_each_coupon(plan, [&](const Coupon& c) {
    DayTotals& day = days[static_cast<std::size_t>(c.day)];
    // Coupons come in rising COO order, so the last one seen on a day has its highest number.
    day.last_coo = c.coo;
    ++summary.coupons;
    if (c.cancelado) ++summary.cancelled_coupons;
    for (const Item& item : c.items) {
      ++summary.items;
      if (item.cancelado) ++summary.cancelled_items;
      if (!item.cancelado && !c.cancelado) ++summary.open_items;
      // The gross figure takes in cancelled items as well. Each item then goes either to cancelado
      // or to its totalizer, so these parts add up to venda_bruta again.
      day.venda_bruta += item.total;
      if (item.cancelado || c.cancelado) {
        day.cancelado += item.total;
      } else {
        day.add(item.product->totalizador, item.total);
      }
    }
    if (!c.cancelado) day.desconto += c.desconto;
  });
  return days;
}

class Writer {
 public:
  Writer(std::ostream& out, const Plan& plan) : out_(out), plan_(plan) {}

  void line(const std::string& text) {
    out_ << text << kEnd;
    ++written_;
  }
  std::int64_t written() const { return written_; }

  // The columns every E record after E01 and E02 begins with.
  RecordLine record(std::string_view type) const {
    RecordLine r(type);
    r.put(4, 20, plan_.fabricacao).put(24, 1, " ").put(25, 20, plan_.modelo).put(45, 2, "01");
    return r;
  }

 private:
  std::ostream& out_;
  const Plan& plan_;
  std::int64_t written_ = 0;
};

void write_identification(Writer& w, const Plan& plan) {
  // 0 for a file without reductions, so that its first and last day, and first and last CRZ, are
  // the same.
  const std::int64_t last_day = std::max<std::int64_t>(plan.days, 1) - 1;
  w.line(RecordLine("E01")
             .put(4, 20, plan.fabricacao)
             .put(24, 1, " ")
             .put(25, 7, "ECF-IF")
             .put(32, 20, plan.marca)
             .put(52, 20, plan.modelo)
             .put(72, 10, "01.00.02")
             .put(82, 8, "20230110")
             .put(90, 6, "093000")
             .put(96, 3, "001")
             .put(99, 14, "12345678000195")
             .put(113, 3, "TDM")
             .put(116, 6, digits(plan.first_crz, 6))
             .put(122, 6, digits(plan.first_crz + last_day, 6))
             .put(128, 8, date_text(plan.first_day))
             .put(136, 8, date_text(plan.first_day + std::chrono::days(last_day)))
             .put(144, 8, "01.00.00")
             .put(152, 15, "AC1704 01.00.00")
             .str());
  w.line(RecordLine("E02")
             .put(4, 20, plan.fabricacao)
             .put(24, 1, " ")
             .put(25, 20, plan.modelo)
             .put(45, 14, "12345678000195")
             .put(59, 14, "110042490114")
             .put(73, 40, latin1("SUPERMERCADO SÃO JOÃO LTDA"))
             .put(113, 120, latin1("AV. BRASIL, 1500 - CENTRO - SÃO PAULO - SP"))
             .put(233, 8, "20230110")
             .put(241, 6, "100000")
             .put(247, 6, "000001")
             .put(253, 18, digits(plan.first_coo * 5321, 18))
             .put(271, 2, "01")
             .str());
}

// Writes the E12 lines of all days and then the E13 lines, in two loops, because the file keeps
// records of one type together.
void write_reductions(Writer& w, const Plan& plan, const std::vector<DayTotals>& days) {
  std::int64_t previous_coo = plan.first_coo - 1;
  for (std::int64_t d = 0; d < plan.days; ++d) {
    const DayTotals& day = days[static_cast<std::size_t>(d)];
    // The reduction takes the COO after the day's last coupon. Coupons 1000 to 1002 put it at
    // 1003, and the next day's first coupon has 1004, which is why CouponSource adds the day to
    // its COO. A day without coupons goes on from the previous reduction.
    const std::int64_t coo = (day.last_coo < 0 ? previous_coo : day.last_coo) + 1;
    previous_coo = coo;
    const std::string date = date_text(plan.first_day + std::chrono::days(d));
    w.line(w.record("E12")
               .put(47, 6, digits(plan.first_crz + d, 6))
               .put(53, 6, digits(coo, 6))
               .put(59, 6, "000001")
               .put(65, 8, date)
               .put(73, 8, date)
               .put(81, 6, "221500")
               .put(87, 14, digits(day.venda_bruta, 14))
               .put(101, 1, "N")
               .str());
  }
  for (std::int64_t d = 0; d < plan.days; ++d) {
    const DayTotals& day = days[static_cast<std::size_t>(d)];
    auto e13 = [&](std::string_view totalizador, std::int64_t value) {
      w.line(w.record("E13")
                 .put(47, 6, digits(plan.first_crz + d, 6))
                 .put(53, 7, totalizador)
                 .put(60, 13, digits(value, 13))
                 .str());
    };
    // These six lines and the three below make the nine E13 lines counted in kDayLines. A
    // totalizer without sales is written as 0, not skipped, or the file would come out short.
    static constexpr std::array<std::string_view, 6> kFixed = {"01T1800", "02T1200", "03T0700",
                                                               "F1",      "I1",      "N1"};
    for (const std::string_view name : kFixed) {
      std::int64_t value = 0;
      for (const auto& [n, sum] : day.totalizadores) {
        if (n == name) value = sum;
      }
      e13(name, value);
    }
    e13("Can-T", day.cancelado);
    e13("DT", day.desconto);
    e13("AT", 0);
  }
}

std::string coupon_line(const Plan& plan, const Coupon& c) {
  CouponFields f;
  f.fabricacao = plan.fabricacao;
  f.modelo = plan.modelo;
  f.ccf = digits(c.ccf, 6);
  f.coo = digits(c.coo, 6);
  f.data = date_text(plan.first_day + std::chrono::days(c.day));
  f.subtotal = digits(c.subtotal, 14);
  f.desconto = digits(c.desconto, 13);
  f.liquido = digits(c.subtotal - c.desconto, 14);
  f.cancelado = c.cancelado ? "S" : "N";
  if (!c.cpf.empty()) {
    f.adquirente = "CONSUMIDOR";
    // An 11-digit CPF fills the 14 columns of the field with three zeros in front. Without a CPF
    // both fields keep the defaults of CouponFields.
    f.cpf_cnpj = "000" + c.cpf;
  }
  return e14_line(f);
}

std::string item_line(const Plan& plan, const Coupon& c, std::size_t index) {
  const Item& item = c.items[index];
  const Product& p = *item.product;
  ItemFields f;
  f.fabricacao = plan.fabricacao;
  f.modelo = plan.modelo;
  f.coo = digits(c.coo, 6);
  f.ccf = digits(c.ccf, 6);
  f.item = digits(static_cast<std::int64_t>(index) + 1, 3);
  f.codigo = p.codigo;
  f.descricao = p.descricao;
  // Written without a decimal point: 2 units with 3 decimals become 0002000, and casas_quantidade
  // tells a reader where the point belongs.
  f.quantidade = digits(item.quantidade, 7);
  f.unidade = p.unidade;
  f.valor_unitario = digits(p.preco, 8);
  f.desconto = digits(item.desconto, 8);
  f.total = digits(item.total, 14);
  f.totalizador = p.totalizador;
  f.cancelado = item.cancelado ? "S" : "N";
  if (item.cancelado) {
    // An item is cancelled as a whole, so the cancelled quantity and value repeat the full ones.
    f.quantidade_cancelada = f.quantidade;
    f.valor_cancelado = digits(item.total, 13);
  }
  // Matches the choice made in fill_item, so that a reader can work out the same total: A for
  // rounded, T for cut off.
  f.arredondamento = item.arredonda ? "A" : "T";
  f.casas_quantidade = std::to_string(p.casas_quantidade);
  f.casas_valor_unitario = std::to_string(p.casas_preco);
  return e15_line(f);
}

void write_payments(Writer& w, const Coupon& c, Random& random) {
  static constexpr std::array<std::string_view, 4> kMeio = {"Dinheiro", "Cartao Debito",
                                                            "Cartao Credito", "Cheque"};
  const std::int64_t liquido = c.subtotal - c.desconto;
  // The second payment takes what the first leaves, so an odd cent is not lost: 1001 splits into
  // 500 and 501.
  const std::int64_t first = c.payments == 1 ? liquido : liquido / 2;
  for (int p = 0; p < c.payments; ++p) {
    w.line(w.record("E21")
               .put(47, 6, digits(c.coo, 6))
               .put(53, 6, digits(c.ccf, 6))
               .put(59, 6, "000000")
               .put(65, 15, kMeio[random.below(kMeio.size())])
               .put(80, 13, digits(p == 0 ? first : liquido - first, 13))
               .put(93, 1, "N")
               .put(94, 13, digits(0, 13))
               .str());
  }
}

// The 256 hex digits are random filler of the right width, not computed from the lines before
// them.
void write_signature(Writer& w, Random& random) {
  static constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string signature;
  for (int i = 0; i < 256; ++i) signature += kHex[random.below(16)];
  w.line(RecordLine("EAD").put(4, 256, signature).str());
}

}  // namespace

MfdSummary generate_mfd(std::ostream& out, std::uint32_t seed, std::int64_t lines) {
  if (lines < kMinimumMfdLines) {
    throw std::invalid_argument("an MFD file needs at least " + std::to_string(kMinimumMfdLines) +
                                " lines");
  }
  // The plan and the totals are complete before the first byte goes out, since the reductions at
  // the top of the file depend on the coupons further down.
  const Plan plan = make_plan(seed, lines);
  MfdSummary summary;
  const std::vector<DayTotals> days = day_totals(plan, summary);

  Writer w(out, plan);
  write_identification(w, plan);
  write_reductions(w, plan, days);
  for_each_coupon(plan, [&](const Coupon& c) { w.line(coupon_line(plan, c)); });
  for_each_coupon(plan, [&](const Coupon& c) {
    for (std::size_t i = 0; i < c.items.size(); ++i) w.line(item_line(plan, c, i));
  });
  // Payments have a generator of their own, which leaves the coupons' sequence untouched in all
  // four passes. The signature goes on with it, so it must come after the payments.
  Random payments(seed + 7);
  for_each_coupon(plan, [&](const Coupon& c) { write_payments(w, c, payments); });
  write_signature(w, payments);
  summary.lines = w.written();
  return summary;
}

std::string generated_mfd(std::uint32_t seed, std::int64_t lines, MfdSummary* summary) {
  std::ostringstream out;
  const MfdSummary made = generate_mfd(out, seed, lines);
  if (summary != nullptr) *summary = made;
  return out.str();
}

}  // namespace tarvelo::testing
