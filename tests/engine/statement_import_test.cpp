// Statement import through the engine's operations on a real data file: every fixture of
// tests/fixtures/import (layouts Brazilian banks export, invented rows) read with the lines it leaves
// out and why, imported, and found whole as already there on a second import; bad files change nothing;
// the review's duplicates, invoice payments and categories; undo.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/core/errors.h"
#include "engine/sync/base64.h"
#include "tests/support/engine_fixture.h"

namespace lorva {
namespace {

// The file is read in binary so that fixtures in other encodings (the 1252 ones) reach the engine
// byte for byte. The non-empty check catches a missing fixture, which would otherwise look like an
// empty import.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(LORVA_SOURCE_DIR) + "/tests/fixtures/import/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  EXPECT_FALSE(bytes.str().empty()) << name;
  return bytes.str();
}

// The household has one bank account, one card with closing day 3 and due day 10, and one
// transaction. So transactions() starts at 1, and the bad-file test expects that count unchanged.
const char* kHousehold = R"({
  "institutions":[{"id":"conta","kind":"bank","name":"Conta"},{"id":"cartao","kind":"card","name":"Cartão",
                   "closingDay":3,"dueDay":10}],
  "transactions":[{"id":"t1","type":"expense","date":"2026-10-02","description":"padaria da esquina","amount":9,
                   "categoryId":"c-mercado"}]})";

class StatementImport : public testing::EngineFixture {
 protected:
  // The engine's today is 2026-12-14, after every fixture row dated in November and December 2026.
  StatementImport() : EngineFixture("2026-12-14") {}
  void SetUp() override {
    EngineFixture::SetUp();
    use(kHousehold);
  }

  // Builds one request: the caller's extra fields, plus fileName and the bytes in base64. The two
  // set keys overwrite any key of the same name in more.
  json::object args(const std::string& name, const std::string& bytes, json::object more = {}) {
    more["fileName"] = name;
    more["bytes"] = sync::base64Encode(bytes);
    return more;
  }
  json::value preview(const std::string& name, const std::string& bytes, json::object more = {}) {
    return api::call(*engine_, "previewStatementImport", args(name, bytes, std::move(more)));
  }
  json::value import(const std::string& name, const std::string& bytes, json::object more = {}) {
    return api::call(*engine_, "importStatement", args(name, bytes, std::move(more)));
  }
  // Counts the transactions in the current document, so a successful import shows as a rise by its
  // added count.
  size_t transactions() { return json::getArray(doc(), "transactions").size(); }
};

// Matches the table's first/last text, for example "2026-11-28 Padaria Pão Quente 12.5 expense".
// The amount goes through stringify, so 25 prints without decimals.
std::string rowText(const json::value& row) {
  return std::string(json::getText(row, "date")) + " " + std::string(json::getText(row, "description")) + " " +
         json::stringify(row.at("amount")) + " " + std::string(json::getText(row, "type"));
}

TEST_F(StatementImport, EveryFixtureReadsImportsAndIsFoundAgain) {
  const struct {
    const char* file;
    const char* institution;
    size_t rows;
    const char* first;    // date, description, amount, type of the first row
    const char* last;     // the same for the last row
    const char* ignored;  // the ignored lines' text, "" for none
    const char* summary;
  } cases[] = {
      {"cartao_digital.csv", "cartao", 5, "2026-11-28 Padaria Pão Quente 12.5 expense",
       "2026-12-03 Estorno Loja Azul 25 income", "",
       "5 encontrados · 1 pagamento da fatura desmarcado (as compras já contam)"},
      {"conta_digital.csv", "conta", 3, "2026-12-01 Compra no débito - Mercado Bom Preço 45.9 expense",
       "2026-12-02 Transferência enviada pelo Pix - Maria Silva 120 expense", "1 linha ignorada: 1 sem valor.",
       "3 encontrados"},
      {"preambulo_ponto_e_virgula.csv", "conta", 3, "2026-12-01 PAGAMENTO ALUGUEL 1234.56 expense",
       "2026-12-03 TARIFA PACOTE SERVICOS 32.9 expense", "1 linha ignorada: 1 de saldo.", "3 encontrados"},
      {"aspas_saldo_sinal.csv", "conta", 3, "2026-12-01 Pix - Enviado 18.75 expense",
       "2026-12-03 Pagamento de Boleto 187.4 expense", "2 linhas ignoradas: 2 de saldo.", "3 encontrados"},
      {"debito_credito_1252.csv", "conta", 3, "2026-12-01 Pagto Conta Água 88.15 expense",
       "2026-12-04 Compra Cartão Débito Açougue 57.3 expense", "1 linha ignorada: 1 de saldo.", "3 encontrados"},
      {"deb_cred_aaaammdd.csv", "conta", 3, "2026-12-01 COMPRA CARTAO DEBITO SUPERMERCADO 89.9 expense",
       "2026-12-04 SAQUE 24H 200 expense", "", "3 encontrados"},
      {"sem_cabecalho.csv", "", 3, "2026-12-05 PADARIA DA ESQUINA 12.5 expense", "2026-12-07 REEMBOLSO 30 income", "",
       "3 encontrados"},
      {"carteira_release_date.csv", "conta", 3, "2026-12-01 Pagamento com QR Pix Cafeteria 15 expense",
       "2026-12-04 Pagamento Conta de Luz 335 expense", "", "3 encontrados"},
      {"datas_impossiveis.csv", "", 2, "2026-12-10 FARMACIA CENTRAL 42.1 expense", "2026-12-11 CASHBACK 5 income",
       "4 linhas ignoradas: 3 com data impossível, 1 sem data.", "2 encontrados"},
      {"saida_entrada.csv", "conta", 3, "2026-12-01 Supermercado Vila 210.35 expense",
       "2026-12-03 Academia Forte 99 expense", "", "3 encontrados"},
      {"sgml_1252.ofx", "conta", 3, "2026-12-01 Compra Padaria São João 45.9 expense",
       "2026-12-04 Assinatura Música 19.99 expense", "1 linha ignorada: 1 sem valor.", "3 encontrados"},
      {"xml_v2.ofx", "conta", 2, "2026-12-01 Drogaria & Perfumaria \"Saúde\" 72.4 expense",
       "2026-12-02 Reembolso <viagem> d'Ana 150 income", "1 linha ignorada: 1 com data impossível.", "2 encontrados"},
      {"cartao_ccstmtrs.ofx", "cartao", 3, "2026-11-05 LOJA DE MOVEIS 1/4 230 expense",
       "2026-11-12 APP DE TRANSPORTE 58 expense", "",
       "3 encontrados · 1 pagamento da fatura desmarcado (as compras já contam)"},
  };
  // Each case must hold its fixture's row count, first and last row, the ignored-lines text (with
  // its per-reason counts) and the summary. It then imports everything and checks that a second
  // reading finds every row already there.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Reloading the household per case keeps rows imported by an earlier fixture from being
    // reported as duplicates here.
    use(kHousehold);
    std::string bytes = fixture(c.file);
    // fileChanged lets the card-invoice switch follow the file's layout. The last test shows that
    // without it the person's setting stands.
    json::object choice{{"institutionId", c.institution}, {"fileChanged", true}};
    json::value first = preview(c.file, bytes, choice);
    const json::array& rows = json::getArray(first, "rows");
    ASSERT_EQ(rows.size(), c.rows);
    EXPECT_EQ(rowText(rows.front()), c.first);
    EXPECT_EQ(rowText(rows.back()), c.last);
    // A null ignored field stands for no ignored lines and is compared as "".
    EXPECT_EQ(first.at("ignored").is_null() ? "" : std::string(json::getText(first, "ignored")), c.ignored);
    EXPECT_EQ(json::getText(first, "summary"), c.summary);

    // Everything, the unticked invoice payments too, so that a second reading finds every row.
    json::object all;
    // Rows are addressed by the key the preview gave them. Forcing include on each row also
    // imports the invoice payments the preview left unticked, so all c.rows are added.
    for (const json::value& row : rows) all[json::getText(row, "key")] = json::object{{"include", true}};
    // The preview's switch value is sent back, so the import reads the rows exactly as the preview
    // did.
    choice["cardInvoice"] = first.at("cardInvoice");
    json::object withEdits = choice;
    withEdits["edits"] = all;
    size_t before = transactions();
    EXPECT_EQ(json::getNumber(import(c.file, bytes, withEdits), "added"), static_cast<double>(c.rows));
    EXPECT_EQ(transactions(), before + c.rows);

    // The same choice, without edits, is used here. With every row already stored, each one must
    // come back as a duplicate and unticked.
    json::value again = preview(c.file, bytes, choice);
    for (const json::value& row : json::getArray(again, "rows")) {
      EXPECT_TRUE(row.at("duplicate").as_bool()) << rowText(row);
      EXPECT_FALSE(row.at("include").as_bool()) << rowText(row);
    }
    // With every row unticked as a duplicate, the import is refused. The unchanged revision shows
    // that the refusal wrote nothing to the store.
    std::uint64_t revision = engine_->store().revision();
    EXPECT_THROW(import(c.file, bytes, choice), UserError);
    EXPECT_EQ(engine_->store().revision(), revision);
    EXPECT_EQ(transactions(), before + c.rows);
  }
}

// An empty file, a PNG header, an OFX with an empty transaction list and a CSV holding only a
// balance line all count as no entries. Each one gets the same message from both operations.
TEST_F(StatementImport, BadFilesChangeNothing) {
  const struct {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"vazio.csv", "", "Não encontrei lançamentos nesse arquivo. Use CSV (data; descrição; valor) ou OFX."},
      {"foto.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
       "Não encontrei lançamentos nesse arquivo. Use CSV (data; descrição; valor) ou OFX."},
      {"extrato.ofx", "<OFX><BANKTRANLIST></BANKTRANLIST></OFX>",
       "Não encontrei lançamentos nesse arquivo. Use CSV (data; descrição; valor) ou OFX."},
      {"so_saldo.csv", "Data;Histórico;Valor\n01/12/2026;SALDO;10,00\n",
       "Não encontrei lançamentos nesse arquivo. Use CSV (data; descrição; valor) ou OFX."},
  };
  std::uint64_t revision = engine_->store().revision();
  for (const auto& c : cases) {
    for (const char* op : {"previewStatementImport", "importStatement"}) {
      try {
        api::call(*engine_, op, args(c.name, c.bytes));
        // Reached only when the call returned normally, which for these files is itself the
        // failure.
        ADD_FAILURE() << c.name << " " << op;
      } catch (const UserError& e) {
        EXPECT_EQ(std::string(e.what()), c.message) << c.name;
      }
    }
  }
  // Text that is not base64 is refused before any reading of the file.
  json::object badBase64{{"fileName", "a.csv"}, {"bytes", "não é base64"}};
  EXPECT_THROW(api::call(*engine_, "importStatement", badBase64), UserError);
  // An institutionId that names no institution is refused.
  EXPECT_THROW(import("sem_cabecalho.csv", fixture("sem_cabecalho.csv"), {{"institutionId", "nenhuma"}}), UserError);
  // An edit naming an unknown category refuses the whole import, not just that row.
  EXPECT_THROW(import("sem_cabecalho.csv", fixture("sem_cabecalho.csv"),
                      {{"edits", json::object{{"0", json::object{{"categoryId", "c-inexistente"}}}}}}),
               UserError);
  // The fixture has three rows, keyed "0" to "2". An edit for key "99" names no row and is
  // refused.
  EXPECT_THROW(import("sem_cabecalho.csv", fixture("sem_cabecalho.csv"),
                      {{"edits", json::object{{"99", json::object{{"include", true}}}}}}),
               UserError);
  // Across every refusal above, the store's revision did not move, and the household's single
  // transaction is still the only one.
  EXPECT_EQ(engine_->store().revision(), revision);
  EXPECT_EQ(transactions(), 1u);
}

TEST_F(StatementImport, CategoriesDuplicatesAndChoices) {
  // The history has the bakery in c-restaurantes and REEMBOLSO (an income) in c-mercado. The
  // account also holds a bank-connection restaurant expense of 64 on 2026-12-07, and another
  // account holds 12.5 with an externalId.
  use(R"({
    "institutions":[{"id":"conta","kind":"bank","name":"Conta"},{"id":"outra","kind":"bank","name":"Outra"}],
    "transactions":[
      {"id":"h","type":"expense","date":"2026-01-05","description":"Padaria da Esquina","amount":7,"categoryId":"c-restaurantes"},
      {"id":"i","type":"income","date":"2026-01-05","description":"REEMBOLSO","amount":7,"categoryId":"c-mercado"},
      {"id":"b1","type":"expense","date":"2026-12-07","description":"RESTAURANTE SABOR LTDA","amount":64,
       "institutionId":"conta","externalId":"of-1"},
      {"id":"b2","type":"expense","date":"2026-12-06","description":"Outro banco","amount":12.5,
       "institutionId":"outra","externalId":"of-2"}]})");
  std::string bytes = fixture("sem_cabecalho.csv");
  // Importing into conta makes the b1 bank-connection entry comparable, while b2 on "outra" is
  // not.
  json::value p = preview("sem_cabecalho.csv", bytes, {{"institutionId", "conta"}});
  const json::array& rows = json::getArray(p, "rows");
  ASSERT_EQ(rows.size(), 3u);
  // History ignores case; a rule names the restaurant; an income never takes a category.
  EXPECT_EQ(json::getText(rows[0], "categoryId"), "c-restaurantes");
  EXPECT_EQ(json::getText(rows[1], "categoryId"), "c-restaurantes");
  // REEMBOLSO has c-mercado in the history, yet the income row gets no category.
  EXPECT_TRUE(rows[2].at("categoryId").is_null());
  // The bank connection brought the restaurant a day later on this account; the other account's
  // movement of the same amount is not this one's.
  EXPECT_FALSE(rows[0].at("duplicate").as_bool());
  EXPECT_TRUE(rows[1].at("duplicate").as_bool());
  // The summary counts the single duplicate, which starts unticked.
  EXPECT_EQ(json::getText(p, "summary"), "3 encontrados · 1 já lançado (desmarcado)");

  // The person's choices: a category for the income is ignored, the bakery gets another one.
  json::object edits{{"2", json::object{{"categoryId", "c-mercado"}}},
                     {"0", json::object{{"categoryId", "c-mercado"}}}};
  json::value done = import("sem_cabecalho.csv", bytes, {{"institutionId", "conta"}, {"edits", edits}});
  // Only 2 of 3 rows are imported because the duplicate stays unticked: 4 existing transactions
  // plus 2 gives the 6 below.
  EXPECT_EQ(json::getText(done.at("toast"), "text"), "2 lançamentos importados.");
  const json::array& txs = json::getArray(doc(), "transactions");
  ASSERT_EQ(txs.size(), 6u);
  // txs[4] is the bakery with the person's category, and it takes the account chosen for the
  // import.
  EXPECT_EQ(json::stringify(txs[4]).find("\"categoryId\":\"c-mercado\"") != std::string::npos, true);
  EXPECT_EQ(json::getText(txs[4], "institutionId"), "conta");
  // The imported income carries neither a category nor an externalId.
  EXPECT_FALSE(txs[5].as_object().contains("categoryId"));
  EXPECT_FALSE(txs[5].as_object().contains("externalId"));

  // Undo takes exactly the imported rows away.
  call("undo", "{\"token\":\"" + std::string(json::getText(done, "undo")) + "\"}");
  // Undo removes both imported rows, bringing the count from 6 back to 4.
  EXPECT_EQ(transactions(), 4u);
}

TEST_F(StatementImport, CardPaymentNoticeOnAnAccount) {
  std::string bytes = "Data;Descrição;Valor\n01/12/2026;PGTO FATURA CARTAO;-900,00\n02/12/2026;Mercado;-10,00\n";
  // A file with an invoice payment ("PGTO FATURA CARTAO") raises the notice only when it goes into
  // a bank account. Going into the card or into no institution does not raise it.
  EXPECT_TRUE(preview("a.csv", bytes, {{"institutionId", "conta"}}).at("cardPaymentNotice").as_bool());
  EXPECT_FALSE(preview("a.csv", bytes, {{"institutionId", "cartao"}}).at("cardPaymentNotice").as_bool());
  EXPECT_FALSE(preview("a.csv", bytes).at("cardPaymentNotice").as_bool());
}

TEST_F(StatementImport, TheSwitchFollowsTheLayoutOnlyWhenTheFileChanges) {
  std::string card = fixture("cartao_digital.csv");
  // With fileChanged, the card layout turns the switch on by itself.
  EXPECT_TRUE(preview("f.csv", card, {{"fileChanged", true}}).at("cardInvoice").as_bool());
  // Turned off by the person afterwards: the purchases stay as the file has them.
  json::value off = preview("f.csv", card, {{"cardInvoice", false}});
  // Without fileChanged, the false sent by the person is kept. The first row, read as an expense
  // of 12.5 with the switch on, then comes back as income.
  EXPECT_FALSE(off.at("cardInvoice").as_bool());
  EXPECT_EQ(json::getText(json::getArray(off, "rows")[0], "type"), "income");
  // Another layout keeps the switch where it was.
  EXPECT_TRUE(preview("g.csv", fixture("sem_cabecalho.csv"), {{"cardInvoice", true}, {"fileChanged", true}})
                  .at("cardInvoice")
                  .as_bool());
}

}  // namespace
}  // namespace lorva
