// The statement readers over any bytes: decoding gives UTF-8, and whatever CSV or OFX reading finds is a
// movement the import can store (a real day, a positive amount in cents, a type, a description in UTF-8);
// the lines left out are counted, never negative.
#include <cmath>
#include <cstdint>

#include "engine/core/dates.h"
#include "engine/core/money.h"
#include "engine/core/utf8.h"
#include "engine/import/statement.h"
#include "engine/import/text_decoding.h"
#include "tests/fuzz/fuzz_check.h"

using namespace lorva;

namespace {

void check(const ParsedStatement& parsed) {
  for (const StatementRow& row : parsed.rows) {
    fuzz::require(isDateText(row.date), "linha com data que não existe");
    fuzz::require(std::isfinite(row.amount) && row.amount > 0 && roundCents(row.amount) == row.amount,
                  "valor que não é positivo em centavos");
    fuzz::require(row.type == "expense" || row.type == "income", "tipo desconhecido");
    fuzz::require(!row.description.empty() && isValidUtf8(row.description), "descrição vazia ou fora do UTF-8");
  }
  for (int n : parsed.skipped) fuzz::require(n >= 0, "contagem negativa de linhas ignoradas");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text = decodeStatementBytes(fuzz::textOf(data, size));
  fuzz::require(isValidUtf8(text), "a decodificação não deu UTF-8");
  check(parseCsvStatement(text));
  check(parseOfxStatement(text));
  (void)isCardInvoiceCsv("extrato.csv", text);
  for (char separator : {';', ','})
    for (const std::string& field : splitDelimitedLine(text.substr(0, 4096), separator))
      fuzz::require(isValidUtf8(field), "campo fora do UTF-8");
  return 0;
}
