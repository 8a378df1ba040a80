/*
 * Compares two UTF-8 strings in ICU's pt-BR collation order, creating one collator per thread on
 * first use. When the collator cannot be created or a comparison fails, it falls back to plain
 * byte order, and it maps ICU's result to -1, 0 or 1.
 */
#include "engine/core/collate.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <memory>

namespace lorva {

int comparePtBr(std::string_view a, std::string_view b) {
  thread_local std::unique_ptr<icu::Collator> collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale("pt", "BR"), status));
    return U_SUCCESS(status) ? std::move(c) : nullptr;
  }();
  if (!collator) return a.compare(b);  // no collation data: byte order still gives a stable list
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult r = collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                             icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
  if (U_FAILURE(status)) return a.compare(b);
  return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

}  // namespace lorva
