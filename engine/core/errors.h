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

// No operation has that name (fronts answer it as "not found").
struct UnknownOperation : UserError {
  using UserError::UserError;
};

// The change could not be stored (disk full, database locked by another process too long, file gone):
// nothing was acknowledged and the document in memory is what is stored. Fronts answer it as a failure
// of the program's side (5xx), not of the request.
struct StorageFailure : UserError {
  using UserError::UserError;
};

}  // namespace lorva
