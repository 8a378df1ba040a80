// The words that tell who was paid, as the payment matcher reads statement texts: words of at least four
// characters that are not payment jargon ("pix", "pagamento", "boleto" …), bank names or bare numbers,
// and the texts that read as a payment or an automatic debit. Pure; safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

namespace lorva {

using WordSet = std::unordered_set<std::string>;

// The identity words of a folded text (matchWords).
WordSet matchWords(std::string_view folded);
// A 64-bit summary of a word set: two sets that share a word have summaries that share a bit (the
// converse does not hold). Lets the matcher pass over most pairs without looking at their words.
std::uint64_t wordMask(const WordSet& words);
// A Pix, TED, DOC, transfer, boleto or payment ("pagamento", "pagto", "pgto", "debito automatico").
bool isPaymentLikeText(std::string_view folded);
// A boleto, automatic debit ("debito automatico", "deb aut", "debito em conta") or "convenio".
bool isAutomaticDebitText(std::string_view folded);
// Services whose one name pays for many different things (rides, shops, games).
bool isSharedPlatform(std::string_view serviceKey);

}  // namespace lorva
