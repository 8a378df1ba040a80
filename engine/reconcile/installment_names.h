// The name under which statement-created purchases of one plan meet, whatever installment each was
// created from ("LOJA AMETISTA 02/03" and "LOJA AMETISTA 03/03" are one purchase). Pure; safe from any
// thread.
#pragma once

#include <string>
#include <string_view>

namespace lorva {

// The key under which statement-created purchases of one plan meet: the folded name without its tag
// and without words beginning with "parc", letters only ("Loja Ametista PARC 02/10" → "lojaametista").
std::string purchaseNameKey(std::string_view name);

}  // namespace lorva
