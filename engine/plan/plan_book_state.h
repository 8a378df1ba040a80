// What a PlanBook keeps per card. Internal to engine/plan.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/plan/plan_book.h"

namespace lorva {

struct PlanBook::CardState {
  bool cycleDone = false;
  std::optional<CardCycle> cycle;
  bool openDone = false;
  std::optional<std::string> open;
  std::optional<std::vector<CardInstallment>> installments;
  std::set<std::string, std::less<>> purchaseIds;  // filled with the installments
  std::optional<std::vector<const json::object*>> payments;
  std::map<std::string, std::unique_ptr<InvoiceFigures>> figures;
  std::map<std::string, double> owed;
  std::map<const BankBill*, double> bankPayments;
  std::map<const BankBill*, PaidToward> paidToward;
  // Every payment the bank listed, once per (date, amount) occurrence across invoices, by date.
  std::optional<std::vector<std::pair<std::string, double>>> listedPayments;
};

}  // namespace lorva
