// The 13th salary: who earns it, how many twelfths ("shares") a year gives, the two parts with their
// months, days and estimated deductions, and the 13th-salary income records kept in the document.
// Pure functions; safe from any thread on values the caller owns.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "engine/core/json.h"

namespace lorva {

// The employee's progressive INSS contribution on amount (7.5%, 9%, 12%, 14% by slices up to 8,157.41;
// nothing above), to the cent: 3,000.00 → 253.41.
double inssFor(double amount);

// Whether the income's `employment` is "clt", "servidor" or "aposentado".
bool hasThirteenth(const json::value& income);

// The months (ascending) the two parts are paid in: the income's own `thirteenthMonths` for employment
// other than "clt" when it holds two months 1–12; else April and May for "aposentado"; else November
// and December.
std::array<int, 2> thirteenthPayMonths(const json::value& income);

// Twelfths earned in year over months 1..upToMonth (1–12): a month counts when at least 15 of its days
// fall on or after `hiredAt`, counting stops after the income's `end`. 0 without a 13th, without a
// valid `hiredAt`, or when hired after the year.
int thirteenthShares(const json::value& income, int year, int upToMonth = 12);

// The year's 13th: {year, shares, total, parts: [{part, month, day, date, gross, deductions}]}, where
// part 1 (only when above 0) has no deductions and part 2 is the rest of the total with the estimated
// INSS, pension and income tax of the 13th. firstPartAmount, when given, is part 1's gross (a part 1
// already received). Nothing when the income ends before December of the year or earns no share.
// Throws UserError for a year outside 1–9999.
std::optional<json::object> thirteenthSchedule(const json::value& income, int year,
                                               std::optional<double> firstPartAmount = std::nullopt);

// The document's incomes with the 13th-salary records of today's year and the next brought up to date
// (ids "13-{incomeId}-{year}-{part}"): records marked received are never changed or removed, records of
// parts no longer due are dropped unless received, and parts whose month has passed are only updated,
// never created. Nothing when the list is already up to date. today is "YYYY-MM-DD".
std::optional<json::array> syncThirteenth(const json::value& document, std::string_view today);

}  // namespace lorva
