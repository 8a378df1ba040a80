// Compares two long texts (documents) and, when they differ, shows only where: a failure message of a
// few hundred characters instead of two whole documents.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace lorva::testing {

inline ::testing::AssertionResult sameText(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  size_t from = at > 80 ? at - 80 : 0;
  return ::testing::AssertionFailure() << "differ at " << at << " (sizes " << actual.size() << " and "
                                       << expected.size() << ")\n  actual:   …" << actual.substr(from, 200)
                                       << "\n  expected: …" << expected.substr(from, 200);
}

}  // namespace lorva::testing
