// The installment tag a card statement puts at the end of a description ("03/10", "(3/10)",
// "PARC 3 DE 10"), read as the browsers' regular expressions read it (ASCII word boundaries, as
// JavaScript without the u flag). Pure; safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/json.h"

namespace lorva {

struct InstallmentTag {
  int current = 0;
  int count = 0;
};

// The tag of a description, or nothing. A parenthesised tag at the end is tried first, then a bare tag
// at the end or "parc", "parc." or "parcela" with two numbers anywhere. With `loose` false a match counts
// only when it holds "(" or "parc" (so a date such as 10/12 is not taken for a tag). Valid only when
// 2 ≤ count ≤ 48 and 1 ≤ current ≤ count.
std::optional<InstallmentTag> parseInstallmentTag(std::string_view description, bool loose = true);
// The description with the text of the tag `parseInstallmentTag` reads (and the white space before it)
// cut out; unchanged when it reads none. Not trimmed.
std::string withoutInstallmentTag(std::string_view description, bool loose = true);

// Whether the transaction's description carries a valid tag of the plan's count whose number is not
// installment i + 1.
bool installmentTagMismatch(const json::value& transaction, const json::object& purchase, int i, bool loose);
// The same for a transaction's description.
bool installmentTagMismatch(std::string_view description, const json::object& purchase, int i, bool loose);

}  // namespace lorva
