// The screens' view models and the actions behind their buttons, on the example household as of
// 2026-03-10: the example itself, payable statuses, the month and home figures against the plan's own
// operations, marking paid with undo (also a linked bill, and undo when toggling back would be refused),
// removal with undo and the deferred deletion of attachments, PIN throttling and onboarding's finish.
#include <gtest/gtest.h>

#include <string>

#include "engine/api/pin_failures.h"
#include "engine/core/errors.h"
#include "engine/core/example_document.h"
#include "tests/support/engine_fixture.h"

namespace lorva {
namespace {

class Views : public testing::EngineFixture {
 protected:
  // The fixture's day is 10 March 2026. loadExample also sets the clock to noon of that day.
  Views() : EngineFixture("2026-03-10") {}
  void SetUp() override {
    EngineFixture::SetUp();
    loadExample();
  }
  // Resets both clock and document, so tests that move the clock or loop over rows can start each
  // row from the same state. The example is generated for that timestamp and day.
  void loadExample() {
    clock_->set(*parseLocalTime("2026-03-10T12:00"));
    call("replaceData",
         "{\"document\":" + json::stringify(exampleDocument("2026-03-10T12:00:00.000Z", "2026-03-10")) + "}");
  }
  // Throws when the record is missing, so a lookup of a removed record fails the test instead of
  // returning a dangling reference.
  const json::object& record(std::string_view collection, std::string_view id) {
    for (const json::value& v : json::getArray(doc(), collection))
      if (json::getText(v, "id") == id) return v.get_object();
    throw std::runtime_error("no record " + std::string(id));
  }
  bool has(std::string_view collection, std::string_view id) {
    for (const json::value& v : json::getArray(doc(), collection))
      if (json::getText(v, "id") == id) return true;
    return false;
  }
};

TEST_F(Views, ExampleHouseholdIsPlacedAroundTheCurrentMonth) {
  EXPECT_EQ(json::getArray(doc(), "institutions").size(), 6u);
  EXPECT_EQ(json::getArray(doc(), "bills").size(), 9u);
  EXPECT_EQ(json::getArray(doc(), "transactions").size(), 29u);  // 7 a month for 4 months, and the freela
  // Bills: paid for the six months before, and this month only when already due (before the 10th).
  const struct {
    const char* bill;
    bool paidThisMonth;
  } bills[] = {
      {"exemplo-aluguel", true}, {"exemplo-condominio", true}, {"exemplo-academia", false}, {"exemplo-energia", false}};
  // The paid map is keyed by "YYYY-MM": 2025-09 through 2026-02 must all be present, and 2025-08
  // is outside that six-month window.
  for (const auto& row : bills) {
    const json::object& paid = json::getObject(record("bills", row.bill), "paid");
    EXPECT_TRUE(paid.contains("2025-09") && paid.contains("2026-02")) << row.bill;
    EXPECT_FALSE(paid.contains("2025-08")) << row.bill;
    EXPECT_EQ(paid.contains("2026-03"), row.paidThisMonth) << row.bill;
  }
  // The March override of 236.4 is the amount the payable-status test expects for Energia.
  EXPECT_EQ(json::stringify(json::getObject(record("bills", "exemplo-energia"), "overrides")), R"({"2026-03":236.4})");
  // Purchases: k installments paid, plus the k-th when its day is before today's (the 10th is not).
  const struct {
    const char* purchase;
    const char* firstDue;
    size_t paid;
  } purchases[] = {{"exemplo-notebook", "2025-10-10", 5},
                   {"exemplo-geladeira", "2025-07-10", 8},
                   {"exemplo-celular-novo", "2026-01-27", 2},
                   {"exemplo-passagens", "2026-02-10", 1},
                   {"exemplo-curso", "2025-04-27", 11}};
  // Worked counts against today, 10 March. Notebook from 2025-10-10 paid Oct through Feb gives 5,
  // and 10 March is not before today. Geladeira from July gives 8. Celular from 2026-01-27 paid
  // Jan and Feb gives 2. Passagens from February gives 1. Curso from April 2025 gives 11.
  for (const auto& row : purchases) {
    EXPECT_EQ(json::getText(record("purchases", row.purchase), "firstDue"), row.firstDue) << row.purchase;
    EXPECT_EQ(json::getArray(record("purchases", row.purchase), "paid").size(), row.paid) << row.purchase;
  }
  // The same day gives the same document.
  EXPECT_EQ(json::stringify(exampleDocument("2026-03-10T12:00:00.000Z", "2026-03-10")),
            json::stringify(exampleDocument("2026-03-10T12:00:00.000Z", "2026-03-10")));
}

// The rows place Energia's due date on 15 March: the 15th reads "hoje". Only dates past it set the
// alert, and the 19th is four days late.
TEST_F(Views, PayableStatusFollowsTheDaysToTheDueDate) {
  const struct {
    const char* today;
    const char* text;
    bool alert;
  } rows[] = {{"2026-03-15", "hoje", false},
              {"2026-03-14", "amanhã", false},
              {"2026-03-16", "venceu ontem", true},
              {"2026-03-19", "venceu há 4 dias", true},
              {"2026-03-08", "em 7 dias", false}};
  for (const auto& row : rows) {
    // Only the clock moves between rows; the document stays the example loaded in SetUp.
    clock_->set(*parseLocalTime(std::string(row.today) + "T12:00"));
    json::value month = call("view.month", R"({"month":"2026-03"})");
    bool found = false;
    for (const json::value& p : month.at("bills").at("open").as_array()) {
      if (p.at("name") != "Energia") continue;
      found = true;
      EXPECT_EQ(p.at("status").at("text"), row.text) << row.today;
      EXPECT_EQ(p.at("status").at("alert").as_bool(), row.alert) << row.today;
      EXPECT_EQ(p.at("markLabel"), "Marcar paga");
      EXPECT_EQ(p.at("amount").as_double(), 236.4);
    }
    // Guards against Energia missing from the open list, which would otherwise pass silently.
    EXPECT_TRUE(found) << row.today;
  }
}

// Home, month and calendar must show the same numbers that monthSummary and leftToPay compute, not
// their own recalculations.
TEST_F(Views, FiguresAreThePlansOwn) {
  json::value summary = call("monthSummary", R"({"month":"2026-03"})");
  double left = call("leftToPay", R"({"month":"2026-03"})").to_number<double>();
  json::value home = call("view.home", R"({"month":"2026-03"})");
  json::value month = call("view.month", R"({"month":"2026-03"})");
  EXPECT_EQ(home.at("summary").at("spent"), summary.at("spent"));
  EXPECT_EQ(home.at("summary").at("paid"), summary.at("paid"));
  EXPECT_EQ(home.at("figures").at("falta").at("value").to_number<double>(), left);
  EXPECT_EQ(month.at("overview").at("left").to_number<double>(), left);
  EXPECT_EQ(month.at("overview").at("spent"), summary.at("spent"));
  EXPECT_EQ(home.at("categories").at("total"), summary.at("spent"));
  // The salary of the 5th is not marked received: no leftover, and the month says so.
  EXPECT_TRUE(home.at("leftover").is_null());
  EXPECT_TRUE(month.at("overview").at("missingIncome").as_bool());
  // Open bills are sorted by due date, with headings only where the date changes.
  std::string last;
  for (const json::value& p : month.at("bills").at("open").as_array()) {
    if (p.at("dueDate").is_null()) continue;
    std::string due(p.at("dueDate").as_string());
    EXPECT_LE(last, due);
    EXPECT_EQ(p.at("heading").is_null(), due == last);
    last = due;
  }
  // The calendar picks today and lists its items.
  json::value calendar = call("view.calendar", R"({"month":"2026-03"})");
  EXPECT_EQ(calendar.at("day").at("date"), "2026-03-10");
  EXPECT_EQ(calendar.at("day").at("heading"), "Terça-feira, 10 de março · hoje");
  EXPECT_EQ(calendar.at("grid").at("lead").to_number<int>(), 0);  // 1 March 2026 is a Sunday
}

// The cached text of a repeated call must equal the first result. After the upsert adds a 10
// expense, spent must grow by exactly 10, which proves the cache is not served across revisions.
TEST_F(Views, ViewsAreKeptPerRevision) {
  json::value first = call("view.home", R"({"month":"2026-03"})");
  EXPECT_EQ(json::stringify(first), text("view.home", R"({"month":"2026-03"})"));
  call("upsert", R"({"collection":"transactions","record":{"id":"t-new","date":"2026-03-02","description":"Pão",
                     "amount":10,"type":"expense","categoryId":"c-mercado","method":"pix"}})");
  json::value after = call("view.home", R"({"month":"2026-03"})");
  EXPECT_EQ(after.at("summary").at("spent").to_number<double>(),
            first.at("summary").at("spent").to_number<double>() + 10);
}

TEST_F(Views, MarkingPaidAndUndoRestoreTheRecords) {
  std::string before = json::stringify(record("bills", "exemplo-energia"));
  json::value r = call("togglePaidWithUndo", R"({"payable":"bill:exemplo-energia:2026-03"})");
  EXPECT_TRUE(r.at("changed").as_bool());
  EXPECT_EQ(r.at("toast").at("text"), "Energia marcada como paga.");
  EXPECT_EQ(r.at("toast").at("tone"), "success");
  EXPECT_TRUE(json::getObject(record("bills", "exemplo-energia"), "paid").contains("2026-03"));
  // The undo brings the bill back to its serialized form byte for byte, not just its March mark.
  call("undo", "{\"token\":" + json::stringify(r.at("undo")) + "}");
  EXPECT_EQ(json::stringify(record("bills", "exemplo-energia")), before);
  // A token works once.
  EXPECT_THROW(call("undo", "{\"token\":" + json::stringify(r.at("undo")) + "}"), UserError);
}

// May's rent cannot be marked on 10 March. The call returns changed false with an explaining toast
// and leaves the document byte-identical.
TEST_F(Views, HintsExplainInsteadOfChanging) {
  const struct {
    const char* key;
    const char* month;
    const char* text;
  } rows[] = {
      {"bill:exemplo-aluguel:2026-05", "2026-05",
       "Aluguel vence em 05 mai. Dá para marcar como paga a partir de 10 dias antes do vencimento."},
  };
  for (const auto& row : rows) {
    std::string before = json::stringify(doc());
    json::value r =
        call("togglePaidWithUndo", std::string(R"({"payable":")") + row.key + R"(","month":")" + row.month + "\"}");
    EXPECT_FALSE(r.at("changed").as_bool());
    EXPECT_EQ(r.at("toast").at("text"), row.text);
    EXPECT_EQ(json::stringify(doc()), before);
  }
}

// The transaction settles March's rent with settlesPaid, so the bill's paid state is tied to it.
TEST_F(Views, UnmarkingALinkedBillAsksFirstAndUndoRestoresItsLink) {
  call("upsert",
       R"({"collection":"transactions","record":{"id":"t-rent","date":"2026-03-05","description":"Pix aluguel",
       "amount":1650,"type":"expense","method":"pix","settles":"bill:exemplo-aluguel:2026-03","settlesPaid":true}})");
  std::string bill = json::stringify(record("bills", "exemplo-aluguel"));
  std::string tx = json::stringify(record("transactions", "t-rent"));
  bool offered = false;
  json::value overview = call("view.month", R"({"month":"2026-03"})");
  // Only a request with "paid":true carries the paid list, and its length must equal the count
  // shown.
  EXPECT_FALSE(overview.at("bills").as_object().contains("paidList"));  // the overview shows only the count
  json::value month = call("view.month", R"({"month":"2026-03","paid":true})");
  EXPECT_EQ(month.at("bills").at("paidCount").as_int64(),
            static_cast<std::int64_t>(month.at("bills").at("paidList").as_array().size()));
  for (const json::value& p : month.at("bills").at("paidList").as_array())
    if (p.at("name") == "Aluguel") offered = p.at("canUnmark").as_bool();
  EXPECT_TRUE(offered);
  // The first toggle only asks for confirmation and leaves the bill unchanged. The confirmed
  // toggle then unmarks it and records the released payable key on the transaction.
  json::value ask = call("togglePaidWithUndo", R"({"payable":"bill:exemplo-aluguel:2026-03"})");
  EXPECT_FALSE(ask.at("changed").as_bool());
  EXPECT_EQ(ask.at("confirm").at("title"), "Desmarcar Aluguel?");
  EXPECT_EQ(ask.at("confirm").at("text"), "O lançamento \"Pix aluguel\" volta a contar como gasto do mês.");
  EXPECT_EQ(json::stringify(record("bills", "exemplo-aluguel")), bill);
  json::value done = call("togglePaidWithUndo", R"({"payable":"bill:exemplo-aluguel:2026-03","confirmed":true})");
  EXPECT_TRUE(done.at("changed").as_bool());
  EXPECT_EQ(done.at("toast").at("text"), "Aluguel desmarcada.");
  EXPECT_EQ(json::getText(record("transactions", "t-rent"), "released"), "bill:exemplo-aluguel:2026-03");
  // Undo restores both records exactly, including removing the "released" field.
  call("undo", "{\"token\":" + json::stringify(done.at("undo")) + "}");
  EXPECT_EQ(json::stringify(record("bills", "exemplo-aluguel")), bill);
  EXPECT_EQ(json::stringify(record("transactions", "t-rent")), tx);
}

// Undo replays the saved state instead of toggling again, so it clears March's paid mark even
// though a manual toggle on an automatic-debit bill would be refused.
TEST_F(Views, UndoRestoresEvenWhenTogglingBackWouldBeRefused) {
  json::value r = call("togglePaidWithUndo", R"({"payable":"bill:exemplo-energia:2026-03"})");
  std::string token = json::stringify(r.at("undo"));
  // Meanwhile the bill became automatic: toggling it back now would be refused with a hint.
  json::object bill = record("bills", "exemplo-energia");
  // Copied from the stored record so only "method" differs in the upsert.
  json::object changed = bill;
  changed["method"] = "debito-automatico";
  call("upsert", "{\"collection\":\"bills\",\"record\":" + json::stringify(changed) + "}");
  call("undo", "{\"token\":" + token + "}");
  EXPECT_FALSE(json::getObject(record("bills", "exemplo-energia"), "paid").contains("2026-03"));
}

// The release times bound the grace. At 5000 ms the attachment is still kept after the bill is
// gone, and at 13000 ms it is deleted. releaseUndo is called even after an undo.
TEST_F(Views, RemovalWithUndoAndTheAttachmentsOfTheRemovedRecord) {
  const char* attachment = R"({"collection":"attachments","record":{"id":"a1","owner":"bill:exemplo-agua","kind":"nota",
                              "name":"conta.pdf","type":"application/pdf","size":10,"createdAt":"2026-03-10T12:00:00.000Z"}})";
  const struct {
    const char* what;
    bool undo;
    long releaseAfterMs;  // when the toast goes away
    bool billBack, attachmentKept;
  } rows[] = {
      {"undo while the toast is up", true, 0, true, true},
      {"toast gone after the grace", false, 13000, false, false},
      {"toast gone before the grace: the deletion waits", false, 5000, false, true},
  };
  for (const auto& row : rows) {
    // Each row reloads the example, which also resets the clock to noon, so one row's advance
    // cannot carry into the next.
    loadExample();
    call("upsert", attachment);
    json::value r = call("removeWithUndo", R"({"collection":"bills","id":"exemplo-agua"})");
    EXPECT_EQ(r.at("toast").at("text"), "\"Água\" excluído.") << row.what;
    std::string token = json::stringify(r.at("undo"));
    if (row.undo) call("undo", "{\"token\":" + token + "}");
    clock_->advance(row.releaseAfterMs);
    call("releaseUndo", "{\"token\":" + token + "}");
    EXPECT_EQ(has("bills", "exemplo-agua"), row.billBack) << row.what;
    EXPECT_EQ(has("attachments", "a1"), row.attachmentKept) << row.what;
  }
}

// Removing a debt with an externalId records that id in dismissedExternal. Undo must take the id
// out again as well as restore the debt.
TEST_F(Views, ImportedDebtRemovalIsRememberedAndUndoForgetsIt) {
  call(
      "upsert",
      R"({"collection":"debts","record":{"id":"d-bank","name":"Crédito pessoal","balance":100,"externalId":"ext-1"}})");
  json::value r = call("removeWithUndo", R"({"collection":"debts","id":"d-bank"})");
  EXPECT_EQ(json::stringify(json::getArray(doc(), "dismissedExternal")), R"(["ext-1"])");
  call("undo", "{\"token\":" + json::stringify(r.at("undo")) + "}");
  EXPECT_EQ(json::stringify(json::getArray(doc(), "dismissedExternal")), "[]");
  EXPECT_TRUE(has("debts", "d-bank"));
}

TEST_F(Views, PinFailuresWaitLongerFromTheThird) {
  // Seconds per consecutive failure, starting at 1: two free tries, then doubling from 30 up to
  // 480, and 900 from the eighth failure on.
  const long waits[] = {0, 0, 30, 60, 120, 240, 480, 900, 900};
  for (size_t i = 0; i < std::size(waits); ++i)
    EXPECT_EQ(api::pinWaitMs(static_cast<int>(i + 1)), waits[i] * 1000) << i + 1;
  // Sets the PIN to "1234" so the following checks have a right answer.
  call("finishOnboarding", R"({"pin":"1234"})");
  const struct {
    const char* pin;
    bool ok;
    int wait;
  } tries[] = {{"1111", false, 0}, {"2222", false, 0}, {"3333", false, 30}};
  for (const auto& t : tries) {
    json::value r = call("checkPin", std::string(R"({"pin":")") + t.pin + "\"}");
    EXPECT_EQ(r.at("ok").as_bool(), t.ok) << t.pin;
    EXPECT_EQ(r.at("wait").to_number<int>(), t.wait) << t.pin;
  }
  // While waiting, even the right PIN is not checked.
  EXPECT_FALSE(call("checkPin", R"({"pin":"1234"})").at("ok").as_bool());
  // 29001 ms into the 30 s wait leaves 999 ms, which is reported as 1 second, so the remaining
  // time rounds up.
  clock_->advance(29001);
  EXPECT_EQ(call("pinWaitSeconds").to_number<int>(), 1);
  clock_->advance(1000);
  EXPECT_TRUE(call("checkPin", R"({"pin":"1234"})").at("ok").as_bool());
  EXPECT_EQ(call("pinWaitSeconds").to_number<int>(), 0);
  // The successful check reset the counter. A single new failure then maps to the table's first
  // entry, zero wait.
  EXPECT_EQ(call("recordPinFailure").to_number<int>(), 0);  // the counter started again
}

TEST_F(Views, FinishingOnboardingRunsOnce) {
  // Starts from the default document so onboarding is not yet completed.
  json::value fresh = call("defaultDocument");
  call("replaceData", "{\"document\":" + json::stringify(fresh) + "}");
  EXPECT_TRUE(call("finishOnboarding", R"({"banks":["nubank","bb"],"otherBank":true})").at("done").as_bool());
  // The second call is refused. Its name "Outra" and bank "itau" are not applied, so the profile
  // keeps "Você" and there are three institutions from the first call.
  EXPECT_FALSE(call("finishOnboarding", R"({"banks":["itau"],"name":"Outra"})").at("done").as_bool());
  const json::object& profile = json::getObject(doc(), "profile");
  EXPECT_EQ(json::getText(profile, "name"), "Você");
  EXPECT_EQ(json::getText(profile, "incomeType"), "clt");
  EXPECT_TRUE(json::hasText(profile, "completedAt"));
  EXPECT_EQ(json::getArray(doc(), "institutions").size(), 3u);
  EXPECT_TRUE(json::isTrue(json::getObject(json::getObject(doc(), "settings"), "dalvi"), "enabled"));
  EXPECT_FALSE(json::hasText(json::getObject(doc(), "settings"), "pinHash"));
  // A PIN with a non-digit is refused with UserError even though onboarding has already finished.
  EXPECT_THROW(call("finishOnboarding", R"({"pin":"12a4"})"), UserError);
}

}  // namespace
}  // namespace lorva
