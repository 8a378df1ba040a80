// A bill's value history: the price changes that apply from a month on (`priceHistory`), how an edited
// amount becomes a "Reajuste" or a "Correção", and the hand edits of the history section. Every function
// works on a bill object the caller owns. Pure; safe from any thread. Months are "YYYY-MM" texts, checked
// by the callers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/json.h"

namespace lorva {

struct PriceEntry {
  std::string from;
  double amount = 0;
};

// The stored entries with a month `from` and a finite amount, in stored order; empty without a history.
std::vector<PriceEntry> priceEntries(const json::value& bill);
// The entries, or the single entry {start, amount} of a bill that has had one value.
std::vector<PriceEntry> historyOrSingle(const json::value& bill);

// Normalises and stores the history: entries sorted by `from` (stable); with `newestAmount` (only when
// above 0) the newest entry takes that amount; an entry whose amount equals the previous one's within
// 0.004 is dropped. More than one left: they become `priceHistory` and the bill's `amount` is the
// newest's. Otherwise `priceHistory` goes and the single amount (or, with none, the bill's) stays.
void setHistory(json::object& bill, std::vector<PriceEntry> entries, std::optional<double> newestAmount = std::nullopt);

// Whether a typed amount is a price change of an existing monthly bill: the amount was edited, it moved
// by more than 0.004 from the amount at opening, and the stored bill started before `currentMonth`.
bool priceChangePending(const json::value& working, const json::value* stored, bool amountEdited,
                        double amountAtOpening, std::string_view currentMonth);

enum class PriceChange { Reajuste, Correcao };

// The history a pending change leaves on saving, written into `bill` (whose `amount` is the new one):
// built from the stored history or {start, amountAtOpening}. "Correção": the newest entry takes the new
// amount (a single entry: no history, the amount applies to every month). "Reajuste" from `from`: no
// history when `from` is not after the start; else the entries from `from` on give way to {from, new
// amount}.
void applyPriceChange(json::object& bill, const json::value& stored, double amountAtOpening, PriceChange mode,
                      std::string_view from);

// The month a "Reajuste" applies from by default: the current month, or the next one when the bill is
// already paid in the current month.
std::string defaultChangeFrom(const json::value& bill, std::string_view currentMonth);

// Hand edits ("Histórico de valores"); each normalises.
// Adds {from, amount}, replacing an entry of the same month; the start moves back to `from` when earlier.
void addPriceEntry(json::object& bill, std::string_view from, double amount);
// Removes the period beginning at `from` (only when there are at least two); removing the first moves
// the start to the next period's beginning. Returns whether something was removed.
bool removePricePeriod(json::object& bill, std::string_view from);
// A new start for a bill with a history: the entry in force at the new start begins there, the later
// entries stay. Sets `start` in any case.
void moveBillStart(json::object& bill, std::string_view start);

// The periods newest first, each {from, to (month or null), label, amount}: a period ends the month
// before the next entry's `from`, or at the bill's `end` for the newest. Labels "Só {jan/26}",
// "{jan/26} a {mar/26}" or "Desde {jan/26}".
json::array pricePeriods(const json::value& bill);

}  // namespace lorva
