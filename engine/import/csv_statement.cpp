// CSV statements: the header is found by its words, so a preamble above it and any column order work.
#include <algorithm>
#include <initializer_list>

#include "engine/core/money.h"
#include "engine/core/text.h"
#include "engine/import/statement.h"
#include "engine/import/statement_lines.h"

namespace lorva {
namespace {

using statement::hasWord;

// Only the first ten non-blank lines are searched for a header; a header further down is not
// found.
constexpr size_t kHeaderSearchLines = 10;

// Needs "data" or "date" as a word, per hasWord, plus any amount word as a substring of the folded
// line: "Data;Histórico;Valor" qualifies through "data" and "valor".
bool isHeader(std::string_view line) {
  std::string folded = foldText(line);
  if (!hasWord(folded, "data") && !hasWord(folded, "date")) return false;
  for (std::string_view w : {"valor", "amount", "debito", "credito", "quantia", "montante", "saida", "entrada"})
    if (folded.find(w) != std::string::npos) return true;
  return false;
}

// Decided from this one line only. A tie goes to ';', including a line with neither ';' nor ','; a
// tab is chosen only when neither appears. "Data,Valor;X" has one of each, so it gives ';'.
char separatorOf(std::string_view line) {
  auto semicolons = std::count(line.begin(), line.end(), ';');
  auto commas = std::count(line.begin(), line.end(), ',');
  if (semicolons == 0 && commas == 0 && line.find('\t') != std::string_view::npos) return '\t';
  return semicolons >= commas ? ';' : ',';
}

struct Columns {
  // −1 means the column was not found; cell(−1) then reads as empty.
  int date = -1, amount = -1, description = -1, sign = -1, debit = -1, credit = -1;
};

// The first cell, scanning candidates in order and cells left to right, whose folded text contains
// the candidate and that is not one of `taken`.
int column(const std::vector<std::string>& folded, std::initializer_list<std::string_view> candidates,
           std::initializer_list<int> taken) {
  // Candidate order outranks position: "valor" in any cell beats "amount" in an earlier cell.
  for (std::string_view c : candidates)
    for (size_t i = 0; i < folded.size(); ++i) {
      int at = static_cast<int>(i);
      if (std::find(taken.begin(), taken.end(), at) == taken.end() && folded[i].find(c) != std::string::npos) return at;
    }
  return -1;
}

// Each later column excludes the indexes already taken, so one cell never fills two roles. "Data
// do lançamento" becomes the date column and cannot also be the description through "lancamento".
Columns columnsOf(const std::vector<std::string>& header) {
  std::vector<std::string> f;
  for (const std::string& cell : header) f.push_back(foldText(cell));
  Columns c;
  c.date = column(f, {"data", "date"}, {});
  c.amount = column(f, {"valor", "amount", "quantia", "montante"}, {c.date});
  c.description = column(f, {"descri", "historico", "title", "titulo", "estabelecimento", "memo", "lancamento"},
                         {c.date, c.amount});
  c.sign =
      column(f, {"d/c", "c/d", "deb_cred", "deb/cred", "tipo", "natureza", "sinal"}, {c.date, c.amount, c.description});
  // Debit and credit columns are looked for only when there is no single amount column.
  if (c.amount < 0) {
    c.debit = column(f, {"debito", "saida"}, {c.date, c.description, c.sign});
    c.credit = column(f, {"credito", "entrada"}, {c.date, c.description, c.sign, c.debit});
  }
  return c;
}

// The cell is trimmed and folded, so " Débito " counts as debit; any other text, such as "C",
// keeps the sign.
bool isDebitSign(std::string_view cell) {
  std::string s = foldText(trimText(cell));
  return s == "d" || s == "deb" || s == "debito" || s == "saida" || s == "s";
}

}  // namespace

ParsedStatement parseCsvStatement(std::string_view text) {
  ParsedStatement out;
  // Drops a UTF-8 byte-order mark.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<std::string_view> lines = statement::nonBlankLines(text);
  if (lines.empty()) return out;

  size_t first = 0;
  bool headerFound = false;
  for (size_t i = 0; i < std::min(lines.size(), kHeaderSearchLines); ++i)
    if (isHeader(lines[i])) {
      first = i;
      headerFound = true;
      break;
    }
  // When no header is found, first stays 0 and the first line chooses the separator.
  char separator = separatorOf(lines[first]);
  Columns col;
  if (headerFound) col = columnsOf(splitDelimitedLine(lines[first], separator));
  // The line counts as a header only when it gave a date, amount or debit column. Otherwise the
  // fixed layout (date, description, amount) applies, and rows are read from line first itself: 0
  // when no header matched, or the rejected header line, with any lines above it skipped.
  bool headed = col.date >= 0 || col.amount >= 0 || col.debit >= 0;
  if (headed) {
    ++first;
  } else {
    col = Columns{};
    col.date = 0;
    col.description = 1;
    col.amount = 2;
  }

  for (size_t li = first; li < lines.size(); ++li) {
    std::vector<std::string> cells = splitDelimitedLine(lines[li], separator);
    // A −1 or out-of-range index reads as empty, so a short row never indexes past its cells.
    auto cell = [&](int i) -> std::string_view {
      return i >= 0 && static_cast<size_t>(i) < cells.size() ? std::string_view(cells[i]) : std::string_view();
    };
    std::string_view description = cell(col.description);
    // Without a description column, the first non-empty cell that has no other role serves as the
    // description.
    if (col.description < 0)
      for (size_t i = 0; i < cells.size(); ++i) {
        int at = static_cast<int>(i);
        if (at != col.date && at != col.amount && at != col.debit && at != col.credit && at != col.sign &&
            !cells[i].empty()) {
          description = cells[i];
          break;
        }
      }
    // Balance lines are dropped before the date is read, so they count as balance and not as
    // dateless.
    if (statement::isBalanceLine(description)) {
      out.skip(SkipReason::balance);
      continue;
    }
    bool impossible = false;
    // impossible tells a date-like cell that is no real date from a missing date, and the two are
    // counted under separate skip reasons.
    std::optional<std::string> date = parseStatementDate(cell(col.date), &impossible);
    if (!date) {
      out.skip(impossible ? SkipReason::impossibleDate : SkipReason::noDate);
      continue;
    }
    double amount = 0;
    if (col.amount >= 0) {
      amount = parseMoney(cell(col.amount));
      // Only a positive amount is flipped; an amount that is already negative stays as it is.
      if (col.sign >= 0 && amount > 0 && isDebitSign(cell(col.sign))) amount = -amount;
    } else if (col.debit >= 0 || col.credit >= 0) {
      double debit = std::abs(parseMoney(cell(col.debit))), credit = std::abs(parseMoney(cell(col.credit)));
      // A non-zero debit wins and becomes negative; otherwise the credit counts as positive, and
      // two empty cells give 0. A debit of "12,50" with an empty credit gives −12.5.
      amount = debit != 0 ? -debit : credit;
    }
    statement::addRow(out, std::move(*date), description, amount);
  }
  return out;
}

}  // namespace lorva
