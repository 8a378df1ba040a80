// How well one expense fits one payable (a bill month or an installment): the amount, the distance to
// the due day, and the signals that tell who was paid (same destination as earlier payments, same
// service, the payable's own name words, installment tag, same bank and category). Gives a score, a
// reason the person can read, and whether the fit is sure enough to link without asking. Not
// thread-safe (the context caches per text); pure otherwise.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/json.h"
#include "engine/core/services.h"
#include "engine/plan/installment_tag.h"
#include "engine/plan/payable.h"
#include "engine/reconcile/match_words.h"
#include "engine/reconcile/reconcile_scope.h"

namespace lorva {

// A payment is never more than this many days from its payable's charge (or due) date.
inline constexpr int kMatchDays = 35;

struct Match {
  std::string txId;
  Payable payable;
  int score = 0;
  bool sure = false;
  std::string reason;
};

// What scoring reads besides the two records, cached for one pass.
class MatchContext {
 public:
  MatchContext(const json::object& doc, const ReconcileScope& scope);
  const ReconcileScope& scope() const { return scope_; }
  // The service key a text detects ("" for none), cached per text.
  const std::string& serviceOf(std::string_view text);
  // The service key of a payable: its own `service` ("none": none), else the one its name detects.
  std::string payableService(const Payable& p);
  // matchWords of a raw text (folded here), cached per text.
  const WordSet& wordsOf(std::string_view text);
  // What scoring reads of a statement text, cached per text (statements repeat their texts).
  struct TextFacts {
    std::string folded;
    bool paymentLike = false, automaticDebit = false;
    std::optional<InstallmentTag> strictTag, looseTag;
  };
  const TextFacts& textOf(std::string_view text);
  // The words that only name the platform `key` (its name and key, and words that detect as it).
  bool isPlatformWord(const std::string& key, const std::string& word);
  // A number standing for an institution id, the same for the same id (0 for none): pairs compare
  // numbers, not texts.
  int institutionKey(std::string_view id);

 private:
  const ReconcileScope& scope_;
  ServiceMatcher services_;
  std::unordered_map<std::string, std::string> serviceCache_;
  std::unordered_map<std::string, WordSet> wordCache_;
  std::unordered_map<std::string, TextFacts> textCache_;
  std::unordered_map<std::string, int> institutionKeys_;
};

// The identity words of the transactions already paying one bill or purchase through a live link.
struct PayeeWords {
  WordSet words;
  std::uint64_t mask = 0;  // wordMask of words
  void add(const WordSet& more);
};
// By refId.
using PaymentHistory = std::unordered_map<std::string, PayeeWords>;

// The fields of an expense record that scoring reads, and what its text says, taken once per expense
// (not once per pair).
struct MatchTx {
  MatchTx(const json::object& tx, MatchContext& context);
  const json::object* record;
  std::string id;
  double amount;
  // Copies: a link made between two rounds may move the record's texts.
  std::string date, description, institutionId, categoryId;
  std::string month, folded, service;
  const WordSet* words;    // matchWords of the description (owned by the context)
  std::uint64_t wordMask;  // of words
  std::optional<int> day;  // days since 2000-01-01; nothing for a date that does not read
  int institutionKey;      // MatchContext::institutionKey
  bool onCard, paymentLike = false, automaticDebit = false;
  std::optional<InstallmentTag> strictTag, looseTag;
  std::string looseTagText;  // "3/10"; "" without a tag
};

// What scoring reads of a payable besides its fields, taken once per payable.
struct MatchPayable {
  MatchPayable(Payable p, MatchContext& context);
  Payable payable;
  const std::string& charge() const { return payable.chargeDate ? *payable.chargeDate : payable.dueDate; }
  std::string service, chargeMonth, dueMonth;
  const WordSet* nameWords;  // owned by the context
  std::uint64_t nameMask;    // of nameWords
  int institutionKey;        // MatchContext::institutionKey
  bool lentCard;             // paid with a card lent by `payer`
  bool taggedInstallment;    // an installment with its "k/n"
  // The payee history of the payable's bill or purchase (nullptr: none yet) when the caller looked it
  // up once for many pairs; unset, matchScore looks it up in the history it is given.
  std::optional<const PayeeWords*> payee;
  std::vector<std::string> payerWords;
  std::optional<int> chargeDay;
};

// Whether the pair is out of reach on its dates alone (a cheap test before scoring); false when it
// cannot tell.
bool tooFarApart(const MatchTx& tx, const MatchPayable& p);

// Whether the pair may fit at all, from what is quick to compare (a test before scoring many pairs):
// false only for pairs matchScore refuses.
bool mayFit(const MatchTx& tx, const MatchPayable& p, const PaymentHistory& history);

// The fit of `tx` (an expense record) to `p`, or nothing when they cannot be the same payment.
std::optional<Match> matchScore(const MatchTx& tx, const Payable& p, const PaymentHistory& history,
                                MatchContext& context);
// The same on a payable's facts taken once (for scoring one payable against many expenses).
std::optional<Match> matchScore(const MatchTx& tx, const MatchPayable& p, const PaymentHistory& history,
                                MatchContext& context);

}  // namespace lorva
