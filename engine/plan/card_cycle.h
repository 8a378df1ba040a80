// A credit card's cycle: the day its invoices close, the day they are due and how many months lie
// between, derived from the bank's reported invoices, the statement the bank announces as current, or
// the days the person typed. Also which invoice a charge joins. Pure functions; safe from any thread
// on values the caller owns. A cycle owns everything it holds, so it may outlive the card it came from.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/json.h"

namespace lorva {

// One invoice the bank reported (an element of a linked card's `bills` that has both dates).
struct BankBill {
  json::object record;  // a copy of the record as stored: a cycle never points into its card
  std::string dueDate;
  std::string closeDate;
  double total = 0;
  bool zeroMinimum = false;    // `minimum` is present and exactly 0
  double paid = 0;             // `paid`, 0 when absent
  bool listsPayments = false;  // it carries a `payments` list
};

// The statement the bank announces as current, when it is newer than every reported invoice.
struct AnnouncedStatement {
  std::string closeDate;
  std::string dueDate;
};

struct CardCycle {
  int closeDay = 0;
  int dueDay = 0;
  int offset = 0;               // months from the closing month to the due month
  std::vector<BankBill> bills;  // by close date, ascending
  std::optional<AnnouncedStatement> next;
};

// The day of month of a date text (its last two digits); no check.
int dayOf(std::string_view date);

// The days typed on a card (`closingDay`, `dueDay`) as every function reads them: a number rounded as
// Math.round does and kept within 1..31 (32 is the 31st, 10.6 the 11th); 0 when absent, not a number
// or below 1.
struct CardDays {
  int closing = 0;
  int due = 0;
};
CardDays cardDays(const json::object& card);
// The due day of a card that has none.
inline constexpr int kDefaultDueDay = 10;

// The cycle of a card record, or nothing: not a card, a linked card with neither bank invoices nor an
// announced statement, or a manual card with neither a closing nor a due day.
std::optional<CardCycle> cardCycle(const json::value& card);
// The same on a card object.
std::optional<CardCycle> cardCycleOf(const json::object& card);
// {closeDay, dueDay, offset, bills, next?} as the operations answer it.
json::value cycleToJson(const CardCycle& cycle);
// A cycle written as cycleToJson writes it; days outside 1..31 and a negative offset are refused with
// UserError.
CardCycle cycleFromJson(const json::object& cycle);

// The month a date belongs to for a reference day: the next month when the date's day is more than 15
// past it, the previous one when more than 15 before it, else the date's own. Throws UserError for a
// malformed date.
std::string cycleMonth(std::string_view date, int referenceDay);
// The most supported of (at most) the first six days, each day supporting the days within one of it
// (circularly over 31); the earlier wins a tie; `fallback` for an empty list.
int commonDay(const std::vector<int>& days, int fallback);

// The due date of the invoice of a cycle month: the bank invoice of that month, else the announced
// statement's, else the due day in that month (clamped). Throws UserError for a malformed month.
std::string invoiceDueForMonth(const CardCycle& cycle, std::string_view month);
// The bank invoice due on `due`, else the one of the same cycle month; nullptr when none. Points into
// the cycle.
const BankBill* bankInvoiceFor(const CardCycle& cycle, std::string_view due);
const BankBill* bankInvoiceFor(CardCycle&& cycle, std::string_view due) = delete;
// The closing date of the invoice due on `due`.
std::string invoiceCloseDate(const CardCycle& cycle, std::string_view due);
// The due date of the invoice a charge dated `date` joins (a charge on the closing day joins the invoice
// that closes that day). Throws UserError for a malformed date.
std::string invoiceDueForDate(const CardCycle& cycle, std::string_view date);
// The same from a card: nothing when the card has no cycle.
std::optional<std::string> invoiceDueForDate(const json::value& card, std::string_view date);
// The distinct due dates of the invoices of the month before, the month and the month after that fall
// inside `month`, ascending.
std::vector<std::string> invoiceDuesInMonth(const CardCycle& cycle, std::string_view month);

}  // namespace lorva
