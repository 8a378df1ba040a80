// Strong signals prove something about the payment; "identity" ones prove who was paid. Amount and
// date alone never link on their own: many bills share a value.
#include "engine/reconcile/match_score.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/core/dates.h"
#include "engine/core/text.h"
#include "engine/plan/installment_tag.h"
#include "engine/reconcile/reconcile_text.h"

namespace lorva {

MatchContext::MatchContext(const json::object& doc, const ReconcileScope& scope)
    : scope_(scope), services_(json::getArray(doc, "customServices")) {}

// The cache entry is created empty before detection runs, so a text that detects no service stays
// cached as "" and is never detected again. References returned here stay valid as the map grows,
// since unordered_map does not move its elements.
const std::string& MatchContext::serviceOf(std::string_view text) {
  auto [it, fresh] = serviceCache_.try_emplace(std::string(text));
  if (fresh)
    if (std::optional<json::object> s = services_.detect(text)) it->second = json::getString(*s, "key");
  return it->second;
}

// "none" forces an empty service, so the payable cannot be refused by the different-service rule
// in matchScore.
std::string MatchContext::payableService(const Payable& p) {
  if (p.service == "none") return "";
  if (!p.service.empty()) return p.service;
  return serviceOf(p.name);
}

// Both installment tags are parsed once per text: the strict one with the flag false, the loose
// one with it true.
const MatchContext::TextFacts& MatchContext::textOf(std::string_view text) {
  auto [it, fresh] = textCache_.try_emplace(std::string(text));
  if (fresh) {
    TextFacts& f = it->second;
    f.folded = foldText(text);
    f.paymentLike = isPaymentLikeText(f.folded);
    f.automaticDebit = isAutomaticDebitText(f.folded);
    f.strictTag = parseInstallmentTag(text, false);
    f.looseTag = parseInstallmentTag(text, true);
  }
  return it->second;
}

// MatchTx and MatchPayable keep pointers to these sets, which stay valid because unordered_map
// elements do not move on rehash.
const WordSet& MatchContext::wordsOf(std::string_view text) {
  auto [it, fresh] = wordCache_.try_emplace(std::string(text));
  if (fresh) it->second = matchWords(foldText(text));
  return it->second;
}

// Keeps the invariant that `mask` is the wordMask of `words`, so quick mask tests never miss a
// word that was added.
void PayeeWords::add(const WordSet& more) {
  words.insert(more.begin(), more.end());
  mask |= wordMask(more);
}

// Ids get 1, 2, 3… in order of first sight (the size is read before the insertion), and 0 is kept
// for no id. Callers test for 0 so two records without an institution never count as the same one.
int MatchContext::institutionKey(std::string_view id) {
  if (id.empty()) return 0;
  return institutionKeys_.try_emplace(std::string(id), static_cast<int>(institutionKeys_.size()) + 1).first->second;
}

// A word belongs to the platform when it is the key, a piece of the service's folded name, or a
// word that itself detects as that service.
bool MatchContext::isPlatformWord(const std::string& key, const std::string& word) {
  if (word == key) return true;
  if (std::optional<json::object> s = services_.byKey(key)) {
    for (const std::string& w : textPieces(foldText(json::getText(*s, "name"))))
      if (w == word) return true;
  }
  return serviceOf(word) == key;
}

namespace {

// A payee set on the facts wins even when it is nullptr, which spares the history lookup for
// callers scoring many pairs.
const PayeeWords* payeeOf(const MatchPayable& facts, const PaymentHistory& history) {
  if (facts.payee) return *facts.payee;
  auto h = history.find(facts.payable.refId);
  return h == history.end() ? nullptr : &h->second;
}

// current 3 and count 10 give "3/10", the form compared with the payable's `progress`.
std::string tagText(const InstallmentTag& t) { return std::to_string(t.current) + "/" + std::to_string(t.count); }

// Day numbers make the distance of a pair a subtraction; a text that does not read is left to
// daysBetween, which reports it as before.
std::optional<int> dayNumber(std::string_view date) {
  // A date that does not read, or that daysBetween throws on, gives nothing; callers then fall
  // back to daysBetween on the raw texts.
  if (!isDateText(date)) return std::nullopt;
  try {
    return daysBetween("2000-01-01", date);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

// The initializers follow the struct's declaration order: `month` reads `date`, `service` reads
// `description`, `wordMask` reads `words`, so those fields must stay declared in that order.
// `lorva::` is needed because the member `wordMask` hides the function.
MatchTx::MatchTx(const json::object& tx, MatchContext& context)
    : record(&tx),
      id(json::getString(tx, "id")),
      amount(json::getNumber(tx, "amount")),
      date(json::getText(tx, "date")),
      description(json::getText(tx, "description")),
      institutionId(json::getText(tx, "institutionId")),
      categoryId(json::getText(tx, "categoryId")),
      month(monthOf(date)),
      service(context.serviceOf(description)),
      words(&context.wordsOf(description)),
      wordMask(lorva::wordMask(*words)),
      day(dayNumber(date)),
      institutionKey(context.institutionKey(institutionId)),
      onCard(context.scope().isCard(institutionId)) {
  const MatchContext::TextFacts& facts = context.textOf(description);
  folded = facts.folded;
  paymentLike = facts.paymentLike;
  automaticDebit = facts.automaticDebit;
  strictTag = facts.strictTag;
  looseTag = facts.looseTag;
  looseTagText = looseTag ? tagText(*looseTag) : "";
}

// After the move only the member `payable` is read, never `p`; `payee` stays unset, so matchScore
// looks the history up itself.
MatchPayable::MatchPayable(Payable p, MatchContext& context)
    : payable(std::move(p)),
      service(context.payableService(payable)),
      chargeMonth(monthOf(charge())),
      dueMonth(monthOf(payable.dueDate)),
      nameWords(&context.wordsOf(payable.name)),
      nameMask(wordMask(*nameWords)),
      institutionKey(context.institutionKey(payable.institutionId)),
      lentCard(payable.method == "terceiro"),
      taggedInstallment(payable.source == "installment" && payable.progress),
      payerWords(textPieces(foldText(payable.payer))),
      chargeDay(dayNumber(charge())) {}

// False whenever it cannot tell: no due date, or either day missing. Charge day 100 and payment
// day 140 are 40 apart, more than 35, so true.
bool tooFarApart(const MatchTx& tx, const MatchPayable& p) {
  return !p.payable.noDue && tx.day && p.chargeDay && std::abs(*p.chargeDay - *tx.day) > kMatchDays;
}

// Every test here is one that the rules of matchScore need to accept a pair: a signal of who was paid
// (same service, a lent card, same institution, a shared word with the payable's name or payees, the
// installment's number) or a payment close in value and day.
bool mayFit(const MatchTx& tx, const MatchPayable& facts, const PaymentHistory& history) {
  const Payable& p = facts.payable;
  bool sameService = !tx.service.empty() && tx.service == facts.service;
  if (sameService || facts.lentCard || (tx.institutionKey != 0 && tx.institutionKey == facts.institutionKey) ||
      (tx.wordMask & facts.nameMask) || (facts.taggedInstallment && tx.looseTagText == *p.progress))
    return true;
  const PayeeWords* payee = payeeOf(facts, history);
  if (payee && (tx.wordMask & payee->mask)) return true;
  // Without an identity signal only a payment-like text within max(0.05, 1%) of the amount may
  // pass: for 200 that is 2.00, for 3 it is 0.05.
  if (!tx.paymentLike || std::fabs(tx.amount - p.amount) > std::max(0.05, 0.01 * p.amount)) return false;
  // Close in value: the day decides (as matchScore counts it).
  int days = p.noDue                     ? (tx.month == facts.dueMonth ? 0 : 99)
             : tx.day && facts.chargeDay ? std::abs(*facts.chargeDay - *tx.day)
                                         : std::abs(daysBetween(tx.date, facts.charge()));
  return days <= 5;
}

std::optional<Match> matchScore(const MatchTx& tx, const Payable& p, const PaymentHistory& history, MatchContext& ctx) {
  // Builds the payable's facts for this one pair; callers scoring one payable against many
  // expenses use the other overload.
  return matchScore(tx, MatchPayable(p, ctx), history, ctx);
}

std::optional<Match> matchScore(const MatchTx& tx, const MatchPayable& facts, const PaymentHistory& history,
                                MatchContext& ctx) {
  const Payable& p = facts.payable;
  // Reminders and envelopes never take a payment.
  if (p.reminder || p.envelope) return std::nullopt;
  double amount = tx.amount;
  double diff = std::fabs(amount - p.amount);
  // For an amount of 100: close up to 1.00, far beyond 3.00, refused outright beyond 30.
  bool close = diff <= std::max(0.05, 0.01 * p.amount);
  bool far = diff > std::max(2.0, 0.03 * p.amount);
  if (far && diff > 0.3 * p.amount) return std::nullopt;

  std::string_view date = tx.date;
  // A payable without a due date counts 0 days in its due month and 99 otherwise, which is beyond
  // kMatchDays and refuses the pair.
  int days = p.noDue                     ? (tx.month == facts.dueMonth ? 0 : 99)
             : tx.day && facts.chargeDay ? std::abs(*facts.chargeDay - *tx.day)
                                         : std::abs(daysBetween(date, facts.charge()));
  if (days > kMatchDays) return std::nullopt;

  bool exact = diff < 0.005;
  const std::string& folded = tx.folded;
  const std::string &txService = tx.service, &payService = facts.service;
  // Two detected services that differ refuse the pair, whatever else agrees.
  if (!txService.empty() && !payService.empty() && txService != payService) return std::nullopt;
  bool sameService = !txService.empty() && txService == payService;
  bool lentCard = facts.lentCard;
  bool sameInstitution = tx.institutionKey != 0 && tx.institutionKey == facts.institutionKey;
  const PayeeWords* payee = payeeOf(facts, history);
  bool shared = sameService && isSharedPlatform(txService);
  // On a shared platform the platform's own words tell nothing about who was paid.
  auto keep = [&](const WordSet& words) {
    if (!shared) return words;
    WordSet out;
    for (const std::string& w : words)
      if (!ctx.isPlatformWord(txService, w)) out.insert(w);
    return out;
  };
  // The filtered copy is kept in this variable so that `txWords` can refer to it for the rest of
  // the scoring.
  WordSet keptTxWords = shared ? keep(*tx.words) : WordSet();
  const WordSet& txWords = shared ? keptTxWords : *tx.words;

  int strong = 0;
  bool identity = false, weak = false;
  // The reasons are written only for a pair that fits: most pairs scored are refused.
  struct Reason {
    std::string_view text;
    const std::string* name = nullptr;  // appended: who was paid, or the installment
    bool inParens = false;
  };
  // Each signal block below adds at most one reason, seven in all, so eight slots are enough.
  std::array<Reason, 8> reasons;
  size_t reasonCount = 0;
  auto because = [&](Reason r) { reasons[reasonCount++] = r; };
  auto strongSignal = [&](bool proves, Reason reason) {
    ++strong;
    identity = identity || proves;
    because(reason);
  };
  auto weakSignal = [&](Reason reason) {
    weak = true;
    because(reason);
  };

  if (!shared && payee) {
    int common = 0;
    for (const std::string& w : txWords) common += payee->words.count(w) ? 1 : 0;
    // Two words shared with earlier payees prove identity; a single word does so only when the
    // amount is exact to the cent.
    if (common >= 2 || (common == 1 && exact)) strongSignal(true, {"mesmo destino dos meses anteriores"});
    else if (common == 1) weakSignal({"destino parecido com o dos meses anteriores"});
  }
  if (sameService) {
    if (!shared) strongSignal(true, {"mesmo serviço"});
    else if (exact) weakSignal({"mesmo serviço"});
  }
  if (lentCard && !p.payer.empty()) {
    const std::vector<std::string>& payerWords = facts.payerWords;
    bool named = std::any_of(payerWords.begin(), payerWords.end(),
                             [&](const std::string& w) { return w.size() >= 3 && hasWholeWord(folded, w); });
    if (named) strongSignal(true, {"pagamento para ", &p.payer});
  }
  bool txOnCard = tx.onCard;
  bool equalTag = false;
  if (facts.taggedInstallment) {
    // On a card of the payable's own institution the loose tag is read. A tag that reads but
    // differs from the progress refuses the pair; no tag at all does not.
    bool tolerant = txOnCard && tx.institutionId == p.institutionId;
    if (const std::optional<InstallmentTag>& tag = tolerant ? tx.looseTag : tx.strictTag)
      if (tagText(*tag) != *p.progress) return std::nullopt;
    if (tx.looseTagText == *p.progress) {
      equalTag = true;
      strongSignal(false, {"parcela ", &*p.progress});
    }
  }
  int nameWords = 0;
  for (const std::string& w : shared ? keep(*facts.nameWords) : *facts.nameWords) nameWords += txWords.count(w) ? 1 : 0;
  // On a shared platform, unless the amount is exact or the tag matches, two name words beyond the
  // platform's own are required.
  if (shared && !exact && !equalTag && nameWords < 2) return std::nullopt;
  if (p.source == "installment" && txOnCard && !equalTag && nameWords == 0) return std::nullopt;
  // Name words count as signals directly, so "nome parecido" is written once however many words
  // match.
  if (nameWords >= 2) {
    ++strong;
    identity = true;
  } else if (nameWords == 1) {
    weak = true;
  }
  if (nameWords > 0) because({"nome parecido"});
  if (sameInstitution) {
    // Same bank and category within 10 days is strong but does not prove who was paid.
    if (tx.categoryId == p.categoryId && days <= 10) strongSignal(false, {"mesmo banco e categoria"});
    else weakSignal({"mesma conta ou cartão"});
  }
  if (lentCard && tx.paymentLike && close)
    weakSignal({"pagamento a quem emprestou o cartão", p.payer.empty() ? nullptr : &p.payer, true});

  bool anyStrong = strong > 0;
  bool otherMonth = p.hasFixedDay() && facts.chargeMonth != tx.month;
  // Beyond 20 days a pair needs a strong signal; a far amount needs identity, no shared platform
  // and at most 20 days.
  if ((!anyStrong && days > 20) || (far && (!identity || shared || days > 20))) return std::nullopt;
  // Sure needs a close amount and no other-month date over 7 days without the tag, plus a strong
  // signal or, within 5 days and without a lent card, a weak signal backed by a name word or an
  // automatic debit on a fixed day.
  bool sure =
      close && !(otherMonth && days > 7 && !equalTag) &&
      (anyStrong || (weak && days <= 5 && !lentCard && (nameWords >= 1 || (tx.automaticDebit && p.hasFixedDay()))));
  if (!(sure || anyStrong || (weak && (close || days <= 5)) || (close && days <= 5 && tx.paymentLike)))
    return std::nullopt;

  std::string reason = exact   ? "mesmo valor"
                       : close ? "valor quase igual"
                       : far   ? "valor diferente do previsto"
                               : "valor parecido";
  for (size_t i = 0; i < reasonCount; ++i) {
    const Reason& r = reasons[i];
    reason += " · " + std::string(r.text);
    if (r.name) reason += r.inParens ? " (" + *r.name + ")" : *r.name;
  }
  if (days <= 3 && p.hasFixedDay()) reason += " · data perto do vencimento";
  // Close, one strong signal, a weak one and 2 days away: 3 + 3 + 1 + 2 = 9.
  int score = (close ? 3 : 1) + 3 * strong + (weak ? 1 : 0) + (days <= 3 ? 2 : days <= 10 ? 1 : 0);
  return Match{tx.id, p, score, sure, std::move(reason)};
}

}  // namespace lorva
