// The data check's last two lines: bills marked paid by hand whose payment is in the statement but not
// linked, and Open Finance connections whose bank stopped updating (more than 36 hours).
#include <gtest/gtest.h>

#include "engine/api/views/data_checks.h"
#include "engine/platform/clock.h"
#include "tests/support/test_engine.h"

namespace lorva {
namespace {

using testing::TestEngine;

// Runs dataChecks and returns the entry with the given key, or null when there is none, which lets
// a test assert that a line is absent.
json::value checkOf(TestEngine& t, std::string_view key) {
  json::value checks = t.call("dataChecks");
  for (const json::value& c : checks.as_array())
    if (json::getText(c, "key") == key) return c;
  return nullptr;
}

// A check's text is a list of pieces, and joining each piece's t field gives the whole sentence.
std::string textOf(const json::value& check) {
  std::string out;
  for (const json::value& piece : json::getArray(check, "text")) out += json::getText(piece, "t");
  return out;
}

TEST(DataCheckItems, StaleConnectionsAreNamedWithTheLargestAge) {
  std::int64_t now = *parseLocalTime("2026-03-10T12:00:00");
  struct Case {
    const char* name;
    const char* items;
    std::optional<std::string> text;
  };
  // The first two cases sit on the boundary: 36 hours before now is 2026-03-09T00:00, which is
  // still fresh, while one minute earlier is stale and shown as 1 day. In the third, the catalogue
  // name is used over a record's own name, a generic brand uses its own name, and the unnamed
  // record is "Uma conexão". Itaú is named once, and the fresh and unreadable dates are left out.
  // The oldest age is from 03-01T10:00, 9 days and 2 hours, shown as 9 days.
  const Case cases[] = {
      {"exactly 36 hours is still fresh", R"([{"brand":"nubank","bankUpdatedAt":"2026-03-09T00:00:00"}])",
       std::nullopt},
      {"36 hours and a minute is stale", R"([{"brand":"nubank","bankUpdatedAt":"2026-03-08T23:59:00"}])",
       "Nubank está sem atualizar no Meu Pluggy há 1 dia."},
      {"several: catalogue name, own name, unnamed; each once; the oldest age",
       R"([{"brand":"itau","name":"Minha conta","bankUpdatedAt":"2026-03-05T08:00:00"},
           {"brand":"generic","name":"Cooperativa","bankUpdatedAt":"2026-03-07T10:00:00"},
           {"brand":"itau","bankUpdatedAt":"2026-03-01T10:00:00"},
           {"bankUpdatedAt":"2026-03-08T10:00:00"},
           {"brand":"inter","bankUpdatedAt":"2026-03-10T10:00:00"},
           {"brand":"bb","bankUpdatedAt":"ontem"}])",
       "Itaú, Cooperativa e Uma conexão estão sem atualizar no Meu Pluggy há até 9 dias."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The document holds only settings.openFinance.items.
    json::value doc =
        json::object{{"settings", json::object{{"openFinance", json::object{{"items", json::parse(c.items)}}}}}};
    EXPECT_EQ(views::staleConnectionsText(doc, now), c.text);
  }
}

// With no connection the openFinance line is absent. A connection updated four hours earlier gives
// ok, the all-fresh sentence and the route to the connections page.
TEST(DataCheckItems, OpenFinanceLineOnlyWithConnections) {
  TestEngine t(json::object{}, "2026-03-10T12:00");
  EXPECT_TRUE(checkOf(t, "openFinance").is_null());
  t.call("setSettings", json::object{{"patch", json::parse(R"({"openFinance": {"items": [
                          {"id": "x", "brand": "nubank", "bankUpdatedAt": "2026-03-10T08:00:00"}]}})")}});
  json::value fresh = checkOf(t, "openFinance");
  EXPECT_EQ(json::getText(fresh, "status"), "ok");
  EXPECT_EQ(textOf(fresh), "Todos os bancos conectados atualizaram há pouco.");
  EXPECT_EQ(json::getText(fresh, "route"), "/open-finance");
}

TEST(DataCheckItems, PaidByHandWithTheirPaymentUnlinked) {
  // Every bill is marked paid for 2026-03 on 03-05 at the Itaú account. pix builds an expense with
  // that date and institution and a chosen amount, a candidate for the check.
  const char* bill = R"({"id": "%s", "name": "%s", "amount": %d, "dueDay": 5, "recurrence": "monthly",
      "start": "2026-01", "categoryId": "c-casa", "institutionId": "itau", "overrides": {},
      "paid": {"2026-03": "2026-03-05"}})";
  auto billOf = [&](const char* id, const char* name, int amount) {
    // 512 bytes hold the template with the short ids and names used here.
    char out[512];
    std::snprintf(out, sizeof out, bill, id, name, amount);
    return std::string(out);
  };
  auto pix = [](const char* id, const char* description, int amount) {
    return std::string(R"({"id": ")") + id + R"(", "date": "2026-03-05", "description": ")" + description +
           R"(", "amount": )" + std::to_string(amount) + R"(, "type": "expense", "institutionId": "itau"})";
  };
  auto household = [](const std::string& bills, const std::string& transactions) {
    return json::parse(R"({"institutions": [{"id": "itau", "name": "Itaú", "kind": "bank", "brand": "itau"}],
      "categories": [{"id": "c-casa", "name": "Casa", "group": "essenciais"}],
      "bills": [)" + bills +
                       R"(], "transactions": [)" + transactions + "]}");
  };
  struct Case {
    const char* name;
    json::value document;
    const char* status;
    std::string text;
  };
  // No expense gives ok; a matching unlinked expense gives warn with the bill's name. With four
  // such bills, three are named and the rest counted as "e mais 1".
  const Case cases[] = {
      {"no payment in the statement: nothing to link", household(billOf("al", "Aluguel", 1800), ""), "ok",
       "Toda conta marcada como paga tem o pagamento ligado ou não tem candidato."},
      {"the payment is there, unlinked", household(billOf("al", "Aluguel", 1800), pix("a", "Pix aluguel", 1800)),
       "warn", "Aluguel: marcadas como pagas, mas o lançamento do pagamento não está ligado a elas."},
      {"up to three names, then how many more",
       household(billOf("a1", "Aluguel", 1800) + "," + billOf("a2", "Escola", 900) + "," +
                     billOf("a3", "Academia", 120) + "," + billOf("a4", "Diarista", 300),
                 pix("a", "Pix aluguel", 1800) + "," + pix("b", "Pix escola", 900) + "," +
                     pix("c", "Pix academia", 120) + "," + pix("d", "Pix diarista", 300)),
       "warn",
       "Aluguel, Escola, Academia e mais 1: marcadas como pagas, mas o lançamento do pagamento não está ligado a "
       "elas."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh engine per case, and replaceData swaps in the whole document, so no case sees
    // another's bills.
    TestEngine t(json::object{}, "2026-03-10T12:00");
    t.call("replaceData", json::object{{"document", c.document}});
    json::value check = checkOf(t, "paidLinks");
    EXPECT_EQ(json::getText(check, "status"), c.status);
    EXPECT_EQ(textOf(check), c.text);
    EXPECT_EQ(json::getText(check, "route"), "/mes?ver=contas");
  }
}

}  // namespace
}  // namespace lorva
