// What every step of the reconciliation pass asks of the document besides the transactions: the
// person's institutions (card or account, which bank) and the oldest date automatic work looks at.
// Views into the document: keep it alive; institutions must not change while a scope is in use.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/json.h"

namespace lorva {

// Automatic work looks back this many months before the current one.
inline constexpr int kLookBackMonths = 12;

class ReconcileScope {
 public:
  ReconcileScope(const json::object& doc, std::string_view today);

  bool institutionExists(std::string_view id) const { return !id.empty() && kinds_.count(id); }
  // An institution of kind "card".
  bool isCard(std::string_view id) const;
  // The institution's catalogue brand ("" when unknown).
  std::string_view brandOf(std::string_view id) const;
  // The first day of the look-back window ("YYYY-MM-01").
  const std::string& windowStart() const { return windowStart_; }
  const std::string& today() const { return today_; }

 private:
  std::unordered_map<std::string_view, std::string_view> kinds_, brands_;
  std::string windowStart_, today_;
};

}  // namespace lorva
