// The one error type that reaches the person: its message is the final Portuguese text, shown as it is.
// `field` names the argument or form field at fault, when there is one.
#pragma once

#include <stdexcept>
#include <string>

namespace lorva {

struct UserError : std::runtime_error {
  explicit UserError(const std::string& message, std::string field = {})
      : std::runtime_error(message), field(std::move(field)) {}
  std::string field;
};

}  // namespace lorva
