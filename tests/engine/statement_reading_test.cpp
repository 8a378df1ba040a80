// Reading statement files without the engine: dates as banks write them, delimited lines, the
// card-invoice layout, the bytes' encoding, and the lines each reader leaves out and why.
#include <gtest/gtest.h>

#include "engine/import/statement.h"
#include "engine/import/text_decoding.h"

namespace lorva {
namespace {

TEST(StatementReading, Dates) {
  const struct {
    const char* text;
    const char* date;  // "" when not a date
    bool impossible;
  } rows[] = {
      {"2026-12-01", "2026-12-01", false},
      {" 2026/12/01 ", "2026-12-01", false},
      {"01/12/2026", "2026-12-01", false},
      {"1.2.26", "2026-02-01", false},
      {"05-12-2026 10:31", "2026-12-05", false},
      {"20261201", "2026-12-01", false},
      {"20261201120000[-3:BRT]", "2026-12-01", false},
      {"31/02/2026", "", true},
      {"12/25/2026", "", true},
      {"05/12/226", "", true},
      {"05/12/20261", "", true},
      {"2026-13-01", "", true},
      {"29/02/2028", "2028-02-29", false},
      {"29/02/2027", "", true},
      {"01/01/1850", "", true},
      {"Total", "", false},
      {"", "", false},
      {"12/2026", "", false},
      {"2026120", "", false},
  };
  for (const auto& row : rows) {
    bool impossible = true;
    std::optional<std::string> date = parseStatementDate(row.text, &impossible);
    EXPECT_EQ(date.value_or(""), row.date) << row.text;
    EXPECT_EQ(impossible, row.impossible) << row.text;
  }
}

TEST(StatementReading, DelimitedLines) {
  const struct {
    const char* line;
    char separator;
    std::vector<std::string> fields;
  } rows[] = {
      {"a;b;c", ';', {"a", "b", "c"}},
      {" a ; \"b;c\" ;", ';', {"a", "b;c", ""}},
      {R"("Padaria ""Trigo Bom""",18,75)", ',', {"Padaria \"Trigo Bom\"", "18", "75"}},
      {R"("18,75","x")", ',', {"18,75", "x"}},
      {"", ';', {""}},
  };
  for (const auto& row : rows) EXPECT_EQ(splitDelimitedLine(row.line, row.separator), row.fields) << row.line;
}

TEST(StatementReading, CardInvoiceLayout) {
  const struct {
    const char* name;
    const char* text;
    bool card;
  } rows[] = {
      {"fatura.csv", "date,title,amount\n2026-12-01,X,1", true},
      {"fatura.csv", "\xEF\xBB\xBF  DATE , Title ,AMOUNT\r\n", true},
      {"fatura.CSV", "date,title,amount,category\n", true},
      {"fatura.OFX", "date,title,amount\n", false},
      {"extrato.csv", "date,title,amounts\n", false},
      {"extrato.csv", "data,title,amount\n", false},
      {"extrato.csv", "Data;Descrição;Valor\n", false},
  };
  for (const auto& row : rows) EXPECT_EQ(isCardInvoiceCsv(row.name, row.text), row.card) << row.text;
}

TEST(StatementReading, Encoding) {
  // Windows-1252 bytes are not UTF-8: the whole file is read as Windows-1252.
  EXPECT_EQ(decodeStatementBytes("Cr\xE9"
                                 "dito \x80 \x93"
                                 "a\x94"),
            "Crédito € “a”");
  // UTF-8 with a byte-order mark: the mark goes, the text stays, a literal U+FFFD too.
  EXPECT_EQ(decodeStatementBytes("\xEF\xBB\xBF"
                                 "Crédito \xEF\xBF\xBD"),
            "Crédito \xEF\xBF\xBD");
  // A mark before bytes that are not UTF-8 is not read as three letters.
  EXPECT_EQ(decodeStatementBytes("\xEF\xBB\xBF"
                                 "Cr\xE9"
                                 "dito"),
            "Crédito");
}

TEST(StatementReading, SkippedLinesAreCountedByReason) {
  ParsedStatement csv = parseCsvStatement(
      "Data;Descrição;Valor\n"
      "01/12/2026;SALDO ANTERIOR;100,00\n"
      "01/12/2026;s a l d o;100,00\n"
      "01/12/2026;Saldos e extratos;-3,00\n"
      "31/02/2026;Impossível;-1,00\n"
      "Total;;-4,00\n"
      "02/12/2026;Nada;0,00\n"
      "02/12/2026;Ilegível;abc\n"
      "03/12/2026;;-7,00\n");
  ASSERT_EQ(csv.rows.size(), 2u);
  EXPECT_EQ(csv.rows[0].description, "Saldos e extratos");  // not the word "saldo"
  EXPECT_EQ(csv.rows[1].description, "Lançamento");
  EXPECT_EQ(csv.skipped, (std::array<int, kSkipReasons>{2, 1, 1, 2}));

  ParsedStatement ofx = parseOfxStatement(
      "<OFX><STMTTRN><DTPOSTED>20261201<TRNAMT>0<MEMO>zero</STMTTRN>"
      "<STMTTRN><TRNAMT>-5<MEMO>sem data</STMTTRN>"
      "<STMTTRN><DTPOSTED>20261202<TRNAMT>-5,5<NAME>Nome</STMTTRN><LEDGERBAL><MEMO>depois</OFX>");
  ASSERT_EQ(ofx.rows.size(), 1u);
  EXPECT_EQ(ofx.rows[0].description, "Nome");
  EXPECT_EQ(ofx.rows[0].amount, 5.5);
  EXPECT_EQ(ofx.skipped, (std::array<int, kSkipReasons>{0, 0, 1, 1}));
}

}  // namespace
}  // namespace lorva
