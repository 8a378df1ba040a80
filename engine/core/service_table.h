// The rows of the service catalogue (key, name, pattern), in matching order. Internal to services.cpp
// and its tests; everyone else uses engine/core/services.h.
#pragma once

#include <vector>

namespace lorva {

struct ServiceRow {
  const char* key;
  const char* name;
  const char* pattern;  // JavaScript-style, tested ignoring case on the folded text
};

const std::vector<ServiceRow>& serviceTable();

}  // namespace lorva
