// The name of an installment purchase as a statement prints it, without the tag that tells one
// installment from the next ("LOJA AMETISTA 02/03" and "LOJA AMETISTA 03/03" are one purchase). Pure;
// safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace lorva {

// The folded text without its installment tag ("parc 2 de 5" anywhere, else a trailing "2/5" or
// "(2/5)"), trimmed; the text trimmed when it has no tag.
std::string withoutInstallmentTag(std::string_view folded);

// The key under which statement-created purchases of one plan meet: the folded name without its tag
// and without words beginning with "parc", letters only ("Loja Ametista PARC 02/10" → "lojaametista").
std::string purchaseNameKey(std::string_view name);

}  // namespace lorva
