/*
 * Splits a folded statement text into identity words by dropping pieces shorter than four
 * characters, bare numbers, and a fixed set of payment and banking jargon plus bank-name words. It
 * also packs a word set into a 64-bit mask and tests texts for payment, automatic-debit or
 * shared-platform wording. The jargon set is built once, on first use, and only read after that.
 */
#include "engine/reconcile/match_words.h"

#include "engine/reconcile/reconcile_text.h"

namespace lorva {
namespace {

const WordSet& genericWords() {
  // Built once, on the first call, from the literal list plus every word bankNameWords(4) yields,
  // so a bank's name never counts as an identity word.
  static const WordSet words = [] {
    WordSet w = {"pix",        "enviado",  "enviada",     "recebido",    "recebida",  "transferencia", "transf",
                 "pagamento",  "pagto",    "pgto",        "compra",      "compras",   "debito",        "credito",
                 "cartao",     "parcela",  "fatura",      "boleto",      "mensal",    "assinatura",    "conta",
                 "para",       "loja",     "online",      "brasil",      "ltda",      "servicos",      "pagamentos",
                 "eireli",     "pelo",     "pela",        "banco",       "efetuado",  "efetuada",      "automatico",
                 "automatica", "agendado", "agendamento", "instituicao", "referente", "titular",       "recebimento",
                 "envio",      "qrcode",   "dinamico",    "estatico",    "corrente",  "agencia",       "pagseguro",
                 "payments",   "pagar"};
    for (const std::string& bank : bankNameWords(4)) w.insert(bank);
    return w;
  }();
  return words;
}

}  // namespace

WordSet matchWords(std::string_view folded) {
  WordSet out;
  // Each kept piece is moved out of textPieces' result, and repeats collapse because the result is
  // a set. For example, "uber" is kept, while "1234" is dropped as all digits.
  for (std::string& w : textPieces(folded))
    if (w.size() >= 4 && !allDigits(w) && !genericWords().count(w)) out.insert(std::move(w));
  return out;
}

std::uint64_t wordMask(const WordSet& words) {
  std::uint64_t mask = 0;
  // Each word sets the bit its std::hash picks modulo 64. Equal words always share a bit, but
  // distinct words may collide, so the mask only filters. The bits follow std::hash, so masks
  // compare only within one run.
  for (const std::string& w : words) mask |= std::uint64_t{1} << (std::hash<std::string>{}(w) % 64);
  return mask;
}

bool isPaymentLikeText(std::string_view t) {
  // pix, ted and doc go through hasWholeWord, and the rest are plain substring searches, so
  // "transferencia" hits the "transf" test.
  return hasWholeWord(t, "pix") || hasWholeWord(t, "ted") || hasWholeWord(t, "doc") ||
         t.find("transf") != std::string_view::npos || t.find("boleto") != std::string_view::npos ||
         t.find("pagamento") != std::string_view::npos || t.find("pagto") != std::string_view::npos ||
         t.find("pgto") != std::string_view::npos || t.find("debito automatico") != std::string_view::npos;
}

bool isAutomaticDebitText(std::string_view t) {
  // Plain substring tests. The first piece found returns true.
  for (std::string_view piece : {"boleto", "debito automatico", "deb aut", "debito em conta", "convenio"})
    if (t.find(piece) != std::string_view::npos) return true;
  return false;
}

bool isSharedPlatform(std::string_view key) {
  static const WordSet shared = {"uber",       "ubereats", "mercadolivre", "ifood", "rappi", "99",         "shopee",
                                 "aliexpress", "steam",    "playstation",  "xbox",  "aws",   "googlecloud"};
  // Exact lookup of the whole key: "uber" matches, but "uber trip" does not.
  return shared.count(std::string(key)) > 0;
}

}  // namespace lorva
