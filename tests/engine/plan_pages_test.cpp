// The income, budget and goals pages as of 2026-03-10: the 13th summary line, goalPlan, the reserve's
// months and average expenses, the split presets and their sums, two goals marked as the reserve, the
// month dialog's two thresholds, the INSS that follows the gross, an income with received months ended
// instead of deleted, limits and the cushion with undo, and moving money in and out of a goal.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/errors.h"
#include "engine/plan/allowance.h"
#include "tests/support/engine_fixture.h"

namespace lorva {
namespace {

// Money as formatMoney writes it: a no-break space after "R$".
std::string nbsp(std::string text) {
  // The search resumes at the replaced spot, where the text no longer reads "R$ ", so each
  // occurrence is replaced once and the loop ends.
  for (size_t at = text.find("R$ "); at != std::string::npos; at = text.find("R$ ", at))
    text.replace(at, 3, "R$\u00a0");
  return text;
}

// Every test starts from the engine's default document, loaded in SetUp, on the day 2026-03-10.
class PlanPages : public testing::EngineFixture {
 protected:
  PlanPages() : EngineFixture("2026-03-10") {}
  void SetUp() override {
    EngineFixture::SetUp();
    use(json::stringify(call("defaultDocument")));
  }
  // Builds the upsert arguments by joining text, so record must already be JSON text.
  void put(std::string_view collection, std::string_view record) {
    call("upsert", "{\"collection\":\"" + std::string(collection) + "\",\"record\":" + std::string(record) + "}");
  }
  // Returns the first record in the collection with that id, or nullptr when there is none; tests
  // use nullptr to show a record was deleted.
  const json::value* find(std::string_view collection, std::string_view id) {
    for (const json::value& v : json::getArray(doc(), collection))
      if (json::getText(v, "id") == id) return &v;
    return nullptr;
  }
  std::string toastOf(const json::value& answer) {
    return std::string(json::getText(json::getObject(answer, "toast"), "text"));
  }
  // Calls undo with the token from an earlier answer's "undo" field.
  std::string undo(const json::value& answer) {
    return text("undo", "{\"token\":\"" + std::string(json::getText(answer, "undo")) + "\"}");
  }
  // Gives the UserError message when the call is refused, and an empty text when it succeeds. Any
  // other exception is not caught here.
  std::string refusal(std::string_view op, std::string_view args) {
    try {
      call(op, args);
    } catch (const UserError& e) {
      return e.what();
    }
    return "";
  }
  const json::object& settings() { return json::getObject(doc(), "settings"); }
};

TEST_F(PlanPages, ThirteenthSummaryLine) {
  // A first part already received for the income with id "received", with a net override of 700.
  // This is why that row's first part reads 700,00 instead of 750,00.
  put("incomes",
      R"({"id": "13-received-2026-1", "name": "13º salário 2026 · 1ª parcela", "gross": 750, "start": "2026-11",
      "end": "2026-11", "payRule": "fixed", "day": 30, "netOverrides": {"2026-11": 700},
      "received": {"2026-11": "2026-11-30"}, "thirteenth": {"of": "received", "year": 2026, "part": 1}})");
  // Each income is sent to incomeFormFacts for March, and its thirteenthLine text is compared. For
  // a hire on 2026-06-10, June through December gives 7/12 of 3000, or 1750 gross. The second part
  // is what is left after the first, 1750 minus 750. Without a hire date, an income ending before
  // December, or no month with 15 or more days worked, the line explains itself. An internship
  // gives a null line.
  const struct {
    const char* income;
    const char* line;  // empty: no line at all
  } rows[] = {
      {R"({"id": "a", "employment": "clt", "hiredAt": "2026-06-10", "gross": 3000, "start": "2026-06"})",
       "13º de 2026: R$ 1.750,00 bruto (7/12 do salário) · 1ª parcela R$ 750,00 até 30/11 · 2ª parcela R$ 1.000,00 "
       "até 20/12"},
      {R"({"id": "b", "employment": "clt", "hiredAt": "2026-06-10", "gross": 3000, "start": "2026-06",
          "deductions": [{"name": "INSS", "mode": "fixed", "value": 253.41}]})",
       "13º de 2026: R$ 1.750,00 bruto (7/12 do salário) · 1ª parcela R$ 750,00 até 30/11 · 2ª parcela R$ 865,27 "
       "até 20/12 (descontos estimados)"},
      {R"({"id": "received", "employment": "clt", "hiredAt": "2026-06-10", "gross": 3000, "start": "2026-06"})",
       "13º de 2026: R$ 1.750,00 bruto (7/12 do salário) · 1ª parcela R$ 700,00 até 30/11 · 2ª parcela R$ 1.000,00 "
       "até 20/12"},
      {R"({"id": "c", "employment": "aposentado", "hiredAt": "2010-01-01", "gross": 2400, "start": "2020-01"})",
       "13º de 2026: R$ 2.400,00 bruto (12/12 do salário) · 1ª parcela R$ 1.200,00 até 20/04 · 2ª parcela "
       "R$ 1.200,00 até 20/05"},
      {R"({"id": "d", "employment": "clt", "gross": 3000, "start": "2026-01"})",
       "Informe a data de admissão para o app prever o 13º."},
      {R"({"id": "e", "employment": "clt", "hiredAt": "2020-01-01", "gross": 3000, "start": "2020-01", "end": "2026-10"})",
       "Sem parcelas de 13º em 2026: a renda termina antes de dezembro (o proporcional vem na rescisão)."},
      {R"({"id": "f", "employment": "servidor", "hiredAt": "2026-12-20", "gross": 3000, "start": "2026-12"})",
       "Sem 13º em 2026: nenhum mês com 15 dias ou mais de trabalho."},
      {R"({"id": "g", "employment": "estagio", "hiredAt": "2026-01-01", "gross": 1500, "start": "2026-01"})", ""},
  };
  for (const auto& row : rows) {
    std::string expected = nbsp(row.line);
    json::value facts = call("incomeFormFacts", std::string("{\"income\":") + row.income + ",\"month\":\"2026-03\"}");
    const json::value& line = facts.at("thirteenthLine");
    // A null line stands for no line at all and compares as the empty text.
    std::string got = line.is_null() ? "" : segmentsText(json::getArray(line, "parts"));
    EXPECT_EQ(got, expected) << row.income;
  }
}

// Months are counted from the viewed month through the deadline, both included. March to December
// gives 10 months, so (9000 − 3100) / 10 = 590. A deadline this month gives 1 month. Saving past
// the target gives 0 a month. 1000 over 3 months is rounded to 333.33. A past deadline or no
// deadline gives null.
TEST_F(PlanPages, GoalPlanNeedsADeadlineFromThisMonthOn) {
  const struct {
    const char* goal;
    const char* plan;
  } rows[] = {
      {R"({"target": 9000, "saved": 3100, "deadline": "2026-12"})", R"({"months":10,"perMonth":590})"},
      {R"({"target": 1000, "saved": 400, "deadline": "2026-03"})", R"({"months":1,"perMonth":600})"},
      {R"({"target": 1000, "saved": 1200, "deadline": "2026-06"})", R"({"months":4,"perMonth":0})"},
      {R"({"target": 1000, "saved": 0, "deadline": "2026-05"})", R"({"months":3,"perMonth":333.33})"},
      {R"({"target": 1000, "saved": 0, "deadline": "2026-02"})", "null"},
      {R"({"target": 1000, "saved": 0})", "null"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(text("goalPlan", std::string("{\"goal\":") + row.goal + ",\"month\":\"2026-03\"}"), row.plan) << row.goal;
}

// For the pj profile with two dependents, a stored month count is used only when emergencyCustom
// marks it as the person's choice. Without the flag it is ignored and the profile's 14 holds.
TEST_F(PlanPages, ReserveMonthsFollowTheProfileUntilTheUserChooses) {
  const struct {
    const char* profile;
    const char* settings;
    int months;
  } rows[] = {
      {R"({"incomeType": "pj", "dependents": 2})", "{}", 14},
      {R"({"incomeType": "pj", "dependents": 2})", R"({"emergencyMonths": 6, "emergencyCustom": true})", 6},
      {R"({"incomeType": "pj", "dependents": 2})", R"({"emergencyMonths": 6})", 14},
      {R"({"incomeType": "clt"})", R"({"emergencyMonths": 9})", 9},
      {R"({"incomeType": "servidor", "dependents": 5})", "{}", 6},
      {R"({"incomeType": "estudante"})", "{}", 3},
      {R"({"incomeType": "outro"})", "{}", 6},
  };
  for (const auto& row : rows) {
    // Each row starts again from the default document, replaces its profile and writes the row's
    // settings keys over the default settings.
    json::value d = call("defaultDocument");
    d.as_object()["profile"] = json::parse(row.profile);
    json::value patch = json::parse(row.settings);
    for (const auto& kv : patch.as_object()) d.as_object()["settings"].as_object()[kv.key()] = kv.value();
    use(json::stringify(d));
    EXPECT_EQ(text("emergencyMonthsFor"), std::to_string(row.months)) << row.profile << row.settings;
  }
  // Choosing the months stores them as the person's own, clamped to 1..24.
  call("setEmergencyMonths", R"({"months": 30})");
  // The asked-for 30 is stored as 24, the top of the range.
  EXPECT_EQ(json::stringify(settings().at("emergencyMonths")), "24");
  EXPECT_TRUE(json::isTrue(settings(), "emergencyCustom"));
}

// March alone has an expense, so the average falls back to this month's 250. Once January (300)
// and February (500) have expenses, the result is (300 + 500) / 2 = 400.
TEST_F(PlanPages, AverageExpensesFallBackToThisMonth) {
  put("transactions",
      R"({"id": "t1", "type": "expense", "amount": 250, "date": "2026-03-02", "description": "Mercado"})");
  EXPECT_EQ(text("averageExpenses"), "250");
  put("transactions",
      R"({"id": "t2", "type": "expense", "amount": 300, "date": "2026-01-15", "description": "Mercado"})");
  put("transactions",
      R"({"id": "t3", "type": "expense", "amount": 500, "date": "2026-02-15", "description": "Mercado"})");
  put("transactions", R"({"id": "t4", "type": "expense", "amount": 999, "date": "2025-11-15", "description": "Fora"})");
  EXPECT_EQ(text("averageExpenses"), "400");  // January and February; December had none, November is too far
}

// Each preset stores its split under settings.budget and names itself in the toast and in the
// budget view's title. The preset list then marks only that preset as current.
TEST_F(PlanPages, SplitPresetsAndTheirSums) {
  const struct {
    const char* preset;
    const char* budget;
  } presets[] = {{"50/30/20", R"({"essenciais":50,"lazer":30,"futuro":20})"},
                 {"60/20/20", R"({"essenciais":60,"lazer":20,"futuro":20})"},
                 {"70/20/10", R"({"essenciais":70,"lazer":20,"futuro":10})"},
                 {"50/20/30", R"({"essenciais":50,"lazer":20,"futuro":30})"}};
  for (const auto& row : presets) {
    json::value answer = call("setBudgetSplit", std::string("{\"preset\":\"") + row.preset + "\"}");
    EXPECT_EQ(toastOf(answer), std::string("Divisão ") + row.preset + " aplicada.");
    EXPECT_EQ(json::stringify(settings().at("budget")), row.budget);
    json::value view = call("view.budget", R"({"month": "2026-03"})");
    EXPECT_EQ(json::getText(view, "title"), std::string("Orçamento ") + row.preset);
    for (const json::value& p : json::getArray(view, "presets"))
      EXPECT_EQ(json::getBool(p, "current"), json::getText(p, "name") == row.preset) << row.preset;
  }
  // Undo of a preset puts the split before it back.
  json::value answer = call("setBudgetSplit", R"({"preset": "60/20/20"})");
  undo(answer);
  // The last preset in the loop was 50/20/30, so undoing the later 60/20/20 puts that split back.
  EXPECT_EQ(json::stringify(settings().at("budget")), presets[3].budget);

  // An explicit split with no preset: over 100% the note says how many points to take off, using
  // the singular for 1. Under 100% it says what is missing. Exactly 100% gives a null note.
  const struct {
    const char* split;
    const char* note;
  } sums[] = {{R"({"essenciais": 60, "lazer": 30, "futuro": 20})", "A soma está em 110%: tire 10 pontos."},
              {R"({"essenciais": 50, "lazer": 30, "futuro": 19})", "A soma está em 99%: faltam 1%."},
              {R"({"essenciais": 50, "lazer": 30, "futuro": 21})", "A soma está em 101%: tire 1 ponto."},
              {R"({"essenciais": 50, "lazer": 30, "futuro": 20})", ""}};
  for (const auto& row : sums) {
    call("setBudgetSplit", row.split);
    json::value view = call("view.budget", R"({"month": "2026-03"})");
    const json::value& note = view.at("split").at("note");
    EXPECT_EQ(note.is_null() ? "" : std::string(note.as_string()), row.note) << row.split;
  }
  // One percentage above 100 is refused, and so is a preset name outside the four known ones.
  EXPECT_EQ(refusal("setBudgetSplit", R"({"lazer": 101})"), "A porcentagem vai de 0 a 100.");
  EXPECT_EQ(refusal("setBudgetSplit", R"({"preset": "10/10/80"})"), "Divisão desconhecida: 10/10/80.");
}

// With no income in March, the 300 contribution to the investment still shows as spending in the
// third group, "Aportes e metas". Every group's limit line says it needs the income, and a notice
// asks for March's income.
TEST_F(PlanPages, AMonthWithoutIncomeNeedsTheIncomeForEveryLimit) {
  put("investments", R"({"id": "i1", "name": "CDB", "balance": 1000,
      "contributions": [{"id": "c1", "date": "2026-03-05", "amount": 300}]})");
  json::value view = call("view.budget", R"({"month": "2026-03"})");
  for (const json::value& g : json::getArray(view, "groups")) {
    std::string line = segmentsText(json::getArray(g, "limitLine"));
    EXPECT_TRUE(line.ends_with(": precisa da renda")) << line;
  }
  EXPECT_EQ(json::stringify(json::getArray(view.at("groups").at(2), "lines")),
            R"([{"name":"Aportes e metas","value":300}])");
  EXPECT_EQ(json::getText(view.at("notice"), "title"), "Lance a renda de março para ver os limites");
  EXPECT_EQ(
      json::getText(view.at("notice"), "text"),
      "Nenhuma renda lançada em março. Sem ela, o app mostra o que já saiu em cada grupo, mas não sabe o limite.");
}

TEST_F(PlanPages, LimitsAndCushionChangeOnlyWhatTheyShould) {
  // A limit of zero is refused rather than read as a removal, and nothing is written to settings.
  EXPECT_EQ(refusal("setCategoryLimit", R"({"category": "c-lazer", "limit": 0})"),
            "Para tirar o limite, use a lixeira.");
  EXPECT_FALSE(settings().contains("categoryLimits"));
  call("setCategoryLimit", R"({"category": "c-lazer", "limit": 300})");
  call("setCategoryLimit", R"({"category": "c-mercado", "limit": 900})");
  json::value view = call("view.budget", R"({"month": "2026-03"})");
  EXPECT_EQ(json::getText(view.at("limits"), "defaultCategory"), "c-moradia");  // the first without a limit
  json::value answer = call("removeCategoryLimit", R"({"category": "c-lazer"})");
  EXPECT_EQ(toastOf(answer), "Limite de Lazer removido.");
  EXPECT_EQ(json::stringify(settings().at("categoryLimits")), R"({"c-mercado":900})");
  call("removeCategoryLimit", R"({"category": "c-mercado"})");
  EXPECT_FALSE(settings().contains("categoryLimits"));  // the last one takes the setting with it
  // This undoes the first removal, the one of c-lazer, yet both limits come back. Undo restores
  // the categoryLimits setting as it was before that removal, so c-mercado returns with it.
  undo(answer);
  EXPECT_EQ(json::stringify(settings().at("categoryLimits")), R"({"c-lazer":300,"c-mercado":900})");

  call("setSpendCushion", R"({"value": 150})");
  EXPECT_EQ(json::stringify(settings().at("spendCushion")), "150");
  // 150.004 rounds to the stored 150, so nothing changes and the answer says so.
  EXPECT_EQ(text("setSpendCushion", R"({"value": 150.004})"), R"({"changed":false})");
  call("setSpendCushion", R"({"value": 0})");
  // A cushion of zero removes the setting instead of storing 0; a negative cushion is refused.
  EXPECT_FALSE(settings().contains("spendCushion"));
  EXPECT_EQ(refusal("setSpendCushion", R"({"value": -1})"), "Informe uma folga de zero para cima.");
}

// Two goals carry the emergency flag; only the first one put, r1, counts as the reserve.
TEST_F(PlanPages, TwoGoalsMarkedAsTheReserve) {
  put("goals", R"({"id": "r1", "name": "Reserva", "target": 10000, "saved": 2000, "emergency": true})");
  put("goals", R"({"id": "v", "name": "Viagem", "target": 5000, "saved": 100, "deadline": "2026-12"})");
  put("goals", R"({"id": "r2", "name": "Reserva do celular", "target": 8000, "saved": 500, "emergency": true})");
  put("transactions",
      R"({"id": "t1", "type": "expense", "amount": 1000, "date": "2026-02-10", "description": "Mercado"})");
  json::value view = call("view.goals");
  std::string order;
  for (const json::value& c : json::getArray(view, "cards"))
    order += std::string(json::getText(c, "id")) + (json::getBool(c, "reserve") ? "*" : "") + " ";
  // The reserve card comes last and is the only one marked. r2 is ordered with the common goals,
  // after v.
  EXPECT_EQ(order, "v r2 r1* ");
  EXPECT_EQ(json::getText(view, "duplicateNote"),
            "Há 2 metas marcadas como reserva de emergência. A primeira, \"Reserva\", conta como a reserva; as outras "
            "aparecem como metas comuns.");
  EXPECT_EQ(json::getText(view.at("reserve"), "id"), "r1");
  // The suggested target is written only to r1, the goal that counts as the reserve. r2 keeps its
  // 8000, and undo restores r1's 10000.
  json::value answer = call("useSuggestedTarget");
  EXPECT_EQ(toastOf(answer), nbsp("Alvo da reserva: R$ 6.000,00."));
  EXPECT_EQ(json::getNumber(*find("goals", "r1"), "target"), 6000);
  EXPECT_EQ(json::getNumber(*find("goals", "r2"), "target"), 8000);
  undo(answer);
  EXPECT_EQ(json::getNumber(*find("goals", "r1"), "target"), 10000);
}

TEST_F(PlanPages, GoalCardsSayWhatIsMissing) {
  put("goals", R"({"id": "a", "name": "Agora", "target": 1000, "saved": 400, "deadline": "2026-03"})");
  put("goals", R"({"id": "b", "name": "Passou", "target": 1000, "saved": 400, "deadline": "2026-01"})");
  put("goals", R"({"id": "c", "name": "Aberta", "target": 1000, "saved": 400})");
  put("goals", R"({"id": "d", "name": "Feita", "target": 1000, "saved": 1000, "deadline": "2027-01"})");
  // Rows follow the order the goals were put in. Each card's badge tone and status text are
  // compared; column 0 is not read by the loop below. A deadline this month counts as 1 month
  // left. A past deadline or no deadline gives no monthly value, and a goal at its target is
  // reached.
  const char* expected[][3] = {
      {"Faltam", "alert", "Falta 1 mês, contando março de 2026 (de março de 2026 a março de 2026)."},
      {"", "alert",
       "O prazo (janeiro de 2026) passou e faltam R$ 600,00. Ajuste o prazo para ver quanto guardar por mês."},
      {"", "neutral",
       "Sem prazo, não há valor mensal. Faltam R$ 600,00. Defina uma data para ver quanto guardar por mês."},
      {"", "primary", "Meta atingida."},
  };
  json::value view = call("view.goals");
  const json::array& cards = json::getArray(view, "cards");
  ASSERT_EQ(cards.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(json::getText(cards[i].at("badge"), "tone"), expected[i][1]) << i;
    EXPECT_EQ(segmentsText(json::getArray(cards[i].at("status"), "parts")), nbsp(expected[i][2])) << i;
  }
  // With one month left, the monthly value is the whole 1000 − 400 = 600.
  EXPECT_EQ(json::getNumber(cards[0].at("status"), "value"), 600);
}

TEST_F(PlanPages, MovingMoneyInAndOutOfAGoal) {
  put("goals", R"({"id": "g", "name": "Viagem", "target": 5000, "saved": 120.5})");
  // Withdrawing one cent more than the 120.50 saved is refused, and a zero amount is refused for
  // either mode.
  EXPECT_EQ(refusal("moveGoal", R"({"goal": "g", "mode": "retirar", "amount": 120.51})"),
            nbsp("Você só tem R$ 120,50 guardado"));
  EXPECT_EQ(refusal("moveGoal", R"({"goal": "g", "mode": "guardar", "amount": 0})"), "Informe o valor");
  EXPECT_EQ(toastOf(call("moveGoal", R"({"goal": "g", "mode": "retirar", "amount": 120.5})")),
            nbsp("R$ 120,50 retirado de Viagem."));
  // Withdrawing exactly what was saved leaves the goal at zero.
  EXPECT_EQ(json::getNumber(*find("goals", "g"), "saved"), 0);
  json::value answer = call("moveGoal", R"({"goal": "g", "mode": "guardar", "amount": 80})");
  EXPECT_EQ(toastOf(answer), nbsp("R$ 80,00 guardado em Viagem."));
  // Undoing the 80 deposit takes saved back to 0, its value after the withdrawal.
  undo(answer);
  EXPECT_EQ(json::getNumber(*find("goals", "g"), "saved"), 0);
}

TEST_F(PlanPages, GoalEditorChecksBeforeSaving) {
  // A name of only spaces counts as empty. The errors come back together in field order, and
  // nothing is saved.
  EXPECT_EQ(
      text("saveGoal", R"({"goal": {"name": "  ", "target": 0}})"),
      R"({"errors":[{"field":"name","message":"Informe o nome da meta"},{"field":"target","message":"Informe o valor alvo"}]})");
  EXPECT_TRUE(json::getArray(doc(), "goals").empty());
  json::value answer =
      call("saveGoal", R"({"goal": {"name": " Carro ", "target": 20000, "saved": 0, "deadline": "2027-03",
      "icon": "car", "color": "#a8743f"}})");
  EXPECT_EQ(toastOf(answer), "Meta \"Carro\" criada.");
  const json::value& saved = *find("goals", json::getText(answer, "id"));
  // The stored name is trimmed of the spaces around " Carro ".
  EXPECT_EQ(json::getText(saved, "name"), "Carro");
}

// Adds a bank and a 5000 salary with a 10% IRRF deduction, so the planned net for each month is
// 4500.
class IncomePage : public PlanPages {
 protected:
  void SetUp() override {
    PlanPages::SetUp();
    put("institutions", R"({"id": "bb", "name": "Conta BB", "kind": "bank"})");
    put("incomes", R"({"id": "s", "name": "Salário", "gross": 5000, "payRule": "fixed", "day": 5, "start": "2025-01",
        "institutionId": "bb", "deductions": [{"id": "d1", "name": "IRRF", "mode": "percent", "value": 10}]})");
  }
};

TEST_F(IncomePage, MonthDialogThresholds) {
  // Planned net 4,500.00.
  const struct {
    const char* args;
    const char* toast;  // empty: nothing saved
    const char* overrideAfter;
  } rows[] = {
      {R"({"value": 4500})", "", "{}"},
      {R"({"value": 4200})", "Salário em março de 2026: valor ajustado para R$ 4.200,00.", R"({"2026-03":4200})"},
      {R"({"value": 4200.004})", "", R"({"2026-03":4200})"},
      {R"({"value": 4500.004})", "Salário em março de 2026: voltou ao valor previsto.", "{}"},
      {R"({"value": 4300, "received": true})",
       "Salário em março de 2026: valor ajustado para R$ 4.300,00 e recebimento marcado.", R"({"2026-03":4300})"},
      {R"({"value": null, "received": false})",
       "Salário em março de 2026: voltou ao valor previsto e recebimento desmarcado.", "{}"},
  };
  for (const auto& row : rows) {
    json::object args = json::parse(row.args).as_object();
    args["income"] = "s";
    args["month"] = "2026-03";
    // Calls through api::call with the argument object itself rather than JSON text.
    json::value answer = api::call(*engine_, "saveIncomeMonth", args);
    EXPECT_EQ(toastOf(answer), nbsp(row.toast)) << row.args;
    EXPECT_EQ(json::stringify(json::getObject(*find("incomes", "s"), "netOverrides")), row.overrideAfter) << row.args;
  }
}

TEST_F(IncomePage, InssFollowsTheGrossOnlyAtTheTableValue) {
  // Only the first deduction, the fixed "INSS" at 253.41, takes the new value from inssFor for
  // 4000. The lowercase entry at 300 and the percent entry keep their values, in the same order.
  json::value income = json::parse(R"({"gross": 3000, "deductions": [
      {"name": "INSS", "mode": "fixed", "value": 253.41}, {"name": "inss", "mode": "fixed", "value": 300},
      {"name": "INSS", "mode": "percent", "value": 253.41}]})");
  json::value next = call("incomeWithGross", "{\"income\":" + json::stringify(income) + ",\"gross\":4000}");
  std::string values;
  for (const json::value& d : json::getArray(next, "deductions")) values += json::stringify(d.at("value")) + " ";
  EXPECT_EQ(values, text("inssFor", R"({"amount": 4000})") + " 300 253.41 ");
  EXPECT_EQ(json::getNumber(next, "gross"), 4000);
}

TEST_F(IncomePage, SaveChecksEveryFieldAndKeepsWhatArrived) {
  // Every invalid field is reported at once: a blank name, zero gross, day 0, and an end before
  // the start.
  EXPECT_EQ(
      text("saveIncome",
           R"({"income": {"id": "s", "name": " ", "gross": 0, "day": 0, "start": "2026-03", "end": "2026-01"}})"),
      R"({"errors":[{"field":"name","message":"Informe o nome da renda"},{"field":"gross","message":"Informe o valor bruto"},)"
      R"({"field":"day","message":"Informe o dia"},{"field":"end","message":"O fim não pode ser antes do início"}]})");
  // Marking February as received on 2026-03-10 stores that day as February's receipt date.
  call("toggleIncomeReceived", R"({"income": "s", "month": "2026-02"})");
  json::value answer = call("saveIncome", R"({"income": {"id": "s", "name": "Salário novo", "gross": 5200, "day": 40,
      "payRule": "business", "start": "2025-01", "institutionId": "bb", "received": {},
      "deductions": [{"name": "", "mode": "fixed", "value": 0}, {"name": "", "mode": "fixed", "value": 50}]}})");
  EXPECT_EQ(toastOf(answer), "Renda atualizada.");
  const json::value& s = *find("incomes", "s");
  // The save sent an empty received map, yet February's receipt stays: a save keeps the received
  // months already stored.
  EXPECT_EQ(json::stringify(json::getObject(s, "received")), R"({"2026-02":"2026-03-10"})");
  // Day 40 under the business pay rule is stored as 23, not rejected.
  EXPECT_EQ(json::getNumber(s, "day"), 23);
  // The deduction with no name and value 0 is dropped. The one with value 50 is kept under the
  // name "Desconto".
  ASSERT_EQ(json::getArray(s, "deductions").size(), 1u);
  EXPECT_EQ(json::getText(json::getArray(s, "deductions")[0], "name"), "Desconto");
  // A percent deduction of 120 is refused, because it must stay between 0 and 100.
  EXPECT_EQ(text("saveIncome", R"({"income": {"name": "x", "gross": 1, "day": 1, "start": "2026-01",
      "deductions": [{"name": "Sindicato", "mode": "percent", "value": 120}]}})"),
            R"({"errors":[{"field":"deductions","message":"O desconto em % deve ficar entre 0 e 100."}]})");
  // A record without an id is created, with its name trimmed in the toast.
  json::value created =
      call("saveIncome", R"({"income": {"name": " Freela ", "gross": 800, "day": 10, "start": "2026-03"}})");
  EXPECT_EQ(toastOf(created), "Renda \"Freela\" cadastrada.");
}

TEST_F(IncomePage, AnIncomeWithReceivedMonthsIsEndedNotDeleted) {
  // Without received months it is deleted, and undo brings it back.
  json::value removed = call("removeIncome", R"({"income": "s", "month": "2026-03"})");
  // With no received months, removeIncome deletes the record and answers ended false. Undo brings
  // the record back.
  EXPECT_FALSE(json::getBool(removed, "ended"));
  EXPECT_EQ(find("incomes", "s"), nullptr);
  undo(removed);
  ASSERT_NE(find("incomes", "s"), nullptr);

  // With a received month, removal ends the income instead of deleting it. A January receipt ends
  // it at February, the month before the viewed March. A receipt in May, after March, moves the
  // end to May, so the income ends from June.
  const struct {
    const char* received;
    const char* end;
    const char* toast;
  } rows[] = {
      {"2026-01", "2026-02",
       "Renda \"Salário\" encerrada a partir de março de 2026: os meses recebidos continuam nos relatórios."},
      {"2026-05", "2026-05",
       "Renda \"Salário\" encerrada a partir de junho de 2026: os meses recebidos continuam nos relatórios."},
  };
  for (const auto& row : rows) {
    // Copies the current record, gives it a single received month and writes it back before each
    // removal.
    json::value r = *find("incomes", "s");
    r.as_object()["received"] = json::object{{row.received, "2026-01-05"}};
    put("incomes", json::stringify(r));
    json::value answer = call("removeIncome", R"({"income": "s", "month": "2026-03"})");
    EXPECT_TRUE(json::getBool(answer, "ended"));
    EXPECT_EQ(toastOf(answer), row.toast);
    EXPECT_EQ(json::getText(*find("incomes", "s"), "end"), row.end);
    undo(answer);
    // Undoing the ending removes the end field, so the next row starts from an active income.
    EXPECT_FALSE(find("incomes", "s")->as_object().contains("end"));
  }
}

TEST_F(IncomePage, EndingFromTheViewedMonth) {
  json::value answer = call("endIncome", R"({"income": "s", "month": "2026-03"})");
  EXPECT_EQ(toastOf(answer), "Renda \"Salário\" encerrada a partir de março de 2026.");
  // Ending from March stores February as the last month, so March shows the income as inactive
  // with no receive action.
  EXPECT_EQ(json::getText(*find("incomes", "s"), "end"), "2026-02");
  json::value card = call("view.income", R"({"month": "2026-03"})").at("cards").at(0);
  EXPECT_EQ(json::getText(card, "ruleLine"), "inativa neste mês");
  EXPECT_TRUE(card.at("receive").is_null());
  // A second ending from March is refused, because the income is no longer active in that month.
  EXPECT_EQ(refusal("endIncome", R"({"income": "s", "month": "2026-03"})"),
            "Só dá para encerrar uma renda que começou antes de março de 2026 e ainda está ativa nele.");
}

TEST_F(IncomePage, ThirteenthRecordsShowOnlyInTheirMonths) {
  // A thirteenth part whose parent, "gone", is not in the document, starting and ending in March
  // 2026.
  put("incomes", R"({"id": "13-s-2026-1", "name": "13º salário 2026 · 1ª parcela", "gross": 2500, "start": "2026-03",
      "end": "2026-03", "payRule": "fixed", "day": 20, "thirteenth": {"of": "gone", "year": 2026, "part": 1}})");
  auto ids = [&](const char* month) {
    std::string out;
    json::value view = call("view.income", std::string("{\"month\":\"") + month + "\"}");
    for (const json::value& c : json::getArray(view, "cards")) out += std::string(json::getText(c, "id")) + " ";
    return out;
  };
  EXPECT_EQ(ids("2026-03"), "s 13-s-2026-1 ");
  EXPECT_EQ(ids("2026-04"), "s ");
  json::value card = call("view.income", R"({"month": "2026-03"})").at("cards").at(1);
  // With no parent to edit, the card offers no edit label and only a note on how the value was
  // computed.
  EXPECT_TRUE(card.at("editLabel").is_null());  // its parent income no longer exists
  EXPECT_EQ(json::getText(card, "thirteenthNote"),
            "Calculado a partir de outra renda. Para mudar, edite essa renda ou ajuste o valor do mês.");
}

}  // namespace
}  // namespace lorva
