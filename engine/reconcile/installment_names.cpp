/*
 * Reduces a purchase name to its folded letters, dropping the installment tag, any word starting
 * with "parc" and all digits, so every installment of one purchase meets under a single key.
 */
#include "engine/reconcile/installment_names.h"

#include "engine/core/text.h"
#include "engine/plan/installment_tag.h"

namespace lorva {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return c >= 'a' && c <= 'z'; }

}  // namespace

std::string purchaseNameKey(std::string_view name) {
  std::string base = trimText(withoutInstallmentTag(foldText(name))), key;
  for (size_t i = 0; i < base.size();) {
    bool wordStart = i == 0 || !(isLetter(base[i - 1]) || isDigit(base[i - 1]));
    // A whole word starting with "parc" is skipped, for example "parcela" or "parc02". Digits
    // elsewhere fall through and are dropped.
    if (wordStart && base.compare(i, 4, "parc") == 0) {
      while (i < base.size() && (isLetter(base[i]) || isDigit(base[i]))) ++i;
      continue;
    }
    if (isLetter(base[i])) key += base[i];
    ++i;
  }
  return key;
}

}  // namespace lorva
