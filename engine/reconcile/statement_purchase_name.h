// The name an installment purchase found in the statement is offered and saved under, read from the
// statement's text without its installment tag ("MERCADOLIVRE*MERCADOLIVRE" → "Mercadolivre",
// "PG *LOJA  CENTRAL" → "Pg Loja Central"). Pure; safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace lorva {

// When the text has several parts separated by "*" and the first two fold to the same text, the first
// part; otherwise all parts joined by spaces. Then lower case, single spaces, each word capitalised.
// Case is changed for ASCII and the accented Latin letters (À–Þ, à–þ); other characters are kept.
std::string statementPurchaseName(std::string_view baseName);

}  // namespace lorva
