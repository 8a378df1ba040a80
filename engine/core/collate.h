// Ordering of names as a person reading Portuguese expects it (ICU's pt-BR collation: accents and case
// break ties only). Safe from any thread (each thread keeps its own collator).
#pragma once

#include <string_view>

namespace lorva {

// Negative, zero or positive as `a` sorts before, with or after `b` in pt-BR order.
int comparePtBr(std::string_view a, std::string_view b);

}  // namespace lorva
