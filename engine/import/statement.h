// Reading a bank statement or card invoice that the person exported from their bank: delimited text
// (CSV, many bank layouts recognised by their header words) or OFX (SGML 1.x and XML 2.x). Each reader
// gives the movements it found and counts the lines it left out, by reason, so the person is told what
// was ignored. Reading never fails: text without movements gives no rows. Pure; safe from any thread.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lorva {

struct StatementRow {
  std::string date;         // "YYYY-MM-DD", a real day
  std::string description;  // never empty ("Lançamento" when the file gives none)
  double amount = 0;        // positive reais
  std::string type;         // "expense" (money out) or "income" (money in)
};

// Why a line of movements was left out.
enum class SkipReason {
  balance,         // a balance line ("Saldo anterior", "S A L D O")
  impossibleDate,  // shaped like a date that does not exist (31/02, month 25, a 3-digit year)
  noDate,          // no date where the date goes
  noAmount,        // amount zero or unreadable
};
inline constexpr size_t kSkipReasons = 4;

struct ParsedStatement {
  std::vector<StatementRow> rows;
  std::array<int, kSkipReasons> skipped{};  // lines left out, indexed by SkipReason
  void skip(SkipReason reason) { ++skipped[static_cast<size_t>(reason)]; }
};

// The date at the start of a statement cell, as "YYYY-MM-DD": "YYYY-MM-DD"; day, month and year
// separated by "/", "." or "-" (1–2 digit day and month, 2-digit year = 20yy, or 4-digit year);
// eight digits YYYYMMDD, also followed by a time. Nothing when the text is not a date; then
// `impossible` (when given) tells whether it had a date's shape but names no real day (31/02,
// 12/25/2026 read day first, a 3-digit year, a year outside 1900–2199).
std::optional<std::string> parseStatementDate(std::string_view text, bool* impossible = nullptr);

// The fields of one delimited line: a double quote toggles quoted mode, two inside quotes stand for
// one, the separator splits only outside quotes; every field is trimmed.
std::vector<std::string> splitDelimitedLine(std::string_view line, char separator);

// A CSV statement: optional byte-order mark, a header found among the first 10 lines (lines above it
// are a preamble), ";" or "," as separator, columns found by header words (date, amount, description,
// sign, separate debit and credit), or date/description/amount by position when there is no header.
// Amounts are read as written in Brazil or with a decimal point; balance lines are left out.
ParsedStatement parseCsvStatement(std::string_view text);

// An OFX statement (bank or card, SGML without closing tags or XML): one row per <STMTTRN>, date from
// DTPOSTED, amount from TRNAMT (decimal point or comma), description from MEMO, else NAME; the five
// XML entities and numeric character references in values are decoded.
ParsedStatement parseOfxStatement(std::string_view text);

// Whether the file is OFX: its name ends in ".ofx" (any case) or the text contains "<OFX>" (any case).
bool isOfxStatement(std::string_view fileName, std::string_view text);

// OFX when isOfxStatement holds, else CSV.
ParsedStatement parseStatement(std::string_view fileName, std::string_view text);

// The card-invoice layout in which purchases are positive: a name not ending in ".ofx" and a text that
// begins (after a byte-order mark and white space) with the header date,title,amount (any case, blanks
// allowed around the commas).
bool isCardInvoiceCsv(std::string_view fileName, std::string_view text);

}  // namespace lorva
